#ifndef GRAPHICS_FONTMAN_H
#define GRAPHICS_FONTMAN_H

#include "common/singleton.h"
#include "graphics/font.h"

#include <memory>

namespace Graphics {

/**
 * The host's fonts by purpose. Until other fonts are installed with
 * setFont(), each usage is served by a built-in bitmap font: the console
 * and GUI fonts by the 8 x 16 font, the big GUI font by the 10 x 20 font.
 * Created on first use (`FontMan`).
 */
class FontManager : public Common::Singleton<FontManager> {
public:
	enum FontUsage {
		kConsoleFont = 0,
		kGUIFont = 1,
		kBigGUIFont = 2
	};

	/** The font for `usage`; an unknown usage gets the GUI font. Never null. */
	const Font *getFontByUsage(int usage) const;

	/** Installs `font` (taking ownership) for `usage`; null goes back to the built-in font. */
	void setFont(FontUsage usage, Font *font);

	/** The built-in bitmap font for `usage`, whatever is installed. */
	static const Font &builtinFont(FontUsage usage);

private:
	friend class Common::Singleton<FontManager>;
	FontManager() = default;

	static const int kUsageCount = 3;
	std::unique_ptr<Font> _installed[kUsageCount];
};

} // namespace Graphics

#define FontMan (::Graphics::FontManager::instance())

#endif
