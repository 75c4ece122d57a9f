// Fuzzes the translation catalogue reader: any input is read as a catalogue;
// an accepted one is walked through every language, and a refused one must
// leave the manager with the built-in language only.

#include "common/memstream.h"
#include "common/textconsole.h"
#include "common/translation.h"

#include <cstdlib>

namespace {

void quiet(const char *) {}

void check(bool condition) {
	if (!condition)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0xFFFFFFFFu)
		return 0;

	Common::TranslationManager manager(Common::String("fuzz-absent.dat"));
	Common::MemoryReadStream in(data, (uint32)size);
	if (!manager.loadFromStream(in, "fuzz.dat")) {
		check(manager.getSupportedLanguageNames().empty());
		check(manager.currentIsBuiltinLanguage());
		return 0;
	}

	// Keys to look up: a few slices of the input itself, so that the fuzzer
	// can make them match messages.
	Common::String keys[3];
	for (size_t i = 0; i < 3; ++i) {
		const size_t from = size * i / 3;
		keys[i] = Common::String((const char *)data + from, (uint32)(size / 3 < 16 ? size / 3 : 16));
	}

	const Common::TLangArray languages = manager.getSupportedLanguageNames();
	for (const Common::TLanguage &language : languages) {
		const Common::String code = manager.getLangById(language.id);
		const int parsed = manager.parseLanguage(code);
		check(parsed != Common::kTranslationNotFound && parsed <= language.id);
		check(manager.getLangById(parsed).equalsIgnoreCase(code));

		manager.setLanguage(code);
		const Common::StringArray contexts = manager.getContexts();
		for (const Common::String &key : keys) {
			manager.getTranslation(key);
			for (const Common::String &context : contexts)
				manager.getTranslation(key, context);
		}
	}
	manager.setLanguage("");
	check(manager.currentIsBuiltinLanguage());
	check(manager.getContexts().empty());
	return 0;
}
