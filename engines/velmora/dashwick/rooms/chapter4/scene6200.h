#ifndef VELMORA_DASHWICK_ROOMS_SCENE6200_H
#define VELMORA_DASHWICK_ROOMS_SCENE6200_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The street with the locked gate that item 9 opens onto the yard, and item 14. */
class Scene6200 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	uint8 actionCursor(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	/** The play orders of the gate (47 entries over its 26 frames) and of its overlay (over 47 frames). */
	static Common::Array<uint8> gateFrames(bool overlay);

private:
	DashwickAnimation _gateFrames;
};

} // namespace Dashwick
} // namespace Velmora

#endif
