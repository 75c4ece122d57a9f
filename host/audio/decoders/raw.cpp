/*
 * Plays raw PCM from a seekable stream as signed 16-bit samples. decodeRawSamples converts 8- or
 * 16-bit, signed or unsigned, big- or little-endian data. RawStream reads the source in chunks of
 * at most 2048 bytes and decodes each chunk straight into the caller's buffer. It counts its
 * position in samples, so a seek maps to a byte offset by multiplication.
 */
#include "audio/decoders/raw.h"

#include "audio/audiostream.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>

namespace Audio {

void decodeRawSamples(const byte *src, int16 *dst, uint count, byte flags) {
	// Unsigned data is centred on half the range: flipping the top bit turns it
	// into two's complement.
	if (flags & FLAG_16BITS) {
		const uint16 flip = (flags & FLAG_UNSIGNED) ? 0x8000 : 0;
		if (flags & FLAG_LITTLE_ENDIAN) {
			for (uint i = 0; i < count; i++, src += 2)
				dst[i] = (int16)(READ_LE_UINT16(src) ^ flip);
		} else {
			for (uint i = 0; i < count; i++, src += 2)
				dst[i] = (int16)(READ_BE_UINT16(src) ^ flip);
		}
	} else {
		// 8-bit samples go into the high byte: unsigned 0xFF becomes 0x7F and then 32512, and
		// unsigned 0x80 becomes 0.
		const byte flip = (flags & FLAG_UNSIGNED) ? 0x80 : 0;
		for (uint i = 0; i < count; i++)
			dst[i] = (int16)((uint16)(src[i] ^ flip) << 8);
	}
}

namespace {

class RawStream : public SeekableAudioStream {
public:
	RawStream(Common::SeekableReadStream *stream, int rate, byte flags, Common::DisposeAfterUse::Flag dispose)
	    : _stream(stream), _dispose(dispose), _rate(rate), _flags(flags), _channels((flags & FLAG_STEREO) ? 2 : 1),
	      _sampleBytes(rawSampleBytes(flags)) {
		const int64 size = std::max<int64>(stream->size(), 0);
		// A trailing partial frame is dropped: 1001 bytes of 16-bit stereo give 250 frames.
		_lengthFrames = size / (_sampleBytes * _channels);
		_endSample = _lengthFrames * _channels;
		// Playback starts at offset 0, whatever the stream's position was.
		_stream->seek(0);
	}

	~RawStream() override {
		if (_dispose == Common::DisposeAfterUse::YES)
			delete _stream;
	}

	RawStream(const RawStream &) = delete;
	RawStream &operator=(const RawStream &) = delete;

	int readBuffer(int16 *buffer, const int numSamples) override {
		byte chunk[kChunkBytes];
		int total = 0;
		// Never asks for more than remains before _endSample, so a request past the end returns
		// fewer samples.
		int wanted = (int)std::min<int64>(std::max(numSamples, 0), _endSample - _posSample);
		while (wanted > 0) {
			// A chunk holds 1024 16-bit samples or 2048 8-bit ones.
			const uint count = std::min<uint>((uint)wanted, kChunkBytes / _sampleBytes);
			const uint bytes = count * _sampleBytes;
			const uint32 got = _stream->read(chunk, bytes);
			// A read ending inside a sample drops that partial sample.
			const uint samples = got / _sampleBytes;
			decodeRawSamples(chunk, buffer + total, samples, _flags);
			total += (int)samples;
			wanted -= (int)samples;
			_posSample += samples;
			if (got < bytes) {
				warning("Raw audio: the data ends %lld bytes early; the sound stops there",
				        (long long)((_endSample - _posSample) * _sampleBytes));
				// Treats the sound as ended where the short read stopped. Only seek restores the
				// full length.
				_endSample = _posSample;
				break;
			}
		}
		return total;
	}

	bool isStereo() const override { return _channels == 2; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return _posSample >= _endSample; }

	bool seek(const Timestamp &where) override {
		const int64 wanted = where.convertToFramerate((uint)_rate).totalNumberOfFrames();
		const int64 frame = std::clamp<int64>(wanted, 0, _lengthFrames);
		_posSample = frame * _channels;
		// A seek undoes an early end found by reading: the data may be readable again.
		_endSample = _lengthFrames * _channels;
		// Succeeds only when the stream can seek there and the requested time lay within the
		// sound.
		const bool ok = _stream->seek(_posSample * _sampleBytes);
		return ok && wanted == frame;
	}

	Timestamp getLength() const override { return Timestamp(0, (uint)_lengthFrames, (uint)_rate); }

private:
	static constexpr uint kChunkBytes = 2048;

	Common::SeekableReadStream *_stream;
	Common::DisposeAfterUse::Flag _dispose;
	int _rate;
	byte _flags;
	int _channels;
	uint _sampleBytes;
	int64 _lengthFrames = 0;
	int64 _endSample = 0;
	int64 _posSample = 0;
};

} // namespace

SeekableAudioStream *makeRawStream(Common::SeekableReadStream *stream, int rate, byte flags,
                                   Common::DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream)
		return nullptr;
	if (rate <= 0) {
		warning("makeRawStream: sample rate %d is not usable", rate);
		if (disposeAfterUse == Common::DisposeAfterUse::YES)
			delete stream;
		return nullptr;
	}
	return new RawStream(stream, rate, flags, disposeAfterUse);
}

SeekableAudioStream *makeRawStream(const byte *buffer, uint32 size, int rate, byte flags,
                                   Common::DisposeAfterUse::Flag disposeAfterUse) {
	// A null buffer is accepted only with size 0.
	if (!buffer && size > 0)
		return nullptr;
	// The memory stream takes the caller's flag for the buffer, while the raw stream always owns
	// the memory stream.
	return makeRawStream(new Common::MemoryReadStream(buffer, size, disposeAfterUse), rate, flags,
	                     Common::DisposeAfterUse::YES);
}

} // namespace Audio
