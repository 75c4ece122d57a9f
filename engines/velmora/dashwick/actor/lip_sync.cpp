/*
 * Turns a spoken line into one mouth value per time step, taken either from a recording in the
 * lip-sync file or from the line's own letters. start() picks the source and the step length, and
 * buildFromText() and closeEyes() fill `_mouths`. Text mouths come from folding each letter to
 * plain lower case and mapping vowels and some consonants to shapes, or from random shapes.
 * frame() then indexes the array by the time since start().
 */
#include "dashwick/actor/lip_sync.h"

#include "common/endian.h"
#include "common/file.h"
#include "common/random.h"
#include "common/stream.h"
#include "common/ustr.h"

#include <algorithm>

namespace Velmora {

namespace {

// Each table entry is 6 bytes (uint32 offset, uint16 length), and the recordings lie after the
// table.
const uint32 kLipTableSize = 6 * kDashwickLipRecordings;
// The longest recording accepted, and the size of the stack buffer it is read into.
const uint32 kMaxRecording = 400;
// Added to a shape 0..5 to give the same mouth with closed eyes.
const byte kClosedEyes = 6;
const byte kNoVowel = 0xFF;

/** Lower case with the accents of the supported languages folded away. */
uint32 foldLetter(uint32 c) {
	// Latin-1 capitals sit 0x20 below their small letters, like ASCII; 0xD7 is skipped because it
	// is not a letter.
	if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
		c += 0x20;
	if (c >= 0xE0 && c <= 0xE5)
		return 'a';
	if (c == 0xE7)
		return 'c';
	if (c >= 0xE8 && c <= 0xEB)
		return 'e';
	if (c >= 0xEC && c <= 0xEF)
		return 'i';
	if (c == 0xF1)
		return 'n';
	if (c >= 0xF2 && c <= 0xF6)
		return 'o';
	if (c >= 0xF9 && c <= 0xFC)
		return 'u';
	return c;
}

byte vowelShape(uint32 c) {
	switch (c) {
	case 'a':
		return 1;
	case 'e':
		return 2;
	case 'i':
		return 3;
	case 'o':
		return 4;
	case 'u':
		return 5;
	default:
		return kNoVowel;
	}
}

/** The mouth of folded character `c` followed by `next` (0 at the end), after a mouth `previous`. */
byte textMouth(uint32 c, uint32 next, byte previous) {
	const byte shape = vowelShape(c);
	if (shape != kNoVowel)
		return shape;
	const byte nextShape = vowelShape(next);
	switch (c) {
	case ' ':
		return previous;
	case 'b':
	case 'p':
	case 'v':
		return 0;
	case 'f':
		return 5;
	case 'm':
		return nextShape != kNoVowel ? 0 : previous;
	case 'l':
		if (next == 'l')
			return 3;
		return nextShape != kNoVowel ? nextShape : previous;
	case 's':
		return nextShape != kNoVowel ? nextShape : previous;
	default:
		break;
	}
	if ((c >= 'a' && c <= 'z') || c == 0xDF) {
		if (next == ' ')
			return previous;
		return nextShape != kNoVowel ? nextShape : 0;
	}
	// Digits and punctuation close the mouth.
	return 0;
}

} // namespace

bool readDashwickLipRecording(Common::SeekableReadStream &file, uint16 n, Common::Array<byte> &out) {
	const int64 size = file.size();
	if (n >= kDashwickLipRecordings || size < (int64)kLipTableSize)
		return false;
	byte entry[6];
	if (!file.seek(6 * (int64)n) || file.read(entry, 6) != 6 || file.err())
		return false;
	const uint32 offset = READ_LE_UINT32(entry);
	const uint32 length = READ_LE_UINT16(entry + 4);
	// The `offset > size` test comes first, so `size - offset` cannot go negative.
	if (length < 1 || length > kMaxRecording || offset < kLipTableSize || offset > size || size - offset < length)
		return false;
	byte mouths[kMaxRecording];
	if (!file.seek(offset) || file.read(mouths, length) != length || file.err())
		return false;
	// A byte above 5 rejects the whole recording, so `out` only ever holds mouth shapes.
	if (std::any_of(mouths, mouths + length, [](byte m) { return m > 5; }))
		return false;
	out.resize(length);
	std::copy(mouths, mouths + length, out.data());
	return true;
}

bool DashwickLipSync::loadRecording(uint16 n) {
	if (n >= kDashwickLipRecordings)
		return false;
	Common::File file;
	return file.open(Common::Path("RESOURCE.004")) && readDashwickLipRecording(file, n, _mouths);
}

void DashwickLipSync::start(const Common::U32String &text, uint32 now, uint32 duration, Common::RandomSource &random,
                            uint16 recording, bool randomMouth) {
	_start = now;
	_duration = duration;
	const uint32 length = text.size();
	if (duration == 0) {
		// With no duration, each letter gets 80: ten letters last 800.
		_duration = length * 80;
		_step = 80;
	} else if (recording != 0 && loadRecording(recording)) {
		_step = 50;
		closeEyes(random);
		return;
	} else {
		// An empty line has no mouths to time: its step is the shortest.
		const uint32 perLetter = length == 0 ? 0 : (duration / length + 7) / 10;
		_step = 10 * std::max<uint32>(1, perLetter);
	}
	buildFromText(text, random, randomMouth);
}

void DashwickLipSync::buildFromText(const Common::U32String &text, Common::RandomSource &random, bool randomMouth) {
	const uint32 length = text.size();
	_mouths.resize(length);
	if (length == 0)
		return;
	byte previous = 0;
	for (uint32 i = 0; i < length; ++i) {
		byte mouth;
		if (randomMouth) {
			// Eyes close only after an open-eyed mouth, so two closed mouths never follow each
			// other.
			const bool closed = previous < kClosedEyes && random.getRandomNumber(14) == 0;
			byte shape;
			// The new shape always differs from the previous shape, ignoring the eyes.
			do
				shape = (byte)random.getRandomNumber(5);
			while (shape == previous % kClosedEyes);
			mouth = closed ? shape + kClosedEyes : shape;
		} else {
			const uint32 next = i + 1 < length ? foldLetter(text[i + 1]) : 0;
			mouth = textMouth(foldLetter(text[i]), next, previous);
		}
		_mouths[i] = mouth;
		previous = mouth;
	}
	// Random mouths already carry their own closed eyes.
	if (!randomMouth)
		closeEyes(random);
}

void DashwickLipSync::closeEyes(Common::RandomSource &random) {
	bool lastClosed = false;
	// Mouths are handled in groups of four, and the last group may be shorter. A group right after
	// a closed group always stays open.
	for (uint32 group = 0; group < _mouths.size(); group += 4) {
		if (lastClosed || random.getRandomNumber(4) != 0) {
			lastClosed = false;
			continue;
		}
		const uint32 end = std::min<uint32>(group + 4, _mouths.size());
		for (uint32 i = group; i < end; ++i)
			_mouths[i] += kClosedEyes;
		lastClosed = true;
	}
}

byte DashwickLipSync::frame(uint32 now) const {
	// The subtraction is unsigned, so a `now` before `_start` wraps to a large value and yields 0.
	const uint32 t = now - _start;
	if (t >= _duration)
		return 0;
	const uint32 i = t / _step;
	// A recording can end before the given duration; the gap shows the closed mouth 0.
	return i < _mouths.size() ? _mouths[i] : 0;
}

} // namespace Velmora
