/*
 * Tests DashwickStrings by building DKTX catalogue members in memory and reading them in one of
 * two ways: packed into a stored zip and passed to loadArchive, or passed alone to loadCatalogue.
 * The tests check which members are refused. They check that the chosen language's catalogue
 * overrides English, with every interface key required only after both catalogues are read. They
 * also check the table from language to catalogue code and code page, the fallback chains for
 * action, combination and menu captions, and the # and @ substitution in formatActionCaption. Text
 * results are compared as UTF-8 through utf8().
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/endian.h"
#include "common/memstream.h"
#include "common/ptr.h"
#include "common/zip-archive.h"

#include "dashwick/text/strings.h"
#include "text_fixtures.h"

#include <map>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Bytes = std::vector<byte>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds one catalogue member. It starts with an 8-byte header: the magic "DKTX", then a
// little-endian version at offset 4 and the entry count at offset 6. Each entry follows as a
// 4-byte record holding the key length and the text length (LE uint16 each), then the key bytes
// and the text bytes with no terminator. Example: {{"c", ""}} takes 8 + 4 + 1 + 0 = 13 bytes.
Bytes catalogue(const Entries &entries, uint16 version = 2) {
	// The four zero bytes hold the places for version and count, which are written in place on the
	// next two lines.
	Bytes out = {'D', 'K', 'T', 'X', 0, 0, 0, 0};
	WRITE_LE_UINT16(out.data() + 4, version);
	WRITE_LE_UINT16(out.data() + 6, (uint16)entries.size());
	for (const auto &e : entries) {
		byte lengths[4];
		WRITE_LE_UINT16(lengths, (uint16)e.first.size());
		WRITE_LE_UINT16(lengths + 2, (uint16)e.second.size());
		out.insert(out.end(), lengths, lengths + 4);
		out.insert(out.end(), e.first.begin(), e.first.end());
		out.insert(out.end(), e.second.begin(), e.second.end());
	}
	return out;
}

/** Every interface key with the text "<key>", plus `extra`. */
Entries interfaceEntries(const Entries &extra = {}) {
	Entries e;
	// Walks every TextId from 0 to kTextCount - 1, so a catalogue built from this has every
	// interface key the load demands. The "<key>" text lets a test see which entry answered, e.g.
	// "<interface.load>".
	for (int id = 0; id < DashwickStrings::kTextCount; ++id) {
		const char *key = DashwickStrings::textKey((DashwickStrings::TextId)id);
		e.emplace_back(key, std::string("<") + key + ">");
	}
	// Extra entries go after the interface keys, so a key given here is stored twice. The empty
	// interface.goTo check further down expects the later entry to be the one read.
	e.insert(e.end(), extra.begin(), extra.end());
	return e;
}

bool loadFrom(DashwickStrings &strings, const std::vector<std::pair<std::string, Bytes>> &members) {
	// The archive is declared after zip, so it is destroyed first, while the buffer its
	// MemoryReadStream reads from is still alive.
	const Bytes zip = TextFixtures::buildStoredZip(members);
	Common::ScopedPtr<Common::Archive> archive(
	    Common::makeZipArchive(new Common::MemoryReadStream(zip.data(), (uint32)zip.size())));
	// EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function
	// returning bool. A zip that fails to open is still reported, and the function returns false.
	EXPECT_TRUE(archive);
	return archive && strings.loadArchive(*archive);
}

// Encodes to UTF-8 so that expectations can be written as plain byte strings, including escaped
// multibyte ones.
std::string utf8(const Common::U32String &s) {
	return s.encode().c_str();
}

// Reads one member straight from a stream, with no zip involved, so each refusal case exercises
// only the catalogue parser.
bool readsMember(const Bytes &member) {
	DashwickStrings strings(Common::EN_ANY);
	Common::MemoryReadStream in(member.data(), (uint32)member.size());
	return strings.loadCatalogue(in);
}

// The accepted member includes a dotted key and an empty text. Each refused member changes a
// single thing: zero count, version 1 instead of 2, wrong magic, zero key length, a trailing byte,
// a zero byte in the text or in the key, truncation, a header with no records, and a 7-byte
// header.
TEST(DashwickStrings, MemberRefusals) {
	const Bytes good = catalogue({{"a.b", "text"}, {"c", ""}});
	EXPECT_TRUE(readsMember(good));

	Bytes extra = good;
	extra.push_back('x');
	Bytes textWithZero = catalogue({{"a", std::string("t\0t", 3)}});
	Bytes keyWithZero = catalogue({{std::string("a\0", 2), "t"}});
	// good is 8 + (4 + 3 + 4) + (4 + 1 + 0) = 24 bytes. Dropping the last byte removes the key
	// byte 'c', so the final record's lengths reach past the end.
	Bytes lengthsPastEnd = good;
	lengthsPastEnd.resize(lengthsPastEnd.size() - 1);
	const struct {
		const char *what;
		Bytes member;
	} refused[] = {
	    {"count 0", catalogue({})},
	    {"version 1", catalogue({{"a", "b"}}, 1)},
	    {"other magic", [] { Bytes b = catalogue({{"a", "b"}}); b[0] = 'X'; return b; }()},
	    {"key length 0", catalogue({{"", "t"}})},
	    {"an extra byte", extra},
	    {"text with a zero byte", textWithZero},
	    {"key with a zero byte", keyWithZero},
	    {"one byte short", lengthsPastEnd},
	    {"header only", Bytes(good.begin(), good.begin() + 8)},
	    {"short header", Bytes(good.begin(), good.begin() + 7)},
	};
	// The streamed message names the case when a refused member is wrongly accepted.
	for (const auto &c : refused)
		EXPECT_FALSE(readsMember(c.member)) << c.what;
}

TEST(DashwickStrings, LanguageOverEnglishAndPresenceAfterBoth) {
	Entries en = interfaceEntries({{"item.2.5", "torch"}, {"hotspot.4030.1", "door"}});
	// German lacks the item name but replaces a hotspot; "interface.goTo" is only in German.
	en.erase(std::find_if(en.begin(), en.end(), [](const auto &e) { return e.first == "interface.goTo"; }));
	// The German member holds only two keys. Everything else must come from English.
	const Bytes de = catalogue({{"hotspot.4030.1", "T\xC3\xBCr"}, {"interface.goTo", "Gehe zu"}});

	DashwickStrings german(Common::DE_DEU);
	// Members are looked up as dashwick/<code>.dat, where the code for German is "de" (see the
	// code table test).
	ASSERT_TRUE(loadFrom(german, {{"dashwick/en.dat", catalogue(en)}, {"dashwick/de.dat", de}}));
	EXPECT_EQ(utf8(german.itemName(2, 5)), "torch");
	EXPECT_EQ(utf8(german.hotspotName(4030, 1)), "T\xC3\xBCr");
	EXPECT_EQ(utf8(german.text(DashwickStrings::kTextGoTo)), "Gehe zu");

	// English alone misses "interface.goTo"; a language without a catalogue
	// of its own uses English alone, and so does a value beyond the table.
	for (Common::Language lang : {Common::EN_ANY, Common::JA_JPN, Common::PT_BRA, Common::UNK_LANG}) {
		DashwickStrings strings(lang);
		// de.dat sits in the same archive but doesn't rescue these loads. So it is read only for a
		// language whose code is "de", and English still lacks interface.goTo.
		EXPECT_FALSE(loadFrom(strings, {{"dashwick/en.dat", catalogue(en)}, {"dashwick/de.dat", de}})) << lang;
	}
	// A chosen language whose member is missing or damaged fails the load.
	DashwickStrings french(Common::FR_FRA);
	// French has the code "fr" but the archive has no fr.dat. The load fails even though the
	// English catalogue is complete.
	EXPECT_FALSE(loadFrom(french, {{"dashwick/en.dat", catalogue(interfaceEntries())}}));
	DashwickStrings polish(Common::PL_POL);
	// pl.dat exists but has a count of 0, the first case that loadCatalogue refuses.
	EXPECT_FALSE(loadFrom(polish, {{"dashwick/en.dat", catalogue(interfaceEntries())},
	                               {"dashwick/pl.dat", catalogue({})}}));
	// A key stored empty counts as present.
	Entries emptyGoTo = interfaceEntries({{"interface.goTo", ""}});
	DashwickStrings english(Common::EN_ANY);
	// emptyGoTo holds interface.goTo twice: first as "<interface.goTo>", then as "". The next line
	// shows the later, empty text was kept.
	EXPECT_TRUE(loadFrom(english, {{"dashwick/en.dat", catalogue(emptyGoTo)}}));
	EXPECT_TRUE(english.text(DashwickStrings::kTextGoTo).empty());
	// An archive without dashwick/en.dat fails the load, even for a language that needs no
	// catalogue of its own.
	EXPECT_FALSE(loadFrom(english, {{"readme.txt", {'h', 'i'}}}));
}

TEST(DashwickStrings, CatalogueCodesAndCodePages) {
	const struct {
		Common::Language lang;
		const char *code;
		Common::CodePage page;
	} cases[] = {
	    {Common::CS_CZE, "cs", Common::kDos852}, {Common::DE_DEU, "de", Common::kDos850},
	    {Common::ES_ESP, "es", Common::kDos850}, {Common::FR_FRA, "fr", Common::kDos850},
	    {Common::HU_HUN, "hu", Common::kDos852}, {Common::IT_ITA, "it", Common::kDos850},
	    {Common::PL_POL, "pl", Common::kDos852}, {Common::EN_ANY, nullptr, Common::kDos850},
	    {Common::CA_ESP, nullptr, Common::kDos850}, {Common::NL_NLD, nullptr, Common::kDos850},
	    {Common::PT_BRA, nullptr, Common::kDos850}, {Common::ZH_TWN, nullptr, Common::kDos850},
	    {Common::UNK_LANG, nullptr, Common::kDos850},
	};
	for (const auto &c : cases) {
		const char *code = DashwickStrings::catalogueCode(c.lang);
		// Null is mapped to "-" on both sides, so EXPECT_EQ compares text instead of pointers and
		// can print a missing code.
		EXPECT_EQ(std::string(code ? code : "-"), std::string(c.code ? c.code : "-")) << c.lang;
		EXPECT_EQ(DashwickStrings::codePage(c.lang), c.page) << c.lang;
	}
}

TEST(DashwickStrings, CaptionFallBacks) {
	DashwickStrings s(Common::EN_ANY);
	ASSERT_TRUE(loadFrom(s, {{"dashwick/en.dat",
	                          catalogue(interfaceEntries({
	                              {"action.4030.look.1", "look at #"},
	                              {"action.4030.look.1.open", "look into #"},
	                              {"action.4030.use.1", ""},
	                              {"action.4030.item.5.2", "put @ on #"},
	                              {"action.4030.item.0.3", "use @ with #"},
	                              {"combination.4.1.2", "both"},
	                              {"combination.4.1.0", "first"},
	                              {"combination.4.0.7", "second"},
	                              {"menu.load", "Load game"},
	                              {"menu.help.volume", "Louder"},
	                              {"hotspot.5030.2", "shack door"},
	                          }))}}));
	// Traces in room 4030: look with variant "open" finds action.4030.look.1.open, while "shut"
	// has no key and falls back to action.4030.look.1. Use 1 with no item returns the stored empty
	// text. Item 5 on action 2 finds item.5.2. Item 5 on action 3 has no item.5.3 and falls back
	// to item.0.3. Action 0 with an item gives the interface.goTo text. Action 1 with item 5 and
	// action 0 with no item both give "".
	const struct {
		uint8 id;
		uint8 item;
		bool look;
		const char *variant;
		const char *caption;
	} actions[] = {
	    {1, 0, true, nullptr, "look at #"},   {1, 0, true, "open", "look into #"},
	    {1, 0, true, "shut", "look at #"},    {1, 0, false, nullptr, ""},
	    {2, 5, false, nullptr, "put @ on #"}, {3, 5, false, nullptr, "use @ with #"},
	    {0, 5, false, nullptr, "<interface.goTo>"}, {1, 5, false, nullptr, ""},
	    {0, 0, false, nullptr, ""},
	};
	for (const auto &a : actions)
		EXPECT_EQ(utf8(s.sceneActionCaption(4030, a.id, a.item, a.look, a.variant)), a.caption)
		    << (int)a.id << " " << (int)a.item << " " << (a.variant ? a.variant : "");

	EXPECT_EQ(utf8(s.combinationCaption(4, 1, 2)), "both");
	// No combination.4.1.3 exists, so the lookup falls back to combination.4.1.0.
	EXPECT_EQ(utf8(s.combinationCaption(4, 1, 3)), "first");
	// Neither 4.9.7 nor 4.9.0 exists; 4.0.7 answers.
	EXPECT_EQ(utf8(s.combinationCaption(4, 9, 7)), "second");
	// 4.9.8, 4.9.0 and 4.0.8 are all missing, so the result is empty.
	EXPECT_EQ(utf8(s.combinationCaption(4, 9, 8)), "");
	EXPECT_EQ(utf8(s.menuText(DashwickStrings::kTextLoad, true)), "Load game");
	// With false, the menu key is skipped and the interface text is returned.
	EXPECT_EQ(utf8(s.menuText(DashwickStrings::kTextLoad, false)), "<interface.load>");
	// There is no menu.save key, so the interface text is used even when the menu text is asked
	// for.
	EXPECT_EQ(utf8(s.menuText(DashwickStrings::kTextSave, true)), "<interface.save>");
	EXPECT_EQ(utf8(s.menuHelp("volume")), "Louder");
	// Room 5030's hotspot key is read, not the room the strings were loaded for.
	EXPECT_EQ(utf8(s.shackHotspotName(2)), "shack door");
	EXPECT_EQ(utf8(s.text(DashwickStrings::kTeaserComingSoon)), "<teaser.comingSoon>");
}

// # becomes the object and @ becomes the item. Inserted text is not scanned again: "#@#" with "a#"
// and "b@" yields "a#b@a#". An empty pattern stays empty.
TEST(DashwickStrings, FormatActionCaption) {
	const struct {
		const char *pattern, *object, *item, *result;
	} cases[] = {
	    {"# on @", "door", "key", "door on key"},
	    {"plain words", "door", "key", "plain words"},
	    {"#@#", "a#", "b@", "a#b@a#"},
	    {"", "door", "key", ""},
	};
	for (const auto &c : cases)
		EXPECT_EQ(utf8(DashwickStrings::formatActionCaption(c.pattern, c.object, c.item)), c.result) << c.pattern;
}

} // namespace
} // namespace Velmora
