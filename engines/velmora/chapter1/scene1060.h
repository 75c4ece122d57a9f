/*
 * Declares a playable room that overrides the base scene's hooks for preview, entry, the gameplay
 * loop, speech animation, actions and the hotspot rebuild. Its animation timing sits in seven
 * RoomIntervalTimer fields, and the rest of its state is small state bytes and flags. Two of those
 * bytes, the fly doctor mode and the Invisible Man phase, can be read from outside through const
 * accessors. Work done on each tick goes through the private advance methods, which all take
 * elapsed milliseconds. The two dialogue-record builders are const and only fill the array they
 * are given.
 */
#ifndef VELMORA_CHAPTER1_SCENE1060_H
#define VELMORA_CHAPTER1_SCENE1060_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** Junior, Dr Vadiv the fly doctor and the Invisible Man; the ticket, the pocket paper and Junior's trade. */
class Scene1060 : public PlayableScene {
public:
	explicit Scene1060(VelmoraEngine *engine);
	~Scene1060() override;

	// Read-only views of two private state bytes, so code outside the class can check them but
	// cannot change them.
	uint8 flyDoctorMode() const { return _flyDoctorMode; }
	uint8 invisibleManPhase() const { return _invisibleManPhase; }

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool shouldAnimatePrimarySpeechLine() const override { return true; }
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void initializeDrVadivDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void initializeInvisibleManDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	/** The Invisible Man's effect 2: the pocket paper, once. */
	void handOverPocketPaper();

private:
	void resetAnimationLayers();
	void advanceLargeBackground(uint32 ms);
	void advanceFlyDoctorModeAndInvisibleMan(uint32 ms);
	void advanceA06PrimaryDialogueSpeechFrame(uint32 ms);
	void advanceFlyDoctorIdle(uint32 ms);
	void advanceFlySlimeDrip(uint32 ms);
	void advanceTicketPickupFrame(uint32 ms);
	void advanceSmallTrigger(uint32 ms);
	void runJuniorPoseTransition(bool forward);
	void runJuniorConversation();
	void runInvisibleManTransition(bool appear);
	void prepareConversation();
	void finishConversation();
	void runDrVadivConversation();
	void runInvisibleManConversation();
	void invisibleManReplies(uint8 variant, bool unseen);
	void runPocketPaperPickupSequence();
	void handleCloakroomTicketPickup();
	void handleSkullcrackerExchange();
	void runAction318();
	/** Waits in 10-ms slices while Junior gestures; false when the wait was cut short. */
	bool waitForJuniorGesture();
	void restartSmallTrigger();
	// Room flag 113 picks the rest frame: exactly 1 gives 41, while 0 or any other value gives 0.
	uint8 juniorRestFrame() { return roomFlag(*this, 113) == 1 ? 41 : 0; }
	// True only while a primary speech line is running and its group matches; a matching group
	// with no speech running gives false.
	bool groupTalking(uint8 group) const { return _speech.primaryTalking && _speech.primaryGroup == group; }
	uint8 frameOf(uint32 layer) const;
	void setFrame(uint32 layer, uint8 frame) { _layerStack.setLayerFrame(layer, frame); }
	// Every call returns sound player 3, so all buzz samples go through that one channel.
	SoundBank0Player &buzzChannel() { return soundPlayer(3); }

	RoomIntervalTimer _juniorIdleTimer;
	RoomIntervalTimer _invisibleManStepTimer;
	RoomIntervalTimer _invisibleManIdleTimer;
	RoomIntervalTimer _flyDoctorModeTimer;
	RoomIntervalTimer _flyDoctorIdleTimer;
	RoomIntervalTimer _dripFrameTimer;
	RoomIntervalTimer _smallTriggerTimer;
	int32 _loopTrackIndex = -1;
	bool _juniorGestureRunning = false;
	uint16 _juniorGestureCounter = 0;
	uint8 _flyDoctorMode = 0;
	uint8 _invisibleManPhase = 0;
	uint8 _invisibleManIdleFrame = 0;
	uint8 _flyDoctorIdleFrame = 0;
	uint8 _lastIdleBuzzSample = 0xFF;
	uint8 _lastDripBuzzSample = 0xFF;
	bool _smallTriggerRunning = false;
	bool _ticketLoopActive = false;
	bool _stateMachineSuspended = false;
	bool _juniorTransitionRunning = false;
	bool _juniorTalking = false;
};

} // namespace Velmora

#endif
