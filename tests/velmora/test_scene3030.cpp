// Room 3030: the machine that sets the windmill turning, its hotspots, and
// the arrival and departure clips.

#include "chapter_room_fixture.h"
#include "cut_scene_fixtures.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3030.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// The machine takes the door colour and its part the high item colour, so each has its own mask
// entry to watch.
const uint8 kMachineColour = RoomFixtures::kDoorColour;
const uint8 kPartColour = RoomFixtures::kHighItemColour;

class Scene3030Test : public ChapterRoomTest {
protected:
	/** The door colour is the machine (item 2), the high colour its part (item 7); both clips present. */
	VelmoraEngine &start(uint16 roomState, uint32 maskBytes = 1792) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3030);
		Bytes &mask = files.chunks[3];
		mask[256 + kMachineColour] = 2;
		mask[256 + kPartColour] = 7;
		// Resized after the entries are written, so the 300 used by ShortMasksAreLeftAlone can
		// drop them.
		mask.resize(maskBytes);
		// Empty clips of 21 and 32 frames. The clip tests expect the top-left pixel to end at one
		// below each count: 20 after the departure and 31 after the arrival.
		files.chunks[11] = CutSceneFixtures::emptyClip(21);
		files.chunks[12] = CutSceneFixtures::emptyClip(32);
		installChapterRoom(folder, 3030, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		return e;
	}
	static uint8 item(Scene3030 &room, uint8 colour) { return room.surfaces().workingPaletteMask[256 + colour]; }
	// Only the pixel at (0, 0) is compared with a clip's last frame.
	static byte composite(Scene3030 &room) { return *(const byte *)room.surfaces().sceneFramebuffer.getBasePtr(0, 0); }
};

TEST_F(Scene3030Test, TheMachineSetsTheWindmillTurningAndTradesItsPart) {
	// The machine runs only in state 3031 with the part in hand. The mask is read after
	// prepareCustomGameplayLoop, which maps the part's colour to item 2 even though the file names
	// 7.
	VelmoraEngine &e = start(3031);
	state().addInventoryItem(0, C3::kItemMachinePart);
	Scene3030 room(&e);
	loadForActions(room);
	room.prepareCustomGameplayLoop();
	// Before: the part's areas count as the machine.
	EXPECT_EQ(2, item(room, kMachineColour));
	EXPECT_EQ(2, item(room, kPartColour));
	const uint32 begin = system->getMillis();
	EXPECT_TRUE(room.dispatchCustomSceneAction(312));
	// The run must take at least 38 * 75 = 2850 ms of engine time.
	EXPECT_GE(system->getMillis() - begin, 38u * 75u);
	EXPECT_EQ(1, flag(C3::kFlagMachineActivated));
	EXPECT_EQ(1, flag(C3::kFlagWindmillTurns));
	EXPECT_FALSE(holds(C3::kItemMachinePart));
	EXPECT_TRUE(holds(C3::kItemMachineResult));
	EXPECT_FALSE(room.machineSequenceActive());
	// Afterwards the machine colour names no item and the part colour names item 3.
	EXPECT_EQ(0, item(room, kMachineColour));
	EXPECT_EQ(3, item(room, kPartColour));

	// Once run, the machine only draws a remark.
	EXPECT_TRUE(room.dispatchCustomSceneAction(312));
	EXPECT_TRUE(holds(C3::kItemMachineResult));
	EXPECT_FALSE(holds(C3::kItemMachinePart));
}

TEST_F(Scene3030Test, WithoutThePartTheMachineStaysStill) {
	VelmoraEngine &e = start(3031);
	Scene3030 room(&e);
	loadForActions(room);
	// Without the part, action 312 is still handled, but neither flag moves and no result appears.
	EXPECT_TRUE(room.dispatchCustomSceneAction(312));
	EXPECT_EQ(0, flag(C3::kFlagMachineActivated));
	EXPECT_EQ(0, flag(C3::kFlagWindmillTurns));
	EXPECT_FALSE(holds(C3::kItemMachineResult));
}

TEST_F(Scene3030Test, AQuitDuringTheMachineKeepsThePart) {
	// 10, 1500 and 2800 ms all fall before the 2850 ms that a full run takes, so each quit lands
	// inside the run.
	for (uint32 quitAt : {10u, 1500u, 2800u}) {
		SCOPED_TRACE(quitAt);
		VelmoraEngine &e = start(3031);
		state().addInventoryItem(0, C3::kItemMachinePart);
		Scene3030 room(&e);
		loadForActions(room);
		quitAfter(quitAt);
		EXPECT_TRUE(room.dispatchCustomSceneAction(312));
		EXPECT_TRUE(holds(C3::kItemMachinePart));
		EXPECT_FALSE(holds(C3::kItemMachineResult));
		EXPECT_FALSE(room.machineSequenceActive());
		// The two flags only ever change together.
		EXPECT_EQ(flag(C3::kFlagMachineActivated), flag(C3::kFlagWindmillTurns));
	}
}

TEST_F(Scene3030Test, ClipsArriveAndLeave) {
	struct Case {
		const char *name;
		uint16 roomState;
		uint16 action; ///< 0: the entry
		uint32 quitAt; ///< 0: none
		uint16 finalState;
		byte lastFrame;
	};
	// The quit stops the departure at 500 ms, so the state stays 3031 and the frame is not
	// compared.
	const Case cases[] = {
	    {"arrival", 3030, 0, 0, 3030, 31},
	    {"departure", 3031, 301, 0, 3021, 20},
	    {"quit during the departure", 3031, 301, 500, 3031, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(c.roomState);
		Scene3030 room(&e);
		loadForActions(room);
		// quitAt 0 means no quit, and action 0 means the entry sequence runs instead of an action.
		if (c.quitAt)
			quitAfter(c.quitAt);
		if (c.action)
			EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		else
			room.runCustomEntrySequence();
		EXPECT_EQ(c.finalState, state().gameplayState);
		if (!c.quitAt) {
			EXPECT_EQ(c.lastFrame, composite(room));
		}
	}
}

TEST_F(Scene3030Test, ShortMasksAreLeftAlone) {
	VelmoraEngine &e = start(3031, 300);
	Scene3030 room(&e);
	if (!room.load())
		return; // a loader that refuses a short mask is as good
	room.initializePreviewState();
	// The mask is copied before the flag is set, so any write by promoteMachineHotspots would show
	// as a difference.
	const Common::Array<byte> before = room.surfaces().workingPaletteMask;
	flag(C3::kFlagMachineActivated) = 1;
	room.promoteMachineHotspots();
	EXPECT_TRUE(before == room.surfaces().workingPaletteMask);
}

} // namespace
