// What the college corridor rooms share: their doors, the entry walks and
// the background figures.

#include "college_doors.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Shorthand builders for door sequence steps: F draws a frame block, W waits a number of ticks, S
// plays a sound.
constexpr DoorStep F(int block) {
	return {DoorStep::kFrame, (int16)block};
}
constexpr DoorStep W(int ticks) {
	return {DoorStep::kWait, (int16)ticks};
}
constexpr DoorStep S(int sound) {
	return {DoorStep::kSound, (int16)sound};
}

// The floppy close sequences of parts 24 and 25 show frames 4, 2 and 1.
constexpr int floppy24(int n) {
	// Frame n lies n frames of 31 * 63 = 1953 bytes, the floppy door 24 frame size, past 1469.
	return 1469 + 1953 * n;
}
constexpr int floppy25(int n) {
	// Frame n lies n frames of 30 * 63 = 1890 bytes, the floppy door 25 frame size, past 1532.
	return 1532 + 1890 * n;
}

// One entry per CollegeDoorId in enum order, each CD entry followed by its floppy one. Sequence
// arrays hold 10 steps and the unlisted ones are zero-initialised, which is kEnd, so each sequence
// stops after its last listed step. openBlock is closedBlock plus picW * picH, one picture: for
// the first door 0 + 24 * 54 = 1296, for the floppy locker 8568 + 32 * 56 = 10360. The two locker
// entries have zero walk fields.
const CollegeDoor kDoors[kCollegeDoorCount] = {
    {67, 4, 227, 74, 24, 54, 0, 1296, 221, 74, 30, 54,
     {F(5437), W(100), F(7057), S(13)}, {F(8677), W(100), F(3817), S(14)},
     233, 120, 1, 233, 132, false, 190},
    {67, 31, 170, 58, 29, 60, 0, 1740, 167, 58, 32, 63,
     {F(5496), W(127), F(7512), S(13), W(127)}, {F(5496), S(14), W(127), F(3480), W(127)},
     181, 114, 2, 179, 120, false, 190},
    {68, 2, 65, 71, 33, 55, 0, 1815, 64, 72, 34, 57,
     {F(3630), W(100), F(5568), S(13)}, {F(7506), W(100), F(9444), S(14)},
     68, 116, 1, 76, 128, false, 360},
    {68, 30, 169, 58, 29, 59, 0, 1711, 167, 58, 31, 63,
     {F(3422), W(127), F(5375), W(127), F(7328), S(13), W(127)},
     {F(floppy24(4)), W(127), F(floppy24(2)), S(14), W(127), F(floppy24(1)), W(127)},
     181, 114, 2, 179, 120, false, 360},
    {69, 31, 128, 69, 23, 52, 0, 1196, 121, 68, 31, 56,
     {F(2392), W(100), F(4128), S(13)}, {F(5864), W(100), F(7600), S(14)},
     130, 107, 1, 133, 123, true, 180},
    {69, 31, 169, 58, 29, 59, 0, 1711, 168, 58, 30, 63,
     {F(3422), W(127), F(5312), W(127), F(7202), S(13), W(127)},
     {F(floppy25(4)), W(127), F(floppy25(2)), S(14), W(127), F(floppy25(1)), W(127)},
     181, 114, 2, 180, 120, false, 180},
    {70, 30, 30, 62, 25, 65, 0, 1625, 30, 62, 41, 66,
     {F(8530), W(100), F(11236), S(13)}, {F(13942), W(100), F(16648), S(14)},
     0, 115, 1, 62, 127, true, 160},
    {70, 2, 18, 67, 13, 67, 0, 871, 19, 67, 27, 67,
     {F(3551), W(127), F(5360), S(13), W(127)}, {F(3551), S(14), W(127), F(1742), W(127)},
     0, 128, 1, 37, 131, false, 160},
    {85, 3, 56, 68, 26, 48, 0, 1248, 50, 68, 32, 49,
     {F(4064), W(100), F(5632), S(3)}, {F(4064), S(4), W(100), F(2496)},
     0, 0, 0, 0, 0, false, 0},
    {85, 3, 197, 60, 32, 56, 8568, 10360, 195, 61, 34, 63,
     {F(0), W(91), F(2142), W(91), F(4284), S(13)}, {F(4284), S(14), F(2142), W(91), F(0), W(91)},
     0, 0, 0, 0, 0, false, 0},
    {65, 4, 141, 68, 33, 54, 0xE031, 0xE727, 142, 68, 33, 54,
     {F(0x6F6), W(100), F(0xDEC), S(13)}, {F(0x6F6), S(14), W(100), F(0)},
     119, 108, 1, 165, 126, false, 370},
    {65, 32, 169, 57, 29, 60, 0, 0x6CC, 164, 58, 33, 62,
     {F(0x1596), W(127), F(0x1D94), S(13), W(127)}, {F(0x1596), S(14), W(127), F(0xD98), W(127)},
     181, 114, 2, 176, 119, true, 370},
};

} // namespace

const CollegeDoor &collegeDoor(CollegeDoorId id) {
	// No range check: id must be below kCollegeDoorCount.
	return kDoors[id];
}

void TovikEngine::collegeApplyDoor(int id) {
	const CollegeDoor &d = kDoors[id];
	// Any nonzero object state counts as open.
	const bool open = objectState(d.state) != 0;
	// Copies the open or closed picture into the room layer so later redraws show the door's
	// current state, then sets the door's verb byte in the action table to 7 when open and 6 when
	// closed.
	copyArea(_roomLayer, d.picY * kScreenWidth + d.picX, kScreenWidth,
	         _animFramesBuffer + (open ? d.openBlock : d.closedBlock), d.picW, d.picW, d.picH, false);
	_roomActionTable[d.verbByte] = open ? 7 : 6;
}

bool TovikEngine::collegeDoorSequence(int id, bool open) {
	const CollegeDoor &d = kDoors[id];
	// Steps run in order until a kEnd step or the tenth step; a wait that returns false stops the
	// sequence at once and the call returns false, leaving later frames and sounds unplayed.
	for (const DoorStep &s : open ? d.open : d.close) {
		switch (s.kind) {
		case DoorStep::kEnd:
			return true;
		case DoorStep::kFrame:
			drawAnimRect(d.frameY * kScreenWidth + d.frameX, s.value, d.frameW, d.frameH, false, kAnimBlendCopy);
			break;
		case DoorStep::kWait:
			if (!wait(s.value))
				return false;
			break;
		case DoorStep::kSound:
			playSound(s.value, 1);
			break;
		}
	}
	return true;
}

bool TovikEngine::collegeOpenDoor(int id) {
	const CollegeDoor &d = kDoors[id];
	// Opening an already open door runs action 11 instead and returns false; the state changes
	// only after the whole sequence has played, so an interrupted sequence leaves it unchanged.
	if (objectState(d.state) == 1) {
		partMainExecuteAction(11);
		return false;
	}
	if (!collegeDoorSequence(id, true))
		return false;
	objectState(d.state) = 1;
	collegeApplyDoor(id);
	return true;
}

bool TovikEngine::collegeCloseDoor(int id) {
	const CollegeDoor &d = kDoors[id];
	// The mirror of collegeOpenDoor: closing a closed door runs action 14.
	if (objectState(d.state) == 0) {
		partMainExecuteAction(14);
		return false;
	}
	if (!collegeDoorSequence(id, false))
		return false;
	objectState(d.state) = 0;
	collegeApplyDoor(id);
	return true;
}

void TovikEngine::collegeBuildDoorWalk(int id) {
	const CollegeDoor &d = kDoors[id];
	// The door pixel is given the door's area kind in the area map before the path is built; it is
	// not reset here.
	roomAreaAt(d.doorX, d.doorY) = d.kind;
	retreatWalkDataLastIndex();
	// Routed doors use buildWalkPath, the others buildWalkPathSimple, from the start point to the
	// door pixel.
	if (d.routed)
		buildWalkPath(d.fromX, d.fromY, d.doorX, d.doorY);
	else
		buildWalkPathSimple(d.fromX, d.fromY, d.doorX, d.doorY);
}

void TovikEngine::collegeWalkThroughDoor(int id) {
	const CollegeDoor &d = kDoors[id];
	// Walking through a closed door does nothing.
	if (objectState(d.state) == 0)
		return;
	collegeBuildDoorWalk(id);
	// For part 26's door, CD and floppy, the last waypoint gets frame 0.
	if (id == kDoor26 || id == kDoor26Floppy)
		_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	// The part switches to the door's code, 190 for part 23's door, only if the walk was not
	// interrupted.
	if (!sceneInterrupted())
		_currentPart = d.code;
}

bool TovikEngine::collegeEntryWalk(const CollegeEntry &entry, CollegeWalkRunner run) {
	placeHero(entry.x, entry.y, entry.facing, 0);
	WalkData &w = _walkData[0];
	w.clipStart = entry.clipStart;
	w.clipWidth = entry.clipWidth;
	_walkDataLastIndex = 0;
	_walkDataCurrentIndex = 1;
	// The start pixel carries the entry's area kind only while the path is built and is then set
	// to 0; a kind of 0 leaves the map alone.
	uint8 *area = entry.kind ? &roomAreaAt(entry.x, entry.y) : nullptr;
	if (area)
		*area = entry.kind;
	if (entry.routed)
		buildWalkPath(entry.x, entry.y, entry.toX, entry.toY);
	else
		buildWalkPathSimple(entry.x, entry.y, entry.toX, entry.toY);
	if (area)
		*area = 0;
	// Calls the room's run function on this engine and returns its result.
	return (this->*run)();
}

void TovikEngine::collegeCloseBehind(int id, const DialogueText &remark) {
	// Coming out of the ladies' room while the women are there, the door shuts behind the hero.
	const CollegeDoor &d = kDoors[id];
	// Does nothing while object state 60 is nonzero; otherwise draws the closed picture with
	// kAnimBlendBehindHero, plays sound 14 and marks the door closed before the hero's remark.
	if (objectState(60) != 0)
		return;
	drawAnimRect(d.picY * kScreenWidth + d.picX, d.closedBlock, d.picW, d.picH, false, kAnimBlendBehindHero);
	playSound(14, 1);
	objectState(d.state) = 0;
	collegeApplyDoor(id);
	tovikSay(remark.num, remark.count, remark.sound);
}

void TovikEngine::collegeDrawFigure(int x, int y, int block, int w, int h, bool refreshText) {
	// The cursor is hidden while the figure is drawn, then set back to whatever visibility it had.
	const bool cursor = _cursorVisible;
	_cursorVisible = false;
	drawAnimRect(y * kScreenWidth + x, block, w, h, true, kAnimBlendBehindHeroAndText);
	if (refreshText)
		refreshTextBackground();
	_cursorVisible = cursor;
}

} // namespace Tovik

namespace Tovik {

// Sets up and runs one college room from its CollegeRoom record. Loading comes first, then the
// handler and updater, then the object-state pass with 255, then the panel colours into
// _targetPalette so the fade-in reaches them. On a fresh entry the room is shown, prepared, faded
// in and entered; after a restored save the entry is skipped and the part loop is entered only for
// copyFirst rooms. The loop runs while _currentPart stays within firstCode-lastCode and no load is
// pending.
void TovikEngine::runCollegeRoom(const CollegeRoom &room) {
	if (room.music && !(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = room.light;
	loadRoomData(room.palette, room.image, room.areas, room.mask, room.texts);
	if (room.anims)
		loadAnimData(room.anims, 0);
	loadActionData(room.actionTable);
	_roomDataOffsets = *room.offsets;
	setRoomWalkBounds(room.walkLeft, 0, room.walkRight, 143, -1, -1);
	partMainSetExecuteAction(1, room.handler);
	if (room.updater)
		_updateRoomBackground = room.updater;
	if (room.applyObjectState)
		(this->*room.applyObjectState)(255);
	if (room.copyFirst)
		copyLayerToScreen(_roomLayerSurface);
	if (room.panelColors) {
		setVerbPanelColors();
		setInventoryPanelColors();
	}
	bool enter = true;
	if (!restoreRoomAfterLoad(true, true)) {
		if (!room.copyFirst)
			copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		if (room.prepare)
			(this->*room.prepare)();
		fadeIn(768);
		(this->*room.entry)();
	} else {
		enter = room.copyFirst;
	}
	if (enter)
		enterPartLoop();
	if (room.afterEnter)
		(this->*room.afterEnter)();
	while (_currentPart >= room.firstCode && _currentPart <= room.lastCode && !_loadPending)
		runPartLoop();
	leavePartLoop();
	// 624 bytes fade entries 0-207, so the verb and inventory panel colours from 0xD0 keep their
	// values.
	if (!_loadPending)
		fadeOut(624);
}

} // namespace Tovik

namespace Tovik {

// Says the first entry whose action matches, adding its second line when that line's num is
// nonzero, and returns true; with no match nothing is said and it returns false.
bool TovikEngine::sayListedLine(std::initializer_list<HeroLine> table, int action) {
	for (const HeroLine &l : table) {
		if (l.action != action)
			continue;
		Common::Array<DialogueText> lines(1, l.first);
		if (l.second.num)
			lines.push_back(l.second);
		tovikSay(lines);
		return true;
	}
	return false;
}

} // namespace Tovik
