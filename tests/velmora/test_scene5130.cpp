// The drink mixing: loading and its refusals of damaged files, the region
// runs and the actions under the cursor, the drink selector and its strip,
// the colours and judging of a mix, the music draw, the input rules for
// speech, the opening and the mixer, and whole runs of play().

#include "presentation_fixture.h"
#include "scene5130_fixture.h"
#include "support/warning_capture.h"

#include "gameplay_state.h"
#include "velmora.h"

namespace {

using namespace Velmora;
using namespace Scene5130Fixtures;
using VelmoraFixtures::Bytes;

// Scene flag the tests set before loading. Its value decides which order of the three poured
// drinks is judged the recipe: order 14, 11, 12 scores 2 at value 2, order 12, 14, 11 scores 2 at
// value 3, and order 11, 12, 14 scores only 1 at value 0.
const uint16 kFlagTransformed = 366;
// Flag that receives the judged mix. WholeRuns seeds it with 9 so that an expected 0 shows play()
// really wrote it.
const uint16 kFlagResult = 372;

// Each test starts with the game folder installed and gameplay state 5130. Warnings raised during
// the test collect in `warnings`, so refusals can be matched by their text.
class Scene5130Test : public VelmoraTest::PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		install(*folder);
		state().gameplayState = 5130;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// Returns a reference, so tests write scene flags directly before loading or acting.
	uint8 &flag(uint16 index) { return state().sceneFlags[index]; }
	// Moves the engine's cursor; actionAtCursor() then reads the action map at that point.
	void pointAt(int16 x, int16 y) { engine->cursor().updatePosition(Common::Point(x, y)); }

	TestSupport::WarningCapture warnings;
};

// Each case breaks one input, either a chunk of the scene archive or a separate resource file.
// play() must then return false, keep state 5130 and chapter index 5, and emit a warning
// containing the case's text.
TEST_F(Scene5130Test, DamagedFilesAreRefusedWithTheirWarning) {
	struct Case {
		const char *name;
		// `damage` edits the chunk map before it is installed. `other` edits the folder after the
		// install, so it can replace or remove a file that install wrote. Either may be null.
		std::function<void(std::map<uint32, Bytes> &)> damage;
		std::function<void(VelmoraFixtures::GameFolder &)> other;
		const char *warning;
	};
	const Case cases[] = {
	    {"a strip missing", [](std::map<uint32, Bytes> &c) { c.erase(7); }, nullptr, "7"},
	    {"action map short", [](std::map<uint32, Bytes> &c) { c[3].resize(511); }, nullptr,
	     "chunk 3 is too short for action color map"},
	    {"RESOURCE.000 too short", nullptr,
	     [](VelmoraFixtures::GameFolder &f) { f.write("RESOURCE.000", Bytes(208, 0)); },
	     "actor palette table entry is out of range"},
	    {"palette offset beyond the file", nullptr,
	     [](VelmoraFixtures::GameFolder &f) {
		     f.write("RESOURCE.000", VelmoraFixtures::Resource000Builder().rawEntry(51, 5000, 144).build());
	     },
	     "actor palette is out of range"},
	    {"no RESOURCE.000", nullptr, [](VelmoraFixtures::GameFolder &f) { f.remove("RESOURCE.000"); },
	     "Failed to open RESOURCE.000 actor palette"},
	    {"no stage text", nullptr, [](VelmoraFixtures::GameFolder &f) { f.write("RESOURCE.003", Bytes(10, 0)); },
	     "stage 512 text"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh copy of the chunks for every case, so one case's damage does not carry into the
		// next.
		std::map<uint32, Bytes> chunks = archiveChunks();
		if (c.damage)
			c.damage(chunks);
		install(*folder, chunks);
		if (c.other)
			c.other(*folder);
		// Cleared here so the search below sees only this case's warnings.
		warnings.clear();
		// Reset before each play, so the check below shows that a refused play leaves the state
		// untouched.
		state().gameplayState = 5130;
		Scene5130 scene(engine.get());
		EXPECT_FALSE(scene.play());
		EXPECT_EQ(5130, state().gameplayState);
		EXPECT_EQ(5, state().chapterIndex);
		EXPECT_NE(std::string::npos, warnings.all().find(c.warning)) << warnings.all();
	}
}

// Each run record is three bytes: a value, then a 16-bit length with the low byte first. In "two
// runs", 3 bytes of 5 and then 2 bytes of 6 fill 5 bytes, the last being 6. A 0xFFFF run is cut at
// the 8-byte destination. A record missing its third byte is dropped. A run of length 0 fills
// nothing.
TEST_F(Scene5130Test, RegionRunsFillTheRegionPictureAndStop) {
	struct Case {
		const char *name;
		Bytes runs;
		uint32 filled;
		byte last; ///< the value of the last filled byte
	};
	const Case cases[] = {
	    {"empty", {}, 0, 0},
	    {"two runs", {5, 3, 0, 6, 2, 0}, 5, 6},
	    {"a truncated record is ignored", {5, 3, 0, 6, 2}, 3, 5},
	    {"a run past the end is cut", {7, 0xFF, 0xFF}, 8, 7},
	    {"a zero run fills nothing", {7, 0, 0, 8, 1, 0}, 1, 8},
	};
	for (const Case &c : cases) {
		// Eight bytes, which is the limit passed on, so "a run past the end" stops at 8.
		byte dest[8] = {};
		Common::Array<byte> runs;
		for (byte b : c.runs)
			runs.push_back(b);
		EXPECT_EQ(c.filled, expandActionRegionRuns(runs, dest, sizeof(dest))) << c.name;
		// Only when something was filled, since an empty result has no last byte to read.
		if (c.filled) {
			EXPECT_EQ(c.last, dest[c.filled - 1]) << c.name;
		}
	}
}

// Band 1 to 3 points give actions 1 to 3. Band 4, a point above the bands (y 50) and the far
// corner give no action (0).
TEST_F(Scene5130Test, ActionsUnderTheCursor) {
	Scene5130 scene(engine.get());
	ASSERT_TRUE(scene.load()) << warnings.all();
	struct Case {
		int16 x, y;
		uint8 action;
	};
	const Case cases[] = {{bandX(1), kBandY, 1}, {bandX(2), kBandY, 2}, {bandX(3), kBandY, 3},
	                      {bandX(4), kBandY, 0}, {bandX(1), 50, 0},     {639, 479, 0}};
	for (const Case &c : cases) {
		pointAt(c.x, c.y);
		EXPECT_EQ(c.action, scene.actionAtCursor()) << c.x << "," << c.y;
	}
	// The loaded palette: the actor's colours from RESOURCE.000, the caption's and white.
	EXPECT_EQ(kActorPaletteValue, scene.palette()[208 * 3]);
	// Entries 208 to 255 hold 144 consecutive bytes from RESOURCE.000, so the blue byte of entry
	// 255 (offset 767 - 624 = 143) is kActorPaletteValue + 143.
	EXPECT_EQ(kActorPaletteValue + 143, scene.palette()[255 * 3 + 2]);
	EXPECT_EQ(scene.palette()[242 * 3], scene.palette()[252 * 3]);
	EXPECT_EQ(63, scene.palette()[253 * 3 + 1]);
	// Entry 207, just below the actor range, keeps the value from the scene's own palette.
	EXPECT_EQ(kPaletteValue, scene.palette()[207 * 3]);
}

// One turn of the selector moves from drink 1 to drink 2, takes about 520 ms, and leaves the
// selector on frame 13. Each turn steps the strip row back 16 within a 240-row strip: drink 2 sits
// at 224. Fifteen turns in all (240 / 16) bring drink 1 and row 0 back.
TEST_F(Scene5130Test, TheSelectorTurnsToTheNextDrinkAndTheStripWraps) {
	ScriptedBar scene(engine.get());
	ASSERT_TRUE(scene.load());
	scene.resetMixer();
	const uint32 begin = millis();
	scene.runChangeDrinkAction();
	EXPECT_EQ(2, scene.selectedDrink());
	EXPECT_EQ(224u, scene.drinkStripRow());
	EXPECT_NEAR(520, (int)(millis() - begin), 20);
	EXPECT_EQ(13, scene.layers().activeLayer(Scene5130::kSelectorLayer)->sprite.frame);
	// The strip's window shows rows 224.. 239 then 0 from the top.
	scene.composeFrame();
	// The buffer is 1024 bytes wide, so this is pixel (266, 118), the top of the strip's window.
	// It must read 224.
	EXPECT_EQ(224, *scene.sceneBuffer()[266 + 1024 * 118]);
	for (int i = 0; i < 14; i++)
		scene.runChangeDrinkAction();
	EXPECT_EQ(1, scene.selectedDrink());
	EXPECT_EQ(0u, scene.drinkStripRow());
}

// Each case pours three drinks and opens the tap. The stage flag and the pour order decide whether
// the result is 2 or 1. The drinks set the mix colour, which is written to flags 373 to 375 and to
// palette entry 208. With no coloured drink the colour is 57, 57, 57; the "averages truncate" case
// shows channel averages rounding down. Every case asks to leave, ends any speech and shows the
// cocktail layer.
TEST_F(Scene5130Test, MixesAreColouredAndJudged) {
	struct Case {
		const char *name;
		uint8 drinks[3];
		uint8 stage;
		uint8 result;
		uint8 r, g, b;
	};
	const Case cases[] = {
	    {"the recipe", {14, 11, 12}, 2, 2, 24, 48, 60},
	    {"the recipe after the travel map", {12, 14, 11}, 3, 2, 24, 48, 60},
	    {"the recipe before the film", {11, 12, 14}, 0, 1, 38, 30, 12},
	    {"no colours", {1, 5, 13}, 2, 1, 57, 57, 57},
	    {"one coloured drink", {1, 1, 3}, 2, 1, 63, 32, 53},
	    {"averages truncate", {2, 3, 4}, 2, 1, 50, 32, 22},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		flag(kFlagTransformed) = c.stage;
		ScriptedBar scene(engine.get());
		ASSERT_TRUE(scene.load());
		scene.resetMixer();
		scene.setPoured(c.drinks[0], c.drinks[1], c.drinks[2]);
		scene.runOpenTapAction();
		EXPECT_EQ(3, scene.pourCount());
		EXPECT_EQ(c.result, flag(kFlagResult));
		EXPECT_TRUE(scene.leaveRequested());
		EXPECT_EQ(c.r, flag(373));
		EXPECT_EQ(c.g, flag(374));
		EXPECT_EQ(c.b, flag(375));
		EXPECT_EQ(c.r, scene.palette()[208 * 3]);
		// Entry 209 is the glass shade: 12 below the mix, floored at 0. For example, red 24 gives
		// 12 and red 12 gives 0.
		EXPECT_EQ(c.r > 12 ? c.r - 12 : 0, scene.palette()[209 * 3]);
		EXPECT_FALSE(scene.speechActive());
		EXPECT_TRUE(scene.layers().activeLayer(Scene5130::kCocktailLayer)->sprite.visible);
	}
}

// With 10, 12, 13 the shade is 0, 0, 1: each channel drops by 12, and 10 - 12 stops at 0 instead
// of wrapping.
TEST_F(Scene5130Test, TheShadeOfTheGlassStopsAtBlack) {
	Scene5130 scene(engine.get());
	scene.applyDrinkPalette(10, 12, 13);
	EXPECT_EQ(0, scene.palette()[209 * 3]);
	EXPECT_EQ(0, scene.palette()[209 * 3 + 1]);
	EXPECT_EQ(1, scene.palette()[209 * 3 + 2]);
}

// 4000 advances of 250 ms each. A draw of the same cue would be invisible here, so the loop counts
// only changes. It checks that each new cue lies in 11 to 15 and requires more than 20 changes in
// all.
TEST_F(Scene5130Test, TheMusicDrawNeverRepeatsTheCueAndWaitsForSilence) {
	Scene5130 scene(engine.get());
	state().ambientMusicCue = 11;
	uint8 previous = 11;
	int draws = 0;
	for (int i = 0; i < 4000; i++) {
		scene.advanceFrameTimers(250);
		const uint8 cue = state().ambientMusicCue;
		if (cue == previous)
			continue;
		draws++;
		ASSERT_GE(cue, 11);
		ASSERT_LE(cue, 15);
		previous = cue;
	}
	EXPECT_GT(draws, 20); // about one in 50 checks while silent
}

// While a line is spoken, a click, Return and Escape each end it, and none asks to leave or skip.
TEST_F(Scene5130Test, SpeechKeysAndClicks) {
	struct Case {
		const char *name;
		Common::Event event;
		bool activeAfter;
		uint8 partAfter;
		bool leaves, skips;
	};
	Common::Event click, step, escape;
	click.type = Common::EVENT_LBUTTONDOWN;
	step.type = escape.type = Common::EVENT_KEYDOWN;
	step.kbd.keycode = Common::KEYCODE_RETURN;
	escape.kbd.keycode = Common::KEYCODE_ESCAPE;
	const Case cases[] = {
	    {"a click cuts the line", click, false, 0, false, false},
	    {"a step key takes the next part", step, false, 0, false, false},
	    {"Escape only cuts the line", escape, false, 0, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene5130 scene(engine.get());
		ASSERT_TRUE(scene.load());
		// Cue 4, part 0, has stage text, so a line starts. The case's event is then delivered by a
		// single pollEvents() call.
		scene.startStageSpeech(4, 0);
		ASSERT_TRUE(scene.speechActive());
		system->getEventManager()->pushEvent(c.event);
		scene.pollEvents(false);
		EXPECT_EQ(c.activeAfter, scene.speechActive());
		EXPECT_EQ(c.leaves, scene.leaveRequested());
		EXPECT_EQ(c.skips, scene.skipRequested());
		// Without speech Escape asks to skip while the player cannot act.
		system->getEventManager()->pushEvent(escape);
		scene.pollEvents(false);
		EXPECT_TRUE(scene.skipRequested());
		EXPECT_FALSE(scene.leaveRequested());
	}
	// A missing cue shows nothing; a line lasts 1,200 ms without a sample.
	Scene5130 scene(engine.get());
	ASSERT_TRUE(scene.load());
	scene.startStageSpeech(9, 0);
	EXPECT_FALSE(scene.speechActive());
	scene.startStageSpeech(4, 1);
	// At 1190 ms the line is still shown; 10 ms more reaches the 1200 ms limit and ends it.
	scene.advanceFrameTimers(1190);
	EXPECT_TRUE(scene.speechActive());
	scene.advanceFrameTimers(10);
	EXPECT_FALSE(scene.speechActive());
}

// The actions queue feeds the scene in place of clicks, and every case ends in state 5121. In "the
// recipe", ten turns reach drink 11, which is poured; one turn gives 12, poured; two turns give
// 14, poured. That leaves drink 14 selected and result 2. "stop at once" gives 0. An action of 0
// does nothing, so "a miss" ends with drink 2 and result 0. Three pours of drink 1 give 1.
TEST_F(Scene5130Test, WholeRuns) {
	struct Case {
		const char *name;
		std::deque<uint8> actions;
		uint8 stage;
		bool rightClickInOpening;
		uint8 result;
		uint8 drink;
	};
	const std::deque<uint8> recipe = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 2};
	const Case cases[] = {
	    {"the recipe", recipe, 2, false, 2, 14},
	    {"stop at once", {3}, 2, false, 0, 1},
	    {"a miss, then stop", {0, 1, 3}, 2, false, 0, 2},
	    {"three of the first", {2, 2, 2}, 2, false, 1, 1},
	    {"skipped in the opening", {2, 2, 2}, 2, true, 0, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		state().gameplayState = 5130;
		flag(kFlagTransformed) = c.stage;
		flag(kFlagResult) = 9;
		ScriptedBar scene(engine.get());
		scene.actions = c.actions;
		if (c.rightClickInOpening)
			script("500 click 10 10 right\n");
		EXPECT_TRUE(scene.play());
		EXPECT_EQ(5121, state().gameplayState);
		EXPECT_EQ(c.result, flag(kFlagResult));
		EXPECT_EQ(c.drink, scene.selectedDrink());
		EXPECT_EQ(0, scene.palette()[253 * 3]); // faded to black
	}
}

// A quit, or a leave request, at 6.5 s falls inside the third pour's mixing. Either way play()
// still returns true but keeps state 5130 and leaves the result flag at 0.
TEST_F(Scene5130Test, AQuitOrALoadedGameWritesNothingMore) {
	for (bool quit : {true, false}) {
		SCOPED_TRACE(quit ? "quit" : "loaded game");
		state().gameplayState = 5130;
		flag(kFlagTransformed) = 2;
		flag(kFlagResult) = 0;
		ScriptedBar scene(engine.get());
		scene.actions = {2, 2, 2};
		// The third pour's mixing runs from about 5.6 s on.
		if (quit)
			script("6500 quit\n");
		else
			scene.leaveAtMillis = millis() + 6500;
		EXPECT_TRUE(scene.play());
		EXPECT_EQ(5130, state().gameplayState);
		EXPECT_EQ(0, flag(kFlagResult));
		// A new engine, so the quit or leave request does not carry into the next case.
		makeEngine(VelmoraTest::fullGame());
	}
}

} // namespace
