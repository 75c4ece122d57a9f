#include "audio/adlib.h"

// The AdLib driver's General MIDI bank: one two-operator patch per GM
// instrument family (programs 8n..8n+7 share family n), and a few drum
// patches for the percussion keys of channel 10.
//
// Units, per operator {characteristic, level, attack/decay, sustain/release,
// waveform} as in AdLibOperator:
//   characteristic  0x80 tremolo, 0x40 vibrato, 0x20 sustained envelope (held
//                   while the key is down), 0x10 key-scaled rates, low nibble
//                   frequency multiple (0 = ½, 1-15 = ×1..×15 with 11, 13, 14
//                   rounded down to 10, 12, 12);
//   level           bits 6-7 key scaling (louder low notes), bits 0-5
//                   attenuation in 0.75 dB steps (0 loudest, 63 ≈ −47 dB);
//                   the carrier's is the patch's base level, the driver adds
//                   velocity, volume and expression on top;
//   attack/decay    two rates 0-15 (15 fastest: attack ≈ 0.2 ms, decay ≈ 2 ms;
//                   each step down roughly doubles the time);
//   sustain/release sustain level in 3 dB steps below the peak (high nibble),
//                   release rate 0-15 (low nibble);
//   waveform        0 sine, 1 half sine, 2 absolute sine, 3 quarter sine.
// feedbackConnection: modulator self-feedback 0-7 in bits 1-3 (7 is noise-like),
// bit 0 set = the two operators sound side by side (organ-like) instead of FM.

namespace Audio {
namespace AdLibBank {

namespace {

const AdLibPatch kFamilies[16] = {
	// 0 piano: bright attack, decaying body
	{{0x01, 0x1A, 0xF2, 0x53, 0}, {0x01, 0x00, 0xF3, 0x74, 0}, 0x06},
	// 1 chromatic percussion: metallic overtone on the modulator, long ring
	{{0x07, 0x1C, 0xF5, 0x55, 0}, {0x01, 0x00, 0xF4, 0x35, 0}, 0x02},
	// 2 organ: held, additive, no feedback colour
	{{0x21, 0x06, 0xF0, 0x0F, 0}, {0x21, 0x00, 0xF0, 0x0F, 0}, 0x01},
	// 3 guitar: plucked, mild feedback
	{{0x01, 0x1E, 0xF3, 0x84, 0}, {0x01, 0x00, 0xF3, 0x75, 0}, 0x0A},
	// 4 bass: half-frequency modulator, quick decay
	{{0x00, 0x1A, 0xF2, 0x74, 0}, {0x01, 0x00, 0xF4, 0x76, 0}, 0x08},
	// 5 strings: slow bow attack, held
	{{0x21, 0x1F, 0x73, 0x15, 0}, {0x21, 0x00, 0x72, 0x06, 0}, 0x0C},
	// 6 ensemble: slower still, with vibrato
	{{0x61, 0x20, 0x62, 0x14, 0}, {0x61, 0x00, 0x62, 0x06, 0}, 0x0A},
	// 7 brass: bright, strong feedback
	{{0x21, 0x16, 0x74, 0x04, 0}, {0x21, 0x00, 0x73, 0x04, 0}, 0x0E},
	// 8 reed: second harmonic on the modulator
	{{0x22, 0x1C, 0x85, 0x05, 0}, {0x21, 0x00, 0x84, 0x05, 0}, 0x0A},
	// 9 pipe: nearly pure, breathy
	{{0x21, 0x2A, 0x75, 0x05, 0}, {0x21, 0x00, 0x74, 0x05, 0}, 0x04},
	// 10 synth lead: half-sine modulator, hard attack
	{{0x21, 0x14, 0xF1, 0x03, 1}, {0x21, 0x00, 0xF1, 0x05, 0}, 0x0E},
	// 11 synth pad: soft, slow
	{{0x21, 0x20, 0x42, 0x04, 0}, {0x21, 0x00, 0x42, 0x05, 0}, 0x06},
	// 12 synth effects: detuned fourth harmonic, slow release
	{{0x24, 0x1A, 0x63, 0x25, 0}, {0x21, 0x00, 0x53, 0x26, 0}, 0x0C},
	// 13 ethnic: plucked with a third-harmonic edge
	{{0x03, 0x1E, 0xF4, 0x56, 0}, {0x01, 0x00, 0xF5, 0x46, 0}, 0x06},
	// 14 percussive: short hit
	{{0x01, 0x10, 0xF7, 0x77, 0}, {0x00, 0x00, 0xF6, 0x77, 0}, 0x0E},
	// 15 sound effects: high multiple and full feedback make noise
	{{0x0F, 0x00, 0xF2, 0x33, 0}, {0x01, 0x00, 0xF3, 0x34, 0}, 0x0E},
};

enum Drum { kKick, kSnare, kTom, kClosedHat, kOpenHat, kCymbal, kClick, kNumDrums };

const AdLibPatch kDrums[kNumDrums] = {
	// kick: low sine with a falling thump
	{{0x00, 0x0B, 0xF8, 0xA8, 0}, {0x00, 0x00, 0xF6, 0x88, 0}, 0x08},
	// snare: noise over a short body
	{{0x0E, 0x00, 0xF8, 0xB6, 0}, {0x01, 0x00, 0xF7, 0x97, 0}, 0x0E},
	// tom: pitched, short
	{{0x01, 0x10, 0xF8, 0x86, 0}, {0x00, 0x00, 0xF6, 0x86, 0}, 0x06},
	// closed hi-hat: very short noise
	{{0x0F, 0x00, 0xFA, 0xFA, 0}, {0x0F, 0x00, 0xFA, 0xF9, 0}, 0x0E},
	// open hi-hat: noise, longer tail
	{{0x0F, 0x00, 0xF8, 0x55, 0}, {0x0F, 0x00, 0xF8, 0x56, 0}, 0x0E},
	// cymbal: noise, long ring
	{{0x0F, 0x00, 0xF5, 0x33, 0}, {0x0E, 0x00, 0xF5, 0x34, 0}, 0x0E},
	// clicks and wood: a short bright tick
	{{0x05, 0x08, 0xFA, 0xF8, 0}, {0x01, 0x00, 0xFA, 0xF8, 0}, 0x04},
};

struct DrumKey {
	byte drum;
	/** MIDI note the drum sounds at. */
	byte note;
};

/** Keys 35-81 of the GM percussion map. */
const DrumKey kDrumKeys[] = {
	{kKick, 36},      // 35 acoustic bass drum
	{kKick, 38},      // 36 bass drum
	{kClick, 84},     // 37 side stick
	{kSnare, 60},     // 38 acoustic snare
	{kSnare, 64},     // 39 hand clap
	{kSnare, 62},     // 40 electric snare
	{kTom, 43},       // 41 low floor tom
	{kClosedHat, 96}, // 42 closed hi-hat
	{kTom, 47},       // 43 high floor tom
	{kClosedHat, 92}, // 44 pedal hi-hat
	{kTom, 50},       // 45 low tom
	{kOpenHat, 96},   // 46 open hi-hat
	{kTom, 53},       // 47 low-mid tom
	{kTom, 57},       // 48 high-mid tom
	{kCymbal, 84},    // 49 crash cymbal 1
	{kTom, 60},       // 50 high tom
	{kCymbal, 88},    // 51 ride cymbal 1
	{kCymbal, 80},    // 52 chinese cymbal
	{kCymbal, 91},    // 53 ride bell
	{kOpenHat, 100},  // 54 tambourine
	{kCymbal, 86},    // 55 splash cymbal
	{kClick, 79},     // 56 cowbell
	{kCymbal, 82},    // 57 crash cymbal 2
	{kClick, 60},     // 58 vibraslap
	{kCymbal, 90},    // 59 ride cymbal 2
	{kTom, 72},       // 60 high bongo
	{kTom, 67},       // 61 low bongo
	{kTom, 74},       // 62 mute high conga
	{kTom, 70},       // 63 open high conga
	{kTom, 64},       // 64 low conga
	{kTom, 69},       // 65 high timbale
	{kTom, 62},       // 66 low timbale
	{kClick, 88},     // 67 high agogo
	{kClick, 83},     // 68 low agogo
	{kClosedHat, 100},// 69 cabasa
	{kClosedHat, 98}, // 70 maracas
	{kClick, 96},     // 71 short whistle
	{kClick, 91},     // 72 long whistle
	{kClosedHat, 94}, // 73 short guiro
	{kOpenHat, 94},   // 74 long guiro
	{kClick, 93},     // 75 claves
	{kClick, 86},     // 76 high wood block
	{kClick, 81},     // 77 low wood block
	{kClick, 77},     // 78 mute cuica
	{kClick, 72},     // 79 open cuica
	{kClick, 100},    // 80 mute triangle
	{kCymbal, 100},   // 81 open triangle
};

const byte kFirstDrumKey = 35;

} // namespace

const AdLibPatch &melodicPatch(byte program) {
	return kFamilies[(program & 0x7F) >> 3];
}

const AdLibPatch *percussionPatch(byte key, byte &soundingNote) {
	if (key < kFirstDrumKey || key - kFirstDrumKey >= (int)ARRAYSIZE(kDrumKeys))
		return nullptr;
	const DrumKey &k = kDrumKeys[key - kFirstDrumKey];
	soundingNote = k.note;
	return &kDrums[k.drum];
}

} // namespace AdLibBank
} // namespace Audio
