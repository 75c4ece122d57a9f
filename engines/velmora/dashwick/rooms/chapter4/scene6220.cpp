// The town square: the hub of chapter four with its six ways, item 11 on its
// strap, and the first visit's encounter: the visitor approaches over three
// layers of frames, both talk, and the hero is sent on to room 6370.

#include "dashwick/rooms/chapter4/scene6220.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the square.
const uint kRoom6370Visited = 1;
// 0 means not looked at, 1 means looked at (315), 2 means taken (1417). Only stage 1 allows the
// take and the "strap" caption.
const uint kStrapStage = 2;
// At 2, patch 11 is drawn on the square.
const uint kBackroomItem = 61;

// Units of `_now` per encounter frame. Dividing the elapsed time by this gives the frame number.
const uint32 kEncounterFrameTime = 80;
// Approach frame at which the visitor's sound plays.
const uint32 kVisitorArrives = 45;
const uint32 kHeroRemarks = 79;
// Last approach frame. The conversation starts only once this is reached and no one is speaking.
const uint32 kApproachEnds = 112;
// Number of departure frames. The last one, 44, stays drawn as the scene ends.
const uint32 kDepartureFrames = 45;

/** Where the hero comes in, by the number the square is entered with (6220 + index). */
const struct {
	// Index 0 also serves any entry number outside 6220..6225.
	Common::Point arrival;
	Common::Point target;
	uint8 facing;
} kArrivals[] = {
    {{188, 599}, {275, 530}, 1}, {{778, 512}, {686, 474}, 7}, {{147, 460}, {209, 527}, 3},
    {{420, 297}, {470, 330}, 3}, {{647, 197}, {652, 209}, 3}, {{718, 194}, {718, 194}, 5},
};

} // namespace

Scene6220::Scene6220(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Lines said with speaker 1 below (the visitor's) are drawn in color 30.
	_speechColors[1] = 30;
}

Scene6220::EncounterFrames Scene6220::encounterFrames(uint32 state, uint32 f, int talkFrame) {
	switch (state) {
	case kApproach:
		// For example, f 60 gives {60, 15, 15}. Before f 45 the middle value stays 59 and the last
		// stays 0.
		return {f, f < 45 ? 59 : MIN<uint32>(f - 45, 59), f <= 45 ? 0 : MIN<uint32>(f - 45, 33)};
	case kConversation:
		// While speaker 1 talks, the first frame is 113 plus the speech frame. Otherwise it rests
		// on 113.
		return {talkFrame >= 0 ? 113 + (uint32)talkFrame : 113, 59, 33};
	default:
		// Departure counts the first frame from 125 and the last from 33, capped at 44. For
		// example, f 5 gives {130, 59, 38}.
		return {125 + f, 59, MIN<uint32>(f + 33, 44)};
	}
}

bool Scene6220::loadCustomResources() {
	// Frame counts 170, 45 and 60. The first failing load stops the chain and fails the room.
	return _encounterFrames.load(_archive, 7, 170) && _encounterLayerB.load(_archive, 8, 45) &&
	       _encounterLayerC.load(_archive, 9, 60);
}

bool Scene6220::applyCustomBackgroundPatches() {
	return _story.town[kBackroomItem] != 2 || applyPatch(11);
}

void Scene6220::applyCustomHotspotState() {
	// In the lower half only regions 2 to 4 are kept; all others become 0.
	for (uint32 r = 0; r < 256 && r < _table.size(); ++r) {
		if (_table[r] < 2 || _table[r] > 4)
			_table[r] = 0;
	}
}

void Scene6220::runCustomEntrySequence() {
	// For example, entering as 6223 picks index 3: arrive at (420, 297) and walk to (470, 330)
	// facing 3.
	const uint index = loadedRoom >= 6220 && loadedRoom <= 6225 ? loadedRoom - 6220 : 0;
	_position = kArrivals[index].arrival;
	_walk.reset(_position, 0);
	walkTo(kArrivals[index].target, kArrivals[index].facing, true, false, true);
	// Until 6370 has been visited, every entry starts the encounter through 400 and 401.
	if (!_story.town[kRoom6370Visited])
		deferTownAction(400);
}

void Scene6220::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_encounterState == kIdle)
		return;
	const int talk = partnerSpeaking() ? (int)speechFrame() : -1;
	const EncounterFrames frames = encounterFrames(_encounterState, _encounterFrame, talk);
	const struct {
		const DashwickAnimation &layer;
		uint32 frame;
	} layers[] = {{_encounterFrames, frames.pair}, {_encounterLayerC, frames.layerC}, {_encounterLayerB, frames.layerB}};
	for (const auto &l : layers) {
		// Frames past a layer's count are skipped rather than drawn.
		if (l.frame < l.layer.frameCount())
			l.layer.draw(surface, l.frame, _cameraX, -_cameraY);
	}
}

bool Scene6220::updateCustomSequence() {
	// Returns true for as long as the encounter runs, so the scene knows it is busy.
	if (_encounterState == kIdle)
		return false;
	updateEncounter();
	return true;
}

void Scene6220::updateEncounter() {
	// For example, 4000 units after the start gives frame 4000 / 80 = 50.
	const uint32 n = (_now - _encounterStart) / kEncounterFrameTime;
	const uint32 previous = _encounterFrame;
	switch (_encounterState) {
	case kApproach:
		_encounterFrame = MIN(n, kApproachEnds);
		// Compared with the previous frame so the sound and the line fire once, even when several
		// frames pass in one tick.
		if (previous < kVisitorArrives && n >= kVisitorArrives)
			_audio.playEffect(11, 100, 0, false);
		if (previous < kHeroRemarks && n >= kHeroRemarks)
			say(0, 1, false);
		if (n >= kApproachEnds && !speaking()) {
			_encounterState = kConversation;
			// Queued in order: the visitor, the hero, the visitor.
			say(0, 2, false, 1);
			say(0, 3, false);
			say(0, 4, false, 1);
		}
		break;
	case kConversation:
		if (!speaking()) {
			_encounterState = kDeparture;
			// The departure clock restarts so its frames count from 0.
			_encounterStart = _now;
			_encounterFrame = 0;
		}
		break;
	default:
		if (n < kDepartureFrames) {
			_encounterFrame = n;
			break;
		}
		// Clears the busy action and keeps the last departure frame before the visited byte is set
		// and the hero walks to 6370.
		_animationAction = 0;
		_encounterFrame = kDepartureFrames - 1;
		_encounterState = kIdle;
		_story.town[kRoom6370Visited] = 1;
		walkTo(Common::Point(125, 441), 7, true, false, true);
		leaveTownRoom(6370);
		break;
	}
}

int Scene6220::dispatchCustomSceneAction(uint16 action) {
	// A reference, so the stage changes below are written back into the town bytes.
	uint8 &strap = _story.town[kStrapStage];
	switch (action) {
	case 302:
	case 319:
		leaveTownRoom(6350);
		return 1;
	case 304:
		leaveTownRoom(6180);
		return 1;
	case 306:
		leaveTownRoom(6370);
		return 1;
	case 308:
		leaveTownRoom(6200);
		return 1;
	case 312:
		leaveTownRoom(6190);
		return 1;
	case 314:
		leaveTownRoom(6260);
		return 1;
	case 315:
		say(9, strap, false);
		if (!strap)
			strap = 1;
		return 1;
	case 316:
		say(10, strap == 1 ? 0 : 1, false);
		return 1;
	case 317:
		if (strap != 1) {
			say(25, 0);
			return 1;
		}
		say(11, 0, false);
		deferTownAction(417);
		return 1;
	case 417: {
		Common::Array<uint8> order;
		appendFrameRange(order, 0, 0);
		appendFrameRange(order, 0, 21);
		appendFrameRange(order, 20, 0);
		beginRoomAnimation(417, 10, 22, order.data(), order.size(), true, 80);
		return 1;
	}
	case 1417:
		// Recorded when the strap animation ends, together with clearing the held item and picking
		// up item 11.
		strap = 2;
		_inventory.clearHeldItem();
		pickUp(11, 11, 1, false, 0xFF, 0);
		return 1;
	case 400:
		say(0, 0, false);
		deferTownAction(401);
		return 1;
	case 401:
		// Starts the encounter. Action 401 with an empty frame list marks the scene busy while
		// updateEncounter drives the drawing.
		_encounterState = kApproach;
		_encounterStart = _now;
		_encounterFrame = 0;
		_animationAction = 401;
		_animationFrames.clear();
		return 1;
	default:
		return 0;
	}
}

void Scene6220::resumeAmbientAudio(bool force) {
	// A forced entry as 6223 plays a random track from 12 to 16. A forced entry as 6220 after the
	// encounter plays track 20 with a one-in-six chance; otherwise the base behavior runs.
	if (force && loadedRoom == 6223) {
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		return;
	}
	if (force && loadedRoom == 6220 && _story.town[kRoom6370Visited] && _random.getRandomNumber(5) == 0) {
		_audio.playMusic(20, false, false);
		return;
	}
	DashwickRoomScene::resumeAmbientAudio(force);
}

void Scene6220::setupActorDepth(DashwickActor::RenderParams &params) const {
	// Fills thresholds 1 to 9 and leaves index 0 as it was.
	static const int16 kThresholds[9] = {263, 195, 490, 396, 227, 247, 599, 322, 599};
	for (uint i = 0; i < 9; ++i)
		params.depthThresholds[i + 1] = kThresholds[i];
}

int8 Scene6220::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	if (hotspot != 8)
		return approach;
	const uint8 strap = _story.town[kStrapStage];
	// With an item, the approach is kept only at stage 1, otherwise 0. A plain look at stage 1
	// forces approach 1.
	if (item)
		return strap == 1 ? approach : 0;
	if (!use && strap == 1)
		return 1;
	return approach;
}

void Scene6220::handleAnimationFrameHook() {
	// The strap sound is tied to step 22 of the animation.
	if (_animationAction == 417 && _animationIndex == 22)
		_audio.playEffect(17, 100, 0, false);
}

const char *Scene6220::actionCaptionVariant(uint8 hotspot, bool, uint8 item) const {
	// The caption applies with no item or with item 22, and only while the strap is at stage 1.
	if (hotspot == 8 && _story.town[kStrapStage] == 1 && (item == 0 || item == 22))
		return "strap";
	return nullptr;
}

} // namespace Dashwick
} // namespace Velmora
