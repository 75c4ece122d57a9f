#ifndef WENDLE_TRANSLATION_HQ_TEXT_RENDERER_H
#define WENDLE_TRANSLATION_HQ_TEXT_RENDERER_H

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/ustr.h"
#include "graphics/surface.h"

namespace Olm {

/**
 * One line of Unicode text in one outline font, anti-aliased through
 * FreeType: offset shadow passes, an optional stroked outline, then the text,
 * blended into a 32-bit layer whose bytes in memory are red, green, blue,
 * alpha. Pen positions stay in 26.6 fixed point and are rounded half up to
 * pixels, the way the Pillow imaging library places glyphs, so a package's
 * author can lay out lines with that library and get the same picture here.
 *
 * The font file is read from the font archive "fonts.dat", else from
 * "fonts-cjk.dat" (ZIP files of fonts), each looked for first in the folder
 * named by "extrapath" and then on the global search path.
 */
class HighQualityTextRenderer {
public:
	explicit HighQualityTextRenderer(const Common::String &fontFile);
	~HighQualityTextRenderer();
	HighQualityTextRenderer(const HighQualityTextRenderer &) = delete;
	HighQualityTextRenderer &operator=(const HighQualityTextRenderer &) = delete;

	bool isValid() const;

	/**
	 * Draws `text` at (x, y): the top of the line, or its baseline with
	 * `yIsBaseline`. Each shadow offset draws the text in `outlineColor` first;
	 * an outline of `outlineWidth` pixels (when at least 1) follows in the same
	 * colour, then the text in `textColor`. Colours are values of the layer's
	 * format; their alpha is ignored. True when every pass succeeded; a pass
	 * that fails does not keep the later ones from drawing.
	 */
	bool drawLine(Graphics::Surface &layer, int pixelSize, const Common::Array<Common::Point> &shadowOffsets,
	              const Common::U32String &text, int x, int y, uint32 textColor, uint32 outlineColor,
	              int outlineWidth, bool yIsBaseline) const;

	/** Reads `fontFile` from the font archive `archiveName` into `out`; false when any step fails. */
	static bool loadFontArchiveMember(const Common::String &fontFile, const char *archiveName,
	                                  Common::Array<byte> &out);

	struct FontRecord;

private:
	FontRecord *_font;
};

} // namespace Olm

#endif
