#include "graphics/fontman.h"

#include "common/textconsole.h"
#include "graphics/builtin_font.h"

namespace Graphics {

const Font &FontManager::builtinFont(FontUsage usage) {
	static const BitmapFont small(kBuiltinFont8x16);
	static const BitmapFont big(kBuiltinFont10x20);
	return usage == kBigGUIFont ? big : small;
}

const Font *FontManager::getFontByUsage(int usage) const {
	if (usage < 0 || usage >= kUsageCount) {
		warning("FontManager: unknown font usage %d; using the GUI font", usage);
		usage = kGUIFont;
	}
	if (_installed[usage])
		return _installed[usage].get();
	return &builtinFont((FontUsage)usage);
}

void FontManager::setFont(FontUsage usage, Font *font) {
	if ((int)usage < 0 || (int)usage >= kUsageCount) {
		warning("FontManager: unknown font usage %d; font not installed", (int)usage);
		delete font;
		return;
	}
	_installed[usage].reset(font);
}

} // namespace Graphics
