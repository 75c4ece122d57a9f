#ifndef VELMORA_DASHWICK_ROOMS_SCENE6080_H
#define VELMORA_DASHWICK_ROOMS_SCENE6080_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The street where chapter four ends: item 23, the way through the
 * walk-through scene, the meeting when entered as 6082, and with items
 * 17, 18 and 19 the closing animations that end the chapter.
 */
class Scene6080 : public DashwickRoomScene {
public:
	Scene6080(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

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
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return 1.123596f * _position.y - 218.007721f; }

	bool meetingActive() const { return _meetingActive; }
	/** The visitor's frame: `talkFrame` the speaking visitor's mouth (negative: silent). */
	static uint visitorFrame(bool meetingDone, int talkFrame);

private:
	DashwickAnimation _hotspot5Layer;
	DashwickAnimation _visitorLayer;
	bool _meetingActive = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
