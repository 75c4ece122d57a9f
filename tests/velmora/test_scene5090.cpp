// Room 5090: the darkened palette and its two turning bands, the water
// container, the cart's arrival and departure, floor and walk targets.

#include "chapter5_fixture.h"

#include "chapter5/scene5090.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5090>;

// Game flag read back to see whether the arrival ran to its end; a cut-short arrival or departure
// leaves it at 0.
const uint16 kFlagArrival = 360;

// Fixture for room 5090; start() puts a synthetic palette into the room files so the darkening and
// band rotation can be checked value by value.
class Scene5090Test : public Chapter5RoomTest {
protected:
	/** A palette whose colour c is (c % 64, 20, 30); the right floor (colour 11) is region 2, the left region 1. */
	VelmoraEngine &start() {
		RoomFixtures::RoomFiles files = roomFiles(5090);
		// The red of colour c is c % 64, green 20, blue 30, so every expected value can be worked
		// out: colour 20 loads as (20, 20, 30), and colour 175 has blue 30 before darkening.
		Bytes palette(768);
		for (uint32 c = 0; c < 256; c++) {
			palette[3 * c] = (byte)(c % 64);
			palette[3 * c + 1] = 20;
			palette[3 * c + 2] = 30;
		}
		files.chunks[1] = palette;
		return startChapter5Room(5090, 5090, files);
	}
	// Reads the working palette, the one the band animations rotate, not loadedPalette, which
	// keeps the darkened values.
	static byte red(Scene5090 &room, uint32 colour) { return room.surfaces().workingPalette[3 * colour]; }
};

// Colours below 176 lose 8 on each component, floored at 0: colour 175's blue goes from 30 to 22,
// while colour 176 keeps 30.
TEST_F(Scene5090Test, TheLowerColoursAreDarkened) {
	VelmoraEngine &e = start();
	Scene5090 room(&e);
	loadForActions(room);
	const Common::Array<byte> &loaded = room.surfaces().loadedPalette;
	EXPECT_EQ(0, loaded[3 * 5]);       // 5 - 8 stays at 0
	EXPECT_EQ(12, loaded[3 * 20]);     // 20 - 8
	EXPECT_EQ(12, loaded[3 * 20 + 1]); // 20 - 8
	EXPECT_EQ(22, loaded[3 * 175 + 2]);
	EXPECT_EQ(30, loaded[3 * 176 + 2]); // colours from 176 on keep their values
}

TEST_F(Scene5090Test, TheBandsTurn) {
	VelmoraEngine &e = start();
	Scene5090 room(&e);
	loadForActions(room);
	const byte before112 = red(room, 112), before127 = red(room, 127);
	// 200 ms alone makes no step; the further 250 ms brings the total to 450, and one step is
	// taken with 150 kept, so a step costs 450 - 150 = 300 ms.
	room.advancePaletteAnimations(200);
	EXPECT_EQ(before112, red(room, 112));
	room.advancePaletteAnimations(250); // 450 ms: one step, 150 kept
	EXPECT_EQ(150u, room.bandCycleElapsedMs());
	// After one step colour 112 shows what 127 held and 113 what 112 held, so the band 112..127
	// turns up by one and wraps around.
	EXPECT_EQ(before127, red(room, 112));
	EXPECT_EQ(before112, red(room, 113));

	const Common::Array<byte> &loaded = room.surfaces().loadedPalette;
	// The lagoon band 128..143 rotates by phase: working colour 128 + i shows loaded colour 128 +
	// (i + k) % 16 with k = phase - 128, so phase 130 puts loaded 130 at 128 and loaded 128 at
	// 142.
	for (int step = 0; step < 200; step++) {
		room.advanceLagoonPalette();
		const uint8 phase = room.lagoonPhase();
		ASSERT_GE(phase, 128);
		ASSERT_LE(phase, 143);
		const uint32 k = phase - 128;
		for (uint32 i = 0; i < 16; i++)
			ASSERT_EQ(loaded[3 * (128 + (i + k) % 16)], red(room, 128 + i)) << "phase " << (int)phase;
	}
}

TEST_F(Scene5090Test, TheFirstLagoonStepStartsFromPhase129) {
	VelmoraEngine &e = start();
	Scene5090 room(&e);
	loadForActions(room);
	room.advanceLagoonPalette();
	// The first step leaves phase 129 in either direction: back to 128 when reversed, on to 130
	// otherwise.
	EXPECT_EQ(room.lagoonReversed() ? 128 : 130, room.lagoonPhase());
}

TEST_F(Scene5090Test, TheContainerIsFilledOnlyWhenTheClipEnds) {
	for (bool cut : {false, true}) {
		SCOPED_TRACE(cut ? "cut short" : "whole");
		VelmoraEngine &e = start();
		Station room(&e);
		loadForActions(room);
		room.addInventoryItem(26);
		if (cut)
			room.leaveAtMillis = millis() + 500;
		room.dispatchCustomSceneAction(304);
		EXPECT_EQ(cut, holds(26));
		EXPECT_EQ(!cut, holds(82));
	}
}

TEST_F(Scene5090Test, ArrivalAndDeparture) {
	VelmoraEngine &e = start();
	Scene5090 room(&e);
	loadForActions(room);
	// The entry sequence sets the arrival flag and leaves the actor at x 181; action 301 then
	// moves gameplay to state 5011 and stops the cart rumble.
	room.runCustomEntrySequence();
	EXPECT_EQ(1, flag(kFlagArrival));
	EXPECT_EQ(181, room.activeActorX());
	room.dispatchCustomSceneAction(301);
	EXPECT_EQ(5011, state().gameplayState);
	EXPECT_FALSE(room.mineCartRumbleActive());

	// Each pass starts a fresh engine and leaves 600 ms in; neither a cut arrival nor a cut
	// departure may change state 5090 or set the arrival flag.
	for (int cut = 0; cut < 2; cut++) {
		SCOPED_TRACE(cut ? "departure cut" : "arrival cut");
		VelmoraEngine &e2 = start();
		Station again(&e2);
		loadForActions(again);
		again.leaveAtMillis = millis() + 600;
		if (cut)
			again.dispatchCustomSceneAction(301);
		else
			again.runCustomEntrySequence();
		EXPECT_EQ(5090, state().gameplayState);
		EXPECT_EQ(0, flag(kFlagArrival));
	}
}

TEST_F(Scene5090Test, TheShoreIsNotAWalkTarget) {
	VelmoraEngine &e = start();
	Scene5090 room(&e);
	loadForActions(room);
	EXPECT_EQ(0, room.walkableMaskAt(300, 300));
	int x = 100, y = 100;
	// A target at x 100 is pulled to 181 and one at x 600 to 439; in both cases the call returns
	// false.
	EXPECT_FALSE(room.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(181, x);
	x = 600;
	y = 100;
	EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y) == false);
	EXPECT_EQ(439, x);
	int facing = -1;
	bool restore = false;
	ActorPathBuildState build{};
	// With differing first arguments (1 to 2) ending at (600, 300) the route is changed, with
	// facing 4 and no restore; the equal pairs 1, 1 and 2, 2 return false and leave facing at -1.
	EXPECT_TRUE(room.customizeRouteFinal(1, 2, build, 600, 300, facing, restore));
	EXPECT_EQ(4, facing);
	EXPECT_FALSE(restore);
	facing = -1;
	EXPECT_FALSE(room.customizeRouteFinal(1, 1, build, 300, 300, facing, restore));
	EXPECT_FALSE(room.customizeRouteFinal(2, 2, build, 600, 300, facing, restore));
	EXPECT_EQ(-1, facing);
}

} // namespace
