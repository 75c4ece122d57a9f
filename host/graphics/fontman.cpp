/*
 * Picks the font for each usage, in this order: a font installed with setFont(), then an outline
 * font loaded once from an archive, then a built-in bitmap font. The outline fonts are cached in
 * mutable fields so that the const lookup can fill them.
 */
#include "graphics/fontman.h"

#include "common/textconsole.h"
#include "graphics/builtin_font.h"
#include "graphics/ttf.h"

namespace Graphics {

// Function-local statics are built on the first call and live for the rest of the program. Only
// kBigGUIFont gets the 10 x 20 font; the console and GUI usages share the 8 x 16 one.
const Font &FontManager::builtinFont(FontUsage usage) {
	static const BitmapFont small(kBuiltinFont8x16);
	static const BitmapFont big(kBuiltinFont10x20);
	return usage == kBigGUIFont ? big : small;
}

const Font *FontManager::getFontByUsage(int usage) const {
	// Clamping comes before any array indexing, so every later step uses an index from 0 to 2.
	if (usage < 0 || usage >= kUsageCount) {
		warning("FontManager: unknown font usage %d; using the GUI font", usage);
		usage = kGUIFont;
	}
	if (_installed[usage])
		return _installed[usage].get();
	// The flag allows one load attempt per usage. A null result is kept and not retried until
	// reloadOutlineFonts() clears the flag.
	if (!_outlineTried[usage]) {
		_outlineTried[usage] = true;
		static const struct {
			const char *file;
			int size;
		} kOutlineFonts[kUsageCount] = {{"DejaVuSansMono.ttf", 12}, {"DejaVuSans.ttf", 14}, {"DejaVuSans.ttf", 18}};
		// Rows follow the enum order: console, GUI, big GUI.
		_outline[usage].reset(loadTTFFontFromArchive(kOutlineFonts[usage].file, kOutlineFonts[usage].size));
	}
	if (_outline[usage])
		return _outline[usage].get();
	return &builtinFont((FontUsage)usage);
}

void FontManager::reloadOutlineFonts() {
	for (int usage = 0; usage < kUsageCount; usage++) {
		// This destroys the cached fonts, so a pointer that getFontByUsage() returned for one of
		// them must not be used after this call.
		_outline[usage].reset();
		_outlineTried[usage] = false;
	}
}

void FontManager::setFont(FontUsage usage, Font *font) {
	if ((int)usage < 0 || (int)usage >= kUsageCount) {
		warning("FontManager: unknown font usage %d; font not installed", (int)usage);
		// The caller handed over ownership, so a rejected font is deleted here.
		delete font;
		return;
	}
	// reset() deletes the font that was installed before. Passing null uninstalls it, and lookups
	// fall back to the outline or built-in font.
	_installed[usage].reset(font);
}

} // namespace Graphics
