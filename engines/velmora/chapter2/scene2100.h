#ifndef VELMORA_CHAPTER2_SCENE2100_H
#define VELMORA_CHAPTER2_SCENE2100_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The mummy's chamber: the mummy and its conversation, the princess's
 * arrival, the Ra staff and the stone door to the treasure room, and the
 * ways back from it.
 */
class Scene2100 : public PlayableScene {
public:
	explicit Scene2100(VelmoraEngine *engine);
	~Scene2100() override;

	bool speakerTurned() const { return _speakerTurned; }
	bool princessIsSpeaker() const { return _princessIsSpeaker; }
	bool idleBlinkEnabled() const { return _idleBlinkEnabled; }
	bool returnLayersAnimating() const { return _returnLayersAnimating; }
	bool doorCeremonyActive() const { return _doorCeremonyActive; }
	uint8 doorCeremonyPhase() const { return _doorCeremonyPhase; }
	bool specialSpeechAnimating() const { return _specialSpeechAnimating; }
	/** Starts the door's ceremony loop in `phase`, as the stone door does; `stop` asks it to end. */
	void startDoorCeremony(uint8 phase, bool stop);
	void setSpeakerTurned(bool turned) { _speakerTurned = turned; }
	void setIdleBlinkEnabled(bool enabled) { _idleBlinkEnabled = enabled; }
	void setPrincessIsSpeaker(bool princess) { _princessIsSpeaker = princess; }

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	bool shouldDrawSecondaryActorInPlayableComposite() const override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return _speakerTurned ? 9 : 0; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override {
		setPrimarySpeechAnimationFrame(group, frame);
	}

	void resetAnimationLayers();
	void advanceReturnLayers(uint32 elapsedMillis);
	void advanceMummyIdle(uint32 elapsedMillis);
	void advanceDoorCeremony(uint32 elapsedMillis);
	void advanceSpecialSpeechAnimation(uint32 elapsedMillis);
	void runMummyPrimarySpeechLine(uint8 variant);
	void runPrincessArrivalPrimarySpeechLine(uint8 variant);
	void runMummyFrameSetTransition(uint32 layer, bool toTurned, uint8 restFrame);
	void runEntryFromScene2010();
	void runEntryFromScene2110();
	void runEntryFromLeftPassage();

	// Conversation and sequences
	void initializeMummyDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	/** Takes the effect of record `index`; true when it was the treasure introduction. */
	bool runMummyDialogueEffect(Common::Array<DialogueChoiceRecord> &records, uint32 index, uint8 effect);
	/** True when the conversation ended in the treasure introduction. */
	bool runMummyDialogue(bool greet);
	void runPrincessArrivalSequence();
	void runTreasureIntroductionSequence();
	void runSpecialTransitionSpeech();
	void runStoneDoorToTreasureRoom();
	void runRaStaffPickup();
	void runLateReturnSequence();

private:
	/** Points a layer at another strip: frame 0, not changed, drawn when the map has entries. */
	void pointLayer(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *frameMap, uint32 frameMapLength);
	void hideLayer(uint32 layer);
	/** The speaker's line with an optional turn toward the player before and back after. */
	void runSpeakerLine(bool princess, uint16 textId, uint8 variant, uint16 x, uint16 y);
	/** Blocks in 10-ms steps while `running` holds; false when the wait was cut short. */
	bool waitWhile(const bool &running);
	void walkOutTo(int x, int y, uint16 state);

	RoomIntervalTimer _speakerTimer;
	RoomIntervalTimer _doorTimer;
	bool _speakerTurned = false;
	bool _princessIsSpeaker = false;
	bool _specialSpeechActive = false;
	bool _returnLayersAnimating = false;
	bool _idleBlinkEnabled = false;
	bool _doorCeremonyActive = false;
	bool _doorCeremonyStopRequested = false;
	uint8 _doorCeremonyPhase = 0;
	bool _specialSpeechAnimating = false;
	bool _specialSpeechStopRequested = false;
	bool _specialSpeechLongVariant = false;
};

} // namespace Velmora

#endif
