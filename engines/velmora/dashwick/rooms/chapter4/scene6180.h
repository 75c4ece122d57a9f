#ifndef VELMORA_DASHWICK_ROOMS_SCENE6180_H
#define VELMORA_DASHWICK_ROOMS_SCENE6180_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The street before the saloon doors: the doors swing as the hero passes,
 * the first passage plays the doorway scene, and item 10 lies here once
 * the back room has put it down.
 */
class Scene6180 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/** The hero counts as inside the doors beyond this x. */
	static constexpr int kInsideX = 726;

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _doors.resume(_now, inside()); }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override { _doors.draw(surface, inside()); }
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	const SaloonDoors &doors() const { return _doors; }

private:
	bool inside() const { return _position.x > kInsideX; }
	/** A reserved walk to `target`, then `action` (0: none). */
	void walkThen(Common::Point target, uint8 facing, uint16 action);

	SaloonDoors _doors;
};

} // namespace Dashwick
} // namespace Velmora

#endif
