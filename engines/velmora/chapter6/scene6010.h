#ifndef VELMORA_CHAPTER6_SCENE6010_H
#define VELMORA_CHAPTER6_SCENE6010_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The studio, the hub of chapter 6: the speaker's exchange and the object
 * it reveals, three pickups, the long clip to and from the museum, and the
 * ways to Taffy's desk, the paint-can room and the travel map.
 */
class Scene6010 : public PlayableScene {
public:
	explicit Scene6010(VelmoraEngine *engine);
	~Scene6010() override;

	const Common::Array<byte> &savedHotspotColorMap() const { return _savedHotspotColorMap; }

	void runExitSideEffectsAfterLoop() override;
	bool shouldUseActorDepthTest(int x, int y) const override;
	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 region) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { _layerStack.layers().clear(); }
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool shouldAnimatePrimarySpeechLine() const override { return false; }
	AmbientAudioProfile ambientAudioProfile() const override;

	void updateSceneDepthThresholds(uint8 region, int x, int y);
	void runStudioClipSequence(bool toMuseum);
	/** Plays one or two strip layers in step while the player actor is hidden. */
	void runLayeredOverlay(uint32 chunkA, uint16 spriteA, const uint8 *framesA, uint32 lengthA, uint32 chunkB,
	                       uint16 spriteB, const uint8 *framesB, uint32 lengthB, uint32 frameMillis, int32 soundStep,
	                       uint16 soundSample);
	void runPickupItem59Overlay();
	void runPendingItem69PickupOverlay();

	/** The clip frame of a step of the studio clip, or -1 for a pause. */
	static int32 studioClipFrame(bool toMuseum, uint32 step);

private:
	void runSpeakerExchange();
	void speakerLine(uint8 variant);

	Common::Array<byte> _savedHotspotColorMap;
};

} // namespace Velmora

#endif
