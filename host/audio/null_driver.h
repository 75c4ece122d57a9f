#ifndef AUDIO_NULL_DRIVER_H
#define AUDIO_NULL_DRIVER_H

#include "audio/mididrv_emulated.h"

namespace Audio {

/**
 * The device of games played without music: it takes every message and
 * plays silence, but its timer runs like any other driver's, so songs still
 * advance, loop and end on time.
 */
class NullMidiDriver : public MidiDriver_Emulated {
public:
	explicit NullMidiDriver(Mixer *mixer) : MidiDriver_Emulated(mixer), _channelSet(this) {}

	using MidiDriver::send;
	void send(uint32 b) override {}
	uint32 property(int prop, uint32 param) override;
	MidiChannel *allocateChannel() override { return _channelSet.allocate(); }
	MidiChannel *getPercussionChannel() override { return _channelSet.percussion(); }

	bool isStereo() const override { return false; }
	int getRate() const override;
	void generateSamples(int16 *buf, int numFrames) override;

private:
	MidiChannelSet _channelSet;
};

} // namespace Audio

/** A new null driver on the mixer of g_system (see makeEmulatedDriverPlayer). */
MidiDriver *createNullMidiDriver();

#endif
