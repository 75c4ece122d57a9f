#ifndef VELMORA_CHAPTER3_SCENE3060_H
#define VELMORA_CHAPTER3_SCENE3060_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The globe room of chapter 3. Two buttons turn the globe a step either way
 * and are remembered as runs of equal presses in a ring of four; the red
 * button spins the globe and opens the secret door to room 3070 when the last
 * four runs spell the code. Exits to rooms 3050 and, through the door, 3070.
 */
class Scene3060 : public PlayableScene {
public:
	explicit Scene3060(VelmoraEngine *engine);
	~Scene3060() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void prepareCustomGameplayLoop() override { applySceneStateToHotspotsAndPatches(0xFF); }
	void runExitSideEffectsAfterLoop() override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void runCustomEntrySequence() override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void rotateGlobe(int delta);
	void runGlobeButtonSequence(uint8 button, const uint8 *frames, uint32 frameCount, int direction);
	void runRedButtonSequence();
	void runSecretDoorReveal();
	void promoteSecretDoorHotspots();
	void advanceFrontLayer(uint32 elapsedMs);
	void runEntryFromSecretPassage();
	/** Records a press of `button` in the ring of runs. */
	void recordButtonPress(uint8 button);
	/** Whether the ring holds the four runs of the code. */
	bool ringHoldsCode();

	uint8 frontFrame() const { return _frontFrame; }
	uint8 frontMode() const { return _frontMode; }
	bool doorRevealRunning() const { return _doorRevealRunning; }

private:
	void showButtonLayer(const uint8 *frames, uint32 frameCount);
	void hideButtonLayer();
	void clearRing();
	void markMachineUsed();
	void applySecondNames(uint8 code);
	void runDoorExit();
	/** A remark that names hotspot `bit` + 3 anew the first time it is made. */
	void runNamingRemark(uint16 line, uint8 bit);
	void setFrontFrame(uint8 frame);

	uint8 _frontFrame = 0;
	uint32 _frontElapsedMillis = 0;
	uint32 _frontStepMillis = 0;
	uint8 _frontMode = 0;
	bool _doorRevealRunning = false;
};

} // namespace Velmora

#endif
