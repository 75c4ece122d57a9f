#ifndef VELMORA_FONT_H
#define VELMORA_FONT_H

#include "common/array.h"
#include "common/path.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/font.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Velmora {

/**
 * The first game's bitmap font. Glyph pixels and descriptors live in
 * RESOURCE.000; the character-to-glyph map comes from the game's Windows
 * executable when a known build is found, else from a built-in copy.
 *
 * Glyph pixels hold two inks: 1 is drawn in the colour the caller passes,
 * 2 and 3 in `shadowColor`, which callers set before drawing.
 *
 * Every query answers 0 and nothing is drawn until load() succeeds.
 */
class VelmoraFont : public Graphics::Font {
public:
	struct GlyphDescriptor {
		uint16 pixelOffset = 0;
		uint8 top = 0;
		uint8 height = 0;
		uint8 width = 0;
	};

	/** Glyph value in the character map for the space (advance 8, nothing drawn). */
	static constexpr byte kSpaceGlyph = 0xFE;
	/** Glyph value in the character map for a character the font lacks. */
	static constexpr byte kNoGlyph = 0xFF;
	static constexpr int kFontHeight = 20;
	static constexpr int kSpaceAdvance = 8;

	VelmoraFont();
	~VelmoraFont() override;

	/** Reads the character map and the glyphs; true at once when already loaded. */
	bool load();
	bool isLoaded() const { return _loaded; }

	int getFontHeight() const override { return kFontHeight; }
	int getMaxCharWidth() const override { return _maxCharWidth; }
	int getCharWidth(uint32 chr) const override;
	using Graphics::Font::drawChar;
	void drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const override;

	/** Fills the character map from the executable, or from the built-in map; always ends with a map. */
	bool loadCharacterMap(const Common::Path &exePath);
	/**
	 * Reads out.size() bytes at virtual address `virtualAddress` of a 32-bit
	 * PE executable. False when the file, its headers or the section holding
	 * the range are unusable.
	 */
	bool readPeDataAtVa(const Common::Path &exePath, uint32 virtualAddress, Common::Array<byte> &out) const;

	// The same steps over streams already open (the path forms open the
	// files and call these). `resourceName` and `exeName` label messages.

	/**
	 * Everything load() does after opening the files: the character map
	 * from `exe` (null: the built-in map), then the glyphs from `resource000`.
	 */
	bool loadFromStreams(Common::SeekableReadStream &resource000, Common::SeekableReadStream *exe,
	                     const char *resourceName, const Common::String &exeName);
	void loadCharacterMap(Common::SeekableReadStream *exe, const Common::String &exeName);
	static bool readPeDataAtVa(Common::SeekableReadStream &exe, uint32 virtualAddress, Common::Array<byte> &out);

	/** The 256-entry map (empty before loading). */
	const Common::Array<byte> &characterMap() const { return _characterMap; }
	const Common::Array<byte> &glyphPixels() const { return _glyphPixels; }
	const Common::Array<GlyphDescriptor> &glyphs() const { return _glyphs; }

	/** The built-in character map (256 entries), used when no executable map is found. */
	static const byte *builtinCharacterMap();
	/** Whether a map read from an executable looks like this font's map. */
	static bool isPlausibleCharacterMap(const Common::Array<byte> &map);

private:
	Common::Array<byte> _characterMap;
	Common::Array<byte> _glyphPixels;
	Common::Array<GlyphDescriptor> _glyphs;

public:
	/** Palette index for glyph pixel values 2 and 3; callers set it before measuring or drawing. */
	uint8 shadowColor = 0;

private:
	int32 _maxCharWidth = 0;
	bool _loaded = false;
};

} // namespace Velmora

#endif
