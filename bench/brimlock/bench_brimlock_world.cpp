// brimlock's game world against the 10 ms engine tick: a path search over a
// band of 50 triangles, from one end to the other and to a point outside, and
// a game frame with 20 actors (10 walking), 20 background objects, three
// screen texts and an open dialog over a full background picture.

#include <benchmark/benchmark.h>

#include "../../tests/brimlock/fixtures.cpp"
#include "../../tests/brimlock/path_fixture.h"

#include "backend/headless/headless_system.h"
#include "engine/advancedDetector.h"

#include "brimlock.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/resource_manager.h"

namespace {

void setTickCounter(benchmark::State &state) {
	// Per cent of the engine tick: (seconds per iteration) x 100 / 0.010.
	state.counters["pct_of_10ms"] = benchmark::Counter((double)state.iterations() * 0.010 / 100.0,
	                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void findPathOverBand(benchmark::State &state, int16 tx, int16 ty) {
	Brimlock::PathSystem paths;
	BrimlockTest::buildBand(paths, 16);
	for (auto _ : state) {
		paths.findPath(25, 110, tx, ty);
		benchmark::DoNotOptimize(paths.resultCount());
	}
	setTickCounter(state);
}

void BM_FindPath50Triangles(benchmark::State &state) { findPathOverBand(state, 560, 150); }
void BM_FindPath50TrianglesOutside(benchmark::State &state) { findPathOverBand(state, 400, 20); }

/** Standing and walking frame lists of an actor drawn as one 40 x 90 cel; walks step 4 pixels. */
BrimlockTest::Bytes actorAnimation() {
	static const int kStep[8][2] = {{0, -4}, {4, -4}, {4, 0}, {4, 4}, {0, 4}, {-4, 4}, {-4, 0}, {-4, -4}};
	std::vector<std::vector<BrimlockTest::FrameSpec>> lists;
	for (int d = 0; d < 8; d++)
		lists.push_back({{0, 1, 0, 0}});
	for (int d = 0; d < 8; d++)
		lists.push_back({{0, 1, (int16_t)kStep[d][0], (int16_t)kStep[d][1]}, {0, 1, (int16_t)kStep[d][0], (int16_t)kStep[d][1]}});
	BrimlockTest::Bytes pixels(40 * 90);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(i % 7 ? 20 + i % 50 : 0);
	return BrimlockTest::buildAnimation({{0, {{1, 0, {{0, 0}}}}}}, {{40, 90, BrimlockTest::encodeCel(40, 90, pixels)}}, lists);
}

/** One background element placing 20 pieces (element 1, a 30 x 60 cel) across the view. */
BrimlockTest::Bytes backgroundObjects() {
	BrimlockTest::ElementSpec pieces;
	for (int i = 0; i < 20; i++)
		pieces.commands.push_back({0, 1, {{(int16_t)(20 + i * 30), (int16_t)(120 + (i % 5) * 50)}}});
	return BrimlockTest::buildAnimation({pieces, {0, {{1, 0, {{0, 0}}}}}},
	                                    {{30, 60, BrimlockTest::encodeCel(30, 60, BrimlockTest::Bytes(1800, 33))}},
	                                    {{{0, 1, 0, 0}}});
}

/** Three screen texts of two lines each (two above actors, one loose) and an open dialog of six keywords. */
void addTextsAndDialog(BrimlockTest::MemoryLoader &loader, Brimlock::BrimlockEngine &engine) {
	const BrimlockTest::Bytes font =
	    BrimlockTest::buildFont('A', std::vector<BrimlockTest::GlyphSpec>(26, {6, 9, 0, 8, 7, BrimlockTest::Bytes(54, 2)}));
	loader.add("S_FONT", 1, 7, font);
	engine._defaultFontIndex = engine.addFont("S_FONT", 1, 96, 255);
	std::vector<BrimlockTest::TextSpec> texts;
	for (const char *key : {"ONE", "TWO", "THREE", "ASK", "TELL", "LEAVE"})
		texts.push_back({key, false, 0, {{std::string("SOME WORDS ") + key, "AND A SECOND LINE"}}});
	loader.add("E_TTXT", 0, 3, BrimlockTest::buildText(texts, "XSPEECH"));
	const BrimlockTest::Bytes panel = BrimlockTest::buildAnimation(
	    {{0, {{1, 0, {{0, 0}}}}}, {0, {{1, 0, {{0, 0}}}}}, {0, {{1, 0, {{0, 0}}}}}, {0, {{1, 0, {{0, 0}}}}}},
	    {{8, 8, BrimlockTest::encodeCel(8, 8, BrimlockTest::Bytes(64, 40))}}, {});
	loader.add("S_PANEL", 13, 11, panel);
	engine._menuPanelCacheSlots[Brimlock::kMenuDialog] =
	    engine._resourceManager->load<Brimlock::AnimationResource>("S_PANEL", 13, 11);
	for (int i = 0; i < 3; i++) {
		Common::String pak = "E_TTXT";
		Common::String key = texts[i].identifier.c_str();
		const int16 slot = engine.loadTextResource(pak, 0);
		if (i < 2)
			engine.addActorScreenText((int16)(10 + i), slot, key);
		else
			engine.addLooseScreenText(320, 200, slot, key);
	}
	Common::String dialogPak = "E_TTXT";
	const int16 dialog = engine.loadDialog(dialogPak, 0);
	for (int16 keyword = 0; keyword < 6; keyword++)
		engine.enableDialogKeyword(dialog, keyword);
	engine.startDialog(dialog);
}

void BM_GameFrame20Actors(benchmark::State &state) {
	Common::setLogSink([](const char *) {});
	HeadlessSystem *system = new HeadlessSystem();
	system->initBackend();
	system->initSize(640, 480);
	g_system = system;
	auto *loader = new BrimlockTest::MemoryLoader();
	loader->add("SACTOR", 0, 4, actorAnimation());
	loader->add("SOBJ", 0, 2, backgroundObjects());
	BrimlockTest::Writer picture;
	picture.u16(640).u16(316);
	for (int i = 0; i < 640 * 316; i++)
		picture.u8(i % 251);
	loader->add("SB02", 0, 1, picture.bytes);
	ADGameDescription desc{};
	auto *engine = new Brimlock::BrimlockEngine(system, &desc);
	engine->setupResources(loader);
	engine->setBackground("SB02", 0, 0);
	engine->setBackgroundObjects("SOBJ", 0);
	BrimlockTest::buildBand(*engine->_pathSystem, 16);
	engine->clearActors();
	// Ten actors walk (the engine has ten path buffers); ten more loop their walking frame lists on the spot.
	for (int i = 0; i < 20; i++) {
		const int16 actor = engine->addActor("SACTOR", 0, 4, (int16)(i % 3), 0, 0);
		if (i < 10) {
			engine->actorAssignPathWalker(actor);
		} else {
			engine->actorPutAtPos(actor, (int16)(40 + i * 25), (int16)(300 - i * 4));
			engine->setActorSpriteFrameListIndexIfIdle(actor, (int16)(8 + i % 8));
		}
	}
	engine->buildActorSpriteDrawQueue();
	addTextsAndDialog(*loader, *engine);
	const int16 targets[2][2] = {{560, 150}, {25, 110}};
	int frames = 0;
	for (auto _ : state) {
		for (int16 i = 0; i < 10; i++)
			if (engine->_actors[i].pathLength == 0) {
				const int16 *t = targets[(i + frames / 300) % 2];
				engine->actorWalkToPoint(i, (int16)(t[0] - i * 3), (int16)(t[1] + i * 2));
			}
		engine->_frameTicks = engine->_animationFrameTicks = 1;
		engine->updateActors();
		engine->runScripts(0);
		engine->updateScreen(true, 320, 240);
		benchmark::DoNotOptimize(engine->_screen->getSurface()->getPixels());
		frames++;
	}
	setTickCounter(state);
	delete engine;
	delete system;
	g_system = nullptr;
}

} // namespace

BENCHMARK(BM_GameFrame20Actors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPath50Triangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPath50TrianglesOutside)->Unit(benchmark::kMicrosecond);
