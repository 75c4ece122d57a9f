#ifndef VELMORA_CHAPTER5_SCENE5090_H
#define VELMORA_CHAPTER5_SCENE5090_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5090, the lagoon. The lower part of the palette is darkened; a band
 * of sixteen colours turns steadily and the lagoon's sixteen swing to and fro
 * at random. The water container is filled here.
 */
class Scene5090 : public MineStation {
public:
	explicit Scene5090(VelmoraEngine *engine);

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void advancePaletteAnimations(uint32 elapsedMs);
	void advanceLagoonPalette();
	void runEntryClip();
	bool waitEntryClipFrameMillis(uint32 ms);
	void runReturnToMineSwitches();
	void runFillWaterContainer();

	uint8 lagoonPhase() const { return _lagoonPhase; }
	bool lagoonReversed() const { return _lagoonReversed; }
	uint32 bandCycleElapsedMs() const { return _bandCycleElapsedMs; }

private:
	uint32 _bandCycleElapsedMs;
	uint32 _bandCyclePeriodMs;
	uint32 _lagoonCycleElapsedMs;
	uint32 _lagoonCyclePeriodMs;
	uint8 _lagoonPhase;
	bool _lagoonReversed;
};

} // namespace Velmora

#endif
