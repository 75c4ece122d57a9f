#ifndef TESTS_VELMORA_DASHWICK_ENGINE_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "backend/headless/script.h"
#include "common/config-manager.h"
#include "common/keymapper.h"

#include "dashwick/dashwick.h"
#include "metaengine.h"
#include "dashwick_fixtures.h"
#include "support/tempdir.h"

#include <functional>
#include <memory>
#include <vector>

namespace Velmora {

using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;

/** A floor room of `width` x `height` with a solid band (region 2) across its top 50 rows and `extra` chunks. */
inline VelmoraFixtures::Bytes floorRoom(int width, int height, const std::vector<VelmoraFixtures::Bytes> &extra = {}) {
	RegionMap map(width, height, 1);
	map.fill(0, 0, width, 50, 2);
	RegionTable table;
	table.region(1, 1, 0, 1, 0);
	return DashwickFixtures::roomArchive(map, table, {}, extra);
}

/**
 * The menu of engine tests that do not drive a menu: it needs no pictures
 * and leaves on its first tick, resuming or, over the chapter cards, taking
 * the last chapter offered.
 */
class LeavingMenu : public DashwickMenu {
public:
	using DashwickMenu::DashwickMenu;
	bool load(DashwickGameType) override { return true; }
	Command tick(uint32) override {
		if (!_chapterCount)
			return kCommandResume;
		_chosenChapter = _chapterCount;
		return kCommandPlayChapter;
	}
};

/** The engine with the menu a test gives it; without one, a menu that leaves at once. */
class TestEngine : public DashwickEngine {
public:
	TestEngine(OSystem *system, Common::Language language, DashwickGameType type,
	           std::function<DashwickMenu *()> menu)
	    : DashwickEngine(system, language, type), _menu(std::move(menu)) {}
	DashwickMenu *createMenu() override {
		DashwickMenu *menu = _menu ? _menu() : new LeavingMenu(_mixer, strings());
		return menu ? menu : DashwickEngine::createMenu();
	}

private:
	std::function<DashwickMenu *()> _menu;
};

/** A headless host with the game files of rooms 4030 (1200 wide) and 4050 (1552 wide). */
class DashwickEngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain("dashwick-test");
		ConfMan.setActiveDomain("dashwick-test");
		freshSystem();
		folder.write("velmora.dat", DashwickFixtures::catalogueDat());
		folder.write("RESOURCE.003", DashwickFixtures::stageTexts({403, 405}));
		folder.write("RESOURCE.D03", floorRoom(1200, 670, DashwickFixtures::museumRoomChunks(4030)));
		folder.write("RESOURCE.D05", floorRoom(1552, 600, DashwickFixtures::museumRoomChunks(4050)));
		DashwickFixtures::writeHero(folder);
	}
	void TearDown() override {
		engine.reset();
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	/** A new host: its frame count and its quit request start afresh. */
	void freshSystem() {
		engine.reset();
		delete g_system;
		system = new HeadlessSystem(saves.str());
		g_system = system;
		system->initBackend();
	}
	/** Runs a new engine in `room` for `frames` frames with `script`. */
	Common::Error play(uint16 room, uint32 frames, const InputScript &script = InputScript(),
	                   DashwickGameType type = kDashwickFullGame) {
		freshSystem();
		ConfMan.set("boot_param", Common::String::format("%u", room));
		system->setInputScript(script);
		if (gameKeymap)
			system->getEventManager()->getKeymapper()->addGameKeymap(DashwickEngine::initKeymaps()[0]);
		system->setFrameLimit(frames);
		engine = std::make_unique<TestEngine>(system, Common::EN_ANY, type, menu);
		engine->setMetaEngine(&meta);
		return engine->run();
	}
	static InputScript mouseAt(int x, int y, Common::EventType type = Common::EVENT_MOUSEMOVE, uint32 at = 0) {
		InputScript script;
		Common::Event event(type);
		event.mouse = Common::Point((int16)x, (int16)y);
		script.add(at, event);
		return script;
	}

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
	VelmoraFixtures::GameFolder folder;
	VelmoraMetaEngine meta;
	/** Whether the host has the game's keymap, as the launcher gives it. */
	bool gameKeymap = false;
	/** The menu the next engine runs with: none, one that leaves at once; one making null, the engine's own. */
	std::function<DashwickMenu *()> menu;
	std::unique_ptr<DashwickEngine> engine;
};

} // namespace Velmora

#endif
