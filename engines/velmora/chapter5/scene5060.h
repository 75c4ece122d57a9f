#ifndef VELMORA_CHAPTER5_SCENE5060_H
#define VELMORA_CHAPTER5_SCENE5060_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5060, the station of the first ride: a rock to take, and a gas
 * outlet where item 28 is filled to become item 77. Floor regions 3 to 7
 * are a passage between regions 1 and 8, never a walk target.
 */
class Scene5060 : public MineStation {
public:
	explicit Scene5060(VelmoraEngine *engine);

	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 6; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 4; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override { _overlayPlayer.setFrame(frame); }

	void runMineCartEntryClip();
	void runRockPickup();
	void runGasInventoryAction();
};

} // namespace Velmora

#endif
