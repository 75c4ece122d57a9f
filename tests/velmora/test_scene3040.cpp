// Room 3040: the player drawn as a layer, its idle and talking frames, the
// patch with the item in hand, the exit and their interruptions.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3040.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

const uint8 kPatchColour = RoomFixtures::kDoorColour;

/** The room with the items of the last click set as the test needs. */
class Room3040 : public Scene3040 {
public:
	using Scene3040::Scene3040;
	void setClick(uint8 held, uint8 panel) {
		_actionRelationItem = held;
		_actionInventoryItem = panel;
	}
};

class Scene3040Test : public ChapterRoomTest {
protected:
	/** The door colour is the patched machinery (item 3). */
	Room3040 &load(uint16 roomState = 3040) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3040);
		files.chunks[3][256 + kPatchColour] = 3;
		installChapterRoom(folder, 3040, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		room = std::make_unique<Room3040>(&e);
		loadForActions(*room);
		return *room;
	}
	uint8 patchItem() const { return room->surfaces().workingPaletteMask[256 + kPatchColour]; }

	std::unique_ptr<Room3040> room;
};

TEST_F(Scene3040Test, ThePatchTakesTheItemInHandOrTheClickedOne) {
	struct Case {
		const char *name;
		uint8 held, panel;
		bool keeps40, keeps41;
	};
	const Case cases[] = {
	    {"held", 40, 41, false, true},
	    {"clicked in the panel", 0, 41, true, false},
	    {"nothing", 0, 0, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room3040 &r = load();
		state().addInventoryItem(0, 40);
		state().addInventoryItem(0, 41);
		EXPECT_EQ(0, patchItem());
		r.setClick(c.held, c.panel);
		EXPECT_TRUE(r.dispatchCustomSceneAction(306));
		EXPECT_EQ(1, flag(C3::kFlag3040PatchApplied));
		EXPECT_EQ(3, patchItem());
		EXPECT_EQ(c.keeps40, holds(40));
		EXPECT_EQ(c.keeps41, holds(41));
		EXPECT_FALSE(r.sequenceActive());
		// A rebuild keeps the patch.
		r.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_EQ(3, patchItem());
	}
}

TEST_F(Scene3040Test, InterruptionsWriteNothingAfterThem) {
	struct Case {
		const char *name;
		uint16 action;
		uint32 quitAt; ///< 0: a loaded game before the action
	};
	const Case cases[] = {
	    {"patch, quit early", 306, 100}, {"patch, load", 89, 0}, {"exit, quit", 302, 200}, {"exit, load", 302, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room3040 &r = load();
		state().addInventoryItem(0, 40);
		r.setClick(40, 0);
		if (c.quitAt)
			quitAfter(c.quitAt);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_TRUE(holds(40));
		EXPECT_EQ(0, flag(C3::kFlag3040PatchApplied));
		EXPECT_EQ(3040, state().gameplayState);
	}
}

TEST_F(Scene3040Test, TheExitLeadsDownEvenWhenSkipped) {
	Room3040 &r = load();
	Common::Event skip;
	skip.type = Common::EVENT_KEYDOWN;
	skip.kbd.keycode = Common::KEYCODE_ESCAPE;
	script({{10, skip}});
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(C3::kState3010FromRight, state().gameplayState);
}

TEST_F(Scene3040Test, TheEntryRemarkIsMadeOnce) {
	Room3040 &r = load();
	r.runCustomEntrySequence();
	EXPECT_EQ(1, flag(C3::kFlag3040EntryRemark));
	quitAfter(0);
	flag(C3::kFlag3040EntryRemark) = 0;
	r.runCustomEntrySequence();
	EXPECT_EQ(0, flag(C3::kFlag3040EntryRemark));
}

TEST_F(Scene3040Test, ThePlayerLayerIdlesBlinksAndTalks) {
	Room3040 &r = load();
	// Quiet: frame 0 or the one-step blink, never twice in a row.
	uint8 previous = 0;
	for (int step = 0; step < 200; step++) {
		r.advanceForegroundActorLayer(150);
		const uint8 frame = r.playerFrame();
		EXPECT_TRUE(frame == 0 || frame == 4);
		EXPECT_FALSE(frame == 4 && previous == 4);
		previous = frame;
	}
	// Talking: a new frame among 0..4 every step.
	r.speech().secondaryOverlay.visible = true;
	for (int step = 0; step < 50; step++) {
		const uint8 before = r.playerFrame();
		r.advanceForegroundActorLayer(150);
		EXPECT_NE(before, r.playerFrame());
		EXPECT_LE(r.playerFrame(), 4);
	}
}

} // namespace
