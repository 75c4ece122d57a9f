#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8350_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8350_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The town map of the last chapter: six places, each a click away, the
 * fifth shown only once Saturn has told of it. No hero is drawn.
 */
class Scene8350 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	DashwickVerb alternateVerb(uint8) const override { return kDashwickVerbNone; }
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void advanceCustomGameplayLoop(uint32) override { updateFinaleOutdoorAudio(0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool started) override { resumeFinaleOutdoorAudio(started, 36, 20); }
	bool usesAlternateActor() const override { return false; }
	bool drawCustomComposite(Graphics::ManagedSurface &) override { return true; }
	bool shouldUpdateActor() const override { return false; }
	bool shouldPlayGameplayClickPath() const override { return false; }
};

} // namespace Dashwick
} // namespace Velmora

#endif
