#ifndef WENDLE_MEDIA_MOVIE_DECODER_H
#define WENDLE_MEDIA_MOVIE_DECODER_H

#include "audio/mixer.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include <functional>
#include <memory>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Olm {

/**
 * The part of a film decoder the engine uses. The game's films are AVI files
 * played by the host's decoder; tests hand the engine scripted stand-ins.
 */
class MovieDecoder {
public:
	virtual ~MovieDecoder() = default;
	/** Takes the stream (also on failure). */
	virtual bool loadStream(Common::SeekableReadStream *stream) = 0;
	virtual void setSoundType(Audio::Mixer::SoundType type) = 0;
	virtual bool setOutputPixelFormat(const Graphics::PixelFormat &format) = 0;
	virtual void start() = 0;
	virtual void stop() = 0;
	virtual bool rewind() = 0;
	virtual void pauseVideo(bool pause) = 0;
	virtual bool needsUpdate() const = 0;
	virtual bool endOfVideo() const = 0;
	virtual const Graphics::Surface *decodeNextFrame() = 0;
	virtual int getCurFrame() const = 0;
	/** The playing time in milliseconds. */
	virtual uint32 getTime() const = 0;
	virtual bool isPaused() const = 0;
};

using MovieDecoderFactory = std::function<std::unique_ptr<MovieDecoder>()>;

/** The host's AVI decoder behind the interface above. */
std::unique_ptr<MovieDecoder> createAviMovieDecoder();

} // namespace Olm

#endif
