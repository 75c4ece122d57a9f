// Music cues: audio-CD tracks, or CMF songs with a small sequencer that
// restarts songs, walks the segments of the multi-segment cues and delays
// each start.

#include "audio/cdaudio.h"
#include "backend/system.h"
#include "common/debug.h"

#include "sound/midi.h"
#include "tovik.h"

#include <cstdlib>

namespace Tovik {

namespace {

// The CMF resource of each music cue 0-12; 0 = the cue has no song.
const int32 MUSIC_CUE_RESOURCES[13] = {0, 0, 307, 311, 312, 0, 0, 313, 302, 303, 304, 305, 306};

// Played for cue 1 only, and only by the floppy edition while the part is 900; playMusic ignores
// cue 1 otherwise.
constexpr int kIntroMusicResource = 1275;
constexpr uint64 kMusicClockHz = 1193180;

} // namespace

// Cues 2 and 7 own one consecutive resource per segment: cue 7 has four, cue 2 three on floppy and
// four otherwise, so cue 7 segment 3 gives 313 + 3 - 1 = 315. Any other cue maps to its table
// entry; false means no song.
bool TovikEngine::resolveMusicResource(int cue, int segment, int &resource) const {
	if (cue == 2 || cue == 7) {
		const int limit = cue == 7 ? 4 : (isFloppy() ? 3 : 4);
		if (segment < 1 || segment > limit)
			return false;
		resource = MUSIC_CUE_RESOURCES[cue] + segment - 1;
		return true;
	}
	if (cue < 0 || cue > 12 || MUSIC_CUE_RESOURCES[cue] == 0)
		return false;
	resource = MUSIC_CUE_RESOURCES[cue];
	return true;
}

// A repeated cue is ignored unless forced; updateMusic runs first so ticks owed under the old cue
// are spent before it changes, and a new cue restarts at segment 1.
void TovikEngine::playMusic(int cue, bool force) {
	debugC(9, kDebugMusic, "playMusic() %d", cue);
	if (cue == _gameState.musicCue && !force)
		return;
	if (_gameFlags & kGameFlagAdlib)
		updateMusic();
	if (cue != _gameState.musicCue) {
		_gameState.musicCue = (uint8)cue;
		_gameState.musicSegment = 1;
	}
	// Without AdLib the cue is audio-CD track cue + 1.
	if (!(_gameFlags & kGameFlagAdlib)) {
		if (AudioCDManager *cd = g_system->getAudioCDManager()) {
			cd->stop();
			cd->play(cue + 1, -1, 0, 0, false, Audio::Mixer::kMusicSoundType);
		}
		return;
	}
	if (!_midiPlayer)
		return;
	int resource = 0;
	if (cue == 1) {
		if (_currentPart != 900 || !isFloppy())
			return;
		resource = kIntroMusicResource;
	} else if (!resolveMusicResource(cue, _gameState.musicSegment, resource) && cue != 0) {
		return;
	}
	_midiPlayer->stopMusic();
	_musicDelayCounter = 0;
	// Floppy starts the song at once; the CD edition starts only cue 12 at once and leaves other
	// cues at counter 0, so musicTick counts up to _musicDelayTarget first. Cue 0 starts nothing
	// and only stops the song.
	if (isFloppy()) {
		if (cue != 0)
			startMusic(resource);
		_musicDelayCounter = 0xFF;
		return;
	}
	if (cue == 12) {
		startMusic(resource);
		_musicDelayCounter = 0xFF;
	}
}

// The first start after a reset switches the divisor from 65536 to 4096 and drops the remainder.
// The old song stops before its buffer is freed, since the player reads that data while playing.
void TovikEngine::startMusic(int resourceId) {
	debugC(9, kDebugMusic, "startMusic() cue %d segment %d resource %d", _gameState.musicCue,
	       _gameState.musicSegment, resourceId);
	if (_musicTickDivisor != 4096) {
		_musicTickDivisor = 4096;
		_musicTickRemainder = 0;
	}
	if (!_midiPlayer)
		return;
	_midiPlayer->stopMusic();
	free(_musicData);
	_musicData = nullptr;
	int size = 0;
	_musicData = loadData(resourceId, nullptr, &size);
	_midiPlayer->playMusic(_musicData, (uint32)size);
}

void TovikEngine::updateMusic() {
	if (!_midiPlayer)
		return;
	const uint32 now = g_system->getMillis();
	const uint32 elapsed = now - _musicTickLastMillis;
	// The timestamp moves on even while paused or suspended, so that time is never replayed as
	// ticks.
	_musicTickLastMillis = now;
	if (isPaused() || _musicSuspended)
		return;
	// Ticks of a 1193180 Hz clock over _musicTickDivisor, remainder carried on: at divisor 4096 a
	// 10 ms step gives 11931800 / 4096000 = 2 ticks and keeps 3739800.
	const uint64 divisor = (uint64)_musicTickDivisor * 1000;
	const uint64 total = _musicTickRemainder + kMusicClockHz * elapsed;
	uint64 ticks = total / divisor;
	_musicTickRemainder = (uint32)(total % divisor);
	while (ticks--)
		musicTick();
}

// Floppy songs restart as soon as they end: cue 2 draws another segment from 1-3, cue 7 steps 1,
// 2, 3, 4, 1, and the other looping cues replay their one resource.
void TovikEngine::musicTick() {
	const int cue = _gameState.musicCue;
	int resource = 0;
	const bool looping = cue >= 2 && cue <= 11;
	if (isFloppy()) {
		if (!looping || _midiPlayer->isPlaying() || !resolveMusicResource(cue, _gameState.musicSegment, resource))
			return;
		if (cue == 2) {
			int segment;
			do
				segment = (int)_rnd.getRandomNumber(2) + 1;
			while (segment == _gameState.musicSegment);
			_gameState.musicSegment = (uint8)segment;
			resource = MUSIC_CUE_RESOURCES[2] + segment - 1;
		} else if (cue == 7) {
			_gameState.musicSegment = (uint8)(_gameState.musicSegment >= 4 ? 1 : _gameState.musicSegment + 1);
			resource = MUSIC_CUE_RESOURCES[7] + _gameState.musicSegment - 1;
		}
		startMusic(resource);
		return;
	}
	// CD edition: the counter rises one per tick up to the target; there the current segment
	// starts, the counter becomes 0xFF (idle) and the target returns to 50.
	if (_musicDelayCounter != 0xFF) {
		if (_musicDelayCounter != _musicDelayTarget) {
			_musicDelayCounter++;
			return;
		}
		if (looping && resolveMusicResource(cue, _gameState.musicSegment, resource))
			startMusic(resource);
		_musicDelayCounter = 0xFF;
		_musicDelayTarget = 50;
	}
	// When a looping song ends the next segment is chosen and a delay armed: 5 ticks for cues 2, 7
	// and 11, 50 otherwise; cue 2 draws from 1-4 here.
	if (_musicDelayCounter == 0xFF) {
		if (!looping || !resolveMusicResource(cue, _gameState.musicSegment, resource) || _midiPlayer->isPlaying())
			return;
		if (cue == 7) {
			_gameState.musicSegment = (uint8)(_gameState.musicSegment >= 4 ? 1 : _gameState.musicSegment + 1);
			_musicDelayTarget = 5;
		} else if (cue == 11) {
			_musicDelayTarget = 5;
		} else if (cue == 2) {
			int segment;
			do
				segment = (int)_rnd.getRandomNumber(3) + 1;
			while (segment == _gameState.musicSegment);
			_gameState.musicSegment = (uint8)segment;
			_musicDelayTarget = 5;
		} else {
			_musicDelayTarget = 50;
		}
		_musicDelayCounter = 0;
	}
}

} // namespace Tovik
