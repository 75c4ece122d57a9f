/*
 * Declares the sphinx room scene. It holds the PlayableScene overrides for preview, entry,
 * compositing, walk targets, routing, hotspots, audio and animation hooks, together with its
 * action sequences. It also keeps the foreground idle and route target state between calls.
 */
#ifndef VELMORA_CHAPTER2_SCENE2040_H
#define VELMORA_CHAPTER2_SCENE2040_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The sphinx: the nose, the placed item, the eye and its flower, the base and the way inside. */
class Scene2040 : public PlayableScene {
public:
	explicit Scene2040(VelmoraEngine *engine);
	~Scene2040() override;

	uint8 foregroundIdlePhase() const { return _foregroundIdlePhase; }

	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 actorRegion) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceForegroundLayer(elapsedMs); }
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	void prepareCustomActorPathRoute(int x, int y) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;

	void rebuildWalkableMask();
	void advanceForegroundLayer(uint32 elapsedMillis);
	void runExitToInterior();
	void runFlowerPickup();
	void runSphinxNoseSequence();
	void runEyeExchangeSequence();
	void runBaseOpeningSequence();
	void runBaseOpeningDeltaSequence();

private:
	void resetForegroundIdle();
	void runItemPlacement();
	/** Rotates colours 242-249 by one place; false when the palette is too short. */
	bool rotateEyeColours();

	// 0 while at rest, 1-7 while the idle plays, then back to 0.
	uint8 _foregroundIdlePhase = 0;
	// Time not yet used up by whole periods.
	uint32 _foregroundIdleElapsedMillis = 0;
	// A value of 0 halts the idle; resetForegroundIdle sets it to 300.
	uint32 _foregroundIdlePeriodMillis = 0;
	// Last requested route target, compared against the narrow pass point.
	int32 _routeTargetX = 0;
	int32 _routeTargetY = 0;
};

} // namespace Velmora

#endif
