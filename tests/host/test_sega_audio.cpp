// The console's PCM chip sample by sample (steps, loops, end markers,
// volume, pan, streams through a refilled window), the FM chip's register
// edges and timers, and the audio interface over a real mixer: shared
// volumes and effect mask, timer calls, pause, teardown and the lock.

#include "audio/mixer.h"
#include "audio/sega_audio.h"
#include "audio/sega_fm.h"
#include "audio/sega_pcm.h"
#include "audio/sega_sound_core.h"
#include "common/memstream.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Audio::SegaFMChip;
using Audio::SegaPCMChip;
using Audio::SegaSoundCore;

// The expected values from level() carry no gain factor, so 256 on all eight channels must leave
// every chip output unscaled.
const int kFullGain[8] = {256, 256, 256, 256, 256, 256, 256, 256};

/** What the chip makes of one sample byte on one side. */
int32 level(uint8 sample, uint8 volume, int nibble) {
	// Bit 7 set means positive and the low seven bits are the magnitude. For example, 0x90 at
	// volume 255 and nibble 15 gives 16*255*15 = 61200 >> 5 = 1912, while 0x10 gives -61200 >> 5 =
	// -1913, because shifting a negative value rounds down.
	const int32 magnitude = sample & 0x7F;
	return ((sample & 0x80 ? magnitude : -magnitude) * volume * nibble) >> 5;
}

/** Left outputs of `n` samples. */
std::vector<int32> runLeft(SegaPCMChip &chip, int n) {
	// One generate call per output sample; the right side is discarded because every caller uses
	// pan 0x0F, which drives the left side.
	std::vector<int32> out;
	for (int i = 0; i < n; i++) {
		int32 l = 0, r = 0;
		chip.generate(l, r, kFullGain);
		out.push_back(l);
	}
	return out;
}

/** The left outputs that playing `bytes` in this order gives at full volume, pan 0x0F. */
std::vector<int32> expectedLeft(const std::vector<uint8> &bytes) {
	std::vector<int32> out;
	for (uint8 b : bytes)
		out.push_back(level(b, 255, 15));
	return out;
}

// ---------------------------------------------------------------------------
// PCM chip

TEST(SegaPCM, StepSetsHowFastTheAddressMoves) {
	// The step is a fraction of 0x0800 bytes per sample. 0x0800 moves one byte per sample and
	// 0x0400 half a byte. 0x0C00 moves 1.5 bytes, so the address runs 0, 1.5, 3, 4.5, 6, 7.5 and
	// the truncated indices are 0, 1, 3, 4, 6, 7.
	const struct {
		uint16 step;
		std::vector<int> indices;
	} cases[] = {
	    {0x0800, {0, 1, 2, 3, 4, 5}},
	    {0x0400, {0, 0, 1, 1, 2, 2}},
	    {0x1000, {0, 2, 4, 6, 8}},
	    {0x0C00, {0, 1, 3, 4, 6, 7}},
	    {0x0200, {0, 0, 0, 0, 1, 1}},
	};
	std::vector<uint8> data;
	// Odd i gives 0x85..0xCB and even i gives 0x01..0x47. All 16 bytes differ, none is the 0xFF
	// end marker, and the sign alternates, so any wrongly chosen byte shows.
	for (int i = 0; i < 16; i++)
		data.push_back((uint8)(i % 2 ? 0x80 + i * 5 : i * 5 + 1));
	for (const auto &c : cases) {
		SegaPCMChip chip;
		chip.writeRAM(0x1200, data.data(), (uint32)data.size());
		// Arguments as used throughout: channel, start address, loop address, step, pan, volume.
		chip.play(3, 0x1200, 0, c.step, 0x0F, 255);
		std::vector<uint8> heard;
		for (int i : c.indices)
			heard.push_back(data[(size_t)i]);
		EXPECT_EQ(runLeft(chip, (int)c.indices.size()), expectedLeft(heard)) << std::hex << c.step;
	}
}

TEST(SegaPCM, EndMarkerJumpsToTheLoopAddress) {
	// 0xFF at index 4 is the end marker. The loop value is an absolute address: 0x8003 is data
	// index 3. The marker byte itself never sounds; the byte at the loop address follows 0x80
	// directly, and 0x80 has zero magnitude, so the silent loops output zeros.
	const std::vector<uint8> data = {0x90, 0x10, 0xA0, 0x80, 0xFF};
	const struct {
		uint16 loop;
		std::vector<uint8> heard;
	} cases[] = {
	    {0x8003, {0x90, 0x10, 0xA0, 0x80, 0x80, 0x80, 0x80}}, // the drums' silent loop
	    {0x8000, {0x90, 0x10, 0xA0, 0x80, 0x90, 0x10, 0xA0}},
	    {0x8001, {0x90, 0x10, 0xA0, 0x80, 0x10, 0xA0, 0x80}},
	    {0x8004, {0x90, 0x10, 0xA0, 0x80, 0x80, 0x80, 0x80}}, // onto the marker itself: silence
	};
	for (const auto &c : cases) {
		SegaPCMChip chip;
		chip.writeRAM(0x8000, data.data(), (uint32)data.size());
		chip.play(0, 0x8000, c.loop, 0x0800, 0x0F, 255);
		EXPECT_EQ(runLeft(chip, (int)c.heard.size()), expectedLeft(c.heard)) << std::hex << c.loop;
		EXPECT_TRUE(chip.isPlaying(0)) << "a looping channel keeps playing";
	}
}

TEST(SegaPCM, VolumeAndPanNibblesScaleEachSide) {
	const struct {
		uint8 sample, volume, pan;
	} cases[] = {
	    {0xFE, 255, 0x0F}, {0x7F, 255, 0xF0}, {0x81, 128, 0x88}, {0x40, 200, 0x3C}, {0xC0, 0, 0xFF}, {0x80, 255, 0xFF},
	};
	for (const auto &c : cases) {
		SegaPCMChip chip;
		// The trailing 0xFF ends the sample, so only the first generated sample is checked.
		const uint8 bytes[2] = {c.sample, 0xFF};
		chip.writeRAM(0, bytes, 2);
		chip.play(7, 0, 0, 0x0800, c.pan, c.volume);
		int32 l = 0, r = 0;
		chip.generate(l, r, kFullGain);
		EXPECT_EQ(l, level(c.sample, c.volume, c.pan & 15)) << std::hex << (int)c.sample << " " << (int)c.pan;
		EXPECT_EQ(r, level(c.sample, c.volume, c.pan >> 4)) << std::hex << (int)c.sample << " " << (int)c.pan;
	}
}

TEST(SegaPCM, ChannelsAddUpAndStop) {
	SegaPCMChip chip;
	const uint8 a[2] = {0x90, 0xFF}, b[2] = {0x05, 0xFF};
	chip.writeRAM(0x100, a, 2);
	chip.writeRAM(0x200, b, 2);
	// Each channel loops to its own start, and the chip output is the plain sum of the channels.
	chip.play(0, 0x100, 0x100, 0x0800, 0x0F, 100);
	chip.play(5, 0x200, 0x200, 0x0800, 0x0F, 50);
	EXPECT_EQ(runLeft(chip, 1)[0], level(0x90, 100, 15) + level(0x05, 50, 15));
	chip.stop(0);
	EXPECT_FALSE(chip.isPlaying(0));
	// After channel 0 stops, channel 5 has looped past its marker back to 0x05, so the next sample
	// is its contribution alone.
	EXPECT_EQ(runLeft(chip, 1)[0], level(0x05, 50, 15));
}

TEST(SegaPCM, AddressesWrapAt64KAndChannelsPastSevenAreIgnored) {
	SegaPCMChip chip;
	const uint8 tail[3] = {0x85, 0x86, 0x87};
	// The third byte wraps to address 0x0000, and playback from 0xFFFE reads across the same wrap.
	chip.writeRAM(0xFFFE, tail, 3);
	EXPECT_EQ(chip.readRAM(0x0000), 0x87);
	chip.play(2, 0xFFFE, 0, 0x0800, 0x0F, 255);
	EXPECT_EQ(runLeft(chip, 3), expectedLeft({0x85, 0x86, 0x87}));
	// Channels 8, 9 and -1 lie outside 0-7: play and stop do nothing, and isPlaying reports false.
	chip.play(8, 0xFFFE, 0, 0x0800, 0x0F, 255);
	chip.stop(9);
	EXPECT_FALSE(chip.isPlaying(8));
	EXPECT_FALSE(chip.isPlaying(-1));
}

// ---------------------------------------------------------------------------
// PCM streams through a window

Common::SharedPtr<Common::SeekableReadStream> streamOf(const std::vector<uint8> &bytes) {
	// The stream frees its buffer with free().
	byte *copy = static_cast<byte *>(malloc(bytes.size() + 1));
	memcpy(copy, bytes.data(), bytes.size());
	return Common::SharedPtr<Common::SeekableReadStream>(
	    new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES));
}

std::vector<uint8> speechBytes(size_t n) {
	std::vector<uint8> bytes;
	for (size_t i = 0; i < n; i++)
		bytes.push_back((uint8)(i % 3 ? 0x81 + (i * 7) % 120 : (i * 5) % 120));
	return bytes;
}

struct StreamCase {
	const char *what;
	size_t length;
	long markerAt; // −1: none
	uint16 step;
};

class SegaPCMStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SegaPCMStream, PlaysEveryByteOnceThenEnds) {
	const StreamCase &c = GetParam();
	std::vector<uint8> bytes = speechBytes(c.length);
	if (c.markerAt >= 0)
		bytes[(size_t)c.markerAt] = 0xFF;
	// played counts the bytes before the marker; the marker byte itself never sounds.
	const size_t played = c.markerAt >= 0 ? (size_t)c.markerAt : c.length;
	// Step 0x0400 plays each byte on two output samples, so output sample i holds byte i / 2.
	const int repeat = c.step == 0x0400 ? 2 : 1;

	SegaSoundCore core(nullptr);
	core.setMusicVolume(256);
	// Resident samples beside the window stay as they are.
	const uint8 drum[2] = {0x99, 0xFF};
	// The window is 0x2000 bytes (the "exactly two windows" case is 0x4000 long). The drum at
	// 0x8000 is played after the stream ends, to show the window refills left it intact.
	core.loadPCMData(0x8000, drum, 2);
	core.playPCMStream(streamOf(bytes), 0x20, 0x2000, 1, c.step, 0x0F, 255);
	// Pairs of left and right values: every played sample plus 100 more that must be silent.
	std::vector<int32> out(2 * (played * repeat + 100));
	core.renderPCM(out.data(), (int)(out.size() / 2));
	for (size_t i = 0; i < played * repeat; i++)
		ASSERT_EQ(out[2 * i], level(bytes[i / repeat], 255, 15)) << c.what << ": sample " << i;
	for (size_t i = played * repeat; i < out.size() / 2; i++)
		ASSERT_EQ(out[2 * i], 0) << c.what << ": sample " << i << " after the end";
	EXPECT_FALSE(core.isPCMChannelPlaying(1)) << c.what;

	// Rendering one sample overwrites out[0] with the drum's first byte.
	core.playPCMChannel(2, 0x80, 0x8000, 0x0800, 0x0F, 255);
	core.renderPCM(out.data(), 1);
	EXPECT_EQ(out[0], level(0x99, 255, 15));
}

// The cases cover: one partial window; many refills; a length ending exactly on a window boundary;
// a marker at byte 17000, past 2*0x2000 = 16384; a marker at byte 0, which plays nothing; and
// half-rate speech.
INSTANTIATE_TEST_SUITE_P(Table, SegaPCMStream,
                         ::testing::Values(StreamCase{"shorter than the window", 3000, -1, 0x0800},
                                           StreamCase{"many windows", 30000, -1, 0x0800},
                                           StreamCase{"exactly two windows", 0x4000, -1, 0x0800},
                                           StreamCase{"marker in the third window", 20000, 17000, 0x0800},
                                           StreamCase{"marker first", 100, 0, 0x0800},
                                           StreamCase{"speech at half rate", 12000, 11000, 0x0400}),
                         TestSupport::nameBy([](const StreamCase &c) { return c.what; }));

TEST(SegaPCMStream, StoppingAndRestartingDropsTheOldStream) {
	SegaSoundCore core(nullptr);
	core.setMusicVolume(256);
	// Stops after 5000 of 20000 bytes, so the old stream still has data. The reversed second
	// stream must start with its own last byte, showing none of the old bytes remain.
	core.playPCMStream(streamOf(speechBytes(20000)), 0x00, 0x2000, 0, 0x0800, 0x0F, 255);
	std::vector<int32> out(2 * 5000);
	core.renderPCM(out.data(), 5000);
	core.stopPCMChannel(0);
	EXPECT_FALSE(core.isPCMChannelPlaying(0));
	const std::vector<uint8> second = speechBytes(300);
	core.playPCMStream(streamOf(std::vector<uint8>(second.rbegin(), second.rend())), 0x00, 0x2000, 0, 0x0800, 0x0F,
	                   255);
	core.renderPCM(out.data(), 300);
	EXPECT_EQ(out[0], level(second.back(), 255, 15));
	EXPECT_EQ(out[2 * 299], level(second.front(), 255, 15));
	// Damaged calls change nothing.
	core.playPCMStream(streamOf(second), 0x00, 0x2000, 8, 0x0800, 0x0F, 255);
	core.playPCMStream(Common::SharedPtr<Common::SeekableReadStream>(), 0x00, 0x2000, 3, 0x0800, 0x0F, 255);
	core.playPCMStream(streamOf(second), 0x00, 0, 3, 0x0800, 0x0F, 255);
	EXPECT_FALSE(core.isPCMChannelPlaying(3));
	EXPECT_FALSE(core.isPCMChannelPlaying(8));
}

// ---------------------------------------------------------------------------
// FM chip edges

/** Peak output of channel 0 over `n` samples. */
int32 peak(SegaFMChip &chip, int n) {
	std::vector<int32> out(2 * (size_t)n, 0);
	chip.generate(out.data(), n, kFullGain);
	int32 p = 0;
	for (int32 v : out)
		p = std::max(p, std::abs(v));
	return p;
}

/** A plain sine on channel 1: algorithm 7, operator 4 only. */
void sineVoice(SegaFMChip &chip, uint8 totalLevel) {
	// Register stride 4 selects the operator, and op 3 is operator 4 (offset 12). The other three
	// operators sit at level 0x7F, which the test below shows is silent. 0xB0 = 7 selects
	// algorithm 7, 0xB4 = 0xC0 sends the sound to both sides, 0xA4/0xA0 = block 4 with frequency
	// number 0x269, and 0x28 = 0xF0 keys on all four operators of channel code 0.
	for (int op = 0; op < 4; op++) {
		chip.writeReg(0, (uint8)(0x30 + op * 4), 0x01);
		chip.writeReg(0, (uint8)(0x40 + op * 4), op == 3 ? totalLevel : 0x7F);
		chip.writeReg(0, (uint8)(0x50 + op * 4), 0x1F);
		chip.writeReg(0, (uint8)(0x80 + op * 4), 0x0F);
	}
	chip.writeReg(0, 0xB0, 0x07);
	chip.writeReg(0, 0xB4, 0xC0);
	chip.writeReg(0, 0xA4, 0x22);
	chip.writeReg(0, 0xA0, 0x69);
	chip.writeReg(0, 0x28, 0xF0);
}

TEST(SegaFM, TotalLevelSevenBitsAndSilenceAtTheTop) {
	const struct {
		uint8 totalLevel;
		double expectedDb; // below full level
	} cases[] = {{0x00, 0}, {0x08, 6}, {0x10, 12}, {0x80, 0}, {0x7F, -1}, {0xFF, -1}};
	SegaFMChip reference;
	sineVoice(reference, 0);
	const double full = peak(reference, 2000);
	for (const auto &c : cases) {
		SegaFMChip chip;
		sineVoice(chip, c.totalLevel);
		const int32 p = peak(chip, 2000);
		if (c.expectedDb < 0) {
			EXPECT_EQ(p, 0) << std::hex << (int)c.totalLevel;
		} else {
			EXPECT_NEAR(20 * std::log10(full / p), c.expectedDb, 0.2) << std::hex << (int)c.totalLevel;
		}
	}
}

TEST(SegaFM, FrequencyHighByteWaitsForTheLowByte) {
	SegaFMChip chip;
	sineVoice(chip, 0);
	// Count zero crossings of the channel over one second for each frequency write.
	const auto hz = [&] {
		std::vector<int32> out(2 * SegaFMChip::kSampleRate, 0);
		chip.generate(out.data(), SegaFMChip::kSampleRate, kFullGain);
		int crossings = 0;
		for (size_t i = 2; i < out.size(); i += 2)
			crossings += (out[i - 2] < 0) != (out[i] < 0);
		return crossings / 2.0;
	};
	const double before = hz();
	// 0x2A raises the block from 4 to 5 with the same high bits, but the chip holds it until the
	// low byte is written, so the pitch must not change yet.
	chip.writeReg(0, 0xA4, 0x2A); // a new block and high bits, held
	EXPECT_NEAR(hz(), before, 2);
	chip.writeReg(0, 0xA0, 0x69);
	// The pitch is fnum * rate * 2^(block - 21), so moving from block 4 to block 5 doubles it.
	EXPECT_NEAR(hz(), 0x269 * SegaFMChip::kSampleRate * std::pow(2.0, 5 - 21), 2);
	EXPECT_NEAR(before, 0x269 * SegaFMChip::kSampleRate * std::pow(2.0, 4 - 21), 2);
}

TEST(SegaFM, RegistersOutsideTheChipAreIgnored) {
	SegaFMChip chip, untouched;
	sineVoice(chip, 0);
	sineVoice(untouched, 0);
	// Banks -1, 2 and 7 lie outside 0-1. The bank-0 registers named next are either outside the
	// register map or have low bits 3, which name no channel. Output must match the untouched chip
	// sample for sample.
	for (int bank : {-1, 2, 7})
		for (int reg = 0; reg < 256; reg++)
			chip.writeReg(bank, (uint8)reg, 0x00);
	for (uint8 reg : {0x33, 0x3F, 0x83, 0xA3, 0xA7, 0xB3, 0xB7, 0xBF, 0xC0, 0xFF, 0x10, 0x2F})
		chip.writeReg(0, reg, 0x00);
	chip.writeReg(0, 0x28, 0x03); // channel code 3 names no channel
	chip.writeReg(0, 0x28, 0x07);
	std::vector<int32> a(4000, 0), b(4000, 0);
	chip.generate(a.data(), 2000, kFullGain);
	untouched.generate(b.data(), 2000, kFullGain);
	EXPECT_EQ(a, b);
}

TEST(SegaFM, TimersOverflowAtTheirPeriods) {
	const struct {
		std::vector<std::pair<uint8, uint8>> writes;
		// Timer A (10 bits, from 0x24 high and 0x25 low) overflows after 1024 - A samples, and
		// timer B after 16 * (256 - B). For example, 0x26 = 0xE9 gives 16*23 = 368; 0x24 = 0x80
		// with 0x25 = 0x01 gives A = 0x201 and 1024 - 513 = 511 samples.
		int firstA, firstB; // samples to the first overflow, 0 = never
	} cases[] = {
	    {{{0x27, 0x3F}}, 1024, 16 * 256},
	    {{{0x26, 0xE9}, {0x27, 0x3F}}, 1024, 16 * (256 - 0xE9)},
	    {{{0x24, 0xFF}, {0x25, 0x03}, {0x27, 0x01}}, 1, 0},
	    {{{0x24, 0x80}, {0x25, 0x01}, {0x27, 0x05}}, 1024 - 0x201, 0},
	    {{{0x27, 0x02}}, 0, 16 * 256},
	    {{{0x27, 0x00}}, 0, 0},
	};
	for (const auto &c : cases) {
		SegaFMChip chip;
		for (const auto &w : c.writes)
			chip.writeReg(0, w.first, w.second);
		int firstA = 0, firstB = 0, t = 0;
		while (t < 10000) {
			// A negative count means no timer is running, which ends the loop. advanceTimers
			// returns bit 1 for timer A and bit 2 for timer B.
			const int n = chip.samplesToTimerEvent();
			if (n < 0)
				break;
			t += n;
			const int fired = chip.advanceTimers(n);
			if ((fired & 1) && !firstA)
				firstA = t;
			if ((fired & 2) && !firstB)
				firstB = t;
		}
		EXPECT_EQ(firstA, c.firstA);
		EXPECT_EQ(firstB, c.firstB);
	}
}

// ---------------------------------------------------------------------------
// The interface over a mixer

class CountingDriver : public SegaAudioPluginDriver {
public:
	void timerCallbackA() override { a++; }
	void timerCallbackB() override { b++; }
	void timerCallback60Hz() override { sixty++; }
	// Atomic because the counts are read from the test thread while another thread may be mixing
	// and calling back.
	std::atomic<int> a{0}, b{0}, sixty{0};
};

/** A mixer with the FM driver's interface, initialised. */
struct DriverRig {
	// EXPECT rather than ASSERT, because a constructor cannot return from the test.
	DriverRig() { EXPECT_TRUE(fm.init()); }
	/** Both timers on, as the game's driver starts them. */
	void startTimers() { fm.writeReg(0, 0x27, 0x3F); }
	Audio::Mixer mixer;
	CountingDriver driver;
	// Declared after mixer and driver, so the interface is built after both and destroyed before
	// them.
	SegaAudioInterface fm{&mixer, &driver};
};

/** Mixes `seconds` of output and returns its RMS. */
double mix(Audio::Mixer &mixer, double seconds) {
	// Mixes in chunks of at most 4096 frames; the RMS covers every int16 value on both sides.
	const int frames = (int)(seconds * mixer.getOutputRate());
	std::vector<int16> out(2 * (size_t)frames);
	for (int done = 0; done < frames;) {
		const int n = std::min(4096, frames - done);
		mixer.mixCallback(out.data() + 2 * (size_t)done, (uint)n);
		done += n;
	}
	double sum = 0;
	for (int16 v : out)
		sum += (double)v * v;
	return std::sqrt(sum / (double)out.size());
}

/** An FM tone on channel `ch` (0-5) through `sai`. */
void fmTone(SegaAudioInterface &sai, int ch) {
	// Channel ch maps to bank ch/3 and slot ch%3, and the key code is bank*4 + slot; for example,
	// channel 4 is bank 1, slot 1, code 5.
	const uint8 bank = (uint8)(ch / 3), slot = (uint8)(ch % 3);
	for (int op = 0; op < 4; op++) {
		sai.writeReg(bank, (uint8)(0x30 + op * 4 + slot), 0x01);
		sai.writeReg(bank, (uint8)(0x40 + op * 4 + slot), op == 3 ? 0x00 : 0x7F);
		sai.writeReg(bank, (uint8)(0x50 + op * 4 + slot), 0x1F);
		sai.writeReg(bank, (uint8)(0x80 + op * 4 + slot), 0x0F);
	}
	sai.writeReg(bank, (uint8)(0xB0 + slot), 0x07);
	sai.writeReg(bank, (uint8)(0xB4 + slot), 0xC0);
	sai.writeReg(bank, (uint8)(0xA4 + slot), 0x22);
	sai.writeReg(bank, (uint8)(0xA0 + slot), 0x69);
	sai.writeReg(0, 0x28, (uint8)(0xF0 | (bank * 4 + slot)));
}

/** A looping PCM tone on channel `ch`. */
void pcmTone(SegaAudioInterface &sai, uint8 ch) {
	std::vector<uint8> wave;
	for (int i = 0; i < 64; i++)
		wave.push_back(i < 32 ? 0xF0 : 0x70);
	wave.push_back(0xFF);
	sai.loadPCMData(0x8000, wave.data(), (uint16)wave.size());
	sai.playPCMChannel(ch, 0x80, 0x8000, 0x0800, 0xFF, 255);
}

TEST(SegaAudioInterface, VolumesAndMaskSetOnOneGovernSoundsWrittenThroughTheOther) {
	// Sounds go through fm, but the volumes and mask are set on device, so both interfaces must
	// share one core. In the cases, FM channel n answers to mask bit n (0x10, 0x20), and PCM
	// channel n to bit 9 + n: 0x1E00 marks PCM 0 as an effect but not PCM 4. A masked channel
	// follows the effect volume, the others the music volume.
	enum Source { kFM5, kFM6, kPCM0, kPCM4 };
	const struct {
		Source source;
		int music, effect, mask;
		bool audible;
	} cases[] = {
	    {kFM5, 192, 192, 0, true},          {kFM5, 0, 192, 0, false},
	    {kFM5, 0, 192, 0x10, true},         {kFM5, 192, 0, 0x10, false},
	    {kFM6, 192, 0, 0x10, true},         {kFM6, 192, 0, 0x20, false},
	    {kPCM0, 192, 0, 0x1E00, false},     {kPCM0, 0, 256, 0x1E00, true},
	    {kPCM4, 192, 0, 0x1E00, true},      {kPCM4, 0, 192, 0x1E00, false},
	    {kPCM0, 0, 192, 0x0200, true},      {kPCM0, 192, 0, 0x0100, true},
	};
	for (const auto &c : cases) {
		Audio::Mixer mixer;
		CountingDriver driver;
		SegaAudioInterface fm(&mixer, &driver), device(&mixer, nullptr);
		ASSERT_TRUE(fm.init());
		ASSERT_TRUE(device.init());
		device.setMusicVolume(c.music);
		device.setSoundEffectVolume(c.effect);
		device.setSoundEffectChanMask(c.mask);
		switch (c.source) {
		case kFM5: fmTone(fm, 4); break;
		case kFM6: fmTone(fm, 5); break;
		case kPCM0: pcmTone(fm, 0); break;
		case kPCM4: pcmTone(fm, 4); break;
		}
		// RMS above 100 counts as audible, and the upper bound catches overflowing mixes.
		const double rms = mix(mixer, 0.1);
		EXPECT_EQ(rms > 100, c.audible) << "source " << c.source << " music " << c.music << " effect " << c.effect
		                                << " mask " << std::hex << c.mask << ": rms " << rms;
		if (c.audible) {
			EXPECT_LT(rms, 20000);
		}
	}
}

TEST(SegaAudioInterface, VolumesScaleTheOutput) {
	double rms[2];
	for (int i = 0; i < 2; i++) {
		Audio::Mixer mixer;
		SegaAudioInterface device(&mixer, nullptr);
		ASSERT_TRUE(device.init());
		device.setMusicVolume(i ? 64 : 256);
		fmTone(device, 0);
		rms[i] = mix(mixer, 0.1);
	}
	// A music volume of 256 against 64 must give four times the RMS, so scaling is linear.
	EXPECT_NEAR(rms[0] / rms[1], 4.0, 0.1);
}

TEST(SegaAudioInterface, TimerACallsKeepTheChipTempo) {
	DriverRig rig;
	CountingDriver &driver = rig.driver;
	// The rest of what the game's driver writes at start: LFO and timer B.
	rig.fm.writeReg(0, 0x22, 0x08);
	rig.fm.writeReg(0, 0x26, 0xE9);
	rig.startTimers();
	mix(rig.mixer, 10.0);
	// 1,024 samples at 53,267 Hz: 52.02 calls a second.
	EXPECT_NEAR(driver.a.load(), 520, 2);
	EXPECT_NEAR(driver.b.load(), 10.0 * SegaFMChip::kSampleRate / (16 * (256 - 0xE9)), 2);
	EXPECT_NEAR(driver.sixty.load(), 600, 2);
}

TEST(SegaAudioInterface, MixerPauseHoldsTheTimers) {
	DriverRig rig;
	Audio::Mixer &mixer = rig.mixer;
	CountingDriver &driver = rig.driver;
	rig.startTimers();
	mix(mixer, 0.5);
	const int before = driver.a;
	EXPECT_GT(before, 20);
	mixer.pauseAll(true);
	// While the mixer is paused no timer A calls arrive, so the timers advance only as the mixer
	// pulls samples.
	mix(mixer, 1.0);
	EXPECT_EQ(driver.a.load(), before);
	mixer.pauseAll(false);
	mix(mixer, 0.5);
	EXPECT_GT(driver.a.load(), before + 20);
}

TEST(SegaAudioInterface, TeardownStopsCallbacksAndTheLastOneStopsTheSound) {
	Audio::Mixer mixer;
	CountingDriver driver;
	auto fm = std::make_unique<SegaAudioInterface>(&mixer, &driver);
	auto device = std::make_unique<SegaAudioInterface>(&mixer, nullptr);
	ASSERT_TRUE(fm->init());
	ASSERT_TRUE(device->init());
	fm->writeReg(0, 0x27, 0x3F);
	pcmTone(*device, 1);
	mix(mixer, 0.2);
	EXPECT_GT(driver.a.load(), 0);
	// Destroying the interface with the driver stops its callbacks, while the shared core keeps
	// the device's PCM tone going.
	fm.reset();
	const int calls = driver.a;
	EXPECT_GT(mix(mixer, 0.2), 100) << "the device's PCM plays on";
	EXPECT_EQ(driver.a.load(), calls);
	EXPECT_TRUE(device->isPCMChannelPlaying(1));
	device.reset();
	EXPECT_FALSE(mixer.hasActiveChannelOfType(Audio::Mixer::kPlainSoundType));
	// Mixing 0.01 s first lets the ramp finish, so the next 0.05 s must be exactly zero.
	mix(mixer, 0.01); // the mixer's short ramp to silence
	EXPECT_EQ(mix(mixer, 0.05), 0);

	// A new interface starts a fresh core.
	SegaAudioInterface again(&mixer, nullptr);
	ASSERT_TRUE(again.init());
	// Channel 1 was playing before teardown; a fresh core starts with nothing playing.
	EXPECT_FALSE(again.isPCMChannelPlaying(1));
	EXPECT_TRUE(mixer.hasActiveChannelOfType(Audio::Mixer::kPlainSoundType));
}

TEST(SegaAudioInterface, WithoutInitOrMixerNothingHappens) {
	SegaAudioInterface none(nullptr, nullptr);
	EXPECT_FALSE(none.init());
	// Without a mixer init fails, chip calls do nothing, and stackLockMutex still returns a lock.
	none.writeReg(0, 0x28, 0xF0);
	none.playPCMChannel(0, 0, 0, 0x800, 0xFF, 255);
	EXPECT_FALSE(none.isPCMChannelPlaying(0));
	Common::MutexLock lock = none.stackLockMutex();
}

TEST(SegaAudioInterface, TheLockHoldsOffTheMixerThreadAndMoves) {
	DriverRig rig;
	Audio::Mixer &mixer = rig.mixer;
	SegaAudioInterface &fm = rig.fm;
	rig.startTimers();
	std::atomic<bool> mixed{false};
	std::thread audio;
	{
		// While the lock is held the mixer thread blocks inside mix. Moving the lock keeps it
		// held, and it is released only when the moved copy leaves the scope, after which the
		// thread finishes and is joined.
		Common::MutexLock held = fm.stackLockMutex();
		audio = std::thread([&] {
			mix(mixer, 0.1);
			mixed = true;
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		EXPECT_FALSE(mixed.load());
		// The lock is recursive: chip calls work while it is held.
		fm.writeReg(0, 0x28, 0xF0);
		EXPECT_FALSE(fm.isPCMChannelPlaying(0));
		Common::MutexLock moved = std::move(held);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_FALSE(mixed.load()) << "moving keeps it held";
	}
	audio.join();
	EXPECT_TRUE(mixed.load());
	EXPECT_GT(rig.driver.a.load(), 0);
}

} // namespace
