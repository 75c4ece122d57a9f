#ifndef ENGINE_METAENGINE_H
#define ENGINE_METAENGINE_H

#include "common/array.h"
#include "common/error.h"
#include "common/keymap.h"
#include "common/str.h"
#include "engine/savestate.h"

#include <memory>
#include <utility>
#include <vector>

class Engine;
class OSystem;
struct ADDetectedGame;
struct ExtendedSavegameHeader;

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace GUI {
class GuiObject;
class OptionsContainerWidget;
} // namespace GUI

/** One launcher check box a game offers beside the host options. */
struct ExtraGuiOption {
	const char *label;
	const char *tooltip;
	const char *configOption;
	bool defaultState;
};

typedef Common::Array<ExtraGuiOption> ExtraGuiOptions;

// Achievements are part of the interface but no plug-in has any: the host
// defaults answer "none".
enum AchievementsPlatform {
	UNK_ACHIEVEMENTS = 0
};

struct AchievementDescription {
	const char *id;
	bool isHidden;
	const char *title;
	const char *comment;
};

typedef Common::Array<AchievementDescription> AchievementDescriptionList;

struct AchievementsInfo {
	AchievementsPlatform platform = UNK_ACHIEVEMENTS;
	Common::String appId;
	AchievementDescriptionList descriptions;
};

/** What a plug-in's PLUGIN_getObject() returns; the host deletes it through this base. */
class PluginObject {
public:
	virtual ~PluginObject();
};

/**
 * A plug-in's answer to the host: which engine it is, how its games are
 * launched, saved and listed, its keymaps and settings.
 *
 * The virtual functions keep the slot order every plug-in is built against;
 * new virtual functions go at the end of the most derived class only.
 *
 * Life cycle: the host keeps the meta engine from PLUGIN_getObject() until the
 * plug-in is unloaded; createInstance() builds one engine per launch, and the
 * host ends it with destroyInstance().
 */
class MetaEngine : public PluginObject {
public:
	enum MetaEngineFeature {
		kSupportsListSaves = 0,
		kSupportsLoadingDuringStartup = 1,
		kSupportsDeleteSave = 2,
		kSavesSupportMetaInfo = 3,
		kSavesSupportThumbnail = 4,
		kSavesSupportCreationDate = 5,
		kSavesSupportPlayTime = 6,
		kSimpleSavesNames = 7,
		kSavesUseExtendedFormat = 8
	};

	MetaEngine() = default;
	MetaEngine(const MetaEngine &) = delete;
	MetaEngine &operator=(const MetaEngine &) = delete;

	// 0-1
	~MetaEngine() override;
	// 2: the engine id ("velmora", "tovik", ...).
	virtual const char *getName() const = 0;
	// 3: a thumbnail for a save being written; default: the screen.
	virtual void getSavegameThumbnail(Graphics::Surface &thumb);
	// 4: the launcher check boxes for `target` (all of them for an empty target).
	virtual const ExtraGuiOptions getExtraGuiOptions(const Common::String &target) const;
	// 5: builds the engine for a detected game; see AdvancedMetaEngine.
	virtual Common::Error createInstance(OSystem *syst, Engine **engine, const ADDetectedGame &game) = 0;
	// 6: ends an engine; default: deletes it. `meDescriptor` is the description it was built from.
	virtual void deleteInstance(Engine *engine, const ADDetectedGame &game, const void *meDescriptor);
	// 7: saves of `target` ("<target>.###"), sorted by slot, without thumbnails.
	virtual SaveStateList listSaves(const char *target) const;
	// 8
	virtual int getAutosaveSlot() const;
	// 9
	virtual int getMaximumSaveSlot() const;
	// 10
	virtual bool removeSaveState(const char *target, int slot) const;
	// 11: everything about one save, thumbnail included; slot -1 when there is none.
	virtual SaveStateDescriptor querySaveMetaInfos(const char *target, int slot) const;
	// 12: "<target>.<slot, 3 digits>"; a null target means getName().
	virtual Common::String getSavegameFile(int slot, const char *target = nullptr) const;
	// 13: the caller owns the keymaps.
	virtual Common::KeymapArray initKeymaps(const char *target) const;
	// 14
	virtual void registerDefaultSettings(const Common::String &target) const;
	// 15: null until the host's options widgets exist.
	virtual GUI::OptionsContainerWidget *buildEngineOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
	                                                              const Common::String &target) const;
	// 16-18
	virtual AchievementsPlatform getAchievementsPlatform(const Common::String &target) const;
	virtual const AchievementsInfo getAchievementsInfo(const Common::String &target) const;
	virtual const AchievementDescriptionList *getAchievementDescriptionList() const;
	// 19
	virtual bool hasFeature(MetaEngineFeature f) const;

	/**
	 * Ends an engine built by createInstance(): calls deleteInstance(), then
	 * releases the description the engine was built from.
	 */
	void destroyInstance(Engine *engine, const ADDetectedGame &game);

	/** The "hotspots" setting of `target` (default true). */
	static bool hotspotsEnabled(const Common::String &target);
	/** The host's "show hotspots" action ("STD_HOTSPOTS", input "h"); the caller owns it. */
	static Common::Action *createHotspotAction();

	/** See readExtendedSavegameHeader() (engine/save_header.h). */
	static bool readSavegameHeader(Common::SeekableReadStream *in, ExtendedSavegameHeader *header, bool skipThumbnail = true);
	/**
	 * Appends the extended header (date and time now, a thumbnail of the
	 * screen when there is one) and its trailer after what `out` holds.
	 */
	static void appendExtendedSave(Common::WriteStream *out, uint32 playTime, const Common::String &desc, bool isAutosave);

protected:
	/** Keeps `description` alive until destroyInstance(engine) (or this meta engine's end). */
	void retainDescription(Engine *engine, std::shared_ptr<const void> description);
	/** The description kept for `engine`, or null. */
	const void *retainedDescription(Engine *engine) const;

private:
	std::vector<std::pair<Engine *, std::shared_ptr<const void>>> _descriptions;
};

#endif
