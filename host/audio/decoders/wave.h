#ifndef AUDIO_DECODERS_WAVE_H
#define AUDIO_DECODERS_WAVE_H

#include "common/types.h"

#include <utility>
#include <vector>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Audio {

class RewindableAudioStream;
class SeekableAudioStream;

/** WAV format tags we decode. */
enum WAVFormatTag {
	kWAVFormatPCM = 0x0001,
	kWAVFormatMSADPCM = 0x0002,
	kWAVFormatIMAADPCM = 0x0011,
	/** The real tag is in the first two bytes of the sub-format GUID. */
	kWAVFormatExtensible = 0xFFFE
};

/** What the RIFF header of a WAV file says, once checked. */
struct WAVInfo {
	/** Resolved: never kWAVFormatExtensible. */
	uint16 formatTag = 0;
	uint16 channels = 0;
	uint32 sampleRate = 0;
	uint16 blockAlign = 0;
	uint16 bitsPerSample = 0;
	/** ADPCM frames per block as the header gives them (0 = not given). */
	uint16 samplesPerBlock = 0;
	/** MS ADPCM predictor pairs from the header (empty = the defaults). */
	std::vector<std::pair<int16, int16>> coefficients;
	/** Frames the "fact" chunk gives; 0 when there is none. */
	uint32 factFrames = 0;
	/** Position of the sample data in the stream, and its bytes actually present. */
	int64 dataOffset = 0;
	uint32 dataSize = 0;
};

/**
 * Reads the RIFF/WAVE header at the stream's position: the "fmt " chunk and
 * where the "data" chunk lies (a data chunk cut short is taken as far as it
 * goes, with a warning). False with a warning naming the chunk and offset when
 * the file is damaged or its format is one we do not decode. The stream
 * position is left unspecified.
 */
bool readWAVHeader(Common::SeekableReadStream &stream, WAVInfo &info);

/**
 * Decodes a WAV file: PCM unsigned 8-bit or signed 16-bit little-endian, MS
 * ADPCM or IMA ADPCM; mono or stereo. Playback stops at the end of the data
 * chunk: whatever follows it is ignored. With YES the decoder owns `stream`
 * (and deletes it when the file is refused). A damaged or unsupported file
 * gives null and a warning.
 */
RewindableAudioStream *makeWAVStream(Common::SeekableReadStream *stream,
                                     Common::DisposeAfterUse::Flag disposeAfterUse);

/** The same, as the seekable stream it always is. */
SeekableAudioStream *makeSeekableWAVStream(Common::SeekableReadStream *stream,
                                           Common::DisposeAfterUse::Flag disposeAfterUse);

} // namespace Audio

#endif
