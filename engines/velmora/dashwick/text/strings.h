#ifndef VELMORA_DASHWICK_TEXT_STRINGS_H
#define VELMORA_DASHWICK_TEXT_STRINGS_H

#include "common/codepage.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/language.h"
#include "common/path.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/ustr.h"

namespace Common {
class Archive;
} // namespace Common

namespace Velmora {

/**
 * The second game's own interface, item, hotspot, action and combination
 * texts, keyed by dotted names: the English catalogue of "velmora.dat" with
 * the player's language loaded over it.
 */
class DashwickStrings {
public:
	enum TextId {
		kTextLook,
		kTextTake,
		kTextUse,
		kTextPutAway,
		kTextWith,
		kTextInventory,
		kTextResume,
		kTextOpen,
		kTextClose,
		kTextMove,
		kTextLookThrough,
		kTextUsePhone,
		kTextTakeFromShelf,
		kTextUnplugCooler,
		kTextShirt,
		kTextWetCloth,
		kTextDirtyCloth,
		kTextOptions,
		kTextLoad,
		kTextSave,
		kTextDelete,
		kTextPlay,
		kTextQuit,
		kTextMusic,
		kTextAntialias,
		kTextScrolling,
		kTextPointerSound,
		kTextSubtitles,
		kTextOn,
		kTextOff,
		kTextFast,
		kTextSlow,
		kTextVolume,
		kTextBrightness,
		kTextCredits,
		kTextSaveSettings,
		kTextDefaultSettings,
		kTextConfirmQuit,
		kTextYes,
		kTextNo,
		kTextQuitKey,
		kTextLeaveHatch,
		kTextEnterSaveName,
		kTextNoSaves,
		kTextNewSave,
		kTextGameSaved,
		kTextSettingsSaved,
		kTextDefaultsRestored,
		kTextSaveFailed,
		kTextLoadFailed,
		kTextDeleteFailed,
		kTextNoFreeSlots,
		kTextDeleteKey,
		kTextCreditsFailed,
		kTextPlayBeginning,
		kTextPlayChapter,
		kTextDryMarkerPen,
		kTextSyringeWithAlcohol,
		kTextFakeMedicalChart,
		kTextHeadWithWig,
		kTextGlassWithWater,
		kTextBoxOfSyringes,
		kTextMedicalChart,
		kTextFakeChart,
		kTextMuseumDemoCondom,
		kTextFrozenBattery,
		kTextMayanPryingTool,
		kTextGroundCoffeeBowl,
		kTextEmptyBowl,
		kTextLadleWithBattery,
		kTextAnthropologyBooks,
		kTextDocuments,
		kTextAlteredLaser,
		kTextVarnishBriefcase,
		kTextWilly,
		kTextMayanBowlsAndJars,
		kTextExhibitBucket,
		kTextTeapot,
		kTextExhibitBowl,
		kTextThermalChamber,
		kTextKey,
		kTextNitrogenTank,
		kTextElectronMicroscope,
		kTextMakeshiftBullet,
		kTextPileOfMakeshiftBullets,
		kTextMendedStrap,
		kTextBottleWithWater,
		kTextBottleWithGasoline,
		kTextFilledMeasuringTube,
		kTextPolishedStone,
		kTextStoneOfLight,
		kTextMakeshiftMortar,
		kTextSteamOutletLever,
		kTextPressureWheel,
		kTextMakeshiftMiningTool,
		kTextHotScalpel,
		kTextOpenPods,
		kTextPutPlanIntoAction,
		kTextGoTo,
		kTextVideoDefinition,
		kTextHigh,
		kTextLow,
		kTeaserVirerReturns,
		kTeaserComingSoon,
		kTextCount
	};

	explicit DashwickStrings(Common::Language language);

	/** Builds the catalogue from the ZIP at `datFile`; false ends the start-up. */
	bool load(const Common::Path &datFile = Common::Path("velmora.dat"));
	/** Builds the catalogue from the members of an open engine data archive. */
	bool loadArchive(Common::Archive &zip);
	/**
	 * Reads one catalogue member over the stored texts. False for a damaged
	 * member; entries read before the damage stay.
	 */
	bool loadCatalogue(Common::SeekableReadStream &member);
	/** True when every interface text is present, empty ones included. */
	bool hasInterfaceTexts() const;

	Common::Language language() const { return _language; }

	Common::U32String lookup(const Common::String &key) const;
	Common::U32String text(TextId id) const;
	Common::U32String menuText(TextId id, bool menuForm) const;
	Common::U32String menuHelp(const Common::String &name) const;
	Common::U32String itemName(uint8 chapter, uint8 id) const;
	Common::U32String hotspotName(uint16 room, uint8 id) const;
	Common::U32String shackHotspotName(uint8 id) const;
	/** The caption of a verb or an item on hotspot `id`; `variant` may be null. */
	Common::U32String sceneActionCaption(uint16 room, uint8 id, uint8 item, bool look, const char *variant) const;
	Common::U32String combinationCaption(uint8 chapter, uint8 first, uint8 second) const;

	/** `pattern` with every '#' replaced by `object` and every '@' by `item`. */
	static Common::U32String formatActionCaption(const Common::U32String &pattern, const Common::U32String &object,
	                                             const Common::U32String &item);
	/** The code page of the game's own texts in `language`. */
	static Common::CodePage codePage(Common::Language language);
	/** The catalogue code of `language`; null when it uses English alone. */
	static const char *catalogueCode(Common::Language language);
	/** The key of interface text `id`. */
	static const char *textKey(TextId id);

private:
	bool loadMember(Common::Archive &zip, const char *code);

	Common::Language _language;
	Common::HashMap<Common::String, Common::U32String> _texts;
};

} // namespace Velmora

#endif
