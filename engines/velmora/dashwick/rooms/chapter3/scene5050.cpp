// Desert spot 2: items 6 and 14 to take, and the mechanism of hotspot 4
// that item 12 frees (with its film) and item 14 completes for the plan.

#include "dashwick/rooms/chapter3/scene5050.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// The desert bytes of spot 2.
const uint kItem6Taken = 3;
// Story bytes in _story.desert that this room reads and writes; the constant names give each
// byte's index.
const uint kItem14Taken = 4;
const uint kHotspot3Examined = 5;
// 0 until action 416 frees the mechanism, 1 after that, and 2 once action 1318 spends item 14 on
// it.
const uint kHotspot4Stage = 6;
const uint kHotspot4Examined = 7;

const uint8 kSpot2 = 2;
// Index of the last of the 37 frames that loadCustomResources loads into _hotspot4Animation; it is
// painted into the background once the stage reaches 2.
const uint kFinalFrame = 36;
const Common::Point kMechanismSound(321, 200);

// Played by action 415; when the film ends, finishCustomFilm runs action 416, which sets the stage
// to 1.
const Seq::Command kSpot2Film[] = {
    {Seq::kLoadFilm, 5, 0, 0, 0, 11, nullptr},
    {Seq::kPlayEffect, 75, 100, 0, 0, 11, nullptr},
    {Seq::kPlayFrames, 0, 220, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

/** The frame lists of the room's animations: A (308), B (315), C (416), D (318). */
Common::Array<uint8> spot2FrameList(char which) {
	// The ranges are appended in the order listed. 'D', and any other letter, takes the default
	// branch.
	Common::Array<uint8> list;
	switch (which) {
	case 'A':
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 29);
		appendFrameRange(list, 14, 29);
		appendFrameRange(list, 12, 0);
		break;
	case 'B':
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 24);
		appendFrameRange(list, 25, 25, 6);
		appendFrameRange(list, 26, 32);
		appendFrameRange(list, 33, 33, 6);
		appendFrameRange(list, 34, 40);
		appendFrameRange(list, 41, 41, 6);
		appendFrameRange(list, 42, 45);
		appendFrameRange(list, 11, 0);
		break;
	case 'C':
		appendFrameRange(list, 4, 4);
		appendFrameRange(list, 4, 0);
		break;
	default:
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 35);
		break;
	}
	return list;
}

} // namespace

// Once hotspot 3 has been examined (action 305), it is shown under the name of entry 8.
Common::U32String Scene5050::hotspotName(uint8 hotspot) const {
	if (hotspot == 3 && _story.desert[kHotspot3Examined])
		return DashwickRoomScene::hotspotName(8);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene5050::loadCustomResources() {
	// The && chain stops at the first failed load and returns false, so the animation is not
	// loaded if a foreground fails.
	return loadForeground(0, 4, false) && loadForeground(1, 5, false) && _hotspot4Animation.load(_archive, 12, 37);
}

bool Scene5050::applyCustomBackgroundPatches() {
	// Patches are applied in the order 6, 7, 8, and the first failure aborts the rebuild. Patch 8
	// covers any nonzero stage; stage 2 also paints the final mechanism frame, but only if the
	// animation actually holds more than 36 frames.
	if (_story.desert[kItem6Taken] && !applyPatch(6))
		return false;
	if (_story.desert[kItem14Taken] && !applyPatch(7))
		return false;
	if (_story.desert[kHotspot4Stage] && !applyPatch(8))
		return false;
	if (_story.desert[kHotspot4Stage] == 2 && _hotspot4Animation.frameCount() > kFinalFrame)
		_hotspot4Animation.draw(_background, kFinalFrame, 0, 0);
	return true;
}

void Scene5050::applyCustomHotspotState() {
	// Only table slots 256 up to 511 are scanned, clamped to the table size. Slots holding 2 are
	// zeroed after item 6 is taken, and slots holding 3 after item 14 is taken.
	const uint32 first = 256, end = MIN<uint32>(512, _table.size());
	for (uint32 i = first; i < end; ++i) {
		if ((_table[i] == 2 && _story.desert[kItem6Taken]) || (_table[i] == 3 && _story.desert[kItem14Taken]))
			_table[i] = 0;
	}
}

void Scene5050::runCustomEntrySequence() {
	// Runs only on the first visit: it marks spot 2 as visited and queues action 400, which walks
	// and then says the arrival line.
	if (_story.desertSpots[kSpot2])
		return;
	visitDesertRoom(kSpot2, 1);
	deferDesertAction(400);
}

void Scene5050::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	// The two layers overlap for x from 196 to 313: an actor at (250, 400) gets both, while one at
	// (400, 400) gets only layer 1.
	if (_position.x < 314)
		drawForeground(surface, 0);
	if (_position.x >= 196 && _position.y <= 464)
		drawForeground(surface, 1);
}

int Scene5050::dispatchCustomSceneAction(uint16 action) {
	// A reference, so writes in cases 416 and 1318 go straight into the story state.
	uint8 &stage = _story.desert[kHotspot4Stage];
	const uint8 *items = _inventory.desertStates;
	// Builds the frame order for the given letter and starts room animation id from chunk, always
	// passing true and 60.
	const auto animate = [this](uint16 id, uint chunk, uint frameCount, char list) {
		const Common::Array<uint8> order = spot2FrameList(list);
		beginRoomAnimation(id, chunk, frameCount, order.data(), order.size(), true, 60);
	};
	switch (action) {
	case 301:
		leaveDesertRoom(5010);
		return 1;
	case 304:
		_story.desert[kItem6Taken] = 1;
		pickUp(6, 3, 0, false, 255, 0);
		return 2;
	case 305:
		// Variant 0 on the first look and 1 on every later one.
		say(4, _story.desert[kHotspot3Examined] != 0, false);
		_story.desert[kHotspot3Examined] = 1;
		return 1;
	case 306:
		_story.desert[kItem14Taken] = 1;
		pickUp(14, 5, 0, false, 255, 0);
		return 2;
	case 307:
		// The variant follows the stage, so 0, 1 and 2 give three different remarks.
		say(6, stage, false);
		_story.desert[kHotspot4Examined] = 1;
		return 1;
	case 308:
		if (!stage) {
			animate(308, 10, 30, 'A');
			return 1;
		}
		say(7, stage, false);
		_story.desert[kHotspot4Examined] = 1;
		return 1;
	case 1308:
		say(7, 0, false);
		_story.desert[kHotspot4Examined] = 1;
		return 1;
	case 315:
		if (stage) {
			say(14, 2, false);
		} else if (_story.desert[kHotspot4Examined]) {
			say(14, 0, false);
			animate(315, 11, 46, 'B');
		} else {
			say(1, 0, true);
		}
		return 1;
	case 1315:
		say(14, 1, false);
		// Chains 415, which plays the film; the film's end runs 416, which sets stage 1 and plays
		// animation C.
		deferDesertAction(415);
		return 1;
	case 415:
		playFilm(kSpot2Film, 'E', false, false);
		return 1;
	case 416:
		stage = 1;
		animate(416, 10, 30, 'C');
		return 2;
	case 1416:
		say(14, 3, false);
		return 1;
	case 316:
		say(15, items[2] != 0, false);
		return 1;
	case 317:
		say(16, items[3] != 0, false);
		return 1;
	case 318:
		// items[4] values 0 and 1 pick variants 0 and 1. From 2 upward, a stage of 0 gives variant
		// 2, and any other stage gives variant 3 plus animation D.
		if (items[4] < 2) {
			say(17, items[4], false);
		} else if (!stage) {
			say(17, 2, false);
		} else {
			say(17, 3, false);
			animate(318, 12, 37, 'D');
		}
		return 1;
	case 1318:
		// Completes the mechanism: stage 2, chapter state 9 set, item 14 removed, and action 418
		// queued to review the plan.
		stage = 2;
		_inventory.desertStates[9] = 1;
		_inventory.remove(14);
		say(17, 4, false);
		deferDesertAction(418);
		return 2;
	case 418:
		reviewDesertPlan(2);
		return 1;
	case 319:
		say(18, stage != 0, false);
		return 1;
	case 400:
		walkTo(_position, 3, false, false, true);
		deferDesertAction(401);
		return 1;
	case 401:
		say(0, 1, false);
		return 1;
	default:
		return 0;
	}
}

// Only a bare look at hotspot 3 (no use, no item) is changed: it returns 1 until the hotspot is
// examined and 0 after. Every other case keeps the given approach.
int8 Scene5050::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	if (hotspot == 3 && !use && !item)
		return _story.desert[kHotspot3Examined] ? 0 : 1;
	return approach;
}

void Scene5050::handleAnimationFrameHook() {
	// During animation 315, steps 26 and 52 play effect 57 and step 39 plays 58. During 318, step
	// 24 plays 59. All of them play at kMechanismSound.
	const uint32 step = _animationIndex;
	if (_animationAction == 315 && (step == 26 || step == 52 || step == 39))
		_audio.playEffectAt(step == 39 ? 58 : 57, kMechanismSound, 55, 0, false);
	else if (_animationAction == 318 && step == 24)
		_audio.playEffectAt(59, kMechanismSound, 75, 0, false);
}

void Scene5050::finishCustomFilm() {
	execute(416, false);
}

float Scene5050::actorHeight() const {
	// Averages two linear fits, one in x and one in y. At (321, 200): (44.38 + 220.55 + 25.77 +
	// 197.81) / 2 ≈ 244.26.
	return (0.13826367f * _position.x + 220.54984f + 0.12886597f * _position.y + 197.80928f) / 2.0f;
}

const char *Scene5050::actionCaptionVariant(uint8 hotspot, bool, uint8 item) const {
	// Gives "grease" only for hotspot 4 after it has been examined, and only with item 3, 4, 12 or
	// 19. Every other case returns nullptr.
	if (hotspot == 4 && _story.desert[kHotspot4Examined] && (item == 3 || item == 4 || item == 12 || item == 19))
		return "grease";
	return nullptr;
}

} // namespace Dashwick
} // namespace Velmora
