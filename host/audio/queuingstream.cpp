/*
 * Merges a queue of audio streams into one stream of fixed rate and channel count, played one
 * after another. The main thread adds streams or raw buffers, and the mixer thread pulls samples
 * through readBuffer, which frees each stream once it reports end of stream. Both threads go
 * through one mutex over the deque. After finish() no more streams are accepted, and endOfStream
 * becomes true once the queue drains; endOfData is true whenever the queue is empty at that
 * moment.
 */
#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "common/textconsole.h"

#include <deque>
#include <mutex>

namespace Audio {

namespace {

/**
 * The queue behind makeQueuingAudioStream. One mutex guards the list: the
 * mixer thread holds it while it reads (and frees what has played), the main
 * thread while it appends.
 */
class QueuingAudioStreamImpl : public QueuingAudioStream {
public:
	QueuingAudioStreamImpl(int rate, bool stereo) : _rate(rate), _stereo(stereo) {}

	// Deletes the unplayed streams whose dispose flag is YES; no lock is taken here.
	~QueuingAudioStreamImpl() override {
		for (Entry &entry : _queue)
			release(entry);
	}

	int readBuffer(int16 *buffer, const int numSamples) override {
		std::lock_guard<std::mutex> lock(_mutex);
		int total = 0;
		// Fills the request from successive streams; e.g. a request for 1000 samples with 600 left
		// in the first stream takes those 600, drops that stream and then takes 400 from the next.
		while (total < numSamples && !_queue.empty()) {
			Entry &front = _queue.front();
			const int got = front.stream->readBuffer(buffer + total, numSamples - total);
			total += got;
			// A stream is dropped only at end of stream, not at end of data, so a stream that is
			// waiting for more input keeps its place at the front.
			if (front.stream->endOfStream()) {
				release(front);
				_queue.pop_front();
			} else if (got == 0) {
				break; // The stream at the front has nothing for now.
			}
		}
		return total;
	}

	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }

	bool endOfData() const override {
		std::lock_guard<std::mutex> lock(_mutex);
		return _queue.empty();
	}

	bool endOfStream() const override {
		std::lock_guard<std::mutex> lock(_mutex);
		return _finished && _queue.empty();
	}

	void queueAudioStream(AudioStream *stream, Common::DisposeAfterUse::Flag dispose) override {
		if (!stream)
			return;
		Entry entry{stream, dispose};
		// The queue reports a single rate and channel count, so a stream that differs is released
		// here, before the lock, and not queued.
		if (stream->getRate() != _rate || stream->isStereo() != _stereo) {
			warning("QueuingAudioStream: a %d Hz %s stream cannot join a %d Hz %s queue; dropped", stream->getRate(),
			        stream->isStereo() ? "stereo" : "mono", _rate, _stereo ? "stereo" : "mono");
			release(entry);
			return;
		}
		std::lock_guard<std::mutex> lock(_mutex);
		if (_finished) {
			warning("QueuingAudioStream: a stream queued after finish() is dropped");
			release(entry);
			return;
		}
		_queue.push_back(entry);
	}

	void queueBuffer(byte *data, uint32 size, Common::DisposeAfterUse::Flag dispose, byte flags) override {
		// The raw stream is built at the queue's rate, and a stereo queue adds the stereo flag;
		// the raw stream is queued with dispose YES, while `dispose` governs the data buffer.
		if (_stereo)
			flags |= FLAG_STEREO;
		queueAudioStream(makeRawStream(data, size, _rate, flags, dispose), Common::DisposeAfterUse::YES);
	}

	void finish() override {
		std::lock_guard<std::mutex> lock(_mutex);
		_finished = true;
	}

	uint32 numQueuedStreams() const override {
		std::lock_guard<std::mutex> lock(_mutex);
		return (uint32)_queue.size();
	}

private:
	struct Entry {
		AudioStream *stream;
		Common::DisposeAfterUse::Flag dispose;
	};

	static void release(Entry &entry) {
		if (entry.dispose == Common::DisposeAfterUse::YES)
			delete entry.stream;
		entry.stream = nullptr;
	}

	const int _rate;
	const bool _stereo;
	mutable std::mutex _mutex;
	std::deque<Entry> _queue;
	bool _finished = false;
};

} // namespace

// Returns null for a rate of zero or below.
QueuingAudioStream *makeQueuingAudioStream(int rate, bool stereo) {
	if (rate <= 0) {
		warning("makeQueuingAudioStream: sample rate %d is not usable", rate);
		return nullptr;
	}
	return new QueuingAudioStreamImpl(rate, stereo);
}

} // namespace Audio
