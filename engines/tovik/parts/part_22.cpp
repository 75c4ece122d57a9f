// Part 22: the church bell, reached by the ladder from part 14.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Plays the bell room. part22 loads its resources and sets the walk bounds, then either restores a
// saved room or plays the climbing entry, and loops until the part code changes. The entry scrolls
// a picture from the animation buffer down out of a composed view, climbs ten ladder steps and
// walks the hero off the ladder. Leaving reverses the climb and the scroll, then switches to part
// 141. Looking at the bell adds an item when object 79 is 1 and inventory byte 64 is still zero.
const RoomDataOffsets PART_22_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 1, 6, 7, 143, 2879, 31, 107, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// The view while climbing: a 320 x 128 picture at the start of the
// animation data slides away below the room in bands of 8 rows.
constexpr int kBand = 8 * kScreenWidth;
// The picture's 128 rows make 16 bands of 8.
constexpr int kScrollSteps = 16;

constexpr int kBellAt = 75 * kScreenWidth + 141;
constexpr int kBellA = 0xA000, kBellB = 0xA41A;
constexpr int kBellW = 35, kBellH = 30;

constexpr int kLadderX = 138, kLadderY = 123;

} // namespace

void TovikEngine::part22() {
	// Code 221 is no entry of its own: it plays as 220.
	if (_currentPart == 221)
		_currentPart = 220;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(3, false);
	_gameState.enableLight = 1;
	loadRoomData(179, 178, 181, 180, 177);
	setVerbPanelColors();
	static const int kAnims[] = {175, 176, 0};
	loadAnimData(kAnims, 0);
	loadActionData(174);
	_roomDataOffsets = PART_22_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(126, 123, 193, 123, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part22ExecuteAction);
	// A restored room skips the climbing entry.
	if (!restoreRoomAfterLoad(true, true))
		part22Enter();
	enterPartLoop();
	// Loops until the part code leaves 220 or a load is pending; the fade-out is skipped when a
	// load is pending.
	while (_currentPart == 220 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part22ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part22ExecuteAction %d", action);
	switch (action) {
	case 101:
		part22LookAtBell();
		break;
	case 102:
		part22Leave();
		break;
	default:
		error("part22ExecuteAction unhandled action %d", action);
	}
}

// Always builds 18 bands (144 rows) in the dialogue save layer. Room bands 16 - s to 17 go on top,
// followed by the first 16 - s bands of the picture. At s 0 only room bands 16 and 17 sit above
// the whole picture; at s 16 the room's first 18 bands fill the view.
void TovikEngine::part22ScrollView(int s) {
	const int roomBands = s + 2, pictureBands = kScrollSteps - s;
	memcpy(_dialogueSaveLayer, _roomLayer + pictureBands * kBand, (size_t)roomBands * kBand);
	memcpy(_dialogueSaveLayer + roomBands * kBand, _animFramesBuffer, (size_t)pictureBands * kBand);
	copyLayerToScreen(_dialogueSaveLayerSurface);
}

// Moves s one band per 16 ticks from first to last, in either direction, waiting every tick.
// Returns false if a wait was interrupted.
bool TovikEngine::part22Scroll(int first, int last) {
	const int dir = last >= first ? 1 : -1;
	for (int s = first;;) {
		const bool due = _gameTicks % 16 == 0;
		if (due)
			part22ScrollView(s);
		if (!wait(-1))
			return false;
		if (due) {
			if (s == last)
				return true;
			s += dir;
		}
	}
}

// The sixth argument grows by 3 per step, from 23 at k 0 to 50 at k 9.
bool TovikEngine::part22ClimbStep(int k, int facing, int frame) {
	placeHeroSized(kLadderX, kLadderY, facing, frame, 30, 23 + 3 * k, 50, 3);
	_walkDataCurrentIndex = 0;
	moveTovik(facing, frame);
	return wait(15);
}

void TovikEngine::part22Enter() {
	part22ScrollView(0);
	_currentAction.verb = 1;
	fadeIn(768);
	if (!part22Scroll(0, kScrollSteps))
		return;
	// Up the ladder towards the viewer, standing at the top.
	static const uint8 kFrames[10] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 0};
	for (int k = 0; k < 10; k++)
		if (!part22ClimbStep(k, 3, kFrames[k]))
			return;
	// Resets the walk list before building the short walk off the ladder, from x 138 to x 150.
	_walkDataLastIndex = 0;
	buildWalkPathSimple(kLadderX, kLadderY, 150, kLadderY);
	runBuiltWalk();
}

void TovikEngine::part22Leave() {
	static const uint8 kFrames[10] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4};
	// The climb runs in reverse, with k from 9 down to 0 and facing 1; the part changes to 141
	// only if both the climb and the scroll back to 0 finish.
	for (int k = 9; k >= 0; k--)
		if (!part22ClimbStep(k, 1, kFrames[9 - k]))
			return;
	if (part22Scroll(kScrollSteps, 0))
		_currentPart = 141;
}

void TovikEngine::part22LookAtBell() {
	if (objectState(79) != 1 || _inventoryInfo.bytes[29 + 35] != 0) {
		tovikSay(201, 2, 854);
		return;
	}
	if (!sayAndWait({{203, 2, 855}}) || !showAndWait(kBellAt, kBellA, kBellW, kBellH, 60) ||
	    !showAndWait(kBellAt, kBellB, kBellW, kBellH, 60) || !showAndWait(kBellAt, kBellA, kBellW, kBellH, 60))
		return;
	addObjectToInventory(29, 64);
	tovikSay(Common::Array<DialogueText>{{205, 1, 856}, {206, 1, 857}});
	objectState(106) = 1;
}

} // namespace Tovik
