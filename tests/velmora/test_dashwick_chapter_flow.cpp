#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/memstream.h"
#include "engine/engine.h"
#include "graphics/managed_surface.h"

#include "dashwick/dashwick.h"
#include "dashwick/scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_engine_fixture.h"
#include "dashwick_presentation_fixtures.h"
#include "support/warning_capture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The story from one chapter to the next in the running engine. Every room
// is a stand-in: the room that ends a chapter does on its first update what
// the real room does when the player finishes it (it escapes, or asks for
// the room that follows); every other room asks the host to quit once it is
// played, so each run ends where the engine has taken the story.

namespace Velmora {
namespace {

const uint16 kEscapes = 0xFFFF;
const uint8 kOutcomeByte = 95; // the town byte a chapter-4 outcome keeps

/** What happened to the stand-in rooms of one run, in order: "start 4010", "restore 8092", "resume 8092"... */
using Log = std::vector<std::string>;

/** A room that keeps only its camera and the outcome byte, which a room ending a chapter holds set. */
class StandInRoom : public DashwickScene {
public:
	StandInRoom(uint16 leave, Log &log) : _leave(leave), _log(log) { _outcome = leave ? 1 : 0; }

	bool load(uint16 room) override {
		loadedRoom = room;
		_cameraX = room >= 2020 && room <= 2023 ? 156 : 0; // the ward is seen from its middle
		_screen.create(1024, 768, Graphics::PixelFormat::createFormatRGB565());
		return true;
	}
	void start(uint32) override { note("start"); }
	void resume() override { note("resume"); }
	void update(uint32, int, bool) override {
		if (_updates++)
			return;
		if (!_leave)
			Engine::quitGame();
		else if (_leave == kEscapes)
			_escaped = true;
		else
			nextRoom = _leave;
	}
	bool escaped() const override { return _escaped; }
	bool canSave() const override { return true; }
	void captureState(DashwickSaveState &state) const override {
		state.cameraX = _cameraX;
		state.town[kOutcomeByte] = _outcome;
	}
	bool restoreState(const DashwickSaveState &state, uint32, bool) override {
		if (state.room != loadedRoom)
			return false;
		_outcome = state.town[kOutcomeByte];
		_cameraX = state.cameraX;
		note("restore");
		return true;
	}

	void click(Common::Point, DashwickVerb, uint8) override {}
	void draw() override {}
	void setCameraX(int) override {}
	int roomWidth() const override { return 1024; }
	Graphics::ManagedSurface &screen() override { return _screen; }
	uint8 hotspotAt(Common::Point) const override { return 0; }
	Common::U32String actionCaption(uint8, DashwickVerb, uint8) const override { return Common::U32String(); }
	const Common::U32String &committedCaption() const override { return _none; }
	const Common::U32String &subtitle() const override { return _none; }
	bool busy() const override { return false; }
	bool speaking() const override { return false; }
	void skipSpeech() override {}
	void sayInventory(const DashwickInventory::Reply &) override {}
	void setOptions(bool, bool) override {}

private:
	void note(const char *what) const { _log.push_back(std::string(what) + " " + std::to_string(loadedRoom)); }

	uint16 _leave;
	Log &_log;
	uint8 _outcome;
	uint16 _cameraX = 0;
	uint _updates = 0;
	bool _escaped = false;
	Graphics::ManagedSurface _screen;
	Common::U32String _none;
};

/** The chapter menu that takes the last chapter offered, and remembers how many it was offered. */
class ChapterCards : public DashwickMenu {
public:
	ChapterCards(Audio::Mixer *mixer, const DashwickStrings &strings, std::vector<int> &offered)
	    : DashwickMenu(mixer, strings), _offered(offered) {}
	bool load(DashwickGameType) override { return true; }
	Command tick(uint32) override {
		if (!_chapterCount)
			return kCommandResume;
		_offered.push_back(_chapterCount);
		_chosenChapter = _chapterCount;
		return kCommandPlayChapter;
	}

private:
	std::vector<int> &_offered;
};

/** The full game with stand-ins for every room the real engine has a scene for; the others are refused. */
class StandInEngine : public DashwickEngine {
public:
	StandInEngine(OSystem *system, std::map<uint16, uint16> leaving, Log &log, std::vector<int> &offered)
	    : DashwickEngine(system, Common::EN_ANY, kDashwickFullGame), _leaving(std::move(leaving)), _log(log),
	      _offered(offered) {}
	DashwickMenu *createMenu() override { return new ChapterCards(_mixer, strings(), _offered); }
	DashwickScene *createScene(uint16 room) override {
		std::unique_ptr<DashwickScene> real(DashwickEngine::createScene(room));
		if (!real)
			return nullptr;
		const auto leave = _leaving.find(room);
		return new StandInRoom(leave == _leaving.end() ? 0 : leave->second, _log);
	}

private:
	std::map<uint16, uint16> _leaving;
	Log &_log;
	std::vector<int> &_offered;
};

/** A host that remembers which chapter titles it presented. */
class TitleWatchingSystem : public HeadlessSystem {
public:
	using HeadlessSystem::HeadlessSystem;
	void updateScreen() override {
		HeadlessSystem::updateScreen();
		const Graphics::Surface &frame = getPresentedFrame();
		if (frame.w < 1024 || frame.h < 768)
			return;
		const uint16 pixel = *(const uint16 *)frame.getBasePtr(500, 384);
		for (uint8 chapter = 1; chapter <= 6; ++chapter) {
			if (pixel == DashwickPresentationFixtures::titleColour(chapter) &&
			    (titles.empty() || titles.back() != chapter))
				titles.push_back(chapter);
		}
	}
	std::vector<uint8> titles;
};

class DashwickChapterFlowTest : public DashwickEngineTest {
protected:
	void SetUp() override {
		DashwickEngineTest::SetUp();
		// The openings: the full one of a new game, and each chapter's title card with its narrator.
		DashwickPresentationFixtures::writeLogo(folder);
		DashwickPresentationFixtures::writeOpening(folder);
	}

	/** Runs the game from `room` (the story's state there) with the given rooms leaving; the run's `log`. */
	void runFrom(uint16 room, const std::map<uint16, uint16> &leaving, const InputScript &script = InputScript()) {
		engine.reset();
		delete g_system;
		watching = new TitleWatchingSystem(saves.str());
		system = watching;
		g_system = system;
		system->initBackend();
		ConfMan.set("boot_param", Common::String::format("%u", room));
		system->setInputScript(script);
		system->setFrameLimit(20000); // a safety net: each run ends when its last room is played
		log.clear();
		engine = std::make_unique<StandInEngine>(system, leaving, log, offered);
		engine->setMetaEngine(&meta);
		result = engine->run();
	}

	TestSupport::WarningCapture quiet; // the fixtures have no sounds
	TitleWatchingSystem *watching = nullptr;
	Log log;
	Common::Error result;
	std::vector<int> offered;
};

std::vector<uint8> itemsOf(const DashwickInventory &inventory) {
	return std::vector<uint8>(inventory.items().begin(), inventory.items().end());
}

TEST_F(DashwickChapterFlowTest, EachChapterEndStartsTheNextChapterInItsFirstRoom) {
	const struct {
		const char *what;
		uint16 from;                      // the room where the chapter ends
		std::map<uint16, uint16> leaving; // the rooms that leave, and for where
		uint8 chapter;                    // the chapter the engine then plays
		Log rooms;                        // what happened to the rooms after the first one was started
		std::vector<uint8> items;
		bool carried; // the chapter-4 outcome goes on with the story
		std::vector<int> offered;
	} cases[] = {
	    {"the hospital", 2020, {{2020, kEscapes}}, 2, {"start 4010"}, {1, 2, 3, 4, 7}, false, {}},
	    {"the museum", 4100, {{4100, kEscapes}}, 3, {"start 5030"}, {}, false, {}},
	    {"the desert", 5022, {{5022, kEscapes}}, 4, {"start 6350"}, {1, 2, 3, 4, 5}, false, {}},
	    {"the town", 6080, {{6080, kEscapes}}, 5, {"restore 7010", "start 7010"}, {1, 2, 3, 4, 5, 6, 7}, true, {}},
	    {"the canyon and the closing scene", 7022, {{7022, 8092}, {8092, 8100}}, 6,
	     {"restore 8092", "resume 8092", "restore 8100", "start 8100"}, {1, 2, 3, 5, 6, 7, 8, 9}, true, {}},
	    {"the end scenes and the chapter menu", 8222, {{8222, 9020}, {9020, 9010}, {9010, 9030}, {9030, kEscapes}}, 6,
	     {"restore 9020", "resume 9020", "restore 9010", "resume 9010", "restore 9030", "resume 9030", "start 8100"},
	     {1, 2, 3, 5, 6, 7, 8, 9}, false, {6}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		offered.clear();
		ConfMan.setInt("dashwick_last_chapter", 0);
		InputScript skipOpening; // a chapter-1 room starts with the whole opening: the player skips it
		Common::Event cancel(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
		cancel.customType = kDashwickActionCancel;
		skipOpening.add(0, cancel);
		runFrom(c.from, c.leaving, c.from < 3000 ? skipOpening : InputScript());
		ASSERT_EQ(result.getCode(), Common::kNoError) << result.getMessage().c_str();
		ASSERT_FALSE(log.empty());
		EXPECT_EQ(log.front(), "start " + std::to_string(c.from));
		EXPECT_EQ(Log(log.begin() + 1, log.end()), c.rooms);

		const uint16 first = (uint16)std::stoi(c.rooms.back().substr(6));
		EXPECT_EQ(engine->state().room, first);
		EXPECT_EQ(engine->scene()->loadedRoom, first);
		EXPECT_EQ(engine->state().chapter(), c.chapter);
		EXPECT_EQ(engine->inventory()->chapter(), c.chapter);
		EXPECT_EQ(engine->audio().chapter(), c.chapter);
		EXPECT_EQ(itemsOf(*engine->inventory()), c.items);
		EXPECT_EQ(engine->state().town[kOutcomeByte], c.carried ? 1 : 0);
		EXPECT_EQ(engine->unlockedChapter(), c.chapter);
		EXPECT_EQ(offered, c.offered);
		// The chapter's title card came between the end and the first room.
		EXPECT_EQ(watching->titles, std::vector<uint8>{c.chapter});
	}
}

TEST_F(DashwickChapterFlowTest, ASaveInAChapterFirstRoomLoadsBackIntoThatChapter) {
	const struct {
		uint8 chapter;
		uint16 first;
		std::vector<uint8> items;
	} cases[] = {
	    {1, 2020, {}}, {2, 4010, {1, 2, 3, 4, 7}}, {3, 5030, {}}, {4, 6350, {1, 2, 3, 4, 5}},
	    {5, 7010, {1, 2, 3, 4, 5, 6, 7}}, {6, 8100, {1, 2, 3, 5, 6, 7, 8, 9}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.chapter);
		// The chapter menu, with every chapter up to this one unlocked, starts it afresh.
		ConfMan.setInt("dashwick_last_chapter", c.chapter);
		offered.clear();
		runFrom(1000, {});
		ASSERT_EQ(result.getCode(), Common::kNoError) << result.getMessage().c_str();
		EXPECT_EQ(offered, std::vector<int>{c.chapter});
		EXPECT_EQ(log, Log{"start " + std::to_string(c.first)});
		EXPECT_EQ(watching->titles, std::vector<uint8>{c.chapter});
		ASSERT_EQ(engine->state().room, c.first);
		EXPECT_EQ(itemsOf(*engine->inventory()), c.items);
		Common::MemoryWriteStreamDynamic saved(Common::DisposeAfterUse::YES);
		ASSERT_EQ(engine->saveGameStream(&saved).getCode(), Common::kNoError);
		const std::vector<byte> bytes(saved.getData(), saved.getData() + saved.size());

		// A game in another chapter loads it.
		const uint16 elsewhere = c.chapter == 4 ? 4100 : 6080;
		ConfMan.setInt("dashwick_last_chapter", 0);
		runFrom(elsewhere, {});
		ASSERT_EQ(result.getCode(), Common::kNoError);
		ASSERT_EQ(engine->state().room, elsewhere);
		engine->inventory()->add(9, false); // what that game holds is replaced
		log.clear();
		Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
		ASSERT_EQ(engine->loadGameStream(&stream).getCode(), Common::kNoError);
		EXPECT_EQ(log, (Log{"restore " + std::to_string(c.first), "resume " + std::to_string(c.first)}));
		EXPECT_EQ(engine->state().room, c.first);
		EXPECT_EQ(engine->scene()->loadedRoom, c.first);
		EXPECT_EQ(engine->inventory()->chapter(), c.chapter);
		EXPECT_EQ(engine->audio().chapter(), c.chapter);
		EXPECT_EQ(itemsOf(*engine->inventory()), c.items);
		EXPECT_EQ(engine->unlockedChapter(), std::max<uint8>(c.chapter, dashwickChapterOf(elsewhere)));
		EXPECT_TRUE(engine->canSaveGameStateCurrently());
	}
}

} // namespace
} // namespace Velmora
