/*
 * Drives the title card (Scene1000), and the ChapterIntroScene base it shares with other chapter
 * cards, on a headless engine. Each test first writes a synthetic RESOURCE.A00 whose chunks are
 * the picture, the palette, an overlay block list and two pixel strips. Whole runs of play() are
 * judged by four things: the gameplay state handed over, the scripted clock, probed pixels of the
 * 1024-wide scene buffer and the presented palette. Fades, palette rotation and blink steps are
 * called directly. Loops over cases call TearDown and SetUp, so every case starts from a fresh
 * engine and archive.
 */
#include "image_fixture.h"
#include "presentation_fixture.h"

#include "scenes/scene1000.h"
#include "support/warning_capture.h"

#include <cstring>

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;
using ImageFixtures::StripFrame;

namespace {

// Each drawing layer gets its own colour index, so a probed pixel shows which layer painted it:
// the overlay block list, the blink strip or the title strip.
const uint8 kOverlayColour = 77;
const uint8 kBlinkColour = 90;
const uint8 kTitleColour = 120;

// Byte i holds i % 64, which keeps every component inside the 6-bit range. Byte 63 is 63 and byte
// 64 wraps back to 0, and the fade tests rely on both.
Bytes titlePalette() {
	Bytes palette(768);
	for (size_t i = 0; i < palette.size(); i++)
		palette[i] = (byte)(i % 64);
	return palette;
}

/** RESOURCE.A00 as the title front end reads it. */
ChunkArchiveBuilder titleArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, 3));
	archive.chunk(1, titlePalette());
	// Two 20-pixel overlay runs start at x 100, one on row 100 and one on row 10. The second lies
	// in the top 64 rows, so the probes can tell both that the overlay was drawn and whether that
	// band was later restored.
	archive.chunk(2, ImageFixtures::blockList({{100, 100, filled(20, kOverlayColour)}, {100, 10, filled(20, kOverlayColour)}}));
	archive.chunk(3, ImageFixtures::pixelStrip(12, 300, 200, kBlinkColour));
	// The title strip. A full play ends on frame 70, which colours (470, 300) with kTitleColour +
	// 70.
	archive.chunk(4, ImageFixtures::pixelStrip(71, 400, 300, kTitleColour));
	return archive;
}

class TitleCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.A00", titleArchive().build());
		// 1000 is the card's own state. A failed or quit card leaves it as it is, while a finished
		// or skipped card moves it to 1012.
		state().gameplayState = 1000;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// The scene buffer holds one byte per pixel in rows of 1024, so (105, 100) is element 102505.
	static byte pixel(Scene1000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

TEST_F(TitleCardTest, PlaysToItsEndAndHandsOverToTheFirstRoom) {
	state().sceneFlags[kFlagStartingInventoryGiven] = 0;
	Scene1000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(1012, state().gameplayState);
	EXPECT_EQ(1, state().chapterIndex);
	EXPECT_EQ(11, state().ambientMusicCue);
	EXPECT_EQ(kOwnerVuv, state().inventoryOwner);
	// The title card leaves the inventory alone.
	EXPECT_EQ(0, state().inventoryCounts[kOwnerVuv]);
	// Fade-in 21 x 20 ms, the card ends at second 11, fade-out 21 x 20 ms.
	EXPECT_GE(millis(), 11000u + 840u);
	// The upper bound allows 80 ms of slack over the card and both fades.
	EXPECT_LE(millis(), 11000u + 840u + 80u);
	EXPECT_EQ(kOverlayColour, pixel(scene, 105, 100));
	EXPECT_EQ(3, pixel(scene, 105, 10));  // the top 64 rows were restored at second 7
	EXPECT_EQ(70, scene.titleAnimationFrame());
	EXPECT_EQ(kTitleColour + 70, pixel(scene, 470, 300));
	// The last frame is black: the working palette was cleared.
	const byte *presented = system->getPresentedPalette();
	for (int i = 0; i < 768; i++)
		ASSERT_EQ(0, presented[i]) << i;
	EXPECT_FALSE(scene.music().isPlaying());
}

// Each case bounds the clock by the key time plus 440 ms, which leaves room for a 420 ms fade-out.
// It also checks that both overlay runs appear together or not at all. Only a quit keeps the state
// at 1000.
TEST_F(TitleCardTest, KeysCutTheCardShortYetTheFlowGoesOn) {
	struct Case {
		const char *name;
		const char *input;
		uint32 maxMillis;
		bool overlayDrawn;
		bool quits;
	};
	const Case cases[] = {
	    // Escape in the fade-in: no presentation and no fade-out.
	    {"escape in the fade-in", "100 key ESCAPE", 120, false, false},
	    // A step key at second 2 of the presentation ends it before the overlay.
	    {"space at second 2", "2420 key SPACE", 2420 + 440, false, false},
	    {"space at second 4", "4420 key SPACE", 4420 + 440, true, false},
	    {"quit", "500 quit", 520, false, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh engine for each case, so the scripted input and the clock start over.
		TearDown();
		SetUp();
		script(c.input);
		Scene1000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.quits ? 1000 : 1012, state().gameplayState);
		EXPECT_LE(millis(), c.maxMillis);
		EXPECT_EQ(c.overlayDrawn, pixel(scene, 105, 100) == kOverlayColour);
		EXPECT_EQ(c.overlayDrawn, pixel(scene, 105, 10) == kOverlayColour);
	}
}

// Twenty-two frames take 420 ms: one frame at the start, then twenty-one steps of 20 ms, ending
// exactly on the target palette.
TEST_F(TitleCardTest, FadeInClimbsToThePaletteInTwentyTwoSteps) {
	Scene1000 scene(engine.get());
	ASSERT_TRUE(scene.load());
	scene.fadeInPalette();
	EXPECT_EQ(22u, frames());
	EXPECT_EQ(420u, millis());
	EXPECT_EQ(scene.fadeTargetPalette(), scene.palette());

	// A step key stops it part-way.
	TearDown();
	SetUp();
	script("100 key SPACE");
	Scene1000 skipped(engine.get());
	ASSERT_TRUE(skipped.load());
	skipped.fadeInPalette();
	EXPECT_EQ(100u, millis());
	EXPECT_EQ(0, skipped.palette()[1]);  // target 1: starts to rise only at the last steps
	// titlePalette gives byte 63 the top value 63, so a stop at 100 ms must leave it strictly
	// between 0 and 63.
	ASSERT_EQ(63, skipped.fadeTargetPalette()[63]);
	EXPECT_GT(skipped.palette()[63], 0);
	EXPECT_LT(skipped.palette()[63], 63);
}

TEST_F(TitleCardTest, FadeOutFallsToBlackInTwentyTwoSteps) {
	Scene1000 scene(engine.get());
	ASSERT_TRUE(scene.load());
	// play() copies the working palette into the target first; so does this.
	scene.palette() = scene.fadeTargetPalette();
	// Counting frames from here keeps the frames of load() out of the tally.
	const uint32 before = frames();
	scene.fadeOutPalette();
	EXPECT_EQ(22u, frames() - before);
	for (byte b : scene.palette())
		ASSERT_EQ(0, b);
}

// Each bad archive must make play() fail with a warning before anything starts: the state is still
// 1000 and no music plays.
TEST_F(TitleCardTest, MissingOrOversizedChunksFailTheCard) {
	struct Case {
		const char *name;
		ChunkArchiveBuilder archive;
		const char *warning;
	};
	const Case cases[] = {
	    {"no title sprite", titleArchive().rawEntry(4, 0, 0), "missing"},
	    {"no palette", titleArchive().rawEntry(1, 0, 0), "missing"},
	    {"palette too long", titleArchive().chunk(1, filled(769, 1)), "does not fit"},
	    {"picture too long", titleArchive().chunk(0, filled(kPresentationBufferBytes + 1, 1)), "does not fit"},
	    {"chunk past the file", titleArchive().rawEntry(3, 0x7FFFFFF0u, 100), ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		folder->write("RESOURCE.A00", c.archive.build());
		TestSupport::WarningCapture warnings;
		Scene1000 scene(engine.get());
		EXPECT_FALSE(scene.play());
		EXPECT_EQ(1000, state().gameplayState);
		EXPECT_FALSE(scene.music().isPlaying());
		EXPECT_NE(0u, warnings.count()) << c.name;
		EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
	}
	// With no archive at all, the card fails the same way.
	folder->remove("RESOURCE.A00");
	Scene1000 scene(engine.get());
	EXPECT_FALSE(scene.play());
}

// Every component of entry e is e % 64. Turning the range 240..251 moves entry 251 (value 59) into
// 240 and shifts each of 241..251 up from its predecessor, while 239 and 252 stay as they were.
TEST_F(TitleCardTest, PaletteRotationTurnsTheRange) {
	Scene1000 scene(engine.get());
	for (uint32 i = 0; i < 768; i++)
		scene.palette()[i] = (byte)(i / 3 % 64);
	const Common::Array<byte> before = scene.palette();
	scene.rotatePaletteRange(240, 251);
	EXPECT_EQ(before[251 * 3], scene.palette()[240 * 3]);
	for (uint32 e = 241; e <= 251; e++)
		EXPECT_EQ(before[(e - 1) * 3 + 2], scene.palette()[e * 3 + 2]) << e;
	EXPECT_EQ(before[239 * 3], scene.palette()[239 * 3]);
	EXPECT_EQ(before[252 * 3], scene.palette()[252 * 3]);
	const Common::Array<byte> turned = scene.palette();
	// A one-entry range, an end past 255 and a reversed range each leave the palette unchanged.
	scene.rotatePaletteRange(5, 5);
	scene.rotatePaletteRange(0, 256);
	scene.rotatePaletteRange(9, 3);
	EXPECT_EQ(turned, scene.palette());
	// The upload happens at once, without a present.
	EXPECT_EQ(4 * (before[251 * 3]), system->getCurrentPalette()[240 * 3]);
}

// Gives every hook a fixed value so that initializeChapterState can be traced: cue 4 becomes
// ambientMusicCue and chapter 2 becomes chapterIndex. runPresentation does nothing.
class ProbeCard : public ChapterIntroScene {
public:
	explicit ProbeCard(VelmoraEngine *engine) : ChapterIntroScene(engine, "probe card") {}
	const char *resourceArchiveName() const override { return "RESOURCE.A00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M02"; }
	uint16 musicCueId() const override { return 4; }
	uint16 nextState() const override { return 2010; }
	uint8 activeAudioChapterIndex() const override { return 2; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 4; }
	void runPresentation() override {}
};

// With the starting-inventory flag at 0, the card adds items 106, 9 and 1 to slots 1 to 3 and then
// sets the flag; slots are counted from 1.
TEST_F(TitleCardTest, ChapterStateGivesTheStartingItemsOnce) {
	ProbeCard card(engine.get());
	state().sceneFlags[kFlagStartingInventoryGiven] = 0;
	state().sceneFlags[kFlagChangingItemState] = 3;
	card.initializeChapterState();
	EXPECT_EQ(3, state().inventoryCounts[kOwnerVuv]);
	EXPECT_EQ(106, state().inventorySlots[kOwnerVuv][1]);
	EXPECT_EQ(9, state().inventorySlots[kOwnerVuv][2]);
	EXPECT_EQ(1, state().inventorySlots[kOwnerVuv][3]);
	EXPECT_EQ(1, state().inventorySlotOfItem[kOwnerVuv][106]);
	EXPECT_EQ(1, state().sceneFlags[kFlagStartingInventoryGiven]);
	EXPECT_EQ(1, state().sceneFlags[kFlagInventoryChanged]);
	EXPECT_EQ(2, state().chapterIndex);
	EXPECT_EQ(4, state().ambientMusicCue);
	EXPECT_EQ(9, state().inventoryItemCodes[kOwnerVuv][1]);
	EXPECT_EQ(45, state().inventoryItemCodes[kOwnerVuv][45]);  // flag 6 = 3: third table entry

	// Again after the player dropped an item: the list stays, the pages are rewritten.
	state().removeInventoryItem(kOwnerVuv, 9);
	state().inventoryItemCodes[kOwnerVuv][1] = 0;
	// The flag is now 1, so no item is added again and the count stays at 2, yet item-code entry 1
	// is written back to 9.
	card.initializeChapterState();
	EXPECT_EQ(2, state().inventoryCounts[kOwnerVuv]);
	EXPECT_EQ(9, state().inventoryItemCodes[kOwnerVuv][1]);
}

// The demo configuration adds item 25 as a fourth starting item.
TEST_F(TitleCardTest, TheDemoStartsWithOneMoreItem) {
	makeEngine(spanishDemo());
	ProbeCard card(engine.get());
	state().sceneFlags[kFlagStartingInventoryGiven] = 0;
	card.initializeChapterState();
	EXPECT_EQ(4, state().inventoryCounts[kOwnerVuv]);
	EXPECT_EQ(25, state().inventorySlots[kOwnerVuv][4]);
}

TEST_F(TitleCardTest, BlinkRunsItsShortAndLongForms) {
	Scene1000 scene(engine.get());
	// Idle ticks return to rest; across many ticks every form shows up and
	// each ends back at step 0.
	bool sawOneTick = false, sawShort = false, sawLong = false;
	// Five thousand ticks give each way out of rest a chance to occur, and the step must never
	// exceed 31.
	for (int tick = 0; tick < 5000; tick++) {
		const uint8 before = scene.blinkStep();
		scene.advanceBlinkFrame();
		const uint8 step = scene.blinkStep();
		ASSERT_LE(step, 31);
		if (before == 0 && step == 1)
			sawOneTick = true;
		if (before == 0 && step == 2)
			sawShort = true;
		if (before == 0 && step == 7)
			sawLong = true;
		// Step 1 is the one-tick form and goes straight back to 0.
		if (before == 1) {
			EXPECT_EQ(0, step);
		}
		// Inside the short form (steps 2 to 5) and the long form (steps 7 to 30), each tick adds
		// one.
		if ((before >= 2 && before < 6) || (before >= 7 && before < 31)) {
			EXPECT_EQ(before + 1, step);
		}
	}
	EXPECT_TRUE(sawOneTick);
	EXPECT_TRUE(sawShort);
	EXPECT_TRUE(sawLong);
}

} // namespace
