/*
 * Declares the side chamber's room, which overrides DashwickRoomScene hooks. Dispatched actions
 * set the picture flag that drawCustomComposite reads. They also start the timed take of item 11,
 * which updateActor and updateCustomSequence run from _takeStart. The two public getters expose
 * that state.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE7050_H
#define VELMORA_DASHWICK_ROOMS_SCENE7050_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The side chamber: its picture, item 11 taken with the hero's own animation, two remarks in turn. */
class Scene7050 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { updateOutdoorMusic(3); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool) override;
	void updateActor(uint32 elapsed, int pan, bool inventoryOpen) override;
	void findWalkPath(Common::Point target) override { findGameplayWalkPath(target); }
	bool usesAlternateActor() const override { return false; }
	uint8 initialActorFacing() const override { return 5; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &point) const override;
	bool updateCustomSequence() override;
	// Height rises linearly with y; for example, y = 500 gives about 182.5 + 6.4 = 188.9.
	float actorHeight() const override { return _position.y * 0.3649635f + 6.3868613f; }

	bool pictureShown() const { return _showPicture; }
	bool takingItem() const { return _takingItem; }

private:
	// The full-view picture built from a patch in loadCustomResources and drawn while _showPicture
	// is set.
	Graphics::ManagedSurface _picture;
	bool _showPicture = false;
	// True from action 405 until 480 ms after _takeStart; while it is set, updateActor shows the
	// action frames rather than walking.
	bool _takingItem = false;
	uint32 _takeStart = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
