#ifndef AUDIO_FLUIDSYNTH_FLUIDSYNTH_DRIVER_H
#define AUDIO_FLUIDSYNTH_FLUIDSYNTH_DRIVER_H

// The General MIDI synthesizer. Its implementation is a target of its own:
// FluidSynth's compile flags must not reach the rest of the host, so this
// header names no FluidSynth type.

class MidiDriver;

namespace Audio {

class Mixer;

/**
 * A new, unopened General MIDI driver on FluidSynth. open() loads the
 * soundfont MidiDriver::findSoundFont() names (MERR_DEVICE_NOT_AVAILABLE
 * without one, or without a mixer) and starts playing into the system's
 * mixer as a music stream; the timer callback runs on the mixer thread every
 * getBaseTempo() (4,000 µs) of rendered audio.
 */
MidiDriver *createFluidSynthDriver();

/** The same, playing into `mixer` instead of the system's. */
MidiDriver *createFluidSynthDriver(Mixer *mixer);

} // namespace Audio

#endif
