// Fuzzes the fan-translation parser: the input after its first byte is a
// translation file, parsed the ways the engine parses it (listing, whole
// file with offsets and font, one file section, template collection).

#include "../fuzz_support.h"
#include "translations/fantranslations_detection.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	using Detection = Glimmark::FanTranslationHandlerDetection;
	if (size < 1 || size > 0x100000)
		return 0;
	const uint8 selector = data[0];
	const std::vector<byte> file(data + 1, data + size);
	Glimmark::PerFileTranslateableData *table[Detection::kFiles] = {};
	uint32 offsets[Detection::kFiles] = {};
	Glimmark::FontProperties font;
	Common::List<Common::Language> languages;
	Common::Language def = Common::UNK_LANG;
	const Common::Platform platform = (selector & 1) ? Common::kPlatformSegaCD : Common::kPlatformDOS;
	try {
		switch ((selector >> 1) & 3) {
		case 0:
			Detection::parseTranslationData(file.data(), (uint32)file.size(), "fuzz", platform, Common::UNK_LANG,
			                                Detection::kDetect, -1, nullptr, &languages, &def, nullptr, nullptr);
			break;
		case 1:
			Detection::parseTranslationData(file.data(), (uint32)file.size(), "fuzz", platform, Common::FR_FRA,
			                                Detection::kTranslate, -1, table, nullptr, nullptr, offsets, &font);
			// Then every file section found, as loading the files would read them.
			for (int f = 0; f < Detection::kFiles; f++) {
				FuzzSupport::check(offsets[f] <= file.size());
				Detection::parseTranslationData(file.data(), (uint32)file.size(), "fuzz", Common::kPlatformUnknown,
				                                Common::UNK_LANG, Detection::kTranslate, f, table, nullptr, nullptr,
				                                offsets, nullptr);
			}
			break;
		case 2:
			Detection::parseTranslationData(file.data(), (uint32)file.size(), "fuzz", platform, Common::UNK_LANG,
			                                Detection::kCollect, -1, table, nullptr, nullptr, nullptr, nullptr);
			break;
		default:
			Detection::parseTranslationData(file.data(), (uint32)file.size(), "fuzz", platform, Common::FR_FRA,
			                                Detection::kCollect, selector >> 3, table, nullptr, nullptr, nullptr,
			                                nullptr);
			break;
		}
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	for (int f = 0; f < Detection::kFiles; f++) {
		if (table[f])
			FuzzSupport::check(table[f]->texts.size() == table[f]->addresses.size());
		delete table[f];
	}
	return 0;
}
