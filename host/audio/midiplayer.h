#ifndef AUDIO_MIDIPLAYER_H
#define AUDIO_MIDIPLAYER_H

#include "audio/mididrv.h"
#include "common/mutex.h"
#include "common/types.h"

class MidiParser;

namespace Audio {

/**
 * Plays one song of a MidiParser on a MidiDriver: the parser sends its events
 * to the player, which scales channel volumes (CC 7) by a master volume and
 * forwards them to the driver, and restarts or stops the song at its end.
 *
 * Threads. The driver calls timerCallback() on its own thread (the mixer
 * thread for our emulated drivers); the main thread plays, stops and sets
 * volumes. Both sides take _mutex, which guards the parser, the song data
 * and the volumes. The mutex is recursive, so a driver that calls back while
 * the main thread holds it cannot deadlock that thread against itself.
 *
 * Teardown. The driver's timer may still be running a callback when the
 * player is destroyed unless the driver's stream is already stopped: stop
 * the mixer's sounds (Mixer::stopAll()) first. The destructor then clears the
 * driver's timer callback and closes and deletes the driver.
 *
 * Subclasses (a game's own player) set up the song themselves: fill
 * _midiData (from malloc(); the player frees it), create _parser, set its
 * driver to this player and its timer rate to the driver's base tempo, then
 * set _isLooping and _isPlaying under _mutex.
 */
class MidiPlayer : public MidiDriver_BASE {
public:
	MidiPlayer();
	/** Stops the song and closes and deletes the driver. */
	~MidiPlayer() override;

	// MidiDriver_BASE, in its slot order.
	/** Channel messages from the parser: CC 7 is scaled by the master volume. */
	void send(uint32 b) override;
	void send(int8 source, uint32 b) override;
	void sysEx(const byte *msg, uint16 length) override;
	void metaEvent(byte type, const byte *data, uint16 length) override;
	void metaEvent(int8 source, byte type, const byte *data, uint16 length) override;

	// Added by the player, in this order.
	/** Stops the parser, unloads the song and frees its data. */
	virtual void stop();
	/** Halts the song where it is and silences the driver. */
	virtual void pause();
	virtual void resume();
	/** Master volume 0-255 (clamped); rescales every channel's volume at once. */
	virtual void setVolume(int volume);
	/** Sends `b` to the driver on channel `ch`. */
	virtual void sendToChannel(byte ch, uint32 b);
	/** The song reached its end: starts it over when looping, else stops. */
	virtual void endOfTrack();
	/** One timer period: advances the parser (under _mutex) while playing. */
	virtual void onTimer();

	int getVolume() const { return _masterVolume; }
	bool isPlaying() const { return _isPlaying; }
	bool isLooping() const { return _isLooping; }
	void setLooping(bool loop) { _isLooping = loop; }
	bool hasNativeMT32() const { return _nativeMT32; }
	MidiDriver *getDriver() const { return _driver; }

	/**
	 * Detects the device for `flags` (MidiDriver device flags) and creates its
	 * driver in _driver (none when detection finds nothing). The driver is not
	 * opened: the caller opens it and installs timerCallback() with this
	 * player as parameter. _nativeMT32 is set when the device is an MT-32 or
	 * the "native_mt32" setting asks for it.
	 */
	void createDriver(int flags);

	/** Applies "music_volume" (0-255) and "mute" from the configuration to setVolume(). */
	void syncVolume();

	/**
	 * Starts a Standard MIDI File from `data` (copied). False (and nothing
	 * plays) without an open driver or when the data is not a valid SMF.
	 */
	bool playSMF(const byte *data, uint32 size, bool loop);

	/** The driver's timer callback; `data` is the player. */
	static void timerCallback(void *data);

protected:
	/** Deletes the parser, or leaves it to onTimer() when called from inside it. */
	void releaseParser();

	MidiDriver *_driver = nullptr;
	MidiParser *_parser = nullptr;
	/** The song the parser reads, from malloc(); freed by stop(). */
	byte *_midiData = nullptr;
	bool _isLooping = false;
	bool _isPlaying = false;
	bool _nativeMT32 = false;
	Common::Mutex _mutex;
	/** Last CC 7 value (0-127) each channel asked for; 0xFF until one came. */
	byte _channelsVolume[16];
	int _masterVolume = 255;

private:
	/** True while onTimer() is inside the parser. */
	bool _inParser = false;
	/** A parser stop() released from inside the parser, deleted when it returns. */
	MidiParser *_retiredParser = nullptr;
	bool _paused = false;
};

} // namespace Audio

#endif
