/*
 * Drives two timed scene props from a millisecond clock. VivevAnimation steps an index every 80 ms
 * through a work sequence or an idle loop, picks the next sequence at random at each end, and maps
 * the index to an animation frame through vivevFrame(). SaloonDoors advances a 71-frame swing
 * while someone passes, holds at the open frame, then runs on until it wraps to closed, playing
 * its two sounds on the way.
 */
#include "dashwick/props/shared_props.h"

#include "common/random.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

const uint32 kStep = 80;

/** The animation frame of Vivev's frame-table index. */
uint vivevFrame(uint index) {
	// Index 0 and the ranges 62-69 and 121-129 show frame 106. The other ranges map by offsets:
	// index 100 gives frame 56, and 111-120 run backwards from 51 to 42.
	if (index == 0 || (index >= 62 && index <= 69) || (index >= 121 && index <= 129))
		return 106;
	if (index <= 30)
		return index - 1;
	if (index <= 61)
		return index - 20;
	if (index <= 88)
		return index - 28;
	if (index <= 96)
		return index - 36;
	if (index <= 110)
		return index - 44;
	if (index <= 120)
		return 162 - index;
	return index - 59;
}

} // namespace

void VivevAnimation::startIdle() {
	talking = false;
	_state = kIdleLoop;
	_index = 130;
	_period = kStep;
}

void VivevAnimation::update(uint32 now, Common::RandomSource &random, DashwickAudio &audio, bool working) {
	if (talking) {
		_time = now;
		return;
	}
	// Once work stops, any work sequence drops back to the idle loop at once.
	if (!working && _state != kIdleLoop) {
		_state = kIdleLoop;
		_index = 130;
		_period = kStep;
	}
	// Unsigned subtraction keeps the wait correct when the clock wraps.
	if (now - _time < _period)
		return;
	_time = now;
	_period = kStep;
	// The last index of the running sequence is 62 for the first work, 121 for the second, and 164
	// or 165 for the idle loop, by variant.
	const uint16 end = _state == kFirstWork ? 62 : _state == kSecondWork ? 121 : variant == 0 ? 164 : 165;
	if (_index < end) {
		++_index;
		if (variant != 0 && _state == kSecondWork && _index == 80)
			audio.playEffect(area == 6 ? 64 : 80, 10, 1, false);
	} else if (!working) {
		// Outside work, a finished loop rests on the pause picture for 2 to 5 seconds, then steps
		// on to 130.
		_index = kPauseIndex;
		_period = random.getRandomNumberRng(2000, 5000);
	} else if (_state == kIdleLoop) {
		// While working, each end of the idle loop starts a work sequence with a chance of 1 in 10
		// for variant 0 or 1 in 5 otherwise, with either sequence equally likely.
		if (random.getRandomNumber(variant == 0 ? 9 : 4) == 0) {
			const bool second = random.getRandomBit() != 0;
			_state = second ? kSecondWork : kFirstWork;
			_index = second ? 70 : 0;
		} else {
			_index = 130;
		}
	} else {
		_state = kIdleLoop;
		_index = 130;
	}
	if (variant != 0 && _state == kIdleLoop && !audio.effectPlaying(1))
		audio.playEffect(area == 6 ? 63 : 76, 60, 1, true);
}

uint VivevAnimation::frame(bool speaking, byte speechFrame) const {
	if (talking)
		return speaking ? 107 + speechFrame % 6 : 107;
	const uint value = vivevFrame(_index);
	// Variant 0 shows frame 105 where the others show 106.
	return variant == 0 && value == 106 ? 105 : value;
}

bool SaloonDoors::load(ChunkArchive &archive) {
	return _animation.load(archive, 8, kFrames) && archive.readVariableChunk(6, _patches[0]) &&
	       archive.readVariableChunk(7, _patches[1]);
}

void SaloonDoors::resume(uint32 now, bool open) {
	_time = now;
	_frame = open ? kOpen : 0;
}

void SaloonDoors::update(uint32 now, bool passing, DashwickAudio &audio, uint16 cue) {
	// Closed doors with nobody passing stay still; the clock is kept current so a later swing does
	// not step at once.
	if (!passing && _frame == 0) {
		_time = now;
		return;
	}
	if (passing) {
		// Someone arriving after the open frame has passed restarts the swing from closed.
		if (_frame > kOpen)
			_frame = 0;
		if (_frame == kOpen) {
			_time = now;
			return;
		}
	}
	// Steps at most once per 80 ms; the frame wraps from 70 back to 0.
	if (now - _time <= kStep - 1)
		return;
	_time = now;
	_frame = (uint8)((_frame + 1) % kFrames);
	if (_frame == 1)
		audio.playEffect(cue, 100, 0, false);
	else if (_frame == 9)
		audio.playEffect(cue + 1, 100, 0, false);
}

void SaloonDoors::draw(Graphics::ManagedSurface &surface, bool second) const {
	applyDashwickPatch(_patches[second ? 1 : 0], surface, 0, 0);
	_animation.draw(surface, _frame, 0, 0);
}

} // namespace Dashwick
} // namespace Velmora
