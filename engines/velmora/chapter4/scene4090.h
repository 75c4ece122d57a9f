/*
 * Declares the organ room scene: PlayableScene hooks for entry, the gameplay tick, drawing,
 * walking, state rebuild and actions, plus the organ helpers and read-only accessors of the body
 * animation. resetAnimationLayers resets the organ fields together. setUpOrgan, putOrganAway and
 * the body animation methods change them during the reveal and the final cut-scene.
 */
#ifndef VELMORA_CHAPTER4_SCENE4090_H
#define VELMORA_CHAPTER4_SCENE4090_H

#include "chapter4/coffin_close_up.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The organ room of chapter 4: the organ is revealed with a sound, and the
 * final cut-scene plays music on it before the player is taken through room
 * 4050's return transition and back. A second coffin opens in the shared
 * close-up once Gwendolyn is gone.
 */
class Scene4090 : public PlayableScene {
public:
	static const CoffinCloseUpParams kCoffinCloseUp;

	explicit Scene4090(VelmoraEngine *engine);
	~Scene4090() override;

	bool shouldConvertSavedFramebufferFF() const override { return true; }
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void runExitSideEffectsAfterLoop() override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	void advanceFullscreenAnimation(uint32 elapsedMs) override;
	// Base frames 8 and 5 equal the first entry of each group in the speaker frame table.
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return group == 1 ? 8 : 5; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void resetAnimationLayers();
	void setMultiSpriteLayersVisible(bool show);
	void startOrganBodyAnimation(uint8 from, uint8 to, bool waitsForSound);
	void advanceOrganBodyAnimation(uint32 elapsedMs);
	void advanceAmbientSound(uint32 elapsedMs);
	void runDoorExit();
	void runOrganRevealSequence();
	void runFinalCutscene();
	bool runCoffinInsertSequence();

	uint8 organBodyFrame() const { return _organBodyFrame; }
	bool organBodyRunning() const { return _organBodyRunning; }
	bool organSceneActive() const { return _organSceneActive; }

private:
	void speakerSays(uint8 variant, uint8 group);
	void setUpOrgan();
	void putOrganAway();
	void setVisibleLayerFrame(uint32 layer, uint8 frame);
	void playClip(BlockingSequence &sequence, uint32 chunk, uint16 sprite, const uint8 *map, uint32 mapLength,
	              AnimationFrameRange &range, bool keep = false);

	// -1 when the random organ track was not added.
	int32 _organTrackIndex = -1;
	// Index 0..20 into the body frame map, moving one step per tick toward _organBodyTargetFrame.
	uint8 _organBodyFrame = 0;
	RoomIntervalTimer _organBodyTimer;
	Common::Array<byte> _originalColorItemMap;
	uint32 _ambientElapsedMillis = 0;
	uint32 _paletteCycleElapsedMillis = 0;
	uint8 _lastAmbientSample = 0;
	uint8 _organBodyTargetFrame = 0;
	bool _organBodyRunning = false;
	// When set, the body holds at indices past 9 while sound player 0 plays.
	bool _organBodyWaitsForSound = false;
	// Requested state of the random track; advanceCustomGameplayLoop enables it only while its
	// layer is also visible.
	bool _organTrackEnabled = false;
	// True from setUpOrgan to putOrganAway; while set, foreground block list 6 is not drawn.
	bool _organSceneActive = false;
};

} // namespace Velmora

#endif
