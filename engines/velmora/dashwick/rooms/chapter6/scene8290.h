#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8290_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8290_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * A short scripted visit to the far end of the ranch road: the hero walks
 * in, says three lines around a gesture and two looks, and walks back out
 * to the town map. The player takes no part: the room is busy throughout.
 */
class Scene8290 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static constexpr uint kGestureFrames = 13;
	static constexpr uint32 kGestureFrameTime = 60;
	static constexpr uint32 kGestureTime = 780;

	/** The camera stays on the room's right end. */
	void setCameraX(int) override { DashwickRoomScene::setCameraX(_background.w - kViewWidth); }
	bool busy() const override { return true; }
	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { updateFinaleOutdoorAudio(0); }
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleOutdoorAudio(restart, 36, 20); }
	void updateActor(uint32 elapsed, int pan, bool inventoryOpen) override;
	bool updateCustomSequence() override;
	float actorHeight() const override;

	bool gesturing() const { return _heroActionRunning; }

protected:
	bool _heroActionRunning = false;
	uint32 _heroActionStart = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
