#ifndef TUMBRY_MUSIC_MIDIPLYR_H
#define TUMBRY_MUSIC_MIDIPLYR_H

#include "common/mutex.h"
#include "common/types.h"

class MidiDriver;

namespace Tumbry {

/**
 * The DOS music-player driver: six song slots sequenced on a 10 ms host
 * timer, notes sent to a host MIDI device, the game's time and VOC counters
 * and the keyboard toy's printer-port reader. Every public operation and the
 * timer procedure hold one mutex for their whole run.
 */
class MidiPlyrDriver {
public:
	enum DriverVersion { kDriverVersion0 = 0, kDriverVersion1 = 1 };

	static const uint kSlotCount = 6;
	static const uint16 kNoChannel = 16;

	struct OutputChannel {
		bool inUse;
		uint8 volumePercent;
	};

	struct ActiveNote {
		uint16 channel;
		uint16 note;
	};

	struct SongSlot {
		uint16 status;
		const byte *data;
		uint16 songLength;
		uint16 position;
		uint8 channelMap[16];
		uint16 tempo;
		uint32 nextEventTime;
		uint8 volume;
		uint16 pitch;
		uint16 marker;
		uint8 loop;
		uint32 size;
		uint8 ended;
	};

	explicit MidiPlyrDriver(DriverVersion version);
	~MidiPlyrDriver();
	MidiPlyrDriver(const MidiPlyrDriver &) = delete;
	MidiPlyrDriver &operator=(const MidiPlyrDriver &) = delete;

	/** Opens a host MIDI device and installs the 10 ms timer; true when running. */
	bool musicStart(uint16 flags);
	/**
	 * The same with a device the caller made (owned from here on); without
	 * `installTimer` nothing ticks until timeCallback() is called.
	 */
	bool musicStartWith(MidiDriver *device, uint16 flags, bool installTimer);
	void musicEnd();

	void musicPlaySong(const byte *data, uint32 size, uint16 slot);
	void musicStopSong(uint8 full, uint16 slot);
	void musicStopAll(uint8 full);
	void musicContinueSong(uint16 slot);
	bool musicIsSongPlaying(uint16 slot) const;
	uint16 musicGetClearMarker(uint16 slot);
	void musicSetVolume(uint16 volume, uint16 slot);
	void musicSetRate(uint16 rate, uint8 slot);
	void musicSetPitch(uint16 pitch, uint8 slot);
	void musicSetLoop(uint8 loop, uint16 slot);

	void setIncreaseVocCounter(uint8 on);
	void setVocCounter(uint32 value);
	uint32 getVocCounter() const;
	void setTimeCounter(uint32 value);
	uint32 getTimeCounter() const;
	void vocSrResetCounters();
	void vocSrResetBlockNo();
	void vocSrUpdateCounters();
	void vocSrGetCounters(uint32 &snapshot, uint16 &blockCount) const;

	void tumbryboardStartReading(uint32 lineMask, uint16 parameter);
	void tumbryboardStopReading();
	void tumbryboardSetHostButtons(uint32 buttons);
	uint32 tumbryboardGetButtons() const;
	void tumbryboardStartSleepUse();
	void tumbryboardStopSleepUse();

	/** One 10 ms tick, as the host timer runs it (takes the lock). */
	void timeCallback();
	static void timerProc(void *refCon);

	// Read-only views for inspection.
	bool isStarted() const { return _isStarted; }
	SongSlot songSlot(uint16 slot) const;
	OutputChannel outputChannel(uint16 channel) const;
	uint8 activeNoteCount() const;

private:
	void resetState();
	void timeCallbackInternal();
	void toyScanStep();
	void setChannelVolume(uint16 channel, uint16 value);
	void midiSendControlChange(uint16 channel, uint16 value);
	void midiSendNoteOn(uint16 channel, uint16 note, uint16 velocity);
	void midiSendNoteOff(uint16 channel, uint16 note, uint16 velocity);
	void midiAllNotesOff(uint8 channel);
	void send(uint32 message);
	void removeActiveNote(uint16 channel, uint16 note);
	void stopSongLocked(uint8 full, uint16 slot);
	void releaseChannels(SongSlot &song);
	void trackAdvance(uint16 slot);
	void sequencerParseEvent(uint16 slot);
	void assignChannel(SongSlot &song, uint16 songChannel);
	uint8 readByte(SongSlot &song);
	void skipBytes(SongSlot &song, uint32 count);
	bool readDelta(SongSlot &song, uint32 &delta);
	void shutdownDevice();

	DriverVersion _driverVersion;
	MidiDriver *_midiDriver = nullptr;
	mutable Common::Mutex _mutex;
	bool _isStarted = false;
	bool _timerInstalled = false;
	uint8 _activeNoteCount = 0;
	uint16 _pendingVolumeCount = 0;
	uint16 _pendingVolumes[16];
	uint16 _pendingVolumeChannels[16];
	bool _sendImmediate = false;
	uint32 _sequencerClock = 0;
	uint16 _vocBlockCount = 0;
	bool _toyReadingStopped = true;
	uint16 _toyScanStep = 0;
	uint32 _toyButtons = 0;
	uint32 _toyHostButtons = 0;
	bool _toySleepUseStopped = true;
	uint16 _toyReadParameter = 0;
	uint32 _toyLineMask = 0;
	uint8 _toyPortBytes[8];
	OutputChannel _outputChannels[16];
	bool _vocCountEnabled = false;
	uint32 _timeCounter = 0;
	uint32 _vocCounter = 0;
	ActiveNote _activeNotes[64];
	SongSlot _songs[kSlotCount];
	uint16 _quarterNoteTiming = 0;
	uint32 _ticksPerQuarter = 0;
	uint16 _allowedChannels = 0xFFFF;
	uint16 _percussionChannel = 9;
	uint32 _vocSnapshot = 0;
	/** Events performed by the slot in the running tick (a looping song of zero deltas stops at its size). */
	uint32 _eventsThisTick = 0;
};

} // namespace Tumbry

#endif
