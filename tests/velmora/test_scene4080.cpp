// Room 4080 and the coffin close-up: Gwendolyn's three looks and the pills,
// the stake, the pickups, the hotspots of each look, the conversation's
// opening, the close-up's clip steps, colour cycle, damaged chunks and
// interruptions.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/coffin_close_up.h"
#include "chapter4/scene4080.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter4Fixtures;
namespace C4 = Velmora::Chapter4;

/** Colour 40 + n carries hotspot item n as loaded. */
const uint8 kItemColourBase = 40;
// Fill byte for the close-up picture chunk.
const uint8 kCloseUpColour = 90;

class Scene4080Test : public ChapterRoomTest {
protected:
	// The optional edit runs after the default chunks are set and before they are installed, so a
	// case can damage one chunk. The Gwendolyn and bottle flags are set to 1 before the room is
	// built.
	Scene4080 &load(const std::function<void(RoomFixtures::RoomFiles &)> &edit = nullptr) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4080);
		// Colours 43 to 56 carry items 3 to 16, so itemOf(n) reads colour 40 + n.
		for (uint8 item = 3; item <= 16; item++)
			f.chunks[3][256 + kItemColourBase + item] = item;
		// Chunks 25 and 26 are marking clips of kDeltaClipFrames frames, told apart by 300 and
		// 301. Chunk 27 is the close-up picture and chunk 28 its palette.
		f.chunks[25] = markingClip(CoffinCloseUp::kDeltaClipFrames, 300);
		f.chunks[26] = markingClip(CoffinCloseUp::kDeltaClipFrames, 301);
		// The picture must be exactly 1024 × 480 bytes: the damaged-chunk cases refuse both 1000
		// bytes and one byte more.
		f.chunks[27] = Bytes(1024 * 480, kCloseUpColour);
		// 768 bytes of palette. A longer one (800) is refused, while a shorter one (300) is
		// accepted.
		f.chunks[28] = Bytes(768, 33);
		if (edit)
			edit(f);
		installChapterRoom(folder, 4080, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 4080;
		flag(C4::kFlagGwendolyn) = 1;
		flag(C4::kFlagBottle) = 1;
		return reload();
	}
	// Destroys the old scene before building a new one on the same engine and flags, which is how
	// a next visit is entered in these tests.
	Scene4080 &reload() {
		room.reset();
		room = std::make_unique<Scene4080>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Takes an item number, not a colour.
	uint8 itemOf(uint8 item) { return room->hotspotTable().hotspotColorMap()[kItemColourBase + item]; }
	std::unique_ptr<Scene4080> room;
};

TEST_F(Scene4080Test, ThePillsDrugGwendolynFromTheNextVisit) {
	Scene4080 &r = load();
	// The entry records visit 1.
	r.runCustomEntrySequence();
	EXPECT_EQ(1, flag(C4::kFlag4080Visit));
	EXPECT_TRUE(r.dispatchCustomSceneAction(324));
	EXPECT_EQ(1, flag(C4::kFlag4080Visit)) << "no pills yet";
	state().addInventoryItem(0, C4::kItemPills);
	// With pills the visit goes to 2 and the pills are used, but Gwendolyn's flag changes only on
	// the next visit.
	EXPECT_TRUE(r.dispatchCustomSceneAction(324));
	EXPECT_EQ(2, flag(C4::kFlag4080Visit));
	EXPECT_FALSE(holds(C4::kItemPills));
	EXPECT_EQ(1, flag(C4::kFlagGwendolyn)) << "still awake in this visit";

	// Reloading reads visit 2: the room enters as drugged, sets Gwendolyn to 2 and shows arena
	// chunk 6 on layer 0. The next entry puts the visit back to 1.
	Scene4080 &next = reload();
	EXPECT_TRUE(next.enteredAfterDrugging());
	EXPECT_EQ(2, flag(C4::kFlagGwendolyn));
	EXPECT_EQ(6u, next.layerStack().activeLayer(0)->sprite.arenaChunk);
	next.runCustomEntrySequence();
	EXPECT_EQ(1, flag(C4::kFlag4080Visit));
}

TEST_F(Scene4080Test, TheStakeNeedsGwendolynDrugged) {
	struct Case {
		const char *name;
		uint8 gwendolyn;
		bool stake;
		uint8 after, gominola;
	};
	// Only a drugged Gwendolyn (2) with the stake held ends at 0 and leaves the gominola lying,
	// which also gives colour 50 item 10. Awake, or without the stake, nothing changes.
	const Case cases[] = {{"awake", 1, true, 1, 0}, {"drugged, no stake", 2, false, 2, 0}, {"drugged", 2, true, 0, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4080 &r = load();
		flag(C4::kFlagGwendolyn) = c.gwendolyn;
		if (c.stake)
			state().addInventoryItem(0, C4::kItemStake);
		EXPECT_TRUE(r.dispatchCustomSceneAction(323));
		EXPECT_EQ(c.after, flag(C4::kFlagGwendolyn));
		EXPECT_EQ(c.gominola, flag(C4::kFlagGominolaLying));
		EXPECT_EQ(c.stake, holds(C4::kItemStake)) << "the stake is kept";
		EXPECT_EQ(c.gominola ? 10 : 0, itemOf(10));
	}
}

TEST_F(Scene4080Test, HotspotsOfGwendolynsLooks) {
	struct Case {
		uint8 gwendolyn;
		uint8 items[9]; // loaded items 8..16
	};
	// Each row lists what the colours of items 8 to 16 carry: 0 means no item and 3 means the
	// colour now reports item 3. Look 1 maps items 13 and 14 to 9 and 8, look 2 maps 13 to 16 all
	// to 8, and item 10's colour is empty in every look.
	const Case cases[] = {
	    {0, {3, 3, 0, 0, 0, 3, 3, 0, 3}},
	    {1, {8, 9, 0, 8, 9, 9, 8, 8, 3}},
	    {2, {3, 3, 0, 0, 0, 8, 8, 8, 8}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.gwendolyn);
		load();
		flag(C4::kFlagGwendolyn) = c.gwendolyn;
		// The room loaded with flag 1, so the new look has to be applied before its hotspots are
		// read.
		room->applySceneStateToHotspotsAndPatches(0xFF);
		for (uint8 item = 8; item <= 16; item++)
			EXPECT_EQ(c.items[item - 8], itemOf(item)) << "item " << (int)item;
		// Layer 0 is shown for looks 1 and 2 and hidden for look 0.
		EXPECT_EQ(c.gwendolyn != 0, room->layerStack().activeLayer(0)->sprite.visible);
	}
}

TEST_F(Scene4080Test, PickupsAndTheCorridor) {
	Scene4080 &r = load();
	EXPECT_EQ(5, itemOf(5));
	// Action 310 moves the bottle flag from 1 to 2. Action 309 then takes the bottle, clears the
	// flag and empties colour 45.
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(2, flag(C4::kFlagBottle));
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(0, flag(C4::kFlagBottle));
	EXPECT_TRUE(holds(C4::kItemBottle));
	EXPECT_EQ(0, itemOf(5));
	EXPECT_TRUE(r.dispatchCustomSceneAction(322));
	EXPECT_TRUE(holds(C4::kItemSteak));
	flag(C4::kFlagGominolaLying) = 1;
	EXPECT_TRUE(r.dispatchCustomSceneAction(320));
	EXPECT_TRUE(holds(C4::kItemGominola));
	EXPECT_EQ(0, flag(C4::kFlagGominolaLying));
	// Action 302 leaves for room 4100 through its 4102 entry.
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(4102, state().gameplayState);
}

TEST_F(Scene4080Test, TheConversationOpensOnce) {
	Scene4080 &r = load();
	// quitAfter bounds how long the conversation can run; the opening still records the talk flag.
	quitAfter(60000);
	EXPECT_TRUE(r.dispatchCustomSceneAction(315));
	EXPECT_EQ(1, flag(C4::kFlagGwendolynTalk));
	EXPECT_EQ(0, r.gwendolynSpeechMode());
	Common::Array<DialogueChoiceRecord> records;
	// The record table is built without a room, through a static call.
	Scene4080::initializeGwendolynDialogueRecords(records);
	// Record 141 carries effect 2 and reply text 14; record 144 navigates with 4.
	EXPECT_EQ(2, dialogueEffect(records[141]));
	EXPECT_EQ(14, dialogueReplyTextId(records[141]));
	EXPECT_EQ(4, dialogueNavigation(records[144]));
}

TEST_F(Scene4080Test, GwendolynsIdle) {
	struct Case {
		uint8 look, frame, next;
	};
	// Each case gives a look, the frame set, and the frame after 75 ms. Plain frames step by one
	// (5 to 6, 7 to 8), and frame 24 wraps to 1 in both looks. Frame 27 goes to 2 in look 1 but to
	// 1 in look 2.
	const Case cases[] = {{1, 5, 6}, {1, 24, 1}, {1, 27, 2}, {2, 24, 1}, {2, 7, 8}, {2, 27, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.look << ":" << (int)c.frame);
		Scene4080 &r = load();
		flag(C4::kFlagGwendolyn) = c.look;
		r.configurePalettePatchLayerForState();
		r.layerStack().setLayerFrame(0, c.frame);
		r.advancePalettePatchLayer(75);
		EXPECT_EQ(c.next, r.layerStack().activeLayer(0)->sprite.frame);
	}
}

TEST_F(Scene4080Test, TheCloseUpClipAndColours) {
	struct Case {
		uint32 step;
		uint8 frame;
	};
	// Steps 0 to 10 hold frame 22. From step 11 the frame is the step less 11, so step 20 shows 9.
	// Frame 22 is reached at step 33 and then held, as at step 43.
	const Case cases[] = {{0, 22}, {10, 22}, {11, 0}, {33, 22}, {20, 9}, {43, 22}};
	for (const Case &c : cases)
		EXPECT_EQ(c.frame, CoffinCloseUp::deltaClipFrame(c.step)) << c.step;
	Scene4080 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	for (uint32 i = 0; i < 8; i++)
		palette[(168 + i) * 3] = (byte)i;
	uint32 elapsed = 0;
	// 59 ms alone does not advance the cycle. Adding 70 makes 129, and the call reports a change
	// and leaves 9 in elapsed. The values move up two places, so 168 reads 6 and 170 reads 0.
	EXPECT_FALSE(CoffinCloseUp::advancePaletteCycle(r, elapsed, 59));
	EXPECT_TRUE(CoffinCloseUp::advancePaletteCycle(r, elapsed, 70));
	EXPECT_EQ(9u, elapsed);
	EXPECT_EQ(6, palette[168 * 3]);
	EXPECT_EQ(0, palette[170 * 3]);
}

TEST_F(Scene4080Test, TheCoffinOpensOnce) {
	Scene4080 &r = load();
	flag(C4::kFlagGwendolyn) = 0;
	// Copy of the room's colours, compared after the close-up has run.
	const Common::Array<byte> palette = r.surfaces().workingPalette;
	for (int i = 0; i < 50; i++)
		r.advanceViewportScroll(100); // where the view settles around the player
	// The viewport after settling, which the close-up must leave as it found it.
	const uint16 viewport = r.viewportX();
	EXPECT_TRUE(r.runCoffinInsertSequence());
	EXPECT_EQ(1, flag(C4::kFlagCoffinSeen));
	EXPECT_EQ(1, flag(C4::kFlag4090CoffinSeen));
	EXPECT_EQ(viewport, r.viewportX());
	EXPECT_TRUE(palette == r.surfaces().workingPalette) << "the room's colours are back";
	EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
}

TEST_F(Scene4080Test, DamagedCloseUpChunksAreRefused) {
	struct Case {
		const char *name;
		uint32 chunk, bytes;
		bool refused;
	};
	// The picture must match its size exactly; the palette may be short but not long.
	const Case cases[] = {{"short picture", 27, 1000, true},
	                      {"long picture", 27, 1024 * 480 + 1, true},
	                      {"long palette", 28, 800, true},
	                      {"short palette", 28, 300, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The lambda resizes one chunk after the defaults are written.
		Scene4080 &r = load([&](RoomFixtures::RoomFiles &f) { f.chunks[c.chunk].resize(c.bytes); });
		flag(C4::kFlagGwendolyn) = 0;
		// Cleared so the check sees only warnings from this run.
		warnings.clear();
		EXPECT_EQ(!c.refused, r.runCoffinInsertSequence());
		EXPECT_EQ(c.refused, warnings.has("Scene 4080 failed to load the coffin insert framebuffer or palette"))
		    << warnings.all();
		// A refused close-up does not mark the coffin seen.
		EXPECT_EQ(c.refused ? 0 : 1, flag(C4::kFlagCoffinSeen));
	}
}

TEST_F(Scene4080Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 gwendolyn;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"pills, loaded", 324, 1, false}, {"bottle, loaded", 309, 1, false},
	                      {"steak, loaded", 322, 1, false}, {"coffin, loaded", 306, 0, false},
	                      {"stake, loaded", 323, 2, false}, {"exit, loaded", 302, 1, false},
	                      {"coffin, quit", 306, 0, true},   {"pills, quit", 324, 1, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4080 &r = load();
		flag(C4::kFlagGwendolyn) = c.gwendolyn;
		// Bottle flag 2 is the value action 310 leaves, so the bottle case starts where a take
		// follows. Pills and stake are given so their cases have what they need.
		flag(C4::kFlagBottle) = 2;
		state().addInventoryItem(0, C4::kItemPills);
		state().addInventoryItem(0, C4::kItemStake);
		const Common::Array<byte> palette = r.surfaces().workingPalette;
		if (c.quit)
			quitAfter(300);
		else
			engine->requestLeaveCurrentFlow();
		// Handled, but nothing is committed: no items are gained or lost, the flags and room state
		// stay as set, and the palette is unchanged even for the coffin close-up.
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_TRUE(holds(C4::kItemPills));
		EXPECT_FALSE(holds(C4::kItemBottle));
		EXPECT_FALSE(holds(C4::kItemSteak));
		EXPECT_EQ(2, flag(C4::kFlagBottle));
		EXPECT_EQ(c.gwendolyn, flag(C4::kFlagGwendolyn));
		EXPECT_EQ(0, flag(C4::kFlagCoffinSeen));
		EXPECT_EQ(0, flag(C4::kFlagGominolaLying));
		EXPECT_EQ(4080, state().gameplayState);
		EXPECT_TRUE(palette == r.surfaces().workingPalette);
	}
}

} // namespace
