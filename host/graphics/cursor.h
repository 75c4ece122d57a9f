#ifndef GRAPHICS_CURSOR_H
#define GRAPHICS_CURSOR_H

#include "common/types.h"

namespace Graphics {

struct Surface;

/**
 * A mouse cursor as read from game data: CLUT8 pixels with a key colour, an
 * optional palette of its own and an optional mask (1 = opaque).
 */
class Cursor {
public:
	virtual ~Cursor() {}

	virtual uint16 getWidth() const = 0;
	virtual uint16 getHeight() const = 0;
	virtual uint16 getHotspotX() const = 0;
	virtual uint16 getHotspotY() const = 0;
	/** The pixel value drawn as transparent. */
	virtual byte getKeyColor() const = 0;
	/** width x height CLUT8 pixels, row by row. */
	virtual const byte *getSurface() const = 0;
	/** RGB triples for getPaletteCount() entries from getPaletteStartIndex(), or null. */
	virtual const byte *getPalette() const = 0;
	virtual byte getPaletteStartIndex() const = 0;
	virtual uint16 getPaletteCount() const = 0;
	/** width x height bytes, 1 = opaque, or null when the key colour alone decides. */
	virtual const byte *getMask() const { return nullptr; }
};

} // namespace Graphics

#endif
