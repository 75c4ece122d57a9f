// Joshua's music room: the first meeting and conversation 7, the machine
// that items 10, 11 and 24 start, the cabinet, the musical keyboard with
// its seven keys, Joshua's review of a wrong melody and the dimensional
// door that the right one opens.

#include "dashwick/rooms/chapter4/scene6290.h"

#include "common/textconsole.h"

#include <cstring>

#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/chapter4/host_mouse.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// The town bytes of the music room.
const uint kReturnTalkDone = 54;
// Town byte 67 below is also the door flag that scene6280 reads.
const uint kJoshuaMet = 49;
const uint kRoomLeft = 50;
const uint kItem11Stage = 51;
const uint kItem10Stage = 52;
const uint kItem11TalkDone = 53;
const uint kChoice7Taken = 55;
const uint kChoice8Taken = 56;
const uint kChoice15Taken = 57;
const uint kChoice5Taken = 58;
const uint kChoice6Taken = 59;
const uint kItem11MachineTried = 60;
const uint kDoorOpen = 67;
const uint kMachineRunning = 91;
const uint kMelodyReviewed = 92;
const uint kCabinetEmptied = 93;
const uint kItem24Done = 94;

// The inventory's chapter-4 item states.
const uint kItem11State = 0;
// These index _inventory.townStates, not the town bytes.
const uint kItem24State = 3;
const uint kItem25State = 4;
const uint kItem26State = 5;

const uint8 kHero = 0;
const uint8 kJoshua = 1;
const uint kPeriod = 80;
const uint kJoshuaChunk = 10;
const uint kJoshuaMachineChunk = 29;

// The keyboard: key ids 20..26, the way out 27, a key already played 29.
const uint8 kFirstKey = 20;
const uint8 kLeaveKeyboard = 27;
const uint8 kKeyPlayed = 29;
// Times in ms. A note sounds 1440 ms after its press, the key can be released from 2400 ms on if
// the button is up, and the release takes 720 ms more.
const uint32 kNoteDelay = 1440;
const uint32 kShortestNote = 2400;
const uint32 kRelease = 720;

/** One entry of conversation 7's table; availability apart. */
struct Topic {
	// startJoshuaConversation copies these into a DashwickDialogueChoice, with available first set
	// to 1.
	uint8 menu, entry, next, navigation, line, reply, event, marker;
};

const Topic kJoshuaTopics[] = {
    {0, 0, 0, 3, 0, 0, 1, 255},     {0, 1, 0, 3, 1, 1, 1, 255},     {0, 2, 0, 1, 15, 15, 1, 255},
    {0, 3, 0, 1, 16, 15, 1, 255},   {0, 4, 1, 3, 6, 6, 5, 255},     {0, 5, 0, 3, 7, 7, 1, 255},
    {0, 6, 0, 0, 8, 8, 11, 255},    {0, 7, 0, 0, 9, 9, 0, 0},       {10, 0, 0, 3, 2, 2, 6, 255},
    {10, 1, 0, 3, 3, 3, 1, 255},    {10, 2, 0, 1, 4, 4, 7, 255},    {10, 3, 0, 1, 5, 5, 1, 255},
    {10, 4, 0, 2, 17, 17, 0, 0},    {20, 0, 0, 3, 10, 10, 15, 255}, {20, 1, 0, 3, 11, 11, 8, 255},
    {20, 2, 0, 3, 12, 12, 1, 255},  {20, 3, 0, 3, 13, 13, 1, 255},  {20, 4, 0, 2, 14, 14, 0, 0},
};

// The film that action 462 plays.
const Seq::Command kDoorFilm[] = {
    {Seq::kLoadFilm, 3, 0, 0, 0, 11, nullptr},
    {Seq::kPlayFrames, 0, 265, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

// Footstep cues played by playAnimationFootsteps during the walk to the keyboard (450) and back
// (451).
const DashwickRoomScene::AnimationFootstep kToKeyboardSteps[] = {{24, 200, 40}, {30, 150, 80}, {37, 100, 40}};
const DashwickRoomScene::AnimationFootstep kFromKeyboardSteps[] = {
    {3, 50, 40}, {9, 100, 80}, {17, 150, 40}, {22, 200, 80}};

} // namespace

// The right melody as note numbers, i.e. key ids 20, 24, 22, 26 and 25; notes 1 and 3 are not in
// it.
const uint8 Scene6290::kMelody[kNotes] = {0, 4, 2, 6, 5};

uint8 keyboardHotspotAt(const Common::Array<byte> &regions, const Common::Array<byte> &table, int width,
                        Common::Point p, const uint8 *notes, uint count) {
	// Points outside the region map, or a table shorter than 512, give 0 (no hotspot); the 64-bit
	// index keeps y * width from overflowing.
	if (width <= 0 || p.x < 0 || p.y < 0 || p.x >= width)
		return 0;
	const uint64 at = (uint64)p.y * (uint64)width + (uint64)p.x;
	if (at >= regions.size() || table.size() < 512)
		return 0;
	// The region byte selects an entry in the table's second half, which gives the hotspot id.
	const uint8 id = table[256 + regions[(uint32)at]];
	// A key already among the first count notes answers kKeyPlayed, which click ignores, so no key
	// sounds twice in one melody. For example, after notes {0, 4} key id 24 gives 29.
	for (uint i = 0; i < count && i < Scene6290::kNotes; ++i) {
		if (id == kFirstKey + notes[i])
			return kKeyPlayed;
	}
	return id;
}

Scene6290::Scene6290(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// The speech colour index for speaker 1.
	_speechColors[kJoshua] = 29;
}

bool Scene6290::doorOpen() const {
	return _story.town[kDoorOpen] != 0;
}

bool Scene6290::machineRunning() const {
	return _story.town[kMachineRunning] != 0;
}

void Scene6290::readMouse(Common::Point &position, bool &leftDown) const {
	readHostMouse(position, leftDown);
}

// --- Names, captions, approaches and the camera ------------------------------------------

uint8 Scene6290::hotspotAt(Common::Point p) const {
	if (!_keyboardShown)
		return DashwickRoomScene::hotspotAt(p);
	// The keyboard works in screen space: points outside the view give 0, and the rest are shifted
	// by the camera into room coordinates before the lookup.
	if (p.x < 0 || p.x >= kViewWidth || p.y < kViewTop || p.y >= kViewTop + kViewHeight)
		return 0;
	const Common::Point room((int16)(p.x + _cameraX), (int16)(p.y - kViewTop + _cameraY));
	if (room.y >= _record->height)
		return 0;
	return keyboardHotspotAt(_keyboardRegions, _keyboardRegionTable, _record->width, room, _notes, _noteCount);
}

Common::U32String Scene6290::actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const {
	if (!_keyboardShown)
		return DashwickRoomScene::actionCaption(hotspot, verb, item);
	// At the keyboard every hotspot gets its plain caption, whatever the verb or item.
	return _strings.sceneActionCaption(_room, hotspot, 0, false, nullptr);
}

Common::U32String Scene6290::hotspotName(uint8 hotspot) const {
	if (_keyboardShown)
		return actionCaption(hotspot, kDashwickVerbUse, 0);
	// After choice 7, hotspot 11 takes the name of hotspot 14.
	if (hotspot == 11 && _story.town[kChoice7Taken])
		return _strings.hotspotName(6290, 14);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene6290::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	if (look || item)
		return nullptr;
	if (hotspot == 4 && doorOpen())
		return "raised";
	if (hotspot == 5 && machineRunning() && !doorOpen())
		return "running";
	return nullptr;
}

int8 Scene6290::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// Only a plain use changes the approach: hotspot 3 uses approach 0 with the door open and 1
	// with it closed, and hotspot 6 the reverse.
	if (!use || item)
		return approach;
	if (hotspot == 3)
		return doorOpen() ? 0 : 1;
	if (hotspot == 6)
		return doorOpen() ? 1 : 0;
	return approach;
}

bool Scene6290::busy() const {
	// A held key keeps the room busy, so click ignores new clicks until the key is released.
	return _heldKey != 0 || DashwickRoomScene::busy();
}

bool Scene6290::canSave() const {
	return !_keyboardShown && DashwickRoomScene::canSave();
}

void Scene6290::setCameraX(int x) {
	// Actions 442 to 446 keep the camera at the left edge.
	if (_animationAction >= 442 && _animationAction <= 446)
		x = 0;
	DashwickRoomScene::setCameraX(x);
}

float Scene6290::actorHeight() const {
	// Two depth scales are used. The upper area (x up to 1712, y above 356) scales with y alone,
	// e.g. y = 300 gives 267.6; elsewhere the mean of two linear terms is taken.
	if (_position.x <= 1712 && _position.y < 356)
		return 1.7575758f * _position.y - 259.69696f;
	return (-0.023160763f * _position.x + 425.27658f + 0.44025156f * _position.y + 191.28931f) / 2.0f;
}

// --- Loading and the hotspot map --------------------------------------------------------

bool Scene6290::loadCustomResources() {
	// Machine layers come from chunks 5, 8, 7 and 12, with 52, 31, 6 and 2 frames.
	static const uint kLayerChunks[4] = {5, 8, 7, 12}, kLayerFrames[4] = {52, 31, 6, 2};
	if (!_joshua.load(_archive, kJoshuaChunk, 131))
		return false;
	// Records which chunk _joshua holds, so loadJoshua reloads only on a change.
	_joshuaChunk = kJoshuaChunk;
	for (uint i = 0; i < 4; ++i) {
		if (!_machineLayers[i].load(_archive, kLayerChunks[i], kLayerFrames[i]))
			return false;
	}
	// Only the press frames of the keyboard load here; its other parts load on first use in
	// startKeyboard.
	return _keyPressAnimation.load(_archive, 6, 43) && loadForeground(0, 4, false) && loadForeground(1, 11, false);
}

bool Scene6290::applyCustomBackgroundPatches() {
	// Patch 13 shows item 11 in place and patch 14 shows item 10, each while its stage is 1; a
	// failed patch fails the load.
	if (_story.town[kItem11Stage] == 1 && !applyPatch(13))
		return false;
	if (_story.town[kItem10Stage] == 1)
		return applyPatch(14);
	return true;
}

void Scene6290::applyCustomHotspotState() {
	const uint8 *town = _story.town;
	const bool open = doorOpen(), running = machineRunning();
	// Both tables must hold 512 entries, or no hotspot changes.
	if (_table.size() < 512 || _baseTable.size() < 512)
		return;
	// First-half entries of 3 are cleared while the door is closed. Second-half entries are
	// recomputed from _baseTable each time, so repeated calls do not build on earlier changes;
	// e.g. base 3 becomes 3 with the machine running and 11 otherwise.
	for (uint r = 0; r < 256; ++r) {
		if (_table[r] == 3 && !open)
			_table[r] = 0;
		byte &h = _table[256 + r];
		switch (_baseTable[256 + r]) {
		case 1:
			h = open ? 1 : 0;
			break;
		case 3:
			h = running ? 3 : 11;
			break;
		case 4:
			h = open ? 4 : 11;
			break;
		case 8:
			h = open ? 0 : 8;
			break;
		case 9:
			h = town[kItem11Stage] == 1 ? 9 : 5;
			break;
		case 10:
			h = town[kItem10Stage] == 1 ? 10 : 0;
			break;
		case 12:
			h = open ? 7 : 8;
			break;
		case 13:
			h = town[kChoice8Taken] ? 13 : 11;
			break;
		case 14:
			h = running && !open ? 4 : 11;
			break;
		default:
			break;
		}
	}
}

// --- Entry, music and the frame ---------------------------------------------------------

void Scene6290::runCustomEntrySequence() {
	const uint8 *town = _story.town;
	// With loadedRoom 6290 the hero starts at the left edge and walks in, remarking on the open
	// door; otherwise the hero walks to (1363, 484).
	if (loadedRoom == 6290) {
		_position = Common::Point(0, 537);
		_walk.reset(_position, 0);
		walkTo(Common::Point(440, 556), 7, false, false, true);
		if (doorOpen())
			line(kHero, 0, 31);
	} else {
		walkTo(Common::Point(1363, 484), 5, false, false, true);
	}
	// A first visit starts the meeting (400). A placed item 11 not yet talked about, or stage 2,
	// starts the return talk (420).
	if (!town[kJoshuaMet])
		deferTownAction(400);
	else if ((town[kItem11Stage] == 1 && !town[kItem11TalkDone]) || town[kItem11Stage] == 2)
		deferTownAction(420);
}

void Scene6290::resumeAmbientAudio(bool force) {
	// While the machine runs behind a shut door, its hum loops on channel 1 from the machine's
	// position.
	if (machineRunning() && !doorOpen())
		_audio.playEffectAt(78, Common::Point(1081, 200), 70, 1, true);
	// When forced in this room, a random track 12..16 plays. With the door open, the base ambience
	// plays. Otherwise track 19 plays, unless music already plays and nothing forces a change.
	if (force && loadedRoom == 6290) {
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		return;
	}
	if (doorOpen()) {
		DashwickRoomScene::resumeAmbientAudio(force);
		return;
	}
	if (!force && _audio.musicPlaying())
		return;
	_audio.playMusic(19, false, false);
}

void Scene6290::advanceCustomGameplayLoop(uint32) {
	if (_keyboardShown && _heldKey)
		advanceKey();
	// The idle frames advance only when the still figure is drawn: door shut, not away, not
	// animated, standard chunk loaded, no room animation showing. They advance at most once per 80
	// ms.
	if (doorOpen() || _joshuaAway || _joshuaAnimated || _joshuaChunk != kJoshuaChunk || roomAnimationShown())
		return;
	if (_now - _joshuaTick < kPeriod)
		return;
	_joshuaTick = _now;
	advanceJoshua();
}

void Scene6290::advanceJoshua() {
	uint8 &f = _joshuaFrame;
	// Talking drives the frame up to 6 and holds it there; drawCustomBackgroundComposite draws the
	// speech frames over it.
	if (_joshuaTalking) {
		if (f > 6 || partnerSpeaking())
			f = 6;
		else if (f < 6)
			++f;
		return;
	}
	// Idle frames 12..99 and 100..130 are two gestures that run forward and end at frame 0, and
	// frames 1..11 count down to 0. At frame 0 each step has a 1 in 50 chance (getRandomNumber(49)
	// gives 0..49) to start a gesture.
	if (f > 11)
		f = (f == 99 || f == 130) ? 0 : f + 1;
	else if (f > 0)
		--f;
	else if (_random.getRandomNumber(49) == 0)
		f = _random.getRandomBit() ? 12 : 100;
}

// --- Drawing ----------------------------------------------------------------------------

void Scene6290::keyFrames(uint &press, uint &reach, uint &touch) const {
	// All three frames stay 0 when no key is held.
	press = reach = touch = 0;
	if (!_heldKey)
		return;
	const uint i = _heldKey - 1;
	// While the key is held, t counts 80 ms steps since the press. The reach runs 0..9 and then
	// moves into key i's range, the touch starts at t = 15 and the press at t = 18. For example, i
	// = 2 at t = 20 gives reach 13 + 28 + 6 = 47, touch 8 + 4 = 12 and press 12 + 2 = 14.
	if (!_keyReleaseTime) {
		const uint t = (_now - _keyPressTime) / kPeriod;
		if (t <= 9) {
			reach = t;
			return;
		}
		reach = i == 0 ? MIN<uint>(t, 17) : 13 + 14 * i + MIN<uint>(t - 10, 6);
		if (t >= 15)
			touch = 4 * i + MIN<uint>(t - 14, 4);
		if (t >= 18)
			press = 6 * i + MIN<uint>(t - 18, 5);
		return;
	}
	// After the release, u counts 80 ms steps. The press frame falls back over five steps, the
	// touch shows only at u = 0, and the reach returns to frame 0 from u = 8. For example, i = 2
	// at u = 1 gives reach 49, touch 0 and press 16.
	const uint u = (_now - _keyReleaseTime) / kPeriod;
	reach = i > 0 && u < 5 ? 14 * i + 20 + u : u >= 8 ? 0 : 18 + u;
	touch = u == 0 ? 4 * i + 2 : 0;
	press = u < 5 ? 6 * i + 5 - u : 6 * i;
}

void Scene6290::drawRoomAnimation(Graphics::ManagedSurface &surface) {
	// While the animated figure does not hide the hero, drawCustomBackgroundComposite draws the
	// room animation instead, so it is not drawn here as well.
	if (!_joshuaAnimated || _animationHidesHero)
		DashwickRoomScene::drawRoomAnimation(surface);
}

void Scene6290::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_doorOpening) {
		const uint32 f = (_now - _doorStart) / kPeriod;
		// The first 83 frames play once, then frames 17..82 loop; e.g. f = 100 gives 17 + 17 = 34.
		_door.draw(surface, f < 83 ? f : 17 + (f - 83) % 66, _cameraX, 0);
	}
	if (_joshuaAnimated && roomAnimationShown() && !_animationHidesHero) {
		DashwickRoomScene::drawRoomAnimation(surface);
	} else if (!doorOpen() && !_joshuaAway) {
		// While talking with the partner speaking, frames 6..11 follow speechFrame.
		const uint frame = _joshuaTalking && partnerSpeaking() ? 6 + speechFrame() % 6 : _joshuaFrame;
		_joshua.draw(surface, frame, _cameraX, 0);
	}
	if (machineRunning() && !doorOpen()) {
		// A running machine cycles its layers by the clock in 80 ms steps, over 46, 24 and 4
		// frames. When idle, layer 0 shows frame 1 once item 11 has passed stage 1.
		const uint32 t = _now / kPeriod;
		_machineLayers[0].draw(surface, 4 + t % 46, _cameraX, 0);
		_machineLayers[1].draw(surface, 6 + t % 24, _cameraX, 0);
		_machineLayers[2].draw(surface, t % 4, _cameraX, 0);
		_machineLayers[3].draw(surface, 1, _cameraX, 0);
	} else {
		_machineLayers[0].draw(surface, _story.town[kItem11Stage] > 1 ? 1 : 0, _cameraX, 0);
		for (uint i = 1; i < 4; ++i)
			_machineLayers[i].draw(surface, 0, _cameraX, 0);
	}
	if (_keyboardShown) {
		uint press, reach, touch;
		keyFrames(press, reach, touch);
		_keyboardPanel.draw(surface, 1, _cameraX, 0);
		_keyPressAnimation.draw(surface, press, _cameraX, 0);
		_keyReachAnimation.draw(surface, reach, _cameraX, 0);
		_keyTouchAnimation.draw(surface, touch, _cameraX, 0);
	}
}

void Scene6290::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	// Foreground 0 covers the hero right of x = 1380, and foreground 1 covers the upper area above
	// y = 356.
	if (_position.x > 1380)
		drawForeground(surface, 0);
	if (_position.y < 356)
		drawForeground(surface, 1);
}

void Scene6290::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	// Action 403 is keyed on the frame shown rather than the step, and the frame counts as 0 past
	// the end of the list.
	const uint8 shown = step < _animationFrames.size() ? _animationFrames[step] : 0;
	const auto effect = [this](uint16 cue, uint8 volume) { _audio.playEffect(cue, volume, 0, false); };
	switch (_animationAction) {
	case 450:
		playAnimationFootsteps(step, 2, kToKeyboardSteps, ARRAYSIZE(kToKeyboardSteps));
		break;
	case 451:
		playAnimationFootsteps(step, 2, kFromKeyboardSteps, ARRAYSIZE(kFromKeyboardSteps));
		break;
	case 403:
		if (shown == 62 || shown == 83) {
			line(kJoshua, 0, shown == 62 ? 2 : 3);
			// Keeps the animation playing while the line is spoken.
			animationRunsThroughSpeech = true;
		}
		break;
	case 440:
	case 540:
		if (step == 11)
			effect(35, 80);
		else if (step == 33)
			effect(36, 80);
		else if (step == 106)
			effect(37, 80);
		break;
	case 443:
		if (step == 16)
			effect(38, 100);
		break;
	case 444:
		if (step == 150)
			line(kJoshua, 25, 11);
		break;
	case 470:
		if (step == 11)
			effect(39, 80);
		break;
	case 472:
		if (step == 11)
			effect(40, 80);
		break;
	default:
		break;
	}
}

void Scene6290::finishCustomFilm() {
	// Action 463 then sets the door open and leaves for room 6280.
	_doorOpening = false;
	deferTownAction(463);
}

// --- Conversation 7 ---------------------------------------------------------------------

void Scene6290::startJoshuaConversation(bool resume) {
	startConversation(7);
	// The follow-up action 410 clears _joshuaTalking.
	dialogueFollowUpAction = 410;
	_joshuaTalking = true;
	// A resumed conversation skips the greeting lines.
	if (!resume) {
		line(kHero, 20, 0);
		line(kJoshua, 20, 1);
	}
	// The whole table is rewritten each time, so availability is recomputed below from the town
	// bytes; each pair offers one entry before its choice is taken and the other after.
	for (const Topic &t : kJoshuaTopics)
		dialogueTopic(t.menu, t.entry) = DashwickDialogueChoice{1, t.next, t.navigation, t.line, t.reply, t.event, t.marker, 0};
	const uint8 *town = _story.town;
	const auto offer = [this](uint menu, uint entry, bool available) { dialogueTopic(menu, entry).available = available; };
	offer(0, 2, !town[kRoomLeft]);
	offer(0, 3, town[kRoomLeft]);
	offer(0, 4, !town[kChoice5Taken]);
	offer(0, 5, town[kChoice5Taken]);
	offer(0, 6, machineRunning() && !doorOpen());
	offer(10, 0, !town[kChoice6Taken]);
	offer(10, 1, town[kChoice6Taken]);
	offer(10, 2, !town[kChoice7Taken]);
	offer(10, 3, town[kChoice7Taken]);
	offer(20, 0, !town[kChoice15Taken]);
	offer(20, 1, town[kChoice15Taken]);
}

void Scene6290::handleCustomDialogueChoice(uint8 id) {
	uint8 *town = _story.town;
	// Conversation 9 is the melody review: choice 1 goes back to the keyboard (450) and any other
	// choice to 410.
	if (_conversation == 9) {
		dialogueFollowUpAction = id == 1 ? 450 : 410;
		return;
	}
	switch (id) {
	case 5:
		line(kJoshua, 90, 7);
		town[kChoice5Taken] = 1;
		break;
	case 6:
		town[kChoice6Taken] = 1;
		break;
	case 7:
		town[kChoice7Taken] = 1;
		break;
	case 8:
		town[kChoice8Taken] = 1;
		// Hotspot base 13 depends on choice 8, so the maps are refreshed at once.
		updateMaps();
		break;
	case 11:
		dialogueFollowUpAction = 450;
		break;
	case 15:
		town[kChoice15Taken] = 1;
		// Makes the follow-up entry available within the running conversation.
		dialogueTopic(20, 1).available = 1;
		break;
	default:
		break;
	}
}

// --- The keyboard and the review --------------------------------------------------------

void Scene6290::startKeyboard() {
	// The keyboard parts load on first use only; an empty region map marks them as not loaded, and
	// any failure is fatal.
	if (_keyboardRegions.empty()) {
		if (!_keyReachAnimation.load(_archive, 20, 109) || !_keyTouchAnimation.load(_archive, 21, 29) ||
		    !_keyboardPanel.load(_archive, 9, 2) ||
		    !loadDashwickMask(_archive, _record->width, _record->height, _keyboardRegions, _keyboardRegionTable, 22))
			error("Cannot load Dashwick musical keyboard");
	}
	_joshuaAway = _keyboardShown = true;
	// Each visit starts a new melody with no key held.
	_noteCount = _heldKey = 0;
	_inventory.clearHeldItem();
}

void Scene6290::click(Common::Point screenPoint, DashwickVerb verb, uint8 item) {
	if (!_keyboardShown) {
		DashwickRoomScene::click(screenPoint, verb, item);
		return;
	}
	// Clicks are ignored while a key is held.
	if (busy())
		return;
	const uint8 id = hotspotAt(screenPoint);
	if (id == kLeaveKeyboard) {
		_audio.stopEffect(0);
		leaveKeyboard(false);
	} else if (id >= kFirstKey && id < kFirstKey + 7 && _noteCount < kNotes) {
		_notes[_noteCount++] = (uint8)(id - kFirstKey);
		_heldKey = (uint8)(id - kFirstKey + 1);
		_keyPressTime = _now;
		_keyReleaseTime = 0;
		_noteSounding = false;
	}
}

void Scene6290::leaveKeyboard(bool complete) {
	// Decides what action 1451 does after the walk back: the review, or the give-up lines.
	_melodyComplete = complete;
	_joshuaAnimated = true;
	_keyboardShown = false;
	_heldKey = 0;
	beginRoomAnimation(451, 26, 38, nullptr, 0, false, kPeriod);
}

void Scene6290::advanceKey() {
	// The note (music effects 31..37 for keys 1..7) starts 1440 ms after the press and loops until
	// the release ends.
	if (!_noteSounding && _now - _keyPressTime >= kNoteDelay) {
		_audio.playMusicEffect((uint16)(30 + _heldKey), 100, 0, true);
		_noteSounding = true;
	}
	if (!_keyReleaseTime) {
		Common::Point mouse;
		bool down = false;
		readMouse(mouse, down);
		// The key is let go only after 2400 ms and with the button up.
		if (_now - _keyPressTime >= kShortestNote && !down)
			_keyReleaseTime = _now;
		return;
	}
	if (_now - _keyReleaseTime < kRelease)
		return;
	_audio.stopEffect(0);
	_heldKey = 0;
	// The keyboard stays open until five notes are played.
	if (_noteCount < kNotes)
		return;
	// The right melody goes straight to the review, which opens the door. A wrong one walks the
	// hero back, with a first-time remark, and is reviewed at 1451.
	if (!memcmp(_notes, kMelody, kNotes)) {
		_keyboardShown = false;
		_melodyComplete = true;
		reviewMelody();
		return;
	}
	if (!_story.town[kMelodyReviewed])
		line(kHero, 30, 1);
	leaveKeyboard(true);
}

void Scene6290::reviewMelody() {
	uint right = 0, used = 0;
	// right counts notes in their right place; used counts notes other than 1 and 3, which the
	// melody lacks.
	for (uint i = 0; i < kNotes; ++i) {
		right += _notes[i] == kMelody[i];
		used += _notes[i] != 1 && _notes[i] != 3;
	}
	if (right == kNotes) {
		_joshuaAway = true;
		line(kHero, 30, 20);
		deferTownAction(460);
		return;
	}
	_joshuaTalking = true;
	_story.town[kMelodyReviewed] = 1;
	// Example: notes {0, 4, 2, 5, 6} give right 3 and used 5, so the lines are 4, then 8, then 14
	// because right + used is 8.
	line(kJoshua, 30, (uint8)(used ? used - 1 : 0));
	uint8 rating;
	// 0..2 right notes give ratings 5..7. Three right give 9 with three used notes, else 8. Four
	// right give 10 with all five used, else 11.
	if (right <= 2)
		rating = (uint8)(right + 5);
	else if (right == 3)
		rating = used == 3 ? 9 : 8;
	else
		rating = used == 5 ? 10 : 11;
	line(kJoshua, 30, rating);
	static const uint8 kOddTune[kNotes] = {5, 6, 4, 0, 1};
	if (!memcmp(_notes, kOddTune, kNotes))
		line(kJoshua, 30, 19);
	line(kJoshua, 30, right + used <= 4 ? 12 : right + used <= 7 ? 13 : 14);
	// The review offers two choices, which the conversation-9 branch of handleCustomDialogueChoice
	// sends on.
	startConversation(9);
	dialogueTopic(0, 0) = DashwickDialogueChoice{1, 0, 0, 15, 17, 1, 0, 0};
	dialogueTopic(0, 1) = DashwickDialogueChoice{1, 0, 0, 16, 18, 2, 0, 0};
}

// --- Actions ----------------------------------------------------------------------------

void Scene6290::loadJoshua(uint chunk) {
	// Chunk 10 holds 131 frames and the others 113; an unchanged chunk is not reloaded, and a
	// failed load is fatal.
	if (_joshuaChunk != chunk && !_joshua.load(_archive, chunk, chunk == kJoshuaChunk ? 131 : 113))
		error("Cannot load Dashwick Joshua animation %u", chunk);
	_joshuaChunk = chunk;
	// Afterwards the still figure is drawn from the loaded chunk again.
	_joshuaAnimated = false;
}

int Scene6290::dispatchKeyboardAction(uint16 action) {
	switch (action) {
	// The chain 450, 1450, 447, 452 leads into the keyboard, and 451, 1451 bring the hero back.
	// 460, 461, 462 play the door opening, and 463 follows through finishCustomFilm.
	case 450:
		_joshuaTalking = false;
		_joshuaAnimated = true;
		beginRoomAnimation(450, 25, 46, nullptr, 0, false, kPeriod);
		return 1;
	case 1450:
		// The figure stays hidden while the hero is at the keyboard.
		_joshuaAway = true;
		walkTo(Common::Point(419, 527), 1, true, false, true);
		deferTownAction(447);
		return 1;
	case 447:
		line(kJoshua, 30, 0);
		deferTownAction(452);
		return 1;
	case 452:
		startKeyboard();
		return 1;
	case 451:
		beginRoomAnimation(451, 26, 38, nullptr, 0, false, kPeriod);
		return 1;
	case 1451:
		loadJoshua(kJoshuaChunk);
		_joshuaAway = false;
		_joshuaFrame = 0;
		_position = Common::Point(440, 556);
		_walk.reset(_position, 0);
		_facing = 7;
		// A finished melody is reviewed; leaving early gives the give-up lines.
		if (_melodyComplete) {
			reviewMelody();
		} else {
			_joshuaTalking = true;
			line(kHero, 30, 16);
			line(kJoshua, 30, 18);
			deferTownAction(410);
		}
		return 1;
	case 460:
		// The door frames load only now, from chunk 31.
		if (!_door.load(_archive, 31, 83))
			error("Cannot load Dashwick dimensional door animation");
		_doorStart = _now;
		_doorOpening = true;
		_audio.playMusic(23, false, false);
		walkTo(Common::Point(212, 471), 0, true, false, true);
		deferTownAction(461);
		return 1;
	case 461:
		line(kHero, 30, 21);
		line(kJoshua, 30, 22);
		line(kHero, 30, 23);
		deferTownAction(462);
		return 1;
	case 462:
		// Stops channel 1, where the looping machine hum plays.
		_audio.stopEffect(1);
		playFilm(kDoorFilm, 'F', false, false);
		return 1;
	case 463:
		_story.town[kDoorOpen] = 1;
		_audio.playMusic(30, true, false);
		line(kHero, 30, 24);
		leaveTownRoom(6280);
		return 1;
	default:
		return 0;
	}
}

int Scene6290::dispatchMachineAction(uint16 action) {
	uint8 *town = _story.town;
	uint8 *items = _inventory.townStates;
	const bool running = machineRunning(), open = doorOpen();
	// 40 + 40 + 40 = 120 steps: frames 0..39, frame 39 held, then back down.
	const auto item24List = []() {
		Common::Array<uint8> list;
		appendFrameRange(list, 0, 39);
		appendFrameRange(list, 39, 39, 40);
		appendFrameRange(list, 39, 0);
		return list;
	};
	switch (action) {
	case 328:
		if (items[kItem24State] == 0) {
			say(19, 1);
		} else if (items[kItem24State] == 1) {
			line(kHero, 25, 0);
		} else if (!running) {
			line(kHero, 25, 4);
			walkTo(Common::Point(1133, 434), 7, true, false, true);
			deferTownAction(440);
		} else if (!open) {
			line(kHero, 25, 1);
		} else if (!town[kItem24Done]) {
			line(kHero, 25, 2);
			walkTo(Common::Point(1133, 434), 7, true, false, true);
			deferTownAction(540);
		} else {
			line(kHero, 25, 3);
		}
		return 1;
	// 440 and 540 play the same animation; only their ends, 1440 and 1540, differ.
	case 440:
	case 540: {
		const Common::Array<uint8> list = item24List();
		beginRoomAnimation(action, 28, 40, list.data(), list.size(), true, kPeriod);
		return 1;
	}
	// Item 24 is gone, and the talk leads through 442, 1442 (animation 443), 1443 and 445
	// (animation 444) to 1444, which ends at the keyboard (450).
	case 1440:
		items[kItem24State] = 0;
		_inventory.clearHeldItem();
		line(kHero, 25, 5);
		walkTo(Common::Point(440, 556), 7, true, false, true);
		deferTownAction(441);
		return 1;
	case 441:
		_joshuaTalking = true;
		line(kHero, 20, 0);
		line(kJoshua, 20, 1);
		for (uint8 v = 6; v <= 9; ++v)
			line(v % 2 ? kJoshua : kHero, 25, v);
		deferTownAction(442);
		return 1;
	case 442:
		_joshuaTalking = false;
		walkTo(Common::Point(607, 549), 7, true, false, true);
		_joshuaAnimated = true;
		beginRoomAnimation(442, kJoshuaMachineChunk, 113, nullptr, 0, false, kPeriod);
		animationRunsThroughSpeech = true;
		setCameraX(0);
		return 1;
	case 1442:
		loadJoshua(kJoshuaMachineChunk);
		// The last of the 113 frames of the machine chunk.
		_joshuaFrame = 112;
		_audio.playEffectAt(77, Common::Point(1081, 200), 70, 1, false);
		beginRoomAnimation(443, 27, 27, nullptr, 0, true, kPeriod);
		return 1;
	case 1443:
		// From here on, hotspot states, ambience and drawing treat the machine as running.
		town[kMachineRunning] = 1;
		_audio.playEffectAt(78, Common::Point(1081, 200), 70, 1, true);
		line(kHero, 25, 10);
		deferTownAction(445);
		return 2;
	case 445:
		walkTo(Common::Point(440, 556), 7, true, false, true);
		_joshuaAnimated = true;
		// Frames 0..187 of chunk 30.
		beginRoomAnimationRange(444, 30, 189, 0, 187, false, kPeriod);
		animationRunsThroughSpeech = true;
		return 1;
	case 1444:
		loadJoshua(kJoshuaChunk);
		_joshuaFrame = 0;
		_joshuaTalking = true;
		for (uint8 v = 12; v <= 18; ++v)
			line(v % 2 ? kHero : kJoshua, 25, v);
		deferTownAction(450);
		return 1;
	case 1540:
		town[kItem24Done] = 1;
		items[kItem24State] = 0;
		_inventory.clearHeldItem();
		say(27, 0);
		return 1;
	case 329:
	case 333:
		// 329 checks item 25 and 333 checks item 26.
		if (!items[action == 329 ? kItem25State : kItem26State])
			say(19, 0);
		else
			line(kHero, 24, 0);
		return 1;
	case 323:
		if (!town[kChoice8Taken]) {
			line(kHero, 19, 0);
		} else if (items[kItem11State] == 2) {
			line(kHero, 19, 3);
			deferTownAction(423);
		} else {
			line(kHero, 19, town[kItem11MachineTried] ? 2 : 1);
			town[kItem11MachineTried] = 1;
			items[kItem11State] = 1;
		}
		return 1;
	case 423:
		_facing = 4;
		line(kHero, 19, 4);
		return 1;
	case 324:
		_inventory.clearHeldItem();
		_joshuaTalking = true;
		for (uint8 v = 0; v <= 4; ++v)
			line(v % 2 ? kJoshua : kHero, 20, v);
		deferTownAction(424);
		return 1;
	case 424:
	// 424 and 430 share the walk to the machine; the deferred action keeps the two chains apart.
	case 430:
		_joshuaTalking = false;
		walkTo(Common::Point(1133, 434), 7, false, true, true);
		deferTownAction(action == 424 ? 425 : 431);
		return 1;
	case 425:
	case 431:
		// Item 10 (425) or item 11 (431) goes into the machine; stage 1 brings in its patch and
		// hotspot.
		if (action == 431)
			_inventory.clearHeldItem();
		_inventory.remove(action == 425 ? 10 : 11);
		town[action == 425 ? kItem10Stage : kItem11Stage] = 1;
		walkTo(Common::Point(512, 568), 5, false, true, true);
		deferTownAction(action == 425 ? 426 : 432);
		return 2;
	case 426:
		line(kHero, 20, 5);
		return 1;
	case 432:
		line(kHero, 21, 7);
		return 1;
	case 325:
		if (!town[kChoice8Taken]) {
			say(25, 0);
		} else if (items[kItem11State] == 2) {
			_joshuaTalking = true;
			line(kHero, 20, 0);
			line(kJoshua, 20, 1);
			for (uint8 v = 0; v <= 6; ++v)
				line(v % 2 ? kJoshua : kHero, 21, v);
			deferTownAction(430);
		} else {
			line(kHero, 19, 2);
			items[kItem11State] = 1;
		}
		return 1;
	default:
		return 0;
	}
}

int Scene6290::dispatchMeetingAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	// The meeting runs 400, 401, 402, then 403 (frames 12..99, with lines at frames 62 and 83),
	// 1403, 404 (frames 0..6), 1404, 405 (frames 100..130) and 1405, then conversation 7 at 406.
	case 400:
		line(kHero, 0, 0);
		deferTownAction(401);
		return 1;
	case 401:
	case 421:
		walkTo(Common::Point(440, 556), 7, false, true, true);
		deferTownAction(action == 401 ? 402 : 422);
		return 1;
	case 402:
		line(kHero, 0, 1);
		deferTownAction(403);
		return 1;
	case 403:
		_joshuaAnimated = true;
		beginRoomAnimationRange(403, kJoshuaChunk, 131, 12, 99, false, kPeriod);
		return 1;
	case 1403:
		beginRoomAnimationRange(404, kJoshuaChunk, 131, 0, 6, false, kPeriod);
		return 1;
	case 1404:
		_joshuaFrame = 6;
		_joshuaAnimated = false;
		_joshuaTalking = true;
		line(kJoshua, 0, 4);
		line(kHero, 0, 5);
		deferTownAction(405);
		return 1;
	case 405:
		_joshuaAnimated = true;
		beginRoomAnimationRange(405, kJoshuaChunk, 131, 100, 130, false, kPeriod);
		return 1;
	case 1405:
		_joshuaAnimated = false;
		for (uint8 v = 6; v <= 18; ++v)
			line(v % 2 ? kHero : kJoshua, 0, v);
		town[kJoshuaMet] = 1;
		deferTownAction(406);
		return 1;
	case 406:
		startJoshuaConversation(true);
		return 1;
	case 410:
		_joshuaTalking = false;
		return 1;
	case 420:
		line(kHero, 0, town[kItem11Stage] == 1 ? 19 : 26);
		deferTownAction(421);
		return 1;
	case 422:
		_joshuaTalking = true;
		line(kHero, 20, 0);
		line(kJoshua, 20, 1);
		if (town[kItem11Stage] == 1) {
			town[kItem11TalkDone] = 1;
			line(kHero, 0, 20);
			line(kJoshua, 0, 21);
			line(kHero, 0, 22);
			deferTownAction(427);
		} else {
			// Stage 3 and kReturnTalkDone keep the entry check from starting this talk again.
			town[kItem11Stage] = 3;
			town[kReturnTalkDone] = 1;
			for (uint8 v = 27; v <= 30; ++v)
				line(v % 2 ? kHero : kJoshua, 0, v);
			deferTownAction(410);
		}
		return 1;
	case 427:
		_facing = 4;
		line(kHero, 0, 23);
		deferTownAction(428);
		return 1;
	case 428:
		_facing = 7;
		line(kHero, 0, 24);
		line(kJoshua, 0, 25);
		deferTownAction(410);
		return 1;
	default:
		return 0;
	}
}

// The three helpers are asked in turn and the first non-zero result is returned, so an action they
// handle never reaches the switch below.
int Scene6290::dispatchCustomSceneAction(uint16 action) {
	if (const int handled = dispatchKeyboardAction(action))
		return handled;
	if (const int handled = dispatchMachineAction(action))
		return handled;
	if (const int handled = dispatchMeetingAction(action))
		return handled;
	uint8 *town = _story.town;
	const bool running = machineRunning(), open = doorOpen();
	switch (action) {
	case 302:
		leaveTownRoom(6280);
		return 1;
	case 304:
		// Leaving with both items placed moves them to stage 2, which on the next entry starts the
		// return talk and changes the machine's idle frame.
		if (town[kItem11Stage] == 1 && town[kItem10Stage] == 1)
			town[kItem11Stage] = town[kItem10Stage] = 2;
		town[kRoomLeft] = 1;
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		leaveTownRoom(6350);
		return 1;
	case 306:
		if (running && !open) {
			_joshuaTalking = true;
			line(kHero, 4, 0);
			line(kHero, 80, 8);
			line(kJoshua, 90, 8);
			deferTownAction(450);
		} else {
			line(kHero, 4, 1);
		}
		return 1;
	case 308:
		line(kHero, 6, running && !open ? 0 : 1);
		return 1;
	case 309:
		// Variant 3 once item 24 is done or while the machine runs behind a shut door; 2 with the
		// door open; otherwise 0 or 1 from kReturnTalkDone.
		line(kHero, 7, town[kItem24Done] || (running && !open) ? 3 : open ? 2 : town[kReturnTalkDone]);
		return 1;
	case 310:
		if (!open) {
			line(kHero, 8, running ? 4 : town[kReturnTalkDone]);
		} else if (!town[kItem24Done]) {
			line(kHero, 8, 2);
		} else if (restoredContent) {
			// The remark without its opening line.
			SceneSpeechCue cue = _texts.stageCue(8, 2);
			// The cue's first text record and, if any, its first speech sample are skipped; a cue
			// with one line says nothing.
			if (cue.textRecord && cue.lineCount > 1) {
				++cue.textRecord;
				--cue.lineCount;
				cue.speechSample = cue.speechSample ? cue.speechSample + 1 : 0;
				say(_texts, cue, false, kHero, 0);
			}
		} else {
			say(20, 0);
			say(14, 0);
		}
		// With the door open, remark 433 follows any of these.
		if (open)
			deferTownAction(433);
		return 1;
	case 433:
		_facing = 4;
		line(kHero, 8, 3);
		return 1;
	case 312:
		if (!open) {
			line(kHero, 10, 0);
		} else {
			line(kHero, 10, town[kCabinetEmptied] ? 4 : 1);
			// Opening the cabinet (470) leads to 1470, which gives items 18 and 19 the first time
			// and holds frame 33 (471); then 1471 plays frames 33 back to 0 (472).
			beginRoomAnimation(470, 24, 34, nullptr, 0, true, kPeriod);
		}
		return 1;
	case 1470:
		if (!town[kCabinetEmptied]) {
			line(kHero, 10, 2);
			addInventoryItem(18);
			pickUp(19, 10, 3, false, 255, 0);
			town[kCabinetEmptied] = 1;
		} else {
			line(kHero, 10, 5);
		}
		holdRoomAnimation(471, 24, 34, 33, true);
		return 1;
	case 1471:
		beginRoomAnimationRange(472, 24, 34, 33, 0, true, kPeriod);
		return 1;
	case 1472:
		return 1;
	case 313:
		// Variant 0 before the melody has been reviewed, 1 after.
		line(kHero, 11, town[kMelodyReviewed]);
		return 1;
	case 315:
		line(kHero, 13, (uint8)_random.getRandomNumber(2));
		return 1;
	case 316:
		if (town[kItem11Stage] == 1) {
			// With item 11 placed, a remark comes before its talk or once item 10 is placed.
			// Carrying item 10, action 324 runs; otherwise the conversation starts.
			if (!town[kItem11TalkDone] || town[kItem10Stage])
				line(kHero, 22, 0);
			else if (_inventory.contains(10))
				execute(324, true);
			else
				startJoshuaConversation(false);
		} else {
			startJoshuaConversation(false);
		}
		return 1;
	case 317: {
		uint8 v = 0;
		// Variant 1 only after the item-11 talk, while not carrying item 10 and before it is
		// placed.
		if (town[kItem11TalkDone] && !_inventory.contains(10))
			v = town[kItem10Stage] ? 0 : 1;
		line(kHero, 14, v);
		return 1;
	}
	case 321:
		line(kHero, 17, open ? 3 : running ? 2 : town[kChoice7Taken]);
		return 1;
	case 330:
		line(kHero, 26, open ? 2 : town[kMachineRunning]);
		return 1;
	case 331:
		line(kHero, 27, running && !open ? 1 : 0);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
