#include <gtest/gtest.h>

#include "audio/fluidsynth/fluidsynth_driver.h"
#include "audio/mididrv.h"
#include "audio/mixer.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

// The General MIDI synthesizer renders into a mixer we drive by hand; it
// needs a soundfont, so without one installed the tests are skipped.

namespace {

#define REQUIRE_SOUNDFONT()                                               \
	do {                                                                  \
		if (MidiDriver::findSoundFont().empty())                          \
			GTEST_SKIP() << "no General MIDI soundfont installed";       \
	} while (0)

double rms(const std::vector<int16> &samples) {
	double sum = 0;
	for (int16 s : samples)
		sum += (double)s * s;
	return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

std::vector<int16> mix(Audio::Mixer &mixer, int frames) {
	std::vector<int16> out((size_t)frames * 2);
	mixer.mixCallback(out.data(), (uint)frames);
	return out;
}

void countCall(void *param) {
	++*static_cast<std::atomic<int> *>(param);
}

TEST(FluidSynthDriver, RendersANoteAndFiresItsTimerOnTheRenderedTime) {
	REQUIRE_SOUNDFONT();
	Audio::Mixer mixer(44100);
	std::unique_ptr<MidiDriver> driver(Audio::createFluidSynthDriver(&mixer));
	ASSERT_EQ(driver->open(), 0);
	EXPECT_EQ(driver->open(), (int)MidiDriver::MERR_ALREADY_OPEN);
	EXPECT_EQ(driver->getBaseTempo(), 4000u);

	std::atomic<int> calls{0};
	driver->setTimerCallback(&calls, countCall);

	const double silence = rms(mix(mixer, 4410));
	EXPECT_LT(silence, 1.0);

	driver->send(0xC0 | (0 << 8));         // piano
	driver->send(0x90 | (60 << 8) | (110 << 16)); // middle C
	const double note = rms(mix(mixer, 22050));
	EXPECT_GT(note, 200.0);
	// 0.6 s rendered in all: 150 periods of 4 ms.
	EXPECT_NEAR(calls.load(), 150, 1);

	// After the note off and its release the output falls back towards silence.
	driver->send(0x80 | (60 << 8));
	mix(mixer, 44100 * 2);
	EXPECT_LT(rms(mix(mixer, 4410)), note / 20);

	// Closing stops the callback at once and the mixer lets the stream go.
	driver->setTimerCallback(nullptr, nullptr);
	const int before = calls.load();
	driver->close();
	EXPECT_FALSE(driver->isOpen());
	mix(mixer, 4410);
	EXPECT_EQ(calls.load(), before);
	EXPECT_FALSE(mixer.hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
}

TEST(FluidSynthDriver, DrumsOnChannelTenSound) {
	REQUIRE_SOUNDFONT();
	Audio::Mixer mixer(44100);
	std::unique_ptr<MidiDriver> driver(Audio::createFluidSynthDriver(&mixer));
	ASSERT_EQ(driver->open(), 0);
	driver->sendGMReset();
	driver->send(0x99 | (38 << 8) | (120 << 16)); // snare
	EXPECT_GT(rms(mix(mixer, 8820)), 200.0);
	// The driver may be deleted while the mixer still holds its stream.
	driver.reset();
	mix(mixer, 1024);
	EXPECT_FALSE(mixer.hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
}

} // namespace
