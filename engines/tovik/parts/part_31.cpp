// Part 31: the upper corridor, with Johnny and the locked door of the
// astronomy laboratory.

#include <cstring>

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

// Runs the upper corridor through the shared runCollegeRoom driver, with one CollegeRoom table per
// edition naming its data and handlers. Both editions share their routines through a floppy flag
// that indexes kLabDoors, which holds the edition's numbers for the laboratory door and the stair
// foot. Object 73 records whether the door is open. part31ApplyDoor repaints the open door and
// switches its verb entry by that state, and opening the door with the keys sets it. Arrivals and
// departures exchange part numbers with the staircase hall (301, 312) and the observatory (320,
// 311). On the CD edition part31UpdateBackground turns Johnny's head after the hero.
const RoomDataOffsets PART_31_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 79, 96, 103, 351, 3367, 247, 323, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_31_FLOPPY_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 32, 43, 47, 237, 3183, 131, 207, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Object state index of the laboratory door: 0 locked, 1 open.
constexpr int kLabDoorState = 73;

/** The laboratory door of each edition: its open picture, its frames and the foot of the stairs. */
struct LabDoor {
	// Index into _roomActionTable that gets 6 while the door is locked and 7 once it is open.
	int verbByte;
	// Where the open-door picture goes on the room layer; openBlock is its offset in
	// _animFramesBuffer.
	int picX, picY, picW, picH, openBlock;
	// Rectangle that the working, tried and opening frames are drawn into.
	int frameX, frameY, frameW, frameH;
	int work[2];   // the hero working the door, drawn alternately
	int tried;     // the hero after trying the locked door
	int ticks;     // after each working frame
	int rattles;   // working frames of each kind when the locked door is tried
	int keyTurns;  // ... and when the keys open it
	int opening[3]; // the opening frames (-1: none)
	// Ticks waited after opening frames 0 and 1, used only when another frame follows.
	int openingWaits[2];
	// The foot of the stairs down, where part30Stairs places the hero.
	int stairX, stairY;
};

// Row 0 serves the CD edition and row 1 the floppy, as both are indexed by the bool floppy.
const LabDoor kLabDoors[2] = {
    {74, 96, 63, 26, 53, 1378, 90, 63, 32, 58, {8324, 10180}, 12036, 30, 4, 3, {2756, 4612, 6468}, {30, 10}, 166, 113},
    {30, 118, 52, 27, 58, 0, 114, 52, 32, 62, {3550, 5534}, 1566, 31, 3, 4, {7518, 9502, -1}, {31, 0}, 190, 107},
};

// Johnny's frame rectangle; 31 × 43 = 1333 bytes, the stride between his frames.
constexpr int kJohnnyX = 288, kJohnnyY = 88, kJohnnyW = 31, kJohnnyH = 43;

} // namespace

void TovikEngine::part31() {
	static const int kAnims[] = {25, 26, 27, 0};
	static const CollegeRoom kRoom = {true, 2, 30, 29, 32, 31, 28, kAnims, 24, &PART_31_ROOM_DATA_OFFSETS, 0, 319,
	                                  &TovikEngine::part31ExecuteAction, &TovikEngine::part31UpdateBackground,
	                                  &TovikEngine::part31ApplyObjectState, false, 310, 313,
	                                  &TovikEngine::part31Enter, &TovikEngine::part31Prepare};
	runCollegeRoom(kRoom);
}

void TovikEngine::part31Floppy() {
	static const int kAnims[] = {1273, 1274, 0};
	// The floppy table passes nullptr for the background updater, so Johnny is animated only on
	// CD.
	static const CollegeRoom kRoom = {false, 2, 30, 29, 32, 31, 28, kAnims, 24, &PART_31_FLOPPY_ROOM_DATA_OFFSETS, 0,
	                                  248, &TovikEngine::part31FloppyExecuteAction, nullptr,
	                                  &TovikEngine::part31FloppyApplyObjectState, true, 310, 313,
	                                  &TovikEngine::part31FloppyEnter, &TovikEngine::part31FloppyPrepare};
	runCollegeRoom(kRoom);
}

void TovikEngine::part31Prepare() {
	// Starts Johnny at pose 4, the pose part31UpdateBackground rests in and fidgets from.
	_gameState.roomAnimState = 4;
	part31DrawJohnnyFrame(4);
}

void TovikEngine::part31FloppyPrepare() {
	_gameState.roomAnimState = 1;
}

void TovikEngine::part31ApplyObjectState(int) {
	part31ApplyDoor(false);
}

void TovikEngine::part31FloppyApplyObjectState(int object) {
	// The room is being built: the floppy room's palette lacks the hero's colours.
	if (object == 255)
		memcpy(_targetPalette + 192 * 3, _tovikColors, sizeof(_tovikColors));
	part31ApplyDoor(true);
}

void TovikEngine::part31ApplyDoor(bool floppy) {
	const LabDoor &d = kLabDoors[floppy];
	const bool open = objectState(kLabDoorState) != 0;
	// With the door locked nothing is drawn; only the verb entry is set to 6.
	if (open)
		copyArea(_roomLayer, d.picY * kScreenWidth + d.picX, kScreenWidth, _animFramesBuffer + d.openBlock, d.picW,
		         d.picW, d.picH, false);
	_roomActionTable[d.verbByte] = open ? 7 : 6;
}

void TovikEngine::part31Enter() {
	switch (_currentPart) {
	case 310:
		// Part 310 enters from the left edge, 311 returns from the observatory, 312 climbs from
		// the staircase hall, and any other part enters from the right edge.
		collegeEntryWalk({0, 137, 2, 15, 15, 30, 137, true, 0});
		break;
	case 311:
		part31EnterFromAstronomyLab();
		break;
	case 312:
		part31EnterFromDownstairs();
		break;
	default:
		collegeEntryWalk({319, 138, 4, 1, 15, 289, 138, true, 0});
		break;
	}
}

void TovikEngine::part31FloppyEnter() {
	switch (_currentPart) {
	case 310:
		collegeEntryWalk({0, 134, 2, 15, 15, 30, 134, true, 0});
		break;
	case 311:
		collegeEntryWalk({135, 75, 3, 1, 30, 127, 118, true, 2});
		break;
	case 312:
		part31FloppyEnterFromDownstairs();
		break;
	default:
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, true, 0});
		break;
	}
}

void TovikEngine::part31ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part31ExecuteAction %d", action);
	// The CD edition handles 101 to 116 and the floppy only 101 to 110, so the listed lines for
	// 111 and above carry fixed sound numbers without sp.
	if (action < 101 || action > 116)
		error("part31ExecuteAction unhandled action %d", action);
	part31Action(action, false);
}

void TovikEngine::part31FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part31FloppyExecuteAction %d", action);
	if (action < 101 || action > 110)
		error("part31FloppyExecuteAction unhandled action %d", action);
	part31Action(action, true);
}

void TovikEngine::part31Action(int action, bool floppy) {
	const int sp = floppy ? 0 : 1;
	// An action found in this table only speaks its one or two lines and returns.
	if (sayListedLine({{105, {201, 1, sp * 881}, {}},
	                   {107, {203, 1, sp * 883}, {}},
	                   {109, {204, 1, sp * 884}, {}},
	                   {111, {206, 2, 886}, {}},
	                   {112, {208, 1, 887}, {209, 2, 888}},
	                   {114, {214, 1, 892}, {215, 1, 893}},
	                   {115, {220, 3, 895}, {}},
	                   {116, {218, 2, 894}, {}}},
	                  action))
		return;
	// Read once before the switch; actions 103 and 104 answer differently once the door is open.
	const bool open = objectState(kLabDoorState) != 0;
	switch (action) {
	case 101:
		_currentPart = 251;
		break;
	case 102:
		if (floppy)
			part31FloppyEnterAstronomyLab();
		else
			part31EnterAstronomyLab();
		break;
	case 103:
		// For an open door, 103 passes to the generic action 11; a locked door is rattled.
		if (open)
			partMainExecuteAction(11);
		else
			part31TryLockedDoor(floppy);
		break;
	case 104:
		if (open)
			tovikSay(205, 1, sp * 885);
		else
			partMainExecuteAction(14);
		break;
	case 106:
		part31Descend(floppy);
		break;
	case 108:
		// Leaves for part 200 on floppy and 240 on CD.
		_currentPart = floppy ? 200 : 240;
		break;
	case 110:
		if (floppy)
			part31FloppyUseKeysWithDoor();
		else
			part31UseKeysWithDoor();
		break;
	case 113:
		tovikSay(Common::Array<DialogueText>{{211, 1, 889}, {212, 1, 890}, {213, 1, 891}});
		break;
	default:
		break;
	}
}

void TovikEngine::part31DrawDoorFrame(bool floppy, int block) {
	const LabDoor &d = kLabDoors[floppy];
	drawAnimRect(d.frameY * kScreenWidth + d.frameX, block, d.frameW, d.frameH, false, kAnimBlendCopy);
}

// Draws 2 × times frames alternating work[0] and work[1], waiting ticks after each; trying the
// locked CD door gives 8 frames of 30 ticks. Returns false when a wait fails.
bool TovikEngine::part31WorkDoor(bool floppy, int times) {
	const LabDoor &d = kLabDoors[floppy];
	for (int i = 0; i < 2 * times; i++) {
		part31DrawDoorFrame(floppy, d.work[i % 2]);
		if (!wait(d.ticks))
			return false;
	}
	return true;
}

void TovikEngine::part31TryLockedDoor(bool floppy) {
	const LabDoor &d = kLabDoors[floppy];
	if (!floppy)
		playSound(49, 1);
	if (!part31WorkDoor(floppy, d.rattles))
		return;
	part31DrawDoorFrame(floppy, d.tried);
	tovikSay(202, 1, floppy ? 0 : 882);
}

void TovikEngine::part31UseKeysWithDoor() {
	part31OpenLabDoor(false);
}

void TovikEngine::part31FloppyUseKeysWithDoor() {
	part31OpenLabDoor(true);
}

// An already open door falls back to the generic action 11.
void TovikEngine::part31OpenLabDoor(bool floppy) {
	if (objectState(kLabDoorState) == 1) {
		partMainExecuteAction(11);
		return;
	}
	const LabDoor &d = kLabDoors[floppy];
	if (!part31WorkDoor(floppy, d.keyTurns))
		return;
	// Stops at the first -1 and waits only between frames: the CD door shows three frames with 30
	// and 10 ticks between, the floppy two frames with 31 between.
	for (int i = 0; i < 3 && d.opening[i] >= 0; i++) {
		part31DrawDoorFrame(floppy, d.opening[i]);
		if (i < 2 && d.opening[i + 1] >= 0 && !wait(d.openingWaits[i]))
			return;
	}
	playSound(13, 1);
	// Set only after the whole animation, so an interrupted wait leaves the door locked and the
	// keys can be tried again.
	objectState(kLabDoorState) = 1;
	part31ApplyDoor(floppy);
}

// Starts the built path from index 1 and blocks until the move ends; true means the scene went on
// uninterrupted.
bool TovikEngine::part31Walk() {
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	return !sceneInterrupted();
}

// Does nothing while the door is locked.
void TovikEngine::part31EnterAstronomyLab() {
	if (objectState(kLabDoorState) == 0)
		return;
	roomAreaAt(112, 105) = 2;
	retreatWalkDataLastIndex();
	buildWalkPath(102, 120, 112, 105);
	if (!part31Walk())
		return;
	roomAreaAt(47, 63) = 2;
	retreatWalkDataLastIndex();
	buildWalkPath(112, 105, 47, 63);
	// Into the doorway facing left.
	for (int i = 1; i <= MIN<int>(_walkDataLastIndex, kMaxWalkIndex); i++)
		_walkData[i].facing = 4;
	// Reaching the doorway switches to part 320, the observatory.
	if (part31Walk())
		_currentPart = 320;
}

void TovikEngine::part31FloppyEnterAstronomyLab() {
	if (objectState(kLabDoorState) == 0)
		return;
	roomAreaAt(135, 75) = 2;
	retreatWalkDataLastIndex();
	buildWalkPath(127, 113, 135, 75);
	if (part31Walk())
		_currentPart = 320;
}

void TovikEngine::part31EnterFromAstronomyLab() {
	placeHero(47, 63, 2, 0);
	_walkDataLastIndex = 0;
	// References keep both cells, so they can be opened together for building the paths and closed
	// together after the second path is built.
	uint8 &doorway = roomAreaAt(47, 63);
	uint8 &inside = roomAreaAt(112, 105);
	doorway = inside = 2;
	buildWalkPath(47, 63, 112, 105);
	const int last = MIN<int>(_walkDataLastIndex, kMaxWalkIndex);
	for (int i = 1; i <= last; i++)
		_walkData[i].facing = 2;
	if (!runBuiltWalk())
		return;
	retreatWalkDataLastIndex();
	buildWalkPath(112, 105, 102, 125);
	doorway = inside = 0;
	runBuiltWalk();
}

void TovikEngine::part31Descend(bool floppy) {
	const LabDoor &d = kLabDoors[floppy];
	retreatWalkDataLastIndex();
	roomAreaAt(d.stairX, d.stairY) = 2;
	// The walk starts 7 rows below the stair foot on CD and 6 on floppy and ends on it; the
	// descent then hands over to part 301, where the staircase hall walks the hero in from
	// upstairs.
	buildWalkPath(d.stairX, d.stairY + (floppy ? 6 : 7), d.stairX, d.stairY);
	if (!part31Walk())
		return;
	_walkFrame = 1;
	if (part30Stairs(d.stairX, d.stairY, 1, 3, true))
		_currentPart = 301;
}

void TovikEngine::part31GoDownstairs() {
	part31Descend(false);
}

void TovikEngine::part31FloppyGoDownstairs() {
	part31Descend(true);
}

void TovikEngine::part31Ascend(bool floppy) {
	const LabDoor &d = kLabDoors[floppy];
	_tovikTalkFacing = 3;
	_walkFrame = 2;
	// Climbs from the stair foot facing 3, then walks to (140, 123) on CD or (190, 125) on floppy,
	// with the stair cell opened only while the path is built.
	if (!part30Stairs(d.stairX, d.stairY, 3, 3, false))
		return;
	_walkDataLastIndex = 0;
	uint8 &area = roomAreaAt(d.stairX, d.stairY);
	area = 2;
	buildWalkPath(d.stairX, d.stairY, floppy ? 190 : 140, floppy ? 125 : 123);
	area = 0;
	runBuiltWalk();
}

void TovikEngine::part31EnterFromDownstairs() {
	part31Ascend(false);
}

void TovikEngine::part31FloppyEnterFromDownstairs() {
	part31Ascend(true);
}

void TovikEngine::part31DrawJohnnyFrame(int frame) {
	// Frames outside 1 to 5 are ignored; frame n starts at 12559 + 1333n, so frame 1 at 13892 and
	// frame 5 at 19224.
	if (frame < 1 || frame > 5)
		return;
	collegeDrawFigure(kJohnnyX, kJohnnyY, 12559 + 1333 * frame, kJohnnyW, kJohnnyH, false);
}

void TovikEngine::part31UpdateBackground() {
	// Johnny turns his head after the hero: towards him when he comes near,
	// a fidget now and then while he stands in the left half.
	const int index = _gameState.walkInProgress ? _walkDataCurrentIndex - 1 : _walkDataLastIndex - 1;
	const WalkData &w = _walkData[CLIP<int>(index, 0, kMaxWalkIndex)];
	uint8 &pose = _gameState.roomAnimState;
	auto show = [&](int frame) {
		pose = (uint8)frame;
		part31DrawJohnnyFrame(frame);
	};
	// Three zones by x. Below 160, Johnny reacts only on ticks divisible by 8. From 160 to 250 he
	// alternates poses 1 and 2 at ticks 0 and 32. Beyond 250 he alternates them at ticks 0, 16, 32
	// and 48.
	if (w.x < 160) {
		if (_gameTicks % 8 != 0)
			return;
		// While the hero faces 2, Johnny steps one pose towards 2: 4 or 5 go to 3, and 1 or 3 go
		// to 2.
		if (w.facing == 2) {
			if (pose == 4 || pose == 5)
				show(3);
			else if (pose == 1 || pose == 3)
				show(2);
			return;
		}
		// A walking hero facing any other way leaves the pose unchanged.
		if (_gameState.walkInProgress)
			return;
		switch (pose) {
		case 1:
		case 2:
			show(3);
			break;
		case 3:
			show(4);
			break;
		case 4:
			// A 1-in-30 chance per check, as getRandomNumber(29) gives 0 to 29; counter[4] then
			// times the fidget.
			if (_rnd.getRandomNumber(29) == 0) {
				show(5);
				_gameState.counter[4] = 0;
			}
			break;
		case 5:
			// Counts checks from 0 up to 20, so pose 5 lasts 21 checks before returning to 4.
			if (_gameState.counter[4] == 20)
				show(4);
			else
				_gameState.counter[4]++;
			break;
		default:
			break;
		}
	} else if (w.x <= 250) {
		if (_gameTicks == 0 || _gameTicks == 32)
			show(pose == 2 ? 1 : 2);
	} else if (_gameTicks == 0 || _gameTicks == 16 || _gameTicks == 32 || _gameTicks == 48) {
		show(pose == 1 ? 2 : 1);
	}
}

} // namespace Tovik
