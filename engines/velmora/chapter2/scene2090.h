#ifndef VELMORA_CHAPTER2_SCENE2090_H
#define VELMORA_CHAPTER2_SCENE2090_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The altar: the ceremony with the two items, its curtain, and the return from the princess's room. */
class Scene2090 : public PlayableScene {
public:
	explicit Scene2090(VelmoraEngine *engine);
	~Scene2090() override;

	bool paletteCycleEnabled() const { return _paletteCycleEnabled; }
	/** Switches the band's rotation; switching on rotates it once at once. */
	void setPaletteCycleEnabled(bool enabled);

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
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

	void runEntryFromScene2080();
	void runEntryFromScene2020();
	void runAltarCeremony();
	void runCurtainClearToBlack();
	/** True when interrupted. */
	bool runCurtainRevealFromBlack();

private:
	/** Shows (or hides) the ceremony layer on `frame` without marking it changed. */
	void placeCeremonyLayer(uint8 frame, bool shown);
	void rotatePaletteCycle();

	RoomIntervalTimer _paletteCycle;
	bool _paletteCycleEnabled = false;
};

} // namespace Velmora

#endif
