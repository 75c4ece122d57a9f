/*
 * Runs the laboratory on top of DashwickRoomScene: the ambient drawing, the thermal chamber's
 * timer, and long chains of steps. Lasting state lives in _story.museum bytes,
 * _story.museumCounter and _inventory.museumStates, while the room's own fields only steer
 * drawing. Step numbers passed to beginRoomAnimation* and deferMuseumAction come back through
 * finishCustomAnimation, which starts the next step. In this way one click can run intercom, reply
 * and chamber opening as 339, 340 … 345, 431. advanceCustomGameplayLoop ticks the lights every 80
 * ms and closes the chamber once museumCounter runs out.
 */
#include "dashwick/rooms/chapter2/scene4100.h"

#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/animation_set.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Bytes of the museum's story this room reads and writes.
const uint kRoom4100Visited = 6;
const uint kChamberTalked = 23;
const uint kChamberOpen = 24;
const uint kItem11Taken = 25;
const uint kItem17Taken = 26;
const uint kItem18Taken = 27;
const uint kChamberSeen = 28;
const uint kHotspot6Seen = 29;
const uint kHotspot7Seen = 30;
const uint kHotspot9Seen = 31;
const uint kChamberUsed = 36;
const uint kConversationEnded = 37;
const uint kHotspot8Seen = 40;

const uint8 kPersonColour = 18;
const uint8 kSecondColour = 17;
const uint8 kCliveColour = 20;
const uint8 kPerson = 1;
const uint8 kSecondSpeaker = 2;

const uint32 kTickTime = 80;
const uint32 kChamberOpenTime = 30000;
const uint8 kRestingTalkFrame = 48;

const uint kDoorChunk = 21;
const uint kDoorFrames = 13;
const uint kSecurityDoorChunk = 24;
const uint kSecurityDoorFrames = 28;
const uint kCliveChunk = 22;
const uint kCliveFrames = 60;
const uint8 kCliveFrame = 17;
const uint kChamberFrames = 36;
const uint kIntercomChunk = 27;
const uint kIntercomFrames = 21;
const uint kPanelChunk = 29;
const uint kPanelFrames = 12;

const Common::Point kDoorSound(0, 200);

/** Ticks each frame of a light animation lasts, and where the counter stops while the chamber is open. */
const uint8 kLightsATicks[] = {3,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12,
                               12, 13, 13, 14, 14, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23};
const uint8 kLightsBTicks[] = {3,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  7,  8,  8,  8,  9,  9,
                               9,  10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 16};
// openLimit caps a light's counter while the chamber is open. flicker is the value a resting
// counter jumps to at random.
const struct {
	const uint8 *ticks;
	uint frames;
	uint16 openLimit;
	uint16 flicker;
} kLights[2] = {{kLightsATicks, ARRAYSIZE(kLightsATicks), 512, 4}, {kLightsBTicks, ARRAYSIZE(kLightsBTicks), 405, 5}};

// Each entry gives the chunk and frame count of one ambient animation, in the same order as the
// seven members listed in loadCustomResources. Reordering either list pairs an animation with the
// wrong chunk.
const DashwickAnimationChunk kAmbientChunks[] = {{4, 121}, {5, 121}, {12, 42}, {20, 45}, {9, 49}, {11, 7}, {30, 5}};

/** Appends 0, 0, 1 .. `last`, then `last` - 1 down to 0: a panel pressed and let go. */
void pressAndRelease(Common::Array<uint8> &list, int last) {
	list.push_back(0);
	appendFrameRange(list, 0, last);
	appendFrameRange(list, last - 1, 0);
}

} // namespace

Scene4100::Scene4100(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Speakers 1 and 2 get fixed text colours. Clive's lines pass kCliveColour with each call
	// instead.
	_speechColors[kPerson] = kPersonColour;
	_speechColors[kSecondSpeaker] = kSecondColour;
}

// Walks the running sum of frame lengths and returns the first frame whose end lies beyond
// `ticks`. For light 0 and ticks 4, the sums are 3 and then 5, so the result is frame 1. Counts
// past the total stay on the last frame.
uint Scene4100::lightFrame(uint light, uint ticks) {
	// Masking with 1 keeps any light index inside the two-entry table.
	const auto &l = kLights[light & 1];
	uint sum = 0;
	for (uint f = 0; f < l.frames; ++f) {
		sum += l.ticks[f];
		if (sum > ticks)
			return f;
	}
	return l.frames - 1;
}

Common::U32String Scene4100::hotspotName(uint8 hotspot) const {
	const uint8 *m = _story.museum;
	const struct {
		uint8 hotspot;
		uint seen;
		DashwickStrings::TextId name;
	} kNames[] = {{3, kChamberSeen, DashwickStrings::kTextThermalChamber},
	              {7, kHotspot7Seen, DashwickStrings::kTextNitrogenTank},
	              {8, kHotspot8Seen, DashwickStrings::kTextKey},
	              {9, kHotspot9Seen, DashwickStrings::kTextElectronMicroscope}};
	// A name changes only once its seen byte is set. Other hotspots, and those not yet seen, fall
	// back to the base name.
	for (const auto &n : kNames) {
		if (n.hotspot == hotspot && m[n.seen])
			return _strings.text(n.name);
	}
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene4100::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// A plain use of hotspot 3 while the chamber is open asks for the "open" caption. Every other
	// case keeps the default.
	return hotspot == 3 && !look && !item && chamberOpen() ? "open" : nullptr;
}

int8 Scene4100::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// When an item is used, the caller's approach is kept.
	if (item)
		return approach;
	// Looking at hotspot 6 uses approach 1 until action 311 sets kHotspot6Seen, then approach 0.
	if (hotspot == 6 && !use)
		return _story.museum[kHotspot6Seen] ? 0 : 1;
	if (hotspot == 5 && use)
		return chamberOpen() ? 1 : 0;
	return approach;
}

bool Scene4100::loadCustomResources() {
	if (!_archive.readVariableChunk(6, _foregroundPatch))
		return false;
	Graphics::ManagedSurface scratch;
	// The foreground patch is first applied to a 1x1 scratch surface, so a patch that
	// applyDashwickPatch rejects fails room loading here rather than at drawing time.
	scratch.create(1, 1, _screen.format);
	if (!applyDashwickPatch(_foregroundPatch, scratch, 0, 0))
		return false;
	DashwickAnimation *animations[] = {&_glowA, &_glowB, &_lightsA, &_lightsB, &_chamberPerson, &_chamberFace, &_scanner};
	for (uint i = 0; i < ARRAYSIZE(animations); ++i) {
		if (!animations[i]->load(_archive, kAmbientChunks[i].chunk, kAmbientChunks[i].frames))
			return false;
	}
	return true;
}

bool Scene4100::applyCustomBackgroundPatches() {
	const uint8 *m = _story.museum;
	// Picks one of four chamber pictures: 13 closed, 14 closed with item 11 taken, 15 open, 16
	// open with item 11 taken. Patches 7 and 8 are added once items 17 and 18 are taken.
	const uint chamber = (m[kChamberOpen] ? 15 : 13) + (m[kItem11Taken] ? 1 : 0);
	return applyPatch(chamber) && (!m[kItem17Taken] || applyPatch(7)) && (!m[kItem18Taken] || applyPatch(8));
}

void Scene4100::applyCustomHotspotState() {
	// The table must hold two halves of 256 entries. A shorter table is left untouched.
	if (_table.size() < 512)
		return;
	const uint8 *m = _story.museum;
	for (uint r = 0; r < 256; ++r) {
		byte &spot = _table[256 + r];
		// In the upper half, value 4 is kept only while the chamber has been used and is closed.
		// Value 5 is kept only while the chamber was seen and item 11 not yet taken. Otherwise
		// both become 3. Values 8 and 10 are cleared once items 17 and 18 are taken.
		if (spot == 4 && !(m[kChamberUsed] && !m[kChamberOpen]))
			spot = 3;
		else if (spot == 5 && !(m[kChamberSeen] && !m[kItem11Taken]))
			spot = 3;
		else if ((spot == 8 && m[kItem17Taken]) || (spot == 10 && m[kItem18Taken]))
			spot = 0;
		byte &zone = _table[r];
		// Values 4 and 5 in the lower half are cleared on every call.
		if (zone == 4 || zone == 5)
			zone = 0;
	}
}

void Scene4100::resumeAmbientAudio(bool force) {
	if (force || !_audio.musicPlaying())
		_audio.playMusic(11, true, false);
}

void Scene4100::runExitSideEffectsAfterLoop() {
	// Leaving shuts the chamber and clears its timer, so the next visit starts with the chamber
	// closed.
	_story.museum[kChamberOpen] = 0;
	_story.museumCounter = 0;
}

float Scene4100::actorHeight() const {
	const float x = _position.x, y = _position.y;
	// All three lines meet at y = 545. Each of 0.93814433 × 545 − 56.288658, 0.73333335 × 545 +
	// 55.333332 and 1.2807018 × 545 − 242.98245 gives 455, so the height does not jump where the
	// clamp begins.
	if (y >= 545)
		return 455.0f;
	if (x < 646)
		return 0.93814433f * y - 56.288658f;
	if (x < 1261)
		return 0.73333335f * y + 55.333332f;
	return 1.2807018f * y - 242.98245f;
}

void Scene4100::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 477;
}

void Scene4100::runCustomEntrySequence() {
	// Once museumStates[1] is set, entering skips the door and goes straight into the ending chain
	// at step 409.
	if (_inventory.museumStates[1]) {
		deferMuseumAction(409);
		return;
	}
	// The door plays from frame 12 back to 0. Step 412 then greets the first visit.
	beginRoomAnimationRange(412, kDoorChunk, kDoorFrames, 12, 0, false, 80);
	_audio.playEffect(32, 100, 0, false);
}

// --- The frame --------------------------------------------------------------------------

void Scene4100::tick() {
	// The person's frame is a random 0 to 48 only while a partner speaks and Clive is not on show.
	// Otherwise it is the resting frame 48.
	_talkFrame = partnerSpeaking() && !_cliveShown ? (uint8)_random.getRandomNumber(48) : kRestingTalkFrame;
	if (_scannerOn)
		_scannerFrame = (uint8)_random.getRandomNumber(4);
	uint16 *counters[2] = {&_lightsATicks, &_lightsBTicks};
	for (uint i = 0; i < 2; ++i) {
		uint16 &c = *counters[i];
		// While the chamber is open, each counter climbs by one per tick up to its openLimit (512
		// or 405), moving the light through its frames.
		if (chamberOpen()) {
			if (c < kLights[i].openLimit)
				++c;
		} else if (c > 5) {
			--c;
		} else if (c == 0) {
			if (_random.getRandomNumber(49) == 0)
				c = kLights[i].flicker;
		} else if (_random.getRandomNumber(9) == 0) {
			c = 0;
		}
	}
}

void Scene4100::advanceCustomGameplayLoop(uint32 elapsed) {
	// At most one tick runs per call, so a long gap between frames does not catch up several
	// ticks.
	if (_now - _tickTime >= kTickTime) {
		_tickTime = _now;
		tick();
	}
	uint32 &timer = _story.museumCounter;
	// The subtraction saturates: a counter of 30 with 50 ms elapsed becomes 0 instead of wrapping.
	timer = timer > elapsed ? timer - elapsed : 0;
	// The open chamber closes by itself once its time is up and nothing else is under way.
	if (chamberOpen() && !timer && !_animationAction)
		moveChamber(false);
}

void Scene4100::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	// The glow runs up and then down. With v = u mod 217, the frame is v + 14 (14 to 120) for v
	// below 107, then 216 − v (109 down to 0). At _now 0, u is 46 and the frame is 60.
	const uint32 u = _now / 80 + 46;
	const uint v = u % 217;
	const uint glow = v < 107 ? v + 14 : 216 - v;
	_glowA.draw(view, glow, _cameraX, 0);
	_glowB.draw(view, glow, _cameraX, 0);
	_lightsA.draw(view, lightFrame(0, _lightsATicks), _cameraX, 0);
	_lightsB.draw(view, lightFrame(1, _lightsBTicks), _cameraX, 0);
	if (_scannerOn)
		_scanner.draw(view, _scannerFrame, _cameraX, 0);
	if (_cliveShown)
		_clive.draw(view, kCliveFrame + (partnerSpeaking() ? speechFrame() : 0), _cameraX, 0);
	// The person in the chamber is hidden while it is open, and also while its open or close
	// animation (431 or 430) still has frames to play.
	const bool chamberMoving = (_animationAction == 430 || _animationAction == 431) && !_animationFrames.empty();
	if (!chamberOpen() && !chamberMoving) {
		_chamberPerson.draw(view, _talkFrame, _cameraX, 0);
		if (_inConversation)
			_chamberFace.draw(view, 6, _cameraX, 0);
	}
}

void Scene4100::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	applyDashwickPatch(_foregroundPatch, view, 0, 2 * (290 - _cameraX));
}

// --- The chamber ------------------------------------------------------------------------

void Scene4100::moveChamber(bool opening) {
	const bool item11Taken = _story.museum[kItem11Taken] != 0;
	// If the chamber patch cannot be applied, the game stops with an error.
	if (!applyPatch(item11Taken ? 18 : 17))
		error("Cannot update Dashwick thermal chamber");
	// Chunks 32 and 33 follow the same choice as the patch: without and with item 11 taken.
	const uint chunk = item11Taken ? 33 : 32;
	if (opening) {
		// Opening plays frames 0 to 35 as step 431. That step sets the open byte and the timer
		// when it finishes.
		beginRoomAnimationRange(431, chunk, kChamberFrames, 0, kChamberFrames - 1, false, 80);
		return;
	}
	// Closing clears the timer at once and plays frames 35 back to 0 as step 430.
	_story.museumCounter = 0;
	beginRoomAnimationRange(430, chunk, kChamberFrames, kChamberFrames - 1, 0, false, 80);
	_audio.playEffect(33, 75, 0, false);
}

void Scene4100::startChamberTalk() {
	startConversation(3);
	// Topics 0 to 4 of group 0 all start out alike. Afterwards only topic 3 is made to depend on
	// museumStates[0].
	for (uint8 c = 0; c < 5; ++c)
		dialogueTopic(0, c) = DashwickDialogueChoice{1, 0, 0, c, 1, 0, 0, 0};
	dialogueTopic(0, 3).available = _inventory.museumStates[0];
	_story.museum[kChamberTalked] = 1;
	say(90, 0, false, kPerson);
}

void Scene4100::handleCustomDialogueChoice(uint8) {
	_inConversation = true;
}

void Scene4100::finishCustomConversation() {
	_inConversation = false;
	// The first ending says variant 0, and later endings say variant 1.
	uint8 &ended = _story.museum[kConversationEnded];
	say(7, ended, false);
	ended = 1;
}

void Scene4100::loadOrFail(DashwickAnimation &animation, uint chunk, uint frames, const char *what) {
	if (!animation.load(_archive, chunk, frames))
		error("Cannot load Dashwick %s animation", what);
}

void Scene4100::finishCustomAnimation(uint16 step) {
	uint8 *m = _story.museum;
	uint8 *states = _inventory.museumStates;
	Common::Array<uint8> list;
	switch (step) {
	case 308:
		startChamberTalk();
		break;
	case 310:
		// The taken byte is set before refreshMuseum runs. The hero then gets item 11, and step
		// 432 closes the chamber.
		m[kItem11Taken] = 1;
		refreshMuseum();
		pickUp(11, 9, 2, false, 255, 0);
		deferMuseumAction(432);
		break;
	case 321:
		_inConversation = false;
		// This step ends the intercom chain. While museumStates[6] is still 0, the hero is handed
		// item 6 and the state becomes 2. Otherwise step 345 plays chunk 10 and then opens the
		// chamber.
		if (!states[6]) {
			say(20, 4, false);
			say(20, 5, false);
			states[6] = 2;
			pickUp(6, 20, 6, false, 255, 0);
		} else {
			beginRoomAnimationRange(345, 10, 7, 0, 6, false, 80);
		}
		break;
	case 325:
		states[7] = 0;
		states[4] = 1;
		pickUp(6, 65535, 255, false, 255, 0);
		say(23, 3, false, kSecondSpeaker);
		break;
	case 339:
		// The variant is 3 while museumStates[6] is 0, 7 when it is 3, and 9 otherwise.
		say(20, !states[6] ? 3 : states[6] == 3 ? 7 : 9, false);
		pressAndRelease(list, 11);
		// With last 11 the list is 0, 0..11, 10..0, so list index 12 is frame 11, where
		// handleAnimationFrameHook plays the press sound.
		beginRoomAnimation(340, kPanelChunk, kPanelFrames, list.data(), list.size(), true, 80);
		break;
	case 340:
		say(90, 0, false, kPerson);
		deferMuseumAction(341);
		break;
	case 341:
		beginRoomAnimationRange(342, kIntercomChunk, kIntercomFrames, 0, 20, true, 80);
		break;
	case 342:
		// Step 341 opened the intercom (frames 0..20). Here frame 20 is held during the reply as
		// 343, then 344 closes it and hands on to step 321.
		say(91, states[6] ? 1 : 0, false, kSecondSpeaker);
		holdRoomAnimation(343, kIntercomChunk, kIntercomFrames, 20, true);
		break;
	case 343:
		beginRoomAnimationRange(344, kIntercomChunk, kIntercomFrames, 20, 0, true, 80);
		break;
	case 344:
		// The conversation flag stays set through step 321 only while museumStates[6] is 0.
		_inConversation = !states[6];
		say(90, states[6] ? 2 : 1, false, kPerson);
		deferMuseumAction(321);
		break;
	case 345:
		moveChamber(true);
		break;
	case 409:
		say(28, 1, false);
		// The ending chain runs 409, the scan film, finishCustomFilm, then steps 413 to 420 with
		// Clive at the security door, and finally 411 and the closing film.
		beginRoomAnimationRange(410, 26, 46, 0, 45, true, 80);
		break;
	case 410:
		startMuseumFilm(kCrucifixScan);
		break;
	case 411:
		startMuseumFilm(kMuseumEnd);
		break;
	case 412:
		if (!m[kRoom4100Visited]) {
			m[kRoom4100Visited] = 1;
			say(0, 0, false);
		}
		break;
	case 413:
		say(28, 0, false);
		deferMuseumAction(414);
		break;
	case 414:
		beginRoomAnimationRange(415, kSecurityDoorChunk, kSecurityDoorFrames, 0, 4, true, 80);
		break;
	case 415: {
		DashwickAnimation door;
		loadOrFail(door, kDoorChunk, kDoorFrames, "security door");
		// Frame 12 of the door is drawn into _background, so it stays on show after the room
		// animation ends.
		door.draw(_background, 12, 0, 0);
		_cameraX = 0;
		beginRoomAnimationRange(416, kCliveChunk, kCliveFrames, 0, 16, true, 80);
		const uint8 held = 4;
		// The security door is held at frame 4 as an overlay while Clive's frames 0..16 play.
		setRoomAnimationOverlay(kSecurityDoorChunk, kSecurityDoorFrames, &held, 1);
		break;
	}
	case 416:
		// Clive is loaded only here, so the background composite can draw him only from this step
		// on.
		loadOrFail(_clive, kCliveChunk, kCliveFrames, "Clive");
		_cliveShown = true;
		say(92, 0, false, kPerson, kCliveColour);
		holdRoomAnimation(417, kSecurityDoorChunk, kSecurityDoorFrames, 4, true);
		break;
	case 417:
		beginRoomAnimationRange(418, kSecurityDoorChunk, kSecurityDoorFrames, 5, 9, true, 80);
		break;
	case 418:
		say(92, 1, false, kPerson, kCliveColour);
		holdRoomAnimation(419, kSecurityDoorChunk, kSecurityDoorFrames, 9, true);
		break;
	case 419: {
		// The composite stops drawing Clive while the room animation plays his frames 44..59, with
		// the door held at frame 9.
		_cliveShown = false;
		beginRoomAnimationRange(420, kCliveChunk, kCliveFrames, 44, 59, true, 80);
		const uint8 held = 9;
		setRoomAnimationOverlay(kSecurityDoorChunk, kSecurityDoorFrames, &held, 1);
		break;
	}
	case 420:
		beginRoomAnimationRange(411, kSecurityDoorChunk, kSecurityDoorFrames, 10, 27, true, 80);
		break;
	case 430:
		m[kChamberOpen] = 0;
		_story.museumCounter = 0;
		refreshMuseum();
		break;
	case 431:
		if (states[6] == 3) {
			say(20, 8, false);
			states[6] = 4;
		}
		// The open chamber gets 30000 ms before advanceCustomGameplayLoop closes it again.
		_story.museumCounter = kChamberOpenTime;
		m[kChamberOpen] = 1;
		m[kChamberUsed] = 1;
		refreshMuseum();
		break;
	case 432:
		moveChamber(false);
		break;
	case 450:
		// Door frame 12 stays in the background while the hero walks off. Step 451 then leaves for
		// room 4062.
		_roomAnimation.draw(_background, 12, 0, 0);
		walkTo(Common::Point(0, 465), kNoFacing, true, false, true);
		deferMuseumAction(451);
		break;
	case 451:
		leaveMuseumRoom(4062, Common::Point(1095, 300), 3, false);
		break;
	case 452:
		// This is the same press as pressAndRelease but without the release: 0, then 0..12.
		list.push_back(0);
		appendFrameRange(list, 0, 12);
		beginRoomAnimation(450, kDoorChunk, kDoorFrames, list.data(), list.size(), false, 80);
		_audio.playEffectAt(32, kDoorSound, 100, 0, false);
		break;
	default:
		break;
	}
}

void Scene4100::finishCustomFilm() {
	switch (museumFilm()) {
	case kCrucifixScan:
		// After the scan film the scanner is patched in and starts animating, the hero walks over,
		// and step 413 carries on with the ending.
		if (!applyPatch(28))
			error("Cannot update Dashwick scanner");
		_scannerOn = true;
		_scannerFrame = 0;
		walkTo(Common::Point(915, 547), 4, false, true, true);
		deferMuseumAction(413);
		break;
	case kMuseumEnd:
		_escaped = true;
		break;
	default:
		break;
	}
}

// --- Actions ----------------------------------------------------------------------------

int Scene4100::dispatchCustomSceneAction(uint16 action) {
	uint8 *m = _story.museum;
	const uint8 *states = _inventory.museumStates;
	Common::Array<uint8> list;
	switch (action) {
	case 302:
		// A skipped exit goes straight to step 451, passing over the panel and the door.
		if (skippingExit()) {
			finishCustomAnimation(451);
		} else {
			pressAndRelease(list, 9);
			// This animation runs at 60 ms per frame. With last 9, list index 10 is frame 9, where
			// the hook plays the press sound.
			beginRoomAnimation(452, 31, 10, list.data(), list.size(), true, 60);
		}
		return 1;
	case 305:
		// The first look says variant 0. After that it is 2 once item 11 is taken, and 1 before.
		say(4, !m[kChamberSeen] ? 0 : m[kItem11Taken] ? 2 : 1, false);
		m[kChamberSeen] = 1;
		return 2;
	case 306:
		say(5, m[kChamberUsed], false);
		m[kChamberUsed] = 1;
		return 2;
	case 308:
		pressAndRelease(list, 11);
		beginRoomAnimation(308, kPanelChunk, kPanelFrames, list.data(), list.size(), true, 80);
		return 1;
	case 309:
		if (chamberOpen())
			say(8, 1, false);
		return 1;
	case 310:
		// Item 11 can be taken only while the chamber is open.
		if (!chamberOpen()) {
			say(9, 0, false);
			return 1;
		}
		_audio.playMusic(23, false, false);
		_audio.setMusicVolume(100, 0);
		say(9, 1, false);
		// The demo build plays no actor animation here and defers step 310 at once.
		if (_gameType == kDashwickMuseumDemo)
			deferMuseumAction(310);
		else
			beginActorAnimation(310, 11, 11, 0, 60);
		return 1;
	case 311:
	case 313:
	case 315:
	case 317: {
		// A remark that changes once said.
		static const struct {
			uint16 action;
			uint16 text;
			uint seen;
		} kRemarks[] = {{311, 10, kHotspot6Seen}, {313, 12, kHotspot8Seen}, {315, 14, kHotspot7Seen},
		                {317, 16, kHotspot9Seen}};
		// Each remark's seen byte picks variant 0 the first time and 1 afterwards. These same
		// bytes are what hotspotName and the approach rule read.
		for (const auto &r : kRemarks) {
			if (r.action == action) {
				say(r.text, m[r.seen], false);
				m[r.seen] = 1;
			}
		}
		return 1;
	}
	case 314:
		// If hotspot 8 was never looked at, taking item 17 first adds its opening remark. Both
		// bytes are set either way.
		if (!m[kHotspot8Seen])
			say(12, 0, false);
		m[kItem17Taken] = 1;
		m[kHotspot8Seen] = 1;
		pickUp(17, 13, 0, false, 255, 0);
		say(13, 1, false);
		say(13, 2, false);
		return 2;
	case 320:
		say(19, states[5], false);
		return 1;
	case 321:
		if (!m[kChamberTalked])
			say(2, 0, true);
		if (!states[2]) {
			say(20, 0, false);
		} else if (chamberOpen()) {
			say(1, 2, true);
		} else if (states[6] == 1 || states[6] == 2) {
			say(20, states[6] == 1 ? 2 : 1, false);
		} else {
			walkTo(Common::Point(204, 448), 1, false, false, true);
			deferMuseumAction(339);
		}
		return 1;
	case 325:
		// This needs museumStates[7]. Step 325 later sets it to 0 and sets museumStates[4].
		if (!states[7]) {
			say(23, 0, false);
			return 1;
		}
		say(23, 1, false);
		list.push_back(0);
		appendFrameRange(list, 0, 46);
		appendFrameRange(list, 46, 46, 23);
		appendFrameRange(list, 47, 64);
		appendFrameRange(list, 27, 0);
		beginRoomAnimation(325, 23, 69, list.data(), list.size(), true, 80);
		{
			Common::Array<uint8> overlay;
			appendFrameRange(overlay, 0, 0, 18);
			appendFrameRange(overlay, 1, 44);
			setRoomAnimationOverlay(25, 45, overlay.data(), overlay.size());
		}
		return 1;
	case 329:
		m[kItem18Taken] = 1;
		pickUp(18, 113, 0, true, 255, 0);
		return 2;
	case 330:
		say(27, states[4], false);
		return 1;
	default:
		return 0;
	}
}

void Scene4100::handleAnimationFrameHook() {
	const uint32 index = _animationIndex;
	switch (_animationAction) {
	case 452:
		// In the 452 list (0, 0..9, 8..0), index 10 is frame 9.
		if (index == 10)
			_audio.playEffectAt(34, kDoorSound, 90, 0, false);
		break;
	case 308:
	case 340:
		if (index == 12)
			_audio.playEffect(34, 90, 0, false);
		break;
	case 342:
	case 344:
		// The intercom sound plays at index 15 while opening (342) and at index 4 while closing
		// (344).
		if (index == (_animationAction == 342 ? 15u : 4u))
			_audio.playEffect(37, 80, 0, false);
		break;
	case 325:
		if (index == 12)
			_audio.playEffect(42, 100, 0, false);
		else if (index == 20)
			_audio.playEffect(41, 100, 1, false);
		else if (index == 105)
			_audio.playEffect(43, 100, 0, false);
		break;
	case 410:
		if (index == 35)
			_audio.playEffect(55, 100, 0, false);
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
