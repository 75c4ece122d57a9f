#ifndef VELMORA_DASHWICK_ROOMS_SCENE7030_H
#define VELMORA_DASHWICK_ROOMS_SCENE7030_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The long descent: a tiny hero, three parallax foreground layers, and on
 * the first visit a scripted walk in two stages with the camera panning
 * along, which ends in room 7040.
 */
class Scene7030 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { updateOutdoorMusic(3); }
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool) override;
	void updateActor(uint32 elapsed, int pan, bool inventoryOpen) override;
	uint8 initialActorFacing() const override { return 5; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 900; }
	bool shouldPlayGameplayClickPath() const override { return false; }
	void setCameraY(int y) override;
	float actorHeight() const override { return 12.0f; }
	float actorWalkScale() const override { return actorHeight() / 455.0f * 5.0f; }

	uint8 panMode() const { return _panMode; }
	uint32 panRemainder() const { return _panRemainder; }

private:
	/** Starts walking `route` of `length` points. */
	void startWalkRoute(const Common::Point *route, uint32 length);

	Common::Array<byte> _farLayer;
	Common::Array<byte> _middleLayer;
	Common::Array<byte> _nearLayer;
	DashwickAnimation _ambientAnimations[4];
	const Common::Point *_walkRoute = nullptr;
	uint32 _walkRouteLength = 0;
	uint32 _walkRouteIndex = 0;
	uint8 _panMode = 0;
	uint32 _panRemainder = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
