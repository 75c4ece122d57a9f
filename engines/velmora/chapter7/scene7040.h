#ifndef VELMORA_CHAPTER7_SCENE7040_H
#define VELMORA_CHAPTER7_SCENE7040_H

#include "chapter7/chapter7_rooms.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * Joseph's room: his greeting and conversation, the major hotspot whose
 * third use plays the long scene with the two figures, item 12, and, once
 * the dog has left room 7010, the changed room where item 15 is taken on
 * the way out to room 7050.
 */
class Scene7040 : public PlayableScene {
public:
	static const uint32 kLayerCount = 6;
	static const RoomLayerRow kAnimationLayerSetup[kLayerCount];
	static const uint8 kPostItemFrames[42];
	static const uint8 kJosephFrames[40];
	static const uint8 kChunk14Frames[128];
	static const uint8 kChunk15Frames[64];
	static const uint8 kSpeechBaseFrames[6];
	static const uint8 kMajorHotspotOverlayFrames[62];

	enum JosephState : uint8 { kIdle = 0, kBlinking = 1, kGesturing = 2, kHeld = 3 };

	explicit Scene7040(VelmoraEngine *engine);
	~Scene7040() override;

	int alternatePaletteResourceChunkIndex() const override { return 19; }
	bool isAlternatePaletteResourceActive() const override;
	bool shouldConvertSavedFramebufferFF() const override { return true; }
	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetTransientAnimationLayers(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationStarted(uint8 group, uint8 base) override { _talkHoldSteps = 0; }
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	void configureAnimationLayers();
	void resetTransientAnimationLayers();
	void syncAnimationLayerFrames();
	void advanceChunk16PostItemAnimation(uint32 elapsedMs);
	void runJosephGuestListGreeting();
	void initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runDialogueMenuRow98();
	void handleActionSlot06TransitionToG05();
	void handleActionSlot09PickupItem0FThenExit();

	// The major hotspot (action 303) and the scene of its third use.
	void handleActionSlot02MajorHotspotAction();
	void runMajorHotspotFrankensteinBranch();
	void runChunk14ActionRange(uint8 from, uint8 to);
	void runChunk14AltRange(uint32 chunk, uint8 from, uint8 to);
	void playJosephFrames(uint8 from, uint8 to);

	uint8 josephFrame() const { return _josephFrame; }
	uint8 josephState() const { return _josephState; }
	void setJosephState(uint8 state) { _josephState = state; }
	uint8 postItemFrame() const { return _postItemFrame; }
	uint8 postItemLoopFrame() const { return _postItemLoopFrame; }
	uint8 postItemPhase() const { return _postItemPhase; }
	uint8 lastTalkOffset() const { return _lastTalkOffset; }

private:
	/** After a blocking step: false when the player quit or left; else the pending skip is spent. */
	bool stepGuard();
	void resetJoseph();
	void josephSays(uint8 variant);
	/** Layer 5 on arena chunk `chunk` with the second figure's frames, at frame 0 and hidden. */
	void resetSecondFigureLayer(uint32 chunk);
	/** Plays the frames after `from` up to `to` of a layer with its events. */
	void playLayerRange(uint32 layer, uint8 from, uint8 to, const Common::Array<AnimationFrameEvent> &events);
	void stepJoseph();

	uint8 _postItemPhase = 0;
	uint8 _talkHoldSteps = 0;
	uint8 _lastTalkOffset = 0;
	uint8 _josephFrame = 0;
	uint8 _josephState = kIdle;
	uint8 _postItemFrame = 1;
	uint8 _postItemLoopFrame = 0;
	RoomIntervalTimer _josephClock;
	RoomIntervalTimer _postItemClock;
	RoomIntervalTimer _postItemLoopClock;
};

} // namespace Velmora

#endif
