// Room 7050: the conversation and the renamed item it leaves, item 16 (also
// when Escape cuts its animation short, or a quit or loaded game cuts the
// chain), the way back to room 7040, the figure's gesture, the restored
// content's rag and records, the walk target and the action table.

#include "chapter7_fixture.h"

#include "chapter7/scene7050.h"

#include "common/config-manager.h"


namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

const uint16 kFlagTalkedTo = 384;
const uint16 kFlagItemInRoom = 385;
const uint8 kSpotColour = RoomFixtures::kHighItemColour;

/** The room, able to set its item-name rows. */
class Room : public ScriptedRoom<Scene7050> {
public:
	using ScriptedRoom::ScriptedRoom;
	void setItemNameRows(const Common::Array<byte> &rows) { _textStore.setStageSmallRows(rows); }
};

class Scene7050Test : public Chapter7RoomTest {
protected:
	/** The room with the test room's item colour naming the spot of item 16 (hotspot item 3). */
	Room &load(bool restored = false) {
		ConfMan.setBool("restored_content", restored, VelmoraTest::kTarget);
		RoomFixtures::RoomFiles files = roomFiles(7050, 5, 11);
		files.chunks[3][256 + kSpotColour] = 3;
		files.resource003 = conversationStageText({705}, {99});
		startRaz(7050, 7050, files);
		flag(kFlagItemInRoom) = 1;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	uint8 spotItem() { return room->hotspotTable().hotspotColorMap()[kSpotColour]; }
	/** The hotspot item at a room point. */
	uint8 itemAt(int x, int y) {
		return room->hotspotTable().resolveItemAt(room->savedFramebuffer(), (uint16)(x - room->viewportX()),
		                                          (uint16)y, room->viewportX(), 0);
	}
	std::unique_ptr<Room> room;
};

TEST_F(Scene7050Test, TheTalkWithdrawsChoicesAndRenamesItem2) {
	Room &r = load();
	Common::Array<byte> rows(6 * 41, 0);
	const char *names[] = {"", " floor", " lamp", " rag", " shelf", " clock"};
	for (uint32 i = 0; i < 6; i++)
		memcpy(&rows[i * 41], names[i], strlen(names[i]));
	r.setItemNameRows(rows);
	r.applySceneStateToHotspotsAndPatches(255);
	EXPECT_EQ(r.hotspotTable().itemName(2), " lamp");
	r.answers = {0, 1};
	act(303);
	EXPECT_EQ(flag(kFlagTalkedTo), 1);
	// A gestured reply withdraws its choice; with only choice 2 left the menu answers itself.
	ASSERT_EQ(r.offered.size(), 2u);
	EXPECT_EQ(r.offered[0], (std::set<uint8>{0, 1, 2}));
	EXPECT_EQ(r.offered[1], (std::set<uint8>{1, 2}));
	EXPECT_NE(r.figureState(), Scene7050::kScripted) << "the figure's idle animation runs again";
	EXPECT_EQ(r.hotspotTable().itemName(2), " clock");
	// Every talk starts from the full menu.
	act(303);
	EXPECT_EQ(r.offered[2], (std::set<uint8>{0, 1, 2}));
}

TEST_F(Scene7050Test, AGameLoadedDuringTheOpeningKeepsItsFlag) {
	Room &r = load();
	r.leaveAtMillis = millis() + 20;
	act(303);
	EXPECT_EQ(flag(kFlagTalkedTo), 0);
	EXPECT_TRUE(r.offered.empty());
}

TEST_F(Scene7050Test, ThePickupEmptiesTheSpotForGoodHoweverTheAnimationEnds) {
	struct Case {
		const char *name;
		Cut cut;
		bool taken;
	};
	// Escape ends the animation before the frame that empties the spot; Enter
	// runs the remaining frames at once; a quit or a loaded game writes nothing.
	const Case cases[] = {{"played through", Cut::kNone, true},
	                      {"escape", Cut::kEscape, true},
	                      {"enter", Cut::kEnter, true},
	                      {"quit", Cut::kQuit, false},
	                      {"load", Cut::kLoad, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		EXPECT_EQ(spotItem(), 3);
		r.cutInOverlay(c.cut);
		act(311);
		EXPECT_EQ(razHolds(16), c.taken);
		EXPECT_EQ(flag(kFlagItemInRoom), c.taken ? 0 : 1);
		EXPECT_EQ(spotItem(), c.taken ? 4 : 3);
		r.initializePreviewState();
		EXPECT_EQ(spotItem(), c.taken ? 4 : 3);
	}
}

TEST_F(Scene7050Test, TheWayBackTo7040) {
	for (Cut cut : {Cut::kNone, Cut::kQuit, Cut::kLoad}) {
		Room &r = load();
		r.cutInOverlay(cut);
		act(302);
		EXPECT_EQ(state().gameplayState, cut == Cut::kNone ? 7041 : 7050);
	}
	Room &r = load();
	quitAfter(60000);
	r.runCustomEntrySequence();
	EXPECT_EQ(r.activeActorX(), 161);
	EXPECT_EQ(r.activeActorY(), 344);
	EXPECT_EQ(r.activeActorFacing(), 2);
}

TEST_F(Scene7050Test, TheGestureRisesLoopsAndLowers) {
	Room &r = load();
	r.setFigure(Scene7050::kRising, 6);
	std::vector<uint8> frames;
	for (int step = 0; step < 100 && r.figureState() != Scene7050::kIdle; step++) {
		r.advanceSecondaryActorAnimation(75);
		frames.push_back(r.figureFrame());
	}
	ASSERT_EQ(r.figureState(), Scene7050::kIdle);
	EXPECT_EQ(frames.back(), 1);
	// Frames 7-14, then 15-23 three to six times, then 24-32.
	const size_t loops = (frames.size() - 8 - 9 - 1) / 9;
	EXPECT_GE(loops, 3u);
	EXPECT_LE(loops, 6u);
	EXPECT_EQ(frames.size(), 8 + 9 * loops + 9 + 1);
	EXPECT_EQ(frames[7], 14);
	EXPECT_EQ(frames[8], 15);
	EXPECT_EQ(frames[frames.size() - 2], 32);
	// The figure stands still while it talks.
	r.setFigure(Scene7050::kRising, 6);
	r.speech().startPrimaryDialogueSpeech(7, 1);
	r.advanceCustomGameplayLoop(750);
	EXPECT_EQ(r.figureFrame(), 6);
}

TEST_F(Scene7050Test, TheRestoredContentsRagAndRecords) {
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		Room &r = load(restored);
		// Frame 17 shows image 15, the rag held out to the right.
		r.setFigure(Scene7050::kLooping, 17);
		r.advanceCustomGameplayLoop(0);
		EXPECT_EQ(itemAt(440, 250), restored ? 7 : 0);
		EXPECT_EQ(r.hotspotTable().itemName(8), restored ? Common::String(engine->gameStrings().recordsName) : "");
		r.setFigure(Scene7050::kIdle, 1);
		r.advanceCustomGameplayLoop(0);
		EXPECT_EQ(itemAt(440, 250), 0);
		if (restored) {
			EXPECT_EQ(itemAt(750, 400), 8) << "the records' fallback rectangle";
			EXPECT_EQ(r.hotspotTable().verbActionRecord(7, 3).handler, 306);
		}
		// Its remarks count as handled either way.
		act(306);
		act(307);
	}
	ConfMan.setBool("restored_content", false, VelmoraTest::kTarget);
}

TEST_F(Scene7050Test, WalkTargetsAndTheActionTable) {
	Room &r = load();
	for (const auto &[x, clamped] : {std::pair<int, int>{50, 122}, {400, 400}, {900, 704}}) {
		int tx = x, ty = 100;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(tx, ty));
		EXPECT_EQ(tx, clamped);
	}
	for (uint16 id : {301, 304, 305, 308})
		act(id);
	for (uint16 id : {309, 310, 312, 19})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
}

} // namespace
