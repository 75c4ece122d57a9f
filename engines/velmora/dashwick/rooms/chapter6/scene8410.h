#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8410_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8410_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The small room behind the town-house door: an insect flying between its
 * two resting places, and item 15, which the hero takes only late in the
 * chapter.
 */
class Scene8410 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/** One flight of the insect: its frames first..last and its buzz (0 none). */
	struct InsectRun {
		uint16 first;
		uint16 last;
		uint16 effect;
	};
	static const InsectRun kInsectRuns[6];

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool started) override;
	void updateActor(uint32 elapsed, int pan, bool inventoryOpen) override;
	void findWalkPath(Common::Point target) override { findGameplayWalkPath(target); }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	float actorHeight() const override { return _position.y * 1.8571428f - 417.85715f; }

	/** One 80 ms step of the insect. */
	void advanceInsect();

	// The room's own state, for the tests.
	uint32 insectFrame() const { return _insectFrame; }
	uint32 insectRoute() const { return _insectRoute; }
	bool insectMoving() const { return _insectMoving; }
	uint8 insectSide() const { return _insectSide; }
	bool grabbing() const { return _grabbing; }

protected:
	DashwickAnimation _insectAnimation;
	uint32 _insectFrame = 4;
	uint32 _insectRoute = 0;
	uint32 _insectClock = 0;
	uint32 _grabStart = 0;
	bool _insectMoving = true;
	uint8 _insectSide = 0;
	bool _insectFlutter = false;
	bool _grabbing = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
