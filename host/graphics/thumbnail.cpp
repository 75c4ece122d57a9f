/*
 * Builds RGB565 save-game thumbnails by averaging blocks of a source surface, writes them as a
 * tagged block, and reads, skips or probes such blocks. All three creation entry points end in
 * createThumbnailFromSurface(), which uses sourceSpan() to map each thumbnail pixel to a block of
 * source pixels and sourceRGB() to read their colours through a palette or the surface's format.
 * saveThumbnail() may first take a thumbnail of the screen and convert the surface to RGB565.
 * loadThumbnail() accepts only headers within the writer's own limits and seeks back to the
 * block's start on every failure.
 */
#include "graphics/thumbnail.h"

#include "backend/system.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Graphics {

namespace {

// Written with writeUint32BE and read with READ_BE_UINT32, so the four characters appear in order
// in the stream.
const uint32 kThumbnailTag = MKTAG('T', 'H', 'M', 'B');
// Both the header field and the multiplier for the size of the pixel data.
const uint8 kThumbnailBytesPerPixel = 2;

/** One source pixel as 8-bit R, G, B. */
void sourceRGB(const Surface &src, const byte *palette, int x, int y, uint8 &r, uint8 &g, uint8 &b) {
	// A CLUT8 pixel is an index into `palette`, which must then hold 256 RGB triples.
	if (src.format.isCLUT8()) {
		const byte *rgb = palette + 3 * *static_cast<const byte *>(src.getBasePtr(x, y));
		r = rgb[0];
		g = rgb[1];
		b = rgb[2];
	} else {
		src.format.colorToRGB(src.getPixel(x, y), r, g, b);
	}
}

/** The source span [begin, end) that thumbnail position `i` of `dstSize` covers; never empty. */
void sourceSpan(int i, int dstSize, int srcSize, int &begin, int &end) {
	// Example: 320 source columns over 160 give position 5 the span [10, 12). With 100 columns
	// over 160, position 0 computes [0, 0), which is widened to [0, 1).
	begin = (int)((int64)i * srcSize / dstSize);
	end = (int)((int64)(i + 1) * srcSize / dstSize);
	// The widening and the two clamps keep the span inside the source and at least one pixel long,
	// so the averaging count is never zero.
	if (end <= begin)
		end = begin + 1;
	if (end > srcSize)
		end = srcSize;
	if (begin >= end)
		begin = end - 1;
}

/** Keeps the source's aspect; very tall sources are clipped to the largest side a reader accepts. */
int thumbnailHeight(int srcW, int srcH) {
	// Example: 320 x 200 gives 200 * 160 / 320 = 100 rows. Above the cap, sourceSpan() still
	// spreads the whole source height over kThumbnailMaxSide rows. A 32767 x 1 source computes 0
	// rows and gets 1.
	int64 height = (int64)srcH * kThumbnailWidth / srcW;
	if (height < 1)
		return 1;
	return height > kThumbnailMaxSide ? kThumbnailMaxSide : (int)height;
}

} // namespace

bool createThumbnailFromSurface(Surface &thumb, const Surface &src, const byte *palette) {
	// Freed first, so on every false return `thumb` is left empty.
	thumb.free();
	if (src.empty())
		return false;
	if (src.format.isCLUT8() && !palette) {
		warning("createThumbnail: an 8-bit picture needs its palette");
		return false;
	}

	const int thumbW = kThumbnailWidth;
	const int thumbH = thumbnailHeight(src.w, src.h);
	const PixelFormat rgb565 = PixelFormat::createFormatRGB565();
	// The width is fixed and the height is capped at kThumbnailMaxSide, so both fit the uint16
	// casts and Surface's int16 sides.
	thumb.create((uint16)thumbW, (uint16)thumbH, rgb565);

	for (int ty = 0; ty < thumbH; ty++) {
		int y0, y1;
		sourceSpan(ty, thumbH, src.h, y0, y1);
		for (int tx = 0; tx < thumbW; tx++) {
			int x0, x1;
			sourceSpan(tx, thumbW, src.w, x0, x1);
			uint32 sumR = 0, sumG = 0, sumB = 0;
			for (int y = y0; y < y1; y++) {
				for (int x = x0; x < x1; x++) {
					uint8 r, g, b;
					sourceRGB(src, palette, x, y, r, g, b);
					sumR += r;
					sumG += g;
					sumB += b;
				}
			}
			// The average is truncated, so a block of values 10 and 11 stores 10.
			uint32 count = (uint32)((y1 - y0) * (x1 - x0));
			thumb.setPixel(tx, ty, rgb565.RGBToColor((uint8)(sumR / count), (uint8)(sumG / count), (uint8)(sumB / count)));
		}
	}
	return true;
}

bool createThumbnail(Surface &thumb) {
	thumb.free();
	if (!g_system)
		return false;
	// Once a screen is returned, every path must call unlockScreen().
	Surface *screen = g_system->lockScreen();
	if (!screen || screen->empty()) {
		if (screen)
			g_system->unlockScreen();
		return false;
	}
	// Zero-filled, so without a palette manager a CLUT8 screen reads as black. Passing a non-null
	// array also keeps createThumbnailFromSurface() from refusing a CLUT8 screen.
	byte palette[256 * 3] = {};
	if (screen->format.isCLUT8()) {
		if (PaletteManager *pm = g_system->getPaletteManager())
			pm->grabPalette(palette, 0, 256);
	}
	bool ok = createThumbnailFromSurface(thumb, *screen, palette);
	g_system->unlockScreen();
	return ok;
}

bool createThumbnailFromScreen(Surface *thumb) {
	return thumb && createThumbnail(*thumb);
}

// Sides are limited to 32767 because Surface stores them as int16.
bool createThumbnail(Surface *thumb, const byte *pixels, int w, int h, const byte *palette) {
	if (!thumb || !pixels || w <= 0 || h <= 0 || w > 32767 || h > 32767)
		return false;
	Surface src;
	// Only describes the caller's pixels, with pitch equal to the width. They are read, never
	// written, and a null palette makes the call fail with a warning.
	src.init((int16)w, (int16)h, w, const_cast<byte *>(pixels), PixelFormat::createFormatCLUT8());
	return createThumbnailFromSurface(*thumb, src, palette);
}

bool saveThumbnail(Common::WriteStream &out, const Surface *thumb) {
	Surface screenThumb;
	// Owns the RGB565 copy from convertTo(), if one is made, and deletes it through SurfaceDeleter
	// on return.
	std::unique_ptr<Surface, SurfaceDeleter> converted;
	if (!thumb) {
		if (!createThumbnail(screenThumb))
			return false;
		thumb = &screenThumb;
	}

	bool ok = false;
	if (thumb->empty()) {
		warning("saveThumbnail: the thumbnail is empty");
	} else if (thumb->w > kThumbnailMaxSide || thumb->h > kThumbnailMaxSide) {
		warning("saveThumbnail: a %d x %d thumbnail exceeds %d pixels a side", thumb->w, thumb->h, kThumbnailMaxSide);
	} else if (thumb->format.isCLUT8()) {
		warning("saveThumbnail: an 8-bit thumbnail has no palette to convert it with");
	} else {
		const PixelFormat rgb565 = PixelFormat::createFormatRGB565();
		if (thumb->format != rgb565) {
			converted.reset(thumb->convertTo(rgb565));
			thumb = converted.get();
		}
		// A header of 4 + 1 + 2 + 2 + 1 = 10 bytes, which is kThumbnailHeaderSize.
		out.writeUint32BE(kThumbnailTag);
		out.writeByte(kThumbnailVersion);
		out.writeUint16LE((uint16)thumb->w);
		out.writeUint16LE((uint16)thumb->h);
		out.writeByte(kThumbnailBytesPerPixel);
		// Each row is packed little-endian in a buffer and written in one call, whatever the
		// host's byte order.
		std::vector<byte> row((size_t)thumb->w * 2);
		for (int y = 0; y < thumb->h; y++) {
			for (int x = 0; x < thumb->w; x++)
				WRITE_LE_UINT16(&row[(size_t)x * 2], (uint16)thumb->getPixel(x, y));
			out.write(row.data(), (uint32)row.size());
		}
		// Success depends only on the stream's error flag after all writes.
		ok = !out.err();
	}
	screenThumb.free();
	return ok;
}

bool loadThumbnail(Common::SeekableReadStream &in, Surface *&thumb, bool skip) {
	thumb = nullptr;
	const int64 start = in.pos();
	const int64 size = in.size();
	// There must be room for the full header before anything is read. A negative position also
	// ends up here.
	if (start < 0 || size < start || (uint64)(size - start) < kThumbnailHeaderSize) {
		warning("Thumbnail at offset %lld: the block header is cut short", (long long)start);
		return false;
	}

	byte header[kThumbnailHeaderSize];
	if (in.read(header, kThumbnailHeaderSize) != kThumbnailHeaderSize) {
		warning("Thumbnail at offset %lld: cannot read the block header", (long long)start);
		in.seek(start);
		return false;
	}
	const uint32 tag = READ_BE_UINT32(header);
	const uint8 version = header[4];
	const uint16 width = READ_LE_UINT16(header + 5);
	const uint16 height = READ_LE_UINT16(header + 7);
	const uint8 bytesPerPixel = header[9];
	// Bytes after the header, used to check that the stated pixel data fits in the stream.
	const uint64 remaining = (uint64)(size - start) - kThumbnailHeaderSize;

	// The checks run in order, and only the first failing one is named in the warning.
	const char *problem = nullptr;
	if (tag != kThumbnailTag)
		problem = "no \"THMB\" tag";
	else if (version != kThumbnailVersion)
		problem = "unknown version";
	else if (bytesPerPixel != kThumbnailBytesPerPixel)
		problem = "unsupported bytes per pixel";
	else if (width == 0 || height == 0 || width > kThumbnailMaxSide || height > kThumbnailMaxSide)
		problem = "impossible size";
	else if ((uint64)width * height * kThumbnailBytesPerPixel > remaining)
		problem = "pixel data cut short";
	if (problem) {
		warning("Thumbnail at offset %lld: %s (version %u, %u x %u, %u bytes per pixel)", (long long)start, problem,
		        (uint)version, (uint)width, (uint)height, (uint)bytesPerPixel);
		in.seek(start);
		return false;
	}

	const uint32 pixelBytes = (uint32)width * height * kThumbnailBytesPerPixel;
	// Skipping leaves `thumb` null and moves past the pixel data without reading it.
	if (skip) {
		if (!in.seek(start + kThumbnailHeaderSize + pixelBytes)) {
			in.seek(start);
			return false;
		}
		return true;
	}

	std::vector<byte> data(pixelBytes);
	if (in.read(data.data(), pixelBytes) != pixelBytes) {
		warning("Thumbnail at offset %lld: pixel data cut short", (long long)start);
		in.seek(start);
		return false;
	}
	// The surface is allocated only after all pixel bytes are read, so no failure path leaves one
	// behind.
	Surface *surface = new Surface();
	surface->create(width, height, PixelFormat::createFormatRGB565());
	const byte *p = data.data();
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++, p += 2)
			surface->setPixel(x, y, READ_LE_UINT16(p));
	thumb = surface;
	return true;
}

bool skipThumbnail(Common::SeekableReadStream &in) {
	Surface *unused = nullptr;
	return loadThumbnail(in, unused, true);
}

bool checkThumbnailHeader(Common::SeekableReadStream &in) {
	const int64 start = in.pos();
	// Fewer than four bytes left means no tag, and nothing is read.
	if (in.size() - start < 4)
		return false;
	byte tag[4];
	bool found = in.read(tag, 4) == 4 && READ_BE_UINT32(tag) == kThumbnailTag;
	// The position is restored whether or not the tag matched.
	in.seek(start);
	return found;
}

} // namespace Graphics
