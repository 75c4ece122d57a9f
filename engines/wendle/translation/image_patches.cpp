/*
 * Adapts the game's pictures for a translation package. PNG image patches are blended over the
 * original lettering, and configured text lines are drawn on top in a style for each part of the
 * picture. Title and cinema edits go through applyToWorkingCopy, with steps chained by &&, so the
 * first failing step stops the chain and the picture keeps its original pixels. For the computer
 * art, button images are copied from a package atlas straight into the art once the atlas and
 * sizes check out.
 */
#include "translation/image_patches.h"

#include "common/archive.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "image/png.h"
#include "translation/text_lines.h"
#include "translation/translation_package.h"

#include <memory>

namespace Olm {

namespace {

const char kDefaultButtonFont[] = "LiberationSans-BoldItalic.ttf";

/** The configured lines of one part of a picture, with the colours the game's own lettering has. */
struct TextLineStyle {
	const char *prefix;
	const char *defaultFont;
	TranslationRgb text;
	TranslationRgb shadow;
};

const TextLineStyle kTitleMenu = {"title_menu.", kDefaultButtonFont, {53, 55, 106}, {142, 146, 232}};
const TextLineStyle kTitleMenuPressed = {"title_menu_pressed.", kDefaultButtonFont, {136, 90, 155}, {183, 169, 211}};
const TextLineStyle kCinemaTitleButton = {"cinema_title_button.", kDefaultButtonFont, {53, 55, 106}, {142, 146, 232}};
const TextLineStyle kCinemaTitleButtonPressed = {"cinema_title_button_pressed.", kDefaultButtonFont,
                                                 {136, 90, 155}, {183, 169, 211}};
const TextLineStyle kCinemaMenuButtons = {"cinema_menu.buttons.", kDefaultButtonFont, {32, 40, 48}, {0, 0, 0}};
const TextLineStyle kCinemaMenuInstruction = {"cinema_menu.instruction.", "LiberationSerif-Regular.ttf",
                                              {216, 176, 32}, {0, 0, 0}};

bool drawStyledLines(Graphics::Surface &dst, const TextTranslationData &data, const TextLineStyle &style) {
	return drawConfiguredHighQualityTextLines(dst, data, style.prefix, style.defaultFont, style.text, style.shadow);
}

bool hasKey(const TextTranslationData &data, const char *key) {
	return data.strings.getString(key) != nullptr;
}

/** A decoded PNG in a 4-byte format: paletted pictures are expanded with their palette. Null on failure. */
SurfacePtr decodePng(Common::SeekableReadStream &stream, const Graphics::PixelFormat &paletteTarget) {
	Image::PNGDecoder decoder;
	if (!decoder.loadStream(stream) || !decoder.getSurface())
		return nullptr;
	const Graphics::Surface &picture = *decoder.getSurface();
	if (picture.format.isCLUT8())
		return SurfacePtr(picture.convertTo(paletteTarget, decoder.getPalette()));
	return copySurface(picture);
}

/** The button images of the computer art, as rectangles of the atlas and where they go. */
struct AtlasBlock {
	// Source rectangle in the atlas (right and bottom exclusive) and the top-left corner it is
	// copied to.
	int16 left, top, right, bottom;
	int16 destX, destY;
};

const AtlasBlock kComputerButtonBlocks[] = {
    {1, 1, 233, 23, 0, 672},    {1, 24, 233, 46, 0, 694},    {1, 47, 233, 69, 0, 716},
    {1, 70, 81, 94, 392, 672},  {1, 95, 81, 119, 312, 672},  {82, 70, 162, 94, 552, 672},
    {82, 95, 162, 119, 472, 672}, {163, 70, 217, 94, 576, 608},
};
// The atlas must match this size exactly. The art must be at least 640 x 738, which keeps every
// block and cell below inside both surfaces.
const int kComputerAtlasWidth = 234;
const int kComputerAtlasHeight = 290;
const int kComputerArtMinWidth = 640;
const int kComputerArtMinHeight = 738;
/** The small cells: three columns of 64 x 16 in the atlas, ten a row in the art from y 528. */
const int kComputerCellCount = 29;

} // namespace

void writeBackWorkingCopy(Graphics::Surface &dst, const Graphics::Surface &src) {
	dst.copyRectToSurface(src, 0, 0, Common::Rect(0, 0, src.w, src.h));
}

// Returns null when no such member exists.
Common::SeekableReadStream *openTranslationPatch(const Common::String &name) {
	return SearchMan.createReadStreamForMember(Common::Path("data/" + name));
}

// The stream is owned here and deleted on return. A null stream returns false, which aborts the
// whole chain it belongs to.
bool applyPatchImage(Graphics::Surface &dst, Common::SeekableReadStream *stream, const char *context) {
	const std::unique_ptr<Common::SeekableReadStream> input(stream);
	if (!input)
		return false;
	Image::PNGDecoder decoder;
	if (!decoder.loadStream(*input) || !decoder.getSurface()) {
		warning("%s: Could not decode image patch", context);
		return false;
	}
	SurfacePtr converted;
	const Graphics::Surface *patch = decoder.getSurface();
	if (patch->format.isCLUT8()) {
		converted.reset(patch->convertTo(Graphics::PixelFormat::createFormatRGBA32(), decoder.getPalette()));
		if (!converted)
			return false;
		patch = converted.get();
	}
	// Only the overlap from the top-left corner is touched.
	const int width = std::min(dst.w, patch->w);
	const int height = std::min(dst.h, patch->h);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			byte a, r, g, b;
			patch->format.colorToARGB(patch->getPixel(x, y), a, r, g, b);
			if (a == 0)
				continue;
			// Partly transparent pixels are mixed with truncating division. For example, a 128, r
			// 200 over dr 0 gives 100.
			if (a != 255) {
				byte dr, dg, db;
				dst.format.colorToRGB(dst.getPixel(x, y), dr, dg, db);
				r = (byte)((r * a + dr * (255 - a)) / 255);
				g = (byte)((g * a + dg * (255 - a)) / 255);
				b = (byte)((b * a + db * (255 - a)) / 255);
			}
			dst.setPixel(x, y, dst.format.RGBToColor(r, g, b));
		}
	}
	return true;
}

void applyTranslatedTitleMenu(Graphics::Surface &title, const TextTranslationData &data) {
	if (!data.archives)
		return;
	// The patch goes first so the text lines are drawn over the painted-out lettering.
	applyToWorkingCopy(title, [&](Graphics::Surface &copy) {
		return applyPatchImage(copy, openTranslationPatch("patches/16mtitle_patch.png"), "applyTranslatedTitleMenu") &&
		       drawStyledLines(copy, data, kTitleMenu) && drawStyledLines(copy, data, kTitleMenuPressed);
	});
}

// Returns false when either key is missing, and in that case leaves `dst` untouched. This button
// gets text only, with no image patch.
bool applyTranslatedCinemaTitleButton(Graphics::Surface &dst, const TextTranslationData &data) {
	if (!hasKey(data, "cinema_title_button.line1") || !hasKey(data, "cinema_title_button_pressed.line1"))
		return false;
	return applyToWorkingCopy(dst, [&](Graphics::Surface &copy) {
		return drawStyledLines(copy, data, kCinemaTitleButton) && drawStyledLines(copy, data, kCinemaTitleButtonPressed);
	});
}

void applyTranslatedCinemaMenu(Graphics::Surface &menu, const TextTranslationData &data) {
	// The patch name comes from the package strings, and all four checks must pass before anything
	// is drawn.
	const char *patch = data.strings.getString("cinema_menu.patch");
	if (!data.archives || !patch || !hasKey(data, "cinema_menu.buttons.line1") ||
	    !hasKey(data, "cinema_menu.instruction.line1"))
		return;
	applyToWorkingCopy(menu, [&](Graphics::Surface &copy) {
		return applyPatchImage(copy, openTranslationPatch(patch), "applyTranslatedCinemaMenu") &&
		       drawStyledLines(copy, data, kCinemaMenuButtons) && drawStyledLines(copy, data, kCinemaMenuInstruction);
	});
}

void applyTranslatedComputerButtons(Graphics::Surface &computer, const TextTranslationData &data) {
	if (!data.archives)
		return;
	// The atlas is read from the package's own archives, not from the global search path that
	// openTranslationPatch uses.
	const std::unique_ptr<Common::SeekableReadStream> stream(data.archives->createReadStreamForMember("256com_buttons.png"));
	if (!stream)
		return;
	const SurfacePtr atlas = decodePng(*stream, computer.format);
	if (!atlas) {
		warning("Could not decode translated computer buttons");
		return;
	}
	if (atlas->w != kComputerAtlasWidth || atlas->h != kComputerAtlasHeight || computer.w < kComputerArtMinWidth ||
	    computer.h < kComputerArtMinHeight || computer.format.bytesPerPixel < 2) {
		warning("Invalid translated computer button atlas or computer bitmap dimensions");
		return;
	}
	// The atlas is converted to the art's format when the two differ, so the rectangle copies need
	// no conversion.
	const SurfacePtr buttons(atlas->format == computer.format ? copySurface(*atlas).release()
	                                                          : atlas->convertTo(computer.format));
	if (!buttons)
		return;
	for (const AtlasBlock &block : kComputerButtonBlocks)
		computer.copyRectToSurface(*buttons, block.destX, block.destY,
		                           Common::Rect(block.left, block.top, block.right, block.bottom));
	// Cell i is read from atlas column i % 3 and row i / 3, and written at column i % 10 and row i
	// / 10 in 64-pixel steps. For example, i 13 copies (66, 188) to (192, 592).
	for (int i = 0; i < kComputerCellCount; ++i) {
		const int16 left = (int16)(65 * (i % 3) + 1);
		const int16 top = (int16)(17 * (i / 3) + 120);
		computer.copyRectToSurface(*buttons, 64 * (i % 10), 528 + 64 * (i / 10),
		                           Common::Rect(left, top, (int16)(left + 64), (int16)(top + 16)));
	}
}

} // namespace Olm
