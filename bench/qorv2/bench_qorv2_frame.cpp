// A headless 640 x 400 frame of a generation-2 scene: the background, four
// background animations and 20 scaled, shaded objects drawn through the
// depth map (compare with the 55 ms tick). And one second of a song: the
// parser, the OPL2 driver and the emulated chip rendering 120 ticks of sound.

#include <benchmark/benchmark.h>

#include "audio/opl.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"
#include "world.h"

#include <vector>

namespace {

using namespace Qorv2;

// Builds an animation blob in memory: a 12-byte header with 1 at byte 2 and the frame count at
// byte 10, one byte 11 + f per frame, the frame count and a zero, then for each frame a 10-byte
// header with little-endian width and height at bytes 6 to 9 followed by width * height pixels.
// For 40 x 90 with 4 frames that is 12 + 4 + 2 + 4 * (10 + 3600) = 14458 bytes.
std::vector<byte> blob(uint16 width, uint16 height, int frames) {
	std::vector<byte> b = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, (byte)frames, 0};
	for (int f = 0; f < frames; f++)
		b.push_back((byte)(11 + f));
	b.push_back((byte)frames);
	b.push_back(0);
	for (int f = 0; f < frames; f++) {
		const byte header[10] = {0, 0, 0, 0, 0, 0, (byte)width, (byte)(width >> 8), (byte)height, (byte)(height >> 8)};
		b.insert(b.end(), header, header + 10);
		// Pixels whose index is a multiple of 7 are 0; the rest cycle through 192 to 251, shifted
		// by the frame number so each frame differs.
		for (int i = 0; i < width * height; i++)
			b.push_back((byte)(i % 7 ? 192 + (i + f) % 60 : 0));
	}
	return b;
}

void BM_Gen2Frame(benchmark::State &state) {
	Common::setLogSink([](const char *) {});
	// destroyWorld runs before the setup and again after the view is detached, so the scene and
	// object singletons filled below start out empty.
	destroyWorld();
	static ADGameDescription desc{};
	desc.gameId = "qorv2";
	desc.platform = Common::kPlatformDOS;
	Qorv2Engine engine(nullptr, &desc);
	engine._dataGeneration = 2;
	engine._sceneBackground.create(640, 400);
	// Background pixels (x + y) % 180 form diagonal stripes of values 0 to 179.
	for (int y = 0; y < 400; y++)
		for (int x = 0; x < 640; x++)
			*(byte *)engine._sceneBackground.getBasePtr(x, y) = (byte)((x + y) % 180);
	engine._depthMap.create(640, 400);
	engine._depthMap.clear(0);
	// The depth map is 0 everywhere except a strip at x 500 to 639 set to 250.
	engine._depthMap.fillRect(Common::Rect(500, 0, 640, 400), 250);
	engine._shadingMap.create(640, 400);
	engine._shadingMap.clear(12);
	engine._pathfinding.createMap(320, 200);
	engine._pathfinding._walkMap.clear(0xFF);
	// Entry i holds i / 32, so each run of 32 entries shares one value: entries 0 to 31 hold 0 and
	// 8160 to 8191 hold 255.
	engine._shadingTable.resize(256 * 32);
	for (uint i = 0; i < engine._shadingTable.size(); i++)
		engine._shadingTable[i] = (byte)(i / 32);
	engine._perspectiveHorizonY = 0;
	engine._perspectiveScaleFactor = 40;
	engine._perspectiveBaseScale = 50;
	Scenes::instance().currentScene = 1;
	Scenes::instance().mainActor = 1;
	GameObjects &objects = GameObjects::instance();
	objects.resize(20);
	const std::vector<byte> actor = blob(40, 90, 4);
	// All twenty objects share the one actor blob in slot 0 of 38 slots; x runs 30, 60, ... 600
	// and y = 150 + (k * 37) % 240, so k = 7 gives 169. Objects 16 to 19 (x 510 to 600) stand
	// inside the depth strip.
	for (uint k = 0; k < 20; k++) {
		GameObject *o = new GameObject();
		o->index = (uint16)(k + 1);
		o->recordOffset = 1;
		o->owner = 1;
		o->position = Common::Point((int16)(30 + k * 30), (int16)(150 + (k * 37) % 240));
		o->orientation = 1;
		o->hasScaling = true;
		o->hasShading = true;
		o->animSlotBlobs.resize(38);
		o->animSlotBlobs[0] = Common::Array<byte>(actor.data(), actor.size());
		objects.set(k, o);
	}
	engine._backgroundAnimations.resize(4);
	engine._backgroundAnimationBlobs.resize(4);
	const std::vector<byte> anim = blob(60, 40, 3);
	// Four background animations at x 40, 180, 320 and 460, y 30; each animation entry and its
	// blob entry get the same coordinates.
	for (uint i = 0; i < 4; i++) {
		engine._backgroundAnimations[i].x = engine._backgroundAnimationBlobs[i].x = (uint16)(40 + 140 * i);
		engine._backgroundAnimations[i].y = engine._backgroundAnimationBlobs[i].y = 30;
		engine._backgroundAnimationBlobs[i].blob = Common::Array<byte>(anim.data(), anim.size());
	}
	engine._screen = new Graphics::Screen(640, 400);
	View1 *view = new View1(&engine);
	engine.setGameView(view);
	for (auto _ : state) {
		view->drawSceneFrame(true);
		benchmark::DoNotOptimize(engine._screen->getPixels());
	}
	// kIsRate divides by the elapsed seconds and kInvert flips the result, so the counter is the
	// time per frame over 55 ms: 5.5 ms a frame reports 0.1.
	state.counters["share_of_55ms_tick"] =
	    benchmark::Counter(55e-3 * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	engine.setGameView(nullptr);
	destroyWorld();
}
BENCHMARK(BM_Gen2Frame)->Unit(benchmark::kMicrosecond);

void BM_SongSecond(benchmark::State &state) {
	Common::setLogSink([](const char *) {});
	// A 38-byte header whose byte 6 holds 38, where the four 16-byte records start, and byte 8
	// holds 38 + 64 = 102, where the events start.
	std::vector<byte> song(38, 0);
	song[6] = 38;
	song[8] = 38 + 16 * 4;
	for (int p = 0; p < 4; p++) {
		const byte record[16] = {0x21, 0x21, 0x10, 0x08, 0xF2, 0xF3, 0x54, 0x45, 0, 1, 0x06};
		song.insert(song.end(), record, record + 16);
	}
	// Each event is a delay byte, a status and its data; here channel c is given record c with
	// delay 0.
	for (int c = 0; c < 4; c++) {
		song.push_back(0);
		song.push_back((byte)(0xC0 | c));
		song.push_back((byte)c);
	}
	// A measure of chords: a note on every channel every 15 ticks, released 12 ticks later.
	for (int step = 0; step < 8; step++) {
		for (int c = 0; c < 4; c++) {
			song.insert(song.end(), {0, (byte)(0x90 | c), (byte)(48 + 4 * c + step), 0x60});
		}
		// Each step waits 12 ticks before the note-offs and 3 more before the next step, 15 ticks
		// in all; 8 steps make the 120 ticks that one iteration plays.
		song.insert(song.end(), {12, 0x80, (byte)(48 + step), 0});
		for (int c = 1; c < 4; c++)
			song.insert(song.end(), {0, (byte)(0x80 | c), (byte)(48 + 4 * c + step), 0});
		song.insert(song.end(), {3, 0xB0, 0x68, 20});
	}
	song.insert(song.end(), {0, 0xFF});
	Music music;
	OPL::OPL *chip = OPL::Config::create(OPL::kOpl2);
	// Config::create can return null; the benchmark then reports an error and stops.
	if (!chip) {
		state.SkipWithError("no OPL emulator");
		return;
	}
	// Only an emulated chip renders samples; with any other chip the loop times the parser and
	// driver alone, and the rate falls back to 44100.
	Audio::EmulatedChip *emulated = dynamic_cast<Audio::EmulatedChip *>(chip);
	music.initWithChip(chip);
	music.playSongData(Common::Array<byte>(song.data(), song.size()));
	const int rate = emulated ? emulated->getRate() : 44100;
	// One tick's worth of samples plus one, doubled for stereo: at 44100 Hz, 44100 / 120 + 1 =
	// 368, or 736 values in stereo.
	std::vector<int16> buffer((size_t)(rate / 120 + 1) * (emulated && emulated->isStereo() ? 2 : 1));
	for (auto _ : state) {
		for (int tick = 0; tick < 120; tick++) {
			music.onTimer();
			if (emulated)
				emulated->readBuffer(buffer.data(), (int)buffer.size());
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	// Iterations per elapsed second; each iteration plays one second of song, so a value above 1
	// means faster than real time.
	state.counters["x_real_time"] =
	    benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SongSecond)->Unit(benchmark::kMillisecond);

} // namespace
