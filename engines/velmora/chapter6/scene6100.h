/*
 * Declares Charlie's room: accessors and setters for its animation state, the PlayableScene hooks
 * it overrides, and the animation and action methods the scene file defines. Two interval timers
 * and four small fields carry what the animations need from one tick to the next; everything else
 * lives in the layer stack and the room flags.
 */
#ifndef VELMORA_CHAPTER6_SCENE6100_H
#define VELMORA_CHAPTER6_SCENE6100_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * Charlie's room: Charlie with his idle animation and three talking poses,
 * his conversation, the envelope he reads before he leaves, and his
 * briefcase once he has gone.
 */
class Scene6100 : public PlayableScene {
public:
	explicit Scene6100(VelmoraEngine *engine);
	~Scene6100() override;

	// These read and set the fields with no checks; a changed value takes effect on the next tick
	// of the gameplay loop or speech hooks.
	uint8 charlieIdleMode() const { return _charlieIdleMode; }
	uint8 charliePose() const { return _charliePose; }
	bool poseTransitionActive() const { return _poseTransitionActive; }
	bool conversationActive() const { return _conversationActive; }
	void setCharlieIdleMode(uint8 mode) { _charlieIdleMode = mode; }
	void setCharliePose(uint8 pose) { _charliePose = pose; }
	void setConversationActive(bool active) { _conversationActive = active; }

	void runExitSideEffectsAfterLoop() override;
	bool shouldUseActorDepthTest(int x, int y) const override;
	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 region) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	// Speech frames change every 125 ms for every group.
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	void advanceCharlieIdle(uint32 elapsedMillis);
	void advanceCharlieConversationIdle(uint32 elapsedMillis);
	void advanceLetterReadingSpeech(uint32 elapsedMillis);
	void enterCharlieDialoguePose();
	void switchCharlieToAlternatePose();
	void returnCharlieToDialoguePose();
	void finishCharlieDialoguePose();
	void initializeCharlieDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runCharlieDialogue();
	void takeCharlieBriefcase();
	void giveBillyFordEnvelopeToCharlie();

private:
	bool charlieShown() const;
	uint8 charlieFrame() const;
	/** Plays layer 0 from `first` to `last`, 75 ms a frame, a skip finishing the run at once. */
	void playCharlieFrames(uint8 first, uint8 last);
	// Group 0 by default; 1 only for the letter-reading line.
	void charlieSays(uint16 textId, uint8 variant, uint8 group = 0);
	/** Puts a layer on frame 0 as it stands and shows it when it has images. */
	void showLayerFromStart(uint32 layer);
	void hideLayer(uint32 layer);

	// 75 ms ticks drive the idle animation and 125 ms ticks the conversation blink.
	RoomIntervalTimer _idleAnimation;
	RoomIntervalTimer _conversationIdle;
	// 0 rest, 1 one-tick gesture, 2 the frame 2-7 cycle; it starts at 2 to match layer 0's initial
	// frame 2.
	uint8 _charlieIdleMode = 2;
	// 0, 1 or 2, choosing rest frame 16, 24 or 78 for talking and blinking.
	uint8 _charliePose = 0;
	// While set, advanceCustomGameplayLoop leaves layer 0 alone.
	bool _poseTransitionActive = false;
	// Chooses the conversation blink over the plain idle animation.
	bool _conversationActive = false;
};

} // namespace Velmora

#endif
