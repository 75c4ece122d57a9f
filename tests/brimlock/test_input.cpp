// The event pump: keys that stand for mouse clicks, and clicks shorter than a poll.

#include "menu_fixture.h"

#include "common/events.h"

using namespace BrimlockTest;

namespace {

void push(Common::EventType type, Common::KeyCode code = Common::KEYCODE_INVALID, uint16 ascii = 0) {
	Common::Event event(type);
	event.kbd = Common::KeyState(code, ascii);
	g_system->getEventManager()->pushEvent(event);
}

} // namespace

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
		push(Common::EVENT_KEYUP, c.key, c.ascii);
		engine->updateEvents();
	}

	// A click pressed and released within one poll is seen in that poll only.
	push(Common::EVENT_LBUTTONDOWN);
	push(Common::EVENT_LBUTTONUP);
	engine->updateEvents();
	int key = 0, buttons = 0;
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 1);
	engine->updateEvents();
	engine->getInputStatus(key, buttons);
	EXPECT_EQ(buttons, 0);
}

TEST_F(MenuFixture, DeleteInTheSaveListIsAKeyNotAClick) {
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
