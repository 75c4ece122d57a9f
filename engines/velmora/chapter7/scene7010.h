/*
 * Declares the room's scene class on top of PlayableScene: its overridden hooks let the shared
 * playable-scene code call in for preview setup, composite drawing, per-frame gameplay, ambient
 * audio, fullscreen animation, action dispatch, walk-target and route adjustment and hotspot
 * patching. The public room steps and the private helpers carry the room's own sequences, grouped
 * by the actions that start them. They share a small state: the doghouse mode, the chunk-8
 * sequence flag, the pending walk-in flag, two alternating figure pairs with their own interval
 * timer, a separate chunk-8 timer and three realtime track indices. Frame tables are static arrays
 * whose element counts are fixed in this declaration.
 */
#ifndef VELMORA_CHAPTER7_SCENE7010_H
#define VELMORA_CHAPTER7_SCENE7010_H

#include "chapter7/chapter7_rooms.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The first room of chapter 7, played with Raz: the fidgeting pairs, the
 * figure behind the counter, the doghouse, Hannover's interception (which
 * leads on to room 7020) and the dog's departure with its close-up.
 */
class Scene7010 : public PlayableScene {
public:
	// Short name used by both pair fields and by their accessors.
	typedef AlternatingFigurePair AlternatingPair;

	// Row count of kAnimationLayerSetup, so the setup table holds exactly one row per layer.
	static const uint32 kLayerCount = 9;
	static const RoomLayerRow kAnimationLayerSetup[kLayerCount];
	static const uint8 kDoghouseLoopFrames[4];
	static const uint8 kDoghouseDepartureFrames[28];
	static const uint8 kDoghouseOverlayFrames[24];
	static const uint8 kChunk8Frames[27];
	static const uint8 kChunk14Frames[57];
	static const uint8 kHannoverFrames[57];
	static const uint8 kUpRightLegStepDeltas[12];

	explicit Scene7010(VelmoraEngine *engine);
	~Scene7010() override;

	void initializeCustomPreviewState() override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	bool shouldDrawSecondaryActorInPlayableComposite() const override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advanceAmbientAudio(uint32 elapsedMs) override;
	void advanceFullscreenAnimation(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	// Always false in this room, whatever speech line is playing.
	bool shouldAnimatePrimarySpeechLine() const override { return false; }
	void setPrimaryLeftSpeechFrame(uint8 frame) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	// The room's own steps.
	void setDialogueOverlayMode(uint8 mode, uint8 frame);
	void advanceChunk8Cycle();
	void advanceChunk10IdleFrames();
	void updateG01AmbientAudioAndMusicCues(uint32 elapsedMs);
	void runZivEntryPath(int x0, int y0, int x1, int y1);
	void runChunk8RevealSequence();
	void runChunk8HideSequence();
	void handleActionSlot07DialogueAndReturn();

	// Hannover's interception (action 304).
	void handleActionSlot03DialogueSequence();
	bool runHannoverInterception();
	bool runChunk11FrameRange(uint8 from, uint8 to);
	void runChunk11ReturnFrames();
	void runChunk11ExtendedFrames();
	void runChunk13Item09PickupOverlaySequence();
	void runChunk14FrameRange(uint8 from, uint8 to, bool restoreHannover);
	void beginHannoverPrimarySpeechLine(uint8 variant, uint8 pose);
	void initializeHannoverDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runHannoverDialogueMenuRow98();

	// The dog's departure (action 307).
	void handleActionSlot06DoghouseSequence();
	void runDoghouseDepartureSequence();
	void runDoghouseSpeechLine(uint8 variant);
	void runDialogueOverlayFrames(uint8 first, uint8 last, uint8 finalMode);
	void runDogCloseupSequence();

	// Read-only accessors over the private state below; none of them changes it.
	uint8 doghouseMode() const { return _doghouseMode; }
	bool chunk8SequenceActive() const { return _chunk8SequenceActive; }
	bool pendingEntryWalk() const { return _pendingEntryWalk; }
	const AlternatingPair &firstPair() const { return _firstPair; }
	const AlternatingPair &secondPair() const { return _secondPair; }
	int32 hannoverTalkTrack() const { return _hannoverTalkTrack; }
	int32 dogTalkTrack() const { return _dogTalkTrack; }
	int32 doghouseLoopTrack() const { return _doghouseLoopTrack; }

private:
	void buildAnimationLayers();
	RealtimeAnimationTracks::Track *track(int32 index);
	bool trackRunning(int32 index);
	void enableTrack(int32 index, bool enabled);
	void showPairs();
	void showChunk8RestFrame();
	void setLayerVisible(uint32 layer, bool visible);
	void setLayerFrame(uint32 layer, uint8 frame);
	/** Frames from..to of a layer (or the overlay player for kNoLayer) as one blocking step; true when played out. */
	bool runFrames(uint32 layer, uint8 from, uint8 to, uint32 frameMillis, bool allowSkip,
	               const Common::Array<AnimationFrameEvent> &events = Common::Array<AnimationFrameEvent>());
	// Takes the frame to show once the doghouse layer is on its departure strip.
	void switchDoghouseToDepartureStrip(uint8 frame);
	/** One frame of the walk-in: the room with the walking actor, presented. */
	void drawEntryWalkFrame();
	/** The counter figure's idle step during the walk-in. */
	void stepEntryWalkFigure();
	void placeOnPathFrame(const ActorPathFrame &frame);

	// These defaults hold from construction until a hook or room step first changes them.
	uint8 _doghouseMode = 0;
	bool _chunk8SequenceActive = false;
	bool _pendingEntryWalk = false;
	AlternatingPair _firstPair;
	AlternatingPair _secondPair;
	// Two separate timers, so the chunk-8 pacing and the pair pacing never share one elapsed
	// count.
	RoomIntervalTimer _chunk8Clock;
	RoomIntervalTimer _pairClock;
	// Track indices start at -1, below any valid index, so they name no track until set.
	int32 _hannoverTalkTrack = -1;
	int32 _dogTalkTrack = -1;
	int32 _doghouseLoopTrack = -1;
};

} // namespace Velmora

#endif
