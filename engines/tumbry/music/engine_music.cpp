// The engine's side of the music: creating the driver, pacing frames on its
// 10 ms time counter, timed key bits, and two music channels with playlists,
// markers and volume, rate and pitch ramps.

#include "backend/system.h"
#include "common/file.h"

#include "music/midiplyr.h"
#include "tumbry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Tumbry {

// The engine owns the driver. Replacing it ends and deletes the old one; passing the same pointer
// again keeps it.
void TumbryEngine::setMusicDriver(MidiPlyrDriver *driver) {
	if (_musicDriver && _musicDriver != driver) {
		_musicDriver->musicEnd();
		delete _musicDriver;
	}
	_musicDriver = driver;
}

bool TumbryEngine::midiPlyrStart() {
	Common::File *file = pathFOpen(Common::Path("MIDIFILE.DAT"), true);
	if (!file)
		return false;
	byte head[2];
	// MIDIFILE.DAT must start with C followed by M or m. A lowercase m passes flag 1 to
	// musicStart.
	const bool valid = file->read(head, 2) == 2 && head[0] == 'C' && (head[1] == 'M' || head[1] == 'm');
	delete file;
	if (!valid)
		return false;
	const uint16 flags = head[1] == 'm' ? 1 : 0;
	// Any running driver is stopped first, so after a failed start no driver remains.
	midiPlyrStop();
	MidiPlyrDriver *driver =
	    new MidiPlyrDriver(_engineVersion == 3 ? MidiPlyrDriver::kDriverVersion1 : MidiPlyrDriver::kDriverVersion0);
	if (!driver->musicStart(flags)) {
		delete driver;
		return false;
	}
	_musicDriver = driver;
	_musicTickNow = _musicTickRead = 0;
	_musicDriver->setTimeCounter(0);
	return true;
}

void TumbryEngine::midiPlyrStop() {
	if (!_musicDriver)
		return;
	_musicDriver->musicEnd();
	delete _musicDriver;
	_musicDriver = nullptr;
}

void TumbryEngine::midiShutdown() {
	// Generation 2 in low-res mode with an animation file shuts that file down first. Script
	// variables and near memory are then dropped and every offset into them is zeroed.
	if (_hasAnimationFile && _engineVersion == 2 && !_hiResMode)
		animFileShutdown();
	_scriptVariables.clear();
	_nearMemory.clear();
	_nearBaseOffset = _nearMusicOffset = _nearPcCellsOffset = _nearValuesOffset = 0;
	_nearHandlesOffset = _nearActorsOffset = _nearKeyBitsOffset = 0;
}

// The event queue starts at time 0 and the track queue at 1. A nextIndex of 999 means nothing is
// scheduled. The host tick base is taken here, so midiTick without a driver counts from zero.
void TumbryEngine::midiResetQueues() {
	memset(&_midiEventQueue, 0, sizeof(_midiEventQueue));
	memset(&_midiTrackQueue, 0, sizeof(_midiTrackQueue));
	_musicTickRead = _musicTickNow = 0;
	_midiFrameCounter = 1;
	_midiEventQueue.now = 0;
	_midiTrackQueue.now = 1;
	_midiEventQueue.nextIndex = _midiTrackQueue.nextIndex = 999;
	_hostTickBase = _system ? _system->getMillis() : 0;
}

void TumbryEngine::midiInitInstance() {
	if (_engineVersion != 3) {
		midiResetQueues();
		return;
	}
	// Generation 3 keeps the queued entries and only clears the next pointers, so nothing fires
	// until midiFindNext runs again. A time scale of 1024 means normal speed.
	_midiEventQueue.nextIndex = _midiTrackQueue.nextIndex = 999;
	_midiEventQueue.nextTime = _midiTrackQueue.nextTime = 0;
	_timeScale = 1024;
	if (_musicDriver) {
		_musicDriver->setIncreaseVocCounter(0);
		_musicDriver->setVocCounter(0);
		_musicDriver->setTimeCounter(0);
	}
}

void TumbryEngine::midiInitInstanceAt() {
	midiResetQueues();
	if (_musicDriver)
		_musicDriver->setTimeCounter(0);
}

// Volume starts at 100 in 8.8 fixed point (25600), rate at 2000 and pitch at 5000. Only
// generations before 3 set the targets, but remaining stays 0, so no ramp runs until
// midiSetChannelParam.
void TumbryEngine::midiInitChannels() {
	for (MusicChannel &channel : _musicChannels) {
		memset(&channel, 0, sizeof(channel));
		channel.volumeCurrent = channel.volumeBase = 100 * 256;
		channel.rateCurrent = channel.rateBase = 2000;
		channel.pitchCurrent = channel.pitchBase = 5000;
		if (_engineVersion != 3) {
			channel.volumeTarget = 100 * 256;
			channel.rateTarget = 2000;
			channel.pitchTarget = 5000;
		}
	}
}

void TumbryEngine::midiSyncAndScan() {
	// Rewinds the driver to the engine's last tick and picks the next due entry in both queues.
	_musicTickRead = _musicTickNow;
	if (_musicDriver)
		_musicDriver->setTimeCounter((uint32)_musicTickNow);
	midiFindNext(_midiEventQueue);
	midiFindNext(_midiTrackQueue);
}

// Stops every song. Without scene songs, it restarts the head of each non-empty playlist.
// Otherwise it reloads up to 16 scene entries, skipping 0xFFFF.
void TumbryEngine::midiRestartChannels() {
	_musicChannels[0].songSize = _musicChannels[1].songSize = 0;
	if (_musicDriver)
		_musicDriver->musicStopAll(1);
	if (!_sceneSongsActive) {
		for (uint16 c = 0; c < 2; c++) {
			if (_musicChannels[c].entryCount != 0 && _musicDriver)
				midiStartChannelSong(c);
		}
		return;
	}
	for (uint16 i = 0; i < _sceneSongEntryCount && i < 16; i++) {
		if (_sceneSongEntries[i] != 0xFFFF)
			sceneEntryLoad((uint16)_sceneSongEntries[i], i);
	}
}

// Blocks until at least one 10 ms tick has passed, pumping events while it waits. It returns the
// ticks elapsed, at least 1, or 0 on quit, and fires any due entries in the event queue.
uint16 TumbryEngine::midiTick() {
	if (!_musicDriver) {
		// No music device: the same 10 ms ticks, counted on the host clock.
		if (!_system)
			return 1;
		const int32 last = _musicTickNow;
		int32 now;
		for (;;) {
			// Counts from _hostTickBase; for example, 1234 ms after it gives tick 123.
			now = (int32)((_system->getMillis() - _hostTickBase) / 10);
			if (now != last)
				break;
			processEvents();
			if (shouldQuit())
				return 0;
			_system->delayMillis(1);
			if (shouldQuit())
				return 0;
		}
		int16 e = (int16)(now - last);
		if (e <= 0)
			e = 1;
		_musicTickRead = now;
		_musicTickNow = now;
		_midiEventQueue.now = now;
		midiFireDue(_midiEventQueue, _musicTickNow);
		return (uint16)e;
	}

	const int32 last = _musicTickNow;
	// Generation 3 absorbs wave lag gradually by moving both driver counters. The step is 2 while
	// the absolute lag is above 5 and 1 after that; for example, a lag of 8 goes 6, 4, 3, 2, 1, 0.
	if (_engineVersion == 3 && _waveLag != 0) {
		const int16 lag = (int16)_waveLag;
		int16 step = std::abs(lag) <= 5 ? 1 : 2;
		if (lag < 0)
			step = (int16)-step;
		_waveLag = (uint16)(lag - step);
		_musicDriver->setVocCounter(_musicDriver->getVocCounter() + step);
		_musicDriver->setTimeCounter(_musicDriver->getTimeCounter() + step);
	}
	uint32 r;
	for (;;) {
		r = _musicDriver->getTimeCounter();
		_musicTickRead = (int32)r;
		// Generation 3 waits for the counter to move forward, while the others accept any change.
		if (_engineVersion == 3 ? r > (uint32)last : r != (uint32)last)
			break;
		processEvents();
		if (shouldQuit())
			return 0;
		if (_system)
			_system->delayMillis(1);
		// A quit seen after the delay only leaves the loop, and the elapsed ticks are still
		// returned.
		if (shouldQuit())
			break;
	}
	int16 e = (int16)(r - (uint32)last);
	if (e <= 0)
		e = 1;
	_musicTickNow = (int32)r;
	_midiEventQueue.now = (int32)r;
	// The elapsed ticks are scaled by _timeScale/1024. For example, scale 512 with 4 ticks gives
	// 2: the counter is set back by 2, 2 ticks are reported, and the next wait is longer. A result
	// of 0 is raised to 1.
	if (_timeScale != 1024) {
		int16 s = (int16)((int32)e * _timeScale / 1024);
		if (s == 0)
			s = 1;
		if (s != e) {
			const int32 t = (int32)r + s - e;
			_musicTickRead = t;
			_musicDriver->setTimeCounter((uint32)t);
			_musicTickNow = t;
			_midiEventQueue.now = t;
			e = s;
		}
	}
	midiFireDue(_midiEventQueue, _musicTickNow);
	return (uint16)e;
}

void TumbryEngine::midiFireDue(MidiQueue &queue, int32 now) {
	// Fires at most 32 entries per call, earliest first. Each fired entry is removed by moving the
	// last entry into its slot, and then the next entry is found again. A bad index or a zero
	// count empties the queue.
	for (uint guard = 0; guard < 32 && queue.nextIndex != 999 && now >= queue.nextTime; guard++) {
		const uint16 index = queue.nextIndex;
		if (index >= 32 || queue.count == 0) {
			queue.count = 0;
			queue.nextIndex = 999;
			queue.nextTime = 0;
			return;
		}
		keyBitSet(queue.entries[index].key);
		queue.count--;
		queue.entries[index] = queue.entries[queue.count];
		if (queue.count == 0) {
			queue.nextIndex = 999;
			queue.nextTime = 0;
			return;
		}
		midiFindNext(queue);
	}
}

void TumbryEngine::midiSetTimeScale(int16 factor) {
	if (factor == 0) {
		_timeScale = 1024;
		return;
	}
	// Multiplies the current scale by factor/1024. For example, 1024 with factor 2048 gives 2048.
	// The result is clamped to 100 to 10000, and a factor of 0 resets to 1024.
	_timeScale = std::clamp<int32>((_timeScale * factor) >> 10, 100, 10000);
}

void TumbryEngine::midiFindNext(MidiQueue &queue) {
	queue.count = std::min<uint16>(queue.count, 32);
	if (queue.count == 0) {
		queue.nextIndex = 999;
		queue.nextTime = 0;
		return;
	}
	uint16 best = 0;
	// Linear scan for the smallest due time; ties go to the lowest index.
	for (uint16 i = 1; i < queue.count; i++) {
		if (queue.entries[i].dueTime < queue.entries[best].dueTime)
			best = i;
	}
	queue.nextIndex = best;
	queue.nextTime = queue.entries[best].dueTime;
}

void TumbryEngine::midiAddEvent(uint16 key, int16 delay) {
	if (_midiEventQueue.count >= 32)
		return;
	// The due time is relative to the queue's now, and a full queue drops the entry.
	_midiEventQueue.entries[_midiEventQueue.count++] = {key, _midiEventQueue.now + delay};
	midiFindNext(_midiEventQueue);
}

void TumbryEngine::midiAddTrack(uint16 key, int16 delay) {
	if (_midiTrackQueue.count >= 32)
		return;
	_midiTrackQueue.entries[_midiTrackQueue.count++] = {key, _midiTrackQueue.now + delay};
	midiFindNext(_midiTrackQueue);
}

void TumbryEngine::midiRemoveTrack(uint16 key) {
	for (MidiQueue *queue : {&_midiTrackQueue, &_midiEventQueue}) {
		queue->count = std::min<uint16>(queue->count, 32);
		for (uint16 i = 0; i < queue->count;) {
			// The slot is checked again after a swap, so an entry moved from the end is not
			// skipped.
			if (queue->entries[i].key == key)
				queue->entries[i] = queue->entries[--queue->count];
			else
				i++;
		}
	}
	midiFindNext(_midiTrackQueue);
	midiFindNext(_midiEventQueue);
}

void TumbryEngine::midiStartChannelSong(uint16 channel) {
	MusicChannel &c = _musicChannels[channel];
	const uint8 *song = spriteLoadFromFile(c.playlist[0].songNumber, channel);
	if (!song) {
		c.songSize = 0;
		return;
	}
	// Reads a little-endian rate from song bytes 2 and 3. A song shorter than 4 bytes gets rate
	// 2000.
	c.rateBase = c.songSize < 4 ? 2000 : (int16)(song[2] | (song[3] << 8));
	c.rateCurrent = c.rateBase;
	c.rateRemaining = 0;
	if (_musicDriver)
		_musicDriver->musicPlaySong(song, c.songSize, channel);
}

void TumbryEngine::midiAddTrackEntry(uint16 channel, uint16 song, uint16 doneKey, uint8 flag, uint16 markerCount,
                                     const uint16 *markerKeys) {
	// A channel above 1 falls back to 0. At most 5 entries and 10 marker keys are kept, and unused
	// keys are zeroed. Only the first entry starts at once; later ones wait for midiFinishChannel.
	if (channel > 1)
		channel = 0;
	MusicChannel &c = _musicChannels[channel];
	if (c.entryCount >= 5)
		return;
	MusicPlaylistEntry &entry = c.playlist[c.entryCount];
	entry.songNumber = song;
	entry.doneKey = doneKey;
	entry.flag = flag;
	entry.markerCount = markerCount;
	for (uint16 i = 0; i < 10; i++)
		entry.markerKeys[i] = (markerKeys && i < markerCount) ? markerKeys[i] : 0;
	c.entryCount++;
	if (c.entryCount == 1 && _musicDriver)
		midiStartChannelSong(channel);
}

void TumbryEngine::midiSetChannelParam(uint16 channel, uint8 parameter, uint16 value, uint16 duration) {
	if (channel > 1)
		return;
	MusicChannel &c = _musicChannels[channel];
	// Parameter 2 is rate (0 restores the song's base rate), 3 is pitch, and 4 is volume in whole
	// units, stored times 256. Duration is in ticks, and 0 applies the value at once.
	switch (parameter) {
	case 2:
		c.rateTarget = value == 0 ? c.rateBase : (int16)value;
		c.rateRemaining = (int16)duration;
		if (duration == 0 && _musicDriver) {
			c.rateCurrent = c.rateTarget;
			_musicDriver->musicSetRate((uint16)c.rateCurrent, (uint8)channel);
		}
		break;
	case 3:
		c.pitchTarget = (int16)value;
		c.pitchRemaining = (int16)duration;
		if (duration == 0 && _musicDriver) {
			c.pitchCurrent = c.pitchTarget;
			_musicDriver->musicSetPitch((uint16)c.pitchCurrent, (uint8)channel);
		}
		break;
	case 4:
		c.volumeTarget = (int16)(value * 256);
		c.volumeRemaining = (int16)duration;
		if (duration == 0 && _musicDriver) {
			c.volumeCurrent = c.volumeTarget;
			_musicDriver->musicSetVolume((uint16)(int16)(int8)(c.volumeCurrent >> 8), channel);
		}
		break;
	default:
		break;
	}
}

void TumbryEngine::midiStopAndAdvanceChannel(uint16 channel) {
	if (channel > 1)
		return;
	if (_musicDriver)
		_musicDriver->musicStopSong(1, channel);
	_musicChannels[channel].songSize = 0;
	midiFinishChannel(channel);
}

void TumbryEngine::midiStopAndFireKeys(uint16 channel) {
	if (channel > 1)
		return;
	MusicChannel &c = _musicChannels[channel];
	if (_musicDriver)
		_musicDriver->musicStopSong(1, channel);
	c.songSize = 0;
	// Fires the done key of every queued entry, not just the head, and then empties the playlist.
	for (uint16 i = 0; i < c.entryCount && i < 5; i++) {
		if (c.playlist[i].doneKey != 0)
			keyBitSet(c.playlist[i].doneKey);
	}
	c.entryCount = 0;
}

void TumbryEngine::midiFinishChannel(uint16 channel) {
	if (channel > 1)
		return;
	MusicChannel &c = _musicChannels[channel];
	if (c.entryCount == 0)
		return;
	if (_musicDriver)
		_musicDriver->musicStopSong(1, channel);
	c.songSize = 0;
	// Pops the head entry. It fires the head's done key, shifts the rest up one place and starts
	// the new head.
	if (c.playlist[0].doneKey != 0)
		keyBitSet(c.playlist[0].doneKey);
	for (uint16 i = 1; i < c.entryCount && i < 5; i++)
		c.playlist[i - 1] = c.playlist[i];
	c.entryCount--;
	if (c.entryCount != 0 && _musicDriver)
		midiStartChannelSong(channel);
}

void TumbryEngine::midiFireClearMarker(uint16 channel, int16 marker) {
	if (channel > 1)
		return;
	const MusicPlaylistEntry &entry = _musicChannels[channel].playlist[0];
	// Markers are numbered from 1, so marker n fires markerKeys[n-1] of the head entry. For
	// example, marker 3 on an entry with 2 markers is ignored.
	if (marker >= 1 && marker <= std::min<int16>((int16)entry.markerCount, 10))
		keyBitSet(entry.markerKeys[marker - 1]);
}

// Moves a fraction step/remaining of the way to the target. For example, current 0, target 100,
// remaining 10 and step 2 leave remaining 8 and return 200/10 = 20. A step larger than remaining
// jumps straight to the target.
int16 TumbryEngine::midiApproachTarget(int16 current, int16 target, int16 &remaining, int16 step) {
	if (remaining == 0)
		return current;
	if (step > remaining) {
		remaining = 0;
		return target;
	}
	remaining = (int16)(remaining - step);
	const int32 total = (int32)remaining + step;
	if (total == 0)
		return target;
	return (int16)(((int32)remaining * current + (int32)step * target) / total);
}

void TumbryEngine::midiPollSceneEntries() {
	if (!_musicDriver)
		return;
	for (uint16 slot = 0; slot < 6; slot++) {
		// Each scene slot's end key fires once, when its song stops, and is then cleared.
		if (_sceneSongEndKeys[slot] != 0 && !_musicDriver->musicIsSongPlaying(slot)) {
			keyBitSet(_sceneSongEndKeys[slot]);
			_sceneSongEndKeys[slot] = 0;
		}
	}
}

void TumbryEngine::musicSetEnabled(uint8 paused) {
	_audioPaused = paused != 0;
	// Sound always pauses, but it resumes only when no held animation owns the sound.
	if (_audioPaused || !(_animHeld && _animHasSound))
		soundPauseOrResume(paused);
	if (!_musicDriver)
		return;
	// Pausing stops every song. Resuming continues only the channels that still have playlist
	// entries.
	if (_audioPaused) {
		_musicDriver->musicStopAll(0);
	} else {
		if (_musicChannels[0].entryCount != 0)
			_musicDriver->musicContinueSong(0);
		if (_musicChannels[1].entryCount != 0)
			_musicDriver->musicContinueSong(1);
	}
}

} // namespace Tumbry
