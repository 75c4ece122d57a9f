/*
 * Connects the engine to the host launcher. It names the engine, offers two boolean launcher
 * options, builds a keymap whose 24 actions stand for the toy's contacts, and creates the engine
 * from a detected game. fillDescription copies the host record and adds the engine generation,
 * which createInstance hands to TumbryEngine with the description. The keymap actions send custom
 * events numbered from 1, and handleEvent maps them back to contacts 0 to 23.
 * showPeripheralWarning shows its advice dialog until the user acknowledges it.
 */
#include "metaengine.h"

#include "common/config-manager.h"
#include "common/keymap.h"
#include "common/translation.h"
#include "gui/message.h"

#include "tumbry.h"

namespace Tumbry {

namespace {

// Each option maps a launcher checkbox to a boolean config key; the list ends with the terminator
// that registerDefaultSettings stops on.
const ADExtraGuiOptionsMap kExtraGuiOptions[] = {
    {GUIO_GAMEOPTIONS1,
     {"Force language setup screen on start-up",
      "Show the original language setup screen every time the game starts", "force_language_setup", false}},
    {GUIO_GAMEOPTIONS2,
     {"Skip intro", "Skip the intro sequence which precedes the interactive movie", "skip_intro", false}},
    AD_EXTRA_GUI_OPTIONS_TERMINATOR};

} // namespace

// The index in this table is the contact number. Contact 19 has no default key and is left for the
// user to bind.
const KeyboardContact kKeyboardContacts[24] = {
    {"SKY1", "Sky picture key 1", "u"},
    {"ROLLER", "Roller", "SPACE"},
    {"COLOR1", "Colour key 1", "n"},
    {"INSTRUMENT1", "Instrument key 1", "r"},
    {"PHONE1", "Telephone key 1", "1"},
    {"COLOR2", "Colour key 2", "z"},
    {"INSTRUMENT2", "Instrument key 2", "f"},
    {"POWER", "Power switch", "RETURN"},
    {"COLOR3", "Colour key 3", "x"},
    {"SKY2", "Sky picture key 2", "j"},
    {"PHONE3", "Telephone key 3", "3"},
    {"COLOR4", "Colour key 4", "b"},
    {"STOP", "Stop key", "p"},
    {"HANDSET", "Handset", "TAB"},
    {"COLOR5", "Colour key 5", "v"},
    {"INSTRUMENT3", "Instrument key 3", "e"},
    {"PHONE2", "Telephone key 2", "2"},
    {"COLOR6", "Colour key 6", "c"},
    {"INSTRUMENT4", "Instrument key 4", "t"},
    {"CONTACT19", "Keyboard contact 19", nullptr},
    {"PHONE5", "Telephone key 5", "5"},
    {"SKY3", "Sky picture key 3", "m"},
    {"PHONE4", "Telephone key 4", "4"},
    {"MUSIC", "Music key", "g"}};

TumbryMetaEngine::~TumbryMetaEngine() {}

const char *TumbryMetaEngine::getName() const {
	return "tumbry";
}

const ADExtraGuiOptionsMap *TumbryMetaEngine::getAdvancedExtraGuiOptions() const {
	return kExtraGuiOptions;
}

bool TumbryMetaEngine::hasFeature(MetaEngineFeature) const {
	return false;
}

void TumbryMetaEngine::registerDefaultSettings(const Common::String &) const {
	// Every listed option defaults to false.
	for (const ADExtraGuiOptionsMap *entry = kExtraGuiOptions; entry->guioFlag; entry++)
		ConfMan.registerDefault(entry->option.configOption, false);
}

Common::KeymapArray TumbryMetaEngine::initKeymaps(const char *) const {
	Common::Keymap *keymap = new Common::Keymap(Common::Keymap::kKeymapTypeGame, "tumbry-keyboard", "Tumbry Keyboard");
	for (uint i = 0; i < 24; i++) {
		Common::Action *action = new Common::Action(kKeyboardContacts[i].id, _(kKeyboardContacts[i].description));
		// The event id is the index plus 1, matching the 1-to-24 check in handleEvent.
		action->setCustomEngineActionEvent(i + 1);
		if (kKeyboardContacts[i].defaultKey)
			action->addDefaultInputMapping(kKeyboardContacts[i].defaultKey);
		keymap->addAction(action);
	}
	Common::KeymapArray keymaps;
	keymaps.push_back(keymap);
	return keymaps;
}

void TumbryMetaEngine::fillDescription(TumbryGameDescription &out, const ADDetectedGame &game) const {
	out.desc = game.desc;
	// The generation is taken from the first element of the detection extension.
	out.engineVersion = (uint8)game.extension[0];
}

Common::Error TumbryMetaEngine::createInstance(OSystem *syst, Engine **engine,
                                               const TumbryGameDescription *desc) const {
	*engine = new TumbryEngine(syst, desc);
	return Common::kNoError;
}

void TumbryEngine::showPeripheralWarning() {
	if (ConfMan.getBool("shown_peripheral_warning"))
		return;
	GUI::MessageDialog dialog(
	    _("WARNING: this game was originally designed to be played using an external Tumbry Keyboard toy "
	      "peripheral. This device is emulated via the keymapper. It is advised to configure the keymapper "
	      "before starting the game."),
	    _("Understood"), _("Remind me later"), Graphics::kTextAlignCenter, nullptr, Common::U32String());
	// Only the first button stores the flag, so Remind me later shows the dialog again on the next
	// start.
	if (runDialog(dialog) == 0) {
		ConfMan.setBool("shown_peripheral_warning", true);
		ConfMan.flushToDisk();
	}
}

} // namespace Tumbry
