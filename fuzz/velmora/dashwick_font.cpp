// Builds the second game's font from arbitrary bytes and draws with it. The
// first byte picks the glyph count (and so the table size and source), the
// second the language; then come the glyph table, and the rest is the glyph
// bitmap, whose first bytes double as the text drawn.

#include "common/codepage.h"
#include "common/language.h"
#include "common/ustr.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include "dashwick/ui/font.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const uint kCounts[] = {117, 119, 150, 156, 161, 181};
	static const Common::Language kLanguages[] = {Common::EN_ANY, Common::FR_FRA, Common::IT_ITA,
	                                              Common::CS_CZE, Common::HU_HUN, Common::PL_POL};
	if (size < 2 || size > 1 << 16)
		return 0;
	const uint count = kCounts[data[0] % 6];
	const Common::Language language = kLanguages[data[1] % 6];
	const size_t tableSize = count * 5;
	if (size < 2 + tableSize)
		return 0;
	Common::Array<byte> table, bitmap;
	table.resize((uint32)tableSize);
	memcpy(table.data(), data + 2, tableSize);
	bitmap.resize((uint32)(size - 2 - tableSize));
	if (!bitmap.empty())
		memcpy(bitmap.data(), data + 2 + tableSize, bitmap.size());

	Velmora::DashwickFont font;
	if (!font.build(bitmap, table, count == 117, language))
		return 0;

	Common::U32String text;
	for (uint i = 0; i < bitmap.size() && i < 24; i++)
		text += (Common::u32char_type_t)(i % 3 == 2 ? 0x100 + bitmap[i] : bitmap[i]);
	text += (Common::u32char_type_t)0x153;
	text += (Common::u32char_type_t)0x201C;

	Graphics::Surface screen;
	screen.create(64, 40, Graphics::PixelFormat::createFormatRGB565());
	const int x = (int)(data[1] % 40) - 20;
	font.drawMenuString(&screen, text, x, -6, 70, 0xFFFF, Graphics::kTextAlignCenter);
	font.drawString(&screen, text, x, 20, 80, 0x07E0, Graphics::kTextAlignRight);
	VelmoraFuzz::check(font.getStringWidth(text) >= -5 * (int)text.size());
	screen.free();
	return 0;
}
