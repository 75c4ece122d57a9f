/*
 * Works out which strip image each step of an action overlay shows, and switches the overlay
 * player on and off around a room's playback.
 */
#include "rooms/action_overlay.h"

#include "common/util.h"

namespace Velmora {

uint32 ActionOverlaySpec::stepCount() const {
	const uint32 count = imageCount();
	if (count == 0)
		return 0;
	uint32 steps = count;
	// Each of these adds one step: five images with a repeated frame play in six.
	if (repeatedFrame >= 0 || startsWithLastFrame || endsOnFirstFrame)
		steps = count + 1;
	// endFrame only shortens: with six steps, endFrame 4 gives four and endFrame 10 is ignored.
	if (endFrame != 0 && endFrame <= steps)
		steps = endFrame;
	return steps;
}

uint32 ActionOverlaySpec::imageOfStep(uint32 step) const {
	const uint32 count = imageCount();
	if (count == 0)
		return 0;
	const uint32 last = count - 1;
	if (startsWithLastFrame) {
		// Four images starting with the last show 3, 0, 1, 2, 3 over steps 0..4, or 3, 2, 1, 0, 3
		// reversed.
		if (step == 0 || step >= count)
			return last;
		return playsReversed ? last - step : step - 1;
	}
	if (endsOnFirstFrame && step == count)
		return 0;
	uint32 image = step;
	// Steps after the repeated one show the previous index: four images repeating 1 show 0, 1, 1,
	// 2, 3.
	if (repeatedFrame >= 0 && step > (uint32)repeatedFrame)
		--image;
	image = MIN(image, last);
	return playsReversed ? last - image : image;
}

bool ActionOverlayPlayer::begin(uint32 arenaChunk, uint32 spriteParameter, const uint8 *frameTable,
                                uint32 frameTableLength, SceneAnimationStratum newStratum, bool newReplacesActor,
                                bool restoresBackground) {
	const bool previous = replacesActor;
	layer.arenaChunk = arenaChunk;
	layer.spriteParameter = (uint16)spriteParameter;
	layer.frameMap = frameTable;
	layer.frameMapLength = frameTable ? frameTableLength : 0;
	layer.frame = 0;
	layer.previousImage = frameTable && frameTableLength ? frameTable[0] : 0;
	layer.imageChanged = false;
	layer.visible = true;
	active = true;
	stratum = newStratum;
	replacesActor = newReplacesActor;
	drawsThroughBackgroundRestore = restoresBackground;
	return previous;
}

void ActionOverlayPlayer::finish(bool previousReplacesActor) {
	layer.visible = false;
	active = false;
	stratum = kSceneStratumInFrontOfActor;
	replacesActor = previousReplacesActor;
	drawsThroughBackgroundRestore = false;
}

} // namespace Velmora
