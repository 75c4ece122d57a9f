#ifndef VELMORA_CHAPTER5_SCENE5020_H
#define VELMORA_CHAPTER5_SCENE5020_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5020, the mine station by the damaged tunnel. The cart comes in
 * slowing to a stop; a wooden plank lies there to be taken.
 */
class Scene5020 : public MineStation {
public:
	static constexpr uint32 kArrivalLayer = 0;
	static constexpr uint8 kArrivalSteps = 55;

	explicit Scene5020(VelmoraEngine *engine);

	void initializeCustomPreviewState() override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void runMineCartArrival();
	void runPickupWoodenPlank();
	bool plankGone() const;
};

/** The wait before arrival step `step` + 1 (the last step's wait for any later one). */
uint32 scene5020ArrivalWaitMillis(uint8 step);

} // namespace Velmora

#endif
