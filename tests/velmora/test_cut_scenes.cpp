#include "delta_clip_fixture.h"
#include "image_fixture.h"
#include "cut_scene_fixtures.h"
#include "presentation_fixture.h"
#include "text_fixtures.h"

#include "scenes/scene9130.h"
#include "scenes/scene9140.h"
#include "scenes/scene9150.h"
#include "support/warning_capture.h"

#include <cmath>
#include <functional>

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;
using namespace CutSceneFixtures;
using TextFixtures::Cue;
using TextFixtures::StageTextFileBuilder;

namespace {


class CutSceneTest : public PresentationFixture {
protected:
	GameplayState &state() { return engine->gameplayState(); }
};

// --- 9140 -------------------------------------------------------------------------------


// Variant 0: four lines of 1.2 s and two five-pose turns of 125 ms a pose;
// then the 63-step fade of 10 ms.
const uint32 kVariant0Millis = 4 * 1200 + 2 * 5 * 125;
const uint32 kFadeMillis = 630;

TEST_F(CutSceneTest, Scene9140PlaysTheNextVariantAndReturns) {
	struct Case {
		const char *name;
		uint8 playCount;
		uint16 returnState;
		uint8 countAfter;
		uint16 stateAfter;
		uint32 millis;
	};
	const Case cases[] = {
	    {"first visit", 0, 6000, 1, 6000, kVariant0Millis + kFadeMillis},
	    {"no return state", 0, 0, 1, 1000, kVariant0Millis + kFadeMillis},
	    // Variant 3 has no cues in this stage: only its turns run.
	    {"fourth visit", 3, 6000, 4, 6000, 2 * 5 * 125 + kFadeMillis},
	    {"after the last", 4, 6000, 4, 6000, kFadeMillis},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		folder->write("RESOURCE.I14", dialogueArchive().build());
		folder->write("RESOURCE.003", stageWith(913, {{{0, 0}, Cue{500, 1, 0}},
		                                               {{1, 0}, Cue{501, 1, 0}},
		                                               {{1, 1}, Cue{502, 0, 0}},
		                                               {{1, 2}, Cue{503, 1, 0}}}));
		state().scene9140PlayCount = c.playCount;
		state().scene9140NextState = c.returnState;
		Scene9140 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.countAfter, state().scene9140PlayCount);
		EXPECT_EQ(c.stateAfter, state().gameplayState);
		EXPECT_EQ(c.millis, millis());
		EXPECT_EQ(0, system->getPresentedPalette()[0]);
	}
}

TEST_F(CutSceneTest, Scene9140KeysEndALineOrTheDialogue) {
	folder->write("RESOURCE.I14", dialogueArchive().build());
	folder->write("RESOURCE.003", stageWith(913, {{{0, 0}, Cue{500, 1, 0}}, {{1, 0}, Cue{501, 1, 0}},
	                                               {{1, 1}, Cue{502, 1, 0}}, {{1, 2}, Cue{503, 1, 0}}}));
	state().scene9140NextState = 6000;
	script("600 key SPACE");
	Scene9140 skipped(engine.get());
	ASSERT_TRUE(skipped.play());
	EXPECT_EQ(kVariant0Millis + kFadeMillis - 600, millis());

	TearDown();
	SetUp();
	folder->write("RESOURCE.I14", dialogueArchive().build());
	folder->write("RESOURCE.003", stageWith(913, {{{0, 0}, Cue{500, 1, 0}}}));
	state().scene9140NextState = 6000;
	script("600 key ESCAPE");
	Scene9140 escaped(engine.get());
	ASSERT_TRUE(escaped.play());
	EXPECT_EQ(600u, millis());
	EXPECT_EQ(6000, state().gameplayState);
	EXPECT_EQ(1, state().scene9140PlayCount);

	folder->write("RESOURCE.I14", dialogueArchive().rawEntry(3, 0, 0).build());
	Scene9140 broken(engine.get());
	EXPECT_FALSE(broken.play());
}

// --- 9130 -------------------------------------------------------------------------------



// The first wait and the 241 waits after frames 1 to 241, 120 ms each.
const uint32 kClipMillis = 242 * 120;

class Scene9130Test : public CutSceneTest {
protected:
	void SetUp() override {
		CutSceneTest::SetUp();
		folder->write("RESOURCE.I13", clipArchive().build());
		folder->write("RESOURCE.003", stageWith(912, {{{5, 0}, Cue{500, 1, 0}}, {{5, 1}, Cue{501, 2, 0}}}));
	}
};

TEST_F(Scene9130Test, TheClipRunsItsFramesWithTheDialogueBeside) {
	Scene9130 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(kClipMillis, millis());
	EXPECT_EQ(9170, state().gameplayState);
	EXPECT_EQ(5, scene.nextCueIndex());  // every cue was taken
	// The clip's frame 242 wrote its colour at the picture's top-left.
	int32 level = 0;
	for (uint32 frame = 1; frame <= 241; frame += 12)
		level = (int32)((level + 2400) * 0.85) - 2400;
	EXPECT_EQ(level, scene.speechLevelOffset());
	EXPECT_EQ(0, system->getPresentedPalette()[3 * 4]);
}

TEST_F(Scene9130Test, StepKeysSkipALineOrEndASilentClip) {
	struct Case {
		const char *name;
		CueMap cues;
		const char *input;
		uint32 millis;
	};
	const Case cases[] = {
	    // A line runs at second 1: only it ends, and the clip goes on from the
	    // next frame (the frame wait begun at 960 ms is cut 80 ms short).
	    {"line skipped", {{{5, 0}, Cue{500, 1, 0}}}, "1000 key SPACE", kClipMillis - 80},
	    // No cue at all: nothing speaks, so the key ends the clip.
	    {"silent clip ended", {}, "1000 key SPACE", 1000},
	    {"escape", {{{5, 0}, Cue{500, 1, 0}}}, "1000 key ESCAPE", 1000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		folder->write("RESOURCE.003", stageWith(912, c.cues));
		script(c.input);
		Scene9130 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_GE(millis(), c.millis);
		EXPECT_LE(millis(), c.millis + 5);
		EXPECT_EQ(9170, state().gameplayState);
	}
}

TEST_F(Scene9130Test, MissingChunksOrTextFail) {
	folder->write("RESOURCE.I13", clipArchive().rawEntry(5, 0, 0).build());
	Scene9130 noClip(engine.get());
	EXPECT_FALSE(noClip.play());
	folder->write("RESOURCE.I13", clipArchive().build());
	folder->remove("RESOURCE.003");
	Scene9130 noText(engine.get());
	EXPECT_FALSE(noText.play());
	EXPECT_EQ(0u, millis());
}

// --- 9150 -------------------------------------------------------------------------------



// Each clip: 30 waits of 30 ms, two silent lines of 1.2 s, the fade.
const uint32 kClipWithSpeechMillis = 30 * 30 + 2 * 1200 + kFadeMillis;

class Scene9150Test : public CutSceneTest {
protected:
	void SetUp() override {
		CutSceneTest::SetUp();
		folder->write("RESOURCE.I15", clipsArchive().build());
		folder->write("RESOURCE.003", staticSpeech());
	}
};

TEST_F(Scene9150Test, FourClipsWithTheirLinesAndFades) {
	struct Case {
		const char *name;
		const char *input;
		uint32 millis;
	};
	const Case cases[] = {
	    {"no input", "", 4 * kClipWithSpeechMillis},
	    // The first clip jumps to its last frame, then its lines and fade follow.
	    {"space in the first clip", "300 key SPACE", 4 * kClipWithSpeechMillis - 600},
	    // No lines or fade for the clip Escape ended, no further clips.
	    {"escape in the first clip", "300 key ESCAPE", 300},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		script(c.input);
		Scene9150 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.millis, millis());
		EXPECT_EQ(9090, state().gameplayState);
		EXPECT_EQ(0, system->getPresentedPalette()[0]);
	}
}

TEST_F(Scene9150Test, MissingResourcesFail) {
	folder->write("RESOURCE.I15", clipsArchive().rawEntry(4, 0, 0).build());
	Scene9150 noClip(engine.get());
	EXPECT_FALSE(noClip.play());
	folder->write("RESOURCE.I15", clipsArchive().build());
	folder->write("RESOURCE.003", Bytes(100, 0));
	Scene9150 noSpeech(engine.get());
	EXPECT_FALSE(noSpeech.play());
	EXPECT_EQ(0u, millis());
}

} // namespace

// --- 9090 and the chain to the end --------------------------------------------------------

#include "scene_table.h"
#include "scenes/scene9090.h"
#include "sound_fixture.h"

namespace {

class OfficeTest : public CutSceneTest {
protected:
	void SetUp() override {
		CutSceneTest::SetUp();
		folder->write("RESOURCE.I09", officeArchive().build());
		folder->write("RESOURCE.000", officeResource000());
		folder->write("RESOURCE.003", chainText());
		folder->write("RESOURCE.M09",
		              OffsetTableBuilder(100).body(12, filled(11025 * 2 * 200, 0)).body(15, filled(2000, 0)).build());
	}
};

TEST_F(OfficeTest, EightStepsUnderTheTickingClock) {
	Scene9090 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(9130, state().gameplayState);
	// Seven silent lines of 1.2 s (steps 5 and 6 together) and the turns: the
	// clock moved once a second of speech, starting from 10:07:03.
	EXPECT_GE(millis(), 7u * 1200);
	EXPECT_GE(scene.secondHand(), 3 + 8);
	EXPECT_EQ(7, scene.minuteHand());
	// The third figure moved to its second place before step 2 and back at step 4.
	EXPECT_EQ(1, scene.thirdFigureState());
	// The music loops on into the next scene; the palette ends black.
	EXPECT_TRUE(engine->presentationMusic().isPlaying());
	EXPECT_EQ(0, system->getPresentedPalette()[0]);
	// Colour 253 is the actor's subtitle colour; 208 to 232 came from RESOURCE.000.
	EXPECT_EQ(63, scene.basePalette()[253 * 3]);
	EXPECT_EQ(30, scene.basePalette()[208 * 3]);
}

TEST_F(OfficeTest, EscapeStopsTheMusicYetTheFlowGoesOn) {
	script("2000 key ESCAPE");
	Scene9090 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_LE(millis(), 2010u);
	EXPECT_EQ(9130, state().gameplayState);
	EXPECT_FALSE(engine->presentationMusic().isPlaying());

	folder->remove("RESOURCE.000");
	TestSupport::WarningCapture warnings;
	Scene9090 noActor(engine.get());
	EXPECT_FALSE(noActor.play());
	EXPECT_TRUE(warnings.has("Failed to open RESOURCE.000 for Scene 9090 actors")) << warnings.all();
}

TEST_F(OfficeTest, TheChainRunsFromTheClipsToTheEndOfTheFlow) {
	folder->write("RESOURCE.I15", clipsArchive().build());
	folder->write("RESOURCE.I13", clipArchive().build());
	folder->write("RESOURCE.I17", scrollingArchive().build());
	folder->write("RESOURCE.I16", creditsArchive().build());
	folder->write("RESOURCE.I18", finalArchive().build());
	// The grey picture of the final scene waits for a key.
	script("400000 key SPACE");
	state().gameplayState = 9150;
	std::vector<uint16> states;
	while (!engine->shouldQuit()) {
		states.push_back(state().gameplayState);
		const GameplaySceneResult result = runGameplayScene(engine.get(), state().gameplayState);
		if (result != kScenePlayed)
			break;
	}
	EXPECT_EQ((std::vector<uint16>{9150, 9090, 9130, 9170, 9160, 9180, 255}), states);
	EXPECT_GE(millis(), 400000u);
	EXPECT_FALSE(engine->presentationMusic().isPlaying());
	EXPECT_EQ(0, system->getPresentedPalette()[0]);
}

} // namespace

namespace {

// A game loaded while a cut-scene plays keeps the state it brought: the
// scene hands over to its next state only when the flow goes on.
TEST_F(CutSceneTest, ALoadedGameKeepsItsStateOverEveryCutScene) {
	struct Case {
		const char *name;
		std::function<void()> write;
		std::function<bool()> play;
	};
	const Case cases[] = {
	    {"9130",
	     [&] {
		     folder->write("RESOURCE.I13", clipArchive().build());
		     folder->write("RESOURCE.003", stageWith(912, {{{5, 0}, Cue{500, 1, 0}}}));
	     },
	     [&] { return Scene9130(engine.get()).play(); }},
	    {"9140",
	     [&] {
		     folder->write("RESOURCE.I14", dialogueArchive().build());
		     folder->write("RESOURCE.003", stageWith(913, {{{0, 0}, Cue{500, 1, 0}}}));
	     },
	     [&] { return Scene9140(engine.get()).play(); }},
	    {"9150",
	     [&] {
		     folder->write("RESOURCE.I15", clipsArchive().build());
		     folder->write("RESOURCE.003", staticSpeech());
	     },
	     [&] { return Scene9150(engine.get()).play(); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		c.write();
		state().gameplayState = 4321; // the loaded game's state
		engine->requestLeaveCurrentFlow();
		ASSERT_TRUE(c.play());
		EXPECT_EQ(4321, state().gameplayState);
	}
}

} // namespace
