/*
 * Declares the spot-9 room scene, which overrides DashwickRoomScene hooks around the desert story
 * bytes. The door's logical state lives in those bytes, while its drawn frame, motion flag and
 * step clock live in this class. The animation frame hook starts the motion, the gameplay loop
 * steps the frame, and action 1308 toggles the state once motion has stopped.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE5170_H
#define VELMORA_DASHWICK_ROOMS_SCENE5170_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Desert spot 9, the mechanism room behind Carla's camp: the door that the
 * mechanism opens and closes once item 21 is fitted, items 10, 11, 20, 22
 * and 26, and Carla idling in the distance.
 */
class Scene5170 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	// The last frame of the door layer and the resting frame when open; frame 0 is the resting
	// frame when closed.
	static const uint8 kDoorOpenFrame = 24;

	uint8 actionCursor(uint8 hotspot) const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool resuming) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[4] = 599; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	bool doorClosed() const;
	uint8 doorFrame() const { return _doorFrame; }
	bool doorMoving() const { return _doorMoving; }

private:
	DashwickAnimation _doorLayer;
	DashwickAnimation _ambientLayer;
	DashwickAnimation _carlaLayer;
	DashwickAnimation _mechanismLayer;
	DashwickCarlaAnimation _carla;
	// The door frame drawn; valid values run from 0 to kDoorOpenFrame.
	uint8 _doorFrame = 0;
	bool _doorMoving = false;
	// The _now value of the last door step; it advances by the step size rather than being reset,
	// so no time is lost.
	uint32 _doorClock = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
