#ifndef ENGINE_ADVANCEDDETECTOR_H
#define ENGINE_ADVANCEDDETECTOR_H

#include "common/language.h"
#include "common/str.h"
#include "common/types.h"
#include "engine/metaengine.h"

#include <memory>
#include <type_traits>

namespace Common {
class FSNode;
} // namespace Common

/** One file that identifies a game: name, MD5 of its first 5000 bytes, size (-1 = any). */
struct ADGameFileDescription {
	const char *fileName;
	uint16 fileType;
	const char *md5;
	int64 fileSize;
};

/** Ends a file list (a null file name). */
#define AD_LISTEND \
	{ nullptr, 0, nullptr, 0 }

/** Any size in ADGameFileDescription::fileSize. */
constexpr int64 AD_NO_SIZE = -1;

/** File descriptions an ADGameDescription holds, including the AD_LISTEND terminator. */
constexpr int kADMaxFileDescriptions = 14;

/**
 * Flags of a game description. Bits 0-15 belong to the plug-ins (each gives
 * them its own meaning); the host's start at bit 16.
 */
enum ADGameFlags : uint32 {
	ADGF_NO_FLAGS = 0,
	ADGF_UNSTABLE = 1u << 16,        ///< Listed with a warning that the game may not work.
	ADGF_TESTING = 1u << 17,         ///< Listed as being tested.
	ADGF_CD = 1u << 18,              ///< CD edition.
	ADGF_DROPLANGUAGE = 1u << 19,    ///< The language is left out of the target name.
	ADGF_DROPPLATFORM = 1u << 20,    ///< The platform is left out of the target name.
	ADGF_USEEXTRAASTITLE = 1u << 21, ///< `extra` is the title shown.
	ADGF_DEMO = 1u << 30             ///< Demo (0x40000000, tested by plug-ins).
};

/**
 * A game as the detection tables describe it. Plug-ins that need more embed
 * this record as the first member of their own (see AdvancedMetaEngine).
 */
struct ADGameDescription {
	const char *gameId;
	const char *extra;
	/** Up to kADMaxFileDescriptions - 1 files, then AD_LISTEND; the first file names the game's main file. */
	ADGameFileDescription filesDescriptions[kADMaxFileDescriptions];
	Common::Language language;
	Common::Platform platform;
	uint32 flags;
	const char *guiOptions;
};

/**
 * A detected game as the host's detection tables carry it: the description,
 * plus generic values a plug-in copies into its own extended description in
 * AdvancedMetaEngine::fillDescription() (their meaning belongs to the plug-in).
 */
struct ADDetectedGame {
	ADGameDescription desc;
	int32 extension[8];
	const char *extensionText[4];
	/** The title shown in the launcher. */
	const char *title;
	/** The plug-in that runs the game (its getName()). */
	const char *engineId;
};

/** One launcher check box, offered when the game's GUI options contain `guioFlag`. */
struct ADExtraGuiOptionsMap {
	const char *guioFlag;
	ExtraGuiOption option;
};

#define AD_EXTRA_GUI_OPTIONS_TERMINATOR \
	{ nullptr, { nullptr, nullptr, nullptr, false } }

/** The parts of an advanced meta engine that do not depend on the description type. */
class AdvancedMetaEngineBase : public MetaEngine {
public:
	using MetaEngine::createInstance;

	// 20: forwards to AdvancedMetaEngine<Desc>'s typed form; `desc` points at a Desc.
	virtual Common::Error createInstance(OSystem *syst, Engine **engine, const void *desc) const = 0;
	// 21: a last-resort detection for unknown data; none of ours has one.
	virtual bool fallbackDetectExtern(const Common::FSNode &gameDir, ADDetectedGame &game) const;
	// 22: the check boxes this plug-in offers, ended by AD_EXTRA_GUI_OPTIONS_TERMINATOR; null for none.
	virtual const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const;

	/**
	 * Every option for an empty target; otherwise those whose flag is in the
	 * target's "guioptions" (all of them when the target has no such setting).
	 */
	const ExtraGuiOptions getExtraGuiOptions(const Common::String &target) const override;

	/** True for the features the host's extended save format provides: 0 and 2-8. */
	static bool checkExtendedSaves(MetaEngineFeature f);
	/** The "gameid" setting of `target`. */
	static Common::String getGameId(const Common::String &target);
};

/**
 * An advanced meta engine over the description type `Desc`, which is
 * ADGameDescription itself or a record whose first member is an
 * ADGameDescription (or that derives from it).
 *
 * createInstance(syst, engine, game) builds a Desc on the heap (zeroed, then
 * filled by fillDescription()), and hands it to the plug-in's typed
 * createInstance(). The Desc belongs to the meta engine and stays alive, at
 * the same address, until the host ends the engine with destroyInstance().
 */
template<class Desc>
class AdvancedMetaEngine : public AdvancedMetaEngineBase {
public:
	using AdvancedMetaEngineBase::createInstance;

	Common::Error createInstance(OSystem *syst, Engine **engine, const ADDetectedGame &game) override {
		std::shared_ptr<Desc> desc = std::make_shared<Desc>();
		fillDescription(*desc, game);
		Engine *before = *engine;
		Common::Error result = createInstance(syst, engine, static_cast<const void *>(desc.get()));
		if (*engine && *engine != before)
			retainDescription(*engine, std::move(desc));
		return result;
	}

	// 20
	Common::Error createInstance(OSystem *syst, Engine **engine, const void *desc) const final {
		return createInstance(syst, engine, static_cast<const Desc *>(desc));
	}

	// 23: the plug-in builds its engine from its own description.
	virtual Common::Error createInstance(OSystem *syst, Engine **engine, const Desc *desc) const = 0;

	/**
	 * Fills the plug-in's description from a detected game. The default copies
	 * `game.desc` into the embedded ADGameDescription and leaves the rest zero;
	 * plug-ins with extended records override it to copy their extension values.
	 */
	virtual void fillDescription(Desc &out, const ADDetectedGame &game) const {
		if constexpr (std::is_base_of_v<ADGameDescription, Desc>) {
			static_cast<ADGameDescription &>(out) = game.desc;
		} else {
			static_assert(std::is_standard_layout_v<Desc> && sizeof(Desc) >= sizeof(ADGameDescription),
			              "the description must start with an ADGameDescription");
			*reinterpret_cast<ADGameDescription *>(&out) = game.desc;
		}
	}
};

#endif
