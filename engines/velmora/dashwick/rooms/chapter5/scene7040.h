#ifndef VELMORA_DASHWICK_ROOMS_SCENE7040_H
#define VELMORA_DASHWICK_ROOMS_SCENE7040_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The crypt: its door prepared with item 8 and opened with item 4, the
 * crypt film behind it that trades item 4 for item 9, and the door closing
 * again.
 */
class Scene7040 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool loadCustomResources() override { return _doorAnimation.load(_archive, 4, 49); }
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool) override;
	void findWalkPath(Common::Point target) override { findGameplayWalkPath(target); }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &point) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override { return _position.y * 0.9677419f - 124.67742f; }
	Common::Point sceneActionLookPosition(uint8 hotspot) const override;

	/** Builds the crypt film for the data at hand and starts it. */
	void startCryptFilm();

	uint8 doorFrame() const { return _doorFrame; }
	bool doorMoving() const { return _doorStep != 0; }

private:
	void animate(uint16 action, uint chunk, uint frames, const Common::Array<uint8> &list);

	DashwickAnimation _doorAnimation;
	uint8 _doorFrame = 0;
	int8 _doorStep = 0;
	uint32 _doorTimer = 0;
	bool _afterCryptFilm = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
