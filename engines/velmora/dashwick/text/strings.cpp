/*
 * Loads interface and game texts from a zip of catalogues and answers lookups by dotted key. load
 * opens the archive, and loadArchive reads the English catalogue and then the host language's over
 * it, so translated keys replace English ones and missing ones fall back to English; a load
 * succeeds only when every interface key exists. Each catalogue holds a big-endian magic, a
 * little-endian version and entry count, then length-prefixed key and text pairs. The caption
 * helpers build keys from room, item and hotspot numbers and try specific keys before general
 * ones; an unknown key yields an empty string.
 */
#include "dashwick/text/strings.h"

#include "common/archive.h"
#include "common/endian.h"
#include "common/ptr.h"
#include "common/textconsole.h"
#include "common/zip-archive.h"

#include <vector>

namespace Velmora {

namespace {

// Indexed by TextId through textKey, so its order must follow the ids; hasInterfaceTexts requires
// every key listed here.
const char *const kDashwickTextKeys[DashwickStrings::kTextCount] = {
	"interface.look",
	"interface.take",
	"interface.use",
	"interface.putAway",
	"interface.with",
	"interface.inventory",
	"interface.resume",
	"interface.open",
	"interface.close",
	"interface.move",
	"interface.lookThrough",
	"interface.usePhone",
	"interface.takeFromShelf",
	"interface.unplugCooler",
	"interface.shirt",
	"interface.wetCloth",
	"interface.dirtyCloth",
	"interface.options",
	"interface.load",
	"interface.save",
	"interface.delete",
	"interface.play",
	"interface.quit",
	"interface.music",
	"interface.antialias",
	"interface.scrolling",
	"interface.pointerSound",
	"interface.subtitles",
	"interface.on",
	"interface.off",
	"interface.fast",
	"interface.slow",
	"interface.volume",
	"interface.brightness",
	"interface.credits",
	"interface.saveSettings",
	"interface.defaultSettings",
	"interface.confirmQuit",
	"interface.yes",
	"interface.no",
	"interface.quitKey",
	"interface.leaveHatch",
	"interface.enterSaveName",
	"interface.noSaves",
	"interface.newSave",
	"interface.gameSaved",
	"interface.settingsSaved",
	"interface.defaultsRestored",
	"interface.saveFailed",
	"interface.loadFailed",
	"interface.deleteFailed",
	"interface.noFreeSlots",
	"interface.deleteKey",
	"interface.creditsFailed",
	"interface.playBeginning",
	"interface.playChapter",
	"interface.dryMarkerPen",
	"interface.syringeWithAlcohol",
	"interface.fakeMedicalChart",
	"interface.headWithWig",
	"interface.glassWithWater",
	"interface.boxOfSyringes",
	"interface.medicalChart",
	"interface.fakeChart",
	"interface.museumDemoCondom",
	"interface.frozenBattery",
	"interface.mayanPryingTool",
	"interface.groundCoffeeBowl",
	"interface.emptyBowl",
	"interface.ladleWithBattery",
	"interface.anthropologyBooks",
	"interface.documents",
	"interface.alteredLaser",
	"interface.varnishBriefcase",
	"interface.willy",
	"interface.mayanBowlsAndJars",
	"interface.exhibitBucket",
	"interface.teapot",
	"interface.exhibitBowl",
	"interface.thermalChamber",
	"interface.key",
	"interface.nitrogenTank",
	"interface.electronMicroscope",
	"interface.makeshiftBullet",
	"interface.pileOfMakeshiftBullets",
	"interface.mendedStrap",
	"interface.bottleWithWater",
	"interface.bottleWithGasoline",
	"interface.filledMeasuringTube",
	"interface.polishedStone",
	"interface.stoneOfLight",
	"interface.makeshiftMortar",
	"interface.steamOutletLever",
	"interface.pressureWheel",
	"interface.makeshiftMiningTool",
	"interface.hotScalpel",
	"interface.openPods",
	"interface.putPlanIntoAction",
	"interface.goTo",
	"interface.videoDefinition",
	"interface.high",
	"interface.low",
	"teaser.virerReturns",
	"teaser.comingSoon",
};

// The first eight bytes of each catalogue: this magic, read big-endian, then the version and entry
// count, read little-endian.
const uint32 kDashwickCatalogueMagic = MKTAG('D', 'K', 'T', 'X');
const uint16 kDashwickCatalogueVersion = 2;

/** Catalogue codes by host language value minus 3 (Czech up to Polish). */
const char *const kDashwickCatalogueCodes[26] = {
	"cs", nullptr, "de", nullptr, nullptr, nullptr, nullptr, "es", nullptr, nullptr, nullptr, nullptr, "fr",
	nullptr, nullptr, nullptr, "hu", "it", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "pl",
};

/** Reads `len` bytes as a string; false when the stream fell short or a zero byte came. */
bool readCatalogueString(Common::SeekableReadStream &in, uint16 len, Common::String &out) {
	std::vector<char> buf(len);
	if (in.read(buf.data(), len) != len)
		return false;
	// An embedded zero byte fails the entry, and with it the whole catalogue.
	for (char c : buf) {
		if (c == 0)
			return false;
	}
	out = Common::String(buf.data(), len);
	return true;
}

} // namespace

DashwickStrings::DashwickStrings(Common::Language language) : _language(language) {}

const char *DashwickStrings::textKey(TextId id) {
	assert(id < kTextCount && "id < kTextCount");
	return kDashwickTextKeys[id];
}

const char *DashwickStrings::catalogueCode(Common::Language language) {
	// The table covers Czech (3) up to Polish (28); anything else is English.
	const int index = (int)language - 3;
	if (index < 0 || index >= 26)
		return nullptr;
	return kDashwickCatalogueCodes[index];
}

Common::CodePage DashwickStrings::codePage(Common::Language language) {
	switch (language) {
	case Common::CS_CZE:
	case Common::HU_HUN:
	case Common::PL_POL:
		return Common::kDos852;
	default:
		return Common::kDos850;
	}
}

bool DashwickStrings::load(const Common::Path &datFile) {
	// makeZipArchive gives null when the file can't be opened as a zip; the old texts are cleared
	// even then.
	Common::ScopedPtr<Common::Archive> zip(Common::makeZipArchive(datFile));
	if (!zip) {
		_texts.clear();
		return false;
	}
	return loadArchive(*zip);
}

bool DashwickStrings::loadArchive(Common::Archive &zip) {
	// Cleared first, so texts from an earlier load never survive. A failure part-way leaves
	// whatever was read so far.
	_texts.clear();
	if (!loadMember(zip, "en"))
		return false;
	const char *code = catalogueCode(_language);
	// English is required; a language member, when there is one, is required too.
	if (code && !loadMember(zip, code))
		return false;
	return hasInterfaceTexts();
}

bool DashwickStrings::loadMember(Common::Archive &zip, const char *code) {
	Common::ScopedPtr<Common::SeekableReadStream> member(
	    zip.createReadStreamForMember(Common::Path(Common::String::format("dashwick/%s.dat", code))));
	return member && loadCatalogue(*member);
}

bool DashwickStrings::loadCatalogue(Common::SeekableReadStream &member) {
	byte header[8];
	if (member.read(header, sizeof(header)) != sizeof(header))
		return false;
	if (READ_BE_UINT32(header) != kDashwickCatalogueMagic || READ_LE_UINT16(header + 4) != kDashwickCatalogueVersion)
		return false;
	const uint16 count = READ_LE_UINT16(header + 6);
	if (count == 0)
		return false;

	for (uint32 i = 0; i < count; ++i) {
		byte lengths[4];
		if (member.read(lengths, 4) != 4)
			return false;
		const uint16 keyLength = READ_LE_UINT16(lengths);
		const uint16 textLength = READ_LE_UINT16(lengths + 2);
		if (keyLength == 0)
			return false;
		// Both strings must fit in what remains of the member before anything is read; two 16-bit
		// lengths cannot overflow the 64-bit sum.
		const int64 left = member.size() - member.pos();
		if (left < (int64)keyLength + textLength)
			return false;
		Common::String key, text;
		if (!readCatalogueString(member, keyLength, key) || !readCatalogueString(member, textLength, text) ||
		    member.err())
			return false;
		// A later entry or a later catalogue replaces the earlier value for the same key.
		_texts.setVal(key, Common::U32String(text.c_str(), text.size()));
	}
	// The member must end exactly after its last entry; trailing bytes fail it.
	return !member.err() && member.pos() == member.size();
}

bool DashwickStrings::hasInterfaceTexts() const {
	for (const char *key : kDashwickTextKeys) {
		if (!_texts.contains(key))
			return false;
	}
	return true;
}

Common::U32String DashwickStrings::lookup(const Common::String &key) const {
	// Missing keys give an empty string, which the caption helpers treat as not found.
	return _texts.getValOrDefault(key);
}

Common::U32String DashwickStrings::text(TextId id) const {
	return lookup(textKey(id));
}

Common::U32String DashwickStrings::menuText(TextId id, bool menuForm) const {
	if (menuForm) {
		// "interface." is ten characters; the menu form keeps the rest.
		const Common::U32String menu = lookup(Common::String("menu.") + (textKey(id) + 10));
		if (!menu.empty())
			return menu;
	}
	return text(id);
}

Common::U32String DashwickStrings::menuHelp(const Common::String &name) const {
	return lookup("menu.help." + name);
}

Common::U32String DashwickStrings::itemName(uint8 chapter, uint8 id) const {
	return lookup(Common::String::format("item.%u.%u", (uint)chapter, (uint)id));
}

Common::U32String DashwickStrings::hotspotName(uint16 room, uint8 id) const {
	return lookup(Common::String::format("hotspot.%u.%u", (uint)room, (uint)id));
}

Common::U32String DashwickStrings::shackHotspotName(uint8 id) const {
	return hotspotName(5030, id);
}

// Tries the variant of the base key, then the base key. Only item actions fall further: to the
// room's item-0 action for the hotspot, then, for hotspot 0, the go-to text. Example: room 2020,
// hotspot 3, item 5, variant "b" tries action.2020.item.5.3.b, action.2020.item.5.3 and
// action.2020.item.0.3.
Common::U32String DashwickStrings::sceneActionCaption(uint16 room, uint8 id, uint8 item, bool look,
                                                      const char *variant) const {
	const Common::String base =
	    item == 0 ? Common::String::format("action.%u.%s.%u", (uint)room, look ? "look" : "use", (uint)id)
	              : Common::String::format("action.%u.item.%u.%u", (uint)room, (uint)item, (uint)id);
	if (variant) {
		const Common::U32String varied = lookup(base + "." + variant);
		if (!varied.empty())
			return varied;
	}
	Common::U32String caption = lookup(base);
	if (!caption.empty() || item == 0)
		return caption;
	caption = lookup(Common::String::format("action.%u.item.0.%u", (uint)room, (uint)id));
	if (caption.empty() && id == 0)
		return text(kTextGoTo);
	return caption;
}

Common::U32String DashwickStrings::combinationCaption(uint8 chapter, uint8 first, uint8 second) const {
	// From most to least specific: the exact pair, the first item with any partner, then any item
	// with the second. Chapter 3 with items 4 and 7 tries combination.3.4.7, combination.3.4.0 and
	// combination.3.0.7.
	const Common::String keys[] = {
	    Common::String::format("combination.%u.%u.%u", (uint)chapter, (uint)first, (uint)second),
	    Common::String::format("combination.%u.%u.0", (uint)chapter, (uint)first),
	    Common::String::format("combination.%u.0.%u", (uint)chapter, (uint)second),
	};
	for (const Common::String &key : keys) {
		const Common::U32String caption = lookup(key);
		if (!caption.empty())
			return caption;
	}
	return Common::U32String();
}

// Replaces each '#' with the object name and each '@' with the item name, and copies every other
// character. Example: "Use @ on #" with item "key" and object "door" gives "Use key on door".
Common::U32String DashwickStrings::formatActionCaption(const Common::U32String &pattern,
                                                       const Common::U32String &object,
                                                       const Common::U32String &item) {
	Common::U32String out;
	for (uint32 i = 0; i < pattern.size(); ++i) {
		const Common::u32char_type_t c = pattern[i];
		if (c == 0x23)
			out += object;
		else if (c == 0x40)
			out += item;
		else
			out += c;
	}
	return out;
}

} // namespace Velmora
