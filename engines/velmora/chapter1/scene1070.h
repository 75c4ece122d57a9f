/*
 * Declares the scene's engine hooks and the private helpers they forward to. A set of interval
 * timers drives the animation layers: one for the back layer, three for Quasimodo, one for the
 * chatter turn and three for Ruraduv. Both conversations build their choice records through the
 * public initializers. The per-character state bytes and the chatter turn can be read from outside
 * through accessors, and the last-sample fields start at 0xFF.
 */
#ifndef VELMORA_CHAPTER1_SCENE1070_H
#define VELMORA_CHAPTER1_SCENE1070_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** Ruraduv and Quasimodo chatting in the background; their conversations, three pickups. */
class Scene1070 : public PlayableScene {
public:
	explicit Scene1070(VelmoraEngine *engine);
	~Scene1070() override;

	uint8 ruraduvState() const { return _ruraduvState; }
	uint8 quasimodoState() const { return _quasimodoState; }
	uint8 chatterTurn() const { return _chatterTurn; }

	void initializeCustomPreviewState() override;
	// Passes the actor's position straight through, so the foreground blocks drawn over the actor
	// depend only on where the actor stands.
	void drawCustomForegroundComposite(int actorX, int actorY) override { drawForegroundBlocks(actorX, actorY); }
	void runCustomEntrySequence() override;
	// Preparing each gameplay loop does nothing beyond resetting the animation layers.
	void prepareCustomGameplayLoop() override { resetAnimationLayers(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool shouldAnimatePrimarySpeechLine() const override { return true; }
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	// The two initializers are const and fill a caller-owned array, so each conversation can start
	// from fresh records.
	void initializeRuraduvDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void initializeQuasimodoDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	/** Runs a Ruraduv topic effect on the record taken (its index); the conversation calls it. */
	void runRuraduvEffect(uint8 effect, Common::Array<DialogueChoiceRecord> &records, uint32 index);

private:
	void resetAnimationLayers();
	void advanceBackLayer(uint32 ms);
	void advanceChatter();
	void advanceRuraduvAmbientTrigger(uint32 ms);
	void advanceGhostLayer(uint32 ms);
	void advanceRuraduvLayer(uint32 ms);
	void settleCharacterAnimations();
	void beginRuraduvPrimarySpeechLine(uint8 variant);
	void beginQuasimodoPrimarySpeechLine(uint8 variant);
	/** Waits in 10-ms slices while `done` is false; ends early on quit, leave or an interrupted wait. */
	void waitForCharacters(const std::function<bool()> &done);
	void drawForegroundBlocks(int x, int y);
	void handleMicrophonePickup();
	void handleMicStandPickup();
	void handleBallChainPickup();
	void runRuraduvConversation();
	void runQuasimodoConversation();
	void setRuraduvAway(bool away);
	// Writes the frame directly into the layer stack; `layer` is the layer's index in the stack.
	void setFrame(uint32 layer, uint8 frame) { _layerStack.setLayerFrame(layer, frame); }
	uint8 frameOf(uint32 layer) const;
	// Chatter always goes to sound player 3, so stopping that player cuts off the current chatter
	// line and nothing else.
	SoundBank0Player &chatterChannel() { return soundPlayer(3); }

	// Each timer is advanced with elapsed milliseconds by its matching advance helper.
	RoomIntervalTimer _backLayerTimer;
	RoomIntervalTimer _quasimodoIdleTimer;
	RoomIntervalTimer _quasimodoTransitionTimer;
	RoomIntervalTimer _quasimodoLongAnimationTimer;
	RoomIntervalTimer _chatterTurnTimer;
	RoomIntervalTimer _ruraduvIdleTimer;
	RoomIntervalTimer _ruraduvTalkTimer;
	RoomIntervalTimer _ruraduvMoveTimer;
	uint8 _backLayerReturnFrame = 0xFF;
	uint8 _quasimodoState = 0;
	uint8 _ruraduvState = 0;
	uint8 _chatterTurn = 1;
	// Both last-sample fields start at 0xFF before any chatter sample is recorded.
	uint8 _lastQuasimodoChatterSample = 0xFF;
	uint8 _lastRuraduvChatterSample = 0xFF;
	bool _ambientTriggersSuspended = false;
};

} // namespace Velmora

#endif
