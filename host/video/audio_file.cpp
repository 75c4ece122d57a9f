#include "video/audio_file.h"

#include "video/ffmpeg_input.h"

#include "audio/audiostream.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <string>
#include <vector>

// FFmpeg's headers declare C functions without extern "C".
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace Video {

namespace {

/** Seeks closer than this (in seconds) decode forward instead of asking the demuxer. */
constexpr int kDecodeForwardSeconds = 5;
/** How far before a seek target decoding resumes. */
constexpr int kPrerollSeconds = 1;

class CompressedAudioStream : public Audio::SeekableAudioStream {
public:
	CompressedAudioStream(Common::SeekableReadStream *input, Common::DisposeAfterUse::Flag dispose)
	    : _input(input), _dispose(dispose) {}
	~CompressedAudioStream() override;
	CompressedAudioStream(const CompressedAudioStream &) = delete;
	CompressedAudioStream &operator=(const CompressedAudioStream &) = delete;

	/** False with a warning when FFmpeg cannot play the data. */
	bool open(const char *name);

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _channels == 2; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return _eof && _pendingPos >= _pending.size(); }
	bool seek(const Audio::Timestamp &where) override;
	Audio::Timestamp getLength() const override { return _length; }

private:
	/** Decodes the next frame into _pending; false at the end of the data. */
	bool decodeFrame();
	/** Back to the first sample without the demuxer's help. */
	bool restart();

	Common::SeekableReadStream *_input;
	Common::DisposeAfterUse::Flag _dispose;
	std::string _name;

	FFmpegInput _demuxer;
	AVFormatContext *_format = nullptr;
	AVCodecContext *_codec = nullptr;
	SwrContext *_swr = nullptr;
	AVPacket *_packet = nullptr;
	AVFrame *_frame = nullptr;
	int _streamIndex = -1;

	int _rate = 0;
	int _channels = 0;
	Audio::Timestamp _length;

	/** Decoded samples not yet read, interleaved. */
	std::vector<int16> _pending;
	size_t _pendingPos = 0;
	/** Frame number of the next sample decoded into _pending's end. */
	int64 _decodedFrames = 0;
	/** Frames still to be thrown away to reach a seek target. */
	int64 _discardFrames = 0;
	/** Timestamp of the last decoded frame, in the stream's time base. */
	int64 _lastFramePts = AV_NOPTS_VALUE;
	bool _draining = false;
	bool _eof = false;
};

CompressedAudioStream::~CompressedAudioStream() {
	av_frame_free(&_frame);
	av_packet_free(&_packet);
	swr_free(&_swr);
	avcodec_free_context(&_codec);
	_demuxer.close();
	if (_dispose == Common::DisposeAfterUse::YES)
		delete _input;
}

bool CompressedAudioStream::open(const char *name) {
	_name = name ? name : "audio file";
	if (!_demuxer.open(_input, nullptr, _name.c_str()))
		return false;
	_format = _demuxer.format();
	int result;
	if ((result = avformat_find_stream_info(_format, nullptr)) < 0) {
		warning("%s: cannot read stream information (%s)", _name.c_str(), ffmpegError(result).c_str());
		return false;
	}
	const AVCodec *decoder = nullptr;
	_streamIndex = av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
	if (_streamIndex < 0 || !decoder) {
		warning("%s: no audio stream with a decoder", _name.c_str());
		return false;
	}
	AVStream *stream = _format->streams[_streamIndex];
	_codec = avcodec_alloc_context3(decoder);
	if (!_codec || avcodec_parameters_to_context(_codec, stream->codecpar) < 0)
		return false;
	if ((result = avcodec_open2(_codec, decoder, nullptr)) < 0) {
		warning("%s: cannot open the %s decoder (%s)", _name.c_str(), decoder->name, ffmpegError(result).c_str());
		return false;
	}

	_rate = _codec->sample_rate;
	if (_rate <= 0) {
		warning("%s: no sample rate", _name.c_str());
		return false;
	}
	if (!(_swr = makeS16Resampler(_codec, _channels))) {
		warning("%s: cannot convert its samples", _name.c_str());
		return false;
	}
	_packet = av_packet_alloc();
	_frame = av_frame_alloc();
	if (!_packet || !_frame)
		return false;

	int64 frames = 0;
	if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
		frames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, _rate});
	else if (_format->duration != AV_NOPTS_VALUE && _format->duration > 0)
		frames = av_rescale_q(_format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, _rate});
	_length = Audio::Timestamp(0, (uint)std::min<int64>(frames, 0x7FFFFFFF), (uint)_rate);
	return true;
}

bool CompressedAudioStream::decodeFrame() {
	for (;;) {
		int result = avcodec_receive_frame(_codec, _frame);
		if (result == 0) {
			_lastFramePts = _frame->best_effort_timestamp;
			const int outCount = swr_get_out_samples(_swr, _frame->nb_samples);
			std::vector<int16> converted((size_t)std::max(outCount, 0) * _channels);
			uint8_t *out = (uint8_t *)converted.data();
			const int got = swr_convert(_swr, &out, outCount, (const uint8_t **)_frame->extended_data,
			                            _frame->nb_samples);
			av_frame_unref(_frame);
			if (got <= 0)
				continue;
			int64 first = 0;
			if (_discardFrames > 0) {
				first = std::min<int64>(_discardFrames, got);
				_discardFrames -= first;
			}
			if (first < got) {
				if (_pendingPos >= _pending.size()) {
					_pending.clear();
					_pendingPos = 0;
				}
				_pending.insert(_pending.end(), converted.begin() + first * _channels,
				                converted.begin() + (size_t)got * _channels);
			}
			_decodedFrames += got;
			return true;
		}
		if (result == AVERROR_EOF) {
			_eof = true;
			return false;
		}
		if (result != AVERROR(EAGAIN)) {
			warning("%s: decoding stopped (%s)", _name.c_str(), ffmpegError(result).c_str());
			_eof = true;
			return false;
		}
		if (_draining) {
			_eof = true;
			return false;
		}
		result = av_read_frame(_format, _packet);
		if (result < 0) {
			// End of the file (or damage there): let the decoder give out what it holds.
			_draining = true;
			avcodec_send_packet(_codec, nullptr);
			continue;
		}
		if (_packet->stream_index == _streamIndex) {
			result = avcodec_send_packet(_codec, _packet);
			if (result < 0 && result != AVERROR(EAGAIN))
				warning("%s: damaged packet skipped (%s)", _name.c_str(), ffmpegError(result).c_str());
		}
		av_packet_unref(_packet);
	}
}

int CompressedAudioStream::readBuffer(int16 *buffer, const int numSamples) {
	int written = 0;
	while (written < numSamples) {
		if (_pendingPos >= _pending.size()) {
			if (_eof || !decodeFrame())
				break;
			continue;
		}
		const size_t n = std::min<size_t>(numSamples - written, _pending.size() - _pendingPos);
		std::copy_n(_pending.begin() + _pendingPos, n, buffer + written);
		_pendingPos += n;
		written += (int)n;
	}
	return written;
}

bool CompressedAudioStream::restart() {
	int result = av_seek_frame(_format, _streamIndex, _format->streams[_streamIndex]->start_time != AV_NOPTS_VALUE
	                                                      ? _format->streams[_streamIndex]->start_time
	                                                      : 0,
	                           AVSEEK_FLAG_BACKWARD);
	if (result < 0)
		result = avformat_seek_file(_format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
	if (result < 0)
		return false;
	avcodec_flush_buffers(_codec);
	swr_init(_swr);
	_pending.clear();
	_pendingPos = 0;
	_decodedFrames = 0;
	_discardFrames = 0;
	_draining = false;
	_eof = false;
	return true;
}

bool CompressedAudioStream::seek(const Audio::Timestamp &where) {
	const int64 target = where.convertToFramerate((uint)_rate).totalNumberOfFrames();
	if (target < 0)
		return false;
	const int64 current = _decodedFrames - (int64)((_pending.size() - _pendingPos) / _channels);

	if (target >= current && target - current < (int64)kDecodeForwardSeconds * _rate) {
		// Close ahead: decode forward and drop what lies before the target.
		const int64 skipPending = std::min<int64>(target - current, (int64)((_pending.size() - _pendingPos) / _channels));
		_pendingPos += (size_t)(skipPending * _channels);
		_discardFrames = target - current - skipPending;
	} else {
		// Decoding from the start is exact whatever the container's timestamps
		// say; that is the way for targets near it, and the fallback otherwise.
		if (!restart())
			return false;
		AVStream *stream = _format->streams[_streamIndex];
		const int64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
		// Land a second early: decoders such as MP3's need a few frames
		// before the target to rebuild their state, and those are dropped.
		const int64 landing = target - (int64)kPrerollSeconds * _rate;
		if (target >= (int64)kDecodeForwardSeconds * _rate &&
		    av_seek_frame(_format, _streamIndex, start + av_rescale_q(landing, AVRational{1, _rate}, stream->time_base),
		                  AVSEEK_FLAG_BACKWARD) >= 0) {
			avcodec_flush_buffers(_codec);
			// The first frame after the jump tells where decoding resumed.
			_discardFrames = 0;
			if (decodeFrame()) {
				const int64 frameFrames = (int64)(_pending.size() / _channels);
				int64 frameStart = target;
				if (_lastFramePts != AV_NOPTS_VALUE)
					frameStart = av_rescale_q(_lastFramePts - start, stream->time_base, AVRational{1, _rate});
				_decodedFrames = frameStart + frameFrames;
				if (target >= frameStart) {
					const int64 skip = std::min(target - frameStart, frameFrames);
					_pendingPos = (size_t)(skip * _channels);
					_discardFrames = target - frameStart - skip;
				}
			}
		} else {
			_discardFrames = target;
		}
	}
	if (_discardFrames > 0 || _pendingPos >= _pending.size()) {
		// Reach the target now so that a target past the end fails here.
		while (_discardFrames > 0 && decodeFrame()) {
		}
		if (_discardFrames > 0) {
			_discardFrames = 0;
			return false;
		}
	}
	return true;
}

} // namespace

Audio::SeekableAudioStream *makeCompressedAudioStream(Common::SeekableReadStream *stream,
                                                      Common::DisposeAfterUse::Flag dispose, const char *name) {
	if (!stream)
		return nullptr;
	auto *audio = new CompressedAudioStream(stream, dispose);
	if (!audio->open(name)) {
		delete audio;
		return nullptr;
	}
	return audio;
}

} // namespace Video
