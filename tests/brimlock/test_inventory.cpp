// The inventory: items registered and carried by the scripts, combinations,
// items lying in the scene with their zones, the bar's slots, the modal bar
// driven by scripted host input, and the inventory in a saved game.

#include "seeds.h"
#include "world_fixture.h"

#include "backend/headless/script.h"
#include "common/memstream.h"
#include "resources/resource_manager.h"
#include "sound/talkie.h"
#include "support/warning_capture.h"

#include <algorithm>

using namespace BrimlockTest;

namespace {

Code registerItem(int frameList) {
	return Code().w({0x3F}).str("item").add(Op::k(5)).add(Op::k(frameList));
}

class InventoryFixture : public WorldFixture {
protected:
	void SetUp() override {
		WorldFixture::SetUp();
		// Cached as an item picture, and as an actor's animation while the item lies in the scene.
		loader->add("SITEM", 5, 9, buildActorAnimation());
		loader->add("SITEM", 5, 4, buildActorAnimation());
		loader->add("SBAR", 1, 11, buildPanel());
		std::vector<TextSpec> texts;
		for (const char *name : {"00", "01", "02"})
			texts.push_back({name, false, 0, {{std::string("ITEM") + name}}});
		texts.push_back({"LOOK00", false, 0, {{"LOOKING"}, {"AGAIN"}}});
		loader->add("E_T02", 0, 3, buildText(texts, "XSPEECH"));
	}

	/**
	 * The scene registers items 0-2 (globals 10-12), combines 0 and 1 into
	 * module script 1, loads the bar, carries items 0 and 2 and lays item 1 on
	 * node 4 with an item zone (global 13 the scene item, 14 the zone).
	 */
	void enterInventoryScene(const Code &extra = Code()) {
		using namespace Op;
		Code init;
		for (int i = 0; i < 3; i++)
			init.add(setGlobal(10 + i, registerItem(0)));
		init.w({0x40}).add(global(10)).add(global(11)).add(k(1));
		init.w({0x89}).str("bar").add(k(1)).add(k(0));
		init.add(unary(0x43, global(10))).add(unary(0x43, global(12)));
		init.add(setGlobal(13, binary(0x3C, global(11), k(4))));
		init.add(setGlobal(14, Code().w({0x3D}).add(global(13)).add(k(5)).str("room").add(k(0)).str("DESK")));
		init.add(extra);
		loader->add("EOTM", 0, 3, buildText({{"DESK", false, 0, {{"A DESK"}}}}, "XSPEECH"));
		enterScene(init, {stopSelf(0), Code().add(setGlobal(20, k(1))).add(stopSelf(1))});
	}

	int16 var(int n) const { return engine->_globalScriptVars[n]; }

	/** What `code` gives, run as a script of a new scene program "SXOP" slot `slot`. */
	int16 runOp(const Code &code, int16 slot) {
		using namespace Op;
		loader->add("SXOP", slot, 10, buildScriptProgram({stopSelf(0), Code().add(setGlobal(30, code)).add(stopSelf(1))}));
		engine->unloadScriptProgram(0);
		engine->clearScriptProgram(0);
		engine->loadScriptProgram("SXOP", slot, 0);
		engine->startScript(0, 1);
		engine->runScripts(0);
		return var(30);
	}

	/** Host events from now on: (ms from now, event). */
	void input(const std::vector<std::pair<uint32_t, Common::Event>> &events) {
		InputScript script;
		for (const auto &e : events)
			script.add(system->getMillis() + e.first, e.second);
		system->setInputScript(script);
	}
	static Common::Event mouse(Common::EventType type, int x, int y) {
		Common::Event e;
		e.type = type;
		e.mouse = Common::Point((int16)x, (int16)y);
		return e;
	}
	static Common::Event key(Common::EventType type, Common::KeyCode code, uint16_t ascii = 0) {
		Common::Event e;
		e.type = type;
		e.kbd = Common::KeyState(code, ascii);
		return e;
	}
	/** A left or right click at (x, y) `at` ms from now, released 10 ms later. */
	static void click(std::vector<std::pair<uint32_t, Common::Event>> &events, uint32_t at, int x, int y, bool right) {
		events.push_back({at, mouse(right ? Common::EVENT_RBUTTONDOWN : Common::EVENT_LBUTTONDOWN, x, y)});
		events.push_back({at + 10, mouse(right ? Common::EVENT_RBUTTONUP : Common::EVENT_LBUTTONUP, x, y)});
	}
	/** Opens the bar with the pointer at (x, y), as the loop itself does when the main input hands over. */
	void openBar(const std::vector<std::pair<uint32_t, Common::Event>> &events, int16 x = 5, int16 y = 50) {
		engine->setInput(0, 0, x, y);
		input(events);
		engine->handleInventoryInput();
	}
};

} // namespace

TEST_F(InventoryFixture, ScriptsRegisterCarryCombineAndLayItems) {
	enterInventoryScene();
	const Brimlock::BrimlockEngine &e = *engine;
	EXPECT_EQ(var(10), 0);
	EXPECT_EQ(var(12), 2);
	EXPECT_EQ(e._inventoryItems[1].name, "ITEM01");
	EXPECT_EQ(e._inventoryItemCount, 2);
	EXPECT_EQ(e._inventoryItems[0].inInventory, 1);
	EXPECT_EQ(e._inventoryItems[1].inInventory, 0);
	EXPECT_EQ(e.getInventoryCombinationScript(1, 0), 1);
	EXPECT_EQ(e.getInventoryCombinationScript(0, 2), -1);
	EXPECT_EQ(e._inventoryAnimCacheSlot != -1, true);

	// Item 1 lies on node 4 (100, 200) as an actor, with an item zone over its bounds.
	ASSERT_EQ(var(13), 0);
	const int16 actor = e._sceneItems[0].actorIndex;
	ASSERT_TRUE(engine->isActorInUse(actor));
	EXPECT_EQ(e._actorSprites[actor].x, 100);
	EXPECT_EQ(e._actorSprites[actor].y, 200);
	const Brimlock::Zone &zone = e._zones[var(14)];
	EXPECT_EQ(zone.kind, 2);
	EXPECT_EQ(zone.actorIndex, actor);
	EXPECT_EQ(zone.x1, 100 + e._actorSprites[actor].frameBoundsX1);

	using namespace Op;
	struct Case {
		const char *what;
		Code code;
		int16 result, count;
		bool itemOneInScene;
	};
	const Case cases[] = {
	    {"a carried item is not laid again", binary(0x3C, k(0), k(4)), -1, 2, true},
	    {"an item carried twice counts once", unary(0x43, k(0)), 0, 2, true},
	    {"is item 2 carried", binary(0x56, k(2), k(2)), 1, 2, true},
	    {"taking the lying item removes its actor", unary(0x43, k(1)), 1, 3, false},
	    {"removing an item not carried leaves the count", unary(0x52, k(1)), 1, 2, false},
	    {"a removed item is not laid again", binary(0x3C, k(1), k(4)), -1, 2, false},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		EXPECT_EQ(runOp(c.code, (int16)i), c.result) << c.what;
		EXPECT_EQ(e._inventoryItemCount, c.count) << c.what;
		EXPECT_EQ(engine->isActorInUse(actor), c.itemOneInScene) << c.what;
	}
	// Removing the second item of the combination clears both items' index.
	engine->removeInventoryItemCombination(0);
	EXPECT_EQ(e._inventoryItems[0].combination, -1);
	EXPECT_EQ(e._inventoryItems[1].combination, -1);
}

TEST_F(InventoryFixture, OpcodesWithUnknownItemsDoNothing) {
	using namespace Op;
	TestSupport::WarningCapture warnings;
	Code extra;
	extra.add(unary(0x43, k(40))).add(unary(0x52, k(-1))).add(binary(0x3C, k(50), k(4)));
	extra.w({0x40}).add(k(0)).add(k(45)).add(k(1));
	extra.add(unary(0x78, k(10)));
	extra.w({0x3D}).add(k(9)).add(k(5)).str("room").add(k(0)).str("DESK");
	extra.add(setGlobal(15, Code().w({0x3D}).add(k(-1)).add(k(5)).str("room").add(k(0)).str("DESK")));
	enterInventoryScene(extra);
	EXPECT_EQ(engine->_inventoryItemCount, 2);
	EXPECT_EQ(var(15), -1);
	EXPECT_EQ(warnings.count("is outside its table"), 6u) << warnings.all();
}

TEST_F(InventoryFixture, SlotsLieSideBySideInItemOrder) {
	engine->_currentModule = 2;
	for (int i = 0; i < 13; i++)
		engine->registerInventoryItem("SITEM", 5, 0);
	for (int16 item : {12, 3, 7})
		engine->addItemToInventory(item);
	engine->_clickBoxes.clear();
	engine->_inventoryRebuildBoxes = true;
	engine->setInput(0, 0, 90, 60);
	engine->updateInventoryItems();
	const struct {
		int16 box, x1, tag;
	} slots[] = {{0, 0, 3}, {1, 40, 7}, {2, 80, 12}};
	for (const auto &s : slots) {
		const Brimlock::ClickBox &box = engine->_clickBoxes.box(s.box);
		EXPECT_EQ(box.x1, s.x1);
		EXPECT_EQ(box.x2, s.x1 + 39);
		EXPECT_EQ(box.y1, 41);
		EXPECT_EQ(box.y2, 81);
		EXPECT_EQ(box.tag, s.tag);
	}
	EXPECT_EQ(engine->_inventoryHoverSlot, 2);
	EXPECT_EQ(engine->_inventoryCurrentItem, 12);
}

TEST_F(InventoryFixture, TheBarPicksUpPutsBackAndLeavesBelowItsRow) {
	enterInventoryScene();
	// Item 0 sits in slot 0, item 2 in slot 1.
	std::vector<std::pair<uint32_t, Common::Event>> events;
	click(events, 30, 60, 60, false);  // take item 2
	click(events, 80, 60, 60, false);  // put it back
	click(events, 130, 10, 60, false); // take item 0
	events.push_back({180, mouse(Common::EVENT_MOUSEMOVE, 10, 200)});
	openBar(events);
	EXPECT_EQ(engine->_heldInventoryItem, 0);
	EXPECT_TRUE(engine->_inventoryBarArmed);
	EXPECT_FALSE(engine->_inventoryLoopRunning);
	engine->updateMouseCursor();
	EXPECT_EQ(engine->_cursorNumber, 12);
	EXPECT_EQ(engine->_mouseCursorItem, 0);

	// Escape gives back the item held when the bar opened.
	events.clear();
	click(events, 30, 60, 60, false); // item 2 on item 0: no combination, the bar stays
	click(events, 80, 60, 60, true);  // the right button drops it
	click(events, 130, 60, 60, false); // take item 2
	events.push_back({180, key(Common::EVENT_KEYDOWN, Common::KEYCODE_ESCAPE, 27)});
	events.push_back({190, key(Common::EVENT_KEYUP, Common::KEYCODE_ESCAPE, 27)});
	openBar(events);
	EXPECT_EQ(engine->_heldInventoryItem, 0);
	EXPECT_FALSE(engine->_inventoryBarArmed);
}

TEST_F(InventoryFixture, ACombinationStartsItsModuleScriptAndClosesTheBar) {
	enterInventoryScene(Op::unary(0x43, Op::global(11)));
	// Items 0, 1 and 2 in slots 0, 1 and 2; item 2 held on opening.
	engine->_heldInventoryItem = 2;
	std::vector<std::pair<uint32_t, Common::Event>> events;
	click(events, 30, 90, 60, false); // put item 2 back
	click(events, 80, 10, 60, false); // take item 0
	click(events, 130, 50, 60, false); // use it on item 1
	openBar(events, 90, 60);
	EXPECT_EQ(engine->_scriptPrograms[1].scripts[1].status, Brimlock::kScriptRunning);
	EXPECT_EQ(engine->_heldInventoryItem, 2);
	EXPECT_FALSE(engine->_inventoryBarArmed);
	EXPECT_FALSE(engine->_inventoryLoopRunning);
	engine->runScripts(1);
	EXPECT_EQ(var(20), 1);
}

TEST_F(InventoryFixture, ALookTextShowsAndThePointerReturnsToTheSlot) {
	enterInventoryScene();
	std::vector<std::pair<uint32_t, Common::Event>> events;
	click(events, 30, 10, 60, true);     // look at item 0
	click(events, 100, 300, 300, false); // page 2, below the bar
	click(events, 170, 300, 300, false); // the text ends
	events.push_back({260, mouse(Common::EVENT_MOUSEMOVE, 10, 300)});
	const uint32_t start = system->getMillis();
	openBar(events);
	// The pointer below the bar did not close it while the text was up, nor in the frame after.
	EXPECT_GE(system->getMillis() - start, 260u);
	EXPECT_FALSE(engine->_screenTextActive);
	EXPECT_FALSE(engine->_inventoryTextShown);
	EXPECT_TRUE(engine->_inventoryBarArmed);
	// The pointer went back to slot 0's middle before it left again.
	EXPECT_EQ(engine->_inventoryCurrentItem, 0);
}

TEST_F(InventoryFixture, TheMainInputOpensTheBarOnlyOnceArmed) {
	enterInventoryScene();
	gameFrames(2, 300, 300);
	engine->_cursorNumber = 0;
	engine->_inventoryBarArmed = false;
	engine->setInput(0, 0, 10, 50);
	engine->handleGameInput();
	EXPECT_FALSE(engine->_inventoryBarArmed);
	engine->setInput(0, 0, 10, 300);
	engine->handleGameInput();
	EXPECT_TRUE(engine->_inventoryBarArmed);
	std::vector<std::pair<uint32_t, Common::Event>> events;
	click(events, 30, 10, 60, false);
	events.push_back({80, mouse(Common::EVENT_MOUSEMOVE, 10, 300)});
	input(events);
	engine->setInput(0, 0, 10, 50);
	engine->handleGameInput();
	EXPECT_EQ(engine->_heldInventoryItem, 0);

	// While an exit's leave script runs the bar stays shut.
	engine->setLeaveSceneScript(0, 1);
	engine->_inventoryBarArmed = true;
	input({{30, mouse(Common::EVENT_MOUSEMOVE, 10, 300)}});
	const uint32_t start = system->getMillis();
	engine->setInput(0, 0, 10, 50);
	engine->handleGameInput();
	EXPECT_EQ(system->getMillis(), start);
}

TEST_F(InventoryFixture, SaveLoadSaveKeepsTheInventory) {
	enterInventoryScene();
	engine->_heldInventoryItem = 2;
	Common::MemoryWriteStreamDynamic first(Common::DisposeAfterUse::YES);
	ASSERT_EQ(engine->saveGameStream(&first).getCode(), Common::kNoError);
	const Bytes saved(first.getData(), first.getData() + first.size());
	engine->clearInventoryItems();

	Common::MemoryReadStream in(saved.data(), (uint32)saved.size());
	ASSERT_EQ(engine->loadGameStream(&in).getCode(), Common::kNoError);
	EXPECT_EQ(engine->_heldInventoryItem, 2);
	EXPECT_EQ(engine->_inventoryItemCount, 2);
	EXPECT_EQ(engine->_inventoryItems[2].name, "ITEM02");
	EXPECT_EQ(engine->getInventoryCombinationScript(0, 1), 1);
	EXPECT_NE(engine->_inventoryAnimCacheSlot, -1);
	EXPECT_TRUE(engine->isActorInUse(engine->_sceneItems[0].actorIndex));

	Common::MemoryWriteStreamDynamic second(Common::DisposeAfterUse::YES);
	ASSERT_EQ(engine->saveGameStream(&second).getCode(), Common::kNoError);
	Common::MemoryReadStream again(second.getData(), second.size());
	ASSERT_EQ(engine->loadGameStream(&again).getCode(), Common::kNoError);
	Common::MemoryWriteStreamDynamic third(Common::DisposeAfterUse::YES);
	ASSERT_EQ(engine->saveGameStream(&third).getCode(), Common::kNoError);
	EXPECT_EQ(Bytes(third.getData(), third.getData() + third.size()),
	          Bytes(second.getData(), second.getData() + second.size()));

	// An item naming a combination outside the table ends in the main menu.
	Bytes damaged(third.getData(), third.getData() + third.size());
	const std::string name = "\x06ITEM00";
	const auto at = std::search(damaged.begin(), damaged.end(), name.begin(), name.end());
	ASSERT_NE(at, damaged.end());
	at[7] = 0x7F;
	TestSupport::WarningCapture warnings;
	Common::MemoryReadStream bad(damaged.data(), (uint32)damaged.size());
	EXPECT_EQ(engine->loadGameStream(&bad).getCode(), Common::kReadingFailed);
	EXPECT_TRUE(engine->_menuActive);
	EXPECT_TRUE(warnings.saw("names a combination outside the table"));
}

TEST_F(InventoryFixture, WriteFuzzSeed) {
	if (!getenv("BRIMLOCK_SEED_DIR"))
		GTEST_SKIP() << "BRIMLOCK_SEED_DIR not set";
	// A walking main actor, zones and their actions, carried and lying items, the bar and a lip-synced face.
	enterInventoryScene();
	engine->_heldInventoryItem = 2;
	engine->actorWalkToPoint(engine->_mainActorIndex, 150, 150);
	gameFrames(3);
	loader->add("SFACE", 2, 14, buildActorAnimation());
	engine->_talkie->startLipSync("SFACE", 2, 1, engine->_mainActorIndex, 120, 140);
	engine->_talkie->_lipSyncChannelStatus.resize(2);
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	ASSERT_EQ(engine->saveGameStream(&out).getCode(), Common::kNoError);
	writeSeed({"brimlock_savegame", "inventory_scene", Bytes(out.getData(), out.getData() + out.size())});
}
