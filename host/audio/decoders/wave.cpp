/*
 * Parses a RIFF/WAVE header and builds a seekable audio stream over its data chunk. readWAVHeader
 * walks the chunks from the stream's current position and hands the "fmt " chunk to parseFmt.
 * parseFmt fills a WAVInfo and rejects unusable channel counts, rates and codecs. readWAVHeader
 * also records the fact frame count and where the data chunk lies. makeSeekableWAVStream then
 * windows the stream onto the data chunk alone and passes that window to the raw PCM decoder or to
 * one of the two ADPCM decoders, chosen by the resolved format tag.
 */
#include "audio/decoders/wave.h"

#include "audio/audiostream.h"
#include "audio/decoders/adpcm.h"
#include "audio/decoders/raw.h"
#include "common/bytecursor.h"
#include "common/substream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstdint>

namespace Audio {

namespace {

/** Real "fmt " chunks hold 16 to 50 bytes; anything near this is not a WAV header. */
const uint32 kMaxFmtBytes = 1024;
/** The mixer's limit on stream rates. */
const uint32 kMaxSampleRate = 1000000;

// The caller guarantees at least 16 bytes, so the common fields are all present; `offset` is used
// only in warnings. It returns false with a warning on any refusal, leaving `info` partly filled.
bool parseFmt(const byte *data, uint32 size, int64 offset, WAVInfo &info) {
	Common::ByteCursor fmt(data, size);
	uint16 tag = fmt.u16le();
	info.channels = fmt.u16le();
	info.sampleRate = fmt.u32le();
	fmt.u32le(); // bytes per second: derived, not needed
	info.blockAlign = fmt.u16le();
	info.bitsPerSample = fmt.u16le();

	// Everything after the 16 common bytes is format-specific, sized by cbSize.
	Common::ByteCursor extra;
	// cbSize exists only when the chunk is longer than 16 bytes, and `extra` is clipped to what
	// the chunk holds. For example, an 18-byte chunk whose cbSize says 22 gives an empty `extra`.
	if (fmt.remaining() >= 2) {
		const uint16 extraSize = fmt.u16le();
		fmt.readSub(extra, std::min<size_t>(extraSize, fmt.remaining()));
	}

	if (tag == kWAVFormatExtensible) {
		// Valid bits (2), channel mask (4), then the sub-format GUID whose first two bytes are the tag.
		if (extra.remaining() < 22) {
			warning("WAV: the extensible fmt chunk at offset %lld is too short", (long long)offset);
			return false;
		}
		// The layout is 2 + 4 bytes skipped, a 2-byte tag, then the remaining 14 GUID bytes: 22 in
		// all, which is the length checked above.
		extra.skip(6);
		tag = extra.u16le();
		extra.skip(14);
	}
	info.formatTag = tag;

	if (info.channels != 1 && info.channels != 2) {
		warning("WAV: %u channels (fmt chunk at offset %lld) are not supported", info.channels, (long long)offset);
		return false;
	}
	if (info.sampleRate == 0 || info.sampleRate > kMaxSampleRate) {
		warning("WAV: sample rate %u (fmt chunk at offset %lld) is not usable", info.sampleRate, (long long)offset);
		return false;
	}

	switch (tag) {
	case kWAVFormatPCM:
		if (info.bitsPerSample != 8 && info.bitsPerSample != 16) {
			warning("WAV: %u-bit PCM (fmt chunk at offset %lld) is not supported", info.bitsPerSample,
			        (long long)offset);
			return false;
		}
		return true;
	case kWAVFormatMSADPCM:
		// The MS ADPCM extra bytes are samples per block, a predictor count, then 4 bytes per
		// pair. With fewer than 4 extra bytes, `coefficients` stays empty.
		if (extra.remaining() >= 4) {
			info.samplesPerBlock = extra.u16le();
			const uint16 count = extra.u16le();
			// The count is checked before any pair is read. For example, 7 predictors need 28
			// bytes after the count.
			if ((size_t)count * 4 > extra.remaining()) {
				warning("WAV: the fmt chunk at offset %lld lists %u MS ADPCM predictors but holds %u",
				        (long long)offset, count, (uint)(extra.remaining() / 4));
				return false;
			}
			info.coefficients.clear();
			for (uint16 i = 0; i < count; i++) {
				const int16 c1 = extra.s16le();
				const int16 c2 = extra.s16le();
				info.coefficients.emplace_back(c1, c2);
			}
		}
		return true;
	case kWAVFormatIMAADPCM:
		if (extra.remaining() >= 2)
			info.samplesPerBlock = extra.u16le();
		return true;
	default:
		warning("WAV: format 0x%04x (fmt chunk at offset %lld) is not supported", tag, (long long)offset);
		return false;
	}
}

} // namespace

bool readWAVHeader(Common::SeekableReadStream &stream, WAVInfo &info) {
	// The reset keeps fields from an earlier call from surviving into this one, for example a
	// stale samplesPerBlock or factFrames.
	info = WAVInfo();
	const int64 start = stream.pos();
	const int64 size = stream.size();
	// `size < start` also covers a position past the end, so `size - start` is never negative when
	// the check passes.
	if (start < 0 || size < start || size - start < 12) {
		warning("WAV: %lld bytes are too short for a RIFF header", (long long)std::max<int64>(size - start, 0));
		return false;
	}
	byte riff[12];
	if (stream.read(riff, 12) != 12 || READ_BE_UINT32(riff) != MKTAG('R', 'I', 'F', 'F') ||
	    READ_BE_UINT32(riff + 8) != MKTAG('W', 'A', 'V', 'E')) {
		warning("WAV: no RIFF/WAVE header at offset %lld", (long long)start);
		return false;
	}
	// The RIFF size is ignored: files written while recording often leave it 0
	// or too large. The chunks themselves are walked to the end of the stream.

	bool haveFmt = false, haveData = false;
	int64 pos = start + 12;
	// The walk stops once both chunks are found, so later chunks are never read. A trailing
	// fragment under 8 bytes ends it too.
	while (size - pos >= 8 && !(haveFmt && haveData)) {
		byte chunk[8];
		if (!stream.seek(pos) || stream.read(chunk, 8) != 8) {
			warning("WAV: cannot read the chunk header at offset %lld", (long long)(pos - start));
			return false;
		}
		const uint32 id = READ_BE_UINT32(chunk);
		uint32 length = READ_LE_UINT32(chunk + 4);
		// For example, an odd chunk of length 5 whose header is at 12 puts the next header at 12 +
		// 8 + 5 + 1 = 26.
		const int64 body = pos + 8;
		const int64 available = size - body;

		if (id == MKTAG('f', 'm', 't', ' ')) {
			// The kMaxFmtBytes cap bounds the allocation below no matter what the length field
			// claims.
			if (length < 16 || length > kMaxFmtBytes || length > available) {
				warning("WAV: the fmt chunk at offset %lld claims %u bytes (%lld left in the file)",
				        (long long)(pos - start), length, (long long)available);
				return false;
			}
			std::vector<byte> fmt(length);
			if (stream.read(fmt.data(), length) != length) {
				warning("WAV: cannot read the fmt chunk at offset %lld", (long long)(pos - start));
				return false;
			}
			if (!parseFmt(fmt.data(), length, pos - start, info))
				return false;
			haveFmt = true;
		} else if (id == MKTAG('f', 'a', 'c', 't')) {
			// The stream already sits at `body`, just past the 8 header bytes read above.
			if (length >= 4 && available >= 4)
				info.factFrames = stream.readUint32LE();
		} else if (id == MKTAG('d', 'a', 't', 'a')) {
			if (length > available) {
				warning("WAV: the data chunk at offset %lld claims %u bytes but only %lld are there; playing those",
				        (long long)(pos - start), length, (long long)available);
				length = (uint32)available;
			}
			// The sub-stream takes 32-bit positions, so the chunk's end must fit in them.
			if (body + (int64)length > (int64)UINT32_MAX) {
				warning("WAV: the data chunk at offset %lld lies beyond 4 GB", (long long)(pos - start));
				return false;
			}
			info.dataOffset = body;
			info.dataSize = length;
			haveData = true;
		}
		// Chunks are padded to an even size.
		pos = body + (int64)length + (length & 1);
	}

	if (!haveFmt) {
		warning("WAV: no fmt chunk in %lld bytes", (long long)(size - start));
		return false;
	}
	if (!haveData) {
		warning("WAV: no data chunk in %lld bytes", (long long)(size - start));
		return false;
	}
	return true;
}

SeekableAudioStream *makeSeekableWAVStream(Common::SeekableReadStream *stream,
                                           Common::DisposeAfterUse::Flag disposeAfterUse) {
	if (!stream)
		return nullptr;
	WAVInfo info;
	if (!readWAVHeader(*stream, info)) {
		if (disposeAfterUse == Common::DisposeAfterUse::YES)
			delete stream;
		return nullptr;
	}

	// Everything below reads the data chunk only; the window owns the file when we do.
	Common::SeekableReadStream *data = new Common::SeekableSubReadStream(
	    stream, (uint32)info.dataOffset, (uint32)(info.dataOffset + info.dataSize), disposeAfterUse);
	const bool stereo = info.channels == 2;

	if (info.formatTag == kWAVFormatPCM) {
		// WAV 8-bit PCM is unsigned, and 16-bit PCM is signed little-endian.
		byte flags = info.bitsPerSample == 16 ? (FLAG_16BITS | FLAG_LITTLE_ENDIAN) : FLAG_UNSIGNED;
		if (stereo)
			flags |= FLAG_STEREO;
		// The raw stream owns the window, and the window owns the file only when the caller passed
		// YES.
		return makeRawStream(data, (int)info.sampleRate, flags, Common::DisposeAfterUse::YES);
	}

	// A samplesPerBlock or totalFrames of 0 reaches the decoders as "not given".
	ADPCMLayout layout;
	layout.rate = (int)info.sampleRate;
	layout.channels = info.channels;
	layout.blockAlign = info.blockAlign;
	layout.samplesPerBlock = info.samplesPerBlock;
	layout.totalFrames = info.factFrames;
	if (info.formatTag == kWAVFormatMSADPCM)
		return makeMSADPCMStream(data, Common::DisposeAfterUse::YES, layout, info.coefficients);
	// Only IMA ADPCM can reach this line, because parseFmt accepts just PCM and the two ADPCM
	// tags.
	return makeIMAADPCMStream(data, Common::DisposeAfterUse::YES, layout);
}

RewindableAudioStream *makeWAVStream(Common::SeekableReadStream *stream,
                                     Common::DisposeAfterUse::Flag disposeAfterUse) {
	return makeSeekableWAVStream(stream, disposeAfterUse);
}

} // namespace Audio
