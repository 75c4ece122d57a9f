// Delta animations ("KVRDDLTA"): three frame tables for three detail levels,
// a palette, and frames of changed background rows.

#include "common/endian.h"

#include "qorv2.h"

#include <cstring>

namespace Qorv2 {

namespace {

// Limits that reject damaged header values: the frame count, the bytes of each detail table, the
// strips per frame and the bytes per strip.
enum : uint {
	kMaxDeltaFrames = 512,
	kFrameTableSize = 4096,
	kMaxStrips = 400,
	kMaxSpanBytes = 32768
};

} // namespace

// Every rejection comes before clearDeltaAnim, so a failed load keeps the previous animation. The
// stream's position is put back on success and on failure alike.
bool Qorv2Engine::loadDeltaAnimResource(byte type, uint16 objectIndex, bool fullRate) {
	const uint32 offset = findResourceOffset(type, objectIndex);
	if (!offset)
		return false;
	Common::SeekableReadStream *stream = _resourceStream;
	const int64 pos = stream->pos();
	auto fail = [&]() {
		stream->seek(pos);
		return false;
	};

	stream->seek(offset);
	stream->readUint32LE();
	char magic[8];
	if (stream->read(magic, 8) != 8 || memcmp(magic, "KVRDDLTA", 8))
		return fail();
	stream->skip(4);
	const uint16 total = stream->readUint16LE();
	if (total < 1 || total > kMaxDeltaFrames)
		return fail();

	uint table = 1;
	if (!fullRate) {
		// Panel options outside 1 to 4 count as 1, and option 4 shares table 3 with option 3.
		const uint level = (_panelOption >= 1 && _panelOption <= 4) ? _panelOption : 1;
		table = level == 1 ? 1 : level == 2 ? 2 : 3;
	}
	// Only the first 2,048 bytes (512 u32 offsets) of the chosen table are read. The skip after
	// them passes the rest of that table and any later tables, which leaves the stream at the
	// palette.
	stream->skip((table - 1) * kFrameTableSize);
	byte raw[kMaxDeltaFrames * 4];
	stream->read(raw, sizeof(raw));
	stream->skip(kFrameTableSize - sizeof(raw) + (3 - table) * kFrameTableSize);
	// For a total of 10, table 2 gives 11 / 2 - 1 = 4 frames and table 3 gives 11 / 3 - 1 = 2. A
	// total of 1 gives 0 on both tables and fails.
	const int n = table == 1 ? total : table == 2 ? (total + 1) / 2 - 1 : (total + 1) / 3 - 1;
	if (n < 1 || n > (int)kMaxDeltaFrames)
		return fail();

	// Sound events survive clearDeltaAnim.
	Common::Array<DeltaSfxEvent> sfx = _deltaState.sfxEvents;
	clearDeltaAnim();
	_deltaState.sfxEvents = sfx;
	readPalette(stream, _deltaState.palette);
	_deltaState.frameList.resize(n);
	_deltaState.numFrames = (uint16)n;
	_deltaState.loaded = true;

	for (int i = 0; i < n; i++) {
		// Table entries count from the resource's offset plus 4.
		const uint64 frameAt = (uint64)offset + 4 + READ_LE_UINT32(raw + 4 * i);
		// Frames that start past the stream's end, or that have a bad strip count, stay empty.
		if ((int64)frameAt >= stream->size())
			continue;
		stream->seek((int64)frameAt);
		DeltaFrame &frame = _deltaState.frameList[i];
		const uint16 strips = stream->readUint16LE();
		if (strips < 1 || strips > kMaxStrips)
			continue;
		frame.strips.resize(strips);
		for (DeltaStrip &strip : frame.strips) {
			strip.row = stream->readUint16LE();
			const uint16 length = stream->readUint16LE();
			if (length < 1 || length > kMaxSpanBytes)
				break;
			strip.spans.resize(length, 0);
			if (stream->read(strip.spans.data(), length) != length) {
				strip.spans.clear();
				break;
			}
		}
	}
	stream->seek(pos);
	return true;
}

} // namespace Qorv2
