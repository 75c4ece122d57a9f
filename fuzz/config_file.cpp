// Configuration text: whatever inih makes of the bytes, the manager must hold
// it without crashing, and what the writer produces must read back cleanly to
// exactly the entries it wrote.

#include "common/config-manager.h"
#include "common/ini_writer.h"
#include "common/textconsole.h"

#include <cstdlib>
#include <cstdio>

namespace {

void quiet(const char *) {}

void fail(const char *what, const Common::String &section, const Common::String &key) {
	fprintf(stderr, "round trip broken: %s [%s] '%s'\n", what, Common::toPrintable(section).c_str(),
	        Common::toPrintable(key).c_str());
	abort();
}

/** Every entry of `first` that the writer accepts is in `second` with the same spelling and value, and nothing else is. */
void checkSection(const Common::String &name, const Common::ConfigManager::Domain *first,
                  const Common::ConfigManager::Domain *second) {
	size_t written = 0;
	if (first) {
		for (const auto &entry : *first) {
			if (Common::IniWriter::checkEntry(entry._key, entry._value))
				continue;
			++written;
			const Common::String *value = second ? second->find(entry._key) : nullptr;
			if (!value)
				fail("key lost", name, entry._key);
			if (*value != entry._value)
				fail("value changed", name, entry._key);
		}
	}
	size_t reread = second ? second->size() : 0;
	if (reread != written)
		fail("key count differs", name, Common::String());
	if (second) {
		// Spellings survive as well as values.
		for (const auto &entry : *second) {
			bool found = false;
			for (const auto &orig : *first)
				found = found || orig._key == entry._key;
			if (!found)
				fail("key spelling changed", name, entry._key);
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool initialised = false;
	if (!initialised) {
		Common::setLogSink(quiet);
		initialised = true;
	}

	Common::ConfigManager first;
	first.loadFromString(Common::String((const char *)data, size), "fuzz input");
	// Exercise the typed readers on whatever came in.
	for (const Common::String &game : first.getGameDomains()) {
		first.setActiveDomain(game);
		(void)first.getInt("music_volume");
		(void)first.getBool("subtitles");
		(void)first.getPath("path");
	}
	first.setActiveDomain(Common::String());

	const Common::String text = first.writeToString();
	Common::ConfigManager second;
	if (!second.loadFromString(text, "written text"))
		fail("written text does not parse", Common::String(), Common::String());

	checkSection(Common::ConfigManager::kApplicationDomain, first.getDomain(Common::ConfigManager::kApplicationDomain),
	             second.getDomain(Common::ConfigManager::kApplicationDomain));
	Common::Array<Common::String> games = first.getGameDomains();
	for (const Common::String &game : games) {
		const Common::ConfigManager::Domain *written = second.getDomain(game);
		if (Common::IniWriter::checkSectionName(game)) {
			if (written)
				fail("refused domain came back", game, Common::String());
			continue;
		}
		if (!written)
			fail("domain lost", game, Common::String());
		checkSection(game, first.getDomain(game), written);
	}
	for (const Common::String &game : second.getGameDomains()) {
		if (!first.hasGameDomain(game))
			fail("domain appeared", game, Common::String());
	}
	return 0;
}
