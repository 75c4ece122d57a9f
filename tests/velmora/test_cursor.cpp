/*
 * Checks VelmoraCursor at three levels. The first tests decode the built-in cursor DIBs through
 * the Windows cursor loader and turn them into character grids, so shape checks become string
 * comparisons. The fixture tests run against the global CursorMan, emptying its stack and hiding
 * the mouse before and after each test, and find the installed group by comparing the top cursor's
 * pixels with each group's first picture. The last tests write a built GRUMLETS.EXE into a game
 * folder and check that the six groups come from it only when every one is present and loadable.
 */
#include <gtest/gtest.h>

#include "cursor.h"
#include "velmora_fixtures.h"

#include "common/memstream.h"
#include "graphics/cursor.h"
#include "graphics/cursorman.h"
#include "graphics/wincursor.h"
#include "host/winexe_builder.h"

#include <memory>
#include <string>
#include <vector>

// The animated star cursor: its built-in pictures, loading from the game's
// executable with all-or-nothing fallback, the ten-step animation and the
// stored mouse position.

using Velmora::VelmoraCursor;

namespace {

/** The cursor picture as text: '.' transparent, '#' black, 'o' white, '?' anything else. */
std::vector<std::string> pictureOf(const Graphics::Cursor &cursor) {
	// Every cell starts as '?', so a pixel that is neither black nor white, or whose palette index
	// is out of range, stays '?' for the star test to catch.
	std::vector<std::string> rows(cursor.getHeight(), std::string(cursor.getWidth(), '?'));
	const byte *pixels = cursor.getSurface();
	const byte *palette = cursor.getPalette();
	for (int y = 0; y < cursor.getHeight(); y++)
		for (int x = 0; x < cursor.getWidth(); x++) {
			const byte v = pixels[y * cursor.getWidth() + x];
			const byte *mask = cursor.getMask();
			// A pixel is transparent if it equals the key colour or, when a mask exists, its mask
			// byte is zero.
			if (v == cursor.getKeyColor() || (mask && !mask[y * cursor.getWidth() + x])) {
				rows[y][x] = '.';
				continue;
			}
			// Palette entries are three bytes each and indexed relative to the palette start
			// index.
			const int index = v - cursor.getPaletteStartIndex();
			if (!palette || index < 0 || index >= cursor.getPaletteCount())
				continue;
			const byte *rgb = palette + 3 * index;
			if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0)
				rows[y][x] = '#';
			else if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255)
				rows[y][x] = 'o';
		}
	return rows;
}

std::unique_ptr<Graphics::Cursor> builtinCursor(uint k) {
	Common::Array<byte> dib;
	// Fills dib with built-in picture k; the loader is given hotspot 16,16, which the hotspot
	// checks below expect.
	VelmoraCursor::buildBuiltinCursorDib(k, dib);
	Common::MemoryReadStream stream(dib.data(), dib.size());
	return std::unique_ptr<Graphics::Cursor>(Graphics::loadWindowsCursorFromDIB(stream, 16, 16));
}

std::string region(const std::vector<std::string> &picture, int x0, int x1, int y) {
	// Returns columns x0..x1 inclusive of row y, so region(p, 13, 19, y) is seven characters long.
	return picture[y].substr(x0, x1 - x0 + 1);
}

TEST(VelmoraCursorPictures, DibHeader) {
	Common::Array<byte> dib;
	VelmoraCursor::buildBuiltinCursorDib(3, dib);
	// 304 bytes = 40-byte header + 8-byte two-colour palette + 128-byte XOR image + 128-byte AND
	// mask, each image being 32 rows of 4 bytes.
	ASSERT_EQ(dib.size(), 304u);
	// Header size 40, width 32 and height 64, the height doubled because a DIB cursor counts both
	// the image and the mask.
	const uint32 header[] = {40, 32, 64};
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(READ_LE_UINT32(dib.data() + 4 * i), header[i]);
	// One plane, one bit per pixel, no compression and a 128-byte image follow.
	EXPECT_EQ(READ_LE_UINT16(dib.data() + 12), 1);
	EXPECT_EQ(READ_LE_UINT16(dib.data() + 14), 1);
	EXPECT_EQ(READ_LE_UINT32(dib.data() + 16), 0u);
	EXPECT_EQ(READ_LE_UINT32(dib.data() + 20), 128u);
	const std::vector<byte> palette(dib.data() + 40, dib.data() + 48);
	// Entry 0 is black and entry 1 white, each with a zero reserved byte.
	EXPECT_EQ(palette, (std::vector<byte>{0, 0, 0, 0, 255, 255, 255, 0}));
	// The top-left pixel is transparent: mask bit set in the last mask row (the top one).
	EXPECT_EQ(dib[176 + 31 * 4] & 0x80, 0x80);
}

TEST(VelmoraCursorPictures, FirstImageArms) {
	std::unique_ptr<Graphics::Cursor> cursor = builtinCursor(0);
	ASSERT_TRUE(cursor);
	EXPECT_EQ(cursor->getWidth(), 32);
	EXPECT_EQ(cursor->getHeight(), 32);
	EXPECT_EQ(cursor->getHotspotX(), 16);
	EXPECT_EQ(cursor->getHotspotY(), 16);
	const std::vector<std::string> p = pictureOf(*cursor);

	// The upper-left arm, clipped to the 13 x 13 corner and outlined at its cut.
	const char *const upperLeft[13] = {
		".............", ".............", ".............", "......#......", ".....###.....",
		"....##o##....", "...##ooo##...", "....##ooo##..", ".....##ooo##.", "......##ooo##",
		".......##ooo#", "........##oo#", ".........####",
	};
	// Rows 0..12 of columns 0..12 must match exactly, transparent cells included.
	for (int y = 0; y < 13; y++)
		EXPECT_EQ(region(p, 0, 12, y), upperLeft[y]) << "row " << y;

	// The upper arm, columns 13..19.
	const char *const upper[14] = {
		".......", ".......", ".......", ".......", ".......", ".......", ".......",
		".#####.", ".#ooo#.", ".##o##.", "..###..", "...#...", ".......", ".......",
	};
	for (int y = 0; y < 14; y++)
		EXPECT_EQ(region(p, 13, 19, y), upper[y]) << "row " << y;
}

TEST(VelmoraCursorPictures, EveryImageIsASymmetricStar) {
	for (uint k = 0; k < VelmoraCursor::kGroupCount; k++) {
		std::unique_ptr<Graphics::Cursor> cursor = builtinCursor(k);
		ASSERT_TRUE(cursor) << k;
		const std::vector<std::string> p = pictureOf(*cursor);
		int white = 0;
		for (int y = 0; y < 32; y++)
			for (int x = 0; x < 32; x++) {
				const char c = p[y][x];
				// No built-in picture may use any colour other than black, white or transparent.
				ASSERT_NE(c, '?') << k;
				white += c == 'o';
				// Mirroring is about pixel 16, the hotspot, so x pairs with 32 - x; row 0 and
				// column 0 have no partner inside 32 x 32 and must be clear.
				if (x == 0 || y == 0) {
					EXPECT_EQ(c, '.') << "image " << k << " at " << x << "," << y;
					continue;
				}
				EXPECT_EQ(c, p[y][32 - x]) << "mirrored x, image " << k;
				EXPECT_EQ(c, p[32 - y][x]) << "mirrored y, image " << k;
				// With both mirrors, the transpose check makes each picture symmetric under all
				// eight rotations and reflections of the square.
				EXPECT_EQ(c, p[x][y]) << "swapped, image " << k;
			}
		// Each image has exactly 88 white pixels whatever its arm lengths.
		EXPECT_EQ(white, 88) << k;

		// The axis arm's tip is 9 + k above the centre; the diagonal arm's 13 - k.
		const int axisTip = 7 - (int)k, diagonalTip = 3 + (int)k;
		// For image 0 the axis arm's top outline is row 7 and the diagonal tip row 3; for image 2
		// both are row 5.
		EXPECT_EQ(region(p, 13, 19, axisTip), ".#####.") << k;
		EXPECT_EQ(region(p, 13, 19, axisTip - 1), ".......") << k;
		// The diagonal tip pixel at column diagonalTip + 3 is black, and the row above it is clear
		// across columns 0..12.
		EXPECT_EQ(p[diagonalTip][diagonalTip + 3], '#') << k;
		EXPECT_EQ(region(p, 0, 12, diagonalTip - 1), ".............") << k;
		// From below the tip down to row 8, the upper arm is a white band three pixels wide with
		// black edges.
		for (int y = axisTip + 1; y <= 8; y++)
			EXPECT_EQ(region(p, 13, 19, y), ".#ooo#.") << "image " << k << " row " << y;
	}
}

// ---------------------------------------------------------------------------
// Behaviour with the host cursor manager

class VelmoraCursorTest : public ::testing::Test {
protected:
	void SetUp() override { resetHost(); }
	void TearDown() override { resetHost(); }

	// The host cursor manager is global, so each test starts and ends with an empty stack and a
	// hidden mouse.
	static void resetHost() {
		CursorMan.popAllCursors();
		CursorMan.showMouse(false);
	}

	/** The group whose first cursor is on top of the host's stack, or -1. */
	static int installedGroup(const VelmoraCursor &cursor) {
		const Graphics::CursorManager::CursorImage *top = CursorMan.topCursor();
		if (!top)
			return -1;
		for (uint i = 0; i < cursor.groups().size(); i++) {
			const Graphics::Cursor *c = cursor.groups()[i]->cursors[0].cursor;
			// Matches on size and raw pixel bytes of the group's first cursor; palettes and
			// hotspots are not compared.
			if (top->w == c->getWidth() && top->h == c->getHeight() &&
			    std::vector<byte>(c->getSurface(), c->getSurface() + top->w * top->h) == top->pixels)
				return (int)i;
		}
		return -1;
	}

	// Game folder that the executable tests write GRUMLETS.EXE into; without that file the cursor
	// uses its built-in pictures.
	VelmoraFixtures::GameFolder folder;
};

TEST_F(VelmoraCursorTest, BuiltinCursorsWithoutExecutable) {
	VelmoraCursor cursor;
	// Nothing is loaded until interactive mode is entered, and the stored position starts at
	// 320,240.
	EXPECT_FALSE(cursor.isLoaded());
	EXPECT_EQ(cursor.position(), Common::Point(320, 240));
	cursor.enterInteractiveMode();
	EXPECT_TRUE(cursor.isLoaded());
	EXPECT_TRUE(cursor.isInteractive());
	EXPECT_TRUE(CursorMan.isVisible());
	// The six built-in groups carry ids 108, 109 and 111 to 114, each holding one cursor.
	ASSERT_EQ(cursor.groups().size(), 6u);
	const uint32 ids[] = {108, 109, 111, 112, 113, 114};
	for (uint i = 0; i < 6; i++) {
		EXPECT_EQ(cursor.groups()[i]->id, Common::WinResourceID(ids[i]));
		ASSERT_EQ(cursor.groups()[i]->cursors.size(), 1u);
	}
	// Entering interactive mode installs group 0 with its hotspot at the 16,16 centre.
	EXPECT_EQ(installedGroup(cursor), 0);
	const Graphics::CursorManager::CursorImage *top = CursorMan.topCursor();
	ASSERT_TRUE(top);
	EXPECT_EQ(top->hotspotX, 16);
	EXPECT_EQ(top->hotspotY, 16);
}

// One animation scenario: the ticks passed to advance in order, then the expected step,
// milliseconds into that step and installed group.
struct AnimationCase {
	const char *name;
	std::vector<uint32> ticks;
	uint8 step;
	uint32 elapsed;
	int group; // -1: nothing installed after entering
};

TEST_F(VelmoraCursorTest, AnimationSteps) {
	// Steps last 75 ms and there are ten, so time wraps every 750 ms: 800 leaves step 0 with 50
	// ms, and 74 + 0xFFFFFFFF, summed without 32-bit overflow, is 4294967369, leaving 119 after
	// whole cycles, which is step 1 with 44 ms. Steps 0..5 show groups 0..5, and steps 6 and 7
	// show groups 4 and 3.
	const AnimationCase cases[] = {
		{"just short of a step", {74}, 0, 74, -1},
		{"one step", {74, 1}, 1, 0, 1},
		{"a long tick wraps", {800}, 0, 50, 0},
		{"step 7 shows group 3", {7 * 75}, 7, 0, 3},
		{"step 5 shows group 5", {5 * 75 + 10}, 5, 10, 5},
		{"step 6 shows group 4", {3 * 75, 3 * 75}, 6, 0, 4},
		{"step 9 wraps to 0", {9 * 75, 75}, 0, 0, 0},
		{"huge tick summed wide", {74, 0xFFFFFFFFu}, 1, 44, 1},
		{"zero", {0}, 0, 0, -1},
	};
	for (const AnimationCase &c : cases) {
		VelmoraCursor cursor;
		cursor.enterInteractiveMode();
		// The stack is emptied after entering, so a group shows only if advance installs one; a
		// tick that crosses no step boundary, such as 74 or 0, installs nothing.
		CursorMan.popAllCursors();
		for (uint32 t : c.ticks)
			cursor.advance(t);
		EXPECT_EQ(cursor.animationStep(), c.step) << c.name;
		EXPECT_EQ(cursor.elapsedMs(), c.elapsed) << c.name;
		EXPECT_EQ(installedGroup(cursor), c.group) << c.name;
		// An installed group leaves exactly one cursor on the stack, even after two step changes
		// as in the 3 * 75 twice case.
		EXPECT_EQ(CursorMan.cursorCount(), c.group < 0 ? 0u : 1u) << c.name;
	}
}

TEST_F(VelmoraCursorTest, InteractiveModeBrackets) {
	VelmoraCursor cursor;
	// Ticks before interactive mode neither animate nor load any groups.
	cursor.advance(800);
	EXPECT_EQ(cursor.animationStep(), 0) << "not interactive: no animation";
	EXPECT_FALSE(cursor.isLoaded());

	cursor.enterInteractiveMode();
	// 245 ms into interactive mode is step 3 with 20 ms to spare.
	cursor.advance(3 * 75 + 20);
	EXPECT_EQ(cursor.animationStep(), 3);
	// Leaving hides the host cursor and freezes the animation at its current step.
	cursor.leaveInteractiveMode();
	EXPECT_FALSE(cursor.isInteractive());
	EXPECT_FALSE(CursorMan.isVisible());
	cursor.advance(800);
	EXPECT_EQ(cursor.animationStep(), 3) << "left: the step stays";

	// A second leave does not hide the host cursor again.
	CursorMan.showMouse(true);
	// Only a leave from interactive mode hides the host cursor, so the mouse shown just before
	// stays visible.
	cursor.leaveInteractiveMode();
	EXPECT_TRUE(CursorMan.isVisible());

	// Entering again restarts the animation with the same groups.
	const Graphics::WinCursorGroup *first = cursor.groups()[0];
	// Re-entering resets step and elapsed time to 0 and installs group 0 again, reusing the groups
	// already loaded.
	cursor.enterInteractiveMode();
	EXPECT_EQ(cursor.animationStep(), 0);
	EXPECT_EQ(cursor.elapsedMs(), 0u);
	EXPECT_EQ(installedGroup(cursor), 0);
	EXPECT_EQ(cursor.groups()[0], first) << "groups are loaded once";
}

// The destructor hides the host cursor only when the cursor is still interactive at that point.
TEST_F(VelmoraCursorTest, DestructorHidesTheHostCursor) {
	{
		VelmoraCursor cursor;
		cursor.enterInteractiveMode();
		EXPECT_TRUE(CursorMan.isVisible());
	}
	EXPECT_FALSE(CursorMan.isVisible());

	CursorMan.showMouse(true);
	{
		VelmoraCursor cursor;
		cursor.enterInteractiveMode();
		cursor.leaveInteractiveMode();
		CursorMan.showMouse(true);
	}
	EXPECT_TRUE(CursorMan.isVisible()) << "not interactive at destruction: left alone";
}

TEST(VelmoraCursorPosition, ClampedToTheScreen) {
	const struct {
		Common::Point in;
		uint16 x, y;
	} cases[] = {
		{{-5, 700}, 0, 479}, {{639, 479}, 639, 479}, {{640, 480}, 639, 479},
		{{100, 200}, 100, 200}, {{-32768, 32767}, 0, 479}, {{0, -1}, 0, 0},
	};
	// Positions are clamped to 0..639 across and 0..479 down, so -5,700 becomes 0,479 and 640,480
	// becomes 639,479.
	for (const auto &c : cases) {
		VelmoraCursor cursor;
		cursor.updatePosition(c.in);
		EXPECT_EQ(cursor.mouseX(), c.x) << c.in.x << "," << c.in.y;
		EXPECT_EQ(cursor.mouseY(), c.y) << c.in.x << "," << c.in.y;
	}
}

// ---------------------------------------------------------------------------
// Cursors from the executable

using namespace WinExeBuilder;

/** A 16 x 16 cursor whose picture tells group `n` apart. */
Bytes exeCursor(int n) {
	// Starts fully transparent and makes pixels (i, i) for i = 0..n white, since index i * 17 is
	// row i, column i in a 16-wide picture; group n thus has n + 1 white pixels.
	std::vector<int64> pixels(16 * 16, kClear);
	for (int i = 0; i <= n; i++)
		pixels[i * 17] = 0xFFFFFF;
	// Wraps the one-bit 16 x 16 DIB as a cursor resource whose hotspot x of 2 is what the
	// executable test checks.
	return cursorResource(2, 3, cursorDIB(16, 16, 1, pixels));
}

struct ExeCase {
	const char *name;
	std::vector<uint32> groupIds;
	uint32 emptyGroup; // a group listing a cursor that is not there; 0 for none
	// True when all six groups should come from the executable, told apart by their 16-pixel width
	// against the built-in 32.
	bool fromExe;
};

TEST_F(VelmoraCursorTest, ExecutableGroupsOrAllBuiltin) {
	// Loading is all-or-nothing: extra ids are ignored, but one missing group, or one group whose
	// listed cursor is absent, makes all six groups built-in, still with the expected ids.
	const ExeCase cases[] = {
		{"all six groups", {108, 109, 111, 112, 113, 114}, 0, true},
		{"extra groups are ignored", {107, 108, 109, 110, 111, 112, 113, 114}, 0, true},
		{"group 112 missing", {108, 109, 111, 113, 114}, 0, false},
		{"group 114 without cursors", {108, 109, 111, 112, 113}, 114, false},
	};
	for (const ExeCase &c : cases) {
		std::vector<Resource> resources;
		for (size_t i = 0; i < c.groupIds.size(); i++) {
			// Cursors are numbered 1, 2, ... in group order and each group lists only its own
			// cursor, so the i-th group shows i + 1 diagonal pixels.
			const uint16 cursorId = (uint16)(i + 1);
			const Bytes data = exeCursor((int)i);
			resources.push_back({Id(Common::kWinCursor), Id(cursorId), data});
			resources.push_back(
			    {Id(Common::kWinGroupCursor), Id(c.groupIds[i]), cursorGroup({{16, 16, 1, (uint32)data.size(), cursorId}})});
		}
		if (c.emptyGroup)
			resources.push_back({Id(Common::kWinGroupCursor), Id(c.emptyGroup), cursorGroup({{16, 16, 1, 100, 999}})});
		folder.write("GRUMLETS.EXE", buildPE(resources).bytes);

		VelmoraCursor cursor;
		cursor.enterInteractiveMode();
		ASSERT_EQ(cursor.groups().size(), 6u) << c.name;
		for (uint i = 0; i < 6; i++) {
			const Graphics::Cursor *first = cursor.groups()[i]->cursors[0].cursor;
			EXPECT_EQ(first->getWidth(), c.fromExe ? 16 : 32) << c.name << " group " << i;
			EXPECT_EQ(cursor.groups()[i]->id, Common::WinResourceID(VelmoraCursor::kGroupIds[i])) << c.name;
		}
		if (c.fromExe) {
			EXPECT_EQ(CursorMan.topCursor()->hotspotX, 2) << c.name;
			// 150 ms is step 2, so group 2 must be the one installed.
			cursor.advance(2 * 75);
			EXPECT_EQ(installedGroup(cursor), 2) << c.name;
		}
		EXPECT_TRUE(cursor.isLoaded()) << c.name;
	}
}

TEST_F(VelmoraCursorTest, FailedExecutableLoadHoldsNothing) {
	std::vector<Resource> resources;
	// Only groups 108 and 109 exist, so a direct load from the executable fails.
	for (uint16 id : {108, 109}) {
		const Bytes data = exeCursor(id - 108);
		resources.push_back({Id(Common::kWinCursor), Id(id), data});
		resources.push_back({Id(Common::kWinGroupCursor), Id(id), cursorGroup({{16, 16, 1, (uint32)data.size(), id}})});
	}
	folder.write("GRUMLETS.EXE", buildPE(resources).bytes);
	VelmoraCursor cursor;
	EXPECT_FALSE(cursor.loadFromExecutableResources());
	// A failed load keeps no partial groups; loadFallbackCursorGroups then supplies all six
	// built-in ones.
	EXPECT_TRUE(cursor.groups().empty());
	EXPECT_FALSE(cursor.isLoaded());
	EXPECT_TRUE(cursor.loadFallbackCursorGroups());
	EXPECT_EQ(cursor.groups().size(), 6u);
}

} // namespace
