#ifndef VELMORA_SCENES_SCENE9120_H
#define VELMORA_SCENES_SCENE9120_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * The intro scene with the tall picture (1024 x 940): a curtain opens the
 * window on the picture's lower part, six stamps appear on a 16-ms tick
 * schedule, the view scrolls to the top during a 13-s hold while a figure
 * swings and an eye blinks, and a curtain closes it. It plays on the
 * engine's intro music and leaves it playing.
 */
class Scene9120 : public PresentationScene {
public:
	static const uint32 kPictureBytes = 1024 * 940;

	explicit Scene9120(VelmoraEngine *engine);

	/** False only when RESOURCE.I12 cannot be loaded. */
	bool play();
	void stopAudio() override;
	uint32 presentRowOffset() const override { return _rowOffset; }
	uint32 presentXOffset() const override { return _xOffset; }

	bool loadResourceI12Assets();
	void clearViewportCurtainBand(uint32 inset);
	void revealSavedViewportCurtainBand(uint32 inset, uint8 thickness);
	void drawTimedOverlayChunk(uint32 slot);
	void runTimedOverlayPhase();
	void runHoldScrollAndIdlePhase();

	SoundBank0Player &soundBank() { return _soundBank; }

private:
	/** Stop, quit or an event: the phase in progress ends. */
	bool guard();
	/** The 12-band closing curtain at the current row offset; no waits. */
	void closingCurtain();
	/** Restores the sprite frame's box from the background copy and draws it. */
	void drawIdleSprite(uint32 slot, uint16 frames, uint16 frame);

	MusicPlayer *_music;
	SoundBank0Player _soundBank;
	Common::RandomSource _random;
	Common::Array<byte> _loadedPalette;
	IndexedSurfaceBuffer _background;
	uint32 _overlayTimer;
	uint32 _scrollTimer;
	uint32 _swingTimer;
	uint32 _blinkTimer;
	uint16 _xOffset;
	uint16 _rowOffset;
	uint8 _swingStepsLeft;
	uint8 _swingFrame;
	int32 _swingDirection;
	uint8 _blinkPhase;
	uint8 _blinkFrame;
	bool _needsPresent;
};

} // namespace Velmora

#endif
