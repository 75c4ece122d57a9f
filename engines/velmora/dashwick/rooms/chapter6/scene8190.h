#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8190_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8190_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The broad street of the last chapter: remarks only, and the arrival at the upper doorway as 8191. */
class Scene8190 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool applyCustomBackgroundPatches() override { return applyPatch(5) && applyPatch(8) && applyPatch(9); }
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { updateFinaleOutdoorAudio(0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleOutdoorAudio(restart, 36, 20); }
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	float actorHeight() const override;
};

} // namespace Dashwick
} // namespace Velmora

#endif
