/*
 * Reads and steps animation blobs held as byte arrays. Six little-endian header words hold the
 * sequence state (position, repeat, loop start, counter) and S; command bytes follow from offset
 * 12, then a frame-count word and the frame records, each ten header bytes plus width × height
 * pixels. runToFrameCommand interprets the command bytes up to the next frame command, frameOffset
 * and AnimBlobView walk the records to find pixels, and advanceAnimFrame can write the new state
 * back into the header so the next call resumes from it.
 */
#include "resources/anim_blob.h"

#include "common/endian.h"

#include <algorithm>

namespace Qorv2 {

namespace {

enum : uint {
	kHeaderSize = 12,  ///< six header words
	kRecordHeader = 10 ///< anchor x, anchor y, third word, width, height
};

// A word that would need bytes past the end reads as 0; a 3-byte blob gives 0 for offset 2.
uint16 wordAt(const Common::Array<byte> &blob, uint32 offset) {
	return offset + 2 <= blob.size() ? READ_LE_UINT16(blob.data() + offset) : 0;
}

byte byteAt(const Common::Array<byte> &blob, uint32 offset) {
	return offset < blob.size() ? blob[offset] : 0;
}

/** The sequence state of a blob's header. */
struct Sequence {
	uint16 word0, position, repeat, loopStart, counter, steps;
};

Sequence readSequence(const Common::Array<byte> &blob) {
	Sequence s;
	s.word0 = wordAt(blob, 0);
	s.position = wordAt(blob, 2);
	s.repeat = wordAt(blob, 4);
	s.loopStart = wordAt(blob, 6);
	s.counter = wordAt(blob, 8);
	// steps is S + 1 and positions run 1 to S, so with S = 4 the frame-count word is at 16 and
	// records start at 18.
	s.steps = (uint16)(wordAt(blob, 10) + 1);
	return s;
}

/**
 * Runs control commands from the current position until a frame command and
 * returns it. A sequence whose frame commands cannot be reached is cut short
 * after more commands than it holds, showing frame 1.
 */
byte runToFrameCommand(const Common::Array<byte> &blob, Sequence &s, bool keepCounters) {
	// At most steps + 2 commands run, so a jump loop such as a command 3 pointing at itself ends
	// with 10, which frameOffset treats as frame 1.
	for (uint guard = 0; guard <= (uint)s.steps + 1; guard++) {
		if (s.position >= s.steps)
			s.position = 1;
		// Position p has its command at 11 + p and its operand at 12 + p; commands 1 and 2 take an
		// operand and skip two bytes, while a frame command 10 + k takes none.
		const byte command = byteAt(blob, 11 + s.position);
		const byte operand = byteAt(blob, 12 + s.position);
		switch (command) {
		case 1:
			// Without keepCounters, repeat, loop start and counter stay as read, so callers can
			// peek at the frame without changing the counters.
			if (keepCounters)
				s.repeat = operand;
			s.position += 2;
			if (keepCounters)
				s.loopStart = s.position;
			break;
		case 2:
			if (keepCounters)
				s.counter = operand;
			s.position += 2;
			break;
		case 3:
			// A jump target at or past steps wraps to 1 on the next pass.
			s.position = operand;
			break;
		default:
			return command;
		}
	}
	return 10;
}

/** The offset of frame k (1-based) of the blob, walking from the first record; frame 1 when k is out of range. */
uint frameOffset(const Common::Array<byte> &blob, uint16 steps, uint16 k) {
	// Each record spans ten bytes plus width × height; with steps 5 and 4 × 3 frames, frame 3
	// starts at 18 + 22 + 22 = 62.
	const uint32 first = (uint32)steps + 13;
	const uint16 count = wordAt(blob, (uint32)steps + 11);
	if (k <= 1 || k > count)
		return first;
	uint32 offset = first;
	for (uint16 frame = 1; frame < k; frame++) {
		const uint32 size = kRecordHeader + (uint32)wordAt(blob, offset + 6) * wordAt(blob, offset + 8);
		// A record that overruns the blob falls back to frame 1 instead of giving an offset past
		// the end.
		if (offset + size > blob.size())
			return first;
		offset += size;
	}
	return offset;
}

} // namespace

uint32 AnimBlobView::firstFrameOffset() const {
	if (_blob.size() <= kRecordHeader)
		return 0;
	// Word 10 is S, so the records come after 12 header bytes, S command bytes and the 2-byte
	// count.
	return 14 + (uint32)wordAt(_blob, 10);
}

uint16 AnimBlobView::frameCount() const {
	const uint32 first = firstFrameOffset();
	if (first == 0 || first > _blob.size())
		return 0;
	return wordAt(_blob, first - 2);
}

bool AnimBlobView::getFrameInfo(uint16 index, FrameInfo &info) const {
	uint32 offset = firstFrameOffset();
	if (offset == 0)
		return false;
	for (uint k = 0;; k++) {
		if ((uint64)offset + kRecordHeader > _blob.size())
			return false;
		const uint16 width = wordAt(_blob, offset + 6);
		const uint16 height = wordAt(_blob, offset + 8);
		const uint64 end = (uint64)offset + kRecordHeader + (uint64)width * height;
		// A zero-sized or overrunning record ends the walk, so later indices are unreachable.
		if (!width || !height || end > _blob.size())
			return false;
		if (k == index) {
			info.anchorX = wordAt(_blob, offset);
			info.anchorY = wordAt(_blob, offset + 2);
			info.thirdWord = wordAt(_blob, offset + 4);
			info.width = width;
			info.height = height;
			info.pixels = _blob.data() + offset + kRecordHeader;
			return true;
		}
		offset = (uint32)end;
	}
}

const Common::Array<byte> &BackgroundAnimationBlob::shownBlob() const {
	if (selection >= 1 && selection <= kAlternatives)
		return alternatives[selection - 1];
	return blob;
}

uint BackgroundAnimationBlob::advanceAnimFrame(Common::Array<byte> &blob, bool writeBack, uint16 mode) {
	if (blob.size() <= kRecordHeader)
		return 0;
	Sequence s = readSequence(blob);
	if (mode == 1) {
		s.position = 1;
		s.repeat = 0;
		s.counter = 0;
	} else if (mode >= 101 && mode <= 164) {
		// Mode 105 jumps to step 5 when steps is at least 5, else to step 1.
		s.position = (uint16)(mode - 100) <= s.steps ? (uint16)(mode - 100) : 1;
		s.repeat = 0;
		s.counter = 0;
	}
	const byte command = runToFrameCommand(blob, s, true);
	const uint offset = frameOffset(blob, s.steps, (uint16)(command - 10));
	// Only mode 2 moves past the frame found: with the counter at 0 or 1 and repeats left it
	// spends one repeat and returns to the loop start; otherwise it steps over the one-byte frame
	// command and counts the counter down.
	if (mode == 2 && command > 9) {
		if (s.counter <= 1 && s.repeat != 0) {
			s.repeat--;
			s.position = s.loopStart;
			s.counter = 0;
		} else {
			s.position++;
			if (s.counter)
				s.counter--;
		}
	}
	if (s.position >= s.steps)
		s.position = 1;
	// Word 0 and S are left untouched; only the four state words are stored.
	if (writeBack && blob.size() >= kHeaderSize) {
		WRITE_LE_UINT16(blob.data() + 2, s.position);
		WRITE_LE_UINT16(blob.data() + 4, s.repeat);
		WRITE_LE_UINT16(blob.data() + 6, s.loopStart);
		WRITE_LE_UINT16(blob.data() + 8, s.counter);
	}
	return (uint16)offset;
}

uint16 BackgroundAnimationBlob::getCurrentPixelFrameNumber(const Common::Array<byte> &blob) {
	if (blob.size() < 14)
		return 1;
	Sequence s = readSequence(blob);
	// Works on a copy of the state, so the blob is unchanged; a result outside 1 to the frame
	// count gives 1.
	const uint16 k = (uint16)(runToFrameCommand(blob, s, false) - 10);
	const uint16 count = wordAt(blob, (uint32)s.steps + 11);
	return (k >= 1 && k <= count) ? k : 1;
}

uint16 BackgroundAnimationBlob::getAnimFrameCount(const Common::Array<byte> &blob) {
	if (blob.size() <= kRecordHeader)
		return 0;
	return (uint16)(wordAt(blob, 10) + 1);
}

void BackgroundAnimationBlob::mirrorAnimBlob(Common::Array<byte> &blob) {
	if (blob.size() <= 13)
		return;
	AnimBlobView view(blob);
	const uint16 count = view.frameCount();
	uint32 offset = view.firstFrameOffset();
	for (uint16 k = 0; k < count; k++) {
		if ((uint64)offset + kRecordHeader > blob.size())
			return;
		const uint16 width = wordAt(blob, offset + 6);
		const uint16 height = wordAt(blob, offset + 8);
		const uint64 end = (uint64)offset + kRecordHeader + (uint64)width * height;
		if (end > blob.size())
			return;
		byte *row = blob.data() + offset + kRecordHeader;
		for (uint16 y = 0; y < height; y++, row += width)
			std::reverse(row, row + width);
		offset = (uint32)end;
	}
}

void decodeBlobFrames(const Common::Array<byte> &blob, uint limit, Common::Array<AnimFrame> &frames) {
	AnimBlobView view(blob);
	AnimBlobView::FrameInfo info;
	for (uint k = 0; k < limit && k < frames.size(); k++) {
		if (!view.getFrameInfo((uint16)k, info))
			return;
		AnimFrame &frame = frames[k];
		frame.width = info.width;
		frame.height = info.height;
		// The pixels are copied, so the frames do not depend on the blob afterwards.
		frame.pixels = Common::Array<byte>(info.pixels, (uint32)info.width * info.height);
	}
}

} // namespace Qorv2
