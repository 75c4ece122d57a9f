#include "video/video_decoder.h"

#include "video/ffmpeg_input.h"

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "backend/system.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

// FFmpeg's headers declare C functions without extern "C".
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Video {

namespace {

/** Films larger than this on either side are refused. */
constexpr int kMaxSide = 4096;
/** Pixels the converter writes at a time; rows of other widths are padded for it. */
constexpr int kConverterBlock = 32;
/** Sound the decoder keeps queued ahead of the mixer. */
constexpr uint32 kAudioAheadMs = 1000;
/** Video packets read ahead to reach that sound are held up to this many bytes. */
constexpr size_t kMaxQueuedVideoBytes = 32 * 1024 * 1024;

/** The converter writes 16-bit samples in the machine's order. */
constexpr byte kNativeS16Flags =
    Audio::FLAG_16BITS | (std::endian::native == std::endian::little ? Audio::FLAG_LITTLE_ENDIAN : 0);

/**
 * FFmpeg's name for the layout of `format` in memory; AV_PIX_FMT_NONE when
 * FFmpeg has none. 4-byte formats are matched by where each component's
 * byte lies, so the host's byte order does not matter.
 */
AVPixelFormat ffmpegPixelFormat(const Graphics::PixelFormat &format) {
	if (format.isCLUT8())
		return AV_PIX_FMT_PAL8;
	if (format.bytesPerPixel == 2 && format.aBits() == 0 && format.rBits() == 5 && format.bBits() == 5) {
		const bool rgb = format.rShift > format.bShift;
		const bool green6 = format.gBits() == 6;
		const byte high = green6 ? 11 : 10;
		if (format.gShift != 5 || std::max(format.rShift, format.bShift) != high || std::min(format.rShift, format.bShift) != 0)
			return AV_PIX_FMT_NONE;
		if (green6)
			return rgb ? AV_PIX_FMT_RGB565 : AV_PIX_FMT_BGR565;
		return rgb ? AV_PIX_FMT_RGB555 : AV_PIX_FMT_BGR555;
	}
	if (format.bytesPerPixel != 4 || format.rBits() != 8 || format.gBits() != 8 || format.bBits() != 8 ||
	    (format.aBits() != 0 && format.aBits() != 8))
		return AV_PIX_FMT_NONE;
	// The byte each component occupies in memory.
	auto byteOf = [](uint shift) {
		const uint32 value = 0xFFu << shift;
		byte bytes[4];
		memcpy(bytes, &value, 4);
		for (int i = 0; i < 4; i++)
			if (bytes[i])
				return i;
		return -1;
	};
	if (format.rShift % 8 || format.gShift % 8 || format.bShift % 8 || format.rShift > 24 || format.gShift > 24 ||
	    format.bShift > 24)
		return AV_PIX_FMT_NONE;
	char order[5] = "????";
	order[byteOf(format.rShift)] = 'R';
	order[byteOf(format.gShift)] = 'G';
	order[byteOf(format.bShift)] = 'B';
	const char *p = strchr(order, '?');
	if (!p || strchr(p + 1, '?'))
		return AV_PIX_FMT_NONE;
	const bool alpha = format.aBits() == 8;
	if (alpha && (format.aShift % 8 || byteOf(format.aShift) != p - order))
		return AV_PIX_FMT_NONE;
	struct Layout {
		const char *order;
		AVPixelFormat withAlpha, withoutAlpha;
	};
	static const Layout kLayouts[] = {{"BGR?", AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR0},
	                                  {"RGB?", AV_PIX_FMT_RGBA, AV_PIX_FMT_RGB0},
	                                  {"?RGB", AV_PIX_FMT_ARGB, AV_PIX_FMT_0RGB},
	                                  {"?BGR", AV_PIX_FMT_ABGR, AV_PIX_FMT_0BGR}};
	for (const Layout &layout : kLayouts)
		if (!strcmp(layout.order, order))
			return alpha ? layout.withAlpha : layout.withoutAlpha;
	return AV_PIX_FMT_NONE;
}

/** The first whole millisecond at which frame `frame` is due. */
uint32 msecsOfFrame(int64 frame, const Common::Rational &rate) {
	if (frame <= 0 || rate.getNumerator() <= 0)
		return 0;
	const int64 num = rate.getNumerator();
	return (uint32)std::min<int64>((frame * 1000 * rate.getDenominator() + num - 1) / num, 0xFFFFFFFF);
}

} // namespace

struct VideoDecoder::State {
	const char *demuxerName;
	const char *kindName;

	// The film.
	std::unique_ptr<Common::SeekableReadStream> stream;
	FFmpegInput input;
	AVFormatContext *format = nullptr;
	int videoIndex = -1;
	int audioIndex = -1;
	AVCodecContext *video = nullptr;
	AVPacket *packet = nullptr;
	std::deque<AVPacket *> videoPackets;
	size_t videoPacketBytes = 0;
	bool demuxEnded = false;
	bool videoDraining = false;
	bool videoEnded = false;

	uint16 width = 0, height = 0;
	uint32 frameCount = 0;
	Common::Rational frameRate;
	/** One frame in the stream's time base, and where the stream's clock starts. */
	AVRational frameTime{1, 1};
	int64 startPts = 0;

	// Pictures: the last one decoded and, when decoding ran ahead of the
	// frame counter (a frame without a picture), the next one.
	AVFrame *picture = nullptr;
	bool havePicture = false;
	AVFrame *ahead = nullptr;
	int64 aheadNumber = 0;
	bool haveAhead = false;
	int64 lastNumber = -1;
	int curFrame = -1;

	// Output.
	Graphics::PixelFormat outFormat;
	AVPixelFormat outAVFormat = AV_PIX_FMT_NONE;
	bool paletted = false;
	SwsContext *sws = nullptr;
	/**
	 * The converter's vector code writes whole blocks of pixels, past the
	 * end of a row whose width is not a multiple of them: such films are
	 * converted into rows padded by FFmpeg, then copied into the surface.
	 */
	AVFrame *converted = nullptr;
	Graphics::Surface surface;
	byte palette[256 * 3] = {};
	bool paletteDirty = false;

	// Sound.
	AVCodecContext *audio = nullptr;
	SwrContext *swr = nullptr;
	AVFrame *audioFrame = nullptr;
	int audioRate = 0;
	int audioChannels = 0;
	std::unique_ptr<Audio::QueuingAudioStream> audioQueue;
	Audio::SoundHandle audioHandle;
	uint64 queuedAudioFrames = 0;
	/** Sample frames (at audioRate) before this are dropped: the part of a key frame's sound before a seek target. */
	int64 audioSkipUntil = 0;
	bool audioBroken = false;
	Audio::Mixer::SoundType soundType = Audio::Mixer::kPlainSoundType;

	// Playing time.
	bool playing = false;
	bool paused = false;
	uint32 startMillis = 0;
	uint32 pauseStartMillis = 0;
	uint32 pausedMillis = 0;
	/** The film time at which the clock and the sound started. */
	uint32 baseMillis = 0;

	State(const char *demuxer, const char *kind) : demuxerName(demuxer), kindName(kind) {}
	~State() { reset(); }

	void reset();
	bool open(Common::SeekableReadStream *input, const VideoDecoder &owner);
	bool openVideo();
	void openAudio();

	bool demuxOne();
	void pumpAudio();
	void decodeAudioPacket(AVPacket *pkt);
	void finishAudio();
	void newAudioQueue();
	void stopAudio();
	void playAudio();
	Audio::Mixer *mixer() const { return g_system ? g_system->getMixer() : nullptr; }
	bool audioPlaying() const;
	uint32 clockMillis() const;
	uint32 time() const;

	enum class Got { kPicture, kEnd, kDamaged };
	Got nextPicture(AVFrame *into, int64 &number);
	int64 frameNumberOf(const AVFrame *frame);
	const Graphics::Surface *output(const AVFrame *frame);
	bool convertPadded(const AVFrame *frame);
	void dropQueuedPackets();
	bool restart();
	bool seekTo(uint frame);
};

void VideoDecoder::State::reset() {
	stopAudio();
	audioQueue.reset();
	dropQueuedPackets();
	av_frame_free(&picture);
	av_frame_free(&ahead);
	av_frame_free(&audioFrame);
	av_packet_free(&packet);
	avcodec_free_context(&video);
	avcodec_free_context(&audio);
	swr_free(&swr);
	sws_freeContext(sws);
	sws = nullptr;
	av_frame_free(&converted);
	input.close();
	format = nullptr;
	stream.reset();
	surface.free();
	videoIndex = audioIndex = -1;
	demuxEnded = videoDraining = videoEnded = false;
	width = height = 0;
	frameCount = 0;
	frameRate = Common::Rational();
	havePicture = haveAhead = false;
	lastNumber = -1;
	curFrame = -1;
	paletted = false;
	paletteDirty = false;
	memset(palette, 0, sizeof(palette));
	audioRate = audioChannels = 0;
	queuedAudioFrames = 0;
	audioSkipUntil = 0;
	audioBroken = false;
	playing = paused = false;
	pausedMillis = baseMillis = 0;
}

bool VideoDecoder::State::open(Common::SeekableReadStream *input_, const VideoDecoder &owner) {
	stream.reset(input_);
	if (!stream)
		return false;
	if (!stream->seek(0) || !owner.checkContainer(*stream) || !stream->seek(0))
		return false;
	if (!input.open(stream.get(), demuxerName, kindName))
		return false;
	format = input.format();
	// Everything decodes on the caller's thread.
	format->flags |= AVFMT_FLAG_NOBUFFER;
	packet = av_packet_alloc();
	picture = av_frame_alloc();
	ahead = av_frame_alloc();
	audioFrame = av_frame_alloc();
	if (!packet || !picture || !ahead || !audioFrame)
		return false;
	if (!openVideo())
		return false;
	openAudio();
	return true;
}

bool VideoDecoder::State::openVideo() {
	for (unsigned i = 0; i < format->nb_streams; i++) {
		if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0)
			videoIndex = (int)i;
		else if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0)
			audioIndex = (int)i;
	}
	if (videoIndex < 0) {
		warning("%s film: no video track", kindName);
		return false;
	}
	AVStream *st = format->streams[videoIndex];
	const AVCodecParameters *par = st->codecpar;
	if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide) {
		warning("%s film: picture size %dx%d refused", kindName, par->width, par->height);
		return false;
	}
	const AVCodec *codec = avcodec_find_decoder(par->codec_id);
	if (!codec) {
		warning("%s film: no decoder for its video codec (%s)", kindName, avcodec_get_name(par->codec_id));
		return false;
	}
	video = avcodec_alloc_context3(codec);
	if (!video || avcodec_parameters_to_context(video, par) < 0)
		return false;
	video->thread_count = 1;
	const int result = avcodec_open2(video, codec, nullptr);
	if (result < 0) {
		warning("%s film: cannot open the %s decoder (%s)", kindName, codec->name, ffmpegError(result).c_str());
		return false;
	}
	width = (uint16)par->width;
	height = (uint16)par->height;

	// The frame rate is the inverse of the container's time base when
	// every packet is one frame (AVI, Bink), else its stated average.
	AVRational rate = av_inv_q(st->time_base);
	if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 && av_cmp_q(rate, st->avg_frame_rate) != 0 &&
	    (st->time_base.num != 1 || rate.num > 1000))
		rate = st->avg_frame_rate;
	if (rate.num <= 0 || rate.den <= 0) {
		warning("%s film: no frame rate", kindName);
		return false;
	}
	frameRate = Common::Rational(rate.num, rate.den);
	frameTime = av_inv_q(AVRational{frameRate.getNumerator(), frameRate.getDenominator()});
	startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
	int64 frames = st->nb_frames;
	if (frames <= 0 && st->duration != AV_NOPTS_VALUE && st->duration > 0)
		frames = av_rescale_q(st->duration, st->time_base, frameTime);
	if (frames <= 0) {
		warning("%s film: no frames", kindName);
		return false;
	}
	frameCount = (uint32)std::min<int64>(frames, 0x7FFFFFFF);
	paletted = video->pix_fmt == AV_PIX_FMT_PAL8;
	if (paletted) {
		outFormat = Graphics::PixelFormat::createFormatCLUT8();
	} else {
		const Graphics::PixelFormat screen = g_system ? g_system->getScreenFormat() : Graphics::PixelFormat();
		outFormat = ffmpegPixelFormat(screen) != AV_PIX_FMT_NONE && !screen.isCLUT8()
		                ? screen
		                : Graphics::PixelFormat::createFormatXRGB8888();
	}
	outAVFormat = ffmpegPixelFormat(outFormat);
	return true;
}

void VideoDecoder::State::openAudio() {
	if (audioIndex < 0)
		return;
	const AVCodecParameters *par = format->streams[audioIndex]->codecpar;
	const AVCodec *codec = avcodec_find_decoder(par->codec_id);
	audio = codec ? avcodec_alloc_context3(codec) : nullptr;
	int result = -1;
	if (audio && avcodec_parameters_to_context(audio, par) >= 0) {
		audio->thread_count = 1;
		result = avcodec_open2(audio, codec, nullptr);
	}
	if (result < 0 || audio->sample_rate <= 0 || audio->sample_rate > 384000) {
		warning("%s film: its sound (%s) cannot be decoded; playing without it", kindName,
		        avcodec_get_name(par->codec_id));
		avcodec_free_context(&audio);
		audioBroken = true;
		return;
	}
	audioRate = audio->sample_rate;
	if (!(swr = makeS16Resampler(audio, audioChannels))) {
		warning("%s film: cannot convert its sound; playing without it", kindName);
		avcodec_free_context(&audio);
		audioBroken = true;
		return;
	}
	newAudioQueue();
}

void VideoDecoder::State::newAudioQueue() {
	stopAudio();
	audioQueue.reset(audio ? Audio::makeQueuingAudioStream(audioRate, audioChannels == 2) : nullptr);
	queuedAudioFrames = 0;
}

void VideoDecoder::State::stopAudio() {
	if (Audio::Mixer *m = mixer())
		m->stopHandle(audioHandle);
	audioHandle = Audio::SoundHandle();
}

void VideoDecoder::State::playAudio() {
	Audio::Mixer *m = mixer();
	if (!m || !audioQueue || m->isSoundHandleActive(audioHandle))
		return;
	// The queue stays ours: the mixer only reads it until the handle stops.
	m->playStream(soundType, &audioHandle, audioQueue.get(), -1, Audio::Mixer::kMaxChannelVolume, 0,
	              Common::DisposeAfterUse::NO);
	if (paused)
		m->pauseHandle(audioHandle, true);
}

bool VideoDecoder::State::audioPlaying() const {
	const Audio::Mixer *m = mixer();
	return m && !audioBroken && audioQueue && m->isSoundHandleActive(audioHandle);
}

void VideoDecoder::State::finishAudio() {
	if (audioQueue)
		audioQueue->finish();
}

void VideoDecoder::State::decodeAudioPacket(AVPacket *pkt) {
	if (!audio || audioBroken || !audioQueue)
		return;
	int result = avcodec_send_packet(audio, pkt);
	while (result >= 0 || result == AVERROR(EAGAIN)) {
		result = avcodec_receive_frame(audio, audioFrame);
		if (result < 0)
			break;
		const int outCount = swr_get_out_samples(swr, audioFrame->nb_samples);
		if (outCount <= 0) {
			av_frame_unref(audioFrame);
			continue;
		}
		const size_t bytes = (size_t)outCount * audioChannels * 2;
		byte *buffer = (byte *)malloc(bytes);
		if (!buffer) {
			av_frame_unref(audioFrame);
			break;
		}
		uint8_t *out = buffer;
		const int got = swr_convert(swr, &out, outCount, (const uint8_t **)audioFrame->extended_data,
		                            audioFrame->nb_samples);
		int64 first = 0;
		const AVStream *st = format->streams[audioIndex];
		const int64 pts = audioFrame->best_effort_timestamp;
		av_frame_unref(audioFrame);
		if (audioSkipUntil > 0 && pts != AV_NOPTS_VALUE) {
			const int64 at = av_rescale_q(pts - (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0), st->time_base,
			                              AVRational{1, audioRate});
			first = std::clamp<int64>(audioSkipUntil - at, 0, std::max(got, 0));
		}
		if (got <= first) {
			free(buffer);
			continue;
		}
		if (first > 0)
			memmove(buffer, buffer + first * audioChannels * 2, (size_t)(got - first) * audioChannels * 2);
		audioQueue->queueBuffer(buffer, (uint32)((got - first) * audioChannels * 2), Common::DisposeAfterUse::YES,
		                        kNativeS16Flags);
		queuedAudioFrames += (uint64)(got - first);
	}
	if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
		// Damaged sound: silence from here on; the picture goes on by the clock.
		warning("%s film: damaged sound (%s); playing on without it", kindName, ffmpegError(result).c_str());
		audioBroken = true;
	}
}

bool VideoDecoder::State::demuxOne() {
	if (demuxEnded)
		return false;
	const int result = av_read_frame(format, packet);
	if (result < 0) {
		demuxEnded = true;
		if (audio && !audioBroken)
			decodeAudioPacket(nullptr);
		finishAudio();
		return false;
	}
	if (packet->stream_index == videoIndex) {
		AVPacket *copy = av_packet_alloc();
		if (copy) {
			av_packet_move_ref(copy, packet);
			videoPacketBytes += (size_t)copy->size;
			videoPackets.push_back(copy);
		}
	} else if (packet->stream_index == audioIndex) {
		decodeAudioPacket(packet);
	}
	av_packet_unref(packet);
	return true;
}

void VideoDecoder::State::pumpAudio() {
	if (!audio || audioBroken || !audioQueue)
		return;
	const Audio::Mixer *m = mixer();
	const uint64 played = m ? (uint64)m->getSoundElapsedTime(audioHandle) * audioRate / 1000 : 0;
	while (!demuxEnded && videoPacketBytes < kMaxQueuedVideoBytes && !audioBroken &&
	       queuedAudioFrames < played + (uint64)audioRate * kAudioAheadMs / 1000)
		demuxOne();
}

void VideoDecoder::State::dropQueuedPackets() {
	for (AVPacket *p : videoPackets)
		av_packet_free(&p);
	videoPackets.clear();
	videoPacketBytes = 0;
}

int64 VideoDecoder::State::frameNumberOf(const AVFrame *frame) {
	const int64 pts = frame->best_effort_timestamp;
	if (pts == AV_NOPTS_VALUE)
		return lastNumber + 1;
	const AVStream *st = format->streams[videoIndex];
	return av_rescale_q_rnd(pts - startPts, st->time_base, frameTime,
	                        (AVRounding)(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

VideoDecoder::State::Got VideoDecoder::State::nextPicture(AVFrame *into, int64 &number) {
	for (;;) {
		int result = avcodec_receive_frame(video, into);
		if (result == 0) {
			number = std::max(frameNumberOf(into), lastNumber + 1);
			lastNumber = number;
			return Got::kPicture;
		}
		if (result == AVERROR_EOF)
			return Got::kEnd;
		if (result != AVERROR(EAGAIN)) {
			warning("%s film: damaged frame after frame %d (%s)", kindName, curFrame, ffmpegError(result).c_str());
			return Got::kDamaged;
		}
		if (videoDraining)
			return Got::kEnd;
		while (videoPackets.empty() && demuxOne()) {
		}
		if (videoPackets.empty()) {
			videoDraining = true;
			avcodec_send_packet(video, nullptr);
			continue;
		}
		AVPacket *pkt = videoPackets.front();
		videoPackets.pop_front();
		videoPacketBytes -= (size_t)pkt->size;
		// An empty chunk has no picture: the frame repeats the last one,
		// which the gap in the frame numbers shows. (An empty packet would
		// tell the decoder the film ended.)
		if (pkt->size > 0)
			result = avcodec_send_packet(video, pkt);
		av_packet_free(&pkt);
		if (result < 0 && result != AVERROR(EAGAIN)) {
			warning("%s film: damaged frame after frame %d (%s)", kindName, curFrame, ffmpegError(result).c_str());
			return Got::kDamaged;
		}
	}
}

bool VideoDecoder::State::convertPadded(const AVFrame *frame) {
	if (!converted || converted->width != width || converted->height != height || converted->format != outAVFormat) {
		av_frame_free(&converted);
		converted = av_frame_alloc();
		if (!converted)
			return false;
		converted->width = width;
		converted->height = height;
		converted->format = outAVFormat;
		if (av_frame_get_buffer(converted, 64) < 0) {
			av_frame_free(&converted);
			return false;
		}
	}
	sws_scale(sws, frame->data, frame->linesize, 0, height, converted->data, converted->linesize);
	return true;
}

const Graphics::Surface *VideoDecoder::State::output(const AVFrame *frame) {
	if (frame->width != width || frame->height != height) {
		warning("%s film: frame %d changes the picture size", kindName, curFrame + 1);
		return nullptr;
	}
	if (surface.w != width || surface.h != height || surface.format != outFormat) {
		surface.free();
		surface.create(width, height, outFormat);
	}
	const AVPixelFormat source = (AVPixelFormat)frame->format;
	if (outAVFormat == AV_PIX_FMT_PAL8) {
		if (source != AV_PIX_FMT_PAL8 || !frame->data[1]) {
			warning("%s film: frame %d is not paletted", kindName, curFrame + 1);
			return nullptr;
		}
		av_image_copy_plane((uint8_t *)surface.getPixels(), surface.pitch, frame->data[0], frame->linesize[0], width,
		                    height);
		byte colors[256 * 3];
		for (int i = 0; i < 256; i++) {
			const uint32 argb = ((const uint32 *)frame->data[1])[i];
			colors[i * 3] = (byte)(argb >> 16);
			colors[i * 3 + 1] = (byte)(argb >> 8);
			colors[i * 3 + 2] = (byte)argb;
		}
		if (memcmp(colors, palette, sizeof(palette)) != 0) {
			memcpy(palette, colors, sizeof(palette));
			paletteDirty = true;
		}
		return &surface;
	}
	sws = sws_getCachedContext(sws, width, height, source, width, height, outAVFormat, SWS_POINT, nullptr, nullptr,
	                           nullptr);
	if (!sws) {
		warning("%s film: cannot convert frame %d", kindName, curFrame + 1);
		return nullptr;
	}
	// The converter's vector code stores whole aligned blocks: the surface's
	// rows take them when the picture and each row start on that alignment
	// (malloc gives only 8 bytes on 32-bit ARM, where a misaligned store faults).
	const size_t align = av_cpu_max_align();
	if (width % kConverterBlock == 0 && (uintptr_t)surface.getPixels() % align == 0 && surface.pitch % align == 0) {
		// Whole blocks fill each row exactly: the converter can write straight into the surface.
		uint8_t *dst[4] = {(uint8_t *)surface.getPixels(), nullptr, nullptr, nullptr};
		const int dstStride[4] = {(int)surface.pitch, 0, 0, 0};
		sws_scale(sws, frame->data, frame->linesize, 0, height, dst, dstStride);
	} else if (convertPadded(frame)) {
		av_image_copy_plane((uint8_t *)surface.getPixels(), surface.pitch, converted->data[0], converted->linesize[0],
		                    width * outFormat.bytesPerPixel, height);
	} else {
		return nullptr;
	}
	if (outFormat.bytesPerPixel == 4 && outFormat.aBits()) {
		// A picture is opaque, whatever the converter put in the alpha byte.
		const uint32 alpha = 0xFFu << outFormat.aShift;
		for (int y = 0; y < height; y++) {
			uint32 *row = (uint32 *)surface.getBasePtr(0, y);
			for (int x = 0; x < width; x++)
				row[x] |= alpha;
		}
	}
	return &surface;
}

uint32 VideoDecoder::State::clockMillis() const {
	if (!playing || !g_system)
		return baseMillis;
	const uint32 now = paused ? pauseStartMillis : g_system->getMillis();
	return baseMillis + (now - startMillis - pausedMillis);
}

uint32 VideoDecoder::State::time() const {
	// The sound leads while it plays and is fed; a starved queue stands
	// still, so then the clock does.
	if (audioPlaying()) {
		const uint32 elapsed = mixer()->getSoundElapsedTime(audioHandle);
		if ((uint64)elapsed * audioRate / 1000 < queuedAudioFrames)
			return baseMillis + elapsed;
	}
	return clockMillis();
}

bool VideoDecoder::State::restart() {
	int result = av_seek_frame(format, videoIndex, startPts, AVSEEK_FLAG_BACKWARD);
	if (result < 0)
		result = avformat_seek_file(format, videoIndex, INT64_MIN, startPts, startPts, 0);
	return result >= 0;
}

bool VideoDecoder::State::seekTo(uint frame) {
	dropQueuedPackets();
	avcodec_flush_buffers(video);
	demuxEnded = videoDraining = videoEnded = false;
	havePicture = haveAhead = false;
	lastNumber = -1;
	curFrame = -1;
	if (audio) {
		avcodec_flush_buffers(audio);
		swr_init(swr);
		audioBroken = false;
	}
	newAudioQueue();
	audioSkipUntil = audioRate > 0 ? av_rescale_q((int64)frame, frameTime, AVRational{1, audioRate}) : 0;

	const int64 target = startPts + av_rescale_q((int64)frame, frameTime, format->streams[videoIndex]->time_base);
	bool sought = frame > 0 && av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD) >= 0;
	if (!sought && !restart()) {
		warning("%s film: cannot seek to frame %u", kindName, frame);
		return false;
	}
	// Decode forward to the frame before the target; a key frame found past
	// the target (a demuxer's loose index) sends us back to the start.
	for (int attempt = 0; attempt < 2; attempt++) {
		for (;;) {
			int64 number = 0;
			const Got got = nextPicture(ahead, number);
			if (got == Got::kDamaged)
				continue;
			if (got == Got::kEnd) {
				videoEnded = true;
				break;
			}
			if (number >= (int64)frame) {
				aheadNumber = number;
				haveAhead = true;
				break;
			}
			std::swap(picture, ahead);
			havePicture = true;
		}
		if (frame == 0 || havePicture || attempt == 1)
			break;
		dropQueuedPackets();
		avcodec_flush_buffers(video);
		demuxEnded = videoDraining = videoEnded = haveAhead = false;
		lastNumber = -1;
		if (!restart())
			return false;
	}
	curFrame = (int)frame - 1;
	return frame == 0 || havePicture;
}

// --- VideoDecoder ---

VideoDecoder::VideoDecoder(const char *demuxer, const char *kind) : _state(new State(demuxer, kind)) {}

VideoDecoder::~VideoDecoder() = default;

const char *VideoDecoder::kind() const {
	return _state->kindName;
}

bool VideoDecoder::loadStream(Common::SeekableReadStream *stream) {
	close();
	if (!_state->open(stream, *this)) {
		close();
		return false;
	}
	return true;
}

void VideoDecoder::close() {
	const Audio::Mixer::SoundType type = _state->soundType;
	_state->reset();
	_state->soundType = type;
}

bool VideoDecoder::isVideoLoaded() const {
	return _state->video != nullptr && _state->frameCount > 0;
}

bool VideoDecoder::setOutputPixelFormat(const Graphics::PixelFormat &format) {
	const AVPixelFormat av = ffmpegPixelFormat(format);
	if (av == AV_PIX_FMT_NONE || (av == AV_PIX_FMT_PAL8 && isVideoLoaded() && !_state->paletted))
		return false;
	_state->outFormat = format;
	_state->outAVFormat = av;
	return true;
}

Graphics::PixelFormat VideoDecoder::getPixelFormat() const {
	return _state->outFormat;
}

const byte *VideoDecoder::getPalette() {
	_state->paletteDirty = false;
	return _state->palette;
}

bool VideoDecoder::hasDirtyPalette() const {
	return _state->paletteDirty;
}

void VideoDecoder::setSoundType(Audio::Mixer::SoundType type) {
	_state->soundType = type;
}

void VideoDecoder::start() {
	State &s = *_state;
	if (!isVideoLoaded() || s.playing)
		return;
	s.playing = true;
	s.paused = false;
	s.pausedMillis = 0;
	s.startMillis = g_system ? g_system->getMillis() : 0;
	s.baseMillis = msecsOfFrame(s.curFrame + 1, s.frameRate);
	s.pumpAudio();
	s.playAudio();
}

void VideoDecoder::stop() {
	State &s = *_state;
	if (!s.playing)
		return;
	s.baseMillis = s.clockMillis();
	s.playing = false;
	s.paused = false;
	s.stopAudio();
}

bool VideoDecoder::rewind() {
	State &s = *_state;
	if (!isVideoLoaded())
		return false;
	const bool wasPlaying = s.playing;
	stop();
	if (!s.seekTo(0))
		return false;
	s.baseMillis = 0;
	if (wasPlaying)
		start();
	return true;
}

void VideoDecoder::pauseVideo(bool pause) {
	State &s = *_state;
	if (!s.playing || s.paused == pause)
		return;
	const uint32 now = g_system ? g_system->getMillis() : 0;
	if (pause)
		s.pauseStartMillis = now;
	else
		s.pausedMillis += now - s.pauseStartMillis;
	s.paused = pause;
	if (Audio::Mixer *m = s.mixer())
		m->pauseHandle(s.audioHandle, pause);
}

bool VideoDecoder::isPaused() const {
	return _state->paused;
}

bool VideoDecoder::isPlaying() const {
	return _state->playing;
}

uint32 VideoDecoder::getTimeToNextFrame() const {
	const State &s = *_state;
	const uint32 due = msecsOfFrame(s.curFrame + 1, s.frameRate);
	const uint32 now = s.time();
	return due > now ? due - now : 0;
}

bool VideoDecoder::needsUpdate() const {
	State &s = *_state;
	if (!isVideoLoaded() || !s.playing || s.paused)
		return false;
	s.pumpAudio();
	return s.curFrame + 1 < (int)s.frameCount && !s.videoEnded && getTimeToNextFrame() == 0;
}

bool VideoDecoder::endOfVideo() const {
	State &s = *_state;
	if (!isVideoLoaded())
		return true;
	s.pumpAudio();
	const bool lastFrame = s.curFrame + 1 >= (int)s.frameCount || s.videoEnded;
	if (!lastFrame)
		return false;
	if (s.audioPlaying()) {
		// Everything is read: the sound ends when its queue has played.
		while (s.demuxOne()) {
		}
		return false;
	}
	return true;
}

const Graphics::Surface *VideoDecoder::decodeNextFrame() {
	State &s = *_state;
	if (!isVideoLoaded())
		return nullptr;
	s.pumpAudio();
	const int target = s.curFrame + 1;
	if (target >= (int)s.frameCount)
		return nullptr;
	if (!s.haveAhead && !s.videoEnded) {
		const State::Got got = s.nextPicture(s.ahead, s.aheadNumber);
		if (got == State::Got::kDamaged)
			return nullptr;
		if (got == State::Got::kEnd)
			s.videoEnded = true;
		else
			s.haveAhead = true;
	}
	// A frame without a picture of its own (an empty chunk, or pictures
	// that ran out before the stated frame count) repeats the last picture.
	const bool repeat = s.havePicture && (!s.haveAhead || s.aheadNumber > target);
	if (!repeat) {
		if (!s.haveAhead)
			return nullptr;
		std::swap(s.picture, s.ahead);
		av_frame_unref(s.ahead);
		s.haveAhead = false;
		s.havePicture = true;
	}
	const Graphics::Surface *frame = s.output(s.picture);
	if (frame)
		s.curFrame = target;
	return frame;
}

int VideoDecoder::getCurFrame() const {
	return _state->curFrame;
}

uint32 VideoDecoder::getFrameCount() const {
	return _state->frameCount;
}

uint16 VideoDecoder::getWidth() const {
	return _state->width;
}

uint16 VideoDecoder::getHeight() const {
	return _state->height;
}

Common::Rational VideoDecoder::getFrameRate() const {
	return _state->frameRate;
}

Audio::Timestamp VideoDecoder::getDuration() const {
	const State &s = *_state;
	if (!isVideoLoaded())
		return Audio::Timestamp();
	const uint64 frames = (uint64)s.frameCount * (uint)s.frameRate.getDenominator();
	const uint rate = (uint)s.frameRate.getNumerator();
	return Audio::Timestamp((uint)(frames / rate), (uint)(frames % rate), rate);
}

uint32 VideoDecoder::getTime() const {
	return _state->time();
}

bool VideoDecoder::seekToFrame(uint frame) {
	State &s = *_state;
	if (!isVideoLoaded() || frame >= s.frameCount)
		return false;
	const bool wasPlaying = s.playing;
	const bool wasPaused = s.paused;
	stop();
	const bool ok = s.seekTo(frame);
	s.baseMillis = msecsOfFrame(frame, s.frameRate);
	if (wasPlaying) {
		start();
		pauseVideo(wasPaused);
	}
	return ok;
}

bool VideoDecoder::seek(const Audio::Timestamp &time) {
	const Common::Rational rate = _state->frameRate;
	if (!isVideoLoaded() || time.msecs() < 0)
		return false;
	// The frame due at `time`: floor(ms × num / (1000 × den)).
	const int64 frame = (int64)time.msecs() * rate.getNumerator() / (1000 * (int64)rate.getDenominator());
	return frame <= 0xFFFFFFFF && seekToFrame((uint)frame);
}

bool VideoDecoder::hasAudio() const {
	return _state->audioIndex >= 0;
}

} // namespace Video
