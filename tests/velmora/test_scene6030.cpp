// Room 6030, Hannover at his desk: the visits by flags 238 and 241, the
// conversation's levels, the coffee service and its interruption, the
// bathroom exit, the saxophone, Hannover's idle step and the ambient sample.

#include "chapter_room_fixture.h"

#include "chapter6/scene6030.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Each call to load builds a new engine and a new room and overwrites `room`, so a reference
// returned by an earlier load points at a destroyed room once the next load runs.
class Scene6030Test : public ChapterRoomTest {
protected:
	using Room = AnsweringRoom<Scene6030>;

	// The value in chunk 3 at 256 + kDoorColour becomes the item under the door colour. The
	// saxophone test reads it back as 3, the default here. The gameplay state is set to 6030 on
	// the new engine before the room is built, so the room is constructed inside its own state.
	Room &load(uint8 doorItem = 3) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6030);
		f.chunks[3][256 + kDoorColour] = doorItem;
		f.resource003 = conversationStageText({603}, {99});
		installChapterRoom(folder, 6030, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 6030;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// The layer pointer is dereferenced without a check, so callers must only ask for layers the
	// room has active.
	const SceneLayerStack::LayerState &layer(uint32 i) { return *room->layerStack().activeLayer(i); }
	std::unique_ptr<Room> room;
};

TEST_F(Scene6030Test, VisitsFollowTheStory) {
	struct Case {
		uint8 met, item57;
		uint16 state;
		uint8 metAfter, item57After, awayAfter;
		int menus;
	};
	// Each row gives flag 238 and flag 241 before the entry, then the expected state, flags and
	// menu count after it. Rows with either flag at 0 end in state 6021 with one menu. For example
	// {0, 1}: flag 238 becomes 1 and flag 241 stays 1. With both flags at 1 the room stays in 6030
	// with no menu, flag 241 goes to 2 and flag 240 to 1. A row starting with flag 241 at 2 gives
	// the same result.
	const Case cases[] = {{0, 0, 6021, 1, 0, 0, 1}, {0, 1, 6021, 1, 1, 0, 1}, {1, 0, 6021, 1, 0, 0, 1},
	                      {1, 1, 6030, 1, 2, 1, 0},  {1, 2, 6030, 1, 2, 1, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "met " << (int)c.met << " item 57 " << (int)c.item57);
		Room &r = load();
		flag(238) = c.met;
		flag(241) = c.item57;
		// Flag 240 is set to 1 first. The rows expecting 0 therefore show that the entry clears
		// it, not just that it was never set.
		flag(240) = 1;
		r.runCustomEntrySequence();
		EXPECT_EQ(state().gameplayState, c.state);
		EXPECT_EQ(flag(238), c.metAfter);
		EXPECT_EQ(flag(241), c.item57After);
		EXPECT_EQ(flag(240), c.awayAfter);
		EXPECT_EQ(r.menusShown, c.menus);
		EXPECT_EQ(layer(2).sprite.frame, 1) << "the cup after the coffee";
		EXPECT_FALSE(layer(3).sprite.visible);
		// Hannover's layer stays visible exactly when flag 240 ends at 0.
		EXPECT_EQ(layer(0).sprite.visible, c.awayAfter == 0);
		EXPECT_FALSE(r.hannoverIdlePaused());
	}
}

TEST_F(Scene6030Test, TheConversationsLevels) {
	Room &r = load();
	flag(238) = 1;
	// The five answers are consumed in order, one per menu, so menusShown must count exactly five
	// menus.
	r.answers = {0, 3, 3, 4, 4};
	r.runHannoverDialogueMenu();
	EXPECT_EQ(r.menusShown, 5);
	Common::Array<DialogueChoiceRecord> records;
	r.initializeHannoverDialogueRecords(records);
	struct Case {
		uint32 index;
		uint8 navigation, text, reply, effect;
	};
	// The cases pick records from the first and later levels of the conversation. Index 143 shows
	// that the reply id can differ from the text id: text 23, reply 19.
	const Case cases[] = {{0, 1, 10, 10, 1}, {4, 0, 14, 14, 1}, {73, 1, 18, 18, 1}, {74, 2, 19, 19, 0},
	                      {143, 2, 23, 19, 0}};
	for (const Case &c : cases) {
		EXPECT_EQ(records[c.index].isAvailable, 1);
		EXPECT_EQ(dialogueNavigation(records[c.index]), c.navigation);
		EXPECT_EQ(records[c.index].textId, c.text);
		EXPECT_EQ(dialogueReplyTextId(records[c.index]), c.reply);
		EXPECT_EQ(dialogueEffect(records[c.index]), c.effect);
	}
}

TEST_F(Scene6030Test, InterruptedVisitsWriteNothing) {
	// The three quit times cut the entry at different points. None of them may set flag 238 or
	// move the gameplay state.
	for (uint32 quitAt : {1000u, 6000u, 12000u}) {
		SCOPED_TRACE(quitAt);
		Scene6030 &r = load();
		// The region table is copied before the entry runs, so it can be compared with the table
		// left after the quit.
		const Common::Array<byte> regions = r.surfaces().regionTable;
		quitAfter(quitAt);
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(238), 0);
		EXPECT_EQ(state().gameplayState, 6030);
		EXPECT_TRUE(regions == r.surfaces().regionTable) << "the floor under the service is put back";
	}
	// The same interruptions during the visit that starts with both flags at 1 must leave flag 241
	// at 1 and flag 240 at 0, and must hide the speech overlay.
	for (uint32 quitAt : {9000u, 12000u}) {
		Scene6030 &r = load();
		flag(238) = 1;
		flag(241) = 1;
		quitAfter(quitAt);
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(241), 1) << quitAt;
		EXPECT_EQ(flag(240), 0);
		EXPECT_FALSE(r.speech().primaryOverlay.visible);
	}
}

TEST_F(Scene6030Test, TheSaxophoneIsTakenOnce) {
	Scene6030 &r = load();
	// The item 3 here comes from load's default door item.
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], 3);
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_TRUE(holds(92));
	EXPECT_EQ(flag(239), 1);
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], 0);
	EXPECT_FALSE(r.overlayPlayer().active);
	// Once item 92 is dropped, a second 305 still reports handled but gives nothing back, because
	// flag 239 stays set.
	state().removeInventoryItem(0, 92);
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_FALSE(holds(92));
	// Loading again replaces the room `r` referred to, so only `other` is used from here on.
	Scene6030 &other = load();
	quitAfter(300);
	EXPECT_TRUE(other.dispatchCustomSceneAction(305));
	EXPECT_FALSE(holds(92));
	EXPECT_EQ(flag(239), 0);
	EXPECT_FALSE(other.overlayPlayer().replacesActor);
}

TEST_F(Scene6030Test, EscapeStopsThePickUpAndSpaceHurriesIt) {
	struct Case {
		Common::KeyCode key;
		bool taken;
	};
	const Case cases[] = {
	    {Common::KEYCODE_INVALID, true}, {Common::KEYCODE_SPACE, true}, {Common::KEYCODE_ESCAPE, false}};
	// Elapsed times per case, in milliseconds; index 0 is the run with no key.
	uint32 spent[3] = {};
	for (int i = 0; i < 3; i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(int(c.key));
		Scene6030 &r = load();
		if (c.key != Common::KEYCODE_INVALID) {
			Common::Event key;
			key.type = Common::EVENT_KEYDOWN;
			key.kbd.keycode = c.key;
			// The key is scripted at 100 ms, during the pick-up animation.
			script({{100, key}});
		}
		const uint32 start = system->getMillis();
		EXPECT_TRUE(r.dispatchCustomSceneAction(305));
		spent[i] = system->getMillis() - start;
		EXPECT_EQ(holds(92), c.taken);
		EXPECT_EQ(flag(239), c.taken ? 1 : 0);
		EXPECT_FALSE(r.overlayPlayer().active);
	}
	// Only Space is timed against the plain run. Escape is checked only for leaving the item
	// untaken.
	EXPECT_LE(spent[1] + 600, spent[0]) << "Space shows the remaining frames at once";
}

TEST_F(Scene6030Test, AKeyEndsHannoversShortMovement) {
	// The bathroom exit starts with the 17 waits of frames 45 to 61; a key
	// ends them, Space with the movement's last frame and Escape where it is.
	uint32 spent[3] = {};
	const Common::KeyCode keys[3] = {Common::KEYCODE_INVALID, Common::KEYCODE_SPACE, Common::KEYCODE_ESCAPE};
	for (int i = 0; i < 3; i++) {
		Scene6030 &r = load();
		if (keys[i] != Common::KEYCODE_INVALID) {
			Common::Event key;
			key.type = Common::EVENT_KEYDOWN;
			key.kbd.keycode = keys[i];
			script({{100, key}});
		}
		const uint32 start = system->getMillis();
		r.runHannoverBathroomExitSequence();
		spent[i] = system->getMillis() - start;
		EXPECT_EQ(flag(240), 1) << i;
	}
	// Both Space and Escape must finish at least 900 ms sooner than the run without a key. Flag
	// 240 is set either way.
	EXPECT_LE(spent[1] + 900, spent[0]);
	EXPECT_LE(spent[2] + 900, spent[0]);
}

TEST_F(Scene6030Test, HannoverLooksUpForOneStep) {
	Scene6030 &r = load();
	uint8 previous = 0;
	bool lookedUp = false;
	// 500 steps of 125 ms each drive the idle cycle. Frame 4 must appear, but never on two steps
	// running.
	for (int i = 0; i < 500; i++) {
		r.advanceHannoverLayer(125);
		const uint8 f = layer(0).sprite.frame;
		ASSERT_TRUE(f == 0 || f == 4);
		ASSERT_FALSE(f == 4 && previous == 4);
		lookedUp |= f == 4;
		previous = f;
	}
	EXPECT_TRUE(lookedUp);
}

TEST_F(Scene6030Test, TheAmbientSampleComesAfterTheFirstBathroomVisit) {
	Scene6030 &r = load();
	// With flag 241 at 0 the room plays nothing. At 2 it uses random samples starting from sample
	// 17, with chance 60 and a 250 ms period.
	EXPECT_EQ(r.ambientAudioProfile().soundMode, (uint32)AmbientAudioProfile::kNoSound);
	flag(241) = 2;
	const AmbientAudioProfile profile = r.ambientAudioProfile();
	EXPECT_EQ(profile.soundMode, (uint32)AmbientAudioProfile::kRandomSounds);
	EXPECT_EQ(profile.firstRandomSample, 17);
	EXPECT_EQ(profile.randomSampleChance, 60);
	EXPECT_EQ(profile.periodMs, 250u);
}

TEST_F(Scene6030Test, RemarksAndTheWayOut) {
	// Each id is dispatched on a freshly loaded room, so one action's effects cannot reach the
	// next.
	for (uint16 id : {301, 302, 303, 304, 306, 307, 309, 310, 311, 312, 313, 314, 315, 316})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(load().dispatchCustomSceneAction(317));
	// Action 308 runs on the room loaded for the 317 check and moves the game to state 6021.
	EXPECT_TRUE(room->dispatchCustomSceneAction(308));
	EXPECT_EQ(state().gameplayState, 6021);
}

} // namespace
