// Fuzzes the grammar of translated text lines, colours and shadow offsets:
// the input is one string-table value, read as a line, a colour and a list
// of shadow offsets, and the settings that hold numbers.

#include "../fuzz_support.h"

#include "translation/string_table.h"
#include "translation/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size > 0x4000)
		return 0;
	const Common::String value((const char *)data, (uint32)size);
	const Graphics::PixelFormat format = Olm::textLayerFormat();

	Olm::ImageTextLine line;
	line.color = format.RGBToColor(1, 2, 3);
	if (Olm::parseImageTextLine(value, line, format))
		FuzzSupport::check(!line.text.empty());

	Olm::TranslationRgb rgb = {4, 5, 6};
	Olm::parseTranslationRgb(value.c_str(), rgb);

	// The same text as a table value, through the readers of the line settings.
	Olm::TextStringTable table;
	Common::String cleaned;
	for (char c : value)
		cleaned += (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
	const Common::String text = "p:\n\tshadow_offsets: " + cleaned + "\n\tscale: " + cleaned + "\n";
	try {
		table.load(FuzzSupport::copyStream((const uint8_t *)text.c_str(), text.size()));
	} catch (const Common::FatalError &) {
		return 0;
	}
	const Common::Array<Common::Point> offsets = Olm::getTranslationShadowOffsets(table, "p.shadow_offsets");
	FuzzSupport::check(offsets.size() <= size + 1);
	Olm::getTranslationInt(table, "p.scale", 4);
	Olm::getTranslationColor(table, "p.shadow_offsets", format, rgb);
	return 0;
}
