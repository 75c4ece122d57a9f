#ifndef BRIMLOCK_RESOURCES_BASIC_RESOURCES_H
#define BRIMLOCK_RESOURCES_BASIC_RESOURCES_H

#include "common/array.h"
#include "common/str.h"
#include "graphics/surface.h"

#include "resources/base_resource.h"

namespace Brimlock {

/** A background picture: width and height, then one palette index a pixel, row by row. */
class PictureResource : public BaseResource {
public:
	~PictureResource() override;
	void load(Common::MemoryReadStream &stream) override;

	Graphics::Surface *_picture = nullptr;
};

/** 256 colours of three bytes (red, green, blue). */
class PaletteResource : public BaseResource {
public:
	void load(Common::MemoryReadStream &stream) override;

	byte _palette[768] = {};
};

struct FontChar {
	uint8 _width = 0;
	uint8 _height = 0;
	uint8 _xOffs = 0;
	uint8 _yOffs = 0;
	uint8 _advance = 0;
	/** Offset of the pixels from the start of the resource; 0 for a glyph without pixels. */
	uint32 _offset = 0;
};

/** A bitmap font of the codes _firstChar .. _lastChar with their glyph records. */
class FontResource : public BaseResource {
public:
	void load(Common::MemoryReadStream &stream) override;

	/** Glyph of `code`, or null when the code is outside the font. */
	const FontChar *getChar(byte code) const;
	/**
	 * The glyph's width x height pixels inside the glyph data, or null when the
	 * glyph has none or they do not lie wholly inside the data.
	 */
	const byte *getGlyphPixels(const FontChar &glyph) const;

	uint8 _firstChar = 0;
	uint8 _lastChar = 0;
	Common::Array<FontChar> _chars;
	Common::Array<byte> _glyphData;
	uint32 _glyphDataStart = 0;
	int16 _height = 0;
	int16 _totalHeight = 0;
	int16 _vertAdd = 0;
};

/** The byte code of a script program, with the start of each script. */
class ScriptResource : public BaseResource {
public:
	void load(Common::MemoryReadStream &stream) override;

	uint getCount() const { return _scriptOffsets.size(); }
	/** Start of script `index` in the code block; null for an index outside the program. */
	const byte *getScript(uint index) const;
	/** Bytes from the start of script `index` to the end of the code (0 outside). */
	uint32 getScriptSize(uint index) const;

	Common::Array<uint32> _scriptOffsets;
	Common::Array<byte> _code;
};

typedef Common::Array<Common::String> TextPage;

struct TextItem {
	Common::String _identifier;
	bool _hasSpeech = false;
	int16 _speechPakSlot = -1;
	Common::Array<TextPage> _pages;
};

/** Texts by identifier, each with its pages of lines and its speech sample slot. */
class TextResource : public BaseResource {
public:
	void load(Common::MemoryReadStream &stream) override;

	/** The first item with this identifier; a missing one is fatal. */
	const TextItem &getText(const Common::String &identifier) const;
	/** Item `index`; one past the items is fatal. */
	const TextItem &getText(uint index) const;
	/** Index of the first item with this identifier, or -1. */
	int getIndex(const Common::String &identifier) const;

	Common::Array<TextItem> _items;
	Common::String _soundPakName;
};

} // namespace Brimlock

#endif
