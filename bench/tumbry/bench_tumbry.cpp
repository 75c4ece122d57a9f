// One frame of a busy scene (the actor tree with 60 sprite actors moving,
// their dirty rectangles merged and presented on the headless screen), to
// set against the 10 ms tick that paces frames; and decoding one second of
// coded ("CW") digital sound, to set against real time. The shares are the
// reported times divided by 10 ms and by 1 s.

#include <benchmark/benchmark.h>

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "objfile.h"
#include "tumbry.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Tumbry::TumbryEngine;

void quiet(const char *) {}

struct Host {
	Host() {
		Common::setLogSink(quiet);
		ConfMan.clear();
		ConfMan.addGameDomain("tumbrybench");
		ConfMan.setActiveDomain("tumbrybench");
		system = new HeadlessSystem("/tmp");
		g_system = system;
		system->initBackend();
		desc.desc.gameId = "tumbryland";
		desc.engineVersion = 2;
		engine = std::make_unique<TumbryEngine>(system, &desc);
	}
	~Host() {
		engine.reset();
		delete g_system;
		g_system = nullptr;
	}
	HeadlessSystem *system;
	Tumbry::TumbryGameDescription desc{};
	std::unique_ptr<TumbryEngine> engine;
};

/** A 16 x 16 picture in the row format: each row a transparent pixel, 14 literal pixels and a fill of 1. */
std::vector<byte> spriteRows(byte colour) {
	std::vector<byte> rows;
	for (int r = 0; r < 16; r++) {
		const size_t start = rows.size();
		rows.insert(rows.end(), {0, 0, 0x41, 14});
		for (int i = 0; i < 14; i++)
			rows.push_back((byte)(colour + i));
		rows.insert(rows.end(), {0x81, colour});
		rows[start] = (byte)(rows.size() - start);
	}
	return rows;
}

void setUpScene(TumbryEngine &e) {
	// Code block 1: the main actor yields every frame; so do the sprite actors.
	e._codeSize = 64;
	e._codeBlockCount = 2;
	e._farMemory.resize(12 + 2048);
	e._farMemory[0] = e._farMemory[1] = 0xFF;
	const byte code[] = {0x6E, 0x2B, 0xFF, 0x7F};
	memcpy(e._farMemory.data() + 12 + 0x14, code, sizeof(code));
	e._objBlocks.resize(3, TumbryEngine::SpriteCacheEntry{0xFFFFFFFF, -1});
	e._objBlocks[1] = {0, (int16)(12 + 2048)};
	e._currentCode.id = 1;
	e._currentCode.hostValid = true;

	e._sprites.resize(5);
	e._pictureSlots.resize(5, TumbryEngine::SpriteCacheEntry{0, 12});
	for (int16 id = 1; id <= 4; id++) {
		TumbryEngine::SpriteResource &res = e._sprites[id];
		res.id = id;
		memset(&res.header, 0, sizeof(res.header));
		res.header.width = res.header.height = 16;
		const std::vector<byte> rows = spriteRows((byte)(id * 16));
		res.hostData = Common::Array<byte>(rows.data(), rows.size());
		res.header.convertedLength = (uint16)rows.size();
		res.hostValid = true;
	}

	e._valueCount = 20;
	e._stringTable.resize(20);
	e._actorHandles.resize(64);
	e._scriptVariables.resize(4);
	e._actors.resize(121);
	e.keyBitAllocate(128);
	for (uint k = 0; k + 1 < TumbryEngine::kPcCellCount; k++)
		e._pcCells[k] = (uint32)(k + 1) << 24;
	for (uint32 i = 0; i < e._actors.size(); i++)
		e._actors[i].next = (uint16)(i + 1 < e._actors.size() ? i + 1 : 0);
	e.videoInit();
	e.actorInit(1, 0, 1, 1, 0x14, 0, 0, 0, 1);
	for (uint16 h = 2; h < 62; h++)
		e.actorInit(h, 1, 1, 1, 0x14, (int16)((h * 37) % 300), (int16)((h * 53) % 180), (int16)(1 + h % 4), 1);
}

void BM_TumbryFrame(benchmark::State &state) {
	Host host;
	TumbryEngine &e = *host.engine;
	setUpScene(e);
	const uint16 main = e.sceneGetHandle(1);
	int step = 0;
	for (auto _ : state) {
		for (uint16 h = 2; h < 62; h++) {
			TumbryEngine::Actor *a = e.actorGetPtr(e.sceneGetHandle(h));
			a->x = ((((a->x >> 12) + 1 + (step & 1)) % 300) << 12);
		}
		e.actorTickTree(main);
		e.actorDraw(main, 0, 0);
		e.videoPresentFrame();
		step++;
	}
}
BENCHMARK(BM_TumbryFrame)->Unit(benchmark::kMicrosecond);

/** Writes bits least significant first. */
struct BitWriter {
	std::vector<byte> bytes;
	uint32 bit = 0;
	void put(uint32 value, uint32 width) {
		for (uint32 i = 0; i < width; i++, bit++) {
			if (bit / 8 >= bytes.size())
				bytes.push_back(0);
			if (value & (1u << i))
				bytes[bit / 8] |= (byte)(1 << (bit % 8));
		}
	}
};

/** A "CW" file of one entry: 2 seconds at 11025 Hz in groups of 32 with 4-bit codes. */
std::vector<byte> codedVocFile() {
	const uint32 samples = 22050;
	BitWriter bits;
	bits.put(1, 2);
	bits.put(samples, 20);
	bits.put(128, 8);
	for (uint32 i = 1; i < samples; i++) {
		if ((i - 1) % 32 == 0) {
			bits.put(0, 1);
			bits.put(0, 1);
		}
		bits.put(1 + (i * 7) % 15, 4);
	}
	bits.put(0, 2);
	bits.put(0, 2);
	std::vector<byte> entry = {0, 0, 0, 0, 0xA5};
	entry.insert(entry.end(), bits.bytes.begin(), bits.bytes.end());
	entry.resize(entry.size() + 8, 0);
	std::vector<byte> file = {'C', 'W', 1, 0};
	const uint32 length = (uint32)entry.size(), offset = 12;
	for (uint32 v : {length, offset})
		for (int i = 0; i < 4; i++)
			file.push_back((byte)(v >> (8 * i)));
	file.insert(file.end(), entry.begin(), entry.end());
	return file;
}

void BM_TumbryDecodeCodedSecond(benchmark::State &state) {
	Host host;
	TumbryEngine &e = *host.engine;
	const std::vector<byte> file = codedVocFile();
	e.soundAllocBuffers(20000);
	auto *stream = new Common::MemoryReadStream(file.data(), (uint32)file.size());
	if (!e.soundAttachVocFile(e.objFileOpenStream(stream, Common::Path("VOCFILE.DAT"), 0x8000, 0x40000)))
		state.SkipWithError("no sound file");
	const byte *table = e.soundReadTiledData();
	const int32 handle = e.memAllocTrack(1);
	e._assetXmsHandle = (uint16)handle;
	TumbryEngine::XmsMove move = {8, 0, 0, (uint16)handle, 0, table, nullptr};
	e.xmsTransfer(move);
	e._soundTilesXmsSize = 8;
	for (auto _ : state) {
		e.soundOpenEntry(0);
		e.soundFillPcmBuffer(0, 11025);
		benchmark::DoNotOptimize(e._soundPcmBuffers[0].data());
	}
	if (e._soundError)
		state.SkipWithError("decoding failed");
}
BENCHMARK(BM_TumbryDecodeCodedSecond)->Unit(benchmark::kMicrosecond);

} // namespace
