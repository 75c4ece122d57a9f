#ifndef VELMORA_DASHWICK_ROOMS_SCENE6263_H
#define VELMORA_DASHWICK_ROOMS_SCENE6263_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The boiler room: the boiler is filled (item 14), lit (item 15) and put
 * under pressure with the wheel; the held steam lever then sends the hero
 * back to the yard. Chapter 6's revisit of the room builds on this class.
 */
class Scene6263 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static const uint kGauges = 4;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool loadBackground() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool loadWalkMap() override;
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return _position.y * 1.0483871f - 175.64516f; }
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	/** One step of the fire every 80 ms; true when it moved. */
	bool advanceBoiler();
	/** The fire, the four gauges and, with `lever`, the lever at rest. */
	void drawBoiler(Graphics::ManagedSurface &surface, bool lever);
	/** The lever pulled: the whole pull, only its release (`tail`) or a pull that stays down (`held`). */
	void animateSteamLever(uint16 action, bool tail, bool held);
	/** The hero back at the lever once its release has played, saying so. */
	void standAtLever();

	uint8 boilerFrame() const { return _boilerFrame; }
	uint8 gaugeFrame(uint gauge) const { return _gaugeFrames[gauge]; }

protected:
	DashwickAnimation _boiler;
	DashwickAnimation _steamLeverOverlay;
	DashwickAnimation _gauges[kGauges];
	uint8 _gaugeFrames[kGauges] = {};
	uint8 _boilerFrame = 0;
	uint32 _boilerTick = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
