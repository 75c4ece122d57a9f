#ifndef VELMORA_CHAPTER4_SCENE4100_H
#define VELMORA_CHAPTER4_SCENE4100_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The hall of chapter 4 that joins rooms 4060 to 4110: no layers of its own,
 * a dimmed palette with eight cycling colours, doors played as short actor
 * replacements, and a floor reached by dropping clicks onto it.
 */
class Scene4100 : public PlayableScene {
public:
	explicit Scene4100(VelmoraEngine *engine);
	~Scene4100() override;

	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override { resetRoom(); }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void runExitSideEffectsAfterLoop() override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void rotatePaletteCycle();
	void advanceAmbientSound(uint32 elapsedMs);
	void runFirstDoorAction();

private:
	void resetRoom();
	/** The door strip of `chunk`, its sound, then `state` unless the game was quit or left. */
	void leaveThroughDoor(uint32 chunk, uint16 state);
	bool routeRule(uint8 from, uint8 to, bool finalSegment, int &requestedFacing, bool &restoreStepDeltas);

	RoomIntervalTimer _paletteCycleTimer;
	uint32 _ambientSoundElapsedMillis = 0;
	uint8 _lastAmbientSample = 0;
};

} // namespace Velmora

#endif
