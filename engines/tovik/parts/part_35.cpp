// Part 35: the other side of the old lady's place, with the stairs up to the
// destinations and the scroll back to part 34.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs the room to the right of the old lady's place. It builds the scroll strip from part 34's
// room, with the lady drawn in while she is there. It handles a stair descent on entry, a stair
// climb to part 40, and the scroll back to part 34. Part code 350 is a normal entry and 351 an
// arrival by scroll. Both keep the loop running, and only 350 walks the hero down the stairs.
const RoomDataOffsets PART_35_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 5, 18, 23, 233, 3179, 127, 203, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

const ActionRemark kRemarks[] = {{103, {203, 1, 612}}, {104, {204, 1, 613}}, {105, {205, 1, 614}}};

constexpr int kStairSpot = 33 * kScreenWidth + 319;

} // namespace

void TovikEngine::part35ApplyObjectState() {
	_roomObjectAreas[7].object = objectState(83) ? 2 : 1;
}

void TovikEngine::part35() {
	const int code = _currentPart;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadActionData(335);
	// Part 34's left half, with the old lady while she sits there, is the
	// strip the scroll back brings in.
	part34ReloadRoom();
	// She is drawn before the strip is copied, so the strip matches what part 34 shows.
	if (objectState(81) == 0 && objectState(74) == 1)
		part34And35DrawOldLadyFrame(_roomLayer, 1);
	copyArea(_animFramesBuffer, 0, 160, _roomLayer, kScreenWidth, 160, kRoomHeight, false);
	loadRoomData(935, 934, 937, 936, 933);
	static const int kAnims[] = {990, 0};
	loadAnimData(kAnims, 23040);
	setVerbPanelColors();
	setInventoryPanelColors();
	partMainSetExecuteAction(1, &TovikEngine::part35ExecuteAction);
	_updateRoomBackground = &TovikEngine::part34And35UpdateAmbientSound;
	_roomDataOffsets = PART_35_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 281, 143, -1, -1);
	part35ApplyObjectState();
	// An arrival by scroll already shows this view, so it gets no fade-in.
	if (code != 351 && !_loadPending) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
	}
	if (!restoreRoomAfterLoad(true, true)) {
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		if (code == 350) {
			// Down the stairs from the top right corner.
			placeHero(319, 33, 3, 1);
			WalkData &start = _walkData[0];
			start.clipWidth = 10;
			start.scaledHeight = 34;
			start.scale = 34;
			// walkPlacedHero opens the stair area only while the path is built. The hero then
			// walks from the top right corner down to (242,111).
			walkPlacedHero(242, 111, false, &_roomObjectAreas[_roomMaskLayer[kStairSpot]].area);
		}
	}
	enterPartLoop();
	while ((_currentPart == 350 || _currentPart == 351) && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (_loadPending)
		return;
	if (_currentPart == 255)
		fadeOut(768);
	else if (_currentPart != 340)
		fadeOut(624);
}

void TovikEngine::part35ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part35ExecuteAction %d", action);
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 101:
		tovikSay(201, 2, 611);
		objectState(83) = 1;
		_roomObjectAreas[7].object = 2;
		break;
	case 102:
		if (_inventoryInfo.bytes[27 + 35]) {
			tovikSay(206, 1, 615);
			break;
		}
		part34And35PickUpAnimation(51 * kScreenWidth + 19, 23040);
		if (sceneInterrupted())
			break;
		addObjectToInventory(27, 27 + 35);
		part35ApplyObjectState();
		break;
	case 106: {
		retreatWalkDataLastIndex();
		uint8 &stairs = _roomObjectAreas[_roomMaskLayer[kStairSpot]].area;
		// The stair area is opened only while the path to the top corner is built, then closed
		// again so ordinary walks cannot route over the stairs.
		stairs = 1;
		buildWalkPath(242, 111, 319, 33);
		stairs = 0;
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		waitForTovikMove(nullptr, false, false, -1);
		// The part changes to 40 only if the climb was not interrupted.
		if (!sceneInterrupted())
			_currentPart = 40;
		break;
	}
	case 107:
		part35ScrollLeft();
		break;
	default:
		warning("part35ExecuteAction unhandled action %d", action);
		break;
	}
}

void TovikEngine::part35ScrollLeft() {
	const ScrollSpec spec = {0, 0, 183, false, 20, 4, 160, 0, -175, -75};
	int x = 0, y = 0;
	const bool finished = runScroll(spec, x, y);
	_walkFrame = 0;
	if (!finished)
		return;
	// Unlike the scroll right in part 34, the hero keeps the reported x, and part 340 is entered
	// without a fade.
	placeHero(x, 124, 4, 0);
	_currentPart = 340;
}

} // namespace Tovik
