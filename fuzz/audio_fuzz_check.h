#ifndef FUZZ_AUDIO_FUZZ_CHECK_H
#define FUZZ_AUDIO_FUZZ_CHECK_H

// What every decoded audio stream must honour, whatever its input was.

#include "audio/audiostream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace AudioFuzz {

inline void quiet(const char *) {}

[[noreturn]] inline void fail(const char *what, long long a, long long b) {
	fprintf(stderr, "audio stream broken: %s (%lld, %lld)\n", what, a, b);
	abort();
}

/** Reads `stream` to its end (bounded), checks the counts, seeks to the middle and reads again. */
inline void exercise(Audio::SeekableAudioStream *decoded) {
	std::unique_ptr<Audio::SeekableAudioStream> stream(decoded);
	if (!stream)
		return;
	// Enough for any seed; a damaged header may announce far more.
	const long long kMaxSamples = 1 << 21;
	const int channels = stream->isStereo() ? 2 : 1;
	if (stream->getRate() <= 0)
		fail("rate", stream->getRate(), 0);
	const long long lengthFrames = stream->getLength().totalNumberOfFrames();
	if (lengthFrames < 0)
		fail("negative length", lengthFrames, 0);

	static int16 buffer[4096];
	long long total = 0;
	while (!stream->endOfData() && total < kMaxSamples) {
		const int asked = 4096;
		const int got = stream->readBuffer(buffer, asked);
		if (got < 0 || got > asked || got % channels != 0)
			fail("sample count", got, asked);
		if (got == 0)
			break;
		total += got;
	}
	if (total < kMaxSamples && total / channels > lengthFrames)
		fail("read past the announced length", total / channels, lengthFrames);

	stream->seek(Audio::Timestamp(0, (uint)(lengthFrames / 2), (uint)stream->getRate()));
	const int got = stream->readBuffer(buffer, 1000);
	if (got < 0 || got > 1000)
		fail("sample count after seek", got, 1000);
}

} // namespace AudioFuzz

#endif
