/*
 * Plays two intro scenes against small synthetic archives: Scene9120 from RESOURCE.I12 built by
 * tallArchive, and Scene9110 from RESOURCE.I11 built by talkArchive, with subtitle cues in
 * RESOURCE.003. Each test runs a scene on the headless system. It then checks elapsed simulated
 * milliseconds, scene-buffer pixels, the presented palette and accessors such as musicFadeOffset
 * and layerFrame. Scripted keys at fixed times test early endings. Empty entries written with
 * rawEntry, removed files and a wrong-size palette test load failures.
 */
#include "image_fixture.h"
#include "presentation_fixture.h"
#include "text_fixtures.h"

#include "scenes/scene9110.h"
#include "scenes/scene9120.h"
#include "support/warning_capture.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// Stamps use this colour so a pixel check can tell a stamp from the picture's colour 7 and from
// the curtain's 0.
const uint8 kStampColour = 150;

// --- Scene 9120 --------------------------------------------------------------------

ChunkArchiveBuilder tallArchive() {
	ChunkArchiveBuilder archive;
	// Chunk 0 is the full picture in colour 7; chunk 1 is a 768-byte palette of 256 three-byte
	// entries.
	archive.chunk(0, filled(Scene9120::kPictureBytes, 7));
	archive.chunk(1, filled(768, 30));
	// Slots 2 to 7 each hold one 4-pixel stamp at x = 10 * slot and row 5. Slot 2's stamp, at x
	// 20, lands at row 460 + 5 + 10 = 475, the pixel that KeysEndThePhaseInProgressOrTheScene
	// reads.
	for (uint32 slot = 2; slot <= 7; slot++)
		archive.chunk(slot, ImageFixtures::blockList({{(uint16)(10 * slot), 5, filled(4, kStampColour)}}));
	archive.chunk(8, ImageFixtures::pixelStrip(10, 500, 100, 80));
	archive.chunk(9, ImageFixtures::pixelStrip(3, 600, 100, 90));
	return archive;
}

class Scene9120Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I12", tallArchive().build());
	}
	// Scene-buffer rows are 1024 bytes wide, so pixel (x, y) sits at byte y * 1024 + x.
	static byte pixel(PresentationScene &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

// 385 overlay ticks of 16 ms on average, then the 13-s hold.
const uint32 kOverlayPhaseMillis = 6160;
const uint32 kHoldMillis = 13000;

TEST_F(Scene9120Test, StampsScrollsAndClosesToBlack) {
	Scene9120 scene(engine.get());
	ASSERT_TRUE(scene.play());
	// Allows the expected 6160 + 13000 = 19160 ms to end up to 20 ms early or 40 ms late.
	EXPECT_GE(millis(), kOverlayPhaseMillis + kHoldMillis - 20);
	EXPECT_LE(millis(), kOverlayPhaseMillis + kHoldMillis + 40);
	// The final curtain closed the window at the top; the rest of the picture stays.
	EXPECT_EQ(0, pixel(scene, 5, 100));
	EXPECT_EQ(7, pixel(scene, 5, 700));
	EXPECT_EQ(0u, scene.presentRowOffset());
	// Byte 3 * 7 = 21 is the first component of palette entry 7, faded to 0 by the close.
	EXPECT_EQ(0, system->getPresentedPalette()[3 * 7]);
	EXPECT_FALSE(scene.soundBank().isPlaying());
}

TEST_F(Scene9120Test, KeysEndThePhaseInProgressOrTheScene) {
	struct Case {
		const char *name;
		const char *input;
		uint32 endsAt;
		bool stampSeen;  ///< stamps land ten rows below their window row at row offset 460
	};
	// Return at 1000 ms ends the overlays, but the full 13-s hold still runs, ending at 14000 ms.
	// Return at 8000 ms falls after the 6160-ms overlay phase, so it ends the hold at once. Escape
	// at 3000 ms ends the scene with the stamp still on screen.
	const Case cases[] = {
	    {"return before the first stamp", "1000 key RETURN", 1000 + kHoldMillis, false},
	    // The closing curtain at the row offset reached clears the stamps again.
	    {"return in the hold", "8000 key RETURN", 8000, false},
	    {"escape in the overlays", "3000 key ESCAPE", 3000, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		script(c.input);
		Scene9120 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_GE(millis(), c.endsAt);
		EXPECT_LE(millis(), c.endsAt + 30);
		EXPECT_EQ(c.stampSeen, pixel(scene, 20, 475) == kStampColour);
		EXPECT_EQ(0, system->getPresentedPalette()[3 * 7]);
	}
}

TEST_F(Scene9120Test, EscapeInTheFirstCurtainSkipsTheLoad) {
	// With Escape at 0 ms in the first curtain, play succeeds even though RESOURCE.I12 is gone, so
	// the archive is never opened.
	folder->remove("RESOURCE.I12");
	script("0 key ESCAPE");
	Scene9120 scene(engine.get());
	EXPECT_TRUE(scene.play());
}

TEST_F(Scene9120Test, MissingChunksFailAfterTheBlackFrame) {
	// Chunks 0, 5 and 9 are emptied one at a time; the warning must name the emptied chunk.
	for (uint32 chunk : {0u, 5u, 9u}) {
		folder->write("RESOURCE.I12", tallArchive().rawEntry(chunk, 0, 0).build());
		TestSupport::WarningCapture warnings;
		Scene9120 scene(engine.get());
		EXPECT_FALSE(scene.play()) << chunk;
		EXPECT_TRUE(warnings.saw(Common::String::format("missing Scene 9120 chunk %u", chunk).c_str()))
		    << warnings.all();
	}
	// A 769-byte palette chunk also fails the play.
	folder->write("RESOURCE.I12", tallArchive().chunk(1, filled(769, 1)).build());
	Scene9120 scene(engine.get());
	EXPECT_FALSE(scene.play());
}

// --- Scene 9110 -----------------------------------------------------------------------

ChunkArchiveBuilder talkArchive() {
	ChunkArchiveBuilder archive;
	// Chunk 0 fills the whole presentation buffer with colour 4; chunk 1 is its 768-byte palette.
	archive.chunk(0, filled(kPresentationBufferBytes, 4));
	archive.chunk(1, filled(768, 35));
	archive.chunk(2, ImageFixtures::pixelStrip(15, 100, 100, 60));
	archive.chunk(3, ImageFixtures::pixelStrip(8, 300, 100, 120));
	return archive;
}

// Builds stage 911 with a cue for each of texts 1 and 2 in variants 0 to 2, all sharing the given
// line count. The default fixture uses one line; LinePausesDependOnTheSubtitleOption uses two.
Bytes talkText(uint8 lines) {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	for (uint32 text : {1u, 2u})
		for (uint32 variant = 0; variant <= 2; variant++)
			cues[{text, variant}] = TextFixtures::Cue{500, lines, 0};
	TextFixtures::StageTextFileBuilder builder;
	builder.stage(911, cues, {"-"}, {"Hola", "Adios"});
	return builder.build();
}

class Scene9110Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I11", talkArchive().build());
		folder->write("RESOURCE.003", talkText(1));
	}
};

TEST_F(Scene9110Test, FiveLinesUnderAFadingMusic) {
	Scene9110 scene(engine.get());
	ASSERT_TRUE(scene.play());
	// Five silent lines of 1.2 s; the reveal and the closing have no waits.
	EXPECT_EQ(5u * 1200, millis());
	// 5 hundredths of a decibel every 50 ms, and once more at the first wait.
	EXPECT_EQ(-5 - 5 * (int32)(5 * 1200 / 50), scene.musicFadeOffset());
	// Byte 30 is the first component of palette entry 10, faded to 0 at the close.
	EXPECT_EQ(0, system->getPresentedPalette()[3 * 10]);
	EXPECT_EQ(2, scene.layerFrame(1));  // the talking layer ends at rest
}

TEST_F(Scene9110Test, LinePausesDependOnTheSubtitleOption) {
	struct Case {
		uint8 option;
		uint32 millis;
	};
	// Two lines a step: one pause of 375 ms between them unless the option is 2 or more.
	const Case cases[] = {{0, 5 * (2 * 1200 + 375)}, {1, 5 * (2 * 1200 + 375)}, {2, 5 * 2 * 1200}};
	for (const Case &c : cases) {
		TearDown();
		SetUp();
		folder->write("RESOURCE.003", talkText(2));
		engine->gameplayState().speechTextMode = c.option;
		Scene9110 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.millis, millis()) << (int)c.option;
	}
}

TEST_F(Scene9110Test, EscapeOrAMissingResourceEndsIt) {
	script("2000 key ESCAPE");
	Scene9110 scene(engine.get());
	EXPECT_TRUE(scene.play());
	EXPECT_EQ(2000u, millis());
	EXPECT_EQ(0, system->getPresentedPalette()[3 * 10]);

	// Removing the subtitle file makes a new play fail.
	folder->remove("RESOURCE.003");
	Scene9110 noText(engine.get());
	EXPECT_FALSE(noText.play());
	// Chunk 3 is written as an empty entry here.
	folder->write("RESOURCE.I11", talkArchive().rawEntry(3, 0, 0).build());
	Scene9110 noFlicker(engine.get());
	EXPECT_FALSE(noFlicker.play());
}

TEST_F(Scene9110Test, TheFirstAdvanceFiresEveryTimer) {
	Scene9110 scene(engine.get());
	// Loading and initialising without play lets the test drive the timers by hand from a known
	// start.
	ASSERT_TRUE(scene.loadResourceI11Assets());
	scene.initializeCompositeState();
	EXPECT_EQ(6, scene.layerFrame(3));
	// The first advance at 0 ms fires every timer: the fade drops by 5, layer 3 steps from 6 to 7,
	// and the talking layer picks a frame from 2 to 5.
	EXPECT_TRUE(scene.advanceAnimationTimers(0, Scene9110::kSpeechWaitTalking));
	EXPECT_EQ(-5, scene.musicFadeOffset());
	EXPECT_EQ(7, scene.layerFrame(3));  // the wandering layer moved up first
	EXPECT_GE(scene.layerFrame(1), 2);
	EXPECT_LE(scene.layerFrame(1), 5);
	// Nothing is due right after.
	EXPECT_FALSE(scene.advanceAnimationTimers(0, Scene9110::kSpeechWaitSilent));
}

} // namespace
