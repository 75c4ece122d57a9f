/*
 * Tests for DashwickPresentation. handlePresentationEvent() collects clicks and actions as marks.
 * processPresentationInput(now) then turns the marks into at most one call per frame: either
 * skipPresentation, which skips everything, or skipPresentationSpeech, which skips only the
 * current line. MouseState hides the cursor on request and gives back the visibility it first
 * found. dimDashwickViewport darkens only the rows between the top and bottom bars.
 */
#include <gtest/gtest.h>

#include "common/events.h"
#include "graphics/cursorman.h"
#include "graphics/managed_surface.h"
#include "graphics/pixelformat.h"

#include "dashwick/types.h"
#include "dashwick/ui/presentation.h"

#include <string>

namespace Velmora {
namespace {

/** Records the skips it is given as "P@now" and "S@now". */
class Recorder : public DashwickPresentation {
public:
	// _clickSkips is returned by clickSkipsPresentation(). It decides whether a plain click
	// becomes a whole skip or only a line skip.
	explicit Recorder(bool clickSkips) : _clickSkips(clickSkips) {}
	// The time is logged with each skip, so the tests can see which processPresentationInput call
	// produced it.
	void skipPresentation(uint32 now) override { log += "P@" + std::to_string(now) + " "; }
	void skipPresentationSpeech(uint32 now) override { log += "S@" + std::to_string(now) + " "; }
	bool clickSkipsPresentation() const override { return _clickSkips; }
	std::string log;

private:
	bool _clickSkips;
};

// A mouse event with no position. Only its type matters here.
Common::Event click(Common::EventType type = Common::EVENT_LBUTTONDOWN) {
	Common::Event e;
	e.type = type;
	return e;
}

// An engine action start event carrying the DashwickAction as its customType.
Common::Event action(DashwickAction id) {
	Common::Event e;
	e.type = Common::EVENT_CUSTOM_ENGINE_ACTION_START;
	e.customType = id;
	return e;
}

TEST(DashwickPresentation, EventsBecomeOneSkipPerFrame) {
	// Cancel always skips the whole presentation, skip-line always skips the line, and a click
	// does whichever clickSkips selects. A whole skip outranks a line skip in the same frame, and
	// the game menu clears every earlier mark.
	struct Case {
		const char *what;
		bool clickSkips;
		std::vector<Common::Event> events;
		std::string log;
	} cases[] = {
	    {"click on a presentation skips the line", false, {click()}, "S@7 "},
	    {"right click the same", false, {click(Common::EVENT_RBUTTONDOWN)}, "S@7 "},
	    {"click on the ending skips it", true, {click()}, "P@7 "},
	    {"cancel action skips", false, {action(kDashwickActionCancel)}, "P@7 "},
	    {"skip-line action", true, {action(kDashwickActionSkipLine)}, "S@7 "},
	    {"both in one frame: one whole skip", false, {click(), action(kDashwickActionCancel)}, "P@7 "},
	    {"the menu drops earlier marks", false, {click(), action(kDashwickActionCancel), action(kDashwickActionGameMenu)}, ""},
	    {"other actions do nothing", false, {action(kDashwickActionInventory), click(Common::EVENT_MOUSEMOVE)}, ""},
	};
	// A fresh Recorder per case, so no marks carry over between cases.
	for (const Case &c : cases) {
		Recorder r(c.clickSkips);
		for (const Common::Event &e : c.events)
			EXPECT_EQ(r.handlePresentationEvent(e), e.type == Common::EVENT_CUSTOM_ENGINE_ACTION_START &&
			                                            e.customType == kDashwickActionGameMenu)
			    << c.what;
		// The second call at 8 must log nothing, which shows the marks were cleared after the
		// frame at 7.
		r.processPresentationInput(7);
		r.processPresentationInput(8); // marks live one frame
		EXPECT_EQ(r.log, c.log) << c.what;
	}
}

TEST(DashwickPresentation, BaseIgnoresLineSkipsAndClicksSkipLines) {
	// Bare overrides only the whole skip. A click with the base clickSkipsPresentation (false)
	// asks for a line skip, which the base class leaves alone, so skipped stays false.
	struct Bare : DashwickPresentation {
		void skipPresentation(uint32) override { skipped = true; }
		bool skipped = false;
	} bare;
	EXPECT_FALSE(bare.clickSkipsPresentation());
	bare.handlePresentationEvent(click());
	bare.processPresentationInput(1);
	EXPECT_FALSE(bare.skipped);
}

TEST(DashwickPresentation, MouseStateGivesBackTheVisibilityFoundFirst) {
	CursorMan.showMouse(true);
	{
		// update(true) hides the cursor and update(false) gives back what was found. A show made
		// by someone else in between is hidden again, and update(false) while nothing is hidden
		// leaves a hidden cursor hidden.
		DashwickPresentation::MouseState mouse;
		mouse.update(false);
		EXPECT_TRUE(CursorMan.isVisible());
		mouse.update(true);
		EXPECT_FALSE(CursorMan.isVisible());
		CursorMan.showMouse(true); // a room shows it in between
		mouse.update(true);
		EXPECT_FALSE(CursorMan.isVisible());
		mouse.update(false);
		EXPECT_TRUE(CursorMan.isVisible());
		CursorMan.showMouse(false);
		mouse.update(false);
		EXPECT_FALSE(CursorMan.isVisible());
		CursorMan.showMouse(true);
		mouse.update(true);
	}
	EXPECT_TRUE(CursorMan.isVisible()); // restored on destruction
	// The test leaves the cursor hidden once it is done.
	CursorMan.showMouse(false);
}

TEST(DashwickPresentation, DimmingScalesOnlyTheViewport) {
	// Dimming scales each RGB565 channel by level / max, rounding down, and levels above max count
	// as max. For example, 1/3 gives 31 → 10 and 63 → 21.
	struct Case {
		uint32 level, max;
		uint16 viewport;
	} cases[] = {
	    {255, 255, 0xFFFF}, {300, 255, 0xFFFF}, {0, 255, 0x0000},
	    {500, 1000, (uint16)(15 << 11 | 31 << 5 | 15)}, {1, 3, (uint16)(10 << 11 | 21 << 5 | 10)},
	};
	for (const Case &c : cases) {
		// 768 rows: the viewport is rows 84 to 683, with bars above and below it.
		Graphics::ManagedSurface screen(8, 768, Graphics::PixelFormat::createFormatRGB565());
		screen.fillRect(Common::Rect(0, 0, 8, 768), 0xFFFF);
		dimDashwickViewport(screen, c.level, c.max);
		// Rows on both sides of each viewport edge. The bar rows must stay white.
		for (int y : {0, 83, 684, 767})
			EXPECT_EQ(*(const uint16 *)screen.getBasePtr(3, y), 0xFFFF) << c.level << " row " << y;
		for (int y : {84, 400, 683})
			EXPECT_EQ(*(const uint16 *)screen.getBasePtr(7, y), c.viewport) << c.level << "/" << c.max << " row " << y;
	}
}

} // namespace
} // namespace Velmora
