#include "audio/decibels.h"

#include <algorithm>
#include <cmath>

namespace Audio {

byte decibelsToMixerVolume(int centibels) {
	// −100 dB is where the games treat a volume as switched off, even though
	// the formula would still give a fraction of a step above it.
	if (centibels <= -10000)
		return 0;
	if (centibels >= 0)
		return 255;
	const double volume = 255.0 * std::pow(10.0, centibels / 2000.0);
	return (byte)std::clamp(std::lround(volume), 0L, 255L);
}

} // namespace Audio
