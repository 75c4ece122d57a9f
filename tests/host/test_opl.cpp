/*
 * Exercises the OPL emulators through their registers and checks the sound they make, the choice
 * of emulator, and the timer callback. writeSineNote programs a single channel, renderMono pulls
 * samples straight from the emulated chip, and the tone-analysis helpers measure loudness and
 * pitch. The timer tests count callbacks in two settings: against frames pulled by hand through
 * readBuffer, or, in OplMixerTest, against a headless system's mixer. That mixer is installed as
 * g_system in SetUp and deleted in TearDown, so every chip in those tests runs inside it.
 */
#include "audio/opl.h"
#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "support/tempdir.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const int kRate = 44100;

// A pure sine on one channel: the modulator is muted, the carrier holds at
// full level. F-number 580 in block 4 is 580 × 49716 × 2^4 / 2^20 ≈ 440 Hz;
// the same number one block up is 880 Hz.
void writeSineNote(OPL::OPL &opl, int bank, int block, bool opl3Routing) {
	// Bank 1 puts the writes in the 0x1xx register range, so bank 0 and bank 1 set the same
	// registers in different halves of the chip.
	const int b = bank << 8;
	opl.writeReg(b | 0x20, 0x21);
	opl.writeReg(b | 0x23, 0x21);
	opl.writeReg(b | 0x40, 0x3F);
	opl.writeReg(b | 0x43, 0x00);
	opl.writeReg(b | 0x60, 0xF0);
	opl.writeReg(b | 0x63, 0xF0);
	opl.writeReg(b | 0x80, 0x0F);
	opl.writeReg(b | 0x83, 0x0F);
	opl.writeReg(b | 0xE0, 0x00);
	opl.writeReg(b | 0xE3, 0x00);
	opl.writeReg(b | 0xC0, opl3Routing ? 0x30 : 0x00);
	// 580 is 0x244, so the low register gets 0x44 and the top two bits, 2, go to the 0xB0
	// register.
	opl.writeReg(b | 0xA0, 580 & 0xFF);
	// The register holds the key-on bit 0x20, the block in bits 2 to 4, and the high F-number
	// bits. For block 4 that is 0x20 | 0x10 | 0x02 = 0x32, the value
	// PortPairWritesReachTheRegisters writes by hand.
	opl.writeReg(b | 0xB0, 0x20 | block << 2 | 580 >> 8);
}

std::vector<int16> renderMono(OPL::OPL &opl, int frames) {
	// readBuffer counts samples rather than frames, so a stereo chip needs twice the buffer. Only
	// channel 0 is kept, which lets mono and stereo emulators be measured the same way.
	auto *chip = dynamic_cast<Audio::EmulatedChip *>(&opl);
	const int channels = chip->isStereo() ? 2 : 1;
	std::vector<int16> out(frames * channels);
	EXPECT_EQ(chip->readBuffer(out.data(), (int)out.size()), (int)out.size());
	return ToneTest::channelOf(out, channels, 0);
}

struct PitchCase {
	const char *name;
	OPL::Config::DriverId driver;
	OPL::OplType type;
	int bank;
	int block;
	double expectedHz;
};

class OplPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(OplPitch, WrittenNoteSoundsAtItsPitch) {
	const PitchCase &c = GetParam();
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(c.driver, c.type, kRate));
	ASSERT_NE(opl, nullptr);
	ASSERT_TRUE(opl->init());
	const bool opl3 = c.type == OPL::kOpl3;
	// Writing 0x01 to register 0x105 switches the chip into OPL3 mode, which the bank-1 note and
	// the 0x30 routing in writeSineNote rely on.
	if (opl3)
		opl->writeReg(0x105, 0x01);
	writeSineNote(*opl, c.bank, c.block, opl3);

	// One second of audio is rendered, and the first tenth (4,410 samples) is skipped below. Pitch
	// must land within 2 %: 440 ± 8.8 Hz, or 880 ± 17.6 Hz.
	const std::vector<int16> tone = renderMono(*opl, kRate);
	// Skip the attack; the rest must be a steady, clearly audible tone.
	const std::vector<int16> steady(tone.begin() + kRate / 10, tone.end());
	EXPECT_GT(ToneTest::rms(steady), 1000.0);
	EXPECT_NEAR(ToneTest::measureFrequency(steady, kRate), c.expectedHz, c.expectedHz * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Emulators, OplPitch,
                         ::testing::Values(PitchCase{"NukedOpl2", OPL::Config::kDriverNuked, OPL::kOpl2, 0, 4, 440.0},
                                           PitchCase{"MameOpl2", OPL::Config::kDriverMame, OPL::kOpl2, 0, 4, 440.0},
                                           PitchCase{"NukedOpl3Bank1", OPL::Config::kDriverNuked, OPL::kOpl3, 1, 5,
                                                     880.0},
                                           PitchCase{"MameDualSecondChip", OPL::Config::kDriverMame,
                                                     OPL::kDualOpl2, 0, 4, 440.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Opl, Opl2IgnoresTheSecondBank) {
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::Config::kDriverNuked, OPL::kOpl2, kRate));
	ASSERT_TRUE(opl->init());
	writeSineNote(*opl, 1, 4, false);
	// An OPL2 has no second bank, so the 0x1xx writes must leave the output below an RMS of 1 for
	// a quarter second.
	EXPECT_LT(ToneTest::rms(renderMono(*opl, kRate / 4)), 1.0);
}

TEST(Opl, PortPairWritesReachTheRegisters) {
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::Config::kDriverMame, OPL::kOpl2, kRate));
	ASSERT_TRUE(opl->init());
	// The same note as writeSineNote, through address and data ports.
	const int regs[][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
	                       {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}, {0xA0, 0x44}, {0xB0, 0x32}};
	for (const auto &r : regs) {
		// Each register needs two writes in this order: the index goes to the address port 0x388,
		// then the value to the data port 0x389.
		opl->write(0x388, r[0]);
		opl->write(0x389, r[1]);
	}
	const std::vector<int16> tone = renderMono(*opl, kRate / 2);
	EXPECT_NEAR(ToneTest::measureFrequency(tone, kRate), 440.0, 440.0 * 0.02);
}

TEST(Opl, ResetSilences) {
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::Config::kDriverNuked, OPL::kOpl2, kRate));
	ASSERT_TRUE(opl->init());
	writeSineNote(*opl, 0, 4, false);
	// These 1,000 frames let the note sound before reset, so the quiet output after it comes from
	// the reset.
	renderMono(*opl, 1000);
	opl->reset();
	const std::vector<int16> after = renderMono(*opl, kRate / 10);
	EXPECT_LT(ToneTest::rms(after, 100), 1.0);
}

TEST(OplConfig, SettingChoosesTheEmulator) {
	struct Case {
		const char *setting;
		OPL::OplType type;
		OPL::Config::DriverId expected;
	};
	// An empty or unknown setting falls back to Nuked. The MAME emulator serves OPL2 and dual OPL2
	// but not OPL3, and that case yields kDriverNone.
	const Case cases[] = {
		{"", OPL::kOpl2, OPL::Config::kDriverNuked},     {"nuked", OPL::kOpl3, OPL::Config::kDriverNuked},
		{"mame", OPL::kOpl2, OPL::Config::kDriverMame},  {"mame", OPL::kDualOpl2, OPL::Config::kDriverMame},
		{"mame", OPL::kOpl3, OPL::Config::kDriverNone},  {"none", OPL::kOpl2, OPL::Config::kDriverNone},
		{"bogus", OPL::kOpl2, OPL::Config::kDriverNuked},
	};
	for (const Case &c : cases) {
		// ConfMan is global, so the key is removed at the end to leave other tests on the default
		// emulator.
		ConfMan.set("opl_driver", c.setting);
		EXPECT_EQ(OPL::Config::detect(c.type), c.expected) << c.setting << " type " << c.type;
	}
	ConfMan.set("opl_driver", "mame");
	std::unique_ptr<OPL::OPL> mame(OPL::Config::create(OPL::kOpl2));
	EXPECT_NE(dynamic_cast<OPL::MAME::OPL *>(mame.get()), nullptr);
	ConfMan.set("opl_driver", "none");
	EXPECT_EQ(OPL::Config::create(OPL::kOpl2), nullptr);
	ConfMan.removeKey("opl_driver");
	std::unique_ptr<OPL::OPL> nuked(OPL::Config::create(OPL::kOpl2));
	auto *stereo = dynamic_cast<OPL::NUKED::OPL *>(nuked.get());
	ASSERT_NE(stereo, nullptr);
	EXPECT_TRUE(stereo->isStereo());
}

// Ticks counted against frames rendered through readBuffer in uneven pieces:
// after N frames exactly floor(N × f / rate) callbacks have run.
TEST(OplTimer, CallbackCountMatchesRenderedFrames) {
	struct Case {
		int frequency;
		int frames;
	};
	// 176 frames at 250 Hz is 44,000 / 44,100, so no callback runs, while 177 frames crosses to
	// one. 6,300 frames at 7 Hz lands exactly on one callback.
	const Case cases[] = {{250, 44100}, {250, 176}, {250, 177}, {120, 44100 * 7 + 367}, {250, 44100 * 60}, {7, 6300}};
	for (const Case &c : cases) {
		std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::Config::kDriverMame, OPL::kOpl2, kRate));
		auto *chip = dynamic_cast<Audio::EmulatedChip *>(opl.get());
		int count = 0;
		struct Counter {
			int *count;
			void tick() { (*count)++; }
		} counter{&count};
		std::vector<int16> buffer(1000);
		int left = c.frames;
		int piece = 1;
		// No mixer here: start() only arms the callback, and readBuffer drives it.
		chip->start(new Common::Functor0Mem<void, Counter>(&counter, &Counter::tick), c.frequency);
		while (left > 0) {
			const int n = std::min(left, piece);
			chip->readBuffer(buffer.data(), n);
			left -= n;
			// Piece sizes run 1, 14, 27, … and never exceed 976 + 13 = 989, so each read fits the
			// 1,000-sample buffer.
			piece = piece % 977 + 13; // uneven pieces, never above the buffer
		}
		// The product is taken in 64 bits; a minute at 250 Hz gives 2,646,000 × 250 = 661,500,000
		// before the division.
		EXPECT_EQ(count, (int)((int64)c.frames * c.frequency / kRate)) << c.frequency << " Hz, " << c.frames;
		chip->stop();
	}
}

class OplMixerTest : public ::testing::Test {
protected:
	void SetUp() override {
		system = new HeadlessSystem(dir.str());
		g_system = system;
		system->initBackend();
	}
	void TearDown() override {
		delete g_system;
		g_system = nullptr;
	}

	TestSupport::TempDir dir;
	HeadlessSystem *system = nullptr;
};

struct TickCounter {
	// Atomic because the mixer thread increments the count while the test thread reads it.
	std::atomic<int> count{0};
	OPL::OPL *stopChip = nullptr;
	// At -1, ++count never matches, so only tests that set stopAt stop the chip from inside tick.
	int stopAt = -1;
	void tick() {
		// stopChip is dereferenced only when stopAt is reached, so a test setting stopAt must also
		// set stopChip.
		if (++count == stopAt)
			stopChip->stop();
	}
};

TEST_F(OplMixerTest, StartedChipTicksWithTheMixerAndStopsCleanly) {
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::kOpl2));
	ASSERT_TRUE(opl->init());
	TickCounter counter;
	opl->start(new Common::Functor0Mem<void, TickCounter>(&counter, &TickCounter::tick), 120);
	writeSineNote(*opl, 0, 4, false);
	system->setAudioCapture(true);
	system->delayMillis(1000);
	// Ticks follow rendered audio, and the mixer pulls up to 1024 samples
	// (≈ 23 ms, 3 ticks at 120 Hz) ahead of its output.
	EXPECT_GE(counter.count, 120);
	// 1,000 ms at 120 Hz is 120 ticks. The upper bound leaves room for the mixer's look-ahead.
	EXPECT_LE(counter.count, 123);
	EXPECT_GT(ToneTest::rms(system->capturedAudio()), 1000.0);

	const int atStop = counter.count;
	opl->stop();
	system->delayMillis(500);
	EXPECT_EQ(counter.count, atStop);
	// After stop, the count must stay put for half a second and the chip's plain-sound channel
	// must be gone from the mixer.
	EXPECT_FALSE(system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kPlainSoundType));
}

TEST_F(OplMixerTest, StopFromInsideTheCallbackEndsTheTicksAtOnce) {
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::kOpl2));
	TickCounter counter;
	counter.stopChip = opl.get();
	// Ticks at 250 Hz come every 176.4 frames, so a 1,024-sample mixer buffer spans about 5.8
	// ticks. Stopping at 3 shows the rest of that buffer made no calls.
	counter.stopAt = 3;
	opl->start(new Common::Functor0Mem<void, TickCounter>(&counter, &TickCounter::tick), 250);
	// One mixer buffer spans several ticks: the rest of it must not call out.
	system->delayMillis(200);
	EXPECT_EQ(counter.count, 3);
}

TEST_F(OplMixerTest, DeletingAStartedChipStopsIt) {
	TickCounter counter;
	{
		std::unique_ptr<OPL::OPL> opl(OPL::Config::create(OPL::kOpl2));
		opl->start(new Common::Functor0Mem<void, TickCounter>(&counter, &TickCounter::tick), 250);
		system->delayMillis(100);
	}
	const int before = counter.count;
	// 100 ms at 250 Hz gives 25 ticks. Up to 31 allows for the mixer having rendered about 23 ms
	// (≈ 6 ticks) ahead.
	EXPECT_GE(before, 25);
	EXPECT_LE(before, 31);
	system->delayMillis(100);
	// The chip was destroyed at the end of the block while started, so no tick may arrive in the
	// next 100 ms.
	EXPECT_EQ(counter.count, before);
}

} // namespace
