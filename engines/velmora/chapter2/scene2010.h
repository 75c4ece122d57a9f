#ifndef VELMORA_CHAPTER2_SCENE2010_H
#define VELMORA_CHAPTER2_SCENE2010_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The gatekeeper's room: the long way into the tomb and the patched return from it. */
class Scene2010 : public PlayableScene {
public:
	explicit Scene2010(VelmoraEngine *engine);
	~Scene2010() override;

	bool gatekeeperIdleSuspended() const { return _gatekeeperIdleSuspended; }

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 paletteRegionAt(int x, int y) const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 21; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void advanceGatekeeperIdle(uint32 elapsedMillis);
	/** Waits while the room's effects sound plays, at most `millis`; false after a quit or a loaded game. */
	bool waitForSoundOrTimeout(uint32 millis);
	void runPatchedEntrySequence();
	void runLongSequenceToScene2100();

private:
	uint32 _gatekeeperIdleElapsed = 0;
	bool _gatekeeperIdleSuspended = false;
};

} // namespace Velmora

#endif
