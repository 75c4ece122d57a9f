// The event pump: keys that stand for mouse clicks, and clicks shorter than a poll.

#include "menu_fixture.h"

#include "common/events.h"

using namespace BrimlockTest;

namespace {

// Queues one event on the system's event manager; mouse events go out with an invalid key code.
void push(Common::EventType type, Common::KeyCode code = Common::KEYCODE_INVALID, uint16 ascii = 0) {
	Common::Event event(type);
	event.kbd = Common::KeyState(code, ascii);
	g_system->getEventManager()->pushEvent(event);
}

// Polls once and returns only the key, dropping the buttons.
int polledKey(Brimlock::BrimlockEngine *engine) {
	engine->updateEvents();
	int key = 0, buttons = 0;
	engine->getInputStatus(key, buttons);
	return key;
}

} // namespace

// Insert and keypad 0 stand for the left button (1), and Delete and keypad period for the right
// (2); a click key reports no key, and only a plain key such as 'a' does.
TEST_F(MenuFixture, ClickKeysAndShortClicksActOncePerPress) {
	const struct {
		Common::KeyCode key;
		uint16 ascii;
		int buttons;
	} cases[] = {{Common::KEYCODE_INSERT, 0, 1},   {Common::KEYCODE_KP0, '0', 1},
	             {Common::KEYCODE_DELETE, 127, 2}, {Common::KEYCODE_KP_PERIOD, '.', 2},
	             {Common::KEYCODE_a, 'a', 0}};
	for (const auto &c : cases) {
		push(Common::EVENT_KEYDOWN, c.key, c.ascii);
		engine->updateEvents();
		int key = 0, buttons = 0;
		engine->getInputStatus(key, buttons);
		EXPECT_EQ(buttons, c.buttons) << c.key;
		EXPECT_EQ(key != 0, c.buttons == 0) << c.key;
		// Held down, the key clicks no more.
		engine->updateEvents();
		engine->getInputStatus(key, buttons);
		EXPECT_EQ(buttons, 0) << c.key;
		// Releasing and polling leaves no key held for the next case.
		push(Common::EVENT_KEYUP, c.key, c.ascii);
		engine->updateEvents();
	}

	// A click pressed and released within one poll is seen in that poll only.
	push(Common::EVENT_LBUTTONDOWN);
	push(Common::EVENT_LBUTTONUP);
	// Down and up are both queued before this poll, yet the poll still reports the click, and the
	// next poll sees nothing.
	engine->updateEvents();
	int key = 0, buttons = 0;
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 1);
	engine->updateEvents();
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 0);
}

TEST_F(MenuFixture, DeleteInTheSaveListIsAKeyNotAClick) {
	// In the load-game menu, Delete comes through as key 127 with no button.
	engine->_menuActive = true;
	engine->_menuIndex = Brimlock::kMenuLoadGame;
	push(Common::EVENT_KEYDOWN, Common::KEYCODE_DELETE, 127);
	engine->updateEvents();
	int key = 0, buttons = 0;
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 0);
	EXPECT_EQ(key, 127);
	push(Common::EVENT_KEYUP, Common::KEYCODE_DELETE, 127);
	engine->updateEvents();
	// Keypad period stays a right click there.
	push(Common::EVENT_KEYDOWN, Common::KEYCODE_KP_PERIOD, '.');
	engine->updateEvents();
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 2);
}

TEST_F(MenuFixture, AHeldKeyIsReportedEveryFrameUntilAHandlerWaitsForItsRelease) {
	// A held key is reported on every poll until wait-release is set; after that, polls report 0
	// until the release, which also clears _waitReleaseKeys.
	push(Common::EVENT_KEYDOWN, Common::KEYCODE_RIGHT);
	for (int frame = 0; frame < 3; frame++)
		EXPECT_EQ(polledKey(engine), (int)Common::KEYCODE_RIGHT) << frame;
	engine->inpKeybSetWaitRelease(true);
	EXPECT_EQ(polledKey(engine), 0);
	EXPECT_EQ(polledKey(engine), 0);
	push(Common::EVENT_KEYUP, Common::KEYCODE_RIGHT);
	EXPECT_EQ(polledKey(engine), 0);
	EXPECT_FALSE(engine->_waitReleaseKeys) << "the release ends the wait";
	push(Common::EVENT_KEYDOWN, Common::KEYCODE_a, 'a');
	EXPECT_EQ(polledKey(engine), 'a');

	// A key that goes down and up within one poll is seen by exactly that frame.
	push(Common::EVENT_KEYUP, Common::KEYCODE_a, 'a');
	engine->updateEvents();
	// Down and up of 'b' within one poll show 'b' to that poll only.
	push(Common::EVENT_KEYDOWN, Common::KEYCODE_b, 'b');
	push(Common::EVENT_KEYUP, Common::KEYCODE_b, 'b');
	EXPECT_EQ(polledKey(engine), 'b');
	EXPECT_EQ(polledKey(engine), 0);

	// A held button is reported every frame too, until a handler waits for its release.
	push(Common::EVENT_LBUTTONDOWN);
	for (int frame = 0; frame < 2; frame++) {
		engine->updateEvents();
		int key = 0, buttons = 0;
		engine->getInputStatus(key, buttons);
		EXPECT_EQ(buttons, 1) << frame;
	}
	// Wait-release on the mouse hides the left button that is still held.
	engine->inpMouseSetWaitRelease(true);
	engine->updateEvents();
	int key = 0, buttons = 0;
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 0);
}

TEST_F(MenuFixture, WaitingForInputTakesButtonsAndTheClickKeysButNotDuringAFade) {
	const struct {
		Common::EventType type;
		Common::KeyCode key;
		uint16 ascii;
		bool fading;
		bool expected;
	} cases[] = {
	    {Common::EVENT_LBUTTONDOWN, Common::KEYCODE_INVALID, 0, false, true},
	    {Common::EVENT_RBUTTONDOWN, Common::KEYCODE_INVALID, 0, false, true},
	    {Common::EVENT_KEYDOWN, Common::KEYCODE_INSERT, 0, false, true},
	    {Common::EVENT_KEYDOWN, Common::KEYCODE_KP0, '0', false, true},
	    {Common::EVENT_KEYDOWN, Common::KEYCODE_DELETE, 127, false, true},
	    {Common::EVENT_KEYDOWN, Common::KEYCODE_KP_PERIOD, '.', false, true},
	    {Common::EVENT_KEYDOWN, Common::KEYCODE_a, 'a', false, false},
	    {Common::EVENT_KEYDOWN, Common::KEYCODE_INSERT, 0, true, false},
	    {Common::EVENT_LBUTTONDOWN, Common::KEYCODE_INVALID, 0, true, false},
	};
	// With the menu off, Delete counts as a right click, as in the first test.
	engine->_menuActive = false;
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.type << " " << c.key << " fading " << c.fading);
		// A case's fading flag sets palette task 3 active; while it is active, not even a button
		// or click key satisfies waitForInput.
		engine->_paletteTasks[3].active = c.fading;
		push(c.type, c.key, c.ascii);
		engine->updateEvents();
		EXPECT_EQ(engine->waitForInput(), c.expected);
		engine->updateEvents();
		// Unlike the button status, waitForInput stays true while the press is held.
		EXPECT_EQ(engine->waitForInput(), c.expected) << "still held";
		// The release matches the press: key up for a key, or the same button up for a click.
		push(c.type == Common::EVENT_KEYDOWN ? Common::EVENT_KEYUP
		     : c.type == Common::EVENT_LBUTTONDOWN ? Common::EVENT_LBUTTONUP
		                                          : Common::EVENT_RBUTTONUP,
		     c.key, c.ascii);
		engine->updateEvents();
		// The fade is cleared before the last check, so a false result there comes from the
		// release alone.
		engine->_paletteTasks[3].active = false;
		EXPECT_FALSE(engine->waitForInput()) << "released";
	}
}
