#ifndef AUDIO_DECODERS_ADPCM_H
#define AUDIO_DECODERS_ADPCM_H

#include "common/types.h"

#include <utility>
#include <vector>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Audio {

class SeekableAudioStream;

/**
 * The two block-based 4-bit ADPCM codings found in WAV files. Data comes in
 * blocks of `blockAlign` bytes, each starting with a header that resets the
 * decoder, so any block can be decoded on its own (which makes seeking cheap).
 */
struct ADPCMLayout {
	int rate = 0;
	int channels = 1;
	uint32 blockAlign = 0;
	/** Frames one full block holds. */
	uint32 samplesPerBlock = 0;
	/**
	 * Frames to play at most (a WAV "fact" chunk; the last block is usually
	 * padded past it); 0 = every frame the blocks hold.
	 */
	uint32 totalFrames = 0;
};

/** Microsoft ADPCM's default predictor pairs (coefficients / 256). */
extern const std::pair<int16, int16> kMSADPCMDefaultCoefficients[7];

/** Frames a block (possibly the short last one) of `bytes` holds; 0 when its header does not fit. */
uint32 msADPCMFramesInBlock(uint32 bytes, int channels);
uint32 imaADPCMFramesInBlock(uint32 bytes, int channels);

/**
 * Microsoft ADPCM over the whole of `stream` (the data chunk): per block and
 * channel a predictor index, a step and two seed samples, then nibbles
 * alternating between channels. `coefficients` empty = the defaults.
 */
SeekableAudioStream *makeMSADPCMStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose,
                                       const ADPCMLayout &layout,
                                       const std::vector<std::pair<int16, int16>> &coefficients);

/**
 * IMA ADPCM as WAV stores it (format 0x11): per block and channel a seed
 * sample and step index, then nibbles low first, stereo in groups of 4 bytes
 * per channel.
 */
SeekableAudioStream *makeIMAADPCMStream(Common::SeekableReadStream *stream, Common::DisposeAfterUse::Flag dispose,
                                        const ADPCMLayout &layout);

} // namespace Audio

#endif
