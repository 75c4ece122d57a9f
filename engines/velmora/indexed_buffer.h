#ifndef VELMORA_INDEXED_BUFFER_H
#define VELMORA_INDEXED_BUFFER_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/managed_surface.h"
#include "graphics/surface.h"

namespace Velmora {

class Palette6Bit;

/** Width of every scene picture and indexed buffer. */
static const uint32 kIndexedBufferWidth = 1024;
/** The screen window shown of a scene picture. */
static const uint32 kPresentWidth = 640;
static const uint32 kPresentHeight = 480;

/**
 * A byte buffer held in an 8-bit surface 1024 pixels wide, so that chunk
 * loaders can fill it linearly and the drawing code can treat it as rows.
 * n bytes make ceil(n / 1024) rows; bytes past n in the last row are padding.
 */
class IndexedSurfaceBuffer {
public:
	Graphics::ManagedSurface surface;
	uint32 byteSize = 0;

	IndexedSurfaceBuffer() {}
	IndexedSurfaceBuffer(const IndexedSurfaceBuffer &) = delete;
	IndexedSurfaceBuffer &operator=(const IndexedSurfaceBuffer &) = delete;

	/** 0 frees the surface; otherwise (re)creates it 1024 x ceil(bytes / 1024), zero-filled. */
	void resize(uint32 bytes);
	/** Sets the first `byteSize` bytes to `colour` (nothing for an empty buffer). */
	void clear(uint8 colour);

	byte *data();
	const byte *data() const;
	/** Pointer to byte `i` (null for an empty buffer; the caller keeps `i` below `byteSize`). */
	byte *operator[](uint32 i);
	const byte *operator[](uint32 i) const;
	bool empty() const { return byteSize == 0 || surface.getPixels() == nullptr; }
};

/**
 * Fills `screen` (created 640 x 480 when empty) with the 640 x 480 window at
 * (x, row) of an indexed picture; rows that do not fit, and every row when the
 * window does not fit horizontally, are black.
 */
void copyIndexedWindow(const Graphics::Surface &source, Graphics::ManagedSurface &screen, uint32 x, uint32 row);

/**
 * Shows the 640 x 480 window at (x, row) of an indexed picture: uploads the
 * palette's changes, fills `screen` (created 640 x 480 when empty) with the
 * window (rows that do not fit are black) and hands it to the host screen.
 */
void presentIndexedFrame(const Graphics::Surface &source, const Common::Array<byte> &palette6,
                         Graphics::ManagedSurface &screen, Palette6Bit &palette, uint32 x, uint32 row);

/** Copies up to `length` pixels of one row from source to target at the same place, clipped to both. */
void copySurfaceRun(const Graphics::Surface &source, Graphics::Surface &target, int row, int x, int length);
/** Sets up to `length` pixels of one row to 0, clipped to the surface. */
void clearSurfaceRun(Graphics::Surface &surface, int row, int x, int length);

} // namespace Velmora

#endif
