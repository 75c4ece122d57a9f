#ifndef VELMORA_CHAPTER6_SCENE6050_H
#define VELMORA_CHAPTER6_SCENE6050_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The museum hall: the guard with his idle cycle, his talking stance and
 * two poses, the way into the interior he unlocks, the display case once
 * he has gone, and the exit that needs the authorization.
 */
class Scene6050 : public PlayableScene {
public:
	explicit Scene6050(VelmoraEngine *engine);
	~Scene6050() override;

	enum GuardState : uint8 { kStanding = 0, kIdling = 1, kTalkingStance = 2 };

	uint8 guardState() const { return _guardState; }
	bool guardSecondPose() const { return _guardSecondPose; }
	bool layerOnlyComposite() const { return _layerOnlyComposite; }
	bool caseAnimationActive() const { return _caseAnimationActive; }
	void setGuardState(uint8 state) { _guardState = state; }

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return _guardSecondPose ? 45 : 40; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	void resetGuardLayer();
	void advanceGuardIdleLayer(uint32 elapsedMillis);
	void advanceDisplayCaseSecondaryLayer(uint32 elapsedMillis);
	bool runGuardFrameTransition(uint8 from, uint8 to, uint8 finalFrame);
	bool takeTalkingStance();
	bool leaveTalkingStance();
	bool changeGuardPose(bool second);
	void runGuardDialogue();
	void runInteriorBlockedByGuard();
	void runMuseumInteriorUnlockSequence();
	void runDisplayCasePickup();
	void runExitAuthorizationSequence();
	void runInteriorDoorWireSequence();

private:
	bool guardPresent();
	void guardSays(uint16 textId, uint8 variant);
	/** Ends a layered piece: the case animation off, layers 1 and 2 cleared, the full composite back. */
	void endLayeredPiece();

	RoomIntervalTimer _guardIdle;
	RoomIntervalTimer _guardListen;
	RoomIntervalTimer _caseAnimation;
	uint8 _guardState = kStanding;
	bool _guardTransitionRunning = false;
	bool _guardSecondPose = false;
	bool _layerOnlyComposite = false;
	bool _caseAnimationActive = false;
	bool _entryWalkPending = false;
};

} // namespace Velmora

#endif
