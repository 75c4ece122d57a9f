// Bink films: load, every frame, a seek, the sound read ahead.

#include "video/bink_decoder.h"

#include "video_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VideoFuzz::exercise<Video::BinkDecoder>(data, size);
	return 0;
}
