/*
 * Puts the host's AVI decoder behind the MovieDecoder interface so the engine can be handed other
 * decoders through a factory. Each override forwards unchanged to the single Video::AVIDecoder
 * member. createAviMovieDecoder returns a new, unloaded instance on every call.
 */
#include "media/movie_decoder.h"

#include "video/avi_decoder.h"

namespace Olm {

namespace {

class AviMovieDecoder : public MovieDecoder {
public:
	bool loadStream(Common::SeekableReadStream *stream) override { return _avi.loadStream(stream); }
	void setSoundType(Audio::Mixer::SoundType type) override { _avi.setSoundType(type); }
	bool setOutputPixelFormat(const Graphics::PixelFormat &format) override {
		return _avi.setOutputPixelFormat(format);
	}
	void start() override { _avi.start(); }
	void stop() override { _avi.stop(); }
	bool rewind() override { return _avi.rewind(); }
	void pauseVideo(bool pause) override { _avi.pauseVideo(pause); }
	bool needsUpdate() const override { return _avi.needsUpdate(); }
	bool endOfVideo() const override { return _avi.endOfVideo(); }
	const Graphics::Surface *decodeNextFrame() override { return _avi.decodeNextFrame(); }
	int getCurFrame() const override { return _avi.getCurFrame(); }
	uint32 getTime() const override { return _avi.getTime(); }
	bool isPaused() const override { return _avi.isPaused(); }

private:
	Video::AVIDecoder _avi;
};

} // namespace

// This function matches the MovieDecoderFactory signature, so it can be stored as the engine's
// default factory.
std::unique_ptr<MovieDecoder> createAviMovieDecoder() {
	return std::make_unique<AviMovieDecoder>();
}

} // namespace Olm
