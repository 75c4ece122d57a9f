// Snow-flake sprites: the entries each mode adds, frame after frame.

#include "glimmark_test.h"

#include "gfx/snow_flakes.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::SpriteListCursor;

struct SpriteList {
	std::vector<uint8> buffer = std::vector<uint8>(64 * 8, 0);
	/** Adds the flakes from link `link` on and returns how many were added. */
	int run(uint8 mode, uint16 frame, int link = 1) {
		SpriteListCursor cursor{buffer.data(), (uint32)buffer.size(), (uint32)(link - 1) * 8, link};
		Glimmark::generateSnowFlakesSpriteData(cursor, mode, frame);
		return cursor.link - link;
	}
	uint16 word(int entry, int index) const {
		return (uint16)(buffer[entry * 8 + index * 2] << 8 | buffer[entry * 8 + index * 2 + 1]);
	}
	std::vector<uint16> entry(int n) const { return {word(n, 0), word(n, 1), word(n, 2), word(n, 3)}; }
};

TEST(SnowFlakes, FlakesPerMode) {
	struct Case {
		uint8 mode;
		int link;
		int added;
	};
	const Case cases[] = {{0, 1, 0},  {1, 1, 33}, {2, 1, 17}, {3, 1, 33}, {10, 1, 33},
	                      {11, 1, 0}, {12, 1, 0}, {13, 1, 0}, {1, 61, 4}, {1, 65, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " link " << c.link);
		SpriteList list;
		EXPECT_EQ(list.run(c.mode, 0, c.link), c.added);
	}
}

TEST(SnowFlakes, FallingFlakesContinueFromLastFrame) {
	SpriteList list;
	list.run(1, 0);
	// Flake 0 starts at column 0xB8, swayed to 0xB7, at row 8.
	EXPECT_EQ(list.entry(0), (std::vector<uint16>{0x88, 0x0001, 0x2305, 0xB7 + 0x80}));
	list.run(1, 2);
	EXPECT_EQ(list.word(0, 3), 0xB7 + 0x80) << "the same flake, not a new one";
	EXPECT_EQ(list.word(0, 0), 0x80 + 8);
	list.run(1, 4);
	EXPECT_EQ(list.word(0, 3), 0xB8 + 0x80) << "the sway moves it one column";

	// Flake 9 starts at column 0x10: outside the band, it sits at Y 0x80.
	EXPECT_EQ(list.word(9, 0), 0x80);
}

TEST(SnowFlakes, DriftingFlakesMoveAwayFromTheMiddle) {
	SpriteList list;
	list.run(10, 0);
	const int left = 2;  // starts at 0x50
	const int right = 0; // starts at 0xB8
	const uint16 leftX = list.word(left, 3);
	const uint16 rightX = list.word(right, 3);
	for (uint16 frame = 2; frame < 6; frame += 2)
		list.run(10, frame);
	EXPECT_GT(list.word(right, 3), rightX);
	EXPECT_LT(list.word(left, 3), leftX);
	// Far enough out, a flake comes back near the middle.
	for (uint16 frame = 6; frame < 200; frame += 2) {
		list.run(10, frame);
		EXPECT_LE(list.word(right, 3), 0x80 + 0xD7);
		EXPECT_GE(list.word(right, 3), 0x80 + 0x80);
	}
	for (int n = 0; n < 33; n++) {
		EXPECT_EQ(list.word(n, 1), 0x500 | (n + 1));
		EXPECT_EQ(list.word(n, 2) & 0xF800, 0x4000);
	}
}

} // namespace
