// Fuzzes the .mux decoder without any waiting: every frame of the movie is
// read in order, its chunks handled and its runs decoded into the frame.

#include "movie/mux_decoder.h"

#include "brimlock_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size > (1u << 22))
		return 0;
	Brimlock::MuxDecoder decoder;
	// Frame table entries may share their chunks, so only each chunk's own
	// samples are bounded by the input.
	decoder._onAudio = [&](byte *samples, uint32 length) {
		BrimlockFuzz::check(length <= size);
		free(samples);
	};
	decoder._onShowFrame = [&](const byte *frame) {
		const Brimlock::MuxHeader &h = decoder.getHeader();
		uint32 sum = 0;
		for (uint32 i = 0; i < (uint32)h.width * h.height; i++)
			sum += frame[i];
		BrimlockFuzz::check(sum <= 255u * h.width * h.height);
	};
	if (!decoder.open(BrimlockFuzz::copyStream(data, size)))
		return 0;
	for (uint32 i = 0; i < decoder.getFrameCount() && i < 256; i++)
		if (!decoder.readFrame(i))
			break;
	return 0;
}
