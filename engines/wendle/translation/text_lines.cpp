/*
 * Reads a translation package's text-line settings and draws those lines onto an image at an
 * enlarged scale, then shrinks the layer back and composites it onto the image.
 * drawConfiguredHighQualityTextLines picks the font and scale under a key prefix and allocates a
 * layer scale times the target's size. It passes that layer to drawTextLinesThroughLayer, which
 * reads the colours, draws each lineN entry through drawTextLineBatch, reduces the layer with
 * rgba_layer's filter and lays it over the target. The small parsers read numbers, colours and
 * shadow offsets leniently, so a malformed part keeps the value it already had.
 */
#include "translation/text_lines.h"

#include "translation/hq_text_renderer.h"
#include "translation/rgba_layer.h"
#include "translation/string_table.h"
#include "translation/translation_package.h"

#include <algorithm>
#include <climits>

namespace Olm {

namespace {

const int kDefaultTextScale = 4;
const int kMaxTextScale = 8;
const int kMaxOutlineWidth = 16;
const int kFieldSeparator = ';';
const int kLineFieldCount = 6;
/** Positions beyond this draw nothing on any layer; bounding them keeps the scaling in range. */
const int kMaxLinePosition = 1 << 20;
/** Shadow offsets are kept to what a 16-bit point holds at the largest scale. */
const int kMaxShadowOffset = 32767 / kMaxTextScale;

// These are the characters isspace accepts in the C locale: space, tab, line feed, vertical tab,
// form feed and carriage return.
bool isScanSpace(char c) {
	return c == ' ' || (c >= '\t' && c <= '\r');
}

/**
 * One integer as scanf's "%d" reads it: white space skipped, an optional
 * sign, at least one digit. Saturates instead of overflowing. Advances `p`.
 */
bool scanInt(const char *&p, int64 &value) {
	const char *q = p;
	while (isScanSpace(*q))
		++q;
	bool negative = false;
	if (*q == '+' || *q == '-')
		negative = *q++ == '-';
	if (*q < '0' || *q > '9')
		return false;
	int64 magnitude = 0;
	for (; *q >= '0' && *q <= '9'; ++q)
		magnitude = std::min<int64>(magnitude * 10 + (*q - '0'), (int64)1 << 40);
	value = negative ? -magnitude : magnitude;
	p = q;
	return true;
}

bool scanInt(const char *&p, int &value) {
	int64 wide;
	if (!scanInt(p, wide))
		return false;
	value = (int)std::clamp<int64>(wide, INT_MIN, INT_MAX);
	return true;
}

/** The ";"-separated fields of a value, each trimmed; at most `limit`, the rest ignored. */
Common::Array<Common::String> splitFields(const Common::String &value, uint limit) {
	Common::Array<Common::String> fields;
	size_t start = 0;
	// Example: "a; b ;c" with limit 2 gives "a" and "b" and ignores the rest. An empty value gives
	// one empty field, so fields[0] always exists.
	while (fields.size() < limit) {
		const size_t end = value.find((char)kFieldSeparator, start);
		Common::String field = value.substr(start, end == Common::String::npos ? Common::String::npos : end - start);
		field.trim();
		fields.push_back(field);
		if (end == Common::String::npos)
			break;
		start = end + 1;
	}
	return fields;
}

void readIntField(const Common::String &field, int &value) {
	const char *p = field.c_str();
	// A field that does not start with a number leaves value unchanged.
	scanInt(p, value);
}

} // namespace

Graphics::PixelFormat textLayerFormat() {
	return Graphics::PixelFormat::createFormatRGBA32();
}

void parseTranslationRgb(const char *value, TranslationRgb &rgb) {
	byte *components[3] = {&rgb.r, &rgb.g, &rgb.b};
	const char *p = value;
	// Reads up to three comma-separated integers into r, g and b, stopping at the first missing
	// comma or number and keeping the components already read. Example: "10, 300" sets r = 10 and
	// g = 255 and leaves b as it was.
	for (int i = 0; i < 3; ++i) {
		if (i > 0) {
			if (*p != ',')
				return;
			++p;
		}
		int64 component;
		if (!scanInt(p, component))
			return;
		// An unsigned conversion turns a negative number into a huge one.
		*components[i] = (byte)(component < 0 || component > 255 ? 255 : component);
	}
}

// A line value is text;x;y;size;outline;r,g,b. Numeric fields that are missing or unreadable keep
// what line already held, and colour components that are not given keep those of line.color, which
// the caller presets.
bool parseImageTextLine(const Common::String &value, ImageTextLine &line, const Graphics::PixelFormat &format) {
	const Common::Array<Common::String> fields = splitFields(value, kLineFieldCount);
	const Common::U32String text(fields[0]);
	// Empty text rejects the line, and drawTextLineBatch then fails the whole batch.
	if (text.empty())
		return false;
	line.text = text;
	int *numbers[4] = {&line.x, &line.y, &line.size, &line.outline};
	for (uint i = 1; i < fields.size() && i <= 4; ++i)
		readIntField(fields[i], *numbers[i - 1]);
	if (fields.size() > 5 && !fields[5].empty()) {
		TranslationRgb rgb;
		format.colorToRGB(line.color, rgb.r, rgb.g, rgb.b);
		parseTranslationRgb(fields[5].c_str(), rgb);
		line.color = format.RGBToColor(rgb.r, rgb.g, rgb.b);
	}
	return true;
}

uint32 getTranslationColor(const TextStringTable &strings, const Common::String &key,
                           const Graphics::PixelFormat &format, TranslationRgb defaults) {
	// A missing key returns the defaults; a value that is only partly valid overrides just the
	// components it spells out.
	const char *value = strings.getString(key);
	if (value)
		parseTranslationRgb(value, defaults);
	return format.RGBToColor(defaults.r, defaults.g, defaults.b);
}

Common::Array<Common::Point> getTranslationShadowOffsets(const TextStringTable &strings,
                                                         const Common::String &key) {
	Common::Array<Common::Point> offsets;
	const char *value = strings.getString(key);
	if (!value)
		return offsets;
	// Each "dx,dy" segment becomes one offset, and segments that do not parse are skipped. The
	// clamp to ±4095 lets readTextLineShadows multiply by scale 8 and stay within int16 (4095 * 8
	// = 32760).
	for (const Common::String &segment : splitFields(value, UINT_MAX)) {
		const char *p = segment.c_str();
		int dx, dy;
		if (!scanInt(p, dx) || *p != ',')
			continue;
		++p;
		if (!scanInt(p, dy))
			continue;
		offsets.push_back(Common::Point((int16)std::clamp(dx, -kMaxShadowOffset, kMaxShadowOffset),
		                                (int16)std::clamp(dy, -kMaxShadowOffset, kMaxShadowOffset)));
	}
	return offsets;
}

int getTranslationInt(const TextStringTable &strings, const Common::String &key, int fallback) {
	const char *value = strings.getString(key);
	// A missing or non-numeric value returns fallback.
	int result = fallback;
	if (value)
		scanInt(value, result);
	return result;
}

void readTextLineShadows(const TextStringTable &strings, const Common::String &prefix, int scale,
                         TextLineBatch &batch) {
	batch.scaledShadows = getTranslationShadowOffsets(strings, prefix + "shadow_offsets");
	// Offsets are stored already multiplied by the layer scale, because they are drawn on the
	// enlarged layer.
	for (Common::Point &offset : batch.scaledShadows)
		offset = Common::Point((int16)(offset.x * scale), (int16)(offset.y * scale));
	batch.shadowWithoutStroke = getTranslationInt(strings, prefix + "shadow_without_stroke", 0) != 0;
}

const HighQualityTextRenderer *getTextLineFont(const TextTranslationData &data, const Common::String &prefix,
                                               const char *defaultFont) {
	const char *font = data.strings.getString(prefix + "font");
	// An empty font name falls back to defaultFont, and a renderer that is not valid counts as no
	// font.
	const HighQualityTextRenderer *renderer = data.getImageFont(font && *font ? font : defaultFont);
	return renderer->isValid() ? renderer : nullptr;
}

bool drawTextLineBatch(Graphics::Surface &layer, const TextStringTable &strings, const Common::String &prefix,
                       const TextLineBatch &batch) {
	if (!batch.renderer || !strings.getString(prefix + "line1"))
		return false;
	const Common::Array<Common::Point> noShadows;
	// Draws line1, line2 and so on until the first missing key, which counts as success. An empty
	// or unparsable line stops with false, and the lines drawn before it stay on the layer.
	for (int n = 1;; ++n) {
		const char *value = strings.getString(prefix + Common::String::format("line%d", n));
		if (!value)
			return true;
		ImageTextLine line;
		line.color = batch.textColor;
		if (!*value || !parseImageTextLine(value, line, layer.format))
			return false;
		// Each value is clamped before it is multiplied by the scale, which is at most 8, so
		// positions stay within ±2^23 and the outline within 128.
		const int size = std::clamp(line.size, 1, kMaxTextLineSize);
		const int outline = std::clamp(line.outline, 0, kMaxOutlineWidth);
		const int x = std::clamp(line.x, -kMaxLinePosition, kMaxLinePosition);
		const int y = std::clamp(line.y, -kMaxLinePosition, kMaxLinePosition);
		// Shadows are drawn only for outlined lines, unless shadow_without_stroke is set.
		const bool shadows = outline > 0 || batch.shadowWithoutStroke;
		if (!batch.renderer->drawLine(layer, batch.scale * size, shadows ? batch.scaledShadows : noShadows,
		                              line.text, batch.scale * x, batch.scale * y, line.color, batch.shadowColor,
		                              batch.scale * outline, false))
			return false;
	}
}

bool drawConfiguredHighQualityTextLines(Graphics::Surface &dst, const TextTranslationData &data,
                                        const Common::String &prefix, const char *defaultFont,
                                        TranslationRgb textRgb, TranslationRgb shadowRgb) {
	const TextStringTable &strings = data.strings;
	TextLineBatch batch;
	batch.renderer = getTextLineFont(data, prefix, defaultFont);
	if (!batch.renderer || !strings.getString(prefix + "line1"))
		return false;
	// The scale defaults to 4 and is clamped to 1..8. Example: a 320x200 target at scale 4 is
	// drawn on a 1280x800 layer and then reduced back to 320x200.
	batch.scale = std::clamp(getTranslationInt(strings, prefix + "scale", kDefaultTextScale), 1, kMaxTextScale);
	readTextLineShadows(strings, prefix, batch.scale, batch);

	const int layerWidth = dst.w * batch.scale;
	const int layerHeight = dst.h * batch.scale;
	// The layer's sides must fit in 16 bits, so at scale 8 the target can be at most 4095 pixels
	// on each side.
	if (dst.w <= 0 || dst.h <= 0 || layerWidth > 32767 || layerHeight > 32767)
		return false;
	const SurfacePtr layer = createSurface(layerWidth, layerHeight, textLayerFormat());
	// These lines are always reduced with the bicubic filter (lanczos false).
	return drawTextLinesThroughLayer(dst, *layer, strings, prefix, batch, textRgb, shadowRgb, false);
}

bool drawTextLinesThroughLayer(Graphics::Surface &dst, Graphics::Surface &layer, const TextStringTable &strings,
                               const Common::String &prefix, TextLineBatch &batch, TranslationRgb textRgb,
                               TranslationRgb shadowRgb, bool lanczos) {
	// Colours are read on every call, so a prefix's text_color and shadow_color override the
	// caller's defaults for that batch only.
	batch.textColor = getTranslationColor(strings, prefix + "text_color", layer.format, textRgb);
	batch.shadowColor = getTranslationColor(strings, prefix + "shadow_color", layer.format, shadowRgb);
	if (!drawTextLineBatch(layer, strings, prefix, batch))
		return false;
	// The layer is reduced to exactly the target's size, so the composite covers the whole target
	// from (0,0).
	const SurfacePtr reduced(downscaleRgbaLayerInternal(layer, dst.w, dst.h, lanczos));
	if (!reduced)
		return false;
	alphaCompositeRgbaLayer(dst, *reduced);
	return true;
}

} // namespace Olm
