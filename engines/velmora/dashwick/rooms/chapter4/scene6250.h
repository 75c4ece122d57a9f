#ifndef VELMORA_DASHWICK_ROOMS_SCENE6250_H
#define VELMORA_DASHWICK_ROOMS_SCENE6250_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The animated room below the broad street: arrivals, exits and the scene
 * that gives item 17 all play on a 145-frame scene layer behind the hero.
 */
class Scene6250 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool loadCustomResources() override { return _sceneLayer.load(_archive, 11, 145) && loadForeground(0, 4, false); }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override { drawForeground(surface, 0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool usesAlternateActor() const override { return false; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override { return 190.0f; }

	/** The scene layer's frame drawn now. */
	uint sceneLayerFrame() const;
	bool sceneFollows() const { return _sceneFollows; }

private:
	/** The running room animation's current frame. */
	uint currentFrame() const;

	DashwickAnimation _sceneLayer;
	uint8 _sceneFrame = 0;
	bool _sceneFollows = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
