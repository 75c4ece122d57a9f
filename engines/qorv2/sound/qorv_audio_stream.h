#ifndef QORV2_SOUND_QORV_AUDIO_STREAM_H
#define QORV2_SOUND_QORV_AUDIO_STREAM_H

// The stream that carries one of the game's PCM sound resources to the mixer.

#include "audio/audiostream.h"
#include "common/array.h"
#include "common/types.h"

namespace Qorv2 {

/**
 * Unsigned 8-bit mono samples, played from `_pos` on, with their own copy of
 * the data. Seeking may go anywhere from sample 0 to the end, whatever the
 * first position was.
 */
class QorvAudioStream : public Audio::SeekableAudioStream {
public:
	QorvAudioStream(const Common::Array<byte> &data, int rate, int64 pos)
	    : _data(data), _pos(pos < 0 ? 0 : pos), _rate(rate) {}
	~QorvAudioStream() override;

	/** Signed 16-bit samples, (byte - 128) x 256, until the data runs out. */
	int readBuffer(int16 *buffer, const int count) override;
	bool isStereo() const override { return false; }
	/** The sample rate; 8000 for a rate of 0 or below. */
	int getRate() const override { return _rate > 0 ? _rate : 8000; }
	bool endOfData() const override { return _pos >= (int64)_data.size(); }
	/** Fails for a position before sample 0 or past the end; the end itself is allowed. */
	bool seek(const Audio::Timestamp &where) override;
	/** All the samples, counted from sample 0. */
	Audio::Timestamp getLength() const override;

	int64 position() const { return _pos; }

private:
	Common::Array<byte> _data;
	int64 _pos;
	int _rate;
};

} // namespace Qorv2

#endif
