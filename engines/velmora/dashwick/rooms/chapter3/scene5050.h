/*
 * Declares the room scene for desert spot 2, which overrides the DashwickRoomScene hooks for
 * naming, loading, background patches, hotspot table edits, entry, foreground drawing, action
 * dispatch, approach, frame sounds, film end, actor height and captions. Its only state of its own
 * is the hotspot 4 animation.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE5050_H
#define VELMORA_DASHWICK_ROOMS_SCENE5050_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** Desert spot 2: two objects to take and the mechanism worked on with items 12 and 14. */
class Scene5050 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool usesAlternateActor() const override { return false; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

private:
	// Loaded from chunk 12 with 37 frames; its frame 36 is painted into the background at stage 2.
	DashwickAnimation _hotspot4Animation;
};

} // namespace Dashwick
} // namespace Velmora

#endif
