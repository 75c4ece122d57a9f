/*
 * Implements the meta engine's default behaviour for save listing, save metadata, keymaps,
 * settings and engine destruction. Save files are named "<target>.NNN". listSaves and
 * querySaveMetaInfos read each file's extended header into a SaveStateDescriptor, and they mark
 * the autosave slot as write-protected. destroyInstance works with retainDescription: a
 * description stored for an engine stays alive until that engine has been deleted. Most of the
 * remaining members return empty defaults for subclasses to override.
 */
#include "engine/metaengine.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/savefile.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "engine/save_header.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include <algorithm>
#include <cstdlib>

namespace {

Common::SaveFileManager *saveFileManager() {
	return g_system ? g_system->getSavefileManager() : nullptr;
}

/** The slot of "<target>.NNN", or -1 when `name` is not a save of `target`. */
int slotOfSaveName(const Common::String &name, const Common::String &target) {
	// The name must be the target, a dot and exactly three characters, so with target "kq",
	// "kq.007" (6 = 2 + 4 characters) passes and "kq.0071" does not.
	if (name.size() != target.size() + 4 || !name.hasPrefix(target) || name[target.size()] != '.')
		return -1;
	const char *digits = name.c_str() + target.size() + 1;
	for (int i = 0; i < 3; i++)
		if (!Common::isDigit(digits[i]))
			return -1;
	// With all three digits checked, atoi reads only them: "007" gives 7, so slots range from 0 to
	// 999.
	return atoi(digits);
}

} // namespace

PluginObject::~PluginObject() {}

MetaEngine::~MetaEngine() {}

void MetaEngine::getSavegameThumbnail(Graphics::Surface &thumb) {
	Graphics::createThumbnail(thumb);
}

const ExtraGuiOptions MetaEngine::getExtraGuiOptions(const Common::String &target) const {
	return ExtraGuiOptions();
}

void MetaEngine::deleteInstance(Engine *engine, const ADDetectedGame &game, const void *meDescriptor) {
	delete engine;
}

SaveStateList MetaEngine::listSaves(const char *target) const {
	SaveStateList list;
	Common::SaveFileManager *saves = saveFileManager();
	if (!saves || !target)
		return list;

	const Common::String prefix(target);
	// The save file manager's wildcard pattern pre-filters the names; slotOfSaveName then checks
	// each one exactly.
	for (const Common::String &name : saves->listSavefiles(prefix + ".###")) {
		int slot = slotOfSaveName(name, prefix);
		if (slot < 0)
			continue;
		std::unique_ptr<Common::InSaveFile> in(saves->openForLoading(name));
		ExtendedSavegameHeader header;
		// A file that cannot be opened, or has no readable header, is left out of the list without
		// a warning.
		if (!in || !readSavegameHeader(in.get(), &header, true))
			continue;
		// The thumbnail was skipped when reading, so list entries carry none; querySaveMetaInfos
		// is the one that reads it.
		SaveStateDescriptor desc(slot, Common::U32String(header.description));
		desc.setSaveDate(header.year, header.month, header.day);
		desc.setSaveTime(header.hour, header.minute);
		desc.setPlayTime(header.playtime);
		desc.setAutosave(header.isAutosave);
		desc.setWriteProtectedFlag(slot == getAutosaveSlot());
		list.push_back(desc);
	}
	// Sorting is needed because the save file manager's listing order is not relied on.
	sortSaveStateListBySlot(list);
	return list;
}

int MetaEngine::getAutosaveSlot() const {
	return 0;
}

int MetaEngine::getMaximumSaveSlot() const {
	return 99;
}

bool MetaEngine::removeSaveState(const char *target, int slot) const {
	Common::SaveFileManager *saves = saveFileManager();
	return saves && saves->removeSavefile(getSavegameFile(slot, target));
}

SaveStateDescriptor MetaEngine::querySaveMetaInfos(const char *target, int slot) const {
	Common::SaveFileManager *saves = saveFileManager();
	if (!saves)
		return SaveStateDescriptor();
	// Uses the same "%s.%03d" naming as Engine::getSaveStateName, so slot 7 of target "kq" is
	// "kq.007".
	const Common::String name = getSavegameFile(slot, target);
	std::unique_ptr<Common::InSaveFile> in(saves->openForLoading(name));
	if (!in)
		return SaveStateDescriptor();
	ExtendedSavegameHeader header;
	if (!readSavegameHeader(in.get(), &header, false)) {
		warning("Saved game \"%s\" has no readable header", name.c_str());
		return SaveStateDescriptor();
	}
	SaveStateDescriptor desc(slot, Common::U32String(header.description));
	desc.setSaveDate(header.year, header.month, header.day);
	desc.setSaveTime(header.hour, header.minute);
	desc.setPlayTime(header.playtime);
	desc.setAutosave(header.isAutosave);
	// takeThumbnail() moves the surface out of the header into the descriptor.
	desc.setThumbnail(header.takeThumbnail());
	desc.setWriteProtectedFlag(slot == getAutosaveSlot());
	return desc;
}

Common::String MetaEngine::getSavegameFile(int slot, const char *target) const {
	// A null target falls back to getName().
	return Common::String::format("%s.%03d", target ? target : getName(), slot);
}

Common::KeymapArray MetaEngine::initKeymaps(const char *target) const {
	using namespace Common;
	// The actions are added to this keymap, which is handed back inside the array; the caller
	// receives it with all its actions.
	Keymap *keymap = new Keymap(kKeymapTypeGame, "engine-default", U32String("Default game keymap"));

	Action *act = new Action(kStandardActionLeftClick, U32String("Left click"));
	act->setLeftClickEvent();
	act->addDefaultInputMapping("MOUSE_LEFT");
	act->addDefaultInputMapping("JOY_A");
	keymap->addAction(act);

	act = new Action(kStandardActionRightClick, U32String("Right click"));
	act->setRightClickEvent();
	act->addDefaultInputMapping("MOUSE_RIGHT");
	act->addDefaultInputMapping("JOY_B");
	keymap->addAction(act);

	act = new Action(kStandardActionOpenMainMenu, U32String("Game menu"));
	act->setEvent(EVENT_MAINMENU);
	act->addDefaultInputMapping("F5");
	act->addDefaultInputMapping("JOY_START");
	keymap->addAction(act);

	act = new Action(kStandardActionSkip, U32String("Skip"));
	act->setKeyEvent(KeyState(KEYCODE_ESCAPE, 27));
	act->addDefaultInputMapping("ESCAPE");
	act->addDefaultInputMapping("JOY_X");
	keymap->addAction(act);

	// The hotspot action is only bound for a target whose "hotspots" setting resolves to true.
	if (target && hotspotsEnabled(target))
		keymap->addAction(createHotspotAction());

	KeymapArray keymaps;
	keymaps.push_back(keymap);
	return keymaps;
}

void MetaEngine::registerDefaultSettings(const Common::String &target) const {
	// The options are queried with an empty target name; only options that name a config key get a
	// registered default.
	for (const ExtraGuiOption &option : getExtraGuiOptions(Common::String()))
		if (option.configOption)
			ConfMan.registerDefault(option.configOption, option.defaultState);
}

GUI::OptionsContainerWidget *MetaEngine::buildEngineOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
                                                                  const Common::String &target) const {
	return nullptr;
}

AchievementsPlatform MetaEngine::getAchievementsPlatform(const Common::String &target) const {
	return UNK_ACHIEVEMENTS;
}

const AchievementsInfo MetaEngine::getAchievementsInfo(const Common::String &target) const {
	return AchievementsInfo();
}

const AchievementDescriptionList *MetaEngine::getAchievementDescriptionList() const {
	return nullptr;
}

bool MetaEngine::hasFeature(MetaEngineFeature f) const {
	return false;
}

void MetaEngine::destroyInstance(Engine *engine, const ADDetectedGame &game) {
	// The engine may read its description until its destructor is done.
	deleteInstance(engine, game, retainedDescription(engine));
	auto it = std::find_if(_descriptions.begin(), _descriptions.end(),
	                       [engine](const auto &entry) { return entry.first == engine; });
	// Only the first entry recorded for this engine is erased.
	if (it != _descriptions.end())
		_descriptions.erase(it);
}

void MetaEngine::retainDescription(Engine *engine, std::shared_ptr<const void> description) {
	// The shared_ptr keeps the description alive until destroyInstance() erases the entry.
	_descriptions.emplace_back(engine, std::move(description));
}

const void *MetaEngine::retainedDescription(Engine *engine) const {
	for (const auto &entry : _descriptions)
		if (entry.first == engine)
			return entry.second.get();
	return nullptr;
}

bool MetaEngine::hotspotsEnabled(const Common::String &target) {
	// The target's own value wins; when it is empty, the general value decides, and when both are
	// empty hotspots are on.
	const Common::String &value = ConfMan.get("hotspots", target);
	if (!value.empty())
		return ConfMan.getBool("hotspots", target);
	const Common::String &general = ConfMan.get("hotspots");
	return general.empty() ? true : ConfMan.getBool("hotspots");
}

Common::Action *MetaEngine::createHotspotAction() {
	Common::Action *act = new Common::Action(Common::kStandardActionHotspots, Common::U32String("Show hotspots"));
	act->setCustomEngineActionEvent(Common::kHotspotActionType);
	act->addDefaultInputMapping("h");
	return act;
}

bool MetaEngine::readSavegameHeader(Common::SeekableReadStream *in, ExtendedSavegameHeader *header, bool skipThumbnail) {
	return readExtendedSavegameHeader(in, header, skipThumbnail);
}

// Appends the same extended header as Engine::saveGameState, after whatever the caller already
// wrote, but always with the generic thumbnail.
void MetaEngine::appendExtendedSave(Common::WriteStream *out, uint32 playTime, const Common::String &desc, bool isAutosave) {
	ExtendedSavegameHeader header;
	header.description = desc;
	header.playtime = playTime;
	header.isAutosave = isAutosave;
	header.setCurrentDateTime();
	Graphics::Surface thumb;
	Graphics::createThumbnail(thumb);
	writeExtendedSavegameHeader(out, header, &thumb);
	thumb.free();
}
