#ifndef VELMORA_DASHWICK_ROOMS_SCENE6280_H
#define VELMORA_DASHWICK_ROOMS_SCENE6280_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The room behind the dimensional door, with item 13 once the door is open. */
class Scene6280 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &point) const override;
	float actorHeight() const override { return 370.0f; }
};

} // namespace Dashwick
} // namespace Velmora

#endif
