// Room 3070: the door and its object, the body, the brain, the serum, the
// revival's guards, its returns and the end of the chapter, each with the
// quit and loaded-game interruptions that must write nothing.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3070.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// The object takes the door colour and the table the high colour; the tests read their mask
// entries as the room rewrites them.
const uint8 kObjectColour = RoomFixtures::kDoorColour;
const uint8 kTableColour = RoomFixtures::kHighItemColour;

/** The room with the item of the last panel click set as the test needs. */
class Room3070 : public Scene3070 {
public:
	using Scene3070::Scene3070;
	// Sets the protected panel-click item that action 127 uses to tell a body part from the brain.
	void setPanelItem(uint8 item) { _actionInventoryItem = item; }
};

class Scene3070Test : public ChapterRoomTest {
protected:
	/** The door colour is the object (item 9), the high colour the table (item 10). */
	Room3070 &load(uint16 roomState = 3070, const std::map<uint32, Bytes> &extra = {}) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3070);
		files.chunks[3][256 + kObjectColour] = 9;
		files.chunks[3][256 + kTableColour] = 10;
		// Extra chunks replace the defaults before installation, which is how the interlude test
		// swaps chunks 33 and 34.
		for (const auto &[chunk, bytes] : extra)
			files.chunks[chunk] = bytes;
		installChapterRoom(folder, 3070, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		room = std::make_unique<Room3070>(&e);
		loadForActions(*room);
		return *room;
	}
	uint8 item(uint8 colour) const { return room->surfaces().workingPaletteMask[256 + colour]; }
	// Adds each listed item to the inventory in turn.
	void give(std::initializer_list<uint8> items) {
		for (uint8 i : items)
			state().addInventoryItem(0, i);
	}
	/** A quit `ms` from now, or a game loaded before the action when 0. */
	void interrupt(uint32 ms) {
		if (ms)
			quitAfter(ms);
		else
			engine->requestLeaveCurrentFlow();
	}
	// Scripts an Escape key press `ms` into the next action, the skip input for the overlay test.
	void skipAfter(uint32 ms) {
		Common::Event skip;
		skip.type = Common::EVENT_KEYDOWN;
		skip.kbd.keycode = Common::KEYCODE_ESCAPE;
		script({{ms, skip}});
	}
	/** Everything the revival needs, with the creature at `creature`. */
	void readyForRevival(uint8 creature, uint8 revival) {
		// Creature, an active machine, a serum count of 5 and the key are the guards that
		// RevivalGuardsAndAction325 shows a revival needs.
		flag(C3::kFlagCreature) = creature;
		flag(C3::kFlagMachineActivated) = 1;
		flag(C3::kFlagSerumIngredients) = 5;
		flag(C3::kFlagRevival) = revival;
		give({C3::kItemRevivalKey});
	}

	std::unique_ptr<Room3070> room;
};

TEST_F(Scene3070Test, TheDoorAndTheObjectBehindIt) {
	Room3070 &r = load();
	EXPECT_EQ(8, item(kObjectColour)); // behind the closed door
	EXPECT_EQ(0, item(kTableColour));  // no body yet
	// 310 opens the door, but the object's colour stays 8 until 309 reveals it as item 9.
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(1, flag(C3::kFlag3070DoorOpen));
	EXPECT_EQ(8, item(kObjectColour));
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(1, flag(C3::kFlag3070Object));
	EXPECT_EQ(9, item(kObjectColour));
	// 312 takes the object: its flag goes to 2, the taken flag to 1 and its colour to no item.
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_EQ(2, flag(C3::kFlag3070Object));
	EXPECT_EQ(1, flag(C3::kFlag3070ObjectTaken));
	EXPECT_TRUE(holds(C3::kItem3070Object));
	EXPECT_EQ(0, item(kObjectColour));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(0, flag(C3::kFlag3070DoorOpen));
	// Closing a closed door plays nothing and changes nothing.
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(0, flag(C3::kFlag3070DoorOpen));
}

TEST_F(Scene3070Test, ASkippedOverlayStillCommits) {
	Room3070 &r = load();
	// Escape at 100 ms skips each overlay. The door must still open and the object must still be
	// taken.
	skipAfter(100);
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(1, flag(C3::kFlag3070DoorOpen));
	skipAfter(100);
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_TRUE(holds(C3::kItem3070Object));
}

TEST_F(Scene3070Test, TheBodyThenTheBrain) {
	Room3070 &r = load();
	give({C3::kItemBody1, C3::kItemBody2, C3::kItemBody3});
	EXPECT_TRUE(r.dispatchCustomSceneAction(319)); // the object is missing
	EXPECT_EQ(0, flag(C3::kFlagCreature));
	give({C3::kItem3070Object, C3::kItemBrain});
	// Action 127 with a body part clicked lays the whole body down: creature 1, the table named
	// item 10, all three parts gone and the object kept.
	r.setPanelItem(C3::kItemBody1);
	EXPECT_TRUE(r.dispatchCustomSceneAction(127));
	EXPECT_EQ(1, flag(C3::kFlagCreature));
	EXPECT_EQ(10, item(kTableColour));
	for (uint8 part : {C3::kItemBody1, C3::kItemBody2, C3::kItemBody3})
		EXPECT_FALSE(holds(part));
	EXPECT_TRUE(holds(C3::kItem3070Object));
	// The same action with the brain clicked raises the creature to 2 and uses up the brain.
	r.setPanelItem(C3::kItemBrain);
	EXPECT_TRUE(r.dispatchCustomSceneAction(127));
	EXPECT_EQ(2, flag(C3::kFlagCreature));
	EXPECT_FALSE(holds(C3::kItemBrain));
}

TEST_F(Scene3070Test, TheSerumTakesFiveIngredientsOnceEach) {
	Room3070 &r = load();
	give({68, 62, 56, 93, 87});
	EXPECT_TRUE(r.dispatchCustomSceneAction(320));
	EXPECT_EQ(0, flag(C3::kFlagSerumIngredients)); // refused before flag 16
	EXPECT_TRUE(holds(68));
	flag(C3::kFlagSerumAllowed) = 1;
	// Each action takes its one ingredient and raises the count by one, from 1 to 5; after the
	// fifth the serum item is given.
	const std::pair<uint16, uint8> steps[] = {{320, 68}, {321, 62}, {322, 56}, {323, 93}, {326, 87}};
	uint8 added = 0;
	for (const auto &[action, ingredient] : steps) {
		SCOPED_TRACE(action);
		EXPECT_TRUE(r.dispatchCustomSceneAction(action));
		EXPECT_EQ(++added, flag(C3::kFlagSerumIngredients));
		EXPECT_FALSE(holds(ingredient));
	}
	EXPECT_TRUE(holds(C3::kItemSerum8));
	// Nothing left to add; a loaded count of 5 stays capped.
	give({68});
	EXPECT_TRUE(r.dispatchCustomSceneAction(320));
	EXPECT_EQ(5, flag(C3::kFlagSerumIngredients));
}

TEST_F(Scene3070Test, InterruptedSequencesKeepItemsAndFlags) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 panelItem;
		uint32 quitAt;
	};
	const Case cases[] = {
	    {"body, quit", 319, 0, 1500}, {"body, load", 319, 0, 0},   {"brain, quit", 127, 37, 800},
	    {"brain, load", 318, 0, 0},   {"serum, quit", 322, 0, 300}, {"serum, load", 320, 0, 0},
	    {"object, quit", 312, 0, 200}, {"object, load", 312, 0, 0}, {"door, quit", 310, 0, 200},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room3070 &r = load();
		// The brain cases need a body on the table, so the creature starts at 1 for action 318 and
		// for panel item 37, and at 0 elsewhere.
		const uint8 creature = c.action == 318 || c.panelItem == 37 ? 1 : 0;
		flag(C3::kFlagCreature) = creature;
		// Serum is allowed so that the serum cases reach their sequence before the interruption.
		flag(C3::kFlagSerumAllowed) = 1;
		// Every item that any case could consume is given, so one set of checks covers all cases.
		give({C3::kItemBody1, C3::kItemBody2, C3::kItemBody3, C3::kItem3070Object, C3::kItemBrain, 56, 68});
		r.setPanelItem(c.panelItem);
		interrupt(c.quitAt);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(creature, flag(C3::kFlagCreature));
		EXPECT_EQ(0, flag(C3::kFlagSerumIngredients));
		EXPECT_EQ(0, flag(C3::kFlag3070ObjectTaken));
		EXPECT_EQ(0, flag(C3::kFlag3070DoorOpen));
		for (uint8 kept : {C3::kItemBody1, C3::kItemBrain, (uint8)56, (uint8)68})
			EXPECT_TRUE(holds(kept)) << (int)kept;
		EXPECT_FALSE(holds(C3::kItemSerum8));
		EXPECT_EQ(3070, state().gameplayState);
	}
}

TEST_F(Scene3070Test, RevivalGuardsAndAction325) {
	struct Case {
		const char *name;
		uint8 creature, machine, serum, revival;
		bool key;
		bool revives;
	};
	// Each failing case drops one requirement from the first try. A second try (revival 1) also
	// needs the brain, creature 2.
	const Case cases[] = {
	    {"no body", 0, 1, 5, 0, true, false},
	    {"machine idle", 1, 0, 5, 0, true, false},
	    {"serum short", 1, 1, 4, 0, true, false},
	    {"no key", 1, 1, 5, 0, false, false},
	    {"second try without the brain", 1, 1, 5, 1, true, false},
	    {"first try", 1, 1, 5, 0, true, true},
	    {"first try with the brain", 2, 1, 5, 0, true, true},
	    {"second try with the brain", 2, 1, 5, 1, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room3070 &r = load();
		flag(C3::kFlagCreature) = c.creature;
		flag(C3::kFlagMachineActivated) = c.machine;
		flag(C3::kFlagSerumIngredients) = c.serum;
		flag(C3::kFlagRevival) = c.revival;
		if (c.key)
			give({C3::kItemRevivalKey});
		// The question acts on nothing.
		EXPECT_TRUE(r.dispatchCustomSceneAction(325));
		EXPECT_EQ(3070, state().gameplayState);
		// 317 leaves for 3110 only when every guard holds, and the revival flag is left as set
		// either way.
		EXPECT_TRUE(r.dispatchCustomSceneAction(317));
		EXPECT_EQ(c.revives ? 3110 : 3070, state().gameplayState);
		EXPECT_EQ(c.revival, flag(C3::kFlagRevival));
	}
}

TEST_F(Scene3070Test, AnInterruptedRevivalStaysInTheRoom) {
	// 0 loads a game before the action, and 200, 2000 and 6000 ms quit at three later points. Each
	// must leave the room at 3070 with sound player 0 silent.
	for (uint32 quitAt : {0u, 200u, 2000u, 6000u}) {
		SCOPED_TRACE(quitAt);
		Room3070 &r = load();
		readyForRevival(1, 0);
		interrupt(quitAt);
		// Action 81 starts the revival with every guard met.
		EXPECT_TRUE(r.dispatchCustomSceneAction(81));
		EXPECT_EQ(3070, state().gameplayState);
		EXPECT_FALSE(r.soundPlayer(0).isPlaying());
	}
}

TEST_F(Scene3070Test, ReturnsFromTheMachineRoom) {
	struct Case {
		const char *name;
		uint16 roomState;
		uint8 creature, revival;
		bool leave;
		uint16 finalState;
		uint8 revivalAfter, interlude, ended;
	};
	// The first return, from revival 0, sets revival to 1 and shows the interlude. A return with
	// the brain (creature 2, revival 1) leaves for 3111. State 3072 ends the chapter: revival 2
	// and state 9140. Loaded-game rows keep their state and write nothing more.
	const Case cases[] = {
	    {"first return plays the interlude", 3071, 1, 0, false, 3071, 1, 1, 0},
	    {"second return leaves for the short branch", 3071, 2, 1, false, 3111, 1, 0, 0},
	    {"end of the chapter", 3072, 2, 1, false, 9140, 2, 0, 1},
	    {"first return, game loaded", 3071, 1, 0, true, 3071, 0, 0, 0},
	    {"second return, game loaded", 3071, 2, 1, true, 3071, 1, 0, 0},
	    {"end of the chapter, game loaded", 3072, 2, 1, true, 3072, 1, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room3070 &r = load(c.roomState);
		flag(C3::kFlagCreature) = c.creature;
		flag(C3::kFlagRevival) = c.revival;
		// The gate is set to 9 so that only the chapter's end is seen to clear it to 0.
		flag(C3::kFlagChapter6Gate) = 9;
		if (c.leave)
			engine->requestLeaveCurrentFlow();
		r.runCustomEntrySequence();
		EXPECT_EQ(c.finalState, state().gameplayState);
		EXPECT_EQ(c.revivalAfter, flag(C3::kFlagRevival));
		EXPECT_EQ(c.interlude, flag(C3::kFlagInterludeSeen));
		EXPECT_EQ(c.ended, flag(C3::kFlagChapter3Ended));
		EXPECT_EQ(c.ended, flag(C3::kFlagChapter6Arrival));
		EXPECT_EQ(c.ended ? 0 : 9, flag(C3::kFlagChapter6Gate));
		if (c.ended) {
			// The end also sets the 9140 play count to 3 and its next state to 6000.
			EXPECT_EQ(3, state().scene9140PlayCount);
			EXPECT_EQ(6000, state().scene9140NextState);
		}
		// No return leaves the interlude marked as running.
		EXPECT_FALSE(r.interludeActive());
	}
}

TEST_F(Scene3070Test, TheInterludeShowsItsPictureOrFallsBack) {
	struct Case {
		const char *name;
		uint32 pictureBytes, paletteBytes;
		bool shown;
	};
	// The picture must be exactly 1024 * 480 = 491520 bytes, and one byte more is refused. A
	// palette of 700 bytes is accepted with its missing end black, and 800 is refused. Shown means
	// the interlude took at least 27 * 75 = 2025 ms.
	const Case cases[] = {
	    {"both chunks", 1024 * 480, 768, true},
	    {"no picture", 0, 768, false},
	    {"oversized picture", 1024 * 480 + 1, 768, false},
	    {"short palette, its end black", 1024 * 480, 700, true},
	    {"oversized palette", 1024 * 480, 800, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::map<uint32, Bytes> extra;
		// Every picture byte is 200, a value the room's own base picture is checked not to hold
		// afterwards.
		extra[33] = Bytes(c.pictureBytes, 200);
		extra[34] = Bytes(c.paletteBytes, 0);
		Room3070 &r = load(3071, extra);
		// The viewport is saved to check that the interlude restores it.
		const uint16 viewport = r.viewportX();
		const uint32 begin = system->getMillis();
		r.runInterludeCutscene();
		// The logged warnings are printed with a failure.
		EXPECT_EQ(c.shown, system->getMillis() - begin >= 27 * 75) << warnings.all();
		EXPECT_FALSE(r.interludeActive());
		// The room's own picture and view are back either way.
		EXPECT_EQ(viewport, r.viewportX());
		EXPECT_NE(200, *(const byte *)r.surfaces().baseFramebuffer.getBasePtr(0, 0));
	}
}

} // namespace
