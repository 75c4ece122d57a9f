#ifndef VELMORA_CHAPTER5_SCENE5030_H
#define VELMORA_CHAPTER5_SCENE5030_H

#include "chapter5/mine_station.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * Room 5030, the scouts' camp. Vanessa and Gladys walk to and fro on their
 * own layers until Vuv speaks to them; then they stop, talk in their
 * conversation poses (Vuv on a layer of his own, turning between them) and
 * walk on afterwards. The deck of cards is theirs until Vuv hands over the
 * underpants.
 */
class Scene5030 : public MineStation {
public:
	enum Layer : uint32 {
		kCartLayer = 0,
		kIdleLayer = 1,
		kVanessaLayer = 2,
		kGladysLayer = 3,
		kRonLayer = 4,
		kSecondSequenceLayer = 5
	};
	enum SpeakerGroup : uint8 { kGladys = 0, kVanessa = 1, kRonTalking = 2, kRonHoldingOut = 3 };

	/** The menu records of one conversation and, per record, the other scout's remark. */
	struct ScoutDialogueRecords {
		Common::Array<DialogueChoiceRecord> choices;
		Common::Array<uint8> interjectionTextIds;
	};

	explicit Scene5030(VelmoraEngine *engine);

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override;
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void resetAnimationLayers();
	void runMineCartEntryAnimation();

	// The scouts' transitions
	void startScoutStopTransition();
	void startScoutResumeTransition();
	void advanceScoutTransitions(uint32 elapsedMs);
	void waitForScoutTransition();
	void finishScoutConversation();
	void stopSceneMusic();

	// Vuv's conversation layer and the room's speech
	void showRonConversationLayer(uint32 chunk, uint8 frame);
	void runRonPoseTransition(bool toGladys);
	bool startConcurrentPrimarySpeechCue(uint16 textRecord, uint16 sampleId, uint16 x, uint16 y, uint8 red,
	                                     uint8 green, uint8 blue, uint8 group);
	void finishConcurrentPrimarySpeech();
	void runScoutSpeechLineDuringRonTurn(bool gladysSpeaks, uint16 textId, uint8 variant);
	/** A blocking line of one of the room's four speakers. */
	void speakerLine(uint8 group, uint16 textId, uint8 variant);

	// The conversations
	void runVanessaConversation();
	void runGladysConversation();
	void initializeVanessaDialogueRecords(ScoutDialogueRecords &records) const;
	void initializeGladysDialogueRecords(ScoutDialogueRecords &records) const;

	// The deck and the underpants
	void runDeckOfCardsAction(bool withGladysRemark);
	void runDeckRefusalSequence();
	void runDeckPickupSequence();
	void runUnderpantsPresentationAnimation();
	void runUnderpantsHandoffAnimation();
	void runSpecialInventorySequence();

	bool scoutsStopping() const { return _scoutsStopping; }
	bool scoutsResuming() const { return _scoutsResuming; }
	bool scoutsHalted() const { return _scoutsHalted; }
	bool sceneMusicStopped() const { return _sceneMusicStopped; }
	bool concurrentSpeechActive() const { return _concurrentSpeechActive; }
	uint32 concurrentSpeechDurationMillis() const { return _concurrentSpeechDurationMillis; }
	uint8 ronTalkBaseFrame() const { return _ronTalkBaseFrame; }
	uint32 ronConversationChunk() const { return _ronConversationChunk; }
	int32 idleTrackIndex() const { return _idleTrackIndex; }

private:
	struct ConversationSetup;
	void runScoutConversation(const ConversationSetup &setup);
	void advanceLayer(TimedAnimationChannel &channel, uint32 layer, uint8 frameCount, uint32 elapsedMs);
	void advanceDialogueIdleLayer(TimedAnimationChannel &channel, uint32 layer, uint8 restFrame, uint8 blinkFrame,
	                              uint32 elapsedMs);
	void advanceRonDialogueIdle(uint32 elapsedMs);
	void finishScoutStopTransition();
	void finishScoutResumeTransition();
	/** Shows a layer with its sprite at `frame`; hidden when the chunk is not in the room. */
	void showLayer(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *frameMap, uint32 mapLength, uint8 frame);
	uint8 layerFrame(uint32 layer) const;
	bool primaryGroupTalking(uint8 group) const;
	/** Waits while a concurrent cue runs (a step-advance or skip ends the wait), then ends it. */
	void waitForConcurrentCue();
	/** A scout's line started concurrently while `during` runs, else after it as a blocking line. */
	void scoutLineWhile(uint8 group, uint16 textId, uint8 variant, bool waitForIt, const std::function<void()> &during);
	void removeDeckHotspot();
	/** The room's item names, the scouts' own once they have introduced themselves. */
	Common::Array<byte> itemNameRows() const;

	int32 _idleTrackIndex;
	TimedAnimationChannel _vanessaChannel;
	TimedAnimationChannel _gladysChannel;
	TimedAnimationChannel _ronChannel;
	bool _scoutsStopping;
	bool _scoutsResuming;
	bool _scoutTransitionDone;
	bool _scoutsHalted;
	bool _sceneMusicStopped;
	bool _concurrentSpeechActive;
	uint32 _concurrentSpeechElapsedMillis;
	uint32 _concurrentSpeechDurationMillis;
	uint8 _ronTalkBaseFrame;
	uint32 _ronConversationChunk;
};

} // namespace Velmora

#endif
