/*
 * Describes the tovik engine to the launcher: its name, one extra game option, the save features,
 * how a detection entry becomes a TovikGameDescription, how the engine is created, which thumbnail
 * goes into saves and the default input mappings. fillDescription fills the description that
 * createInstance then hands to the TovikEngine constructor. initKeymaps returns two keymaps, one
 * with the standard clicks and menu key and one whose actions send the engine custom action ids
 * 1-16.
 */
#include "metaengine.h"

#include "common/config-manager.h"
#include "common/keymap.h"
#include "common/language.h"
#include "common/translation.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include "tovik.h"

#include <new>

namespace Tovik {

namespace {

// One checkbox, stored under the config key original_menus and off by default, offered when the
// detection entry carries GUIO_GAMEOPTIONS1.
const ADExtraGuiOptionsMap kExtraGuiOptions[] = {
    {GUIO_GAMEOPTIONS1,
     {"Use original save/load screens", "Use the original save/load screens instead of the Quarnel ones",
      "original_menus", false}},
    AD_EXTRA_GUI_OPTIONS_TERMINATOR};

// id is the custom engine action number sent when the action fires, inputs holds up to three
// default mappings with unused ones null, and repeat lets a held key repeat.
struct KeyAction {
	uint32 id;
	const char *name;
	const char *description;
	const char *inputs[3];
	bool repeat;
};

// The custom actions the event pump turns into input flags.
const KeyAction kKeyActions[] = {
    {1, "ESCAPE", "Escape", {"ESCAPE", "JOY_X", nullptr}, true},
    {2, "CONFIRM", "Confirm", {"RETURN", "KP_ENTER", nullptr}, true},
    {3, "OPTIONS", "Options menu", {"SPACE", "JOY_Y", nullptr}, true},
    {4, "PAUSE", "Pause", {"p", nullptr, nullptr}, true},
    {5, "FASTMODE", "Toggle fast mode", {"C+f", nullptr, nullptr}, false},
    {6, "KEYRIGHTCLICK", "Right click with the keyboard", {"INSERT", nullptr, nullptr}, true},
    {7, "UP", "Up", {"UP", "KP8", "JOY_UP"}, true},
    {8, "DOWN", "Down", {"DOWN", "KP2", "JOY_DOWN"}, true},
    {9, "LEFT", "Left", {"LEFT", "KP4", "JOY_LEFT"}, true},
    {10, "RIGHT", "Right", {"RIGHT", "KP6", "JOY_RIGHT"}, true},
    {11, "UPLEFT", "Up and left", {"HOME", "KP7", nullptr}, true},
    {12, "UPRIGHT", "Up and right", {"PAGEUP", "KP9", nullptr}, true},
    {13, "DOWNLEFT", "Down and left", {"END", "KP1", nullptr}, true},
    {14, "DOWNRIGHT", "Down and right", {"PAGEDOWN", "KP3", nullptr}, true},
    {15, "YES", "Confirm quit", {"y", nullptr, nullptr}, true},
    {16, "NO", "Cancel quit", {"n", nullptr, nullptr}, true}};

// Returns value unless it is 0, in which case fallback; so a detection flags value of 0 cannot be
// told apart from no value.
int32 extensionOr(int32 value, int32 fallback) {
	return value ? value : fallback;
}

} // namespace

TovikMetaEngine::~TovikMetaEngine() {}

const char *TovikMetaEngine::getName() const {
	return "tovik";
}

const ADExtraGuiOptionsMap *TovikMetaEngine::getAdvancedExtraGuiOptions() const {
	return kExtraGuiOptions;
}

bool TovikMetaEngine::hasFeature(MetaEngineFeature f) const {
	// Reports the extended save features the base class handles plus loading a save during
	// startup.
	return checkExtendedSaves(f) || f == kSupportsLoadingDuringStartup;
}

void TovikMetaEngine::fillDescription(TovikGameDescription &out, const ADDetectedGame &game) const {
	out.desc = game.desc;
	// edition is the first detection extension value, copied as is.
	out.edition = game.extension[0];
	// A game started by id alone has no detection entry: the CD edition with speech.
	out.flags = (uint32)extensionOr(game.extension[1], game.extensionText[0] ? 0 : (int32)kGameFlagSpeech);
	// Missing data file names fall back to the kDefault names.
	out.mainDataFileName = game.extensionText[0] ? game.extensionText[0] : kDefaultMainDataFileName;
	out.soundFileName = game.extensionText[1] ? game.extensionText[1] : kDefaultSoundFileName;
}

Common::Error TovikMetaEngine::createInstance(OSystem *syst, Engine **engine, const TovikGameDescription *desc) const {
	*engine = nullptr;
	if (!desc)
		return Common::Error(Common::kUnsupportedGameidError, "no game description for the tovik plug-in");
	*engine = new (std::nothrow) TovikEngine(syst, desc);
	if (!*engine)
		return Common::Error(Common::kUnsupportedGameidError, "could not create the tovik engine");
	return Common::kNoError;
}

void TovikMetaEngine::getSavegameThumbnail(Graphics::Surface &thumb) {
	// A thumbnail kept by the running engine is preferred; with no engine or an empty one,
	// Graphics::createThumbnail builds it.
	if (g_engine && !g_engine->thumbnail().empty()) {
		thumb.copyFrom(g_engine->thumbnail());
		return;
	}
	Graphics::createThumbnail(thumb);
}

Common::KeymapArray TovikMetaEngine::initKeymaps(const char *target) const {
	// The first keymap binds left and right click to the mouse buttons and the A and B pad
	// buttons, and the main menu to F5 or the left shoulder.
	Common::Keymap *defaults = new Common::Keymap(Common::Keymap::kKeymapTypeGame, "tovik-default",
	                                              _("Default keymappings"));
	Common::Action *act = new Common::Action(Common::kStandardActionLeftClick, _("Left click"));
	act->setLeftClickEvent();
	act->addDefaultInputMapping("MOUSE_LEFT");
	act->addDefaultInputMapping("JOY_A");
	defaults->addAction(act);
	act = new Common::Action(Common::kStandardActionRightClick, _("Right click"));
	act->setRightClickEvent();
	act->addDefaultInputMapping("MOUSE_RIGHT");
	act->addDefaultInputMapping("JOY_B");
	defaults->addAction(act);
	act = new Common::Action(Common::kStandardActionOpenMainMenu, _("Game menu"));
	act->setKeyEvent(Common::KeyState(Common::KEYCODE_F5));
	act->addDefaultInputMapping("F5");
	act->addDefaultInputMapping("JOY_LEFT_SHOULDER");
	act->allowKbdRepeats();
	defaults->addAction(act);

	// For a target whose language setting is Spanish, the quit confirmation (id 15) defaults to
	// the s key instead of y.
	bool spanish = false;
	if (target && ConfMan.hasKey("language", target))
		spanish = Common::parseLanguage(ConfMan.get("language", target)) == Common::ES_ESP;

	Common::Keymap *keys = new Common::Keymap(Common::Keymap::kKeymapTypeGame, "tovik-keys",
	                                          _("Keyboard keymappings"));
	// Each table row becomes an action that sends its id as a custom engine event, with each
	// non-null input as a default mapping.
	for (const KeyAction &k : kKeyActions) {
		act = new Common::Action(k.name, _(k.description));
		act->setCustomEngineActionEvent(k.id);
		for (const char *input : k.inputs)
			if (input)
				act->addDefaultInputMapping(k.id == 15 && spanish ? "s" : input);
		if (k.repeat)
			act->allowKbdRepeats();
		keys->addAction(act);
	}
	Common::KeymapArray keymaps;
	// The default keymap comes first in the returned array.
	keymaps.push_back(defaults);
	keymaps.push_back(keys);
	return keymaps;
}

} // namespace Tovik
