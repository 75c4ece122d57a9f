/*
 * Declares the desert map room, which draws six ambient animations and has no hero to update or
 * click path to play; its code file marks and renames visited places and sends actions 301 onward
 * to other desert rooms.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE5010_H
#define VELMORA_DASHWICK_ROOMS_SCENE5010_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The desert map: six places to travel to, marked once visited; no hero. */
class Scene5010 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static const uint kMapAnimations = 6;

	// No hotspot on the map offers a second verb.
	DashwickVerb alternateVerb(uint8) const override { return kDashwickVerbNone; }
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
	bool shouldUpdateActor() const override { return false; }
	bool shouldPlayGameplayClickPath() const override { return false; }

private:
	DashwickAnimation _mapAnimations[kMapAnimations];
};

} // namespace Dashwick
} // namespace Velmora

#endif
