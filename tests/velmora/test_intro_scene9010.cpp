/*
 * Tests Scene9010: eight exchanges followed by an animation built from RESOURCE.I01 chunks and
 * RESOURCE.I02 frames. It also tests the helper that plays 9010 then 9030, I02 payload detection
 * and drawing, the RESOURCE.I03 loader, and Scene9030's hold, scroll and sweep. stillArchive
 * builds the five I01 chunks the scene reads, and damaged variants replace one chunk or empty its
 * entry. Tests with several cases call TearDown and SetUp for each one, so the clock, folder and
 * warnings start fresh.
 */
#include "image_fixture.h"
#include "presentation_fixture.h"
#include "text_fixtures.h"

#include "common/memstream.h"
#include "scenes/intro_scenes.h"
#include "scenes/scene9010.h"
#include "scenes/scene9030.h"
#include "support/warning_capture.h"

#include <cstring>

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// Distinct colours show whether a row came from the first frame or from a chunk frame.
const uint8 kFirstFrameColour = 201;
const uint8 kChunkFrameColour = 202;

/** The warning containing `fragment`, or none at all for "". */
void expectWarning(const TestSupport::WarningCapture &warnings, const char *fragment) {
	// An empty fragment means no warning at all may appear.
	if (*fragment) {
		EXPECT_TRUE(warnings.saw(fragment)) << warnings.all();
	} else {
		EXPECT_EQ(0u, warnings.count()) << warnings.all();
	}
}

/** A block list of one run of `length` pixels of `colour` at (x, row). */
Bytes blockRun(uint16 x, uint16 row, uint16 length, uint8 colour) {
	return ImageFixtures::blockList({{x, row, filled(length, colour)}});
}

Bytes paletteFrames(uint32 count) {
	Bytes out;
	for (uint32 f = 0; f < count; f++)
		putBytes(out, filled(768, (byte)(10 + f)));
	return out;
}

ChunkArchiveBuilder stillArchive() {
	ChunkArchiveBuilder archive;
	// Chunk 1's value 40 is the fade target; chunk 4 is the first animation frame, a run on row 0.
	archive.chunk(0, filled(kPresentationBufferBytes, 5));
	archive.chunk(1, filled(768, 40));
	archive.chunk(2, ImageFixtures::pixelStrip(17, 200, 300, 60));
	archive.chunk(3, paletteFrames(2));
	archive.chunk(4, blockRun(0, 0, 10, kFirstFrameColour));
	return archive;
}

Bytes stageText() {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	// Stage 901 gets one cue for each of variants 0 to 5 under key 1, plus six lines of text.
	for (uint32 variant = 0; variant <= 5; variant++)
		cues[{1, variant}] = TextFixtures::Cue{(uint16)(500 + variant), 1, 0};
	TextFixtures::StageTextFileBuilder text;
	text.stage(901, cues, {"-"}, {"Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis"});
	return text.build();
}

/** Two more frames as a chunk archive. */
Bytes chunkedAnimation() {
	// The frames draw rows 1 and 2, leaving row 0 to the first frame.
	return buildChunkArchive({blockRun(0, 1, 10, kChunkFrameColour), blockRun(0, 2, 10, kChunkFrameColour)});
}

class Scene9010Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I01", stillArchive().build());
		folder->write("RESOURCE.I02", chunkedAnimation());
		folder->write("RESOURCE.003", stageText());
	}
	// Rows are 1024 bytes apart.
	static byte pixel(PresentationScene &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

// Eight exchanges: a 675-ms pose move (nine 75-ms waits), a 1-s silent line
// and a 250-ms pause each; then the animation's first frame for 3 s and two
// chunk frames of 50 ms.
const uint32 kExchangesMillis = 8 * (675 + 1000 + 250);
const uint32 kAnimationMillis = 3000 + 2 * 50;

TEST_F(Scene9010Test, PlaysTheExchangesAndTheChunkedAnimation) {
	Scene9010 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_GE(millis(), kExchangesMillis + kAnimationMillis);
	EXPECT_LE(millis(), kExchangesMillis + kAnimationMillis + 100);
	EXPECT_TRUE(scene.fadeDone());
	EXPECT_EQ(kI02FormatBlockList, scene.payloadFormat());
	EXPECT_EQ(0, scene.pose());
	EXPECT_EQ(kFirstFrameColour, pixel(scene, 5, 0));
	EXPECT_EQ(kChunkFrameColour, pixel(scene, 5, 1));
	EXPECT_EQ(kChunkFrameColour, pixel(scene, 5, 2));
	// The last palette frame is shown from the second chunk frame on.
	EXPECT_EQ(11, scene.palette()[0]);
	EXPECT_FALSE(scene.stopRequested());
}

TEST_F(Scene9010Test, TheSlowFadeReachesThePictureAfterSixtyThreeSteps) {
	Scene9010 scene(engine.get());
	ASSERT_TRUE(scene.loadScene9010Resources());
	// After 62 steps the palette is one short of 40; step 63 completes the fade.
	for (int step = 0; step < 62; step++)
		scene.updateScene9010PaletteFade();
	EXPECT_FALSE(scene.fadeDone());
	EXPECT_EQ(39, scene.palette()[0]);
	scene.updateScene9010PaletteFade();
	EXPECT_TRUE(scene.fadeDone());
	EXPECT_EQ(40, scene.palette()[0]);
	EXPECT_EQ(40, scene.palette()[764]);
	EXPECT_EQ(0, scene.palette()[765]);  // the subtitle entry never fades
}

TEST_F(Scene9010Test, EscapeEndsTheSceneAndSkipsScene9030) {
	script("3000 key ESCAPE");
	// No RESOURCE.I03: playing scene 9030 would fail.
	EXPECT_TRUE(playIntroScenes9010And9030(engine.get()));
	// Escape at 3000 must end everything within 20 ms.
	EXPECT_LE(millis(), 3020u);
}

TEST_F(Scene9010Test, AStepKeyCutsTheCurrentLineOnly) {
	// The first line starts after the 675-ms move; a key at 1000 ends it.
	script("1000 key SPACE");
	Scene9010 scene(engine.get());
	ASSERT_TRUE(scene.play());
	const uint32 cut = 1000 - 675;
	const uint32 full = kExchangesMillis + kAnimationMillis;
	// The cut line saved its rest but added the 375-ms pause (the cue has one line: no pause).
	EXPECT_GE(millis(), full - (1000 - cut) - 20);
	EXPECT_LE(millis(), full - (1000 - cut) + 130);
}

struct LoadCase {
	const char *name;
	std::function<void(GameFolder &)> damage;
	const char *warning;
};

TEST_F(Scene9010Test, BrokenResourcesFailTheScene) {
	const LoadCase cases[] = {
	    {"palette frames without a first frame",
	     [](GameFolder &f) { f.write("RESOURCE.I01", stillArchive().rawEntry(4, 0, 0).build()); },
	     "RESOURCE.I01 is missing required post-intro chunks"},
	    {"no pose sprite", [](GameFolder &f) { f.write("RESOURCE.I01", stillArchive().rawEntry(2, 0, 0).build()); },
	     "missing required post-intro chunks"},
	    {"first frame of no known form",
	     [](GameFolder &f) { f.write("RESOURCE.I01", stillArchive().chunk(4, {1, 0, 9, 9, 9}).build()); },
	     "chunk 4 has unknown I02 frame payload format: size=5"},
	    {"short palette frames",
	     [](GameFolder &f) { f.write("RESOURCE.I01", stillArchive().chunk(3, filled(700, 1)).build()); },
	     "has invalid I02 animation resources"},
	    {"no stage text", [](GameFolder &f) { f.remove("RESOURCE.003"); }, "RESOURCE.003"},
	    {"still frame of a wrong size",
	     [](GameFolder &f) {
		     f.write("RESOURCE.I01", stillArchive().rawEntry(3, 0, 0).rawEntry(4, 0, 0).build());
		     f.write("RESOURCE.I02", filled(1000, 1));
	     },
	     "unexpected first-edition still frame size: 1000"},
	    {"no still frame file",
	     [](GameFolder &f) {
		     f.write("RESOURCE.I01", stillArchive().rawEntry(3, 0, 0).rawEntry(4, 0, 0).build());
		     f.remove("RESOURCE.I02");
	     },
	     "Failed to open RESOURCE.I02"},
	};
	for (const LoadCase &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		c.damage(*folder);
		TestSupport::WarningCapture warnings;
		Scene9010 scene(engine.get());
		EXPECT_FALSE(scene.play());
		EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
		// Every broken resource must fail before any time passes.
		EXPECT_EQ(0u, millis());
	}
}

TEST_F(Scene9010Test, RawStreamsAndStillFramesPlayAfterTheFirstFrame) {
	struct Case {
		const char *name;
		Bytes i01;
		Bytes i02;
		bool played;
		uint32 animationMillis;
		const char *warning;
	};
	Bytes rawFrame = filled(kI02Raw1024Bytes, 0xFF);
	Bytes rawStream;
	for (int f = 0; f < 3; f++)
		putBytes(rawStream, rawFrame);
	Bytes stillFile = filled(kI02Raw640Bytes, 0xFF);
	putBytes(stillFile, filled(768, 33));
	// Three raw frames play for 3 * 50 ms after the 3 s first frame. A stream one byte short plays
	// only the first frame and fails. A still file holds a 640-wide frame followed by a 768-byte
	// palette.
	const Case cases[] = {
	    {"raw stream of three frames", stillArchive().chunk(4, rawFrame).build(), rawStream, true, 3000 + 3 * 50, ""},
	    {"raw stream cut short", stillArchive().chunk(4, rawFrame).build(),
	     Bytes(rawStream.begin(), rawStream.end() - 1), false, 3000, "has unexpected raw stream size"},
	    {"still frame", stillArchive().rawEntry(3, 0, 0).rawEntry(4, 0, 0).build(), stillFile, true, 3000, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		folder->write("RESOURCE.I01", c.i01);
		folder->write("RESOURCE.I02", c.i02);
		Scene9010 scene(engine.get());
		TestSupport::WarningCapture warnings;
		// Resources are loaded first so that only the animation's own time is measured.
		ASSERT_TRUE(scene.loadScene9010Resources()) << warnings.all();
		const uint32 start = millis();
		EXPECT_EQ(c.played, scene.playI02Animation());
		EXPECT_EQ(c.animationMillis, millis() - start);
		expectWarning(warnings, c.warning);
	}
}

TEST(I02Frames, PayloadFormsAreKnownByTheirContent) {
	auto withCount = [](Bytes bytes, uint16 count) {
		setUint16LE(bytes, 0, count);
		return toArray(bytes);
	};
	struct Case {
		const char *name;
		Common::Array<byte> payload;
		I02PayloadFormat format;
	};
	const Case cases[] = {
	    {"empty block list", toArray({0, 0}), kI02FormatBlockList},
	    {"one byte", toArray({0}), kI02FormatNone},
	    {"one block", toArray(blockRun(1020, 479, 4, 7)), kI02FormatBlockList},
	    {"block past the buffer", toArray(blockRun(1020, 479, 5, 7)), kI02FormatNone},
	    {"block header cut", withCount(blockRun(0, 0, 2, 7), 2), kI02FormatNone},
	    {"pixels cut", toArray(Bytes{1, 0, 0, 0, 0, 0, 9, 0, 1}), kI02FormatNone},
	    {"short with a count", toArray(Bytes{1, 0, 0, 0, 0, 0, 0}), kI02FormatNone},
	    {"trailing bytes allowed", toArray([] {
		     Bytes b = blockRun(0, 0, 1, 7);
		     putBytes(b, {1, 2, 3});
		     return b;
	     }()),
	     kI02FormatBlockList},
	    // A raw-sized payload that also reads as a block list is a block list.
	    {"raw size, block-list content", withCount(filled(kI02Raw640Bytes, 0), 0), kI02FormatBlockList},
	    {"raw 640 x 480", toArray(filled(kI02Raw640Bytes, 0xFF)), kI02FormatRaw640},
	    {"raw 1024 x 480", toArray(filled(kI02Raw1024Bytes, 0xFF)), kI02FormatRaw1024},
	    {"odd size", toArray(filled(kI02Raw640Bytes + 1, 0xFF)), kI02FormatNone},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.format, detectI02PayloadFormat(c.payload, kPresentationBufferBytes)) << c.name;
}

TEST(I02Frames, RawFramesLandInTheirColumns) {
	IndexedSurfaceBuffer buffer;
	buffer.resize(1024 * 1024);
	Common::Array<byte> narrow = toArray(filled(kI02Raw640Bytes, 7));
	ASSERT_TRUE(drawI02FramePayload(narrow, kI02FormatRaw640, buffer));
	// A 640-wide frame fills columns 0..639 of rows 0..479 in a 1024-wide buffer.
	EXPECT_EQ(7, *buffer[479 * 1024 + 639]);
	EXPECT_EQ(0, *buffer[479 * 1024 + 640]);
	EXPECT_EQ(0, *buffer[480 * 1024]);
	// A payload not of the preferred shape is drawn as what it is.
	ASSERT_TRUE(drawI02FramePayload(toArray(filled(kI02Raw1024Bytes, 8)), kI02FormatRaw640, buffer));
	EXPECT_EQ(8, *buffer[479 * 1024 + 1023]);
	EXPECT_FALSE(drawI02FramePayload(toArray({1, 0, 5}), kI02FormatBlockList, buffer));
}

// --- Scene 9030 ------------------------------------------------------------------------

Bytes i03(uint32 sceneBytes, uint32 paletteBytes, uint32 storedScene, uint32 storedPalette, byte colour = 50) {
	// The declared scene and palette sizes are little-endian at 160 and 164. The stored byte
	// counts are separate, so a test can declare spans longer than the file.
	Bytes out(kI03HeaderBytes, 0);
	setUint32LE(out, 160, sceneBytes);
	setUint32LE(out, 164, paletteBytes);
	putBytes(out, filled(storedScene, colour));
	putBytes(out, filled(storedPalette, 21));
	return out;
}

TEST(I03Loader, SpansAreCheckedBeforeAnyRead) {
	struct Case {
		const char *name;
		Bytes file;
		bool loads;
		const char *warning;
	};
	const Case cases[] = {
	    {"lower half", i03(1000, 768, 1000, 768), true, ""},
	    {"too small", Bytes(319, 0), false, "RESOURCE.I03 is too small"},
	    {"no picture", i03(0, 0, 0, 0), false, "invalid scene span: scene=0 palette=0"},
	    {"picture larger than the buffer", i03(1048577, 0, 0, 0), false, "invalid scene span"},
	    {"spans past the file", i03(1000, 768, 1000, 767), false, "invalid scene span: scene=1000 palette=768"},
	    {"does not fit below", i03(600000, 0, 600000, 0), false, "scene does not fit appended scene buffer"},
	    {"palette too large", i03(1000, 769, 1000, 769), false, "palette is too large: 769"},
	    {"wrapping sizes", i03(0xFFFFFFFF, 400, 10, 0), false, "invalid scene span"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IndexedSurfaceBuffer buffer;
		buffer.resize(1024 * 1024);
		Common::Array<byte> palette(768, 0);
		Common::MemoryReadStream stream(c.file.data(), (uint32)c.file.size());
		TestSupport::WarningCapture warnings;
		EXPECT_EQ(c.loads, loadI03Scene(stream, "RESOURCE.I03", buffer, palette));
		expectWarning(warnings, c.warning);
	}
}

class Scene9030Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		// A buffer of 9 and a palette of 30 stand for what scene 9010 passes on.
		source.resize(Scene9010::kSceneBufferBytes);
		source.clear(9);
		sourcePalette = Common::Array<byte>(768, 30);
	}
	IndexedSurfaceBuffer source;
	Common::Array<byte> sourcePalette;
};

TEST_F(Scene9030Test, HoldsScrollsAndSweepsToBlack) {
	folder->write("RESOURCE.I03", i03(1000, 0, 1000, 0));
	Scene9030 scene(engine.get(), &source, &sourcePalette);
	ASSERT_TRUE(scene.load());
	EXPECT_EQ(9, *scene.sceneBuffer()[0]);
	// The 1000-byte picture lands after the carried-over buffer.
	EXPECT_EQ(50, *scene.sceneBuffer()[kPresentationBufferBytes]);
	EXPECT_EQ(30, scene.palette()[0]);  // no palette in the file: 9010's stays

	ASSERT_TRUE(scene.play());
	// 5 s hold, then 120 steps of 50 ms, then 24 steps of 50 ms: 12200 ms.
	EXPECT_EQ(5000u + 120 * 50 + 24 * 50, millis());
	EXPECT_EQ(0, system->getPresentedPalette()[0]);
	EXPECT_EQ(0u, scene.presentRowOffset());
}

TEST_F(Scene9030Test, WholePicturesAndPalettesReplaceWhatWasCarriedOver) {
	folder->write("RESOURCE.I03", i03(kI03WholeSceneBytes, 768, kI03WholeSceneBytes, 768));
	Scene9030 scene(engine.get(), &source, &sourcePalette);
	ASSERT_TRUE(scene.load());
	EXPECT_EQ(50, *scene.sceneBuffer()[0]);
	EXPECT_EQ(21, scene.palette()[0]);

	// With no source, the buffer and palette start at zero. The file is read at load, so writing
	// it after construction is enough.
	Scene9030 fromNothing(engine.get(), nullptr, nullptr);
	folder->write("RESOURCE.I03", i03(1000, 0, 1000, 0));
	ASSERT_TRUE(fromNothing.load());
	EXPECT_EQ(0, *fromNothing.sceneBuffer()[0]);
	EXPECT_EQ(0, fromNothing.palette()[0]);
}

TEST_F(Scene9030Test, AStepKeyInTheHoldEndsTheSceneBlack) {
	folder->write("RESOURCE.I03", i03(1000, 0, 1000, 0));
	script("2000 key SPACE");
	Scene9030 scene(engine.get(), &source, &sourcePalette);
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(2000u, millis());
	// The step key blacks out both the buffer and the presented palette.
	EXPECT_EQ(0, *scene.sceneBuffer()[0]);
	EXPECT_EQ(0, system->getPresentedPalette()[0]);
	folder->remove("RESOURCE.I03");
	Scene9030 missing(engine.get(), &source, &sourcePalette);
	EXPECT_FALSE(missing.play());
}

} // namespace
