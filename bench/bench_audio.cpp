// The mixer's cost on one core, as a fraction of real time: how much of each
// second of audio the audio thread spends mixing. The "realtime_fraction"
// counter is CPU seconds per second of 44.1 kHz stereo output (0.01 = 1%).

#include <benchmark/benchmark.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/mixer.h"
#include "common/endian.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const uint kOutputRate = 44100;
const uint kBufferFrames = 1024;

/** One second of a tone at `rate`, looping forever, as the mixer would get from a game. */
Audio::AudioStream *makeTone(int rate, bool stereo, double hz) {
	const uint frames = (uint)rate;
	const uint channels = stereo ? 2 : 1;
	byte *data = (byte *)malloc(frames * channels * 2);
	for (uint f = 0; f < frames; f++) {
		const int16 v = (int16)std::lround(12000 * std::sin(2 * M_PI * hz * f / rate));
		for (uint c = 0; c < channels; c++)
			WRITE_LE_UINT16(data + 2 * (f * channels + c), (uint16)v);
	}
	const byte flags = Audio::FLAG_16BITS | Audio::FLAG_LITTLE_ENDIAN | (stereo ? Audio::FLAG_STEREO : 0);
	return Audio::makeLoopingAudioStream(
	    Audio::makeRawStream(data, frames * channels * 2, rate, flags, Common::DisposeAfterUse::YES), 0);
}

void mixStreams(benchmark::State &state, const std::vector<int> &rates) {
	Audio::Mixer mixer(kOutputRate);
	for (size_t i = 0; i < rates.size(); i++) {
		const bool stereo = i % 3 == 0;
		mixer.playStream((Audio::Mixer::SoundType)(i % 4), nullptr, makeTone(rates[i], stereo, 220.0 * (i + 1)), -1,
		                 (byte)(200 + i * 5), (int8)((int)i * 30 - 100));
	}
	std::vector<int16> buffer(2 * kBufferFrames);
	for (auto _ : state) {
		mixer.mixCallback(buffer.data(), kBufferFrames);
		benchmark::DoNotOptimize(buffer.data());
	}
	const double audioSeconds = (double)state.iterations() * kBufferFrames / kOutputRate;
	state.counters["realtime_fraction"] =
	    benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed((int64_t)state.iterations() * kBufferFrames);
}

/** Eight sounds at the rates games use, most of them resampled. */
void BM_MixEightStreamsMixedRates(benchmark::State &state) {
	mixStreams(state, {11025, 22050, 44100, 16000, 8000, 22050, 48000, 11025});
}
BENCHMARK(BM_MixEightStreamsMixedRates);

/** Eight sounds already at the output rate: no interpolation. */
void BM_MixEightStreamsOutputRate(benchmark::State &state) {
	mixStreams(state, std::vector<int>(8, (int)kOutputRate));
}
BENCHMARK(BM_MixEightStreamsOutputRate);

void BM_MixOneStream(benchmark::State &state) {
	mixStreams(state, {22050});
}
BENCHMARK(BM_MixOneStream);

} // namespace
