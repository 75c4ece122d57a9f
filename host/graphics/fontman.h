#ifndef GRAPHICS_FONTMAN_H
#define GRAPHICS_FONTMAN_H

#include "common/singleton.h"
#include "graphics/font.h"

#include <memory>

namespace Graphics {

/**
 * The host's fonts by purpose. Unless a font was installed with setFont(),
 * a usage is served on first use by DejaVu from the host's "fonts.dat":
 * the console font by DejaVu Sans Mono at 12 px, the GUI font by DejaVu Sans
 * at 14 px, the big GUI font by DejaVu Sans at 18 px. Without that archive
 * the built-in bitmap fonts stand in: the console and GUI fonts by the
 * 8 x 16 font, the big GUI font by the 10 x 20 font. Created on first use
 * (`FontMan`).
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

	/** Installs `font` (taking ownership) for `usage`; null goes back to the DejaVu or built-in font. */
	void setFont(FontUsage usage, Font *font);

	/** Forgets the DejaVu fonts loaded so far: the next use looks for "fonts.dat" again (after the data folders change). */
	void reloadOutlineFonts();

	/** The built-in bitmap font for `usage`, whatever is installed. */
	static const Font &builtinFont(FontUsage usage);

private:
	friend class Common::Singleton<FontManager>;
	FontManager() = default;

	static const int kUsageCount = 3;
	std::unique_ptr<Font> _installed[kUsageCount];
	/** The DejaVu fonts, loaded on first use; null when "fonts.dat" has none. */
	mutable std::unique_ptr<Font> _outline[kUsageCount];
	mutable bool _outlineTried[kUsageCount] = {};
};

} // namespace Graphics

#define FontMan (::Graphics::FontManager::instance())

#endif
