// The travel map: picking destinations and the story's detours, hover
// colours, a damaged map archive, and a room unlocking a destination.

#include "backend/headless/script.h"
#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"

#include "gameplay_state.h"
#include "rooms/playable_scene.h"
#include "scenes/travel_screen.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora;
using VelmoraFixtures::Bytes;

// Writes run-length entries of a value byte and a little-endian 16-bit count, splitting counts
// above 65535. For example, 102400 becomes 65535 and 36865.
void putRun(Bytes &out, uint8 value, uint32 count) {
	while (count) {
		const uint32 n = std::min<uint32>(count, 65535);
		out.push_back(value);
		VelmoraFixtures::putUint16LE(out, n);
		count -= n;
	}
}

/** Rows 0..99 of the map pick slot 2, rows 100..199 slot 3, the rest nothing. */
Bytes selectionMask(uint32 size = 3909) {
	Bytes out;
	putRun(out, 2, 100 * 1024);
	putRun(out, 3, 100 * 1024);
	putRun(out, 0xFF, 280 * 1024);
	out.resize(size, 0);
	return out;
}

Bytes mapArchive(uint32 maskSize = 3909) {
	VelmoraFixtures::ChunkArchiveBuilder archive;
	// Chunk 1 is the 1024x480 map picture in colour 2. Chunks 2..6 are 200x93 overlays in colour
	// 50 + index, each with a transparent first pixel.
	archive.chunk(0, Bytes(768, 10)).chunk(1, Bytes(1024 * 480, 2));
	for (uint32 o = 0; o < 5; ++o) {
		Bytes overlay(200 * 93, (uint8)(50 + o));
		overlay[0] = 0xFF; // transparent
		archive.chunk(2 + o, overlay);
	}
	archive.chunk(7, selectionMask(maskSize));
	return archive.build();
}

class TravelScreenTest : public VelmoraTest::HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		folder.write("RESOURCE.I04", mapArchive());
		makeEngine(VelmoraTest::fullGame());
		// Every slot starts empty so that each test sets only the slots it needs.
		for (uint32 slot = 0; slot < kTravelDestinationSlotCount; ++slot)
			state().travelDestinationSlots()[slot] = kNoTravelDestination;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// Event times are offsets from the current clock, queued for the headless backend to replay.
	void script(std::initializer_list<std::pair<uint32, Common::Event>> events) {
		InputScript input;
		for (const auto &e : events)
			input.add(system->getMillis() + e.first, e.second);
		system->setInputScript(input);
	}
	static Common::Event mouse(Common::EventType type, int x, int y) {
		Common::Event e;
		e.type = type;
		e.mouse = Common::Point((int16)x, (int16)y);
		return e;
	}
	static Common::Event escape() {
		Common::Event e;
		e.type = Common::EVENT_KEYDOWN;
		e.kbd.keycode = Common::KEYCODE_ESCAPE;
		return e;
	}

	VelmoraFixtures::GameFolder folder;
	TestSupport::WarningCapture warnings;
};

TEST_F(TravelScreenTest, PickingADestination) {
	struct Case {
		const char *name;
		uint8 destination;
		uint8 fromChapter;
		uint16 state;
	};
	// The first click, at y = 300, falls in the 0xFF rows and picks nothing; the click at y = 50
	// picks slot 2. The expected state depends on both the destination and the chapter the trip
	// starts from.
	for (const Case &c : {Case{"other chapter", 2, 1, 3000}, Case{"same chapter", 2, 3, 3010},
	                      Case{"last destination", 6, 2, 8000}}) {
		SCOPED_TRACE(c.name);
		state().travelDestinationSlots()[2] = c.destination;
		script({{30, mouse(Common::EVENT_LBUTTONDOWN, 10, 300)}, {60, mouse(Common::EVENT_LBUTTONDOWN, 10, 50)},
		        {90, escape()}});
		uint16 selected = 0xFFFF;
		TravelScreen screen(engine.get());
		EXPECT_TRUE(screen.runSelection(c.fromChapter, selected));
		EXPECT_EQ(selected, c.state);
		// The cursor is expected to be non-interactive once the selection ends.
		EXPECT_FALSE(engine->cursor().isInteractive());
	}
}

TEST_F(TravelScreenTest, TheStorysDetours) {
	struct Case {
		uint8 fromChapter;
		uint16 state;
		uint8 flag;
	};
	for (const Case &c : {Case{2, 9140, 3}, Case{4, 4010, 2}}) {
		// Flag 287 at 2 with destination 3 in slot 3 (clicked at y = 150) triggers a detour only
		// from chapter 2. That detour leads to 9140, sets the flag to 3 and queues 4000 as the
		// scene's next state.
		state().sceneFlags[287] = 2;
		state().scene9140NextState = 0;
		state().travelDestinationSlots()[3] = 3;
		script({{30, mouse(Common::EVENT_LBUTTONDOWN, 10, 150)}});
		uint16 selected = 0xFFFF;
		TravelScreen screen(engine.get());
		EXPECT_TRUE(screen.runSelection(c.fromChapter, selected));
		EXPECT_EQ(selected, c.state);
		EXPECT_EQ(state().sceneFlags[287], c.flag);
		EXPECT_EQ(state().scene9140NextState, c.state == 9140 ? 4000 : 0);
	}
}

TEST_F(TravelScreenTest, HoveringLightsOneDestinationAtATime) {
	state().travelDestinationSlots()[2] = 2;
	state().travelDestinationSlots()[3] = 4;
	script({{30, mouse(Common::EVENT_MOUSEMOVE, 10, 50)}, {60, mouse(Common::EVENT_MOUSEMOVE, 10, 150)},
	        {90, escape()}});
	uint16 selected = 0xFFFF;
	TravelScreen screen(engine.get());
	EXPECT_TRUE(screen.runSelection(1, selected));
	EXPECT_EQ(selected, 0xFFFF) << "nothing chosen";
	// Palette bytes are checked at colour index times 3; the expected values are the test's
	// numbers multiplied by 4.
	const byte *palette = system->getPresentedPalette();
	EXPECT_EQ(palette[214 * 3], 0) << "destination 2 grey again";
	EXPECT_EQ(palette[215 * 3], 5 * 4);
	EXPECT_EQ(palette[230 * 3], 50 * 4) << "destination 4 lit";
	EXPECT_EQ(palette[231 * 3 + 1], 7 * 4);
}

TEST_F(TravelScreenTest, UnlockedSlotsAreDrawnOnTheMap) {
	// Destination 6 in slot 4 draws overlay 4 at (362, 55). Slot 0 holds a destination, but the
	// map pixel beside it stays 2, since slots 0 and 1 draw no overlay.
	state().travelDestinationSlots()[4] = 6; // overlay 4 at (362, 55)
	state().travelDestinationSlots()[0] = 2; // slots 0 and 1 belong to the picture
	TravelScreen screen(engine.get());
	ASSERT_TRUE(screen.load(false));
	const IndexedSurfaceBuffer &map = screen.mapPicture();
	EXPECT_EQ(*map[55 * 1024 + 362], 2) << "transparent pixel";
	EXPECT_EQ(*map[55 * 1024 + 363], 54);
	// The overlay's last pixel sits 92 rows down and 199 columns across, so it is 200x93.
	EXPECT_EQ(*map[(55 + 92) * 1024 + 362 + 199], 54);
	EXPECT_EQ(*map[55 * 1024 + 95], 2);
}

TEST_F(TravelScreenTest, AShortSelectionMaskFailsTheSelection) {
	// One byte short of the 3909 bytes the map expects for chunk 7, so the selection fails and
	// warns.
	folder.write("RESOURCE.I04", mapArchive(3908));
	uint16 selected = 0xFFFF;
	TravelScreen screen(engine.get());
	EXPECT_FALSE(screen.runSelection(1, selected));
	EXPECT_TRUE(warnings.has("RESOURCE.I04 chunk 7 has unexpected size 3908, expected 3909")) << warnings.all();
}

TEST_F(TravelScreenTest, ARoomUnlocksADestination) {
	RoomFixtures::installRoom(folder, RoomFixtures::standardRoom());
	state().gameplayState = RoomFixtures::kRoom;
	PlayableScene room(engine.get(), RoomFixtures::roomConfig());
	ASSERT_TRUE(room.load());
	room.initializePreviewState();

	state().travelDestinationSlots()[0] = 1;
	uint32 start = system->getMillis();
	// Destination 1 already sits in slot 0, and 7 is refused; neither call uses any time.
	EXPECT_FALSE(room.unlockTravelDestination(1));
	EXPECT_FALSE(room.unlockTravelDestination(7));
	EXPECT_EQ(system->getMillis(), start);

	// A new destination goes into the first free slot from slot 2 and takes at least 5000 ms of
	// game time.
	EXPECT_TRUE(room.unlockTravelDestination(5));
	EXPECT_EQ(state().travelDestinationSlots()[2], 5);
	EXPECT_GE(system->getMillis() - start, 5000u);

	// These fill slots 3..6, so the next request finds slots 2..6 full and slot 7 is never used.
	for (uint8 d : {2, 3, 4, 6})
		EXPECT_TRUE(room.unlockTravelDestination(d));
	start = system->getMillis();
	EXPECT_FALSE(room.unlockTravelDestination(0)) << "slots 2..6 full";
	EXPECT_EQ(system->getMillis(), start);
	EXPECT_EQ(state().travelDestinationSlots()[7], kNoTravelDestination);
}

TEST_F(TravelScreenTest, ARoomSendsThePlayerToTheMap) {
	RoomFixtures::installRoom(folder, RoomFixtures::standardRoom());
	state().gameplayState = RoomFixtures::kRoom;
	PlayableScene room(engine.get(), RoomFixtures::roomConfig());
	ASSERT_TRUE(room.load());
	room.initializePreviewState();
	room.setActiveActorPose(321, 301, 4, 0);
	// Asking for the map from chapter 3 saves the actor's pose state and x, clears the saved-pose
	// flag, sets the gameplay state to 0xFFFF and ends the room's loop.
	room.requestTravelScreenSelection(3);
	EXPECT_EQ(state().gameplayState, 0xFFFF);
	EXPECT_EQ(state().sceneFlags[kFlagTripStartChapter], 3);
	EXPECT_EQ(state().savedActorPoseState, RoomFixtures::kRoom);
	EXPECT_EQ(state().savedActorX, 321);
	EXPECT_FALSE(state().hasSavedActorPose);
	EXPECT_TRUE(room.shouldExitGameplayLoop());
}

} // namespace
