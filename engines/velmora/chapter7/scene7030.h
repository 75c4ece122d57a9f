/*
 * Declares Scene7030, the PlayableScene for room 7030, whose overrides are the hooks the framework
 * calls for preview setup, per-tick animation, ambient audio, routing, state rebuilds and actions.
 * The frame and layer tables are public statics defined in the source file. The accessors expose
 * the figure's run state and the first pair read-only.
 */
#ifndef VELMORA_CHAPTER7_SCENE7030_H
#define VELMORA_CHAPTER7_SCENE7030_H

#include "chapter7/chapter7_rooms.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The room behind room 7010: two fidgeting pairs, a large figure that
 * wanders while the music plays one of cues 12-14 and rests through cue 15,
 * the bone that can only be taken during cue 15, item 12 and its exchange
 * for item 13.
 */
class Scene7030 : public PlayableScene {
public:
	typedef AlternatingFigurePair AlternatingPair;

	// Four pair layers plus the figure layer.
	static const uint32 kLayerCount = 5;
	static const RoomLayerRow kLayerTable[kLayerCount];
	static const uint8 kOverlayFigureFrameMap[25];
	static const uint8 kItem12PickupFrames[12];
	static const uint8 kItem12ExchangeFrames[56];
	static const uint8 kFinalLegStepDeltas[12];

	explicit Scene7030(VelmoraEngine *engine);
	~Scene7030() override;

	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 actorRegion) override;
	bool shouldDrawSecondaryActorInPlayableComposite() const override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advanceAmbientAudio(uint32 elapsedMs) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void setPrimaryLeftSpeechFrame(uint8 frame) override;

	void advanceChunk5AmbientOverlay();
	void handleActionHandler313ExchangeItem0CFor0D();
	void handleActionHandler314PickupBone();
	void handleActionHandler315PickupItem0C();

	// Read-only views of the wander state and the first pair.
	uint8 overlayStepsLeft() const { return _overlayStepsLeft; }
	int32 overlayDirection() const { return _overlayDirection; }
	uint32 overlayPeriod() const { return _overlayClock.periodMillis; }
	const AlternatingPair &firstPair() const { return _firstPair; }

private:
	void showPairs();

	// Ticks left in the current wander run; 0 makes the next tick draw a new run.
	uint8 _overlayStepsLeft = 0;
	// +1 or -1 frame per wander tick.
	int32 _overlayDirection = 1;
	// Period of 75 ms, or 60 ms on cue 14; drives advanceChunk5AmbientOverlay.
	RoomIntervalTimer _overlayClock;
	// Period of 125 ms; each period steps both pairs once.
	RoomIntervalTimer _pairClock;
	AlternatingPair _firstPair;
	AlternatingPair _secondPair;
};

} // namespace Velmora

#endif
