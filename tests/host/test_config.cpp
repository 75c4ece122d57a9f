/*
 * Tests for ConfigManager. Each test uses its own fixture instance, and the log sink is pointed
 * into a vector so a test can count the "WARNING: " lines it caused. The cases cover how get()
 * chooses between the default, application, game and transient layers, typed reads and their
 * fallbacks, case-insensitive keys, and the rules for domains. They also cover the file round
 * trip: flushing, reloading, refusing to overwrite a damaged or unreadable file, and leaving out
 * entries that would not read back unchanged. The GUI options test works on the global ConfMan, so
 * TearDown clears that too.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/gui_options.h"
#include "common/ini_writer.h"
#include "common/textconsole.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using Common::ConfigManager;
using Common::String;

namespace {

// Every line the sink received during the current test, in order. It is cleared in SetUp and again
// between phases of a test, so that counts cover only the step being checked.
std::vector<std::string> g_log;

void captureLog(const char *line) {
	g_log.push_back(line);
}

class ConfigTest : public testing::Test {
protected:
	// The log is emptied before the sink is installed, so nothing from a previous test can be
	// counted.
	void SetUp() override {
		g_log.clear();
		Common::setLogSink(captureLog);
	}
	// The sink is removed so later code does not write into g_log. ConfMan is cleared because some
	// tests change that global instance rather than _config.
	void TearDown() override {
		Common::setLogSink(nullptr);
		ConfMan.clear();
	}

	// rfind at position 0 is a prefix test, so only lines beginning with "WARNING: " and
	// containing text are counted. Each match adds the bool as 0 or 1. An empty text matches every
	// warning line.
	static int warningsContaining(const std::string &text) {
		int count = 0;
		for (const std::string &line : g_log)
			count += line.rfind("WARNING: ", 0) == 0 && line.find(text) != std::string::npos;
		return count;
	}
	static int warningCount() { return warningsContaining(""); }

	// A fresh manager for each test, separate from the global ConfMan.
	ConfigManager _config;
};

// --- Lookup --------------------------------------------------------------

enum Layer { kDefault = 1, kApp = 2, kGame = 4, kTransient = 8 };

// layers is a bit set of Layer flags saying where the key is set. expected is what get("key") must
// return.
struct PrecedenceCase {
	int layers;
	const char *expected;
};

// gtest uses this to print a failing case as its layer bits rather than raw bytes.
void PrintTo(const PrecedenceCase &c, std::ostream *os) {
	*os << "layers " << c.layers;
}

class ConfigPrecedence : public ConfigTest, public testing::WithParamInterface<PrecedenceCase> {};

// Checks that defaults feed get() but never make hasKey() true. For example, layers kDefault|kApp
// (3) gives get "app", hasKey true, hasDefault true and hasKey in "game" false.
TEST_P(ConfigPrecedence, HighestLayerWinsAndHasKeyIgnoresDefaults) {
	const PrecedenceCase &c = GetParam();
	// The game domain must be active before anything is set, or the game layer would not be
	// searched. Making it active also creates it.
	_config.setActiveDomain("game");
	if (c.layers & kDefault)
		_config.registerDefault("key", "default");
	if (c.layers & kApp)
		_config.set("key", "app", ConfigManager::kApplicationDomain);
	if (c.layers & kGame)
		_config.set("key", "game", "game");
	if (c.layers & kTransient)
		_config.setTransient("key", "transient");

	EXPECT_EQ(String(c.expected), _config.get("key"));
	EXPECT_EQ((c.layers & (kApp | kGame | kTransient)) != 0, _config.hasKey("key"));
	EXPECT_EQ((c.layers & kDefault) != 0, _config.hasDefault("key"));
	EXPECT_EQ((c.layers & kGame) != 0, _config.hasKey("key", "game"));
}

// Together the rows fix the order transient over game over application over default. With no layer
// set, get returns the empty string.
INSTANTIATE_TEST_SUITE_P(Layers, ConfigPrecedence, testing::Values(
	PrecedenceCase{0, ""},
	PrecedenceCase{kDefault, "default"},
	PrecedenceCase{kDefault | kApp, "app"},
	PrecedenceCase{kDefault | kGame, "game"},
	PrecedenceCase{kApp | kGame, "game"},
	PrecedenceCase{kDefault | kApp | kGame, "game"},
	PrecedenceCase{kTransient, "transient"},
	PrecedenceCase{kDefault | kApp | kGame | kTransient, "transient"}),
                         TestSupport::nameBy([](const PrecedenceCase &c) {
	                         // The name joins the word of each set flag with "_", in flag order.
	                         // For example kDefault|kGame becomes "default_game".
	                         std::string name;
	                         for (const auto &[layer, word] :
	                              {std::pair{kDefault, "default"}, std::pair{kApp, "app"}, std::pair{kGame, "game"},
	                               std::pair{kTransient, "transient"}})
		                         if (c.layers & layer)
			                         name += name.empty() ? word : std::string("_") + word;
	                         // Zero layers would otherwise give an empty name, which gtest
	                         // rejects.
	                         return name.empty() ? std::string("none") : name;
                         }));

// A key that exists only in an inactive game domain is not found by an unqualified get. An
// explicit unknown domain returns empty and does not fall back to the application value.
TEST_F(ConfigTest, InactiveGameDomainIsNotSearched) {
	_config.set("key", "app", ConfigManager::kApplicationDomain);
	_config.addGameDomain("other");
	_config.set("key", "other", "other");
	_config.setActiveDomain("game");
	EXPECT_EQ(String("app"), _config.get("key"));
	EXPECT_EQ(String("other"), _config.get("key", "other"));
	EXPECT_EQ(String(), _config.get("key", "missing"));
	EXPECT_FALSE(_config.hasKey("key", "missing"));
}

TEST_F(ConfigTest, HostDefaultsAreDefaultsNotKeys) {
	// The values below come from the defaults layer, so they read back without hasKey becoming
	// true.
	_config.registerHostDefaults();
	EXPECT_EQ(192, _config.getInt("music_volume"));
	EXPECT_EQ(-1, _config.getInt("debuglevel"));
	EXPECT_TRUE(_config.getBool("hotspots"));
	EXPECT_FALSE(_config.hasKey("music_volume"));
	// Absent "subtitles" means shown; an engine registers it if it wants.
	EXPECT_FALSE(_config.hasDefault("subtitles"));
}

TEST_F(ConfigTest, VolumeReadsFromAnotherThreadSeeWholeValues) {
	// The mixer thread reads volumes while the options dialog writes them.
	_config.setActiveDomain("game");
	// The first value is valid before the reader starts, so its early reads cannot count as bad.
	_config.setInt("music_volume", 0);
	std::atomic<bool> stop{false};
	std::atomic<int> bad{0};
	// The reader keeps loading until told to stop. Any value mixed from two writes would match
	// none of the three values allowed below.
	std::thread mixer([&] {
		while (!stop.load()) {
			int volume = _config.getInt("music_volume");
			if (volume != 0 && volume != 100000 && volume != 256)
				bad.fetch_add(1);
		}
	});
	// The loop alternates 2000 times between the two values: odd i writes 100000 and even i writes
	// 256.
	for (int i = 0; i < 2000; ++i)
		_config.setInt("music_volume", (i & 1) ? 100000 : 256);
	// stop is set only after all writes. join() comes before bad is read, so every read has been
	// counted.
	stop.store(true);
	mixer.join();
	EXPECT_EQ(0, bad.load());
}

// --- Typed reads ---------------------------------------------------------

struct TypedCase {
	// Null means the key is never set. This is different from "", which sets it to the empty
	// string.
	const char *value; // null: key absent
	int asInt;
	// Whether getInt is expected to log exactly one warning.
	bool intWarns;
	bool asBool;
	// Whether getBool is expected to log exactly one warning.
	bool boolWarns;
};

void PrintTo(const TypedCase &c, std::ostream *os) {
	*os << (c.value ? std::string("\"") + c.value + "\"" : std::string("absent"));
}

class ConfigTyped : public ConfigTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(ConfigTyped, ParsesOrFallsBackWithWarning) {
	const TypedCase &c = GetParam();
	// The key is written as "Value" and read as "value", so every row also depends on
	// case-insensitive lookup.
	if (c.value)
		_config.set("Value", c.value);

	EXPECT_EQ(c.asInt, _config.getInt("value"));
	EXPECT_EQ(c.intWarns ? 1 : 0, warningCount());
	// Cleared so the getBool warning is counted apart from the getInt one.
	g_log.clear();
	EXPECT_EQ(c.asBool, _config.getBool("value"));
	EXPECT_EQ(c.boolWarns ? 1 : 0, warningCount());
}

// getInt takes an optional sign and decimal digits only. Hex, a leading space, trailing letters, a
// value too large and a double sign each give 0 and one warning. getBool takes true/yes/on and
// false/no/off in any case, plus "1" and "0". Any other text, including other numbers, gives false
// and one warning. An absent key or an empty value reads as 0 and false with no warning.
INSTANTIATE_TEST_SUITE_P(Values, ConfigTyped, testing::Values(
	TypedCase{nullptr, 0, false, false, false},
	TypedCase{"", 0, false, false, false},
	TypedCase{"192", 192, false, false, true},
	TypedCase{"-16", -16, false, false, true},
	TypedCase{"+7", 7, false, false, true},
	TypedCase{"1", 1, false, true, false},
	TypedCase{"0", 0, false, false, false},
	TypedCase{"0x10", 0, true, false, true},
	TypedCase{" 5", 0, true, false, true},
	TypedCase{"12abc", 0, true, false, true},
	TypedCase{"99999999999", 0, true, false, true},
	TypedCase{"+-3", 0, true, false, true},
	TypedCase{"TRUE", 0, true, true, false},
	TypedCase{"Yes", 0, true, true, false},
	TypedCase{"on", 0, true, true, false},
	TypedCase{"False", 0, true, false, false},
	TypedCase{"NO", 0, true, false, false},
	TypedCase{"off", 0, true, false, false},
	TypedCase{"maybe", 0, true, false, true}),
                         TestSupport::nameBy([](const TypedCase &c) {
	                         // Absent keys are named "absent". Any other row is "text_" plus
	                         // spelledName of its value.
	                         return c.value ? "text_" + TestSupport::spelledName(c.value) : "absent";
                         }));

TEST_F(ConfigTest, TypedSettersWriteCanonicalText) {
	_config.setInt("volume", -3);
	_config.setBool("flag", true);
	_config.setBool("other", false);
	// The path is given with a doubled and a trailing slash. getPath must return a path equal to
	// one without them.
	_config.setPath("path", Common::Path("/games//velmora/"));
	EXPECT_EQ(String("-3"), _config.get("volume"));
	EXPECT_EQ(String("true"), _config.get("flag"));
	EXPECT_EQ(String("false"), _config.get("other"));
	EXPECT_EQ(Common::Path("/games/velmora"), _config.getPath("path"));
	// Typed defaults are stored as text, as the getDefault results below show.
	_config.registerDefault("count", 7);
	_config.registerDefault("enabled", true);
	_config.registerDefault("name", "text");
	EXPECT_EQ(String("7"), _config.getDefault("count"));
	EXPECT_EQ(String("true"), _config.getDefault("enabled"));
	EXPECT_EQ(String("text"), _config.getDefault("name"));
}

// --- Keys and domains ----------------------------------------------------

TEST_F(ConfigTest, KeysMatchIgnoringCaseAndKeepFirstSpelling) {
	_config.set("Music_Volume", "1");
	// Setting the same key with other letter case replaces the value but keeps the first spelling
	// as the stored key. The writer emits that spelling too.
	_config.set("MUSIC_VOLUME", "2");
	EXPECT_EQ(String("2"), _config.get("music_volume"));
	const ConfigManager::Domain *app = _config.getDomain(ConfigManager::kApplicationDomain);
	ASSERT_NE(nullptr, app);
	ASSERT_EQ(1u, app->size());
	EXPECT_EQ(String("Music_Volume"), app->begin()->_key);
	EXPECT_NE(std::string::npos, _config.writeToString().toStdString().find("Music_Volume=2\n"));

	// Removal matches the key whatever its case.
	_config.removeKey("music_VOLUME", ConfigManager::kApplicationDomain);
	EXPECT_FALSE(_config.hasKey("Music_Volume"));
}

TEST_F(ConfigTest, SetWithoutDomainWritesActiveGameElseApplication) {
	// With no active domain, an unqualified set goes to the application domain.
	_config.set("key", "before");
	EXPECT_TRUE(_config.hasKey("key", ConfigManager::kApplicationDomain));

	// Making a domain active creates it, and later unqualified writes go there.
	_config.setActiveDomain("tumbry");
	EXPECT_TRUE(_config.hasGameDomain("tumbry"));
	_config.setInt("tumbry_language", 2);
	EXPECT_EQ(String("2"), _config.get("tumbry_language", "tumbry"));
	EXPECT_FALSE(_config.hasKey("tumbry_language", ConfigManager::kApplicationDomain));
	// An unqualified remove looks only in the active game domain, so the application copy
	// survives.
	_config.removeKey("key"); // from the game domain, which lacks it
	EXPECT_TRUE(_config.hasKey("key", ConfigManager::kApplicationDomain));

	// Removing the active domain clears the active name, and unqualified writes fall back to the
	// application domain.
	_config.removeGameDomain("tumbry");
	EXPECT_EQ(String(), _config.getActiveDomainName());
	_config.set("after", "x");
	EXPECT_TRUE(_config.hasKey("after", ConfigManager::kApplicationDomain));
}

TEST_F(ConfigTest, ReservedAndUnknownDomainsAreRefused) {
	// Three refusals, each with one warning: a reserved name as a game domain, the transient
	// domain as the active one, and a write into an unknown domain. None of them creates a game
	// domain.
	_config.addGameDomain(ConfigManager::kApplicationDomain);
	_config.setActiveDomain(ConfigManager::kTransientDomain);
	_config.set("key", "value", "nowhere");
	EXPECT_EQ(3, warningCount());
	EXPECT_TRUE(_config.getGameDomains().empty());
	EXPECT_FALSE(_config.hasGameDomain("nowhere"));
}

// --- The file ------------------------------------------------------------

TEST_F(ConfigTest, FlushWritesStableTextAndReloadsTheSameConfiguration) {
	TestSupport::TempDir dir;
	const Common::Path file(String(dir.str() + "/sub/quarnel.ini"));
	// The file and its sub directory do not exist yet. This load still succeeds, and it logs no
	// warning, as the zero count at the end shows.
	EXPECT_TRUE(_config.loadDefaultConfigFile(file));
	_config.registerDefault("music_volume", 192);
	_config.set("fullscreen", "true");
	_config.addGameDomain("velmora");
	_config.addGameDomain("empty");
	_config.addGameDomain("brimlock");
	_config.set("path", "/games/velmora", "velmora");
	_config.set("guioptions", "\xDF\x80\xDE\x87", "velmora");
	_config.set("Subtitles", "false", "velmora");
	_config.set("save_slot", "3", "brimlock");
	_config.setTransient("boot_param", "9001");
	// A write aimed at the transient domain by name is transient too, so it is not written.
	_config.set("save_slot", "5", ConfigManager::kTransientDomain);
	ASSERT_TRUE(_config.flushToDisk());

	const std::string written = TestSupport::readFile(dir.path() / "sub/quarnel.ini");
	// The writer emits the application section "[host]" first, then game domains in the order they
	// were added, including an empty one, with a blank line between sections. Defaults and
	// transient values are left out.
	EXPECT_EQ("[host]\nfullscreen=true\n\n"
	          "[velmora]\npath=/games/velmora\nguioptions=\xDF\x80\xDE\x87\nSubtitles=false\n\n"
	          "[empty]\n\n"
	          "[brimlock]\nsave_slot=3\n",
	          written);
	// No ".tmp" file may remain beside the written one.
	EXPECT_FALSE(std::filesystem::exists(dir.path() / "sub/quarnel.ini.tmp"));

	ConfigManager reread;
	ASSERT_TRUE(reread.loadConfigFile(file));
	EXPECT_EQ(_config.getGameDomains(), reread.getGameDomains());
	for (const char *name : {ConfigManager::kApplicationDomain, "velmora", "empty", "brimlock"}) {
		SCOPED_TRACE(name);
		ASSERT_NE(nullptr, reread.getDomain(name));
		EXPECT_TRUE(*_config.getDomain(name) == *reread.getDomain(name));
	}
	// The transient domain is not stored in the file, so it comes back empty.
	EXPECT_TRUE(reread.getDomain(ConfigManager::kTransientDomain)->empty());
	EXPECT_EQ(file, reread.getConfigFilePath());
	EXPECT_EQ(0, warningCount());
}

TEST_F(ConfigTest, MissingFileWarnsAndIsCreatedOnFlush) {
	TestSupport::TempDir dir;
	const Common::Path file(String(dir.str() + "/new.ini"));
	// A missing file is not an error for this load, but it logs one warning that names the file.
	EXPECT_TRUE(_config.loadConfigFile(file));
	EXPECT_EQ(1, warningsContaining("new.ini"));
	_config.set("k", "v");
	ASSERT_TRUE(_config.flushToDisk());
	// The flush creates the file; only the [host] section is written.
	EXPECT_EQ("[host]\nk=v\n", TestSupport::readFile(dir.path() / "new.ini"));
}

TEST_F(ConfigTest, FlushWithoutFileDoesNothing) {
	_config.set("k", "v");
	// With no file ever loaded there is nowhere to write, and the call fails without a warning.
	EXPECT_FALSE(_config.flushToDisk());
	EXPECT_EQ(0, warningCount());
}

struct DamageCase {
	const char *name;
	std::string text;
	// The line, counting from 1, that the warning must report.
	int line;
	const char *keptKey;    // in [host], parsed before the damage; may be null
	const char *droppedKey; // in [host] after the damage; may be null
};

void PrintTo(const DamageCase &c, std::ostream *os) {
	*os << c.name;
}

class ConfigDamagedFile : public ConfigTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(ConfigDamagedFile, IsReportedAndNeverOverwritten) {
	const DamageCase &c = GetParam();
	TestSupport::TempDir dir;
	dir.write("damaged.ini", c.text);
	const Common::Path file(String(dir.str() + "/damaged.ini"));

	// Parsing stops at the damage: keys before it are kept and keys after it are dropped. The
	// manager then marks the file as damaged.
	EXPECT_FALSE(_config.loadConfigFile(file));
	EXPECT_TRUE(_config.isConfigFileDamaged());
	EXPECT_EQ(1, warningsContaining("damaged.ini' is damaged at line " + std::to_string(c.line) + " "));
	if (c.keptKey) {
		EXPECT_EQ(String("1"), _config.get(c.keptKey, ConfigManager::kApplicationDomain));
	}
	if (c.droppedKey) {
		EXPECT_FALSE(_config.hasKey(c.droppedKey, ConfigManager::kApplicationDomain));
	}

	g_log.clear();
	// A change is made so the flush has something to write. It must still refuse, leave the bytes
	// unchanged and leave no temp file.
	_config.set("changed", "yes");
	EXPECT_FALSE(_config.flushToDisk());
	EXPECT_EQ(1, warningsContaining("not overwriting"));
	EXPECT_EQ(c.text, TestSupport::readFile(dir.path() / "damaged.ini"));
	EXPECT_FALSE(std::filesystem::exists(dir.path() / "damaged.ini.tmp"));
}

// OverlongLine has "b=" plus 197 bytes, 199 characters in all, one more than the longest line
// ConfigReading accepts. NulByte passes length 19 so the embedded zero byte and the rest of the
// text are kept. An indented line, a key before any section, an empty key and an unclosed or
// 49-character section name also count as damage.
INSTANTIATE_TEST_SUITE_P(Texts, ConfigDamagedFile, testing::Values(
	DamageCase{"SyntaxError", "[host]\na=1\nno equals sign\nb=2\n", 3, "a", "b"},
	DamageCase{"UnclosedSection", "[host]\na=1\n[velmora\nb=2\n", 3, "a", "b"},
	DamageCase{"KeyOutsideSection", "a=1\n[host]\nb=2\n", 1, nullptr, "b"},
	DamageCase{"EmptyKey", "[host]\na=1\n=2\nb=1\n", 3, "a", "b"},
	DamageCase{"Continuation", "[host]\na=1\n   b=1\nc=1\n", 3, "a", "c"},
	DamageCase{"OverlongLine", "[host]\na=1\nb=" + std::string(197, 'x') + "\nc=1\n", 3, "a", "b"},
	DamageCase{"NulByte", std::string("[host]\na=1\nb=\0\nc=1\n", 19), 3, "a", "b"},
	DamageCase{"LongSectionName", "[host]\na=1\n[" + std::string(49, 's') + "]\n[host]\nb=1\n", 3, "a", "b"}),
	[](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// A directory where the file should be cannot be read. The manager then also refuses to flush, so
// the directory is left in place.
TEST_F(ConfigTest, UnreadableFileIsProtectedToo) {
	TestSupport::TempDir dir;
	std::filesystem::create_directory(dir.path() / "dir.ini");
	EXPECT_FALSE(_config.loadConfigFile(Common::Path(String(dir.str() + "/dir.ini"))));
	EXPECT_FALSE(_config.flushToDisk());
	EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dir.ini"));
}

struct ReadCase {
	const char *name;
	std::string text;
	const char *section;
	const char *key;
	std::string value;
};

void PrintTo(const ReadCase &c, std::ostream *os) {
	*os << c.name;
}

class ConfigReading : public ConfigTest, public testing::WithParamInterface<ReadCase> {};

// The second argument names the text in messages.
TEST_P(ConfigReading, ReadsWhatInihReads) {
	const ReadCase &c = GetParam();
	EXPECT_TRUE(_config.loadFromString(c.text, c.name));
	EXPECT_EQ(String(c.value), _config.get(c.key, c.section));
}

// A semicolon starts a comment only after whitespace. ':' also separates key and value, and only
// the first separator splits the line. Repeated keys take the last value, and a repeated section
// adds to the first one. A BOM and CR before LF are skipped. "k=" plus 196 bytes, 198 characters,
// is the longest line that still reads.
INSTANTIATE_TEST_SUITE_P(Texts, ConfigReading, testing::Values(
	ReadCase{"SpacesAndInlineComment", "[host]\n  Key  =  some value ; note\n", "host", "key", "some value"},
	ReadCase{"SemicolonWithoutSpace", "[host]\nk=a;b\n", "host", "k", "a;b"},
	ReadCase{"ColonSeparator", "[host]\nk: v=w\n", "host", "k", "v=w"},
	ReadCase{"LastValueWins", "[g]\nk=1\nK=2\n", "g", "k", "2"},
	ReadCase{"SectionsMerge", "[g]\na=1\n[h]\nb=2\n[g]\nc=3\n", "g", "c", "3"},
	ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[host]\nk=v\n", "host", "k", "v"},
	ReadCase{"CrLf", "[host]\r\nk=v\r\n", "host", "k", "v"},
	ReadCase{"CommentsAndBlankLines", "; c\n# d\n\n[host]\n\n  ; e\nk=v\n", "host", "k", "v"},
	ReadCase{"LongestReadableLine", "[host]\nk=" + std::string(196, 'x') + "\n", "host", "k", std::string(196, 'x')}),
	[](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST_F(ConfigTest, TransientSectionInFileIsIgnored) {
	// A transient section in the file is skipped with one "reserved" warning. Its keys are
	// dropped, and it does not become a game domain.
	EXPECT_TRUE(_config.loadFromString("[__TRANSIENT]\nsave_slot=4\n[host]\nk=v\n", "text"));
	EXPECT_FALSE(_config.hasKey("save_slot"));
	EXPECT_EQ(1, warningsContaining("reserved"));
	EXPECT_TRUE(_config.getGameDomains().empty());
}

// --- The writer ----------------------------------------------------------

struct WriteCase {
	const char *name;
	std::string key;
	std::string value;
	// Whether the writer emits the entry, or leaves it out with a "not written" warning.
	bool written;
};

void PrintTo(const WriteCase &c, std::ostream *os) {
	*os << c.name;
}

class ConfigWriting : public ConfigTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ConfigWriting, WritesOnlyWhatReadsBack) {
	const WriteCase &c = GetParam();
	// Entries before and after the tested one show that leaving one out does not disturb its
	// neighbours.
	_config.set("before", "1");
	_config.set(c.key, c.value);
	_config.set("after", "2");
	const String text = _config.writeToString();
	EXPECT_EQ(c.written ? 0 : 1, warningsContaining("not written"));

	ConfigManager reread;
	ASSERT_TRUE(reread.loadFromString(text, "written"));
	EXPECT_EQ(String("1"), reread.get("before"));
	EXPECT_EQ(String("2"), reread.get("after"));
	EXPECT_EQ(c.written, reread.hasKey(c.key));
	if (c.written) {
		EXPECT_EQ(String(c.value), reread.get(c.key));
	}
	EXPECT_EQ(String(c.value), _config.get(c.key)); // memory keeps it either way
}

// Values are refused when whitespace then ';' would be read as a comment, when edge spaces would
// be trimmed, when they contain a line break, or when they are too long ("k" plus 195 bytes is
// written, 196 is not). Keys are refused when they contain '=' or ':', start with '#', '[' or a
// space.
INSTANTIATE_TEST_SUITE_P(Entries, ConfigWriting, testing::Values(
	WriteCase{"Plain", "key", "value", true},
	WriteCase{"SpaceSemicolonAtEnd", "key", "a;b ;", false},
	WriteCase{"SpaceSemicolon", "key", "a ;b", false},
	WriteCase{"TabSemicolon", "key", "a\t;b", false},
	WriteCase{"LeadingSemicolon", "key", ";a", true},
	WriteCase{"EqualsAndColonInValue", "key", "a=b:c", true},
	WriteCase{"HighBytes", "guioptions", "\xDF\x80\xDE\x87", true},
	WriteCase{"EmptyValue", "key", "", true},
	WriteCase{"LeadingSpace", "key", " value", false},
	WriteCase{"TrailingSpace", "key", "value ", false},
	WriteCase{"Newline", "key", "a\nb", false},
	WriteCase{"CarriageReturn", "key", "a\rb", false},
	WriteCase{"LongestLine", "k", std::string(195, 'v'), true},
	WriteCase{"OneOverLongest", "k", std::string(196, 'v'), false},
	WriteCase{"ThreeHundred", "key", std::string(300, 'v'), false},
	WriteCase{"EqualsInKey", "a=b", "v", false},
	WriteCase{"ColonInKey", "a:b", "v", false},
	WriteCase{"CommentKey", "#key", "v", false},
	WriteCase{"SectionKey", "[key", "v", false},
	WriteCase{"SpaceInKey", "two words", "v", true},
	WriteCase{"KeyLeadingSpace", " key", "v", false}),
	[](const testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

TEST_F(ConfigTest, UnwritableDomainNamesAreLeftOut) {
	// The first three names contain ']', '=' and whitespace before ';'. Together with the
	// 49-character name, that gives four warnings, and only "ok-name" reaches the file.
	for (const char *name : {"a]b", "a=b", "a ;b", "ok-name"})
		_config.addGameDomain(name);
	_config.addGameDomain(std::string(49, 'n'));
	const String text = _config.writeToString();
	EXPECT_EQ(4, warningsContaining("not written"));
	ConfigManager reread;
	ASSERT_TRUE(reread.loadFromString(text, "written"));
	Common::Array<String> expected;
	expected.push_back("ok-name");
	EXPECT_EQ(expected, reread.getGameDomains());
}

// --- GUI options ---------------------------------------------------------

TEST_F(ConfigTest, UpdateGameGUIOptionsWritesOnlyWhenChanged) {
	TestSupport::TempDir dir;
	const std::filesystem::path file = dir.path() / "quarnel.ini";
	// updateGameGUIOptions works on the global manager, so ConfMan is cleared and loaded here
	// instead of _config.
	ConfMan.clear();
	ASSERT_TRUE(ConfMan.loadDefaultConfigFile(Common::Path(String(file.string()))));

	// With no active target nothing is stored and nothing is flushed, so the file is never
	// created.
	Common::updateGameGUIOptions("\xDF\x80", "\xDE\x87"); // no active target
	EXPECT_FALSE(std::filesystem::exists(file));

	ConfMan.setActiveDomain("qorv2");
	// The stored value is the two arguments joined. Storing it writes the whole configuration to
	// the file at once.
	Common::updateGameGUIOptions("\xDF\x80", "\xDE\x87");
	EXPECT_EQ(String("\xDF\x80\xDE\x87"), ConfMan.get("guioptions", "qorv2"));
	EXPECT_EQ("[host]\n\n[qorv2]\nguioptions=\xDF\x80\xDE\x87\n", TestSupport::readFile(file));

	// Unchanged: the file is not touched again.
	dir.write("quarnel.ini", "marker");
	// A "marker" still in the file afterwards proves no flush happened.
	Common::updateGameGUIOptions("\xDF\x80", "\xDE\x87");
	EXPECT_EQ("marker", TestSupport::readFile(file));

	// A changed value writes out the configuration held in memory, replacing the marker rather
	// than merging with it.
	Common::updateGameGUIOptions("\xDF\x83", "");
	EXPECT_EQ(String("\xDF\x83"), ConfMan.get("guioptions"));
	EXPECT_EQ("[host]\n\n[qorv2]\nguioptions=\xDF\x83\n", TestSupport::readFile(file));
}

} // namespace
