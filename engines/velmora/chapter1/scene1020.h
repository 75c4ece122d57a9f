/*
 * Declares the room with two levers, a grate and a grate cut-scene as a PlayableScene, with hooks
 * for arena chunk loading, preview state, compositing, entry, actions, hotspot rebuilds, ambient
 * audio, animation frame hooks and primary speech frames. The public cut-scene and
 * layer-transition calls sit beside private helpers that play overlays, redraw block lists and
 * show or hide the figure.
 */
#ifndef VELMORA_CHAPTER1_SCENE1020_H
#define VELMORA_CHAPTER1_SCENE1020_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The room of the two levers and the grate, with Quasimodo's grate cut-scene. */
class Scene1020 : public PlayableScene {
public:
	explicit Scene1020(VelmoraEngine *engine);
	~Scene1020() override;

	bool shouldLoadArenaChunk(uint32 chunk) const override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	// Both route hooks return false for every input, so this room adds nothing to route segments
	// or route ends.
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override {
		return false;
	}
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override {
		return false;
	}
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void runQuasimodoGrateCutscene();
	void runQuasimodoLayerTransition(uint8 from, uint8 to);

private:
	/** Plays an overlay when its chunk is loaded; false when the game was quit or left meanwhile. */
	bool runOverlay(const ActionOverlaySpec &spec);
	// Plays a strip of stripFrames frames from chunk, in the order given by frameTable, for
	// frameMillis each.
	bool runOverlaySequence(uint32 chunk, uint32 stripFrames, const uint8 *frameTable, uint32 tableLength,
	                        uint32 frameMillis);
	bool runLeverOverlay(bool back);
	void applyResourceBlockBackground();
	void applySceneColorMapRules(uint8 code, Common::Array<byte> &itemNames);
	void handleSceneEventFlag0Overlay();
	void handleSceneVerb7Or8DescriptorAction();
	void handleResourceOverlayChunk18StateChange();
	void handleResourceOverlayChunk19EventFlag();
	void drawLoadedBlockList(uint32 chunk);
	void setQuasimodoVisible(bool visible);
	void stopEffects();
};

} // namespace Velmora

#endif
