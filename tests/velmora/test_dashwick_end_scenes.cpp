/*
 * Exercises the three closing rooms 9010, 9020 and 9030 against a small fake data folder. SetUp
 * fills that folder with a text catalogue, narrator lines, stage texts and picture and animation
 * archives. Each test builds a scene through make, which loads the room, then calls start with the
 * fixture clock and drives update itself. It does so either directly or through run, which
 * advances the shared clock now in 20 ms ticks and records each change of a step or phase value.
 * Films are written per test as fast fake video files, and whether they exist decides branches
 * such as the teaser.
 */
#include "graphics/managed_surface.h"

#include "dashwick/rooms/end_scenes.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_presentation_fixtures.h"

namespace Velmora {
namespace {

using namespace DashwickPresentationFixtures;
using DashwickFilms::pixelAt;
using Seq = DashwickSequence;

class DashwickEndSceneTest : public DashwickFilms::FilmFixture {
protected:
	void SetUp() override {
		FilmFixture::SetUp();
		folder->write("velmora.dat", DashwickFixtures::catalogueDat());
		ASSERT_TRUE(strings.load());
		writeNarrator(*folder);
		folder->write("RESOURCE.003",
		              stageFile({{100, {{7, 2}, {8, 4}, {9, 2}, {10, 8}}}, {801, {{1, 20}}}, {802, {{1, 15}}}}));
		// Global picture 152 is a plain white 400 x 600 image, the white that the flash test
		// expects the beach to reach.
		folder->write("RESOURCE.000", globalFile({{152, picture(400, 600, 0xFFFF)}}));
		// The beach archive has twelve chunks: chunk 0 is a 1024 x 2062 grey picture, taller than
		// the 600-row view, and chunks 1 to 11 are marked animations with the frame counts below;
		// entry 0 of that table is never read.
		std::vector<Bytes> beach(12);
		beach[0] = picture(1024, 2062, 0x8410);
		const uint frames[12] = {0, 73, 22, 79, 501, 501, 343, 501, 501, 501, 501, 501};
		for (uint i = 1; i < 12; i++)
			beach[i] = markedAnimation(frames[i]);
		folder->write("RESOURCE.I03", VelmoraFixtures::buildChunkArchive(beach));
		// A second archive: a 2048-pixel-wide picture, a 136-frame animation and a one-pixel white
		// patch at the origin.
		folder->write("RESOURCE.I01",
		              VelmoraFixtures::buildChunkArchive({picture(2048, 900, 0x4208), markedAnimation(136),
		                                                  DashwickFilms::patchRun(0, 0, {0xFFFF})}));
	}
	template<class Scene>
	std::unique_ptr<Scene> make(uint16 room) {
		// Every scene is built for the full game type; a failed load is reported but the scene is
		// still returned, so the test's later checks show what went wrong.
		auto scene = std::make_unique<Scene>(audio, inventory, strings, kDashwickFullGame);
		EXPECT_TRUE(scene->load(room));
		return scene;
	}
	/** Updates every 20 ms until `done` or a limit; the steps seen, in order. */
	template<class Scene, class Step, class Done>
	std::vector<uint> run(Scene &scene, Step step, Done done, uint32 limit = 400000) {
		// The first entry is the step before any update. step is called again when a change is
		// pushed, so a callback must return the same value twice in a row and tolerate the extra
		// call.
		std::vector<uint> steps{(uint)step()};
		// Stops when done holds or after limit ms of fake time; the default 400000 ms allows at
		// most 20000 updates.
		for (uint32 end = now + limit; now < end && !done();) {
			now += 20;
			scene.update(now, 0, false);
			if ((uint)step() != steps.back())
				steps.push_back(step());
		}
		return steps;
	}

	DashwickStrings strings{Common::EN_ANY};
	DashwickInventory inventory{strings, kDashwickFullGame};
	DashwickAudio audio{nullptr, false};
	// Fake clock in ms, shared by run and by tests that call update directly; it only moves
	// forward.
	uint32 now = 1000;
};

TEST_F(DashwickEndSceneTest, ThePresentationSceneAnswers) {
	auto scene = make<Dashwick::Scene9030>(9030);
	scene->start(now);
	EXPECT_TRUE(scene->busy());
	EXPECT_TRUE(scene->playingVideo());
	EXPECT_TRUE(scene->speaking());
	EXPECT_EQ(scene->hotspotAt(Common::Point(500, 300)), 0);
	EXPECT_EQ(scene->roomWidth(), 1024);
	scene->click(Common::Point(500, 300), kDashwickVerbUse, 0);
	EXPECT_EQ(scene->step(), Dashwick::Scene9030::kCloseUp) << "a click does nothing";

	DashwickSaveState state;
	state.gameType = kDashwickFullGame;
	scene->captureState(state);
	EXPECT_EQ(state.room, 9030);
	EXPECT_EQ(state.position[0], 0);
	EXPECT_EQ(state.cameraX, 0);
	EXPECT_EQ(state.facing, 0);
	ASSERT_TRUE(state.valid());
	// Each case changes only the room and game type of the captured state. Only resuming into the
	// same room 9030 with type 2 is accepted. An accepted restore sets the scene clock to the time
	// passed, now + 50, while a refused one leaves it at now.
	const struct {
		const char *name;
		uint16 room;
		uint8 type;
		bool resuming, accepted;
	} cases[] = {{"not resuming", 9030, 2, false, false},
	             {"another end scene", 9010, 2, true, false},
	             {"a demo's state", 9030, 0, true, false},
	             {"the same scene", 9030, 2, true, true}};
	// The accepted case comes last: after it the clock no longer reads now, so a later refusal
	// would fail its clock check.
	for (const auto &c : cases) {
		DashwickSaveState s = state;
		s.room = c.room;
		s.gameType = c.type;
		EXPECT_EQ(scene->restoreState(s, now + 50, c.resuming), c.accepted) << c.name;
		EXPECT_EQ(scene->clock(), c.accepted ? now + 50 : now) << c.name;
	}
}

TEST_F(DashwickEndSceneTest, TheEpilogueRoundsWithoutTeaser) {
	auto scene = make<Dashwick::Scene9030>(9030);
	scene->start(now);
	std::vector<std::string> lines;
	// Keeps each subtitle line once, in the order first shown, skipping empty gaps and repeats of
	// the last line.
	const auto step = [&] {
		const std::string line = scene->subtitle().encode().c_str();
		if (!line.empty() && (lines.empty() || lines.back() != line))
			lines.push_back(line);
		return scene->step();
	};
	const std::vector<uint> steps = run(*scene, step, [&] { return scene->escaped(); });
	// Steps 6 to 8 run twice before 10, and 12 never appears: with no teaser film written the
	// scene goes from 11 to 13 and escapes.
	EXPECT_EQ(steps, (std::vector<uint>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 7, 8, 10, 11, 13}));
	EXPECT_EQ(lines, (std::vector<std::string>{"Line 10/0", "Line 10/1", "Line 10/2", "Line 10/3", "Line 10/4",
	                                           "Line 10/5", "Line 10/6", "Line 10/7"}));
	EXPECT_EQ(scene->scroll(), 0u);
}

TEST_F(DashwickEndSceneTest, TheTeaserByWhatTheGameHas) {
	// Two 404-byte music resources that differ only in the 32-bit value at offset 44, 404 in one
	// and 403 in the other; the first is the one the case names as the cue.
	Bytes goodMusic(404, 0), badMusic(404, 0);
	WRITE_LE_UINT32(&goodMusic[40], 400);
	WRITE_LE_UINT32(&goodMusic[44], 404);
	WRITE_LE_UINT32(&badMusic[40], 400);
	WRITE_LE_UINT32(&badMusic[44], 403);
	// The good music adds a kWait that the restored-content path lacks, and without the film no
	// teaser starts whatever the music or flag.
	const struct Case {
		const char *name;
		bool film;
		Bytes music;
		bool restored;
		std::vector<uint32> ops; // empty: no teaser
	} cases[] = {
	    {"music cue 10", true, goodMusic, false,
	     {Seq::kLoadFilm, Seq::kPlayMusic, Seq::kWait, Seq::kPlayFrames, Seq::kFadeOutMusic, Seq::kEnd}},
	    {"restored content", true, badMusic, true,
	     {Seq::kLoadFilm, Seq::kPlayMusic, Seq::kPlayFrames, Seq::kFadeOutMusic, Seq::kEnd}},
	    {"neither", true, badMusic, false, {}},
	    {"no film", false, goodMusic, true, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The film and music are rewritten each case, so the folder holds only that case's files.
		folder->remove("DATAVI05.001");
		if (c.film)
			folder->write("DATAVI05.001", fastFilm(589));
		folder->write("RESOURCE.M06", c.music);
		auto scene = make<Dashwick::Scene9030>(9030);
		scene->restoredContent = c.restored;
		scene->start(now);
		// One 100 ms update, then a skip ends the main video and the scene decides on the teaser.
		scene->update(now += 100, 0, false);
		scene->skipVideo();
		std::vector<uint32> ops;
		for (const Seq::Command &command : scene->commands())
			ops.push_back(command.op);
		EXPECT_EQ(scene->teaserRunning(), !c.ops.empty());
		if (c.ops.empty()) {
			EXPECT_TRUE(scene->escaped());
			continue;
		}
		EXPECT_EQ(ops, c.ops);
		EXPECT_EQ(scene->step(), Dashwick::Scene9030::kTeaser);
		// The first skip ended the main video; this one ends the teaser.
		scene->skipVideo();
		scene->update(now += 20, 0, false);
		EXPECT_TRUE(scene->escaped()) << "a second skip ends the scene";
	}
}

TEST_F(DashwickEndSceneTest, TeaserCaptionsFollowTheFilm) {
	folder->write("DATAVI05.001", fastFilm(589));
	for (Common::Language language : {Common::EN_ANY, Common::DE_DEU}) {
		SCOPED_TRACE(language);
		// One strings object per language, loaded from the same catalogue. German shows no
		// captions, while English shows the first caption alone and then both, given here as their
		// keys.
		DashwickStrings localized(language);
		folder->write("velmora.dat", DashwickFixtures::catalogueDat());
		localized.load();
		auto scene = std::make_unique<Dashwick::Scene9030>(audio, inventory, localized, kDashwickFullGame);
		ASSERT_TRUE(scene->load(9030));
		scene->restoredContent = true;
		scene->start(now);
		scene->skipVideo();
		std::set<std::string> shown;
		// Two frames an update: the film keeps up without an engine clock to hold.
		while (scene->teaserRunning() && now < 100000) {
			scene->update(now += 2, 0, false);
			const std::string line = scene->subtitle().encode().c_str();
			if (!line.empty())
				shown.insert(line);
		}
		if (language == Common::DE_DEU) {
			EXPECT_TRUE(shown.empty());
		} else {
			EXPECT_EQ(shown, (std::set<std::string>{"teaser.virerReturns", "teaser.virerReturns\nteaser.comingSoon"}));
		}
		// The colour reads 11 in both languages, even when no caption was shown.
		EXPECT_EQ(scene->subtitleColor(), 11);
	}
}

TEST_F(DashwickEndSceneTest, TheFlashToTheBeach) {
	auto scene = make<Dashwick::Scene9030>(9030);
	scene->start(now);
	// Runs until step 2, the flash.
	run(*scene, [&] { return scene->step(); }, [&] { return scene->step() == 2; });
	scene->update(now += 120, 0, false);
	scene->draw();
	// 120 ms into the flash the middle pixel lies between the beach's grey 0x8410 and white.
	const uint16 mid = pixelAt(scene->screen().rawSurface(), 500, 300);
	EXPECT_GT(mid, 0x8410) << "whitening";
	EXPECT_LT(mid, 0xFFFF);
	EXPECT_EQ(pixelAt(scene->screen().rawSurface(), 500, 20), 0) << "the bands stay black";
	// 140 ms more ends the flash, and the beach scrolls from its bottom: 2062 - 600 = 1462.
	scene->update(now += 140, 0, false);
	EXPECT_EQ(scene->step(), 3);
	EXPECT_EQ(scene->scroll(), 2062u - 600u) << "the beach from its bottom";
	scene->draw();
	EXPECT_EQ(pixelAt(scene->screen().rawSurface(), 500, 300), 0xFFFF) << "white, then the beach shows through";
}

TEST_F(DashwickEndSceneTest, TheFarewellPanAndSkip) {
	auto scene = make<Dashwick::Scene9010>(9010);
	scene->start(now);
	const uint32 start = now;
	// Times are ms after start. The pan holds at 768 for 1000 ms, then moves 4 pixels every 40 ms:
	// at 1040 it is 764, and after 191 moves 768 - 764 = 4. The 192nd move reaches 0, and by 195
	// moves the scene is in step 1.
	const struct {
		uint32 t;
		int x;
		uint8 step;
	} checks[] = {{999, 768, 0}, {1039, 768, 0}, {1040, 764, 0}, {1000 + 40 * 191, 4, 0}, {1000 + 40 * 195, 0, 1}};
	for (const auto &c : checks) {
		scene->update(start + c.t, 0, false);
		EXPECT_EQ(scene->pan().x, c.x) << c.t;
		EXPECT_EQ(scene->step(), c.step) << c.t;
	}
	// A skip leaves at once for room 9030.
	scene->skipVideo();
	EXPECT_EQ(scene->step(), Dashwick::Scene9010::kLeave);
	EXPECT_EQ(scene->nextRoom, 9030);
}

TEST_F(DashwickEndSceneTest, TheWholeFarewellToTheEpilogue) {
	folder->write("DATAVI03.001", fastFilm(876));
	folder->write("DATAVI03.000", fastFilm(30));
	folder->write("DATAVI03.002", fastFilm(2));
	folder->write("DATAVI04.001", fastFilm(3070));
	for (bool alt : {false, true}) {
		SCOPED_TRACE(alt);
		// The second pass adds DATAVC00.000, which changes the farewell command list: 51 commands
		// instead of 43, with still frames and shifted frame ranges.
		if (alt)
			folder->write("DATAVC00.000", Bytes(8, 0));
		auto scene = make<Dashwick::Scene9010>(9010);
		scene->start(now);
		std::vector<Seq::Command> farewell;
		const auto step = [&] {
			// Copies the command list once, at the first update in kFarewellFilm, so later changes
			// to it do not touch the check.
			if (scene->step() == Dashwick::Scene9010::kFarewellFilm && farewell.empty())
				farewell.assign(scene->commands().begin(), scene->commands().end());
			return scene->step();
		};
		EXPECT_EQ(run(*scene, step, [&] { return scene->nextRoom != 0; }),
		          (std::vector<uint>{0, 1, 2, 3, 4, 5, 6, 7}));
		EXPECT_EQ(scene->nextRoom, 9030);
		ASSERT_EQ(farewell.size(), alt ? 51u : 43u);
		std::vector<std::pair<uint, uint>> stills, ranges;
		// Only kShowStill commands and kPlayFrames ranges starting at frame 594 or later are
		// compared.
		for (const Seq::Command &c : farewell) {
			if (c.op == Seq::kShowStill)
				stills.push_back({c.a, c.b});
			if (c.op == Seq::kPlayFrames && c.a >= 594)
				ranges.push_back({c.a, c.b});
		}
		if (alt) {
			// With the file, frame 638 is shown as a still between the ranges 594..637 and
			// 639..735. Without it no stills appear, and the first range starts 12 frames later.
			EXPECT_EQ(stills, (std::vector<std::pair<uint, uint>>{
			                      {0, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {638, 0}}));
			EXPECT_EQ(ranges, (std::vector<std::pair<uint, uint>>{{594, 637}, {639, 735}, {736, 839}}));
		} else {
			EXPECT_TRUE(stills.empty());
			EXPECT_EQ(ranges, (std::vector<std::pair<uint, uint>>{{606, 649}, {674, 772}, {773, 875}}));
		}
	}
}

TEST_F(DashwickEndSceneTest, TheEndingFilmAlternatesNarrationAndFilms) {
	folder->write("DATAVI01.001", fastFilm(2400));
	folder->write("DATAVI02.001", fastFilm(830));
	folder->write("DATAVI02.000", fastFilm(90));
	auto scene = make<Dashwick::Scene9020>(9020);
	scene->start(now);
	std::set<uint> colours;
	// Records the subtitle colour only in even phases, the narration ones; odd phases are counted
	// but not checked.
	const auto phase = [&] {
		if (!scene->subtitle().empty() && (scene->phase() % 2) == 0)
			colours.insert(scene->subtitleColor());
		return scene->phase();
	};
	EXPECT_EQ(run(*scene, phase, [&] { return scene->nextRoom != 0; }), (std::vector<uint>{0, 1, 2, 3, 4, 5}));
	EXPECT_EQ(scene->nextRoom, 9010);
	EXPECT_EQ(colours, (std::set<uint>{11})) << "narration in colour 11 whatever the line's own";

	auto skipped = make<Dashwick::Scene9020>(9020);
	skipped->start(now);
	// A skip 100 ms in jumps to the last phase, 5, and sets the next room 9010.
	skipped->update(now + 100, 0, false);
	skipped->skipVideo();
	EXPECT_EQ(skipped->phase(), 5);
	EXPECT_EQ(skipped->nextRoom, 9010);
}

} // namespace
} // namespace Velmora
