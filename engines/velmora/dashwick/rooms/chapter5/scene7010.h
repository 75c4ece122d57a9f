#ifndef VELMORA_DASHWICK_ROOMS_SCENE7010_H
#define VELMORA_DASHWICK_ROOMS_SCENE7010_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The first room of chapter 5: the opening film, the bones with item 14,
 * items 10 and 15 found in turn, item 16 from hotspot 6, and item 6 that
 * ends the room in a long animation into room 7020.
 */
class Scene7010 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override { drawForeground(surface, 0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool) override;
	void findWalkPath(Common::Point target) override { findGameplayWalkPath(target); }
	int16 sceneViewportYOffset() const override { return 0; }
	bool usesAlternateActor() const override { return false; }
	uint8 initialActorFacing() const override { return 1; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &point) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;
	Common::Point customizeSceneActionPosition(uint8 hotspot, uint8 item, Common::Point p) const override;
	uint8 customizeSceneActionFacing(uint8 hotspot, uint8 facing) const override;
	Common::Point sceneActionLookPosition(uint8 hotspot) const override;

private:
	/** Whether room point (x, y) lies on the floor. */
	bool onFloor(int x, int y) const;
	bool hotspot6Moved() const;

	DashwickAnimation _ambientAnimation;
	DashwickAnimation _hotspot6Animation;
	DashwickAnimation _hotspot6DoneAnimation;
	DashwickAnimation _exitAnimation;
};

} // namespace Dashwick
} // namespace Velmora

#endif
