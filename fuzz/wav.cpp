// WAV files: whatever the bytes, the decoder either refuses them or yields a
// stream that reads to an end it announced, in whole frames, and can seek.

#include "audio/audiostream.h"
#include "audio/decoders/wave.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "audio_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool initialised = false;
	if (!initialised) {
		Common::setLogSink(AudioFuzz::quiet);
		initialised = true;
	}
	auto *input = new Common::MemoryReadStream(data, (uint32)size, Common::DisposeAfterUse::NO);
	AudioFuzz::exercise(Audio::makeSeekableWAVStream(input, Common::DisposeAfterUse::YES));
	return 0;
}
