#ifndef VELMORA_CHAPTER4_SCENE4050_H
#define VELMORA_CHAPTER4_SCENE4050_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The ledge of chapter 4, where the player is not the walking actor but a
 * layer of the room that idles, talks and plays the two rope actions: the
 * long rope is tied to the ledge and then climbed down to room 4060. The
 * room also plays the return transition that brings the player back from
 * room 4090's final cut-scene.
 */
class Scene4050 : public PlayableScene {
public:
	explicit Scene4050(VelmoraEngine *engine);
	~Scene4050() override;

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool shouldDrawSecondaryActorInPlayableComposite() const override { return false; }
	AmbientAudioProfile ambientAudioProfile() const override;
	void runExitSideEffectsAfterLoop() override;

	void rotateFlagPalette();
	void advanceRonLayer(uint32 elapsedMs);
	void updateAmbientSounds(uint32 elapsedMs);
	void beginRonResourceSpeechLine(uint16 textId, uint8 variant);
	/** Where Vuv's subtitles stand: above his layer's current image, or the actor's point. */
	void ronSubtitlePoint(int &x, int &y);
	void useLongRopeOnLedge();
	void useSceneRope();
	void applyPatchStateColorMap(uint8 state);
	/** True when interrupted. */
	bool runCurtainRevealFromBlack();
	void runCurtainClearToBlack();
	void runD09ReturnTransitionSequence();

	bool leavingByTransition() const { return _leavingByTransition; }

private:
	void rebuildLayers();
	void restoreRoomColours();
	void resetTimers();

	RoomIntervalTimer _flagPaletteTimer;
	RoomIntervalTimer _ronTalkTimer;
	RoomIntervalTimer _ronIdleTimer;
	int32 _loopTrackIndex = -1;
	uint32 _ambientAccumulatorMs = 0;
	uint8 _lastAmbientSample = 0;
	uint8 _lastAccentSample = 0;
	bool _ronLayerFrozen = false;
	bool _leavingByTransition = false;
};

} // namespace Velmora

#endif
