#ifndef VIDEO_FFMPEG_INPUT_H
#define VIDEO_FFMPEG_INPUT_H

#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct SwrContext;

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Video {

/** FFmpeg's text for an error code (av_err2str does not compile in C++). */
std::string ffmpegError(int code);

/**
 * A converter from the samples `codec` decodes to interleaved 16-bit at the
 * same rate, mono or stereo (more channels are mixed down to stereo); the
 * channel count goes to `channels`. Null when swresample refuses.
 */
SwrContext *makeS16Resampler(const AVCodecContext *codec, int &channels);

/**
 * An FFmpeg demuxer reading a Common::SeekableReadStream through custom IO:
 * FFmpeg sees the stream's bytes only, never a file, and every read stays
 * inside it. The stream is not owned and must outlive this object.
 */
class FFmpegInput {
public:
	FFmpegInput() = default;
	~FFmpegInput() { close(); }
	FFmpegInput(const FFmpegInput &) = delete;
	FFmpegInput &operator=(const FFmpegInput &) = delete;

	/**
	 * Opens `stream` with the demuxer called `demuxer` ("avi", "bink"), or
	 * with whichever FFmpeg recognises when it is null. False with a warning
	 * naming `name` when the data is refused.
	 */
	bool open(Common::SeekableReadStream *stream, const char *demuxer, const char *name);

	/** Closes the demuxer; the stream may go after this. */
	void close();

	/** The open demuxer; null before a successful open(). */
	AVFormatContext *format() const { return _format; }

private:
	AVIOContext *_io = nullptr;
	AVFormatContext *_format = nullptr;
};

} // namespace Video

#endif
