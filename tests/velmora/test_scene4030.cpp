// Room 4030: the tower clips in both directions (frames, hold, damaged and
// missing clips), the entries, the story state's hotspots, patches and
// metadata row, the rope, the bone, the lever and the mechanism, the prop
// and the lights, and what interruptions leave behind.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4030.h"
#include "rooms/room_skeleton.h"

#include <cstring>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

/** Colour 40 + n carries hotspot item n as loaded. */
const uint8 kItemColourBase = 40;
// Row of the composite where the marking clip writes each frame's mark.
const uint16 kClipRow = 10;

// A marking clip of the given frame count that writes on kClipRow; it is used for chunk 5 (179
// frames) and chunk 6 (177 frames).
Bytes towerClip(uint32 frames) {
	return Chapter4Fixtures::markingClip(frames, kClipRow);
}

class Scene4030Test : public ChapterRoomTest {
protected:
	Scene4030 &load(uint16 roomState = 4030, const std::function<void(RoomFixtures::RoomFiles &)> &edit = nullptr,
	                const ADGameDescription &game = VelmoraTest::fullGame()) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4030);
		// Only items 3, 9, 11 and 12 get tagged colours in the hotspot map.
		for (uint8 item : {3, 9, 11, 12})
			f.chunks[3][256 + kItemColourBase + item] = item;
		f.chunks[5] = towerClip(179);
		f.chunks[6] = towerClip(177);
		Bytes &meta = f.chunks[4];
		// Both strings are copied with their terminating zero: "lever" is 6 bytes at 492, and the
		// 17-byte "hole in the wall" sits at 410, where metadataRow reads.
		memcpy(&meta[492], "lever", 6);
		memcpy(&meta[410], "hole in the wall", 17);
		if (edit)
			edit(f);
		installChapterRoom(folder, 4030, f);
		makeEngine(game).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene4030>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 item) { return room->hotspotTable().hotspotColorMap()[kItemColourBase + item]; }
	// Reads one byte of the scene framebuffer at (x, y).
	uint8 composite(int x, int y) { return *(const byte *)room->surfaces().sceneFramebuffer.getBasePtr(x, y); }
	std::string metadataRow() { return std::string((const char *)&room->resources().metadata[410]); }
	std::unique_ptr<Scene4030> room;
};

// towerClipFrame returns the step until it reaches the held frame, then keeps that frame for steps
// held through held + 40, and then returns step - 40. With held 112, step 152 gives 112, 153 gives
// 113 and 218 gives 178, the last of 179 frames. With held 65, step 216 gives 176, the last of
// 177.
TEST_F(Scene4030Test, TowerClipStepsHoldAFrameForFortySteps) {
	struct Case {
		uint32 step;
		uint8 held, frame;
	};
	const Case cases[] = {{0, 112, 0},     {112, 112, 112}, {113, 112, 112}, {152, 112, 112},
	                      {153, 112, 113}, {218, 112, 178}, {65, 65, 65},    {105, 65, 65},
	                      {106, 65, 66},   {216, 65, 176}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.step);
		EXPECT_EQ(c.frame, Scene4030::towerClipFrame(c.step, c.held));
	}
}

TEST_F(Scene4030Test, GoingUpTheTowerPlaysTheClipAndLeaves) {
	struct Case {
		const char *name;
		bool withClip;
	};
	// Without chunk 5 the climb still sets the flag and leaves to 4040.
	for (const Case &c : {Case{"with the clip", true}, Case{"without it", false}}) {
		SCOPED_TRACE(c.name);
		Scene4030 &r = load(4030, [&](RoomFixtures::RoomFiles &f) {
			if (!c.withClip)
				f.chunks.erase(5);
		});
		const uint32 begin = system->getMillis();
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(1, flag(C4::kFlagWentUpTower));
		EXPECT_EQ(4040, state().gameplayState);
		if (c.withClip) {
			// 218 steps of 75 ms, at least 16350 ms, must pass while the clip plays.
			EXPECT_GE(system->getMillis() - begin, 218u * 75);
			// The marks for frames 178 and 0 are both present, so the first and last frames were
			// both drawn.
			EXPECT_EQ(Chapter4Fixtures::markColour(178), composite(178, kClipRow)) << "every frame was applied";
			EXPECT_EQ(Chapter4Fixtures::markColour(0), composite(0, kClipRow));
		}
	}
}

TEST_F(Scene4030Test, TheTowerEntryShowsTheRoomWhateverTheClip) {
	struct Case {
		const char *name;
		uint32 clipBytes; // 0: the whole clip; 1: none
		bool warned;
	};
	// clipBytes 0 keeps the whole clip, 1 removes chunk 6, and 700 cuts it. Only the cut clip
	// warns about a failed frame, yet every case must still show the room.
	const Case cases[] = {{"whole clip", 0, false}, {"no clip", 1, false}, {"cut clip", 700, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4030 &r = load(4031, [&](RoomFixtures::RoomFiles &f) {
			if (c.clipBytes == 1)
				f.chunks.erase(6);
			else if (c.clipBytes)
				f.chunks[6].resize(c.clipBytes);
		});
		warnings.clear();
		// The preview for 4031 stands the actor at x 531 with the viewport at 212.
		EXPECT_EQ(531, r.activeActorX());
		EXPECT_EQ(212, r.viewportX());
		r.runCustomEntrySequence();
		EXPECT_EQ(c.warned, warnings.saw("failed to decode tower transition chunk 6 frame")) << warnings.all();
		EXPECT_EQ(4, r.activeActorFacing());
		EXPECT_EQ(4031, state().gameplayState);
	}
}

TEST_F(Scene4030Test, TheGrateEntryRemarksOnce) {
	for (uint8 remarked : {0, 1}) {
		SCOPED_TRACE(remarked);
		Scene4030 &r = load(4030);
		flag(C4::kFlag4030GrateRemark) = remarked;
		// The grate entry previews at x 704 with the viewport at 384. It sets the remark flag to 1
		// and ends facing 5 on a first visit, or 2 when already remarked.
		EXPECT_EQ(704, r.activeActorX());
		EXPECT_EQ(384, r.viewportX());
		r.runCustomEntrySequence();
		EXPECT_EQ(1, flag(C4::kFlag4030GrateRemark));
		EXPECT_EQ(remarked ? 2 : 5, r.activeActorFacing());
		EXPECT_FALSE(r.overlayPlayer().active);
	}
}

TEST_F(Scene4030Test, StoryStateToHotspotsAndMetadata) {
	struct Case {
		const char *name;
		uint8 mechanism, rope, lever, bone;
		uint8 item9, item11, item12;
		const char *row;
		uint16 mode85;
	};
	// The metadata row reads "hole in the wall" only when the mechanism moved without the lever,
	// and that is also the only state where verb record (10, 5) has movement mode 0.
	const Case cases[] = {
	    {"start", 0, 0, 0, 0, 9, 0, 0, "lever", 1},
	    {"rope taken", 0, 1, 0, 0, 3, 0, 0, "lever", 1},
	    {"bone within reach", 0, 0, 0, 1, 9, 11, 0, "lever", 1},
	    {"moved without a lever", 1, 0, 0, 2, 3, 0, 3, "hole in the wall", 0},
	    {"moved with the lever", 1, 1, 1, 0, 3, 0, 3, "lever", 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load();
		flag(C4::kFlagMechanism) = c.mechanism;
		flag(C4::kFlagRopeTaken) = c.rope;
		flag(C4::kFlagLeverFitted) = c.lever;
		flag(C4::kFlagBone) = c.bone;
		room->applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(c.item9, itemOf(9));
		EXPECT_EQ(c.item11, itemOf(11));
		EXPECT_EQ(c.item12, itemOf(12));
		EXPECT_EQ(3, itemOf(3));
		EXPECT_EQ(c.row, metadataRow());
		EXPECT_EQ(c.mode85, room->hotspotTable().verbActionRecord(10, 5).movementMode);
	}
}

TEST_F(Scene4030Test, ThePuzzleFromRopeToMechanism) {
	Scene4030 &r = load();
	// Action 319 takes the rope. Action 325 does nothing until 324 brings the bone within reach
	// (flag 1); the next 325 takes it (flag 2) and clears item 11's hotspot.
	EXPECT_TRUE(r.dispatchCustomSceneAction(319));
	EXPECT_EQ(1, flag(C4::kFlagRopeTaken));
	EXPECT_TRUE(holds(C4::kItemRope));
	EXPECT_TRUE(r.dispatchCustomSceneAction(325)) << "the bone is not yet within reach";
	EXPECT_FALSE(holds(C4::kItemBone));
	EXPECT_TRUE(r.dispatchCustomSceneAction(324));
	EXPECT_EQ(1, flag(C4::kFlagBone));
	EXPECT_EQ(11, itemOf(11));
	EXPECT_TRUE(r.dispatchCustomSceneAction(325));
	EXPECT_EQ(2, flag(C4::kFlagBone));
	EXPECT_TRUE(holds(C4::kItemBone));
	EXPECT_EQ(0, itemOf(11));

	EXPECT_TRUE(r.dispatchCustomSceneAction(323));
	EXPECT_EQ(1, flag(C4::kFlagMechanism)) << "a new game starts at 1; without a lever nothing moves";
	EXPECT_TRUE(r.dispatchCustomSceneAction(327));
	EXPECT_EQ(0, flag(C4::kFlagLeverFitted)) << "nothing to fit it with";
	state().addInventoryItem(0, C4::kItemLeverPart);
	EXPECT_TRUE(r.dispatchCustomSceneAction(327));
	EXPECT_EQ(1, flag(C4::kFlagLeverFitted));
	EXPECT_FALSE(holds(C4::kItemLeverPart));
	// With the lever fitted, each 323 toggles the mechanism, starting from 1: 0, 1, 0.
	for (uint8 expected : {0, 1, 0}) {
		EXPECT_TRUE(r.dispatchCustomSceneAction(323));
		EXPECT_EQ(expected, flag(C4::kFlagMechanism));
	}
	EXPECT_EQ(1, flag(C4::kFlagLeverRemark));
	// Afterwards layer 2's sprite is hidden and the overlay does not replace the actor.
	EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
	EXPECT_FALSE(r.overlayPlayer().replacesActor);
}

TEST_F(Scene4030Test, ExitsAndRemarks) {
	struct Case {
		ADGameDescription game;
		uint16 action;
		uint16 stateAfter;
	};
	// Action 313 climbs out to 4021 in the full game and to 4012 in the demo; the other actions
	// stay in 4030. Action 328 is not this room's.
	const Case cases[] = {{VelmoraTest::fullGame(), 313, 4021}, {VelmoraTest::spanishDemo(), 313, 4012},
	                      {VelmoraTest::fullGame(), 302, 4030}, {VelmoraTest::fullGame(), 307, 4030},
	                      {VelmoraTest::fullGame(), 308, 4030}, {VelmoraTest::fullGame(), 316, 4030},
	                      {VelmoraTest::fullGame(), 322, 4030}, {VelmoraTest::fullGame(), 326, 4030}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene4030 &r = load(4030, nullptr, c.game);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(328));
}

// Every action cut short by a pending load or a quit after 300 ms must leave no climb, no state
// change, no rope or bone, the lever part unfitted and still held, and the bone flag unchanged.
TEST_F(Scene4030Test, InterruptedSequencesCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"up the tower, loaded", 301, false}, {"rope, loaded", 319, false},
	                      {"bone, loaded", 325, false},         {"reveal, loaded", 324, false},
	                      {"lever, loaded", 327, false},        {"climb, loaded", 313, false},
	                      {"up the tower, quit", 301, true},    {"lever, quit", 327, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4030 &r = load();
		// Action 325 only takes the bone once it is within reach, so its case starts with the bone
		// flag at 1.
		flag(C4::kFlagBone) = c.action == 325 ? 1 : 0;
		state().addInventoryItem(0, C4::kItemLeverPart);
		if (c.quit)
			quitAfter(300);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(0, flag(C4::kFlagWentUpTower));
		EXPECT_EQ(4030, state().gameplayState);
		EXPECT_FALSE(holds(C4::kItemRope));
		EXPECT_FALSE(holds(C4::kItemBone));
		EXPECT_TRUE(holds(C4::kItemLeverPart));
		EXPECT_EQ(0, flag(C4::kFlagLeverFitted));
		EXPECT_EQ(c.action == 325 ? 1 : 0, flag(C4::kFlagBone));
	}
}

TEST_F(Scene4030Test, ThePropTwitchesAndTheLightsBlink) {
	struct Case {
		uint8 phase, frame, steps;
		uint8 phaseAfter, frameAfter;
	};
	// Cases {phase, frame, steps, phase after, frame after}: phases 0 and 2 move to phase 1 on
	// frame 10, phase 3 moves to 4 on frame 26, and phase 7 ends at phase 0 on frame 0.
	const Case cases[] = {{0, 9, 2, 1, 10}, {2, 11, 2, 1, 10}, {3, 25, 2, 4, 26}, {7, 5, 1, 0, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "phase " << (int)c.phase);
		Scene4030 &r = load();
		r.setRightPropPhase(c.phase);
		r.layerStack().setLayerFrame(1, c.frame);
		r.advanceRightPropLayer(c.steps);
		EXPECT_EQ(c.phaseAfter, r.rightPropPhase());
		EXPECT_EQ(c.frameAfter, r.layerStack().activeLayer(1)->sprite.frame);
	}
	Scene4030 &r = load();
	bool sawBlink = false;
	// Up to 200 ticks of 125 ms, 25 s in all, must bring at least one light pair into a blink.
	for (int tick = 0; tick < 200 && !sawBlink; tick++) {
		r.advanceBackgroundAnimations(125);
		for (uint32 pair = 0; pair < Scene4030::kLightPairs; pair++)
			sawBlink |= r.lightBlinking(pair);
	}
	EXPECT_TRUE(sawBlink);
	r.drawPlayableComposite();
	// Pixel (346, 95) of the composite is 0 while light pair 0 blinks and 179 otherwise.
	EXPECT_EQ(r.lightBlinking(0) ? 0 : 179, composite(346, 95));
}

TEST_F(Scene4030Test, WalkTargetsFindTheFloor) {
	Scene4030 &r = load();
	struct Case {
		int x, y, toX, toY;
	};
	// The search starts one row below the target: a target on the floor ends a row lower.
	const Case cases[] = {{1000, 100, 895, 200}, {300, 100, 300, 200}, {300, 479, 300, 479}, {300, 300, 300, 301},
	                      {300, 478, 300, 479}, {300, -7, 300, 200}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		int x = c.x, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x);
		EXPECT_EQ(c.toY, y);
	}
}

} // namespace
