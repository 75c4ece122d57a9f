// Decoding each chunk image format into a 1024 x 480 scene buffer, and
// loading a scene's chunks into the resource arena from a chunk archive.

#include <benchmark/benchmark.h>

#include "common/archive.h"
#include "common/fs.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "chunk_image.h"
#include "resource_arena.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<byte>;

// The size of every canvas; the block list covers this whole picture with 480 rows of four
// 256-pixel blocks.
const int kWidth = 1024;
const int kHeight = 480;

// Writes the low byte first, so 0x1234 becomes the bytes 34 12.
void put16(Bytes &out, uint32 v) {
	out.push_back((byte)v);
	out.push_back((byte)(v >> 8));
}

// Also little-endian: the low 16 bits go first, then the high 16 bits.
void put32(Bytes &out, uint32 v) {
	put16(out, v & 0xFFFF);
	put16(out, v >> 16);
}

// Pixel values step by 7 from the seed and wrap at 256, so neighbouring runs differ through their
// seeds.
void putPixels(Bytes &out, uint32 n, uint32 seed) {
	for (uint32 i = 0; i < n; ++i)
		out.push_back((byte)(seed + i * 7));
}

Common::Array<byte> toArray(const Bytes &bytes) {
	return Common::Array<byte>(bytes.data(), bytes.size());
}

/** One strip-sprite frame: a 320 x 240 box of runs of 64 pixels. */
Common::Array<byte> stripSprite(uint32 &pixels) {
	Bytes runs;
	uint32 runCount = 0;
	// 240 rows (100 to 339), each with five runs at x = 300, 364, 428, 492 and 556, which span
	// columns 300 to 619; runCount ends at 1200.
	for (uint32 y = 100; y < 340; ++y) {
		for (uint32 x = 300; x < 620; x += 64) {
			// Each run opens with its position packed into one 32-bit word, x in the low half and
			// y in the high half, followed by a length byte and then its pixels.
			put32(runs, x | (y << 16));
			runs.push_back(64);
			putPixels(runs, 64, x + y);
			++runCount;
		}
	}
	// The header written before the runs: a zero word, the values 300, 320, 100 and 339, and the
	// run count.
	Bytes out;
	put32(out, 0);
	put16(out, 300);
	put16(out, 320);
	put16(out, 100);
	put16(out, 339);
	put16(out, runCount);
	out.insert(out.end(), runs.begin(), runs.end());
	// 1200 runs × 64 pixels = 76800, the 320 × 240 box.
	pixels = runCount * 64;
	return toArray(out);
}

/** A block list covering the whole picture in runs of 256 pixels. */
Common::Array<byte> blockList(uint32 &pixels) {
	Bytes out;
	// The block count: 480 rows × 4 blocks = 1920, which matches the loops below.
	put16(out, kHeight * 4);
	for (uint32 y = 0; y < (uint32)kHeight; ++y) {
		for (uint32 x = 0; x < (uint32)kWidth; x += 256) {
			// The position is packed as in the strip sprite, but the length that follows is 16
			// bits wide.
			put32(out, x | (y << 16));
			put16(out, 256);
			putPixels(out, 256, x + y);
		}
	}
	pixels = kWidth * kHeight;
	return toArray(out);
}

/** An actor frame of 200 rows with two runs of 30 pixels each, then its shadow stream. */
struct ActorFrame {
	Common::Array<byte> data;
	uint32 colourRuns = 0;
	uint32 shadowRuns = 0;
	uint32 pixels = 0;
};

ActorFrame actorFrame() {
	ActorFrame frame;
	Bytes out;
	// Each colour run holds three bytes (x, y, length) and then its pixels, giving 200 rows × 2 =
	// 400 runs and 12000 pixels.
	for (uint32 dy = 0; dy < 200; ++dy) {
		for (uint32 dx : {10u, 50u}) {
			out.push_back((byte)dx);
			out.push_back((byte)dy);
			out.push_back(30);
			putPixels(out, 30, dx + dy);
			++frame.colourRuns;
			frame.pixels += 30;
		}
	}
	// The 20 shadow runs, rows 190 to 209, carry no pixel bytes: only a zero offset, the row and a
	// length of 90.
	for (uint32 dy = 190; dy < 210; ++dy) {
		out.push_back(0);
		out.push_back((byte)dy);
		out.push_back(90);
		++frame.shadowRuns;
	}
	frame.data = toArray(out);
	return frame;
}

struct Canvas {
	Graphics::ManagedSurface surface{kWidth, kHeight};
};

void BM_StripSpriteFrame(benchmark::State &state) {
	uint32 pixels = 0;
	Common::Array<byte> data = stripSprite(pixels);
	Canvas canvas;
	for (auto _ : state) {
		Velmora::drawStripSpriteFrame(data, 0, 0, 1, 0, canvas.surface, 0);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_StripSpriteFrame);

void BM_RestoreSpriteBackground(benchmark::State &state) {
	uint32 pixels = 0;
	Common::Array<byte> data = stripSprite(pixels);
	Canvas canvas, background;
	for (auto _ : state) {
		// Items are the same 320 × 240 = 76800 pixels as the strip sprite.
		Velmora::restoreSpriteBackground(data, 0, 0, 1, 0, background.surface.rawSurface(),
		                                 canvas.surface.rawSurface(), 0);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_RestoreSpriteBackground);

void BM_BlockListFullPicture(benchmark::State &state) {
	uint32 pixels = 0;
	Common::Array<byte> data = blockList(pixels);
	Canvas canvas;
	for (auto _ : state) {
		Velmora::drawResourceBlockList(data, 0, canvas.surface, 0);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_BlockListFullPicture);

void BM_ActorRunStream(benchmark::State &state) {
	ActorFrame frame = actorFrame();
	Canvas canvas, saved;
	Common::Array<byte> layers(256, 1);
	Common::Array<uint16> thresholds(2, 10);
	Velmora::ActorDepthTest depth;
	// Argument 1 times the depth test against the saved framebuffer, where every colour maps to
	// layer 1 and both thresholds are 10; argument 0 times the run stream without it.
	depth.enabled = state.range(0) != 0;
	depth.actorY = 300;
	depth.savedFramebuffer = &saved.surface.rawSurface();
	depth.depthLayerTable = layers.data();
	depth.depthLayerCount = 256;
	depth.depthThresholds = thresholds.data();
	depth.thresholdCount = 2;
	for (auto _ : state) {
		Velmora::drawActorRunStream(frame.data, 0, 0, frame.colourRuns, 400, 150, -1, canvas.surface.rawSurface(),
		                            &depth, nullptr);
		benchmark::ClobberMemory();
	}
	// Items count only the 12000 colour pixels; the shadow runs are not included.
	state.SetItemsProcessed(state.iterations() * frame.pixels);
}
BENCHMARK(BM_ActorRunStream)->ArgName("depthTest")->Arg(0)->Arg(1);

void BM_ActorSpriteFrame(benchmark::State &state) {
	ActorFrame frame = actorFrame();
	Velmora::ActorSpriteBank bank;
	// Six animation blocks, with the frame copied into block 3.
	bank.pixels.resize(6 * Velmora::ActorSpriteBank::kAnimationBlockSize);
	memcpy(bank.pixels.data() + 3 * Velmora::ActorSpriteBank::kAnimationBlockSize, frame.data.data(),
	       frame.data.size());
	bank.descriptors.resize(78);
	// There are 13 descriptors per block (78 = 6 × 13), so index 3 × 13 + 4 = 43 is the one drawn
	// below as block 3, cel 4.
	Velmora::ActiveActorSpriteDescriptor &d = bank.descriptors[3 * 13 + 4];
	d.colourRunCount = frame.colourRuns;
	d.shadowRunCount = frame.shadowRuns;
	d.hotX = 40;
	d.hotY = 200;
	// Halves every colour index, so 200 becomes 100.
	Common::Array<byte> remap(256);
	for (uint32 i = 0; i < 256; ++i)
		remap[i] = (byte)(i / 2);
	Canvas canvas;
	for (auto _ : state) {
		Velmora::drawActorSpriteFrame(bank, 3, 4, 500, 400, -1, canvas.surface.rawSurface(), remap, nullptr);
		benchmark::ClobberMemory();
	}
	// Colour pixels plus the shadow's reach: 12000 + 20 × 90 = 13800 per frame.
	state.SetItemsProcessed(state.iterations() * (frame.pixels + frame.shadowRuns * 90));
}
BENCHMARK(BM_ActorSpriteFrame);

/** A scene archive in a temporary folder reachable through SearchMan. */
class SceneArchiveFolder {
public:
	// The process id in the folder name keeps parallel runs from sharing a folder.
	explicit SceneArchiveFolder(uint32 chunkBytes) {
		_dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()));
		std::filesystem::create_directories(_dir);
		// The first 320 bytes hold 40 little-endian offsets, then from byte 160 their 40 sizes;
		// chunk data follows in order, so each offset equals the running pos.
		Bytes file(320);
		uint32 pos = 320;
		for (uint32 i = 0; i < 40; ++i) {
			// Chunks 0 to 4 take 491520 divided by 1 to 5, so 491520 down to 98304 bytes; chunks 5
			// to 39 each take chunkBytes.
			uint32 size = i < 5 ? 491520 / (i + 1) : chunkBytes;  // pictures first, then sprites
			for (int b = 0; b < 4; ++b) {
				file[4 * i + b] = (byte)(pos >> (8 * b));
				file[160 + 4 * i + b] = (byte)(size >> (8 * b));
			}
			putPixels(file, size, i);
			pos += size;
		}
		_total = pos - 320;
		std::ofstream((_dir / "RESOURCE.B10").string(), std::ios::binary)
		    .write((const char *)file.data(), (std::streamsize)file.size());
		SearchMan.add("velmora-bench", new Common::FSDirectory(Common::Path(_dir.string().c_str())), 100, true);
	}
	// Passing an error_code means a failed removal does not throw from the destructor.
	~SceneArchiveFolder() {
		SearchMan.remove("velmora-bench");
		std::error_code ec;
		std::filesystem::remove_all(_dir, ec);
	}
	uint32 totalBytes() const { return _total; }

private:
	std::filesystem::path _dir;
	uint32 _total = 0;
};

// A log sink that drops every message while the arena loads.
void quiet(const char *) {}

void BM_LoadSceneArena(benchmark::State &state) {
	Common::setLogSink(quiet);
	SceneArchiveFolder folder((uint32)state.range(0));
	uint64 loaded = 0;
	for (auto _ : state) {
		// A fresh SceneResources each iteration, so opening the chunk table and allocating the
		// arena are timed along with the reads.
		Velmora::SceneResources resources;
		if (!resources.loadChunkTable("RESOURCE.B10")) {
			state.SkipWithError("archive did not open");
			break;
		}
		// Only chunks 5 to 39 go into the arena: with chunkBytes 4096 that is 35 × 4096 = 143360
		// bytes, and with 65536 it is 2293760.
		resources.allocateArena(resources.totalChunkSize(5, 39));
		for (uint32 c = 5; c <= 39; ++c)
			resources.loadArenaChunk("Scene 1010", c);
		loaded = resources.arenaFill;
		benchmark::DoNotOptimize(resources.arena.data());
	}
	// Uses the fill from the last iteration as the bytes for every iteration; after a skip it
	// stays 0.
	state.SetBytesProcessed(state.iterations() * (int64_t)loaded);
	Common::setLogSink(nullptr);
}
BENCHMARK(BM_LoadSceneArena)->ArgName("chunkBytes")->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

} // namespace
