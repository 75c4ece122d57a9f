/*
 * Reads a Creative Voice file into a seekable stream of 16-bit samples. VOCParser walks the blocks
 * once and records each stretch of PCM data or silence as a segment, together with the order of
 * play; repeat ranges become copies of their steps. It then converts silence to the sound's rate
 * and caps the total length. VOCStream plays the steps in turn, reading PCM from the file as
 * needed and writing zeros for silence. Prefix sums of step lengths let a seek find its step by
 * binary search.
 */
#include "audio/decoders/voc.h"

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Audio {

namespace {

const char kSignature[] = "Creative Voice File\x1A";
// The signature is compared without the string's terminating null.
const uint kSignatureBytes = 20;
// skipHeader needs 26 bytes: the signature, then a 16-bit little-endian header size at offset 20.
const uint kHeaderBytes = 26;

// Ceilings that keep a damaged file from exhausting memory or time: real
// files have a few hundred blocks and repeat a handful of them.
const size_t kMaxSegments = 1 << 18;
const size_t kMaxPlaySteps = 1 << 20;
const uint64 kMaxTotalFrames = 0x7FFFFFFF;
const uint32 kMaxRate = 1000000;

enum BlockType {
	kBlockTerminator = 0,
	kBlockSound = 1,
	kBlockContinuation = 2,
	kBlockSilence = 3,
	kBlockMarker = 4,
	kBlockText = 5,
	kBlockRepeatStart = 6,
	kBlockRepeatEnd = 7,
	kBlockExtended = 8,
	kBlockSoundNew = 9
};

/**
 * The rate a block-1 or block-3 rate byte stands for: 1000000 / (256 − d) Hz,
 * to the nearest whole Hz (the true rates are fractional: 10416.7 Hz for 160).
 */
uint32 blockRate(byte rateByte) {
	// The divisor runs from 1 to 256 and is never 0. Rate byte 160 gives (1000000 + 48) / 96 =
	// 10417 Hz, and 0 gives 3906 Hz.
	const uint32 divisor = 256 - rateByte;
	return (1000000 + divisor / 2) / divisor;
}

/** Codec numbers of block 9 that are plain PCM. */
const uint16 kCodec8BitPCM = 0;
const uint16 kCodec16BitPCM = 4;

/** A stretch of sound data in the file, or of silence. */
struct Segment {
	// File offset of the segment's first frame. Silence does not use it.
	int64 offset = 0;
	// For data, whole frames in the block. For silence, frames at silenceRate until finish()
	// converts them.
	uint64 frames = 0;
	/** Raw sample layout (raw.h flags, stereo not included). */
	byte flags = 0;
	bool silence = false;
	/** Silence only: the rate its length is counted in, until converted to the stream's. */
	uint32 silenceRate = 0;
};

class VOCStream : public SeekableAudioStream {
public:
	VOCStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose, int rate, int channels,
	          std::vector<Segment> segments, std::vector<uint32> order)
	    : _stream(stream), _dispose(dispose), _rate(rate), _channels(channels), _segments(std::move(segments)),
	      _order(std::move(order)) {
		// _stepStart[i] sums the frames of all steps before i. Steps of 100, 50 and 100 frames
		// start at 0, 100 and 150.
		_stepStart.reserve(_order.size());
		for (uint32 index : _order) {
			_stepStart.push_back(_totalFrames);
			_totalFrames += _segments[index].frames;
		}
	}

	~VOCStream() override {
		if (_dispose == Common::DisposeAfterUse::YES)
			delete _stream;
	}

	VOCStream(const VOCStream &) = delete;
	VOCStream &operator=(const VOCStream &) = delete;

	int readBuffer(int16 *buffer, const int numSamples) override {
		// Works in whole frames, and the return value is frames × channels.
		const uint64 wanted = (uint64)std::max(numSamples, 0) / _channels;
		uint64 produced = 0;
		while (produced < wanted && !endOfData()) {
			const Segment &seg = _segments[_order[_step]];
			// One pass never crosses into the next step.
			const uint64 n = std::min(wanted - produced, seg.frames - _frameInSegment);
			int16 *out = buffer + produced * _channels;
			if (seg.silence) {
				memset(out, 0, (size_t)(n * _channels) * sizeof(int16));
			} else if (!readData(seg, out, n)) {
				// A failed read ends the sound until a seek clears _failed.
				_failed = true;
				break;
			}
			produced += n;
			_frameInSegment += n;
			// Advances once the current step is used up, so the next pass and endOfData see the
			// right step.
			skipFinishedSegments();
		}
		return (int)(produced * _channels);
	}

	bool isStereo() const override { return _channels == 2; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return _failed || _step >= _order.size(); }

	bool seek(const Timestamp &where) override {
		const int64 wanted = where.convertToFramerate((uint)_rate).totalNumberOfFrames();
		const uint64 frame = (uint64)std::clamp<int64>(wanted, 0, (int64)_totalFrames);
		// The last step starting at or before `frame`.
		const auto it = std::upper_bound(_stepStart.begin(), _stepStart.end(), frame);
		// Example: with steps starting at 0, 100 and 150, frame 120 gives step 1, 20 frames in. A
		// frame equal to the total lands at the end of the last step, and skipFinishedSegments
		// moves past it.
		_step = it == _stepStart.begin() ? 0 : (size_t)(it - _stepStart.begin() - 1);
		_frameInSegment = _step < _stepStart.size() ? frame - _stepStart[_step] : 0;
		_failed = false;
		skipFinishedSegments();
		// Reports false when the time had to be clamped, though the position moves anyway.
		return wanted >= 0 && (uint64)wanted == frame;
	}

	Timestamp getLength() const override { return Timestamp(0, (uint)_totalFrames, (uint)_rate); }

private:
	static constexpr uint kChunkBytes = 2048;

	void skipFinishedSegments() {
		while (_step < _order.size() && _frameInSegment >= _segments[_order[_step]].frames) {
			_step++;
			_frameInSegment = 0;
		}
	}

	bool readData(const Segment &seg, int16 *out, uint64 frames) {
		byte chunk[kChunkBytes];
		const uint frameBytes = rawSampleBytes(seg.flags) * (uint)_channels;
		// Seeks on every call, from the segment's offset plus the frames already played in it.
		// Reading therefore resumes correctly after silence, a repeat or a seek.
		if (!_stream->seek(seg.offset + (int64)(_frameInSegment * frameBytes))) {
			warning("VOC: cannot seek to the sound data at offset %lld", (long long)seg.offset);
			return false;
		}
		while (frames > 0) {
			// For example, 16-bit stereo reads 512 frames per chunk.
			const uint count = (uint)std::min<uint64>(frames, kChunkBytes / frameBytes);
			const uint32 bytes = count * frameBytes;
			if (_stream->read(chunk, bytes) != bytes) {
				warning("VOC: the sound data at offset %lld cannot be read; the sound ends there",
				        (long long)seg.offset);
				return false;
			}
			decodeRawSamples(chunk, out, count * (uint)_channels, seg.flags);
			out += count * _channels;
			frames -= count;
		}
		return true;
	}

	Common::SeekableReadStream *_stream;
	Common::DisposeAfterUse::Flag _dispose;
	int _rate;
	int _channels;
	std::vector<Segment> _segments;
	/** Segments in playing order (repeats appear several times). */
	std::vector<uint32> _order;
	/** First frame of each step of _order. */
	std::vector<uint64> _stepStart;
	uint64 _totalFrames = 0;
	size_t _step = 0;
	uint64 _frameInSegment = 0;
	bool _failed = false;
};

/** Walks the blocks once and records what to play, in which order. */
class VOCParser {
public:
	// Keeps only FLAG_UNSIGNED of the caller's flags, for the 8-bit data of blocks 1, 2 and 9.
	VOCParser(Common::SeekableReadStream &stream, byte flags) : _stream(stream), _flags8(flags & FLAG_UNSIGNED) {}

	// Expects the stream to stand at the start of the VOC data. Returns whether anything playable
	// was found.
	bool parse();

	int rate() const { return _rate; }
	int channels() const { return _channels; }
	std::vector<Segment> &segments() { return _segments; }
	std::vector<uint32> &order() { return _order; }

private:
	struct Format {
		uint32 rate = 0;
		int channels = 1;
		byte flags = 0;
	};

	int64 skipHeader();
	bool handleBlock(byte type, int64 blockPos, int64 body, uint32 length);
	bool addSound(int64 offset, uint32 bytes, const Format &format, int64 blockPos);
	bool addSilence(uint64 frames, uint32 rate);
	bool addSegment(const Segment &seg);
	void endRepeat(int64 blockPos);
	void finish();

	// Offsets in warnings are counted from where the VOC data started in the stream.
	int64 rel(int64 pos) const { return pos - _start; }

	Common::SeekableReadStream &_stream;
	byte _flags8;
	int64 _start = 0;
	int64 _size = 0;

	// 0 until the first sound block fixes the rate and channels of the whole sound.
	int _rate = 0;
	int _channels = 0;
	bool _warnedRate = false;
	std::vector<Segment> _segments;
	std::vector<uint32> _order;

	// Block 8 applies to the next block 1.
	bool _haveExtended = false;
	Format _extended;
	// Block 2 continues in the format of the last sound block.
	bool _haveLast = false;
	Format _last;

	bool _inRepeat = false;
	// Index into _order where the open repeat's steps begin.
	size_t _repeatStart = 0;
	uint16 _repeatCount = 0;
};

int64 VOCParser::skipHeader() {
	byte header[kHeaderBytes];
	// Reads at _start, where parse has just taken the stream's position.
	if (_size - _start < (int64)kHeaderBytes || _stream.read(header, kHeaderBytes) != kHeaderBytes ||
	    memcmp(header, kSignature, kSignatureBytes) != 0)
		return _start; // No file header: a block starts right here.
	const uint16 headerSize = READ_LE_UINT16(header + 20);
	// A size below 26 or past the data is ignored in favour of 26.
	if (headerSize < kHeaderBytes || headerSize > _size - _start) {
		warning("VOC: the file header gives its size as %u; assuming %u", headerSize, kHeaderBytes);
		return _start + kHeaderBytes;
	}
	return _start + headerSize;
}

bool VOCParser::parse() {
	// The VOC data starts at the stream's current position, not at 0.
	_start = _stream.pos();
	_size = _stream.size();
	if (_start < 0 || _size < _start)
		return false;

	int64 pos = skipHeader();
	for (;;) {
		if (pos >= _size) {
			warning("VOC: the data ends at offset %lld without a terminator block", (long long)rel(pos));
			break;
		}
		byte head[4] = {0, 0, 0, 0};
		// A terminator block has no length field, so its type is checked before the 3-byte length
		// is read.
		if (!_stream.seek(pos) || _stream.read(head, 1) != 1)
			break;
		const byte type = head[0];
		if (type == kBlockTerminator)
			break;
		if (_size - pos < 4 || _stream.read(head + 1, 3) != 3) {
			warning("VOC: block %u at offset %lld is cut off", type, (long long)rel(pos));
			break;
		}
		// The 24-bit little-endian length leaves the stream at the body, where handleBlock reads.
		uint32 length = READ_LE_UINT24(head + 1);
		const int64 body = pos + 4;
		const int64 available = _size - body;
		// A block running past the end keeps the bytes that remain, so a cut-off last block still
		// plays what it has.
		if (length > available) {
			warning("VOC: block %u at offset %lld claims %u bytes but only %lld remain; using those", type,
			        (long long)rel(pos), length, (long long)available);
			length = (uint32)available;
		}
		// handleBlock returns false only when addSegment hits its limit. The walk ends there, but
		// finish still runs on what was gathered.
		if (!handleBlock(type, pos, body, length))
			break;
		// A block of length 0 still moves 4 bytes on, so the walk always advances.
		pos = body + length;
	}
	finish();
	return !_order.empty();
}

// Called with the stream at the block's body. Returns true to go on with the next block, even
// after skipping a malformed one.
bool VOCParser::handleBlock(byte type, int64 blockPos, int64 body, uint32 length) {
	switch (type) {
	case kBlockSound: {
		if (length < 2) {
			warning("VOC: sound block at offset %lld is too short", (long long)rel(blockPos));
			return true;
		}
		const byte rateByte = _stream.readByte();
		const byte codec = _stream.readByte();
		Format format;
		format.rate = blockRate(rateByte);
		format.flags = _flags8;
		if (_haveExtended) {
			// The extended block's time constant covers both channels.
			format.rate = _extended.rate;
			format.channels = _extended.channels;
			_haveExtended = false;
		}
		// Clearing _haveLast means continuation blocks after a skipped block are skipped too.
		if (codec != 0) {
			warning("VOC: sound block at offset %lld uses compression %u, which is not supported; skipped",
			        (long long)rel(blockPos), codec);
			_haveLast = false;
			return true;
		}
		_last = format;
		_haveLast = true;
		return addSound(body + 2, length - 2, format, blockPos);
	}
	case kBlockContinuation:
		if (!_haveLast) {
			warning("VOC: continuation block at offset %lld follows no playable sound block; skipped",
			        (long long)rel(blockPos));
			return true;
		}
		return addSound(body, length, _last, blockPos);
	case kBlockSilence: {
		if (length < 3) {
			warning("VOC: silence block at offset %lld is too short", (long long)rel(blockPos));
			return true;
		}
		const uint16 frames = _stream.readUint16LE();
		const byte rateByte = _stream.readByte();
		// The count is stored as frames minus one: 0 means one frame.
		return addSilence((uint64)frames + 1, blockRate(rateByte));
	}
	case kBlockMarker:
	case kBlockText:
		return true;
	case kBlockRepeatStart:
		if (length < 2) {
			warning("VOC: repeat block at offset %lld is too short", (long long)rel(blockPos));
			return true;
		}
		if (_inRepeat) {
			warning("VOC: repeat block at offset %lld inside another repeat; ignored", (long long)rel(blockPos));
			return true;
		}
		// Counts the extra passes; endRepeat does the copying.
		_repeatCount = _stream.readUint16LE();
		_repeatStart = _order.size();
		_inRepeat = true;
		return true;
	case kBlockRepeatEnd:
		endRepeat(blockPos);
		return true;
	case kBlockExtended: {
		if (length < 4) {
			warning("VOC: extended block at offset %lld is too short", (long long)rel(blockPos));
			return true;
		}
		const uint16 timeConstant = _stream.readUint16LE();
		_stream.readByte(); // packing: the sound block's own codec byte says the same
		const byte mode = _stream.readByte();
		// Any nonzero mode byte means stereo.
		_extended.channels = mode ? 2 : 1;
		// The time constant counts single samples: both channels share it.
		const uint32 divisor = (65536 - timeConstant) * (uint32)_extended.channels;
		// Example: time constant 59731 in stereo gives divisor 5805 × 2 = 11610 and (256000000 +
		// 5805) / 11610 = 22050 Hz. The same constant in mono gives 44100 Hz.
		_extended.rate = (256000000 + divisor / 2) / divisor;
		_haveExtended = true;
		return true;
	}
	case kBlockSoundNew: {
		if (length < 12) {
			warning("VOC: sound block at offset %lld is too short", (long long)rel(blockPos));
			return true;
		}
		Format format;
		format.rate = _stream.readUint32LE();
		const byte bits = _stream.readByte();
		format.channels = _stream.readByte();
		const uint16 codec = _stream.readUint16LE();
		// Cleared before the checks, so a following block 2 cannot continue a skipped block 9.
		_haveLast = false;
		if (codec == kCodec8BitPCM && bits == 8) {
			format.flags = _flags8;
		} else if (codec == kCodec16BitPCM && bits == 16) {
			format.flags = FLAG_16BITS | FLAG_LITTLE_ENDIAN;
		} else {
			warning("VOC: sound block at offset %lld uses codec %u with %u bits, which is not supported; skipped",
			        (long long)rel(blockPos), codec, bits);
			return true;
		}
		if (format.rate == 0 || format.rate > kMaxRate || (format.channels != 1 && format.channels != 2)) {
			warning("VOC: sound block at offset %lld has %u Hz and %d channels; skipped", (long long)rel(blockPos),
			        format.rate, format.channels);
			return true;
		}
		_last = format;
		_haveLast = true;
		return addSound(body + 12, length - 12, format, blockPos);
	}
	default:
		warning("VOC: unknown block type %u at offset %lld; skipped", type, (long long)rel(blockPos));
		return true;
	}
}

bool VOCParser::addSound(int64 offset, uint32 bytes, const Format &format, int64 blockPos) {
	// The first playable block fixes the rate and channels of the whole sound.
	if (_rate == 0) {
		_rate = (int)format.rate;
		_channels = format.channels;
	} else if (format.channels != _channels) {
		warning("VOC: sound block at offset %lld has %d channels where the sound has %d; skipped",
		        (long long)rel(blockPos), format.channels, _channels);
		return true;
	} else if ((int)format.rate != _rate && !_warnedRate) {
		warning("VOC: sound block at offset %lld is at %u Hz; it plays at the sound's %d Hz", (long long)rel(blockPos),
		        format.rate, _rate);
		_warnedRate = true;
	}
	Segment seg;
	seg.offset = offset;
	seg.flags = format.flags;
	// A partial trailing frame is dropped: 1001 bytes of 16-bit stereo give 250 frames.
	seg.frames = bytes / (rawSampleBytes(format.flags) * (uint)format.channels);
	// A block with no whole frame is not recorded, but parsing goes on.
	return seg.frames == 0 || addSegment(seg);
}

bool VOCParser::addSilence(uint64 frames, uint32 rate) {
	Segment seg;
	seg.silence = true;
	seg.frames = frames;
	seg.silenceRate = rate;
	return addSegment(seg);
}

bool VOCParser::addSegment(const Segment &seg) {
	// Stops when either list is full, and returning false ends the walk.
	if (_segments.size() >= kMaxSegments || _order.size() >= kMaxPlaySteps) {
		warning("VOC: more than %u blocks; the rest is ignored", (uint)kMaxSegments);
		return false;
	}
	// Each segment gets its own index, appended to _order once here.
	_order.push_back((uint32)_segments.size());
	_segments.push_back(seg);
	return true;
}

void VOCParser::endRepeat(int64 blockPos) {
	if (!_inRepeat) {
		warning("VOC: repeat end at offset %lld without a repeat start; ignored", (long long)rel(blockPos));
		return;
	}
	_inRepeat = false;
	// 0xFFFF asks for an endless repeat, which a stream of known length cannot
	// express: the blocks play once.
	if (_repeatCount == 0xFFFF)
		return;
	// Count k plays the range k + 1 times in all: the steps already present plus k copies. Count 2
	// over 3 steps leaves 9 steps.
	const size_t end = _order.size();
	for (uint k = 0; k < _repeatCount; k++) {
		// Checked before each pass, so the order never exceeds kMaxPlaySteps.
		if (_order.size() + (end - _repeatStart) > kMaxPlaySteps) {
			warning("VOC: the repeat ending at offset %lld is too long; cut after %u passes", (long long)rel(blockPos),
			        k + 1);
			return;
		}
		for (size_t i = _repeatStart; i < end; i++)
			_order.push_back(_order[i]);
	}
}

void VOCParser::finish() {
	if (_inRepeat)
		warning("VOC: a repeat block is never closed; its blocks play once");
	if (_rate == 0) {
		// Only silence: let it count at its own rate.
		for (const Segment &seg : _segments) {
			if (seg.silence) {
				// The first silence segment's rate counts as the sound's rate, in mono.
				_rate = (int)seg.silenceRate;
				_channels = 1;
				break;
			}
		}
	}
	// Example: 10417 frames of silence at 10417 Hz in a 22050 Hz sound become 22050 frames. At
	// least 1 frame remains. silenceRate comes from blockRate, so it is at least 3906 and never 0.
	for (Segment &seg : _segments)
		if (seg.silence)
			seg.frames = std::max<uint64>(1, seg.frames * (uint64)_rate / seg.silenceRate);

	// Keep the whole length within what a Timestamp counts.
	uint64 total = 0;
	// Drops the step that crosses the cap and every step after it.
	for (size_t i = 0; i < _order.size(); i++) {
		total += _segments[_order[i]].frames;
		if (total > kMaxTotalFrames) {
			warning("VOC: the sound is longer than %llu frames; cut there", (unsigned long long)kMaxTotalFrames);
			_order.resize(i);
			break;
		}
	}
}

} // namespace

SeekableAudioStream *makeVOCStream(Common::SeekableReadStream *stream, byte flags,
                                   Common::DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream)
		return nullptr;
	VOCParser parser(*stream, flags);
	// Fails when no step is left to play. An owned stream is then deleted.
	if (!parser.parse()) {
		warning("VOC: no sound block found");
		if (disposeAfterUse == Common::DisposeAfterUse::YES)
			delete stream;
		return nullptr;
	}
	// The parser's lists are moved into the stream, which owns `stream` only when disposeAfterUse
	// is YES.
	return new VOCStream(stream, disposeAfterUse, parser.rate(), parser.channels(), std::move(parser.segments()),
	                     std::move(parser.order()));
}

} // namespace Audio
