#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8210_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8210_H

#include "dashwick/rooms/chapter4/scene6210.h"

namespace Velmora {
namespace Dashwick {

/**
 * The yard behind the jail in the last chapter: the chapter-4 yard's
 * remarks, looked flags, depth and height, and the container's search with
 * its two sounds that gives item 19 once the story has made it findable.
 */
class Scene8210 : public Scene6210 {
public:
	using Scene6210::Scene6210;

	/** How long the search waits for each of its sounds at most, in ms. */
	static const uint32 kEffectWait = 2000;

	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override { updateFinaleJailAudio(); }
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool) override { resumeFinaleJailAudio(false); }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override {}
	const char *actionCaptionVariant(uint8, bool, uint8) const override { return nullptr; }

	bool waitingForEffect() const { return _waitForEffect; }

protected:
	/** Plays the search's sound `cue` and holds the open container until it ends, then runs `action` + 1000. */
	void holdForEffect(uint16 cue, uint8 volume, uint16 action);

	bool _waitForEffect = false;
	uint32 _effectDeadline = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
