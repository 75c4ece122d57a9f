// The Mega-CD palette: events step by step, colour operations, output and the raster split.

#include "palette_fixture.h"

#include "graphics/sega_renderer.h"

namespace {

using namespace GlimmarkTest;
using Glimmark::SCDPalette;

// Fixture for palette events: rig holds the palette and the game state it reads, image lays out
// event records and colour tables at chosen offsets.
class PaletteTest : public ::testing::Test {
protected:
	// An ASSERT inside a void helper only leaves the helper, not the test, so a refused event here
	// does not stop the calling test.
	void queue(size_t offset) {
		Glimmark::ResourcePointer record = image.at(offset);
		ASSERT_TRUE(rig.palette.enqueueEvent(record));
	}
	// Returns count working colours from first on, in the 0x0BGR-style word that workingColor
	// gives.
	std::vector<uint16> working(int first, int count) const {
		std::vector<uint16> colors;
		for (int i = 0; i < count; i++)
			colors.push_back(rig.palette.workingColor(first + i));
		return colors;
	}
	PaletteRig rig;
	PaletteImage image;
};

// Each fade moves every colour field by 2 per step and clamps it, e.g. "to black" takes 0x0EEE to
// 0x0CCC then 0x0AAA, while 0x0420 reaches 0x0000 after two steps.
TEST_F(PaletteTest, FadesStepByStep) {
	struct Case {
		const char *name;
		uint8 opcode;
		std::vector<uint16> start;
		std::vector<std::vector<uint16>> frames; // the two colours after each queue run
	};
	image.colors(0x200, {0x0E0E, 0x0000});       // target palette
	image.colors(0x210, {0x0864, 0x0246});       // grey source: (8+6+4)/3 = 6, (2+4+6)/3 = 4
	const Case cases[] = {
	    {"to black", 3, {0x0EEE, 0x0420}, {{0x0CCC, 0x0200}, {0x0AAA, 0x0000}, {0x0888, 0x0000}}},
	    {"to white", 5, {0x0000, 0x0EC0}, {{0x0222, 0x0EE2}, {0x0444, 0x0EE4}}},
	    {"to one colour", 7, {0x0000, 0x0EEE}, {{0x0202, 0x0ECE}, {0x0404, 0x0EAE}}},
	    {"to a palette", 9, {0x0EEE, 0x0222}, {{0x0ECE, 0x0000}, {0x0EAE, 0x0000}}},
	    {"from black", 2, {0x0EEE, 0x0EEE}, {{0x0202, 0x0000}, {0x0404, 0x0000}}},
	    {"from white", 4, {0x0000, 0x0000}, {{0x0ECE, 0x0CCC}, {0x0EAE, 0x0AAA}}},
	    {"to grey", 8, {0x0000, 0x0EEE}, {{0x0222, 0x0CCC}, {0x0444, 0x0AAA}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh rig per case, so events and colours from an earlier case cannot carry over; only
		// the record at offset 0 in the shared image is rewritten.
		PaletteRig local;
		for (int i = 0; i < 2; i++)
			local.palette.setColor(10 + i, (uint8)(c.start[i] >> 8), (uint8)(c.start[i] >> 4), (uint8)c.start[i]);
		// Record arguments: opcode, delay 0, first colour times two (10 * 2 is colour 10), count
		// minus one (1 is two colours), and the colour table; only the grey fade reads the source
		// at 0x210.
		image.record(0, c.opcode, 0, 10 * 2, 1, {c.opcode == 8 ? 0x210u : 0x200u});
		Glimmark::ResourcePointer record = image.at(0);
		ASSERT_TRUE(local.palette.enqueueEvent(record));
		for (const std::vector<uint16> &want : c.frames) {
			local.palette.processEventQueue();
			EXPECT_EQ(local.palette.workingColor(10), want[0]);
			EXPECT_EQ(local.palette.workingColor(11), want[1]);
		}
	}
}

// With delay 3 the fade steps on frame 1 and then every fourth frame; 0x0EEE reaches 0 on the
// seventh step (frame 25) and the eighth, at frame 29, empties slot 1, which ends the loop well
// before its 40-frame cap.
TEST_F(PaletteTest, FadeEndsAfterEightStepsAndStepsEveryDelayPlusOneFrames) {
	rig.palette.setColor(0, 14, 14, 14);
	image.record(0, 3, 3, 0, 0, {0x200});
	queue(0);
	// The first queued event sits in slot 1, as every test here reads it.
	const int slot = 1;
	std::vector<int> stepFrames;
	for (int frame = 1; frame <= 40 && rig.palette.event(slot).opcode; frame++) {
		const uint16 before = rig.palette.workingColor(0);
		rig.palette.processEventQueue();
		if (rig.palette.workingColor(0) != before || !rig.palette.event(slot).opcode)
			stepFrames.push_back(frame);
	}
	EXPECT_EQ(stepFrames, (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29}));
	EXPECT_EQ(rig.palette.workingColor(0), 0x0000);
}

TEST_F(PaletteTest, SetsCyclesAndTheirStop) {
	image.colors(0x200, {0x0002});
	image.colors(0x210, {0x0004});
	image.record(0, 1, 0, 0, 0, {0x200});
	queue(0);
	rig.palette.processEventQueue();
	EXPECT_EQ(rig.palette.workingColor(0), 0x0002);
	EXPECT_EQ(rig.palette.event(1).opcode, 0) << "a single palette ends at once";

	// Opcode 6 swaps between its two tables each frame and never ends by itself, so it still holds
	// slot 2 after four frames.
	image.record(0x20, 6, 0, 2, 0, {0x200, 0x210});
	queue(0x20);
	std::vector<uint16> seen;
	for (int i = 0; i < 4; i++) {
		rig.palette.processEventQueue();
		seen.push_back(rig.palette.workingColor(1));
	}
	EXPECT_EQ(seen, (std::vector<uint16>{0x0002, 0x0004, 0x0002, 0x0004}));
	EXPECT_EQ(rig.palette.event(2).opcode, 6);

	// 0x8A has bit 7 set: queuing it ends running cycles (slot 2 empties) and the event is stored
	// with bit 7 stripped, as opcode 10 in slot 3.
	image.record(0x40, 0x8A, 0, 4, 0, {});
	queue(0x40);
	EXPECT_EQ(rig.palette.event(2).opcode, 0) << "bit 7 stops running cycles";
	EXPECT_EQ(rig.palette.event(3).opcode, 10);
}

TEST_F(PaletteTest, TwelveSlotsAndAPausedQueue) {
	image.record(0, 3, 0, 0, 0, {0x200});
	// Twelve slots fill; the thirteenth enqueue returns false rather than overwriting one.
	for (int i = 0; i < 12; i++)
		queue(0);
	Glimmark::ResourcePointer record = image.at(0);
	EXPECT_FALSE(rig.palette.enqueueEvent(record)) << "the thirteenth is refused";

	rig.palette.setColor(0, 14, 14, 14);
	// A nonzero var 8 pauses the queue: the colour and var 2 stay put until var 8 is cleared, when
	// processing resets var 2 to 0 and the fade moves.
	rig.state.setVar(8, 1);
	rig.state.setVar(2, 1);
	rig.palette.processEventQueue();
	EXPECT_EQ(rig.palette.workingColor(0), 0x0EEE);
	EXPECT_EQ(rig.state.getVar(2), 1);
	rig.state.setVar(8, 0);
	rig.palette.processEventQueue();
	EXPECT_EQ(rig.state.getVar(2), 0);
	EXPECT_NE(rig.palette.workingColor(0), 0x0EEE);
	rig.palette.clearEvents();
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(rig.palette.event(i).opcode, 0);
}

TEST_F(PaletteTest, RangesPastTheSecondBankAreClipped) {
	// 0xFE / 2 gives colour 127 and 9 gives ten colours; processing ends the event in one frame
	// without a fatal error, sets bank bits 2 in var 7 and leaves working colour 63 as it was.
	image.record(0, 10, 0, 0xFE, 9, {}); // colour 127, ten colours
	rig.palette.setColor(63, 14, 14, 14);
	rig.state.setVar(7, 0);
	queue(0);
	rig.palette.processEventQueue();
	EXPECT_EQ(rig.palette.event(1).opcode, 0);
	EXPECT_EQ(rig.state.getVar(7) & 3, 2) << "the second bank changed";
	EXPECT_EQ(rig.palette.workingColor(63), 0x0EEE);
}

TEST_F(PaletteTest, InvalidOpcodeIsFatal) {
	image.record(0, 11, 0, 0, 0, {});
	queue(0);
	// 11 is refused; the message prints the opcode as two hex digits.
	EXPECT_EQ(fatalMessage([&] { rig.palette.processEventQueue(); }),
	          "SCDPalette::processEventQueue(): Invalid opcode 0x0b");
}

TEST_F(PaletteTest, ColourOperations) {
	rig.palette.setColor(5, 14, 0, 0);
	EXPECT_EQ(rig.palette.workingColor(5), 0x0E00);
	// Fields add modulo 16 and lose their low bit: 0xE+2 wraps to 0, 0-2 to 0xE, 0+3 gives 3 and
	// keeps 2, hence 0x00E2.
	rig.palette.adjustColor(5, 2, -2, 3);
	EXPECT_EQ(rig.palette.workingColor(5), 0x00E2) << "fields wrap within their level bits";
	uint8 c2, c1, c0;
	rig.palette.getPresetColor(1, 2, c2, c1, c0);
	EXPECT_EQ((c2 << 8) | (c1 << 4) | c0, 0x008E);
	rig.palette.selectPalettes(0xFF06FF00);
	EXPECT_EQ(working(16, 3), (std::vector<uint16>{0x0000, 0x0EEE, 0x00EE}));
	EXPECT_EQ(rig.palette.workingColor(48), 0x0EEE);
	EXPECT_EQ(rig.palette.workingColor(5), 0x00E2) << "line 0 kept";
	// Colour 64 and the 0x07 selector byte are both out of range and fatal.
	EXPECT_NE(fatalMessage([&] { rig.palette.setColor(64, 0, 0, 0); }), "");
	EXPECT_NE(fatalMessage([&] { rig.palette.selectPalettes(0x07FFFFFF); }), "");

	// setDefaults(0) zeroes colour 0 and clears flag (1, 2); setDefaults(1) loads a fixed set of
	// eight.
	rig.state.setFlag(1, 2);
	rig.palette.setDefaults(0);
	EXPECT_EQ(working(0, 1), (std::vector<uint16>{0}));
	EXPECT_FALSE(rig.state.testFlag(1, 2));
	rig.palette.setDefaults(1);
	EXPECT_EQ(working(0, 8), (std::vector<uint16>{0x0000, 0x0EEE, 0x00EE, 0x086E, 0x0EE0, 0x0E42, 0x04E0, 0x0000}));
}

TEST_F(PaletteTest, OutputAndTheWhiteFlash) {
	// Arguments are level times two, so green 7 and red 3 become fields E and 6 in 0x00E6.
	rig.palette.setColor(1, 0, 7 * 2, 3 * 2); // green 7, red 3
	rig.palette.update();
	EXPECT_EQ(rig.palette.outputColor(1), 0x00E6);
	EXPECT_EQ(rig.palette.colorBuffer()[3], 109);
	EXPECT_EQ(rig.palette.colorBuffer()[4], 255);
	EXPECT_EQ(rig.pm.calls, 1) << "the default format has one byte per pixel";

	// Flag (7, 4) turns the output white for exactly one update; the update after that restores
	// the working colours.
	rig.state.setFlag(7, 4);
	rig.palette.update();
	EXPECT_EQ(rig.palette.outputColor(1), 0x0EEE);
	rig.palette.update();
	EXPECT_EQ(rig.palette.outputColor(1), 0x00E6) << "the next frame restores the colours";

	// While blocked the buffer stays black even after setColor and update; unblock starts a
	// 50-frame post-load countdown.
	rig.palette.block();
	EXPECT_EQ(rig.palette.colorBuffer()[4], 0);
	rig.palette.setColor(1, 14, 14, 14);
	rig.palette.update();
	EXPECT_EQ(rig.palette.colorBuffer()[4], 0) << "black while blocked";
	rig.palette.unblock();
	EXPECT_EQ(rig.palette.postLoadCountdown(), 50);
}

TEST_F(PaletteTest, PortraitSplitFromTheRasterCallback) {
	const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatCLUT8();
	Graphics::SegaRenderer renderer(&format);
	image.colors(0x200, {0x0222});
	for (int i = 16; i < 64; i++)
		rig.palette.setColor(i, 0, 0, 2);
	// 80 * 2 targets colour 80, past the 64 working colours; the event fills the bank that the
	// raster split switches to.
	image.record(0, 1, 0, 80 * 2, 0, {0x200});
	queue(0);
	rig.palette.processEventQueue();
	rig.state.setVar(11, 1);
	rig.palette.update();
	EXPECT_TRUE(rig.palette.rasterSplitActive());
	for (int line = 0; line < 136; line++)
		rig.palette.hINTCallback(&renderer);
	EXPECT_EQ(rig.palette.outputColor(16), 0x0002);
	rig.palette.hINTCallback(&renderer);
	EXPECT_EQ(rig.palette.outputColor(16), 0x0222) << "the 137th callback switches lines 1-3";

	// 0xFF in var 11 turns the split off on update, resets var 11 to 0 and restores the first
	// colours.
	rig.state.setVar(11, 0xFF);
	rig.palette.update();
	EXPECT_FALSE(rig.palette.rasterSplitActive());
	EXPECT_EQ(rig.state.getVar(11), 0);
	EXPECT_EQ(rig.palette.outputColor(16), 0x0002);
}

} // namespace
