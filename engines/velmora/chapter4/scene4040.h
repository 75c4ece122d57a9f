#ifndef VELMORA_CHAPTER4_SCENE4040_H
#define VELMORA_CHAPTER4_SCENE4040_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The top of the tower stairs in chapter 4: the stairs are shown by delta
 * clips that redraw the room under them at every step, a background figure
 * moves at random, another loops, and a candle can be taken once.
 */
class Scene4040 : public PlayableScene {
public:
	static const uint32 kStairClipFrames = 62;

	explicit Scene4040(VelmoraEngine *engine);
	~Scene4040() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void runExitSideEffectsAfterLoop() override { fadePaletteToBlack(); }
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	void prepareCustomGameplayLoop() override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void initializeCustomPreviewState() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;

	bool applyActorPaletteSpan(uint32 chunk);
	void advanceRandomBackgroundTick();
	void updateAmbientSounds(uint32 elapsedMs);
	bool runStairDeltaClip(uint32 chunk, const uint8 *footstepSteps, uint32 footstepCount, int32 paletteStep,
	                       uint32 paletteChunk, bool fadeIn);
	/** Draws step `step` of a stair clip: the room, its behind-actor layers, then clip frames 0 to `step`. */
	bool drawStairClipStep(uint32 chunk, uint32 step, bool warn);
	void takeCandil();
	void drawForegroundBlocks(int32 actorY);

	uint8 backgroundFrame() const { return _backgroundFrame; }
	uint8 backgroundPhase() const { return _backgroundPhase; }
	uint8 backgroundStepsLeft() const { return _backgroundStepsLeft; }
	void setBackgroundMotion(uint8 frame, uint8 phase, uint8 stepsLeft) {
		_backgroundFrame = frame;
		_backgroundPhase = phase;
		_backgroundStepsLeft = stepsLeft;
	}

private:
	bool isSpanishDemo() const;
	void advanceBackgroundTicks(uint32 elapsedMs);

	uint8 _backgroundFrame = 0;
	RoomIntervalTimer _backgroundTimer;
	int32 _loopTrackIndex = -1;
	uint8 _backgroundPhase = 0;
	uint8 _backgroundStepsLeft = 0;
	uint32 _ambientSampleElapsedMillis = 0;
	uint8 _lastAmbientSample = 0;
	uint8 _lastAccentSample = 0;
};

} // namespace Velmora

#endif
