/*
 * Declares the street-corner room, which plugs its own steps into the room-scene hooks: resources
 * and patches when loading, the entry sequence, a per-tick update and draw of Vivev, and the
 * numbered scene actions. Vivev's state lives in `_vivev` and his pictures in `_vivevFrames`.
 * prepareCustomGameplayLoop sets `_vivev`'s clock from `_now` before advanceCustomGameplayLoop
 * updates it each tick.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE6130_H
#define VELMORA_DASHWICK_ROOMS_SCENE6130_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The street corner with Vivev idling in the back: item 29, and the first visit's walk back out. */
class Scene6130 : public DashwickRoomScene {
public:
	Scene6130(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _vivev.setClock(_now); }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { _vivev.update(_now, _random, _audio, true); }
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	// Depends on y alone. For example, y 375 gives 375 × 1.02767 − 160.573 ≈ 224.8.
	float actorHeight() const override { return (float)_position.y * 1.0276679992675781f - 160.5731201171875f; }

private:
	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
};

} // namespace Dashwick
} // namespace Velmora

#endif
