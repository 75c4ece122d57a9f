#ifndef VELMORA_CHAPTER4_SCENE4020_H
#define VELMORA_CHAPTER4_SCENE4020_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The grate room of chapter 4: a looping background animation, a floor that
 * changes level, and a grate opened with the skull-cracker through which the
 * player climbs down to room 4030 (and comes back up).
 */
class Scene4020 : public PlayableScene {
public:
	explicit Scene4020(VelmoraEngine *engine);
	~Scene4020() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void runEntryFromScene4030();
	void useSkullcrackerOnGrate();
	int32 backgroundTrackIndex() const { return _backgroundTrackIndex; }

private:
	/** Plays the climb-out's frames 1 to 12; true when it ran to its end or was fast-forwarded. */
	bool playClimbOutFrames();

	int32 _backgroundTrackIndex = -1;
};

} // namespace Velmora

#endif
