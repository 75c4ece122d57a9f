// AVI films: load, every frame, a seek, the sound read ahead.

#include "video/avi_decoder.h"

#include "video_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VideoFuzz::exercise<Video::AVIDecoder>(data, size);
	return 0;
}
