/*
 * Drives Common::EventManager through a QueuedEventSource and through pushEvent(), and checks what
 * pollEvent() hands out: quit flags, swallowed hot keys, hook calls, pointer and modifier
 * tracking, keymapper translation, the order of pushed, source and keymapper events, and pushes
 * from other threads. Each fixture test registers one source in SetUp and unregisters it in
 * TearDown. bind() adds game keymaps through the manager's keymapper. CountingHooks counts hook
 * calls and can poll from inside a hook, which lets tests show that hooks are not re-entered.
 */
#include <gtest/gtest.h>

#include "common/events.h"
#include "common/keymap.h"
#include "common/keymapper.h"

#include <thread>
#include <vector>

namespace {

using namespace Common;

// repeat marks an auto-repeat event, so tests can check that the repeats of a swallowed key are
// swallowed too.
Event key(EventType type, KeyCode code, uint8 flags = 0, uint16 ascii = 0, bool repeat = false) {
	Event event(type);
	event.kbd = KeyState(code, ascii, flags);
	event.kbdRepeat = repeat;
	return event;
}

Event at(EventType type, int16 x, int16 y) {
	Event event(type);
	event.mouse = Point(x, y);
	return event;
}

// A hook object whose public counters the tests read directly, including through the member
// pointers in HotKeyCase.
class CountingHooks : public EventHooks {
public:
	explicit CountingHooks(EventManager &manager) : _manager(manager) {}

	// Polling from inside the hook imitates a nested menu loop. The menu test checks what this
	// inner loop receives, and that a Ctrl+F5 seen here does not call openMainMenu again.
	void openMainMenu() override {
		++mainMenu;
		// A menu runs its own event loop inside the game's pollEvent().
		Event event;
		while (_manager.pollEvent(event))
			seenInsideMenu.push_back(event.type);
	}
	void openDebugger() override { ++debugger; }
	void toggleFullscreen() override { ++fullscreen; }
	// When pollInsidePeriodic is set, the nested pollEvent() checks that periodicCheck is not
	// called again while it is still running.
	void periodicCheck() override {
		++periodic;
		if (pollInsidePeriodic) {
			Event event;
			_manager.pollEvent(event);
		}
	}

	int mainMenu = 0, debugger = 0, fullscreen = 0, periodic = 0;
	bool pollInsidePeriodic = false;
	std::vector<EventType> seenInsideMenu;

private:
	EventManager &_manager;
};

class EventManagerTest : public testing::Test {
protected:
	// autoFree is false, so the fixture keeps owning source, and TearDown unregisters it before
	// the members are destroyed.
	void SetUp() override { manager.registerSource(&source, false); }
	void TearDown() override { manager.unregisterSource(&source); }

	/** Everything pollEvent() delivers now. */
	std::vector<Event> drain() {
		std::vector<Event> events;
		Event event;
		// Stops at the first pollEvent() that returns false, so anything queued afterwards is left
		// for the next drain.
		while (manager.pollEvent(event))
			events.push_back(event);
		return events;
	}

	/** A game keymap with one custom action bound to `input`. */
	void bind(const char *input, CustomEventType id, bool repeats = false) {
		// Each call makes a keymap named after id, so several bindings in one test do not collide.
		// The keymap and action are passed on through addGameKeymap and are not deleted here.
		Keymap *keymap = new Keymap(kKeymapTypeGame, String::format("map%u", id), "Test");
		Action *action = new Action("ACT", "Act");
		action->setCustomEngineActionEvent(id);
		action->addDefaultInputMapping(input);
		if (repeats)
			action->allowKbdRepeats();
		keymap->addAction(action);
		manager.getKeymapper()->addGameKeymap(keymap);
	}

	EventManager manager;
	QueuedEventSource source;
};

// The flags change only when pollEvent() delivers the event, not when it is queued.
// EVENT_RETURN_TO_LAUNCHER sets both flags, and each flag has its own reset.
TEST_F(EventManagerTest, QuitRequestsSetTheFlagsWhenDelivered) {
	source.push(Event(EVENT_QUIT));
	EXPECT_FALSE(manager.shouldQuit()) << "queued is not delivered";
	ASSERT_EQ(drain().size(), 1u);
	EXPECT_TRUE(manager.shouldQuit());
	EXPECT_FALSE(manager.shouldReturnToLauncher());

	manager.resetQuit();
	manager.pushEvent(Event(EVENT_RETURN_TO_LAUNCHER));
	ASSERT_EQ(drain().size(), 1u);
	EXPECT_TRUE(manager.shouldQuit());
	EXPECT_TRUE(manager.shouldReturnToLauncher());

	manager.resetQuit();
	manager.resetReturnToLauncher();
	EXPECT_FALSE(manager.shouldQuit());
	EXPECT_FALSE(manager.shouldReturnToLauncher());
}

// Ctrl+Q down becomes one EVENT_QUIT, and its repeat and key-up are swallowed. Four inputs leave
// two events: the quit and the plain q.
TEST_F(EventManagerTest, CtrlQIsSwallowedAndDeliversQuit) {
	source.push(key(EVENT_KEYDOWN, KEYCODE_q, KBD_CTRL, 'q'));
	source.push(key(EVENT_KEYDOWN, KEYCODE_q, KBD_CTRL, 'q', true));
	source.push(key(EVENT_KEYUP, KEYCODE_q, KBD_CTRL, 'q'));
	source.push(key(EVENT_KEYDOWN, KEYCODE_q, 0, 'q'));
	std::vector<Event> events = drain();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].type, EVENT_QUIT);
	EXPECT_EQ(events[1].type, EVENT_KEYDOWN) << "plain q is an ordinary key";
	EXPECT_TRUE(manager.shouldQuit());
}

struct HotKeyCase {
	KeyCode code;
	uint8 flags;
	// A pointer to a CountingHooks member, so one loop can check a different hook in each case.
	int CountingHooks::*counter;
};

TEST_F(EventManagerTest, HotKeysCallTheirHookOnceAndAreSwallowed) {
	const HotKeyCase cases[] = {
		{KEYCODE_F5, KBD_CTRL, &CountingHooks::mainMenu},
		{KEYCODE_d, KBD_CTRL | KBD_ALT, &CountingHooks::debugger},
		{KEYCODE_RETURN, KBD_ALT, &CountingHooks::fullscreen},
		{KEYCODE_KP_ENTER, KBD_ALT | KBD_NUM, &CountingHooks::fullscreen},
	};
	for (const HotKeyCase &c : cases) {
		// A fresh hooks object per case keeps counts from earlier cases out. removeHooks runs
		// before the object is destroyed at the end of the iteration.
		CountingHooks hooks(manager);
		manager.setHooks(&hooks);
		source.push(key(EVENT_KEYDOWN, c.code, c.flags));
		source.push(key(EVENT_KEYDOWN, c.code, c.flags, 0, true));
		source.push(key(EVENT_KEYUP, c.code, c.flags));
		EXPECT_TRUE(drain().empty()) << c.code;
		EXPECT_EQ(hooks.*c.counter, 1) << c.code;
		// The sum proves that the key triggered only its own hook, once, and that the repeat and
		// key-up added nothing.
		EXPECT_EQ(hooks.mainMenu + hooks.debugger + hooks.fullscreen, 1) << c.code;
		manager.removeHooks(&hooks);
	}

	// Without its exact modifiers the key is ordinary input.
	source.push(key(EVENT_KEYDOWN, KEYCODE_F5, KBD_CTRL | KBD_SHIFT));
	source.push(key(EVENT_KEYDOWN, KEYCODE_d, KBD_CTRL));
	EXPECT_EQ(drain().size(), 2u);
}

TEST_F(EventManagerTest, MainMenuHookIsNotReenteredFromItsOwnLoop) {
	CountingHooks hooks(manager);
	manager.addHooks(&hooks);
	source.push(key(EVENT_KEYDOWN, KEYCODE_F5, KBD_CTRL));
	// Seen by the menu's own loop: a second Ctrl+F5 and an ordinary key.
	source.push(key(EVENT_KEYUP, KEYCODE_F5, KBD_CTRL));
	source.push(key(EVENT_KEYDOWN, KEYCODE_F5, KBD_CTRL));
	source.push(key(EVENT_KEYDOWN, KEYCODE_x, 0, 'x'));

	// The outer drain gets nothing. The first Ctrl+F5 opens the menu, whose loop consumes the
	// rest: the key-up and the nested Ctrl+F5 are swallowed there, leaving only the x key-down in
	// seenInsideMenu.
	EXPECT_TRUE(drain().empty());
	EXPECT_EQ(hooks.mainMenu, 1);
	EXPECT_EQ(hooks.seenInsideMenu, std::vector<EventType>{EVENT_KEYDOWN});
	manager.removeHooks(&hooks);
}

TEST_F(EventManagerTest, PeriodicCheckRunsOnEveryPollButNeverInsideItself) {
	CountingHooks hooks(manager);
	hooks.pollInsidePeriodic = true;
	manager.addHooks(&hooks);
	// Three polls give periodic 3 rather than 6, so the duplicate add leaves one entry. The nested
	// poll inside periodicCheck adds nothing either.
	manager.addHooks(&hooks); // installing twice must not call twice
	Event event;
	for (int i = 0; i < 3; ++i)
		manager.pollEvent(event);
	EXPECT_EQ(hooks.periodic, 3);
	manager.removeHooks(&hooks);
	manager.pollEvent(event);
	EXPECT_EQ(hooks.periodic, 3);
}

TEST_F(EventManagerTest, TracksPointerButtonsAndModifiers) {
	// Each step gives the expected state after delivery. Buttons form a mask with left 1, right 2
	// and middle 4: left and right down give 3, middle added gives 7, left up gives 6. A wheel
	// event moves the pointer, here to x = -3, without changing buttons.
	struct Step {
		Event in;
		int16 x, y;
		int buttons;
		int modifiers;
	};
	const Step steps[] = {
		{at(EVENT_MOUSEMOVE, 10, 20), 10, 20, 0, 0},
		{at(EVENT_LBUTTONDOWN, 11, 21), 11, 21, 1, 0},
		{at(EVENT_RBUTTONDOWN, 12, 22), 12, 22, 3, 0},
		{key(EVENT_KEYDOWN, KEYCODE_LSHIFT, KBD_SHIFT), 12, 22, 3, KBD_SHIFT},
		{at(EVENT_MBUTTONDOWN, 13, 23), 13, 23, 7, KBD_SHIFT},
		{at(EVENT_LBUTTONUP, 14, 24), 14, 24, 6, KBD_SHIFT},
		{key(EVENT_KEYUP, KEYCODE_LSHIFT, 0), 14, 24, 6, 0},
		{at(EVENT_WHEELUP, -3, 25), -3, 25, 6, 0},
		{at(EVENT_RBUTTONUP, 15, 26), 15, 26, 4, 0},
		{at(EVENT_MBUTTONUP, 16, 27), 16, 27, 0, 0},
	};
	// Odd steps go through pushEvent() and even steps through the source, so both paths must
	// update the tracked state in the same way.
	for (size_t i = 0; i < ARRAYSIZE(steps); ++i) {
		// Alternate between the two ways in: a source and pushEvent().
		if (i % 2)
			manager.pushEvent(steps[i].in);
		else
			source.push(steps[i].in);
		ASSERT_EQ(drain().size(), 1u) << "step " << i;
		EXPECT_EQ(manager.getMousePos().x, steps[i].x) << "step " << i;
		EXPECT_EQ(manager.getMousePos().y, steps[i].y) << "step " << i;
		EXPECT_EQ(manager.getButtonState(), steps[i].buttons) << "step " << i;
		EXPECT_EQ(manager.getModifierState(), steps[i].modifiers) << "step " << i;
	}
}

// The mapped button is delivered as a custom action, yet getButtonState() and the mouse position
// still follow the hardware press and release. The end event carries the release position (41,
// 51).
TEST_F(EventManagerTest, ButtonStateFollowsTheHardwareWhenMappedToAnAction) {
	bind("MOUSE_RIGHT", 1);
	source.push(at(EVENT_RBUTTONDOWN, 40, 50));
	std::vector<Event> events = drain();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].type, EVENT_CUSTOM_ENGINE_ACTION_START);
	EXPECT_EQ(events[0].customType, 1u);
	EXPECT_EQ(manager.getButtonState(), 2);
	EXPECT_EQ(manager.getMousePos().x, 40);

	source.push(at(EVENT_RBUTTONUP, 41, 51));
	events = drain();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].type, EVENT_CUSTOM_ENGINE_ACTION_END);
	EXPECT_EQ(events[0].mouse.x, 41);
	EXPECT_EQ(events[0].mouse.y, 51);
	EXPECT_EQ(manager.getButtonState(), 0);
}

// Both inputs are the same Escape press. The pushed one arrives first and raw, and the one from
// the source is turned into the bound action.
TEST_F(EventManagerTest, KeymapperMapsSourceInputButNotPushedEvents) {
	bind("ESCAPE", 1);
	source.push(key(EVENT_KEYDOWN, KEYCODE_ESCAPE, 0, 27));
	manager.pushEvent(key(EVENT_KEYDOWN, KEYCODE_ESCAPE, 0, 27));
	std::vector<Event> events = drain();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].type, EVENT_KEYDOWN) << "pushed events come before the sources and are not mapped";
	EXPECT_EQ(events[1].type, EVENT_CUSTOM_ENGINE_ACTION_START);
}

// With the keymapper off, keys reach the game unchanged with their ascii value, including 0xF1,
// 0xBF and KEYCODE_INVALID. Turning it back on restores the binding for n.
TEST_F(EventManagerTest, DisabledKeymapperDeliversRawKeysWithTheirCharacter) {
	bind("n", 16);
	manager.setKeymapperEnabled(false);
	EXPECT_FALSE(manager.getKeymapper()->isEnabled());
	source.push(key(EVENT_KEYDOWN, KEYCODE_n, 0, 'n'));
	source.push(key(EVENT_KEYDOWN, KEYCODE_n, KBD_SHIFT, 0xF1));
	source.push(key(EVENT_KEYDOWN, KEYCODE_INVALID, 0, 0xBF));
	std::vector<Event> events = drain();
	ASSERT_EQ(events.size(), 3u);
	EXPECT_EQ(events[0].kbd, KeyState(KEYCODE_n, 'n', 0));
	EXPECT_EQ(events[1].kbd, KeyState(KEYCODE_n, 0xF1, KBD_SHIFT));
	EXPECT_EQ(events[2].kbd, KeyState(KEYCODE_INVALID, 0xBF, 0));

	manager.setKeymapperEnabled(true);
	source.push(key(EVENT_KEYDOWN, KEYCODE_n, 0, 'n'));
	events = drain();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].type, EVENT_CUSTOM_ENGINE_ACTION_START);
}

// One wheel-up yields a START and then an END action. The pending END must be delivered before an
// event that was pushed after the START had been read.
TEST_F(EventManagerTest, PendingKeymapperOutputComesBeforeLaterPushedEvents) {
	bind("MOUSE_WHEEL_UP", 3);
	source.push(at(EVENT_WHEELUP, 1, 1));
	Event event;
	ASSERT_TRUE(manager.pollEvent(event));
	EXPECT_EQ(event.type, EVENT_CUSTOM_ENGINE_ACTION_START);
	manager.pushEvent(Event(EVENT_SCREEN_CHANGED));
	ASSERT_TRUE(manager.pollEvent(event));
	EXPECT_EQ(event.type, EVENT_CUSTOM_ENGINE_ACTION_END);
	ASSERT_TRUE(manager.pollEvent(event));
	EXPECT_EQ(event.type, EVENT_SCREEN_CHANGED);
	EXPECT_FALSE(manager.pollEvent(event));
}

// Four threads push 2000 events in all while the main thread polls. The loop waits until all 2000
// have arrived, and the final poll checks that no extra event remains.
TEST_F(EventManagerTest, PushEventIsSafeFromOtherThreads) {
	const int kThreads = 4, kEach = 500;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([this] {
			for (int i = 0; i < kEach; ++i)
				manager.pushEvent(Event(EVENT_SCREEN_CHANGED));
		});
	size_t received = 0;
	Event event;
	while (received < size_t(kThreads * kEach)) {
		if (manager.pollEvent(event))
			++received;
		else
			std::this_thread::yield();
	}
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_FALSE(manager.pollEvent(event));
}

// Sets the caller's flag in its destructor, so the test can see exactly when the manager deletes
// the source.
class DeletionFlagSource : public QueuedEventSource {
public:
	explicit DeletionFlagSource(bool &deleted) : _deleted(deleted) {}
	~DeletionFlagSource() override { _deleted = true; }

private:
	bool &_deleted;
};

// With autoFree true, the manager deletes a source on unregisterSource() or in its own destructor.
// Events already queued in the remaining source are still delivered after the other source is
// removed.
TEST(EventManagerSourcesTest, AutoFreeSourcesAreDeletedWithTheManagerOrOnUnregister) {
	bool firstDeleted = false, secondDeleted = false;
	auto *first = new DeletionFlagSource(firstDeleted);
	auto *second = new DeletionFlagSource(secondDeleted);
	{
		EventManager manager;
		manager.registerSource(first, true);
		manager.registerSource(second, true);
		first->push(Event(EVENT_MOUSEMOVE));
		second->push(Event(EVENT_SCREEN_CHANGED));
		Event event;
		ASSERT_TRUE(manager.pollEvent(event));
		EXPECT_EQ(event.type, EVENT_MOUSEMOVE);
		manager.unregisterSource(first);
		EXPECT_TRUE(firstDeleted);
		ASSERT_TRUE(manager.pollEvent(event));
		EXPECT_EQ(event.type, EVENT_SCREEN_CHANGED);
		EXPECT_FALSE(secondDeleted);
	}
	EXPECT_TRUE(secondDeleted);
}

} // namespace
