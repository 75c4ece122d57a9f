// The console hardware the host emulates, at full load: one second of six FM
// voices (all operators, LFO on) and eight PCM channels mixed to 44.1 kHz
// stereo, and one video frame with both planes, 64 sprites, per-line scroll
// and a raster callback on every line, at both output sizes.

#include <benchmark/benchmark.h>

#include "audio/mixer.h"
#include "audio/sega_audio.h"
#include "graphics/sega_renderer.h"

#include <vector>

namespace {

void BM_SegaSoundOneSecond(benchmark::State &state) {
	Audio::Mixer mixer(44100);
	SegaAudioInterface sai(&mixer, nullptr);
	sai.init();
	// Register writes take a bank, a register and a value; this one goes to bank 0 before any
	// channel is set up.
	sai.writeReg(0, 0x22, 0x0B);
	for (int ch = 0; ch < 6; ch++) {
		// Channels 0 to 2 fall in bank 0 and 3 to 5 in bank 1, each at slot 0 to 2: channel 4 is
		// bank 1, slot 1.
		const uint8 bank = (uint8)(ch / 3), slot = (uint8)(ch % 3);
		for (int op = 0; op < 4; op++) {
			// Operator registers sit four apart per operator, plus the slot: operator 2 of slot 1
			// is at 9, so its first write goes to 0x39.
			const uint8 at = (uint8)(op * 4 + slot);
			sai.writeReg(bank, (uint8)(0x30 + at), (uint8)(0x11 + op));
			sai.writeReg(bank, (uint8)(0x40 + at), (uint8)(op == 3 ? 0x04 : 0x18));
			sai.writeReg(bank, (uint8)(0x50 + at), 0x5F);
			sai.writeReg(bank, (uint8)(0x60 + at), 0x84);
			sai.writeReg(bank, (uint8)(0x70 + at), 0x02);
			sai.writeReg(bank, (uint8)(0x80 + at), 0x24);
		}
		sai.writeReg(bank, (uint8)(0xB0 + slot), (uint8)(0x30 | ch));
		sai.writeReg(bank, (uint8)(0xB4 + slot), 0xF7);
		sai.writeReg(bank, (uint8)(0xA4 + slot), (uint8)(0x20 | ch));
		sai.writeReg(bank, (uint8)(0xA0 + slot), 0x69);
		// This write always goes to bank 0; its low bits carry bank × 4 + slot, so channel 4 sends
		// 0xF5.
		sai.writeReg(0, 0x28, (uint8)(0xF0 | (bank * 4 + slot)));
	}
	// Bit 6 of the index switches between i & 63 and 0x80 + (i & 63), so 64-byte halves alternate;
	// no sample reaches 0xFF, whose single byte follows the 4096 samples.
	std::vector<uint8> wave;
	for (int i = 0; i < 4096; i++)
		wave.push_back((uint8)(i & 64 ? 0x80 + (i & 63) : i & 63));
	wave.push_back(0xFF);
	sai.loadPCMData(0x1000, wave.data(), (uint16)wave.size());
	// The fourth argument rises by 0x80 a channel, from 0x0600 for channel 0 to 0x0980 for channel
	// 7, so no two channels share it.
	for (uint8 ch = 0; ch < 8; ch++)
		sai.playPCMChannel(ch, 0x10, 0x1000, (uint16)(0x0600 + ch * 0x80), 0xFF, 200);
	// Stereo takes two int16 per frame, so 44100 frames fill 88200 samples: one second of output
	// per iteration.
	std::vector<int16> out(2 * 44100);
	for (auto _ : state) {
		mixer.mixCallback(out.data(), 44100);
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_SegaSoundOneSecond)->Unit(benchmark::kMillisecond);

// Counts its callbacks since the last reset and writes a shifting value to VSRAM word 0 on each
// one.
class EveryLine : public Graphics::SegaRenderer::HINTClient {
public:
	// The written value cycles 0, 0x100 … 0x700 and starts over every eight callbacks.
	void hINTCallback(Graphics::SegaRenderer *sr) override {
		// A wave down plane A, as a raster effect does.
		sr->writeUint16VSRAM(0, (uint16)(_line++ & 7) << 8);
	}
	// Called before each render, so every timed frame starts the wave at the same place.
	void reset() { _line = 0; }

private:
	int _line = 0;
};

void BM_SegaRendererFrame(benchmark::State &state) {
	// The first argument picks stretched output, the second the bytes per pixel: 4 gives XRGB8888
	// and any other value RGB565.
	const bool stretched = state.range(0) != 0;
	const Graphics::PixelFormat format = state.range(1) == 4 ? Graphics::PixelFormat::createFormatXRGB8888()
	                                                         : Graphics::PixelFormat::createFormatRGB565();
	Graphics::SegaRenderer sr(&format);
	if (stretched)
		sr.setAspectRatioCorrection(1.3333333333333333, 2.145);
	sr.setupPlaneAB(512, 256);
	sr.setPlaneTableLocation(0, 0xE000);
	sr.setPlaneTableLocation(1, 0xC000);
	sr.setSpriteTableLocation(0xFE00);
	sr.setHScrollTableLocation(0xF800);
	sr.setHScrollMode(2);
	std::vector<uint8> bytes(0xB000);
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = (uint8)(i * 37 + (i >> 7));
	sr.loadToVRAM(bytes.data(), (uint16)bytes.size(), 0);
	std::vector<uint8> table(0x1000);
	for (size_t i = 0; i < table.size(); i += 2) {
		// Each 16-bit entry takes (i / 2) % 1400 in its low bits, (i & 6) << 12 above them and
		// 0x8000 when bit 3 of i is set; entry 7 (i = 14) is 0xE007, stored high byte first.
		const uint16 entry = (uint16)(((i / 2) % 1400) | ((i & 6) << 12) | (i & 8 ? 0x8000 : 0));
		table[i] = (uint8)(entry >> 8);
		table[i + 1] = (uint8)entry;
	}
	// The same table fills both planes, at the two addresses set for them above.
	sr.loadToVRAM(table.data(), 0x1000, 0xE000);
	sr.loadToVRAM(table.data(), 0x1000, 0xC000);
	std::vector<uint8> scroll(224 * 4);
	for (size_t i = 0; i < scroll.size(); i++)
		scroll[i] = (uint8)(i * 3);
	sr.loadToVRAM(scroll.data(), (uint16)scroll.size(), 0xF800);
	std::vector<uint8> sprites(64 * 8);
	for (int s = 0; s < 64; s++) {
		// Positions run from 112 to 391 across and 120 to 349 down, both counted with an offset of
		// 128.
		const int x = 128 + (s * 37) % 280 - 16, y = 128 + (s * 53) % 230 - 8;
		// The second word's low bits hold (s + 1) % 64, so sprite 63 gets 0; odd sprites add
		// 0x8800 to the third word. Each word is stored high byte first.
		const uint16 words[4] = {(uint16)y, (uint16)(0x0F00 | (s + 1) % 64), (uint16)(s * 16 | (s & 1 ? 0x8800 : 0)),
		                         (uint16)x};
		for (int w = 0; w < 4; w++) {
			sprites[(size_t)(s * 8 + w * 2)] = (uint8)(words[w] >> 8);
			sprites[(size_t)(s * 8 + w * 2 + 1)] = (uint8)words[w];
		}
	}
	sr.loadToVRAM(sprites.data(), (uint16)sprites.size(), 0xFE00);
	std::vector<uint8> rgb(64 * 3);
	for (size_t i = 0; i < rgb.size(); i++)
		rgb[i] = (uint8)(i * 11);
	sr.setRenderColorTable(rgb.data(), 0, 64);
	EveryLine client;
	Graphics::SegaRenderer::HINTHandler handler(&client, &Graphics::SegaRenderer::HINTClient::hINTCallback);
	sr.hINT_setHandler(&handler);
	sr.hINT_setCounter(0);
	sr.hINT_enable(true);
	int w, h;
	// The real resolution depends on the aspect correction set above, so the frame buffer is sized
	// from it afterwards, times the format's bytes per pixel.
	sr.getRealResolution(w, h);
	std::vector<uint8> frame((size_t)w * h * format.bytesPerPixel);
	for (auto _ : state) {
		client.reset();
		sr.render(frame.data(), -1, -1, -1, -1);
		benchmark::DoNotOptimize(frame.data());
	}
}
BENCHMARK(BM_SegaRendererFrame)
    ->Args({1, 4})
    ->Args({1, 2})
    ->Args({0, 4})
    ->Args({0, 2})
    ->ArgNames({"640x480", "bytes"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
