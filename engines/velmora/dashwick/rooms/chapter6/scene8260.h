#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8260_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8260_H

#include "dashwick/rooms/chapter4/scene6260.h"

namespace Velmora {
namespace Dashwick {

/**
 * The yard below the boiler house in the last chapter: the climb to the
 * boiler room and back, the pass-through scene the steam lever starts, and
 * item 12, which that scene reveals under hotspot 5.
 */
class Scene8260 : public Scene6260 {
public:
	using Scene6260::Scene6260;

	Common::U32String hotspotName(uint8 hotspot) const override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { updateFinaleOutdoorAudio(0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleOutdoorAudio(restart, 36, 20); }
	void handleAnimationFrameHook() override;

protected:
	uint8 yardItemStage() const override;
};

} // namespace Dashwick
} // namespace Velmora

#endif
