/*
 * Tests the inventory's replies: what examining an item says in each chapter, how a reply goes on
 * line by line, the random refusals, what combining two items says and changes, and the queued
 * handling steps that play a reply over time with speech and frames. Each test runs with a
 * headless system installed as g_system, and the fixture restores the previous system afterwards.
 * The inventory() helper builds an inventory for a chapter that carries exactly the listed items.
 * The table-driven cases compare whole Reply values with same() and print them with show() when a
 * case fails.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "common/random.h"

#include "dashwick/sound/audio.h"
#include "dashwick/state/desert_bytes.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick/ui/inventory_flags.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Reply = DashwickInventory::Reply;
using Step = DashwickInventory::HandlingStep;

// Copies the items into a vector so EXPECT_EQ can compare and print them. The copy also lets
// callers remove items while looping over it.
std::vector<uint8> itemsOf(const DashwickInventory &inventory) {
	return std::vector<uint8>(inventory.items().begin(), inventory.items().end());
}

// Formats a reply for failure messages. The handling field is left out even though same() compares
// it.
std::string show(const Reply &r) {
	return std::to_string(r.text) + "/" + std::to_string(r.line) + "-" + std::to_string(r.lastLine) + " next " +
	       std::to_string(r.followUp) + " action " + std::to_string(r.action) + " stage " + std::to_string(r.stage);
}

// Only text and the line range are set, so every expected reply built here assumes Reply's default
// followUp, action, stage and handling.
Reply make(uint16 text, uint8 line = 0, uint8 lastLine = 0) {
	Reply r;
	r.text = text;
	r.line = line;
	r.lastLine = lastLine;
	return r;
}

// Text 1 plus an action code; the tables use withAction(1) where a pair gets no real combination.
Reply withAction(uint16 action) {
	Reply r = make(1);
	r.action = action;
	return r;
}

// Field-by-field equality; a difference in handling alone fails a case without showing up in
// show().
bool same(const Reply &a, const Reply &b) {
	return a.text == b.text && a.line == b.line && a.lastLine == b.lastLine && a.followUp == b.followUp &&
	       a.action == b.action && a.stage == b.stage && a.handling == b.handling;
}

class DashwickItemTest : public ::testing::Test {
protected:
	// The old g_system is kept, and the backend is initialised before the headless system is
	// installed globally.
	DashwickItemTest() : _previous(g_system), _system(new HeadlessSystem()) {
		_system->initBackend();
		g_system = _system;
	}
	// g_system is restored before the headless system is deleted, so the global never points at
	// freed memory.
	~DashwickItemTest() override {
		g_system = _previous;
		delete _system;
	}
	/** An inventory of `chapter` carrying exactly `items`. */
	DashwickInventory inventory(uint8 chapter, std::vector<uint8> items, DashwickGameType type = kDashwickFullGame) {
		// startChapter hands out that chapter's own items. The first loop removes them, iterating
		// over a copy taken before any removal, so only `items` remain, added in order.
		DashwickInventory inv(strings, type);
		inv.startChapter(chapter);
		for (uint8 item : itemsOf(inv))
			inv.remove(item);
		for (uint8 item : items)
			inv.add(item, false);
		return inv;
	}

	OSystem *_previous;
	HeadlessSystem *_system;
	DashwickStrings strings{Common::EN_ANY};
	DashwickSaveState state;
	TestSupport::WarningCapture warnings; // no sound files here
};

TEST_F(DashwickItemTest, ExaminationRepliesByChapter) {
	const struct {
		const char *what;
		uint8 chapter;
		uint8 item;
		// May be nullptr; the loop only calls it when set.
		std::function<void(DashwickInventory &, DashwickSaveState &)> setUp;
		Reply expected;
		// Only the museum demo case overrides this, and it turns item 3's reply from 74 into 52.
		DashwickGameType type = kDashwickFullGame;
	} cases[] = {
	    {"hospital plain", 1, 5, nullptr, make(54)},
	    {"hospital item 3", 1, 3, nullptr, make(74)},
	    {"hospital marker caps at 2", 1, 11, [](auto &i, auto &) { i.hospitalStates[1] = 3; }, make(60, 2)},
	    {"hospital glass", 1, 13, [](auto &i, auto &) { i.hospitalStates[0] = 1; }, make(62, 1)},
	    {"hospital 19 unknown", 1, 19, nullptr, make(68)},
	    {"hospital 19 with 8", 1, 19,
	     [](auto &i, auto &s) {
		     s.hospital[kHospitalItem19ReplyFlag] = 1;
		     i.add(8, false);
	     },
	     make(68, 2)},
	    {"hospital 19 without 8", 1, 19, [](auto &, auto &s) { s.hospital[kHospitalItem19ReplyFlag] = 1; }, make(68, 1)},
	    {"hospital beyond", 1, 20, nullptr, make(1)},
	    {"museum item 3 full", 2, 3, nullptr, make(74)},
	    {"museum item 3 demo", 2, 3, nullptr, make(52), kDashwickMuseumDemo},
	    {"museum 14", 2, 14, [](auto &i, auto &) { i.museumStates[3] = 2; }, make(109, 2)},
	    {"museum 19", 2, 19, [](auto &i, auto &) { i.museumStates[8] = 1; }, make(114, 1)},
	    {"desert cloth", 3, 1, [](auto &i, auto &) { i.clothState = 2; }, make(150, 2)},
	    {"desert 26 flag", 3, 26, [](auto &, auto &s) { s.desert[kDesertItem26ReplyFlag] = 1; }, make(176, 1)},
	    {"desert 26 after the plan review", 3, 26, [](auto &, auto &s) { s.desert[kDesertPlanReviewed] = 1; },
	     make(176)},
	    {"desert 24", 3, 24, nullptr, make(155)},
	    {"town 16 from its stage", 4, 16, nullptr, [] {
		     // Here the reply names a stage to play (624) rather than only a text line.
		     Reply r = make(5);
		     r.stage = 624;
		     return r;
	     }()},
	    {"town bottle empty", 4, 24, nullptr, make(214)},
	    {"town bottle", 4, 24, [](auto &i, auto &) { i.townStates[3] = 2; }, make(215, 1)},
	    {"town tube 25 full", 4, 25, [](auto &i, auto &) { i.townStates[4] = 3; }, make(216, 5)},
	    {"town tube 26 full", 4, 26, [](auto &i, auto &) { i.townStates[5] = 5; }, make(216, 6)},
	    {"town 27", 4, 27, [](auto &, auto &s) { s.town[kTownItem27ReplyFlag] = 1; }, make(217, 1)},
	    {"town 29", 4, 29, [](auto &i, auto &) { i.townStates[1] = 2; }, make(219, 4)},
	    {"hopi 12", 5, 12, nullptr, make(251, 1)},
	    {"hopi 15", 5, 15, [](auto &i, auto &) { i.chapter5State = 1; }, make(259, 1)},
	    {"finale 11 from its stage", 6, 11, nullptr, [] {
		     Reply r = make(14);
		     r.stage = 637;
		     return r;
	     }()},
	    {"finale 19 hot", 6, 19, [](auto &i, auto &) { i.finaleStates[0] = 1; }, make(310, 2)},
	    {"finale 19 cold", 6, 19, [](auto &i, auto &) { i.finaleStates[1] = 1; }, make(310, 1)},
	    {"finale 22 as the town's 27", 6, 22, [](auto &, auto &s) { s.town[kTownItem27ReplyFlag] = 1; }, make(217, 1)},
	};
	for (const auto &c : cases) {
		DashwickInventory inv = inventory(c.chapter, {}, c.type);
		// A local save state rather than the fixture's `state`, so flags set by one case cannot
		// leak into the next.
		DashwickSaveState s;
		if (c.setUp)
			c.setUp(inv, s);
		// examinationReply returns the reply directly. examine, used later, can instead queue
		// handling and return text 0.
		const Reply r = inv.examinationReply(c.item, s);
		EXPECT_TRUE(same(r, c.expected)) << c.what << ": " << show(r);
	}
}

TEST_F(DashwickItemTest, RepliesGoOnLineByLine) {
	DashwickInventory inv = inventory(3, {});
	Reply r = make(20);
	r.followUp = 2;
	r = inv.nextReply(r);
	EXPECT_TRUE(same(r, make(20, 2))) << show(r);
	EXPECT_EQ(inv.nextReply(r).text, 0);
	r = inv.nextReply(make(185, 0, 2));
	EXPECT_TRUE(same(r, make(185, 1, 2))) << show(r);
	// The plan goes on with the parts the hero knows.
	inv.desertStates[11] = 1;
	r = inv.nextReply(make(174));
	EXPECT_TRUE(same(r, make(174, 3))) << show(r);
	EXPECT_EQ(inv.nextReply(r).text, 0);
	inv.desertStates[10] = 1;
	EXPECT_EQ(inv.nextReply(make(174)).line, 1);
	EXPECT_EQ(inventory(4, {}).nextReply(make(174)).text, 0);

	// Item 23 has its own use reply, 193, while item 22 falls back to text 1. speechPose maps
	// (17,3) to 1, (256,1) to 2 and (20,1) to 0.
	EXPECT_EQ(inv.use(23).text, 193);
	EXPECT_EQ(inv.use(22).text, 1);
	EXPECT_EQ(inv.speechPose(17, 3), 1);
	EXPECT_EQ(inv.speechPose(256, 1), 2);
	EXPECT_EQ(inv.speechPose(20, 1), 0);
}

TEST_F(DashwickItemTest, RandomRefusalsDifferInTheRoomDemo) {
	DashwickInventory inv = inventory(2, {});
	// A named seed makes the draws repeatable. 2000 draws per mode are enough for every listed
	// text to appear.
	Common::RandomSource random("refusals");
	std::set<uint16> full, demo;
	for (int i = 0; i < 2000; ++i) {
		full.insert(inv.randomReply(random, false).text);
		demo.insert(inv.randomReply(random, true).text);
	}
	// The full game can also refuse with 25 and 26; the room demo never does.
	EXPECT_EQ(full, (std::set<uint16>{1, 2, 4, 14, 20, 25, 26}));
	EXPECT_EQ(demo, (std::set<uint16>{1, 2, 4, 14, 20}));
}

/** One combination: the chapter, the items carried, states set before, the pair, the reply and what follows. */
struct CombinationCase {
	const char *what;
	uint8 chapter;
	std::vector<uint8> items;
	std::function<void(DashwickInventory &)> setUp;
	uint8 held, target;
	Reply expected;
	// Compared in order, so items a combination adds are expected at the end of the list.
	std::vector<uint8> after; ///< the items afterwards; empty: unchanged
	// Optional extra check on state bytes after the combination.
	std::function<bool(const DashwickInventory &)> check;
};

TEST_F(DashwickItemTest, CombinationsByChapter) {
	// Town story bytes, all zero here. The stone test sets flags in its own copy.
	uint8 town[DashwickInventory::kTownBytes] = {};
	// Sample outcomes: "hospital wig" consumes target 10 and keeps 17. "desert new item" replaces
	// 7 and 8 with 17. "town mortar by 31" swaps 27 for 28 at the end of the list. An item on
	// itself, or a target not carried, gets make(1).
	const CombinationCase cases[] = {
	    {"itself", 3, {1, 3}, nullptr, 1, 1, make(1), {}, nullptr},
	    {"not carried", 3, {1}, nullptr, 1, 3, make(1), {}, nullptr},
	    {"hospital code 5", 1, {1, 2}, nullptr, 1, 2, withAction(5), {}, nullptr},
	    {"hospital syringe", 1, {12, 15}, nullptr, 15, 12, make(69), {}, [](auto &i) { return i.hospitalStates[2] == 1; }},
	    {"hospital wig", 1, {10, 17}, nullptr, 17, 10, make(71), {17}, [](auto &i) { return i.hospitalStates[4] == 1; }},
	    {"hospital chart once", 1, {11, 16}, [](auto &i) { i.hospitalStates[1] = 2; }, 16, 11, make(72, 2), {},
	     [](auto &i) { return i.hospitalStates[3] == 1 && i.hospitalStates[1] == 3; }},
	    {"museum 12 on 11", 2, {11, 12}, nullptr, 12, 11, make(120), {}, nullptr},
	    {"museum 11 on 12", 2, {11, 12}, nullptr, 11, 12, withAction(1), {}, nullptr},
	    {"museum battery", 2, {5, 6}, [](auto &i) { i.museumStates[4] = 1; }, 6, 5, make(115, 1), {5}, nullptr},
	    {"museum lever", 2, {8, 11}, nullptr, 8, 11, make(117), {8, 11, 12}, nullptr},
	    {"museum coffee", 2, {14, 19}, [](auto &i) { i.museumStates[3] = 3; }, 14, 19, make(1), {}, nullptr},
	    {"desert cloth", 3, {1, 3}, nullptr, 3, 1, make(156), {}, [](auto &i) { return i.clothState == 1; }},
	    {"desert new item", 3, {7, 8}, nullptr, 8, 7, make(183, 0, 1), {17}, nullptr},
	    {"desert bullets with 10", 3, {10, 11, 25}, [](auto &i) { i.desertStates[8] = 1; }, 11, 25, make(185, 0, 2), {},
	     [](auto &i) { return i.desertStates[8] == 2; }},
	    {"desert bullets", 3, {11, 25}, [](auto &i) { i.desertStates[8] = 1; }, 25, 11, make(185, 0, 1), {}, nullptr},
	    {"desert pole", 3, {15, 24}, [](auto &i) { i.desertStates[5] = 2; }, 24, 15, make(189, 3), {}, nullptr},
	    {"desert other", 3, {2, 9}, nullptr, 2, 9, withAction(1), {}, nullptr},
	    {"town pour 26 into 25", 4, {25, 26},
	     [](auto &i) {
		     i.townStates[5] = 5;
		     i.townStates[4] = 1;
	     },
	     26, 25, make(234, 2), {}, [](auto &i) { return i.townStates[4] == 3 && i.townStates[5] == 3; }},
	    {"town pour 25 into 26 to 4", 4, {25, 26},
	     [](auto &i) {
		     i.townStates[4] = 3;
		     i.townStates[5] = 1;
	     },
	     25, 26, make(236, 2), {}, [](auto &i) { return i.townStates[4] == 0 && i.townStates[5] == 4; }},
	    {"town pour into a full tube", 4, {25, 26},
	     [](auto &i) {
		     i.townStates[4] = 3;
		     i.townStates[5] = 5;
	     },
	     25, 26, make(234, 1), {}, nullptr},
	    {"town gasoline", 4, {24, 26},
	     [](auto &i) {
		     // The gasoline pour raises townStates[3] from 1 to 2 and empties townStates[5] from 4
		     // to 0.
		     i.townStates[3] = 1;
		     i.townStates[5] = 4;
	     },
	     26, 24, make(237, 2), {}, [](auto &i) { return i.townStates[3] == 2 && i.townStates[5] == 0; }},
	    {"town strap", 4, {11, 20}, [](auto &i) { i.townStates[0] = 1; }, 20, 11, make(227, 1), {},
	     [](auto &i) { return i.announcedItem() == 11 && i.townStates[0] == 2; }},
	    {"town mortar by 31", 4, {8, 27, 31}, [](auto &i) { i.townStates[6] = 1; }, 31, 27, make(225, 1), {8, 31, 28},
	     nullptr},
	    {"town mortar unready", 4, {27, 31}, nullptr, 31, 27, make(239), {}, nullptr},
	    {"town stone without its story", 4, {4, 29}, nullptr, 4, 29, make(224, 2), {}, nullptr},
	    {"town other with 11", 4, {11, 2}, nullptr, 2, 11, make(230), {}, nullptr},
	    {"hopi", 5, {10, 11}, nullptr, 11, 10, make(261), {11, 13}, nullptr},
	    {"hopi other", 5, {1, 2}, nullptr, 1, 2, withAction(1), {}, nullptr},
	    {"finale first", 6, {19, 20}, nullptr, 19, 20, make(313), {}, [](auto &i) { return i.finaleStates[1] == 1; }},
	    {"finale again", 6, {19, 20}, [](auto &i) { i.finaleStates[1] = 1; }, 19, 20, make(313, 2), {}, nullptr},
	    {"finale hot", 6, {19, 20}, [](auto &i) { i.finaleStates[0] = 1; }, 20, 19, make(313, 4), {19, 20, 10},
	     [](auto &i) { return i.finaleStates[0] == 2 && i.finaleStates[2] == 1; }},
	};
	for (const CombinationCase &c : cases) {
		DashwickInventory inv = inventory(c.chapter, c.items);
		if (c.setUp)
			c.setUp(inv);
		// The held item is selected first, so the inventory's selection matches the pair being
		// applied.
		inv.select(c.held);
		// applyCombination changes the state at once. combine, tested below, may queue the same
		// change behind animation steps.
		const Reply r = inv.applyCombination(c.held, c.target, town);
		EXPECT_TRUE(same(r, c.expected)) << c.what << ": " << show(r);
		// An empty `after` means the items must be exactly the ones the case started with.
		EXPECT_EQ(itemsOf(inv), c.after.empty() ? c.items : c.after) << c.what;
		if (c.check) {
			EXPECT_TRUE(c.check(inv)) << c.what;
		}
	}
	// German players get the refusal for the strap on anything but its own partner.
	DashwickStrings german(Common::DE_DEU);
	DashwickInventory inv(german, kDashwickFullGame);
	inv.startChapter(4);
	inv.add(11, false);
	EXPECT_TRUE(same(inv.applyCombination(2, 11, town), withAction(1)));
	inv.add(12, false);
	EXPECT_TRUE(same(inv.applyCombination(12, 11, town), make(230)));
}

TEST_F(DashwickItemTest, TheStonesFollowTheTownStory) {
	uint8 town[DashwickInventory::kTownBytes] = {};
	DashwickInventory inv = inventory(4, {4, 29, 30});
	EXPECT_EQ(inv.applyCombination(30, 29, town).line, 0);
	town[kTownStoneFlagA] = town[kTownStoneFlagB] = 1;
	EXPECT_TRUE(same(inv.applyCombination(30, 29, town), make(240, 1)));
	EXPECT_EQ(inv.townStates[1], 1);
	EXPECT_TRUE(same(inv.applyCombination(29, 4, town), make(224, 1)));
	town[kTownStoneFlagC] = 1;
	EXPECT_TRUE(same(inv.applyCombination(29, 4, town), make(224)));
	EXPECT_EQ(itemsOf(inv), (std::vector<uint8>{29, 30}));
}

// The room demo combines at once with no handling. The full game queues steps and reports text 0
// until they run.
TEST_F(DashwickItemTest, AnimatedCombinationsWaitForTheirApplyStep) {
	uint8 town[DashwickInventory::kTownBytes] = {};
	DashwickAudio audio(_system->getMixer(), false);
	// The room demo applies at once.
	DashwickInventory demo = inventory(2, {5, 6}, kDashwickMuseumDemo);
	demo.museumStates[4] = 1;
	EXPECT_TRUE(same(demo.combine(5, 6, town), make(115, 1)));
	EXPECT_FALSE(demo.handling());

	DashwickInventory inv = inventory(3, {10, 11, 25});
	inv.desertStates[8] = 1;
	inv.select(11);
	EXPECT_EQ(inv.combine(11, 25, town).text, 0);
	ASSERT_TRUE(inv.handling());
	// Still 1: the state change waits for the kApply step.
	EXPECT_EQ(inv.desertStates[8], 1);
	// The queued (kind, id) pairs in order; the final kRemove step drops item 10.
	const std::vector<std::pair<uint32, uint16>> expected = {
	    {Step::kSay, 185},    {Step::kFrames, 84},  {Step::kApply, 1},   {Step::kFrames, 93}, {Step::kSay, 185},
	    {Step::kSay, 185},    {Step::kFrames, 49},  {Step::kFrames, 65}, {Step::kRemove, 10},
	};
	std::vector<std::pair<uint32, uint16>> steps;
	for (const Step &s : inv.handlingSteps())
		steps.push_back({s.kind, s.id});
	EXPECT_EQ(steps, expected);

	// Run it through: lines wait for the speech, frames take 60 ms each.
	uint32 now = 0;
	std::vector<std::string> said;
	bool speaking = false;
	for (int guard = 0; inv.handling() && guard < 1000; ++guard, now += 20) {
		const Reply r = inv.updateHandling(now, audio, speaking);
		if (r.text) {
			said.push_back(std::to_string(r.text) + "/" + std::to_string(r.line));
			speaking = true;
		} else if (now % 200 == 0) {
			speaking = false;
		}
	}
	EXPECT_FALSE(inv.handling());
	// All three lines of reply 185 come out in order, each after the previous one's speech ends.
	EXPECT_EQ(said, (std::vector<std::string>{"185/0", "185/1", "185/2"}));
	// The kApply step made the same changes as applyCombination, including desertStates[3].
	EXPECT_EQ(inv.desertStates[8], 2);
	EXPECT_EQ(inv.desertStates[3], 1);
	EXPECT_EQ(itemsOf(inv), (std::vector<uint8>{11, 25}));
	// kNoFrame means no handling frame remains to draw.
	EXPECT_EQ(inv.handlingFrame(), DashwickInventory::kNoFrame);

	// The refusal and replies without an entry queue nothing.
	EXPECT_FALSE(inv.prepareHandling(withAction(1)));
	EXPECT_FALSE(inv.prepareHandling(make(1)));
	EXPECT_FALSE(inv.handling());
}

// The finale's hot combination queues seven steps, including an effect and music around the apply
// step.
TEST_F(DashwickItemTest, HandlingStepsAndTheirTiming) {
	DashwickAudio audio(_system->getMixer(), false);
	DashwickInventory inv = inventory(6, {19, 20});
	inv.finaleStates[0] = 1;
	uint8 town[DashwickInventory::kTownBytes] = {};
	inv.combine(19, 20, town);
	std::vector<uint32> kinds;
	for (const Step &s : inv.handlingSteps())
		kinds.push_back(s.kind);
	EXPECT_EQ(kinds, (std::vector<uint32>{Step::kSay, Step::kFrames, Step::kEffect, Step::kApply, Step::kFrames,
	                                      Step::kMusic, Step::kSay}));
	inv.clearHandling();

	// A put-back: frame 64 first, 65 to 81 every 60 ms, then the rest frame 0; it ends after 18 steps.
	inv.prepareExamination(make(306));
	// Reply 306 queues four steps: its first line, the take-out, the put-back and the closing
	// line.
	ASSERT_EQ(inv.handlingSteps().size(), 4u);
	EXPECT_EQ(inv.updateHandling(0, audio, false).text, 306);
	// While speech runs, the take-out waits and no frame shows.
	EXPECT_TRUE(inv.updateHandling(10, audio, true).text == 0 && inv.handlingFrame() == DashwickInventory::kNoFrame);
	inv.updateHandling(100, audio, false); // the line is over: the take-out starts
	EXPECT_EQ(inv.handlingFrame(), 0);
	// The take-out lasts 16 frames of 60 ms: 100 + 960 = 1060 ms, when the put-back starts at
	// frame 64.
	inv.updateHandling(100 + 16 * 60, audio, false); // the take-out ends, the put-back starts
	EXPECT_EQ(inv.handlingFrame(), 64);
	const uint32 start = 100 + 16 * 60;
	const struct {
		uint32 at;
		uint8 frame;
	} frames[] = {{60, 65}, {119, 65}, {17 * 60, 81}, {17 * 60 + 59, 81}};
	for (const auto &f : frames) {
		inv.updateHandling(start + f.at, audio, false);
		EXPECT_EQ(inv.handlingFrame(), f.frame) << f.at;
	}
	const Reply last = inv.updateHandling(start + 18 * 60, audio, false);
	EXPECT_EQ(last.text, 306);
	EXPECT_EQ(last.line, 1);

	// A whole-reply step is handed over at once and does not wait for the speech.
	inv.clearHandling();
	inv.prepareExamination(make(209));
	inv.updateHandling(0, audio, false);
	// Reply 209 is delivered whole at 960 ms, with handling 1, even though speech is still
	// running. The next update starts the put-back.
	const Reply whole = inv.updateHandling(16 * 60, audio, true);
	EXPECT_EQ(whole.text, 209);
	EXPECT_EQ(whole.handling, 1);
	inv.updateHandling(16 * 60 + 1, audio, true);
	EXPECT_EQ(inv.handlingFrame(), 64);

	// An examination with an animation speaks through it; one without answers at once.
	inv.clearHandling();
	DashwickInventory town4 = inventory(4, {16, 17});
	// Item 17 in chapter 4 has an animation, so examine queues it and returns text 0. Item 16
	// answers at once with stage 624.
	EXPECT_EQ(town4.examine(17, state).text, 0);
	EXPECT_TRUE(town4.handling());
	const Reply stage = inventory(4, {16}).examine(16, state);
	EXPECT_EQ(stage.stage, 624);

	// The pod collection adds its item quietly and drops the held one.
	DashwickInventory pods = inventory(6, {19});
	pods.select(19);
	// The first update hands over stage 812. The loop then runs 50 ms ticks until handling ends,
	// with a 20 s cap.
	pods.collectPods(812);
	const Reply first = pods.updateHandling(0, audio, false);
	EXPECT_EQ(first.stage, 812);
	for (uint32 t = 100; pods.handling() && t < 20000; t += 50)
		pods.updateHandling(t, audio, false);
	// Item 20 is added while 19 stays carried, but nothing is held or announced afterwards.
	EXPECT_EQ(itemsOf(pods), (std::vector<uint8>{19, 20}));
	EXPECT_EQ(pods.heldItem(), 0);
	EXPECT_EQ(pods.announcedItem(), 0);
}

} // namespace
} // namespace Velmora
