/*
 * Declares room 1010's scene, which overrides the PlayableScene hooks for entry, drawing, actions
 * and routing and adds a blink animation. blinkStep and blinkSequence expose that state.
 * advanceSceneActorBlinkAnimation is public and can be called apart from
 * advanceCustomGameplayLoop, which adds the action and speech gating.
 */
#ifndef VELMORA_CHAPTER1_SCENE1010_H
#define VELMORA_CHAPTER1_SCENE1010_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The first room of chapter 1: two exits, the travel-map exit and the blinking figure. */
class Scene1010 : public PlayableScene {
public:
	explicit Scene1010(VelmoraEngine *engine);
	~Scene1010() override;

	uint8 blinkStep() const { return _blinkStep; }
	uint8 blinkSequence() const { return _blinkSequence; }

	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void advanceSceneActorBlinkAnimation(uint32 elapsedMillis);

private:
	// Time carried toward the next 75 ms step; after a step it is below 75.
	uint32 _blinkElapsedMillis = 0;
	// Index into kTitleBlinkFrames; values past its end draw nothing.
	uint8 _blinkStep = 0;
	// 0 means idle, 1 the short run, and any other value the long run.
	uint8 _blinkSequence = 0;
};

} // namespace Velmora

#endif
