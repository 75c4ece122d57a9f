#ifndef AUDIO_MIDICHANNEL_H
#define AUDIO_MIDICHANNEL_H

#include "common/types.h"

class MidiDriver;

/**
 * One of a driver's 16 MIDI channels, handed out by allocateChannel() (and
 * getPercussionChannel() for channel 9). Every call becomes a channel
 * message sent through the driver.
 */
class MidiChannel {
public:
	MidiChannel(MidiDriver *driver, byte number) : _driver(driver), _number(number) {}
	virtual ~MidiChannel() {}

	MidiDriver *device() { return _driver; }
	/** 0-15. */
	byte getNumber() const { return _number; }
	/** Gives the channel back to its driver's pool. */
	void release() { _allocated = false; }
	bool isAllocated() const { return _allocated; }
	void setAllocated(bool allocated) { _allocated = allocated; }

	/** A channel message; its own channel number replaces the low nibble of the status byte. */
	virtual void send(uint32 b);

	void noteOff(byte note) { send(0x80 | (uint32)note << 8); }
	void noteOn(byte note, byte velocity) { send(0x90 | (uint32)note << 8 | (uint32)velocity << 16); }
	void programChange(byte program) { send(0xC0 | (uint32)program << 8); }
	/** −8192..8191, 0 = centre. */
	void pitchBend(int16 bend);
	void controlChange(byte control, byte value) { send(0xB0 | (uint32)control << 8 | (uint32)value << 16); }
	void modulationWheel(byte value) { controlChange(1, value); }
	void volume(byte value) { controlChange(7, value); }
	/** 0 = left, 64 = centre, 127 = right. */
	void panPosition(byte value) { controlChange(10, value); }
	void expression(byte value) { controlChange(11, value); }
	void sustain(bool on) { controlChange(64, on ? 127 : 0); }
	void allNotesOff() { controlChange(123, 0); }
	/** Semitones a full bend reaches (registered parameter 0). */
	void pitchBendFactor(byte semitones);

private:
	MidiDriver *_driver;
	byte _number;
	bool _allocated = false;
};

#endif
