// Desert spot 4: the part installed at hotspot 4 with its film, which turns
// the place into its second look and raises one of the plan's flags.

#include "dashwick/rooms/chapter3/scene5070.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/animation_set.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Chunk and frame-count pairs for the ambient animations, loaded in this order by
// loadCustomResources and drawn in this order by drawAmbientAnimations. More entries than
// kAmbientAnimations fail to compile, and fewer leave zeroed entries.
const DashwickAnimationChunk kSpot4Animations[Scene5070::kAmbientAnimations] = {
    {5, 896}, {6, 945}, {7, 953}, {8, 551}, {4, 48},
};

// The desert bytes of spot 4.
const uint kSpot4Installed = 15;
// Set by action 315, so the first look at hotspot 7 speaks variant 0 and later looks speak variant
// 1. Action 316 and customizeSceneActionApproach read it.
const uint kSpot4Hotspot7Examined = 16;
const uint8 kSpot4 = 4;
// Picture that loadBackground uses once kSpot4Installed is set; picture 0 is used before that.
const uint kSpot4InstalledPicture = 12;

// The chapter's item flags the spot reads and sets.
const uint kSpot4Item20Flag = 6;
const uint kSpot4Item25Flag = 8;
// Raised by action 411 just before reviewDesertPlan(1).
const uint kSpot4PlanFlag = 10;

// Film started by action 1311. When it finishes, finishCustomFilm runs action 412, which installs
// the part.
const DashwickSequence::Command kSpot4Film[] = {
    {DashwickSequence::kLoadFilm, 4, 0, 0, 0, 11, nullptr},
    {DashwickSequence::kPlayEffect, 76, 100, 0, 0, 11, nullptr},
    {DashwickSequence::kPlayFrames, 0, 139, 0, 0, 11, nullptr},
    {DashwickSequence::kEnd, 0, 0, 0, 0, 11, nullptr},
};

// Every spot-4 animation hides the hero and uses a frame time of 60.
void playSpot4Animation(DashwickRoomScene &room, uint16 action, uint chunk, uint frames,
                        const Common::Array<uint8> &order) {
	room.beginRoomAnimation(action, chunk, frames, order.data(), order.size(), true, 60);
}

} // namespace

bool Scene5070::loadCustomResources() {
	return loadDashwickAnimations(_archive, _ambientAnimations, kSpot4Animations, kAmbientAnimations);
}

bool Scene5070::loadBackground() {
	// The installed byte alone picks the picture, so the background changes only after the room
	// loads again.
	return loadDashwickSurface(_archive, _story.desert[kSpot4Installed] ? kSpot4InstalledPicture : 0, _record->width,
	                           _record->height, _background);
}

void Scene5070::applyCustomHotspotState() {
	// Only the upper half of the hotspot table is remapped, indices 256 to 511, clipped to the
	// table's size. Entries 3 and 8 both become 3 once the part is installed and 0 before it.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 3 || _table[i] == 8)
			_table[i] = _story.desert[kSpot4Installed] ? 3 : 0;
	}
}

void Scene5070::runCustomEntrySequence() {
	visitDesertRoom(kSpot4, 1);
}

void Scene5070::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	drawAmbientAnimations(surface, _ambientAnimations, kAmbientAnimations);
}

int Scene5070::dispatchCustomSceneAction(uint16 action) {
	uint8 *flags = _inventory.desertStates;
	// Read once before the switch. Action 412 sets the byte later, so this local is stale for the
	// rest of that call.
	const bool installed = _story.desert[kSpot4Installed] != 0;
	switch (action) {
	case 301:
		leaveDesertRoom(5010);
		return 1;
	case 305:
		say(2, (uint8)_random.getRandomBit(), false);
		return 1;
	case 306: {
		const uint8 variant = (uint8)_random.getRandomBit();
		say(3, variant, false);
		if (variant)
			say(3, 2, false);
		return 1;
	}
	case 310:
		say(5, 0);
		return 1;
	case 311: {
		say(7, 0, false);
		// The frame order is 0, a climb 0 to 37, two swings back through 36 to 29 and up again,
		// and a finish at 39.
		Common::Array<uint8> order;
		appendFrameRange(order, 0, 0);
		appendFrameRange(order, 0, 37);
		appendFrameRange(order, 36, 29);
		appendFrameRange(order, 30, 37);
		appendFrameRange(order, 36, 29);
		appendFrameRange(order, 30, 39);
		playSpot4Animation(*this, 311, 11, 40, order);
		return 1;
	}
	case 312:
		if (flags[kSpot4Item25Flag] == 1)
			say(8, installed, false);
		else
			say(17, 0);
		return 1;
	case 313:
		say(9, installed, false);
		return 1;
	case 314:
		say(10, 0, false);
		return 1;
	case 315:
		// The line is spoken before the byte is set, so the first examination gets variant 0.
		say(11, _story.desert[kSpot4Hotspot7Examined] ? 1 : 0, false);
		_story.desert[kSpot4Hotspot7Examined] = 1;
		return 1;
	case 316:
		if (!_story.desert[kSpot4Hotspot7Examined])
			dispatchCustomSceneAction(315);
		say(12, 0, false);
		return 1;
	case 317:
		// Once the item-20 flag is set, the line's variant is the flag plus one (flag 1 gives
		// variant 2) and no animation plays.
		if (flags[kSpot4Item20Flag]) {
			say(13, (uint8)(flags[kSpot4Item20Flag] + 1), false);
			return 1;
		}
		say(13, 0, false);
		{
			Common::Array<uint8> order;
			appendFrameRange(order, 0, 0);
			appendFrameRange(order, 0, 28);
			appendFrameRange(order, 20, 28);
			appendFrameRange(order, 20, 28);
			appendFrameRange(order, 20, 0);
			playSpot4Animation(*this, 317, 9, 29, order);
		}
		return 1;
	case 411:
		// Reached through the deferral in action 1412.
		flags[kSpot4PlanFlag] = 1;
		_inventory.remove(5);
		reviewDesertPlan(1);
		return 1;
	case 412: {
		// Puts the hero at a fixed spot facing 7 and marks the part installed before its animation
		// starts.
		_position = Common::Point(1122, 509);
		_walk.reset(_position, 0);
		_facing = 7;
		updateCamera();
		_story.desert[kSpot4Installed] = 1;
		Common::Array<uint8> order;
		appendFrameRange(order, 0, 0);
		appendFrameRange(order, 0, 9);
		playSpot4Animation(*this, 412, 10, 10, order);
		_audio.playEffectAt(74, Common::Point(800, 200), 80, 1, false);
		return 2;
	}
	case 1311:
		playFilm(kSpot4Film, 'E', false, false);
		return 1;
	case 1317:
		// With the flag at 1, later uses of action 317 take the early branch and speak variant 2.
		flags[kSpot4Item20Flag] = 1;
		_inventory.clearHeldItem();
		say(13, 1, false);
		return 1;
	case 1412:
		say(7, 1, false);
		deferDesertAction(411);
		return 1;
	default:
		return 0;
	}
}

int8 Scene5070::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// A plain look at hotspot 7 with no item gives approach 1 until the hotspot is examined and 0
	// after that. Every other case keeps the approach it was given.
	if (hotspot == 7 && !use && !item)
		return _story.desert[kSpot4Hotspot7Examined] ? 0 : 1;
	return approach;
}

void Scene5070::handleAnimationFrameHook() {
	// Both sounds are keyed to a step index inside their animations: step 27 of action 311 and
	// step 20 of action 317.
	if (_animationAction == 311 && _animationIndex == 27)
		_audio.playEffectAt(73, Common::Point(300, 200), 80, 1, false);
	else if (_animationAction == 317 && _animationIndex == 20)
		_audio.playEffectAt(35, Common::Point(268, 200), 80, 1, false);
}

// Finishing the spot-4 film always runs action 412.
void Scene5070::finishCustomFilm() {
	execute(412, false);
}

} // namespace Dashwick
} // namespace Velmora
