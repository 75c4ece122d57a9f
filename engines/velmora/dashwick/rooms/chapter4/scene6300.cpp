// Kevin's workshop: Kevin at work and in conversation, the wrench, items
// 13 and 29, the catapult with its impact picture, the reload mechanism,
// and the workshop's layers drawn around the hero.

#include "dashwick/rooms/chapter4/scene6300.h"

#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes the workshop reads and writes.
const uint kBroadStreetVisit = 5;
// Indices into the town byte array `_story.town`; each byte stays 0 until the workshop or another
// room sets it.
const uint kSushiChoice4Taken = 8;
const uint kItem27Wanted = 18;
const uint kStreetRemarkDone = 31;
const uint kItem11TalkDone = 53;
const uint kReturnTalkDone = 54;
// Set to 1 only by the end of the wrench sequence, together with kWrenchStage = 2.
const uint kToolStage = 62;
const uint kSaloonItem = 63;
const uint kKevinGone = 65;
const uint kStairsRemark = 69;
// Catapult state: 0 unfired, 1 fired once, 2 reloaded without Kevin, 3 fired again; firing is
// refused at 1 and 3, and reloading needs a nonzero value.
const uint kBasementDoor = 70;
const uint kHotspot6Gone = 71;
const uint kItem15Taken = 72;
const uint kItem29Given = 73;
const uint kHotspot5Examined = 74;
const uint kHotspot5Used = 75;
// 0 before dialogue choice 3, 1 after it, 2 once the wrench sequence has finished.
const uint kWrenchStage = 76;
const uint kChoice4Taken = 77;
const uint kChoice10Taken = 78;
const uint kHotspot10ItemTried = 79;
const uint kChoice2Taken = 80;
const uint kItem29State0Shown = 81;
const uint kItem29State1Shown = 82;
const uint kChoice11Taken = 83;

// The inventory's chapter-4 item states.
const uint kItem29Stage = 1;
// These index `_inventory.townStates`, not the town bytes.
const uint kItem23Filled = 2;
const uint kItem24Stage = 3;

// Speaker numbers passed to line(); Kevin's speaker 1 gets speech colour 31 in the constructor.
const uint8 kHero = 0;
const uint8 kKevin = 1;
// Frame period passed to every room animation started here; Kevin's idle tick uses the same
// spacing, through its test of more than 79.
const uint kPeriod = 80;

// Archive chunks for Kevin's figure; switchKevin loads 112 frames for the idle chunk, 148 for the
// wrench chunk and 107 for the item 13 chunk.
const uint kIdleChunk = 13;
const uint kWrenchChunk = 27;
const uint kItem13Chunk = 30;
const uint kCatapultChunk = 6;
const uint kReloadChunk = 25;

// Hero y thresholds: at or below a line on screen the hero is drawn in front of that layer, above
// it behind it.
const int kCatapultDepth = 406;
const int kKevinDepth = 526;

/** One entry of conversation 8's topic table; its availability is set apart. */
struct Topic {
	uint8 menu, entry, next, navigation, variant, event, marker;
};

// Menu 11 entries 0..3 and menu 0 entries 1, 2, 4 and 5 get their availability recomputed after
// the copy; all other entries stay available.
const Topic kKevinTopics[] = {
    {0, 0, 0, 3, 1, 1, 255},    {0, 1, 0, 1, 2, 2, 255},    {0, 2, 0, 1, 3, 1, 255},   {0, 3, 0, 3, 4, 1, 255},
    {0, 4, 1, 1, 5, 1, 255},    {0, 5, 0, 3, 6, 1, 255},    {0, 6, 0, 0, 7, 0, 0},     {10, 0, 0, 3, 8, 1, 255},
    {10, 1, 0, 1, 9, 1, 255},   {10, 2, 0, 3, 10, 1, 255},  {10, 3, 0, 2, 11, 0, 0},   {11, 0, 1, 3, 12, 10, 255},
    {11, 1, 1, 3, 13, 3, 255},  {11, 2, 1, 1, 14, 4, 255},  {11, 3, 1, 3, 15, 11, 255}, {11, 4, 0, 2, 16, 0, 0},
    {20, 0, 0, 3, 17, 1, 255},  {20, 1, 0, 3, 18, 1, 255},  {20, 2, 0, 3, 19, 1, 255}, {20, 3, 0, 4, 20, 0, 0},
    {21, 0, 0, 4, 21, 0, 255},
};

// Kevin's idle phases 0..5: their first frames and (phases 1..5) last frames.
const uint8 kIdleFirst[6] = {0, 1, 3, 33, 61, 87};
const uint8 kIdleLast[6] = {0, 2, 28, 59, 86, 90};

// Footsteps played against the shown frame of animation 446, the run that ends with Kevin gone.
const DashwickRoomScene::AnimationFootstep kLeavingSteps[] = {
    {50, 560, 100}, {57, 610, 100}, {63, 660, 100}, {70, 710, 100},  {77, 760, 100},  {84, 810, 100},
    {91, 860, 100}, {98, 910, 100}, {106, 960, 100}, {113, 1010, 100}, {120, 1060, 100},
};

/** Kevin's lines and the hero's, one after the other, of text 29 from `first` to `last`: odd ones the hero's. */
struct Exchange {
	// Both bounds are inclusive.
	uint8 first, last;
};

} // namespace

// Each patch scrolls faster than the camera: offset = base - cameraX/k - cameraX. With cameraX 300
// the first patch lands at 1220-100-300 = 820 and the second at 230-60-300 = -130. Both patches
// are applied before the results are combined, so a failure in the first does not skip the second.
bool drawWorkshopPatches(const Common::Array<byte> (&patches)[2], Graphics::ManagedSurface &surface, int cameraX) {
	const bool first = applyDashwickPatch(patches[0], surface, 0, 1220 - cameraX / 3 - cameraX);
	const bool second = applyDashwickPatch(patches[1], surface, 0, 230 - cameraX / 5 - cameraX);
	return first && second;
}

Scene6300::Scene6300(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[kKevin] = 31;
}

// True until action 1446 sets kKevinGone; nothing in this file clears that byte again.
bool Scene6300::kevinPresent() const {
	return !_story.town[kKevinGone];
}

// --- Names, captions and approaches ---------------------------------------------------

Common::U32String Scene6300::hotspotName(uint8 hotspot) const {
	// Once the basement door byte is nonzero, hotspots 7 and 8 use name entries 17 and 18. After
	// choice 4, hotspot 15 uses entry 19.
	const uint8 *town = _story.town;
	if (hotspot == 7 && town[kBasementDoor])
		return _strings.hotspotName(_room, 17);
	if (hotspot == 8 && town[kBasementDoor])
		return _strings.hotspotName(_room, 18);
	if (hotspot == 15 && town[kChoice4Taken])
		return _strings.hotspotName(_room, 19);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene6300::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Variants apply only to a plain use: no look and no held item.
	if (look || item)
		return nullptr;
	if (hotspot == 8 && _story.town[kBasementDoor])
		return "catapult";
	if (hotspot == 11 && _story.town[kWrenchStage])
		return _story.town[kWrenchStage] == 1 ? "wrench" : "tool";
	return nullptr;
}

int8 Scene6300::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// Using the catapult empty-handed gives approach 0 only in door state 1, and approach 1
	// otherwise; all other cases keep the caller's approach.
	if (_room == 6300 && hotspot == 8 && use && !item)
		return _story.town[kBasementDoor] == 1 ? 0 : 1;
	return approach;
}

Common::Point Scene6300::sceneActionLookPosition(uint8 hotspot) const {
	if (_room == 6300 && hotspot == 6 && _story.town[kHotspot6Gone])
		return Common::Point(996, 402);
	return DashwickRoomScene::sceneActionLookPosition(hotspot);
}

bool Scene6300::adjustCustomWalkTargetToFloorMask(Common::Point &point) const {
	// Only x is limited, to the room's walkable span 158..1384; y passes unchanged, and false is
	// returned in every case.
	point.x = CLIP<int16>(point.x, 158, 1384);
	return false;
}

float Scene6300::actorHeight() const {
	// Weighted mix of two linear fits: ten parts from y and one part from x, divided by 11. At
	// (700, 456): (285.97·10 + 105.92 + 333.95) / 11 ≈ 300.
	return ((1.2804878f * _position.y - 297.92682f) * 10.0f + 0.15131579f * _position.x + 333.94736f) / 11.0f;
}

void Scene6300::setupActorDepth(DashwickActor::RenderParams &params) const {
	const int16 thresholds[5] = {450, 508, 522, 424, 358};
	// Fills entries 1..5; entry 0 is left as the caller set it.
	for (uint i = 0; i < 5; ++i)
		params.depthThresholds[i + 1] = thresholds[i];
}

// --- Loading and the hotspot map --------------------------------------------------------

bool Scene6300::loadWorkshopForeground() {
	// Stops at the first failed chunk, so the second is not read if chunk 4 fails.
	return _archive.readVariableChunk(4, _workshopForeground[0]) && _archive.readVariableChunk(5, _workshopForeground[1]);
}

void Scene6300::drawWorkshopForeground(Graphics::ManagedSurface &surface) {
	drawWorkshopPatches(_workshopForeground, surface, _cameraX);
}

bool Scene6300::loadCustomResources() {
	// Loads stop at the first failure and report false. Kevin starts from the idle chunk with the
	// same frame count switchKevin uses for it.
	return _catapult.load(_archive, kCatapultChunk, 48) && _hotspot6Layer.load(_archive, 7, 2) &&
	       _item15Layer.load(_archive, 8, 2) && _item29Layer.load(_archive, 9, 1) &&
	       _kevin.load(_archive, kIdleChunk, 112) && loadWorkshopForeground();
}

bool Scene6300::applyCustomBackgroundPatches() {
	// Patches 10 and 11 show only after item 29 has been handed over; patch 11 is skipped if patch
	// 10 fails.
	if (!_story.town[kItem29Given])
		return true;
	return applyPatch(10) && applyPatch(11);
}

void Scene6300::applyCustomHotspotState() {
	const uint8 *town = _story.town;
	const bool present = kevinPresent();
	const uint8 door = town[kBasementDoor];
	// The table holds 256 walk bytes followed by 256 hotspot ids; a shorter table is left
	// untouched.
	if (_table.size() < 512)
		return;
	for (uint r = 0; r < 256; ++r) {
		byte &walk = _table[r];
		// Walk regions 7, 8 and 9 are always closed.
		if (walk == 7 || walk == 8 || walk == 9)
			walk = 0;
		byte &h = _table[256 + r];
		switch (h) {
		case 6:
			if (town[kHotspot6Gone])
				h = 0;
			break;
		case 13:
			if (!present)
				h = 0;
			break;
		case 14:
			h = town[kItem29Given] ? 14 : 0;
			break;
		case 17:
			// Region 17 becomes 14 once item 29 is given, and 15 before; region 18 becomes 13 with
			// Kevin present and 3 without.
			h = town[kItem29Given] ? 14 : 15;
			break;
		case 15:
			if (town[kItem29Given])
				h = 0;
			break;
		case 16:
			if (present || town[kItem15Taken])
				h = 0;
			break;
		case 18:
			h = present ? 13 : 3;
			break;
		case 19:
		case 20:
		case 21:
		case 22:
			// Catapult regions 19..22 by door state. At 2 they all become 6. At 0, 21 becomes 7,
			// 22 becomes 0, and 19 and 20 become 9. At 1 or 3, 19 and 21 become 7 and the others
			// 0.
			if (door == 2)
				h = 6;
			else if (door == 0)
				h = h == 21 ? 7 : h == 22 ? 0 : 9;
			else
				h = (h == 19 || h == 21) ? 7 : 0;
			break;
		default:
			break;
		}
	}
}

// --- Entry, frame and music -------------------------------------------------------------

void Scene6300::prepareCustomGameplayLoop() {
	_kevinChunk = kIdleChunk;
	// Restarts the idle clock, so the first idle step waits a full interval after the loop starts.
	_kevinIdleTick = _now;
}

void Scene6300::runCustomEntrySequence() {
	static const Common::Point kEntries[4] = {{1397, 456}, {158, 522}, {492, 425}, {719, 359}};
	// Rooms 6300..6303 pick the matching entry point; any other previous room uses entry 0.
	const uint entry = loadedRoom >= 6300 && loadedRoom <= 6303 ? loadedRoom - 6300 : 0;
	_position = kEntries[entry];
	_walk.reset(_position, 0);
	if (entry) {
		_facing = 3;
		return;
	}
	_facing = 5;
	// Only entry 0 walks in, and it queues the stairs remark (action 400) until action 401 sets
	// kStairsRemark.
	walkTo(Common::Point(1369, 459), 5, true, false, true);
	if (!_story.town[kStairsRemark])
		deferTownAction(400);
}

void Scene6300::advanceCustomGameplayLoop(uint32) {
	if (_animationAction == 437 && !_animationFrames.empty())
		_animationFrames[0] = (uint8)(33 + (partnerSpeaking() ? 0 : speechFrame()));
	if (kevinPresent() && !_kevinAnimated && !_kevinTalking && _kevinChunk == kIdleChunk &&
	    _now - _kevinIdleTick > 79) {
		_kevinIdleTick = _now;
		advanceKevinIdle();
	}
}

void Scene6300::advanceKevinIdle() {
	uint8 &s = _kevinIdleState;
	if (s == 0) {
		// Phase 0 waits and leaves with a 1 in 60 chance per tick, since getRandomNumber(59)
		// yields 0..59.
		if (_random.getRandomNumber(59) == 0) {
			s = 1;
			_kevinFrame = 1;
		}
		return;
	}
	if (s > 5)
		s = 0;
	if (_kevinFrame < kIdleLast[s]) {
		const uint8 before = _kevinFrame++;
		// The effect starts on leaving frames 8, 40 and 64 and stops on leaving frames 24, 51 and
		// 78: one start and one stop inside each of phases 2, 3 and 4.
		if (before == 8 || before == 40 || before == 64)
			_audio.playEffectAt(16, Common::Point(520, 200), 80, 0, false);
		else if (before == 24 || before == 51 || before == 78)
			_audio.stopEffect(0);
		return;
	}
	// At a phase's last frame the next phase is chosen. 5 goes to 0. 1 goes to 2, 3 or 4. Other
	// phases go to 5 with chance 1/3; otherwise 4 goes to 2 or 3, and 2 or 3 goes to 4 with chance
	// 1/4, or else swaps via 5 - s.
	if (s == 5) {
		s = 0;
	} else if (s == 1) {
		s = (uint8)(2 + _random.getRandomNumber(2));
	} else if (_random.getRandomNumber(2) == 0) {
		s = 5;
	} else if (s == 4) {
		s = (uint8)(2 + _random.getRandomBit());
	} else {
		s = _random.getRandomNumber(3) == 0 ? 4 : (uint8)(5 - s);
	}
	_kevinFrame = kIdleFirst[s];
}

void Scene6300::resumeAmbientAudio(bool force) {
	if (!kevinPresent()) {
		DashwickRoomScene::resumeAmbientAudio(force);
		return;
	}
	// Music cue 24 loops while Kevin is there and is not restarted if already playing; without
	// Kevin the room's usual ambience applies.
	if (_audio.musicCue() == 24 && _audio.musicPlaying())
		return;
	_audio.playMusic(24, true, false);
}

// --- Conversation 8 ---------------------------------------------------------------------

void Scene6300::startKevinConversation(bool resume) {
	startConversation(8);
	_kevinTalking = true;
	uint8 *town = _story.town;
	// Resuming after the entry chat uses variant 2 lines, marks choice 2 as taken and opens on
	// dialogue level 1.
	if (resume) {
		line(kHero, 80, 2);
		line(kKevin, 90, 2);
		town[kChoice2Taken] = 1;
		_dialogueLevel = 1;
	} else {
		line(kHero, 80, 0);
		line(kKevin, 90, 0);
	}
	// The whole table is rewritten each time, setting every entry available. The availability
	// overrides below must come after this copy.
	for (const Topic &t : kKevinTopics) {
		DashwickDialogueChoice &c = dialogueTopic(t.menu, t.entry);
		c = DashwickDialogueChoice{1, t.next, t.navigation, t.variant, t.variant, t.event, t.marker, 0};
	}
	// Entries 0/1 and 0/2 exclude each other through kChoice2Taken.
	dialogueTopic(0, 1).available = !town[kChoice2Taken];
	dialogueTopic(0, 2).available = town[kChoice2Taken] != 0;
	dialogueTopic(0, 5).available = town[kBasementDoor] != 0;
	updateKevinTopics();
}

void Scene6300::updateKevinTopics() {
	const uint8 *town = _story.town;
	// Each menu-11 topic is open while its prerequisite byte is set and its own done byte is not.
	// For example, kItem11TalkDone = 1 with kWrenchStage = 0 opens 11/1.
	const uint8 topics[4] = {
	    (uint8)(town[kHotspot10ItemTried] && !town[kChoice10Taken]),
	    (uint8)(town[kItem11TalkDone] && !town[kWrenchStage]),
	    (uint8)(town[kReturnTalkDone] && !town[kChoice4Taken]),
	    (uint8)(town[kStreetRemarkDone] && !town[kChoice11Taken]),
	};
	uint8 any = 0;
	for (uint i = 0; i < 4; ++i) {
		dialogueTopic(11, i).available = topics[i];
		any |= topics[i];
	}
	// Entry 0/4 leads into menu 11, so it is offered only when at least one of those four topics
	// is open.
	dialogueTopic(0, 4).available = any;
}

void Scene6300::handleCustomDialogueChoice(uint8 id) {
	uint8 *town = _story.town;
	switch (id) {
	case 2:
		town[kChoice2Taken] = 1;
		break;
	case 3:
		town[kWrenchStage] = 1;
		break;
	case 4:
		town[kChoice4Taken] = 1;
		break;
	case 10:
		town[kChoice10Taken] = 1;
		break;
	case 11:
		town[kChoice11Taken] = 1;
		// Only a zero byte is raised to 1, so a higher value set elsewhere is kept.
		if (!town[kItem27Wanted])
			town[kItem27Wanted] = 1;
		break;
	default:
		break;
	}
	// Recomputed after every choice, so a spent topic vanishes within the same conversation.
	updateKevinTopics();
}

// --- Kevin's figure ---------------------------------------------------------------------

void Scene6300::switchKevin(uint chunk, uint8 frame) {
	// The chunk is reloaded only when it changes, and a failed load is fatal. The frame, talk
	// frame and animated flag are reset either way.
	if (_kevinChunk != chunk) {
		const uint frames = chunk == kWrenchChunk ? 148 : chunk == kItem13Chunk ? 107 : 112;
		if (!_kevin.load(_archive, chunk, frames))
			error("Cannot load Dashwick Saturn animation %u", chunk);
	}
	_kevinChunk = chunk;
	_kevinFrame = _kevinTalkFrame = frame;
	_kevinAnimated = false;
}

void Scene6300::drawKevin(Graphics::ManagedSurface &surface) {
	// Kevin is hidden when gone, or while a room animation that plays him is on screen.
	if (!kevinPresent() || (_kevinAnimated && roomAnimationShown()))
		return;
	uint frame = _kevinFrame;
	if (_kevinTalking)
		frame = _kevinTalkFrame + (partnerSpeaking() ? speechFrame() % 6 : 0);
	_kevin.draw(surface, frame, _cameraX, 0);
}

// --- Drawing ----------------------------------------------------------------------------

uint8 Scene6300::catapultRestingFrame() const {
	const uint8 door = _story.town[kBasementDoor];
	// Door 0 rests on frame 41, door 2 on frame 0, and doors 1 and 3 on frame 47.
	return door == 0 ? 41 : door == 2 ? 0 : 47;
}

void Scene6300::drawCatapult(Graphics::ManagedSurface &surface) {
	// Animations 414 and 415 draw the catapult themselves.
	if (roomAnimationShown() && (_animationAction == 414 || _animationAction == 415))
		return;
	_catapult.draw(surface, catapultRestingFrame(), _cameraX, 0);
}

void Scene6300::drawItem15Layer(Graphics::ManagedSurface &surface) {
	// Kevin is drawn right after this layer, so he always shares its depth against the hero.
	_item15Layer.draw(surface, kevinPresent() || _story.town[kItem15Taken] ? 1 : 0, _cameraX, 0);
	drawKevin(surface);
}

bool Scene6300::drawCustomComposite(Graphics::ManagedSurface &surface) {
	// False leaves the normal room drawing in place; true means the impact picture covers the
	// whole view.
	if (!_catapultBackgroundShown)
		return false;
	surface.blitFrom(_catapultBackground);
	if (roomAnimationShown())
		_roomAnimation.draw(surface, _animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)], 0, 0);
	return true;
}

bool Scene6300::roomAnimationInForeground() const {
	// The depth line in use is the catapult's during 414/415 and Kevin's otherwise, matching which
	// layer the animation replaces.
	if (_animationAction == 414 || _animationAction == 415)
		return _position.y < kCatapultDepth;
	return _position.y < kKevinDepth;
}

void Scene6300::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_story.town[kItem29Given])
		_item29Layer.draw(surface, 0, _cameraX, 0);
	if (_position.y >= kCatapultDepth)
		drawCatapult(surface);
	if (_position.y >= kKevinDepth)
		drawItem15Layer(surface);
}

void Scene6300::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (_position.y < kCatapultDepth)
		drawCatapult(surface);
	if (_position.y < kKevinDepth)
		drawItem15Layer(surface);
	const bool shown = roomAnimationShown();
	// Frame 84 is the last of chunk 20's 85 frames; it stays up from action 1448 until action 460.
	if (_holdLastAnimationFrame)
		_roomAnimation.draw(surface, 84, _cameraX, 0);
	else if (!_story.town[kHotspot6Gone] && !(shown && (_animationAction == 409 || _animationAction == 448)))
		_hotspot6Layer.draw(surface, 0, _cameraX, 0);
	// The flying wrench appears from step 53 of animation 422, and its frame index is clamped to
	// 0..6.
	if (shown && _animationAction == 422 && _animationIndex > 52)
		_flyingWrench.draw(surface, MIN<uint32>(_animationIndex - 53, 6), _cameraX, 0);
	drawWorkshopForeground(surface);
}

void Scene6300::showCatapultImpact() {
	// The impact picture is loaded on first use only; a failed load is fatal.
	if (!_catapultBackground.getPixels() || !_catapultBackground.w || !_catapultBackground.h) {
		if (!loadDashwickSurface(_archive, 22, kViewWidth, kViewHeight, _catapultBackground))
			error("Cannot load Dashwick catapult background");
	}
	_catapultBackgroundShown = true;
	// A second shot from door state 2 plays chunk 24 (134 frames); otherwise chunk 23 (59 frames)
	// plays. The hook times each one's sound to a different step.
	if (_story.town[kBasementDoor] == 2)
		beginRoomAnimation(416, 24, 134, nullptr, 0, true, kPeriod);
	else
		beginRoomAnimation(416, 23, 59, nullptr, 0, true, kPeriod);
}

void Scene6300::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	// Some cases below key on the step index and others on the shown frame; past the list's end
	// the shown frame reads as 0.
	const uint8 shown = step < _animationFrames.size() ? _animationFrames[step] : 0;
	switch (_animationAction) {
	case 446:
		playAnimationFootsteps(shown, 3, kLeavingSteps, ARRAYSIZE(kLeavingSteps));
		if (shown == 38)
			_audio.playEffectAt(33, Common::Point(607, 200), 100, 1, false);
		break;
	case 414:
		if (step == 15)
			_audio.playEffectAt(26, Common::Point(846, 200), 100, 1, false);
		break;
	case 445:
	case 449:
		if (shown == 14) {
			// Kevin's line comes when frame 14 shows: variant 9 for 445 and 10 for 449.
			line(kKevin, 28, _animationAction == 445 ? 9 : 10);
			animationRunsThroughSpeech = true;
		}
		break;
	case 422:
		if (step == 52)
			_audio.playEffect(31, 100, 0, false);
		break;
	case 416:
		if (step == (_story.town[kBasementDoor] == 2 ? 63u : 58u))
			_audio.playEffect(_story.town[kBasementDoor] == 2 ? 44 : 28, 100, 0, false);
		break;
	case 333:
	case 337:
		if (step == 25)
			_audio.playEffect(_animationAction == 333 ? 18 : 19, 90, 0, false);
		break;
	default:
		break;
	}
}

// --- Actions ----------------------------------------------------------------------------

int Scene6300::dispatchCatapultAction(uint16 action) {
	// Returns 0 for actions it does not own. Each animation N started here is continued by action
	// 1000 + N, for example 314 → 414 → 1414 → 415 → 1415 → 416 → 1416.
	uint8 *town = _story.town;
	uint8 &door = town[kBasementDoor];
	// A one-frame overlay; the frame is captured by value, so its address lives through the call.
	const auto overlay = [this](uint chunk, uint frames, uint8 frame) { setRoomAnimationOverlay(chunk, frames, &frame, 1); };
	switch (action) {
	case 314: {
		// States 1 and 3 mean the catapult is already fired and must be reloaded first.
		if (door == 1 || door == 3) {
			line(kHero, 10, 7);
			return 1;
		}
		line(kHero, 10, door == 2 ? 8 : 0);
		Common::Array<uint8> list, steps;
		// The shot starts from the resting frame: 41 before any shot and 0 after the reload.
		const int rest = door == 2 ? 0 : 41;
		appendFrameRange(list, rest, rest, 15);
		appendFrameRange(list, rest + 1, rest + 5);
		beginRoomAnimation(414, kCatapultChunk, 48, list.data(), list.size(), true, kPeriod);
		appendFrameRange(steps, 0, 19);
		setRoomAnimationOverlay(26, 20, steps.data(), steps.size());
		return 1;
	}
	case 1414:
		beginRoomAnimationRange(415, kCatapultChunk, 48, 6, 40, true, kPeriod);
		overlay(26, 20, 19);
		line(kHero, 10, door == 0 ? 10 : 1);
		animationRunsThroughSpeech = true;
		return 1;
	case 1415:
		showCatapultImpact();
		return 1;
	case 1416:
		// Ends the impact picture. From door state 2 this is the second shot (state 3); otherwise
		// the first (state 1), which Kevin remarks on if present.
		_catapultBackgroundShown = false;
		if (door == 2) {
			door = 3;
			line(kHero, 10, 9);
			return 2;
		}
		door = 1;
		if (!kevinPresent())
			return 2;
		_kevinTalking = true;
		line(kKevin, 10, 2);
		line(kHero, 10, 3);
		line(kKevin, 10, 4);
		line(kHero, 10, 5);
		line(kKevin, 10, 6);
		deferTownAction(406);
		return 2;
	case 406:
	case 1406:
		_kevinTalking = false;
		return 1;
	case 308: {
		// Reloading needs the catapult fired once, more than one Broad Street visit and sushi
		// choice 4.
		if (!(door && town[kBroadStreetVisit] > 1 && town[kSushiChoice4Taken])) {
			line(kHero, 4, 0);
			return 1;
		}
		const bool used = town[kHotspot5Used] != 0;
		// A used reload gives only a remark. Otherwise the hero walks over and starts 407 with
		// Kevin or 408 without, both on reload frames 0..9.
		if (kevinPresent() && used) {
			line(kHero, 4, 6);
		} else if (!kevinPresent() && used) {
			line(kHero, 4, door == 2 ? 11 : 12);
		} else {
			if (kevinPresent()) {
				line(kHero, 4, 1);
			} else {
				line(kHero, 4, 7);
				line(kHero, 4, 8);
			}
			walkTo(Common::Point(741, 518), 7, true, false, true);
			beginRoomAnimationRange(kevinPresent() ? 407 : 408, kReloadChunk, 16, 0, 9, true, kPeriod);
		}
		return 1;
	}
	case 1407:
		// With Kevin, he explains and the reload frames play back through animation 406, whose
		// 1406 ends his talking.
		_kevinTalking = true;
		line(kKevin, 4, 13);
		line(kKevin, 4, 2);
		line(kHero, 4, 3);
		line(kKevin, 4, 4);
		line(kHero, 4, 5);
		town[kHotspot5Used] = 1;
		beginRoomAnimationRange(406, kReloadChunk, 16, 9, 0, true, kPeriod);
		return 1;
	case 1408:
		// Without Kevin the reload runs 448, holds its last frame, turns the head (460), then
		// plays 409. Action 1409 finally sets door state 2 and removes hotspot 6.
		_audio.playEffect(42, 100, 0, false);
		beginRoomAnimation(448, 20, 85, nullptr, 0, true, kPeriod);
		overlay(kReloadChunk, 16, 9);
		return 1;
	case 1448:
		_holdLastAnimationFrame = true;
		beginHeadMovement(460, 2, 1);
		return 1;
	case 460:
		_holdLastAnimationFrame = false;
		line(kHero, 4, 9);
		_audio.playEffect(43, 100, 0, false);
		beginRoomAnimation(409, 21, 90, nullptr, 0, true, kPeriod);
		_animationShownDuringSpeech = true;
		overlay(kReloadChunk, 16, 9);
		return 1;
	case 1409:
		door = 2;
		town[kHotspot6Gone] = 1;
		town[kHotspot5Used] = 1;
		line(kHero, 4, 10);
		beginRoomAnimationRange(410, kReloadChunk, 16, 9, 0, true, kPeriod);
		return 2;
	default:
		return 0;
	}
}

int Scene6300::dispatchKevinAction(uint16 action) {
	uint8 *town = _story.town;
	// The stage is clamped to 0..2 because it indexes the three-row tables below.
	const uint8 item29 = MIN<uint8>(_inventory.townStates[kItem29Stage], 2);
	switch (action) {
	case 335:
		_kevinTalking = true;
		line(kHero, 28, 0);
		line(kHero, 28, 1);
		line(kKevin, 28, 2);
		line(kHero, 28, 3);
		deferTownAction(435);
		return 1;
	case 435: {
		_kevinAnimated = true;
		Common::Array<uint8> list, steps;
		appendFrameRange(list, 0, 0, 13);
		appendFrameRange(list, 1, 101);
		beginRoomAnimation(435, kItem13Chunk, 107, list.data(), list.size(), true, kPeriod);
		appendFrameRange(steps, 0, 0);
		appendFrameRange(steps, 0, 32);
		appendFrameRange(steps, 32, 32, 8);
		appendFrameRange(steps, 33, 46);
		appendFrameRange(steps, 46, 46, 58);
		setRoomAnimationOverlay(34, 47, steps.data(), steps.size());
		return 1;
	}
	case 1435:
		// Chain 435 → 445 → 447 → 449 → 450 → 446 keeps _kevinAnimated set, so drawKevin leaves
		// him to the animation.
		switchKevin(kItem13Chunk, 101);
		line(kKevin, 28, 4);
		_kevinAnimated = true;
		beginRoomAnimationRange(445, 31, 96, 0, 95, false, kPeriod);
		return 1;
	case 1445:
		_kevinAnimated = true;
		beginRoomAnimationRange(447, 31, 96, 95, 79, false, kPeriod);
		return 1;
	case 1447:
		_kevinAnimated = true;
		beginRoomAnimationRange(449, 31, 96, 4, 78, false, kPeriod);
		return 1;
	case 1449:
		_kevinAnimated = true;
		beginRoomAnimationRange(450, 31, 96, 4, 0, false, kPeriod);
		return 1;
	case 1450:
		switchKevin(kItem13Chunk, 101);
		line(kKevin, 28, 5);
		// Covers the same topic as dialogue choice 11 if it was never picked, and sets the same
		// bytes.
		if (!town[kChoice11Taken]) {
			line(kHero, 28, 6);
			line(kHero, 28, 11);
			line(kKevin, 90, 16);
			line(kHero, 80, 15);
			line(kKevin, 90, 15);
			line(kHero, 28, 12);
			line(kKevin, 90, 7);
			town[kChoice11Taken] = 1;
			if (!town[kItem27Wanted])
				town[kItem27Wanted] = 1;
		}
		_kevinAnimated = true;
		beginRoomAnimationRange(446, 32, 121, 0, 120, false, kPeriod);
		return 1;
	case 1446:
		// Kevin leaves for good. kHotspot5Used is cleared, so the reload can be done again without
		// him, and a music cue 12..16 is chosen at random.
		town[kKevinGone] = 1;
		_kevinTalking = _kevinAnimated = false;
		town[kHotspot5Used] = 0;
		_inventory.remove(13);
		line(kHero, 28, 7);
		line(kHero, 28, 8);
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		return 2;
	case 336: {
		if (!town[kChoice4Taken]) {
			line(kHero, 29, 0);
			return 1;
		}
		if ((item29 == 0 && town[kItem29State0Shown]) || (item29 == 1 && town[kItem29State1Shown])) {
			line(kHero, 29, 36);
			return 1;
		}
		static const uint8 kShowLines[3][2] = {{1, 2}, {11, 12}, {19, 20}};
		_facing = 4;
		_kevinTalking = true;
		line(kHero, 29, kShowLines[item29][0]);
		line(kHero, 28, 0);
		line(kHero, 29, kShowLines[item29][1]);
		beginRoomAnimationRange(436, 35 + item29, 46, 0, 33, true, kPeriod);
		return 1;
	}
	case 1436: {
		static const Exchange kExchanges[3] = {{3, 9}, {13, 17}, {21, 25}};
		for (uint8 v = kExchanges[item29].first; v <= kExchanges[item29].last; ++v)
			line(v % 2 ? kHero : kKevin, 29, v);
		holdRoomAnimation(437, 35 + item29, 46, 33, true);
		return 1;
	}
	case 1437:
		beginRoomAnimationRange(438, 35 + item29, 46, 33, 0, true, kPeriod);
		return 1;
	case 1438:
		// Only stage 2 leads to the hand-over (439); earlier stages mark themselves shown and end.
		if (item29 >= 2) {
			walkTo(Common::Point(211, 507), 7, true, false, true);
			beginRoomAnimation(439, 33, 33, nullptr, 0, true, kPeriod);
		} else {
			town[item29 ? kItem29State1Shown : kItem29State0Shown] = 1;
			line(kHero, 29, item29 ? 18 : 10);
			_kevinTalking = false;
		}
		return 1;
	case 1439:
		town[kItem29Given] = 1;
		_inventory.remove(29);
		for (uint8 v = 26; v <= 32; ++v)
			line(v % 2 || v == 32 ? kHero : kKevin, 29, v);
		deferTownAction(440);
		return 2;
	case 440:
		// Item 29 is traded for items 12, 25, 26 and 24.
		pickUp(12, 29, 33, false, 255, 0);
		line(kHero, 29, 34);
		addInventoryItem(25);
		addInventoryItem(26);
		pickUp(24, 29, 35, false, 255, 0);
		_kevinTalking = false;
		return 1;
	default:
		return 0;
	}
}

int Scene6300::dispatchCustomSceneAction(uint16 action) {
	// Catapult actions are tried first, then Kevin's, then the rest; the first nonzero result is
	// returned.
	if (const int handled = dispatchCatapultAction(action))
		return handled;
	if (const int handled = dispatchKevinAction(action))
		return handled;
	uint8 *town = _story.town;
	// Collapses the door state to 0/1 for the line variants below.
	const uint8 door = town[kBasementDoor] ? 1 : 0;
	switch (action) {
	case 302:
		leaveTownRoom(6241);
		return 1;
	case 304:
		leaveTownRoom(6228);
		return 1;
	case 305:
		leaveTownRoom(6227);
		return 1;
	case 306:
		leaveTownRoom(6226);
		return 1;
	case 307:
		town[kHotspot5Examined] = 1;
		line(kHero, 3, 0);
		return 1;
	case 309:
		// A random variant 0 or 1 until hotspot 6 is gone, then variant 2.
		line(kHero, 5, town[kHotspot6Gone] ? 2 : (uint8)_random.getRandomBit());
		return 1;
	case 310:
		line(kHero, 6, town[kHotspot6Gone]);
		return 1;
	case 311:
		line(kHero, 7, door);
		return 1;
	case 312:
		line(kHero, 8, door);
		return 1;
	case 313:
		if (door && !kevinPresent())
			line(kHero, 7, 1);
		else
			line(kHero, 9, door);
		return 1;
	case 319:
		line(kHero, 15, town[kWrenchStage] == 2);
		return 1;
	case 320:
		// Variant 0 before the item 11 talk or with saloon item 2. Then variant 1 until the wrench
		// is asked for, and variant 3 with the wrench sequence (420) until the tool is given.
		// After that variant 2.
		if (!town[kItem11TalkDone] || town[kSaloonItem] == 2) {
			line(kHero, 16, 0);
		} else if (!town[kWrenchStage]) {
			line(kHero, 16, 1);
		} else if (!town[kToolStage]) {
			line(kHero, 16, 3);
			deferTownAction(420);
		} else {
			line(kHero, 16, 2);
		}
		return 1;
	case 321:
	case 322:
	case 323:
		// Actions 321..323 map onto texts 17..19.
		line(kHero, (uint16)(17 + action - 321), (uint8)_random.getRandomBit());
		return 1;
	case 324:
		startKevinConversation(false);
		return 1;
	case 327:
	case 328:
		// Variant 0 before the return talk, 1 after it, and 2 once choice 4 is taken.
		line(kHero, action == 327 ? 20 : 21, !town[kReturnTalkDone] ? 0 : town[kChoice4Taken] ? 2 : 1);
		return 1;
	case 330:
		line(kHero, 23, 0);
		deferTownAction(430);
		return 1;
	case 332:
		line(kHero, 25, town[kKevinGone]);
		return 1;
	case 333:
	case 337: {
		// The tried flag opens topic 11/0. A filled or started item blocks the action, as does
		// Kevin's presence before choice 10; otherwise animation 333/337 plays and its 1000 + N
		// sets the state.
		town[kHotspot10ItemTried] = 1;
		const uint8 bottle = _inventory.townStates[kItem24Stage];
		if (action == 333 && _inventory.townStates[kItem23Filled]) {
			line(kHero, 26, 0);
		} else if (action == 337 && bottle) {
			line(kHero, 30, bottle == 1 ? 2 : 3);
		} else if (kevinPresent() && !town[kChoice10Taken]) {
			line(kHero, 26, 1);
		} else {
			line(kHero, action == 333 ? 26 : 30, action == 333 ? 2 : 0);
			beginRoomAnimation(action, 19, 27, nullptr, 0, true, kPeriod);
		}
		return 1;
	}
	case 1333:
		_inventory.townStates[kItem23Filled] = 1;
		_inventory.clearHeldItem();
		line(kHero, 26, 3);
		return 1;
	case 1337:
		_inventory.townStates[kItem24Stage] = 1;
		_inventory.clearHeldItem();
		line(kHero, 30, 1);
		return 1;
	case 339:
		say(11, 2);
		return 1;
	case 400:
		line(kHero, 0, 0);
		walkTo(Common::Point(687, 525), 5, true, false, true);
		deferTownAction(401);
		return 1;
	case 401:
		_kevinTalking = true;
		for (uint8 v = 1; v <= 9; ++v)
			line(v % 2 ? kKevin : kHero, 0, v);
		town[kStairsRemark] = 1;
		deferTownAction(402);
		return 1;
	case 402:
		startKevinConversation(true);
		return 1;
	case 420:
		// Starts the wrench sequence 420 → 1421 → 422 → 1422 → 423 → 1423.
		walkTo(Common::Point(211, 507), 3, true, false, true);
		line(kHero, 16, 4);
		_kevinAnimated = true;
		beginRoomAnimationRange(421, kWrenchChunk, 148, 0, 26, false, kPeriod);
		return 1;
	case 1421:
		switchKevin(kWrenchChunk, 26);
		_kevinTalking = true;
		line(kKevin, 16, 5);
		line(kHero, 16, 6);
		line(kKevin, 16, 7);
		deferTownAction(422);
		return 1;
	case 422: {
		// The wrench picture is reloaded on every run of 422; a failure is fatal.
		if (!_flyingWrench.load(_archive, 29, 7))
			error("Cannot load Dashwick flying wrench");
		_kevinAnimated = true;
		Common::Array<uint8> list, steps;
		appendFrameRange(list, 32, 103);
		appendFrameRange(list, 103, 103, 5);
		beginRoomAnimation(422, kWrenchChunk, 148, list.data(), list.size(), true, kPeriod);
		appendFrameRange(steps, 0, 15);
		appendFrameRange(steps, 15, 15, 37);
		appendFrameRange(steps, 16, 39);
		setRoomAnimationOverlay(28, 40, steps.data(), steps.size());
		return 1;
	}
	case 1422:
		switchKevin(kWrenchChunk, 103);
		line(kKevin, 16, 8);
		line(kHero, 16, 9);
		_kevinAnimated = true;
		beginRoomAnimationRange(423, kWrenchChunk, 148, 109, 147, false, kPeriod);
		return 1;
	case 1423:
		switchKevin(kIdleChunk, 0);
		// Set after switchKevin, which zeroes both frames, so the talk frame becomes 106 while
		// idle frame 0 shows.
		_kevinTalkFrame = 106;
		_kevinIdleState = 0;
		_kevinTalking = false;
		town[kToolStage] = 1;
		town[kWrenchStage] = 2;
		return 2;
	case 430:
		// Also removes hotspot 16 on the next hotspot pass.
		town[kItem15Taken] = 1;
		pickUp(15, 23, 1, false, 255, 0);
		return 2;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
