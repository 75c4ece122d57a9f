#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8263_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8263_H

#include "dashwick/rooms/chapter4/scene6263.h"

namespace Velmora {
namespace Dashwick {

/**
 * The boiler room in the last chapter: the boiler burns and its gauges
 * wander; the steam lever starts the yard's pass-through scene once and
 * afterwards only moves.
 */
class Scene8263 : public Scene6263 {
public:
	using Scene6263::Scene6263;

	enum Gauge { kGaugeA = 0, kGaugeB = 1, kGaugeC = 2, kGaugeD = 3 };

	Common::U32String hotspotName(uint8 hotspot) const override { return DashwickRoomScene::hotspotName(hotspot); }
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override;
	void handleAnimationFrameHook() override;

	/** One step of the four gauges, taken with each step of the boiler. */
	void stepGauges();
	/** Whether the lever's rest overlay is drawn now. */
	bool leverAtRest() const;
};

} // namespace Dashwick
} // namespace Velmora

#endif
