#ifndef VELMORA_CHAPTER5_SCENE5130_H
#define VELMORA_CHAPTER5_SCENE5130_H

#include "common/array.h"
#include "common/random.h"
#include "common/stream.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * Fills `dest` (of `size` bytes) from run records {colour, uint16 LE count}:
 * each complete record fills the next min(count, bytes left) bytes; it stops
 * when `dest` is full or no complete record is left. Returns the bytes filled.
 */
uint32 expandActionRegionRuns(const Common::Array<byte> &runs, byte *dest, uint32 size);

/**
 * The drink mixing at the hotel's bar: a full-screen picture with a tap and a
 * drink selector. Three regions of the picture, found through a region
 * picture and a colour-to-action map, change the drink, open the tap and end
 * the mixing. Three pours make a cocktail in the colour of the three drinks,
 * the right three make the right one; room 5120 reads what was mixed.
 */
class Scene5130 : public PresentationScene {
public:
	enum Action : uint8 { kNoAction = 0, kChangeDrink = 1, kOpenTap = 2, kStopMixing = 3 };
	enum Layer : uint32 {
		kOpeningLayer = 0,
		kTapLayer = 1,
		kSelectorLayer = 2,
		kPourLayer = 3,
		kMixingLayer = 4,
		kCocktailLayer = 5,
		kLayerCount = 6
	};

	static const uint32 kDrinkCount = 15;
	static const uint32 kDrinkStripRows = 240;
	static const uint32 kDrinkRows = 16;
	static const uint32 kDrinkStripWidth = 104;

	explicit Scene5130(VelmoraEngine *engine);
	~Scene5130() override;

	/** Reads every resource; false after a warning at the first one missing. */
	bool load();
	/** The whole mini-game; false only when loading failed. */
	bool play();

	// PresentationScene
	bool animationPlaybackShouldStop() const override;
	void presentAnimationFrame() override;
	bool waitForAnimationFrame(uint32 ms, bool skippable) override { return waitAndRender(ms); }
	void stopAudio() override;
	void drawFrameOverlays() override;
	bool pollEvents(bool skippable) override;

	// Frames, time and speech
	void composeFrame();
	/** Shows 10-ms frames for `ms`; true when the host quits or the mixing must end, else whether the flow is left. */
	bool waitAndRender(uint32 ms);
	/** The same wait without drawing; it does not look at the mixing's end. */
	bool waitForRuntime(uint32 ms);
	void advanceFrameTimers(uint32 ms);
	void startStageSpeech(uint16 cueId, uint8 variant);
	void startSpeechPart();
	void stopSpeech();
	void waitWhileSpeechActive();
	uint8 actionAtCursor() const;
	/** Each true when interrupted. */
	bool fadePaletteFromBlack();
	bool fadePaletteToBlack();
	/** No drink poured, drink 1 under the tap, no result recorded, the six layers fresh and the glass black. */
	void resetMixer();
	void runIntroAnimation();

	// The mixing's rules
	void runMixerLoop();
	void runChangeDrinkAction();
	void runOpenTapAction();
	void runMixResultAction(bool rightCocktail);
	void applyDrinkPalette(uint8 r, uint8 g, uint8 b);
	void drawCaption();
	/** Whether the three poured drinks make the right cocktail (in a room already transformed). */
	bool isRightCocktail() const;

	/** The actor palette of RESOURCE.000 over colours 208..255; false after a warning. */
	static bool readActorPalette(Common::SeekableReadStream &stream, Common::Array<byte> &palette);

	uint8 selectedDrink() const { return _selectedDrink; }
	uint8 pourCount() const { return _pourCount; }
	const uint8 *pouredDrinks() const { return _pouredDrinks; }
	uint32 drinkStripRow() const { return _drinkStripRow; }
	uint8 hoveredAction() const { return _hoveredAction; }
	bool speechActive() const { return _speechActive; }
	uint8 speechPart() const { return _speechPart; }
	bool leaveRequested() const { return _leaveRequested; }
	bool skipRequested() const { return _skipRequested; }
	SoundBank0Player &effectPlayer() { return _effectPlayer; }
	SceneLayerStack &layers() { return _layers; }

protected:
	bool loadInventoryOwnerPalette();
	bool leaving() const;
	bool stopped() const { return leaving() || _leaveRequested; }
	void setLayerFrame(uint32 layer, uint8 frame);
	/** Puts an active layer on a frame without marking it for redrawing. */
	void rewindLayer(uint32 layer);
	/** Plays frames first..last of a layer, one per `frameMillis`. */
	void playLayer(uint32 layer, uint8 first, uint8 last, uint32 frameMillis);
	void setColour(uint32 index, uint8 r, uint8 g, uint8 b);

	IndexedSurfaceBuffer _background;
	Common::Array<byte> _actionRegionRuns;
	Common::Array<byte> _actionColorMap;
	SceneTextStore _textStore;
	SpeechPlayer _speechPlayer;
	SoundBank0Player _effectPlayer;
	Common::RandomSource _random;
	uint8 _pouredDrinks[3];
	uint8 _pourCount;
	uint8 _selectedDrink;
	uint32 _drinkStripRow;
	uint8 _clickedAction;
	uint8 _hoveredAction;
	uint16 _speechTextRecord;
	uint16 _speechSample;
	uint8 _speechPart;
	uint8 _speechPartCount;
	int32 _speechPartRemainingMs;
	uint32 _musicTimerMs;
	bool _speechActive;
	bool _inputEnabled;
	bool _skipRequested;
	bool _leaveRequested;
};

} // namespace Velmora

#endif
