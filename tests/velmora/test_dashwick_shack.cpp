// The shack scene of the second game: its hotspots, captions and rows, its
// picture by state, its saved state and its puzzle played through.

#include <gtest/gtest.h>

#include "common/memstream.h"
#include "common/textconsole.h"

#include "dashwick/rooms/chapter3/scene5030.h"
#include "dashwick/state/desert_bytes.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_shack_fixture.h"
#include "support/warning_capture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene5030;
using DashwickShack::Bytes;
using Action = Scene5030::Action;

class DashwickShackTest : public ::testing::Test {
protected:
	// Hotspots 1..kHotspots−1 are named Spot1, Spot2 and so on, plus one action string, so the
	// names and captions the tests compare resolve. The inventory starts chapter 3, the chapter
	// room 5030 maps to.
	void SetUp() override {
		DashwickShack::writeShack(folder);
		std::vector<std::pair<std::string, std::string>> names;
		for (uint h = 1; h < Scene5030::kHotspots; ++h)
			names.push_back({"hotspot.5030." + std::to_string(h), "Spot" + std::to_string(h)});
		names.push_back({"action.5030.use.6.open", "Climb out of @"});
		folder.write("velmora.dat", DashwickFixtures::catalogueDat(names));
		ASSERT_TRUE(strings.load());
		inventory.startChapter(3);
	}

	std::unique_ptr<Scene5030> make(DashwickGameType type = kDashwickShackDemo) {
		// The type is kept in gameType so stateOf() stamps saved states with the game type the
		// scene was built for.
		gameType = type;
		return std::make_unique<Scene5030>(nullptr, audio, inventory, strings, type);
	}

	/** A loaded and started scene (the wake-up film runs). */
	std::unique_ptr<Scene5030> started(DashwickGameType type = kDashwickShackDemo, uint16 room = 5030) {
		std::unique_ptr<Scene5030> scene = make(type);
		// The room must load before options are set and start() begins the room's opening at the
		// fixture's clock.
		EXPECT_TRUE(scene->load(room));
		scene->setOptions(true, false);
		scene->start(now);
		return scene;
	}

	/** Plays `ms` of frames of 20 ms; lines are skipped once shown and pickups end at once. */
	void run(Scene5030 &scene, uint32 ms) {
		// The loop takes ceil(ms / 20) steps: 50 ms gives three steps, at t = 0, 20 and 40.
		for (uint32 t = 0; t < ms; t += 20)
			step(scene);
	}

	void step(Scene5030 &scene) {
		// A line stays shown over several steps, so it is recorded only when it differs from the
		// last one recorded; then it is skipped so lines end at once.
		if (scene.speaking()) {
			const std::string line = scene.subtitle().encode().c_str();
			if (said.empty() || said.back() != line)
				said.push_back(line);
			scene.skipSpeech();
		}
		scene.update(now += 20, 0, false);
		if (inventory.pickingUp())
			inventory.endPickup();
	}

	/** Plays until the hero stands with nothing to do, or fails after a minute. */
	void settle(Scene5030 &scene) {
		// 3000 steps of 20 ms make 60 s of play. Rest means no action, line, walk, pickup, pending
		// room change or escape.
		for (int i = 0; i < 3000; ++i) {
			if (scene.action() == Scene5030::kActionNone && !scene.speaking() && !scene.walking() &&
			    !inventory.pickingUp() && !scene.nextRoom && !scene.escaped())
				return;
			step(scene);
		}
		ADD_FAILURE() << "the scene never came to rest, action " << (int)scene.action();
	}

	/** Clicks the middle of region `region` with the camera brought over it. */
	void clickRegion(Scene5030 &scene, int region, DashwickVerb verb, uint8 item = 0) {
		// The camera is placed to bring the region's centre to screen x 512. cameraX() is then
		// read back for the click, so if the scene holds the camera within its limits the click
		// still lands on the region's room x. Screen y adds kViewTop to the room row kRegionY.
		scene.setCameraX(DashwickShack::regionX(region) - 512);
		scene.click(Common::Point((int16)(DashwickShack::regionX(region) - scene.cameraX()),
		                          (int16)(Scene5030::kViewTop + DashwickShack::kRegionY)),
		            verb, item);
	}

	uint8 hotspotOfRegion(Scene5030 &scene, int region) {
		scene.setCameraX(DashwickShack::regionX(region) - 512);
		return scene.hotspotAt(Common::Point((int16)(DashwickShack::regionX(region) - scene.cameraX()),
		                                     (int16)(Scene5030::kViewTop + DashwickShack::kRegionY)));
	}

	/** The colour the background shows where patch chunk `c` paints. */
	static bool patchShown(const Scene5030 &scene, uint c) {
		// Column c at row 590 is where the fixture paints chunk c's colour. Any other value there
		// means that chunk is not drawn into the background.
		return scene.background().getPixel(c, 590) == DashwickShack::patchColour(c);
	}

	DashwickSaveState stateOf(const Scene5030 &scene) {
		// gameType is set first; then the scene and the inventory each fill their own fields of
		// the same state.
		DashwickSaveState state;
		state.gameType = (uint8)gameType;
		scene.captureState(state);
		inventory.captureState(state);
		return state;
	}

	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickShackDemo};
	TestSupport::WarningCapture warnings;
	DashwickGameType gameType = kDashwickShackDemo;
	std::vector<std::string> said;
	uint32 now = 1000;
};

std::string stage(uint32 text, uint32 variant) {
	return DashwickShack::stageLine(text, variant);
}

TEST_F(DashwickShackTest, TheRoomsOpenByGameTypeAndOnlyTheShackPlaysItsOpening) {
	// The demo refuses 5031 and 5020 and the full game refuses 5033. The three rooms that do open
	// start differently: 5032 idle, 5031 walking the hero in from the hatch spot, 5030 with the
	// wake-up film.
	EXPECT_FALSE(make(kDashwickShackDemo)->load(5031));
	EXPECT_FALSE(make(kDashwickShackDemo)->load(5020));
	EXPECT_FALSE(make(kDashwickFullGame)->load(5033));

	std::unique_ptr<Scene5030> kept = started(kDashwickFullGame, 5032);
	EXPECT_EQ(kept->action(), Scene5030::kActionNone);
	EXPECT_FALSE(kept->playingVideo());

	std::unique_ptr<Scene5030> door = started(kDashwickFullGame, 5031);
	EXPECT_EQ(door->action(), Scene5030::kActionEnterShack);
	EXPECT_EQ(door->heroPosition(), Common::Point(1215, 542));
	EXPECT_EQ(door->cameraX(), Scene5030::kMaxCameraX);
	settle(*door);
	EXPECT_EQ(door->heroFacing(), 3);

	std::unique_ptr<Scene5030> shack = started();
	EXPECT_EQ(shack->action(), Scene5030::kActionWakeUpFilm);
	EXPECT_TRUE(shack->playingVideo());
	EXPECT_EQ(shack->heroPosition(), Common::Point(623, 447));
	EXPECT_EQ(shack->cameraX(), 111);
}

TEST_F(DashwickShackTest, HotspotsFollowTheStateOfTheShack) {
	std::unique_ptr<Scene5030> scene = started();
	struct Case {
		int region;
		bool examined1, unplugged, coolerMoved;
		uint8 hotspot;
	} const cases[] = {
	    {2, false, false, false, 1},  {2, true, false, false, 2},   {6, false, false, false, 8},
	    {20, false, false, false, 8}, {21, false, false, false, 0}, {19, false, false, false, 11},
	    {10, false, false, false, 10}, {10, false, true, false, 0}, {18, false, false, true, 8},
	    {20, false, false, true, 8},  {8, false, false, true, 0},   {19, false, false, true, 0},
	    {11, false, false, true, 6},  {6, false, false, true, 6},   {12, false, false, false, 12},
	};
	// One scene is restored for every case, so each hotspot comes from the case's state alone. A
	// moved cooler also gets stage 2 and outcome 1, since flag 3 without them is a group
	// restoreState refuses.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.region);
		DashwickSaveState state;
		state.room = 5030;
		state.scene5030TableB[1] = c.examined1;
		state.scene5030Flags[1] = c.unplugged;
		state.scene5030Flags[3] = c.coolerMoved;
		state.scene5030Stage = c.coolerMoved ? 2 : 0;
		state.scene5030Outcome = c.coolerMoved ? 1 : 0;
		ASSERT_TRUE(scene->restoreState(state, now, false));
		EXPECT_EQ(hotspotOfRegion(*scene, c.region), c.hotspot);
	}
	// A taken object's hotspot is gone though its region stays in the mask.
	DashwickSaveState state;
	// Only table A slot 9 is set. Region 9 loses its hotspot, and chunk 18 of the patch is drawn.
	state.scene5030TableA[9] = 1;
	ASSERT_TRUE(scene->restoreState(state, now, false));
	EXPECT_EQ(hotspotOfRegion(*scene, 9), 0);
	EXPECT_TRUE(patchShown(*scene, 18)) << "the taken object's patch";
	// Outside the view there is nothing.
	EXPECT_EQ(scene->hotspotAt(Common::Point(100, 83)), 0);
	// Like row 83 above, row 684 and column 1024 lie outside the view.
	EXPECT_EQ(scene->hotspotAt(Common::Point(100, 684)), 0);
	EXPECT_EQ(scene->hotspotAt(Common::Point(1024, 200)), 0);
}

TEST_F(DashwickShackTest, CaptionsFollowTheVerbTheItemAndTheState) {
	std::unique_ptr<Scene5030> scene = started();
	struct Case {
		uint8 hotspot;
		DashwickVerb verb;
		uint8 item;
		uint8 hatch;
		bool lidOpen;
		const char *caption;
	} const cases[] = {
	    {3, kDashwickVerbLook, 0, 0, false, "interface.lookThroughSpot3"},
	    {12, kDashwickVerbLook, 0, 0, false, "interface.lookSpot12"},
	    {18, kDashwickVerbUse, 0, 0, false, "interface.openSpot18"},
	    {18, kDashwickVerbUse, 0, 0, true, "interface.closeSpot18"},
	    {10, kDashwickVerbUse, 0, 0, false, "interface.unplugCooler"},
	    {8, kDashwickVerbUse, 0, 0, false, "interface.moveSpot8"},
	    {16, kDashwickVerbUse, 0, 0, false, "interface.takeSpot16"},
	    {12, kDashwickVerbUse, 0, 0, false, "interface.usePhoneSpot12"},
	    {13, kDashwickVerbUse, 0, 0, false, "interface.takeFromShelfSpot13"},
	    {19, kDashwickVerbUse, 0, 0, false, "interface.useSpot19"},
	    {6, kDashwickVerbUse, 0, 1, false, "interface.openSpot6"},
	    {6, kDashwickVerbUse, 0, 3, false, "interface.closeSpot6"},
	    {6, kDashwickVerbWalk, 0, 3, false, "interface.closeSpot6"},
	    {0, kDashwickVerbUse, 0, 0, false, ""},
	};
	// The hatch value is carried in the outcome, and a nonzero hatch needs flag 3 and stage 2 for
	// restoreState to accept the group. Hotspot 6 reads "open" at hatch 1 and "close" at hatch 3,
	// whatever the verb.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.caption);
		DashwickSaveState state;
		state.scene5030Flags[0] = c.lidOpen;
		state.scene5030Flags[3] = c.hatch != 0;
		state.scene5030Stage = c.hatch ? 2 : 0;
		state.scene5030Outcome = c.hatch;
		ASSERT_TRUE(scene->restoreState(state, now, false));
		EXPECT_EQ(scene->actionCaption(c.hotspot, c.verb, c.item).encode(), c.caption);
	}
	DashwickSaveState inside;
	inside.scene5030Flags[3] = 1;
	inside.scene5030Stage = 2;
	inside.scene5030Outcome = 3;
	ASSERT_TRUE(scene->restoreState(inside, now, false));
	// With the hatch at 3, hotspot 6 gets cursor 7 and Use as its alternate verb. Hotspot 5 has
	// cursor 0 and falls back to Look.
	EXPECT_EQ(scene->actionCursor(6), 7);
	EXPECT_EQ(scene->alternateVerb(6), kDashwickVerbUse);
	EXPECT_EQ(scene->actionCursor(5), 0);
	EXPECT_EQ(scene->alternateVerb(5), kDashwickVerbLook);
}

TEST_F(DashwickShackTest, RowTablesSkipCuesOutsideTheRowsOrPastTheLastVoice) {
	// Rows 500..503; a count of 0 means one row, so a cue at the last row + 1 writes nothing.
	const std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues = {
	    {{0, 0}, {500, 2, 100}}, {{0, 1}, {502, 0, 200}}, {{0, 2}, {504, 0, 300}},
	    {{0, 3}, {503, 2, 400}}, {{0, 4}, {503, 0, 6000}}, {{0, 5}, {503, 1, 0}}, {{0, 6}, {499, 1, 7}},
	};
	folder.write("RESOURCE.003", DashwickShack::texts(cues, {"A", "B", "C", "D"}));
	std::unique_ptr<Scene5030> scene = make();
	ASSERT_TRUE(scene->load(5030));
	ASSERT_EQ(scene->largeRowCount(), 4u);
	// The first cue (row 500, count 2, voice 100) gives rows 500 and 501 voices 100 and 101, both
	// ending at 501. The second writes row 502 alone. Every cue aimed at 503 or later either runs
	// past the rows or names voice 6000, and the cue at 499 starts before them, so row 503 stays
	// 0.
	const uint16 voices[4] = {100, 101, 200, 0};
	const uint16 ends[4] = {501, 501, 502, 0};
	for (uint16 i = 0; i < 4; ++i) {
		EXPECT_EQ(scene->rowVoice(500 + i), voices[i]) << i;
		EXPECT_EQ(scene->rowEnd(500 + i), ends[i]) << i;
	}
	EXPECT_EQ(scene->rowVoice(504), 0);
}

TEST_F(DashwickShackTest, TheOpeningTalksWalksAndInterrogatesThenHandsOver) {
	std::unique_ptr<Scene5030> scene = started();
	// Settling plays the whole opening: the lines, the walk and the interrogation. It ends with
	// the hero at (101, 507) facing 4 and saving allowed.
	settle(*scene);
	ASSERT_GE(said.size(), 6u);
	const std::vector<std::string> opening = {stage(0, 0), stage(0, 1), stage(0, 2), stage(0, 3), stage(1, 0)};
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 5), opening);
	EXPECT_EQ(said[5].rfind("Asked ", 0), 0u) << said[5];
	EXPECT_EQ(said.back(), stage(1, 1));
	EXPECT_TRUE(scene->interrogated());
	EXPECT_TRUE(scene->examined(1));
	EXPECT_EQ(scene->heroPosition(), Common::Point(101, 507));
	EXPECT_EQ(scene->heroFacing(), 4);
	EXPECT_TRUE(scene->canSave());

	// Looking at hotspot 2 interrogates again, and the closing line is one of text 3's.
	said.clear();
	clickRegion(*scene, 2, kDashwickVerbLook);
	settle(*scene);
	ASSERT_FALSE(said.empty());
	EXPECT_EQ(said.back().rfind("Shack 3/", 0), 0u) << said.back();
}

TEST_F(DashwickShackTest, ThePuzzlePlaysThroughToTheEscape) {
	std::unique_ptr<Scene5030> scene = started();
	settle(*scene);

	// The four objects.
	const std::pair<int, uint8> takes[] = {{9, 1}, {14, 2}, {17, 3}, {5, 8}};
	// Regions 9, 14, 17 and 5 give items 1, 2, 3 and 8. Each take adds the item, marks the region
	// taken and removes its hotspot; chunk 18 is drawn afterwards.
	for (const auto &take : takes) {
		SCOPED_TRACE(take.first);
		clickRegion(*scene, take.first, kDashwickVerbUse);
		settle(*scene);
		EXPECT_TRUE(inventory.contains(take.second));
		EXPECT_TRUE(scene->taken((uint8)take.first));
		EXPECT_EQ(hotspotOfRegion(*scene, take.first), 0);
	}
	EXPECT_TRUE(patchShown(*scene, 18));

	// The unplug refuses before the lid was looked into; the lid opens and remarks once.
	said.clear();
	// The first unplug is refused because the lid is still closed. Opening the lid draws chunk 7
	// and speaks text 13 variant 2, after which the unplug works and region 10 loses its hotspot.
	clickRegion(*scene, 10, kDashwickVerbUse);
	settle(*scene);
	EXPECT_FALSE(scene->unplugged());
	clickRegion(*scene, 18, kDashwickVerbUse);
	settle(*scene);
	EXPECT_TRUE(scene->lidOpen());
	EXPECT_EQ(said.back(), stage(13, 2));
	EXPECT_TRUE(patchShown(*scene, 7));
	clickRegion(*scene, 10, kDashwickVerbUse);
	settle(*scene);
	EXPECT_TRUE(scene->unplugged());
	EXPECT_EQ(said.back(), stage(17, 0));
	EXPECT_EQ(hotspotOfRegion(*scene, 10), 0);

	// The cloth must be wet; the cleaning film makes the room sunlit and the drain scene starts by itself.
	said.clear();
	// Item 1 on region 4 is refused until clothState is 1. Then cleaning moves the cloth to 2 and
	// the drain to 1, and swaps in the sunlit picture, sampled at (700, 300).
	clickRegion(*scene, 4, kDashwickVerbUse, 1);
	settle(*scene);
	EXPECT_FALSE(scene->cleaned());
	EXPECT_EQ(said.back(), stage(33, 0));
	inventory.clothState = 1;
	said.clear();
	clickRegion(*scene, 4, kDashwickVerbUse, 1);
	settle(*scene);
	EXPECT_TRUE(scene->cleaned());
	EXPECT_EQ(inventory.clothState, 2);
	EXPECT_EQ(scene->drainState(), 1);
	const std::vector<std::string> cleaning = {stage(33, 1), stage(33, 2), stage(20, 0), stage(20, 1), stage(13, 5)};
	EXPECT_EQ(said, cleaning);
	EXPECT_EQ(scene->background().getPixel(700, 300), 0x2222u) << "the sunlit picture";

	// The cooler will not move until drained.
	said.clear();
	// Drain state 2, reached through region 19, is what lets the cooler move. The move leaves the
	// hero at the hatch spot (1215, 542) and the hatch at 1.
	clickRegion(*scene, 8, kDashwickVerbUse);
	settle(*scene);
	EXPECT_FALSE(scene->coolerMoved());
	EXPECT_EQ(said.back(), stage(14, 3));
	clickRegion(*scene, 19, kDashwickVerbUse);
	settle(*scene);
	EXPECT_EQ(scene->drainState(), 2);
	EXPECT_TRUE(patchShown(*scene, 11));
	clickRegion(*scene, 8, kDashwickVerbUse);
	settle(*scene);
	EXPECT_TRUE(scene->coolerMoved());
	EXPECT_EQ(scene->hatchState(), 1);
	EXPECT_EQ(scene->heroPosition(), Common::Point(1215, 542));
	EXPECT_EQ(said.back(), stage(14, 6));

	// The hatch opens with item 2, the hero climbs in and leaves.
	clickRegion(*scene, 6, kDashwickVerbUse);
	settle(*scene);
	EXPECT_EQ(scene->hatchState(), 1);
	// Plain use does nothing at hatch 1. Item 2 takes the hatch to 2, and plain use then takes it
	// to 3 with chunk 24 drawn.
	clickRegion(*scene, 6, kDashwickVerbUse, 2);
	settle(*scene);
	EXPECT_EQ(scene->hatchState(), 2);
	clickRegion(*scene, 6, kDashwickVerbUse);
	settle(*scene);
	EXPECT_EQ(scene->hatchState(), 3);
	EXPECT_TRUE(patchShown(*scene, 24));
	EXPECT_FALSE(scene->canSkipExit(6)) << "the demo never skips the exit";
	// In the demo, walking through the open hatch escapes with no next room. 500 steps give it up
	// to 10 s of play.
	clickRegion(*scene, 6, kDashwickVerbWalk);
	for (int i = 0; i < 500 && !scene->escaped(); ++i)
		step(*scene);
	EXPECT_TRUE(scene->escaped());
	EXPECT_EQ(scene->nextRoom, 0);
}

TEST_F(DashwickShackTest, ClicksOutsideTheViewOrTheFloorAndRepeatedTakesChangeNothing) {
	std::unique_ptr<Scene5030> scene = started();
	settle(*scene);
	const Common::Point hero = scene->heroPosition();
	// kViewTop − 1 is the row just above the view and kViewTop + kViewHeight the row just below,
	// so neither click commits a caption or starts a walk.
	for (int y : {Scene5030::kViewTop - 1, Scene5030::kViewTop + Scene5030::kViewHeight}) {
		scene->click(Common::Point(500, (int16)y), kDashwickVerbLook, 0);
		EXPECT_TRUE(scene->committedCaption().empty()) << y;
		EXPECT_FALSE(scene->walking()) << y;
	}
	// The floor lies below row 370; a click on the wall projects down onto it, a long frame walks 100 ms only.
	scene->setCameraX(0);
	// At camera 0, screen row kViewTop + 500 is room row 500. A single 5000-ms update advances the
	// walk by only 100 ms, so the hero covers under 60 px before settling at (900, 500).
	scene->click(Common::Point(900, Scene5030::kViewTop + 500), kDashwickVerbUse, 0);
	ASSERT_TRUE(scene->walking());
	scene->update(now += 5000, 0, false);
	EXPECT_TRUE(scene->walking()) << "a long frame advances the walk by 100 ms";
	EXPECT_LT(scene->heroPosition().x - hero.x, 60);
	settle(*scene);
	EXPECT_EQ(scene->heroPosition(), Common::Point(900, 500));

	// Item 1 is carried already: its object stays where it lies.
	inventory.add(1, false);
	// With item 1 already carried, the take at region 9 does nothing and no action starts.
	clickRegion(*scene, 9, kDashwickVerbUse);
	settle(*scene);
	EXPECT_FALSE(scene->taken(9));
	EXPECT_EQ(scene->action(), Scene5030::kActionNone);

	// In the demo item 6 on the cooler is a random refusal, spoken from the static rows.
	inventory.add(6, false);
	// The first line must not begin with "Shack", the prefix the shack's stage lines carry in the
	// opening test.
	said.clear();
	clickRegion(*scene, 8, kDashwickVerbUse, 6);
	settle(*scene);
	ASSERT_FALSE(said.empty());
	EXPECT_EQ(said[0].rfind("Shack", 0), std::string::npos) << said[0];
}

TEST_F(DashwickShackTest, TheFullGameStirsTheHelmetAndTurnsTheHead) {
	// Restoring room 5032 and calling resume() enters play without the opening. With item 6 on the
	// cooler and desert state 1 at 2, the stir speaks four lines of text 37 and moves desert state
	// 1 to 3.
	std::unique_ptr<Scene5030> scene = make(kDashwickFullGame);
	ASSERT_TRUE(scene->load(5032));
	DashwickSaveState state;
	state.gameType = kDashwickFullGame;
	state.room = 5032;
	state.position[0] = 1062;
	state.position[1] = 473;
	ASSERT_TRUE(scene->restoreState(state, now, false));
	scene->resume();
	inventory.add(6, false);
	inventory.desertStates[1] = 2;
	said.clear();
	clickRegion(*scene, 8, kDashwickVerbUse, 6);
	// The loop stops once no action, line or walk remains, and `turned` records whether the
	// head-movement action was seen on any step.
	bool turned = false;
	for (int i = 0; i < 3000 && !(scene->action() == Scene5030::kActionNone && !scene->speaking() && !scene->walking());
	     ++i) {
		turned = turned || scene->action() == Scene5030::kActionHeadMovement;
		step(*scene);
	}
	EXPECT_TRUE(turned);
	EXPECT_EQ(said, (std::vector<std::string>{stage(37, 2), stage(37, 5), stage(37, 6), stage(37, 3)}));
	EXPECT_EQ(inventory.desertStates[1], 3);
	EXPECT_FALSE(patchShown(*scene, 25)) << "the second stir rebuilt the room";
}

TEST_F(DashwickShackTest, TheFullGameLeavesForTheDesertAndCanSkipTheExit) {
	// Only the byte room 5020 sets when its passage was taken makes the hatch exit skippable.
	const struct {
		int desertByte;
		bool skippable;
	} cases[] = {{-1, false}, {11, false}, {(int)kDesertPassageUsed, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.desertByte);
		std::unique_ptr<Scene5030> scene = make(kDashwickFullGame);
		ASSERT_TRUE(scene->load(5032));
		DashwickSaveState state;
		state.gameType = kDashwickFullGame;
		state.room = 5032;
		state.scene5030Flags[3] = 1;
		state.scene5030Stage = 2;
		state.scene5030Outcome = 3;
		if (c.desertByte >= 0)
			state.desert[c.desertByte] = 1;
		state.position[0] = 1215;
		state.position[1] = 542;
		// Each case builds a fresh scene with an open hatch (flag 3, stage 2, outcome 3) and the
		// hero at the hatch spot, differing only in the desert byte.
		ASSERT_TRUE(scene->restoreState(state, now, true));
		scene->resume();
		EXPECT_EQ(scene->canSkipExit(6), c.skippable);
	}
	std::unique_ptr<Scene5030> scene = make(kDashwickFullGame);
	ASSERT_TRUE(scene->load(5032));
	DashwickSaveState state;
	state.gameType = kDashwickFullGame;
	state.room = 5032;
	state.scene5030Flags[3] = 1;
	state.scene5030Stage = 2;
	state.scene5030Outcome = 3;
	state.desert[kDesertPassageUsed] = 1;
	state.position[0] = 1215;
	state.position[1] = 542;
	ASSERT_TRUE(scene->restoreState(state, now, true));
	scene->resume();
	EXPECT_EQ(scene->cameraX(), Scene5030::kMaxCameraX);
	ASSERT_TRUE(scene->canSkipExit(6));
	// Skipping the exit sets next room 5021, with entry (618, 386) facing 3, and does not count as
	// an escape.
	scene->skipExit(6);
	EXPECT_EQ(scene->nextRoom, 5021);
	EXPECT_EQ(scene->entryPosition, Common::Point(618, 386));
	EXPECT_EQ(scene->entryFacing, 3);
	EXPECT_FALSE(scene->escaped());
}

TEST_F(DashwickShackTest, ASaveOnceTheHeroIsUpLoadsBackAsItWas) {
	for (DashwickGameType type : {kDashwickShackDemo, kDashwickFullGame}) {
		SCOPED_TRACE((int)type);
		// Each game type plays its opening to rest and saves through the fixture. The bytes are
		// read back with read(), a new scene and the inventory are restored from them, and the
		// state is saved again. Equal bytes show nothing was lost.
		inventory.startChapter(3);
		std::unique_ptr<Scene5030> scene = started(type);
		settle(*scene);
		ASSERT_TRUE(scene->canSave());
		const Bytes saved = DashwickFixtures::saveFile(stateOf(*scene));
		ASSERT_FALSE(saved.empty());
		Common::MemoryReadStream in(saved.data(), (uint32)saved.size());
		DashwickSaveState loaded;
		ASSERT_TRUE(loaded.read(in));
		std::unique_ptr<Scene5030> again = make(type);
		ASSERT_TRUE(again->load(loaded.room));
		ASSERT_TRUE(again->restoreState(loaded, now, false));
		inventory.restoreState(loaded);
		EXPECT_EQ(DashwickFixtures::saveFile(stateOf(*again)), saved);
	}
}

TEST_F(DashwickShackTest, TheSavedGroupRoundTripsAndForeignStatesAreRefused) {
	std::unique_ptr<Scene5030> scene = started();
	DashwickSaveState state;
	state.room = 5030;
	// Flags 0..3 and 5 with stage 2 and outcome 2 form a group restoreState accepts. It sets
	// camera 300 and facing 5, draws the open-hatch chunk 13 and hides lid chunk 7.
	const uint8 flags[6] = {1, 1, 1, 1, 0, 1};
	std::copy(flags, flags + 6, state.scene5030Flags);
	state.scene5030Stage = 2;
	state.scene5030Outcome = 2;
	state.scene5030TableA[14] = 1;
	state.scene5030TableB[7] = 1;
	state.position[0] = 900;
	state.position[1] = 480;
	state.cameraX = 300;
	state.facing = 5;
	state.randomSeed = 1234;
	ASSERT_TRUE(scene->restoreState(state, now, false));
	EXPECT_EQ(scene->cameraX(), 300);
	EXPECT_EQ(scene->heroFacing(), 5);
	EXPECT_TRUE(patchShown(*scene, 13)) << "the open hatch's picture";
	EXPECT_FALSE(patchShown(*scene, 7)) << "no lid once the cooler moved";
	EXPECT_EQ(scene->hotspotName(7).encode(), "interface.shirt");

	DashwickSaveState back;
	// captureState writes back the same flags, stage, outcome, both 20-entry tables, position and
	// seed.
	scene->captureState(back);
	EXPECT_EQ(0, memcmp(back.scene5030Flags, state.scene5030Flags, 6));
	EXPECT_EQ(back.scene5030Stage, 2);
	EXPECT_EQ(back.scene5030Outcome, 2);
	EXPECT_EQ(0, memcmp(back.scene5030TableA, state.scene5030TableA, 20));
	EXPECT_EQ(0, memcmp(back.scene5030TableB, state.scene5030TableB, 20));
	EXPECT_EQ(back.position[0], 900);
	EXPECT_EQ(back.randomSeed, 1234u);

	// Another room, another game type or an inconsistent group are refused and change nothing.
	DashwickSaveState other = state;
	other.room = 5032;
	EXPECT_FALSE(scene->restoreState(other, now, false));
	other = state;
	other.gameType = kDashwickFullGame;
	EXPECT_FALSE(scene->restoreState(other, now, false));
	other = state;
	other.scene5030Outcome = 0;
	EXPECT_FALSE(scene->restoreState(other, now, false));
	other = state;
	other.scene5030Stage = 3;
	EXPECT_FALSE(scene->restoreState(other, now, false));
	// Hatch 2 and the hero at (900, 480) are what the accepted restore left, so none of the four
	// refusals changed them.
	EXPECT_EQ(scene->hatchState(), 2);
	EXPECT_EQ(scene->heroPosition(), Common::Point(900, 480));
}

TEST_F(DashwickShackTest, DamagedPatchesAreRefused) {
	// Patches are judged by validPatch() alone. Two zero bytes make a valid empty patch, while a
	// single byte is too short. A byte added or missing at the end is refused. So are a patch at x
	// 1375 that runs past the right edge, one at y 600 below the room, and a run of length 0.
	const Bytes ok = DashwickShack::patch(10, 10, 1, 2);
	struct Case {
		const char *name;
		Bytes data;
		bool valid;
	} cases[] = {
	    {"whole", ok, true},
	    {"empty", Bytes{0, 0}, true},
	    {"too short", Bytes{0}, false},
	    {"a byte over", [&] { Bytes b = ok; b.push_back(0); return b; }(), false},
	    {"cut short", Bytes(ok.begin(), ok.end() - 1), false},
	    {"past the right edge", DashwickShack::patch(1375, 10, 1, 2), false},
	    {"below the room", DashwickShack::patch(10, 600, 1), false},
	    {"empty run", DashwickShack::patch(10, 10, 1, 0), false},
	};
	for (const Case &c : cases) {
		Common::Array<byte> data;
		for (byte b : c.data)
			data.push_back(b);
		EXPECT_EQ(Scene5030::validPatch(data), c.valid) << c.name;
	}

	// A damaged patch refuses the room, in its plain or its sunlit form.
	Bytes damaged = DashwickShack::patch(26, 590, 1);
	// The extra byte damages the patch. As chunk 26 it refuses load(). As chunk 27 load() passes,
	// but restoring a state with flag 2 set is refused.
	damaged.push_back(0);
	folder.write("RESOURCE.E03", DashwickShack::archive({{26, damaged}}));
	EXPECT_FALSE(make()->load(5030));
	folder.write("RESOURCE.E03", DashwickShack::archive({{27, damaged}}));
	std::unique_ptr<Scene5030> scene = make();
	ASSERT_TRUE(scene->load(5030));
	DashwickSaveState sunlit;
	sunlit.scene5030Flags[2] = 1;
	EXPECT_FALSE(scene->restoreState(sunlit, now, false));
	// A short picture refuses it too.
	folder.write("RESOURCE.E03", DashwickShack::archive({{0, Bytes(1376 * 600 * 2 - 2, 0)}}));
	// The picture is one 16-bit pixel short: 1376 × 600 × 2 = 1,651,200 bytes, but 1,651,198 are
	// given.
	EXPECT_FALSE(make()->load(5030));
}

} // namespace
} // namespace Velmora
