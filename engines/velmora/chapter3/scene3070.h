#ifndef VELMORA_CHAPTER3_SCENE3070_H
#define VELMORA_CHAPTER3_SCENE3070_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The laboratory of chapter 3: a door with an object behind it, the creature
 * assembled on the table and given its brain, a serum of five ingredients and
 * the revival that leaves for the machine-room cut-scene. Its returns play the
 * interlude (state 3071) and the end of the chapter (state 3072).
 */
class Scene3070 : public PlayableScene {
public:
	explicit Scene3070(VelmoraEngine *engine);
	~Scene3070() override;

	bool shouldLoadArenaChunk(uint32 chunk) const override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void advanceAmbientAudio(uint32 elapsedMs) override;
	bool shouldAnimatePrimarySpeechLine() const override { return _interludeActive || _creatureLayerShown; }
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void drawForegroundBlocks(int y, uint8 region, bool drawBlock19);
	void runDoorPatchOverlay(bool open);
	void runItemPatchPickup();
	void runBodyAssembly();
	void runBrainInstallation();
	void addSerumIngredient(uint8 item, uint16 lineId, bool speakFirst, bool returnsItem8);
	void runFrankensteinRevival();
	void runInterludeCutscene();
	/** Opens the picture from the centre outward; true when interrupted. */
	bool runCurtainRevealFromBlack();
	/** Closes the view to black from the edges inward. */
	void runCurtainClearToBlack();
	void runEntryFromOtherSide();
	void runLateCutsceneBranch();

	bool interludeActive() const { return _interludeActive; }
	bool interludeSecondPose() const { return _interludeSecondPose; }
	bool creatureLayerShown() const { return _creatureLayerShown; }

private:
	void resetLayersAndMembers();
	/** The reply of action 325 (the revival's guards, said without acting). */
	void answerRevivalQuestion();
	/**
	 * Says why the revival cannot start and answers true; false, saying
	 * nothing, when it can. The question asks about the serum before the
	 * machine, the revival itself the other way round.
	 */
	bool refuseRevival(bool serumFirst);
	void setLayerDrawable(uint32 layer, bool drawable);
	void stopRevivalSounds();

	bool _interludeActive = false;
	bool _interludeSecondPose = false;
	bool _creatureLayerShown = false;
};

} // namespace Velmora

#endif
