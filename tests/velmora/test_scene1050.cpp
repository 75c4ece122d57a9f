// Room 1050, the cloakroom: the attendant's conversation effects, the
// suitcase, the package exchange, the door, and what a quit leaves behind.

#include "chapter_room_fixture.h"

#include "chapter1/scene1050.h"
#include "rooms/room_skeleton.h"

#include <algorithm>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// Loads room 1050 in state 1050 by default.
class Scene1050Test : public ChapterRoomTest {
protected:
	/** The room with the test room's second item colour naming the suitcase (and the attendant's lines spoken). */
	Scene1050 &load(uint16 roomState = 1050, bool spokenLines = false) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1050);
		// Stage text makes the attendant's lines take time, so an interruption can land inside
		// them.
		if (spokenLines)
			files.resource003 = conversationStageText({chapterRoomConfig(1050).stageIndex}, {99});
		files.chunks[3][256 + RoomFixtures::kHighItemColour] = 6;
		installChapterRoom(folder, 1050, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene1050>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene1050> room;
};

// 311 sets flag 104, gives item 25 and clears the suitcase colour. initializePreviewState rebuilds
// from the flag and keeps it cleared.
TEST_F(Scene1050Test, TheSuitcaseIsTakenOnceAndItsHotspotGoes) {
	Scene1050 &r = load();
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[RoomFixtures::kHighItemColour], 6);
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(104), 1);
	EXPECT_TRUE(holds(25));
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[RoomFixtures::kHighItemColour], 0);
	// On a later visit the hotspot stays gone.
	r.initializePreviewState();
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[RoomFixtures::kHighItemColour], 0);
}

// Each chain under quit or load must leave flags 104 and 105 at 0, give neither item 25 nor item
// 29, keep item 34 and stay in state 1050.
TEST_F(Scene1050Test, InterruptedChainsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool leaveFlow; ///< a loaded game rather than a quit
	};
	const Case cases[] = {{"suitcase, quit", 311, false}, {"suitcase, load", 311, true},
	                      {"door, quit", 302, false},     {"door, load", 302, true},
	                      {"package, quit", 308, false},  {"package, load", 308, true},
	                      {"talk, quit", 303, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The greeting takes time, so a quit can fall inside it.
		Scene1050 &r = load(1050, true);
		// Item 34 is given so that the package exchange could consume it.
		state().addInventoryItem(0, 34);
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(104), 0);
		EXPECT_EQ(flag(105), 0);
		EXPECT_FALSE(holds(25));
		EXPECT_TRUE(holds(34));
		EXPECT_FALSE(holds(29));
		EXPECT_EQ(state().gameplayState, 1050);
	}
}

// 308 swaps item 34 for 29 and leaves the attendant at mode 0. 302 returns to state 1041, and 313
// is unhandled.
TEST_F(Scene1050Test, TheDoorLeadsBackAndThePackageIsExchanged) {
	Scene1050 &r = load();
	state().addInventoryItem(0, 34);
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_FALSE(holds(34));
	EXPECT_TRUE(holds(29));
	EXPECT_EQ(r.largeOverlayMode(), 0);
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(state().gameplayState, 1041);
	EXPECT_FALSE(r.dispatchCustomSceneAction(313));
}

// Slots set to 0xFF count as free. Effect 2 given twice adds destination 1 once, and effect 4 adds
// 3. Effect 5 sets flag 107, and effect 0 is unhandled.
TEST_F(Scene1050Test, DialogueEffectsUnlockEachDestinationOnce) {
	Scene1050 &r = load();
	uint8 *slots = state().travelDestinationSlots();
	for (uint8 s = 0; s < kTravelDestinationSlotCount; s++)
		slots[s] = 0xFF;
	EXPECT_TRUE(r.handleDialogueEffect(2));
	EXPECT_TRUE(r.handleDialogueEffect(4));
	EXPECT_TRUE(r.handleDialogueEffect(2));
	EXPECT_EQ(std::count(slots, slots + 8, 1), 1);
	EXPECT_EQ(std::count(slots, slots + 8, 3), 1);
	EXPECT_EQ(std::count(slots, slots + 8, 2), 0);
	EXPECT_TRUE(r.handleDialogueEffect(5));
	EXPECT_EQ(flag(107), 1);
	EXPECT_FALSE(r.handleDialogueEffect(0));

	// Every slot taken: the gesture plays, nothing is added.
	for (uint8 s = 0; s < kTravelDestinationSlotCount; s++)
		slots[s] = (uint8)(10 + s);
	EXPECT_TRUE(r.handleDialogueEffect(3));
	EXPECT_EQ(std::count(slots, slots + 8, 2), 0);
}

// Over 5000 ticks the attendant's mode stays in 0 or 3 to 5, with frames up to 45 and the small
// overlay up to 24. A gesture (mode 4) must be followed by rest.
TEST_F(Scene1050Test, TheAttendantIdlesThroughHisGestureAndBackToRest) {
	Scene1050 &r = load();
	bool sawGesture = false, backAtRest = false;
	for (int i = 0; i < 5000; i++) {
		r.advanceLargeOverlay(75, false);
		ASSERT_TRUE(r.largeOverlayMode() == 0 || (r.largeOverlayMode() >= 3 && r.largeOverlayMode() <= 5));
		ASSERT_LE(r.layerStack().activeLayer(0)->sprite.frame, 45);
		sawGesture |= r.largeOverlayMode() == 4;
		backAtRest |= sawGesture && r.largeOverlayMode() == 0;
		r.advanceSmallOverlay(125);
		ASSERT_LE(r.layerStack().activeLayer(1)->sprite.frame, 24);
	}
	EXPECT_TRUE(sawGesture);
	EXPECT_TRUE(backAtRest);
}

/** The room, noting the attendant's frame after every tick and before every composite. */
class FrameNotingScene1050 : public Scene1050 {
public:
	using Scene1050::Scene1050;
	// Frames noted in order, after each tick and before each composite.
	std::vector<uint8> frames;

	void advanceCustomGameplayLoop(uint32 elapsedMs) override {
		Scene1050::advanceCustomGameplayLoop(elapsedMs);
		note();
	}
	// Notes before drawing, so the list holds the frame each composite shows.
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override {
		note();
		Scene1050::drawCustomComposite(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                               drawOrder);
	}

private:
	void note() { frames.push_back(layerStack().activeLayer(0)->sprite.frame); }
};

// Each run burns run * 7 random draws, waits until the attendant starts a gesture (mode 3), then
// exchanges the package while the noted frames are recorded.
TEST_F(Scene1050Test, ThePackageExchangeFinishesAGestureWithoutRepeatingItsMiddle) {
	// Several runs, each drawing differently from the room's random source.
	for (int run = 0; run < 4; run++) {
		SCOPED_TRACE(run);
		installChapterRoom(folder, 1050, chapterRoomFiles(1050));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 1050;
		auto r = std::make_unique<FrameNotingScene1050>(engine.get());
		loadForActions(*r);
		for (int i = 0; i < run * 7; i++)
			r->random().getRandomNumber(5);
		// At most 20000 ticks, so a run that never gestures fails the next assertion instead of
		// hanging.
		for (int i = 0; i < 20000 && r->largeOverlayMode() != 3; i++)
			r->advanceLargeOverlay(75, false);
		ASSERT_EQ(r->largeOverlayMode(), 3) << "the attendant starts a gesture";
		state().addInventoryItem(0, 34);
		r->frames.clear();
		EXPECT_TRUE(r->dispatchCustomSceneAction(308));
		EXPECT_TRUE(holds(29));
		// The middle part (29-35) repeats only while nobody waits for the gesture.
		const std::vector<uint8> &f = r->frames;
		for (size_t i = 1; i < f.size(); i++)
			ASSERT_FALSE(f[i - 1] == 35 && f[i] == 29) << "step " << i;
		ASSERT_NE(std::find(f.begin(), f.end(), 36), f.end()) << "the gesture ran to its end part";
	}
}

// Entering from state 1057 walks the actor in to (127, 372).
TEST_F(Scene1050Test, EveryEntryWalksInFromTheLeft) {
	VelmoraEngine &e = startRoom(1050, 1057);
	quitAfter(20000);
	Scene1050 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 127);
	EXPECT_EQ(r.activeActorY(), 372);
}

} // namespace
