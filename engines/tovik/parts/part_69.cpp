// Part 69: the fireflies, and catching them in the vase.

#include "audio/mixer.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the firefly room, where the hero can catch the fireflies in the vase. firefliesStep
// advances a small state machine over FirefliesState. part69AnimateFireflies runs it on a 16-tick
// schedule: it copies object states 99 and 100 in and out, draws the resulting swarm and
// second-strip frames from their banks, and decides which room areas name the swarm and the spots.
// Object state 97 marks the swarm as caught. Once it is set, the animation stops and
// part69CaughtPatches rewrites the room areas. part69UseVaseWithFireflies either just waits and
// lowers the vase, or, when object state 7 is nonzero, plays the catch and sets states 97 and 7.
const RoomDataOffsets PART_69_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 76, 87, 91, 283, 3159, 175, 251, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// The banks: base and frame-table offset from the base.
constexpr int kSwarmBase = 0, kSwarmTable = 45368;
constexpr int kSecondBase = 45568, kSecondTable = 3002;
constexpr int kCatchBase = 48698, kCatchTable = 1023;
constexpr int kHeroBase = 49765, kHeroTable = 6044;
constexpr int kHoldVase = 55839;
// Screen offset of row 69, column 148. The hold-vase picture is drawn there 27 pixels wide and 49
// rows high.
constexpr int kHoldVaseSpot = 69 * kScreenWidth + 148;

/** Room area records of the swarm and of the spots, by place 1-3. */
constexpr int kSwarmRecords[3] = {1, 52, 16};
// Index i serves place i + 1. Swarm records get object 3 or 0, and spot records get object 4 or 5.
constexpr int kSpotRecords[3] = {2, 72, 45};

// firstGlow and last bound the swarm frames of a place, and next is where a flying state lands.
// secondFirst and secondLast bound the second strip's frames at a settled place.
struct Place {
	int firstGlow, last, next, secondFirst, secondLast;
};
// By object state 99: 1-3 settled at a place, 4-6 flying to the next one.
constexpr Place kPlaces[7] = {{0, 0, 0, 0, 0},     {71, 80, 0, 41, 64}, {1, 20, 0, 1, 20}, {41, 50, 0, 21, 40},
                              {0, 100, 2, 0, 0},   {0, 40, 3, 0, 0},    {0, 70, 1, 0, 0}};

const ActionRemark kRemarks[] = {{102, {201, 2, 1084}}, {104, {206, 2, 1087}}, {105, {208, 2, 1088}},
                                 {106, {210, 1, 1089}}, {108, {215, 2, 1092}}};

} // namespace

// Place 1-3 loops its glow from firstGlow to last, and each completed loop adds to cycles. On the
// fifth loop the second strip plays at that place, and when it finishes the place turns into
// flying state place + 3. A flying state keeps counting frames up to its last and then lands on
// next. Example: place 2 at frame 15 when the strip ends becomes place 5, counts 16 to 40, then
// settles at place 3 with frame 41.
void firefliesStep(FirefliesState &s) {
	uint8 &place = s.place, &second = s.secondPlace;
	if (place < 1 || place > 6)
		place = 1;
	if (second > 3)
		second = 0;
	// While flying, second becomes 0, so secondFrame resets to 0 and no strip plays.
	if (s.cycles == 5) {
		second = place <= 3 ? place : 0;
		s.cycles = 0;
		s.secondFrame = kPlaces[second].secondFirst;
	}
	s.drawnSecond = 0;
	if (second != 0) {
		s.drawnSecond = s.secondFrame;
		// The last strip frame is still drawn on this step; the strip only ends after it.
		if (s.secondFrame >= kPlaces[second].secondLast) {
			second = 0;
			if (place <= 3)
				place = (uint8)(place + 3);
		} else {
			s.secondFrame++;
		}
	}
	s.drawnFrame = s.frame;
	// The frame == last test comes before the >= 100 test, so place 4 reaching frame 100 lands
	// normally; the warning branch only sees frames above 100 or stray values.
	if (s.frame == kPlaces[place].last) {
		if (place > 3)
			place = (uint8)kPlaces[place].next;
		s.frame = kPlaces[place].firstGlow;
		s.cycles++;
	} else if (s.frame >= 100) {
		// A frame outside the strip: start the place's glow again.
		warning("Fireflies frame %d lies outside the strip", s.frame);
		s.frame = kPlaces[place <= 3 ? place : kPlaces[place].next].firstGlow;
	} else {
		s.frame++;
	}
}

// Sets up the room, registers the action and background handlers, and runs the part loop while the
// current part stays 690. Entering by a new walk brings the hero in from the right edge while the
// fireflies keep animating.
void TovikEngine::part69() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	_gameState.enableLight = 2;
	loadActionData(1138);
	loadRoomData(1142, 1141, 1144, 1143, 1140);
	// Hero colours go into palette entries from 0xC0 on.
	memcpy(_targetPalette + 0xC0 * 3, _tovikColors, sizeof(_tovikColors));
	setVerbPanelColors();
	static const int kAnims[] = {1139, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_69_ROOM_DATA_OFFSETS;
	setRoomClickFix(130, 166, -1, false, 130);
	partMainSetExecuteAction(1, &TovikEngine::part69ExecuteAction);
	_updateRoomBackground = &TovikEngine::part69UpdateBackground;
	// The caught patches only change room areas and action bytes, so they must run before play
	// starts; the swarm pictures are drawn only while state 97 is 0.
	if (objectState(97) == 1)
		part69CaughtPatches();
	copyLayerToScreen(_roomLayerSurface);
	if (objectState(97) == 0) {
		part69DrawBank(kSwarmBase, kSwarmTable, 71);
		part69DrawBank(kSecondBase, kSecondTable, 40);
	}
	// Frame 71 is place 1's firstGlow, matching object state 99 set to 1.
	_fireflies = FirefliesState{};
	_fireflies.frame = 71;
	objectState(99) = 1;
	objectState(100) = 0;
	darkenPalette(_targetPalette, 1, 175, 10);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		placeHero(319, 130, 4, 0);
		_walkData[0].clipWidth = 15;
		walkPlacedHero(259, 130, false, nullptr, 1, &TovikEngine::part69AnimateFireflies);
	}
	enterPartLoop();
	while (_currentPart == 690 && !_loadPending)
		runPartLoop();
	// Copies 624 bytes, that is 208 RGB colours, so the fade-out starts from the colours now
	// shown.
	memcpy(_targetPalette, _currentPalette, 624);
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

// Turns a bank's base and frame-table offset into the two positions drawBankFrame takes: one
// before the base, and the table's absolute offset.
void TovikEngine::part69DrawBank(int base, int table, int frame) {
	drawBankFrame(base - 1, base + table, frame);
}

// For all three places, the swarm areas lose their object and the spots get object 5. Action bytes
// 72 to 77 that hold 1 are cleared, and any other values stay.
void TovikEngine::part69CaughtPatches() {
	for (int i = 0; i < 3; i++) {
		_roomObjectAreas[kSwarmRecords[i]].object = 0;
		_roomObjectAreas[kSpotRecords[i]].object = 5;
	}
	for (int b = 72; b <= 77; b++)
		if (_roomActionTable[b] == 1)
			_roomActionTable[b] = 0;
}

void TovikEngine::part69AnimateFireflies() {
	// Steps only when _gameTicks is 8 modulo 16, for example at 8, 24 and 40, and never once the
	// swarm is caught.
	if ((_gameTicks + 8) % 16 != 0 || objectState(97) != 0)
		return;
	_fireflies.place = objectState(99);
	_fireflies.secondPlace = objectState(100);
	firefliesStep(_fireflies);
	objectState(99) = _fireflies.place;
	objectState(100) = _fireflies.secondPlace;
	if (_fireflies.drawnSecond)
		part69DrawBank(kSecondBase, kSecondTable, _fireflies.drawnSecond);
	part69DrawBank(kSwarmBase, kSwarmTable, _fireflies.drawnFrame);
	const int s = _fireflies.place;
	for (int i = 0; i < 3; i++)
		_roomObjectAreas[kSwarmRecords[i]].object = s == i + 1 ? 3 : 0;
	// c is the place the swarm sits at, or the place a flying state is heading to. Example: state
	// 5 gives kPlaces[5].next, which is 3.
	const int c = s <= 3 ? s : kPlaces[s].next;
	for (int i = 0; i < 3; i++) {
		// A spot offers object 4 only when no second strip is playing, the swarm is at or heading
		// to it, and action 103 has set object state 98.
		const bool looked = _fireflies.secondPlace == 0 && c == i + 1 && objectState(98) == 1;
		_roomObjectAreas[kSpotRecords[i]].object = looked ? 4 : 5;
	}
}

// Shared remarks are tried first. Action 101 leaves to part 721, 103 speaks and sets object state
// 98, and 107 uses the vase; any other action is an error.
void TovikEngine::part69ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part69ExecuteAction %d", action);
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 101:
		_currentPart = 721;
		break;
	case 103:
		tovikSay(Common::Array<DialogueText>{{203, 2, 1085}, {205, 1, 1086}});
		objectState(98) = 1;
		break;
	case 107:
		part69UseVaseWithFireflies();
		break;
	default:
		error("part69ExecuteAction unhandled action %d", action);
	}
}

// Draws hero frames 14 and 15, 46 ticks apart. Returns false as soon as a wait fails, leaving the
// remark unsaid.
bool TovikEngine::part69LowerVase() {
	for (int k = 14; k <= 15; k++) {
		part69DrawBank(kHeroBase, kHeroTable, k);
		if (!wait(46))
			return false;
	}
	return true;
}

// One animation step and one timer wait. Returns false when the scene was interrupted.
bool TovikEngine::part69FireflyFrame() {
	part69AnimateFireflies();
	waitForTimer(-1, true, 0);
	return !sceneInterrupted();
}

// With object state 7 at 0, the vase is held for 125 firefly steps, lowered, and a remark is
// spoken, with nothing caught. Otherwise the catch waits for the swarm to settle at place 3 with
// no second strip.
void TovikEngine::part69UseVaseWithFireflies() {
	drawAnimRect(kHoldVaseSpot, kHoldVase, 27, 49, false, kAnimBlendCopy);
	if (objectState(7) == 0) {
		for (int i = 0; i < 125; i++)
			if (!part69FireflyFrame())
				return;
		if (part69LowerVase())
			tovikSay(211, 2, 1090);
		return;
	}
	// Wait until the swarm glows at the third place; a swarm that is gone
	// (a game loaded meanwhile) ends the wait with the load.
	while (!(objectState(99) == 3 && objectState(100) == 0))
		if (objectState(97) != 0 || !part69FireflyFrame())
			return;
	int n = 1;
	// Each 16-tick step draws the swarm frame and wraps it within 41 to 50, with any frame outside
	// that range jumping to 41. It also draws catch frame n, which stops rising at 22. The loop
	// ends on the first step after n reaches 22 where the swarm frame has wrapped to 41.
	while (n != 22 || _fireflies.frame != 41) {
		if ((_gameTicks + 8) % 16 == 0) {
			part69DrawBank(kSwarmBase, kSwarmTable, _fireflies.frame);
			_fireflies.frame = _fireflies.frame == 50 || _fireflies.frame < 41 || _fireflies.frame > 50
			                       ? 41
			                       : _fireflies.frame + 1;
			part69DrawBank(kCatchBase, kCatchTable, n);
			if (n <= 21)
				n++;
		}
		if (!wait(-1))
			return;
	}
	// k only advances on the 16-tick steps, so the 13 hero frames are spaced 16 ticks apart.
	for (int k = 1; k <= 13;) {
		if ((_gameTicks + 8) % 16 == 0)
			part69DrawBank(kHeroBase, kHeroTable, k++);
		if (!wait(-1))
			return;
	}
	_fireflies.frame = 14;
	if (!wait(255))
		return;
	// Setting 97 stops part69AnimateFireflies before the remaining waits run.
	objectState(97) = 1;
	objectState(7) = 2;
	partMainUpdateObjectState(7);
	drawInventory(_inventoryInfo.firstVisible(), 0);
	playSound(63, 1);
	// Sound 51 waits until sound 63 has stopped playing, or the scene is interrupted.
	while (_mixer && _mixer->isSoundHandleActive(_sfxHandle) && !sceneInterrupted())
		waitForTimer(1, true, 0);
	if (sceneInterrupted())
		return;
	playSound(51, 1);
	part69CaughtPatches();
	if (part69LowerVase())
		tovikSay(213, 2, 1091);
}

void TovikEngine::part69UpdateBackground() {
	// Only on tick 0, with a 1 in 15 chance and no speech playing, one of sounds 36 to 38 plays.
	if (_gameTicks == 0 && _rnd.getRandomNumber(14) == 0 && !isDialogueSpeechPlaying())
		playSound(36 + (int)_rnd.getRandomNumber(2), 1);
	part69AnimateFireflies();
}

} // namespace Tovik
