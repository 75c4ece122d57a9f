#ifndef VELMORA_CHAPTER5_SCENE5050_H
#define VELMORA_CHAPTER5_SCENE5050_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5050, the station with the trophy box that hands out the next part
 * of the creature. Arriving by cart (state 5050) only shows Vuv climbing
 * out and sends him straight back to the hub; on foot from room 5040 the
 * room is played.
 */
class Scene5050 : public MineStation {
public:
	explicit Scene5050(VelmoraEngine *engine);

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 10; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 4; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 75; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override { _overlayPlayer.setFrame(frame); }

	void runSpecialTransitionToMineSwitches();
	void runTrophyBoxPickup();

	bool exitFadeDone() const { return _exitFadeDone; }

private:
	bool _exitFadeDone;
};

} // namespace Velmora

#endif
