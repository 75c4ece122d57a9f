#ifndef GRAPHICS_CURSORMAN_H
#define GRAPHICS_CURSORMAN_H

#include "common/singleton.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include <vector>

namespace Graphics {

class Cursor;

/** 16.16 fixed point: 0x10000 is a cursor scale of 1.0. */
constexpr int32 kCursorScaleOne = 0x10000;

/**
 * The mouse cursor as a stack: engines push a cursor for a screen and pop it
 * when they leave, or replace the top one. A second stack holds cursor
 * palettes for paletted cursors; without one (or while it is disabled) a
 * paletted cursor is drawn with the screen palette.
 *
 * The manager keeps copies of everything it is given (callers may free their
 * bitmaps right after the call) and hands the cursor on top to g_system,
 * which draws it. Created on first use (`CursorMan`); main thread only.
 */
class CursorManager : public Common::Singleton<CursorManager> {
public:
	/** The cursor as handed to the backend (after scaling and hotspot clamping). */
	struct CursorImage {
		std::vector<byte> pixels;
		uint w = 0, h = 0;
		int hotspotX = 0, hotspotY = 0;
		uint32 keyColor = 0;
		bool hasFormat = false;
		PixelFormat format;
		/** w x h bytes, 1 = opaque; empty when the key colour alone decides. */
		std::vector<byte> mask;
	};

	bool isVisible() const { return _visible; }
	/** Shows or hides the cursor and returns the previous visibility; while locked nothing changes. */
	bool showMouse(bool visible);
	/** A locked cursor keeps its visibility until unlocked. */
	void lock(bool locked) { _locked = locked; }
	bool isLocked() const { return _locked; }

	/**
	 * Pushes a copy of a w x h bitmap. Without `format` the pixels are CLUT8.
	 * `mask` (w x h bytes, 1 = opaque) is optional. scaleX and scaleY are
	 * 16.16 factors applied here by nearest neighbour; the hotspot is scaled
	 * with the bitmap and clamped into it.
	 */
	void pushCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                const PixelFormat *format = nullptr, const byte *mask = nullptr, int32 scaleX = kCursorScaleOne,
	                int32 scaleY = kCursorScaleOne);
	/** Pushes a cursor read from game data; its own palette becomes the cursor palette (replaceCursorPalette). */
	void pushCursor(const Cursor *cursor, int32 scaleX = kCursorScaleOne, int32 scaleY = kCursorScaleOne);
	/** Replaces the top cursor; pushes when the stack is empty. */
	void replaceCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                   const PixelFormat *format = nullptr, const byte *mask = nullptr,
	                   int32 scaleX = kCursorScaleOne, int32 scaleY = kCursorScaleOne);
	void replaceCursor(const Cursor *cursor, int32 scaleX = kCursorScaleOne, int32 scaleY = kCursorScaleOne);
	/** Removes the top cursor; the one below (if any) goes to the backend. */
	void popCursor();
	void popAllCursors();
	/** Replaces the top cursor with the host's arrow (32-bit ARGB, hotspot at its tip). */
	void setDefaultArrowCursor();

	uint cursorCount() const { return (uint)_cursors.size(); }
	/** The cursor on top, or null. */
	const CursorImage *topCursor() const { return _cursors.empty() ? nullptr : &_cursors.back(); }

	// Cursor palettes. Each stack entry is a whole 256-colour palette: a push
	// starts one with black entries and sets the given range, a replace
	// changes only the given range of the top one (pushing when there is
	// none), so a cursor that pulses two entries keeps the rest.
	void pushCursorPalette(const byte *colors, uint start, uint num);
	void replaceCursorPalette(const byte *colors, uint start, uint num);
	void popCursorPalette();
	/** While disabled, paletted cursors use the screen palette. */
	void disableCursorPalette(bool disable);
	bool isCursorPaletteDisabled() const { return _paletteDisabled; }
	uint cursorPaletteCount() const { return (uint)_palettes.size(); }
	/** The 256 RGB triples on top of the palette stack, or null. */
	const byte *topCursorPalette() const { return _palettes.empty() ? nullptr : _palettes.back().data(); }

private:
	friend class Common::Singleton<CursorManager>;
	CursorManager() = default;

	static CursorImage makeImage(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                             const PixelFormat *format, const byte *mask, int32 scaleX, int32 scaleY);
	static void setRange(std::vector<byte> &palette, const byte *colors, uint start, uint num);
	void applyCursor();
	void applyPalette();

	std::vector<CursorImage> _cursors;
	/** Each 256 RGB triples. */
	std::vector<std::vector<byte>> _palettes;
	bool _visible = false;
	bool _locked = false;
	bool _paletteDisabled = false;
};

} // namespace Graphics

#define CursorMan (::Graphics::CursorManager::instance())

#endif
