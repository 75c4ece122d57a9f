#ifndef VELMORA_CHAPTER1_SCENE1090_H
#define VELMORA_CHAPTER1_SCENE1090_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The room of the light switch and the wrapped brain: two light sets, one picked by a switch. */
class Scene1090 : public PlayableScene {
public:
	explicit Scene1090(VelmoraEngine *engine);
	~Scene1090() override;

	void runExitSideEffectsAfterLoop() override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

private:
	void applyActiveLightResourceSet();
	void applyActorLightPaletteAdjustments();
	void applyWrappedBrainPatch();
	void runSwitchAction();
	void takeWrappedBrain();
	/** The bytes of a loaded chunk that lies wholly in the arena; null when there is none. */
	const byte *loadedChunk(uint32 chunk, uint32 &size) const;

	Common::Array<byte> _savedRoomPalette;
};

} // namespace Velmora

#endif
