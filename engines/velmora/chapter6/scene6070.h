#ifndef VELMORA_CHAPTER6_SCENE6070_H
#define VELMORA_CHAPTER6_SCENE6070_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The room where Raz is found: her discovery, her chatter and idle frames,
 * the conversation that sends the player to her, the items handed over to
 * her inventory, her arrival and the gathering before the end of the
 * chapter, and the curtains around them.
 */
class Scene6070 : public PlayableScene {
public:
	explicit Scene6070(VelmoraEngine *engine);
	~Scene6070() override;

	/** The item Raz receives for a given item of the player's, 0 when she takes none. */
	static uint8 zivCounterpart(uint8 given);

	uint8 zivTalkMode() const { return _zivTalkMode; }
	bool zivBusy() const { return _zivBusy; }
	bool playerReplyPending() const { return _playerReplyPending; }
	int32 speakerLoopTrackIndex() const { return _speakerLoopTrackIndex; }

	int alternatePaletteResourceChunkIndex() const override { return 14; }
	bool isAlternatePaletteResourceActive() const override;
	bool shouldLoadArenaChunk(uint32 chunk) const override;
	void runExitSideEffectsAfterLoop() override;
	bool shouldPresentPreviewBeforeEntrySequence() const override;
	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void prepareCustomActorPathRoute(int x, int y) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return group == 2 ? 60 : 125; }
	uint8 primarySpeechVolumePercent(uint8 group) const override { return group == 4 ? 50 : 100; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	void resetSceneLayers();
	void advanceZivIdle(uint32 elapsedMillis);
	void initializeZivDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runZivDiscovery();
	void handleGiveItemToZiv();
	void runCurtainClearToBlack();
	void runState609Cutscene();
	void runZivDialogue();
	/** True when cut short. */
	bool runCurtainRevealFromBlack();
	void runArrivalCutscene();

private:
	void zivSays(uint8 variant);
	/** Plays frames first..last of a layer, presented; true when they all showed (or were fast-forwarded). */
	bool playLayerFrames(uint32 layer, uint32 first, uint32 last, uint32 frameMillis);
	void setGiveItemVerbAction(uint16 action);

	Common::Array<uint8> _initialHotspotItems;
	RoomIntervalTimer _idleAnimation;
	RoomIntervalTimer _chatter;
	int32 _speakerLoopTrackIndex = -1;
	uint8 _zivTalkMode = 0;
	uint8 _zivLinesSinceReply = 0;
	uint8 _lastChatterVariant = 255;
	bool _zivBusy = false;
	bool _playerReplyPending = false;
	bool _speakerOneRaisedPose = false;
};

} // namespace Velmora

#endif
