#include <gtest/gtest.h>

#include "common/events.h"
#include "common/keymap.h"
#include "common/keymapper.h"
#include "engine/metaengine.h"

#include <vector>

// The host's hotspot key is bound like any action, but the event manager hands
// it to the hooks instead of the engine, so no game sees an action it never declared.

namespace {

using namespace Common;

struct RecordingHooks : EventHooks {
	std::vector<bool> presses;
	void hotspotKey(bool pressed) override { presses.push_back(pressed); }
};

Event keyEvent(EventType type, KeyCode code, uint16 ascii) {
	Event event(type);
	event.kbd = KeyState(code, ascii);
	return event;
}

TEST(HotspotKeyTest, PressAndReleaseReachTheHooksNotTheEngine) {
	EventManager manager;
	QueuedEventSource source;
	manager.registerSource(&source, false);
	RecordingHooks hooks;
	manager.addHooks(&hooks);

	Keymap *keymap = new Keymap(Keymap::kKeymapTypeGame, "test", "Test");
	keymap->addAction(MetaEngine::createHotspotAction());
	manager.getKeymapper()->addGameKeymap(keymap);

	source.push(keyEvent(EVENT_KEYDOWN, KEYCODE_h, 'h'));
	source.push(keyEvent(EVENT_KEYUP, KEYCODE_h, 'h'));
	source.push(keyEvent(EVENT_KEYDOWN, KEYCODE_a, 'a'));

	std::vector<Event> delivered;
	Event event;
	while (manager.pollEvent(event))
		delivered.push_back(event);

	EXPECT_EQ(hooks.presses, (std::vector<bool>{true, false}));
	ASSERT_EQ(delivered.size(), 1u);
	EXPECT_EQ(delivered[0].type, EVENT_KEYDOWN);
	EXPECT_EQ(delivered[0].kbd.keycode, KEYCODE_a);

	manager.removeHooks(&hooks);
	manager.unregisterSource(&source);
}

} // namespace
