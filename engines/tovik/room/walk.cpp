// Walk data and hero movement: drawing walk steps, playing a path and
// correcting clicked targets onto walkable ground.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"
#include "room/walk_tables.h"

#include <cstring>

namespace Tovik {

namespace {

// moveTovik composes each sprite row in a scratch area with this pitch and row count before
// copying it to the screen.
constexpr int kScratchPitch = 50;
constexpr int kScratchRows = 60;

} // namespace

// Returns 0 outside the room, as it does for mask entries whose area is 0; fixWalkPosition and
// buildWalkPath treat 0 as not walkable.
int TovikEngine::getWalkArea(int x, int y) const {
	if (x < 0 || x >= kScreenWidth || y < 0 || y >= kRoomHeight)
		return 0;
	return _roomObjectAreas[_roomMaskLayer[y * kScreenWidth + x]].area;
}

// The column table picks one of three row profiles, clamped to 1..3, and that profile gives a
// scale of 1..50 for the row. Callers index the scale tables with scale - 1.
int TovikEngine::getWalkScale(int x, int y) const {
	x = CLIP(x, 0, kScreenWidth - 1);
	y = CLIP(y, 0, kRoomHeight - 1);
	const int profile = CLIP<int>(_roomWalkColumnTable[x], 1, 3);
	return CLIP<int>(_roomWalkRowTables[profile - 1][y], 1, 50);
}

// At the limit the index stays put and the path is marked truncated, so each later step overwrites
// the final entry.
void TovikEngine::advanceWalkDataLastIndex() {
	if (_walkDataLastIndex >= kMaxWalkIndex) {
		warning("Walk path too long, truncating");
		_walkPathTruncated = true;
		return;
	}
	_walkDataLastIndex++;
}

void TovikEngine::retreatWalkDataLastIndex() {
	if (_walkDataLastIndex == 0) {
		warning("Walk path index already at the first entry");
		return;
	}
	_walkDataLastIndex--;
}

// Draws the step at _walkDataCurrentIndex. Light mode 2 tints the hero's whole palette from the
// light value of the area under his feet; mode 1 darkens single pixels instead.
void TovikEngine::moveTovik(int facing, int frame) {
	if (_gameState.enableLight != 1 && _gameState.enableLight != 2)
		error("Assertion failed: _gameState.enableLight == 1 || _gameState.enableLight == 2");
	if (facing < 1 || facing > 4) {
		warning("moveTovik: invalid facing %d, step not drawn", facing);
		return;
	}
	if (_walkDataCurrentIndex > kMaxWalkIndex)
		return;
	const WalkData &wd = _walkData[_walkDataCurrentIndex];
	debugC(9, kDebugWalk, "moveTovikHelper _walkDataCurrentIndex %d pos %d frame %d", _walkDataCurrentIndex,
	       wd.y * kScreenWidth + wd.x, frame);
	if (_gameState.enableLight == 2 && wd.x >= 0 && wd.x < kScreenWidth && wd.y >= 0 && wd.y < kRoomHeight) {
		const int shade = (int8)_roomObjectAreas[_roomMaskLayer[wd.y * kScreenWidth + wd.x]].light;
		// The 48 bytes are the RGB triples of the 16 entries 0xC0..0xCF. They are rebuilt only
		// when the shade changes, each component clamped to 0..63.
		if (shade != (int8)_gameState.currentShade) {
			for (int i = 0; i < 48; i++)
				_currentPalette[0xC0 * 3 + i] = (uint8)CLIP(_tovikColors[i] + shade, 0, 63);
			setPaletteRange(0xC0, 0xCF);
			_gameState.currentShade = (uint8)shade;
		}
	}
	const int scale = CLIP<int>(wd.scale, 1, 50);
	const int w = kWalkWidthScaleTable[scale - 1], half = w / 2;
	// The margin is the strip left by the previous position, which this draw must erase. dxPos is
	// read as int16, so values above 32766 count as negative and give no margin.
	int margin = (int16)(wd.dxPos + 1);
	if (margin <= 0) {
		debugC(9, kDebugWalk, "moveTovik NEGATIVE dxPos: wd->dxPos %d clipWidth %d wd->x %d wd->y %d idx %d",
		       wd.dxPos, wd.clipWidth, wd.x, wd.y, _walkDataCurrentIndex);
		margin = 0;
	}
	const int clipWidth = MIN<int>(wd.clipWidth, kScratchPitch);
	const int height = wd.scaledHeight;
	// A step that does not fit the scratch drops its erase margins.
	if (clipWidth + margin > kScratchPitch)
		margin = kScratchPitch - clipWidth;
	// Example: height 55 with dyPos 10 would need 65 rows, so dyPos becomes 5.
	int dyPos = wd.dyPos;
	if (height + dyPos > kScratchRows)
		dyPos = MAX(0, kScratchRows - height);
	if (height <= 0 || height > kScratchRows)
		return;

	// start is the top-left screen offset of the body. The margins move it left or up, so the
	// erase strip lies on the side the hero came from.
	int start = (wd.y - height + 1) * kScreenWidth;
	if (half < wd.x)
		start += wd.x - half;
	if (wd.marginOnLeft)
		start -= margin;
	if (wd.marginOnTop)
		start -= dyPos * kScreenWidth;
	const int width = clipWidth + margin, rows = height + dyPos;
	const uint8 *bank = _tovikFrames[facing - 1];
	const int frameBase = CLIP(frame, 0, 8) * kHeroFrameBytes;

	auto background = [&](int offset) -> uint8 {
		return offset >= 0 && offset < kRoomSize ? _roomLayer[offset] : 0;
	};
	for (int r = 0; r < rows; r++) {
		uint8 *line = _tovikFramesTail + r * kScratchPitch;
		const int rowOffset = start + r * kScreenWidth;
		// Scratch cells outside the body rectangle form the margin and get plain room background,
		// which erases the old position.
		const int bodyRow = wd.marginOnTop ? r - dyPos : r;
		for (int c = 0; c < width; c++) {
			const int offset = rowOffset + c;
			const int imageColumn = wd.marginOnLeft ? c - margin : c;
			if (bodyRow < 0 || bodyRow >= height || imageColumn < 0 || imageColumn >= clipWidth) {
				line[c] = background(offset);
				continue;
			}
			// Body pixels are mapped through the scale tables into a source frame 30 bytes wide;
			// reads past the bank count as transparent.
			const int sr = walkRowMap(scale, bodyRow);
			const int sc = walkColumnMap(w, wd.clipStart - 1 + imageColumn);
			uint8 v = frameBase + sr * 30 + sc < kHeroFrameBankSize ? bank[frameBase + sr * 30 + sc] : 0;
			if (v == 0) {
				line[c] = background(offset);
				continue;
			}
			const RoomObjectArea &a =
			    _roomObjectAreas[offset >= 0 && offset < kRoomSize ? _roomMaskLayer[offset] : 0];
			// The hero is hidden behind a room object when his foot row is not below the area's
			// zOrder row. In light mode 1 he is darkened by the area's shade when his foot row is
			// not below its light row.
			if (wd.y <= a.zOrder)
				v = background(offset);
			else if (_gameState.enableLight == 1 && wd.y <= a.light)
				v = (uint8)(v - a.shade);
			line[c] = v;
		}
		// Only the room area receives the hero; a row is cut at the room's end
		// and at the right screen edge.
		if (rowOffset < 0 || rowOffset >= kRoomSize)
			continue;
		const int n = MIN(width, kRoomSize - rowOffset);
		memcpy(_screenLayer + rowOffset, line, n);
	}
}

// Plays the built path and blocks, one step every 16 ticks; the first step comes at once because
// the tick count is reset. A facing of 0 or more overrides each step's facing. Returns true when
// skipped, and false when the walk ends or a quit is requested.
bool TovikEngine::waitForTovikMove(RoomCallback callback, bool allowSkip, bool forceSkip, int facing) {
	_gameTicks = 0;
	for (;;) {
		if (_gameTicks % 16 == 0) {
			// The walk is over once the current index has passed the last entry.
			if (_walkDataLastIndex < _walkDataCurrentIndex) {
				_gameState.walkInProgress = false;
				_walkDataLastIndex = _walkDataCurrentIndex > kMaxWalkIndex ? kMaxWalkIndex : _walkDataCurrentIndex;
			} else if (_gameState.walkInProgress) {
				const WalkData &step = _walkData[MIN<int>(_walkDataCurrentIndex, kMaxWalkIndex)];
				moveTovik(facing >= 0 ? facing : step.facing, step.frame);
				_walkDataCurrentIndex++;
			}
		}
		if (callback)
			(this->*callback)();
		// A skip draws all remaining steps at once, so the hero ends on the target.
		if (allowSkip && ((_input.escape && !_quitRequested) || forceSkip)) {
			_input.escape = 0;
			if (_gameState.walkInProgress) {
				while (_walkDataCurrentIndex <= _walkDataLastIndex && _walkDataCurrentIndex <= kMaxWalkIndex) {
					const WalkData &step = _walkData[_walkDataCurrentIndex];
					moveTovik(facing >= 0 ? facing : step.facing, step.frame);
					_walkDataCurrentIndex++;
				}
				_walkDataLastIndex = MIN<int>(_walkDataCurrentIndex, kMaxWalkIndex);
				_gameState.walkInProgress = false;
			}
			return true;
		}
		waitForTimer(-1, true, 0);
		if (!_gameState.walkInProgress || _quitRequested)
			return false;
	}
}

// Room-loop counterpart: draws one step per call. When the path is done, it runs the pending
// action with the cursor hidden.
void TovikEngine::handleRoomTovikWalk() {
	if (_walkDataLastIndex < _walkDataCurrentIndex) {
		_gameState.walkInProgress = false;
		_walkDataLastIndex = MIN<int>(_walkDataCurrentIndex, kMaxWalkIndex);
		if (_currentAction.actionCode) {
			hideCursor();
			debugC(kDebugWalk, "Executing action code %d", _currentAction.actionCode);
			const int16 part = _currentPart;
			executeAction(_currentAction.actionCode);
			// If the action starts a dialogue, the cursor stays hidden; handleRoomDialogue shows
			// it again.
			if (!_gameState.dialogueTextRunning)
				showCursor();
			// clearAction is told whether the action left the game in the same part.
			clearAction(_currentPart == part);
		}
	}
	if (_gameState.walkInProgress && _walkDataCurrentIndex <= kMaxWalkIndex) {
		const WalkData &step = _walkData[_walkDataCurrentIndex];
		moveTovik(step.facing, step.frame);
		_walkDataCurrentIndex++;
	}
}

// yLeft and yRight are the lowest allowed y (the floor) for clicks left of x1 and right of x2; a
// negative value means y1.
void TovikEngine::setRoomWalkBounds(int x1, int y1, int x2, int y2, int yLeft, int yRight) {
	if (x1 > x2 || y1 > y2)
		error("Assertion failed: x1 <= x2 && y1 <= y2");
	_roomWalkBounds[0] = x1;
	_roomWalkBounds[1] = y1;
	_roomWalkBounds[2] = x2;
	_roomWalkBounds[3] = y2;
	_roomWalkBounds[4] = yLeft < 0 ? y1 : yLeft;
	_roomWalkBounds[5] = yRight < 0 ? y1 : yRight;
}

// Enables the column search in fixWalkPosition, which then replaces the bounds rules in every part
// except 50 and 81.
void TovikEngine::setRoomClickFix(int yStart, int xMin, int xMax, bool searchUp, int yLimit) {
	_roomClickFix.yStart = yStart;
	_roomClickFix.xMin = xMin;
	_roomClickFix.xMax = xMax;
	_roomClickFix.searchUp = searchUp;
	_roomClickFix.yLimit = CLIP(yLimit, 0, kRoomHeight - 1);
	_roomClickFix.enabled = true;
}

// Moves a clicked point onto walkable ground. Parts 50 and 81 have fixed rules; otherwise the
// click fix is used if set, else the walk bounds.
void TovikEngine::fixWalkPosition(int *px, int *py) {
	int x = CLIP(*px, 0, kScreenWidth - 1), y = CLIP(*py, 0, kRoomHeight - 1);
	const int part = _currentPart / 10;
	auto walkable = [&](int tx, int ty) { return getWalkArea(tx, ty) != 0; };
	if (part == 50) {
		x = CLIP(x, 49, 224);
		y = CLIP(y, 22, 119);
		// For x up to 144, the search runs along the row: rightward up to 144, then leftward from
		// 143. Otherwise it runs down the column to 143, then up from 142. If nothing is found,
		// the coordinate ends at 0.
		if (x <= 144) {
			int tx = x + 1;
			for (; tx <= 144 && !walkable(tx, y); tx++) {
			}
			if (tx > 144)
				for (tx = 143; tx > 0 && !walkable(tx, y); tx--) {
				}
			x = tx;
		} else {
			int ty = y + 1;
			for (; ty <= 143 && !walkable(x, ty); ty++) {
			}
			if (ty > 143)
				for (ty = 142; ty > 0 && !walkable(x, ty); ty--) {
				}
			y = ty;
		}
	} else if (part == 81) {
		auto upward = [&]() {
			if (walkable(x, 142)) {
				y = 142;
				return;
			}
			for (y = 141; y > 0 && !walkable(x, y); y--) {
			}
		};
		auto leftward = [&]() {
			for (x = x - 1; x > 0 && !walkable(x, y); x--) {
			}
			x = MAX(x, 0);
		};
		// Clicks on row 143 or below are pinned to 143. Right of column 128 they search left;
		// otherwise they search up if row 143 is not walkable.
		if (y >= 143) {
			y = 143;
			if (x > 128)
				leftward();
			else if (!walkable(x, 143))
				upward();
		} else if (x > 128 && y <= 92) {
			x = 128;
			y = 93;
		} else if (x > 128) {
			leftward();
		} else {
			// Otherwise the target is the first walkable row below the click, or the result of the
			// upward search if there is none down to 143.
			int ty = y + 1;
			for (; ty <= 143 && !walkable(x, ty); ty++) {
			}
			if (ty <= 143)
				y = ty;
			else
				upward();
		}
	} else if (_roomClickFix.enabled) {
		if (_roomClickFix.xMax >= 0)
			x = MIN(x, _roomClickFix.xMax);
		if (_roomClickFix.xMin >= 0)
			x = MAX(x, _roomClickFix.xMin);
		const int limit = _roomClickFix.yLimit;
		// Example: yStart 100, limit 120, click y 80. The first row tested is 81, then 82, and so
		// on up to 120; the clicked row itself is tested only when it already equals the limit.
		y = MIN(y, MIN(_roomClickFix.yStart, limit));
		bool found = false;
		// Each pass moves one row down; the loop always ends on the limit row.
		for (;;) {
			if (y < limit)
				y++;
			if (walkable(x, y)) {
				found = true;
				break;
			}
			if (y >= limit)
				break;
		}
		// With searchUp set, a failed search continues upward from the row above the limit and
		// ends at 0 if no row is walkable.
		if (!found && _roomClickFix.searchUp)
			while (y > 0 && !walkable(x, --y)) {
			}
	} else {
		const int x1 = _roomWalkBounds[0], y1 = _roomWalkBounds[1], x2 = _roomWalkBounds[2], y2 = _roomWalkBounds[3];
		int floor = y1;
		// Clicks beyond x1 or x2 are clamped and take that side's floor instead of y1.
		if (x < x1) {
			x = x1;
			floor = _roomWalkBounds[4];
		}
		if (x > x2) {
			x = x2;
			floor = _roomWalkBounds[5];
		}
		// Part 22 always puts the target on row y1.
		if (part == 22) {
			*px = x;
			*py = y1;
			return;
		}
		y = MAX(floor, MIN(y, y2));
		// Part 13 caps y at 127 within two column ranges, without searching.
		if (part == 13 && ((x >= 92 && x <= 186) || (x >= 191 && x <= 289)) && y > 127) {
			*px = x;
			*py = 127;
			return;
		}
		// The search first goes down toward y2, then back up toward y1, so a point with no
		// walkable row below still finds one above. Part 17 searches up only from an unwalkable
		// row 143.
		if (y < y2)
			while (!walkable(x, y) && y < y2)
				y++;
		if (part != 17) {
			if (y > y1)
				while (!walkable(x, y) && y > y1)
					y--;
		} else if (y == 143 && !walkable(x, 143)) {
			while (!walkable(x, y) && y > y1)
				y--;
		}
	}
	*px = x;
	*py = y;
}

// Redraws only the head: source rows 0..10 and source columns 8..21 of the scaled sprite, taken
// from 154-byte frames (11 rows of 14), six per facing. Screen pixels 0xF0 and 0xF1 are left as
// they are; hiding and darkening follow moveTovik's rules.
void TovikEngine::drawTovikHeadFrame(int frame) {
	const WalkData &wd = heroStep();
	if (wd.scaledHeight <= 0 || wd.scaledHeight > 50 || frame < 0 || frame > 5 || wd.facing < 1 || wd.facing > 4)
		return;
	const int s = CLIP<int>(wd.scale, 1, 50);
	const int w = kWalkWidthScaleTable[s - 1];
	const int left = wd.x - w / 2;
	int o = (wd.y - wd.scaledHeight + 1) * kScreenWidth + (left > 0 ? left : 0);
	for (int r = 0; r < wd.scaledHeight; r++, o += kScreenWidth) {
		const int sr = walkRowMap(s, r);
		if (sr > 10)
			continue;
		for (int c = 0; c < wd.clipWidth && c < 30; c++) {
			const int offset = o + c;
			if (offset < 0 || offset >= kRoomSize)
				continue;
			const int sc = walkColumnMap(w, wd.clipStart - 1 + c);
			if (sc < 8 || sc > 21)
				continue;
			uint8 &d = _screenLayer[offset];
			if (d == 0xF0 || d == 0xF1)
				continue;
			uint8 v = _tovikHeadFrames[(wd.facing - 1) * 924 + frame * 154 + sr * 14 + sc - 8];
			const RoomObjectArea &a = _roomObjectAreas[_roomMaskLayer[offset]];
			if (v == 0 || wd.y <= a.zOrder)
				v = _roomLayer[offset];
			else if (_gameState.enableLight == 1 && wd.y <= a.light)
				v = (uint8)(v - a.shade);
			d = v;
		}
	}
}

} // namespace Tovik
