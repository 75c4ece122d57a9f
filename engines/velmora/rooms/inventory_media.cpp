/*
 * Loads the pictures shown from the inventory archive RESOURCE.I04 into a player object: either
 * one of five stills or the tape recorder with its turning reels. Each load fills the palette and
 * the 1024 x 480 picture. A tape load also keeps the reel strip in frameData so that
 * drawZivTapeFrame() can later draw single frames over the resting image.
 */
#include "rooms/inventory_media.h"

#include "common/stream.h"
#include "common/textconsole.h"

#include <memory>
#include <string.h>

#include "chunk_archive.h"
#include "chunk_image.h"

namespace Velmora {

namespace {

const uint32 kTapePaletteChunk = 8;
const uint32 kTapeRestChunk = 9;
const uint32 kTapeReelChunk = 10;
const uint32 kFirstStillChunk = 11;

} // namespace

const char *const InventoryMediaPlayer::kArchiveName = "RESOURCE.I04";

bool readWholeResourceChunk(const char *archive, uint32 chunk, Common::Array<byte> &out, uint32 expectedSize,
                            bool namesExpectedSize) {
	std::unique_ptr<Common::SeekableReadStream> stream(createResourceChunkReadStream(Common::Path(archive), chunk));
	if (!stream) {
		warning("Failed to open %s chunk %u", archive, chunk);
		return false;
	}
	const int64 size = stream->size();
	// Sizes above 0x7FFFFFFF are refused so that the uint32 casts below keep the exact value.
	if (size <= 0 || size > 0x7FFFFFFF || (expectedSize != 0 && size != expectedSize)) {
		if (namesExpectedSize)
			warning("%s chunk %u has unexpected size %u, expected %u", archive, chunk, (uint32)size, expectedSize);
		else
			warning("%s chunk %u has unexpected size %u", archive, chunk, (uint32)size);
		return false;
	}
	Common::Array<byte> bytes((uint32)size, 0);
	if (stream->read(bytes.data(), (uint32)size) != (uint32)size) {
		warning("Failed to read %s chunk %u", archive, chunk);
		return false;
	}
	// The swap happens only after a full read, so `out` keeps its old contents on any failure.
	out.swap(bytes);
	return true;
}

bool InventoryMediaPlayer::readChunk(uint32 chunk, Common::Array<byte> &out, uint32 expectedSize) {
	return readWholeResourceChunk(kArchiveName, chunk, out, expectedSize, false);
}

bool InventoryMediaPlayer::loadStill(InventoryMediaId id) {
	if (id >= kStillCount)
		return false;
	Common::Array<byte> pixels;
	// Each still takes two consecutive chunks starting at 11, palette then pixels, so still 2
	// reads chunks 15 and 16.
	if (!readChunk(kFirstStillChunk + 2 * id, palette, kPaletteBytes) ||
	    !readChunk(kFirstStillChunk + 2 * id + 1, pixels, kPictureBytes))
		return false;
	picture.resize(kPictureBytes);
	memcpy(picture.data(), pixels.data(), kPictureBytes);
	frameData.clear();
	stripOffset = 0;
	return true;
}

bool InventoryMediaPlayer::loadZivTape() {
	Common::Array<byte> rest, reels;
	if (!readChunk(kTapePaletteChunk, palette, kPaletteBytes) || !readChunk(kTapeRestChunk, rest, 0) ||
	    !readChunk(kTapeReelChunk, reels, 0))
		return false;
	picture.resize(kPictureBytes);
	// The recorder at rest is drawn into the picture once from the block list, and the reel frames
	// are later drawn over it.
	drawResourceBlockList(rest, 0, picture.surface, 0);
	stripOffset = rest.size();
	frameData.swap(rest);
	// frameData becomes the block list followed by the reel strip, with stripOffset marking the
	// join, so one buffer feeds drawStripSpriteFrame().
	frameData.resize(stripOffset + reels.size());
	memcpy(frameData.data() + stripOffset, reels.data(), reels.size());
	return true;
}

void InventoryMediaPlayer::drawZivTapeFrame(uint8 frame) {
	// Does nothing before loadZivTape() has filled frameData and the picture, or for a frame past
	// the ten reel frames.
	if (frame >= kReelFrames || frameData.empty() || picture.empty())
		return;
	drawStripSpriteFrame(frameData, stripOffset, 0, kReelFrames, frame, picture.surface, 0);
}

} // namespace Velmora
