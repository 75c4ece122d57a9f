// Room 1090: the two light sets, the wrapped brain (which looking at no
// longer hides), interruptions, exits and the floor search.

#include "chapter_room_fixture.h"

#include "chapter1/scene1090.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Builds room 1090 with a switched set: chunk 5 as 1000 bytes of 9, chunk 6 as a second palette
// and chunk 7 as a copy of chunk 3's table.
class Scene1090Test : public ChapterRoomTest {
protected:
	Scene1090 &load(uint8 lights = 0, uint8 brain = 0) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1090);
		files.chunks[3][256 + kDoorColour] = 4;
		files.chunks[5] = Bytes(1000, 9);
		Bytes palette(768);
		for (uint32 i = 0; i < palette.size(); i++)
			palette[i] = (uint8)(63 - i % 64);
		files.chunks[6] = palette;
		Bytes mask = files.chunks[3];
		// In the switched table the door colour still names item 4 and the left-floor entry
		// becomes 1.
		mask[256 + kDoorColour] = 4;
		mask[RoomFixtures::kLeftFloorColour] = 1;
		files.chunks[7] = mask;
		installChapterRoom(folder, 1090, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 1090;
		flag(127) = lights;
		flag(128) = brain;
		room = std::make_unique<Scene1090>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 brainHotspot() { return room->hotspotTable().hotspotColorMap()[kDoorColour]; }
	std::unique_ptr<Scene1090> room;
};

// Action 304 toggles flag 127. Switching loads the palette whose entry 0 is 63, drops the brain's
// hotspot and gives metadata byte 65 the value 2; switching back restores the palette exactly, the
// hotspot on item 4 and metadata byte 43 as -6 read as a byte, that is 250.
TEST_F(Scene1090Test, SwitchingTwiceRestoresTheRoomsOwnSet) {
	Scene1090 &r = load();
	const Common::Array<byte> ownPalette = r.surfaces().workingPalette;
	EXPECT_TRUE(r.dispatchCustomSceneAction(304));
	EXPECT_EQ(flag(127), 1);
	EXPECT_EQ(r.surfaces().workingPalette[0], 63) << "the switched palette";
	EXPECT_EQ(brainHotspot(), 0) << "no brain in the switched set";
	EXPECT_EQ((byte)r.resources().metadata[65], 2);
	EXPECT_TRUE(r.dispatchCustomSceneAction(304));
	EXPECT_EQ(flag(127), 0);
	EXPECT_TRUE(r.surfaces().workingPalette == ownPalette);
	EXPECT_EQ(brainHotspot(), 4);
	EXPECT_EQ((byte)r.resources().metadata[43], (byte)-6);
}

// Looking (308) sets flag 128 to 1 and re-applying code 0xFF leaves the hotspot; taking (307) sets
// 2, gives item 37 and clears the hotspot, and a second take changes nothing.
TEST_F(Scene1090Test, LookingAtTheBrainKeepsItTakeable) {
	Scene1090 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_EQ(flag(128), 1);
	r.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(brainHotspot(), 4) << "looked at, still there";
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(flag(128), 2);
	EXPECT_TRUE(holds(37));
	EXPECT_EQ(brainHotspot(), 0);
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(flag(128), 2) << "taken once";
}

TEST_F(Scene1090Test, InterruptionsChangeNeitherTheLightsNorTheBrain) {
	for (uint16 action : {304, 307}) {
		for (bool leaveFlow : {false, true}) {
			SCOPED_TRACE(testing::Message() << action << (leaveFlow ? " load" : " quit"));
			// Starts with the brain already looked at (flag 128 at 1), so the checks show neither
			// action moves it on nor switches the lights.
			Scene1090 &r = load(0, 1);
			if (leaveFlow)
				engine->requestLeaveCurrentFlow();
			else
				quitAfter(100);
			EXPECT_TRUE(r.dispatchCustomSceneAction(action));
			EXPECT_EQ(flag(127), 0);
			EXPECT_EQ(flag(128), 1);
			EXPECT_FALSE(holds(37));
		}
	}
}

// With metadata cut to 60 bytes, slot 6 empty and the palette mask cut to 100 entries, each of
// codes 1, 0xFF and 2 still reports handled and leaves the metadata at 60 bytes rather than
// growing it.
TEST_F(Scene1090Test, ShortDataKeepsTheRoomsOwnParts) {
	Scene1090 &r = load(1);
	r.resources().metadata.resize(60);
	r.resources().slotSizes[6] = 0;
	r.surfaces().workingPaletteMask.resize(100);
	EXPECT_TRUE(r.applyCustomSceneStateToHotspotsAndPatches(1));
	EXPECT_TRUE(r.applyCustomSceneStateToHotspotsAndPatches(0xFF));
	EXPECT_TRUE(r.applyCustomSceneStateToHotspotsAndPatches(2));
	EXPECT_EQ(r.resources().metadata.size(), 60u);
}

TEST_F(Scene1090Test, ExitsAndTheFloorSearch) {
	Scene1090 &r = load();
	struct Case {
		int x, y, wantX, wantY;
	};
	// Points off the floor move to an allowed place, e.g. (50, 100) to (118, 200) and (600, 300)
	// to (428, 301), while (300, 479) already fits and stays.
	const Case cases[] = {{50, 100, 118, 200}, {600, 300, 428, 301}, {300, 479, 300, 479}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, c.wantX);
		EXPECT_EQ(y, c.wantY);
	}
	ActorPathBuildState build;
	int facing = -1;
	bool restore = false;
	// A segment from region 2 to 4 turns the actor to facing 5; the final step from 1 to 2 needs
	// no correction.
	EXPECT_TRUE(r.customizeRouteSegment(2, 4, build, ScenePoint(), facing, restore));
	EXPECT_EQ(facing, 5);
	facing = -1;
	EXPECT_FALSE(r.customizeRouteFinal(1, 2, build, 0, 0, facing, restore));
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 1081);
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(state().gameplayState, 1071);
	EXPECT_FALSE(r.dispatchCustomSceneAction(309));
}

// A quit after 20 s ends play(); by then the entry has set flag 126 to 1 and left the actor at x
// 257.
TEST_F(Scene1090Test, TheEntryFadesInAndRemarksOnce) {
	VelmoraEngine &e = startRoom(1090, 1090);
	quitAfter(20000);
	Scene1090 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(126), 1);
	EXPECT_EQ(r.activeActorX(), 257);
}

} // namespace
