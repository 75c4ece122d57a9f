// OPL2 rendering cost of the two emulators at 44.1 kHz. The "x_realtime"
// counter is seconds of audio rendered per second of CPU: how many times
// faster than playback the chip runs.

#include "audio/opl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const int kRate = 44100;

/** Nine sounding voices: the heaviest load an OPL2 song puts on the chip. */
void keyNineVoices(OPL::OPL &opl) {
	static const int kOperatorOffsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	opl.writeReg(0x01, 0x20);
	for (int ch = 0; ch < 9; ch++) {
		const int op = kOperatorOffsets[ch];
		opl.writeReg(0x20 + op, 0x21);
		opl.writeReg(0x23 + op, 0x21);
		opl.writeReg(0x40 + op, 0x10);
		opl.writeReg(0x43 + op, 0x00);
		opl.writeReg(0x60 + op, 0xF2);
		opl.writeReg(0x63 + op, 0xF2);
		opl.writeReg(0x80 + op, 0x24);
		opl.writeReg(0x83 + op, 0x24);
		opl.writeReg(0xC0 + ch, 0x06);
		opl.writeReg(0xA0 + ch, 0x44 + ch * 8);
		opl.writeReg(0xB0 + ch, 0x20 | 4 << 2 | 2);
	}
}

void renderOpl2(benchmark::State &state, OPL::Config::DriverId driver) {
	std::unique_ptr<OPL::OPL> opl(OPL::Config::create(driver, OPL::kOpl2, kRate));
	opl->init();
	keyNineVoices(*opl);
	auto *chip = dynamic_cast<Audio::EmulatedChip *>(opl.get());
	const int frames = 1024;
	std::vector<int16> buffer(frames * 2);
	const int samples = frames * (chip->isStereo() ? 2 : 1);
	for (auto _ : state) {
		chip->readBuffer(buffer.data(), samples);
		benchmark::DoNotOptimize(buffer.data());
	}
	const double audioSeconds = (double)state.iterations() * frames / kRate;
	state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_Opl2Nuked(benchmark::State &state) {
	renderOpl2(state, OPL::Config::kDriverNuked);
}
void BM_Opl2Mame(benchmark::State &state) {
	renderOpl2(state, OPL::Config::kDriverMame);
}

BENCHMARK(BM_Opl2Nuked);
BENCHMARK(BM_Opl2Mame);

} // namespace
