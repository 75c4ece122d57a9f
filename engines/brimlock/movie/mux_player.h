#ifndef BRIMLOCK_MOVIE_MUX_PLAYER_H
#define BRIMLOCK_MOVIE_MUX_PLAYER_H

#include "audio/mixer.h"

#include "movie/mux_decoder.h"

#include <functional>

namespace Audio {
class QueuingAudioStream;
} // namespace Audio

namespace Brimlock {

class BrimlockEngine;

/** Frame i of a movie is due at i x length x 1000 / factor ms: (4 x audio rate, frame period), else 12 fps. */
void getMuxFrameTiming(const MuxHeader &header, uint64 &clockFactor, uint64 &frameLength);

/**
 * Plays one ".mux" movie at the top left of the screen, its frames timed by
 * the clock of its own sound (the host clock while none plays). Blocks until
 * the movie ends or the input handler asks it to stop.
 */
class MuxPlayer {
public:
	explicit MuxPlayer(BrimlockEngine *engine);
	~MuxPlayer();
	MuxPlayer(const MuxPlayer &) = delete;
	MuxPlayer &operator=(const MuxPlayer &) = delete;

	bool open(const char *filename);
	/** Opens a movie held in `stream`, which the player then owns. */
	bool open(Common::SeekableReadStream *stream);
	/** True when the movie ran to its end (or nothing was open), false when stopped by input. */
	bool play();
	void close();

	/** Polled every 10 ms while a frame waits; true stops the movie. */
	std::function<bool()> _stopRequested;

private:
	MuxDecoder _decoder;
	Audio::QueuingAudioStream *_audioStream = nullptr;
	Audio::SoundHandle _soundHandle;
	bool _isOpen = false;
	/** The audio stream belongs to the mixer once it plays. */
	bool _audioPlaying = false;
};

} // namespace Brimlock

#endif
