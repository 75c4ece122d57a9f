// Room 5120: the transformation's ticks and its end, the transformed room's
// hotspots, regions and patches, the drink's colour, the tongs and the pour
// (nothing given after a loaded game), the projector, the drink mixing's way
// in, the arrivals and the walk targets.

#include "chapter5_fixture.h"

#include "common/config-manager.h"

#include "chapter5/scene5120.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Floor = LeavingRoom<Scene5120>;

// Room 5120's own flags; the same numbers can mean other things in other rooms.
const uint16 kFlagTransformed = 366;
const uint16 kFlagProjector = 369;
const uint16 kFlagArrival = 370;
const uint16 kFlagTongs = 371;
const uint16 kFlagDrink = 372;

// Mask colours the tests give items and regions.
const uint8 kColourItem7 = 40, kColourItem11 = 41, kColourItem13 = 42, kColourItem14 = 43, kColourItem16 = 44;
// Mask colour whose region entry the tests read back.
const uint8 kColourRegion7 = 50;

class Scene5120Test : public Chapter5RoomTest {
protected:
	// Mask bytes 0..255 map colours to regions and bytes 256..511 to items, so mask[256 + 40] = 7
	// puts item 7 on colour 40; restored_content is set only while the room starts, then reset so
	// later tests don't inherit it.
	VelmoraEngine &start(uint16 roomState = 5121, uint8 transformed = 0, bool restored = false) {
		RoomFixtures::RoomFiles files = roomFiles(5120);
		Bytes &mask = files.chunks[3];
		const std::pair<uint8, uint8> items[] = {{kColourItem7, 7},   {kColourItem11, 11}, {kColourItem13, 13},
		                                         {kColourItem14, 14}, {kColourItem16, 16}};
		for (const auto &item : items)
			mask[256 + item.first] = item.second;
		mask[kColourRegion7] = 7;
		ConfMan.setBool("restored_content", restored);
		VelmoraEngine &e = startChapter5Room(5120, roomState, files);
		ConfMan.setBool("restored_content", false);
		flag(kFlagTransformed) = transformed;
		return e;
	}
	// Reads the working mask, which the room rewrites from the story flags on load.
	static uint8 itemOfColour(Scene5120 &room, uint8 colour) {
		return room.surfaces().workingPaletteMask[256 + colour];
	}
	static uint8 paletteEntry(Scene5120 &room, uint32 entry, uint32 component) {
		return room.surfaces().workingPalette[entry * 3 + component];
	}
};

TEST_F(Scene5120Test, TransformationTicksStepSeveralFramesAndHoldTheSecondPhaseForANewTick) {
	VelmoraEngine &e = start();
	Scene5120 room(&e);
	loadForActions(room);
	room.beginRoomTransformation();
	struct Step {
		uint32 ms;
		uint8 figure, overlay;
		bool secondPhase;
		int delta;
	};
	// Twelve 75 ms steps take the figure to 17 in one call; the next call takes three more and
	// starts the second phase at 18, leaving 50 ms unused; after that the figure, overlay and
	// palette delta move together, and the table's numbers fit one step per 60 ms: 960 ms is 16
	// steps, overlay 3 + 16 = 19, while the figure stops at 30.
	const Step steps[] = {
	    {12 * 75, 17, 0, false, 0},  // twelve steps in one tick
	    {3 * 75 + 50, 20, 0, true, 0}, // the step to 18 begins the second phase, which waits for the next tick
	    {60, 21, 1, true, -1},       // then overlay and palette step too
	    {120, 23, 3, true, -3},      // the palette stops at -3
	    {60 * 16, 30, 19, true, -3}, // the figure held at 30 once there
	};
	for (const Step &s : steps) {
		room.advanceTransformedRoomLayers(s.ms);
		EXPECT_EQ(s.figure, room.layerFrame(Scene5120::kFigureLayer)) << s.ms;
		EXPECT_EQ(s.overlay, room.layerFrame(Scene5120::kOverlayLayer)) << s.ms;
		EXPECT_EQ(s.secondPhase, room.transformationSecondPhase()) << s.ms;
		EXPECT_EQ(s.delta, room.transformationPaletteDelta()) << s.ms;
	}
	// At the end the stage flag is 2 and the flicker, ping-pong and random layers are shown.
	EXPECT_EQ(2, flag(kFlagTransformed));
	EXPECT_TRUE(room.transformationComplete());
	for (uint32 layer : {Scene5120::kFlickerLayer, Scene5120::kPingPongLayer, Scene5120::kRandomLayer})
		EXPECT_TRUE(room.layerVisible(layer)) << layer;
}

TEST_F(Scene5120Test, PaletteDimmingSparesTheActorAndPanelColours) {
	VelmoraEngine &e = start();
	Scene5120 room(&e);
	loadForActions(room);
	Common::Array<byte> &source = room.surfaces().loadedPalette;
	for (uint32 i = 0; i < source.size(); i++)
		source[i] = (byte)(i % 3 == 0 ? 1 : 40);
	const Common::Array<byte> before = room.surfaces().workingPalette;
	room.applyTransformationPaletteDelta(-3);
	// Entries 0..175 and 208..232 are dimmed, while 176..207 and 233..255 keep their working
	// values; a delta of 0 brings green back to 40 from the loaded palette.
	for (uint32 entry : {0, 175, 208, 232}) {
		EXPECT_EQ(0, paletteEntry(room, entry, 0)) << entry; // floored at 0
		EXPECT_EQ(37, paletteEntry(room, entry, 1)) << entry;
	}
	for (uint32 entry : {176, 207, 233, 255})
		EXPECT_EQ(before[entry * 3 + 1], paletteEntry(room, entry, 1)) << entry;
	room.applyTransformationPaletteDelta(0);
	EXPECT_EQ(40, paletteEntry(room, 0, 1));
}

TEST_F(Scene5120Test, TheTransformationRunsToItsEndOrIsUndone) {
	for (bool cut : {false, true}) {
		SCOPED_TRACE(cut ? "cut short" : "whole");
		VelmoraEngine &e = start();
		Floor room(&e);
		loadForActions(room);
		if (cut)
			room.leaveAtMillis = millis() + 500;
		// Whole, the sequence returns true with stage 2, delta -3 and figure 30; cut 500 ms in, it
		// returns false and resets all three to 0.
		EXPECT_EQ(!cut, room.runRoomTransformationSequence());
		EXPECT_FALSE(room.transformationRunning());
		EXPECT_EQ(cut ? 0 : 2, flag(kFlagTransformed));
		EXPECT_EQ(cut ? 0 : -3, room.transformationPaletteDelta());
		EXPECT_EQ(cut ? 0 : 30, room.layerFrame(Scene5120::kFigureLayer));
	}
}

TEST_F(Scene5120Test, TheTransformedRoomAnimatesOnItsOwn) {
	for (uint8 stage : {0, 2, 4}) {
		SCOPED_TRACE(stage);
		VelmoraEngine &e = start(5121, stage);
		Scene5120 room(&e);
		loadForActions(room);
		const int32 track = room.trackIndex(Scene5120::kPingPongLayer);
		ASSERT_GE(track, 0);
		// The ping-pong track runs only from stage 2 on; the flicker starts at frame 4 and drops
		// to 3 after 60 ms only there, and then stays at 4 or below while the figure shows only 0
		// or 4.
		EXPECT_EQ(stage > 1, room.animationTracks().tracks()[track].enabled);
		EXPECT_EQ(4, room.layerFrame(Scene5120::kFlickerLayer));
		room.advanceTransformedRoomLayers(60);
		EXPECT_EQ(stage > 1 ? 3 : 4, room.layerFrame(Scene5120::kFlickerLayer));
		for (int i = 0; i < 200; i++) {
			room.advanceTransformedRoomLayers(60);
			const uint8 flicker = room.layerFrame(Scene5120::kFlickerLayer);
			const uint8 figure = room.layerFrame(Scene5120::kFigureLayer);
			ASSERT_LE(flicker, 4);
			ASSERT_TRUE(figure == 0 || figure == 4);
		}
	}
}

TEST_F(Scene5120Test, HotspotsRegionsAndTargetsFollowTheStory) {
	struct Case {
		const char *name;
		uint8 transformed, drink;
		bool tongs;
		uint8 item7, item11, item13, item14, item16, region7;
		int16 item10X;
	};
	// Holding the tongs hides item 13; a drink value of 2 or more shows item 7; from stage 2 on,
	// items 11 and 14 appear, colour 44 shows item 14 rather than 16, region 7 goes and item 10's
	// walk target moves from x 645 to 480.
	const Case cases[] = {
	    {"plain room", 0, 0, false, 0, 0, 13, 0, 0, 7, 645},
	    {"tongs held", 0, 0, true, 0, 0, 0, 0, 0, 7, 645},
	    {"mixed", 0, 1, false, 0, 0, 13, 0, 0, 7, 645},
	    {"right cocktail", 0, 2, false, 7, 0, 13, 0, 0, 7, 645},
	    {"poured", 0, 3, false, 7, 0, 13, 0, 0, 7, 645},
	    {"transformed", 2, 0, false, 0, 11, 13, 14, 14, 0, 480},
	    {"after the travel map", 3, 0, false, 0, 11, 13, 14, 14, 0, 480},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(5121, c.transformed);
		flag(kFlagDrink) = c.drink;
		if (c.tongs)
			state().addInventoryItem(0, 86);
		Scene5120 room(&e);
		loadForActions(room);
		// Holding item 86 before load is enough to set the tongs flag.
		EXPECT_EQ(c.tongs ? 1 : 0, flag(kFlagTongs));
		EXPECT_EQ(c.item7, itemOfColour(room, kColourItem7));
		EXPECT_EQ(c.item11, itemOfColour(room, kColourItem11));
		EXPECT_EQ(c.item13, itemOfColour(room, kColourItem13));
		EXPECT_EQ(c.item14, itemOfColour(room, kColourItem14));
		EXPECT_EQ(c.item16, itemOfColour(room, kColourItem16));
		EXPECT_EQ(c.region7, room.surfaces().regionTable[kColourRegion7]);
		EXPECT_EQ(c.item10X, room.hotspotTable().actionTarget(10).walkTo.x);
	}
	// A metadata chunk too short for item 10's facing byte is left as it is.
	VelmoraEngine &e = start(5121, 2);
	Scene5120 room(&e);
	loadForActions(room);
	Common::Array<byte> &metadata = room.resources().metadata;
	// The chunk ends at 13995 bytes, and byte 13857 must keep the 9 written into it.
	metadata.resize(13995);
	metadata[13857] = 9;
	room.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(9, metadata[13857]);
}

TEST_F(Scene5120Test, TheDrinkShowsItsColour) {
	struct Case {
		uint8 drink, r, g, b;
		uint8 red, green, blue;
	};
	// Drink 1 with an all-zero stored colour (flags 373..375) shows grey 57; drinks 2 and 3 show
	// (24, 48, 60); a stored colour such as (10, 20, 30) is used as it is.
	const Case cases[] = {
	    {1, 0, 0, 0, 57, 57, 57}, {2, 0, 0, 0, 24, 48, 60}, {3, 0, 0, 0, 24, 48, 60}, {1, 10, 20, 30, 10, 20, 30}};
	for (const Case &c : cases) {
		VelmoraEngine &e = start();
		flag(kFlagDrink) = c.drink;
		flag(373) = c.r;
		flag(374) = c.g;
		flag(375) = c.b;
		Scene5120 room(&e);
		loadForActions(room);
		EXPECT_EQ(c.red, paletteEntry(room, 160, 0)) << (int)c.drink;
		EXPECT_EQ(c.green, paletteEntry(room, 160, 1));
		EXPECT_EQ(c.blue, paletteEntry(room, 160, 2));
		// Index 480 is colour 160's red, since 160 × 3 = 480, so the loaded palette gets the
		// colour too.
		EXPECT_EQ(c.red, room.surfaces().loadedPalette[480]);
	}
}

TEST_F(Scene5120Test, TongsAndPourAreGivenOnlyWhenTheirClipEnds) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 holding;
		bool cut;
		uint8 gains;
		uint16 flagIndex;
		uint8 flagAfter;
	};
	// The tongs give item 86; the pour gives 11 for pillbox 13 or 12 for pillbox 15 and sets the
	// drink to 3; a cut clip or no pillbox gives nothing.
	const Case cases[] = {
	    {"tongs", 324, 0, false, 86, kFlagTongs, 1},
	    {"tongs cut short", 324, 0, true, 0, kFlagTongs, 0},
	    {"pour into pillbox 13", 331, 13, false, 11, kFlagDrink, 3},
	    {"pour into pillbox 15", 331, 15, false, 12, kFlagDrink, 3},
	    {"pour cut short", 331, 13, true, 0, kFlagDrink, 0},
	    {"pour without a pillbox", 331, 0, false, 0, kFlagDrink, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		if (c.holding)
			state().addInventoryItem(0, c.holding);
		Floor room(&e);
		loadForActions(room);
		if (c.cut)
			room.leaveAtMillis = millis() + 200;
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		for (uint8 item : {11, 12, 86})
			EXPECT_EQ(item == c.gains, holds(item)) << (int)item;
		if (c.holding) {
			// The pillbox goes only when something was gained.
			EXPECT_EQ(c.gains == 0, holds(c.holding));
		}
		EXPECT_EQ(c.flagAfter, flag(c.flagIndex));
	}
	VelmoraEngine &e = start();
	state().addInventoryItem(0, 13);
	// With flag 14 set, the pour is refused and pillbox 13 is kept.
	flag(14) = 1;
	Scene5120 refused(&e);
	loadForActions(refused);
	refused.dispatchCustomSceneAction(331);
	EXPECT_TRUE(holds(13));
}

TEST_F(Scene5120Test, TheBarMixesOnlyWithTheRecipeAndUntilTheRightDrink) {
	struct Case {
		uint16 action;
		bool restored;
		uint8 allowed, drink;
		uint16 state;
	};
	// Action 310 reaches mixing (state 5130) only with flag 121 set and a drink value below 2;
	// action 329 also needs restored_content.
	const Case cases[] = {{310, false, 0, 0, 5121}, {310, false, 1, 0, 5130}, {310, false, 1, 1, 5130},
	                      {310, false, 1, 2, 5121}, {329, false, 1, 0, 5121}, {329, true, 1, 0, 5130}};
	for (const Case &c : cases) {
		VelmoraEngine &e = start(5121, 0, c.restored);
		flag(121) = c.allowed;
		flag(kFlagDrink) = c.drink;
		Scene5120 room(&e);
		loadForActions(room);
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.state, state().gameplayState) << c.action << " " << (int)c.allowed << (int)c.drink;
	}
}

TEST_F(Scene5120Test, TheProjectorNeedsLeaveAndTheReel) {
	struct Case {
		const char *name;
		uint8 allowed;
		bool reel;
		uint32 leaveAfter; ///< 0: never
		uint8 stage;
		bool reelAfter;
	};
	// Action 332 needs flag 369 and item 89; the whole film uses the reel and moves the stage to
	// 2, while leaving 1200 ms in keeps the reel at stage 0.
	const Case cases[] = {
	    {"not yet allowed", 0, true, 0, 0, true},
	    {"no reel", 1, false, 0, 0, false},
	    {"whole film", 1, true, 0, 2, false},
	    {"left while inserting", 1, true, 1200, 0, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		flag(kFlagProjector) = c.allowed;
		if (c.reel)
			state().addInventoryItem(0, 89);
		Floor room(&e);
		loadForActions(room);
		if (c.leaveAfter)
			room.leaveAtMillis = millis() + c.leaveAfter;
		EXPECT_TRUE(room.dispatchCustomSceneAction(332));
		EXPECT_EQ(c.stage, flag(kFlagTransformed));
		EXPECT_EQ(c.reelAfter, holds(89));
		EXPECT_FALSE(room.filmShowing());
		EXPECT_FALSE(room.layerVisible(Scene5120::kFilmLayer));
		// After the film the loop track runs and colour 44 shows item 14, as in the transformed
		// room.
		if (c.stage == 2) {
			EXPECT_TRUE(room.animationTracks().tracks()[room.trackIndex(Scene5120::kLoopLayer)].enabled);
			EXPECT_EQ(14, itemOfColour(room, kColourItem16));
		}
	}
}

TEST_F(Scene5120Test, ArrivalsByElevator) {
	struct Case {
		const char *name;
		uint8 arrival, stage, counter;
		bool quitInFade;
		uint8 arrivalAfter, stageAfter, counterAfter;
		int x, y;
	};
	// A first arrival sets the arrival flag at (295, 300); quitting 50 ms into the fade leaves it
	// at 0 at (142, 245) with the door hidden; stage 3 becomes 4 and flag 9 counts up by one,
	// stopping at 255, at (273, 334).
	const Case cases[] = {
	    {"first arrival", 0, 0, 0, false, 1, 0, 0, 295, 300},
	    {"quit during the fade", 0, 0, 0, true, 0, 0, 0, 142, 245},
	    {"after the travel map", 1, 3, 7, false, 1, 4, 8, 273, 334},
	    {"counter full", 1, 3, 255, false, 1, 4, 255, 273, 334},
	    {"later arrival", 1, 4, 0, false, 1, 4, 0, 295, 300},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(5120, c.stage);
		flag(kFlagArrival) = c.arrival;
		flag(9) = c.counter;
		Scene5120 room(&e);
		loadForActions(room);
		if (c.quitInFade)
			quitAfter(50);
		room.runCustomEntrySequence();
		EXPECT_EQ(c.arrivalAfter, flag(kFlagArrival));
		EXPECT_EQ(c.stageAfter, flag(kFlagTransformed));
		EXPECT_EQ(c.counterAfter, flag(9));
		EXPECT_EQ(c.x, room.activeActorX());
		EXPECT_EQ(c.y, room.activeActorY());
		EXPECT_EQ(!c.quitInFade, room.layerVisible(Scene5120::kDoorLayer));
	}
}

TEST_F(Scene5120Test, TheElevatorsWaysOut) {
	struct Case {
		uint16 action, state;
	};
	// 303 rides to 5111 and 304 to 5101; 302 stays in 5121 with the door on frame 17, while the
	// rides leave it at frame 0.
	for (const Case &c : {Case{303, 5111}, Case{304, 5101}, Case{302, 5121}}) {
		VelmoraEngine &e = start();
		Scene5120 room(&e);
		loadForActions(room);
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.state, state().gameplayState) << c.action;
		EXPECT_EQ(c.action == 302 ? 17 : 0, room.layerFrame(Scene5120::kDoorLayer));
	}
}

TEST_F(Scene5120Test, WalkTargetsStayLeftOfTheBar) {
	struct Case {
		uint8 stage;
		int x, y, toX, toY;
	};
	// x 900 is pulled to 689, or to 659 from stage 2 on; y below 200 (100, or -5) is raised to
	// 200, and y 300 becomes 301; each call returns true.
	const Case cases[] = {{0, 900, 100, 689, 200}, {2, 900, 100, 659, 200}, {0, 100, 300, 100, 301}, {0, 100, -5, 100, 200}};
	for (const Case &c : cases) {
		VelmoraEngine &e = start(5121, c.stage);
		Scene5120 room(&e);
		loadForActions(room);
		int x = c.x, y = c.y;
		EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x) << c.x;
		EXPECT_EQ(c.toY, y) << c.y;
	}
}

TEST_F(Scene5120Test, TheFigureTalksOnItsLayerAndTheFilmOnItsOwn) {
	VelmoraEngine &e = start(5121, 2);
	Scene5120 room(&e);
	loadForActions(room);
	// Speaker 0 drives the figure layer and speaker 1 the film layer, and each leaves the other's
	// frame alone.
	room.setPrimarySpeechAnimationFrame(0, 3);
	EXPECT_EQ(3, room.layerFrame(Scene5120::kFigureLayer));
	EXPECT_EQ(3, room.primarySpeechAnimationInitialFrame(0, 0));
	room.setPrimarySpeechAnimationFrame(1, 2);
	EXPECT_EQ(2, room.layerFrame(Scene5120::kFilmLayer));
	EXPECT_EQ(3, room.layerFrame(Scene5120::kFigureLayer));
	room.layerStack().activeLayer(Scene5120::kFigureLayer)->sprite.setFrame(20);
	// With the figure on frame 20, speaker 0 gets the passed 1 rather than the figure's frame, and
	// speaker 1 always gets the value passed.
	EXPECT_EQ(1, room.primarySpeechAnimationInitialFrame(0, 1));
	EXPECT_EQ(9, room.primarySpeechAnimationInitialFrame(1, 9));
}

} // namespace
