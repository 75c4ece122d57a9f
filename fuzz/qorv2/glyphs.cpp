// Fuzzes the glyph reader, the built-in font completions and the string
// drawing: the input is a font (u16 count, glyph records) followed by a text
// drawn with it onto a small surface.

#include "qorv2_fuzz.h"

#include "view/view1.h"
#include "world.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x20000 || size < 2)
		return 0;
	static std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(false);
	Common::MemoryReadStream in(data, (uint32)size);
	const uint16 count = in.readUint16LE();
	GlyphTable &font = engine->_text._dialogueFont;
	font = GlyphTable();
	font.read(&in, count, "fuzz");
	for (uint i = 0; i < font.count; i++)
		Qorv2Fuzz::check(font.glyphs[i].pixels.size() == (uint32)font.glyphs[i].width * font.glyphs[i].height);
	// The same glyphs as an intro font, then the built-in completions of both.
	Text &text_ = engine->_text;
	for (uint i = 0; i < font.count; i++)
		text_._overlayGlyphs[i] = font.glyphs[i];
	text_._overlayGlyphCount = font.count;
	text_.addIntroFontFallbacks();
	text_.addDialogueFontFallbacks();
	Qorv2Fuzz::check(font.count <= GlyphTable::kMaxGlyphs && text_._overlayGlyphCount <= GlyphTable::kMaxGlyphs);
	for (uint i = 0; i < font.count; i++)
		Qorv2Fuzz::check(font.glyphs[i].pixels.size() == (uint32)font.glyphs[i].width * font.glyphs[i].height);
	for (uint i = 0; i < text_._overlayGlyphCount; i++)
		Qorv2Fuzz::check(text_._overlayGlyphs[i].pixels.size() ==
		                 (uint32)text_._overlayGlyphs[i].width * text_._overlayGlyphs[i].height);
	Common::String text;
	while (!in.eos() && text.size() < 200) {
		const byte c = in.readByte();
		if (!in.eos() && c)
			text += (char)c;
	}
	View1 view(engine.get());
	Graphics::ManagedSurface surface(64, 32);
	view.renderStringWithFontTo(-3, 5, text, font.glyphs, font.count, surface, false);
	Common::Array<Common::String> lines;
	lines.push_back(text);
	engine->_text.measureStrings(lines);
	destroyWorld();
	return 0;
}
