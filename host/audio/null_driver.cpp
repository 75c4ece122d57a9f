/*
 * Implements the silent driver: only the channel-mask property gets an answer, the rate follows
 * g_system's mixer when there is one, and rendering writes zeros.
 */
#include "audio/null_driver.h"

#include "backend/system.h"

#include <algorithm>

namespace Audio {

uint32 NullMidiDriver::property(int prop, uint32 param) {
	if (prop == kPropChannelMask)
		return _channelSet.setMask(param);
	return 0;
}

int NullMidiDriver::getRate() const {
	return _mixer ? (int)_mixer->getOutputRate() : Mixer::kDefaultOutputRate;
}

void NullMidiDriver::generateSamples(int16 *buf, int numFrames) {
	// The driver reports mono, so numFrames values cover the whole buffer.
	std::fill(buf, buf + numFrames, 0);
}

} // namespace Audio

MidiDriver *createNullMidiDriver() {
	Audio::Mixer *mixer = g_system ? g_system->getMixer() : nullptr;
	return makeEmulatedDriverPlayer(std::make_shared<Audio::NullMidiDriver>(mixer));
}
