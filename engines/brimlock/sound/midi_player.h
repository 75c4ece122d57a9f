#ifndef BRIMLOCK_SOUND_MIDI_PLAYER_H
#define BRIMLOCK_SOUND_MIDI_PLAYER_H

#include "audio/mididrv.h"
#include "common/mutex.h"

class MidiChannel;
class MidiParser;

namespace Brimlock {

class BrimlockEngine;
class MidiResource;

/**
 * Plays converted MIDI music: the host's SMF parser sends its messages here,
 * and they go on to the real driver's channels with the channel volumes
 * scaled by the master volume. The driver's timer thread advances the parser
 * under this player's mutex.
 */
class MidiPlayer : public MidiDriver {
public:
	MidiPlayer(BrimlockEngine *engine, MidiDriver *driver);
	~MidiPlayer() override;

	void send(uint32 b) override;
	int open() override;
	bool isOpen() const override { return _driver != nullptr; }
	void close() override;
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {}
	uint32 getBaseTempo() override;
	MidiChannel *allocateChannel() override { return nullptr; }
	MidiChannel *getPercussionChannel() override { return nullptr; }

	/** Starts a piece; a piece without data only stops what played. */
	void playMusic(const MidiResource *midi, int volume, bool loop);
	void stopMusic();
	void setVolume(int percent);
	void syncVolume();
	static void onTimer(void *data);

	bool isPlaying() const { return _isPlaying; }
	BrimlockEngine *getEngine() const { return _engine; }
	uint8 getMasterVolume() const { return _masterVolume; }

	bool _nativeMT32 = false;
	bool _isGM = false;
	bool _passThrough = false;

private:
	BrimlockEngine *_engine;
	MidiChannel *_channelsTable[16] = {};
	MidiDriver *_driver;
	MidiParser *_parser;
	uint8 _channelsVolume[16];
	bool _isPlaying = false;
	uint8 _masterVolume = 0;
	int32 _musicVolumePercent = 100;
	Common::Mutex _mutex;

	void installTimer();
};

} // namespace Brimlock

#endif
