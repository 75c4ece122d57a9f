#ifndef VELMORA_DASHWICK_ROOMS_SCENE4030_H
#define VELMORA_DASHWICK_ROOMS_SCENE4030_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The museum room with the mechanism: the anthropology books (item 16),
 * item 5 in a drawer, a close-up of the wall and the mechanism item 17
 * opens and closes. While the mechanism stands open the exit is refused.
 */
class Scene4030 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static const uint kMechanismFrames = 13;
	static const uint8 kMechanismOpenFrame = 12;

	void update(uint32 now, int pan, bool inventoryOpen) override;
	void setCameraX(int) override { _cameraX = 0; }
	bool busy() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	int16 sceneViewportYOffset() const override { return 0; }
	bool usesAlternateActor() const override { return _gameType == kDashwickMuseumDemo; }
	bool drawCustomComposite(Graphics::ManagedSurface &view) override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void finishCustomAnimation(uint16 action) override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;

	bool closeUpShown() const { return _closeUpShown; }
	bool headTurnPending() const { return _headTurnPending; }

private:
	uint8 booksState() const { return (uint8)_story.counters[0]; }
	uint8 item5State() const { return (uint8)_story.counters[1]; }
	bool mechanismOpen() const { return _story.flags[1]; }
	uint mechanismChunk() const { return item5State() == 2 ? 15 : 14; }
	/** Moves the mechanism with item 17: the arm swings while the mechanism opens or closes. */
	void moveMechanism();

	DashwickAnimation _mechanismOverlay;
	Graphics::ManagedSurface _closeUp;
	bool _headTurnPending = false;
	bool _closeUpShown = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
