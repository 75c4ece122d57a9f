// The Spanish demo's closing: the montage rooms, the lantern-lit maze, the
// end card and the ending that restores what it found. Rooms and the card are
// built from small synthetic archives.

#include "presentation_fixture.h"
#include "room_fixture.h"
#include "sound_fixture.h"
#include "text_fixtures.h"

#include "support/warning_capture.h"

#include "gameplay_state.h"
#include "rooms/actor_path.h"
#include "scenes/demo_ending.h"
#include "scenes/demo_montage_scene.h"
#include "scenes/intro_scenes.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// The card picture is filled with this colour index; cardArchive's palette gives it the non-black
// triple (27, 28, 29), so screenIsBlack can tell a shown card from one that has faded out.
const uint8 kCardColour = 9;
// Written as 2 × 63 × 20 = 2520 ms for the fade-in and 63 × 20 = 1260 ms for the fade-out. The
// tests use these only as lower bounds or slack on the card's running time.
const uint32 kFadeInMillis = 2 * 63 * 20;
const uint32 kFadeOutMillis = 63 * 20;

/** RESOURCE.I00 with the card's picture (chunk 8) and palette (chunk 9). */
Bytes cardArchive(size_t pictureBytes = 1024 * 480) {
	// Chunks 0 to 7 are four-byte zero fillers ahead of the picture at 8 and the palette at 9.
	// With chunks 0 to 8 only, as in CardRefusesMissingOrOversizedChunks, play() fails.
	ChunkArchiveBuilder archive;
	for (uint32 chunk = 0; chunk < 8; chunk++)
		archive.chunk(chunk, Bytes(4, 0));
	// The default 1024 × 480 bytes is the largest picture the card accepts. One byte more makes
	// play() return false.
	archive.chunk(8, filled(pictureBytes, kCardColour));
	// There are 768 bytes, 256 RGB triples. Entry 0 (bytes 0 to 2) stays black, and every later
	// byte is i % 64, which keeps it in 0 to 63. For example, byte 3 is 3 and byte 64 wraps to 0.
	Bytes palette = filled(768, 0);
	for (size_t i = 3; i < palette.size(); i++)
		palette[i] = (byte)(i % 64);
	archive.chunk(9, palette);
	return archive.build();
}

/**
 * A montage room archive over the standard test room: its picture, palette,
 * floor map and metadata, the actor bank at RESOURCE.000 entry 0 (palette at
 * 51) and at entry 52 for the second character (palette at 66), and the
 * stage texts of every segment (so rooms installed one after the other share
 * them).
 */
void installMontageRoom(GameFolder &folder, uint16 segment, const std::map<uint32, Bytes> &extraChunks = {}) {
	// extraChunks replace or add chunks of the standard room by index, such as 14 for a whole-room
	// palette or 17 for the maze light mask.
	RoomFixtures::RoomFiles files = RoomFixtures::standardRoom();
	for (const auto &chunk : extraChunks)
		files.chunks[chunk.first] = chunk.second;
	ChunkArchiveBuilder archive;
	for (const auto &chunk : files.chunks)
		archive.chunk(chunk.first, chunk.second);
	// The archive name comes from the segment's config, so each segment writes its own archive
	// (3090 writes RESOURCE.C09). The shared files below are rewritten on every call.
	const PlayableSceneConfig config = demoMontageConfig(segment);
	folder.write(config.archiveName.c_str(), archive.build());

	// Entries 52 to 58 are copied down to 0 to 6, so a bank at entry 0 exists, and entry 66 is
	// copied to 51 as its palette. The listed entries also stay at their own indices for the
	// second character's bank at 52 and palette at 66.
	Resource000Builder resource000;
	for (uint32 entry = 52; entry <= 58; entry++)
		resource000.entry(entry - 52, files.resource000[entry]);
	resource000.entry(51, files.resource000[66]);
	for (uint32 entry : {44u, 47u, 48u, 52u, 53u, 54u, 55u, 56u, 57u, 58u, 66u})
		resource000.entry(entry, files.resource000[entry]);
	folder.write("RESOURCE.000", resource000.build());

	// Every montage segment's stage text goes into each RESOURCE.003 written. Whichever room was
	// installed last, the file still serves all of them.
	TextFixtures::StageTextFileBuilder text;
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"});
	for (uint16 each : kDemoMontageSegments)
		text.stage(demoMontageConfig(each).stageIndex, {}, {" nothing"}, {"Hola"});
	folder.write("RESOURCE.003", text.build());
}

// SetUp builds a Spanish-demo engine. Tests that need another game or a fresh engine call
// makeEngine again, which replaces the one they use.
class DemoEndingTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		makeEngine(spanishDemo());
	}
	/** The closing music, cue 12 of RESOURCE.M09, `ms` long. */
	void writeMusic(uint32 ms) {
		// The body of cue 12 is ms × 11025 / 1000 × 2 zero bytes, so 5000 ms gives 55125 × 2 =
		// 110250 bytes.
		folder->write("RESOURCE.M09", OffsetTableBuilder(100).body(12, filled(ms * 11025 / 1000 * 2, 0)).build());
	}
	// Blackness is judged by colour, not index. Each presented pixel's index is looked up in the
	// presented palette, and every triple it hits must be (0, 0, 0).
	bool screenIsBlack() const {
		const byte *p = (const byte *)system->getPresentedFrame().getPixels();
		const byte *palette = system->getPresentedPalette();
		for (int i = 0; i < 640 * 480; i++)
			if (palette[p[i] * 3] || palette[p[i] * 3 + 1] || palette[p[i] * 3 + 2])
				return false;
		return true;
	}

	// Warnings are captured for the lifetime of each test's fixture.
	TestSupport::WarningCapture warnings;
};

// --- The whole ending ---------------------------------------------------------------------

TEST_F(DemoEndingTest, PlaysOnlyInTheSpanishDemoAndRestoresWhatItFound) {
	// Outside the Spanish demo the call must refuse at once. It returns false, changes neither the
	// state nor the music archive, and lets no time pass.
	const ADGameDescription others[] = {fullGame(), italianDemo()};
	for (const ADGameDescription &d : others) {
		VelmoraEngine &e = makeEngine(d);
		e.gameplayState().gameplayState = 1040;
		e.gameplayMusic().setArchive(Common::Path("RESOURCE.M01"));
		EXPECT_FALSE(playSpanishDemoEnding(&e, true));
		EXPECT_EQ(1040, e.gameplayState().gameplayState);
		EXPECT_EQ(Common::Path("RESOURCE.M01"), e.gameplayMusic().archive());
		EXPECT_EQ(0u, millis());
	}

	VelmoraEngine &demo = makeEngine(spanishDemo());
	folder->write("RESOURCE.I00", cardArchive());
	writeMusic(5000);
	demo.gameplayState().gameplayState = 4060;
	demo.gameplayState().sceneFlags[12] = 7;
	demo.gameplayMusic().setArchive(Common::Path("RESOURCE.M04"));
	demo.setInGameplayMenu(true);
	demo.cursor().enterInteractiveMode();
	// With true as the second argument the call succeeds although no montage room is installed.
	// The false calls in the next tests fail in that case.
	EXPECT_TRUE(playSpanishDemoEnding(&demo, true));
	// The music plays 5 s from the start, then 500 silent 40-ms cycles, then the fade-out.
	EXPECT_GE(millis(), 5000 + 20000 - 40 + kFadeOutMillis);
	// The upper bound allows 100 ms beyond the music, the silent cycles and the fade-out.
	EXPECT_LE(millis(), 5000 + 20000 + kFadeOutMillis + 100);
	EXPECT_TRUE(screenIsBlack());
	// Each value set before the call, including the state, scene flag 12, the music archive, the
	// menu flag and the interactive cursor, is back afterwards. The closing music itself is
	// stopped.
	EXPECT_EQ(4060, demo.gameplayState().gameplayState);
	EXPECT_EQ(7, demo.gameplayState().sceneFlags[12]);
	EXPECT_EQ(Common::Path("RESOURCE.M04"), demo.gameplayMusic().archive());
	EXPECT_FALSE(demo.gameplayMusic().isPlaying());
	EXPECT_TRUE(demo.inGameplayMenu());
	EXPECT_TRUE(demo.cursor().isInteractive());
}

TEST_F(DemoEndingTest, AMissingRoomEndsTheMontageWithoutTheCard) {
	folder->write("RESOURCE.I00", cardArchive());
	engine->gameplayState().gameplayState = 4060;
	// With no montage room the call fails before presenting any frame.
	EXPECT_FALSE(playSpanishDemoEnding(engine.get(), false));
	EXPECT_EQ(4060, engine->gameplayState().gameplayState);
	EXPECT_EQ(0u, frames());

	// With the first room there, a skip key in it goes straight to the card
	// although the second room is missing.
	installMontageRoom(*folder, kDemoMontageSegments[0]);
	// SPACE at 300 ms ends the montage inside the first room. The fresh 'a' press at 6000 ms then
	// ends the card, so the call returns before 6100 ms instead of running the card's 20 s.
	script("300 key SPACE\n6000 key a");
	EXPECT_TRUE(playSpanishDemoEnding(engine.get(), false));
	EXPECT_LT(millis(), 6100u);
	EXPECT_EQ(4060, engine->gameplayState().gameplayState);
}

TEST_F(DemoEndingTest, TheMontagePlaysEverySegmentInOrderThenTheCard) {
	folder->write("RESOURCE.I00", cardArchive());
	writeMusic(1000);
	engine->gameplayState().gameplayState = 4060;
	// Without the last room the nine before it play and the call fails.
	for (uint32 i = 0; i + 1 < kDemoMontageSegmentCount; i++)
		installMontageRoom(*folder, kDemoMontageSegments[i], {{14, filled(768, 30)}});
	EXPECT_FALSE(playSpanishDemoEnding(engine.get(), false));
	const uint32 nineSegments = millis();
	// Each segment costs at least two 260-ms curtains, opening and closing, so nine segments take
	// at least 9 × 2 × 260 = 4680 ms.
	EXPECT_GE(nineSegments, 9 * 2 * 260u);
	EXPECT_EQ(4060, engine->gameplayState().gameplayState);

	installMontageRoom(*folder, kDemoMontageSegments[kDemoMontageSegmentCount - 1]);
	EXPECT_TRUE(playSpanishDemoEnding(engine.get(), false));
	// The montage again (now ten rooms), then the whole card after it.
	EXPECT_GE(millis() - nineSegments, nineSegments + kFadeInMillis + 20000 + kFadeOutMillis);
	EXPECT_EQ(4060, engine->gameplayState().gameplayState);
}

TEST_F(DemoEndingTest, QuitOrALoadedGameSkipsTheCard) {
	folder->write("RESOURCE.I00", cardArchive());
	engine->gameplayState().gameplayState = 4060;
	engine->setInGameplayMenu(true);
	// A quit already requested lets the call return true without presenting a frame. The state and
	// menu flag are left as they were.
	engine->quitGame();
	EXPECT_TRUE(playSpanishDemoEnding(engine.get(), true));
	EXPECT_EQ(0u, frames());
	EXPECT_EQ(4060, engine->gameplayState().gameplayState);
	EXPECT_TRUE(engine->inGameplayMenu());

	// A game loaded meanwhile keeps its state: nothing is copied back over it.
	makeEngine(spanishDemo());
	engine->gameplayState().gameplayState = 4060;
	engine->requestLeaveCurrentFlow();
	EXPECT_TRUE(playSpanishDemoEnding(engine.get(), true));
	EXPECT_EQ(0u, frames());
	// The state read afterwards is 0, not the 4060 set before the call.
	EXPECT_EQ(0, engine->gameplayState().gameplayState);
}

// --- The end card ----------------------------------------------------------------------------

TEST_F(DemoEndingTest, CardEndsOnFreshPressesOnly) {
	struct Case {
		const char *input;
		bool ends;
	};
	// Only fresh presses end the card: Escape, a letter, and a left or right click. A repeated
	// keydown and plain mouse motion do not.
	const Case cases[] = {
	    {"500 key ESCAPE", true},
	    {"500 key a", true},
	    {"500 click 10 10", true},
	    {"500 click 10 10 right", true},
	    {"500 keydown a repeat", false},
	    {"500 mouse 30 30", false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		// TearDown and SetUp give each case a new engine, clock and folder, so each case's
		// millis() starts from 0.
		TearDown();
		SetUp();
		folder->write("RESOURCE.I00", cardArchive());
		script(c.input);
		DemoEndCard card(engine.get());
		ASSERT_TRUE(card.play());
		if (c.ends) {
			// A press at 500 ms ends the card before 600 ms on a black screen, without waiting out
			// the 1260-ms fade-out.
			EXPECT_LT(millis(), 600u);
			EXPECT_TRUE(card.stopRequested());
			EXPECT_TRUE(screenIsBlack());
		} else {
			// Ignored input leaves the card to run its whole fade-in and its 20 s.
			EXPECT_GE(millis(), kFadeInMillis + 20000);
		}
	}
}

TEST_F(DemoEndingTest, CardRefusesMissingOrOversizedChunks) {
	struct Case {
		const char *what;
		Bytes archive;
	};
	ChunkArchiveBuilder noPalette;
	for (uint32 chunk = 0; chunk <= 8; chunk++)
		noPalette.chunk(chunk, Bytes(4, 0));
	// There are three refusals: no RESOURCE.I00 at all, a picture one byte over 1024 × 480, and an
	// archive whose chunks stop at 8 so the palette is absent.
	const Case cases[] = {{"no archive", Bytes()},
	                      {"picture too large", cardArchive(1024 * 480 + 1)},
	                      {"no palette", noPalette.build()}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.archive.empty())
			folder->remove("RESOURCE.I00");
		else
			folder->write("RESOURCE.I00", c.archive);
		DemoEndCard card(engine.get());
		EXPECT_FALSE(card.play());
	}
}

TEST_F(DemoEndingTest, FlickerStaysInItsRanges) {
	DemoEndCard card(engine.get());
	Common::Array<byte> &palette = card.palette();
	for (uint32 i = 0; i < palette.size(); i++)
		palette[i] = (byte)(i % 3 == 0 ? 63 : i % 3 == 1 ? 0 : 30);
	const Common::Array<byte> before = palette;
	// Across 2000 cycles the flicker level stays at or below 7 and every palette byte at or below
	// 63.
	for (int cycle = 0; cycle < 2000; cycle++) {
		card.flickerCycle();
		ASSERT_LE(card.flickerLevel(), 7);
		for (uint32 i = 0; i < palette.size(); i++)
			ASSERT_LE(palette[i], 63);
	}
	// Bytes 0 to 638 are entries 0 to 212 (639 = 213 × 3). They never change, so the flicker
	// touches only entries from 213 up.
	for (uint32 i = 0; i < 639; i++)
		ASSERT_EQ(before[i], palette[i]) << i;
}

// --- Montage rooms ---------------------------------------------------------------------------

TEST(DemoMontageConfig, RoomsArchivesStagesAndActors) {
	struct Case {
		uint16 segment;
		const char *archive;
		uint32 stage;
		int16 viewportX;
		int32 x, y;
		uint8 facing, walkLimit;
		uint32 bank;
		bool depthTables, depthTest;
		const uint8 *steps;
	};
	const uint8 *b4 = kActorPathStepDeltaTableSetB4;
	const uint8 *s87 = kActorPathStepDeltaTableSet87;
	// Most archive names follow the segment, with the thousands digit 1 to 7 as letter A to G and
	// then the next two digits (3090 → C09, 1234 → A23). Stages are mostly segment / 10, with 2060
	// → 205 and 6073 → 609 the exceptions here. Segment 1234 is in no montage list and still gets
	// a derived name, a zero pose and viewport 0.
	const Case cases[] = {
	    {3090, "RESOURCE.C09", 309, 152, 609, 284, 3, 20, 0, true, false, s87},
	    {2080, "RESOURCE.B08", 208, 208, 360, 323, 1, 1, 0, true, false, b4},
	    {3100, "RESOURCE.C10", 310, 40, 437, 338, 1, 20, 0, true, false, s87},
	    {2060, "RESOURCE.B06", 205, 104, 338, 483, 0, 1, 0, true, true, b4},
	    {1080, "RESOURCE.A08", 108, 168, 791, 435, 3, 6, 0, true, false, b4},
	    {2010, "RESOURCE.B01", 201, 232, 868, 479, 5, 20, 0, true, true, b4},
	    {5030, "RESOURCE.E03", 503, 200, 532, 354, 4, 20, 0, true, false, b4},
	    {7010, "RESOURCE.G01", 701, 0, 363, 479, 5, 20, 208, false, false, kActorPathStepDeltaTableSet00},
	    {6073, "RESOURCE.F07", 609, 104, 290, 336, 2, 20, 0, true, false, b4},
	    {4070, "RESOURCE.D07", 407, 88, 84, 460, 4, 20, 0, true, false, b4},
	    {1234, "RESOURCE.A23", 123, 0, 0, 0, 0, 20, 0, true, false, b4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.segment);
		const PlayableSceneConfig config = demoMontageConfig(c.segment);
		EXPECT_EQ(config.archiveName, c.archive);
		EXPECT_EQ(config.stageIndex, c.stage);
		// initialX, minX and maxX are equal, so a montage room's viewport cannot scroll.
		EXPECT_EQ(config.viewport.initialX, c.viewportX);
		EXPECT_EQ(config.viewport.minX, c.viewportX);
		EXPECT_EQ(config.viewport.maxX, c.viewportX);
		EXPECT_EQ(config.defaultActorPose.x, c.x);
		EXPECT_EQ(config.defaultActorPose.y, c.y);
		EXPECT_EQ(config.defaultActorPose.facing, c.facing);
		EXPECT_EQ(config.walkablePaletteMaxRegion, c.walkLimit);
		EXPECT_EQ(config.actorBankTableEntry, c.bank);
		EXPECT_EQ(config.usesActorDepthTables, c.depthTables);
		EXPECT_EQ(config.usesActorDepthTest, c.depthTest);
		EXPECT_EQ(config.actorPathStepDeltaTable, c.steps);
		// Every segment shares these values: chapter 0xFF, no inventory action tables, music M09,
		// sound S0D, five required chunks and arena chunks up to 39.
		EXPECT_EQ(config.chapterIndex, 0xFF);
		EXPECT_FALSE(config.loadsInventoryActionTables);
		EXPECT_EQ(config.musicArchiveName, "RESOURCE.M09");
		EXPECT_EQ(config.soundArchiveName, "RESOURCE.S0D");
		EXPECT_EQ(config.resourceLayout.requiredChunkCount, 5u);
		EXPECT_EQ(config.resourceLayout.lastArenaChunk, 39u);
	}
}

class MontageRoomTest : public DemoEndingTest {
protected:
	// The load uses EXPECT_TRUE rather than ASSERT, so a failed load is reported and the scene is
	// still returned to the caller.
	std::unique_ptr<DemoMontageScene> loadSegment(uint16 segment, const std::map<uint32, Bytes> &extra = {}) {
		installMontageRoom(*folder, segment, extra);
		auto scene = std::make_unique<DemoMontageScene>(engine.get(), segment);
		EXPECT_TRUE(scene->load());
		scene->initializeDefaultPreviewState();
		return scene;
	}
	/** Whether every presented pixel is colour 0, the curtain's colour. */
	bool windowIsCurtain() const {
		// Unlike screenIsBlack, this checks indices only. Every presented byte must be 0, whatever
		// colour the palette gives it.
		const byte *p = (const byte *)system->getPresentedFrame().getPixels();
		return std::all_of(p, p + 640 * 480, [](byte b) { return b == 0; });
	}
	static byte compositeAt(DemoMontageScene &scene, int x, int y) {
		// The scene framebuffer has rows 1024 bytes wide, which is wider than the 640-pixel
		// window.
		return scene.framebufferPixels(scene.surfaces().sceneFramebuffer)[y * 1024 + x];
	}
};

TEST_F(MontageRoomTest, CurtainOpensFromBlackAndSpaceEndsTheWholeMontage) {
	installMontageRoom(*folder, 3090);
	DemoMontageScene opened(engine.get(), 3090);
	ASSERT_TRUE(opened.load());
	opened.initializeDefaultPreviewState();
	opened.drawPlayableComposite();
	const uint32 before = frames();
	// The opening curtain takes 13 frames in 260 ms, 20 ms a frame, and leaves the room visible.
	opened.curtain(true);
	EXPECT_EQ(13u, frames() - before);
	EXPECT_EQ(260u, millis());
	EXPECT_FALSE(windowIsCurtain());

	// The +100 is relative to the clock, so SPACE arrives at 360 ms, during the second scene's
	// play.
	script("+100 key SPACE");
	DemoMontageScene skipped(engine.get(), 3090);
	ASSERT_TRUE(skipped.play());
	EXPECT_TRUE(skipped.skipRequested());
	// No closing curtain: the last frame still shows the room.
	EXPECT_FALSE(windowIsCurtain());
	EXPECT_LT(millis(), 260u + 100u + 300u);
}

TEST_F(MontageRoomTest, IdleEffectsOfTheSegments) {
	// Segment 3100 rotates colours 144..159 upward every 300 ms.
	auto room = loadSegment(3100);
	room->setup();
	Common::Array<byte> &palette = room->surfaces().workingPalette;
	for (uint32 c = 144; c <= 159; c++)
		palette[c * 3] = (byte)c;
	// Thirty 100-ms advances make 3000 ms, ten 300-ms rotations. Each entry of 144 to 159 then
	// holds the red value from ten places below it, wrapped within 16: entry 153 gets 159, and
	// entry 154 gets 144.
	for (int i = 0; i < 30; i++)
		room->advanceCustomGameplayLoop(100);
	EXPECT_EQ(150, palette[144 * 3]); // ten places: 150 + 10 wraps to 144
	EXPECT_EQ(159, palette[153 * 3]);
	EXPECT_EQ(144, palette[154 * 3]);

	// Segment 1080's layer-0 loop runs frames 9..18 and back to 9, 75 ms a step.
	room.reset();
	room = loadSegment(1080);
	room->setup();
	EXPECT_TRUE(room->loopActive());
	std::vector<uint8> seen;
	for (int i = 0; i < 11; i++) {
		room->advanceCustomGameplayLoop(75);
		seen.push_back(room->layerStack().activeLayer(0)->sprite.frame);
	}
	// The layer starts on frame 9, so eleven 75-ms steps show 10 to 18, wrap back to 9, then 10.
	EXPECT_EQ((std::vector<uint8>{10, 11, 12, 13, 14, 15, 16, 17, 18, 9, 10}), seen);

	// A fire palette dims by _fireDim without wrapping below 0.
	room.reset();
	room = loadSegment(4070);
	room->setup();
	ASSERT_FALSE(room->basePalette().empty());
	// The loop advances until the fire dim reaches 2, allowing at most 50 steps of 100 ms.
	for (int i = 0; i < 50 && room->fireDim() != 2; i++)
		room->advanceCustomGameplayLoop(100);
	ASSERT_EQ(2, room->fireDim());
	const Common::Array<byte> base = room->basePalette();
	room->drawPlayableComposite();
	const Common::Array<byte> &lit = room->surfaces().workingPalette;
	// Sampled bytes in entries 0 to 159 and 208 to 232 drop by 2 but not below 0. Bytes of entries
	// 160, 207, 233 and 255 keep their base values.
	for (uint32 i : {0u, 1u, 2u, 100u, 479u, 624u, 698u})
		EXPECT_EQ(base[i] > 2 ? base[i] - 2 : 0, lit[i]) << i;
	for (uint32 i : {480u, 623u, 699u, 767u})
		EXPECT_EQ(base[i], lit[i]) << i;
}

// --- The maze --------------------------------------------------------------------------------

TEST(DemoMazeLight, StepsFromTheMaskAndTheDepth) {
	struct Case {
		uint8 mask;
		bool behind;
		uint8 steps;
	};
	// Behind the actor, a mask of 0 to 3 gives that many steps. In front, it gives 4. Mask 208
	// gives 4 either way, and masks 4 and 255 give 0 either way.
	const Case cases[] = {{0, true, 0},   {0, false, 4},   {1, true, 1},  {3, true, 3},   {2, false, 4},
	                      {208, true, 4}, {208, false, 4}, {4, true, 0},  {4, false, 0},  {255, false, 0}};
	for (const Case &c : cases)
		EXPECT_EQ(c.steps, mazeLightSteps(c.mask, c.behind)) << (int)c.mask << " " << c.behind;
}

TEST(DemoMazeLight, FrameRecordsNarrowTheirLastFourWords) {
	ActorSpriteBank bank;
	bank.descriptors.resize(2);
	Bytes records;
	// Seven 32-bit words make one 28-byte record. The hotX word 0x1FFF7 keeps only its low 16
	// bits, 0xFFF7, read as −9. The hotY and extra words likewise give 3 and 9.
	for (uint32 v : {100u, 5u, 6u, 0x1FFF7u, 0x20003u, 0x30009u, 0x4000Au})
		putUint32LE(records, v);
	records.push_back(1); // not a whole record
	// The 29 bytes hold one whole record and a stray byte, so one record is read and descriptor 1
	// stays zeroed.
	EXPECT_EQ(1u, readMazeActorFrameRecords(records.data(), (uint32)records.size(), bank));
	EXPECT_EQ(100u, bank.descriptors[0].streamOffset);
	EXPECT_EQ(6u, bank.descriptors[0].shadowRunCount);
	EXPECT_EQ(-9, bank.descriptors[0].hotX);
	EXPECT_EQ(3, bank.descriptors[0].hotY);
	EXPECT_EQ(9, bank.descriptors[0].extraValue1);
	EXPECT_EQ(0u, bank.descriptors[1].streamOffset);
	// A null buffer reads no records whatever size is passed.
	EXPECT_EQ(0u, readMazeActorFrameRecords(nullptr, 100, bank));
}

TEST_F(MontageRoomTest, MazeDarkensLightsTheSquareAndSwitchesDepth) {
	// The light mask: value 1 everywhere, 0 in its top row.
	Bytes mask = filled(149 * 149, 1);
	for (int i = 0; i < 149; i++)
		mask[i] = 0;
	auto room = loadSegment(2060, {{17, mask}});
	EXPECT_EQ(6, room->paletteRegionAt(338, 483));
	EXPECT_EQ(7, room->paletteRegionAt(339, 483));

	// Before the set-up the background hook draws nothing.
	room->surfaces().copyBaseFramebufferToSceneFramebuffer();
	room->drawMazeLitSquare(200, 300);
	EXPECT_EQ(RoomFixtures::kPictureColour, compositeAt(*room, 200, 300));

	Common::Array<byte> &remap = room->surfaces().presentationRemapTable;
	for (uint32 i = 0; i < 256; i++)
		remap[i] = (byte)(i + 1);
	// The remap adds 1 to each index, so the darkened base picture shows kPictureColour + 3, and a
	// light step here also shows as +1 on the index.
	room->setupMaze();
	ASSERT_EQ(1024u * 480u, room->litPicture().size());
	EXPECT_EQ(RoomFixtures::kPictureColour, room->litPicture()[0]);
	const byte dark = RoomFixtures::kPictureColour + 3;
	EXPECT_EQ(dark, room->framebufferPixels(room->surfaces().baseFramebuffer)[0]);
	EXPECT_EQ(8, room->pathController().stepDeltas()[12]);

	// With the actor at x 30 the square starts at column 0 and is 105 columns wide.
	room->surfaces().copyBaseFramebufferToSceneFramebuffer();
	// The 149-wide square is centred with half-width 74. From x 30 it would span columns −44 to
	// 104, so it clips to 0 to 104, which is 105 columns. Row 225 lies just above its rows 226 to
	// 374.
	room->drawMazeLitSquare(30, 300);
	EXPECT_EQ(RoomFixtures::kPictureColour, compositeAt(*room, 0, 300));
	EXPECT_EQ(RoomFixtures::kPictureColour, compositeAt(*room, 104, 300));
	EXPECT_EQ(dark, compositeAt(*room, 105, 300));
	EXPECT_EQ(dark, compositeAt(*room, 30, 300 - 75));

	// Depth region 1 goes behind or in front of the actor by its floor region.
	Common::Array<uint16> &working = room->surfaces().workingDepthThresholds;
	Common::Array<uint16> &base = room->surfaces().baseDepthThresholds;
	// Only base[1] is set, so the region-8 case shows the base threshold 123 being copied back
	// into the working table.
	base[1] = 123;
	struct Case {
		uint8 region;
		int x, y;
		uint16 threshold;
	};
	// Each case switches region 1 to 0 (behind), 65535 (in front) or the base value, from the
	// floor region and the actor's position. Region 2 splits at y 90, with y 89 getting 65535.
	const Case cases[] = {{1, 0, 0, 0},       {2, 0, 90, 0},     {2, 0, 89, 65535}, {4, 218, 0, 0},
	                      {5, 625, 0, 65535}, {7, 0, 391, 0},    {8, 0, 0, 123}};
	for (const Case &c : cases) {
		room->switchMazeDepthRegion(c.x, c.y, c.region);
		EXPECT_EQ(c.threshold, working[1]) << (int)c.region;
	}

	// The light: scenery in front of the actor gets 4 steps, behind it the mask's.
	room->surfaces().copyBaseFramebufferToSceneFramebuffer();
	room->drawMazeLitSquare(300, 300);
	room->drawMazeLight(300, 300);
	const byte lit = RoomFixtures::kPictureColour, darkest = lit + 4;
	// Whether the scenery at (300, 300) is behind the actor depends on data the test does not fix.
	// The expectations are therefore computed both ways: one step or 0 behind, as the mask gives,
	// and 4 in front.
	const byte depthRegion = room->surfaces().depthLayerTable[room->savedFramebufferPixelAt(300 * 1024 + 300)];
	const bool behind = depthRegion < working.size() && working[depthRegion] < 300;
	EXPECT_EQ(behind ? lit + 1 : darkest, compositeAt(*room, 300, 300));
	EXPECT_EQ(behind ? lit : darkest, compositeAt(*room, 300, 300 - 74));
}

} // namespace

namespace {

TEST_F(MontageRoomTest, EverySegmentPlaysToItsClosingCurtain) {
	for (uint16 segment : kDemoMontageSegments) {
		SCOPED_TRACE(segment);
		// Segment 6073 shows its room in the palette of chunk 14.
		installMontageRoom(*folder, segment, {{14, filled(768, 30)}});
		DemoMontageScene scene(engine.get(), segment);
		const uint32 start = millis();
		ASSERT_TRUE(scene.play());
		EXPECT_FALSE(scene.skipRequested());
		// A segment that plays through shows both curtains, at least 2 × 260 ms, and ends on an
		// all-zero window.
		EXPECT_GE(millis() - start, 2 * 260u);
		EXPECT_TRUE(windowIsCurtain());
		EXPECT_EQ(-1, scene.speechLayer());
		// Segment 2080's clip stops on frame 19, and segment 1080's frame loop is no longer active
		// at the end.
		if (segment == 2080) {
			EXPECT_EQ(19, scene.clipFrame());
		}
		if (segment == 1080) {
			EXPECT_FALSE(scene.loopActive());
		}
	}
}

} // namespace
