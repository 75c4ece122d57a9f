// The jail of the last chapter: the two gangsters held while Vivev is out,
// their steps, taunts and answers, the first talk with them, the item-16
// scene that marks the house, and item 13 after the car's arrival.

#include "dashwick/rooms/chapter6/scene8200.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// Speech colour of the first gangster; the constructor stores it as `_speechColors[1]`, so any
// line said with speaker 1 uses it.
const uint8 kFirstColour = 22;
// Speech colour of the second gangster, stored as `_speechColors[2]` for speaker 2.
const uint8 kSecondColour = 27;
// `startTaunt` adds the gangster index (0 or 1), so gangster 0 reads text 15 and gangster 1 reads
// text 16; scene 1423 uses the same pairing.
const uint16 kTauntText = 15; // the second gangster's is the next text
// Random taunts draw variants 0..4, so variant 5 is kept for the owed answer and for the pair of
// lines in scene 1425.
const uint8 kAnswerVariant = 5;
// Door actions are redirected through `actionCursor`, `actionCaptionVariant` and the two customize
// hooks, and only while `doorOpen()` is true.
const uint8 kDoorHotspot = 2;
// While the door is open, hotspot-table bytes with this id are rewritten to the door's id, so the
// gangsters' area answers as the door.
const uint8 kGangsterHotspot = 8;
// The hero stands here for door actions while the door is open, starts here when he comes from
// 8201, and walks here before leaving for 8210.
const Common::Point kDoorway(258, 445);
// Both the first talk (402) and the later scene (420) walk the hero here before their next step.
const Common::Point kBeforeGangsters(285, 501);
// After the first talk (404) and after the scene (1427) the hero steps aside to this point.
const Common::Point kAside(901, 538);
// Room animation chunk 7 has 50 frames; 421 plays frames 0..29, `holdScene` holds frame 29, and
// 1426 plays frames 30..49.
const uint kSceneChunk = 7;
const uint kSceneFrames = 50;
const uint kHeldFrame = 29;

// In any mode other than `kFree`, `updateCustomSequence` blocks play until both gangsters reach
// the mode's target state (`kTaunting` or `kStanding`), then it resets the mode to `kFree`.
// `kToTaunting` also forces each step of `updateGangster` along the path to taunting.
enum GangsterMode : uint32 { kFree = 0, kToTaunting = 1, kToStanding = 2 };
// These ids index `kStateRanges`. The moving states (1, 2, 4, 6, 7, 9) advance one position per
// step and at their end lead to `kStanding`, `kRest`, `kTaunting`, `kStanding`, `kDucked` and
// `kTaunting`; `kStepOut` leads to `kToTaunt` instead when driven or when the hero is near.
enum GangsterStateId : uint32 {
	kRest = 0, kStepOut = 1, kStepBack = 2, kStanding = 3, kToTaunt = 4, kTaunting = 5, kToStand = 6, kDuck = 7,
	kDucked = 8, kRise = 9
};

/** Positions of each state, per gangster: first and last, both included. */
const uint16 kStateRanges[Scene8200::kGangsterStates][2][2] = {
    {{0, 0}, {0, 0}},       {{1, 49}, {1, 35}},     {{170, 218}, {60, 94}},  {{50, 50}, {40, 40}},
    {{70, 91}, {100, 160}}, {{100, 100}, {160, 160}}, {{120, 141}, {220, 281}}, {{150, 159}, {180, 194}},
    {{159, 159}, {194, 194}}, {{160, 169}, {200, 214}},
};

// The runs cover positions 0..219 with no gap, which is why `kFirstPositions` is 220.
constexpr FrameRun kFirstRuns[] = {
    {0, 49, 0, 49},     {50, 61, 49, 60},   {62, 69, 49, 49},   {70, 85, 63, 78},     {86, 86, 89, 89},
    {87, 91, 80, 84},   {92, 100, 84, 84},  {101, 111, 85, 95}, {112, 119, 84, 84},   {120, 140, 83, 63},
    {141, 149, 49, 49}, {150, 159, 98, 107}, {160, 168, 106, 98}, {169, 169, 84, 84}, {170, 218, 48, 0},
    {219, 219, 0, 0},
};
// The runs cover positions 0..281 with no gap, which is why `kSecondPositions` is 282.
constexpr FrameRun kSecondRuns[] = {
    {0, 35, 0, 35},       {36, 40, 35, 35},     {41, 51, 36, 46},   {52, 59, 35, 35},   {60, 94, 34, 0},
    {95, 99, 0, 0},       {100, 171, 48, 119},  {172, 179, 108, 108}, {180, 189, 107, 98}, {190, 194, 98, 94},
    {195, 199, 94, 94},   {200, 213, 95, 108},  {214, 219, 108, 108}, {220, 221, 107, 107}, {222, 280, 106, 48},
    {281, 281, 35, 35},
};

// Each size is one past the last position of its runs; `gangsterFrame` clamps to size - 1.
constexpr uint kFirstPositions = 220;
constexpr uint kSecondPositions = 282;

// The constructor is constexpr, so both tables are expanded at compile time rather than at
// startup.
struct GangsterFrames {
	uint8 first[kFirstPositions] = {};
	uint8 second[kSecondPositions] = {};

	constexpr GangsterFrames() {
		expandFrameRuns(kFirstRuns, first);
		expandFrameRuns(kSecondRuns, second);
	}
};

// This is the only instance, and every `gangsterFrame` lookup reads it.
constexpr GangsterFrames kGangsterFrames;

} // namespace

// `_tauntSpeech` is a second speech channel on the scene's audio and random source, separate from
// the room's `say()` lines, so a taunt can run while the room is idle.
Scene8200::Scene8200(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type), _tauntSpeech(audio, _random) {
	// Speaker ids are 1-based (`_tauntSpeaker` is gangster + 1), so slot 0 is left for the hero.
	_speechColors[1] = kFirstColour;
	_speechColors[2] = kSecondColour;
}

// Out-of-range positions show the last frame; for example, gangster 1 at position 300 reads entry
// 281.
uint8 Scene8200::gangsterFrame(uint gangster, uint position) {
	if (gangster == 0)
		return kGangsterFrames.first[MIN(position, kFirstPositions - 1)];
	return kGangsterFrames.second[MIN(position, kSecondPositions - 1)];
}

// `gangster & 1` keeps the index in range, and an unknown state yields 0, which is `kRest`'s
// position. For example, `firstPosition(1, kToTaunt)` gives 100.
uint16 Scene8200::firstPosition(uint gangster, uint32 state) {
	return state < kGangsterStates ? kStateRanges[state][gangster & 1][0] : 0;
}

// For example, gangster 0 in `kStepOut` ends at 49 and gangster 1 at 35.
uint16 Scene8200::lastPosition(uint gangster, uint32 state) {
	return state < kGangsterStates ? kStateRanges[state][gangster & 1][1] : 0;
}

// Any nonzero value of the finale flag counts as outside; it also closes the door through
// `doorOpen()`.
bool Scene8200::vivevOutside() const {
	return _story.finale[kVivevOutside] != 0;
}

// --- The door, the object and the hotspots ----------------------------------------------

uint8 Scene8200::actionCursor(uint8 hotspot) const {
	// The door offers cursor 5 only while it is open; while Vivev is outside it shows cursor 0.
	if (hotspot == kDoorHotspot)
		return doorOpen() ? 5 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

// Only a plain use of the door, with no look and no item, gets the "locked" caption while Vivev is
// outside; nullptr leaves the default caption.
const char *Scene8200::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	return hotspot == kDoorHotspot && !look && !item && vivevOutside() ? "locked" : nullptr;
}

// While the door is open, door actions walk to `kDoorway` instead of the hotspot's own point and
// face direction 4.
Common::Point Scene8200::customizeSceneActionPosition(uint8 hotspot, uint8, Common::Point p) const {
	return hotspot == kDoorHotspot && doorOpen() ? kDoorway : p;
}

uint8 Scene8200::customizeSceneActionFacing(uint8 hotspot, uint8 facing) const {
	return hotspot == kDoorHotspot && doorOpen() ? 4 : facing;
}

// The loads short-circuit, so a failed load skips the later ones. The backdrop chunk's 26 frames
// are drawn as frame 0 or 25, and each gangster chunk has 125 frames.
bool Scene8200::loadCustomResources() {
	return _backdropAnimation.load(_archive, 6, 26) && _gangsterAnimations[0].load(_archive, 8, 125) &&
	       _gangsterAnimations[1].load(_archive, 9, 125);
}

// Patch 10 shows the object while item 13's state is 1 or 2; any other state (0, or 3 after the
// pickup in 416) gets patch 11.
bool Scene8200::applyCustomBackgroundPatches() {
	const uint8 item13 = _story.finale[kItem13State];
	return applyPatch(4) && applyPatch(item13 == 1 || item13 == 2 ? 10 : 11);
}

// The table holds 256 zone bytes followed by 256 hotspot bytes; a shorter table is left unchanged.
void Scene8200::applyCustomHotspotState() {
	const uint regions = 256;
	if (_table.size() < 2 * regions)
		return;
	const uint8 item13 = _story.finale[kItem13State];
	const bool objectThere = item13 == 1 || item13 == 2;
	for (uint r = 0; r < regions; ++r) {
		byte &zone = _table[r];
		// Zones above 1 are cleared, so only zones 0 and 1 stay walkable here.
		if (zone > 1)
			zone = 0;
		byte &spot = _table[regions + r];
		// The else-if chain rewrites each byte at most once. A 4 turned into 3 while the object is
		// there is not then cleared, and with the object gone a 4 becomes 6 while an original 3
		// becomes 0.
		if (spot == kGangsterHotspot && doorOpen())
			spot = kDoorHotspot;
		else if (objectThere && spot == 4)
			spot = 3;
		else if (!objectThere && spot == 4)
			spot = 6;
		else if (!objectThere && spot == 3)
			spot = 0;
	}
}

// Two linear pieces meet at y = 502. For y = 501 the result is (501·65 − 14065)/47 ≈ 393.6, and
// for y = 502 it is (502·60 + 8195)/97 ≈ 395.0, so the step between them is small.
float Scene8200::actorHeight() const {
	const float y = _position.y;
	return _position.y < 502 ? y * (65.0f / 47.0f) - 14065.0f / 47.0f : y * (60.0f / 97.0f) + 8195.0f / 97.0f;
}

// --- Speech ----------------------------------------------------------------------------------

const Common::U32String &Scene8200::subtitle() const {
	// A live taunt takes over the subtitle, but never while a film runs; with `_tauntSpeaker` at 0
	// the room's own subtitle shows.
	return _tauntSpeaker && !filmRunning() ? _tauntSpeech.text() : DashwickRoomScene::subtitle();
}

// This uses the same rule as `subtitle()`, so the text and its colour always come from the same
// source.
uint8 Scene8200::subtitleColor() const {
	return _tauntSpeaker && !filmRunning() ? _tauntSpeech.colour() : DashwickRoomScene::subtitleColor();
}

// Any taunt is stopped first, so an inventory reply is not spoken over a gangster.
void Scene8200::sayInventory(const DashwickInventory::Reply &reply) {
	stopAmbientSpeech();
	DashwickRoomScene::sayInventory(reply);
}

// Setting the speaker to 0 also ends the subtitle override and lets both gangsters move again.
void Scene8200::stopAmbientSpeech() {
	if (!_tauntSpeaker)
		return;
	_tauntSpeech.stop();
	_tauntSpeaker = 0;
}

// If the cue has no text record, nothing starts and the taunt state is left as it was.
void Scene8200::startTaunt(uint gangster, uint8 variant) {
	gangster &= 1;
	_tauntCue = _texts.stageCue((uint16)(kTauntText + gangster), variant);
	if (!_tauntCue.textRecord)
		return;
	// A value of 0 means no taunt, so the gangster id is stored 1-based.
	_tauntSpeaker = (uint8)(gangster + 1);
	_tauntLine = 0;
	startTauntLine();
}

// Line n of the cue reads text record `textRecord + n`. Its voice is `speechSample + n`, or 0 when
// the cue has no sample. The colour follows the current speaker.
void Scene8200::startTauntLine() {
	const Common::U32String text(_texts.largeTextRecord((uint16)(_tauntCue.textRecord + _tauntLine)),
	                             DashwickStrings::codePage(_strings.language()));
	const uint16 voice = _tauntCue.speechSample ? (uint16)(_tauntCue.speechSample + _tauntLine) : 0;
	_tauntSpeech.start(text, voice, false, _now, _speechColors[_tauntSpeaker], 1000);
}

// --- The gangsters ---------------------------------------------------------------------------

void Scene8200::prepareCustomGameplayLoop() {
	// The clock reset and the taunt stop happen on every start of the loop, but placement happens
	// only once per scene object because of `_gangstersPlaced`.
	_gangsterClock = 0;
	stopAmbientSpeech();
	if (_gangstersPlaced)
		return;
	for (uint g = 0; g < 2; ++g) {
		// Before the first talk both gangsters always rest. Afterwards each one independently has
		// an even chance to start standing.
		const uint32 state = _story.finale[kGangsterTalkDone] && _random.getRandomBit() ? kStanding : kRest;
		_gangsters[g] = GangsterState();
		_gangsters[g].state = state;
		_gangsters[g].position = firstPosition(g, state);
	}
	// One gangster, chosen at random, owes the first answer.
	_gangsters[_random.getRandomBit()].answerPending = 1;
	_gangstersPlaced = true;
}

// Setting the same position again does nothing, so a footstep sound fires only on arrival at its
// position and never twice in a row.
void Scene8200::setGangsterPosition(uint gangster, uint16 position) {
	GangsterState &g = _gangsters[gangster];
	if (g.position == position)
		return;
	g.position = position;
	const bool first = gangster == 0;
	// Gangster 0's step sound (effect 53) plays at positions 9, 82, 128 and 209; gangster 1's
	// (effect 54) plays at 124 and 246.
	if (first && (position == 9 || position == 82 || position == 128 || position == 209))
		_audio.playEffect(53, 70, 1, false);
	else if (!first && (position == 124 || position == 246))
		_audio.playEffect(54, 70, 1, false);
}

// The state's first position goes through `setGangsterPosition`, so entering a state can also
// trigger a step sound.
void Scene8200::setGangsterState(uint gangster, uint32 state) {
	_gangsters[gangster].state = state;
	setGangsterPosition(gangster, firstPosition(gangster, state));
}

// `driven` pushes each gangster along the path to taunting at once. `mayAct` limits random actions
// to free mode while the room is not busy and the inventory was not just open.
void Scene8200::updateGangster(uint index) {
	GangsterState &g = _gangsters[index];
	const bool driven = _gangsterMode == kToTaunting;
	const bool mayAct = _gangsterMode == kFree && !busy() && !_inventoryWasOpen;
	switch (g.state) {
	case kRest:
		// `getRandomNumber(34)` returns 0..34, so a resting gangster steps out with a chance of 1
		// in 35 per 80-ms step.
		if (driven || _random.getRandomNumber(34) == 0)
			setGangsterState(index, kStepOut);
		return;
	case kStanding:
	case kTaunting: {
		if (g.state == kStanding && driven) {
			setGangsterState(index, kToTaunt);
			return;
		}
		// A gangster keeps still while his own taunt plays, because drawing then takes his mouth
		// frames from this state's first position.
		if (!mayAct || _tauntSpeaker == index + 1)
			return;
		const uint16 rest = firstPosition(index, g.state);
		// After a twitch, the next step always returns him to his rest position before any new
		// roll.
		if (g.position != rest) {
			setGangsterPosition(index, rest);
			return;
		}
		if (_random.getRandomNumber(14) == 0) {
			// For example, gangster 0 standing at position 50 shows position 56 for one step.
			setGangsterPosition(index, (uint16)(rest + 6)); // a twitch, for one step
			return;
		}
		if (g.state == kTaunting) {
			// The roll is 0..19: 3 in 20 turn back to standing, 1 in 20 duck, and 1 in 20 taunt if
			// no taunt is playing.
			const uint roll = _random.getRandomNumber(19);
			if (roll == 0 || roll == 2 || roll == 3) {
				setGangsterState(index, kToStand);
			} else if (roll == 1) {
				setGangsterState(index, kDuck);
			} else if (roll == 4 && !_tauntSpeaker) {
				// The draw repeats until the variant differs from the last one; since `lastTaunt`
				// starts at 0xFF, the first draw is always accepted.
				uint8 variant;
				do
					variant = (uint8)_random.getRandomNumber(4);
				while (variant == g.lastTaunt);
				startTaunt(index, variant);
				// After a random taunt, the other gangster now owes the answer.
				g.answerPending = 0;
				_gangsters[index ^ 1].answerPending = 1;
				g.lastTaunt = variant;
			}
			return;
		}
		// A standing gangster moves to taunting with a chance of 2 in 5. Otherwise, if he owes an
		// answer and no taunt is playing, he says variant 5.
		if (_random.getRandomNumber(4) <= 1) {
			setGangsterState(index, kToTaunt);
		} else if (!_tauntSpeaker && g.answerPending) {
			startTaunt(index, kAnswerVariant);
			g.answerPending = 0;
		}
		return;
	}
	// A ducked gangster rises with a chance of 1 in 15 per step, or at once when driven.
	case kDucked:
		if (driven || _random.getRandomNumber(14) == 0)
			setGangsterState(index, kRise);
		return;
	default:
		break;
	}
	// Moving states advance one position per step until their last position, and only then choose
	// the next state.
	if (g.position < lastPosition(index, g.state)) {
		setGangsterPosition(index, (uint16)(g.position + 1));
		return;
	}
	switch (g.state) {
	case kStepOut:
		// A gangster who has just stepped out taunts when driven, or in free mode when the hero is
		// at x ≤ 474; otherwise he stands.
		setGangsterState(index, driven || (mayAct && _position.x <= 474) ? kToTaunt : kStanding);
		break;
	case kStepBack:
		setGangsterState(index, kRest);
		break;
	case kToTaunt:
	case kRise:
		setGangsterState(index, kTaunting);
		break;
	case kToStand:
		setGangsterState(index, kStanding);
		break;
	case kDuck:
		// When driven, a duck goes straight to rising and skips `kDucked`.
		setGangsterState(index, driven ? kRise : kDucked);
		break;
	default:
		// A state beyond the table rests.
		setGangsterState(index, kRest);
		break;
	}
}

void Scene8200::advanceCustomGameplayLoop(uint32 elapsed) {
	updateFinaleJailAudio();
	// The loop moves past every line whose end has passed, using a signed difference so the wrap
	// of `_now` is handled.
	while (_tauntSpeaker && (int32)(_now - _tauntSpeech.endTime()) >= 0) {
		++_tauntLine;
		// A `lineCount` of 0 is treated as one line.
		if (_tauntLine < MAX<uint8>(_tauntCue.lineCount, 1))
			startTauntLine();
		else
			stopAmbientSpeech();
	}
	// Fixed 80-ms steps are used: for example, 200 ms elapsed gives two steps and leaves 40 ms.
	// The clock drains even when Vivev is not outside, but the gangsters then stay where they are.
	_gangsterClock += elapsed;
	while (_gangsterClock >= kStepTime) {
		_gangsterClock -= kStepTime;
		if (vivevOutside()) {
			updateGangster(0);
			updateGangster(1);
		}
	}
}

// `kToTaunting` waits for both gangsters at `kTaunting`, and `kToStanding` waits for both at
// `kStanding`; while it waits the room stays blocked.
bool Scene8200::updateCustomSequence() {
	if (_gangsterMode == kFree)
		return false;
	const uint32 target = _gangsterMode == kToTaunting ? kTaunting : kStanding;
	if (_gangsters[0].state == target && _gangsters[1].state == target) {
		_gangsterMode = kFree;
		return false;
	}
	return true;
}

// While a standing or taunting gangster speaks, his frame is his state's first position plus a
// mouth offset, taken from the room's line or from the taunt speech. The backdrop is drawn last,
// over the gangsters, as frame 0 when Vivev is outside and frame 25 when he is not.
void Scene8200::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	const bool outside = vivevOutside();
	if (outside) {
		for (uint index = 0; index < 2; ++index) {
			const GangsterState &g = _gangsters[index];
			uint position = g.position;
			if (g.state == kStanding || g.state == kTaunting) {
				const int speaker = (int)index + 1;
				if (lineSpeaker() == speaker)
					position = firstPosition(index, g.state) + speechFrame();
				else if (_tauntSpeaker == speaker)
					position = firstPosition(index, g.state) + _tauntSpeech.mouth(_now);
			}
			_gangsterAnimations[index].draw(view, gangsterFrame(index, position), _cameraX, -_cameraY);
		}
	}
	_backdropAnimation.draw(view, outside ? 0 : 25, _cameraX, -_cameraY);
}

// --- Entering and the scenes -----------------------------------------------------------------

void Scene8200::runCustomEntrySequence() {
	_facing = 5;
	// Coming from 8201 places the hero at the doorway and walks him in. Otherwise, while Vivev is
	// outside and the first talk has not happened, the hero walks up and action 400 starts it.
	if (loadedRoom == 8201) {
		_position = kDoorway;
		_walk.reset(_position, 0);
		updateCamera();
		walkTo(Common::Point(211, 506), 5, true);
	} else if (vivevOutside() && !_story.finale[kGangsterTalkDone]) {
		walkTo(Common::Point(814, 525), 7);
		deferAction(400);
	}
}

void Scene8200::holdScene(uint16 action) {
	holdRoomAnimation(action, kSceneChunk, kSceneFrames, kHeldFrame, true);
}

// Effect 48 plays on frame 27 of the 421 animation.
void Scene8200::handleAnimationFrameHook() {
	if (_animationAction == 421 && _animationIndex == 27)
		_audio.playEffect(48, 100, 0, false);
}

int Scene8200::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	switch (action) {
	case 302:
		stopAmbientSpeech();
		leaveRoom(8223);
		return 1;
	case 303:
		say(vivevOutside() ? 3 : 2, 0, false);
		return 1;
	case 305:
		if (vivevOutside()) {
			say(3, 0, false);
			return 1;
		}
		// The walk to the doorway is skipped when the exit is being skipped or room 8210 is not
		// found, but the room is always left.
		if (!skippingExit() && findDashwickRoom(8210))
			walkTo(kDoorway, 0, true);
		leaveRoom(8210);
		return 1;
	case 315:
		say(20, 0, false);
		// Looking moves item 13 from state 1 to state 2; both states still show the object.
		if (story[kItem13State] == 1)
			story[kItem13State] = 2;
		return 1;
	// 316 leads to 416, which sets state 3 and hands over item 13.
	case 316:
		say(21, 0, false);
		deferAction(416);
		return 1;
	case 416:
		_facing = 4;
		story[kItem13State] = 3;
		pickUp(13, 21, 1, false, 0xFF, 0);
		return 2;
	case 317:
		// Once the scene is marked done (1427), this action only says variant 4.
		if (story[kHouseOutcomeMarks] & kGangsterSceneDone) {
			say(24, 4, false);
			return 1;
		}
		// The chain runs 420 (walk), 421 (frames 0..29), then 1421 to 1426 through held frames,
		// and ends with 1427 and 428.
		_inventory.clearHeldItem();
		say(24, 0, false);
		deferAction(420);
		return 1;
	case 400:
		// The first talk runs 400, then 401 (drive to taunting), 402 (walk), 403 (lines), 404
		// (step aside) and 405.
		say(0, 2, false);
		deferAction(401);
		return 1;
	case 401:
		stopAmbientSpeech();
		_gangsterMode = kToTaunting;
		deferAction(402);
		return 1;
	case 402:
	case 420:
		walkTo(kBeforeGangsters, 0, false, true);
		deferAction((uint16)(action + 1));
		return 1;
	case 403: {
		static const uint8 kSpeakers[] = {1, 2, 0};
		// Speakers cycle 1, 2, 0 from variant 3: variant 3 is the first gangster, 4 the second, 5
		// the hero, and so on up to variant 11, which is the hero.
		for (uint8 variant = 3; variant <= 11; ++variant)
			say(0, variant, false, kSpeakers[(variant - 3) % 3]);
		deferAction(404);
		return 1;
	}
	case 404:
		walkTo(kAside, 4);
		deferAction(405);
		return 1;
	case 405:
		say(0, 12, false);
		story[kGangsterTalkDone] = 1;
		// After the first talk, gangster 0 always owes the answer.
		_gangsters[0].answerPending = 1;
		_gangsters[1].answerPending = 0;
		return 1;
	case 421:
		// Plays frames 0..29 at 80 ms each and stops on the frame that `holdScene` holds.
		beginRoomAnimationRange(421, kSceneChunk, kSceneFrames, 0, kHeldFrame, true, kStepTime);
		return 1;
	case 428:
		say(24, 3, false);
		return 1;
	case 1421:
		say(24, 1, false);
		holdScene(422);
		return 1;
	case 1422:
		stopAmbientSpeech();
		_gangsterMode = kToTaunting;
		holdScene(423);
		return 1;
	case 1423:
		say(kTauntText, 0, false, 1);
		say(kTauntText + 1, 1, false, 2);
		say(kTauntText, 3, false, 1);
		say(kTauntText + 1, 4, false, 2);
		holdScene(424);
		return 1;
	case 1424:
		stopAmbientSpeech();
		_gangsterMode = kToStanding;
		// Fields are set directly instead of through `setGangsterPosition`, so no step sound
		// plays. `kToStanding` then waits until both gangsters stand.
		for (uint g = 0; g < 2; ++g) {
			_gangsters[g].state = kToStand;
			_gangsters[g].position = firstPosition(g, kToStand);
		}
		holdScene(425);
		return 1;
	case 1425:
		say(kTauntText, 5, false, 1);
		say(kTauntText + 1, 5, false, 2);
		say(24, 2, false);
		holdScene(426);
		return 1;
	case 1426:
		_audio.playEffect(49, 100, 0, false);
		// Plays the rest of the chunk, frames 30..49.
		beginRoomAnimationRange(427, kSceneChunk, kSceneFrames, kHeldFrame + 1, kSceneFrames - 1, true, kStepTime);
		return 1;
	case 1427:
		// Setting this mark makes later uses of action 317 say only the remark.
		story[kHouseOutcomeMarks] |= kGangsterSceneDone;
		walkTo(kAside, 4);
		deferAction(428);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
