/*
 * Supplies the host's meta-engine hooks: the engine id, the save slot limit, extended-save
 * features, one game keymap, an options widget for the olm game id, and engine creation.
 * fillDescription copies the detected record into a WendleGameDescription with the first extension
 * value as engineValue. createInstance then builds an OlmEngine only when that value is 0.
 */
#include "metaengine.h"

#include "common/config-manager.h"
#include "common/error.h"
#include "common/keymap.h"
#include "common/translation.h"

#include "olm.h"
#include "translation/options_widget.h"

namespace Olm {

namespace {

// Each row holds up to three default inputs, and nullptr marks the unused entries.
struct KeymapActionRow {
	const char *id;
	const char *label;
	int customAction;
	const char *inputs[3];
};

// The fixed actions; the eight choices follow from a loop.
const KeymapActionRow kFixedKeymapActions[] = {
	{"INTERACT", "Interact", kActionInteract, {"MOUSE_LEFT", "JOY_A", nullptr}},
	{"ESCAPE", "Escape", kActionEscape, {"ESCAPE", "MOUSE_RIGHT", "JOY_B"}},
	{"SKIP", "Skip / Advance", kActionSkip, {"SPACE", "JOY_X", nullptr}},
	{"MOVE_CHOICE", "Move", kActionMoveChoice, {"9", "KP9", nullptr}},
};

const char *const kChoiceLabels[8] = {"Choice 1", "Choice 2", "Choice 3", "Choice 4",
                                      "Choice 5", "Choice 6", "Choice 7", "Choice 8"};
const char *const kChoiceIds[8] = {"CHOICE1", "CHOICE2", "CHOICE3", "CHOICE4",
                                   "CHOICE5", "CHOICE6", "CHOICE7", "CHOICE8"};

} // namespace

} // namespace Olm

WendleMetaEngine::~WendleMetaEngine() {}

const char *WendleMetaEngine::getName() const {
	return "wendle";
}

int WendleMetaEngine::getMaximumSaveSlot() const {
	return Olm::kMaxSaveSlot;
}

// Feature support is exactly what the base class's extended-save check reports.
bool WendleMetaEngine::hasFeature(MetaEngineFeature f) const {
	return checkExtendedSaves(f);
}

Common::KeymapArray WendleMetaEngine::initKeymaps(const char *) const {
	Common::Keymap *keymap = new Common::Keymap(Common::kKeymapTypeGame, "olm-default", "Olm");
	for (const Olm::KeymapActionRow &row : Olm::kFixedKeymapActions) {
		Common::Action *action = new Common::Action(row.id, _(row.label));
		for (const char *input : row.inputs) {
			if (input)
				action->addDefaultInputMapping(input);
		}
		action->setCustomEngineActionEvent(row.customAction);
		keymap->addAction(action);
	}
	// Choice n is bound to key n and keypad n and sends event n + 2. For example, choice 1 sends 3
	// and choice 8 sends 10.
	for (int n = 1; n <= 8; n++) {
		Common::Action *action = new Common::Action(Olm::kChoiceIds[n - 1], _(Olm::kChoiceLabels[n - 1]));
		action->addDefaultInputMapping(Common::String::format("%d", n));
		action->addDefaultInputMapping(Common::String::format("KP%d", n));
		action->setCustomEngineActionEvent(n + 2);
		keymap->addAction(action);
	}
	Common::KeymapArray keymaps;
	keymaps.push_back(keymap);
	return keymaps;
}

GUI::OptionsContainerWidget *WendleMetaEngine::buildEngineOptionsWidget(GUI::GuiObject *boss,
                                                                        const Common::String &name,
                                                                        const Common::String &target) const {
	// Other game ids under this engine get no options widget.
	if (!getGameId(target).equalsIgnoreCase("olm"))
		return nullptr;
	return Olm::createTranslationOptionsWidget(boss, name, target);
}

void WendleMetaEngine::fillDescription(Olm::WendleGameDescription &out, const ADDetectedGame &game) const {
	out.desc = game.desc;
	// Only the first extension value is kept.
	out.engineValue = game.extension[0];
}

Common::Error WendleMetaEngine::createInstance(OSystem *syst, Engine **engine,
                                               const Olm::WendleGameDescription *desc) const {
	// A null description, or any engineValue other than 0, is refused as an unsupported game id.
	if (!desc || desc->engineValue != 0)
		return Common::Error(Common::kUnsupportedGameidError);
	*engine = new Olm::OlmEngine(syst, desc);
	return Common::kNoError;
}
