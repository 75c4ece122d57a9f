#ifndef VELMORA_CHAPTER3_SCENE3080_H
#define VELMORA_CHAPTER3_SCENE3080_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * A room of chapter 3 between rooms 3010, 3090 and 3100: a diary that lies
 * here once another room has put it here, a stick, and a flyer the player
 * coats. A background loop and a small idle animation run all the time.
 */
class Scene3080 : public PlayableScene {
public:
	explicit Scene3080(VelmoraEngine *engine);
	~Scene3080() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { applySceneStateToHotspotsAndPatches(0xFF); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceSmallIdleLayer(elapsedMs); }
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void runExitSideEffectsAfterLoop() override;

	void resetAnimationLayers();
	void advanceSmallIdleLayer(uint32 elapsedMs);
	void restoreOrRemoveDiaryHotspot();
	void runDiaryPickup();
	void runStickPickup();
	void runFlyerCoatingOverlay();

	int32 backgroundTrackIndex() const { return _backgroundTrackIndex; }
	uint8 idleLayerFrame() const { return _idleLayerFrame; }
	uint8 idleLayerPhase() const { return _idleLayerPhase; }

private:
	void startRoomMusic();
	uint8 roomMusicCue() const;

	int32 _backgroundTrackIndex = -1;
	uint8 _idleLayerFrame = 0;
	uint32 _idleLayerElapsedMillis = 0;
	uint32 _idleLayerPeriodMillis = 0;
	uint8 _idleLayerPhase = 0;
};

} // namespace Velmora

#endif
