// The current owner's inventory in a room, and the stills and tape recording
// of RESOURCE.I04 shown full screen over it.

#include "backend/headless/script.h"
#include "support/case_names.h"
#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"
#include "text_fixtures.h"

#include "rooms/inventory_media.h"
#include "rooms/playable_scene.h"
#include "velmora.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora;
using VelmoraFixtures::Bytes;

const uint8 kStillColour = 61;
const uint8 kReelColour = 100;

/** A strip sprite of `frames` one-pixel frames: frame f at (f, 0) in colour kReelColour + f. */
Bytes reelStrip(uint32 frames) {
	Bytes table, runs;
	for (uint32 f = 0; f < frames; ++f) {
		VelmoraFixtures::putUint32LE(table, (uint32)runs.size());
		VelmoraFixtures::putUint16LE(table, (uint16)f);
		VelmoraFixtures::putUint16LE(table, 1);
		VelmoraFixtures::putUint16LE(table, 0);
		VelmoraFixtures::putUint16LE(table, 0);
		VelmoraFixtures::putUint16LE(table, 1);
		VelmoraFixtures::putUint32LE(runs, f);
		VelmoraFixtures::putUint8(runs, 1);
		VelmoraFixtures::putUint8(runs, (uint8)(kReelColour + f));
	}
	// The runs are appended after the whole table, and the offsets computed above are relative to
	// where the runs begin.
	VelmoraFixtures::putBytes(table, runs);
	return table;
}

/** A block list of one run of three pixels of colour 7 at (20, 30). */
Bytes recorderAtRest() {
	// The fields are a run count of 1, x 20, y 30 and a length of 3, so the pixels cover x 20 to
	// 22 on row 30. TheTapeTurnsItsReels reads the middle one, picture[30 * 1024 + 21].
	Bytes out;
	VelmoraFixtures::putUint16LE(out, 1);
	VelmoraFixtures::putUint16LE(out, 20);
	VelmoraFixtures::putUint16LE(out, 30);
	VelmoraFixtures::putUint16LE(out, 3);
	VelmoraFixtures::putBytes(out, Bytes(3, 7));
	return out;
}

Bytes mediaArchive() {
	VelmoraFixtures::ChunkArchiveBuilder archive;
	// Chunk 8 is a palette, 9 the recorder at rest and 10 a ten-frame reel. Chunks 11 to 14 are
	// palettes and full pictures for the stills. Chunk 13 is one byte short of a 768-byte palette.
	archive.chunk(8, Bytes(768, 20))
	    .chunk(9, recorderAtRest())
	    .chunk(10, reelStrip(10))
	    .chunk(11, Bytes(768, 40))
	    .chunk(12, Bytes(1024 * 480, kStillColour))
	    .chunk(13, Bytes(767, 40))
	    .chunk(14, Bytes(1024 * 480, kStillColour));
	return archive.build();
}

RoomFixtures::RoomFiles tapeRoomFiles() {
	RoomFixtures::RoomFiles files = RoomFixtures::standardRoom();
	TextFixtures::StageTextFileBuilder text;
	const uint32 block = TextFixtures::StageTextFileBuilder::kSecondStaticBlock;
	// Adds two cues to the second static block on top of the standard room's text, giving the tape
	// recording its timed subtitle records.
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, block, std::vector<std::string>(10, ""), {"First", "Second"})
	    .staticCue(block, 231, 0, TextFixtures::Cue{1, 1, 0})
	    .staticCue(block, 81, 1, TextFixtures::Cue{1, 2, 0})
	    .stage(RoomFixtures::kStage, {}, {" nothing"}, {"Hello"});
	files.resource003 = text.build();
	return files;
}

Common::Event event(Common::EventType type, Common::KeyCode code = Common::KEYCODE_INVALID,
                           bool repeat = false) {
	Common::Event e;
	e.type = type;
	e.kbd.keycode = code;
	e.kbdRepeat = repeat;
	return e;
}
class InventoryMediaTest : public
 VelmoraTest::HostFixture {
protected:
	PlayableScene &loadRoom(bool withMedia = true) {
		// RESOURCE.I04 is written or removed before the engine is made, so each call sees only the
		// archive its case asks for.
		RoomFixtures::installRoom(folder, tapeRoomFiles());
		if (withMedia)
			folder.write("RESOURCE.I04", mediaArchive());
		else
			folder.remove("RESOURCE.I04");
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = RoomFixtures::kRoom;
		room = std::make_unique<PlayableScene>(engine.get(), RoomFixtures::roomConfig());
		EXPECT_TRUE(room->load());
		room->initializePreviewState();
		room->drawPlayableComposite();
		// Viewport 200 and the palette copy below are the reference values that expectRoomRestored
		// compares after a showing.
		room->setViewportX(200);
		palette.assign(room->surfaces().workingPalette.begin(), room->surfaces().workingPalette.end());
		return *room;
	}
	void script(std::initializer_list<std::pair<uint32, Common::Event>> events) {
		InputScript input;
		for (const auto &e : events)
			input.add(system->getMillis() + e.first, e.second);
		system->setInputScript(input);
	}
	// After a showing, whether it succeeded or failed, the viewport, a framebuffer pixel and the
	// working palette must match what loadRoom left. Neither a skip nor a step advance may stay
	// requested.
	void expectRoomRestored() {
		EXPECT_EQ(room->viewportX(), 200);
		EXPECT_EQ(*(const uint8 *)room->surfaces().sceneFramebuffer.getBasePtr(5, 5), RoomFixtures::kPictureColour);
		EXPECT_EQ(std::vector<uint8>(room->surfaces().workingPalette.begin(), room->surfaces().workingPalette.end()),
		          palette);
		EXPECT_FALSE(room->skipRequested());
		EXPECT_FALSE(room->stepAdvanceRequested());
	}

	VelmoraFixtures::GameFolder folder;
	std::unique_ptr<PlayableScene> room;
	std::vector<uint8> palette;
	TestSupport::WarningCapture warnings;
};

TEST_F(InventoryMediaTest, TheCurrentOwnersItems) {
	PlayableScene &r = loadRoom();
	GameplayState &state = engine->gameplayState();
	state.inventoryOwner = kOwnerRaz;
	r.addInventoryItem(12);
	EXPECT_TRUE(r.hasInventoryItem(12));
	EXPECT_TRUE(state.holdsInventoryItem(kOwnerRaz, 12));
	EXPECT_FALSE(state.holdsInventoryItem(kOwnerVuv, 12));
	r.removeInventoryItem(12);
	EXPECT_FALSE(r.hasInventoryItem(12));
	// Item 12 was removed, and ids 0 and 121 report as not held.
	EXPECT_FALSE(r.hasInventoryItem(0));
	EXPECT_FALSE(r.hasInventoryItem(121));

	// With owner 2, the added item shows up in neither character's holdings nor through
	// hasInventoryItem.
	state.inventoryOwner = 2;
	r.addInventoryItem(5);
	EXPECT_FALSE(state.holdsInventoryItem(kOwnerVuv, 5));
	EXPECT_FALSE(state.holdsInventoryItem(kOwnerRaz, 5));
	EXPECT_FALSE(r.hasInventoryItem(5));
}

struct DismissCase {
	const char *name;
	Common::Event event;
};

class StillDismissTest : public InventoryMediaTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(StillDismissTest, EndsTheShowing) {
	PlayableScene &r = loadRoom();
	// The dismissing event comes at 300 ms, so the showing must end between 300 and 400 ms after
	// it began.
	script({{300, GetParam().event}});
	const uint32 start = system->getMillis();
	EXPECT_TRUE(r.showInventoryMedia(0));
	EXPECT_GE(system->getMillis() - start, 300u);
	EXPECT_LT(system->getMillis() - start, 400u);
	EXPECT_FALSE(engine->shouldQuit());
	expectRoomRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Stills, StillDismissTest,
    ::testing::Values(DismissCase{"Escape", event(Common::EVENT_KEYDOWN, Common::KEYCODE_ESCAPE)},
                      DismissCase{"Return", event(Common::EVENT_KEYDOWN, Common::KEYCODE_RETURN)},
                      DismissCase{"KeypadEnter",
                                  event(Common::EVENT_KEYDOWN, Common::KEYCODE_KP_ENTER)},
                      DismissCase{"Space", event(Common::EVENT_KEYDOWN, Common::KEYCODE_SPACE)},
                      DismissCase{"LeftButton", event(Common::EVENT_LBUTTONDOWN)},
                      DismissCase{"RightButton", event(Common::EVENT_RBUTTONDOWN)}),
    TestSupport::CaseName());

TEST_F(InventoryMediaTest, AStillIsShownOverTheRoom) {
	PlayableScene &r = loadRoom();
	// A repeated Return at 100 ms does not dismiss the still; only the quit at 200 ms ends it.
	script({{100, event(Common::EVENT_KEYDOWN, Common::KEYCODE_RETURN, true)}, {200, event(Common::EVENT_QUIT)}});
	EXPECT_TRUE(r.showInventoryMedia(0));
	EXPECT_TRUE(engine->shouldQuit()) << "a held Return did not end it; the quit did";
	// After the showing the room picture is presented again at (5, 5).
	EXPECT_EQ(system->getPresentedFrame().getPixel(5, 5), RoomFixtures::kPictureColour);
	expectRoomRestored();
}

TEST_F(InventoryMediaTest, StillsThatCannotBeLoaded) {
	struct Case {
		const char *name;
		bool archive;
		InventoryMediaId id;
		const char *warning;
	};
	// The cases show the chunk order of the stills. Id 0 opens chunk 11 first, id 1 rejects the
	// 767-byte chunk 13, id 2 fails on the absent chunk 15, and id 5 fails with no warning at all.
	for (const Case &c : {Case{"beyond the stills", true, 5, nullptr},
	                      Case{"short palette", true, 1, "RESOURCE.I04 chunk 13 has unexpected size 767"},
	                      Case{"missing chunks", true, 2, "Failed to open RESOURCE.I04 chunk 15"},
	                      Case{"no archive", false, 0, "Failed to open RESOURCE.I04 chunk 11"}}) {
		SCOPED_TRACE(c.name);
		PlayableScene &r = loadRoom(c.archive);
		// The quit at 5000 ms bounds a showing that wrongly starts, so the test cannot hang.
		script({{5000, event(Common::EVENT_QUIT)}}); // ends a showing that should not have begun
		warnings.clear();
		const uint32 frames = system->getFrameCount();
		EXPECT_FALSE(r.showInventoryMedia(c.id));
		// An unchanged frame count shows that no frame was presented before the failure.
		EXPECT_EQ(system->getFrameCount(), frames);
		if (c.warning) {
			EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
		} else {
			EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
		}
		EXPECT_FALSE(engine->shouldQuit());
		expectRoomRestored();
	}
}

TEST_F(InventoryMediaTest, TheTapeTurnsItsReels) {
	loadRoom();
	InventoryMediaPlayer media;
	// After loading, the recorder picture holds the at-rest block from chunk 9.
	ASSERT_TRUE(media.loadZivTape());
	EXPECT_EQ(*media.picture[30 * 1024 + 21], 7) << "the recorder at rest";
	media.drawZivTapeFrame(3);
	EXPECT_EQ(*media.picture[3], kReelColour + 3);
	media.drawZivTapeFrame(10);
	// Frame 10 lies beyond the strip's ten frames (0 to 9), so picture[10] stays 0.
	EXPECT_EQ(*media.picture[10], 0) << "no eleventh frame";
}

TEST_F(InventoryMediaTest, TheTapeRecording) {
	struct Case {
		const char *name;
		Common::KeyCode key;
		uint32 minMs;
		uint32 maxMs;
	};
	// Three subtitle records of one line each, 1,200 ms apiece; the other lines have no cue.
	for (const Case &c : {Case{"unattended", Common::KEYCODE_INVALID, 3600, 3700},
	                      Case{"space skips a record", Common::KEYCODE_SPACE, 2900, 3000},
	                      Case{"escape ends it", Common::KEYCODE_ESCAPE, 500, 600}}) {
		SCOPED_TRACE(c.name);
		PlayableScene &r = loadRoom();
		if (c.key != Common::KEYCODE_INVALID)
			script({{500, event(Common::EVENT_KEYDOWN, c.key)}});
		const uint32 start = system->getMillis();
		EXPECT_TRUE(r.playZivTapeRecording());
		const uint32 took = system->getMillis() - start;
		EXPECT_GE(took, c.minMs);
		EXPECT_LT(took, c.maxMs);
		// The subtitle overlay must be hidden once the recording returns.
		EXPECT_FALSE(r.speech().primaryOverlay.visible);
		expectRoomRestored();
	}
}

} // namespace
