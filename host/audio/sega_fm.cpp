/*
 * Emulates the FM synthesizer sample by sample. Register writes set channel and operator
 * parameters and recompute phase steps and envelope rates. generate() advances the envelopes every
 * third sample, steps the LFO, and adds each channel's four-operator algorithm output into a
 * stereo buffer. Operators work in the log domain: the attenuation from the envelope, total level
 * and LFO is added to a log-sine lookup and turned back into a level through an exponential table.
 * Timers A and B are counted in samples, apart from generate().
 */
#include "audio/sega_fm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Audio {

namespace {

/**
 * Waveform tables. The sine is kept as attenuation: a quarter wave of
 * −log2(sin) in 1/256 steps, and the output comes back through a table of
 * 2^(−x/256); adding attenuations multiplies levels, as on the chip.
 */
struct WaveTables {
	uint16 logSine[256];
	uint16 exp[256];
	/** LFO frequency modulation: phase-step factor − 1 in 1/65536, per depth and LFO step. */
	int32 pm[8][128];

	WaveTables() {
		for (int i = 0; i < 256; i++) {
			// Each entry samples the first quarter wave at the centre of its step, with 1024 steps
			// per period; e.g. i = 0 gives sin(π/1024) ≈ 0.00307, about 8.35 octaves down, stored
			// as 2137.
			const double s = std::sin((2 * i + 1) * M_PI / 1024.0);
			logSine[i] = (uint16)std::lround(-std::log2(s) * 256.0);
			// exp[0] is 2048 and exp[255] is about 1027, so the table spans one octave; whole
			// octaves are applied as a shift in operatorOutput.
			exp[i] = (uint16)std::lround(2048.0 * std::pow(2.0, -i / 256.0));
		}
		// Peak deviations in cents for frequency depths 0-7.
		static const double kCents[8] = {0, 3.4, 6.7, 10, 14, 20, 40, 80};
		for (int d = 0; d < 8; d++)
			for (int s = 0; s < 128; s++) {
				const double cents = kCents[d] * std::sin(2 * M_PI * s / 128.0);
				// E.g. depth 7 at step 32, the sine's peak, gives 80 cents: 2^(80/1200) − 1 ≈
				// 0.0473, stored as about 3099.
				pm[d][s] = (int32)std::lround((std::pow(2.0, cents / 1200.0) - 1.0) * 65536.0);
			}
	}
};

const WaveTables kTables;

/**
 * Detune in phase-step units, by detune magnitude (1-3) and key code (0-31);
 * detune values 5-7 subtract the amounts of 1-3.
 */
const uint8 kDetune[3][32] = {
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

/**
 * Envelope steps: for each row, the attenuation added on the 8 successive
 * envelope clocks at which a rate updates. Rates below 48 use rows 0-3 by
 * their low two bits (rates 0 and 1 never move), 48-59 rows 4-15, 60-63 row 16.
 */
const uint8 kEnvelopeSteps[18][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 8, 4, 4, 4, 8}, {4, 8, 4, 8, 4, 8, 4, 8}, {4, 8, 8, 8, 4, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0, 0, 0},
};

/** Row of kEnvelopeSteps and envelope-clock shift for each effective rate. */
struct EnvelopeRates {
	uint8 row[64];
	uint8 shift[64];
	constexpr EnvelopeRates() : row(), shift() {
		for (int rate = 0; rate < 64; rate++) {
			// E.g. rate 45 → row 1 (45 & 3), rate 50 → row 6, rates 60-63 → row 16 (8 on every
			// clock), and rates 0-1 → row 17, which is all zeros.
			row[rate] = (uint8)(rate < 2 ? 17 : rate < 48 ? (rate & 3) : rate < 60 ? rate - 44 : 16);
			// Slow rates update less often: rates 4-7 get shift 10 (once every 1024 envelope
			// clocks), rates 40-43 get shift 1, and rates from 44 up update on every clock.
			shift[rate] = (uint8)(rate < 44 ? 11 - (rate >> 2) : 0);
		}
	}
};
constexpr EnvelopeRates kEnvelopeRates;
constexpr const uint8 *kEnvelopeRow = kEnvelopeRates.row;
constexpr const uint8 *kEnvelopeShift = kEnvelopeRates.shift;

/** Samples per LFO step (128 steps a period) for rates 0-7: about 3.8 to 72 Hz. */
const int kLfoSamplesPerStep[8] = {109, 78, 72, 68, 63, 45, 9, 6};
/** Right shift of the LFO amplitude (0-126) for depths 0-3: 0, 1.4, 5.9 and 11.8 dB. */
const int kAmplitudeShift[4] = {8, 3, 1, 0};

constexpr int kMaxAttenuation = 0x3FF;

/** Key code: block and the top frequency bits, for key scaling and detune. */
int keyCode(int block, int frequency) {
	// f11 to f8 are frequency bits 10 down to 7.
	const int f11 = (frequency >> 10) & 1, f10 = (frequency >> 9) & 1, f9 = (frequency >> 8) & 1,
	          f8 = (frequency >> 7) & 1;
	// n3 is set when f11 is set together with any of f10, f9 or f8, or when f11 is clear and all
	// three are set; e.g. block 4 with frequency 0x400 gives f11 = 1, n3 = 0 and key code 18.
	const int n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
	return block << 2 | f11 << 1 | n3;
}

/** The effective rate 0-63 for a 5-bit rate value (0 stays 0). */
int effectiveRate(int rate, int keyScaleRate) {
	// E.g. rate 31 with key-scale rate 5 gives min(63, 67) = 63; rate 10 with key-scale rate 2
	// gives 22.
	return rate == 0 ? 0 : std::min(63, 2 * rate + keyScaleRate);
}

} // namespace

SegaFMChip::SegaFMChip() {
	reset();
}

// The timer periods are set to those of register value 0, matching the cleared timer values.
void SegaFMChip::reset() {
	for (Channel &ch : _ch)
		ch = Channel();
	_lfoOn = false;
	_lfoRate = 0;
	_lfoCounter = _lfoStep = 0;
	_egCounter = _egDivider = 0;
	_timerA = _timerB = Timer();
	_timerAValue = 0;
	_timerBValue = 0;
	_timerA.period = 1024;
	_timerB.period = 16 * 256;
}

void SegaFMChip::writeReg(int bank, uint8 reg, uint8 value) {
	if (bank != 0 && bank != 1)
		return;
	// Global registers below 0x30 exist only in bank 0; bank 1 writes to them are ignored.
	if (reg < 0x30) {
		if (bank != 0)
			return;
		switch (reg) {
		case 0x22:
			_lfoOn = (value & 8) != 0;
			_lfoRate = value & 7;
			// Turning the LFO off also restarts it from step 0 for the next time it is enabled.
			if (!_lfoOn)
				_lfoStep = _lfoCounter = 0;
			break;
		case 0x24:
			// Timer A's 10-bit value keeps the low two bits set through 0x25; e.g. 0xFF here with
			// 3 there gives 1023, a period of one sample. Changing the period does not reset the
			// running count.
			_timerAValue = (uint16)((_timerAValue & 3) | value << 2);
			_timerA.period = 1024 - _timerAValue;
			break;
		case 0x25:
			_timerAValue = (uint16)((_timerAValue & 0x3FC) | (value & 3));
			_timerA.period = 1024 - _timerAValue;
			break;
		case 0x26:
			_timerBValue = value;
			// E.g. value 200 gives 16 × 56 = 896 samples per overflow.
			_timerB.period = 16 * (256 - value);
			break;
		case 0x27:
			writeTimerControl(value);
			break;
		case 0x28: {
			const int code = value & 7;
			// Codes 3 and 7 name no channel; codes 4-6 select channels 4-6 (indices 3-5).
			if ((code & 3) == 3)
				return;
			// The high nibble is the operator mask, with bit 0 for operator 1.
			keyOnOff(_ch[(code & 4 ? 3 : 0) + (code & 3)], value >> 4);
			break;
		}
		default:
			break;
		}
		return;
	}
	// The low two bits pick the channel within the bank; slot 3 is unused in each group of four
	// registers.
	const int slot = reg & 3;
	if (slot == 3)
		return;
	Channel &ch = _ch[bank * 3 + slot];
	if (reg < 0xA0) {
		// Operator registers run 1, 3, 2, 4 in address order.
		static const int kOperatorOfSlot[4] = {0, 2, 1, 3};
		// E.g. register 0x34 has (reg >> 2) & 3 = 1 and so writes operator 3 (index 2).
		writeOperator(ch, ch.op[kOperatorOfSlot[(reg >> 2) & 3]], reg & 0xF0, value);
		return;
	}
	switch (reg & 0xFC) {
	case 0xA0:
		// Only a write to 0xA0 applies the latched high bits and block, so 0xA4 must be written
		// first; a write to 0xA4 alone changes no pitch.
		ch.frequency = (uint16)((ch.frequencyLatch & 7) << 8 | value);
		ch.block = (ch.frequencyLatch >> 3) & 7;
		updateStep(ch);
		break;
	case 0xA4:
		ch.frequencyLatch = value;
		break;
	case 0xB0:
		ch.algorithm = value & 7;
		ch.feedback = (value >> 3) & 7;
		break;
	case 0xB4:
		ch.left = (value & 0x80) != 0;
		ch.right = (value & 0x40) != 0;
		ch.amplitudeDepth = (value >> 4) & 3;
		ch.frequencyDepth = value & 7;
		// The cached LFO phase steps are recomputed with the new frequency depth.
		ch.lfoStepFor = -1;
		break;
	default:
		break;
	}
}

void SegaFMChip::writeOperator(Channel &ch, Operator &op, int reg, uint8 value) {
	switch (reg) {
	case 0x30:
		op.detune = (value >> 4) & 7;
		op.multiple = value & 15;
		updateOperatorStep(ch, op);
		break;
	case 0x40:
		op.totalLevel = value & 0x7F;
		break;
	case 0x50:
		op.keyScale = value >> 6;
		op.attackRate = value & 31;
		updateOperatorStep(ch, op);
		break;
	case 0x60:
		op.lfoAmplitude = (value & 0x80) != 0;
		op.decayRate = value & 31;
		updateRates(op);
		break;
	case 0x70:
		op.sustainRate = value & 31;
		updateRates(op);
		break;
	case 0x80:
		// Sustain level 15 means the bottom, 93 dB.
		op.sustainLevel = (uint16)((value >> 4) == 15 ? 0x3E0 : (value >> 4) << 5);
		op.releaseRate = value & 15;
		updateRates(op);
		break;
	default:
		break;
	}
}

void SegaFMChip::updateStep(Channel &ch) {
	for (Operator &op : ch.op)
		updateOperatorStep(ch, op);
}

void SegaFMChip::updateOperatorStep(Channel &ch, Operator &op) {
	// The LFO-modulated steps cached by channelOutput derive from step, so they are invalidated
	// here.
	ch.lfoStepFor = -1;
	const int kc = keyCode(ch.block, ch.frequency);
	// Key scale 0-3 keeps the top 2-5 bits of the key code; e.g. key code 18 gives 18 with key
	// scale 3 and 4 with key scale 1.
	op.keyScaleRate = kc >> (3 - op.keyScale);
	// The block doubles the 11-bit frequency once per octave, and the result is halved; e.g.
	// frequency 0x400 in block 4 gives 0x2000.
	int32 base = (int32)((uint32)ch.frequency << ch.block) >> 1;
	if (op.detune & 3) {
		const int amount = kDetune[(op.detune & 3) - 1][kc];
		base += (op.detune & 4) ? -amount : amount;
	}
	// Masking to 17 bits turns a negative detuned value into a large positive step.
	base &= 0x1FFFF;
	// Multiple 0 halves the step; multiples 1-15 multiply it.
	op.step = op.multiple ? (uint32)base * op.multiple : (uint32)base >> 1;
	// The rates depend on the key-scale rate just computed, so they are refreshed as well.
	updateRates(op);
}

void SegaFMChip::updateRates(Operator &op) {
	op.rate[kAttack] = (uint8)effectiveRate(op.attackRate, op.keyScaleRate);
	op.rate[kDecay] = (uint8)effectiveRate(op.decayRate, op.keyScaleRate);
	op.rate[kSustain] = (uint8)effectiveRate(op.sustainRate, op.keyScaleRate);
	// Release has 4 bits, placed as the odd 5-bit rates.
	op.rate[kRelease] = (uint8)effectiveRate(op.releaseRate * 2 + 1, op.keyScaleRate);
}

void SegaFMChip::keyOnOff(Channel &ch, int opMask) {
	for (int i = 0; i < 4; i++) {
		Operator &op = ch.op[i];
		const bool on = (opMask >> i) & 1;
		// Phase and attack restart only when the key goes from off to on; a second key-on write
		// leaves a sounding operator alone.
		if (on && !op.keyOn) {
			op.phase = 0;
			op.state = kAttack;
			// Attack rates of 62 and above jump straight to full level, and an envelope that is
			// already at 0 skips attack and goes to decay.
			if (op.rate[kAttack] >= 62)
				op.attenuation = 0;
			if (op.attenuation == 0)
				op.state = kDecay;
		} else if (!on && op.keyOn) {
			// Release starts from the current attenuation, wherever the envelope stood.
			op.state = kRelease;
		}
		op.keyOn = on;
	}
}

void SegaFMChip::clockEnvelopes() {
	_egCounter++;
	for (Channel &ch : _ch) {
		for (Operator &op : ch.op) {
			const int rate = op.rate[op.state];
			// Outside attack, an envelope at the bottom stays there; attack still has to climb
			// from 0x3FF.
			if (op.state != kAttack && op.attenuation >= kMaxAttenuation)
				continue;
			const int shift = kEnvelopeShift[rate];
			// A rate with shift s updates only when the counter is a multiple of 2^s, and then
			// uses the step for (counter >> s) mod 8.
			if (_egCounter & ((1 << shift) - 1))
				continue;
			const int step = kEnvelopeSteps[kEnvelopeRow[rate]][(_egCounter >> shift) & 7];
			if (op.state == kAttack) {
				if (rate >= 62) {
					op.attenuation = 0;
				} else if (step) {
					// Attack moves by a fraction of the remaining attenuation, since ~attenuation
					// is −attenuation − 1; e.g. from 1023 with step 1 it falls by (−1024) >> 4 =
					// 64 to 959, and the moves shrink as it nears 0.
					op.attenuation += (~op.attenuation * step) >> 4;
				}
				if (op.attenuation <= 0) {
					op.attenuation = 0;
					op.state = kDecay;
				}
				continue;
			}
			// Decay, sustain and release add the step, up to 0x3FF; decay hands over to sustain
			// once the sustain level is reached.
			op.attenuation = std::min(kMaxAttenuation, op.attenuation + step);
			if (op.state == kDecay && op.attenuation >= op.sustainLevel)
				op.state = kSustain;
		}
	}
}

int32 SegaFMChip::operatorOutput(Operator &op, int32 modulation, int lfoAttenuation) const {
	// Total level counts 0.75 dB steps, eight envelope steps of 3/32 dB, hence << 3.
	int attenuation = op.attenuation + (op.totalLevel << 3) + (op.lfoAmplitude ? lfoAttenuation : 0);
	if (attenuation >= kMaxAttenuation)
		return 0;
	const WaveTables &t = kTables;
	// Phase bits 10-19 plus the modulation give a 10-bit sine index: bit 8 mirrors the quarter
	// wave and bit 9 gives the sign.
	const uint32 index = ((op.phase >> 10) + (uint32)modulation) & 0x3FF;
	const int quarter = (index & 0x100) ? (~index & 0xFF) : (index & 0xFF);
	// << 2 puts the 3/32 dB attenuation into the table's 1/256-octave units; e.g. attenuation 256
	// adds 1024, four octaves, which becomes a shift of 4.
	const int level = t.logSine[quarter] + (attenuation << 2);
	const int shift = level >> 8;
	// The whole octaves of the level become a right shift of the scaled exp value, and from 13 on
	// nothing is left; e.g. level 0 gives 2048 << 2 = 8192, which is clamped to 8191.
	const int32 magnitude = shift >= 13 ? 0 : std::min<int32>(kMaxChannelOutput, (t.exp[level & 0xFF] << 2) >> shift);
	return (index & 0x200) ? -magnitude : magnitude;
}

int32 SegaFMChip::channelOutput(Channel &ch, int lfoAm, int lfoPm) {
	// Depth 0 shifts by 8, which removes the 0-126 LFO attenuation; depth 3 applies it in full.
	const int lfoAttenuation = lfoAm >> kAmplitudeShift[ch.amplitudeDepth];
	// The frequency modulation only changes with the LFO's step.
	if (lfoPm != ch.lfoStepFor) {
		const int32 factor = kTables.pm[ch.frequencyDepth][lfoPm & 127];
		for (Operator &op : ch.op)
			op.lfoStep = op.step + (uint32)(((int64)op.step * factor) >> 16);
		ch.lfoStepFor = lfoPm;
	}
	for (Operator &op : ch.op)
		op.phase += op.lfoStep;
	Operator *op = ch.op;
	// Operator 1 modulates itself with the sum of its last two outputs, scaled by the feedback
	// level; e.g. feedback 7 shifts the sum right by 3.
	const int32 fb = ch.feedback ? (ch.feedbackHistory[0] + ch.feedbackHistory[1]) >> (10 - ch.feedback) : 0;
	const int32 o1 = operatorOutput(op[0], fb, lfoAttenuation);
	ch.feedbackHistory[0] = ch.feedbackHistory[1];
	ch.feedbackHistory[1] = o1;
	int32 o2, o3, o4, out;
	// Algorithms 0-3 end in operator 4 alone, 4 adds two two-operator chains, 5 and 6 sum three
	// carriers and 7 sums all four; each modulator passes half its output on as a phase offset.
	switch (ch.algorithm) {
	case 0:
		o2 = operatorOutput(op[1], o1 >> 1, lfoAttenuation);
		o3 = operatorOutput(op[2], o2 >> 1, lfoAttenuation);
		out = operatorOutput(op[3], o3 >> 1, lfoAttenuation);
		break;
	case 1:
		o2 = operatorOutput(op[1], 0, lfoAttenuation);
		o3 = operatorOutput(op[2], (o1 + o2) >> 1, lfoAttenuation);
		out = operatorOutput(op[3], o3 >> 1, lfoAttenuation);
		break;
	case 2:
		o2 = operatorOutput(op[1], 0, lfoAttenuation);
		o3 = operatorOutput(op[2], o2 >> 1, lfoAttenuation);
		out = operatorOutput(op[3], (o1 + o3) >> 1, lfoAttenuation);
		break;
	case 3:
		o2 = operatorOutput(op[1], o1 >> 1, lfoAttenuation);
		o3 = operatorOutput(op[2], 0, lfoAttenuation);
		out = operatorOutput(op[3], (o2 + o3) >> 1, lfoAttenuation);
		break;
	case 4:
		o2 = operatorOutput(op[1], o1 >> 1, lfoAttenuation);
		o3 = operatorOutput(op[2], 0, lfoAttenuation);
		o4 = operatorOutput(op[3], o3 >> 1, lfoAttenuation);
		out = o2 + o4;
		break;
	case 5:
		out = operatorOutput(op[1], o1 >> 1, lfoAttenuation) + operatorOutput(op[2], o1 >> 1, lfoAttenuation) +
		      operatorOutput(op[3], o1 >> 1, lfoAttenuation);
		break;
	case 6:
		out = operatorOutput(op[1], o1 >> 1, lfoAttenuation) + operatorOutput(op[2], 0, lfoAttenuation) +
		      operatorOutput(op[3], 0, lfoAttenuation);
		break;
	default:
		out = o1 + operatorOutput(op[1], 0, lfoAttenuation) + operatorOutput(op[2], 0, lfoAttenuation) +
		      operatorOutput(op[3], 0, lfoAttenuation);
		break;
	}
	// Summing several carriers can exceed the 14-bit range, hence the clamp.
	return std::clamp<int32>(out, -kMaxChannelOutput, kMaxChannelOutput);
}

void SegaFMChip::generate(int32 *out, int frames, const int *gain) {
	for (int f = 0; f < frames; f++) {
		if (++_egDivider == 3) {
			_egDivider = 0;
			clockEnvelopes();
		}
		int lfoAm = 0, lfoPm = 0;
		if (_lfoOn) {
			if (++_lfoCounter >= kLfoSamplesPerStep[_lfoRate]) {
				_lfoCounter = 0;
				_lfoStep = (_lfoStep + 1) & 127;
			}
			// Amplitude: a triangle of attenuation from 126 down to 0 and back;
			// frequency: a sine over the period.
			lfoAm = _lfoStep < 64 ? (63 - _lfoStep) * 2 : (_lfoStep - 64) * 2;
			lfoPm = _lfoStep;
		}
		int32 left = 0, right = 0;
		for (int c = 0; c < kChannels; c++) {
			Channel &ch = _ch[c];
			// A channel with frequency depth 0 always gets LFO position 0, so its cached step is
			// not recomputed as the LFO moves; a gain of 256 leaves the level unchanged.
			const int32 v = (channelOutput(ch, lfoAm, ch.frequencyDepth ? lfoPm : 0) * gain[c]) >> 8;
			if (ch.left)
				left += v;
			if (ch.right)
				right += v;
		}
		// The samples are added to out, so the buffer must be cleared or pre-filled by the caller.
		out[2 * f] += left;
		out[2 * f + 1] += right;
	}
}

void SegaFMChip::writeTimerControl(uint8 value) {
	// Bit 0 runs timer A and bit 1 runs timer B; the other bits have no effect here.
	startTimer(_timerA, value & 1);
	startTimer(_timerB, value & 2);
}

void SegaFMChip::startTimer(Timer &t, bool run) {
	// Only a stopped timer restarts with its full period; running it again leaves its count as it
	// was.
	if (run && !t.running)
		t.remaining = t.period;
	t.running = run;
}

int SegaFMChip::samplesToTimerEvent() const {
	int next = -1;
	// E.g. timer A with 300 left and timer B with 120 left gives 120.
	for (const Timer *t : {&_timerA, &_timerB})
		if (t->running && (next < 0 || t->remaining < next))
			next = t->remaining;
	return next;
}

int SegaFMChip::advanceTimers(int samples) {
	int fired = 0, bit = 1;
	for (Timer *t : {&_timerA, &_timerB}) {
		if (t->running) {
			t->remaining -= samples;
			// A timer counts at most one overflow per call, and the remainder carries over; e.g. 5
			// remaining advanced by 5 reloads the full period.
			if (t->remaining <= 0) {
				fired |= bit;
				t->remaining += t->period;
			}
		}
		bit <<= 1;
	}
	return fired;
}

} // namespace Audio
