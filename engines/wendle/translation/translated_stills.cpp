/*
 * Replaces story stills, ending stills and computer cards with translated versions. Each edit
 * first checks that its string-table keys exist. It then works inside applyToWorkingCopy on a
 * copy, applying the package's patch image and then drawing the configured lines; the lambda
 * returns false at the first step that fails. Headings use the shared line drawer. Endings build a
 * coverage mask at four times the still's size, shrink it back and blend text and shadow colours
 * per pixel. Cards are enlarged into an RGBA layer, drawn on and reduced with the Lanczos filter.
 */
#include "translation/translated_stills.h"

#include "common/archive.h"
#include "common/str.h"
#include "translation/hq_text_renderer.h"
#include "translation/image_patches.h"
#include "translation/rgba_layer.h"
#include "translation/text_lines.h"
#include "translation/translation_package.h"

#include <algorithm>
#include <cmath>

namespace Olm {

namespace {

/** Still indexes as the still screen numbers them. */
const int kLastHeadingStill = 4;
const int kGoodEndingStill = 5;
const int kBadEndingStill = 6;

/** Endings and cards are drawn at four times their size. */
const int kEndingScale = 4;
const int kCardScale = 4;
/** One ending line is drawn on a strip this tall, its baseline at kEndingStripBaseline. */
const int kEndingStripHeight = 240;
const int kEndingStripBaseline = 160;
/** A line's y is its baseline in still pixels; the strip reaches this far above it. */
const int kEndingBaselineDepth = kEndingStripBaseline / kEndingScale;
const int kEndingLineSize = 23;
// Positions and shadow offsets are clamped to ±65536, so multiplying them by kEndingScale cannot
// overflow an int.
const int kMaxEndingPosition = 1 << 16;

const TranslationRgb kHeadingText = {255, 255, 255};
const TranslationRgb kHeadingShadow = {0, 0, 0};
const TranslationRgb kEndingText = {255, 237, 214};
const TranslationRgb kEndingShadow = {77, 0, 18};
const TranslationRgb kCardText = {218, 218, 236};
const TranslationRgb kCardShadow = {0, 0, 0};

bool fitsScaled(const Graphics::Surface &picture, int scale) {
	// 32767 is the largest int16 coordinate. enlargeToLayer builds int16 rectangles from scaled
	// coordinates, so at scale 4 a picture 8192 pixels wide or more is refused.
	return picture.w > 0 && picture.h > 0 && picture.w * scale <= 32767 && picture.h * scale <= 32767;
}

void applyTranslatedHeading(Graphics::Surface &still, int index, const TextTranslationData &data) {
	// Indexes are zero-based while patch files and keys are one-based. Index 0 uses
	// "patches/pstill_1_patch.png" and prefix "still_headings.1.".
	const int number = index + 1;
	const Common::String patch = Common::String::format("patches/pstill_%d_patch.png", number);
	const Common::String prefix = Common::String::format("still_headings.%d.", number);
	applyToWorkingCopy(still, [&](Graphics::Surface &copy) {
		return applyPatchImage(copy, openTranslationPatch(patch), "applyTranslatedStillImage") &&
		       drawConfiguredHighQualityTextLines(copy, data, prefix, "LiberationSerif-BoldItalic.ttf", kHeadingText,
		                                          kHeadingShadow);
	});
}

/** Fills a 4-byte surface with one colour. */
void fillSurface(Graphics::Surface &surface, uint32 color) {
	surface.fillRect(Common::Rect(0, 0, surface.w, surface.h), color);
}

/**
 * The coverage mask of an ending's lines, at four times the still's size:
 * each line drawn white on black, squeezed to the configured width and
 * merged (lighter wins) with its baseline at the line's y.
 */
SurfacePtr buildEndingMask(const TextTranslationData &data, const Common::String &prefix,
                           const HighQualityTextRenderer &font, int width, int height, int widthPercent) {
	const Graphics::PixelFormat format = textLayerFormat();
	const uint32 black = format.ARGBToColor(255, 0, 0, 0);
	const uint32 white = format.ARGBToColor(255, 255, 255, 255);
	SurfacePtr mask = createSurface(width * kEndingScale, height * kEndingScale, format);
	fillSurface(*mask, black);
	const SurfacePtr strip = createSurface(mask->w, kEndingStripHeight, format);
	// The whole strip, which is the full mask width, is squeezed horizontally. With a 320-pixel
	// still (mask 1280) and 80 percent, (80 * 1280 + 50) / 100 = 1024 pixels; the result is
	// rounded to nearest and never below 1.
	const int squeezedWidth = std::max(1, (widthPercent * mask->w + 50) / 100);
	const Common::Array<Common::Point> noShadows;

	for (int n = 1;; ++n) {
		const char *value = data.strings.getString(prefix + Common::String::format("line%d", n));
		if (!value)
			return mask;
		ImageTextLine line;
		// Ending lines default to size 23 instead of the structure's default; a size given in the
		// line still overrides it.
		line.size = kEndingLineSize;
		// A present but empty or unreadable line aborts the whole mask. The first missing line
		// number ends the mask successfully.
		if (!*value || !parseImageTextLine(value, line, format))
			return nullptr;
		fillSurface(*strip, black);
		// The line is drawn white on black, at four times its clamped size and with no shadows.
		// The strip's red channel is therefore the line's coverage.
		if (!font.drawLine(*strip, kEndingScale * std::clamp(line.size, 1, kMaxTextLineSize), noShadows, line.text, 0,
		                   kEndingStripBaseline, white, black, 0, true))
			return nullptr;
		const SurfacePtr squeezed(downscaleRgbaLayerBicubic(*strip, squeezedWidth, kEndingStripHeight));
		if (!squeezed)
			return nullptr;
		const int left = kEndingScale * std::clamp(line.x, -kMaxEndingPosition, kMaxEndingPosition);
		// Example: line.y 100 gives top = 4 * (100 - 40) = 240, so the strip's baseline row 160
		// lands on mask row 400, which is 4 * 100.
		const int top = kEndingScale * (std::clamp(line.y, -kMaxEndingPosition, kMaxEndingPosition) - kEndingBaselineDepth);
		for (int r = 0; r < squeezed->h; ++r) {
			const int my = top + r;
			if (my < 0 || my >= mask->h)
				continue;
			const byte *in = (const byte *)squeezed->getBasePtr(0, r);
			byte *out = (byte *)mask->getBasePtr(0, my);
			for (int c = 0; c < squeezed->w; ++c) {
				const int mx = left + c;
				if (mx < 0 || mx >= mask->w)
					continue;
				// Only the red byte is compared, and writing it into all three colour bytes keeps
				// the mask grey. The alpha byte stays opaque from the fill. Taking the maximum
				// lets overlapping lines merge without darkening each other.
				const byte lighter = std::max(out[4 * mx], in[4 * c]);
				out[4 * mx] = out[4 * mx + 1] = out[4 * mx + 2] = lighter;
			}
		}
	}
}

/** Text colour where the mask covers, the shadow's colour darkening where its offset copy covers. */
void paintEnding(Graphics::Surface &picture, const Graphics::Surface &coverage, int shadowX, int shadowY,
                 int shadowOpacity, TranslationRgb text, TranslationRgb shadow) {
	auto coverageAt = [&](int x, int y) -> int {
		if (x < 0 || y < 0 || x >= coverage.w || y >= coverage.h)
			return 0;
		return ((const byte *)coverage.getBasePtr(x, y))[0];
	};
	const double opacity = shadowOpacity / 100.0;
	for (int y = 0; y < picture.h; ++y) {
		for (int x = 0; x < picture.w; ++x) {
			const int t = coverageAt(x, y);
			// Sampling at (x - shadowX, y - shadowY) moves the shadow by +shadowX, +shadowY still
			// pixels relative to the text.
			const int s = coverageAt(x - shadowX, y - shadowY);
			if (t == 0 && s == 0)
				continue;
			const double a = t / 255.0;
			const double b = (s / 255.0) * opacity;
			byte d[3];
			picture.format.colorToRGB(picture.getPixel(x, y), d[0], d[1], d[2]);
			const byte textChannel[3] = {text.r, text.g, text.b};
			const byte shadowChannel[3] = {shadow.r, shadow.g, shadow.b};
			byte result[3];
			for (int c = 0; c < 3; ++c) {
				// The shadow only darkens: each channel moves towards min(picture, shadow) by b.
				// Example: picture 200, shadow 77 and b 1 give 77. With text coverage a 0.5 and
				// text channel 255, the result is 0.5 * 77 + 0.5 * 255 = 166.
				const double darkened = (1.0 - b) * d[c] + b * std::min(d[c], shadowChannel[c]);
				result[c] = (byte)std::clamp(roundHalfToEven(darkened * (1.0 - a) + a * textChannel[c]), 0, 255);
			}
			picture.setPixel(x, y, picture.format.RGBToColor(result[0], result[1], result[2]));
		}
	}
}

TranslationRgb readRgb(const TextTranslationData &data, const Common::String &key, TranslationRgb rgb) {
	const char *value = data.strings.getString(key);
	// Components the value leaves out keep the defaults passed in.
	if (value)
		parseTranslationRgb(value, rgb);
	return rgb;
}

void applyTranslatedEnding(Graphics::Surface &still, const char *prefixText, const TextTranslationData &data) {
	const Common::String prefix(prefixText);
	const char *patch = data.strings.getString(prefix + "patch");
	const char *fontName = data.strings.getString(prefix + "font");
	// All required keys and the size limit are checked before the still is copied, so a partly
	// configured ending leaves the still as it was.
	if (!patch || !fontName || !data.strings.getString(prefix + "line1") || !fitsScaled(still, kEndingScale))
		return;
	const HighQualityTextRenderer *font = data.getImageFont(fontName);
	// getImageFont always returns a renderer and caches even one that failed to load, so validity,
	// not null, is the test here.
	if (!font->isValid())
		return;

	applyToWorkingCopy(still, [&](Graphics::Surface &copy) {
		if (!applyPatchImage(copy, openTranslationPatch(patch), "drawTranslatedEnding"))
			return false;
		const TextStringTable &strings = data.strings;
		const int widthPercent = std::clamp(getTranslationInt(strings, prefix + "width_percent", 100), 1, 100);
		const int shadowX = std::clamp(getTranslationInt(strings, prefix + "shadow_x", 2), -kMaxEndingPosition, kMaxEndingPosition);
		const int shadowY = std::clamp(getTranslationInt(strings, prefix + "shadow_y", 2), -kMaxEndingPosition, kMaxEndingPosition);
		const int opacity = std::clamp(getTranslationInt(strings, prefix + "shadow_opacity", 100), 0, 100);

		const SurfacePtr mask = buildEndingMask(data, prefix, *font, copy.w, copy.h, widthPercent);
		if (!mask)
			return false;
		// Bicubic reduction by four turns the white-on-black mask into fractional coverage at the
		// still's own size, which paintEnding then reads per pixel.
		const SurfacePtr coverage(downscaleRgbaLayerBicubic(*mask, copy.w, copy.h));
		if (!coverage)
			return false;
		paintEnding(copy, *coverage, shadowX, shadowY, opacity, readRgb(data, prefix + "text_color", kEndingText),
		            readRgb(data, prefix + "shadow_color", kEndingShadow));
		return true;
	});
}

/** Every pixel of `picture` as an opaque block of scale x scale pixels of an RGBA layer. */
SurfacePtr enlargeToLayer(const Graphics::Surface &picture, int scale) {
	const Graphics::PixelFormat format = textLayerFormat();
	SurfacePtr layer = createSurface(picture.w * scale, picture.h * scale, format);
	for (int y = 0; y < picture.h; ++y) {
		for (int x = 0; x < picture.w; ++x) {
			byte r, g, b;
			picture.format.colorToRGB(picture.getPixel(x, y), r, g, b);
			// The int16 casts hold because fitsScaled limited picture.w * scale and picture.h *
			// scale to 32767.
			layer->fillRect(Common::Rect((int16)(x * scale), (int16)(y * scale), (int16)((x + 1) * scale),
			                             (int16)((y + 1) * scale)),
			                format.ARGBToColor(255, r, g, b));
		}
	}
	return layer;
}

} // namespace

int roundHalfToEven(double value) {
	// std::nearbyint rounds under the current floating-point mode, which by default rounds halves
	// to even: 2.5 gives 2 and 3.5 gives 4.
	const double rounded = std::nearbyint(value);
	// Clamping in double before the cast keeps values beyond the int range from an out-of-range
	// conversion.
	return (int)std::clamp(rounded, -2147483648.0, 2147483647.0);
}

Common::String computerCardName(const char *fileName) {
	Common::String name(fileName ? fileName : "");
	// Example: "cards/Card01.BMP" becomes "Card01.BMP", then "Card01", then "card01". A null name
	// gives "".
	const size_t slash = name.rfind('/');
	if (slash != Common::String::npos)
		name = name.substr(slash + 1);
	const size_t dot = name.rfind('.');
	if (dot != Common::String::npos)
		name = name.substr(0, dot);
	name.toLowercase();
	return name;
}

void applyTranslatedStillImage(Graphics::Surface &still, int index, const TextTranslationData &data) {
	// archives is null whenever no package is loaded, because clear() resets it.
	if (!data.archives)
		return;
	// Index 7, and any other index outside 0 to 6, is left untouched.
	if (index >= 0 && index <= kLastHeadingStill)
		applyTranslatedHeading(still, index, data);
	else if (index == kGoodEndingStill)
		applyTranslatedEnding(still, "endings.pgood.", data);
	else if (index == kBadEndingStill)
		applyTranslatedEnding(still, "endings.pbad.", data);
}

void applyTranslatedComputerCard(Graphics::Surface &card, const char *fileName, const TextTranslationData &data) {
	if (!data.archives)
		return;
	const Common::String prefix = "computer_cards." + computerCardName(fileName) + ".";
	const char *patch = data.strings.getString(prefix + "patch");
	if (!patch || !data.strings.getString(prefix + "line1") || !fitsScaled(card, kCardScale))
		return;

	applyToWorkingCopy(card, [&](Graphics::Surface &copy) {
		if (!applyPatchImage(copy, openTranslationPatch(patch), "applyTranslatedComputerCard"))
			return false;
		TextLineBatch batch;
		batch.renderer = getTextLineFont(data, prefix, "LiberationSans-Regular.ttf");
		if (!batch.renderer)
			return false;
		batch.scale = kCardScale;
		// Shadow offsets are multiplied by kCardScale so that they are in card pixels again once
		// the layer is reduced.
		readTextLineShadows(data.strings, prefix, kCardScale, batch);
		// The card itself is enlarged into the layer, so the text is drawn over it at four times
		// the size and reduced together with it.
		const SurfacePtr layer = enlargeToLayer(copy, kCardScale);
		return drawTextLinesThroughLayer(copy, *layer, data.strings, prefix, batch, kCardText, kCardShadow, true);
	});
}

} // namespace Olm
