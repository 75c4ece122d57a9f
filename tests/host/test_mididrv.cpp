/*
 * Tests MIDI device detection and drivers. A parameterised table maps detection flags, the
 * music_driver setting and the availability of a General MIDI factory and soundfont to the chosen
 * music type, and checks that each chosen handle creates a driver. Next it checks the MT-32 to
 * General MIDI program table. It then reads the null driver's buffer directly to check its timer
 * and channel allocation, and analyses the AdLib driver's rendered samples for pitch, bend,
 * volume, voice stealing, sustain and percussion. Finally both drivers play through a headless
 * system's mixer, where timer ticks follow the audio the mixer consumes.
 */
#include "audio/adlib.h"
#include "audio/mididrv.h"
#include "audio/null_driver.h"
#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "support/tempdir.h"
#include "tone_analysis.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Output rate in frames per second, used for frame counts and for frequency measurement.
const int kRate = 44100;
/** Ticks at 250 Hz in the 1024 samples the mixer may pull ahead of its output. */
const int kReadAheadTicks = 6;

/** Sets a host setting for one scope and removes it afterwards. */
class ScopedSetting {
public:
	// An empty value leaves the key unset, so the host default applies. The destructor removes the
	// key whether or not it was set here.
	ScopedSetting(const char *key, const Common::String &value) : _key(key) {
		if (!value.empty())
			ConfMan.set(_key, value);
	}
	~ScopedSetting() { ConfMan.removeKey(_key); }

private:
	Common::String _key;
};

// The factory installed by the table tests when General MIDI should be available; it returns a
// null MIDI driver.
MidiDriver *fakeGeneralMidi() {
	return createNullMidiDriver();
}

struct DetectCase {
	int flags;
	const char *setting;
	bool gmAvailable;
	MusicType expected;
};

class MidiDetect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(MidiDetect, DeviceFollowsFlagsAndSetting) {
	const DetectCase &c = GetParam();
	TestSupport::TempDir dir;
	const std::string soundfont = dir.write("test.sf2", "RIFF").string();
	// With gmAvailable, the soundfont setting names a four-byte file in the temporary directory;
	// otherwise it stays unset.
	ScopedSetting font("soundfont", c.gmAvailable ? Common::String(soundfont.c_str()) : Common::String());
	ScopedSetting driver("music_driver", c.setting);
	// The previous factory is kept and restored at the end. Failed EXPECTs do not return early, so
	// the restore always runs.
	const MidiDriver::Factory fluidSynth = MidiDriver::setGeneralMidiFactory(c.gmAvailable ? fakeGeneralMidi : nullptr);

	const MidiDriver::DeviceHandle handle = MidiDriver::detectDevice(c.flags);
	EXPECT_EQ(MidiDriver::getMusicType(handle), c.expected);
	std::unique_ptr<MidiDriver> created(MidiDriver::createMidi(handle));
	EXPECT_NE(created, nullptr);
	MidiDriver::setGeneralMidiFactory(fluidSynth);
}

// Without an override the General MIDI device is the FluidSynth driver.
TEST(MidiDetect, GeneralMidiIsFluidSynthByDefault) {
	// Skipped when the host has no soundfont to find.
	if (MidiDriver::findSoundFont().empty())
		GTEST_SKIP() << "no soundfont installed";
	ScopedSetting driver("music_driver", "auto");
	const MidiDriver::DeviceHandle handle = MidiDriver::detectDevice(0x1408);
	ASSERT_EQ(MidiDriver::getMusicType(handle), kMusicTypeGM);
	std::unique_ptr<MidiDriver> created(MidiDriver::createMidi(handle));
	EXPECT_NE(created, nullptr);
}

// For example, flags 0x1408 with no setting choose GM when a factory and soundfont exist, "auto"
// without them falls back to AdLib, and the unknown "bogus" does the same.
INSTANTIATE_TEST_SUITE_P(
    Table, MidiDetect,
    ::testing::Values(DetectCase{0x1408, "", true, kMusicTypeGM}, DetectCase{0x1408, "auto", false, kMusicTypeAdLib},
                      DetectCase{0x08, "", true, kMusicTypeAdLib}, DetectCase{0x400, "", false, kMusicTypeNull},
                      DetectCase{0, "", true, kMusicTypeNull}, DetectCase{0x200, "", true, kMusicTypeNull},
                      DetectCase{0xC08, "mt32", true, kMusicTypeGM}, DetectCase{0xC08, "mt32", false, kMusicTypeAdLib},
                      DetectCase{0x1408, "adlib", true, kMusicTypeAdLib}, DetectCase{0x400, "adlib", true, kMusicTypeGM},
                      DetectCase{0x1408, "null", true, kMusicTypeNull}, DetectCase{0x08, "fluidsynth", true, kMusicTypeAdLib},
                      DetectCase{0x1408, "gm", true, kMusicTypeGM},
                      DetectCase{0x1408, "bogus", false, kMusicTypeAdLib}),
                         TestSupport::nameBy([](const DetectCase &c) {
	                         char flags[16];
	                         // Flags are printed in hex, so {0xC08, "mt32", true} is named
	                         // "flagsC08_mt32_gm". All fourteen names are distinct, as gtest
	                         // requires.
	                         std::snprintf(flags, sizeof(flags), "flags%X", c.flags);
	                         return std::string(flags) + "_" + (*c.setting ? c.setting : "default") +
	                                (c.gmAvailable ? "_gm" : "_noGm");
                         }));

TEST(MidiDetect, UnknownHandleIsInvalid) {
	// Handle 0 and the unused 77 are both invalid, and createMidi returns null for them.
	EXPECT_EQ(MidiDriver::getMusicType(0), kMusicTypeInvalid);
	EXPECT_EQ(MidiDriver::createMidi(0), nullptr);
	EXPECT_EQ(MidiDriver::getMusicType(77), kMusicTypeInvalid);
}

TEST(MidiTables, Mt32ProgramsMapIntoTheirGeneralMidiFamilies) {
	// Whole families of the MT-32 bank whose General MIDI family is plain from the names.
	struct Range {
		int mt32First, mt32Last, gmFirst, gmLast;
	};
	// For example, MT-32 programs 0 to 7 must land in General MIDI 0 to 7, and 64 to 71 in 32 to
	// 39.
	const Range ranges[] = {{0, 7, 0, 7}, {48, 50, 48, 55}, {64, 71, 32, 39}, {78, 81, 64, 67}, {88, 96, 56, 63}};
	for (const Range &r : ranges) {
		for (int p = r.mt32First; p <= r.mt32Last; p++) {
			EXPECT_GE(MidiDriver::_mt32ToGm[p], r.gmFirst) << p;
			EXPECT_LE(MidiDriver::_mt32ToGm[p], r.gmLast) << p;
		}
	}
	// Every entry must be a valid General MIDI program number, below 128.
	for (int p = 0; p < 128; p++)
		EXPECT_LT(MidiDriver::_mt32ToGm[p], 128) << p;
}

// --- Emulated driver timing (no mixer: the stream is read directly) ---

struct TickCount {
	int count = 0;
	// The driver passes back the pointer given to setTimerCallback, which is how proc finds its
	// counter.
	static void proc(void *param) { static_cast<TickCount *>(param)->count++; }
};

TEST(MidiEmulated, TimerRunsEveryBaseTempoOfRenderedAudio) {
	Audio::NullMidiDriver driver(nullptr);
	ASSERT_EQ(driver.open(), 0);
	// 4000 microseconds per tick is 250 ticks per second, which is 44100 / 250 = 176.4 frames per
	// tick.
	EXPECT_EQ(driver.getBaseTempo(), 4000u);
	TickCount ticks;
	driver.setTimerCallback(&ticks, TickCount::proc);

	// Samples per tick in 16.16: 176.4 frames. Ticks land after 176, 352, 529 ... frames.
	struct Step {
		int frames;
		int total;
	};
	// Cumulative frames are 175, 176, 352, 353, 529, 44100 and 485100, the last two being 1 s and
	// 11 s. 529 frames pass 3 × 176.4 = 529.2 only with the rounding the tick counter uses, and
	// whole seconds give 250 and 2750 ticks.
	const Step steps[] = {{175, 0}, {1, 1}, {176, 2}, {1, 2}, {176, 3}, {44100 - 529, 250}, {441000, 2750}};
	std::vector<int16> buffer(441000);
	for (const Step &s : steps) {
		driver.readBuffer(buffer.data(), s.frames);
		EXPECT_EQ(ticks.count, s.total) << "after a piece of " << s.frames;
	}
	// With no callback, ticks stop counting. Every sample written, here and above, is silence.
	driver.setTimerCallback(nullptr, nullptr);
	driver.readBuffer(buffer.data(), 10000);
	EXPECT_EQ(ticks.count, 2750);
	for (int16 s : buffer)
		ASSERT_EQ(s, 0);
}

TEST(MidiChannels, AllocationHonoursTheChannelMask) {
	Audio::NullMidiDriver driver(nullptr);
	// The call returns 0xFFFF, all sixteen channels, and sets 0x3FE, bits 1 to 9. Allocation then
	// yields channels 1 to 8 and then nothing, with 9 left as the percussion channel.
	EXPECT_EQ(driver.property(MidiDriver::kPropChannelMask, 0x3FE), 0xFFFFu);
	for (int expected = 1; expected <= 8; expected++) {
		MidiChannel *c = driver.allocateChannel();
		ASSERT_NE(c, nullptr);
		EXPECT_EQ(c->getNumber(), expected);
	}
	EXPECT_EQ(driver.allocateChannel(), nullptr);
	EXPECT_EQ(driver.getPercussionChannel()->getNumber(), 9);
}

// --- AdLib driver, read directly ---

class AdLibDirect : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(driver.open(), 0); }

	/** `frames` frames, left channel only. */
	std::vector<int16> render(int frames) {
		// Stereo output is interleaved, so the buffer holds frames × channels samples; channelOf
		// then keeps the left one.
		const int channels = driver.isStereo() ? 2 : 1;
		std::vector<int16> out(frames * channels);
		driver.readBuffer(out.data(), (int)out.size());
		return ToneTest::channelOf(out, channels, 0);
	}

	Audio::AdLibMidiDriver driver{nullptr};
};

TEST_F(AdLibDirect, OrganNoteSoundsAtItsPitchAndBends) {
	driver.send(0xC0, 16, 0); // drawbar organ: two sine operators side by side
	// MIDI note 69 is A at 440 Hz.
	driver.send(0x90, 69, 127);
	std::vector<int16> tone = render(kRate / 2);
	// The first tenth of a second (4410 frames) is dropped as the attack.
	std::vector<int16> steady(tone.begin() + kRate / 10, tone.end());
	EXPECT_GT(ToneTest::rms(steady), 500.0);
	EXPECT_NEAR(ToneTest::measureFrequency(steady, kRate), 440.0, 440.0 * 0.02);

	driver.send(0xE0, 0x7F, 0x7F); // full bend up: two semitones by default
	// The first 1/20 s after the bend is discarded so the measured tone has settled.
	render(kRate / 20);
	tone = render(kRate / 2);
	// Two semitones up is 440 × 2^(2/12), about 493.88 Hz.
	EXPECT_NEAR(ToneTest::measureFrequency(tone, kRate), 493.88, 493.88 * 0.02);
}

TEST_F(AdLibDirect, NoteOffDecaysAndVolumeScales) {
	driver.send(0xC0, 16, 0);
	driver.send(0x90, 60, 127);
	const double loud = ToneTest::rms(render(kRate / 4), kRate / 10);
	// Controller 7 is channel volume; 32 is the new level.
	driver.send(0xB0, 7, 32);
	const double quiet = ToneTest::rms(render(kRate / 4), kRate / 10);
	// Volume 32 of 127 is 12 dB down; the chip's level steps land near it.
	EXPECT_LT(quiet, loud / 2.5);
	EXPECT_GT(quiet, 1.0);

	driver.send(0x80, 60, 0);
	// The voice is freed at note-off even though the sound still decays. After a further second
	// the level must be below 1/500 of the loud level.
	EXPECT_EQ(driver.activeVoices(), 0);
	render(kRate);
	EXPECT_LT(ToneTest::rms(render(kRate / 10)), loud / 500);
}

TEST_F(AdLibDirect, TenthNoteStealsAVoiceAndSustainHolds) {
	// Ten notes on one channel; the count stays at kNumVoices, so one voice was stolen.
	for (int i = 0; i < 10; i++)
		driver.send(0x90, 48 + i, 100);
	EXPECT_EQ(driver.activeVoices(), Audio::AdLibMidiDriver::kNumVoices);
	// Controller 123 is all notes off.
	driver.send(0xB0, 123, 0);
	EXPECT_EQ(driver.activeVoices(), 0);

	// Controller 64 is sustain: while it is held, the note-off leaves the voice active, and
	// releasing it frees the voice.
	driver.send(0xB0 | 2, 64, 127);
	driver.send(0x90 | 2, 60, 100);
	driver.send(0x80 | 2, 60, 0);
	EXPECT_EQ(driver.activeVoices(), 1);
	driver.send(0xB0 | 2, 64, 0);
	EXPECT_EQ(driver.activeVoices(), 0);
}

TEST_F(AdLibDirect, PercussionPlaysMappedKeysOnly) {
	// Status 0x99 is a note-on for MIDI channel 10, the percussion channel.
	driver.send(0x99, 36, 127); // bass drum
	EXPECT_GT(ToneTest::rms(render(kRate / 10)), 100.0);
	// An unmapped key starts no voice, so the count stays at 1.
	driver.send(0x99, 20, 127); // outside the drum map
	EXPECT_EQ(driver.activeVoices(), 1);
}

// --- Drivers in the mixer ---

class MidiMixerTest : public ::testing::Test {
protected:
	// The headless system is installed as g_system for the mixer to use; TearDown deletes it and
	// clears the pointer.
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

TEST_F(MidiMixerTest, AdLibPlaysThroughTheMixerAndTicks) {
	ScopedSetting driverSetting("music_driver", "adlib");
	// With the setting "adlib", detection picks the AdLib driver even with these flags.
	std::unique_ptr<MidiDriver> driver(MidiDriver::createMidi(MidiDriver::detectDevice(0x1408)));
	ASSERT_NE(driver, nullptr);
	ASSERT_EQ(driver->open(), 0);
	TickCount ticks;
	driver->setTimerCallback(&ticks, TickCount::proc);
	driver->send(0x90, 69, 127);
	system->setAudioCapture(true);
	// 500 ms at 250 Hz is 125 ticks.
	system->delayMillis(500);
	// The mixer reads up to 1024 samples ahead of what it outputs: up to 6 ticks more.
	EXPECT_GE(ticks.count, 125);
	// The mixer may read 1024 samples ahead, which is 1024 / 176.4 ≈ 5.8 ticks, so at most 6
	// extra.
	EXPECT_LE(ticks.count, 125 + kReadAheadTicks);
	const double playing = ToneTest::rms(system->capturedAudio());
	EXPECT_GT(playing, 300.0);

	driver->send(0x80, 69, 0);
	// 3 s lets the note decay before a fresh 100 ms capture is measured.
	system->delayMillis(3000);
	system->clearCapturedAudio();
	system->delayMillis(100);
	EXPECT_LT(ToneTest::rms(system->capturedAudio()), playing / 100);
}

TEST_F(MidiMixerTest, CloseStopsTicksAndFreesTheChannel) {
	std::unique_ptr<MidiDriver> driver(MidiDriver::createMidi(MidiDriver::detectDevice(0)));
	// Flags 0 choose the null driver, as in the table above.
	ASSERT_EQ(MidiDriver::getMusicType(MidiDriver::detectDevice(0)), kMusicTypeNull);
	ASSERT_EQ(driver->open(), 0);
	TickCount ticks;
	driver->setTimerCallback(&ticks, TickCount::proc);
	system->setAudioCapture(true);
	system->delayMillis(1000);
	// 1000 ms at 250 Hz is 250 ticks.
	EXPECT_GE(ticks.count, 250);
	EXPECT_LE(ticks.count, 250 + kReadAheadTicks);
	const int ticksAtClose = ticks.count;
	EXPECT_LT(ToneTest::rms(system->capturedAudio()), 1.0);
	EXPECT_TRUE(system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));

	driver->close();
	driver.reset();
	// After close and destruction, 100 ms more must add no ticks, and the mixer must have no music
	// channel left.
	system->delayMillis(100);
	EXPECT_EQ(ticks.count, ticksAtClose);
	EXPECT_FALSE(system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
}

} // namespace
