// General MIDI synthesis on FluidSynth at 44.1 kHz stereo, through the mixer
// as a game hears it. The "x_realtime" counter is seconds of music rendered
// per second of CPU: 20 means one core renders twenty times faster than it
// plays. Skipped (with a message) when no soundfont is installed.

#include <benchmark/benchmark.h>

#include "audio/fluidsynth/fluidsynth_driver.h"
#include "audio/mididrv.h"
#include "audio/mixer.h"

#include <memory>
#include <vector>

namespace {

const uint kOutputRate = 44100;
const uint kBufferFrames = 1024;

/** `voices` notes held at once, spread over melodic channels with different programs, plus drums. */
void renderVoices(benchmark::State &state) {
	if (MidiDriver::findSoundFont().empty()) {
		state.SkipWithError("no General MIDI soundfont installed");
		return;
	}
	const int voices = (int)state.range(0);
	Audio::Mixer mixer(kOutputRate);
	std::unique_ptr<MidiDriver> driver(Audio::createFluidSynthDriver(&mixer));
	if (driver->open() != 0) {
		state.SkipWithError("the synthesizer did not open");
		return;
	}
	for (byte ch = 0; ch < 8; ch++)
		driver->send(0xC0 | ch | (uint32)(ch * 8) << 8);

	std::vector<int16> buffer(kBufferFrames * 2);
	uint64 frames = 0;
	uint32 sinceRestrike = 0;
	for (auto _ : state) {
		// Strike the notes again every second so that they never fade out.
		if (sinceRestrike == 0) {
			for (int v = 0; v < voices; v++) {
				const byte ch = (byte)(v % 8);
				driver->send(0x90 | ch | (uint32)(48 + v * 3 % 36) << 8 | 100u << 16);
			}
			driver->send(0x99 | 38u << 8 | 110u << 16);
		}
		sinceRestrike = (sinceRestrike + kBufferFrames) % kOutputRate;
		mixer.mixCallback(buffer.data(), kBufferFrames);
		benchmark::DoNotOptimize(buffer.data());
		frames += kBufferFrames;
	}
	state.counters["x_realtime"] = benchmark::Counter((double)frames / kOutputRate, benchmark::Counter::kIsRate);
}

BENCHMARK(renderVoices)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace
