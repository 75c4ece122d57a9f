/*
 * Holds the format-independent half of the parser: bounded reads for subclasses, the table of
 * sounding notes, sending to the driver, and the song clock. onTimer() takes the prefetched
 * _nextEvent and computes its due time from the previous event's time. While that time falls
 * within the timer step, it updates the position, passes the event to processEvent() and
 * prefetches the next one through determineNextEvent(). setTrack(), jumpToTick() and stopPlaying()
 * set _abortParse, so a send loop in progress ends after the event that caused them. Tempo events
 * are applied here, not forwarded.
 */
#include "audio/midiparser.h"

#include "audio/mididrv.h"
#include "common/textconsole.h"

MidiParser::MidiParser(int8 source) : _source(source) {
}

MidiParser::~MidiParser() {
	// Notes left sounding would hang on the device once the parser is gone.
	allNotesOff();
}

// --- Bounded reads at the play position -----------------------------------------

uint32 MidiParser::bytesLeft() const {
	// An invalid track index or a null end pointer reads as an empty track instead of being
	// dereferenced.
	if (!_position.playPos || _activeTrack < 0 || _activeTrack >= _numTracks)
		return 0;
	const byte *end = _trackEnds[_activeTrack];
	if (!end || _position.playPos >= end)
		return 0;
	return (uint32)(end - _position.playPos);
}

uint32 MidiParser::trackOffset() const {
	if (!_position.playPos || _activeTrack < 0 || _activeTrack >= _numTracks || !_tracks[_activeTrack])
		return 0;
	return (uint32)(_position.playPos - _tracks[_activeTrack]);
}

bool MidiParser::readByte(byte &value) {
	if (bytesLeft() < 1)
		return false;
	value = *_position.playPos++;
	return true;
}

bool MidiParser::readVLQ(uint32 &value) {
	if (!_position.playPos)
		return false;
	return readVLQ(_position.playPos, _position.playPos + bytesLeft(), value);
}

bool MidiParser::skipBytes(uint32 n) {
	if (n > bytesLeft())
		return false;
	_position.playPos += n;
	return true;
}

// Example: 0x81 0x00 gives (1 << 7) | 0 = 128.
uint32 MidiParser::readVLQ(const byte *&data) {
	uint32 value = 0;
	for (int i = 0; i < 4; i++) {
		const byte b = *data++;
		value = (value << 7) | (b & 0x7F);
		if (!(b & 0x80))
			break;
	}
	return value;
}

bool MidiParser::readVLQ(const byte *&data, const byte *end, uint32 &value) {
	// A quantity holds at most 28 bits; a fifth byte would mean damaged data.
	uint32 result = 0;
	const byte *p = data;
	for (int i = 0; i < 4; i++) {
		if (p >= end)
			return false;
		const byte b = *p++;
		result = (result << 7) | (b & 0x7F);
		// A clear high bit ends the quantity; only then are `data` and `value` written, so a
		// failure leaves both untouched.
		if (!(b & 0x80)) {
			data = p;
			value = result;
			return true;
		}
	}
	return false;
}

void MidiParser::markDamaged(EventInfo &info, const char *what) {
	if (!_damaged)
		warning("MidiParser: song stopped: %s", what);
	_damaged = true;
	// Delta 0 makes the stop fall due at once, and loop false keeps it from restarting the song.
	info.delta = 0;
	info.event = 0xFF;
	info.metaType = kMetaEndOfTrack;
	info.length = 0;
	info.data = nullptr;
	info.loop = false;
	info.noop = false;
}

// --- Tracking --------------------------------------------------------------------

void MidiParser::resetTracking() {
	_position = Position();
}

void MidiParser::resetPosition() {
	resetTracking();
	// An out-of-range track leaves playPos null, so the parser reports not playing.
	if (_activeTrack >= 0 && _activeTrack < _numTracks)
		_position.playPos = _tracks[_activeTrack];
	_tempo = _trackStartTempo;
	_damaged = false;
}

void MidiParser::rebaseTracking() {
	_position.playTime = 0;
	_position.playTick = 0;
	_position.lastEventTime = 0;
	_position.lastEventTick = 0;
}

void MidiParser::determineNextEvent() {
	_nextEvent = EventInfo();
	parseNextEvent(_nextEvent);
}

bool MidiParser::setTrack(int track) {
	if (track < 0 || track >= _numTracks || !_tracks[track])
		return false;
	allNotesOff();
	_activeTrack = track;
	// The tempo in force now becomes the tempo restored when this track starts over.
	_trackStartTempo = _tempo;
	resetPosition();
	determineNextEvent();
	onTrackStart((uint8)track);
	_abortParse = true;
	return true;
}

void MidiParser::setTempo(uint32 microsPerQuarterNote) {
	if (microsPerQuarterNote == 0)
		return;
	_tempo = microsPerQuarterNote;
}

void MidiParser::property(int prop, int value) {
	switch (prop) {
	case kPropertyAutoLoop:
		_autoLoop = value != 0;
		break;
	case kPropertySustainOffWithNotes:
		_sustainOffWithNotes = value != 0;
		break;
	case kPropertyCenterPitchWheelOnUnload:
		_centerPitchWheelOnUnload = value != 0;
		break;
	default:
		break;
	}
}

// --- Notes -----------------------------------------------------------------------

void MidiParser::trackNote(byte status, byte note, byte velocity) {
	if (note >= 128)
		return;
	// Example: status 0x93, note 60, velocity 100 sets bit 0x0008 in _activeNotes[60]. 0x83, or
	// 0x93 with velocity 0, clears it; other commands are ignored.
	const uint16 bit = (uint16)(1u << (status & 0x0F));
	const byte command = status & 0xF0;
	if (command == 0x90 && velocity > 0)
		_activeNotes[note] |= bit;
	else if (command == 0x80 || command == 0x90)
		_activeNotes[note] &= (uint16)~bit;
}

void MidiParser::allNotesOff() {
	uint16 channelsUsed = 0;
	for (int note = 0; note < 128; note++) {
		const uint16 channels = _activeNotes[note];
		if (!channels)
			continue;
		_activeNotes[note] = 0;
		channelsUsed |= channels;
		for (int ch = 0; ch < 16; ch++)
			if (channels & (1u << ch))
				sendToDriver(0x80 | ch | (note << 8));
	}
	if (_sustainOffWithNotes)
		for (int ch = 0; ch < 16; ch++)
			if (channelsUsed & (1u << ch))
				sendToDriver(0xB0 | ch | (0x40 << 8));
}

// --- Sending ---------------------------------------------------------------------

void MidiParser::sendToDriver(uint32 b) {
	if (!_driver)
		return;
	if (_source < 0)
		_driver->send(b);
	else
		_driver->send(_source, b);
}

void MidiParser::sendMetaEventToDriver(byte type, const byte *data, uint16 length) {
	if (!_driver)
		return;
	if (_source < 0)
		_driver->metaEvent(type, data, length);
	else
		_driver->metaEvent(_source, type, data, length);
}

bool MidiParser::processEvent(const EventInfo &info, bool fireEvents) {
	if (info.noop)
		return true;

	if (info.event == 0xF0 || info.event == 0xF7) {
		if (_driver)
			_driver->sysEx(info.data, (uint16)(info.length > 0xFFFF ? 0xFFFF : info.length));
		return true;
	}

	if (info.event == 0xFF) {
		if (info.metaType == kMetaEndOfTrack) {
			if (!_damaged && _autoLoop && info.loop) {
				// Going back to tick 0 restores the track's start tempo and silences the notes;
				// false ends the caller's send loop.
				jumpToTick(0);
				return false;
			}
			stopPlaying();
			// The driver hears of the end after the song stopped, so that it
			// may restart it from here.
			sendMetaEventToDriver(kMetaEndOfTrack, nullptr, 0);
			return false;
		}
		if (info.metaType == kMetaSetTempo) {
			// Three big-endian bytes: 0x07 0xA1 0x20 = 500000 µs per quarter.
			if (info.length >= 3 && info.data)
				setTempo((info.data[0] << 16) | (info.data[1] << 8) | info.data[2]);
			return true;
		}
		sendMetaEventToDriver(info.metaType, info.data, (uint16)(info.length > 0xFFFF ? 0xFFFF : info.length));
		return true;
	}

	if (info.event < 0x80)
		return true;
	const byte command = info.event & 0xF0;
	// During a jump, notes are neither sent nor added to the table.
	if (!fireEvents && (command == 0x80 || command == 0x90))
		return true;
	trackNote(info.event, info.param1, info.param2);
	sendToDriver(info.event | (info.param1 << 8) | (info.param2 << 16));
	return true;
}

// --- Playing ---------------------------------------------------------------------

uint64 MidiParser::eventTime(const EventInfo &info) const {
	const uint32 ppqn = _ppqn ? _ppqn : 1;
	// Example: delta 48 at tempo 500000 and ppqn 96 falls due 250000 µs after the last event. A
	// ppqn of 0 counts as 1.
	return _position.lastEventTime + (uint64)info.delta * _tempo / ppqn;
}

void MidiParser::onTimer() {
	if (!_position.playPos || !_driver)
		return;

	_abortParse = false;
	const uint64 endTime = _position.playTime + _timerRate;
	// Every event consumes data, and a loop or a stop ends the call, so this
	// loop is bounded by the song's size.
	while (!_abortParse) {
		const EventInfo info = _nextEvent;
		const uint64 due = eventTime(info);
		// A later event stays in _nextEvent for a following call.
		if (due > endTime)
			break;
		_position.lastEventTick += info.delta;
		_position.lastEventTime = due;
		_position.playTick = _position.lastEventTick;
		_position.playTime = due;
		// A stop, loop or jump has already set the position, so the closing clock update must not
		// overwrite it.
		if (!processEvent(info) || _abortParse)
			return;
		determineNextEvent();
	}
	if (_abortParse)
		return;
	_position.playTime = endTime;
	const uint32 ppqn = _ppqn ? _ppqn : 1;
	// Example: last event at tick 96 and 500000 µs, endTime 520000, tempo 500000, ppqn 96: 96 +
	// 20000 × 96 / 500000 = 99, truncated.
	_position.playTick = _position.lastEventTick + (uint32)((endTime - _position.lastEventTime) * ppqn / _tempo);
}

void MidiParser::stopPlaying() {
	allNotesOff();
	_position.playPos = nullptr;
	_abortParse = true;
}

bool MidiParser::jumpToTick(uint32 tick, bool fireEvents, bool stopNotes) {
	if (_activeTrack < 0 || _activeTrack >= _numTracks || !_tracks[_activeTrack])
		return false;

	// A failed jump restores this state. Events already sent to the driver on the way stay sent.
	const Position savedPosition = _position;
	const EventInfo savedNext = _nextEvent;
	const uint32 savedTempo = _tempo;
	const bool savedDamaged = _damaged;

	// Going back, or jumping after a stop, replays from the track start; forward jumps continue
	// from here.
	if (!_position.playPos || tick < _position.playTick) {
		resetPosition();
		determineNextEvent();
	}

	const uint32 ppqn = _ppqn ? _ppqn : 1;
	for (;;) {
		const EventInfo info = _nextEvent;
		const uint32 eventTick = _position.lastEventTick + info.delta;
		// Events at the target itself are left to play.
		if (eventTick >= tick)
			break;
		if (info.event == 0xFF && info.metaType == kMetaEndOfTrack) {
			_position = savedPosition;
			_nextEvent = savedNext;
			_tempo = savedTempo;
			_damaged = savedDamaged;
			return false;
		}
		// Times are computed with the tempo in force at each event, so tempo changes on the way
		// shift the final time.
		_position.lastEventTime = eventTime(info);
		_position.lastEventTick = eventTick;
		// Notes are never replayed on the way; tempo changes always count.
		if (fireEvents || (info.event == 0xFF && info.metaType == kMetaSetTempo))
			processEvent(info, false);
		determineNextEvent();
	}

	if (stopNotes)
		allNotesOff();
	_position.playTick = tick;
	// The target time is interpolated past the last skipped event at the final tempo.
	_position.playTime = _position.lastEventTime + (uint64)(tick - _position.lastEventTick) * _tempo / ppqn;
	_abortParse = true;
	return true;
}

void MidiParser::unloadMusic() {
	allNotesOff();
	// Value 0x40 in the third byte with 0 in the second is the centred wheel; this is sent only
	// when a song was loaded.
	if (_centerPitchWheelOnUnload && _numTracks > 0)
		for (int ch = 0; ch < 16; ch++)
			sendToDriver(0xE0 | ch | (0x40 << 16));
	resetTracking();
	_numTracks = 0;
	for (int i = 0; i < kMaxTracks; i++) {
		_tracks[i] = nullptr;
		_trackEnds[i] = nullptr;
	}
	// With all tracks null, setTrack() and jumpToTick() fail until a new song is loaded.
	_activeTrack = 0;
	_nextEvent = EventInfo();
	_damaged = false;
	_abortParse = true;
}
