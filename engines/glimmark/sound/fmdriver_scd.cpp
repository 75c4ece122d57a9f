/*
 * Plays the FM sound data: a byte-code sequencer whose channels write an FM chip's registers or,
 * for the rhythm channels 6 and 7, build three-byte messages for a handler. doCommand queues sound
 * ids in a small ring under the lock; timerCallbackA takes at most one per call and then runs a
 * tick, and startSound reads the track table and starts each channel of the sound at its own
 * offset. Each tick updates the FM channels 0 to 5, the rhythm channels, and, while an effect
 * holds them, effect channels 8 and 9, which share the hardware of slots 4 and 5. All channels
 * share one SndDriverState whose flags and masks coordinate borrowing, restoring, volume refreshes
 * and end events.
 */
#include "sound/fmdriver_scd.h"

#include "common/endian.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstring>

namespace Glimmark {

namespace {

/** One entry of the sound table: what a sound id starts and where. */
struct SoundDef {
	// 1 for music, 0 for effects.
	uint8 music;
	// Channel count minus one: the sound runs on firstChannel to firstChannel + lastChannel.
	uint8 lastChannel;
	uint8 firstChannel;
	// For one-channel effects, compared against the occupancy of channels 8 and 9 to pick or
	// refuse a channel.
	uint8 priority;
	// Index into the bank's track table.
	uint8 track;
};

/** The priorities of the effects that differ from 0x10. */
uint8 effectPriority(uint8 id) {
	// Parallel arrays: id kIds[i] has priority kPriorities[i].
	static const uint8 kIds[] = {1, 7, 12, 16, 17, 18, 19, 25, 26, 29, 34, 35, 43, 53, 61};
	static const uint8 kPriorities[] = {3, 2, 3, 3, 1, 2, 4, 1, 0x0F, 1, 3, 1, 3, 0x20, 0x11};
	// sizeof serves as the count because the elements are single bytes.
	for (size_t i = 0; i < sizeof(kIds); i++)
		if (kIds[i] == id)
			return kPriorities[i];
	return 0x10;
}

// Ids up to 49 are one-channel effects, 50 to 62 two-channel effects on 8 and 9, and 63 upward
// music on channels 0 to 7 using track id - 63, so id 70 plays music track 7.
SoundDef soundDef(uint8 id) {
	if (id <= 49)
		return {0, 0, 9, effectPriority(id), (uint8)(id - 1)};
	if (id <= 62)
		return {0, 1, 8, effectPriority(id), (uint8)(id - 1)};
	return {1, 7, 0, 0x80, (uint8)(id - 63)};
}

/** Events one tick may read without reaching a note: more means the byte code loops. */
const int kMaxEventsPerTick = 4096;

// Base frequency value of each of the 12 keys in an octave block; frequency() puts the block in
// bit 11 and up.
const uint16 kBlockFrequencies[12] = {0x284, 0x2AA, 0x2D2, 0x2FE, 0x32B, 0x35B, 0x38F, 0x3C5, 0x3FE, 0x43B, 0x47B, 0x4BF};
// Per key, the distance to the next key's base value, spread over the 256 fractions of a semitone:
// 0x2AA - 0x284 = 38.
const uint8 kSemitoneSteps[12] = {38, 40, 44, 45, 48, 52, 54, 57, 61, 64, 68, 73};

/** Total-level registers of the four operators, in the order of the carrier bits 4-7. */
const uint8 kTotalLevelRegs[4] = {0x40, 0x48, 0x44, 0x4C};
// chanOff and reset write 0xFF to each of these before keying off.
const uint8 kReleaseRegs[4] = {0x80, 0x84, 0x88, 0x8C};

// Twelve-step cycles of pan bits for the four pan-effect types; panEffect moves one step along a
// row per period.
const uint8 kPanEffects[4][12] = {
	{0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80},
	{0xC0, 0x40, 0xC0, 0x80, 0xC0, 0x40, 0xC0, 0x80, 0xC0, 0x40, 0xC0, 0x80},
	{0xC0, 0x40, 0x80, 0xC0, 0x40, 0x80, 0xC0, 0x40, 0x80, 0xC0, 0x40, 0x80},
	{0xC0, 0x80, 0x40, 0xC0, 0x80, 0x40, 0xC0, 0x80, 0x40, 0xC0, 0x80, 0x40},
};

// A triangle: rises to 32 at i = 32 and falls back, so i = 40 gives 24.
uint8 vibratoTable(int i) {
	return (uint8)(i <= 32 ? i : 64 - i);
}

/** The noise source of the pitch jitter: every byte value twice, in a fixed irregular order. */
struct PitchSpecialTable {
	uint8 bytes[512];
	// Shuffles each 256-byte half with a linear congruential generator driving a Fisher-Yates
	// shuffle, then swaps the eight kHead bytes into the first positions so the table begins with
	// them.
	PitchSpecialTable() {
		static const uint8 kHead[8] = {0x9f, 0x3c, 0xb2, 0x52, 0xaf, 0x45, 0xc7, 0x89};
		uint32 seed = 0x2545F491;
		for (int half = 0; half < 2; half++) {
			uint8 *t = bytes + 256 * half;
			for (int i = 0; i < 256; i++)
				t[i] = (uint8)i;
			for (int i = 255; i > 0; i--) {
				seed = seed * 1103515245u + 12345u;
				std::swap(t[i], t[(seed >> 16) % (uint32)(i + 1)]);
			}
		}
		for (int i = 0; i < 8; i++)
			std::swap(bytes[i], *std::find(bytes + i, bytes + 256, kHead[i]));
	}
};
// Built once at static initialisation and only read afterwards.
const PitchSpecialTable kPitchSpecial;

} // namespace

// Bits 6 and 7 of events are raised by endOfData. Any raised bit bumps the 4-bit counter; events
// keeps only the counter while status carries the counter with the bits. Example: events 0x43
// gives counter 4, events 4 and status 0x44.
void SndDriverState::publishEvents() {
	const uint8 ev = events & 0xC0;
	uint8 counter = events & 0x0F;
	if (ev)
		counter = (uint8)((counter + 1) & 0x0F);
	events = counter;
	status = (uint8)(counter | ev);
}

// ---- Channels: set-up and chip access -------------------------------------------

const uint8 ZorvathMCDSndChannel::kCarriers[8] = {0x80, 0x80, 0x80, 0x80, 0xA0, 0xE0, 0xE0, 0xF0};

// Indexed by opcode byte minus 0xE0; runOpcode rejects anything past these 32 entries.
const ZorvathMCDSndChannel::Operation ZorvathMCDSndChannel::kOperations[32] = {
	&ZorvathMCDSndChannel::op_break_toneOff,
	&ZorvathMCDSndChannel::op_break_keepTone,
	&ZorvathMCDSndChannel::op_programChange,
	&ZorvathMCDSndChannel::op_panPos,
	&ZorvathMCDSndChannel::op_vibrato,
	&ZorvathMCDSndChannel::op_pitchBendSpecial,
	&ZorvathMCDSndChannel::op_setRepeatSectionMarker1,
	&ZorvathMCDSndChannel::op_repeatSection1,
	&ZorvathMCDSndChannel::op_setRepeatSectionMarker2,
	&ZorvathMCDSndChannel::op_repeatSection2,
	&ZorvathMCDSndChannel::op_setSpeed,
	&ZorvathMCDSndChannel::op_panEffect,
	&ZorvathMCDSndChannel::op_transposeCr,
	&ZorvathMCDSndChannel::op_toggleLFO,
	&ZorvathMCDSndChannel::op_setVolume,
	&ZorvathMCDSndChannel::op_volumeSlide,
	&ZorvathMCDSndChannel::op_portamento,
	&ZorvathMCDSndChannel::op_pitchWheel,
	&ZorvathMCDSndChannel::op_transposeFn,
	&ZorvathMCDSndChannel::op_nop,
	&ZorvathMCDSndChannel::op_lfoSensivity,
	&ZorvathMCDSndChannel::op_ampModSensitivity,
	&ZorvathMCDSndChannel::op_setThemeMarker,
	&ZorvathMCDSndChannel::op_repeatTheme,
	&ZorvathMCDSndChannel::op_nop,
	&ZorvathMCDSndChannel::op_vibratoDepthModulation,
	&ZorvathMCDSndChannel::op_nop,
	&ZorvathMCDSndChannel::op_envRate,
	&ZorvathMCDSndChannel::op_changePitchBendMod,
	&ZorvathMCDSndChannel::op_jump,
	&ZorvathMCDSndChannel::op_jumpToSubroutine,
	&ZorvathMCDSndChannel::op_return,
};

ZorvathMCDSndChannel::ZorvathMCDSndChannel(uint8 id, FMChipPort *port, SndDriverState &state)
	: _id(id), _port(port), _state(state) {
	// Maps a channel id to a register slot, chip part and channel within the part. Ids 8 and 9
	// share slot, part and channel with 4 and 5; ids 6 and 7 get slots above 5, which keyOn,
	// keyOff and the register init skip.
	static const uint8 kRegIndex[10] = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5};
	static const uint8 kPart[10] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
	static const uint8 kChanInPart[10] = {0, 1, 2, 0, 1, 2, 0, 0, 1, 2};
	assert(id < 10);
	_regIndex = kRegIndex[id];
	_part = kPart[id];
	_chanInPart = kChanInPart[id];
}

void ZorvathMCDSndChannel::clear() {
	_v = Voice();
	// Drops this slot's pending volume refresh along with the voice.
	_state.volumeUpdateMask &= (uint16)~(1 << _regIndex);
}

void ZorvathMCDSndChannel::start(const uint8 *data, uint32 size, uint32 start, uint8 soundId, uint8 occupancy,
                                  bool effect) {
	clear();
	Voice &v = _v;
	v.data = data;
	// Every marker starts at the entry, so a repeat or theme jump before any marker op goes back
	// to the start.
	v.pos = v.start = v.themeMarker = v.repeatMarker[0] = v.repeatMarker[1] = start;
	// end is the size of the whole track data, so readByte checks bounds against all banks, not
	// this channel's part.
	v.end = size;
	if (effect)
		v.occupancy = occupancy;
	// 0xFF means no program loaded, so the first program change always writes an instrument.
	v.program = 0xFF;
	// With speed 0xFF and ticker 1 the first checkTicker carries (1 + 0xFF = 0x100) and
	// durationCounter 1 drops to 0, so events are read on the first update.
	v.speed = 0xFF;
	v.ticker = 1;
	v.durationCounter = 1;
	v.volume = 0x7F00;
	v.velocity = 0x7F;
	v.flags = effect ? kEffect : 0;
	v.soundId = soundId;
	// Only FM slots get the register init on their next update.
	if (_regIndex <= 5)
		v.needsInit = 1;
}

// True when kEffectActive is set and this slot's claim bit (1 for slot 4, 2 for slot 5) is set
// with bit 0x40 clear. It gates the register writes of slots 4 and 5 whether they come from a
// music channel or from effect channel 8 or 9 sharing the slot.
bool ZorvathMCDSndChannel::hardwareTaken() const {
	const uint16 f = _state.flags;
	if (!(f & SndDriverState::kEffectActive))
		return false;
	if (_regIndex == 4)
		return (f & 0x41) == 1;
	if (_regIndex == 5)
		return (f & 0x42) == 2;
	return false;
}

// Per-channel registers sit at the base register plus the channel's index within its part.
void ZorvathMCDSndChannel::writeReg(uint8 reg, uint8 value) {
	if (!hardwareTaken())
		_port->writeReg(_part, (uint8)(reg + _chanInPart), value);
}

void ZorvathMCDSndChannel::keyOn() {
	if (_regIndex <= 5 && !hardwareTaken())
		_port->writeReg(0, 0x28, (uint8)(0xF0 + _regIndex + (_regIndex > 2 ? 1 : 0)));
}

void ZorvathMCDSndChannel::keyOff() {
	if (_regIndex <= 5 && !hardwareTaken())
		_port->writeReg(0, 0x28, (uint8)(_regIndex + (_regIndex > 2 ? 1 : 0)));
}

uint8 ZorvathMCDSndChannel::readByte(const char *who) {
	// A read outside [start, end) is fatal, so byte code that runs past its data stops the program
	// instead of reading beyond it.
	if (_v.pos < _v.start || _v.pos >= _v.end)
		error("%s(): Invalid memory access attempt", who);
	return _v.data[_v.pos++];
}

void ZorvathMCDSndChannel::silenceCarriers() {
	// Carriers only, at level 0x7F; modulators keep their levels.
	if (!_v.soundId || hardwareTaken())
		return;
	for (int k = 0; k < 4; k++)
		if (kCarriers[_algorithm] & (0x10 << k))
			writeReg(kTotalLevelRegs[k], 0x7F);
}

// ---- Channels: sequencing --------------------------------------------------------

bool ZorvathMCDSndChannel::checkTicker() {
	// An 8-bit accumulator: speed is added each tick and a carry into bit 8 means a step is due.
	// Speed 0x80 steps every other tick; 0xFF steps on all but one tick in 256.
	const uint16 t = (uint16)(_v.ticker + _v.speed);
	_v.ticker = (uint8)t;
	return t > 0xFF;
}

bool ZorvathMCDSndChannelRtm::checkTicker() {
	if (!ZorvathMCDSndChannel::checkTicker())
		return false;
	// Rhythm channels also wait out the note length in steps before reading again.
	return --_v.durationCounter == 0;
}

void ZorvathMCDSndChannelDef::update() {
	// Slots 4 and 5 rebuild their instrument and volume once an effect has handed the hardware
	// back.
	if (_id == 4 || _id == 5) {
		uint8 &restore = _state.restore[_id - 4];
		if (restore) {
			// kRestoring keeps setProgram from resetting the pan and pan effect the music had.
			_state.flags |= SndDriverState::kRestoring;
			if (_v.program != 0xFF && !hardwareTaken())
				setProgram(_v.program);
			_state.flags &= ~SndDriverState::kRestoring;
			// releaseAcc at its maximum subtracts 0xFF from the level sum, so the restored channel
			// writes the lowest level the formula gives until its next note resets releaseAcc.
			_v.releaseAcc = 0xFFFF;
			recalcAndSetChannelVolume();
			restore = 0;
		}
	}
	if (_v.needsInit) {
		// Mono forces both pan bits; otherwise only the pan bits are kept and the bits
		// setParameter 1 and 2 write are cleared.
		_regB4 = (_state.flags & SndDriverState::kMono) ? 0xC0 : (uint8)(_regB4 & 0xC0);
		_port->writeReg(_part, (uint8)(0xB4 + _chanInPart), _regB4);
		chanOff();
		_v.needsInit = 0;
	}
	if (!_v.soundId)
		return;
	// A ticker carry runs a sequencer step; other frames only move slides, vibrato, jitter and
	// volume. ticked tells their delays whether this frame was a step.
	if (checkTicker()) {
		_v.ticked = 1;
		nextTick();
	} else {
		_v.ticked = 0;
		updateVolumeAndFrequency();
	}
}

void ZorvathMCDSndChannelRtm::update() {
	// Bytes below 0x60 are skipped, 0x60 to 0xDF become a message note, and 0xE0 upward run as
	// opcodes until one sets kBreak. The loop stops once endOfData clears soundId.
	for (int events = 0; _v.soundId; events++) {
		if (events == kMaxEventsPerTick) {
			warning("%s(): Channel %d reads no note, it ends", "update", _id);
			endOfData();
			return;
		}
		const uint8 b = readByte("update");
		if (b < 0x60)
			continue;
		if (b < 0xE0) {
			addToMessage((uint8)(b - 0x60));
			return;
		}
		// kBreak is shared, so it is cleared before each opcode to see whether this one ended the
		// tick.
		_state.flags &= ~SndDriverState::kBreak;
		runOpcode((uint8)(b - 0xE0));
		if (_state.flags & SndDriverState::kBreak)
			return;
	}
}

// Channel 6 puts its note in byte 0 and its level in bits 0-2 of byte 1 and 5-6 of byte 2; channel
// 7 puts its note shifted by 3 in byte 1 and its level in bits 0-4 of byte 2. Bits are ORed, so
// both channels share one message per tick.
void ZorvathMCDSndChannel::addToMessage(uint8 note) {
	uint8 *msg = _state.rhythmMessage;
	if (_id == 6)
		msg[0] |= note;
	else
		msg[1] |= (uint8)(note << 3);
	// Length, a skipped byte, then the level.
	_v.noteLength = _v.durationCounter = readByte("update");
	readByte("update");
	const uint8 level = readByte("update");
	// The level scaled by the volume's high byte over 512: level 0x7F at volume 0x7F00 gives (127
	// * 127) >> 9 = 31.
	const uint32 vol = ((uint32)level * (_v.volume >> 8)) >> 9;
	if (_id == 6) {
		msg[1] |= (uint8)(vol & 7);
		msg[2] |= (uint8)((vol << 2) & 0x60);
	} else {
		msg[2] |= (uint8)(vol & 0x1F);
	}
}

void ZorvathMCDSndChannel::runOpcode(uint8 op) {
	if (op >= ARRAYSIZE(kOperations))
		error("%s(): Invalid opcode %d", "runOpcode", op);
	(this->*kOperations[op])();
}

void ZorvathMCDSndChannel::nextTick() {
	Voice &v = _v;
	// Events are read only when the note's length runs out. Bytes 0xE0 up are opcodes, 0x01 to
	// 0x5F and 0x80 to 0xDF are notes (bit 7 reuses the last length), and 0 and 0x60 to 0x7F are
	// skipped.
	if (--v.durationCounter == 0) {
		for (int events = 0;; events++) {
			if (events == kMaxEventsPerTick) {
				warning("%s(): Channel %d reads no note, it ends", "nextTick", _id);
				endOfData();
				return;
			}
			const uint8 b = readByte("nextTick");
			if (b >= 0xE0) {
				_state.flags &= ~SndDriverState::kBreak;
				runOpcode((uint8)(b - 0xE0));
				if (_state.flags & SndDriverState::kBreak)
					return;
			} else if (b && (b & 0x7F) <= 0x5F) {
				noteOn(b);
				return;
			}
		}
	}

	if (v.panEffectPeriod)
		panEffect();
	// A delayed LFO sensitivity is applied fmsDelay steps into the note; noteOn zeroes it at the
	// note's start.
	if (v.fmsDelay && v.fmsCountdown && !--v.fmsCountdown)
		setParameter(1, v.fmsValue);
	if (v.amsDelay && v.amsCountdown && !--v.amsCountdown)
		setParameter(2, v.amsValue);
	// Gate 0 or 0x7F holds the key to the note's end. Otherwise the key goes off when
	// keyOffCountdown runs out, and from then on releaseAcc grows by releaseRate each step, capped
	// at 0xFFFF.
	if (v.gate && v.gate != 0x7F) {
		if (v.keyOffCountdown && !--v.keyOffCountdown)
			keyOff();
		if (!v.keyOffCountdown && v.releaseRate) {
			_state.volumeUpdateMask |= (uint16)(1 << _regIndex);
			v.releaseAcc = (uint16)std::min<uint32>(0xFFFF, (uint32)v.releaseAcc + v.releaseRate);
		}
	}
	// On a note's last tick odd channels load the next note's instrument early.
	if (v.durationCounter == 1 && (_regIndex & 1) && v.pos >= v.start && v.pos < v.end && v.data[v.pos] == 0xE2) {
		v.pos++;
		// The opcode byte was skipped above, so the event loop does not run this program change
		// again.
		programChange("programChange");
	}
	updateVolumeAndFrequency();
}

void ZorvathMCDSndChannel::noteOn(uint8 note) {
	Voice &v = _v;
	// A gated one-step note set keyOffFirst, so its key off happens here, just before the next
	// note.
	if (v.keyOffFirst) {
		v.keyOffFirst = 0;
		keyOff();
	}
	_state.volumeUpdateMask |= (uint16)(1 << _regIndex);
	if (!(note & 0x80))
		v.noteLength = readByte("noteOn");
	v.durationCounter = v.noteLength;
	const uint8 g = readByte("noteOn");
	if (g & 0x80) {
		v.velocity = g & 0x7F;
	} else {
		v.gate = g;
		v.velocity = readByte("noteOn") & 0x7F;
	}
	const bool gated = v.gate && v.gate != 0x7F;
	if (gated && v.noteLength == 1)
		v.keyOffFirst = 1;
	// Key off after gate / 128 of the length, at least one step: length 24 with gate 0x40 gives
	// (24 * 64 * 2) >> 8 = 12. Ungated notes use the whole length.
	v.keyOffCountdown = gated ? (uint8)std::max(1, (v.noteLength * v.gate * 2) >> 8) : v.noteLength;

	const uint16 previous = v.pitch;
	// Pitch is 8.8 fixed point, semitone in the high byte and fraction below; repeat and
	// fine-transpose offsets add fractions. Note 0x30 with coarse transpose +2 gives 0x3200.
	v.pitch = (uint16)((((note & 0x7F) + v.transposeCoarse) << 8) + v.repeatPitch[0] + v.repeatPitch[1] + v.transposeFine) &
	          0x7FFF;
	v.depthModCounter = v.depthModSteps;
	v.amsCountdown = v.amsDelay;
	v.vbrDelay = v.vbrDelaySetting;
	v.fmsCountdown = v.fmsDelay;
	v.vbrPhase = 0;
	if (v.depthModSteps)
		v.vbrCurDepth = 0;
	v.releaseAcc = 0;

	// A 0 byte after a note is skipped; an 0xF3 next starts an inline bend whose parameters
	// follow, so that byte is never run as an opcode.
	if (v.pos < v.end && v.data[v.pos] == 0)
		v.pos++;
	if (v.pos < v.end && v.data[v.pos] == 0xF3) {
		v.pos++;
		setPitchBend();
	} else {
		v.slideSteps = v.slideStepsSetting;
		if (v.slideSteps) {
			v.slideDelay = v.slideDelaySetting;
			// Portamento slides from the previous note's pitch to this one, capped at 0x5FFF: from
			// 0x3000 to 0x3400 in 4 steps gives a step of 0x100. Otherwise the note starts
			// wheelOffset below its pitch and slides back up to it.
			if (v.flags & kPortamento) {
				const uint16 target = std::min<uint16>(v.pitch, 0x5FFF);
				v.pitch = previous;
				v.targetPitch = target;
				const int diff = (int)target - (int)previous;
				v.pitchSlideStep = (int16)((diff ? diff : 1) / v.slideSteps);
			} else {
				v.targetPitch = v.pitch;
				v.pitch = (uint16)(v.pitch - v.wheelOffset);
			}
		}
	}
	writeFrequency(v.pitch);
	if (v.fmsDelay)
		setParameter(1, 0);
	if (v.amsDelay)
		setParameter(2, 0);
	updateVolume();
	// No key on after a note with gate 0x7F, since that note never keyed off.
	if (v.prevGate != 0x7F)
		keyOn();
	v.prevGate = v.gate;
}

void ZorvathMCDSndChannel::setPitchBend() {
	Voice &v = _v;
	v.slideDelay = readByte("setPitchBend");
	v.slideSteps = readByte("setPitchBend");
	const uint8 target = readByte("setPitchBend");
	// The target is a whole semitone: the byte plus coarse transpose in the high byte.
	v.targetPitch = (uint16)((target + v.transposeCoarse) << 8);
	if (v.slideSteps) {
		const uint8 lo = readByte("setPitchBend");
		const uint8 hi = readByte("setPitchBend");
		v.pitchSlideStep = (int16)(lo | hi << 8);
	}
}

// Stops the channel and updates the shared state: an effect returns its borrowed slot, event 0x40
// and a cleared kEffectActive follow once no claim remains, event 0x80 follows the last music
// channel, and kBreak stops the caller's event loop.
void ZorvathMCDSndChannel::endOfData() {
	Voice &v = _v;
	v.soundId = 0;
	if (_regIndex <= 5) {
		v.flags |= kEnded;
		chanOff();
	}
	uint16 &flags = _state.flags;
	// An effect gives its FM channel back to the music channel it borrowed it from.
	const uint16 claim = (uint16)(_regIndex == 4 ? 1 : _regIndex == 5 ? 2 : 0);
	if ((flags & SndDriverState::kEffectActive) && (v.flags & kEffect) && claim && (flags & claim)) {
		flags &= ~claim;
		_state.effectId[_regIndex - 4] = 0;
		_state.restore[_regIndex - 4] = 1;
		v.occupancy = 0;
		// Tells the chip interface which slots effects still hold, in the same form as startSound.
		_port->setSoundEffectChanMask(((flags & 3) << 4) | 0x1E00);
	}
	// Raised when any FM slot ends while no effect claim bits remain.
	if (_regIndex <= 5 && !(flags & 3)) {
		_state.events |= 0x40;
		flags &= ~SndDriverState::kEffectActive;
	}
	flags |= SndDriverState::kBreak;
	// Music ends are counted only outside effect processing, so effect channels 8 and 9, sharing
	// slots 4 and 5, cannot clear a music bit.
	if (!(flags & SndDriverState::kProcessingEffects) && (_state.musicChannelMask & (1 << _regIndex))) {
		_state.musicChannelMask &= (uint16)~(1 << _regIndex);
		if (!_state.musicChannelMask)
			_state.events |= 0x80;
	}
	_state.publishEvents();
}

void ZorvathMCDSndChannel::programChange(const char *who) {
	const uint8 prg = readByte(who);
	// Repeating the current program writes nothing and keeps releaseRate.
	if (prg == _v.program)
		return;
	_v.program = prg;
	_v.releaseRate = 0;
	// While an effect holds the slot only the number is kept; update reapplies it on restore.
	if (!hardwareTaken())
		setProgram(prg);
}

// ---- Channels: byte-code operations ---------------------------------------------

void ZorvathMCDSndChannel::op_break_toneOff() {
	Voice &v = _v;
	// A rest: waits the given length with the key off and velocity 0, and kBreak ends the tick's
	// event loop.
	v.noteLength = v.durationCounter = readByte("op_break_toneOff");
	v.velocity = v.keyOffCountdown = v.prevGate = v.gate = 0;
	keyOff();
	_state.flags |= SndDriverState::kBreak;
}

void ZorvathMCDSndChannel::op_break_keepTone() {
	Voice &v = _v;
	v.noteLength = v.durationCounter = readByte("op_break_keepTone");
	v.gate = v.prevGate = readByte("op_break_keepTone");
	// Works like a gated note: gate 0x40 with length 24 keys off after 12 steps.
	v.keyOffCountdown = (uint8)std::max(1, (v.gate * 2 * v.noteLength) >> 8);
	_state.flags |= SndDriverState::kBreak;
}

void ZorvathMCDSndChannel::op_programChange() {
	programChange("programChange");
}

void ZorvathMCDSndChannel::op_panPos() {
	// Positions 0 to 3 give pan bits 0x80, 0xC0, 0x40 and 0; a fixed position ends any pan effect.
	static const uint8 kPan[4] = {0x80, 0xC0, 0x40, 0x00};
	const uint8 pos = readByte("op_panPos");
	assert(pos < ARRAYSIZE(kPan));
	_v.panBits = kPan[pos];
	_v.panEffectPeriod = 0;
	setParameter(3, _v.panBits);
}

void ZorvathMCDSndChannel::op_vibrato() {
	Voice &v = _v;
	v.vbrDelaySetting = readByte("op_vibrato");
	v.vbrRate = readByte("op_vibrato");
	v.vbrDepth = readByte("op_vibrato");
	v.depthModSteps = 0;
	// Full depth at once; depthModSteps is zeroed here, so a depth ramp needs
	// op_vibratoDepthModulation after this op.
	v.vbrCurDepth = (uint16)(v.vbrDepth << 8);
}

void ZorvathMCDSndChannel::op_pitchBendSpecial() {
	Voice &v = _v;
	v.jitterRate = readByte("op_pitchBendSpecial");
	const uint8 hi = readByte("op_pitchBendSpecial");
	// The mask is big-endian, high byte first.
	v.jitterMask = (uint16)(hi << 8 | readByte("op_pitchBendSpecial"));
	v.jitterPos = 0;
	v.jitterAcc = 0;
}

void ZorvathMCDSndChannel::op_setRepeatSectionMarker1() {
	_v.repeatMarker[0] = _v.pos;
}

void ZorvathMCDSndChannel::op_setRepeatSectionMarker2() {
	Voice &v = _v;
	v.repeatMarker[1] = v.pos;
	// Only the inner marker resets its counters; the outer level resets them when its count
	// completes.
	v.repeatCount[1] = 0;
	v.repeatVolume[1] = 0;
	v.repeatPitch[1] = 0;
}

void ZorvathMCDSndChannel::op_repeatSection1() {
	repeatSection(0, "op_repeatSection1");
}

void ZorvathMCDSndChannel::op_repeatSection2() {
	repeatSection(1, "op_repeatSection2");
}

void ZorvathMCDSndChannel::repeatSection(int level, const char *who) {
	Voice &v = _v;
	const uint8 count = readByte(who);
	const int8 volume = (int8)readByte(who);
	const int8 pitch = (int8)readByte(who);
	// Count 0 loops forever. Otherwise the count-th pass falls through, so count 3 plays the
	// section three times; each earlier pass adds volume and 8 * pitch fractions to the running
	// offsets before jumping back.
	if (count && ++v.repeatCount[level] == count) {
		if (level == 0) {
			v.repeatCount[0] = 0;
			v.repeatVolume[0] = 0;
			v.repeatPitch[0] = 0;
		}
		return;
	}
	if (volume) {
		v.repeatVolume[level] = (int16)(v.repeatVolume[level] + volume);
		_state.volumeUpdateMask |= (uint16)(1 << _regIndex);
	}
	v.repeatPitch[level] = (int16)(v.repeatPitch[level] + pitch * 8);
	v.pos = v.repeatMarker[level];
}

void ZorvathMCDSndChannel::op_setSpeed() {
	_v.speed = readByte("op_setSpeed");
}

void ZorvathMCDSndChannel::op_panEffect() {
	Voice &v = _v;
	v.panEffectCounter = v.panEffectPeriod = readByte("op_panEffect");
	v.panEffectType = readByte("op_panEffect");
	// Type 3 starts with pan bits 0x40 and the others with 0x80; panEffect then takes the row's
	// steps.
	setParameter(3, v.panEffectType == 3 ? 0x40 : 0x80);
	v.panEffectState = 0;
}

void ZorvathMCDSndChannel::op_transposeCr() {
	_v.transposeCoarse = (int8)readByte("op_transposeCr");
}

void ZorvathMCDSndChannel::op_toggleLFO() {
	const uint8 value = readByte("op_toggleLFO");
	if (!hardwareTaken())
		_port->writeReg(0, 0x22, (uint8)(value | 8));
}

void ZorvathMCDSndChannel::op_setVolume() {
	// Volume is 8.8 like pitch; setting it cancels a running slide.
	_v.volume = (uint16)(readByte("op_setVolume") << 8);
	_v.volSlideSteps = 0;
}

void ZorvathMCDSndChannel::op_volumeSlide() {
	Voice &v = _v;
	const uint8 steps = readByte("op_volumeSlide");
	// 0 steps becomes 1, so the slide ends on the next update. From 0x7F00 to target 0x3F in 4
	// steps: (0x3F00 - 0x7F00) / 4 = -0x1000 per step.
	v.volSlideSteps = steps ? steps : 1;
	v.volSlideTarget = readByte("op_volumeSlide");
	v.volSlideStep = (int16)(((v.volSlideTarget << 8) - (int)v.volume) / v.volSlideSteps);
}

void ZorvathMCDSndChannel::op_portamento() {
	_v.slideStepsSetting = readByte("op_portamento");
	_v.slideDelaySetting = 0;
	_v.flags |= kPortamento;
}

void ZorvathMCDSndChannel::op_pitchWheel() {
	Voice &v = _v;
	v.slideDelaySetting = readByte("op_pitchWheel");
	v.slideStepsSetting = readByte("op_pitchWheel");
	// Signed semitone offset the slide starts from, in 8.8 pitch.
	v.wheelOffset = (int16)((int8)readByte("op_pitchWheel") * 256);
	v.flags &= ~kPortamento;
}

void ZorvathMCDSndChannel::op_transposeFn() {
	// Fine transpose in steps of 4 pitch fractions.
	_v.transposeFine = (int16)((int8)readByte("op_transposeFn") * 4);
}

void ZorvathMCDSndChannel::op_nop() {}

void ZorvathMCDSndChannel::op_lfoSensivity() {
	_v.fmsDelay = readByte("op_lfoSensivity");
	_v.fmsValue = readByte("op_lfoSensivity");
	// Delay 0 applies the value at once; otherwise nextTick applies it after the delay.
	if (!_v.fmsDelay)
		setParameter(1, _v.fmsValue);
}

void ZorvathMCDSndChannel::op_ampModSensitivity() {
	_v.amsDelay = readByte("op_ampModSensitivity");
	// The shift puts the value in bits 4-5, the bits setParameter 2 replaces.
	_v.amsValue = (uint8)(readByte("op_ampModSensitivity") << 4);
	if (!_v.amsDelay)
		setParameter(2, _v.amsValue);
}

void ZorvathMCDSndChannel::op_setThemeMarker() {
	_v.themeMarker = _v.pos;
	_v.flags &= ~(kTheme1 | kTheme2);
}

// The first pass only arms; the second saves the position and jumps back to the theme marker; the
// third returns to the saved position and re-arms, so the next pass jumps again.
void ZorvathMCDSndChannel::op_repeatTheme() {
	Voice &v = _v;
	if (v.flags & kTheme2) {
		v.flags = (uint8)((v.flags & ~kTheme2) | kTheme1);
		v.pos = v.themeReturn;
	} else if (v.flags & kTheme1) {
		v.flags = (uint8)((v.flags & ~kTheme1) | kTheme2);
		v.themeReturn = v.pos;
		v.pos = v.themeMarker;
	} else {
		v.flags |= kTheme1;
	}
}

void ZorvathMCDSndChannel::op_vibratoDepthModulation() {
	Voice &v = _v;
	v.depthModSteps = readByte("op_vibratoDepthModulation");
	// Depth ramps from 0 to full in 8.8: depth 0x10 over 4 steps adds 0x400 per step.
	if (v.depthModSteps)
		v.vbrDepthStep = (int16)((v.vbrDepth << 8) / v.depthModSteps);
}

void ZorvathMCDSndChannel::op_envRate() {
	// Rate 8 adds 8 * 32 = 0x100 per step, lowering the level sum by one each step after key off.
	_v.releaseRate = (uint16)(readByte("op_envRate") * 32);
}

void ZorvathMCDSndChannel::op_changePitchBendMod() {
	const uint8 lo = readByte("op_changePitchBendMod");
	_v.pitchSlideStep = (int16)(lo | readByte("op_changePitchBendMod") << 8);
}

void ZorvathMCDSndChannel::jump(uint32 from, int32 offset) {
	// Offsets count from the first offset byte, just after the opcode; a target outside the data
	// is fatal.
	const int64 target = (int64)from + offset;
	if (target < _v.start || target >= _v.end)
		error("%s(): Invalid memory access attempt", "jump");
	_v.pos = (uint32)target;
}

int32 ZorvathMCDSndChannel::readOffset(const char *who) {
	uint32 offset = 0;
	for (int i = 0; i < 4; i++)
		offset = offset << 8 | readByte(who);
	return (int32)offset;
}

void ZorvathMCDSndChannel::op_jump() {
	const uint32 from = _v.pos;
	jump(from, readOffset("jump"));
}

void ZorvathMCDSndChannel::op_jumpToSubroutine() {
	const uint32 from = _v.pos;
	const int32 offset = readOffset("jump");
	// Returns after the offset bytes; there is one level only, and a nested call overwrites the
	// saved position.
	_v.returnPos = _v.pos;
	_v.flags |= kInSubroutine;
	jump(from, offset);
}

void ZorvathMCDSndChannel::op_return() {
	if (_v.flags & kInSubroutine) {
		_v.flags &= ~kInSubroutine;
		_v.pos = _v.returnPos;
	} else {
		// A return outside a subroutine ends the channel's data.
		endOfData();
	}
}

void ZorvathMCDSndChannel::panEffect() {
	Voice &v = _v;
	// The pan moves only once every panEffectPeriod steps.
	if (--v.panEffectCounter)
		return;
	v.panEffectCounter = v.panEffectPeriod;
	assert(v.panEffectType < 4);
	assert(v.panEffectState < 12);
	v.panBits = kPanEffects[v.panEffectType][v.panEffectState];
	v.panEffectState = (uint8)((v.panEffectState + 1) % 12);
	setParameter(3, v.panBits);
}

// ---- Channels: sound output ------------------------------------------------------

uint16 ZorvathMCDSndChannel::frequency(uint16 pitch) {
	// Example: pitch 0x3080 is semitone 48, block 4, key 0, fraction 0x80, giving (0x2000 | 0x284)
	// + (0x80 * 38 >> 8) = 0x2284 + 19 = 0x2297.
	pitch &= 0x7FFF;
	// The frequency tables end at semitone 95.
	const int semitone = std::min(pitch >> 8, 95);
	const uint8 fraction = (uint8)pitch;
	const int block = semitone / 12, key = semitone % 12;
	return (uint16)(((block << 11) | kBlockFrequencies[key]) + ((fraction * kSemitoneSteps[key]) >> 8));
}

void ZorvathMCDSndChannel::writeFrequency(uint16 pitch) {
	const uint16 value = frequency(pitch);
	// The high byte, with the block, is written before the low byte.
	writeReg(0xA4, (uint8)(value >> 8));
	writeReg(0xA0, (uint8)value);
	_v.lastPitch = pitch;
}

void ZorvathMCDSndChannel::setProgram(uint8 prg) {
	// The table holds 4-byte big-endian offsets, one per program, each to a 25-byte record: a byte
	// whose low 3 bits are the algorithm, then six register bytes for each of four operators.
	assert((uint32)(prg << 2) + 4 <= _instrumentDataSize);
	const uint32 offset = READ_BE_UINT32(_instrumentData + (prg << 2));
	const bool recordInside = offset < _instrumentDataSize && _instrumentDataSize - offset >= 25;
	assert(recordInside);
	const uint8 *in = _instrumentData + offset;
	writeReg(0xB0, in[0]);
	_algorithm = in[0] & 7;
	static const uint8 kOperatorBase[4] = {0x30, 0x38, 0x34, 0x3C};
	for (int k = 0; k < 4; k++) {
		const uint8 *op = in + 1 + 6 * k;
		// Operator levels are kept so the volume can be added to them later.
		_opLevels[k] = op[1];
		for (int j = 0; j < 6; j++) {
			// kCarriers marks, per algorithm, the carrier operators in bits 4-7; their total level
			// is written as 0xFF for now, and recalcAndSetChannelVolume writes the real level from
			// _opLevels.
			const bool carrierLevel = j == 1 && (kCarriers[_algorithm] & (0x10 << k));
			writeReg((uint8)(kOperatorBase[k] + 0x10 * j), carrierLevel ? 0xFF : op[j]);
		}
	}
	// A restore keeps the pan the music had; a normal program change sets both pan bits and stops
	// any pan effect.
	if (!(_state.flags & SndDriverState::kRestoring)) {
		_v.panEffectPeriod = 0;
		_v.panBits = 0xC0;
	}
	_regB4 = (uint8)((_regB4 & 0x3F) | ((_state.flags & SndDriverState::kMono) ? 0xC0 : _v.panBits));
	writeReg(0xB4, _regB4);
}

void ZorvathMCDSndChannel::chanOff() {
	for (uint8 reg : kReleaseRegs)
		writeReg(reg, 0xFF);
	keyOff();
}

void ZorvathMCDSndChannel::setParameter(uint8 para, uint8 value) {
	// Parameter 0 keeps the pan and clears bits 0-5, 1 and 2 replace bits 0-3 and 4-5, and 3
	// replaces the pan bits 6-7.
	static const uint8 kMask[4] = {0xC0, 0xF0, 0xCF, 0x3F};
	assert(para < ARRAYSIZE(kMask));
	_regB4 &= kMask[para];
	if (para) {
		if (hardwareTaken())
			return;
		_regB4 |= value;
	}
	if (_state.flags & SndDriverState::kMono)
		_regB4 |= 0xC0;
	writeReg(0xB4, _regB4);
}

int16 ZorvathMCDSndChannel::getVbrModifier() {
	Voice &v = _v;
	if (!v.vbrDepth)
		return 0;
	// Vibrato waits vbrDelay steps after each note, counted only on step frames.
	if (v.vbrDelay) {
		if (v.ticked)
			v.vbrDelay--;
		return 0;
	}
	if (v.ticked && v.depthModCounter) {
		if (--v.depthModCounter)
			v.vbrCurDepth = (uint16)(v.vbrCurDepth + v.vbrDepthStep);
		else
			v.vbrCurDepth = (uint16)(v.vbrDepth << 8);
	}
	v.vbrPhase = (uint8)(v.vbrPhase + v.vbrRate);
	_state.flags |= SndDriverState::kFreqChanged;
	// The phase wraps at 256: bits 1-6 index the triangle and bit 7 picks the sign. A depth with
	// bit 7 clear quarters the offset. Phase 0x40 at depth 8 gives 32 * 8 = 256, quartered to +64.
	int offset = vibratoTable((v.vbrPhase >> 1) & 0x3F) * (v.vbrCurDepth >> 8);
	if (!(v.vbrDepth & 0x80))
		offset /= 4;
	return (int16)((v.vbrPhase & 0x80) ? -offset : offset);
}

void ZorvathMCDSndChannel::updateVolumeAndFrequency() {
	Voice &v = _v;
	_state.flags &= ~SndDriverState::kFreqChanged;
	if (v.slideSteps) {
		if (v.slideDelay) {
			if (v.ticked)
				v.slideDelay--;
		} else {
			// The last step lands exactly on the target, so rounding in pitchSlideStep does not
			// build up.
			if (!--v.slideSteps)
				v.pitch = v.targetPitch;
			else
				v.pitch = (uint16)(v.pitch + v.pitchSlideStep);
			_state.flags |= SndDriverState::kFreqChanged;
		}
	}
	const uint16 pitch = (uint16)(v.pitch + getVbrModifier());
	bool plain = true;
	// Jitter accumulates like the ticker. Frames without a carry write no frequency at all; on a
	// carry two table bytes masked by jitterMask are added to the pitch for one write, and a zero
	// result falls back to the plain write.
	if (v.jitterRate) {
		const uint16 acc = (uint16)(v.jitterAcc + v.jitterRate);
		v.jitterAcc = (uint8)acc;
		if (acc <= 0xFF) {
			plain = false;
		} else {
			// Pairs overlap and wrap: position 511 pairs with byte 0.
			const uint16 j = (uint16)((kPitchSpecial.bytes[v.jitterPos] << 8 | kPitchSpecial.bytes[(v.jitterPos + 1) & 0x1FF]) &
			                          v.jitterMask);
			v.jitterPos = (uint16)((v.jitterPos + 1) & 0x1FF);
			if (j) {
				writeFrequency((uint16)(pitch + j));
				plain = false;
			}
		}
	}
	if (plain && (_state.flags & SndDriverState::kFreqChanged))
		writeFrequency(pitch);
	updateVolume();
}

void ZorvathMCDSndChannel::updateVolume() {
	Voice &v = _v;
	// The volume update right after endOfData is skipped once.
	if (v.flags & kEnded) {
		v.flags &= ~kEnded;
		return;
	}
	volumeStep();
	if (_state.fadeLevel != 0xFF || _state.capLevel != 0xFF)
		_state.volumeUpdateMask |= 0x033F;
	if (_state.volumeUpdateMask & (1 << _regIndex))
		recalcAndSetChannelVolume();
}

void ZorvathMCDSndChannel::volumeStep() {
	Voice &v = _v;
	if (!v.volSlideSteps)
		return;
	if (!--v.volSlideSteps)
		v.volume = (uint16)(v.volSlideTarget << 8);
	else
		v.volume = (uint16)(v.volume + v.volSlideStep);
	_state.volumeUpdateMask |= (uint16)(1 << _regIndex);
}

void ZorvathMCDSndChannel::recalcAndSetChannelVolume() {
	const Voice &v = _v;
	// Velocity plus volume's high byte minus 0x7F, less release and plus repeat offsets. Below 0
	// gives 0x40, above 0x7F gives 0x7F, else 0x40 + sum / 2; velocity 0x7F with volume 0x7F00 and
	// no release gives 0x40 + 63 = 0x7F.
	const int sum = v.velocity - (v.releaseAcc >> 8) + (v.volume >> 8) - 0x7F + v.repeatVolume[0] + v.repeatVolume[1];
	int level = sum < 0 ? 0x40 : sum > 0x7F ? 0x7F : (sum >> 1) + 0x40;
	// Cap and fade each scale by value / 256: a cap of 0x80 halves the level.
	if (_state.capLevel != 0xFF)
		level = (level * (_state.capLevel >> 1)) >> 7;
	// Effects are not scaled by the fade while effect channels are being processed.
	const bool unfadedEffect = (v.flags & kEffect) && (_state.flags & SndDriverState::kProcessingEffects);
	if (_state.fadeLevel != 0xFF && !unfadedEffect)
		level = (level * (_state.fadeLevel >> 1)) >> 7;
	if (!hardwareTaken()) {
		// Attenuation rises as the level falls: operator level + 0x7F - level, capped at 0x7F, so
		// level 0x7F leaves the instrument's own level.
		for (int k = 0; k < 4; k++)
			if (kCarriers[_algorithm] & (0x10 << k))
				writeReg(kTotalLevelRegs[k], (uint8)std::min(0x7F, _opLevels[k] + 0x7F - level));
	}
	_state.volumeUpdateMask &= (uint16)~(1 << _regIndex);
}

// ---- The driver -------------------------------------------------------------------

ZorvathMCDAudioDriver::ZorvathMCDAudioDriver(Audio::Mixer *mixer, MessageHandler *handler, FMChipPort *port)
	: _handler(handler), _port(port ? port : this) {
	// Without an outside port the driver is its own port and owns the chip interface, through
	// which its register writes pass.
	if (!port) {
		_sai = std::make_unique<SegaAudioInterface>(mixer, this);
		assert(_sai);
	}
	for (uint8 id = 0; id < kChannels; id++) {
		// Ids 6 and 7 are the rhythm channels; the rest sequence FM registers.
		if (id == 6 || id == 7)
			_channels[id] = std::make_unique<ZorvathMCDSndChannelRtm>(id, _port, _state);
		else
			_channels[id] = std::make_unique<ZorvathMCDSndChannelDef>(id, _port, _state);
	}
}

ZorvathMCDAudioDriver::~ZorvathMCDAudioDriver() {
	// No callback may run once the channels go. The interface's destructor
	// stops them, and until it has, a running callback still writes through
	// _sai: the pointer is let go only after the interface is gone.
	std::default_delete<SegaAudioInterface>()(_sai.get());
	(void)_sai.release();
}

bool ZorvathMCDAudioDriver::initChip() {
	if (_sai && !_sai->init())
		return false;
	_port->writeReg(0, 0x26, 0xE9);
	_port->writeReg(0, 0x27, 0x3F);
	return true;
}

void ZorvathMCDAudioDriver::writeReg(uint8 part, uint8 reg, uint8 value) {
	_sai->writeReg(part, reg, value);
}

void ZorvathMCDAudioDriver::setSoundEffectChanMask(int mask) {
	_sai->setSoundEffectChanMask(mask);
}

Common::MutexLock ZorvathMCDAudioDriver::lock() {
	// With an interface its mutex guards the driver; a port-driven driver uses its own.
	return _sai ? _sai->stackLockMutex() : Common::MutexLock(_mutex);
}

bool ZorvathMCDAudioDriver::loadData(const uint8 *data, uint32 size) {
	// The data is the instrument bank, then the effect bank of kTrackBankASize bytes, then the
	// music bank of _trackDataSize2 bytes.
	if (!data || size < kInstrumentDataSize)
		return false;
	if (size - kInstrumentDataSize < kTrackBankASize)
		return false;
	Common::MutexLock l = lock();
	// The data is copied, so the caller's buffer is not needed after loading; channels point into
	// these vectors.
	_instrumentData.assign(data, data + kInstrumentDataSize);
	_trackData.assign(data + kInstrumentDataSize, data + size);
	_trackDataSize2 = (uint32)_trackData.size() - kTrackBankASize;
	for (auto &c : _channels)
		c->setInstrumentData(_instrumentData.data(), kInstrumentDataSize);
	return true;
}

void ZorvathMCDAudioDriver::doCommand(uint8 cmd, int) {
	Common::MutexLock l = lock();
	// Control commands act at once; sound ids wait in the ring for timerCallbackA.
	switch (cmd) {
	case 0xF1:
		reset();
		return;
	case 0xF2:
		stopChannels(0);
		return;
	case 0xF3:
		_state.flags |= SndDriverState::kMono;
		return;
	case 0xF4:
		_state.flags &= ~SndDriverState::kMono;
		return;
	default:
		break;
	}
	// Ids above 0x7A and the other values from 0xF0 up are ignored.
	if (cmd > 0x7A)
		return;
	// A full ring drops the command rather than overwrite the ones waiting.
	const uint8 next = (uint8)((_ringWrite + 1) % kRingSize);
	// One slot always stays empty, so read equal to write means an empty ring.
	if (next == _ringRead) {
		warning("%s(): FM driver command ring full, command 0x%02X dropped", "doCommand", cmd);
		return;
	}
	_ring[_ringWrite] = cmd;
	_ringWrite = next;
}

uint8 ZorvathMCDAudioDriver::status() {
	Common::MutexLock l = lock();
	return _state.status;
}

void ZorvathMCDAudioDriver::setVolumeLevels(uint8 fader, uint8 cap) {
	Common::MutexLock l = lock();
	_state.fadeLevel = fader;
	_state.capLevel = cap;
}

void ZorvathMCDAudioDriver::timerCallbackA() {
	// Value 0 does nothing; the control values are handled here as well as in doCommand.
	if (_ringRead != _ringWrite) {
		const uint8 cmd = _ring[_ringRead];
		_ringRead = (uint8)((_ringRead + 1) % kRingSize);
		switch (cmd) {
		case 0:
			break;
		case 0xF1:
			reset();
			break;
		case 0xF2:
			stopChannels(0);
			break;
		case 0xF3:
			_state.flags |= SndDriverState::kMono;
			break;
		case 0xF4:
			_state.flags &= ~SndDriverState::kMono;
			break;
		default:
			startSound(cmd);
			break;
		}
	}
	// The tick runs whether or not a command was taken.
	nextTick();
}

void ZorvathMCDAudioDriver::reset() {
	// Clears the rhythm message and its counters under the handler's own mutex.
	if (_handler) {
		Common::StackLock l(_handler->mutex);
		memset(_handler->message, 0, sizeof(_handler->message));
		_handler->counter = _handler->handled = 0;
	}
	// The device hands the levels over only when they change: they outlive a reset.
	const uint8 fade = _state.fadeLevel, cap = _state.capLevel;
	_state = SndDriverState();
	_state.fadeLevel = fade;
	_state.capLevel = cap;
	_ringRead = _ringWrite = 0;
	for (auto &c : _channels)
		c->clear();
	// Slots 0 to 2 are part 0 and 3 to 5 part 1, keyed off as channels 0 to 2 and 4 to 6.
	for (uint8 id = 0; id < 6; id++) {
		const uint8 part = id < 3 ? 0 : 1, ch = id % 3;
		for (uint8 reg : kReleaseRegs)
			_port->writeReg(part, (uint8)(reg + ch), 0xFF);
		_port->writeReg(0, 0x28, (uint8)(ch + (part ? 4 : 0)));
	}
}

void ZorvathMCDAudioDriver::stopChannels(int mode) {
	// Carriers of the FM slots go quiet before the sequencers stop.
	for (int id = 0; id < 6; id++)
		_channels[id]->silenceCarriers();
	// Mode 1 stops channels 0 to 7 and keeps effects on 8 and 9; mode 0 stops every channel.
	const int last = mode ? 7 : 9;
	for (int id = 0; id <= last; id++) {
		ZorvathMCDSndChannel &c = *_channels[id];
		c.setSoundId(0);
		c.setOccupancy(0);
		if (c.regIndex() <= 5)
			c.setNeedsInit();
	}
}

void ZorvathMCDAudioDriver::nextTick() {
	uint16 &flags = _state.flags;
	// A fade or cap at or below 0x14 stops music once and skips FM updates until the levels rise;
	// updateRtmChannels still runs.
	if (_state.fadeLevel <= 0x14 || _state.capLevel <= 0x14) {
		if (!(flags & SndDriverState::kMusicStoppedByLevel)) {
			flags |= SndDriverState::kMusicStoppedByLevel;
			stopChannels(1);
		}
	} else {
		flags &= ~SndDriverState::kMusicStoppedByLevel;
		// kSkipUpdate, set whenever a music sound starts, skips one tick of FM and effect updates.
		if (!(flags & SndDriverState::kSkipUpdate))
			for (int id = 0; id < 6; id++)
				_channels[id]->update();
	}
	updateRtmChannels();
	if (flags & SndDriverState::kSkipUpdate) {
		flags &= ~SndDriverState::kSkipUpdate;
		return;
	}
	// The effect flags are rebuilt each tick; kEffectActive stays set after an effect pass, so
	// music channels see it on the next tick.
	flags &= ~(SndDriverState::kRestoring | SndDriverState::kProcessingEffects | SndDriverState::kEffectActive);
	if (flags & (SndDriverState::kEffectHoldsCh5 | SndDriverState::kEffectHoldsCh6)) {
		flags |= SndDriverState::kProcessingEffects | SndDriverState::kEffectActive;
		_channels[8]->update();
		_channels[9]->update();
	}
	flags &= ~SndDriverState::kProcessingEffects;
}

void ZorvathMCDAudioDriver::updateRtmChannels() {
	uint8 *msg = _state.rhythmMessage;
	// Rhythm channels OR into a fresh message each tick; an empty message is not sent.
	memset(msg, 0, 3);
	for (int id = 6; id <= 7; id++) {
		ZorvathMCDSndChannel &c = *_channels[id];
		if (c.soundId() && c.checkTicker())
			c.update();
	}
	if (_handler && (msg[0] || msg[1] || msg[2])) {
		Common::StackLock l(_handler->mutex);
		memcpy(_handler->message, msg, 3);
		// The counter tells the handler a new message arrived.
		_handler->counter++;
	}
}

uint32 ZorvathMCDAudioDriver::getTrack(uint8 index) const {
	// kStartingEffect picks the bank: effects use the table at the start of the data, music the
	// one after kTrackBankASize, and each table's offsets count from its own bank.
	const bool effect = _state.flags & SndDriverState::kStartingEffect;
	const uint32 bankStart = effect ? 0 : kTrackBankASize;
	const uint32 totalSize = effect ? kTrackBankASize : _trackDataSize2;
	assert((uint32)(index << 2) + 4 <= totalSize);
	const uint32 res = bankStart + READ_BE_UINT32(&_trackData[bankStart + (index << 2)]);
	assert(res < _trackData.size());
	return res;
}

void ZorvathMCDAudioDriver::startSound(uint8 id) {
	if (id > 0x7A)
		error("%s(): Sound ID %d out of range", "startSound", id);
	if (_trackData.empty())
		return;
	uint16 &flags = _state.flags;
	flags &= ~SndDriverState::kMusicStoppedByLevel;
	const SoundDef def = soundDef(id);
	const bool effect = !def.music;
	if (effect) {
		flags |= SndDriverState::kStartingEffect;
	} else {
		flags &= ~(SndDriverState::kStartingEffect | SndDriverState::kMusicStoppedByLevel);
		_state.musicChannelMask = 0;
		// Music replaces every channel, running effects included.
		stopChannels(0);
	}
	if (!effect && def.lastChannel > 5)
		flags |= SndDriverState::kSkipUpdate;
	else
		flags &= ~SndDriverState::kSkipUpdate;

	int c = def.firstChannel;
	// One-channel effects take channel 8 or 9: an id already on 9 keeps its default channel 9, one
	// on 8 restarts on 8, else 9 takes it if its occupancy is below the priority, else the effect
	// is dropped when channel 8's occupancy exceeds the priority, and otherwise 8 takes it.
	if (id <= 0x31 && _state.effectId[1] != id) {
		if (_state.effectId[0] == id) {
			c = 8;
		} else if (_channels[9]->occupancy() < def.priority) {
			c = 9;
			_state.effectId[1] = id;
		} else if (_channels[8]->occupancy() > def.priority) {
			return;
		} else {
			c = 8;
			_state.effectId[0] = id;
		}
	}
	assert(c + def.lastChannel < kChannels);

	if (effect) {
		flags &= ~(SndDriverState::kRestoring | SndDriverState::kProcessingEffects | SndDriverState::kEffectActive);
		_state.occupancy = (uint8)(c * 0x80);
	} else {
		// Starting music clears the low seven flag bits, claim bits 1 and 2 included.
		flags &= ~0x7F;
	}
	const uint32 track = getTrack(def.track);
	for (int k = 0; k <= def.lastChannel; k++) {
		ZorvathMCDSndChannel &ch = *_channels[c + k];
		if (effect) {
			// Each effect channel claims its slot, and the chip interface learns which slots
			// effects hold.
			flags |= ch.id() == 9 ? SndDriverState::kEffectHoldsCh6 : SndDriverState::kEffectHoldsCh5;
			_port->setSoundEffectChanMask(((flags & 3) << 4) | 0x1E00);
		}
		const uint32 entry = track + 4 * (uint32)k;
		assert(entry + 4 <= _trackData.size());
		// The track header holds one big-endian offset per channel, channel k at track + 4k,
		// counted from the header.
		const uint32 start = track + READ_BE_UINT32(&_trackData[entry]);
		ch.start(_trackData.data(), (uint32)_trackData.size(), start, id, _state.occupancy, effect);
		// Started channels begin with no pending volume refresh; music marks its slots so
		// endOfData can tell when the last one ends.
		_state.volumeUpdateMask &= (uint16)~(1 << ch.regIndex());
		if (!effect)
			_state.musicChannelMask |= (uint16)(1 << ch.regIndex());
	}
}

} // namespace Glimmark
