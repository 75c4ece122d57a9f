#ifndef VELMORA_CHAPTER3_SCENE3020_H
#define VELMORA_CHAPTER3_SCENE3020_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The mace room of chapter 3: the windmill seen from here turns (with its
 * creak) once the machine has set it going, and the mace can be taken. Room
 * 3030's return is shown as a sprite clip.
 */
class Scene3020 : public PlayableScene {
public:
	explicit Scene3020(VelmoraEngine *engine);
	~Scene3020() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void resetAnimationLayers();
	void runPickupMace();
	/** The arrival from room 3030: a strip-sprite clip over the room. */
	void runDescriptorTransitionClip();

	uint32 windmillTrackIndex() const { return _windmillTrackIndex; }

private:
	void rebuildWalkableMask();

	uint32 _windmillTrackIndex;
};

} // namespace Velmora

#endif
