#ifndef BENCH_VELMORA_VELMORA_BENCH_H
#define BENCH_VELMORA_VELMORA_BENCH_H

// What the first game's benchmarks share: a silent headless system with an
// engine (Spanish full game) for the length of one benchmark, and builders of
// the game's little-endian data.

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "engine/advancedDetector.h"

#include "rooms/playable_scene.h"
#include "velmora.h"

#include <memory>

namespace VelmoraBench {

inline void put16(Common::Array<byte> &out, uint32 v) {
	out.push_back((byte)v);
	out.push_back((byte)(v >> 8));
}

inline void put32(Common::Array<byte> &out, uint32 v) {
	put16(out, v & 0xFFFF);
	put16(out, v >> 16);
}

/**
 * A strip sprite of `frames` square frames of `size` pixels at (x, y): the
 * frame table, then each frame's rows as one run, pixel i of frame f being
 * colour(f, i).
 */
template<typename Colour>
Common::Array<byte> stripSprite(uint32 frames, int x, int y, int size, Colour colour) {
	Common::Array<byte> table, runs;
	for (uint32 f = 0; f < frames; f++) {
		put32(table, runs.size());
		put16(table, x);
		put16(table, size);
		put16(table, y);
		put16(table, y + size - 1);
		put16(table, size);
		for (int row = 0; row < size; row++) {
			put32(runs, (uint32)x | ((uint32)(y + row) << 16));
			runs.push_back((byte)size);
			for (int i = 0; i < size; i++)
				runs.push_back(colour(f, i));
		}
	}
	for (byte b : runs)
		table.push_back(b);
	return table;
}

/** Appends a chunk to a scene's arena, lists it and records it in its slot. */
inline void addChunk(Velmora::SceneResources &resources, uint32 chunk, const Common::Array<byte> &bytes) {
	resources.slotOffsets[chunk] = resources.arena.size();
	for (byte b : bytes)
		resources.arena.push_back(b);
	resources.slotSizes[chunk] = bytes.size();
	resources.chunkTable.offsets[chunk] = resources.slotOffsets[chunk];
	resources.chunkTable.sizes[chunk] = bytes.size();
	resources.chunkTable.count = MAX<uint32>(resources.chunkTable.count, chunk + 1);
}

inline void addChunk(Velmora::PlayableScene &room, uint32 chunk, const Common::Array<byte> &bytes) {
	addChunk(room.resources(), chunk, bytes);
}

} // namespace VelmoraBench

struct VelmoraBenchHost {
	HeadlessSystem *system;
	ADGameDescription desc{};
	std::unique_ptr<Velmora::VelmoraEngine> engine;

	/** The engine starts in `roomState` when it is not 0. */
	explicit VelmoraBenchHost(uint16 roomState = 0) {
		Common::setLogSink([](const char *) {});
		system = new HeadlessSystem();
		system->initBackend();
		g_system = system;
		system->initSize(640, 480);
		ConfMan.addGameDomain("bench");
		ConfMan.setActiveDomain("bench");
		desc.gameId = "grumlets";
		desc.extra = "";
		desc.language = Common::ES_ESP;
		desc.platform = Common::kPlatformWindows;
		desc.guiOptions = "";
		engine = std::make_unique<Velmora::VelmoraEngine>(system, &desc);
		if (roomState)
			engine->gameplayState().gameplayState = roomState;
	}
	~VelmoraBenchHost() {
		engine.reset();
		g_system = nullptr;
		delete system;
	}
	VelmoraBenchHost(const VelmoraBenchHost &) = delete;
	VelmoraBenchHost &operator=(const VelmoraBenchHost &) = delete;
};

#endif
