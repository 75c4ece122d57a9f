#ifndef VELMORA_DASHWICK_ROOMS_SCENE6210_H
#define VELMORA_DASHWICK_ROOMS_SCENE6210_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The yard behind the gate: the container that gives items 7 and 8, and a counted remark. */
class Scene6210 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return _position.y * 0.4137931168079376f + 229.48275756835938f; }
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

protected:
	/** The looks and remarks the yard keeps in every chapter; 0 for any other action. */
	int dispatchYardRemark(uint16 action);
};

} // namespace Dashwick
} // namespace Velmora

#endif
