#ifndef VELMORA_CHAPTER7_SCENE7100_H
#define VELMORA_CHAPTER7_SCENE7100_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The last room of chapter 7: Vuv and a second speaker share one place of
 * the picture (two talk strips, one drawn at a time), a rat runs about until
 * the trap is baited with the plate, items handed to Vuv enter his
 * inventory, and the rescue entry ends the chapter with a conversation.
 */
class Scene7100 : public PlayableScene {
public:
	/** Where the rat is. */
	enum RatPhase : uint8 {
		kRatFirstRun = 0,
		kRatSecondRun = 1,
		kRatBeforeFirstRun = 2,
		kRatBeforeSecondRun = 3,
		kRatCaught = 4,
		kRatTaken = 5
	};
	static const uint8 kTalkStripAFrames[10];
	static const uint8 kTalkStripBFrames[10];
	static const uint8 kRatFirstRunFrames[16];
	static const uint8 kTransferTalkFrames[13];
	static const uint8 kTransferredItemsForRon[14];

	explicit Scene7100(VelmoraEngine *engine);
	~Scene7100() override;

	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void realtimeSpeechEnded(uint8 line, bool completed) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 0; }
	uint8 primarySpeechVolumePercent(uint8 group) const override { return group == 2 ? 50 : 100; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	/** The rat's steps, while it runs about. */
	void advanceEnvironmentFrame(uint32 elapsedMillis);
	void initializeRonDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void initializeRescueDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runRonDialogue();
	/** True only when the winning choice ended it. */
	bool runRescueDialogue();
	void runCurtainClearToBlack();
	/** True when cut short. */
	bool runCurtainRevealFromBlack();
	void runRescueEntrySequence();
	void handlePickupItem15();
	void handleActionHandler315();
	void handlePlateOnMousetrap();
	void handleCaptureRat();
	void handleRemovePlate();
	void handleInventoryTransferAction();

	uint8 talkStrip() const { return _talkStrip; }
	uint8 talkStripAFrame() const { return _talkStripAFrame; }
	uint8 talkStripBFrame() const { return _talkStripBFrame; }
	uint8 ratPhase() const { return _ratPhase; }
	uint8 ratFrame() const { return _ratFrame; }
	uint8 lastChatterVariant() const { return _lastChatterVariant; }
	uint8 completedChatterLines() const { return _completedChatterLines; }
	bool chatterVariant3Used() const { return _chatterVariant3Used; }
	bool idleAnimationSuspended() const { return _idleAnimationSuspended; }
	bool conversationRunning() const { return _conversationRunning; }

protected:
	uint32 _blinkMillis = 0;
	uint32 _chatterMillis = 0;
	uint32 _ratMillis = 0;
	uint8 _talkStrip = 0;
	uint8 _talkStripAFrame = 0;
	uint8 _talkStripBFrame = 0;
	uint8 _ratPhase = kRatBeforeFirstRun;
	uint8 _ratFrame = 0;
	uint8 _lastChatterVariant = 0xFF;
	uint8 _completedChatterLines = 0;
	bool _idleAnimationSuspended = false;
	bool _conversationRunning = false;
	bool _chatterVariant3Used = false;

private:
	void advanceBlink(uint32 elapsedMillis);
	void advanceChatter(uint32 elapsedMillis);
	bool chatterAllowed() const;
	/** True while a scripted walk steps the player (not while she walks where she was sent). */
	bool blockingWalkActive() const;
	/** Waits while the second speaker's line of tag 3 plays; a skip, quit or leave stops it. */
	void waitForRescueLine();
	void vuvSays(uint16 textId, uint8 variant);
	void speakerSays(uint8 variant);
	void runRescueSuccess();
	void runRescueFailure();
	/** The story state after an overlay whose frame event may have been dropped by a skip. */
	void commitTrapState(uint8 trap);
};

} // namespace Velmora

#endif
