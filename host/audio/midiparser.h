#ifndef AUDIO_MIDIPARSER_H
#define AUDIO_MIDIPARSER_H

#include "common/types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

class MidiDriver_BASE;

/**
 * Plays a song of MIDI events at the pace of a timer.
 *
 * A subclass knows one file format: its loadMusic() fills the tracks (start
 * and end of each one's event data), the pulses per quarter note and the
 * starting tempo; its parseNextEvent() decodes one event at the play
 * position. This base does the rest: it waits out the delta times, sends the
 * events that fall due to the driver, keeps track of the notes still sounding
 * so that they can be silenced, and loops or stops at the end of the track.
 *
 * Timing. Whoever drives the parser calls onTimer() every `timerRate`
 * microseconds (usually the driver's getBaseTempo(), from the driver's timer
 * callback). Each call moves the song clock on by that much; a tick lasts
 * tempo / ppqn microseconds, and every event whose tick has been reached by
 * then goes out in order. Event times are computed from the last event's time,
 * so rounding never accumulates across a song.
 *
 * Damaged data. Subclasses read through the bounded helpers below; when an
 * event cannot be decoded they call markDamaged(), and the song stops at that
 * point with a warning (whatever the auto-loop setting) instead of reading
 * past its data.
 *
 * Not thread-safe by itself: a player that calls onTimer() from a driver
 * thread guards the parser with its own lock.
 */
class MidiParser {
public:
	/** One decoded event. */
	struct EventInfo {
		/** Position of the event in the track, before its delta time. */
		const byte *start = nullptr;
		/** Ticks since the previous event. */
		uint32 delta = 0;
		/** Status byte: 0x80-0xEF channel events, 0xF0/0xF7 sysex, 0xFF meta. */
		byte event = 0;
		byte param1 = 0;
		byte param2 = 0;
		/** Meta events: their type (0x2F end of track, 0x51 tempo...). */
		byte metaType = 0;
		/** Meta and sysex events: bytes at `data`. */
		uint32 length = 0;
		const byte *data = nullptr;
		/** An end of track that starts the song over (formats that say so themselves). */
		bool loop = false;
		/** Consumed without any effect. */
		bool noop = false;

		byte channel() const { return event & 0x0F; }
		byte command() const { return event >> 4; }
	};

	/** Properties for property(). */
	enum {
		/** 1 = at the end of the track start over from tick 0 instead of stopping. */
		kPropertyAutoLoop = 2,
		/** 1 = when notes are silenced, also release the sustain pedal (CC 64 = 0) of those channels. */
		kPropertySustainOffWithNotes = 3,
		/** 1 = centre the pitch wheels of all 16 channels when the music is unloaded. */
		kPropertyCenterPitchWheelOnUnload = 4
	};

	static constexpr int kMaxTracks = 120;
	static constexpr uint32 kDefaultTempo = 500000;
	static constexpr uint32 kMetaEndOfTrack = 0x2F;
	static constexpr uint32 kMetaSetTempo = 0x51;

	/** `source` −1: events go to the driver's plain send(); otherwise to send(source, b). */
	explicit MidiParser(int8 source = -1);

protected:
	// Virtual functions, in the order the plug-ins are built against.

	/** Back to the start of the current track with no running status. */
	virtual void resetTracking();
	/** Turns off every note still sounding (note-offs for the tracked notes). */
	virtual void allNotesOff();
	/** Decodes the event at the play position into `info` and moves past it. */
	virtual void parseNextEvent(EventInfo &info) = 0;
	/** Prepares _nextEvent; formats with several tracks at once choose among them here. */
	virtual void determineNextEvent();
	/** Makes the current position time zero of the song clock. */
	virtual void rebaseTracking();
	/**
	 * Acts on one due event; false when it stopped or moved the song. With
	 * `fireEvents` false (a jump passing over the event) notes are skipped.
	 */
	virtual bool processEvent(const EventInfo &info, bool fireEvents = true);
	/** Called whenever a track starts playing from its beginning. */
	virtual void onTrackStart(uint8 track) {}
	/** A channel message (status in bits 0-7, parameters above) to the driver. */
	virtual void sendToDriver(uint32 b);
	virtual void sendMetaEventToDriver(byte type, const byte *data, uint16 length);

public:
	/** Silences hanging notes through the driver: delete the parser before its driver (or detach it first). */
	virtual ~MidiParser();

	/** Takes a song; false when the data is not one. The data must outlive the parser's use of it. */
	virtual bool loadMusic(const byte *data, uint32 size) = 0;
	/** Silences hanging notes, forgets the song (and centres the wheels with property 4). */
	virtual void unloadMusic();
	virtual void property(int prop, int value);
	/** Bytes the song at the stream's position takes, when the format can tell; 0 otherwise. */
	virtual int32 determineDataSize(Common::SeekableReadStream *stream) { return 0; }
	virtual void setMidiDriver(MidiDriver_BASE *driver) { _driver = driver; }
	/** Microseconds per quarter note; 0 is ignored. */
	virtual void setTempo(uint32 microsPerQuarterNote);
	/** Advances the song by the timer rate and sends what falls due. */
	virtual void onTimer();
	virtual bool hasJumpIndex(uint8 index) { return false; }
	virtual bool jumpToIndex(uint8 index, bool stopNotes = true) { return false; }
	/** Ticks played since the track started (falls when the song loops). */
	virtual uint32 getTick() { return _position.playTick; }

	/** Microseconds the song advances per onTimer() call. */
	void setTimerRate(uint32 micros) { _timerRate = micros; }
	uint32 getTimerRate() const { return _timerRate; }
	uint32 getTempo() const { return _tempo; }
	uint32 getPPQN() const { return _ppqn; }
	int getNumTracks() const { return _numTracks; }
	int getActiveTrack() const { return _activeTrack; }

	/** Starts track `track` from its beginning; false (nothing changes) when there is no such track. */
	bool setTrack(int track);
	/** Silences the hanging notes and stops; the song stays loaded (jumpToTick(0) restarts it). */
	void stopPlaying();
	bool isPlaying() const { return _position.playPos != nullptr; }
	/**
	 * Moves the current track to `tick` (from its start when going back), even
	 * after it stopped. Tempo changes on the way always apply; with `fireEvents`
	 * the other non-note events on the way are sent too, so programs and
	 * controllers are right. Events at `tick` itself are left to play. With
	 * `stopNotes` the hanging notes are silenced. False (nothing changed) when
	 * the track ends first.
	 */
	bool jumpToTick(uint32 tick, bool fireEvents = false, bool stopNotes = true);

	/** Whether the last song stopped because its data was damaged. */
	bool stoppedOnDamage() const { return _damaged; }

	/**
	 * Reads a MIDI variable-length quantity and moves `data` past it. Trusts
	 * the data: at most four bytes are read whatever they hold.
	 */
	static uint32 readVLQ(const byte *&data);
	/**
	 * The bounded form: false (data unchanged) when the quantity runs past
	 * `end` or is longer than four bytes.
	 */
	static bool readVLQ(const byte *&data, const byte *end, uint32 &value);

	/** A new Standard MIDI File parser (formats 0, 1 and 2). */
	static MidiParser *createParser_SMF(int8 source = -1);

protected:
	struct Position {
		/** Next byte of the current track; null when not playing. */
		const byte *playPos = nullptr;
		/** Song clock (µs) and tick now, and of the last event sent. */
		uint64 playTime = 0;
		uint32 playTick = 0;
		uint64 lastEventTime = 0;
		uint32 lastEventTick = 0;
		byte runningStatus = 0;

		void clear(const byte *start) { *this = Position(); playPos = start; }
	};

	/** Bytes left in the current track from the play position (0 when not playing). */
	uint32 bytesLeft() const;
	/** Bounded reads at the play position; false (and nothing consumed) past the track's end. */
	bool readByte(byte &value);
	bool readVLQ(uint32 &value);
	/** Skips `n` bytes; false when fewer are left. */
	bool skipBytes(uint32 n);
	/** Offset of the play position in the current track, for messages. */
	uint32 trackOffset() const;

	/**
	 * For parseNextEvent(): the data at the play position cannot be decoded.
	 * Warns once with `what` (which names the place, e.g. with trackOffset()), fills `info` with an end of track that stops
	 * the song there, and leaves the position where it is.
	 */
	void markDamaged(EventInfo &info, const char *what);

	/** Clears the song clock and running status at the start of the current track. */
	void resetPosition();

	int8 _source;
	MidiDriver_BASE *_driver = nullptr;
	uint32 _timerRate = 0;
	uint32 _ppqn = 96;
	uint32 _tempo = kDefaultTempo;

	int _numTracks = 0;
	/** Event data of each track: [_tracks[i], _trackEnds[i]). Subclasses fill both. */
	const byte *_tracks[kMaxTracks] = {};
	const byte *_trackEnds[kMaxTracks] = {};
	int _activeTrack = 0;

	Position _position;
	EventInfo _nextEvent;

	bool _autoLoop = false;
	bool _sustainOffWithNotes = false;
	bool _centerPitchWheelOnUnload = false;

	/** Set when the song stopped or moved while events were being sent: the send loop must end. */
	bool _abortParse = false;
	bool _damaged = false;

private:
	/** Records note on/off in the hanging-note table. */
	void trackNote(byte status, byte note, byte velocity);
	/** Time (µs) at which `info` falls due. */
	uint64 eventTime(const EventInfo &info) const;

	/** Per note number, one bit per channel still sounding. */
	uint16 _activeNotes[128] = {};
	/** The tempo the current track started with, restored when it starts over. */
	uint32 _trackStartTempo = kDefaultTempo;
};

#endif
