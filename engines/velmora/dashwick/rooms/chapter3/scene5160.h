#ifndef VELMORA_DASHWICK_ROOMS_SCENE5160_H
#define VELMORA_DASHWICK_ROOMS_SCENE5160_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Desert spot 8, Carla's camp: Carla (speaker 1) and her conversation,
 * item 4 from hotspot 2 with item 26, item 9 with item 22 once she told the
 * way, and item 16; the patches follow what room 5170 changed.
 */
class Scene5160 : public DashwickRoomScene {
public:
	Scene5160(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kAmbientAnimations = 3;

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	void resumeAmbientAudio(bool resuming) override;
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return 1.148148f * _position.y - 90.370369f; }

	/** Opens conversation 4 with its topics and the opening lines. */
	void startCarlaConversation();
	const DashwickCarlaAnimation &carla() const { return _carla; }

private:
	/** Whether a voiced line of somebody other than the hero is said. */
	bool otherVoiceSpeaks() const;

	DashwickAnimation _ambientLayers[kAmbientAnimations];
	DashwickAnimation _carlaLayer;
	DashwickAnimation _hotspot2Layer;
	DashwickCarlaAnimation _carla;
};

} // namespace Dashwick
} // namespace Velmora

#endif
