// Mouse control: trace regions, planned paths of pad presses, buttons, and the
// regions each game screen builds.

#include "engine_fixture.h"
#include "script_fixture.h"
#include "ui_fixture.h"

#include "backend/headless/script.h"
#include "support/warning_capture.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "input/input.h"
#include "input/mouse.h"
#include "ui/ui.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::MouseHandler;
using Glimmark::MouseTracker;
using Event = MouseHandler::ControllerEvent;

const uint16 kUp = Glimmark::kPadUp;
const uint16 kDown = Glimmark::kPadDown;
const uint16 kRight = Glimmark::kPadRight;

// One {flags, bits} entry per control: the four directions, the left button 0x40, the right button
// 0x20 with flags 2, which the tests see arrive in held, the wheel up 0x01, and the wheel down as
// {0, 0}, which queues nothing.
const MouseHandler::EventMapping kMapping = {{1, kUp}, {1, kDown}, {1, Glimmark::kPadLeft}, {1, kRight},
                                             {1, 0x40}, {2, 0x20}, {1, 0x01}, {0, 0}};

/** Regions without a handler behind their tracker: the game's cursor is always at (0, 0). */
class MouseTest : public ::testing::Test {
protected:
	/** A region of 10 x 10-pixel cells at (x, y), `cols` x `rows`, for positions from `origin`. */
	void grid(int16 x, int16 y, int cols, int rows, Common::Point origin, int16 stepX = 1, int16 stepY = 1,
	          uint8 mode = MouseHandler::kTrackMove, uint16 gap = 0) {
		// Width and height count only the gaps between cells: 3 columns with gap 5 are 3 * 15 - 5
		// = 40 pixels, with cells at 0-9, 15-24 and 30-39.
		mouse.addTraceRegion(MouseHandler::TraceRegion(x, y, (uint16)(cols * (10 + gap) - gap),
		                                               (uint16)(rows * (10 + gap) - gap), 10, 10, gap, gap, &tracker,
		                                               mode, origin.x, origin.y, stepX, stepY, &kMapping));
	}
	std::vector<Event> queued() const { return {mouse.queue().begin(), mouse.queue().end()}; }
	/** Frames of raiseNextEvent until the queue has drained; the pressed word of each frame. */
	std::vector<uint16> drain(int frames) {
		// Each raiseNextEvent call is one frame; pressed starts at zero each time, while held
		// carries over in the fixture.
		std::vector<uint16> out;
		for (int n = 0; n < frames; n++) {
			uint16 pressed = 0;
			mouse.raiseNextEvent(pressed, held);
			out.push_back(pressed);
		}
		return out;
	}
	MouseHandler mouse{640, 448, 256, 224};
	// Id 1 and no handler, so every planned path in these tests starts from cell (0, 0).
	MouseTracker tracker{nullptr, 1};
	uint16 held = 0;
};

// (35, 15) is cell (3, 1), three columns and one row away, so the single diagonal step falls in
// the middle of the rights; (5, 5) is the cursor's own cell and plans nothing.
TEST_F(MouseTest, PathsFollowTheSlopeToTheTargetCell) {
	const struct {
		Common::Point pos;
		std::vector<Event> events;
	} cases[] = {
	    {{35, 15}, {{1, kRight}, {1, kRight | kDown}, {1, kRight}}},
	    {{5, 35}, {{1, kDown}, {1, kDown}, {1, kDown}}},
	    {{15, 15}, {{1, kRight | kDown}}},
	    {{5, 5}, {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.pos.x * 1000 + c.pos.y);
		mouse.reset();
		grid(0, 0, 5, 5, {0, 0});
		mouse.followMouse(c.pos, MouseHandler::kMove);
		EXPECT_EQ(queued(), c.events);
	}
}

TEST_F(MouseTest, TheSameCellPlansOnceUntilTheMouseLeaves) {
	grid(0, 0, 5, 1, {0, 0});
	mouse.followMouse({25, 5}, MouseHandler::kMove);
	ASSERT_EQ(queued().size(), 2u);
	drain(6);
	// Still in cell (2, 0), so nothing is planned, even though the cursor, which never moves here,
	// is still at (0, 0).
	mouse.followMouse({27, 6}, MouseHandler::kMove);
	EXPECT_TRUE(queued().empty()) << "the target is the last one";
	mouse.followMouse({100, 100}, MouseHandler::kMove);
	// Leaving to (100, 100), outside the region, forgets the target, so coming back plans the two
	// rights again.
	mouse.followMouse({25, 5}, MouseHandler::kMove);
	EXPECT_EQ(queued().size(), 2u) << "re-entering plans again";
}

TEST_F(MouseTest, ButtonsGapsAndRegionsWithoutCells) {
	// Cells of 10 with gaps of 5: a pointer in a gap does nothing, not even its buttons.
	grid(0, 0, 3, 1, {0, 0}, 1, 1, MouseHandler::kTrackLeftDown, 5);
	mouse.followMouse({12, 5}, MouseHandler::kLeftDown);
	EXPECT_TRUE(queued().empty());
	// x 17 is in the second cell: the path is one right, then the left button's 0x40.
	mouse.followMouse({17, 5}, MouseHandler::kLeftDown);
	EXPECT_EQ(queued(), (std::vector<Event>{{1, kRight}, {1, 0x40}}));
	mouse.followMouse({17, 5}, MouseHandler::kLeftDown);
	EXPECT_EQ(queued().size(), 2u) << "the button is still down";
	mouse.leftButtonUp();

	mouse.clearTraceRegions();
	// One 100 x 100 cell with no tracker and zero steps plans no moves; the queue still holds the
	// two earlier events, never drained, and only the wheel up adds one.
	mouse.addTraceRegion(
	    MouseHandler::TraceRegion(0, 0, 100, 100, 100, 100, 0, 0, nullptr, 0, -1, -1, 0, 0, &kMapping));
	mouse.followMouse({50, 50}, MouseHandler::kMove);
	mouse.followMouse({50, 50}, MouseHandler::kWheelUpEvent);
	mouse.followMouse({50, 50}, MouseHandler::kWheelDownEvent);
	EXPECT_EQ(queued().size(), 3u) << "the wheel up only, besides the earlier events";
	EXPECT_EQ(queued().back(), (Event{1, 0x01}));
}

TEST_F(MouseTest, EventsComeEveryOtherFrameAndHeldButtonsAreReleased) {
	grid(0, 0, 5, 1, {0, 0}, 1, 1, MouseHandler::kTrackRightDown);
	mouse.followMouse({25, 5}, MouseHandler::kRightDown);
	// One press every other frame: rights in frames 0 and 2, and the right button's event after
	// them shows only in held.
	EXPECT_EQ(drain(6), (std::vector<uint16>{kRight, 0, kRight, 0, 0, 0}));
	EXPECT_EQ(held, 0x20) << "the right button is held";
	mouse.rightButtonUp();
	drain(2);
	EXPECT_EQ(held, 0);
}

TEST_F(MouseTest, AStuckPathIsReportedAndKeepsItsSteps) {
	// A second region of the same cursor without steps covers position 2: the path cannot pass it.
	grid(0, 0, 5, 1, {0, 0});
	grid(200, 0, 1, 1, {2, 0}, 0, 1);
	TestSupport::WarningCapture warnings;
	mouse.followMouse({45, 5}, MouseHandler::kMove);
	EXPECT_EQ(queued(), (std::vector<Event>{{1, kRight}, {1, kRight}}));
	EXPECT_TRUE(warnings.has("followMouse(): Pathfinding from (0, 0) to (4, 0)...FAILED\n  Path='R-R...ABORT'"))
	    << warnings.all();
}

class MouseRegionsTest : public StartedEngine {
protected:
	void SetUp() override {
		StartedEngine::SetUp();
		state.config.mouseControl = 1;
	}
	Glimmark::InputHandler &input() { return *engine->input(); }
	MouseHandler &mouse() { return *input().mouseHandler(); }
	// Sets the screen through the state's mod state and frame proc, with sub state 2, then
	// rebuilds the regions with the second argument true.
	void screen(int modState, int frameProc = 0) {
		state.modState = (int16)modState;
		state.modSubState = 2;
		state.frameProc = (int16)frameProc;
		input().updateMouseRegions(state, true);
	}
	std::vector<Event> queued() { return {mouse().queue().begin(), mouse().queue().end()}; }
	GameState state;
};

// The current options row comes from parameter 16 of object 32, four per row; the light-gun
// setting adds a row, giving five regions instead of four. After each case the pointer leaves and
// screen 0 is set, so the next case builds its regions afresh.
TEST_F(MouseRegionsTest, TheOptionsRowsAreOnePressApart) {
	const struct {
		int16 lightGun;
		int fromRow;
		int16 y;
		std::vector<Event> events;
	} cases[] = {
	    {0, 2, 0xAB + 4, {{1, kDown}}}, {0, 4, 0x74 + 4, {{1, kUp}}},   {1, 2, 0x90 + 4, {{1, kDown}}},
	    {1, 3, 0xAB + 4, {{1, kDown}}}, {0, 0, 0xAB + 4, {{1, kDown}, {1, kDown}, {1, kDown}}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.y * 10 + c.lightGun);
		state.config.lightGunUsage = c.lightGun;
		engine->gfx()->setAnimParameter(32, 16, 4 * c.fromRow);
		screen(1, 11);
		EXPECT_EQ(input().regionLayout(), 2);
		EXPECT_EQ(mouse().regionCount(), c.lightGun ? 5u : 4u);
		mouse().followMouse({0x70, c.y}, MouseHandler::kMove);
		EXPECT_EQ(queued(), c.events);
		mouse().followMouse({0, 0}, MouseHandler::kMove);
		screen(0);
	}
}

TEST_F(MouseRegionsTest, TheLoadMenuWithoutSavesMapsOnlyTheRightButton) {
	// With no used slots only the right button maps, to 0x10; slot mask 0x9 has bits 0 and 3 set,
	// so the slot region steps 3 rows.
	state.saveInfo.usedSlots = 0;
	screen(1, 10);
	ASSERT_EQ(mouse().regionCount(), 1u);
	mouse().followMouse({10, 10}, MouseHandler::kRightDown);
	EXPECT_EQ(queued(), (std::vector<Event>{{1, 0x10}}));

	state.saveInfo.usedSlots = 0x9;
	// Switching to screen 0 first makes the load menu build its regions again.
	screen(0);
	screen(1, 10);
	ASSERT_EQ(mouse().regionCount(), 3u);
	EXPECT_EQ(mouse().region(1)->stepY, 3) << "slots 0 and 3 used";
}

TEST_F(MouseRegionsTest, LayoutsFollowTheScreen) {
	screen(1, 9);
	EXPECT_EQ(input().regionLayout(), 0);
	screen(5);
	EXPECT_EQ(input().regionLayout(), -1) << "no verbs tab up";
	state.config.mouseControl = 0;
	screen(1, 9);
	// With mouse control off, an update with false leaves no layout and no regions.
	input().updateMouseRegions(state, false);
	EXPECT_EQ(input().regionLayout(), -1);
	EXPECT_EQ(mouse().regionCount(), 0u);
}

// Each tracker writes the game cursor of its id into the point it is given, so every case starts
// from (7, 7) to show the overwrite; ids with no cursor of their own, such as 9, give (0, 0).
TEST_F(MouseRegionsTest, TrackersReportTheGamesCursors) {
	struct Case {
		int id;
		int x, y;
	};
	engine->gfx()->setAnimParameter(17, 16, 3);
	engine->gfx()->setAnimParameter(25, 16, 30);
	engine->gfx()->setAnimParameter(32, 16, 9);
	const Case cases[] = {{0, 0, 0}, {1, 0, 3}, {2, 0, 2}, {3, 0, 0}, {4, 36, 20}, {5, 0, 0}, {6, 0, 0}, {9, 0, 0}};
	for (const Case &c : cases) {
		Common::Point p(7, 7);
		input().mouseTrackingCallback(c.id, p);
		EXPECT_EQ(p.x, c.x) << c.id;
		EXPECT_EQ(p.y, c.y) << c.id;
	}
}

// From options row 0 with the pointer on y 0x74 + 4, one move turns into pad presses spread over
// the following frames; the test counts two downs among eight frames.
TEST_F(MouseRegionsTest, AMouseMoveBecomesAPadPressInTheFrame) {
	state.config.lightGunUsage = 0;
	state.modState = 1;
	state.modSubState = 2;
	state.frameProc = 11;
	engine->gfx()->setAnimParameter(32, 16, 0);
	auto frame = [&](const std::vector<Common::Event> &events) {
		InputScript script;
		for (const Common::Event &e : events)
			script.add(system->getMillis(), e);
		system->setInputScript(script);
		input().update(state);
		system->delayMillis(17);
	};
	frame({});
	ASSERT_TRUE(input().mouseMode());
	Common::Event move(Common::EVENT_MOUSEMOVE);
	const Glimmark::GraphicsEngine *gfx = engine->gfx();
	move.mouse = Common::Point((int16)(0x70 * gfx->realScreenWidth() / gfx->screenWidth()),
	                           (int16)((0x74 + 4) * gfx->realScreenHeight() / gfx->screenHeight()));
	std::vector<uint16> pressed;
	frame({move});
	for (int n = 0; n < 8; n++) {
		pressed.push_back(state.input.pressedMapped);
		frame({});
	}
	EXPECT_EQ(std::count(pressed.begin(), pressed.end(), kDown), 2) << "two rows down";
}

// The flashlight interface on a verb screen yields layout 4: tracker 4 covers the light's field,
// tracker 5 the verb lines, and the tab's buttons have no tracker.
TEST_F(UITest, TheFlashlightLayoutAlsoCarriesTheVerbsTab) {
	Bytes text = {'A', 0xFF, 'B', 0xFF};
	fillArray(*engine->script(), Glimmark::ScriptEngine::kOffers, {0, 2});
	ui().setScriptText(text.data(), (uint32)text.size(), 0);
	ui().setVerbInterfaceMode(1);
	settle();
	state.modState = 5;
	Glimmark::InputHandler &input = *engine->input();
	input.updateMouseRegions(state, true);
	ASSERT_EQ(input.regionLayout(), 4);
	MouseHandler &mouse = *input.mouseHandler();
	ASSERT_EQ(mouse.regionCount(), 3u) << "the light's field, the verb lines and the tab's buttons";
	EXPECT_EQ(mouse.region(0)->tracker->id, 4);
	EXPECT_EQ(mouse.region(1)->tracker->id, 5);
	EXPECT_EQ(mouse.region(1)->rows, 2) << "one row a verb line";
	EXPECT_EQ(mouse.region(2)->tracker, nullptr);
	// Dragging with the left button moves the light: held presses of cancel and a direction.
	mouse.followMouse({0x0F + 2 * 30, 5 + 2 * 20}, MouseHandler::kLeftDown);
	ASSERT_FALSE(mouse.queue().empty());
	EXPECT_EQ(mouse.queue().front().flags, 3);
	EXPECT_EQ(mouse.queue().front().bits & 0x20, 0x20);
}

} // namespace
