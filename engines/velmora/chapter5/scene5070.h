#ifndef VELMORA_CHAPTER5_SCENE5070_H
#define VELMORA_CHAPTER5_SCENE5070_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5070, the station with the shovel and the aviator cap. The cart
 * comes in on a layer of the room, slowing down; floor regions 4 to 8 are a
 * passage, and no click targets the columns in front of the hut.
 */
class Scene5070 : public MineStation {
public:
	static constexpr uint32 kCartLayer = 0;
	static constexpr uint8 kCartSteps = 47;

	explicit Scene5070(VelmoraEngine *engine);

	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void runMineCartEntryClip();
	void runShovelPickup();
	void runAviatorCapPickup();
};

/** The wait after cart step `step` (the last step's for any later one). */
uint32 scene5070CartWaitMillis(uint8 step);

} // namespace Velmora

#endif
