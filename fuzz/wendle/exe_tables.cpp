// Fuzzes the reader of the texts inside the game's executable: the input is
// the executable, read with both builds' layouts.

#include "../fuzz_support.h"

#include "resources/exe_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size > 0x80000)
		return 0;
	const Common::Array<byte> image(data, (uint)size);
	for (const Olm::ExecutableLayout *layout : {&Olm::kJapaneseExecutableLayout, &Olm::kKoreanExecutableLayout}) {
		Olm::ExecutableTexts texts;
		if (Olm::readExecutableTexts(image, *layout, texts)) {
			FuzzSupport::check(texts.mapLocationNames.size() == Olm::kMapLocationCount);
			FuzzSupport::check(texts.systemTexts.size() == Olm::kSystemTextCount);
			// The rows come from the layout alone, never from the file's offsets.
			FuzzSupport::check(texts.sceneChoiceTexts.size() ==
			                   (layout->sceneChoiceTableEnd - layout->sceneChoiceTableStart) / 32 + 1);
		}
	}
	return 0;
}
