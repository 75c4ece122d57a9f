#ifndef AUDIO_MIDIDRV_H
#define AUDIO_MIDIDRV_H

#include "audio/midichannel.h"
#include "common/str.h"
#include "common/timer.h"
#include "common/types.h"

#include <memory>

namespace Audio {
class Mixer;
}

/** What kind of music a device plays. */
enum MusicType {
	kMusicTypeInvalid = -1,
	kMusicTypeNull = 0,
	kMusicTypeAdLib = 1,
	kMusicTypeGM = 2,
	kMusicTypeMT32 = 3
};

/** The device kinds a game can play, passed to MidiDriver::detectDevice(). */
enum MidiDeviceFlags {
	kMidiDeviceAdLib = 0x08,
	/** Console sound chips (CD-based systems): no MIDI device plays them. */
	kMidiDeviceConsole = 0x200,
	kMidiDeviceMidi = 0x400,
	kMidiDevicePreferMT32 = 0x800,
	kMidiDevicePreferGM = 0x1000
};

/**
 * Anything that takes MIDI messages. The virtual functions keep the slot
 * order the plug-ins are built against; new ones go at the end of MidiDriver.
 */
class MidiDriver_BASE {
public:
	static constexpr byte kPercussionChannel = 9;

	virtual ~MidiDriver_BASE() {}

	/**
	 * One short message packed as status | first << 8 | second << 16; the
	 * status's low nibble is the channel.
	 */
	virtual void send(uint32 b) = 0;
	/** From one of several sources; the default ignores the source. */
	virtual void send(int8 source, uint32 b) { send(b); }
	/** A system exclusive message without the F0 and F7 framing bytes. */
	virtual void sysEx(const byte *msg, uint16 length) {}
	virtual void sysExNoDelay(const byte *msg, uint16 length) { sysEx(msg, length); }
	/** Meta events (0x2F = end of track); ignored by default. */
	virtual void metaEvent(byte type, const byte *data, uint16 length) {}
	virtual void metaEvent(int8 source, byte type, const byte *data, uint16 length) { metaEvent(type, data, length); }
	/** All notes off on all 16 channels; with `stopSustainedNotes` also the sustain pedal. */
	virtual void stopAllNotes(bool stopSustainedNotes = true);
	virtual bool isReady(int8 source = -1) { return true; }

	void send(byte status, byte first, byte second) { send((uint32)status | (uint32)first << 8 | (uint32)second << 16); }
};

/**
 * A device that plays MIDI. Made through detectDevice() + createMidi(),
 * opened, fed, closed, deleted.
 *
 * Timer: the callback set with setTimerCallback() runs every getBaseTempo()
 * µs of rendered audio; for the host's drivers that is on the mixer thread,
 * inside the driver's stream. close() and setTimerCallback(nullptr, nullptr)
 * never wait for the mixer: they only stop further calls. So they may be
 * called under a lock the callback also takes.
 */
class MidiDriver : public MidiDriver_BASE {
public:
	typedef uint32 DeviceHandle;

	enum {
		MERR_CANNOT_CONNECT = 1,
		MERR_DEVICE_NOT_AVAILABLE = 3,
		MERR_ALREADY_OPEN = 4
	};

	/** property(): the set of channels allocateChannel() hands out (bit n = channel n). */
	static constexpr int kPropChannelMask = 3;

	/** 0 on success, else one of the MERR_ values. */
	virtual int open() = 0;
	virtual bool isOpen() const = 0;
	virtual void close() = 0;
	/** Sets a property and returns its previous value (0 for properties the driver does not have). */
	virtual uint32 property(int prop, uint32 param) { return 0; }
	/** Sends the registered parameter 0 (pitch-bend range) to `channel`. */
	virtual void setPitchBendRange(byte channel, uint range);
	virtual void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) = 0;
	/** µs between two timer callbacks. */
	virtual uint32 getBaseTempo() = 0;
	/** A free melodic channel (never 9), or null. */
	virtual MidiChannel *allocateChannel() { return nullptr; }
	/** Channel 9, or null. */
	virtual MidiChannel *getPercussionChannel() { return nullptr; }
	virtual void setEngineSoundFont(const byte *data, uint32 size) {}
	virtual bool acceptsSoundFontData() { return false; }

	/**
	 * The device to use for a game that can play the kinds in `flags`
	 * (MidiDeviceFlags), honouring the "music_driver" setting: "auto"
	 * (default), "null", "adlib", "fluidsynth" or "gm", "mt32" (played on the
	 * GM device: there is no MT-32 emulation). A choice the game or the
	 * machine cannot play falls back to "auto" with a warning. Auto: MIDI and
	 * a soundfont → GM; else AdLib → AdLib; else the null device.
	 */
	static DeviceHandle detectDevice(int flags);
	/** kMusicTypeInvalid for a handle no device has. */
	static MusicType getMusicType(DeviceHandle handle);
	/** The device's name ("null", "adlib", "fluidsynth"); empty for an invalid handle. */
	static Common::String getDeviceName(DeviceHandle handle);
	/** A new, unopened driver for the device; null when there is none (the game then runs without music). */
	static MidiDriver *createMidi(DeviceHandle handle);

	/** The GM soundfont to use: "soundfont" when that file exists, else an installed default; empty when none. */
	static Common::String findSoundFont();

	/**
	 * The General MIDI synthesizer: FluidSynth unless replaced (null removes
	 * it). Without one no GM device is detected.
	 */
	typedef MidiDriver *(*Factory)();
	/** Replaces the General MIDI device (FluidSynth by default); returns the previous one. */
	static Factory setGeneralMidiFactory(Factory factory);

	/** Resets sent to a GM device and to an MT-32 before a game's own setup. */
	void sendGMReset();
	void sendMT32Reset();

	/** MT-32 program → the nearest General MIDI program, chosen by instrument name. */
	static const byte _mt32ToGm[128];
};

/**
 * The 16 channels a host driver hands out, honouring the channel-mask
 * property. Not thread-safe: allocation belongs to the thread that drives
 * the music.
 */
class MidiChannelSet {
public:
	explicit MidiChannelSet(MidiDriver *driver);
	MidiChannel *allocate();
	MidiChannel *percussion() { return _channels[MidiDriver_BASE::kPercussionChannel].get(); }
	/** Sets the mask and returns the previous one. */
	uint32 setMask(uint32 mask);
	uint32 mask() const { return _mask; }

private:
	std::unique_ptr<MidiChannel> _channels[16];
	uint32 _mask = 0xFFFF;
};

#endif
