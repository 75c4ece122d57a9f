// Fuzzes string blocks and translation packages: the input is split into a
// package and a string block; the package is loaded, then strings are
// decoded from every offset in the DOS and Amiga forms.

#include "qorv2_fuzz.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x40000)
		return 0;
	const auto slices = Qorv2Fuzz::split(data, size, 2);
	if (slices.empty())
		return 0;
	for (bool amiga : {false, true}) {
		std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(amiga);
		Common::MemoryReadStream package(slices[0].first, (uint32)slices[0].second);
		engine->readTranslationPackage(package, "fuzz.dat");
		Common::MemoryReadStream block(slices[1].first, (uint32)slices[1].second);
		for (int offset = 0; offset < (int)block.size() && offset < 64; offset++) {
			const Common::Array<Common::String> texts = engine->decodeStrings(&block, offset, 3, 1 + offset % 3, offset % 2);
			Qorv2Fuzz::check(texts.size() == 3);
			engine->computeStringIndex(&block, offset);
		}
		engine->translateUiLabel("A");
		engine->translateHotspotLabel("B");
	}
	return 0;
}
