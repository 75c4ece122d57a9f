// The FM sequencer: notes, timing and operations on a recorded register log.

#include "fm_fixture.h"

using namespace GlimmarkTest;
using Glimmark::ZorvathMCDSndChannel;

namespace {

const uint8 kKeyOn0 = 0xF0;
const uint8 kKeyOff0 = 0x00;

} // namespace

TEST(GlimmarkFMDriver, PitchToFrequency) {
	struct Case {
		uint16 pitch, value;
	} cases[] = {
		{0x3080, 0x2297}, {0x0000, 0x0284}, {0x0B00, 0x04BF}, {0x0C00, 0x0A84}, {0x5F00, 0x3CBF}, {0x6500, 0x3CBF},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZorvathMCDSndChannel::frequency(c.pitch), c.value) << std::hex << c.pitch;
}

TEST(GlimmarkFMDriver, AGatedNoteKeysOffAfterItsShareOfTheLength) {
	FMData data;
	// Speed 0x80: a tick every second callback. Program 0, note 0x30 of 8 ticks at gate 0x40, then the end.
	data.sound(63, musicOn0({0xEA, 0x80, 0xE2, 0x00, 0x30, 8, 0x40, 0x7F, 0xE0, 4, 0xFF}));
	FMRig r(data);
	r.start(63);
	const int on = r.until(0, 0x28, kKeyOn0);
	ASSERT_GT(on, 0);
	EXPECT_EQ(r.port.values(0, 0xA4).back(), 0x22);
	EXPECT_EQ(r.port.values(0, 0xA0).back(), 0x84);
	// The carrier of algorithm 0 (register 0x4C) is silent when loaded, then gets base + 0x7F - level.
	const Bytes levels = r.port.values(0, 0x4C);
	ASSERT_GE(levels.size(), 2u);
	EXPECT_EQ(levels[0], 0xFF);
	EXPECT_EQ(levels.back(), 0x30 + 0x7F - 0x7F);
	// 8 × 0x40 × 2 >> 8 = 4 ticks, 8 callbacks at this speed.
	EXPECT_EQ(r.until(0, 0x28, kKeyOff0), 8);
	EXPECT_EQ(r.driver.channel(0).durationCounter(), 4);
}

TEST(GlimmarkFMDriver, CommandRingAndItsLimits) {
	FMData data;
	FMRig r(data);
	r.driver.doCommand(0x7B, 0);
	r.driver.doCommand(0, 0);
	r.run(1);
	EXPECT_TRUE(r.port.writes.empty());
	EXPECT_EQ(r.driver.status(), 0);
	// A full ring drops what does not fit.
	for (int i = 0; i < 40; i++)
		r.driver.doCommand(0, 0);
	int taken = 0;
	for (; taken < 40 && r.driver.state().flags == 0; taken++)
		r.driver.timerCallbackA();
	EXPECT_EQ(taken, 40);
}

TEST(GlimmarkFMDriver, EffectsTakeChannelNineThenEight) {
	FMData data;
	const Bytes longNote = {0x30, 100, 0x7F, 0x7F, 0xFF};
	data.sound(2, {longNote});
	data.sound(3, {longNote});
	FMRig r(data);
	r.start(2);
	EXPECT_EQ(r.driver.channel(9).soundId(), 2);
	EXPECT_EQ(r.driver.channel(9).occupancy(), 0x80);
	EXPECT_EQ(r.driver.state().flags & 3, 2);
	r.start(3);
	EXPECT_EQ(r.driver.channel(8).soundId(), 3);
	EXPECT_EQ(r.driver.channel(8).occupancy(), 0);
	EXPECT_EQ(r.port.masks.back(), 0x1E30);
	// The same effect again restarts on channel 9.
	r.start(2);
	EXPECT_EQ(r.driver.channel(9).soundId(), 2);
}

TEST(GlimmarkFMDriver, MusicEndsAndReportsIt) {
	FMData data;
	data.sound(64, musicOn0({0x30, 2, 0x7F, 0x7F, 0xFF}));
	FMRig r(data);
	r.start(64);
	r.run(600);
	EXPECT_EQ(r.driver.channel(0).soundId(), 0);
	EXPECT_EQ(r.driver.state().musicChannelMask, 0);
	EXPECT_TRUE(r.driver.status() & 0x80);
}

TEST(GlimmarkFMDriver, ALowFaderStopsTheMusicOnce) {
	FMData data;
	data.sound(63, musicOn0({0x30, 200, 0x7F, 0x7F, 0xFF}));
	FMRig r(data);
	r.start(63);
	r.run(4);
	EXPECT_EQ(r.driver.channel(0).soundId(), 63);
	r.driver.setVolumeLevels(0x14, 0xFF);
	r.run(2);
	EXPECT_EQ(r.driver.channel(0).soundId(), 0);
	r.driver.setVolumeLevels(0xFF, 0xFF);
	r.run(4);
	EXPECT_EQ(r.driver.channel(0).soundId(), 0);
}

TEST(GlimmarkFMDriver, RepeatSectionsAndTheme) {
	struct Case {
		const char *what;
		Bytes code;
		int notes;
	} cases[] = {
		// Marker, a note, repeat 3 times raising the pitch by 2 × 8 each time.
		{"repeat three times", {0xE6, 0x30, 1, 0, 0x7F, 0xE7, 3, 0, 2, 0xFF}, 3},
		{"theme played twice", {0xF6, 0x30, 1, 0, 0x7F, 0xF7, 0xF7, 0xFF}, 2},
		{"subroutine", {0xFE, 0, 0, 0, 5, 0xFF, 0x30, 1, 0, 0x7F, 0xFF}, 1},
		{"jump onto its own offset", {0xFD, 0, 0, 0, 0, 0x30, 1, 0, 0x7F, 0xFF}, 1},
	};
	for (const Case &c : cases) {
		FMData data;
		data.sound(63, musicOn0(c.code));
		FMRig r(data);
		r.start(63);
		r.run(50);
		int notes = 0;
		for (const RegWrite &w : r.port.writes)
			notes += w == RegWrite{0, 0x28, kKeyOn0};
		EXPECT_EQ(notes, c.notes) << c.what;
		EXPECT_EQ(r.driver.channel(0).soundId(), 0) << c.what;
	}
}

TEST(GlimmarkFMDriver, DamagedByteCode) {
	struct Case {
		const char *what;
		Bytes code;
		std::string fatal;
	} cases[] = {
		{"jump outside", {0xFD, 0x7F, 0, 0, 0}, "jump(): Invalid memory access attempt"},
		{"note without operands at the end", {0x30}, "noteOn(): Invalid memory access attempt"},
		{"loop without a note", {0xE6, 0xE7, 0, 0, 0}, ""},
	};
	for (const Case &c : cases) {
		FMData data;
		Bytes code = c.code;
		data.sound(63, musicOn0(code));
		// The byte code is the last thing in the file.
		data.bytes.resize(FMData::kBankB + 60 * 4 + 8 * 4 + 7 + code.size());
		ASSERT_EQ(data.bytes.back(), code.back()) << c.what;
		FMRig r(data);
		r.driver.doCommand(63, 0);
		EXPECT_EQ(fatalMessage([&] { r.run(4); }), c.fatal) << c.what;
		if (c.fatal.empty()) {
			EXPECT_EQ(r.driver.channel(0).soundId(), 0) << c.what;
		}
	}
}

TEST(GlimmarkFMDriver, RhythmChannelsFillTheMailbox) {
	FMData data;
	std::vector<Bytes> channels(8, Bytes{0xFF});
	channels[6] = {0x60 + 3, 10, 0, 0x7F, 0xFF};
	channels[7] = {0x60 + 2, 10, 0, 0x4A, 0xFF};
	data.sound(63, channels);
	FMRig r(data);
	r.start(63);
	r.run(2);
	// Channel 6: drum 3 at v = 0x7F × 0x7F >> 9 = 0x1F; channel 7: drum 2 at v = 0x4A × 0x7F >> 9 = 0x12.
	EXPECT_EQ(r.mailbox.message[0], 3);
	EXPECT_EQ(r.mailbox.message[1], (2 << 3) | (0x1F & 7));
	EXPECT_EQ(r.mailbox.message[2], ((0x1F << 2) & 0x60) | 0x12);
	EXPECT_EQ(r.mailbox.counter, 1);
}
