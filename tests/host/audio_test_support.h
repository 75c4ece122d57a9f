#ifndef TESTS_HOST_AUDIO_TEST_SUPPORT_H
#define TESTS_HOST_AUDIO_TEST_SUPPORT_H

// Small pieces shared by the audio tests: streams built from sample vectors
// and a stream that reports its own deletion.

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace AudioTest {

/** A seekable stream over `samples` (interleaved when stereo), owning a copy. */
inline Audio::SeekableAudioStream *makeSampleStream(const std::vector<int16> &samples, int rate, bool stereo = false) {
	byte *data = (byte *)calloc(samples.size() * 2 + 1, 1);
	for (size_t i = 0; i < samples.size(); i++)
		WRITE_LE_UINT16(data + 2 * i, (uint16)samples[i]);
	byte flags = Audio::FLAG_16BITS | Audio::FLAG_LITTLE_ENDIAN | (stereo ? Audio::FLAG_STEREO : 0);
	return Audio::makeRawStream(data, (uint32)(samples.size() * 2), rate, flags, Common::DisposeAfterUse::YES);
}

/** `frames` frames of one constant value. */
inline Audio::SeekableAudioStream *makeConstantStream(int16 value, uint frames, int rate, bool stereo = false) {
	return makeSampleStream(std::vector<int16>(frames * (stereo ? 2 : 1), value), rate, stereo);
}

/** Reads a stream to its end (at most `limit` samples). */
inline std::vector<int16> readAll(Audio::AudioStream &stream, size_t limit = 1 << 24) {
	std::vector<int16> out;
	int16 buffer[1000];
	while (!stream.endOfData() && out.size() < limit) {
		const int got = stream.readBuffer(buffer, 1000);
		if (got <= 0)
			break;
		out.insert(out.end(), buffer, buffer + got);
	}
	return out;
}

/** Forwards to another stream and counts its own deletion. */
class TrackedStream : public Audio::AudioStream {
public:
	TrackedStream(Audio::AudioStream *inner, std::atomic<int> &deletions) : _inner(inner), _deletions(deletions) {}
	~TrackedStream() override {
		delete _inner;
		_deletions++;
	}
	int readBuffer(int16 *buffer, const int numSamples) override { return _inner->readBuffer(buffer, numSamples); }
	bool isStereo() const override { return _inner->isStereo(); }
	int getRate() const override { return _inner->getRate(); }
	bool endOfData() const override { return _inner->endOfData(); }
	bool endOfStream() const override { return _inner->endOfStream(); }

private:
	Audio::AudioStream *_inner;
	std::atomic<int> &_deletions;
};

} // namespace AudioTest

#endif
