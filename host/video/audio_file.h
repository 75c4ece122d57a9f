#ifndef VIDEO_AUDIO_FILE_H
#define VIDEO_AUDIO_FILE_H

#include "common/types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Audio {
class SeekableAudioStream;
} // namespace Audio

namespace Video {

/**
 * Decodes a compressed audio file (FLAC, Ogg Vorbis, MP3, AAC in MP4, or
 * anything else FFmpeg demuxes and decodes) as it plays, reading it from
 * `stream`. Samples come out as 16-bit at the file's own rate, mono or
 * stereo (more channels are mixed down to stereo); seeking is sample-exact.
 * Null with a warning naming `name` when the data is not an audio file FFmpeg
 * can play. With YES the stream is owned (and deleted on failure).
 */
Audio::SeekableAudioStream *makeCompressedAudioStream(Common::SeekableReadStream *stream,
                                                      Common::DisposeAfterUse::Flag dispose, const char *name);

} // namespace Video

#endif
