#ifndef VELMORA_DASHWICK_ROOMS_SCENE6226_H
#define VELMORA_DASHWICK_ROOMS_SCENE6226_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The back room with three doorways into the workshop: item 21 places item 10 outside, item 30 to take. */
class Scene6226 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool loadWalkMap() override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	float actorHeight() const override { return _position.y * 1.1445783376693726f - 138.2530059814453f; }
};

} // namespace Dashwick
} // namespace Velmora

#endif
