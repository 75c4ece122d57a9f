/*
 * Tests DashwickUI, the layer that handles the inventory panel, cursor, buttons and text bands
 * over a room, on a headless backend. The fixture makes a headless system the global g_system,
 * writes a catalogue and hero files into a temporary game folder and loads the strings. make()
 * then builds a DashwickInventory for a game type and chapter, and a DashwickUI bound to it. Each
 * test feeds frame() a time, a mouse point and a SceneReport that is passed on to update(). It
 * then reads click actions, verb and cursor state, timers, or the pixels drawn into a 1024 x 768
 * RGB565 screen. The static layout helpers are tested on their own, and the last test runs a scene
 * through the engine fixture.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "graphics/cursorman.h"

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_engine_fixture.h"
#include "dashwick_fixtures.h"
#include "dashwick_interface_fixture.h"
#include "support/warning_capture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

namespace Fx = DashwickInterfaceFixture;

/** What the scene reports to the interface in a frame. */
struct SceneReport {
	// The defaults describe a free scene with the mouse over no hotspot and verb controls on, so a
	// test sets only the fields its case needs.
	uint8 hotspot = 0;
	bool busy = false;
	bool speaking = false;
	bool presentation = false;
	uint speechFrame = 0;
	bool verbControls = true;
	uint8 actionCursor = 0;
	bool preferLook = false;
	bool walk = false;
	DashwickVerb alternate = kDashwickVerbLook;
};

class DashwickUITest : public ::testing::Test {
protected:
	// The previous g_system is kept and restored in the destructor, so the headless system serves
	// only this test.
	DashwickUITest() : _previous(g_system), _system(new HeadlessSystem()) {
		_system->initBackend();
		g_system = _system;
		CursorMan.popAllCursors(); // an earlier test may have left its cursors behind
		folder.write("velmora.dat", DashwickFixtures::catalogueDat({{"item.3.23", "Plan"}, {"item.2.5", "Tube"}}));
		DashwickFixtures::writeHero(folder);
		strings.load();
	}
	~DashwickUITest() override {
		// The UI goes before the inventory because make() binds it to *inventory, and g_system is
		// put back before the headless system it points to is deleted.
		ui.reset();
		inventory.reset();
		CursorMan.popAllCursors();
		g_system = _previous;
		delete _system;
	}

	DashwickUI &make(DashwickGameType type, uint8 chapter) {
		// The old UI is dropped before the inventory it refers to is replaced.
		ui.reset();
		inventory = std::make_unique<DashwickInventory>(strings, type);
		inventory->startChapter(chapter);
		ui = std::make_unique<DashwickUI>(_system->getMixer(), *inventory, strings);
		EXPECT_TRUE(ui->load(type, chapter));
		return *ui;
	}
	void frame(uint32 now, Common::Point mouse, const SceneReport &s = SceneReport()) {
		ui->update(now, mouse, s.hotspot, s.busy, s.speaking, s.presentation, s.speechFrame, s.verbControls,
		           s.actionCursor, s.preferLook, s.walk, s.alternate);
	}
	/** A frame in the room view over hotspot `hotspot` with action cursor `cursor`. */
	void hover(uint32 now, uint8 hotspot, uint8 cursor = 0, DashwickVerb alternate = kDashwickVerbLook) {
		SceneReport s;
		s.hotspot = hotspot;
		s.actionCursor = cursor;
		s.alternate = alternate;
		frame(now, Common::Point(500, 300), s);
	}
	Common::Point cellCentre(uint index) const {
		// Cells are 80 pixels square, so adding 40 to the origin gives the centre, and the origin
		// depends on how many items the panel shows.
		const Common::Point o = DashwickUI::cellOrigin(index, inventory->items().size());
		return Common::Point((int16)(o.x + 40), (int16)(o.y + 40));
	}

	OSystem *_previous;
	HeadlessSystem *_system;
	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	std::unique_ptr<DashwickInventory> inventory;
	std::unique_ptr<DashwickUI> ui;
	TestSupport::WarningCapture warnings; // the fixture has no sound files
};

TEST(DashwickUILayout, GridCellsByItemCount) {
	const struct {
		uint count, index;
		int left, top;
	} cases[] = {
	    {1, 0, 356, 344},  {4, 3, 500, 344},  {5, 0, 212, 296},  {5, 4, 212, 392},  {8, 7, 500, 392},
	    {9, 0, 164, 296},  {15, 14, 548, 440}, {16, 0, 116, 248}, {24, 23, 596, 488}, {25, 0, 68, 200},
	    {32, 31, 356, 536},
	};
	// The table fits cells on a 96-pixel pitch centred on (356, 344), with up to 4 columns, then
	// 5, 6 and 7 from 9, 16 and 25 items; each extra row moves the top up 48. For 15 items, 5
	// columns and 3 rows put cell 14 at 164 + 4 * 96 = 548 and 248 + 2 * 96 = 440.
	for (const auto &c : cases) {
		const Common::Point o = DashwickUI::cellOrigin(c.index, c.count);
		EXPECT_EQ(o.x, c.left) << c.count << " items, cell " << c.index;
		EXPECT_EQ(o.y, c.top) << c.count << " items, cell " << c.index;
	}
}

TEST(DashwickUILayout, BevelStepsStayInsideEveryField) {
	const struct {
		uint16 pixel;
		int steps;
		uint16 expected;
	} cases[] = {
	    {0x39E7, -1, 0x31C6}, {0x39E7, 1, 0x4208}, {0x39E7, -2, 0x29A5}, {0x39E7, 2, 0x4A29},
	    {0x0000, -2, 0x0000}, {0x0821, -2, 0x0000}, {0x0020, -1, 0x0020}, {0xFFFF, 1, 0xFFFF},
	    {0x03E0, 1, 0x03E0}, // green 31: no brighter, though the 6-bit field has room
	    {0xF000, 2, 0xF821}, {0x73AE, 2, 0x83F0},
	};
	// Pixels are RGB565 and the steps move each colour field: 0x39E7 holds red 7, green 15, blue
	// 7, and one step up gives 8, 16, 8, or 0x4208, while 0x0821 taken two steps down ends at
	// black.
	for (const auto &c : cases)
		EXPECT_EQ(DashwickUI::bevel(c.pixel, c.steps), c.expected) << std::hex << c.pixel << " by " << c.steps;
}

TEST_F(DashwickUITest, LoadRefusesMissingImagesAndChaptersOutsideTheGame) {
	DashwickUI &u = make(kDashwickFullGame, 2);
	// The full game accepts chapters 1 to 6 only, and loading leaves a single cursor pushed on
	// CursorMan.
	EXPECT_FALSE(u.loadChapter(0));
	EXPECT_FALSE(u.loadChapter(7));
	EXPECT_TRUE(u.loadChapter(6));
	EXPECT_EQ(CursorMan.cursorCount(), 1u);
	make(kDashwickMuseumDemo, 2);
	EXPECT_FALSE(ui->loadChapter(2)); // the room demo has no chapter images
	// With inv_obt.fnd gone from the folder, a fresh UI cannot load even the demo.
	folder.remove("inv_obt.fnd");
	DashwickInventory inv(strings, kDashwickMuseumDemo);
	DashwickUI broken(_system->getMixer(), inv, strings);
	EXPECT_FALSE(broken.load(kDashwickMuseumDemo, 2));
}

TEST_F(DashwickUITest, HoverChoosesTheCursorModeAndShape) {
	const struct {
		const char *what;
		SceneReport scene;
		DashwickVerb mode;
		uint8 variant;
	} cases[] = {
	    {"floor", {}, kDashwickVerbNone, 0},
	    {"look", {.hotspot = 3}, kDashwickVerbLook, 1},
	    {"use", {.hotspot = 3, .actionCursor = 2}, kDashwickVerbUse, 2},
	    {"use with its own shape", {.hotspot = 3, .actionCursor = 3}, kDashwickVerbUse, 3},
	    {"prefer look", {.hotspot = 3, .actionCursor = 2, .preferLook = true}, kDashwickVerbLook, 1},
	    {"special action", {.hotspot = 3, .actionCursor = 6}, kDashwickVerbWalk, 6},
	    {"walk hotspot", {.hotspot = 3, .actionCursor = 2, .walk = true}, kDashwickVerbNone, 0},
	    {"no verb controls", {.hotspot = 3, .verbControls = false, .actionCursor = 2}, kDashwickVerbNone, 0},
	};
	make(kDashwickFullGame, 2);
	for (const auto &c : cases) {
		// The neutral hover at (10, 10) comes first so that each case starts from no verb and no
		// shape.
		frame(0, Common::Point(10, 10)); // a neutral hover first
		frame(100, Common::Point(500, 300), c.scene);
		EXPECT_EQ(ui->currentVerb(), c.mode) << c.what;
		EXPECT_EQ(ui->cursorVariant(), c.variant) << c.what;
		EXPECT_EQ(ui->hover(), c.scene.hotspot) << c.what;
	}
	// Busy: the hover is kept until the scene is free again.
	hover(200, 3, 2);
	hover(300, 5, 0);
	// While the scene is busy the reported hotspot 7 is ignored: the hover stays at 5 and the
	// pointer is disabled until a free frame.
	SceneReport busy;
	busy.busy = true;
	busy.hotspot = 7;
	frame(400, Common::Point(500, 300), busy);
	EXPECT_EQ(ui->hover(), 5);
	EXPECT_FALSE(ui->pointerEnabled());
	hover(500, 7);
	EXPECT_EQ(ui->hover(), 7);
}

TEST_F(DashwickUITest, ClicksByState) {
	make(kDashwickFullGame, 2);
	const Common::Point options(650, 30), bag(350, 30), view(500, 300);
	SceneReport speaking;
	speaking.speaking = true;
	// Over the options button a click skips speech while the hero speaks, and opens the menu
	// otherwise.
	frame(0, options, speaking);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kSkipSpeech);
	frame(10, options);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kOpenMenu);
	// The bag toggles the panel itself and returns no action, so a second click with the mouse
	// still on the bag closes it.
	frame(20, bag);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	EXPECT_TRUE(ui->inventoryOpen());
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	EXPECT_FALSE(ui->inventoryOpen());

	// Busy with dialogue choices: the menu button works, the bag does not, rows answer with their index.
	ui->setDialogueChoices({Common::U32String("one"), Common::U32String("two")});
	SceneReport busy;
	busy.busy = true;
	frame(30, options, busy);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kOpenMenu);
	frame(40, bag, busy);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	EXPECT_FALSE(ui->inventoryOpen());
	frame(50, view, busy);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	// Rows answer with their index, a right click on a row does nothing, and once the choices are
	// cleared the busy view still gives no action.
	const Common::Rect second = ui->choiceRows()[1];
	frame(60, Common::Point(second.left + 5, second.top + 5), busy);
	const DashwickUIAction choice = ui->click(false);
	EXPECT_EQ(choice.kind, DashwickUIAction::kDialogueChoice);
	EXPECT_EQ(choice.target, 1);
	EXPECT_EQ(ui->click(true).kind, DashwickUIAction::kNone);
	ui->setDialogueChoices({});
	frame(70, view, busy);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);

	// A held item applies to a hotspot with the use verb and is let go; on the floor it stays held.
	inventory->select(2);
	hover(80, 0);
	DashwickUIAction floor = ui->click(false);
	EXPECT_EQ(floor.kind, DashwickUIAction::kRoomClick);
	EXPECT_EQ(floor.verb, kDashwickVerbUse);
	EXPECT_EQ(floor.heldItem, 2);
	EXPECT_EQ(inventory->heldItem(), 2);
	hover(90, 4);
	const DashwickUIAction applied = ui->click(false);
	EXPECT_EQ(applied.kind, DashwickUIAction::kRoomClick);
	EXPECT_EQ(applied.verb, kDashwickVerbUse);
	EXPECT_EQ(applied.heldItem, 2);
	EXPECT_EQ(applied.target, 4);
	EXPECT_EQ(applied.point, view);
	EXPECT_EQ(inventory->heldItem(), 0);
	hover(100, 4);
	const DashwickUIAction look = ui->click(false);
	EXPECT_EQ(look.verb, kDashwickVerbLook);
	EXPECT_EQ(look.heldItem, 0);
}

TEST_F(DashwickUITest, RightClicksToggleTheVerbAndDropTheItem) {
	make(kDashwickFullGame, 2);
	// Cursor 3 over hotspot 3 gives the use verb with its own shape 3, and each right click swaps
	// look and use without returning an action.
	hover(0, 3, 3);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbUse);
	EXPECT_EQ(ui->cursorVariant(), 3);
	const struct {
		DashwickVerb mode;
		uint8 variant;
	} lookUse[] = {{kDashwickVerbLook, 1}, {kDashwickVerbUse, 3}, {kDashwickVerbLook, 1}};
	for (const auto &step : lookUse) {
		EXPECT_EQ(ui->click(true).kind, DashwickUIAction::kNone);
		EXPECT_EQ(ui->currentVerb(), step.mode);
		EXPECT_EQ(ui->cursorVariant(), step.variant);
	}
	// A special action swaps with the alternate verb, or keeps its shape when that verb is the special one.
	hover(100, 4, 5, kDashwickVerbUse);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbWalk);
	ui->click(true);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbUse);
	EXPECT_EQ(ui->cursorVariant(), 2);
	ui->click(true);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbWalk);
	EXPECT_EQ(ui->cursorVariant(), 5);
	hover(200, 6, 5, kDashwickVerbNone);
	ui->click(true);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbWalk); // no alternate verb: nothing changes

	// A right click with an item held drops the item and leaves the use verb in place.
	inventory->select(1);
	hover(300, 3, 2);
	ui->click(true);
	EXPECT_EQ(inventory->heldItem(), 0);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbUse);
}

TEST_F(DashwickUITest, PanelClicksExamineUseCombineAndHold) {
	make(kDashwickFullGame, 3);
	// The fixture catalogue names item 23 Plan in chapter 3, and items 5, 23 and 9 fill cells 0, 1
	// and 2 in that order.
	for (uint8 item : {5, 23, 9})
		inventory->add(item, false);
	ui->toggleInventory();
	frame(0, cellCentre(1));
	EXPECT_EQ(ui->hover(), 23);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbLook); // the plan is looked at first
	DashwickUIAction a = ui->click(false);
	EXPECT_EQ(a.kind, DashwickUIAction::kExamineItem);
	EXPECT_EQ(a.target, 23);
	ui->click(true);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbUse);
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kUseItem);
	EXPECT_EQ(ui->inventoryCaption(), Common::U32String("interface.putPlanIntoAction"));

	// With nothing held, a left click on a cell takes that item; a click on another cell then
	// combines the two, and a click on the held item's own cell puts it back.
	frame(100, cellCentre(0));
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	EXPECT_EQ(inventory->heldItem(), 5);
	EXPECT_EQ(ui->inventoryCaption(), Common::U32String("interface.putAway") + inventory->name(5));
	frame(200, cellCentre(2));
	a = ui->click(false);
	EXPECT_EQ(a.kind, DashwickUIAction::kCombine);
	EXPECT_EQ(a.heldItem, 5);
	EXPECT_EQ(a.target, 9);
	frame(300, cellCentre(0));
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	EXPECT_EQ(inventory->heldItem(), 0);
	frame(400, Common::Point(700, 600)); // no cell
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
}

TEST_F(DashwickUITest, PickupTimeline) {
	const struct {
		DashwickGameType type;
		uint32 added;
	} cases[] = {{kDashwickFullGame, 720}, {kDashwickMuseumDemo, 900}};
	for (const auto &c : cases) {
		make(c.type, 2);
		// The pickup counts from the first frame after beginPickup, here 1000: the item joins the
		// inventory 720 ms later in the full game and 900 ms later in the demo, and the pickup
		// ends at 1140 ms in both.
		inventory->beginPickup(8, 0);
		SceneReport speaking;
		speaking.speaking = true;
		frame(1000, Common::Point(500, 300));
		EXPECT_TRUE(ui->inventoryOpen());
		EXPECT_EQ(ui->pickupItem(), 8);
		EXPECT_FALSE(ui->pointerEnabled());
		EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
		frame(1000 + c.added - 1, Common::Point(500, 300));
		EXPECT_FALSE(inventory->contains(8));
		frame(1000 + c.added, Common::Point(500, 300), speaking);
		EXPECT_TRUE(inventory->contains(8));
		frame(1000 + 1139, Common::Point(500, 300), speaking);
		EXPECT_EQ(ui->pickupItem(), 8);
		frame(1000 + 1140, Common::Point(500, 300), speaking);
		EXPECT_EQ(ui->pickupItem(), 0);
		EXPECT_FALSE(inventory->pickingUp());
		EXPECT_TRUE(ui->inventoryOpen()); // closes only once the hero is silent
		// Once the hero is silent, the panel that the pickup opened closes.
		frame(1000 + 1200, Common::Point(500, 300));
		EXPECT_FALSE(ui->inventoryOpen());
	}
	// A panel that was open stays open.
	make(kDashwickFullGame, 2);
	ui->toggleInventory();
	// The player opened the panel before the item was added with true, so by 2000 there is no
	// pickup item and the panel stays open.
	inventory->add(9, true);
	frame(0, Common::Point(500, 300));
	frame(2000, Common::Point(500, 300));
	EXPECT_EQ(ui->pickupItem(), 0);
	EXPECT_TRUE(ui->inventoryOpen());
}

TEST_F(DashwickUITest, HeldItemClosesThePanelWhenTheMouseLeavesTheView) {
	make(kDashwickFullGame, 2);
	ui->toggleInventory();
	// An item taken while the mouse is in the top band leaves the panel open until the mouse has
	// been in the view at (500, 300) and then leaves it.
	frame(0, Common::Point(500, 30));
	inventory->select(1);
	frame(10, Common::Point(500, 30));
	EXPECT_TRUE(ui->inventoryOpen()); // never in the view yet
	frame(20, Common::Point(500, 300));
	frame(30, Common::Point(500, 700));
	EXPECT_FALSE(ui->inventoryOpen());
	// Cancel drops the item first, then closes the panel, then has nothing to do.
	ui->toggleInventory();
	inventory->select(1);
	EXPECT_TRUE(ui->cancel());
	EXPECT_EQ(inventory->heldItem(), 0);
	EXPECT_TRUE(ui->inventoryOpen());
	EXPECT_TRUE(ui->cancel());
	EXPECT_FALSE(ui->inventoryOpen());
	EXPECT_FALSE(ui->cancel());
	// With a portrait frame set, cancel reports true again even though the panel is shut.
	ui->setInventoryFrame(50);
	EXPECT_TRUE(ui->cancel());
}

TEST_F(DashwickUITest, InventoryPresentationsOpenThePanelForTheirTime) {
	make(kDashwickFullGame, 2);
	SceneReport presenting;
	presenting.presentation = true;
	presenting.busy = true;
	// A presentation opens the panel for as long as the scene reports it, and cancel then reports
	// true without closing it.
	frame(0, Common::Point(500, 300), presenting);
	EXPECT_TRUE(ui->inventoryOpen());
	EXPECT_TRUE(ui->cancel()); // nothing to cancel while it runs
	EXPECT_TRUE(ui->inventoryOpen());
	frame(100, Common::Point(500, 300));
	EXPECT_FALSE(ui->inventoryOpen());
	// A panel the player opened stays open.
	ui->toggleInventory();
	frame(200, Common::Point(500, 300), presenting);
	frame(300, Common::Point(500, 300));
	EXPECT_TRUE(ui->inventoryOpen());
}

TEST_F(DashwickUITest, PortraitBlinksAndIdlesAfterThirtySeconds) {
	make(kDashwickFullGame, 2);
	ui->toggleInventory();
	bool blinked = false;
	uint32 t = 0;
	// Frames every 60 ms for 29 s must show at least one blink and no idle animation, which starts
	// only at 30 s.
	for (; t < 29000; t += 60) {
		frame(t, Common::Point(500, 300));
		blinked |= ui->blinking();
		ASSERT_FALSE(ui->idleAnimationRunning()) << t;
	}
	EXPECT_TRUE(blinked);
	frame(30000, Common::Point(500, 300));
	EXPECT_TRUE(ui->idleAnimationRunning());
	EXPECT_FALSE(ui->pointerEnabled());
	EXPECT_EQ(ui->click(false).kind, DashwickUIAction::kNone);
	// The idle runs 32 frames of 60 ms, which is 1920 ms, and blocks the pointer and clicks until
	// it ends.
	frame(30000 + 32 * 60 - 1, Common::Point(500, 300));
	EXPECT_TRUE(ui->idleAnimationRunning());
	frame(30000 + 32 * 60 + 60, Common::Point(500, 300));
	EXPECT_FALSE(ui->idleAnimationRunning());
	// Speech keeps the hero awake.
	SceneReport speaking;
	speaking.speaking = true;
	// The speaking frames from 40 s to 79 s span more than the 30 s wait, yet no idle starts.
	for (t = 40000; t < 80000; t += 1000)
		frame(t, Common::Point(500, 300), speaking);
	EXPECT_FALSE(ui->idleAnimationRunning());
}

TEST_F(DashwickUITest, SaveStateRoundTrip) {
	make(kDashwickFullGame, 2);
	hover(0, 3, 6);
	ui->toggleInventory();
	// The second hover has hotspot 3, cursor 6 and the panel open, and captureState records the
	// open panel as uiFlag 1.
	hover(10, 3, 6);
	DashwickSaveState state;
	ui->captureState(state);
	EXPECT_EQ(state.uiFlag, 1);
	const struct {
		uint8 mode;
		uint8 variant;
	} cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 0}};
	for (const auto &c : cases) {
		// restoreState sets the verb from uiVerbMode with the same current and previous shape, so
		// no morph follows; it also clears the hover and keeps the panel open, and mode 4 restores
		// with shape 0.
		state.uiVerbMode = c.mode;
		ui->restoreState(state, 5000);
		EXPECT_TRUE(ui->inventoryOpen());
		EXPECT_EQ(ui->currentVerb(), c.mode);
		EXPECT_EQ(ui->cursorVariant(), c.variant);
		EXPECT_EQ(ui->previousCursorVariant(), c.variant);
		EXPECT_EQ(ui->hover(), 0);
	}
}

TEST_F(DashwickUITest, CursorMorphsPulsesAndShowsTheHeldItem) {
	make(kDashwickFullGame, 2);
	hover(1000, 3, 2); // none -> use: previous 0, new 2
	const struct {
		uint32 at;
		int32 key;
	} steps[] = {{1000, 0}, {1020, 90}, {1080, 120}, {1100, 80}, {1120, 200}, {1180, 170}, {1200, 23}};
	// The cursor key moves through a morph from the old shape to the new one and reaches 23 at
	// 1200.
	for (const auto &s : steps) {
		hover(s.at, 3, 2);
		EXPECT_EQ(ui->cursorKey(), s.key) << s.at;
	}
	// The pulse darkens every field but the key colour by (31 - level) / 31.
	hover(1350, 3, 2); // (1350 / 50) % 20 = 7: level 6
	ASSERT_EQ(ui->cursorKey(), 26);
	const Graphics::ManagedSurface &image = ui->cursorImage();
	EXPECT_EQ(image.getPixel(0, 0), Fx::kCursorKey);
	// 3 * 25 / 31 is 75 / 31, which integer division makes 2, so grey 3 at level 6 becomes 2 in
	// each of the three fields.
	const uint level = 3 * 25 / 31; // grey 3 of cell 2
	EXPECT_EQ(image.getPixel(30, 30), (uint32)(level << 11 | level << 5 | level));
	// A held item shows its cell, highlighted over a hotspot.
	inventory->select(1);
	// A held item's cursor key is its cursor cell times 10 over the floor, and the next cell over
	// a hotspot.
	hover(2000, 0, 2);
	EXPECT_EQ(ui->cursorKey(), inventory->cursor(1) * 10);
	hover(2100, 3, 2);
	EXPECT_EQ(ui->cursorKey(), (inventory->cursor(1) + 1) * 10);
	EXPECT_EQ(image.getPixel(30, 30), Fx::cursorGrey(inventory->cursor(1) + 1));
	// A cell beyond the sheet keeps the image it had.
	inventory->select(0);
	// Cursor 200 still gives the walk verb, but its cell lies past the sheet, so the key and the
	// pixel stay as they were.
	hover(3000, 3, 200);
	const int32 before = ui->cursorKey();
	const uint32 pixel = image.getPixel(30, 30);
	hover(3300, 3, 200);
	EXPECT_EQ(ui->currentVerb(), kDashwickVerbWalk);
	EXPECT_EQ(ui->cursorKey(), before);
	EXPECT_EQ(image.getPixel(30, 30), pixel);
}

TEST_F(DashwickUITest, ButtonsSlideInNearTheTopBand) {
	make(kDashwickFullGame, 2);
	// While the mouse is in the top band the frames advance one every 20 ms and stop at 5, and the
	// button under the mouse shows 6. Once the mouse leaves they run back: 5 at 240 falls to 3 at
	// 280.
	frame(0, Common::Point(100, 30));
	const struct {
		uint32 at;
		Common::Point mouse;
		uint8 bag, options;
	} steps[] = {{20, {100, 30}, 1, 1}, {60, {100, 30}, 3, 3},  {200, {100, 30}, 5, 5},
	             {220, {350, 30}, 6, 5}, {240, {650, 30}, 5, 6}, {280, {650, 300}, 3, 3}};
	for (const auto &s : steps) {
		frame(s.at, s.mouse);
		EXPECT_EQ(ui->bagButtonFrame(), s.bag) << s.at;
		EXPECT_EQ(ui->optionsButtonFrame(), s.options) << s.at;
	}
}

TEST_F(DashwickUITest, TheRoomDemoHasItsOwnCursorsAndPatience) {
	make(kDashwickMuseumDemo, 2);
	const struct {
		uint8 hotspot, cursor;
		uint32 at;
		int32 key;
	} cursors[] = {{3, 2, 1000, 60}, {3, 3, 2000, 80}, {3, 6, 3000, 60}, {0, 0, 4000, 0}};
	// In the demo cursor 6 shares cursor 2's key, and the floor shows key 0.
	for (const auto &c : cursors) {
		hover(c.at, c.hotspot, c.cursor);
		EXPECT_EQ(ui->cursorKey(), c.key) << c.at; // no morph in the demo: the pulse at its brightest
	}
	ui->toggleInventory();
	frame(4000, Common::Point(500, 300));
	// The demo waits 60 s after the frame at 4000: no idle up to 63.9 s, an idle at 64 s, and it
	// runs 35 frames of 60 ms.
	for (uint32 t = 4000; t < 63900; t += 100) {
		frame(t, Common::Point(500, 300));
		ASSERT_FALSE(ui->idleAnimationRunning()) << t;
	}
	frame(64000, Common::Point(500, 300));
	EXPECT_TRUE(ui->idleAnimationRunning());
	frame(64000 + 2040, Common::Point(500, 300));
	EXPECT_TRUE(ui->idleAnimationRunning());
	frame(64000 + 2100, Common::Point(500, 300)); // 35 frames of 60 ms
	EXPECT_FALSE(ui->idleAnimationRunning());
}

/** A 1024 x 768 screen of `color`. */
Graphics::ManagedSurface screenOf(uint16 color) {
	Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat::createFormatRGB565());
	screen.clear(color);
	return screen;
}

TEST_F(DashwickUITest, PanelDrawing) {
	make(kDashwickFullGame, 2);
	for (uint8 item : {5, 6, 19})
		inventory->add(item, false);
	inventory->select(6);
	ui->toggleInventory();
	frame(0, Common::Point(10, 300));
	Graphics::ManagedSurface screen = screenOf(0);
	// Cells are filled with icon colours and the held cell is blank at its centre. A 4-pixel bevel
	// of the window colour surrounds each cell, one step darker above, two darker at the left, two
	// brighter at the right and one brighter below.
	ui->draw(screen, Common::U32String(), Common::U32String(), Common::U32String(), 11, true);
	const uint count = inventory->items().size();
	auto at = [&](int x, int y) { return screen.getPixel(x, y); };
	const Common::Point first = DashwickUI::cellOrigin(0, count), held = DashwickUI::cellOrigin(6, count);
	EXPECT_EQ(at(first.x, first.y), (uint32)(Fx::kIconBase + 1));
	EXPECT_EQ(at(first.x + 79, first.y + 79), (uint32)(Fx::kIconBase + 1));
	EXPECT_EQ(at(held.x + 40, held.y + 40), 0u);
	EXPECT_EQ(at(first.x + 10, first.y - 4), DashwickUI::bevel(Fx::kWindowColor, -1));
	EXPECT_EQ(at(first.x - 4, first.y + 10), DashwickUI::bevel(Fx::kWindowColor, -2));
	EXPECT_EQ(at(first.x + 83, first.y + 10), DashwickUI::bevel(Fx::kWindowColor, 2));
	EXPECT_EQ(at(first.x + 10, first.y + 83), DashwickUI::bevel(Fx::kWindowColor, 1));
	EXPECT_EQ(at(first.x + 10, first.y - 5), Fx::kWindowColor);
	EXPECT_EQ(at(1000, 100), Fx::kPanelColor);
	EXPECT_EQ(at(0, 84), (uint32)Fx::kPortraitBase); // resting portrait
	EXPECT_EQ(at(312, 0), (uint32)Fx::kResumeBase);
	EXPECT_EQ(at(612, 0), (uint32)Fx::kOptionsBase);
	EXPECT_EQ(at(976, 720), 0u); // only the demo that starts in scene 5030 has the corner

	// The chapter-2 strip ends one row short: its last icon is cut.
	inventory->remove(19);
	inventory->museumStates[8] = 1; // item 19 now shows icon 26, the strip's last
	inventory->add(19, false);
	screen = screenOf(0);
	ui->drawInventory(screen);
	const Common::Point last = DashwickUI::cellOrigin(inventory->items().size() - 1, inventory->items().size());
	EXPECT_EQ(at(last.x, last.y + 78), (uint32)(Fx::kIconBase + 26));
	EXPECT_EQ(at(last.x, last.y + 79), Fx::kWindowColor);
}

TEST_F(DashwickUITest, PortraitFrames) {
	make(kDashwickFullGame, 2);
	ui->toggleInventory();
	// Reads the portrait frame from pixel (0, 84); failing that, the idle frame plus 1000 from
	// pixel (1, 84); or -1 when neither range matches.
	auto portrait = [&] {
		Graphics::ManagedSurface screen = screenOf(0);
		ui->drawInventory(screen);
		const uint32 p = screen.getPixel(0, 84);
		const uint32 idle = screen.getPixel(1, 84);
		if (p >= Fx::kPortraitBase && p < Fx::kPortraitBase + 104u)
			return (int)(p - Fx::kPortraitBase);
		return idle >= Fx::kIdleBase && idle < Fx::kIdleBase + 32u ? 1000 + (int)(idle - Fx::kIdleBase) : -1;
	};
	SceneReport talk;
	talk.speaking = true;
	talk.speechFrame = 14;
	ui->setInventorySpeechPose(2);
	frame(100, Common::Point(10, 300), talk);
	EXPECT_EQ(portrait(), 2 * 12 + 11);
	// setInventoryFrame overrides the speech pose until kNoFrame releases it.
	ui->setInventoryFrame(90);
	EXPECT_EQ(portrait(), 90);
	ui->setInventoryFrame(DashwickUI::kNoFrame);
	inventory->beginPickup(8, 0);
	// During a pickup the first frame shows 0, and each later 60 ms step n shows 63 + n, so step
	// 17 shows 80.
	const struct {
		uint32 at;
		int frame;
	} pickup[] = {{1000, 0}, {1060, 64}, {1000 + 17 * 60, 80}, {1000 + 18 * 60, 81}};
	for (const auto &p : pickup) {
		frame(p.at, Common::Point(10, 300));
		EXPECT_EQ(portrait(), p.frame) << p.at;
	}
	frame(3000, Common::Point(10, 300));
	// 33100 is more than 30 s after the frame at 3000, so the idle starts, and five 60 ms frames
	// later it shows idle frame 5.
	frame(33100, Common::Point(10, 300));
	ASSERT_TRUE(ui->idleAnimationRunning());
	frame(33100 + 5 * 60, Common::Point(10, 300));
	EXPECT_EQ(portrait(), 1005);
}

TEST_F(DashwickUITest, BottomBandText) {
	make(kDashwickFullGame, 2);
	// Returns a mask of which of three 28-pixel text lines from y 684 hold any lit pixel, bit 0
	// for the top line, ignoring the corner from (976, 720).
	auto drawn = [&](const Common::U32String &caption, const Common::U32String &committed,
	                 const Common::U32String &subtitle, bool subtitlesOn) {
		Graphics::ManagedSurface screen = screenOf(0);
		ui->draw(screen, caption, committed, subtitle, 11, subtitlesOn);
		uint rows = 0;
		for (int line = 0; line < 3; ++line) {
			bool ink = false;
			for (int y = 684 + 28 * line; y < 712 + 28 * line && !ink; ++y)
				for (int x = 0; x < 1024 && !ink; ++x)
					ink = screen.getPixel(x, y) != 0 && !(x >= 976 && y >= 720);
			rows |= ink << line;
		}
		return rows;
	};
	const Common::U32String text("hover"), none;
	frame(0, Common::Point(500, 300));
	EXPECT_EQ(drawn(text, none, none, true), 1u);
	EXPECT_EQ(drawn(none, none, none, true), 0u);
	// Five subtitle lines fill all three text lines, mask 7, and with subtitles off the caption is
	// not drawn either.
	EXPECT_EQ(drawn(text, none, Common::U32String("a\nb\nc\nd\ne"), true), 7u); // three lines of five
	EXPECT_EQ(drawn(text, none, Common::U32String("said"), false), 0u);
	SceneReport speaking;
	speaking.speaking = true;
	// Speaking with the mouse on the options button hides the hover caption.
	frame(10, Common::Point(650, 30), speaking);
	EXPECT_EQ(drawn(text, none, none, true), 0u);
	EXPECT_EQ(drawn(text, Common::U32String("doing"), none, true), 1u); // the committed caption still shows
	ui->setInventoryOpen(true);
	frame(20, Common::Point(10, 300), speaking);
	EXPECT_EQ(drawn(text, Common::U32String("doing"), none, true), 0u); // but not over the open panel
}

TEST_F(DashwickUITest, DialogueRowsStackAboveTheBandEnd) {
	make(kDashwickFullGame, 2);
	ui->setDialogueChoices({Common::U32String("a")});
	ASSERT_EQ(ui->choiceRows().size(), 1u);
	// The single row is 36 pixels high and ends at 756; drawing clears the band from y 712 down,
	// so 711 keeps the white fill.
	EXPECT_EQ(ui->choiceRows()[0], Common::Rect(20, 720, 1004, 756));
	frame(0, Common::Point(500, 300));
	Graphics::ManagedSurface screen = screenOf(0xFFFF);
	ui->draw(screen, Common::U32String(), Common::U32String(), Common::U32String(), 11, true);
	EXPECT_EQ(screen.getPixel(500, 711), 0xFFFFu);
	EXPECT_EQ(screen.getPixel(500, 712), 0u);
	// A choice of two lines takes a row of 64 pixels.
	ui->setDialogueChoices({Common::U32String("a\nb"), Common::U32String("b")});
	ASSERT_EQ(ui->choiceRows().size(), 2u);
	// Rows stack upward: the last row keeps 720 to 756 and the two-line row above it ends at 720.
	EXPECT_EQ(ui->choiceRows()[1], Common::Rect(20, 720, 1004, 756));
	EXPECT_EQ(ui->choiceRows()[0].height(), 64);
	EXPECT_EQ(ui->choiceRows()[0].bottom, 720);
}

TEST_F(DashwickEngineTest, TheBagOpensThePanelOverTheRoom) {
	// The click on the bag at (350, 30) opens the panel, and the presented frame shows the panel
	// colour and both button images.
	ASSERT_EQ(play(4030, 30, mouseAt(350, 30, Common::EVENT_LBUTTONDOWN, 100)).getCode(), Common::kNoError);
	EXPECT_TRUE(engine->ui()->inventoryOpen());
	const Graphics::Surface &frame = system->getPresentedFrame();
	ASSERT_EQ(frame.w, 1024);
	EXPECT_EQ(*(const uint16 *)frame.getBasePtr(1000, 100), Fx::kPanelColor);
	EXPECT_EQ(*(const uint16 *)frame.getBasePtr(312, 0), Fx::kResumeBase + 6); // the mouse rests on the button
	EXPECT_EQ(*(const uint16 *)frame.getBasePtr(612, 0), Fx::kOptionsBase + 5);
}

} // namespace
} // namespace Velmora
