#ifndef AUDIO_DECIBELS_H
#define AUDIO_DECIBELS_H

#include "common/types.h"

namespace Audio {

/**
 * An attenuation in hundredths of a decibel (0 = full, −600 = −6 dB) as a
 * channel volume 0-255: 255 × 10^(value / 2000), rounded to the nearest
 * step. −10000 (−100 dB) and below are silence; values above 0 give 255.
 */
byte decibelsToMixerVolume(int centibels);

} // namespace Audio

#endif
