#ifndef VELMORA_CHAPTER3_SCENE3030_H
#define VELMORA_CHAPTER3_SCENE3030_H

#include "common/array.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The machine room of chapter 3: with the right part the machine is run,
 * which sets the windmill turning for the whole chapter. Arrival and
 * departure are delta clips over the room.
 */
class Scene3030 : public PlayableScene {
public:
	explicit Scene3030(VelmoraEngine *engine);
	~Scene3030() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void resetAnimationLayers();
	void promoteMachineHotspots();
	void runDeltaTransitionClip(uint32 chunk, uint32 frameCount, uint8 lastFrame, bool withActor);
	void drawDeltaTransitionFrame(const Common::Array<byte> &clip, uint32 frameCount, uint8 frame,
	                              Common::Array<byte> &work);
	void runMachineActivationSequence();

	uint32 layerTrackIndex() const { return _layerTrackIndex; }
	bool machineSequenceActive() const { return _machineSequenceActive; }

private:
	uint32 _layerTrackIndex;
	bool _machineSequenceActive = false;
};

} // namespace Velmora

#endif
