#ifndef GRAPHICS_WINCURSOR_H
#define GRAPHICS_WINCURSOR_H

#include "common/array.h"
#include "common/types.h"
#include "common/winexe.h"
#include "graphics/cursor.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {

/**
 * A Windows cursor group: the sizes and depths of one cursor that a program
 * ships, each a Cursor of its own. The group owns its cursors.
 */
class WinCursorGroup {
public:
	struct CursorItem {
		Common::WinResourceID id;
		Cursor *cursor;
	};

	WinCursorGroup() {}
	~WinCursorGroup();
	WinCursorGroup(const WinCursorGroup &) = delete;
	WinCursorGroup &operator=(const WinCursorGroup &) = delete;

	/**
	 * Reads group-cursor resource `id` and every cursor it lists. Null when
	 * the group is missing, damaged or yields no cursor; cursors that cannot
	 * be read are left out with a warning. The caller deletes the group.
	 */
	static WinCursorGroup *createCursorGroup(Common::WinResources *exe, const Common::WinResourceID &id);

	Common::WinResourceID id;
	Common::Array<CursorItem> cursors;
};

/**
 * A cursor from a Windows DIB as cursor resources hold it (after their 4-byte
 * hotspot): a BITMAPINFOHEADER whose height counts the colour image and the
 * AND mask below it, the palette for 1, 4 and 8 bits per pixel, the colour
 * rows, then the 1-bit mask rows; rows bottom-up, padded to 4 bytes. 1, 4, 8,
 * 24 and 32 bits per pixel, uncompressed.
 *
 * Mask 1 is transparent; a transparent pixel with a non-black colour (which
 * Windows draws by inverting the screen) is drawn black. A 32-bit cursor with
 * any non-zero alpha is cut out by its alpha instead (below 128 transparent).
 * The result has its own palette of the colours used and a key colour outside
 * them; more than 255 colours are reduced to a 6 x 7 x 6 colour cube. The
 * hotspot is clamped into the image.
 *
 * Reads from the stream's position to its end. Null, with a warning, for
 * anything damaged or unsupported.
 */
Cursor *loadWindowsCursorFromDIB(Common::SeekableReadStream &dib, uint16 hotspotX, uint16 hotspotY);

} // namespace Graphics

#endif
