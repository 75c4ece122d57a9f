// The animator's frame: draw-command lists, graphics data, sprites and the plane-clear handshake.

#include "animator_fixture.h"

#include "common/endian.h"

namespace {

using namespace GlimmarkTest;
using Glimmark::Animator_SCD;

// Animator rig with a raw source at 0x600 whose byte i is i from 2 on, so uploaded VRAM bytes can
// be checked against their offsets.
struct DrawingRig : AnimatorRig {
	DrawingRig() {
		// A raw source (size word 0, then data) at 0x600: 0x40 bytes counting up.
		for (int i = 2; i < 0x40; i++)
			image[0x600 + i] = (uint8)i;
	}
	void frame() { an.composeFrame(); }
	/** A list at `at`: command, then records, then the end marker. */
	void list(uint32 at, uint8 command, const std::vector<std::vector<uint16>> &records) {
		image[at] = command;
		uint32 pos = at + 2;
		for (const auto &r : records) {
			for (uint16 w : r) {
				putBE16(image, pos, w);
				pos += 2;
			}
		}
		putBE16(image, pos, 0xFFFF);
	}
	void enqueue(uint32 offset) {
		Glimmark::ResourcePointer p = at(offset);
		ASSERT_TRUE(an.enqueueDrawCommands(p));
	}
	int framesUntilDone() {
		int frames = 0;
		// Frames until every slot is free, at most 200, so a list that never ends fails the count.
		while (an.busyDrawCommandSlots() && frames < 200) {
			frame();
			frames++;
		}
		return frames;
	}
	uint8 vram(int addr) const { return an.renderer()->readVRAM(addr); }
};

// A 10-byte record for the raw source at 0x600: {source, VRAM address, offset, length}.
std::vector<uint16> record(uint16 vram, uint16 offset, uint16 length) {
	// The source address is split into two words, its high half taken from kBase.
	return {(uint16)(AnimatorRig::kBase >> 16), 0x600, vram, offset, length};
}

TEST(AnimatorDrawing, ListsTakeTheirFrames) {
	struct Case {
		const char *name;
		uint8 command;
		std::vector<std::vector<uint16>> records;
		int frames;
	};
	const Case cases[] = {
	    {"type 0, three records", 0x10, {record(0x2000, 0, 0x20), record(0x2100, 0, 0x20), record(0x2200, 0, 0x20)}, 3},
	    {"type 2", 0x02, {record(0x2000, 0x10, 0x20), record(0x2100, 0, 0x20)}, 1},
	    {"type 3", 0x03, {record(0x2000, 0, 0x20), {0x2100, 0x00, 0x10}, {0x2200, 0x10, 0x10}}, 1},
	    {"type 4", 0x24, {record(0x2000, 0, 0x20)}, 65},
	    {"type 5", 0x25, {}, 65},
	};
	// The command's low nibble is the list type (0x10 is type 0, 0x24 type 4): type 0 takes one
	// record per frame, types 2 and 3 all in one frame, 4 and 5 take 65 frames; type 3 records
	// after the first carry only VRAM address, offset and length.
	for (const Case &c : cases) {
		DrawingRig rig;
		rig.list(0x800, c.command, c.records);
		rig.enqueue(0x800);
		EXPECT_EQ(rig.framesUntilDone(), c.frames) << c.name;
	}
}

TEST(AnimatorDrawing, UploadsAndDissolves) {
	DrawingRig rig;
	rig.list(0x800, 0x10, {record(0x2000, 0, 0x20)});
	rig.enqueue(0x800);
	rig.frame();
	// Byte 0 of the source is its zero size word and byte 5 is 5, so the upload copies from offset
	// 0 unchanged.
	EXPECT_EQ(rig.vram(0x2000), 0);
	EXPECT_EQ(rig.vram(0x2005), 5);
	// Dissolving that tile clears every pixel; building up sets each to colour 7.
	rig.list(0x900, 0x84, {record(0x2000, 0, 0x20)});
	rig.enqueue(0x900);
	rig.framesUntilDone();
	for (int i = 0; i < 0x20; i++)
		EXPECT_EQ(rig.vram(0x2000 + i), 0) << i;
	// Type 5 needs no record: it writes the 0x20 bytes from VRAM 0.
	rig.list(0xA00, 0x25, {});
	rig.enqueue(0xA00);
	rig.framesUntilDone();
	for (int i = 0; i < 0x20; i++)
		EXPECT_EQ(rig.vram(i), 0x77) << i;
}

TEST(AnimatorDrawing, SlotsRunOnePerFrameUnlessChained) {
	for (uint8 chain : {0x00, 0x40}) {
		DrawingRig rig;
		rig.list(0x800, (uint8)(0x24 | chain), {record(0x2000, 0, 0x20)});
		rig.list(0x900, 0x10, {record(0x3000, 0, 0x20)});
		rig.enqueue(0x800);
		rig.enqueue(0x900);
		rig.frame();
		// Type 4 is still busy after one frame; bit 0x40 lets the next slot's one-record list
		// finish in the same frame, otherwise that list waits.
		EXPECT_EQ(rig.an.busyDrawCommandSlots(), chain ? 1 : 2) << (int)chain;
	}
	DrawingRig held;
	held.list(0x900, 0x10, {record(0x3000, 0, 0x20)});
	held.enqueue(0x900);
	const Bytes packed = {0x00, 0x02, 0x04, 0xAB, 0xCD, 0x1F};
	std::copy(packed.begin(), packed.end(), held.image.begin() + 0x700);
	putBE32(held.image, 0x780, AnimatorRig::kBase + 0x700);
	putBE16(held.image, 0x784, 5);
	Glimmark::ResourcePointer data = held.at(0x780);
	held.an.initData(data, 0);
	// Var 8 set to 1 starts graphics data loading, which keeps the type 0 list waiting.
	held.state.setVar(8, 1);
	held.frame();
	EXPECT_EQ(held.an.busyDrawCommandSlots(), 1) << "held while graphics data loads";
}

TEST(AnimatorDrawing, RecordsOutsideTheWorkBufferAreRefused) {
	const std::vector<uint16> bad[] = {
	    record(0x2000, 0xFFF0, 0x20),                                 // before bank 0
	    {(uint16)(AnimatorRig::kBase >> 16), 0x600, 0x2000, 0x7FF0, 0x9000}, // past the 64 KB buffer
	    {(uint16)(AnimatorRig::kBase >> 16), 0xFF0, 0x2000, 0, 0x100},       // past the image
	};
	for (const auto &r : bad) {
		DrawingRig rig;
		rig.list(0x800, 0x02, {r});
		rig.enqueue(0x800);
		// Each record is refused because its offset and length leave the buffer or the image; type
		// 7 is an unknown list type.
		EXPECT_NE(fatalMessage([&] { rig.frame(); }).find("Unhandeled condition"), std::string::npos);
	}
	DrawingRig rig;
	rig.list(0x800, 0x07, {});
	rig.enqueue(0x800);
	EXPECT_NE(fatalMessage([&] { rig.frame(); }).find("Invalid instruction"), std::string::npos);
}

TEST(AnimatorDrawing, GraphicsDataLoadsOneEntryAfterItsWait) {
	DrawingRig rig;
	// A packed block of two literal bytes.
	const Bytes packed = {0x00, 0x02, 0x04, 0xAB, 0xCD, 0x1F};
	std::copy(packed.begin(), packed.end(), rig.image.begin() + 0x700);
	const uint32 list = 0x780;
	// Two 8-byte entries, each a 32-bit source address, a wait of 3 frames and VRAM address
	// 0x4000, then 0xFFFF.
	for (int e = 0; e < 2; e++) {
		putBE32(rig.image, list + 8 * e, AnimatorRig::kBase + 0x700);
		putBE16(rig.image, list + 8 * e + 4, 3);
		putBE16(rig.image, list + 8 * e + 6, 0x4000);
	}
	putBE16(rig.image, list + 16, 0xFFFF);
	Glimmark::ResourcePointer p = rig.at(list);
	rig.an.initData(p, 0);
	rig.state.setVar(8, 1);
	int frames = 0;
	// Var 8 goes back to 0 once the end marker is read.
	while (rig.state.getVar(8) && frames < 20) {
		rig.frame();
		frames++;
	}
	EXPECT_EQ(frames, 9) << "entry, 3 waits, entry, 3 waits, the end marker";
	EXPECT_EQ(rig.vram(0x4000), 0xAB);
	EXPECT_EQ(rig.vram(0x4001), 0xCD);
}

TEST(AnimatorDrawing, PlaneClearHandshake) {
	DrawingRig rig;
	// Both planes are filled first so that the clear can be seen.
	rig.an.renderer()->memsetVRAM(0xC000, 0x11, 0x1000);
	rig.an.renderer()->memsetVRAM(0xE000, 0x22, 0x1000);
	// Var 0 at 1 requests the clear: the first frame only moves it to 2, the second clears 0xC000
	// to 0xEFFF and sets it to 0.
	rig.state.setVar(0, 1);
	rig.frame();
	EXPECT_EQ(rig.state.getVar(0), 2);
	EXPECT_EQ(rig.vram(0xC000), 0x11);
	rig.frame();
	EXPECT_EQ(rig.state.getVar(0), 0);
	EXPECT_EQ(rig.vram(0xC000), 0);
	EXPECT_EQ(rig.vram(0xEFFF), 0);
}

TEST(AnimatorDrawing, SpritesFromFrames) {
	DrawingRig rig;
	// Frame 0: 70 pieces; frame 1: one piece two cells wide at x offset 0, y offset 4.
	const uint32 f0 = AnimatorRig::kFrames;
	// The frame table's first word is the offset to frame 0 at 0x400, whose word 69 is the piece
	// count less one, so 70 pieces of 8 bytes follow, each with its index at +4.
	putBE16(rig.image, AnimatorRig::kFrameTable, (uint16)(0x400 - AnimatorRig::kFrameTable));
	putBE16(rig.image, 0x400, 69);
	for (int i = 0; i < 70; i++)
		putBE16(rig.image, 0x402 + 8 * i + 4, (uint16)i);
	putBE16(rig.image, f0 + 0x10, 0);
	putBE16(rig.image, f0 + 0x12, 4);
	putBE16(rig.image, f0 + 0x14, 0x0400);
	putBE16(rig.image, f0 + 0x16, 0x0010);
	putBE16(rig.image, f0 + 0x18, 0);
	rig.add(1, {{1, 0, 0, 9}}, 0, 10, 20);
	rig.add(2, {{0, 0, 0, 9}});
	rig.add(3, {{1, 0, 0, 9}});
	rig.init();
	rig.an.setAnimParameter(1, 2, 1);
	rig.an.setAnimParameter(1, 7, 0x82);
	rig.frame();
	// Object 1: x = 128 + 10 - 16, y = 128 + 20 + 4, link 1, palette line 2.
	const uint8 expected[8] = {0x00, 148 + 4, 0x04, 0x01, 0x48, 0x10, 0x00, 122};
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(rig.vram(0xFE00 + i), expected[i]) << i;
	// Object 2 fills links 2-64; object 3 gets none; the last link is 0.
	EXPECT_EQ(rig.vram(0xFE00 + 8 * 63 + 3), 0);
	EXPECT_EQ(rig.vram(0xFE00 + 8 * 62 + 3), 63);
	EXPECT_EQ(rig.vram(0xFE00 + 8 * 63 + 5), 62) << "the 63rd piece of object 2";
}

} // namespace

namespace {

TEST(AnimatorDrawing, SaveDialogSlots) {
	DrawingRig rig;
	Glimmark::SaveInfo info;
	info.usedSlots = 1;
	info.slots[0].playTime = 0x0905;
	info.slots[0].saveCount = 0x12;
	info.slots[0].progress = 3;
	uint8 *names = rig.an.workBuffer();
	// Rows of the name table in the work buffer are 64 bytes; word() reads one big-endian word by
	// row and column.
	auto word = [names](int row, int column) { return READ_BE_UINT16(names + 64 * row + 2 * column); };
	// This preset word must come through the update unchanged.
	WRITE_BE_UINT16(names + 64 * 9 + 2 * 11, 0x1234);
	rig.an.updateSaveLoadDialog(info);
	struct Case {
		int row, column;
		uint16 value;
	};
	const Case cases[] = {{9, 11, 0x1234}, {9, 12, 0x4592},  {10, 12, 0x4593}, {9, 13, 0x4594}, {10, 13, 0x4595},
	                      {9, 14, 0x4580}, {9, 15, 0x458A},  {7, 23, 0x4599},  {8, 23, 0x459A}, {9, 22, 0x4582},
	                      {9, 23, 0x4584}, {13, 11, 0x459C}, {14, 15, 0x45A5}};
	for (const Case &c : cases)
		EXPECT_EQ(word(c.row, c.column), c.value) << c.row << "," << c.column;
}

} // namespace

namespace {

TEST(AnimatorDrawing, SnowFollowsObject31) {
	for (uint8 mode : {0, 1}) {
		DrawingRig rig;
		rig.state.setVar(12, mode);
		rig.frame();
		int written = 0;
		for (int i = 0; i < 8; i++)
			written += rig.vram(0xFE00 + 8 + i) ? 1 : 0;
		EXPECT_EQ(written > 0, mode == 1) << "second sprite entry in mode " << (int)mode;
	}
}

} // namespace
