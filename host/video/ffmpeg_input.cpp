#include "video/ffmpeg_input.h"

#include "common/stream.h"
#include "common/textconsole.h"

// FFmpeg's headers declare C functions without extern "C".
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace Video {

namespace {

constexpr int kIOBufferSize = 32768;

int readPacket(void *opaque, uint8_t *buf, int size) {
	auto *stream = static_cast<Common::SeekableReadStream *>(opaque);
	const uint32 got = stream->read(buf, (uint32)size);
	return got == 0 ? AVERROR_EOF : (int)got;
}

int64_t seekStream(void *opaque, int64_t offset, int whence) {
	auto *stream = static_cast<Common::SeekableReadStream *>(opaque);
	// Demuxers ask for the size this way (to find an index at the end).
	if (whence & AVSEEK_SIZE)
		return stream->size();
	whence &= ~AVSEEK_FORCE;
	if (!stream->seek(offset, whence))
		return -1;
	return stream->pos();
}

} // namespace

std::string ffmpegError(int code) {
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

SwrContext *makeS16Resampler(const AVCodecContext *codec, int &channels) {
	AVChannelLayout inLayout;
	if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0)
		av_channel_layout_default(&inLayout, std::max(codec->ch_layout.nb_channels, 1));
	else
		av_channel_layout_copy(&inLayout, &codec->ch_layout);
	channels = inLayout.nb_channels == 1 ? 1 : 2;
	AVChannelLayout outLayout;
	av_channel_layout_default(&outLayout, channels);
	SwrContext *swr = nullptr;
	const int result = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, codec->sample_rate, &inLayout,
	                                       codec->sample_fmt, codec->sample_rate, 0, nullptr);
	av_channel_layout_uninit(&inLayout);
	av_channel_layout_uninit(&outLayout);
	if (result < 0 || swr_init(swr) < 0)
		swr_free(&swr);
	return swr;
}

void FFmpegInput::close() {
	if (_format)
		avformat_close_input(&_format);
	if (_io) {
		av_freep(&_io->buffer);
		avio_context_free(&_io);
	}
}

bool FFmpegInput::open(Common::SeekableReadStream *stream, const char *demuxer, const char *name) {
	close();
	// FFmpeg's notes on what it tolerates are not ours to show; its errors are.
	if (av_log_get_level() > AV_LOG_ERROR)
		av_log_set_level(AV_LOG_ERROR);
	const AVInputFormat *inputFormat = nullptr;
	if (demuxer && !(inputFormat = av_find_input_format(demuxer))) {
		warning("%s: this FFmpeg has no %s demuxer", name, demuxer);
		return false;
	}
	// The buffer must come from av_malloc: the demuxer may replace it.
	byte *ioBuffer = (byte *)av_malloc(kIOBufferSize);
	if (!ioBuffer)
		return false;
	_io = avio_alloc_context(ioBuffer, kIOBufferSize, 0, stream, readPacket, nullptr, seekStream);
	if (!_io) {
		av_free(ioBuffer);
		return false;
	}
	_format = avformat_alloc_context();
	if (!_format)
		return false;
	_format->pb = _io;
	_format->flags |= AVFMT_FLAG_CUSTOM_IO;
	const int result = avformat_open_input(&_format, name, inputFormat, nullptr);
	if (result < 0) {
		// A failed open frees the context.
		_format = nullptr;
		warning("%s: not a file FFmpeg can read (%s)", name, ffmpegError(result).c_str());
		return false;
	}
	return true;
}

} // namespace Video
