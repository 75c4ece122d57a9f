// Fuzzes the picture, palette, font, script and text readers: the first input
// byte chooses the reader, the rest is the resource. Fonts draw every code
// through the screen; texts look up every identifier.

#include "gfx/screen.h"
#include "resources/basic_resources.h"

#include "brimlock_fuzz.h"

namespace {

// Draws a string of all 256 codes, once inside the clip rectangle and once straddling its left and
// bottom edges.
void fuzzFont(const uint8_t *data, size_t size) {
	Brimlock::FontResource font;
	if (!BrimlockFuzz::loadResource(font, data, size))
		return;
	Brimlock::Screen screen(nullptr);
	char text[257];
	for (int i = 0; i < 256; i++)
		text[i] = (char)(i ? i : ' ');
	text[256] = 0;
	screen.setClipRect(0, 82, 639, 397);
	screen.drawText(&font, text, 10, 90);
	screen.drawText(&font, text, -40, 397);
	// The width of "A" must not fall below the int16 range.
	BrimlockFuzz::check(screen.getTextWidth(&font, "A") >= -32768);
}

// Every loaded item's identifier must be found again by getIndex, and no page line may exceed 255
// characters.
void fuzzText(const uint8_t *data, size_t size) {
	Brimlock::TextResource text;
	if (!BrimlockFuzz::loadResource(text, data, size))
		return;
	for (const Brimlock::TextItem &item : text._items) {
		BrimlockFuzz::check(text.getIndex(item._identifier) >= 0);
		for (const Brimlock::TextPage &page : item._pages)
			for (const Common::String &line : page)
				BrimlockFuzz::check(line.size() <= 255);
	}
}

void fuzzScript(const uint8_t *data, size_t size) {
	Brimlock::ScriptResource script;
	if (!BrimlockFuzz::loadResource(script, data, size))
		return;
	for (uint i = 0; i < script.getCount(); i++) {
		const byte *code = script.getScript(i);
		const uint32 length = script.getScriptSize(i);
		uint sum = 0;
		// Touches every byte of each script's stated length; the sum itself can only hold.
		for (uint32 j = 0; j < length; j++)
			sum += code[j];
		BrimlockFuzz::check(sum <= 255u * length);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size < 1 || size > (1u << 22))
		return 0;
	// The first byte modulo 5 picks the reader: 0 picture, 1 palette, 2 font, 3 script, 4 text.
	const uint8_t kind = data[0] % 5;
	data++;
	size--;
	switch (kind) {
	case 0: {
		Brimlock::PictureResource picture;
		// Pictures and palettes are only loaded; a refusal is ignored.
		BrimlockFuzz::loadResource(picture, data, size);
		break;
	}
	case 1: {
		Brimlock::PaletteResource palette;
		BrimlockFuzz::loadResource(palette, data, size);
		break;
	}
	case 2:
		fuzzFont(data, size);
		break;
	case 3:
		fuzzScript(data, size);
		break;
	default:
		fuzzText(data, size);
		break;
	}
	return 0;
}
