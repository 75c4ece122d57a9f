// Part 13: inside the church, with the steps and the platform.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs the church interior, where the hero is posed frame by frame on the steps and the platform
// instead of walking a built path. part13Pose places the hero for one frame with a fixed clip and
// scale and then waits. part13NextWalkFrame supplies the cycling frame kept in _walkFrame, and
// part13Steps and part13GoToPlatform string these poses together. Part 130 climbs the steps on
// entry and 131 walks in from the right edge. Action 104 climbs down to part 121 and action 105
// moves to part 140.
const RoomDataOffsets PART_13_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 31, 40, 43, 215, 3091, 107, 183, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

// Returns the current frame and advances _walkFrame in a cycle: 6 frames for facings 1 and 3,
// otherwise 8. For facing 1 at 6 it returns 6 and resets to 1; for facing 2 at 6 it returns 6 and
// moves to 7.
int TovikEngine::part13NextWalkFrame(int facing) {
	// Walking away or towards the viewer has six frames, sideways eight.
	const int frame = _walkFrame;
	const int last = facing == 1 || facing == 3 ? 6 : 8;
	_walkFrame = (uint8)(frame >= last ? 1 : frame + 1);
	return frame;
}

// Platform poses use scale 40 with dx 5; step poses use scale 22 with the caller's height and
// dyRows. Returns false if the wait was interrupted.
bool TovikEngine::part13Pose(int x, int y, int facing, int frame, bool platform, int height, int dyRows, int ticks) {
	placeHero(x, y, facing, frame);
	WalkData &w = _walkData[0];
	if (platform) {
		w.clipWidth = 24;
		w.scaledHeight = 40;
		w.dxPos = 5;
		w.scale = 40;
	} else {
		w.clipWidth = 13;
		w.scaledHeight = (uint16)height;
		w.dyPos = (uint16)dyRows;
		w.scale = 22;
	}
	_walkDataCurrentIndex = 0;
	moveTovik(facing, frame);
	waitForTimer(ticks, true, 0);
	return !sceneInterrupted();
}

bool TovikEngine::part13Steps(bool up) {
	_walkDataCurrentIndex = 0;
	_walkFrame = 1;
	for (int i = 0; i < 10; i++) {
		int frame;
		if (up)
			frame = i == 9 ? 0 : part13NextWalkFrame(1);
		else
			frame = i == 0 ? 0 : part13NextWalkFrame(3);
		// Going up, heights grow 13 to 21 over the first nine poses and reach 22 on the last,
		// standing pose. Going down they shrink from 22 to 13 with dy 3.
		const int height = up ? (i == 9 ? 22 : 13 + i) : 22 - i;
		if (!part13Pose(189, 143, up ? 1 : 3, frame, false, height, up ? 0 : 3, 15))
			return false;
	}
	// The climb ends standing; the way down leaves the walk frame where the poses took it.
	if (up)
		_walkFrame = 1;
	return true;
}

void TovikEngine::part13() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(3, false);
	_gameState.enableLight = 1;
	loadRoomData(208, 207, 210, 209, 206);
	loadActionData(205);
	_roomDataOffsets = PART_13_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(92, 0, 288, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part13ExecuteAction);
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		if (_currentPart == 130) {
			if (_gameFlags & kGameFlagAdlib)
				playMusic(4, true);
			// The walk indices are reset only when the climb completes.
			if (part13Steps(true))
				_walkDataLastIndex = _walkDataCurrentIndex = 1;
		} else if (_currentPart == 131) {
			// The hero enters at the right edge (314,127) at step scale and walks to (288,127)
			// before the loop starts.
			placeHero(314, 127, 4, 0);
			_walkData[0].clipWidth = 13;
			_walkData[0].scaledHeight = 22;
			_walkData[0].scale = 22;
			_walkDataLastIndex = 0;
			buildWalkPath(314, 127, 288, 127);
			_walkData[_walkDataLastIndex].frame = 0;
			_walkDataCurrentIndex = 1;
			_gameState.walkInProgress = true;
			waitForTovikMove(nullptr, false, false, -1);
		}
		enterPartLoop();
	}
	while ((_currentPart == 130 || _currentPart == 131) && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part13GoToPlatform() {
	// Waits 255 ticks, then makes five poses stepping 5 pixels right from x 52 to 72, says a line,
	// and turns to facing 3. It then makes five poses back to 52, waits again, and walks on the
	// floor from (70,127) to (92,127).
	waitForTimer(255, true, 0);
	if (sceneInterrupted())
		return;
	_walkDataCurrentIndex = 0;
	for (int i = 0; i < 5; i++) {
		const int frame = i == 4 ? 0 : part13NextWalkFrame(2);
		if (!part13Pose(52 + 5 * i, 88, 2, frame, true, 0, 0, 30))
			return;
	}
	// _walkFrame is reset after each run of poses so the next run starts at frame 1.
	_walkFrame = 1;
	_walkDataLastIndex = 1;
	if (!sayAndWait({{203, 1, 859}}))
		return;
	if (!part13Pose(72, 88, 3, _walkData[0].frame, true, 0, 0, 30))
		return;
	for (int i = 0; i < 5; i++) {
		const int frame = i == 4 ? 0 : part13NextWalkFrame(4);
		if (!part13Pose(72 - 5 * i, 88, 4, frame, true, 0, 0, 30))
			return;
	}
	_walkFrame = 1;
	waitForTimer(255, true, 0);
	if (sceneInterrupted())
		return;
	placeHero(70, 127, 2, 0);
	_walkData[0].clipWidth = 13;
	_walkData[0].scaledHeight = 22;
	_walkData[0].scale = 22;
	_walkDataLastIndex = 0;
	_walkDataCurrentIndex = 1;
	buildWalkPath(70, 127, 92, 127);
	_walkData[_walkDataLastIndex].frame = 0;
	_gameTicks = 0;
	_gameState.walkInProgress = true;
	while (_gameState.walkInProgress) {
		stepScriptedWalk();
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return;
	}
}

void TovikEngine::part13ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part13ExecuteAction %d", action);
	switch (action) {
	case 101:
	case 103:
		part13GoToPlatform();
		break;
	case 102:
		tovikSay(201, 2, 858);
		break;
	case 104:
		// Climbing down ends in part 121, which part12 enters through part12EnterFromChurch.
		if (part13Steps(false))
			_currentPart = 121;
		break;
	case 105:
		_currentPart = 140;
		break;
	case 106:
		// Verb 5 on the carried object 3 reaches every room; this one has no answer.
		warning("part13ExecuteAction unhandled action %d", action);
		break;
	default:
		error("part13ExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
