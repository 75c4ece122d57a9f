#ifndef WENDLE_TRANSLATION_IMAGE_PATCHES_H
#define WENDLE_TRANSLATION_IMAGE_PATCHES_H

#include "common/str.h"
#include "graphics/surface.h"
#include "translation/rgba_layer.h"

namespace Common {
class SeekableReadStream;
}

namespace Olm {

class TextTranslationData;

/**
 * Translated pictures. An image patch (a PNG with transparency, read as
 * "data/<name>" through the global search path where the engine data file
 * is registered) paints over the lettering of a picture, and the package's
 * configured text lines (text_lines.h) are drawn over it. Every operation
 * works on a copy and writes it back only when every step succeeded, so a
 * package with a missing or broken piece leaves the game's picture as it is.
 *
 * The engine calls these on its pictures while a package is active:
 *   applyTranslatedTitleMenu          the title picture, when it is loaded;
 *   applyTranslatedCinemaTitleButton  the cinema button's work surface;
 *   applyTranslatedCinemaMenu         the cinema main page;
 *   applyTranslatedComputerButtons    the computer art "256com.bmp".
 */

/** Lays the PNG of `stream` (taken and deleted) over the top-left of `dst`; warns with `context` when it cannot be decoded. */
bool applyPatchImage(Graphics::Surface &dst, Common::SeekableReadStream *stream, const char *context);

/** The patch "data/<name>" from the global search path, or null. */
Common::SeekableReadStream *openTranslationPatch(const Common::String &name);

void applyTranslatedTitleMenu(Graphics::Surface &title, const TextTranslationData &data);
bool applyTranslatedCinemaTitleButton(Graphics::Surface &dst, const TextTranslationData &data);
void applyTranslatedCinemaMenu(Graphics::Surface &menu, const TextTranslationData &data);
void applyTranslatedComputerButtons(Graphics::Surface &computer, const TextTranslationData &data);

/** Copies the whole of `src` over `dst` (same size and format). */
void writeBackWorkingCopy(Graphics::Surface &dst, const Graphics::Surface &src);

/**
 * Runs `steps` on a copy of `picture` and copies the result back when they
 * all succeed. Returns whether they did.
 */
template<typename Steps>
bool applyToWorkingCopy(Graphics::Surface &picture, Steps steps) {
	const SurfacePtr copy = copySurface(picture);
	if (!steps(*copy))
		return false;
	writeBackWorkingCopy(picture, *copy);
	return true;
}

} // namespace Olm

#endif
