// Room 4010: the edition profiles, entries, the story state's hotspots and
// walkable regions in both looks, the action table, the pickups, the exit
// remark, the destination unlock and Hecker's idle machine and conversation.

#include "chapter_room_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4010.h"
#include "rooms/room_skeleton.h"
#include "velmora_fixtures.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

/** Colour 40 + n carries hotspot item n as loaded (n = 1..11). */
const uint8 kItemColourBase = 40;

// Fixture for room 4010. load builds the room files, tags hotspot colours, copies the picture and
// writes the exit's verb record. It then installs the files, starts an engine in the requested
// state and builds the room through reload.
class Scene4010Test : public ChapterRoomTest {
protected:
	Scene4010 &load(uint16 roomState = 4010, const ADGameDescription &game = VelmoraTest::fullGame(),
	                const std::function<void(RoomFixtures::RoomFiles &)> &edit = nullptr) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4010);
		// Byte 256 + colour of chunk 3 holds the hotspot item for that colour, so colours 41 to 51
		// carry items 1 to 11 and itemOf can read back what the story state did to them.
		for (uint8 item = 1; item <= 11; item++)
			f.chunks[3][256 + kItemColourBase + item] = item;
		// Chunk 5 is the alternate picture the room uses while the bridge is open; here it gets
		// the same bytes as chunk 0.
		f.chunks[5] = f.chunks[0];
		// The exit's look verb, which the alternate look clears.
		VelmoraFixtures::setUint16LE(f.chunks[4], 14006 + 4 * 11, 301);
		VelmoraFixtures::setUint16LE(f.chunks[4], 14006 + 4 * 11 + 2, 1);
		if (edit)
			edit(f);
		installChapterRoom(folder, 4010, f);
		// The gameplay state is set before reload so the new room sees it while loading.
		makeEngine(game).gameplayState().gameplayState = roomState;
		return reload();
	}
	/** A fresh room over the installed files and the current state. */
	Scene4010 &reload() {
		// The old room is destroyed before a new one is built over the same engine.
		room.reset();
		room = std::make_unique<Scene4010>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads the item that the colour of loaded item n maps to after the room has applied its
	// state; 0 means the hotspot was cleared.
	uint8 itemOf(uint8 item) { return room->hotspotTable().hotspotColorMap()[kItemColourBase + item]; }
	std::unique_ptr<Scene4010> room;
};

// The two demos leave to 4100, exit to 4030 and throw item 53. The first edition and the full game
// use 4111, 4020 and 59. Only the Spanish demo starts on picture chunk 5.
TEST_F(Scene4010Test, EditionsPickTheirProfile) {
	struct Case {
		const char *name;
		ADGameDescription game;
		uint16 leave, exit;
		uint8 thrown, picture;
		bool shortEntry;
	};
	const Case cases[] = {
	    {"italian demo", VelmoraTest::italianDemo(), 4100, 4030, 53, 0, true},
	    {"spanish demo", VelmoraTest::spanishDemo(), 4100, 4030, 53, 5, false},
	    {"first edition",
	     VelmoraTest::makeDescription("grumlets", Common::ES_ESP, Common::kPlatformWindows, 0, "1st edition"), 4111,
	     4020, 59, 0, false},
	    {"full game", VelmoraTest::fullGame(), 4111, 4020, 59, 0, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4010 &r = load(4010, c.game);
		EXPECT_EQ(c.leave, r.editionProfile().leaveState);
		EXPECT_EQ(c.exit, r.editionProfile().exitState);
		EXPECT_EQ(c.thrown, r.editionProfile().thrownItem);
		EXPECT_EQ(c.picture, r.framebufferResourceChunkIndex());
		EXPECT_EQ(c.shortEntry, r.editionProfile().shortFirstEntry);
		// The flag is set after the profile checks, and the picture index then follows it without
		// a reload: any edition shows chunk 5 with the bridge open.
		flag(C4::kFlagBridgeOpen) = 1;
		EXPECT_EQ(5u, r.framebufferResourceChunkIndex());
	}
	// Checks the period of the third entry of kEditionProfiles, indexed directly.
	EXPECT_EQ(100u, Scene4010::kEditionProfiles[2].paletteCyclePeriodMillis);
}

// State 4010 puts the actor at (282, 397) for a first meeting, or at (200, 430) when already met
// or on a short first entry; both set the met flag to 1. State 4011 enters from the right: with
// talk 1 the actor ends at (245, 361) and talk becomes 2, while with talk 2, or in the demo, the
// actor ends at (285, 381). State 4012 arrives at (429, 462).
TEST_F(Scene4010Test, EntriesByState) {
	struct Case {
		const char *name;
		ADGameDescription game;
		uint16 state;
		uint8 met, talk;
		int x, y;
		uint8 metAfter, talkAfter;
	};
	const Case cases[] = {
	    {"first meeting", VelmoraTest::fullGame(), 4010, 0, 0, 282, 397, 1, 0},
	    {"met before", VelmoraTest::fullGame(), 4010, 1, 0, 200, 430, 1, 0},
	    {"short first entry", VelmoraTest::italianDemo(), 4010, 0, 0, 200, 430, 1, 0},
	    {"from the right, first time", VelmoraTest::fullGame(), 4011, 0, 1, 245, 361, 0, 2},
	    {"from the right, again", VelmoraTest::fullGame(), 4011, 0, 2, 285, 381, 0, 2},
	    {"from the right in the demo", VelmoraTest::spanishDemo(), 4011, 0, 0, 285, 381, 0, 0},
	    {"arrival", VelmoraTest::fullGame(), 4012, 0, 0, 429, 462, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4010 &r = load(c.state, c.game);
		flag(C4::kFlagHeckerMet) = c.met;
		flag(C4::kFlagHeckerTalk) = c.talk;
		r.runCustomEntrySequence();
		EXPECT_EQ(c.x, r.activeActorX());
		EXPECT_EQ(c.y, r.activeActorY());
		EXPECT_EQ(c.metAfter, flag(C4::kFlagHeckerMet));
		EXPECT_EQ(c.talkAfter, flag(C4::kFlagHeckerTalk));
		// No entry changes the gameplay state.
		EXPECT_EQ(c.state, state().gameplayState);
	}
}

// Runs the first meeting twice, with stage 401 carrying text 97 and then text 99. Only text 97 has
// the meeting's lines, each at least a second long. The first run must therefore take at least
// four seconds longer, while both runs set the met flag.
TEST_F(Scene4010Test, HeckerGreetsWithTextNinetySevenInTheFirstMeeting) {
	// Each text with a cue is a silent line of at least a second; a text
	// without one passes at once. Only the meeting's own text may be heard.
	uint32 spent[2] = {};
	const uint32 texts[2] = {97, 99};
	for (int i = 0; i < 2; i++) {
		load(4010, VelmoraTest::fullGame(),
		     [&](RoomFixtures::RoomFiles &f) { f.resource003 = conversationStageText({401}, {texts[i]}); });
		const uint32 start = system->getMillis();
		room->runCustomEntrySequence();
		spent[i] = system->getMillis() - start;
		EXPECT_EQ(1, flag(C4::kFlagHeckerMet));
	}
	EXPECT_GE(spent[0], spent[1] + 4 * 1000) << "Hecker's four lines of the meeting are text 97";
}

// Covers both entry states with both interruptions: a pending load, requested through
// requestLeaveCurrentFlow, and a quit after 900 ms. Neither met nor talk may be written.
TEST_F(Scene4010Test, EntriesCutShortWriteNothing) {
	for (uint16 entryState : {4010, 4011}) {
		for (bool leave : {false, true}) {
			SCOPED_TRACE(testing::Message() << entryState << (leave ? " load" : " quit"));
			Scene4010 &r = load(entryState);
			if (leave)
				engine->requestLeaveCurrentFlow();
			else
				quitAfter(900);
			r.runCustomEntrySequence();
			EXPECT_EQ(0, flag(C4::kFlagHeckerMet));
			EXPECT_EQ(0, flag(C4::kFlagHeckerTalk));
		}
	}
}

// Each expected array is indexed by item number, with slot 0 unused. In the normal look items 5,
// 6, 7 and 9 are cleared and item 10 answers as item 4; a thrown object lying here brings back 7.
// The alternate look clears 4, shows 5 and 6, and sends 9 and 10 to item 4; with the hidden object
// taken, item 5 also answers as 4. The demo clears item 11.
TEST_F(Scene4010Test, HotspotsOfBothLooks) {
	struct Case {
		const char *name;
		uint8 bridge, hidden, thrown;
		uint8 expected[12]; // item of the colour of each loaded item 0..11
		bool demo;
	};
	const Case cases[] = {
	    {"normal", 0, 0, 0, {0, 1, 2, 3, 4, 0, 0, 0, 8, 0, 4, 11}, false},
	    {"normal, object lying here", 0, 0, 1, {0, 1, 2, 3, 4, 0, 0, 7, 8, 0, 4, 11}, false},
	    {"hidden object taken", 0, 3, 0, {0, 1, 2, 3, 4, 0, 0, 0, 8, 0, 4, 11}, false},
	    {"alternate", 1, 0, 0, {0, 1, 2, 3, 0, 5, 6, 0, 8, 4, 4, 11}, false},
	    {"alternate, hidden object taken", 1, 3, 1, {0, 1, 2, 3, 0, 4, 6, 7, 8, 4, 4, 11}, false},
	    {"demo", 0, 0, 1, {0, 1, 2, 3, 4, 0, 0, 7, 8, 0, 4, 0}, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load(4010, c.demo ? VelmoraTest::italianDemo() : VelmoraTest::fullGame());
		flag(C4::kFlagBridgeOpen) = c.bridge;
		flag(C4::kFlagHiddenObject) = c.hidden;
		flag(C4::kFlagThrownObject) = c.thrown;
		room->applySceneStateToHotspotsAndPatches(0xFF);
		for (uint8 item = 1; item <= 11; item++)
			EXPECT_EQ(c.expected[item], itemOf(item)) << "item " << (int)item;
	}
}

// The normal room is checked first; then the bridge is opened and the room is rebuilt, so the
// alternate look comes from loading.
TEST_F(Scene4010Test, TheAlternateLookMovesTheExitAndHidesHecker) {
	Scene4010 &normal = load();
	EXPECT_TRUE(normal.layerStack().activeLayer(0)->sprite.visible);
	EXPECT_EQ(0, normal.walkableMaskAt(600, 300)) << "only region 1 is floor in the normal look";
	EXPECT_EQ(301, normal.hotspotTable().verbActionRecord(1, 4).handler);

	flag(C4::kFlagBridgeOpen) = 1;
	// Reloading replaces the room, so the normal reference is not used past this point.
	Scene4010 &alt = reload();
	EXPECT_FALSE(alt.layerStack().activeLayer(0)->sprite.visible);
	EXPECT_EQ(2, alt.walkableMaskAt(600, 300));
	// In the alternate look the exit's walk-to point moves to (708, 243) and its look verb handler
	// is cleared.
	const SceneActionTarget exit = alt.hotspotTable().actionTarget(1);
	EXPECT_EQ(708, exit.walkTo.x);
	EXPECT_EQ(243, exit.walkTo.y);
	EXPECT_EQ(0, alt.hotspotTable().verbActionRecord(1, 4).handler);
	EXPECT_TRUE(alt.dispatchCustomSceneAction(309)) << "a remark instead of the conversation";
	EXPECT_EQ(0, flag(C4::kFlagHeckerTalk));
	EXPECT_TRUE(alt.dispatchCustomSceneAction(301));
	// Action 301 with the bridge open leaves to 4111.
	EXPECT_EQ(4111, state().gameplayState);
}

// Chunk 3 cut to 300 bytes, and chunk 4 cut to 13824 or 200 bytes. Loading may refuse the damaged
// room; if it loads, preview and applying the bridge-open story state must leave the metadata at
// its given size.
TEST_F(Scene4010Test, DamagedDataSkipsOnlyWhatDoesNotFit) {
	struct Case {
		const char *name;
		uint32 maskBytes, metadataBytes;
	};
	const Case cases[] = {{"short mask", 300, 35006}, {"short metadata", 1792, 13824}, {"tiny metadata", 1792, 200}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RoomFixtures::RoomFiles f = chapterRoomFiles(4010);
		f.chunks[3].resize(c.maskBytes);
		f.chunks[4].resize(c.metadataBytes);
		f.chunks[5] = f.chunks[0];
		installChapterRoom(folder, 4010, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 4010;
		// These flags send the apply step into the alternate-look, hidden-object and talk paths,
		// which touch the damaged chunks.
		flag(C4::kFlagBridgeOpen) = 1;
		flag(C4::kFlagHiddenObject) = 2;
		flag(C4::kFlagHeckerTalk) = 1;
		Scene4010 r(engine.get());
		if (!r.load())
			continue; // a loader that refuses the damaged chunk is as good
		r.initializePreviewState();
		r.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_EQ(c.metadataBytes, r.resources().metadata.size());
	}
}

// Every listed action is handled. Only 301 with the bridge open changes the state, to 4111, and
// none of these actions writes the hidden-object flag.
TEST_F(Scene4010Test, ActionTable) {
	struct Case {
		uint16 action;
		uint8 bridge;
		uint16 stateAfter;
	};
	const Case cases[] = {{301, 0, 4010}, {302, 0, 4010}, {302, 1, 4010}, {303, 0, 4010}, {304, 1, 4010},
	                      {305, 0, 4010}, {306, 0, 4010}, {308, 0, 4010}, {310, 1, 4010}, {311, 0, 4010},
	                      {312, 0, 4010}, {312, 1, 4010}, {314, 0, 4010}, {315, 0, 4010}, {318, 0, 4010},
	                      {313, 0, 4010}, {317, 0, 4010}, {301, 1, 4111}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << " bridge " << (int)c.bridge);
		load();
		flag(C4::kFlagBridgeOpen) = c.bridge;
		EXPECT_TRUE(room->dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
		EXPECT_EQ(0, flag(C4::kFlagHiddenObject));
	}
	// Actions 320 and 21 are not this room's, so dispatch returns false.
	EXPECT_FALSE(load().dispatchCustomSceneAction(320));
	EXPECT_FALSE(load().dispatchCustomSceneAction(21));
}

// Action 307 raises the tries counter by one, capped at 3. The try that takes it from 2 to 3, and
// any later try, leave to the edition's exit state: 4020 in the full game, 4030 in the demo.
TEST_F(Scene4010Test, TheExitRemarkLeavesFromItsThirdTry) {
	struct Case {
		const char *name;
		ADGameDescription game;
		uint8 tries;
		uint8 triesAfter;
		uint16 stateAfter;
	};
	const Case cases[] = {
	    {"first", VelmoraTest::fullGame(), 0, 1, 4010},  {"second", VelmoraTest::fullGame(), 1, 2, 4010},
	    {"third", VelmoraTest::fullGame(), 2, 3, 4020},  {"fourth", VelmoraTest::fullGame(), 3, 3, 4020},
	    {"demo", VelmoraTest::spanishDemo(), 2, 3, 4030},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load(4010, c.game);
		flag(C4::kFlagExitTries) = c.tries;
		EXPECT_TRUE(room->dispatchCustomSceneAction(307));
		EXPECT_EQ(c.triesAfter, flag(C4::kFlagExitTries));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
	}
	// A third try cut short by a pending load or a quit after 300 ms must leave the counter at 2
	// and the state at 4010.
	for (bool leave : {false, true}) {
		SCOPED_TRACE(leave ? "load" : "quit");
		load();
		flag(C4::kFlagExitTries) = 2;
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(300);
		room->runProgressiveExitSpeech();
		EXPECT_EQ(2, flag(C4::kFlagExitTries));
		EXPECT_EQ(4010, state().gameplayState);
	}
}

// Action 313 takes the hidden object when its flag is 1 or 2, setting 3 and giving item 58; with 0
// it does nothing. Action 317 turns the thrown flag from 1 to 2 and gives item 59. Action 314
// reveals the hidden object (1 to 2) without giving anything. Cut short, every action keeps its
// flag and gives no item.
TEST_F(Scene4010Test, PickupsTakeOnceAndCommitNothingWhenCutShort) {
	struct Case {
		const char *name;
		uint16 action, flagIndex;
		uint8 before, after;
		uint8 item;
		int interruption; // 0 none, 1 quit, 2 a loaded game
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {
	    {"hidden object", 313, C4::kFlagHiddenObject, 1, 3, 58, 0},
	    {"revealed object", 313, C4::kFlagHiddenObject, 2, 3, 58, 0},
	    {"nothing hidden", 313, C4::kFlagHiddenObject, 0, 0, 0, 0},
	    {"thrown object", 317, C4::kFlagThrownObject, 1, 2, 59, 0},
	    {"revealing", 314, C4::kFlagHiddenObject, 1, 2, 0, 0},
	    {"hidden object, loaded", 313, C4::kFlagHiddenObject, 2, 2, 0, 2},
	    {"thrown object, loaded", 317, C4::kFlagThrownObject, 1, 1, 0, 2},
	    {"revealing, loaded", 314, C4::kFlagHiddenObject, 1, 1, 0, 2},
	    {"hidden object, quit", 313, C4::kFlagHiddenObject, 1, 1, 0, 1},
	    {"thrown object, quit", 317, C4::kFlagThrownObject, 1, 1, 0, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load();
		flag(c.flagIndex) = c.before;
		if (c.interruption == 1)
			quitAfter(200);
		else if (c.interruption == 2)
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(room->dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.after, flag(c.flagIndex));
		EXPECT_EQ(c.item == 58, holds(58));
		EXPECT_EQ(c.item == 59, holds(59));
		// After an action that ran to its end, the palette cycle must not be left suspended.
		EXPECT_FALSE(room->paletteCycleSuspended() && c.interruption == 0);
	}
}

// With items 59 and 58 already in inventory 0, taking them again leaves both flags where they
// were.
TEST_F(Scene4010Test, AnObjectHeldAlreadyIsNotTakenAgain) {
	load();
	flag(C4::kFlagThrownObject) = 1;
	flag(C4::kFlagHiddenObject) = 2;
	state().addInventoryItem(0, 59);
	state().addInventoryItem(0, 58);
	room->takeThrownItem();
	room->takeAnimatedItem3A();
	EXPECT_EQ(1, flag(C4::kFlagThrownObject));
	EXPECT_EQ(2, flag(C4::kFlagHiddenObject));
}

// An allowed unlock sets the unlocked flag and puts the destination into a travel slot. A third
// slot already holding 4 counts as unlocked and on the map. A quit during the animation writes
// neither.
TEST_F(Scene4010Test, DestinationFourUnlocksOnce) {
	struct Case {
		const char *name;
		uint8 allowed;
		uint8 slot;
		bool quit;
		uint8 unlockedAfter;
		bool slotted;
	};
	const Case cases[] = {
	    {"not yet allowed", 0, 0, false, 0, false},
	    {"allowed", 1, 0, false, 1, true},
	    {"already on the map", 0, 4, false, 1, true},
	    {"allowed, quit during the animation", 1, 0, true, 0, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load();
		flag(C4::kFlagDestinationAllowed) = c.allowed;
		if (c.slot)
			flag(C4::kFlagFirstTravelSlot + 2) = c.slot;
		if (c.quit)
			quitAfter(500);
		EXPECT_TRUE(room->dispatchCustomSceneAction(316));
		EXPECT_EQ(c.unlockedAfter, flag(C4::kFlagDestinationUnlocked));
		bool onMap = false;
		// Scans every travel slot for the destination value.
		for (uint16 s = C4::kFlagFirstTravelSlot; s <= C4::kFlagLastTravelSlot; s++)
			onMap |= flag(s) == C4::kTravelDestination;
		EXPECT_EQ(c.slotted, onMap);
	}
}

// For several seeds the built sequence has 51 to 55 frames. Frames 0 to 12 copy
// kTravelUnlockFrames entries 1 to 13. Frames 13 to 37 wander within 12 to 16, never repeating a
// pick above 12 twice in a row. The frame at stopAt is 9 and the last frame is 0.
TEST_F(Scene4010Test, TheUnlockFramesWanderThenReturn) {
	for (uint32 seed : {1u, 7u, 12345u}) {
		SCOPED_TRACE(seed);
		Common::RandomSource random("scene4010");
		random.setSeed(seed);
		Common::Array<uint8> frames;
		uint32 stopAt = 0;
		Scene4010::buildUnlockFrames(random, frames, stopAt);
		ASSERT_GE(frames.size(), 51u);
		ASSERT_LE(frames.size(), 55u);
		for (uint32 i = 0; i < 13; i++)
			EXPECT_EQ(kTravelUnlockFrames[i + 1], frames[i]);
		for (uint32 i = 13; i < 38; i++) {
			EXPECT_GE(frames[i], 12);
			EXPECT_LE(frames[i], 16);
			if (frames[i] > 12) {
				EXPECT_NE(frames[i - 1], frames[i]) << "the same pick twice";
			}
		}
		EXPECT_EQ(9, frames[stopAt]);
		EXPECT_EQ(0, frames.back());
	}
}

// Each case sets a phase and frame, then advances a number of idle ticks. Ending loops and the
// pose turning back return to phase 0 and frame 0, a turn reaches phase 8 on frame 30, and phases
// 4 and 6 hold their frame.
TEST_F(Scene4010Test, HeckerIdleMachine) {
	struct Case {
		const char *name;
		uint8 phase, frame, ticks;
		uint8 phaseAfter, frameAfter;
	};
	const Case cases[] = {
	    {"loop ends and returns", 3, 18, 2, 0, 0},
	    {"turn reaches the talking frame", 5, 28, 2, 8, 30},
	    {"back from the talking pose", 7, 41, 2, 0, 0},
	    {"holding for the conversation", 4, 22, 5, 4, 22},
	    {"facing the player", 6, 31, 5, 6, 31},
	    {"loop start reaches the loop", 1, 6, 2, 2, 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4010 &r = load();
		r.setHeckerIdlePhase(c.phase);
		r.setHeckerFrame(c.frame);
		for (uint8 i = 0; i < c.ticks; i++)
			r.advanceHeckerIdleTick();
		EXPECT_EQ(c.phaseAfter, r.heckerIdlePhase());
		EXPECT_EQ(c.frameAfter, r.heckerFrame());
	}
	// A single pass of the loop ends at its end frame.
	Scene4010 &r = load();
	// With a single loop, one tick from phase 1 on frame 7 records one repeat, and four more ticks
	// end at phase 3 on frame 12.
	r.setHeckerSingleLoop(true);
	r.setHeckerIdlePhase(1);
	r.setHeckerFrame(7);
	r.advanceHeckerIdleTick();
	EXPECT_EQ(1, r.heckerLoopRepeats());
	for (int i = 0; i < 4; i++)
		r.advanceHeckerIdleTick();
	EXPECT_EQ(3, r.heckerIdlePhase());
	EXPECT_EQ(12, r.heckerFrame());
	// The idle clock stops while the bridge is open.
	flag(C4::kFlagBridgeOpen) = 1;
	r.setHeckerIdlePhase(3);
	r.advanceCustomGameplayLoop(750);
	EXPECT_EQ(12, r.heckerFrame());
}

TEST_F(Scene4010Test, TalkingFramesAndThePaletteCycle) {
	Scene4010 &r = load();
	// Hecker talks on frames 31 to 35: base 31, five frames.
	EXPECT_EQ(31, r.primarySpeechAnimationBaseFrame(0));
	EXPECT_EQ(5, r.primarySpeechAnimationFrameCount(0));
	r.setPrimarySpeechAnimationFrame(0, 33);
	EXPECT_EQ(33, r.heckerFrame());

	Common::Array<byte> &palette = r.surfaces().workingPalette;
	// 480 bytes are 160 colours of three bytes, enough to reach entry 159.
	ASSERT_GE(palette.size(), 480u);
	// Seeds the first byte of entries 128 to 159 with 0 to 31, so the band's rotation can be read
	// back.
	for (uint32 i = 0; i < 32; i++)
		palette[(128 + i) * 3] = (byte)i;
	r.advanceCustomGameplayLoop(650);
	// After 650 ms, two 300 ms steps have run and the 32-entry band has rotated by two: entry 128
	// now holds what was at 158 (30), and entry 130 holds what was at 128 (0).
	EXPECT_EQ(30, palette[128 * 3]) << "two steps of 300 ms";
	EXPECT_EQ(0, palette[130 * 3]);
}

TEST_F(Scene4010Test, WalkingHooks) {
	Scene4010 &r = load();
	int x = 300, y = 500;
	// In the normal look a target at y 500 is pulled up to 479 and the hook returns false; with
	// the bridge open, 530 becomes 518.
	EXPECT_FALSE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(479, y);
	flag(C4::kFlagBridgeOpen) = 1;
	y = 530;
	r.adjustCustomWalkTargetToFloorMask(x, y);
	EXPECT_EQ(518, y);

	struct Case {
		uint8 from, to;
		bool handled;
		int facing;
	};
	// Segments 3 to 4 and 3 to 2 are handled, set facing 1 and 4 and ask for the step deltas to be
	// restored; 2 to 3 and 3 to 1 are left alone.
	const Case cases[] = {{3, 4, true, 1}, {3, 2, true, 4}, {2, 3, false, -1}, {3, 1, false, -1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.from << "->" << (int)c.to);
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		EXPECT_EQ(c.handled, r.customizeRouteSegment(c.from, c.to, build, ScenePoint(0, 0), facing, restore));
		EXPECT_EQ(c.facing, facing);
		EXPECT_EQ(c.handled, restore);
		if (c.handled) {
			// Compares the first delta of the chosen facing's 12-entry row with entry 12 of
			// kActorPathStepDeltaTableSet87.
			EXPECT_EQ(kActorPathStepDeltaTableSet87[12], r.pathController().stepDeltas()[c.facing * 12]);
		}
	}
}

TEST_F(Scene4010Test, TheConversationOpensOnceAndItsRecords) {
	Common::Array<DialogueChoiceRecord> records;
	// The conversation has 700 records. Each sampled row is available, with the same text id for
	// line and reply and the listed navigation and effect; record 5 is unavailable.
	Scene4010::initializeHeckerDialogueRecords(records);
	ASSERT_EQ(700u, records.size());
	struct Row {
		uint32 index;
		uint8 line, navigation, effect;
	};
	const Row rows[] = {{0, 2, 1, 1}, {4, 6, 0, 1}, {74, 11, 2, 0}, {140, 12, 1, 1}, {210, 13, 4, 1}};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.index);
		EXPECT_EQ(1, records[row.index].isAvailable);
		EXPECT_EQ(row.line, records[row.index].textId);
		EXPECT_EQ(row.line, dialogueReplyTextId(records[row.index]));
		EXPECT_EQ(row.navigation, dialogueNavigation(records[row.index]));
		EXPECT_EQ(row.effect, dialogueEffect(records[row.index]));
	}
	EXPECT_EQ(0, records[5].isAvailable);

	for (uint32 quitAt : {60000u, 50u}) { // a quit stays with the host: the long run first
		SCOPED_TRACE(quitAt);
		load();
		quitAfter(quitAt);
		EXPECT_TRUE(room->dispatchCustomSceneAction(309));
		// A quit after 60 s lets the conversation open and set talk to 1; a quit after 50 ms
		// leaves it 0. Either way Hecker returns to idle phase 0.
		EXPECT_EQ(quitAt > 50 ? 1 : 0, flag(C4::kFlagHeckerTalk));
		EXPECT_EQ(0, room->heckerIdlePhase()) << "Hecker goes back to rest";
	}
}

TEST_F(Scene4010Test, TheRoomPlaysFromItsTableRow) {
	// Starts room 4010 from its table row in state 4010, and a full play with a quit after 60 s
	// must have set the met flag.
	VelmoraEngine &e = startRoom(4010, 4010);
	quitAfter(60000);
	Scene4010 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(1, flag(C4::kFlagHeckerMet));
}

} // namespace
