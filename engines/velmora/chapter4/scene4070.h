#ifndef VELMORA_CHAPTER4_SCENE4070_H
#define VELMORA_CHAPTER4_SCENE4070_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** Frame to image of the part grant's strip. */
extern const uint8 kFrankensteinRewardFrameMap[36];

/**
 * Dracula's room of chapter 4: he lies shut in a trophy base until the
 * player opens it, then idles, blinks and murmurs on his own layer. The
 * trophy base later hands out a creature part, a slimming treatment can be
 * given, and two conversations follow his story stage.
 */
class Scene4070 : public PlayableScene {
public:
	explicit Scene4070(VelmoraEngine *engine);
	~Scene4070() override;

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void realtimeSpeechEnded(uint8 line, bool notify) override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return group == 1 ? 4 : 5; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	uint8 primarySpeechVolumePercent(uint8 group) const override { return group == 2 || group == 3 ? 50 : 100; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override { showTalkingFrame(group, frame); }
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override { showTalkingFrame(group, frame); }

	bool draculaOut();
	void resetAnimationLayers();
	void rememberOriginalColorMap();
	void advanceDraculaIdle(uint32 elapsedMs);
	void stopDraculaIdleSpeech();

	void runTrophyBaseOpenAction();
	void runTrophyBaseOpening();
	void runFrankiePartGrantSequence();
	void runSlimmingTreatmentSequence();
	void runDraculaDialogue();
	void initializeDraculaDialogueRecords(Common::Array<DialogueChoiceRecord> &records);
	void runLaterDraculaConversation();

	uint8 draculaIdleMode() const { return _draculaIdleMode; }
	void setDraculaIdleMode(uint8 mode) { _draculaIdleMode = mode; }
	bool actorOnRightSide() const { return _actorOnRightSide; }
	SoundBank0Player &ambiencePlayer() { return _ambiencePlayer; }

private:
	void showTalkingFrame(uint8 group, uint8 frame);
	void setDraculaFrame(uint8 frame);
	void resetIdleTimers();
	void draculaSays(uint16 textId, uint8 variant);
	/** Follows the actor across x 600: the patch of the side, and the sample when asked. */
	void followActorSide(int x, bool withSample);
	/** Plays a strip on the free layer as a step of `sequence`; the player may not skip it. */
	void playFreeLayerClip(BlockingSequence &sequence, uint32 chunk, uint16 sprite, const uint8 *map, uint32 mapLength,
	                       AnimationFrameRange &range, bool clearWhenDone);

	int32 _loopTrackIndex = -1;
	int32 _flickerTrackIndex = -1;
	RoomIntervalTimer _draculaBlinkTimer;
	uint32 _draculaIdleElapsedMillis = 0;
	bool _actorOnRightSide = false;
	uint8 _draculaIdleMode = 0;
	bool _draculaLayerHidden = false;
	bool _draculaDialogueActive = false;
	SoundBank0Player _ambiencePlayer;
	Common::Array<byte> _originalColorItemMap;
};

} // namespace Velmora

#endif
