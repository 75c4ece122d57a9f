/*
 * Declares desert spot 4: five ambient animations, a background that depends on whether the part
 * is installed, and the action script with its film.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE5070_H
#define VELMORA_DASHWICK_ROOMS_SCENE5070_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** Desert spot 4: item 5 installed at hotspot 4, with its film, changes the place for good. */
class Scene5070 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	// Must match the number of entries in the chunk table of scene5070.cpp.
	static const uint kAmbientAnimations = 5;

	bool loadCustomResources() override;
	bool loadBackground() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	// The hero's height grows linearly with y: at y 400 it is about 242.5.
	float actorHeight() const override { return 1.1714286f * _position.y - 226.08571f; }

private:
	DashwickAnimation _ambientAnimations[kAmbientAnimations];
};

} // namespace Dashwick
} // namespace Velmora

#endif
