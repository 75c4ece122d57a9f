#ifndef WENDLE_TRANSLATION_TEXT_LINES_H
#define WENDLE_TRANSLATION_TEXT_LINES_H

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/ustr.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

namespace Olm {

class HighQualityTextRenderer;
class TextStringTable;
class TextTranslationData;

/**
 * Translated lines drawn into the game's pictures are configured in the
 * package's string table under a key prefix P (ending in '.'):
 *
 *   P + "font"                   font file (else the caller's default)
 *   P + "line1", "line2", ...    the lines, up to the first missing number
 *   P + "shadow_offsets"         "dx,dy;dx,dy..." one shadow pass per pair
 *   P + "shadow_without_stroke"  non-zero: shadows also for lines without outline
 *   P + "scale"                  supersampling factor 1..8 (default 4)
 *   P + "text_color", P + "shadow_color"   "r,g,b"
 *
 * A line is "text ; x ; y ; size ; outline ; r,g,b" in picture pixels; only
 * the text is required, and an empty or unreadable number keeps its default.
 */

/** Line sizes are clamped to 1..kMaxTextLineSize picture pixels. */
constexpr int kMaxTextLineSize = 128;

/** An RGB triple as the string table gives it. */
struct TranslationRgb {
	byte r, g, b;
};

/** Where and how one configured line is drawn; the fields left out of the line keep what they held. */
struct ImageTextLine {
	Common::U32String text;
	int x = 0;
	int y = 0;
	int size = 44;
	int outline = 0;
	uint32 color = 0;
};

/**
 * Reads one line of the grammar above into `line`, whose fields hold the
 * defaults; the colour is a value of `format`. False when the text is empty.
 */
bool parseImageTextLine(const Common::String &value, ImageTextLine &line, const Graphics::PixelFormat &format);

/** Up to three components "r,g,b" over `rgb`; each above 255 becomes 255. */
void parseTranslationRgb(const char *value, TranslationRgb &rgb);

/** The opaque colour of `key` in `format`, `defaults` filling what the value leaves out. */
uint32 getTranslationColor(const TextStringTable &strings, const Common::String &key,
                           const Graphics::PixelFormat &format, TranslationRgb defaults);

/** The pairs of `key` ("dx,dy;dx,dy"); a segment without two integers is skipped. */
Common::Array<Common::Point> getTranslationShadowOffsets(const TextStringTable &strings, const Common::String &key);

/** An integer setting of the table, or `fallback` when absent or not a number. */
int getTranslationInt(const TextStringTable &strings, const Common::String &key, int fallback);

/** The lines of prefix P drawn at `scale` times their size onto an RGBA layer. */
struct TextLineBatch {
	const HighQualityTextRenderer *renderer = nullptr;
	int scale = 1;
	uint32 textColor = 0;
	uint32 shadowColor = 0;
	Common::Array<Common::Point> scaledShadows;
	bool shadowWithoutStroke = false;
};

/** Draws every line of `prefix`; false at the first empty, unreadable or failed line (or without "line1"). */
bool drawTextLineBatch(Graphics::Surface &layer, const TextStringTable &strings, const Common::String &prefix,
                       const TextLineBatch &batch);

/**
 * Takes the colours of `prefix` (defaults `textRgb`, `shadowRgb`) into
 * `batch`, draws its lines on `layer`, reduces the layer to the size of
 * `dst` (bicubic, or Lanczos) and composites it over `dst`.
 */
bool drawTextLinesThroughLayer(Graphics::Surface &dst, Graphics::Surface &layer, const TextStringTable &strings,
                               const Common::String &prefix, TextLineBatch &batch, TranslationRgb textRgb,
                               TranslationRgb shadowRgb, bool lanczos);

/** Shadow offsets and the without-stroke flag of `prefix`, offsets multiplied by `scale`. */
void readTextLineShadows(const TextStringTable &strings, const Common::String &prefix, int scale,
                         TextLineBatch &batch);

/** The renderer for P + "font" (else `defaultFont`); null when it is not usable. */
const HighQualityTextRenderer *getTextLineFont(const TextTranslationData &data, const Common::String &prefix,
                                               const char *defaultFont);

/**
 * The configured lines of `prefix`, drawn on a transparent layer at the
 * prefix's "scale", reduced with the bicubic filter and composited over
 * `dst`. False, with `dst` untouched, when any piece is missing or fails.
 */
bool drawConfiguredHighQualityTextLines(Graphics::Surface &dst, const TextTranslationData &data,
                                        const Common::String &prefix, const char *defaultFont,
                                        TranslationRgb textRgb, TranslationRgb shadowRgb);

/** The RGBA layout the text renderer draws into (bytes R, G, B, A). */
Graphics::PixelFormat textLayerFormat();

} // namespace Olm

#endif
