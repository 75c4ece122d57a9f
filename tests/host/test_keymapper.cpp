/*
 * Rebuilds each plug-in keymap from a table of action rows and passes it to Keymap and Action the
 * same way a plug-in does. It then checks with gtest that ids, descriptions, repeat flags and
 * default input names survive, and that a Keymapper turns every key or mouse binding into the
 * start and end events the row asks for. Each event that Keymapper::mapEvent produces becomes a
 * short string through describe, so every expectation is a list of such strings. Other suites
 * check HardwareInput::parse on single names, replay fixed event sequences through chosen keymaps,
 * and switch keymaps, keymap types and the mapper on and off while a press is held.
 */
#include <gtest/gtest.h>

#include "common/hardware-input.h"
#include "common/keymap.h"
#include "common/keymapper.h"

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The keymaps below are the ones the plug-ins declare; every one of them must
// work in the host, so they are rebuilt here from their tables.

namespace {

using namespace Common;

// Chooses which Action event setter buildKeymap calls and which start and end strings the binding
// test expects for the row.
enum ActionKind { kLeftClick, kRightClick, kCustom, kKey };

// One action as a plug-in declares it. The order of the rows is the order in which the keymap must
// list the actions.
struct ActionRow {
	std::string id;
	std::string description;
	ActionKind kind;
	uint32 value; // custom id, or key code (which is also the character)
	// Default input names, which must come back from getInputs in this order and spelled exactly
	// as here.
	std::vector<std::string> inputs;
	// When set, buildKeymap calls allowKbdRepeats, so held keys fire the action again.
	bool repeats;
};

// One plug-in keymap. Its id is looked up by findTable and also names the parameterized tests.
struct KeymapTable {
	const char *id;
	const char *description;
	std::vector<ActionRow> actions;
};

// Builds 24 rows, one for each contact index i. Each row sends custom event i + 1, and its id is
// its input name in upper case. For example, i = 0 gives id "U", custom 1 and input "u". Contact
// 19 has no input, so its id becomes "CONTACT19" and its input list stays empty.
std::vector<ActionRow> tumbryActions() {
	// Contact i sends custom i + 1; contact 19 is wired to no key.
	static const char *const inputs[24] = {"u", "SPACE", "n", "r", "1", "z", "f", "RETURN", "x", "j", "3", "b",
	                                       "p", "TAB", "v", "e", "2", "c", "t", nullptr, "5", "m", "4", "g"};
	std::vector<ActionRow> actions;
	for (uint32 i = 0; i < 24; ++i) {
		// A null entry cannot name the action, so the contact number is used instead.
		String id = inputs[i] ? String(inputs[i]) : String::format("CONTACT%u", i);
		// Input names for letters must be lower case to parse, but action ids are kept upper case.
		id.toUppercase();
		ActionRow row{id.c_str(), "Contact", kCustom, i + 1, {}, false};
		// Only a contact with an input gets a default mapping. Otherwise a null pointer would be
		// turned into a std::string.
		if (inputs[i])
			row.inputs.push_back(inputs[i]);
		actions.push_back(row);
	}
	return actions;
}

// Four fixed rows use custom values 0, 1, 2 and 11. CHOICE1 to CHOICE8 fill the values 3 to 10 in
// between.
std::vector<ActionRow> wendleActions() {
	std::vector<ActionRow> actions = {
		{"INTERACT", "Interact", kCustom, 0, {"MOUSE_LEFT", "JOY_A"}, false},
		{"ESCAPE", "Escape", kCustom, 1, {"ESCAPE", "MOUSE_RIGHT", "JOY_B"}, false},
		{"SKIP", "Skip / Advance", kCustom, 2, {"SPACE", "JOY_X"}, false},
		{"MOVE_CHOICE", "Move", kCustom, 11, {"9", "KP9"}, false},
	};
	// Each choice is bound to its digit on the main row and on the keypad. For example, n = 8
	// gives id CHOICE8, custom 10 and inputs "8" and "KP8".
	for (uint32 n = 1; n <= 8; ++n)
		actions.push_back({String::format("CHOICE%u", n).c_str(), String::format("Choice %u", n).c_str(), kCustom, n + 2,
		                   {String::format("%u", n).c_str(), String::format("KP%u", n).c_str()}, false});
	return actions;
}

// A function-local static built on the first call, so the references that findTable and
// testing::ValuesIn hand out stay valid for the whole run.
const std::vector<KeymapTable> &pluginKeymaps() {
	static const std::vector<KeymapTable> keymaps = {
		{"dashwick", "Dashwick: Pellandor", {
			{kStandardActionLeftClick, "Perform action", kLeftClick, 0, {"MOUSE_LEFT", "JOY_A"}, false},
			{kStandardActionRightClick, "Next action / Cancel", kRightClick, 0, {"MOUSE_RIGHT", "JOY_B"}, false},
			{"SCROLL_LEFT", "Scroll left", kCustom, 0, {"LEFT"}, false},
			{"SCROLL_RIGHT", "Scroll right", kCustom, 1, {"RIGHT"}, false},
			{"SCROLL_START", "Scroll to the left edge", kCustom, 2, {"HOME"}, false},
			{"SCROLL_END", "Scroll to the right edge", kCustom, 3, {"END"}, false},
			{kStandardActionOpenMainMenu, "Game menu", kCustom, 8, {"F5", "JOY_START"}, false},
			{"CANCEL_ACTION", "Skip cutscene / Cancel action / Menu", kCustom, 4, {"ESCAPE"}, false},
			{"INVENTORY", "Inventory", kCustom, 6, {"i", "JOY_Y"}, false},
			{"CYCLE_ACTION", "Next action / Cancel", kCustom, 7, {"TAB"}, false},
			{kStandardActionSkip, "Skip line", kCustom, 5, {"SPACE", "RETURN", "JOY_X"}, false},
		}},
		{"tovik-default", "Default keymappings", {
			{kStandardActionLeftClick, "Left click", kLeftClick, 0, {"MOUSE_LEFT", "JOY_A"}, false},
			{kStandardActionRightClick, "Right click", kRightClick, 0, {"MOUSE_RIGHT", "JOY_B"}, false},
			{kStandardActionOpenMainMenu, "Game menu", kKey, KEYCODE_F5, {"F5", "JOY_LEFT_SHOULDER"}, true},
		}},
		{"tovik-keys", "Keyboard keymappings", {
			{"ESCAPE", "Escape", kCustom, 1, {"ESCAPE", "JOY_X"}, true},
			{"CONFIRM", "Confirm", kCustom, 2, {"RETURN", "KP_ENTER"}, true},
			{"OPTIONS", "Options menu", kCustom, 3, {"SPACE", "JOY_Y"}, true},
			{"PAUSE", "Pause", kCustom, 4, {"p"}, true},
			{"FASTMODE", "Toggle fast mode", kCustom, 5, {"C+f"}, false},
			{"KEYRIGHTCLICK", "Right click with the keyboard", kCustom, 6, {"INSERT"}, true},
			{"UP", "Up", kCustom, 7, {"UP", "KP8", "JOY_UP"}, true},
			{"DOWN", "Down", kCustom, 8, {"DOWN", "KP2", "JOY_DOWN"}, true},
			{"LEFT", "Left", kCustom, 9, {"LEFT", "KP4", "JOY_LEFT"}, true},
			{"RIGHT", "Right", kCustom, 10, {"RIGHT", "KP6", "JOY_RIGHT"}, true},
			{"UPLEFT", "Up and left", kCustom, 11, {"HOME", "KP7"}, true},
			{"UPRIGHT", "Up and right", kCustom, 12, {"PAGEUP", "KP9"}, true},
			{"DOWNLEFT", "Down and left", kCustom, 13, {"END", "KP1"}, true},
			{"DOWNRIGHT", "Down and right", kCustom, 14, {"PAGEDOWN", "KP3"}, true},
			{"YES", "Confirm quit", kCustom, 15, {"y"}, true},
			{"NO", "Cancel quit", kCustom, 16, {"n"}, true},
		}},
		{"qorv2", "Qorv2", {
			{kStandardActionLeftClick, "Interact", kCustom, 1, {"JOY_A"}, false},
			{kStandardActionRightClick, "Change cursor mode", kCustom, 2, {"JOY_B"}, false},
			{"SKIP", "Skip", kCustom, 3, {"ESCAPE", "JOY_X"}, false},
			{"INVENTORY", "Inventory", kCustom, 4, {"i", "JOY_LEFT_SHOULDER"}, false},
			{"MENU", "Menu", kCustom, 5, {"n", "JOY_RIGHT_SHOULDER"}, false},
			{"GAMESPEED", "Cycle game speed", kCustom, 6, {"C+t"}, false},
			{"GMM", "Open options menu", kCustom, 7, {"F5"}, false},
			{"HELP", "Help / map", kCustom, 8, {"F1"}, false},
		}},
		{"gmlightgun", "Glimmark - Lightgun", {
			{kStandardActionLeftClick, "Lightgun Fire Button", kLeftClick, 0, {"MOUSE_LEFT", "JOY_LEFT_SHOULDER"}, false},
			{kStandardActionRightClick, "Lightgun Start Button", kRightClick, 0, {"MOUSE_RIGHT", "JOY_RIGHT_SHOULDER"}, false},
		}},
		{"gmcontroller", "Glimmark - Controller", {
			{"CTRL_A", "Controller Button A", kKey, KEYCODE_a, {"a", "JOY_A"}, false},
			{"CTRL_B", "Controller Button B", kKey, KEYCODE_b, {"b", "JOY_B"}, false},
			{"CTRL_C", "Controller Button C", kKey, KEYCODE_c, {"c", "JOY_X"}, false},
			{"CTRL_START", "Controller Start Button", kKey, KEYCODE_SPACE, {"SPACE", "JOY_START"}, false},
			{"CTRL_UP", "Controller Up", kKey, KEYCODE_UP, {"UP", "JOY_UP"}, false},
			{"CTRL_DOWN", "Controller Down", kKey, KEYCODE_DOWN, {"DOWN", "JOY_DOWN"}, false},
			{"CTRL_LEFT", "Controller Left", kKey, KEYCODE_LEFT, {"LEFT", "JOY_LEFT"}, false},
			{"CTRL_RIGHT", "Controller Right", kKey, KEYCODE_RIGHT, {"RIGHT", "JOY_RIGHT"}, false},
			{"CTRL_UP_LEFT", "Controller Up Left", kKey, KEYCODE_KP7, {"UP_LEFT"}, false},
			{"CTRL_UP_RIGHT", "Controller Up Right", kKey, KEYCODE_KP9, {"UP_RIGHT"}, false},
			{"CTRL_DOWN_LEFT", "Controller Down Left", kKey, KEYCODE_KP1, {"DOWN_LEFT"}, false},
			{"CTRL_DOWN_RIGHT", "Controller Down Right", kKey, KEYCODE_KP3, {"DOWN_RIGHT"}, false},
		}},
		{"tumbry-keyboard", "Tumbry Keyboard", tumbryActions()},
		{"olm-default", "Olm", wendleActions()},
	};
	// The table order sets the order in which the parameterized tests are created.
	return keymaps;
}

// Readable test names in gtest's failure output instead of raw bytes.
void PrintTo(const KeymapTable &table, std::ostream *os) {
	*os << table.id;
}

// Searches linearly for the table whose id equals the given string.
const KeymapTable &findTable(const char *id) {
	for (const KeymapTable &table : pluginKeymaps())
		if (std::string(table.id) == id)
			return table;
	// An unknown id records a non-fatal failure and returns the first table, so the caller still
	// gets a valid reference and the test goes on.
	ADD_FAILURE() << "no keymap table " << id;
	return pluginKeymaps().front();
}

/** Builds a keymap the way a plug-in does: ids and names from temporaries. */
Keymap *buildKeymap(const KeymapTable &table) {
	// The keymap is always of game type, whatever the table describes.
	Keymap *keymap = new Keymap(kKeymapTypeGame, table.id, table.description);
	for (const ActionRow &a : table.actions) {
		// The id is copied into a local string so that its buffer can be overwritten once the
		// Action has been made.
		std::string id = a.id;
		Action *action = new Action(id.c_str(), String(a.description.c_str()));
		// If Action kept the pointer instead of copying, its id would read as '#' characters, and
		// the id comparison in BuildsInOrderAndEveryDefaultInputParses would fail.
		id.assign(id.size(), '#'); // the action must have taken a copy
		// Each kind maps to exactly one event setter on the Action.
		switch (a.kind) {
		case kLeftClick:
			action->setLeftClickEvent();
			break;
		case kRightClick:
			action->setRightClickEvent();
			break;
		case kCustom:
			action->setCustomEngineActionEvent(a.value);
			break;
		case kKey:
			// The value serves as both key code and character. For example, KEYCODE_UP produces a
			// key event whose ascii field also holds that key code.
			action->setKeyEvent(KeyState(static_cast<KeyCode>(a.value), static_cast<uint16>(a.value)));
			break;
		}
		// Inputs are added in row order. A name that does not parse is left out of getInputs, as
		// AnUnknownDefaultInputIsDroppedButRemembered checks.
		for (const std::string &input : a.inputs)
			action->addDefaultInputMapping(input.c_str());
		// Rows without the flag leave the Action at its default, and the test expects
		// shouldTriggerOnKbdRepeats to be false for them.
		if (a.repeats)
			action->allowKbdRepeats();
		// The keymap now holds the action. The caller holds the keymap until it hands it to a
		// Keymapper or a unique_ptr.
		keymap->addAction(action);
	}
	return keymap;
}

// Events are compared through a compact text form so that a failing sequence
// reads as what the engine would have seen.
std::string describe(const Event &event) {
	// The mouse position is appended to custom-action and mouse-button strings but never to key
	// strings.
	const std::string at = " @" + std::to_string(event.mouse.x) + "," + std::to_string(event.mouse.y);
	// Only key events and START strings show the repeat mark, so END never reads "rep". For
	// example, a repeating custom 7 at (5,6) reads "START 7 rep @5,6".
	const std::string rep = event.kbdRepeat ? " rep" : "";
	switch (event.type) {
	case EVENT_KEYDOWN:
	case EVENT_KEYUP:
		// The form is keycode/ascii/flags. For example, f with Ctrl and Shift reads "KEYDOWN
		// 102/102/5" in the scenarios.
		return std::string(event.type == EVENT_KEYDOWN ? "KEYDOWN " : "KEYUP ") + std::to_string(event.kbd.keycode) + "/" +
		       std::to_string(event.kbd.ascii) + "/" + std::to_string(event.kbd.flags) + rep;
	case EVENT_CUSTOM_ENGINE_ACTION_START:
		return "START " + std::to_string(event.customType) + rep + at;
	case EVENT_CUSTOM_ENGINE_ACTION_END:
		return "END " + std::to_string(event.customType) + at;
	case EVENT_LBUTTONDOWN:
		return "LDOWN" + at;
	case EVENT_LBUTTONUP:
		return "LUP" + at;
	case EVENT_RBUTTONDOWN:
		return "RDOWN" + at;
	case EVENT_RBUTTONUP:
		return "RUP" + at;
	// Any other event, such as a mouse move or an unbound wheel step, shows its numeric type with
	// the position.
	default:
		return "type " + std::to_string(event.type) + at;
	}
}

// Unless ascii is given, the character equals the key code when that code is below 128 and is 0
// otherwise. So KEYCODE_LEFT (276) gets ascii 0, and a character with no key code can still be
// sent, as with KEYCODE_INVALID and 0xF1.
Event keyEvent(EventType type, KeyCode key, uint8 flags = 0, bool repeat = false, uint16 ascii = 0) {
	Event event(type);
	event.kbd = KeyState(key, ascii ? ascii : (key < 128 ? static_cast<uint16>(key) : 0), flags);
	event.kbdRepeat = repeat;
	return event;
}
// A press with no repeat flag.
Event down(KeyCode key, uint8 flags = 0) { return keyEvent(EVENT_KEYDOWN, key, flags); }
// A held key reported again: a keydown with kbdRepeat set.
Event repeat(KeyCode key, uint8 flags = 0) { return keyEvent(EVENT_KEYDOWN, key, flags, true); }
Event up(KeyCode key, uint8 flags = 0) { return keyEvent(EVENT_KEYUP, key, flags); }
// Sets only the type and position. The mapper receives the position it should use as a separate
// argument.
Event mouse(EventType type, int16 x, int16 y) {
	Event event(type);
	event.mouse = Point(x, y);
	return event;
}

/** The event a press of `input` reports, as a source would deliver it. */
bool pressEventFor(const HardwareInput &input, Event &press, Event &release) {
	// The press and the release both carry the input's modifiers, as a held combination would.
	if (input.type == kHardwareInputTypeKeyboard) {
		press = down(static_cast<KeyCode>(input.code), input.modifiers);
		release = up(static_cast<KeyCode>(input.code), input.modifiers);
		return true;
	}
	// The press position stays 0,0. The expected strings use the position given to mapAll, which
	// shows that mapped events take the mapper's position.
	if (input.type == kHardwareInputTypeMouse && input.code == MOUSE_BUTTON_LEFT) {
		press = mouse(EVENT_LBUTTONDOWN, 0, 0);
		release = mouse(EVENT_LBUTTONUP, 0, 0);
		return true;
	}
	if (input.type == kHardwareInputTypeMouse && input.code == MOUSE_BUTTON_RIGHT) {
		press = mouse(EVENT_RBUTTONDOWN, 0, 0);
		release = mouse(EVENT_RBUTTONUP, 0, 0);
		return true;
	}
	// Middle button and wheel names also end here, so the caller skips them.
	return false; // pads deliver no events yet
}

// Passes one event through mapEvent and turns each output into a string, keeping the output order.
// An empty vector means the mapper swallowed the event.
std::vector<std::string> mapAll(Keymapper &mapper, const Event &in, Point mousePos) {
	List<Event> out;
	mapper.mapEvent(in, mousePos, out);
	std::vector<std::string> texts;
	for (const Event &event : out)
		texts.push_back(describe(event));
	return texts;
}

// --- Every plug-in keymap ----------------------------------------------------

class PluginKeymapTest : public testing::TestWithParam<KeymapTable> {};

// The keymap is owned by a unique_ptr and never given to a mapper, so this test checks only what
// was built.
TEST_P(PluginKeymapTest, BuildsInOrderAndEveryDefaultInputParses) {
	const KeymapTable &table = GetParam();
	std::unique_ptr<Keymap> keymap(buildKeymap(table));

	EXPECT_EQ(keymap->getId(), table.id);
	EXPECT_EQ(keymap->getDescription(), table.description);
	EXPECT_EQ(keymap->getType(), kKeymapTypeGame);
	// This is an ASSERT so that the index loop below cannot run past the keymap's actions.
	ASSERT_EQ(keymap->getActions().size(), table.actions.size());
	for (size_t i = 0; i < table.actions.size(); ++i) {
		const ActionRow &a = table.actions[i];
		const Action *action = keymap->getActions()[i];
		EXPECT_EQ(action->id, a.id.c_str());
		EXPECT_EQ(action->description, a.description.c_str());
		// findAction must return the same object as the one at that index.
		EXPECT_EQ(keymap->findAction(a.id.c_str()), action);
		EXPECT_EQ(action->shouldTriggerOnKbdRepeats(), a.repeats) << a.id;
		// A dropped input would shift every later name, so the name comparison stops here.
		ASSERT_EQ(action->getInputs().size(), a.inputs.size()) << a.id << ": an input name did not parse";
		for (size_t j = 0; j < a.inputs.size(); ++j)
			EXPECT_EQ(action->getInputs()[j].name(), a.inputs[j].c_str()) << a.id;
	}
}

// Every parseable key or mouse binding of every row must give exactly one start event on press and
// exactly one end event on release.
TEST_P(PluginKeymapTest, EveryKeyAndMouseBindingStartsAndEndsItsAction) {
	const KeymapTable &table = GetParam();
	Keymapper mapper;
	mapper.addGameKeymap(buildKeymap(table));
	// This position differs from the 0,0 carried by the mouse events, so the expectations show
	// which position the mapper uses.
	const Point pos(17, 42);

	for (const ActionRow &a : table.actions) {
		for (const std::string &name : a.inputs) {
			Event press, release;
			// Joystick inputs produce no event and are skipped.
			if (!pressEventFor(HardwareInput::parse(name.c_str()), press, release))
				continue;
			std::string start, end;
			switch (a.kind) {
			case kLeftClick:
				start = "LDOWN @17,42", end = "LUP @17,42";
				break;
			case kRightClick:
				start = "RDOWN @17,42", end = "RUP @17,42";
				break;
			case kCustom:
				start = "START " + std::to_string(a.value) + " @17,42", end = "END " + std::to_string(a.value) + " @17,42";
				break;
			case kKey:
				// A key action reports its value as both key code and character, with flags 0 even
				// when the binding has modifiers. For example, CTRL_A gives "KEYDOWN 97/97/0".
				start = "KEYDOWN " + std::to_string(a.value) + "/" + std::to_string(a.value) + "/0";
				end = "KEYUP " + std::to_string(a.value) + "/" + std::to_string(a.value) + "/0";
				break;
			}
			// Each binding is released before the next is pressed, so no press is left held
			// between iterations.
			EXPECT_EQ(mapAll(mapper, press, pos), std::vector<std::string>{start}) << table.id << " " << name;
			EXPECT_EQ(mapAll(mapper, release, pos), std::vector<std::string>{end}) << table.id << " " << name;
		}
	}
}

// The name generator replaces every non-alphanumeric character with '_', because gtest test names
// allow only letters, digits and underscores. For example, "tovik-default" becomes
// "tovik_default".
INSTANTIATE_TEST_SUITE_P(AllPlugins, PluginKeymapTest, testing::ValuesIn(pluginKeymaps()),
                         [](const testing::TestParamInfo<KeymapTable> &info) {
	                         std::string name = info.param.id;
	                         for (char &c : name)
		                         if (!isalnum(static_cast<unsigned char>(c)))
			                         c = '_';
	                         return name;
                         });

// --- Input names -------------------------------------------------------------

struct NameCase {
	const char *name;
	HardwareInputType type;
	int code;
	uint8 modifiers;
};

// Each name must parse to its type, code and modifiers.
TEST(HardwareInputTest, ParsesEveryKindOfName) {
	const NameCase cases[] = {
		{"ESCAPE", kHardwareInputTypeKeyboard, KEYCODE_ESCAPE, 0},
		{"KP_ENTER", kHardwareInputTypeKeyboard, KEYCODE_KP_ENTER, 0},
		{"KP0", kHardwareInputTypeKeyboard, KEYCODE_KP0, 0},
		{"F15", kHardwareInputTypeKeyboard, KEYCODE_F15, 0},
		{"z", kHardwareInputTypeKeyboard, KEYCODE_z, 0},
		{"0", kHardwareInputTypeKeyboard, KEYCODE_0, 0},
		{"COMMA", kHardwareInputTypeKeyboard, KEYCODE_COMMA, 0},
		{"C+f", kHardwareInputTypeKeyboard, KEYCODE_f, KBD_CTRL},
		{"A+x", kHardwareInputTypeKeyboard, KEYCODE_x, KBD_ALT},
		{"S+x", kHardwareInputTypeKeyboard, KEYCODE_x, KBD_SHIFT},
		{"M+x", kHardwareInputTypeKeyboard, KEYCODE_x, KBD_META},
		{"C+S+F1", kHardwareInputTypeKeyboard, KEYCODE_F1, KBD_CTRL | KBD_SHIFT},
		{"MOUSE_LEFT", kHardwareInputTypeMouse, MOUSE_BUTTON_LEFT, 0},
		{"MOUSE_MIDDLE", kHardwareInputTypeMouse, MOUSE_BUTTON_MIDDLE, 0},
		{"JOY_LEFT_SHOULDER", kHardwareInputTypeJoystick, JOYSTICK_BUTTON_LEFT_SHOULDER, 0},
		{"JOY_LEFT", kHardwareInputTypeJoystick, JOYSTICK_BUTTON_DPAD_LEFT, 0},
		{"DOWN_RIGHT", kHardwareInputTypeJoystick, JOYSTICK_HAT_DOWN_RIGHT, 0},
	};
	for (const NameCase &c : cases) {
		HardwareInput input = HardwareInput::parse(c.name);
		EXPECT_EQ(input.type, c.type) << c.name;
		EXPECT_EQ(input.code, c.code) << c.name;
		EXPECT_EQ(input.modifiers, c.modifiers) << c.name;
		// The round trip means every listed name is already in canonical form. For example,
		// "C+S+F1" puts Ctrl before Shift.
		EXPECT_EQ(input.name(), c.name) << "name() must give back the canonical name";
	}
}

// Covers an empty name, wrong case, function and keypad numbers out of range, dangling or doubled
// modifiers, an unknown prefix, a modifier on a mouse button and an unknown joystick name.
TEST(HardwareInputTest, RefusesUnknownNames) {
	// Upper-case letters would silently mean another key code; modifiers only go with keys.
	for (const char *name : {"", "A", "Escape", "F16", "KP10", "C+", "C+C+f", "X+f", "C+MOUSE_LEFT", "mouse_left", "JOY_Z"})
		EXPECT_FALSE(HardwareInput::parse(name).isValid()) << '"' << name << '"';
}

// The default mapping list keeps both names, but only the name that parsed becomes a live input.
TEST(HardwareInputTest, AnUnknownDefaultInputIsDroppedButRemembered) {
	Action action("X", U32String("x"));
	action.addDefaultInputMapping("NOT_A_KEY");
	action.addDefaultInputMapping("x");
	EXPECT_EQ(action.getDefaultInputMapping().size(), 2u);
	ASSERT_EQ(action.getInputs().size(), 1u);
	EXPECT_EQ(action.getInputs()[0].code, KEYCODE_x);
}

// --- Mapping sequences --------------------------------------------------------

struct Step {
	// One event fed to the mapper.
	Event in;
	// The strings mapAll must return, in order. An empty list means the event was swallowed.
	std::vector<std::string> out;
};

// The tables named in keymaps are built and added in order to a new mapper before the steps run.
struct Scenario {
	const char *name;
	std::vector<const char *> keymaps;
	std::vector<Step> steps;
};

void PrintTo(const Scenario &scenario, std::ostream *os) {
	*os << scenario.name;
}

class KeymapperScenarioTest : public testing::TestWithParam<Scenario> {};

// The position starts at (5,6). Each mouse event moves it before mapping, so a key-triggered
// custom action reports the last mouse position.
TEST_P(KeymapperScenarioTest, MapsTheSequence) {
	const Scenario &scenario = GetParam();
	Keymapper mapper;
	for (const char *id : scenario.keymaps)
		mapper.addGameKeymap(buildKeymap(findTable(id)));
	Point pos(5, 6);
	for (size_t i = 0; i < scenario.steps.size(); ++i) {
		const Step &step = scenario.steps[i];
		if (eventCarriesMousePosition(step.in.type))
			pos = step.in.mouse;
		EXPECT_EQ(mapAll(mapper, step.in, pos), step.out) << "step " << i;
	}
}

// Among the scenarios: f without Ctrl and p with Shift match no binding and pass raw, while Caps
// and Num Lock are ignored. A non-repeating action swallows repeats and still ends when Ctrl is
// let go first. A second press without a release ends and restarts the action, and the extra
// release then passes raw.
const Scenario kScenarios[] = {
	{"EscapeStartsAndEndsCustomOne", {"tovik-keys"}, {
		{down(KEYCODE_ESCAPE), {"START 1 @5,6"}},
		{up(KEYCODE_ESCAPE), {"END 1 @5,6"}},
	}},
	{"NonRepeatingActionFiresOncePerPress", {"tovik-keys"}, {
		{down(KEYCODE_f, KBD_CTRL), {"START 5 @5,6"}},
		{repeat(KEYCODE_f, KBD_CTRL), {}},
		{repeat(KEYCODE_f, KBD_CTRL), {}},
		// Ctrl let go before the key: the release still ends the action.
		{up(KEYCODE_f, 0), {"END 5 @5,6"}},
	}},
	{"RepeatingActionFiresAgainMarkedAsRepeat", {"tovik-keys"}, {
		{down(KEYCODE_UP), {"START 7 @5,6"}},
		{repeat(KEYCODE_UP), {"START 7 rep @5,6"}},
		{repeat(KEYCODE_UP), {"START 7 rep @5,6"}},
		{up(KEYCODE_UP), {"END 7 @5,6"}},
	}},
	{"ModifiersMustMatchExactly", {"tovik-keys"}, {
		{down(KEYCODE_f), {"KEYDOWN 102/102/0"}},
		{up(KEYCODE_f), {"KEYUP 102/102/0"}},
		{down(KEYCODE_p, KBD_SHIFT), {"KEYDOWN 112/112/4"}},
		{down(KEYCODE_f, KBD_CTRL | KBD_SHIFT), {"KEYDOWN 102/102/5"}},
		// Lock states are ignored.
		{down(KEYCODE_p, KBD_CAPS | KBD_NUM), {"START 4 @5,6"}},
	}},
	{"UnboundKeysPassThroughWithTheirCharacter", {"tovik-keys"}, {
		{keyEvent(EVENT_KEYDOWN, KEYCODE_INVALID, 0, false, 0xF1), {"KEYDOWN 0/241/0"}},
		{keyEvent(EVENT_KEYDOWN, KEYCODE_e, KBD_SHIFT, false, 0xC9), {"KEYDOWN 101/201/4"}},
		{keyEvent(EVENT_KEYUP, KEYCODE_e, KBD_SHIFT, false, 0xC9), {"KEYUP 101/201/4"}},
	}},
	{"InventoryKeyInDashwick", {"dashwick"}, {
		{down(KEYCODE_i), {"START 6 @5,6"}},
		{up(KEYCODE_i), {"END 6 @5,6"}},
		{down(KEYCODE_RETURN), {"START 5 @5,6"}},
		{up(KEYCODE_RETURN), {"END 5 @5,6"}},
	}},
	{"ClicksKeepTheCurrentMousePosition", {"tovik-default"}, {
		{mouse(EVENT_MOUSEMOVE, 100, 50), {"type 3 @100,50"}},
		{mouse(EVENT_LBUTTONDOWN, 100, 50), {"LDOWN @100,50"}},
		{mouse(EVENT_MOUSEMOVE, 120, 60), {"type 3 @120,60"}},
		{mouse(EVENT_LBUTTONUP, 120, 60), {"LUP @120,60"}},
	}},
	{"MouseButtonMappedToCustomActionEndsAtTheReleasePosition", {"olm-default"}, {
		{mouse(EVENT_RBUTTONDOWN, 10, 20), {"START 1 @10,20"}},
		{mouse(EVENT_RBUTTONUP, 30, 40), {"END 1 @30,40"}},
		{mouse(EVENT_LBUTTONDOWN, 1, 2), {"START 0 @1,2"}},
		{mouse(EVENT_LBUTTONUP, 1, 2), {"END 0 @1,2"}},
	}},
	{"KeyActionIgnoresTheHeldModifiersOfTheInput", {"gmcontroller"}, {
		{down(KEYCODE_a, KBD_CAPS), {"KEYDOWN 97/97/0"}},
		{repeat(KEYCODE_a, KBD_CAPS), {}},
		{up(KEYCODE_a, KBD_CAPS), {"KEYUP 97/97/0"}},
		{down(KEYCODE_LEFT), {"KEYDOWN 276/276/0"}},
		{up(KEYCODE_LEFT), {"KEYUP 276/276/0"}},
	}},
	{"ReleaseWithoutAMappedPressPassesRaw", {"tovik-keys"}, {
		{up(KEYCODE_ESCAPE), {"KEYUP 27/27/0"}},
	}},
	{"SecondPressWithoutReleaseEndsTheFirst", {"tovik-keys"}, {
		{down(KEYCODE_SPACE), {"START 3 @5,6"}},
		{down(KEYCODE_SPACE), {"END 3 @5,6", "START 3 @5,6"}},
		{up(KEYCODE_SPACE), {"END 3 @5,6"}},
		{up(KEYCODE_SPACE), {"KEYUP 32/32/0"}},
	}},
};

// Scenario names are used directly as test names, so each one must be alphanumeric and unique.
INSTANTIATE_TEST_SUITE_P(Sequences, KeymapperScenarioTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario> &info) { return std::string(info.param.name); });

// --- Switching keymaps --------------------------------------------------------

class KeymapperSwitchTest : public testing::Test {
protected:
	// Each test starts with only the tovik-keys keymap. keys points at the mapper's stored copy,
	// and the ASSERT stops the test if the lookup fails.
	void SetUp() override {
		mapper.addGameKeymap(buildKeymap(findTable("tovik-keys")));
		keys = mapper.getKeymap("tovik-keys");
		ASSERT_NE(keys, nullptr);
	}
	// Uses position 0,0, so every custom and mouse string ends in "@0,0".
	std::vector<std::string> map(const Event &in) { return mapAll(mapper, in, Point(0, 0)); }

	Keymapper mapper;
	Keymap *keys = nullptr;
};

// Switching off the whole mapper passes events raw, keeping the repeat flag. Switching off just
// the keymap does the same, and switching it back on restores the binding of y to 15.
TEST_F(KeymapperSwitchTest, DisabledKeymapperOrKeymapPassesRawEvents) {
	mapper.setKeymapperEnabled(false);
	EXPECT_EQ(map(down(KEYCODE_n)), std::vector<std::string>{"KEYDOWN 110/110/0"});
	EXPECT_EQ(map(repeat(KEYCODE_n)), std::vector<std::string>{"KEYDOWN 110/110/0 rep"});
	EXPECT_EQ(map(up(KEYCODE_n)), std::vector<std::string>{"KEYUP 110/110/0"});
	mapper.setKeymapperEnabled(true);

	keys->setEnabled(false);
	EXPECT_EQ(map(down(KEYCODE_n)), std::vector<std::string>{"KEYDOWN 110/110/0"});
	keys->setEnabled(true);
	EXPECT_EQ(map(down(KEYCODE_y)), std::vector<std::string>{"START 15 @0,0"});
}

// A press mapped while switched on is still ended on release after its keymap or the mapper is
// switched off. While the mapper is off, a repeat in between passes raw.
TEST_F(KeymapperSwitchTest, PressMappedBeforeSwitchingOffIsStillEnded) {
	EXPECT_EQ(map(down(KEYCODE_RETURN)), std::vector<std::string>{"START 2 @0,0"});
	keys->setEnabled(false);
	EXPECT_EQ(map(up(KEYCODE_RETURN)), std::vector<std::string>{"END 2 @0,0"});

	keys->setEnabled(true);
	EXPECT_EQ(map(down(KEYCODE_RETURN)), std::vector<std::string>{"START 2 @0,0"});
	mapper.setEnabled(false);
	EXPECT_EQ(map(repeat(KEYCODE_RETURN)), std::vector<std::string>{"KEYDOWN 13/13/0 rep"});
	EXPECT_EQ(map(up(KEYCODE_RETURN)), std::vector<std::string>{"END 2 @0,0"});
}

// The global keymap binds ESCAPE to 99. While game keymaps are active, the game's binding to
// custom 1 wins. Once the GUI type is enabled, the global binding applies and game-only keys such
// as n pass raw.
TEST_F(KeymapperSwitchTest, ActiveTypeWinsOverGlobalAndGuiHidesTheGame) {
	Keymap *global = new Keymap(kKeymapTypeGlobal, "global", U32String("Global"));
	Action *action = new Action("G_ESC", U32String("Global escape"));
	action->setCustomEngineActionEvent(99);
	action->addDefaultInputMapping("ESCAPE");
	global->addAction(action);
	mapper.addGlobalKeymap(global);

	EXPECT_EQ(map(down(KEYCODE_ESCAPE)), std::vector<std::string>{"START 1 @0,0"});
	EXPECT_EQ(map(up(KEYCODE_ESCAPE)), std::vector<std::string>{"END 1 @0,0"});

	mapper.setEnabledKeymapType(kKeymapTypeGui);
	EXPECT_EQ(map(down(KEYCODE_ESCAPE)), std::vector<std::string>{"START 99 @0,0"});
	EXPECT_EQ(map(down(KEYCODE_n)), std::vector<std::string>{"KEYDOWN 110/110/0"});
}

// After cleanup no keymaps are left, and the release of the held Escape passes raw because the
// mapper no longer remembers the press.
TEST_F(KeymapperSwitchTest, CleanupDeletesGameKeymapsAndForgetsTheirPresses) {
	EXPECT_EQ(map(down(KEYCODE_ESCAPE)), std::vector<std::string>{"START 1 @0,0"});
	mapper.cleanupGameKeymaps();
	EXPECT_EQ(mapper.getKeymap("tovik-keys"), nullptr);
	EXPECT_TRUE(mapper.getKeymaps().empty());
	EXPECT_EQ(map(up(KEYCODE_ESCAPE)), std::vector<std::string>{"KEYUP 27/27/0"});
}

// The replacement takes the old keymap's place, so the count stays at two. It has no actions, so
// Escape now reaches qorv2's SKIP (custom 3).
TEST_F(KeymapperSwitchTest, KeymapWithTheSameIdReplacesTheOldOne) {
	mapper.addGameKeymap(buildKeymap(findTable("qorv2")));
	Keymap *replacement = new Keymap(kKeymapTypeGame, "tovik-keys", U32String("Replacement"));
	mapper.addGameKeymap(replacement);
	EXPECT_EQ(mapper.getKeymap("tovik-keys"), replacement);
	EXPECT_EQ(mapper.getKeymaps().size(), 2u);
	EXPECT_EQ(map(down(KEYCODE_ESCAPE)), std::vector<std::string>{"START 3 @0,0"});
}

// A wheel step has no release, so one event yields both START and END at the given position. The
// unbound wheel-up passes raw under its numeric type.
TEST_F(KeymapperSwitchTest, WheelBoundToAnActionStartsAndEndsAtOnce) {
	Keymap *wheel = new Keymap(kKeymapTypeGame, "wheel", U32String("Wheel"));
	Action *action = new Action("NEXT", U32String("Next"));
	action->setCustomEngineActionEvent(40);
	action->addDefaultInputMapping("MOUSE_WHEEL_DOWN");
	wheel->addAction(action);
	mapper.addGameKeymap(wheel);
	EXPECT_EQ(mapAll(mapper, mouse(EVENT_WHEELDOWN, 3, 4), Point(3, 4)),
	          (std::vector<std::string>{"START 40 @3,4", "END 40 @3,4"}));
	EXPECT_EQ(mapAll(mapper, mouse(EVENT_WHEELUP, 3, 4), Point(3, 4)), std::vector<std::string>{"type 8 @3,4"});
}

} // namespace
