// The DOS music-player driver: a 10 ms timer tick that sequences up to six
// songs, sends their notes to the host MIDI device and counts the game's
// time; volume arithmetic, counters and the keyboard toy's port reader.

#include "music/midiplyr.h"

#include "audio/mididrv.h"
#include "backend/system.h"
#include "common/timer.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

// resetState gives every array and counter its idle value, so the inspection views and counters
// read defined data even before musicStart.
MidiPlyrDriver::MidiPlyrDriver(DriverVersion version) : _driverVersion(version) {
	resetState();
}

// Removes the timer that holds this object before the object goes.
MidiPlyrDriver::~MidiPlyrDriver() {
	musicEnd();
}

void MidiPlyrDriver::resetState() {
	_activeNoteCount = 0;
	_pendingVolumeCount = 0;
	// 0xFFFF marks no volume queued for that channel; setChannelVolume and the flush both test for
	// it.
	for (uint16 &v : _pendingVolumes)
		v = 0xFFFF;
	memset(_pendingVolumeChannels, 0, sizeof(_pendingVolumeChannels));
	_sendImmediate = false;
	_sequencerClock = 0;
	_vocBlockCount = 0;
	_toyReadingStopped = true;
	_toyScanStep = 0;
	_toyButtons = 0;
	_toyHostButtons = 0;
	_toySleepUseStopped = true;
	_toyReadParameter = 0;
	_toyLineMask = 0;
	memset(_toyPortBytes, 0, sizeof(_toyPortBytes));
	for (OutputChannel &channel : _outputChannels)
		channel = {false, 100};
	_vocCountEnabled = false;
	_timeCounter = 0;
	_vocCounter = 0;
	memset(_activeNotes, 0, sizeof(_activeNotes));
	for (SongSlot &song : _songs) {
		memset(&song, 0, sizeof(song));
		// memset writes kNoChannel (16) into each byte; any map entry of 16 or more means no
		// output channel.
		memset(song.channelMap, kNoChannel, sizeof(song.channelMap));
	}
	_quarterNoteTiming = 0;
	_ticksPerQuarter = 0;
	_allowedChannels = 0xFFFF;
	_percussionChannel = 9;
	_vocSnapshot = 0;
}

bool MidiPlyrDriver::musicStart(uint16 flags) {
	{
		Common::StackLock lock(_mutex);
		// musicStartWith checks again under the lock and deletes the device if another caller
		// started first.
		if (_isStarted)
			return true;
	}
	MidiDriver *device = MidiDriver::createMidi(MidiDriver::detectDevice(0x1408));
	if (!device)
		return false;
	return musicStartWith(device, flags, true);
}

bool MidiPlyrDriver::musicStartWith(MidiDriver *device, uint16 flags, bool installTimer) {
	Common::StackLock lock(_mutex);
	// The caller handed over the device, so it is deleted even here.
	if (_isStarted) {
		delete device;
		return true;
	}
	resetState();
	// Bit 0 selects quarter-note timing: the header division becomes ticks per quarter, tempo meta
	// events and controller 7 take effect, and musicSetVolume skips its 85 percent scaling.
	_quarterNoteTiming = flags & 1;
	if (!device)
		return false;
	_midiDriver = device;
	if (_midiDriver->open() != 0) {
		delete _midiDriver;
		_midiDriver = nullptr;
		return false;
	}
	_allowedChannels = 0xFFFF;
	// _sendImmediate is false after resetState, so these volumes are only queued until the first
	// tick flushes them.
	for (uint16 c = 0; c < 16; c++) {
		_outputChannels[c].volumePercent = 100;
		setChannelVolume(c, 100);
	}
	for (OutputChannel &channel : _outputChannels)
		channel.inUse = false;
	if (installTimer) {
		Common::TimerManager *timers = g_system ? g_system->getTimerManager() : nullptr;
		// 10000 microseconds is the 10 ms tick; without a timer the device is closed again and the
		// driver stays stopped.
		_timerInstalled = timers && timers->installTimerProc(&timerProc, 10000, this, "Tumbry::MidiPlyrDriver");
		if (!_timerInstalled) {
			shutdownDevice();
			return false;
		}
	}
	_isStarted = true;
	return true;
}

void MidiPlyrDriver::shutdownDevice() {
	if (!_midiDriver)
		return;
	_midiDriver->stopAllNotes(true);
	_midiDriver->close();
	delete _midiDriver;
	// Clearing the pointer makes send() drop any later message.
	_midiDriver = nullptr;
}

void MidiPlyrDriver::musicEnd() {
	bool installed;
	{
		Common::StackLock lock(_mutex);
		// The timer is removed with the lock released, since timeCallback takes this same lock.
		installed = _timerInstalled;
		_timerInstalled = false;
	}
	if (installed && g_system && g_system->getTimerManager())
		g_system->getTimerManager()->removeTimerProc(&timerProc);
	Common::StackLock lock(_mutex);
	// A second call, as from the destructor after an explicit musicEnd, stops here.
	if (!_isStarted && !_midiDriver)
		return;
	for (uint16 slot = 0; slot < kSlotCount; slot++)
		stopSongLocked(1, slot);
	shutdownDevice();
	_isStarted = false;
}

// ---- timer ------------------------------------------------------------------------------

void MidiPlyrDriver::timerProc(void *refCon) {
	static_cast<MidiPlyrDriver *>(refCon)->timeCallback();
}

void MidiPlyrDriver::timeCallback() {
	Common::StackLock lock(_mutex);
	// A tick that arrives after musicEnd does nothing.
	if (_isStarted)
		timeCallbackInternal();
}

void MidiPlyrDriver::timeCallbackInternal() {
	if (_driverVersion == kDriverVersion1 && !_toyReadingStopped)
		toyScanStep();
	if (_timeCounter != 0xFFFFFFFF)
		_timeCounter++;
	if (_vocCountEnabled && _vocCounter != 0xFFFFFFFF)
		_vocCounter++;
	// 100 clock units per 10 ms tick, one unit per 100 microseconds: the scale of song event
	// times.
	_sequencerClock += 100;
	// Volume changes during the tick go straight out; the 999 sentinel first flushes those queued
	// since the last tick.
	_sendImmediate = true;
	midiSendControlChange(999, 0);
	bool anyActive = false;
	for (uint16 slot = 0; slot < kSlotCount; slot++) {
		if (_songs[slot].status == 2)
			trackAdvance(slot);
	}
	// Counted after advancing, so a song that ended this tick is idle; with every slot idle the
	// clock restarts from 0.
	for (const SongSlot &song : _songs)
		anyActive = anyActive || song.status != 0;
	if (!anyActive)
		_sequencerClock = 0;
	_sendImmediate = false;
}

// One 3-bit group per tick: step 0 only arms the scan, steps 1 to 8 store groups 0 to 7, and step
// 8 also rebuilds the 24 bits, so _toyButtons changes at most once every nine ticks.
void MidiPlyrDriver::toyScanStep() {
	const uint16 n = _toyScanStep;
	if (n == 0) {
		_toyScanStep = 1;
		return;
	}
	const uint i = n - 1;
	const uint32 g = ((_toyLineMask ^ _toyHostButtons) >> (21 - 3 * i)) & 7;
	// Group bit 2 goes to port bit 7 and bits 0-1 to bits 4-5: g = 5 gives 0x80 | 0x10 = 0x90.
	_toyPortBytes[i] = (uint8)(((g & 4) << 5) | ((g & 3) << 4));
	if (n < 8) {
		_toyScanStep = n + 1;
		return;
	}
	uint32 value = 0;
	for (uint b = 0; b < 8; b++) {
		const uint8 port = _toyPortBytes[b];
		// Undoes the packing (0x90 gives 5); the second XOR with the line mask cancels the first.
		const uint32 bits = ((port & 0x80) >> 5) | ((port & 0x30) >> 4);
		value |= bits << (21 - 3 * b);
	}
	_toyButtons = (_toyLineMask ^ value) & 0xFFFFFF;
	_toyScanStep = 0;
}

// ---- output -------------------------------------------------------------------------------

void MidiPlyrDriver::send(uint32 message) {
	if (_midiDriver)
		_midiDriver->send(message);
}

void MidiPlyrDriver::setChannelVolume(uint16 channel, uint16 value) {
	if (channel > 15)
		return;
	value = std::min<uint16>(value, 127);
	if (_sendImmediate) {
		midiSendControlChange(channel, value);
		return;
	}
	// Outside a tick the newest value wins, and a channel enters the queue only while its entry
	// reads 0xFFFF, so at most once.
	if (_pendingVolumes[channel] == 0xFFFF && _pendingVolumeCount < 16)
		_pendingVolumeChannels[_pendingVolumeCount++] = channel;
	_pendingVolumes[channel] = value;
}

void MidiPlyrDriver::midiSendControlChange(uint16 channel, uint16 value) {
	// 999 is the flush request, not a channel; queued channels are sent from the end of the queue
	// back.
	if (channel == 999) {
		while (_pendingVolumeCount > 0) {
			_pendingVolumeCount--;
			const uint16 c = _pendingVolumeChannels[_pendingVolumeCount];
			if (c < 16 && _pendingVolumes[c] != 0xFFFF) {
				// Controller 7 packed as status, controller, value from the low byte up: channel 3
				// at 100 gives 0x6407B3.
				send(0xB0 | c | (7 << 8) | ((uint32)_pendingVolumes[c] << 16));
				_pendingVolumes[c] = 0xFFFF;
			}
		}
		return;
	}
	if (channel < 16)
		send(0xB0 | channel | (7 << 8) | ((uint32)(value & 0x7F) << 16));
}

// Swap-with-last removal of the first match; a note started twice needs two note-offs to leave the
// list.
void MidiPlyrDriver::removeActiveNote(uint16 channel, uint16 note) {
	for (uint i = 0; i < _activeNoteCount; i++) {
		if (_activeNotes[i].channel == channel && _activeNotes[i].note == note) {
			_activeNotes[i] = _activeNotes[_activeNoteCount - 1];
			_activeNoteCount--;
			return;
		}
	}
}

void MidiPlyrDriver::midiSendNoteOn(uint16 channel, uint16 note, uint16 velocity) {
	if (channel > 15)
		return;
	if (velocity == 0) {
		midiSendNoteOff(channel, note, 0);
		return;
	}
	send(0x90 | channel | ((uint32)(note & 0x7F) << 8) | ((uint32)(velocity & 0x7F) << 16));
	// Beyond 64 entries the note is sent but not recorded, so all-notes-off passes do not see it.
	if (_activeNoteCount < 64)
		_activeNotes[_activeNoteCount++] = {channel, note};
}

void MidiPlyrDriver::midiSendNoteOff(uint16 channel, uint16 note, uint16 velocity) {
	if (channel > 15)
		return;
	send(0x80 | channel | ((uint32)(note & 0x7F) << 8) | ((uint32)(velocity & 0x7F) << 16));
	removeActiveNote(channel, note);
}

void MidiPlyrDriver::midiAllNotesOff(uint8 channel) {
	// Walks backward because removeActiveNote fills a gap with the last entry, already passed; the
	// bound check covers a list shrunk below i.
	for (int i = (int)_activeNoteCount - 1; i >= 0; i--) {
		if (i >= (int)_activeNoteCount || _activeNotes[i].channel != channel)
			continue;
		const uint16 note = _activeNotes[i].note;
		send(0x80 | channel | ((uint32)(note & 0x7F) << 8));
		removeActiveNote(channel, note);
	}
}

// ---- song operations ------------------------------------------------------------------------

void MidiPlyrDriver::releaseChannels(SongSlot &song) {
	// Each mapped output channel goes back to the pool with its percent reset to 100 and its notes
	// silenced.
	for (uint16 c = 0; c < 16; c++) {
		const uint8 m = song.channelMap[c];
		if (m >= 16)
			continue;
		_outputChannels[m].inUse = false;
		_outputChannels[m].volumePercent = 100;
		midiAllNotesOff(m);
	}
	memset(song.channelMap, kNoChannel, sizeof(song.channelMap));
}

void MidiPlyrDriver::stopSongLocked(uint8 full, uint16 slot) {
	if (slot >= kSlotCount)
		return;
	SongSlot &song = _songs[slot];
	// A partial stop (full == 0) keeps position, marker and map, so musicContinueSong resumes from
	// there.
	song.status = 0;
	if (!full) {
		for (uint16 c = 0; c < 16; c++) {
			if (song.channelMap[c] < 16)
				midiAllNotesOff(song.channelMap[c]);
		}
		return;
	}
	song.marker = 0;
	song.position = 0;
	releaseChannels(song);
}

void MidiPlyrDriver::musicStopSong(uint8 full, uint16 slot) {
	Common::StackLock lock(_mutex);
	stopSongLocked(full, slot);
}

void MidiPlyrDriver::musicStopAll(uint8 full) {
	Common::StackLock lock(_mutex);
	for (uint16 slot = 0; slot < kSlotCount; slot++)
		stopSongLocked(full, slot);
	// A note can outlive its song's channel map (the channel was released or
	// re-mapped while the note sounded): stopping everything ends those too.
	for (uint i = 0; i < _activeNoteCount; i++)
		send(0x80 | _activeNotes[i].channel | ((uint32)(_activeNotes[i].note & 0x7F) << 8));
	_activeNoteCount = 0;
}

void MidiPlyrDriver::musicContinueSong(uint16 slot) {
	Common::StackLock lock(_mutex);
	if (slot >= kSlotCount)
		return;
	SongSlot &song = _songs[slot];
	// The next event is due at the current clock, so the time spent paused is not caught up.
	if (song.position < song.songLength) {
		song.status = 2;
		song.nextEventTime = _sequencerClock;
	}
}

bool MidiPlyrDriver::musicIsSongPlaying(uint16 slot) const {
	Common::StackLock lock(_mutex);
	return slot < kSlotCount && _songs[slot].status == 2;
}

uint16 MidiPlyrDriver::musicGetClearMarker(uint16 slot) {
	Common::StackLock lock(_mutex);
	if (slot >= kSlotCount)
		return 0;
	// Read-and-clear: a controller 10 marker is reported once.
	const uint16 marker = _songs[slot].marker;
	_songs[slot].marker = 0;
	return marker;
}

void MidiPlyrDriver::musicSetVolume(uint16 volume, uint16 slot) {
	Common::StackLock lock(_mutex);
	if (slot >= kSlotCount)
		return;
	SongSlot &song = _songs[slot];
	// Read as signed, so 0xFFFF is -1 and clamps to 0.
	int32 v = (int16)volume;
	if (_quarterNoteTiming == 0)
		v = v * 85 / 100;
	// Without quarter-note timing 100 becomes 85, then 85 * 127 / 100 = 107; with it 100 gives
	// 127.
	const int32 s = std::clamp<int32>(v * 127 / 100, 0, 127);
	for (uint16 c = 0; c < 16; c++) {
		const uint8 m = song.channelMap[c];
		if (m < 16)
			setChannelVolume(m, (uint16)(_outputChannels[m].volumePercent * s / 100));
	}
	song.volume = (uint8)s;
}

void MidiPlyrDriver::musicSetRate(uint16 rate, uint8 slot) {
	Common::StackLock lock(_mutex);
	if (slot < kSlotCount)
		_songs[slot].tempo = rate;
}

void MidiPlyrDriver::musicSetPitch(uint16 pitch, uint8 slot) {
	Common::StackLock lock(_mutex);
	if (slot >= kSlotCount)
		return;
	for (uint8 m : _songs[slot].channelMap) {
		if (m < 16) {
			_songs[slot].pitch = pitch;
			return;
		}
	}
}

void MidiPlyrDriver::musicSetLoop(uint8 loop, uint16 slot) {
	Common::StackLock lock(_mutex);
	// On version 1 a set loop makes end-of-track rewind the song instead of stopping it.
	if (_driverVersion == kDriverVersion1 && slot < kSlotCount)
		_songs[slot].loop = loop;
}

// ---- counters ----------------------------------------------------------------------------------

void MidiPlyrDriver::setIncreaseVocCounter(uint8 on) {
	Common::StackLock lock(_mutex);
	_vocCountEnabled = on != 0;
}

void MidiPlyrDriver::setVocCounter(uint32 value) {
	Common::StackLock lock(_mutex);
	_vocCounter = value;
}

uint32 MidiPlyrDriver::getVocCounter() const {
	Common::StackLock lock(_mutex);
	return _vocCounter;
}

void MidiPlyrDriver::setTimeCounter(uint32 value) {
	Common::StackLock lock(_mutex);
	_timeCounter = value;
}

uint32 MidiPlyrDriver::getTimeCounter() const {
	Common::StackLock lock(_mutex);
	return _timeCounter;
}

void MidiPlyrDriver::vocSrResetCounters() {
	Common::StackLock lock(_mutex);
	_vocBlockCount = 0;
	_vocSnapshot = 0;
}

void MidiPlyrDriver::vocSrResetBlockNo() {
	Common::StackLock lock(_mutex);
	_vocBlockCount = 0;
}

void MidiPlyrDriver::vocSrUpdateCounters() {
	Common::StackLock lock(_mutex);
	// Snapshot of the running VOC counter; the uint16 block count wraps after 65535.
	_vocSnapshot = _vocCounter;
	_vocBlockCount++;
}

void MidiPlyrDriver::vocSrGetCounters(uint32 &snapshot, uint16 &blockCount) const {
	Common::StackLock lock(_mutex);
	snapshot = _vocSnapshot;
	blockCount = _vocBlockCount;
}

// ---- keyboard toy ---------------------------------------------------------------------------------

void MidiPlyrDriver::tumbryboardStartReading(uint32 lineMask, uint16 parameter) {
	Common::StackLock lock(_mutex);
	// The scan restarts at step 0, so the first full reading arrives nine ticks later.
	_toyButtons = _toyHostButtons = 0;
	_toyScanStep = 0;
	_toyReadingStopped = false;
	_toyReadParameter = parameter;
	_toyLineMask = lineMask;
}

void MidiPlyrDriver::tumbryboardStopReading() {
	Common::StackLock lock(_mutex);
	_toyScanStep = 0;
	_toyButtons = _toyHostButtons = 0;
	_toyReadingStopped = true;
}

void MidiPlyrDriver::tumbryboardSetHostButtons(uint32 buttons) {
	Common::StackLock lock(_mutex);
	_toyHostButtons = buttons & 0xFFFFFF;
}

uint32 MidiPlyrDriver::tumbryboardGetButtons() const {
	Common::StackLock lock(_mutex);
	return _toyButtons;
}

void MidiPlyrDriver::tumbryboardStartSleepUse() {
	Common::StackLock lock(_mutex);
	_toySleepUseStopped = false;
}

void MidiPlyrDriver::tumbryboardStopSleepUse() {
	Common::StackLock lock(_mutex);
	_toySleepUseStopped = true;
}

// ---- inspection ----------------------------------------------------------------------------------

MidiPlyrDriver::SongSlot MidiPlyrDriver::songSlot(uint16 slot) const {
	Common::StackLock lock(_mutex);
	// Slot numbers past the end read the last slot.
	return _songs[std::min<uint16>(slot, kSlotCount - 1)];
}

MidiPlyrDriver::OutputChannel MidiPlyrDriver::outputChannel(uint16 channel) const {
	Common::StackLock lock(_mutex);
	return _outputChannels[channel & 15];
}

uint8 MidiPlyrDriver::activeNoteCount() const {
	Common::StackLock lock(_mutex);
	return _activeNoteCount;
}

} // namespace Tumbry
