// The rules of the six areas: how their rooms start and resume, their
// inventory replies, the hospital's machine, the museum's sequences and
// poses, the finale's helpers, the room music, head turns and idle life.

#include <gtest/gtest.h>

#include "common/textconsole.h"

#include "dashwick/rooms/room_scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;
using DashwickFixtures::remarkText;
using Reply = DashwickInventory::Reply;

/** A room that records its hooks and offers one skippable exit hotspot under every id. */
class AreaRoom : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	// Each hook only records its name, so a test can compare the order in which the room calls
	// them.
	void prepareCustomGameplayLoop() override { hooks.push_back("prepare"); }
	void runCustomEntrySequence() override { hooks.push_back("entry"); }
	// "audio!" marks a forced resume. The base call still runs, so the room's music requests reach
	// the audio and show up in its warnings.
	void resumeAmbientAudio(bool force) override {
		hooks.push_back(force ? "audio!" : "audio");
		DashwickRoomScene::resumeAmbientAudio(force);
	}
	void runExitSideEffectsAfterLoop() override { hooks.push_back("exit"); }
	// Records every action handed to the room. Later checks read this list to see whether an
	// action ran at once or waited.
	int dispatchCustomSceneAction(uint16 action) override {
		handled.push_back(action);
		return 1;
	}
	// Records the actions that reach the room through a deferred finish rather than through
	// dispatch.
	void finishCustomAnimation(uint16 action) override { finished.push_back(action); }
	// Every non-zero id gets the same exit hotspot and id 0 gets none, so canSkipExit sees one
	// hotspot whatever the id.
	const DashwickHotspot *hotspot(uint8 id) const override { return id ? &_exit : nullptr; }

	std::vector<std::string> hooks;
	std::vector<uint16> handled;
	std::vector<uint16> finished;

private:
	DashwickHotspot _exit = {{500, 400}, 3, 17, 301, 1, 1, {500, 150}, 4, 0, 0, 1};
};

class DashwickAreaTest : public ::testing::Test {
protected:
	// Writes the hero files and the catalogue before loading the strings. The ASSERT ends the test
	// if the strings fail to load.
	void SetUp() override {
		DashwickFixtures::writeHero(folder);
		folder.write("velmora.dat", DashwickFixtures::catalogueDat());
		ASSERT_TRUE(strings.load());
	}

	/** Writes the archive and texts of `number` (a plain floor of the record's size) and loads it. */
	std::unique_ptr<AreaRoom> load(uint16 number, DashwickGameType type = kDashwickFullGame) {
		// Looks up the room record so the floor map matches its width and height. An unknown
		// number fails the expectation and returns null.
		const DashwickRoom *record = findDashwickRoom(number);
		EXPECT_NE(record, nullptr) << number;
		if (!record)
			return nullptr;
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		// The archive name takes a letter from the thousands and two digits from the tens. For
		// example, 4030 gives 64 + 4 = 'D' and 03, so "RESOURCE.D03", and 2060 gives
		// "RESOURCE.B06".
		const Common::String archive = Common::String::format("RESOURCE.%c%02u", 64 + number / 1000, (number % 1000) / 10);
		folder.write(archive.c_str(), DashwickFixtures::roomArchive(RegionMap(record->width, record->height, 1), table));
		// Full-game rooms from 8000 take their texts from stage (number - 2000) / 10, so 8090
		// reads stage 609. Other rooms use number / 10, so 4030 reads 403.
		const uint32 stage = type == kDashwickFullGame && number >= 8000 ? (number - 2000) / 10 : number / 10;
		// Each pair names a text that the checks below expect the rooms to say.
		folder.write("RESOURCE.003", DashwickFixtures::stageTexts({stage}, {{50, 3}, {52, 3}, {54, 1}, {102, 1},
		                                                                   {108, 1}, {112, 1}, {115, 1}, {116, 1},
		                                                                   {117, 1}, {121, 1}, {219, 1}, {230, 1},
		                                                                   {233, 1}, {253, 1}, {256, 1}, {302, 1}, {309, 1},
		                                                                   {17, 1}, {20, 1}}));
		// The room shares the fixture's audio, inventory and strings, so warnings and inventory
		// changes stay visible to the test.
		auto room = std::make_unique<AreaRoom>(audio, inventory, strings, type);
		room->setOptions(true, false);
		// A failed load is reported, but the room is still returned.
		EXPECT_TRUE(room->load(number)) << number;
		return room;
	}
	// Loads and starts the room at time 0, and returns null when the room record is missing.
	std::unique_ptr<AreaRoom> start(uint16 number, DashwickGameType type = kDashwickFullGame) {
		auto room = load(number, type);
		if (room)
			room->start(0);
		return room;
	}
	/** The lines the room says from now on, each skipped at once, over `frames` frames of 20 ms. */
	std::vector<std::string> said(AreaRoom &room, int frames = 20) {
		std::vector<std::string> out;
		for (int i = 0; i < frames; ++i) {
			// Records the subtitle and skips it at once, so no line spans two frames. update then
			// moves the shared clock on by 20 ms.
			if (room.speaking()) {
				out.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			room.update(now += 20, 0, false);
			// Ends any pickup the room has started before the next frame.
			if (inventory.pickingUp())
				inventory.endPickup();
		}
		return out;
	}
	/** The cues asked of the chapter's sound (`kind` 'S') or music ('M') file, in order. */
	std::vector<uint> cues(char kind) const {
		// Scans the captured warnings in order. A warning counts when it names "RESOURCE.S" or
		// "RESOURCE.M" and contains " cue ", and the digits after the last " cue " are read. For
		// example, a warning naming RESOURCE.S and ending "cue 32" yields 32.
		std::vector<uint> out;
		const std::string file = std::string("RESOURCE.") + kind;
		for (const std::string &w : warnings.warnings()) {
			const size_t at = w.find(file), cue = w.rfind(" cue ");
			if (at != std::string::npos && cue != std::string::npos)
				out.push_back((uint)std::stoul(w.substr(cue + 5)));
		}
		return out;
	}

	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickFullGame};
	// Captures warnings for the whole test. cues() reads them, and the tests clear them before
	// each stretch they measure.
	TestSupport::WarningCapture warnings;
	// The shared clock in milliseconds. said() and the tests move it forward, and nothing resets
	// it between cases.
	uint32 now = 0;
};

// Shorthand for the expected subtitle of a text's variant and line.
std::string remark(uint32 text, uint32 variant, uint32 line = 0) {
	return remarkText(text, variant, line);
}

/** The fatal error `play` raised, or "" when none. */
template<class Play>
std::string filmFailure(Play play) {
	// Catches only Common::FatalError and returns its message so a test can compare it.
	try {
		play();
	} catch (const Common::FatalError &e) {
		return e.what();
	}
	return std::string();
}

// Each area's start runs its hooks in its own order. The chapter column is the inventory chapter
// after start, and the hospital resumes its audio without force and runs no entry sequence.
TEST_F(DashwickAreaTest, EachAreaStartsAndOwesItsEntrySequenceInItsOwnOrder) {
	const struct {
		uint16 room;
		uint8 chapter; // the inventory chapter a new game starts
		std::vector<std::string> hooks;
	} cases[] = {
	    {2060, 1, {"audio"}},                    // hospital: the first items, no entry sequence
	    {4030, 2, {"audio!", "prepare", "entry"}}, // museum: the audio before the loop
	    {5010, 1, {"audio!", "entry"}},           // desert: no loop to prepare
	    {6030, 4, {"prepare", "audio!", "entry"}}, // town: the loop before the audio
	    {7010, 5, {"prepare", "audio!", "entry"}},
	    {8090, 6, {"prepare", "audio!", "entry"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.room);
		// Chapter 1 is set again before each room, so the chapter checked comes from that room's
		// start.
		inventory.startChapter(1);
		auto room = start(c.room);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->hooks, c.hooks);
		EXPECT_EQ(inventory.chapter(), c.chapter);
		// After start the owed entry sequence has already run, so none is pending.
		EXPECT_FALSE(room->chapterStarted());
		if (c.room == 6030) {
			EXPECT_EQ(room->story().town[0], 1);
		}
	}
}

// A film playing when the museum starts, or when the hospital resumes from a restored save, holds
// back every hook. Once the film's 500 ms wait ends, resume runs the entry sequence it owed.
TEST_F(DashwickAreaTest, AFilmPutsOffTheMuseumsAndTheHospitalsEntrySequence) {
	using Seq = DashwickSequence;
	static const Seq::Command kWaitAndEnd[] = {{Seq::kWait, 500, 0, 0, 0, 0, nullptr},
	                                           {Seq::kEnd, 0, 0, 0, 0, 0, nullptr}};
	for (uint16 number : {4030, 2060}) {
		SCOPED_TRACE(number);
		auto room = load(number);
		ASSERT_TRUE(room);
		room->playFilm(kWaitAndEnd, 'A', false, false);
		if (number == 4030) {
			room->start(0);
			EXPECT_EQ(inventory.chapter(), 2);
		} else {
			// The hospital is restored from its own captured state with the full game type, so
			// that it takes the resume path.
			DashwickSaveState state;
			room->captureState(state);
			state.gameType = kDashwickFullGame;
			ASSERT_TRUE(room->restoreState(state, 0, true));
			room->resume();
		}
		EXPECT_TRUE(room->hooks.empty());
		EXPECT_TRUE(room->chapterStarted());
		// Updates every 100 ms until the film stops, for at most 1 s.
		for (now = 0; now < 1000 && room->playingVideo(); now += 100)
			room->update(now, 0, false);
		room->resume();
		EXPECT_EQ(room->hooks.back(), "entry");
		EXPECT_FALSE(room->chapterStarted());
	}
}

// The machine gives item 9 to a hero carrying only item 1, with closing variant 2. It gives item
// 10 to one carrying 9 and 17, with variant 4, unless hospitalInventory byte 4 is set. With
// nothing to give, it closes with variant 3 or 5 of text 54.
TEST_F(DashwickAreaTest, TheHospitalMachineGivesWhatTheHeroLacks) {
	const struct {
		std::vector<uint8> carried;
		uint8 state4; // hospitalInventory byte 4
		uint8 item;   // the item the machine hands out, 0 none
		std::vector<uint8> variants;
	} cases[] = {
	    {{1}, 0, 9, {2}},
	    {{9, 17}, 0, 10, {4}},
	    {{9, 17}, 1, 0, {3, 5}},
	    {{9, 10, 17}, 0, 0, {3, 5}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "item " << (int)c.item);
		auto room = start(2060);
		inventory.startChapter(1);
		for (uint8 item : c.carried)
			inventory.add(item, false);
		// Byte 4 at 1 stops the machine giving item 10 even when the hero lacks it.
		inventory.hospitalStates[4] = c.state4;
		// Cleared so that cues() sees only the machine's sounds.
		warnings.clear();
		now = 1000;
		room->update(now, 0, false);
		// Every case opens with variant 1 of text 54, and the machine starts only after that
		// remark is skipped.
		room->sayInventory(Reply{54, 0});
		EXPECT_EQ(room->subtitle().encode(), remark(54, 1));
		EXPECT_EQ(room->inventoryFrame(), DashwickInventory::kNoFrame); // nothing before the remark ends
		room->skipSpeech();

		// Stage 1: the panel opens, one frame each 60 ms, then the machine's first sound.
		const struct {
			uint32 at;
			uint8 frame;
		} frames[] = {{1020, 84}, {1080, 85}, {1500, 92}, {1560, 92}, {1580, 92}, {1600, 92}, {1620, 93},
		              {2160, 102}, {2220, 0}};
		// Frames 84 at 1020 and 85 at 1080 are one step per 60 ms. Frame 92 stays from 1500 to
		// 1600 before 93 at 1620, then 102 at 2160 and 0 at 2220, and the room is busy throughout.
		for (const auto &f : frames) {
			room->update(now = f.at, 0, false);
			EXPECT_EQ(room->inventoryFrame(), f.frame) << f.at;
			EXPECT_TRUE(room->busy());
		}
		// Sound cue 1 comes only when an item is handed out, between cue 33 and the last 32.
		EXPECT_EQ(cues('S'), c.item ? std::vector<uint>({32, 33, 1, 32}) : std::vector<uint>({32, 33, 32}));
		EXPECT_EQ(inventory.contains(c.item), c.item != 0);
		// At 2280 the panel frame is gone and the closing remark shows.
		room->update(now = 2280, 0, false); // 660 ms into the last stage: the closing remark
		EXPECT_EQ(room->inventoryFrame(), DashwickInventory::kNoFrame);
		bool known = false;
		for (uint8 v : c.variants)
			known = known || room->subtitle().encode() == remark(54, v);
		EXPECT_TRUE(known) << room->subtitle().encode().c_str();
	}
}

// Only the museum demo plays sequences for these replies; the full game says the reply's first
// line. Each case checks the lines said, the item handed over, museumStates[0] and the sound cues.
TEST_F(DashwickAreaTest, MuseumRepliesSayTheirFirstLineOrPlayTheirSequence) {
	const struct {
		DashwickGameType type;
		Reply reply;
		std::vector<std::string> lines;
		uint8 item; // handed over by the sequence
		std::vector<uint> effects;
	} cases[] = {
	    {kDashwickFullGame, {0, 0}, {}, 0, {}},
	    {kDashwickFullGame, {7, 1, 2}, {remark(7, 1)}, 0, {}}, // a chain says its first line only
	    {kDashwickFullGame, {112, 0}, {remark(112, 2)}, 0, {}}, // the variant of museum byte 8
	    {kDashwickFullGame, {108, 0}, {remark(108, 1)}, 0, {}},
	    {kDashwickFullGame, {116, 0}, {remark(116, 0)}, 0, {}}, // sequences belong to the demo
	    {kDashwickMuseumDemo, {116, 0}, {remark(116, 0), remark(116, 1)}, 0, {40}},
	    {kDashwickMuseumDemo, {115, 1}, {remark(115, 1)}, 0, {60}},
	    {kDashwickMuseumDemo, {115, 0}, {remark(115, 0)}, 0, {}},
	    {kDashwickMuseumDemo, {117, 0}, {remark(117, 0), remark(117, 1)}, 12, {56}},
	    {kDashwickMuseumDemo, {121, 1}, {remark(121, 1), remark(121, 2)}, 0, {45}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "type " << (int)c.type << " reply " << c.reply.text << "/"
		                                << (int)c.reply.line);
		// A fresh inventory of the case's type. The fixture's load(4030) is called only to write
		// the room's files, and the room it returns is dropped.
		DashwickInventory inv(strings, c.type);
		auto room = std::make_unique<AreaRoom>(audio, inv, strings, c.type);
		load(4030); // writes the room's files
		ASSERT_TRUE(room->load(4030));
		room->start(0);
		// Museum byte 8 set to 2 picks variant 2 for text 112.
		room->story().museum[8] = 2;
		room->story().museum[22] = 1;
		inv.museumStates[0] = 0;
		warnings.clear();
		room->sayInventory(c.reply);
		std::vector<std::string> lines;
		bool pickedUp = false;
		// Runs 30 frames of 20 ms, skipping each line at once and recording and ending each
		// pickup.
		for (int i = 0; i < 30; ++i) {
			if (room->speaking()) {
				lines.push_back(room->subtitle().encode().c_str());
				room->skipSpeech();
			}
			if (inv.pickingUp()) {
				pickedUp = inv.pickupItem() == c.item;
				inv.endPickup();
			}
			room->update(now += 20, 0, false);
		}
		EXPECT_EQ(lines, c.lines);
		EXPECT_EQ(pickedUp, c.item != 0);
		// Only reply 108 sets museumStates[0] to 1.
		EXPECT_EQ(inv.museumStates[0], c.reply.text == 108 ? 1 : 0);
		if (c.type == kDashwickFullGame) { // the demo's audio knows none of these cues
			EXPECT_EQ(cues('S'), c.effects);
		}
		EXPECT_TRUE(room->finished.empty()); // a sequence never reaches the room
		EXPECT_EQ(room->animationAction(), 0);
	}
}

// In the demo, the pose shown with each line depends on the text, its variant and whether restored
// content is on. For example, text 115 variant 1 gives pose 3 only when restored, and 0 otherwise.
// At most five lines are read per case.
TEST_F(DashwickAreaTest, TheDemosPosesFollowTheirText) {
	const struct {
		uint16 text;
		uint8 variant;
		bool restored;
		std::vector<uint8> poses;
	} cases[] = {
	    {50, 0, false, {0, 2, 0}}, {52, 0, false, {0, 1, 0}}, {52, 2, false, {1, 1, 1}}, {52, 1, false, {0, 0, 0}},
	    {2, 0, false, {1}},        {17, 1, false, {2}},       {20, 0, false, {1}},       {20, 1, false, {0}},
	    {115, 1, true, {3}},       {115, 1, false, {0}},      {121, 2, true, {3}},       {121, 1, true, {0}},
	};
	// One demo inventory serves every case, each with a fresh room loaded from the files that
	// load(4030) writes once.
	DashwickInventory inv(strings, kDashwickMuseumDemo);
	load(4030);
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << "/" << (int)c.variant);
		AreaRoom room(audio, inv, strings, kDashwickMuseumDemo);
		ASSERT_TRUE(room.load(4030));
		room.restoredContent = c.restored;
		room.say(c.text, c.variant);
		std::vector<uint8> poses;
		while (room.speaking() && poses.size() < 5) {
			poses.push_back(room.inventorySpeechPose());
			room.skipSpeech();
		}
		EXPECT_EQ(poses, c.poses);
	}
}

// deferMuseumAction(350) waits for the current line, so nothing happens at the first update. After
// the line is skipped, the next update hands 350 to finishCustomAnimation and never to dispatch.
TEST_F(DashwickAreaTest, TheMuseumLeavesAtOnceAndHandsDeferredActionsToTheRoom) {
	auto room = start(4030);
	room->hooks.clear();
	room->say(7, 0);
	room->deferMuseumAction(350);
	room->update(now += 20, 0, false);
	EXPECT_TRUE(room->finished.empty()); // waits for the line
	room->skipSpeech();
	room->update(now += 20, 0, false);
	EXPECT_EQ(room->finished, std::vector<uint16>{350});
	EXPECT_TRUE(room->handled.empty());

	room->say(7, 1);
	// Leaving while a line is still spoken does not wait. The exit hook runs at once, and the next
	// room, entry position, facing and exit sound are stored.
	room->leaveMuseumRoom(4060, Common::Point(100, 200), 5, true);
	EXPECT_EQ(room->hooks, std::vector<std::string>{"exit"});
	EXPECT_EQ(room->nextRoom, 4060);
	EXPECT_EQ(room->entryPosition, Common::Point(100, 200));
	EXPECT_EQ(room->entryFacing, 5);
	EXPECT_EQ(room->exitSound, 1);
}

// Reply outcomes in rooms 6030, 7010 and 8090, each set up by at most one story or inventory byte.
// A case with an image plays a film instead of speaking.
TEST_F(DashwickAreaTest, TownHopiAndFinaleReplies) {
	const struct {
		uint16 room;
		Reply reply;
		const char *setup; // story or inventory byte to set: "town82", "tinv1=1" ...
		std::vector<std::string> lines;
		uint16 image; // the picture of a film, 0 none
		uint8 variant;
	} cases[] = {
	    {6030, {219, 0}, "tinv1=1", {remark(219, 2)}, 0, 0},
	    {6030, {219, 0}, "tinv1=2", {remark(219, 4)}, 0, 0},
	    {6030, {219, 0}, "town81=5", {remark(219, 5)}, 0, 0},
	    {6030, {233, 1}, "town67=1", {remark(1, 2)}, 0, 0},
	    {6030, {233, 1}, "", {remark(233, 1)}, 0, 0},
	    {6030, {230, 0}, "restored", {remark(230, 0)}, 0, 0},
	    {6030, {209, 0}, "", {}, 146, 0},
	    {7010, {256, 0}, "", {remark(256, 0), remark(256, 1)}, 0, 0},
	    {7010, {254, 0}, "", {}, 147, 0},
	    {8090, {303, 0}, "finale6=2", {}, 147, 0},
	    {8090, {303, 0}, "finale6=3", {}, 147, 1},
	    {8090, {307, 0}, "", {}, 158, 0},
	    {8090, {253, 0}, "", {remark(253, 0)}, 0, 0},
	    {8090, {253, 0}, "finale16=1", {remark(302, 0)}, 0, 0},
	    {8090, {309, 0}, "finale11=2", {remark(309, 2)}, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.room << " reply " << c.reply.text << " " << c.setup);
		auto room = start(c.room);
		ASSERT_TRUE(room);
		const std::string setup = c.setup;
		const size_t eq = setup.find('=');
		// The setup string parses as name=value, with value 1 when there is no '='. For example,
		// "town81=5" sets town[81] to 5 and "finale16=1" sets finale[16] to 1. "restored" turns
		// restoredContent on, and "" sets nothing.
		const int value = eq == std::string::npos ? 1 : std::stoi(setup.substr(eq + 1));
		const std::string name = setup.substr(0, eq);
		if (name == "restored")
			room->restoredContent = true;
		else if (name == "tinv1")
			inventory.townStates[1] = (uint8)value;
		else if (name.rfind("town", 0) == 0)
			room->story().town[std::stoi(name.substr(4))] = (uint8)value;
		else if (name.rfind("finale", 0) == 0)
			room->story().finale[std::stoi(name.substr(6))] = (uint8)value;
		if (c.image) {
			// The film asks for its picture first (which these files lack: fatal); the lists built at
			// run time are kept by the room: the picture, the line, then the click that ends the film.
			EXPECT_EQ(filmFailure([&] { room->sayInventory(c.reply); }),
			          "Cannot load Dashwick image " + std::to_string(c.image));
			// In 8090 the built film has four commands: the image, the reply's line with its text
			// and variant, and a click wait come first. The other rooms leave the list empty.
			const auto &built = room->filmCommands();
			if (c.room == 8090) {
				ASSERT_EQ(built.size(), 4u);
				EXPECT_EQ(built[0].op, (uint32)DashwickSequence::kShowImage);
				EXPECT_EQ(built[0].a, c.image);
				EXPECT_EQ(built[1].a, c.reply.text);
				EXPECT_EQ(built[1].b, c.variant);
				EXPECT_EQ(built[2].op, (uint32)DashwickSequence::kWaitForClick);
			} else {
				EXPECT_TRUE(built.empty());
			}
			continue;
		}
		// Replies without a film are said, and their lines are collected over 20 frames.
		room->sayInventory(c.reply);
		EXPECT_EQ(said(*room), c.lines);
	}
}

// The film of reply 102 shows image 143 until museumStates[1] is set, and 144 after. Only the demo
// names a file, am_crsuc.obt or am_crlim.obt, and the line's variant equals the state.
TEST_F(DashwickAreaTest, TheMuseumCrucifixPictureDependsOnTheEditionAndItsState) {
	for (DashwickGameType type : {kDashwickFullGame, kDashwickMuseumDemo}) {
		for (uint8 examined : {0, 1}) {
			SCOPED_TRACE(testing::Message() << "type " << (int)type << " examined " << (int)examined);
			DashwickInventory inv(strings, type);
			load(4030);
			AreaRoom room(audio, inv, strings, type);
			ASSERT_TRUE(room.load(4030));
			inv.museumStates[1] = examined;
			EXPECT_EQ(filmFailure([&] { room.sayInventory(Reply{102, 0}); }),
			          "Cannot load Dashwick image " + std::to_string(examined ? 144 : 143));
			ASSERT_EQ(room.filmCommands().size(), 4u);
			const DashwickSequence::Command &image = room.filmCommands()[0];
			EXPECT_EQ(image.a, examined ? 144 : 143);
			const char *name = type == kDashwickFullGame ? nullptr : examined ? "am_crlim.obt" : "am_crsuc.obt";
			EXPECT_STREQ(image.name, name);
			EXPECT_EQ(room.filmCommands()[1].b, examined);
		}
	}
}

// pendingGinaUpdate derives a value from 0 to 3 out of finale bytes 6, 7, 9 and 12. One room
// serves every case, since each case writes all four bytes.
TEST_F(DashwickAreaTest, PendingGinaUpdates) {
	const struct {
		uint8 b6, b7, b9, b12;
		uint8 result;
	} cases[] = {{3, 2, 0, 2, 0}, {3, 2, 0, 1, 2}, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 3},
	             {1, 0, 1, 4, 0}, {3, 1, 0, 0, 1}, {3, 1, 0, 1, 0}, {2, 5, 1, 3, 3}};
	auto room = load(8090);
	for (const auto &c : cases) {
		room->story().finale[6] = c.b6;
		room->story().finale[7] = c.b7;
		room->story().finale[9] = c.b9;
		room->story().finale[12] = c.b12;
		EXPECT_EQ(room->pendingGinaUpdate(), c.result)
		    << (int)c.b6 << " " << (int)c.b7 << " " << (int)c.b9 << " " << (int)c.b12;
	}
}

// At volume 0 no effect is asked for, but the music still rotates among cues 12 to 16. At volume
// 80 the effects come from cues 74 to 78 and never repeat twice in a row.
TEST_F(DashwickAreaTest, OutdoorSoundsNeverRepeatTheLastOne) {
	auto room = start(8090);
	warnings.clear();
	for (int i = 0; i < 400; ++i) {
		room->update(now += 250, 0, false);
		room->updateFinaleOutdoorAudio(0);
	}
	EXPECT_TRUE(cues('S').empty()); // volume 0: only the music rotates
	EXPECT_FALSE(cues('M').empty());
	for (uint uc : cues('M'))
		EXPECT_TRUE(uc >= 12 && uc <= 16) << uc;

	warnings.clear();
	for (int i = 0; i < 4000; ++i) {
		room->update(now += 250, 0, false);
		room->updateFinaleOutdoorAudio(80);
	}
	const std::vector<uint> effects = cues('S');
	// 4000 calls at one chance in 50 average 80 effects, well over the 10 required.
	EXPECT_GT(effects.size(), 10u); // one chance in 50 every 250 ms
	for (size_t i = 0; i < effects.size(); ++i) {
		EXPECT_TRUE(effects[i] >= 74 && effects[i] <= 78) << effects[i];
		if (i) {
			EXPECT_NE(effects[i], effects[i - 1]);
		}
	}
}

// Over 200 s of 500 ms updates, each room asks only for music cues within its own range, or for
// none where first is 0.
TEST_F(DashwickAreaTest, EachRoomRotatesItsOwnMusic) {
	const struct {
		uint16 room;
		uint first, last; // 0: no music
	} cases[] = {
	    {4030, 14, 16}, {4090, 0, 0}, {4100, 11, 11}, {5010, 13, 14}, {5060, 0, 0},
	    {6030, 12, 16}, {6250, 22, 22}, {6290, 19, 19}, {6370, 0, 0}, {2060, 12, 15},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.room);
		auto room = start(c.room);
		ASSERT_TRUE(room);
		warnings.clear();
		for (int i = 0; i < 400; ++i)
			room->update(now += 500, 0, false);
		const std::vector<uint> music = cues('M');
		EXPECT_EQ(music.empty(), c.first == 0);
		for (uint cue : music)
			EXPECT_TRUE(cue >= c.first && cue <= c.last) << cue;
	}
}

// Some actions first turn the hero's head and are dispatched only once the turn ends or holds;
// others go straight to dispatch. desert[16] and desert[23] cancel the turn for actions 316 and
// 312, and the demo museum never turns for 302.
TEST_F(DashwickAreaTest, SomeActionsWaitForTheHeroToTurnHisHead) {
	const struct {
		DashwickGameType type;
		uint16 room;
		uint16 action;
		const char *setup;
		bool turns;
		bool holds; // until told
	} cases[] = {
	    {kDashwickFullGame, 4030, 302, "", true, false},
	    {kDashwickMuseumDemo, 4030, 302, "", false, false},
	    {kDashwickFullGame, 4030, 303, "", false, false},
	    {kDashwickFullGame, 4030, 304, "", true, true},
	    {kDashwickFullGame, 5070, 315, "", true, false},
	    {kDashwickFullGame, 5070, 316, "desert16", false, false},
	    {kDashwickFullGame, 5110, 312, "desert23", false, false},
	    {kDashwickFullGame, 5110, 312, "", true, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.room << " action " << c.action << " " << c.setup);
		DashwickInventory inv(strings, c.type);
		load(c.room, c.type);
		AreaRoom room(audio, inv, strings, c.type);
		ASSERT_TRUE(room.load(c.room));
		room.start(now);
		if (std::string(c.setup) == "desert16")
			room.story().desert[16] = 1;
		if (std::string(c.setup) == "desert23")
			room.story().desert[23] = 1;
		room.execute(c.action);
		// An action that turns the head is not dispatched at once.
		EXPECT_EQ(room.handled.empty(), c.turns);
		EXPECT_EQ(room.headMoving(), c.turns);
		if (!c.turns)
			continue;
		EXPECT_TRUE(room.busy());
		// 100 updates of 30 ms (3 s) give the turn time to finish or reach its hold.
		for (int i = 0; i < 100; ++i)
			room.update(now += 30, 0, false);
		EXPECT_EQ(room.handled, std::vector<uint16>{c.action}); // held or done, the action runs
		EXPECT_EQ(room.headMoving(), c.holds);
		if (c.holds) {
			// Brings the holding head back, and 350 is dispatched once it is centred.
			room.returnHeadToCenter(350);
			for (int i = 0; i < 30; ++i)
				room.update(now += 30, 0, false);
			EXPECT_FALSE(room.headMoving());
			EXPECT_EQ(room.handled, (std::vector<uint16>{c.action, 350}));
		}
	}
}

// canSkipExit depends on the room, the hotspot and story bytes. For example, the museum's hotspot
// 2 is skippable until flags[1] is set, and the desert's hotspot 2 only after desert[20] is set.
TEST_F(DashwickAreaTest, SkippingAnExitWaitsForTheStory) {
	const struct {
		uint16 room;
		uint8 hotspot;
		const char *setup;
		bool allowed;
	} cases[] = {
	    {2060, 3, "", true},          {4030, 2, "", true},        {4030, 2, "flag1", false},
	    {5080, 1, "", true},          {5080, 2, "", false},       {5080, 2, "desert20", true},
	    {6263, 1, "", false},         {6263, 1, "town25", true},  {8090, 6, "finale4", true},
	    {8090, 2, "finale4", true},   {8090, 2, "finale4 finale10 finale11", false},
	    {8090, 6, "", false},         {8090, 3, "", true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.room << " hotspot " << (int)c.hotspot << " " << c.setup);
		auto room = load(c.room);
		ASSERT_TRUE(room);
		const std::string setup = c.setup;
		DashwickRoomStory &s = room->story();
		// Each byte is 1 when its name appears in the setup and 0 otherwise, so every case clears
		// the bytes it does not name.
		s.flags[1] = setup.find("flag1") != std::string::npos;
		s.desert[20] = setup.find("desert20") != std::string::npos;
		s.town[25] = setup.find("town25") != std::string::npos;
		s.finale[4] = setup.find("finale4") != std::string::npos;
		s.finale[10] = setup.find("finale10") != std::string::npos;
		s.finale[11] = setup.find("finale11") != std::string::npos;
		EXPECT_EQ(room->canSkipExit(c.hotspot), c.allowed);
	}
	// The demo museum refuses to skip even hotspot 1.
	auto demo = load(4030, kDashwickMuseumDemo);
	EXPECT_FALSE(demo->canSkipExit(1));
}

// After a long quiet the hero turns from facing 3 to facing 4. A running line or an open inventory
// keeps him at 3.
TEST_F(DashwickAreaTest, ALongQuietTurnsTheHeroTowardsTheViewerUnlessHeIsBusy) {
	enum Busy { kQuiet, kTalking, kInventoryOpen };
	for (Busy busy : {kQuiet, kTalking, kInventoryOpen}) {
		SCOPED_TRACE(busy);
		auto room = start(6030);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->heroFacing(), 3);
		// 50 s: past the 30 s of quiet plus the longest idle animation that may
		// have started just before (about 7.5 s), whatever the random draws.
		for (int i = 0; i < 1000; ++i) {
			// A new line starts each time the last one ends, so the hero talks throughout.
			if (busy == kTalking && !room->speaking())
				room->say(7, 0);
			// The third argument tells update that the inventory is open.
			room->update(now += 50, 0, busy == kInventoryOpen);
		}
		EXPECT_EQ(room->heroFacing(), busy == kQuiet ? 4 : 3);
	}
}

} // namespace
} // namespace Velmora
