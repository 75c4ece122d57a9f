#include "cursor.h"

#include "common/endian.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "common/winexe.h"
#include "graphics/cursorman.h"
#include "graphics/wincursor.h"

#include <cstring>

namespace Velmora {

const uint16 VelmoraCursor::kGroupIds[VelmoraCursor::kGroupCount] = {108, 109, 111, 112, 113, 114};

namespace {

const char *const kExecutableName = "GRUMLETS.EXE";
const int kScreenWidth = 640;
const int kScreenHeight = 480;

const int kImageSize = 32;
const uint16 kHotspot = 16;
const uint kHeaderSize = 40;
const uint kPaletteSize = 8;
const uint kRowBytes = kImageSize / 8;
const uint kPlaneBytes = kRowBytes * kImageSize;

enum Ink : byte { kClear = 0, kBlack = 1, kWhite = 2 };

typedef Ink Picture[kImageSize][kImageSize]; // [y][x]

/** One arm of the star as rows: which columns are black and which white. */
struct ArmPainter {
	Picture &picture;
	bool diagonal;

	void put(int x, int y, Ink ink) {
		if (diagonal) {
			// The diagonal arm stays inside the upper-left 13 x 13 square,
			// and is outlined where that square cuts it.
			if (x > 12 || y > 12)
				return;
			if (x == 12 || y == 12)
				ink = kBlack;
		}
		picture[y][x] = ink;
	}
	void span(int y, int x0, int x1, Ink ink) {
		for (int x = x0; x <= x1; x++)
			put(x, y, ink);
	}
};

/**
 * Built-in cursor k: an eight-armed star around (16, 16). The axis arms
 * reach 9 + k pixels from the centre and the diagonal arms 13 - k, so the
 * animation breathes between them.
 */
void drawStar(uint k, Picture &out) {
	Picture arms = {};
	ArmPainter upper{arms, false};
	const int top = 7 - (int)k;
	upper.span(top, 14, 18, kBlack);
	for (int y = top + 1; y <= 8; y++) {
		upper.put(14, y, kBlack);
		upper.span(y, 15, 17, kWhite);
		upper.put(18, y, kBlack);
	}
	upper.span(9, 14, 18, kBlack);
	upper.put(16, 9, kWhite);
	upper.span(10, 15, 17, kBlack);
	upper.put(16, 11, kBlack);

	ArmPainter upperLeft{arms, true};
	const int c = 3 + (int)k;
	upperLeft.put(c + 3, c, kBlack);
	upperLeft.span(c + 1, c + 2, c + 4, kBlack);
	upperLeft.span(c + 2, c + 1, c + 5, kBlack);
	upperLeft.put(c + 3, c + 2, kWhite);
	for (int s = 0; c + 3 + s <= 12; s++) {
		const int y = c + 3 + s;
		upperLeft.span(y, c + s, c + s + 6, kBlack);
		upperLeft.span(y, c + s + 2, c + s + 4, kWhite);
	}

	// The other six arms are these two under the picture's symmetries:
	// mirroring x to 32 - x, y to 32 - y, and swapping x with y.
	memset(out, kClear, sizeof(Picture));
	for (int y = 1; y < kImageSize; y++)
		for (int x = 1; x < kImageSize; x++) {
			if (arms[y][x] == kClear)
				continue;
			for (int mirrorX = 0; mirrorX < 2; mirrorX++)
				for (int mirrorY = 0; mirrorY < 2; mirrorY++)
					for (int swap = 0; swap < 2; swap++) {
						int tx = mirrorX ? kImageSize - x : x;
						int ty = mirrorY ? kImageSize - y : y;
						if (swap)
							SWAP(tx, ty);
						out[ty][tx] = arms[y][x];
					}
		}
}

} // namespace

void VelmoraCursor::buildBuiltinCursorDib(uint k, Common::Array<byte> &out) {
	Picture picture;
	drawStar(k, picture);

	out.clear();
	out.resize(kBuiltinDibSize, 0);
	byte *b = out.data();
	WRITE_LE_UINT32(b + 0, kHeaderSize);
	WRITE_LE_UINT32(b + 4, kImageSize);
	WRITE_LE_UINT32(b + 8, 2 * kImageSize); // colour image and mask
	WRITE_LE_UINT16(b + 12, 1);
	WRITE_LE_UINT16(b + 14, 1);
	WRITE_LE_UINT32(b + 16, 0);
	WRITE_LE_UINT32(b + 20, kPlaneBytes);
	// Palette: black, then white.
	b[kHeaderSize + 4] = b[kHeaderSize + 5] = b[kHeaderSize + 6] = 255;

	byte *colour = b + kHeaderSize + kPaletteSize;
	byte *mask = colour + kPlaneBytes;
	for (int y = 0; y < kImageSize; y++) {
		const uint row = (uint)(kImageSize - 1 - y) * kRowBytes; // bottom row first
		for (int x = 0; x < kImageSize; x++) {
			const byte bit = (byte)(0x80 >> (x % 8));
			if (picture[y][x] == kClear)
				mask[row + x / 8] |= bit;
			else if (picture[y][x] == kWhite)
				colour[row + x / 8] |= bit;
		}
	}
}

VelmoraCursor::VelmoraCursor() {}

VelmoraCursor::~VelmoraCursor() {
	if (_interactive)
		CursorMan.showMouse(false);
	releaseGroups();
}

void VelmoraCursor::releaseGroups() {
	for (Graphics::WinCursorGroup *group : _groups)
		delete group;
	_groups.clear();
}

bool VelmoraCursor::loadFromExecutableResources() {
	releaseGroups();
	Common::WinResources *exe = Common::WinResources::createFromEXE(Common::Path(kExecutableName));
	if (!exe)
		return false;

	_groups.reserve(kGroupCount);
	for (uint16 id : kGroupIds) {
		Graphics::WinCursorGroup *group = Graphics::WinCursorGroup::createCursorGroup(exe, Common::WinResourceID(id));
		if (!group || group->cursors.empty()) {
			// All six come from one place: a partial set would mix two pictures.
			delete group;
			releaseGroups();
			_loaded = false;
			delete exe;
			return false;
		}
		_groups.push_back(group);
	}
	delete exe;
	return true;
}

bool VelmoraCursor::loadFallbackCursorGroups() {
	releaseGroups();
	_groups.reserve(kGroupCount);
	Common::Array<byte> dib;
	for (uint k = 0; k < kGroupCount; k++) {
		buildBuiltinCursorDib(k, dib);
		Common::MemoryReadStream stream(dib.data(), dib.size());
		Graphics::Cursor *cursor = Graphics::loadWindowsCursorFromDIB(stream, kHotspot, kHotspot);
		if (!cursor) {
			releaseGroups();
			_loaded = false;
			return false;
		}
		Graphics::WinCursorGroup *group = new Graphics::WinCursorGroup();
		group->id = Common::WinResourceID(kGroupIds[k]);
		group->cursors.push_back({Common::WinResourceID(kGroupIds[k]), cursor});
		_groups.push_back(group);
	}
	return true;
}

void VelmoraCursor::installCurrentFrame() {
	if (_animationStep >= kStepCount)
		return;
	const uint index = groupForStep(_animationStep);
	if (index >= _groups.size() || !_groups[index] || _groups[index]->cursors.empty())
		return;
	CursorMan.replaceCursor(_groups[index]->cursors[0].cursor, Graphics::kCursorScaleOne, Graphics::kCursorScaleOne);
}

void VelmoraCursor::enterInteractiveMode() {
	if (!_loaded) {
		if (loadFromExecutableResources() || loadFallbackCursorGroups())
			_loaded = true;
	}
	if (!_loaded) {
		warning("Failed to load Velmora cursor resources");
		return;
	}
	_animationStep = 0;
	_elapsedMs = 0;
	installCurrentFrame();
	CursorMan.showMouse(true);
	_interactive = true;
}

void VelmoraCursor::leaveInteractiveMode() {
	if (!_interactive)
		return;
	CursorMan.showMouse(false);
	_interactive = false;
}

void VelmoraCursor::advance(uint32 elapsed) {
	if (!_interactive || !_loaded)
		return;
	// Summed wide: a huge elapsed value must not wrap the accumulator.
	const uint64 total = (uint64)_elapsedMs + elapsed;
	if (total < kStepMillis) {
		_elapsedMs = (uint32)total;
		return;
	}
	// A long tick skips steps but installs only once.
	const uint64 steps = total / kStepMillis;
	_elapsedMs = (uint32)(total % kStepMillis);
	_animationStep = (uint8)((_animationStep + steps % kStepCount) % kStepCount);
	installCurrentFrame();
}

void VelmoraCursor::updatePosition(const Common::Point &p) {
	_mouseX = (uint16)CLIP<int>(p.x, 0, kScreenWidth - 1);
	_mouseY = (uint16)CLIP<int>(p.y, 0, kScreenHeight - 1);
}

} // namespace Velmora
