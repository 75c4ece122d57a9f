/*
 * Draws three sprite formats from byte arrays onto 8-bit surfaces. Strip sprites are frame records
 * followed by positioned runs, block lists are counted runs, and actor sprites are run streams of
 * colour runs followed by shadow runs that recolour what lies beneath. Every offset and count
 * comes from the data, so reads go through ByteCursor, which tests each span before touching it,
 * and each run is clipped to the target. drawActorSpriteFrame ties the actor helpers together: it
 * skips the colour runs to find the shadow runs, applies the shadows, then draws the colours,
 * optionally filtered by ActorDepthTest against a saved framebuffer.
 */
#include "chunk_image.h"

#include "common/endian.h"

#include "chunk_archive.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

// Actor frames are placed in room coordinates: 1024 columns, rows up to 479.
const int kActorMaxColumns = 1024;
// placeActorRun drops any actor run on a row below this one.
const int kActorLastRow = 479;

/**
 * A reader over a byte array whose positions come from the data itself.
 * Positions are 64-bit, so base + offset + lengths never wrap, and every
 * read is tested before it is made.
 */
class ByteCursor {
public:
	ByteCursor(const Common::Array<byte> &data, uint64 pos) : _data(data), _pos(pos) {}

	// skip may move the cursor past the end. fits then fails for any non-zero count, so a cursor
	// gone past the end reads nothing more.
	bool fits(uint64 bytes) const { return rangeFits(_pos, bytes, _data.size()); }
	uint64 pos() const { return _pos; }
	void skip(uint64 bytes) { _pos += bytes; }
	// Does no checking of its own; every caller tests fits for the span first.
	uint8 peek8(uint64 at) const { return _data[(size_t)(_pos + at)]; }
	// Assembles values little-endian regardless of the host's byte order.
	uint16 peek16(uint64 at) const { return (uint16)(peek8(at) | (peek8(at + 1) << 8)); }
	uint32 peek32(uint64 at) const { return (uint32)peek16(at) | ((uint32)peek16(at + 2) << 16); }
	const byte *here() const { return _data.data() + _pos; }

private:
	const Common::Array<byte> &_data;
	uint64 _pos;
};

// Only 1-byte-per-pixel surfaces that have pixels and a non-zero size are drawn on.
bool isDrawable8Bit(const Graphics::Surface &surface) {
	return surface.format.bytesPerPixel == 1 && surface.w > 0 && surface.h > 0 && surface.getPixels() != nullptr;
}

/** Copies a row run at (x, row) clipped to the target's right edge; rows outside are skipped. */
void copyClippedRun(Graphics::Surface &target, uint32 x, int64 row, const byte *pixels, uint32 length) {
	// The row is 64-bit so that a negative yOffset plus a large data row cannot wrap before the
	// test.
	if (row < 0 || row >= target.h || x >= (uint32)target.w)
		return;
	// Example: on a 640-wide target, a 100-pixel run at x 600 copies 40 pixels.
	uint32 n = std::min<uint32>(length, (uint32)target.w - x);
	if (n > 0)
		memcpy(target.getBasePtr((int)x, (int)row), pixels, n);
}

// Its fields sit at bytes 0, 4, 6, 8, 10 and 12 of each frame record.
struct StripFrameRecord {
	uint32 runOffset;
	uint16 left;
	uint16 width;
	uint16 top;
	uint16 bottom;
	uint16 runCount;
};

/** Frame `frame`'s record; false when the frame is out of range or its record passes the end. */
bool readStripFrameRecord(const Common::Array<byte> &data, uint64 p, uint16 frameCount, uint16 frame,
                          StripFrameRecord &record) {
	if (frame >= frameCount)
		return false;
	// The records form an array at p, one per frame, so frame f's record starts f records in.
	ByteCursor cursor(data, p + (uint64)kStripSpriteRecordSize * frame);
	if (!cursor.fits(kStripSpriteRecordSize))
		return false;
	record.runOffset = cursor.peek32(0);
	record.left = cursor.peek16(4);
	record.width = cursor.peek16(6);
	record.top = cursor.peek16(8);
	record.bottom = cursor.peek16(10);
	record.runCount = cursor.peek16(12);
	return true;
}

} // namespace

void drawStripSpriteFrame(const Common::Array<byte> &data, uint32 offset, uint32 base, uint16 frameCount,
                          uint16 frame, Graphics::Surface &target, int yOffset) {
	if (!isDrawable8Bit(target))
		return;
	uint64 p = (uint64)base + offset;
	StripFrameRecord record;
	if (!readStripFrameRecord(data, p, frameCount, frame, record))
		return;
	// The run data of every frame starts after all frameCount records; runOffset is measured from
	// there.
	ByteCursor cursor(data, p + (uint64)kStripSpriteRecordSize * frameCount + record.runOffset);
	// Each run header is a 4-byte position followed by a 1-byte length.
	const uint32 kHeaderSize = 5;
	if (record.runCount == 0 || !cursor.fits(kHeaderSize))
		return;
	for (uint32 run = 0; run < record.runCount; ++run) {
		// The low 16 bits of position are the column and the high 16 bits are the row before
		// yOffset.
		uint32 position = cursor.peek32(0);
		uint32 length = cursor.peek8(4);
		cursor.skip(kHeaderSize);
		// Run pixels that would pass the end of the data stop the whole frame. The runs already
		// drawn stay on the target.
		if (!cursor.fits(length))
			return;
		copyClippedRun(target, position & 0xFFFF, (int64)yOffset + (position >> 16), cursor.here(), length);
		cursor.skip(length);
		// The loop head does not test the next header, so it is checked here before the next pass
		// reads it.
		if (run + 1 < record.runCount && !cursor.fits(kHeaderSize))
			return;
	}
}

void drawStripSpriteFrame(const Common::Array<byte> &data, uint32 offset, uint32 base, uint16 frameCount,
                          uint16 frame, Graphics::ManagedSurface &target, int yOffset) {
	drawStripSpriteFrame(data, offset, base, frameCount, frame, target.rawSurface(), yOffset);
}

void restoreSpriteBackground(const Common::Array<byte> &data, uint32 offset, uint32 base, uint16 frameCount,
                             uint16 frame, const Graphics::Surface &background, Graphics::Surface &target,
                             int yOffset) {
	if (!isDrawable8Bit(target) || !isDrawable8Bit(background))
		return;
	StripFrameRecord record;
	// A zero-width box has nothing to restore.
	if (!readStripFrameRecord(data, (uint64)base + offset, frameCount, frame, record) || record.width == 0)
		return;
	int left = record.left;
	if (left >= target.w || left >= background.w)
		return;
	// The width is clipped to whichever surface is narrower from left onward.
	int n = std::min({(int)record.width, target.w - left, background.w - left});
	// Only rows inside both surfaces can be touched; clamping the loop keeps a
	// box taken from damaged data from costing 65536 empty iterations.
	int64 firstRow = std::max<int64>((int64)record.top + yOffset, 0);
	// Example: a box with top 470 and bottom 500, yOffset 0, on 480-row surfaces restores rows 470
	// to 479.
	int64 lastRow = std::min<int64>((int64)record.bottom + yOffset, (int64)std::min(target.h, background.h) - 1);
	for (int64 y = firstRow; y <= lastRow; ++y)
		memmove(target.getBasePtr(left, (int)y), background.getBasePtr(left, (int)y), (size_t)n);
}

void drawResourceBlockList(const Common::Array<byte> &data, uint32 offset, Graphics::Surface &target, int yOffset) {
	if (!isDrawable8Bit(target))
		return;
	// A block list is a 2-byte run count, then runs with 6-byte headers: a 4-byte position and a
	// 2-byte length.
	ByteCursor cursor(data, offset);
	if (!cursor.fits(2))
		return;
	uint32 runCount = cursor.peek16(0);
	cursor.skip(2);
	const uint32 kHeaderSize = 6;
	if (runCount == 0 || !cursor.fits(kHeaderSize))
		return;
	for (uint32 run = 0; run < runCount; ++run) {
		uint32 position = cursor.peek32(0);
		// This length is 16-bit, unlike the 8-bit length of strip sprite runs.
		uint32 length = cursor.peek16(4);
		cursor.skip(kHeaderSize);
		if (!cursor.fits(length))
			return;
		copyClippedRun(target, position & 0xFFFF, (int64)yOffset + (position >> 16), cursor.here(), length);
		cursor.skip(length);
		if (run + 1 < runCount && !cursor.fits(kHeaderSize))
			return;
	}
}

void drawResourceBlockList(const Common::Array<byte> &data, uint32 offset, Graphics::ManagedSurface &target,
                           int yOffset) {
	drawResourceBlockList(data, offset, target.rawSurface(), yOffset);
}

// --- Actor run streams ---

bool ActorDepthTest::letsThrough(int x, int y) const {
	const Graphics::Surface &saved = *savedFramebuffer;
	if (saved.format.bytesPerPixel != 1 || saved.getPixels() == nullptr || x < 0 || y < 0 || x >= saved.w ||
	    y >= saved.h)
		return false;
	// The offset uses a fixed 1024-column stride rather than saved.w. Example: with a 640x480
	// buffer, (0, 400) gives 409600, which is at least 307200, so the pixel is rejected.
	uint64 o = (uint64)x + 1024u * (uint64)y;
	if (o >= (uint64)saved.w * (uint64)saved.h)
		return false;
	uint8 v = *(const byte *)saved.getBasePtr(x, y);
	if (v >= depthLayerCount)
		return false;
	// The saved pixel's value picks a depth layer, and the layer picks a threshold. Each index is
	// range-checked before use.
	uint8 layer = depthLayerTable[v];
	if (layer >= thresholdCount)
		return false;
	// The actor's pixel is drawn only where this layer's threshold lies above actorY.
	return (int32)depthThresholds[layer] < actorY;
}

namespace {

/** One run placed on the target after clipping; false when nothing of it is drawn. */
struct ActorRunPlacement {
	int row;
	int col;
	uint32 skipped;  ///< pixels cut on the left
	uint32 length;   ///< pixels left to draw
};

bool placeActorRun(const Graphics::Surface &target, int x, int y, int minRow, uint8 dx, uint8 dy, uint32 length,
                   ActorRunPlacement &place) {
	// A row at or above minRow is rejected, as is any row past 479 or the target's height.
	int64 row = (int64)y + dy;
	// The rows are checked against the target too: a surface lower than a
	// room picture must not be written past its last row.
	if (row < 0 || row <= minRow || row > kActorLastRow || row >= target.h)
		return false;
	int64 col = (int64)x + dx;
	uint32 skipped = 0;
	// Left clipping example: x -5 with dx 2 and length 10 gives column -3, so 3 pixels are skipped
	// and 7 are drawn from column 0.
	if (col < 0) {
		skipped = (uint32)std::min<int64>(-col, length);
		length -= skipped;
		col = 0;
	}
	// Runs are first cut at the 1024-column room width.
	if (col + length > kActorMaxColumns)
		length = (uint32)std::max<int64>(kActorMaxColumns - col, 0);
	// A run still passing the target's right edge is dropped whole, not clipped. Example: a
	// 20-pixel run at column 630 on a 640-wide target draws nothing.
	if (length == 0 || col + length > target.w)
		return false;
	place.row = (int)row;
	place.col = (int)col;
	place.skipped = skipped;
	place.length = length;
	return true;
}

/** One run of an actor stream: its offset from the sprite origin and length. */
struct ActorRun {
	uint8 dx;
	uint8 dy;
	uint32 length;
	const byte *pixels; ///< colour runs only; shadow runs carry no pixels
};

/** Reads the next run and steps past it; false when the data ends inside it. */
bool readActorRun(ByteCursor &cursor, bool withPixels, ActorRun &run) {
	// Each run begins with 3 header bytes: dx, dy and length.
	if (!cursor.fits(3))
		return false;
	run.dx = cursor.peek8(0);
	run.dy = cursor.peek8(1);
	run.length = cursor.peek8(2);
	run.pixels = nullptr;
	// Only colour runs have their pixels stored after the header; shadow runs are the header
	// alone.
	if (withPixels) {
		if (!cursor.fits(3 + (uint64)run.length))
			return false;
		run.pixels = cursor.here() + 3;
		cursor.skip(run.length);
	}
	// The cursor moves past the pixels and the header, so it ends on the next run.
	cursor.skip(3);
	return true;
}

} // namespace

// Returns the end of the stream relative to base. It stops early at a run cut short by the data's
// end, so the result never lies past the data.
uint32 skipActorRunStream(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount) {
	ByteCursor cursor(data, (uint64)base + offset);
	ActorRun run;
	for (uint32 r = 0; r < runCount && readActorRun(cursor, true, run); ++r)
		continue;
	return (uint32)(cursor.pos() - base);
}

// Gives y plus the dy of the last complete run read, or -1 when no run could be read.
int lastActorRunRow(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount, int y) {
	ByteCursor cursor(data, (uint64)base + offset);
	ActorRun run;
	int row = -1;
	for (uint32 r = 0; r < runCount && readActorRun(cursor, true, run); ++r)
		row = y + run.dy;
	return row;
}

void drawActorRunStream(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount, int x, int y,
                        int minRow, Graphics::Surface &target, const ActorDepthTest *depth, uint32 *endOut) {
	// Even when nothing can be drawn, the stream end is still reported so a caller can find what
	// follows it.
	if (!isDrawable8Bit(target)) {
		if (endOut)
			*endOut = skipActorRunStream(data, offset, base, runCount);
		return;
	}
	bool depthActive = depth && depth->isActive();
	ByteCursor cursor(data, (uint64)base + offset);
	ActorRun run;
	for (uint32 r = 0; r < runCount && readActorRun(cursor, true, run); ++r) {
		ActorRunPlacement place;
		if (!placeActorRun(target, x, y, minRow, run.dx, run.dy, run.length, place))
			continue;
		byte *dest = (byte *)target.getBasePtr(place.col, place.row);
		const byte *src = run.pixels + place.skipped;
		if (!depthActive) {
			memcpy(dest, src, place.length);
			continue;
		}
		for (uint32 i = 0; i < place.length; ++i) {
			// With depth testing active, each pixel is decided on its own.
			if (depth->letsThrough(place.col + (int)i, place.row))
				dest[i] = src[i];
		}
	}
	if (endOut)
		*endOut = (uint32)(cursor.pos() - base);
}

void drawActorPaletteRemapRunStream(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount,
                                    int x, int y, int minRow, Graphics::Surface &target,
                                    const Common::Array<byte> &remap, const ActorDepthTest *depth) {
	// Every byte value indexes the remap table, so it must have all 256 entries.
	if (!isDrawable8Bit(target) || remap.size() < 256)
		return;
	bool depthActive = depth && depth->isActive();
	ByteCursor cursor(data, (uint64)base + offset);
	ActorRun run;
	for (uint32 r = 0; r < runCount && readActorRun(cursor, false, run); ++r) {
		ActorRunPlacement place;
		if (!placeActorRun(target, x, y, minRow, run.dx, run.dy, run.length, place))
			continue;
		byte *dest = (byte *)target.getBasePtr(place.col, place.row);
		for (uint32 i = 0; i < place.length; ++i) {
			if (!depthActive || depth->letsThrough(place.col + (int)i, place.row))
				dest[i] = remap[dest[i]];
		}
	}
}

// r must point at 26 readable bytes. hotX and hotY are 16-bit values read at bytes 12 and 16, and
// the two extra values at 20 and 24.
ActiveActorSpriteDescriptor readActiveActorSpriteDescriptor(const byte *r) {
	ActiveActorSpriteDescriptor out;
	out.streamOffset = READ_LE_UINT32(r);
	out.colourRunCount = READ_LE_UINT32(r + 4);
	out.shadowRunCount = READ_LE_UINT32(r + 8);
	out.hotX = (int16)READ_LE_UINT16(r + 12);
	out.hotY = (int16)READ_LE_UINT16(r + 16);
	out.extraValue1 = READ_LE_UINT16(r + 20);
	out.extraValue2 = READ_LE_UINT16(r + 24);
	return out;
}

void drawActorSpriteFrame(const ActorSpriteBank &bank, uint8 animation, uint8 frame, int x, int y, int minRow,
                          Graphics::Surface &target, const Common::Array<byte> &remap, const ActorDepthTest *depth) {
	// Out-of-range animation or frame numbers draw nothing.
	if (animation >= ActorSpriteBank::kAnimationCount || frame >= ActorSpriteBank::kFramesPerAnimation)
		return;
	// Example: animation 2, frame 3 is descriptor 2 × kFramesPerAnimation + 3.
	uint32 index = animation * ActorSpriteBank::kFramesPerAnimation + frame;
	if (index >= bank.descriptors.size())
		return;
	const ActiveActorSpriteDescriptor &descriptor = bank.descriptors[index];
	// Each animation's stream offsets are relative to its own block in bank.pixels.
	uint32 blockBase = animation * ActorSpriteBank::kAnimationBlockSize;
	if ((uint64)blockBase + descriptor.streamOffset > bank.pixels.size())
		return;
	// Subtracting the hot point makes (x, y) the point where the sprite's hot point lands.
	int left = x - descriptor.hotX;
	int top = y - descriptor.hotY;
	// The shadow runs follow the colour runs in the same stream, so their start is found by
	// skipping the colour runs.
	uint32 shadowOffset = skipActorRunStream(bank.pixels, descriptor.streamOffset, blockBase,
	                                         descriptor.colourRunCount);
	// Shadows are applied before the colour runs. This way they darken only the background, and
	// the sprite's own pixels then cover any overlap.
	drawActorPaletteRemapRunStream(bank.pixels, shadowOffset, blockBase, descriptor.shadowRunCount, left, top, minRow,
	                               target, remap, depth);
	drawActorRunStream(bank.pixels, descriptor.streamOffset, blockBase, descriptor.colourRunCount, left, top, minRow,
	                   target, depth, nullptr);
}

} // namespace Velmora
