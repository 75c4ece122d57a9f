#ifndef VELMORA_CHAPTER2_SCENE2020_H
#define VELMORA_CHAPTER2_SCENE2020_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The princess and the tiger: the conversation, the gifts, the pickups and the princess's departure. */
class Scene2020 : public PlayableScene {
public:
	explicit Scene2020(VelmoraEngine *engine);
	~Scene2020() override;

	int32 loopTrackIndex() const { return _loopTrackIndex; }
	uint8 tigerIdlePhase() const { return _tigerIdlePhase; }
	uint8 itemOverlayStep() const { return _itemOverlayStep; }
	bool tigerReactionStarted() const { return _tigerReactionStarted; }
	bool tigerItemSequenceDone() const { return _tigerItemSequenceDone; }
	bool princessTransitionActive() const { return _princessTransitionActive; }
	bool princessGesturesAllowed() const { return _princessGesturesAllowed; }

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 32; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 4; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	/** The reaction frame the tiger jumps to from frame `f` when it is handed an item. */
	static uint8 tigerReactionFrame(uint8 f);

	void resetAnimationLayers();
	void advanceTigerIdleFrame();
	void advanceTigerItemSequence(uint32 elapsedMillis);
	void advancePrincessIdleLayer(uint32 elapsedMillis, bool allowGestures);
	void runPrincessSpeechTransition(bool towardPlayer);
	void initializePrincessDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runPrincessDialogue();
	void runHatPickup();
	void runSunglassesPickup();
	void runTigerToothPickup();
	/** True when the tiger took the item (the sequence ran to its end). */
	bool runTigerItemOverlaySequence(bool withLayerThree);
	/** True when interrupted. */
	bool runCurtainRevealFromBlack();
	void runCurtainClearToBlack();
	/** True when interrupted. */
	bool waitPrincessDepartureFrame(uint32 millis, uint8 clipFrame);
	void redrawPrincessDepartureFrame(uint8 clipFrame, bool restoreLayer0, bool restoreLayer1);
	void runPrincessExitCutscene();

private:
	/** The tooth's state; a value no room writes reads as not yet out. */
	uint8 toothState();
	/** A pickup's animation and what it commits; `pausesGestures` stills the princess during the animation. */
	void runPickup(uint32 chunk, uint32 strip, int32 step, uint32 patch, uint16 flag, uint8 item, uint8 patchCode,
	               bool pausesGestures = false);
	void princessReply(uint8 reply);
	/** The player's line 98/n, then the princess's reply n. */
	void exchange(uint8 n);
	/** Rotates colours 144-159 once; false when the palette is too short. */
	bool rotatePaletteCycle();
	void giveItemToTiger(uint8 item, bool withLayerThree);

	int32 _loopTrackIndex = -1;
	RoomIntervalTimer _tigerIdleTimer;
	RoomIntervalTimer _princessIdleTimer;
	RoomIntervalTimer _paletteCycleTimer;
	uint8 _itemOverlayStep = 0;
	RoomIntervalTimer _itemOverlayTimer;
	RoomIntervalTimer _layerThreeTimer;
	uint8 _tigerIdlePhase = 0;
	bool _princessGestureActive = false;
	bool _princessTransitionActive = false;
	bool _princessGesturesAllowed = true;
	bool _tigerItemSequenceActive = false;
	bool _tigerItemSequenceDone = false;
	bool _layerThreeActive = false;
	bool _tigerReactionStarted = false;
};

} // namespace Velmora

#endif
