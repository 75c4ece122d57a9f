/*
 * Declares room 6060 as a PlayableScene that overrides its entry, action, routing, audio and depth
 * hooks.
 */
#ifndef VELMORA_CHAPTER6_SCENE6060_H
#define VELMORA_CHAPTER6_SCENE6060_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The passage between the museum hall and Charlie's room, with its two walking legs and its depth band. */
class Scene6060 : public PlayableScene {
public:
	explicit Scene6060(VelmoraEngine *engine);
	~Scene6060() override;

	void runExitSideEffectsAfterLoop() override;
	// Depth testing is off for actor x 419–642 inclusive. For example, x 500 returns false, while
	// 418 and 643 return true.
	bool shouldUseActorDepthTest(int x, int y) const override { return x < 419 || x > 642; }
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	AmbientAudioProfile ambientAudioProfile() const override;
};

} // namespace Velmora

#endif
