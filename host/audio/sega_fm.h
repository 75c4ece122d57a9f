#ifndef AUDIO_SEGA_FM_H
#define AUDIO_SEGA_FM_H

#include "common/types.h"

namespace Audio {

/**
 * The console's FM synthesizer: six channels of four operators, two register
 * banks (bank 0 for channels 1-3, bank 1 for 4-6), the low-frequency
 * oscillator and timers A and B. One output sample per 144 master clocks.
 *
 * Register map (bank 0 unless noted):
 *   0x22  LFO: bit 3 on, bits 0-2 rate
 *   0x24  timer A bits 2-9; 0x25 bits 0-1 its bits 0-1; 0x26 timer B
 *   0x27  bit 0 run A, bit 1 run B, bits 2-5 flag enables and resets
 *   0x28  key: bits 0-2 channel (0-2, 4-6), bits 4-7 operators 1, 2, 3, 4
 *   per operator (both banks, + channel 0-2, + 4/8/C for operators 3/2/4):
 *   0x30 detune (bits 4-6), multiple (bits 0-3); 0x40 total level (7 bits);
 *   0x50 key scale (bits 6-7), attack rate (bits 0-4);
 *   0x60 LFO amplitude on (bit 7), first decay rate; 0x70 second decay rate;
 *   0x80 sustain level (bits 4-7), release rate (bits 0-3)
 *   per channel (both banks): 0xA4 block (bits 3-5) and frequency bits 8-10,
 *   held until 0xA0 brings frequency bits 0-7; 0xB0 feedback (bits 3-5) and
 *   algorithm (bits 0-2); 0xB4 left (bit 7), right (bit 6), LFO amplitude
 *   depth (bits 4-5) and frequency depth (bits 0-2).
 * Not emulated: the SSG envelopes (0x90), channel 3's separate operator
 * frequencies (0xA8-0xAE) and the DAC (0x2A, 0x2B); their writes are
 * accepted and do nothing.
 *
 * Levels: the envelope attenuation has 10 bits of 3/32 dB; an operator's
 * output is a signed 14-bit value; a channel's output is clamped to 14 bits.
 */
class SegaFMChip {
public:
	static constexpr int kMasterClock = 7670453;
	static constexpr int kSampleRate = kMasterClock / 144; // 53267 Hz
	static constexpr int kChannels = 6;
	static constexpr int kMaxChannelOutput = 8191;

	SegaFMChip();
	void reset();

	/** A register write; `bank` 0 or 1. Registers the chip has not are ignored. */
	void writeReg(int bank, uint8 reg, uint8 value);

	/**
	 * Adds `frames` stereo samples into `out` (interleaved left, right). Each
	 * channel's output is scaled by gain[channel] / 256 first.
	 */
	void generate(int32 *out, int frames, const int *gain);

	/** Samples until the next overflow of a running timer, or −1 when none runs. */
	int samplesToTimerEvent() const;
	/**
	 * Advances the timers by `samples` (at most samplesToTimerEvent()).
	 * Returns bit 0 when timer A overflowed, bit 1 when timer B did.
	 */
	int advanceTimers(int samples);

private:
	enum EnvelopeState { kAttack, kDecay, kSustain, kRelease };

	struct Operator {
		uint32 phase = 0;   // 20 bits; the top 10 index the sine
		uint32 step = 0;    // phase step without the LFO
		uint32 lfoStep = 0; // phase step at the channel's current LFO position
		uint8 detune = 0, multiple = 0, totalLevel = 0x7F, keyScale = 0;
		uint8 attackRate = 0, decayRate = 0, sustainRate = 0, releaseRate = 0;
		uint16 sustainLevel = 0;
		bool lfoAmplitude = false;
		bool keyOn = false;
		EnvelopeState state = kRelease;
		int attenuation = 0x3FF; // 10 bits
		int keyScaleRate = 0;
		/** Effective rates (0-63) of the four envelope states, with key scaling. */
		uint8 rate[4] = {0, 0, 0, 0};
	};

	struct Channel {
		Operator op[4];     // operators 1, 2, 3, 4
		uint16 frequency = 0; // 11 bits
		uint8 block = 0;
		uint8 frequencyLatch = 0;
		uint8 algorithm = 0, feedback = 0;
		bool left = true, right = true;
		uint8 amplitudeDepth = 0, frequencyDepth = 0;
		int32 feedbackHistory[2] = {0, 0};
		/** The LFO position the operators' lfoStep was computed for; −1: recompute. */
		int lfoStepFor = -1;
	};

	struct Timer {
		int period = 0;   // samples per overflow
		int remaining = 0;
		bool running = false;
	};

	void updateStep(Channel &ch);
	void updateOperatorStep(Channel &ch, Operator &op);
	static void updateRates(Operator &op);
	void keyOnOff(Channel &ch, int opMask);
	void clockEnvelopes();
	int32 channelOutput(Channel &ch, int lfoAm, int lfoPm);
	int32 operatorOutput(Operator &op, int32 modulation, int lfoAttenuation) const;
	void writeOperator(Channel &ch, Operator &op, int reg, uint8 value);
	void writeTimerControl(uint8 value);
	void startTimer(Timer &t, bool run);

	Channel _ch[kChannels];
	bool _lfoOn = false;
	uint8 _lfoRate = 0;
	int _lfoCounter = 0;   // samples within the current LFO step
	int _lfoStep = 0;      // 0-127
	int _egCounter = 0;    // envelope clock, once every 3 samples
	int _egDivider = 0;
	Timer _timerA, _timerB;
	uint16 _timerAValue = 0;
	uint8 _timerBValue = 0;
};

} // namespace Audio

#endif
