/*
 * Declares the kitchen scene. Three timers pace the foreground trigger, Vovezodi's idle phases and
 * his work frames, and the fields carry his phase machine and busy state from one gameplay-loop
 * call to the next.
 */
#ifndef VELMORA_CHAPTER1_SCENE1080_H
#define VELMORA_CHAPTER1_SCENE1080_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The kitchen: Vovezodi at his table, his conversation and the distraction that sends him away. */
class Scene1080 : public PlayableScene {
public:
	explicit Scene1080(VelmoraEngine *engine);
	~Scene1080() override;

	uint8 vovezodiPhase() const { return _vovezodiPhase; }

	void initializeCustomPreviewState() override;
	// The region argument is ignored; only the actor's position chooses the foreground blocks.
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override {
		drawForegroundBlocks(actorX, actorY);
	}
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetAnimationLayers(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool shouldAnimatePrimarySpeechLine() const override { return true; }
	AmbientAudioProfile ambientAudioProfile() const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void advanceForegroundLayer(uint32 ms);
	void advanceVovezodiLayer(uint32 ms);
	void initializeVovezodiDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;

private:
	void resetAnimationLayers();
	void drawForegroundBlocks(int actorX, int actorY);
	void rebuildKitchenWalkableMask();
	void applyKitchenItemMap();
	void runVovezodiActionSpeechLine(uint8 variant, uint8 firstFrame, uint8 lastFrame, uint16 x, uint16 y);
	void handleVovezodiDistraction();
	void runVovezodiConversation();
	void turnVovezodiToPlayer();
	void setLayerShown(uint32 layer, bool shown);
	// Reads flag 125 by its number; any value of 2 or more means he has left.
	bool vovezodiGone() { return roomFlag(*this, 125) >= 2; }

	RoomIntervalTimer _foregroundTriggerTimer;
	RoomIntervalTimer _vovezodiPhaseTimer;
	RoomIntervalTimer _vovezodiWorkTimer;
	bool _foregroundAnimationRunning = false;
	// Phase 0 is idle, 1 returns to idle, 2 starts work, 3 is working and 5 faces the player.
	uint8 _vovezodiPhase = 0;
	// While set, advanceCustomGameplayLoop skips his idle animation.
	bool _vovezodiBusy = false;
};

} // namespace Velmora

#endif
