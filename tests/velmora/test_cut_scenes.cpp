#include "delta_clip_fixture.h"
#include "image_fixture.h"
#include "presentation_fixture.h"
#include "text_fixtures.h"

#include "scenes/scene9130.h"
#include "scenes/scene9140.h"
#include "scenes/scene9150.h"
#include "support/warning_capture.h"

#include <cmath>

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;
using TextFixtures::Cue;
using TextFixtures::StageTextFileBuilder;

namespace {

using CueMap = std::map<std::pair<uint32, uint32>, Cue>;

/** A stage of one-line cues without speech; rows 500 on read "Linea". */
Bytes stageWith(uint32 stage, const CueMap &cues) {
	StageTextFileBuilder builder;
	builder.stage(stage, cues, {"-"}, {"Linea", "Linea", "Linea", "Linea", "Linea"});
	return builder.build();
}

class CutSceneTest : public PresentationFixture {
protected:
	GameplayState &state() { return engine->gameplayState(); }
};

// --- 9140 -------------------------------------------------------------------------------

ChunkArchiveBuilder dialogueArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, 3));
	archive.chunk(1, filled(768, 20));
	archive.chunk(2, filled(16, 0));
	archive.chunk(3, ImageFixtures::pixelStrip(4, 100, 200, 50));
	archive.chunk(4, ImageFixtures::pixelStrip(20, 300, 200, 60));
	return archive;
}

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

Bytes emptyClip(uint32 frames) {
	std::vector<DeltaClipFixtures::Bytes> records;
	for (uint32 f = 0; f < frames; f++)
		records.push_back(DeltaClipFixtures::frame(0, 0, {{DeltaClipFixtures::Run::fill(0, (uint8)(f % 200), 1)}}));
	return DeltaClipFixtures::clip(records);
}

ChunkArchiveBuilder clipArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, 4));
	archive.chunk(1, filled(768, 20));
	for (uint32 chunk = 2; chunk <= 4; chunk++)
		archive.chunk(chunk, filled(4, 0));
	archive.chunk(5, emptyClip(Scene9130::kClipFrames));
	return archive;
}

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

Bytes staticSpeech() {
	StageTextFileBuilder builder;
	for (uint32 id : {223u, 224u, 225u, 226u})
		for (uint32 variant : {0u, 1u})
			builder.staticCue(StageTextFileBuilder::kFirstStaticBlock, id, variant, Cue{1, 1, 0});
	builder.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"Linea"});
	return builder.build();
}

ChunkArchiveBuilder clipsArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(768, 30));
	for (uint32 chunk = 1; chunk <= 4; chunk++)
		archive.chunk(chunk, ImageFixtures::pixelStrip(31, (uint16)(100 * chunk), 100, 10));
	return archive;
}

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
