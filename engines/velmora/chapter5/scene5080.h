#ifndef VELMORA_CHAPTER5_SCENE5080_H
#define VELMORA_CHAPTER5_SCENE5080_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5080, the station with the two-sided passage. On the cart side the
 * actor is drawn small, on the far side at full size; crossing swaps the
 * actor bank and the step table and rebuilds the floor and hotspots for the
 * other side. The side is a story flag, so saves come back to it. A book
 * lies on the far side.
 */
class Scene5080 : public MineStation {
public:
	static constexpr uint32 kCartLayer = 0;

	explicit Scene5080(VelmoraEngine *engine);

	uint32 resource000ActorBankTableEntry() const override;
	const uint8 *actorPathStepDeltaTable() const override;
	uint32 actorPathStepDeltaTableSize() const override;
	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void runMineCartEntryClip();
	void runBookPickup();
	void runPassageSideSwitch();
	void rebuildWalkableMaskForCurrentSide();
	void updateSceneActorDepthAndPalette(uint8 region, int x, int y);
	/** 0 the cart side, 1 the far side. */
	uint8 side() const;
};

} // namespace Velmora

#endif
