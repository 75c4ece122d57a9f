/*
 * Decodes the two block-based ADPCM codings into 16-bit samples behind a seekable audio stream.
 * The factory functions first clamp the layout's frames per block to what blockAlign bytes can
 * hold. They then check the layout and build a stream. The shared base class maps the current
 * frame to a block, reads that block and has the subclass decode it whole into a buffer. It copies
 * frames out of that buffer until the next block is needed. Only the number of the block last
 * loaded is kept, so forward play decodes each block once and a seek costs at most one block
 * decode.
 */
#include "audio/decoders/adpcm.h"

#include "audio/audiostream.h"
#include "common/bytecursor.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstring>

namespace Audio {

// Indexed by the predictor byte of each block header when the caller passes no table of its own.
const std::pair<int16, int16> kMSADPCMDefaultCoefficients[7] = {
	{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

uint32 msADPCMFramesInBlock(uint32 bytes, int channels) {
	// Seven header bytes per channel: a predictor byte, then the step and two seed samples as
	// 16-bit values. Example: 256 bytes mono give 2 + 249 × 2 = 500 frames, and 512 bytes stereo
	// give 2 + 498 × 2 / 2 = 500.
	const uint32 header = 7 * (uint32)channels;
	if (bytes < header)
		return 0;
	// The two seed samples of the header, then two nibbles per byte shared by the channels.
	return 2 + (bytes - header) * 2 / (uint32)channels;
}

uint32 imaADPCMFramesInBlock(uint32 bytes, int channels) {
	// Four header bytes per channel: the seed sample, the step index and a reserved byte. Example:
	// 256 bytes mono give 1 + 252 × 2 = 505 frames.
	const uint32 header = 4 * (uint32)channels;
	if (bytes < header)
		return 0;
	// The seed sample, then nibbles: one after another in mono, in groups of
	// 4 bytes (8 nibbles) per channel in stereo.
	if (channels == 1)
		return 1 + (bytes - header) * 2;
	// In stereo `header` is 8, which is also the size of one group (4 bytes per channel, 8
	// frames), so only whole groups count: 1024 bytes give 1 + 1016 / 8 × 8 = 1017 frames.
	return 1 + (bytes - header) / header * 8;
}

namespace {

/**
 * Shared by both codings: finds the block holding the current frame, decodes
 * it whole into `_decoded` and hands out its frames.
 */
class ADPCMBlockStream : public SeekableAudioStream {
public:
	// The factories have already checked that channels is 1 or 2, that blockAlign holds a header
	// and that samplesPerBlock is at least 1, so the divisions here and in readBuffer never divide
	// by zero. `_raw` holds one encoded block and `_decoded` one block's interleaved samples.
	ADPCMBlockStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose,
	                 const ADPCMLayout &layout, uint32 (*framesInBlock)(uint32, int))
	    : _layout(layout), _stream(stream), _dispose(dispose), _raw(layout.blockAlign),
	      _decoded((size_t)layout.samplesPerBlock * layout.channels) {
		const uint64 size = (uint64)std::max<int64>(stream->size(), 0);
		const uint64 fullBlocks = size / layout.blockAlign;
		const uint32 rest = (uint32)(size % layout.blockAlign);
		// Every full block counts samplesPerBlock frames, plus whatever a trailing partial block
		// holds. Example: 1000 bytes of mono IMA in 256-byte blocks give 3 × 505 + (1 + 228 × 2) =
		// 1972 frames.
		_totalFrames = fullBlocks * layout.samplesPerBlock +
		               std::min(framesInBlock(rest, layout.channels), layout.samplesPerBlock);
		// A nonzero frame count from the layout can only shorten the length, cutting off the
		// padding of the last block.
		if (layout.totalFrames && layout.totalFrames < _totalFrames)
			_totalFrames = layout.totalFrames;
		_lengthFrames = _totalFrames;
	}

	~ADPCMBlockStream() override {
		if (_dispose == Common::DisposeAfterUse::YES)
			delete _stream;
	}

	ADPCMBlockStream(const ADPCMBlockStream &) = delete;
	ADPCMBlockStream &operator=(const ADPCMBlockStream &) = delete;

	// Works in whole frames: numSamples is divided by the channel count, and the return value is
	// frames × channels.
	int readBuffer(int16 *buffer, const int numSamples) override {
		const int channels = _layout.channels;
		const uint64 wanted = (uint64)std::max(numSamples, 0) / channels;
		uint64 produced = 0;
		while (produced < wanted && _frame < _totalFrames) {
			const uint64 block = _frame / _layout.samplesPerBlock;
			// A block is decoded only when the current frame leaves the block last loaded. A
			// failing loadBlock has already shortened the sound to the current frame.
			if ((int64)block != _loadedBlock && !loadBlock(block))
				break;
			const uint64 inBlock = _frame - block * _layout.samplesPerBlock;
			// _blockFrames is below samplesPerBlock when a block decoded short, for instance
			// because the stream returned fewer bytes.
			if (inBlock >= _blockFrames) {
				// A block shorter than its neighbours in the middle: damaged data.
				warning("ADPCM: block %llu holds only %u frames; the sound ends there", (unsigned long long)block,
				        _blockFrames);
				// Shortening _totalFrames makes endOfData true, and only seek restores the full
				// length.
				_totalFrames = _frame;
				break;
			}
			// One copy never crosses the decoded part of the block or the end of the sound.
			const uint64 n = std::min({wanted - produced, _blockFrames - inBlock, _totalFrames - _frame});
			memcpy(buffer + produced * channels, _decoded.data() + inBlock * channels,
			       (size_t)(n * channels) * sizeof(int16));
			produced += n;
			_frame += n;
		}
		return (int)(produced * channels);
	}

	bool isStereo() const override { return _layout.channels == 2; }
	int getRate() const override { return _layout.rate; }
	bool endOfData() const override { return _frame >= _totalFrames; }

	// A time outside the sound is clamped to 0 or the length. The position still moves there, but
	// the seek reports false.
	bool seek(const Timestamp &where) override {
		const int64 wanted = where.convertToFramerate((uint)_layout.rate).totalNumberOfFrames();
		const int64 frame = std::clamp<int64>(wanted, 0, (int64)_lengthFrames);
		_frame = (uint64)frame;
		// Restores the length found in the constructor, undoing an early end found while reading.
		_totalFrames = _lengthFrames;
		return wanted == frame;
	}

	Timestamp getLength() const override { return Timestamp(0, (uint)_lengthFrames, (uint)_layout.rate); }

protected:
	/** Decodes one block (`size` may be short for the last one) into `out`; returns the frames. */
	virtual uint32 decodeBlock(const byte *data, uint32 size, int16 *out) = 0;

	const ADPCMLayout _layout;

private:
	// A failed seek leaves `got` at 0 and a short read gives a short size. Either way decodeBlock
	// sees only the bytes that arrived.
	bool loadBlock(uint64 block) {
		uint32 got = 0;
		if (_stream->seek((int64)(block * _layout.blockAlign)))
			got = _stream->read(_raw.data(), _layout.blockAlign);
		_blockFrames = std::min(decodeBlock(_raw.data(), got, _decoded.data()), _layout.samplesPerBlock);
		_loadedBlock = (int64)block;
		if (_blockFrames == 0) {
			warning("ADPCM: block %llu cannot be decoded; the sound ends there", (unsigned long long)block);
			_totalFrames = _frame;
			return false;
		}
		return true;
	}

	Common::SeekableReadStream *_stream;
	Common::DisposeAfterUse::Flag _dispose;
	std::vector<byte> _raw;
	std::vector<int16> _decoded;
	/** Frames the data holds; _totalFrames drops below it when damage ends the sound early. */
	uint64 _lengthFrames = 0;
	uint64 _totalFrames = 0;
	uint64 _frame = 0;
	// -1 means no block is loaded, so the first read always loads one.
	int64 _loadedBlock = -1;
	uint32 _blockFrames = 0;
};

// --- Microsoft ADPCM ---------------------------------------------------------

/** How the step scales after each nibble (/ 256): large codes widen it, small ones narrow it. */
const int kMSAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
/** The step never grows past this; real encoders stay far below, damaged data could overflow. */
const int64 kMSMaxDelta = 1 << 24;

// Each block header gives, per channel, a predictor index into `_coefficients`, a starting step
// and two seed samples. Every following nibble is a signed correction, scaled by the step and
// added to a prediction from the two previous samples.
class MSADPCMStream : public ADPCMBlockStream {
public:
	MSADPCMStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose, const ADPCMLayout &layout,
	              const std::vector<std::pair<int16, int16>> &coefficients)
	    : ADPCMBlockStream(stream, dispose, layout, msADPCMFramesInBlock), _coefficients(coefficients) {
		// An empty table means the file has none of its own.
		if (_coefficients.empty())
			_coefficients.assign(std::begin(kMSADPCMDefaultCoefficients), std::end(kMSADPCMDefaultCoefficients));
	}

protected:
	// Starts from fresh state on each call, since every block header sets all of it.
	uint32 decodeBlock(const byte *data, uint32 size, int16 *out) override {
		struct State {
			int coef1, coef2;
			int64 delta;
			int sample1, sample2;
		} state[2] = {};
		const int channels = _layout.channels;
		// Frames are counted from the bytes actually present, so a short last block decodes only
		// the nibbles it has.
		const uint32 frames = std::min(msADPCMFramesInBlock(size, channels), _layout.samplesPerBlock);
		if (frames == 0)
			return 0;

		Common::ByteCursor header(data, size);
		for (int c = 0; c < channels; c++) {
			const byte predictor = header.u8();
			// A predictor outside the table makes the block undecodable (0 frames), which ends the
			// sound at this block.
			if (predictor >= _coefficients.size()) {
				warning("MS ADPCM: predictor %u is not among the %u of this file", predictor,
				        (uint)_coefficients.size());
				return 0;
			}
			state[c].coef1 = _coefficients[predictor].first;
			state[c].coef2 = _coefficients[predictor].second;
		}
		// Header fields are grouped by field, not by channel: all predictors, then all steps, then
		// all first seed samples, then all second ones.
		for (int c = 0; c < channels; c++)
			state[c].delta = header.s16le();
		for (int c = 0; c < channels; c++)
			state[c].sample1 = header.s16le();
		for (int c = 0; c < channels; c++)
			state[c].sample2 = header.s16le();

		// The header's seed samples are the block's first two frames, older first.
		for (int c = 0; c < channels; c++) {
			// sample2 is the older of the two seeds, so it is output first.
			out[c] = (int16)state[c].sample2;
			if (frames > 1)
				out[channels + c] = (int16)state[c].sample1;
		}
		const byte *nibbles = data + 7 * channels;
		const uint32 total = frames * channels;
		// Nibbles are interleaved by channel with the high nibble first. In stereo, the first
		// byte's high nibble is left and its low nibble is right.
		for (uint32 s = 2 * channels; s < total; s++) {
			const uint32 k = s - 2 * channels;
			const byte b = nibbles[k / 2];
			const int code = (k & 1) ? (b & 0x0F) : (b >> 4);
			out[s] = expand(state[s % channels], code);
		}
		return frames;
	}

private:
	template<typename State>
	static int16 expand(State &st, int code) {
		// The prediction weights the last two samples by coefficients in 1/256. With the pair
		// {512, −256}, samples 100 and 90 predict (51200 − 23040) >> 8 = 110.
		const int64 predicted = ((int64)st.sample1 * st.coef1 + (int64)st.sample2 * st.coef2) >> 8;
		// Reads the nibble as 4-bit two's complement: 7 stays 7, 8 becomes −8 and 15 becomes −1.
		const int signedCode = code - ((code & 8) << 1);
		const int64 sample = std::clamp<int64>(predicted + signedCode * st.delta, -32768, 32767);
		st.sample2 = st.sample1;
		st.sample1 = (int)sample;
		// Example: step 16 and code 7 give (614 × 16) >> 8 = 38. The floor of 16 keeps a run of
		// small codes from shrinking the step to nothing.
		st.delta = std::clamp<int64>((kMSAdaptation[code] * st.delta) >> 8, 16, kMSMaxDelta);
		return (int16)sample;
	}

	std::vector<std::pair<int16, int16>> _coefficients;
};

// --- IMA ADPCM ----------------------------------------------------------------

const int kIMAStepSizes[89] = {
	7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
	31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
	130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
	544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
	2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
	9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
/** Index change per code magnitude: small codes step down, large ones jump up. */
const int kIMAIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Each block header gives, per channel, a seed sample and an index into kIMAStepSizes. Each nibble
// then adds or subtracts a fraction of the current step and moves the index.
class IMAADPCMStream : public ADPCMBlockStream {
public:
	IMAADPCMStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose, const ADPCMLayout &layout)
	    : ADPCMBlockStream(stream, dispose, layout, imaADPCMFramesInBlock) {}

protected:
	uint32 decodeBlock(const byte *data, uint32 size, int16 *out) override {
		struct State {
			int sample;
			int index;
		} state[2] = {};
		const int channels = _layout.channels;
		const uint32 frames = std::min(imaADPCMFramesInBlock(size, channels), _layout.samplesPerBlock);
		if (frames == 0)
			return 0;

		Common::ByteCursor header(data, size);
		for (int c = 0; c < channels; c++) {
			state[c].sample = header.s16le();
			// Clamped to 88, the last entry of the 89-entry step table.
			state[c].index = std::min<int>(header.u8(), 88);
			header.u8(); // reserved
			out[c] = (int16)state[c].sample;
		}
		const byte *body = data + 4 * channels;
		// Nibbles come in groups of 4 bytes per channel, 8 frames each, low nibble first. In mono
		// the groups simply follow one another.
		const uint32 groupBytes = 4 * (uint32)channels;
		for (uint32 f = 1; f < frames; f++) {
			const uint32 j = f - 1;
			const uint32 group = j / 8;
			const uint32 within = j % 8;
			for (int c = 0; c < channels; c++) {
				// Example: nibble j = 10 of the right channel lies in group 1 at within = 2, that
				// is byte 1 × 8 + 4 + 1 = 13, low nibble.
				const byte b = body[group * groupBytes + (uint32)c * 4 + within / 2];
				const int code = (within & 1) ? (b >> 4) : (b & 0x0F);
				out[f * channels + c] = expand(state[c], code);
			}
		}
		return frames;
	}

private:
	template<typename State>
	static int16 expand(State &st, int code) {
		const int step = kIMAStepSizes[st.index];
		// The difference is step × (magnitude + 0.5) / 4, built from shifts. Step 16 and code 5
		// give 2 + 16 + 4 = 22, which is subtracted when bit value 8 is set.
		int diff = step >> 3;
		if (code & 4)
			diff += step;
		if (code & 2)
			diff += step >> 1;
		if (code & 1)
			diff += step >> 2;
		st.sample = std::clamp(st.sample + ((code & 8) ? -diff : diff), -32768, 32767);
		// Starting from index 0, code 7 jumps to 8, while code 1 would go to −1 and stays at 0.
		st.index = std::clamp(st.index + kIMAIndexChange[code & 7], 0, 88);
		return (int16)st.sample;
	}
};

// On rejection, deletes a stream handed over for ownership, so the factories can return null at
// once. framesInBlock(blockAlign) > 0 ensures that one block holds its header.
bool checkLayout(const char *what, Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose,
                 const ADPCMLayout &layout, uint32 (*framesInBlock)(uint32, int), uint32 minFrames) {
	const bool ok = stream && layout.rate > 0 && (layout.channels == 1 || layout.channels == 2) &&
	                layout.samplesPerBlock >= minFrames && framesInBlock(layout.blockAlign, layout.channels) > 0;
	if (!ok) {
		warning("%s: unusable layout (%d Hz, %d channels, blocks of %u bytes)", what, layout.rate, layout.channels,
		        layout.blockAlign);
		if (stream && dispose == Common::DisposeAfterUse::YES)
			delete stream;
	}
	return ok;
}

} // namespace

SeekableAudioStream *makeMSADPCMStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose,
                                       const ADPCMLayout &layout,
                                       const std::vector<std::pair<int16, int16>> &coefficients) {
	// A block never holds more than its bytes allow, whatever the header claims.
	ADPCMLayout fixed = layout;
	// Other channel counts give 0 frames, which checkLayout rejects.
	const bool channelsOk = layout.channels == 1 || layout.channels == 2;
	const uint32 fits = channelsOk ? msADPCMFramesInBlock(layout.blockAlign, layout.channels) : 0;
	// A claim of 0 takes what the block holds, and a larger claim is cut down: 256-byte mono
	// blocks claiming 1000 frames get 500.
	fixed.samplesPerBlock = layout.samplesPerBlock ? std::min(layout.samplesPerBlock, fits) : fits;
	// Every block holds at least its two seed samples.
	if (!checkLayout("MS ADPCM", stream, dispose, fixed, msADPCMFramesInBlock, 2))
		return nullptr;
	return new MSADPCMStream(stream, dispose, fixed, coefficients);
}

SeekableAudioStream *makeIMAADPCMStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose,
                                        const ADPCMLayout &layout) {
	ADPCMLayout fixed = layout;
	const bool channelsOk = layout.channels == 1 || layout.channels == 2;
	const uint32 fits = channelsOk ? imaADPCMFramesInBlock(layout.blockAlign, layout.channels) : 0;
	// A claim of 0 or above 505 becomes 505 for 256-byte mono blocks. The minimum of 1 covers the
	// seed sample.
	fixed.samplesPerBlock = layout.samplesPerBlock ? std::min(layout.samplesPerBlock, fits) : fits;
	if (!checkLayout("IMA ADPCM", stream, dispose, fixed, imaADPCMFramesInBlock, 1))
		return nullptr;
	return new IMAADPCMStream(stream, dispose, fixed);
}

} // namespace Audio
