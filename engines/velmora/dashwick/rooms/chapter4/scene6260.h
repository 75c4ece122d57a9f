#ifndef VELMORA_DASHWICK_ROOMS_SCENE6260_H
#define VELMORA_DASHWICK_ROOMS_SCENE6260_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The yard below the boiler house: the climb up to the boiler room, the
 * drain that takes item 23 (five times at most) and item 24, and item 9,
 * which the cut-scene of entry 6262 reveals. The chapter-six yard builds on it.
 */
class Scene6260 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool loadCustomResources() override { return loadForeground(0, 6, false); }
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override { drawForeground(surface, 0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool usesAlternateActor() const override { return false; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return _position.y * 0.949999988079071f - 175.0f; }

	/** The play order of the drain animation: 114 entries over its 43 frames. */
	static Common::Array<uint8> drainFrames();
};

} // namespace Dashwick
} // namespace Velmora

#endif
