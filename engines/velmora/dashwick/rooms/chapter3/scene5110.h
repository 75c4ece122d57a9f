#ifndef VELMORA_DASHWICK_ROOMS_SCENE5110_H
#define VELMORA_DASHWICK_ROOMS_SCENE5110_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Desert spot 7: the object of hotspot 5 that takes item 25, is set off with
 * item 17 and gives the item back transformed; item 7 to take and item 18
 * got with item 2. Two ambient layers swing back and forth all the time.
 */
class Scene5110 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static const uint32 kAmbientCycle = 7840;
	/** The frame of the ambient layers `clock` ms into their cycle: 0..49 and back. */
	static uint ambientFrame(uint32 clock);

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;

	uint32 ambientClock() const { return _ambientClock; }

private:
	/** Plays `frames` frames from `first` of `chunk` with frame `first` once more in front. */
	void playFromRest(uint16 action, uint chunk, uint frameCount, uint last);

	DashwickAnimation _placedItemLayer;
	DashwickAnimation _hotspot2Layer;
	DashwickAnimation _ambientLayerA;
	DashwickAnimation _ambientLayerB;
	Common::Array<byte> _transformedPatch;
	uint32 _ambientClock = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
