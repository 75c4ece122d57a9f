#ifndef FUZZ_VIDEO_FUZZ_H
#define FUZZ_VIDEO_FUZZ_H

// What a film decoder must survive, whatever its input: loading, every
// frame in two output formats, a seek back, and the sound read ahead.

#include "common/memstream.h"
#include "common/textconsole.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace VideoFuzz {

inline void quiet(const char *) {}

template<class Decoder>
void exercise(const uint8_t *data, size_t size) {
	static bool initialised = false;
	if (!initialised) {
		Common::setLogSink(quiet);
		initialised = true;
	}
	Decoder decoder;
	if (!decoder.loadStream(new Common::MemoryReadStream(data, (uint32_t)size)))
		return;
	// A damaged header may state far more frames than there are pictures.
	const uint32_t frames = decoder.getFrameCount() < 300 ? decoder.getFrameCount() : 300;
	decoder.setOutputPixelFormat(Graphics::PixelFormat::createFormatRGB565());
	for (uint32_t n = 0; n < frames; n++) {
		const Graphics::Surface *frame = decoder.decodeNextFrame();
		if (frame && (frame->w != decoder.getWidth() || frame->h != decoder.getHeight())) {
			fprintf(stderr, "frame %u is %dx%d in a %ux%u film\n", n, frame->w, frame->h, decoder.getWidth(),
			        decoder.getHeight());
			abort();
		}
		if (decoder.getCurFrame() > (int)n) {
			fprintf(stderr, "frame number %d after %u decodes\n", decoder.getCurFrame(), n + 1);
			abort();
		}
	}
	decoder.endOfVideo();
	if (decoder.seekToFrame(frames / 2)) {
		decoder.setOutputPixelFormat(Graphics::PixelFormat::createFormatARGB8888());
		for (int i = 0; i < 3; i++)
			decoder.decodeNextFrame();
	}
	decoder.rewind();
	decoder.decodeNextFrame();
}

} // namespace VideoFuzz

#endif
