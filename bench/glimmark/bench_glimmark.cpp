// The glimmark picture and sound at full load: one frame of the graphics
// engine (both planes, 64 sprites, line scroll and a raster split, output
// stretched to 4:3 in 32 bits) and one second of eight-channel FM music with
// PCM drums through the host's chips.

#include <benchmark/benchmark.h>

#include "audio/mixer.h"
#include "backend/headless/headless_system.h"
#include "common/endian.h"
#include "common/memstream.h"

#include "gamestate.h"
#include "gfx/animator_scd.h"
#include "gfx/graphics.h"
#include "sound/fmdriver_scd.h"
#include "sound/sound_device_scd.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

// Writes big-endian at a byte offset; operator[] does no bounds check, so at + 2 (at + 4 for
// put32) must not pass the vector's size.
void put16(Bytes &b, size_t at, uint16 v) {
	WRITE_BE_UINT16(&b[at], v);
}

void put32(Bytes &b, size_t at, uint32 v) {
	WRITE_BE_UINT32(&b[at], v);
}

// ---- Picture -----------------------------------------------------------------------

const uint32 kImageBase = 0x10000;

/** 64 objects, each showing one sprite of 4 × 4 cells, spread over the screen. */
Bytes spriteImage() {
	// Layout: 64 object records of 12 bytes fill 0 to 0x2FF, a frame table sits at 0x800 with its
	// one frame at 0x810, and each object has a four-byte script from 0x900 to 0x9FF.
	Bytes image(0x1000, 0);
	const uint32 frameTable = 0x800, frame = 0x810;
	// The table entry is the frame's offset from the table, 0x10.
	put16(image, frameTable, (uint16)(frame - frameTable));
	put16(image, frame, 0);
	put16(image, frame + 2, 0);
	put16(image, frame + 4, 0x0F00);
	put16(image, frame + 6, 0x0010);
	put16(image, frame + 8, 0);
	for (uint32 obj = 0; obj < 64; obj++) {
		// A record holds the object number, x = (obj % 8) × 30, y = (obj / 8) × 26, the absolute
		// frame-table address 0x10800 and the script offset counted from the record's end: object
		// 1 (record 12) points 0x904 − 24 = 2284 bytes on.
		const uint32 rec = 12 * obj;
		image[rec] = (uint8)obj;
		put16(image, rec + 2, (uint16)((obj % 8) * 30));
		put16(image, rec + 4, (uint16)((obj / 8) * 26));
		put32(image, rec + 6, kImageBase + frameTable);
		const uint32 script = 0x900 + 4 * obj;
		put16(image, rec + 10, (uint16)(script - rec - 12));
		// Only the fourth script byte is set; the other three stay 0.
		image[script + 3] = 9;
	}
	return image;
}

void BM_GraphicsEngineFrame(benchmark::State &state) {
	const std::string saves = (std::filesystem::temp_directory_path() / "glimmark-bench").string();
	HeadlessSystem system(saves);
	// g_system is set before the engine is built and cleared only after the inner block has
	// destroyed it.
	g_system = &system;
	system.initBackend();
	const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatXRGB8888();
	Glimmark::VMInfo vmInfo;
	{
		Glimmark::GraphicsEngine gfx(&format, &system, Common::kPlatformSegaCD, vmInfo, nullptr, true);
		Graphics::SegaRenderer *sr = gfx.animator()->renderer();
		Bytes vram(0xC000);
		for (size_t i = 0; i < vram.size(); i++)
			vram[i] = (uint8)(i * 37 + (i >> 7));
		sr->loadToVRAM(vram.data(), (uint16)vram.size(), 0);
		Bytes names(0x1000);
		for (size_t i = 0; i < names.size(); i += 2)
			put16(names, i, (uint16)(0x2000 | ((i / 2 * 7) & 0x3FF)));
		sr->loadToVRAM(names.data(), 0x1000, 0xE000);
		sr->loadToVRAM(names.data(), 0x1000, 0xC000);
		Bytes image = spriteImage();
		// The base passed here is the same kImageBase added to the frame-table address in each
		// record; 12 × 64 is the size of the object records.
		gfx.initAnimations(Glimmark::ResourcePointer(image.data(), (uint32)image.size(), 0, kImageBase, false), 12 * 64,
		                   true);
		for (uint8 obj = 0; obj < 64; obj++)
			gfx.setAnimParameter(obj, 2, 0);
		gfx.transitionCommand(4);
		gfx.transitionCommand(13);
		// Ten frames run before timing starts, so the timed loop measures only frames after them.
		for (int i = 0; i < 10; i++)
			gfx.nextFrame();
		for (auto _ : state)
			gfx.nextFrame();
		// Read after the loop, these show the output size the timed frames were rendered at.
		state.counters["width"] = gfx.realScreenWidth();
		state.counters["height"] = gfx.realScreenHeight();
	}
	g_system = nullptr;
}
BENCHMARK(BM_GraphicsEngineFrame)->Unit(benchmark::kMicrosecond);

// ---- Sound ---------------------------------------------------------------------------

const uint32 kInstruments = Glimmark::ZorvathMCDAudioDriver::kInstrumentDataSize;
// Track bank B begins right after the instrument data and track bank A.
const uint32 kBankB = kInstruments + Glimmark::ZorvathMCDAudioDriver::kTrackBankASize;

/** FMWR_1.BIN: one instrument; music 63 plays six FM lines with vibrato and two drum lines, looping. */
Bytes fmFile() {
	// The file ends 0x800 bytes past bank B, room for its track table and all eight channels'
	// code.
	Bytes d(kBankB + 0x800, 0);
	// The first word gives offset 0x100, where the voice bytes are copied.
	put32(d, 0, 0x100);
	const uint8 voice[25] = {0x3A, 0x71, 0x23, 0x1F, 0x05, 0x02, 0x11, 0x0D, 0x2D, 0x99, 0x05, 0x02, 0x11,
	                         0x33, 0x26, 0x5F, 0x05, 0x02, 0x11, 0x01, 0x00, 0x94, 0x07, 0x02, 0xA6};
	memcpy(&d[0x100], voice, sizeof(voice));
	// Bank B's first word holds the track table's offset from bank B, 60 × 4 = 240.
	const uint32 track = kBankB + 60 * 4;
	put32(d, kBankB, track - kBankB);
	// Channel code starts after the track table's eight four-byte pointers, each stored relative
	// to the table.
	uint32 next = track + 8 * 4;
	for (int ch = 0; ch < 8; ch++) {
		put32(d, track + 4 * ch, next - track);
		Bytes code;
		if (ch < 6) {
			// FM lines are an 8-byte prefix and then eight 4-byte notes whose first byte is 0x24 +
			// ch × 5 + n: 0x24 to 0x2B for channel 0, up to 0x3D to 0x44 for channel 5.
			code = {0xEA, 0xD0, 0xE2, 0x00, 0xE4, 4, 40, 6};
			for (int n = 0; n < 8; n++)
				code.insert(code.end(), {(uint8)(0x24 + ch * 5 + n), 6, 0x60, 0x70});
		} else {
			// Drum lines are a 2-byte prefix and then eight events; channel 6 cycles 0x61 to 0x64
			// and channel 7 repeats 0x62.
			code = {0xEA, 0xD0};
			for (int n = 0; n < 8; n++)
				code.insert(code.end(), {(uint8)(0x60 + (ch == 6 ? 1 + (n & 3) : 2)), 6, 0, 0x7F});
		}
		// The loop target skips the prefix, and the jump offset is measured from the byte after
		// 0xFD and written as a wrapped 32-bit big-endian value: for channel 0 (40 bytes of code)
		// it is loop − jumpAt = −33, stored as 0xFFFFFFDF.
		const uint32 loop = next + (ch < 6 ? 8 : 2);
		const uint32 jumpAt = next + (uint32)code.size() + 1;
		code.push_back(0xFD);
		for (int i = 3; i >= 0; i--)
			code.push_back((uint8)((uint32)(loop - jumpAt) >> (8 * i)));
		memcpy(&d[next], code.data(), code.size());
		next += (uint32)code.size();
	}
	return d;
}

/** PCMLT_01.BIN and PCMDRMDT.BIN: every resident record plays one 2000-sample drum. */
Bytes pcmTables() {
	// The 74 records of 16 bytes start at 0x4000 and end exactly at 0x44A0; every record gets the
	// same fields.
	Bytes t(0x44A0, 0);
	for (int i = 0; i < 74; i++) {
		const size_t r = 0x4000 + 16 * (size_t)i;
		t[r] = 0x10;
		t[r + 1] = 2;
		t[r + 2] = 0xC0;
		t[r + 3] = 0xFF;
		put16(t, r + 4, 0x0800);
		put32(t, r + 6, 0x55000);
	}
	return t;
}

Bytes pcmResident() {
	// Sixteen zero bytes, then 2000 samples alternating 16-sample ramps (0 to 60, then 0x80 to
	// 0xBC), then a 0xFF byte that no sample equals.
	Bytes d(16, 0);
	for (int i = 0; i < 2000; i++)
		d.push_back((uint8)((i & 16) ? 0x80 + (i & 15) * 4 : (i & 15) * 4));
	d.push_back(0xFF);
	return d;
}

void BM_FMMusicWithDrumsOneSecond(benchmark::State &state) {
	Audio::Mixer mixer(44100);
	// The map is declared before the device, so it outlives the device and every stream built over
	// its bytes.
	std::map<int, Bytes> files = {{53, fmFile()}, {54, pcmResident()}, {56, pcmTables()}};
	Glimmark::SegaSoundDevice device(nullptr, nullptr, [&files](int no) -> Common::SeekableReadStream * {
		// Numbers not in the map yield nullptr; known ones get a new stream over that file's
		// bytes.
		auto it = files.find(no);
		return it == files.end() ? nullptr : new Common::MemoryReadStream(it->second.data(), (uint32)it->second.size());
	});
	const int started = device.init(&mixer);
	// Only return values 1 and 3 skip the run; any other value lets it go on.
	if (started == 1 || started == 3) {
		state.SkipWithError("the sound device did not start");
		return;
	}
	device.fmSendCommand(63, 1);
	// 44100 / 60 is exactly 735 frames, so sixty updates and mixes make one second of output per
	// iteration.
	const int perFrame = 44100 / 60;
	std::vector<int16> out(2 * perFrame);
	for (auto _ : state) {
		for (int frame = 0; frame < 60; frame++) {
			// The device is stepped once before each 735-frame mix, sixty times per second of
			// output.
			device.update();
			mixer.mixCallback(out.data(), perFrame);
		}
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_FMMusicWithDrumsOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
