// The crypt: the door with items 8 and 4, the crypt film and item 9, and
// the door closing behind the hero.

#include "dashwick/rooms/chapter5/scene7040.h"

#include "common/file.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// The chapter-5 bytes of the crypt.
const uint kCryptVisited = 10;
// Set by action 400 on the first entry, so that entry line is spoken only once.
const uint kEntered = 13;
// Set when action 1407 runs; it changes the lines of hotspots 3, 4, 5 and 8 and the approach to
// hotspot 5.
const uint kDoorTried = 14;
const uint kHotspot5Looked = 15;
// Holds one DoorState value.
const uint kDoorState = 16;

// The door goes from kClosed to kPrepared with action 1406, to kOpen when the opening animation
// reaches its last frame, and to kClosedAgain when it closes back to frame 0.
enum DoorState : uint8 { kClosed = 0, kPrepared = 1, kOpen = 2, kClosedAgain = 3 };

// Last frame of the 49-frame door animation loaded from chunk 4.
const uint8 kDoorOpenFrame = 48;
// Milliseconds per frame for the door and for the room animations started here.
const uint32 kPeriod = 80;

// Speaker ids passed as the last command field of the film and speech commands.
const uint8 kHero = 11;
const uint8 kPartner = 33;

/** The crypt's exchange of text 20: speaker, pose, mouth closed, for variants 0..22 (7 and 8 are spoken over frames). */
struct CryptLine {
	// The pose becomes the portrait argument 2 * pose + 1, so pose 2 gives 5.
	uint8 speaker, pose, closed;
};
const CryptLine kCryptLines[23] = {
    {kPartner, 0, 0}, {kHero, 1, 1}, {kPartner, 1, 0}, {kHero, 1, 1}, {kPartner, 1, 0}, {kHero, 2, 0},
    {kPartner, 2, 1}, {kHero, 0, 0}, {kPartner, 0, 0}, {kPartner, 1, 0}, {kHero, 2, 0}, {kPartner, 1, 0},
    {kHero, 2, 0},    {kPartner, 2, 1}, {kHero, 2, 0}, {kPartner, 1, 0}, {kHero, 1, 1}, {kPartner, 1, 0},
    {kHero, 1, 1},    {kPartner, 1, 0}, {kHero, 3, 0}, {kPartner, 1, 0}, {kHero, 3, 0},
};
// The stills shown before lines 9 .. 22 in the restored data.
const uint16 kLateStills[14] = {721, 722, 723, 724, 724, 724, 725, 725, 725, 725, 725, 726, 727, 728};

// Played by action 420 once the door has closed after the crypt film; it shows image 147, speaks,
// and then clears the portrait.
const Seq::Command kStillSequence[] = {
    {Seq::kShowImage, 147, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 2, 2, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

} // namespace

// Needs at least 512 table bytes, or nothing changes. Entries of 3 in the first half are cleared.
// In the second half, an open door turns 1 and 2 into 0 and 6 into 1, and any other state turns 4
// into 1 and 6 into 0.
void Scene7040::applyCustomHotspotState() {
	const bool open = _story.chapter5[kDoorState] == kOpen;
	if (_table.size() < 512)
		return;
	for (uint r = 0; r < 256; ++r) {
		if (_table[r] == 3)
			_table[r] = 0;
		byte &h = _table[256 + r];
		if (open && (h == 1 || h == 2))
			h = 0;
		else if (open && h == 6)
			h = 1;
		else if (!open && h == 4)
			h = 1;
		else if (!open && h == 6)
			h = 0;
	}
}

// Only an open door starts on its last frame; every other state, kClosedAgain included, starts at
// frame 0.
void Scene7040::prepareCustomGameplayLoop() {
	_doorFrame = _story.chapter5[kDoorState] == kOpen ? kDoorOpenFrame : 0;
}

// The walk runs on every entry, and the line of action 400 is queued only until kEntered is set.
void Scene7040::runCustomEntrySequence() {
	walkTo(Common::Point(229, 530), 1, true, false, true);
	if (!_story.chapter5[kEntered])
		deferAction(400);
}

void Scene7040::resumeAmbientAudio(bool) {
	_audio.stopEffect(1);
}

void Scene7040::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 440;
}

// Changes only a plain use of hotspot 5: approach 0 until the door has been tried, then 0 if item
// 8 is held and 1 if not.
int8 Scene7040::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	if (hotspot != 5 || !use || item)
		return approach;
	if (!_story.chapter5[kDoorTried])
		return 0;
	return _inventory.contains(8) ? 0 : 1;
}

bool Scene7040::adjustCustomWalkTargetToFloorMask(Common::Point &point) const {
	point.x = MIN<int16>(point.x, 620);
	return false;
}

// With the door open, hotspot 1 is looked at from a fixed point.
Common::Point Scene7040::sceneActionLookPosition(uint8 hotspot) const {
	if (hotspot == 1 && _story.chapter5[kDoorState] == kOpen)
		return Common::Point(323, 427);
	return DashwickRoomScene::sceneActionLookPosition(hotspot);
}

// The while loop catches up one frame per 80 ms since _doorTimer, so a 250 ms gap moves the door 3
// frames and leaves the 10 ms that remain.
void Scene7040::advanceCustomGameplayLoop(uint32) {
	updateOutdoorMusic(3);
	while (_doorStep && _now - _doorTimer >= kPeriod) {
		_doorTimer += kPeriod;
		_doorFrame = (uint8)(_doorFrame + _doorStep);
		// Closing from frame 1 with step -1 reaches 0; opening stops at 48. The direction sets the
		// new state, and updateMaps applies the hotspot remapping above.
		if (_doorFrame == 0 || _doorFrame >= kDoorOpenFrame) {
			_story.chapter5[kDoorState] = _doorStep > 0 ? kOpen : kClosedAgain;
			_doorStep = 0;
			updateMaps();
		}
	}
}

void Scene7040::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	_doorAnimation.draw(surface, _doorFrame, _cameraX, -_cameraY);
}

// Sound cues are tied to animation steps; step 42 of action 410 also starts the door opening at
// the current time.
void Scene7040::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	const auto effect = [this](uint16 cue, uint8 volume) { _audio.playEffect(cue, volume, 0, false); };
	if (_animationAction == 405 && step == 4) {
		effect(23, 100);
	} else if (_animationAction == 406 && step == 19) {
		effect(24, 80);
	} else if (_animationAction == 407 && step == 22) {
		effect(22, 80);
	} else if (_animationAction == 410 && step == 22) {
		effect(25, 80);
	} else if (_animationAction == 410 && step == 42) {
		effect(28, 100);
		_doorStep = 1;
		_doorTimer = _now;
	}
}

void Scene7040::startCryptFilm() {
	const bool restored = Common::File::exists("DATAVC00.000");
	// The commands are built in the member array, so the storage behind l.data() passed to
	// playFilm outlives this call.
	Common::Array<Seq::Command> &l = _filmCommands;
	l.clear();
	const auto add = [&l](uint32 op, uint16 a = 0, uint16 b = 0, uint8 c = 0, uint8 d = 0, uint8 e = 11) {
		l.push_back(Seq::Command{op, a, b, c, d, e, nullptr});
	};
	const auto line = [&add](uint8 variant) {
		const CryptLine &c = kCryptLines[variant];
		add(Seq::kSpeakWithPortrait, 20, variant, (uint8)(2 * c.pose + 1), c.closed, c.speaker);
	};
	const auto still = [&add, restored](uint16 frame) {
		if (restored)
			add(Seq::kShowStill, frame);
	};
	add(Seq::kLoadFilm, 3);
	add(Seq::kPlayEffect, 32, 100, 0);
	add(Seq::kPlayFrames, 0, 511);
	// Variant 0 is preceded by still 512, and variants 1 to 4 by still 513.
	for (uint8 v = 0; v <= 4; ++v) {
		still(v ? 513 : 512);
		line(v);
	}
	add(Seq::kPlayEffect, 33, 100, 0);
	add(Seq::kPlayFrames, restored ? 514 : 524, restored ? 598 : 608);
	still(599);
	line(5);
	still(599);
	line(6);
	add(Seq::kPlayFrames, restored ? 600 : 627, restored ? 659 : 686);
	add(Seq::kSpeak, 20, 7, 7, 0, kHero);
	add(Seq::kSpeak, 20, 8, 8, 0, kPartner);
	add(Seq::kPlayFrames, restored ? 660 : 687, restored ? 720 : 747);
	add(Seq::kSetPortrait);
	for (uint8 v = 9; v <= 22; ++v) {
		// Example: variant 9 shows still 721 and variant 22 shows still 728.
		still(kLateStills[v - 9]);
		line(v);
	}
	add(Seq::kPlayEffect, 34, 100, 0);
	add(Seq::kPlayFrames, restored ? 729 : 760, restored ? 902 : 933);
	add(Seq::kEnd);
	playFilm(l.data(), 'G', false, false);
}

// Two films end here. The flag marks the end of the still sequence, which only adds a line. The
// end of the crypt film swaps item 4 for item 9, places the hero, and starts the door closing from
// its open frame; action 420 then waits for the door to stop before playing the still sequence.
void Scene7040::finishCustomFilm() {
	if (_afterCryptFilm) {
		_afterCryptFilm = false;
		say(0, 3, false);
		return;
	}
	_inventory.remove(4);
	pickUp(9, 0, 1, false, 255, 0);
	_position = Common::Point(446, 486);
	_walk.reset(_position, 0);
	_facing = 5;
	_doorFrame = kDoorOpenFrame;
	_doorStep = -1;
	_doorTimer = _now;
	_audio.playEffect(29, 100, 0, false);
	_audio.playMusic(11, false, false);
	deferAction(420);
}

void Scene7040::animate(uint16 action, uint chunk, uint frames, const Common::Array<uint8> &list) {
	beginRoomAnimation(action, chunk, frames, list.data(), list.size(), true, kPeriod);
}

int Scene7040::dispatchCustomSceneAction(uint16 action) {
	uint8 *hopi = _story.chapter5;
	// The door state is read once before the switch, so changes made in this call don't affect the
	// choice of line.
	const uint8 door = hopi[kDoorState];
	switch (action) {
	case 301:
	case 302:
		say(action == 301 ? 1 : 2, door == kOpen ? 1 : 0, false);
		return 1;
	case 303:
		if (door == kClosedAgain)
			say(3, 3, false);
		else if (!hopi[kDoorTried])
			say(3, 0, false);
		else
			say(3, door == kClosed ? 1 : 2, false);
		return 1;
	case 304:
		// Variant 0 until the door has been tried, then 1 while it is closed and 2 in any other
		// state.
		say(4, !hopi[kDoorTried] ? 0 : door == kClosed ? 1 : 2, false);
		return 1;
	case 306:
		leaveRoom(7031);
		return 1;
	// The chain 308, 408, 409 marks the crypt as visited, walks the hero to (705, 340) with music,
	// and then starts the crypt film.
	case 308:
		say(7, 0, false);
		hopi[kCryptVisited] = 1;
		deferAction(408);
		return 1;
	case 408:
		_audio.playMusic(15, true, false);
		walkTo(Common::Point(705, 340), 1, true, false, true);
		deferAction(409);
		return 1;
	case 409:
		startCryptFilm();
		return 1;
	case 309:
		say(8, 0, false);
		hopi[kHotspot5Looked] = 1;
		return 1;
	case 310:
		// Once item 8 is in the bag the hero only remarks on the place.
		if (_inventory.contains(8)) {
			say(9, 3, false);
		} else if (!hopi[kDoorTried]) {
			say(9, 0, false);
		} else {
			if (!hopi[kHotspot5Looked]) {
				say(8, 0, false);
				hopi[kHotspot5Looked] = 1;
			}
			say(9, 1, false);
			deferAction(405);
		}
		return 1;
	case 405:
		beginRoomAnimation(405, 5, 19, nullptr, 0, true, kPeriod);
		return 1;
	case 1405:
		pickUp(8, 9, 2, false, 255, 0);
		return 1;
	case 311:
		if (door == kClosed) {
			say(10, 0, false);
			deferAction(406);
		} else {
			say(10, 2, false);
		}
		return 1;
	case 406: {
		Common::Array<uint8> list;
		// 27 frames from chunk 8, played forward to 26, back to 19, forward to 26 again, back to
		// 15, and from 13 down to 0.
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 26);
		appendFrameRange(list, 25, 19);
		appendFrameRange(list, 20, 26);
		appendFrameRange(list, 25, 15);
		appendFrameRange(list, 13, 0);
		animate(406, 8, 27, list);
		return 1;
	}
	case 1406:
		// Preparing the door remaps the hotspots right away.
		hopi[kDoorState] = kPrepared;
		updateMaps();
		say(10, 1, false);
		return 1;
	case 312:
		if (door != kClosed) {
			say(11, 2, false);
			deferAction(410);
		} else if (hopi[kDoorTried]) {
			say(11, 5, false);
		} else {
			say(11, 0, false);
			deferAction(407);
		}
		return 1;
	case 407: {
		Common::Array<uint8> list;
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 23);
		appendFrameRange(list, 23, 23, 6);
		appendFrameRange(list, 24, 26);
		appendFrameRange(list, 26, 26, 7);
		appendFrameRange(list, 27, 43);
		animate(407, 6, 44, list);
		return 1;
	}
	case 1407:
		// Trying the door sets kDoorTried, which later allows the preparation through hotspot 5.
		_facing = 4;
		hopi[kDoorTried] = 1;
		say(11, 1, false);
		return 1;
	// Chunk 7 plays frames 0 to 28 and back; the frame hook opens the door at step 42.
	case 410: {
		_audio.playMusic(20, false, false);
		Common::Array<uint8> list;
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 28);
		appendFrameRange(list, 27, 0);
		animate(410, 7, 29, list);
		return 1;
	}
	case 1410:
		say(11, 3, false);
		deferAction(411);
		return 1;
	case 411:
	case 420:
		// While the door still moves, the same action is queued again, so its line or film waits
		// until the door has stopped.
		if (doorMoving()) {
			deferAction(action);
		} else if (action == 411) {
			say(11, 4, false);
		} else {
			playFilm(kStillSequence, 'G', false, false);
			_afterCryptFilm = true;
		}
		return 1;
	case 313:
		if (hopi[kDoorTried])
			say(12, door ? 1 : 0, false);
		else
			say(25, 0);
		return 1;
	case 400:
		say(0, 0, false);
		hopi[kEntered] = 1;
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
