#include "video/bink_decoder.h"

#include "common/bytecursor.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <vector>

namespace Video {

namespace {

/*
 * Bink header, little-endian:
 *   0  "BIK" and a version letter      20 width          36 video flags
 *   4  file size - 8                   24 height         40 audio track count
 *   8  frame count                     28 rate numerator
 *   12 largest frame                   32 rate denominator
 *   16 (unused)
 * version 'k' adds an unknown 4-byte field here;
 * then per audio track a 4-byte decoded size, then per track its rate and
 * flags (2 bytes each), then per track a 4-byte id; then the frame index:
 * one 4-byte offset per frame (bit 0 marks a key frame) and the end.
 */
constexpr uint32 kHeaderSize = 44;
/** The largest counts the format allows. */
constexpr uint32 kMaxFrames = 1000000;
constexpr uint32 kMaxAudioTracks = 256;

} // namespace

bool BinkDecoder::checkContainer(Common::SeekableReadStream &stream) const {
	byte header[kHeaderSize];
	const int64 fileSize = stream.size();
	if (stream.read(header, kHeaderSize) != kHeaderSize || header[0] != 'B' || header[1] != 'I' || header[2] != 'K' ||
	    header[3] < 'b' || header[3] > 'k') {
		warning("Bink film: not a Bink file");
		return false;
	}
	Common::ByteCursor cursor(header + 4, kHeaderSize - 4);
	uint32 sizeField = 0, frames = 0, largest = 0, unused = 0, width = 0, height = 0, rateNum = 0, rateDen = 0,
	       flags = 0, tracks = 0;
	cursor.readUint32LE(sizeField);
	cursor.readUint32LE(frames);
	cursor.readUint32LE(largest);
	cursor.readUint32LE(unused);
	cursor.readUint32LE(width);
	cursor.readUint32LE(height);
	cursor.readUint32LE(rateNum);
	cursor.readUint32LE(rateDen);
	cursor.readUint32LE(flags);
	cursor.readUint32LE(tracks);
	const int64 filmSize = (int64)sizeField + 8;
	if (filmSize > fileSize) {
		warning("Bink film: truncated (%lld bytes stated, %lld present)", (long long)filmSize, (long long)fileSize);
		return false;
	}
	if (frames == 0 || frames > kMaxFrames) {
		warning("Bink film: %u frames", frames);
		return false;
	}
	if (largest > filmSize || rateNum == 0 || rateDen == 0 || tracks > kMaxAudioTracks) {
		warning("Bink film: damaged header (largest frame %u, rate %u/%u, %u sound tracks)", largest, rateNum, rateDen,
		        tracks);
		return false;
	}
	const int64 indexAt = kHeaderSize + (header[3] == 'k' ? 4 : 0) + (int64)tracks * 12;
	const int64 indexSize = ((int64)frames + 1) * 4;
	if (indexSize > filmSize - indexAt) {
		warning("Bink film: frame index runs past the end");
		return false;
	}
	std::vector<byte> index((size_t)indexSize);
	if (!stream.seek(indexAt) || stream.read(index.data(), (uint32)indexSize) != (uint32)indexSize)
		return false;
	// Frames follow one another from the end of the index to the end of
	// the film; each holds at least a size word per sound track.
	int64 previous = indexAt + indexSize;
	for (uint32 i = 0; i <= frames; i++) {
		const int64 offset = READ_LE_UINT32(&index[(size_t)i * 4]) & ~1u;
		const int64 end = i == frames ? filmSize : offset;
		if (end < previous || end > filmSize || (i > 0 && end - previous < (int64)tracks * 4)) {
			warning("Bink film: frame %u lies outside the film (offset %lld)", i, (long long)end);
			return false;
		}
		previous = end;
	}
	return true;
}

} // namespace Video
