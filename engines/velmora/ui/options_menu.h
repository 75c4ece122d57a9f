#ifndef VELMORA_UI_OPTIONS_MENU_H
#define VELMORA_UI_OPTIONS_MENU_H

#include "common/array.h"
#include "common/path.h"
#include "common/types.h"
#include "graphics/surface.h"

#include "palette.h"
#include "sound/audio_players.h"

namespace Velmora {

class VelmoraEngine;

/**
 * The in-game options page: Save, Load, Quit and Play, the music and effect
 * switches, the four sliders and the speech/subtitle choice. Every change is
 * written at once into the gameplay state and pushed to the configuration.
 */
class GameplayOptionsMenu {
public:
	enum HitAction {
		kHitNone = 0,
		kHitSave,
		kHitLoad,
		kHitQuit,
		kHitPlay,
		kHitMusicToggle,
		kHitSfxToggle,
		kHitTestToggle,
		kHitMusicDown,
		kHitMusicUp,
		kHitSfxDown,
		kHitSfxUp,
		kHitSpeechDown,
		kHitSpeechUp,
		kHitTextSpeedDown,
		kHitTextSpeedUp,
		kHitTextOnly,
		kHitSpeechOnly,
		kHitSpeechAndText,
		kHitChangeLanguage,
		kHitQuitYes,
		kHitQuitNo
	};

	static const uint32 kPictureWidth = 1024;
	static const uint32 kPictureHeight = 480;
	static const uint32 kPictureBytes = kPictureWidth * kPictureHeight;
	static const uint32 kPictureXOffset = 384;
	static const uint32 kPreviewWidth = 184;
	static const uint32 kPreviewHeight = 138;
	static const uint32 kFirstRepeatMs = 160;
	static const uint32 kNextRepeatMs = 60;

	explicit GameplayOptionsMenu(VelmoraEngine *engine);
	~GameplayOptionsMenu();
	GameplayOptionsMenu(const GameplayOptionsMenu &) = delete;
	GameplayOptionsMenu &operator=(const GameplayOptionsMenu &) = delete;

	/** The room's sound-bank archive and the speech sample the audio test plays. */
	void setAudioContext(const Common::Path &effectsArchive, bool hasSpeechPreview, uint16 speechPreviewSampleId);

	/** Shows the page until the player leaves it; false without an engine or picture, or when quitting. */
	bool run(const Common::Array<uint8> &palette);

	bool loadMenuFramebuffer();
	/** The interactive-object colours, from the executable or RESOURCE.000. */
	bool loadObjectPalette();
	void preparePalette(const Common::Array<uint8> &palette);
	/** A 184 x 138 copy of the game screen as it was, in the nearest menu colours. */
	void captureGameplayPreview();
	void pollEvents(bool &done);
	HitAction hitActionAt(uint16 x, uint16 y) const;
	void handleLeftClick(uint16 x, uint16 y, bool &done);
	/** Steps the slider an arrow belongs to; false when nothing changed. */
	bool applyVolumeHitAction(HitAction action);
	/** Steps a held arrow as `elapsedMs` pass. */
	void advanceHeldAction(uint32 elapsedMs);
	/** Starts or stops the three test sounds to match the switches. */
	void updateTestAudio();
	void composeScreen();
	void present();

	const Graphics::Surface &screen() const { return _screen; }
	const Graphics::Surface &preview() const { return _preview; }
	const Common::Array<uint8> &palette() const { return _palette; }
	bool quitConfirmationShown() const { return _quitConfirmation; }
	HitAction heldAction() const { return _heldAction; }
	bool languageChanged() const { return _languageChanged; }

private:
	void clearRepeat();
	void goBack(bool &done);
	uint8 nearestColour(uint32 r, uint32 g, uint32 b) const;
	void stopTest();
	void drawControls();
	void drawText(const char *text, int left, int y, uint8 colour);
	void drawCentredText(const char *text, int centre, int y, uint8 colour);
	void drawStatusDot(int screenX, int y, uint8 colour);
	void drawQuitConfirmation();

	VelmoraEngine *_engine;
	Common::Array<uint8> _menuPicture;
	Common::Array<uint8> _objectPalette;
	Common::Array<uint8> _palette;
	Graphics::Surface _screen;
	Graphics::Surface _preview;
	Palette6Bit _paletteUploader;
	MusicPlayer _testMusic;
	SoundBank0Player _testEffects;
	SpeechPlayer _testSpeech;
	Common::Path _effectsArchive;
	uint16 _speechPreviewSampleId = 0;
	bool _hasSpeechPreview = false;
	bool _languageChanged = false;
	bool _assetsLoaded = false;
	bool _quitConfirmation = false;
	bool _gameLoaded = false;
	bool _musicWasPlaying = false;
	HitAction _heldAction = kHitNone;
	uint32 _heldElapsedMs = 0;
	uint32 _heldDelayMs = kFirstRepeatMs;
};

} // namespace Velmora

#endif
