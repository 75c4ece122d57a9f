// Fuzzes the translation string-table reader: the input is a
// "strings_<code>.yml" file. A malformed table may be refused (fatal error);
// a table that loads answers lookups of every key it holds.

#include "../fuzz_support.h"

#include "translation/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size > 0x10000)
		return 0;
	Olm::TextStringTable table;
	try {
		FuzzSupport::check(table.load(FuzzSupport::copyStream(data, size)));
	} catch (const Common::FatalError &) {
		return 0;
	}
	for (const auto &entry : table.entries()) {
		Common::String upper = entry._key;
		upper.toUppercase();
		FuzzSupport::check(table.getString(upper) != nullptr);
	}
	return 0;
}
