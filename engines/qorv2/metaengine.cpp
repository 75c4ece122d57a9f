/*
 * Implements the qorv2 plug-in's meta engine. It creates Qorv2Engine instances and registers the
 * defaults of the engine's three settings. It also supplies the options page, builds one game
 * keymap from a fixed table of actions, and lists save states. A keymap action's custom event id
 * comes from its position in the table, so reordering the table changes which event each action
 * sends. The save list starts with the framework's own states and then adds DOS save files
 * SAVEGAME.0 to SAVEGAME.9 at slots 100 to 109.
 */
#include "metaengine.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/keymap.h"
#include "common/savefile.h"
#include "common/translation.h"

#include "options_widget.h"
#include "qorv2.h"

#include <cstring>

namespace Qorv2 {

namespace {

// One keymap action: its id, its untranslated label and up to two default inputs, where nullptr
// marks an unused input.
struct KeyAction {
	const char *id;
	const char *label;
	const char *inputs[2];
};

// In the order of their custom action ids 1 to 8.
const KeyAction kKeyActions[] = {
    {Common::kStandardActionLeftClick, "Interact", {"JOY_A", nullptr}},
    {Common::kStandardActionRightClick, "Change cursor mode", {"JOY_B", nullptr}},
    {"SKIP", "Skip", {"ESCAPE", "JOY_X"}},
    {"INVENTORY", "Inventory", {"i", "JOY_LEFT_SHOULDER"}},
    {"MENU", "Menu", {"n", "JOY_RIGHT_SHOULDER"}},
    {"GAMESPEED", "Cycle game speed", {"C+t", nullptr}},
    {"GMM", "Open options menu", {"F5", nullptr}},
    {"HELP", "Help / map", {"F1", nullptr}}};

// listSaves compares only the first 12 bytes of a DOS save file with this, so the array's
// terminating NUL takes no part.
const char kDosSaveMagic[] = "KVRDMSGM0100";

} // namespace

const char *Qorv2MetaEngine::getName() const {
	return "qorv2";
}

// An engine is built for whatever description is passed in, and kNoError is returned in every
// case.
Common::Error Qorv2MetaEngine::createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const {
	*engine = new Qorv2Engine(syst, desc);
	return Common::kNoError;
}

bool Qorv2MetaEngine::hasFeature(MetaEngineFeature f) const {
	// The extended-save features come from checkExtendedSaves, and loading during startup is added
	// on top of them.
	return checkExtendedSaves(f) || f == kSupportsLoadingDuringStartup;
}

void Qorv2MetaEngine::registerDefaultSettings(const Common::String &) const {
	ConfMan.registerDefault("original_menus", false);
	// 7 is the always-on bit 0x001 plus 0x006, which the options widget reads as the bits of
	// enhancement group 1.
	ConfMan.registerDefault("enhancements", 7);
	ConfMan.registerDefault("qorv2_game_speed_mode", 0);
}

GUI::OptionsContainerWidget *Qorv2MetaEngine::buildEngineOptionsWidget(GUI::GuiObject *boss,
                                                                        const Common::String &name,
                                                                        const Common::String &domain) const {
	return new Qorv2OptionsWidget(boss, name, domain);
}

Common::KeymapArray Qorv2MetaEngine::initKeymaps(const char *target) const {
	Common::Keymap *keymap = new Common::Keymap(Common::Keymap::kKeymapTypeGame, "qorv2", "Qorv2");
	for (uint i = 0; i < ARRAYSIZE(kKeyActions); i++) {
		const KeyAction &k = kKeyActions[i];
		Common::Action *act = new Common::Action(k.id, _(k.label));
		// Ids start at 1, so the left click sends event 1 and HELP sends event 8.
		act->setCustomEngineActionEvent(i + 1);
		for (const char *input : k.inputs)
			if (input)
				act->addDefaultInputMapping(input);
		keymap->addAction(act);
	}
	// The hotspot action is added only when a target is named and hotspotsEnabled accepts it.
	if (target && hotspotsEnabled(target))
		keymap->addAction(createHotspotAction());
	Common::KeymapArray keymaps;
	keymaps.push_back(keymap);
	return keymaps;
}

SaveStateList Qorv2MetaEngine::listSaves(const char *target) const {
	SaveStateList list = MetaEngine::listSaves(target);
	// Without a system, only the framework's list is returned.
	Common::SaveFileManager *saves = g_system ? g_system->getSavefileManager() : nullptr;
	for (int i = 0; saves && i < 10; i++) {
		// The upper-case name is tried first and the lower-case name second.
		Common::InSaveFile *file = saves->openForLoading(Common::String::format("SAVEGAME.%d", i));
		if (!file)
			file = saves->openForLoading(Common::String::format("savegame.%d", i));
		if (!file)
			continue;
		char magic[12];
		// On a short read or a different magic the file is skipped, though it is still deleted
		// below.
		const bool ours = file->read(magic, 12) == 12 && !memcmp(magic, kDosSaveMagic, 12);
		if (ours) {
			// The length byte is capped at 20, so the 21-byte zeroed buffer always keeps a final
			// NUL. For example, a length byte of 35 reads only 20 characters.
			const uint length = MIN<uint>(file->readByte(), 20);
			char name[21] = {};
			file->read(name, length);
			// SAVEGAME.3 becomes slot 103, and it is left out when the framework's list already
			// holds that slot.
			bool taken = false;
			for (const SaveStateDescriptor &d : list)
				taken = taken || d.getSaveSlot() == i + 100;
			if (!taken)
				list.push_back(SaveStateDescriptor(i + 100, Common::U32String(Common::String::format("[DOS] %s", name))));
		}
		delete file;
	}
	return list;
}

} // namespace Qorv2
