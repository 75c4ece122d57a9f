#ifndef VIDEO_VIDEO_DECODER_H
#define VIDEO_VIDEO_DECODER_H

#include "audio/mixer.h"
#include "audio/timestamp.h"
#include "common/rational.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include <memory>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Video {

/**
 * A film read through FFmpeg, frame by frame, on the calling thread.
 *
 * Frames are numbered from 0; getCurFrame() is the number of the frame the
 * last decodeNextFrame() returned (−1 before the first). A film's sound plays
 * through the mixer on a queuing stream of the sound type set before start();
 * every call that touches the decoder reads ahead so that about a second of
 * sound stays queued. Frame n is due at n / getFrameRate() seconds of
 * getTime().
 *
 * Films are game data: a damaged file is refused by loadStream() with a
 * warning, a damaged frame makes decodeNextFrame() return null and keep the
 * frame number, damaged sound is silence while the picture goes on.
 *
 * AVIDecoder and BinkDecoder choose the container; everything else is here.
 */
class VideoDecoder {
public:
	virtual ~VideoDecoder();
	VideoDecoder(const VideoDecoder &) = delete;
	VideoDecoder &operator=(const VideoDecoder &) = delete;

	/**
	 * Opens a film. The decoder owns the stream object (not the bytes a
	 * memory stream reads) and deletes it at close(), also when the load
	 * fails. False with a warning for data this decoder cannot play.
	 */
	bool loadStream(Common::SeekableReadStream *stream);
	void close();
	bool isVideoLoaded() const;

	/**
	 * The format decodeNextFrame() returns from now on. 2- and 4-byte RGB
	 * formats are taken (a format with alpha gets 255), CLUT8 only for a
	 * paletted film; false, changing nothing, for anything else. Without a
	 * call: CLUT8 for paletted films, else the screen's format when it has 2
	 * or 4 bytes, else 32-bit XRGB.
	 */
	bool setOutputPixelFormat(const Graphics::PixelFormat &format);
	Graphics::PixelFormat getPixelFormat() const;
	/** CLUT8 output: the palette (256 RGB triples) of the last frame. */
	const byte *getPalette();
	/** The palette changed since getPalette() was last called. */
	bool hasDirtyPalette() const;

	/** The mixer sound type the film's sound plays as; takes effect at start(). */
	void setSoundType(Audio::Mixer::SoundType type);

	void start();
	/** Stops the clock and the sound; the position stays. */
	void stop();
	/** Back before frame 0 (also the sound); playing goes on when it was on. */
	bool rewind();
	void pauseVideo(bool pause);
	bool isPaused() const;
	/** Between start() and stop(), paused or not. */
	bool isPlaying() const;
	/** Playing, not paused, not at the end, and the next frame is due. */
	bool needsUpdate() const;
	/** Milliseconds until the next frame is due (0 when it is). */
	uint32 getTimeToNextFrame() const;
	/** The last frame is decoded and the sound has played out. */
	bool endOfVideo() const;

	/**
	 * Decodes the next frame. The surface belongs to the decoder and stays
	 * valid until the next decode, seek or close. Null at the end or on a
	 * damaged frame (the frame number then stays).
	 */
	const Graphics::Surface *decodeNextFrame();

	int getCurFrame() const;
	uint32 getFrameCount() const;
	uint16 getWidth() const;
	uint16 getHeight() const;
	Common::Rational getFrameRate() const;
	/**
	 * The length of the film: with a rate of num/den frames per second,
	 * frameCount × den frames at rate num, so that whole seconds plus frames
	 * divided by the rate factor is exactly the frame count × den.
	 */
	Audio::Timestamp getDuration() const;
	/**
	 * Playing time in ms: the sound's elapsed time while it plays, else the
	 * host clock since start() less the pauses.
	 */
	uint32 getTime() const;

	/**
	 * Positions the film so that the next decode is frame n: a seek to the
	 * key frame before n and decoding forward. Afterwards getCurFrame() is
	 * n − 1. False (the position then is undefined but valid) for a frame
	 * past the end or a film that cannot seek.
	 */
	bool seekToFrame(uint frame);
	/** seekToFrame() of the frame due at `time`. */
	bool seek(const Audio::Timestamp &time);

	/** The film has a sound track (whether or not it can be decoded). */
	bool hasAudio() const;

protected:
	/** `demuxer`: FFmpeg's name of the container; `kind`: the name warnings use. */
	VideoDecoder(const char *demuxer, const char *kind);

	/**
	 * The container's own check before FFmpeg reads it: truncation, tables
	 * or chunks past the end, lying sizes. False with a warning.
	 */
	virtual bool checkContainer(Common::SeekableReadStream &stream) const = 0;

	/** The name warnings use ("AVI", "Bink"). */
	const char *kind() const;

private:
	struct State;
	std::unique_ptr<State> _state;
};

} // namespace Video

#endif
