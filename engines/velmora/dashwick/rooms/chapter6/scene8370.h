#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8370_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8370_H

#include "dashwick/rooms/chapter4/scene6370.h"

namespace Velmora {
namespace Dashwick {

/**
 * The tall passage of the last chapter, on two levels: the resident who
 * idles and talks, the antenna, the climb to item 11 on the upper level,
 * item 21 and the item-19 scene on the lower one, and the arrival scene
 * in which the camera looks up before the hero goes on to Sushi's room.
 */
class Scene8370 : public Scene6370 {
public:
	using Scene6370::Scene6370;

	static constexpr uint kResidentPositions = 133;

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool started) override;
	void findWalkPath(Common::Point target) override { findGameplayWalkPath(target); }
	int16 sceneViewportYOffset() const override { return upperLevel() ? 0 : 200; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool shouldFollowCamera() const override;
	bool canWalkDuringSpeech() const override { return _walkDuringSpeech != 0; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override {}
	float actorHeight() const override;

	/** The frame of the resident's animation for table position `position`. */
	static uint residentFrame(uint32 position);
	/** One 80 ms step of the resident's state machine. */
	void stepResident();

	// The room's own state, for the tests.
	bool upperLevel() const { return _floor; }
	uint32 residentPosition() const { return _residentPosition; }
	uint8 residentState() const { return _residentState; }
	bool residentTalking() const { return _residentTalking != 0; }
	bool cameraHeld() const { return _cameraHeld != 0; }
	uint16 destinationRoom() const { return _destinationRoom; }
	uint32 waitUntil() const { return _waitUntil; }
	const DashwickAntennaAnimation &antenna() const { return _antenna; }

protected:
	/** The arrival scene: the resident's line `variant`, then the hero walks in and looks up. */
	void beginArrival(uint16 destination, uint8 variant);
	/** The hero's climb to hotspot 9, after his line. */
	void climbToHotspot9();

	DashwickAnimation _residentAnimation;
	DashwickAnimation _ambientAnimation;
	DashwickAnimation _antennaAnimation;
	DashwickAntennaAnimation _antenna;
	uint32 _residentClock = 0;
	uint32 _waitUntil = 0;
	uint32 _residentPosition = 70;
	uint8 _residentState = 1;
	uint8 _walkDuringSpeech = 0;
	uint8 _residentTalking = 0;
	uint8 _cameraHeld = 0;
	uint16 _destinationRoom = 8380;
};

} // namespace Dashwick
} // namespace Velmora

#endif
