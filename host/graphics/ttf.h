#ifndef GRAPHICS_TTF_H
#define GRAPHICS_TTF_H

#include "common/str.h"
#include "common/types.h"

#include <vector>

namespace Graphics {

class Font;

/** What the size of an outline font measures. */
enum TTFSizeMode {
	/** The size is the pixel size (the em square). */
	kTTFSizeModeCharacter = 0,
	/** The size is the line height: ascender plus descender. */
	kTTFSizeModeCell = 1
};

enum TTFRenderMode {
	/** Anti-aliased, normal hinting. */
	kTTFRenderModeNormal = 0,
	/** Anti-aliased, light hinting (vertical only). */
	kTTFRenderModeLight = 1,
	/** One bit per pixel, fully hinted. */
	kTTFRenderModeMonochrome = 2
};

/**
 * An outline font (TrueType or OpenType) from its file's bytes, which the
 * font keeps. `dpiX`/`dpiY` 0 take the size in pixels; otherwise `size` is in
 * points at that resolution. `mapping`, when given, maps character codes
 * 0-255 to Unicode. Glyphs are rendered once and cached; drawChar() blends
 * their coverage into 2- and 4-byte surfaces (1-byte surfaces get the
 * pixels more than half covered). Null for data FreeType cannot read or a
 * size it refuses.
 */
Font *loadTTFFont(std::vector<byte> fontData, int size, TTFSizeMode sizeMode = kTTFSizeModeCharacter, uint dpiX = 0,
                  uint dpiY = 0, TTFRenderMode renderMode = kTTFRenderModeNormal, const uint32 *mapping = nullptr);

/**
 * loadTTFFont() of the font file `filename`, looked for in the host's font
 * archives "fonts.dat", then "fonts-cjk.dat" (ZIP files found through the
 * search manager or in the host data folder), then through the search
 * manager itself. Null when the file is nowhere or cannot be read.
 */
Font *loadTTFFontFromArchive(const Common::String &filename, int size, TTFSizeMode sizeMode = kTTFSizeModeCharacter,
                             uint dpiX = 0, uint dpiY = 0, TTFRenderMode renderMode = kTTFRenderModeNormal,
                             const uint32 *mapping = nullptr);

/** The bytes of font file `filename` from the places loadTTFFontFromArchive() searches; false when absent. */
bool readFontFile(const Common::String &filename, std::vector<byte> &out);

} // namespace Graphics

#endif
