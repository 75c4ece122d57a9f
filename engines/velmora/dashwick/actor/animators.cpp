/*
 * Time-driven animators choose frames for the hero and for room props, each stepping on fixed
 * millisecond ticks. The idle head wanders and blinks, the head movement turns to a side, holds
 * and turns back, and the idle body plays random idle animations and turns to the viewer after
 * long quiet. The Carla and antenna animators run small state machines. Where pause exists, it
 * pushes stored times forward so the paused span is not caught up. The head animators choose
 * frames through dashwickHeadFrame, and the idle body sets them on a DashwickActor.
 */
#include "dashwick/actor/animators.h"

#include "common/random.h"
#include "common/rect.h"

#include "dashwick/actor/actor.h"
#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

// Ticks are in milliseconds: a head step every 60, a blink tick every 150, and holds in units of
// 250.
const uint32 kHeadStep = 60;
const uint32 kBlinkTick = 150;
const uint32 kHoldUnit = 250;
const uint32 kCarlaStep = 80;
const uint32 kAntennaStep = 80;
const uint16 kAntennaMotorCue = 55;
const uint32 kIdleStep = 59;
const uint32 kLongQuiet = 30000;
const byte kViewerFacing = 4;

// These give the head frame for positions 0 to 12, with frame 0 at the middle position.
const uint8 kHeadFramesA[13] = {24, 23, 22, 21, 20, 19, 0, 12, 13, 14, 15, 16, 17};
const uint8 kHeadFramesB[13] = {38, 37, 36, 35, 34, 33, 0, 26, 27, 28, 29, 30, 31};

/** Whether `period` ms have passed since `since`; a clock pushed into the future is not due. */
bool due(uint32 now, uint32 since, uint32 period) {
	// The signed difference stays right across clock wraparound.
	return (int32)(now - since) >= (int32)period;
}

uint8 towards(uint8 position, uint8 target) {
	return position < target ? position + 1 : position > target ? position - 1 : position;
}

} // namespace

uint8 dashwickHeadFrame(bool tableB, uint8 position) {
	if (position > 12)
		position = kDashwickHeadCentre;
	return tableB ? kHeadFramesB[position] : kHeadFramesA[position];
}

void DashwickIdleHead::reset(uint32 now) {
	_stepTime = _blinkTime = now;
	_position = _target = kDashwickHeadCentre;
	_frame = 0;
	_blinking = false;
}

void DashwickIdleHead::pause(uint32 duration) {
	_stepTime += duration;
	_blinkTime += duration;
}

// A disable, or the first enabled call after one, only resets, so timing restarts there. Otherwise
// every missed step and blink tick runs in deadline order, and a blink goes first only when its
// deadline is strictly earlier.
void DashwickIdleHead::update(uint32 now, bool enabled, Common::RandomSource &random, bool lively) {
	if (!enabled || !_enabled) {
		reset(now);
		_enabled = enabled;
		return;
	}
	for (;;) {
		const bool stepDue = due(now, _stepTime, kHeadStep);
		const bool blinkDue = due(now, _blinkTime, kBlinkTick);
		if (blinkDue && (!stepDue || (int32)(_blinkTime + kBlinkTick - (_stepTime + kHeadStep)) < 0))
			blinkTick(random);
		else if (stepDue)
			step(random, lively);
		else
			return;
	}
}

void DashwickIdleHead::step(Common::RandomSource &random, bool lively) {
	_stepTime += kHeadStep;
	if (_position == _target && !_blinking) {
		// New targets are chosen only at rest and not blinking. At the centre, 2 of 400 (lively)
		// or 500 draws pick 0 and 2 pick 12. Off centre, 2 mirror the position across the middle
		// and 18 return it to the centre.
		const uint r = random.getRandomNumber(lively ? 399 : 499);
		if (_position == kDashwickHeadCentre) {
			if (r <= 1)
				_target = 0;
			else if (r <= 3)
				_target = 12;
		} else if (r <= 1) {
			_target = 12 - _position;
		} else if (r <= 19) {
			_target = kDashwickHeadCentre;
		}
	}
	if (_position != _target) {
		_position = towards(_position, _target);
		_frame = dashwickHeadFrame(false, _position);
	}
}

void DashwickIdleHead::blinkTick(Common::RandomSource &random) {
	_blinkTime += kBlinkTick;
	// A blink lasts one tick.
	if (_blinking) {
		_blinking = false;
		_frame = dashwickHeadFrame(false, _position);
	} else if (_position == _target && random.getRandomNumber(14) == 0) {
		_blinking = true;
		_frame = dashwickHeadFrame(false, _position) + (_position == kDashwickHeadCentre ? 6 : 1);
	}
}

void DashwickHeadMovement::start(Direction direction, uint16 hold, uint32 now) {
	_direction = direction;
	_hold = hold;
	_stepTime = _blinkTime = now;
	_position = kDashwickHeadCentre;
	_frame = dashwickHeadFrame(tableB(), _position);
	_state = kTurningOut;
	_blinking = false;
}

void DashwickHeadMovement::endBlink() {
	if (_blinking) {
		_blinking = false;
		_frame = dashwickHeadFrame(tableB(), _position);
	}
}

// Returning restarts the step clock at `now` and ends any blink; an idle movement stays idle.
void DashwickHeadMovement::returnToCenter(uint32 now) {
	if (_state == kIdle)
		return;
	_state = kTurningBack;
	_stepTime = now;
	endBlink();
}

void DashwickHeadMovement::pause(uint32 duration) {
	_stepTime += duration;
	_blinkTime += duration;
}

void DashwickHeadMovement::update(uint32 now, Common::RandomSource &random) {
	for (;;) {
		if (_state == kIdle)
			return;
		if (_state == kHolding) {
			// A hold lasts (hold + 1) * 250 ms, so hold 3 gives 1000; kHoldUntilTold holds until
			// returnToCenter.
			const uint32 holdTime = (uint32)_hold * kHoldUnit + kHoldUnit;
			if (_hold == kHoldUntilTold || !due(now, _stepTime, holdTime)) {
				// A blink always ends on the next tick, and a new one starts with a 1 in 15
				// chance.
				while (due(now, _blinkTime, kBlinkTick)) {
					_blinkTime += kBlinkTick;
					_blinking = _blinking ? false : random.getRandomNumber(14) == 0;
				}
				_frame = dashwickHeadFrame(tableB(), _position) + (_blinking ? 1 : 0);
				return;
			}
			// The clock advances by the hold rather than jumping to now, so the turn back keeps
			// the original timeline.
			_stepTime += holdTime;
			_state = kTurningBack;
			endBlink();
			continue;
		}
		if (!due(now, _stepTime, kHeadStep))
			return;
		_stepTime += kHeadStep;
		const uint8 target = _state == kTurningBack ? kDashwickHeadCentre : side();
		_position = towards(_position, target);
		_frame = dashwickHeadFrame(tableB(), _position);
		if (_position == target) {
			if (_state == kTurningBack) {
				_state = kIdle;
			} else {
				_state = kHolding;
				// Blink ticks during the hold count from the arrival tick.
				_blinkTime = _stepTime;
			}
		}
	}
}

void DashwickIdleBody::reset(uint32 now) {
	_state = kIdle;
	_frames.clear();
	_stepTime = _quietSince = now;
	_position = 0;
	_interrupted = false;
}

void DashwickIdleBody::pause(uint32 duration) {
	_stepTime += duration;
	_quietSince += duration;
}

// Quiet time restarts on any interaction, and a turn to the viewer is dropped. A running idle is
// rewound once from its current frame to 0 (frame 8 plays 8, 7, ... 0), except that a front idle
// past frame 5 runs on.
void DashwickIdleBody::interact(uint32 now) {
	_quietSince = now;
	if (_state == kTurning) {
		reset(now);
		return;
	}
	if (_state == kIdle || _interrupted)
		return;
	_interrupted = true;
	const byte current = _position < _frames.size() ? _frames[_position] : 0;
	if (_state == kKindFront && current > 5)
		return;
	_frames.clear();
	for (int f = current; f >= 0; --f)
		_frames.push_back((byte)f);
	_position = 0;
	_stepTime = now;
}

bool DashwickIdleBody::start(Kind kind, uint32 now, byte facing, DashwickActor &actor, Common::RandomSource &random) {
	if (!actor.loadIdle(facing, kind))
		return false;
	_state = kind;
	_stepTime = now;
	_position = 0;
	_interrupted = false;
	_frames.clear();
	// The list first plays frames 0 up to 15 for look, 12 for front and 11 for wait.
	const byte last = kind == kKindLook ? 15 : kind == kKindFront ? 12 : 11;
	for (byte f = 0; f <= last; ++f)
		_frames.push_back(f);
	// Look adds two sways, then returns from 14 to 0: 47 frames in all.
	if (kind == kKindLook) {
		static const byte kSway[8] = {16, 17, 18, 19, 18, 17, 16, 15};
		for (int twice = 0; twice < 2; ++twice) {
			for (byte f : kSway)
				_frames.push_back(f);
		}
		for (int f = 14; f >= 0; --f)
			_frames.push_back((byte)f);
	} else if (kind == kKindWait) {
		// Wait holds frame 12 for 10 to 100 ticks.
		const uint hold = 10 * (random.getRandomNumber(9) + 1);
		for (uint i = 0; i < hold; ++i)
			_frames.push_back(12);
		for (int f = 11; f >= 0; --f)
			_frames.push_back((byte)f);
	} else {
		// Front restarts the quiet time, so another turn to the viewer waits 30 s.
		_quietSince = now;
	}
	return true;
}

// Returns whether a frame was set on `actor`. It steps at most once per call, after more than 59
// ms, and sets the clock to `now` instead of catching up.
bool DashwickIdleBody::update(uint32 now, bool enabled, bool mayStart, byte &facing, DashwickActor &actor,
                              Common::RandomSource &random) {
	if (!enabled) {
		reset(now);
		return false;
	}
	if ((int32)(now - _stepTime) > (int32)kIdleStep) {
		_stepTime = now;
		if (_state == kTurning) {
			// Facing moves one step toward 4 per tick; reaching 4 starts the front idle.
			facing = facing < kViewerFacing ? facing + 1 : facing > kViewerFacing ? facing - 1 : facing;
			if (facing == kViewerFacing && !start(kKindFront, now, facing, actor, random))
				reset(now);
		} else if (_state != kIdle) {
			// Past the last frame the body goes idle and sets no frame.
			if (++_position >= _frames.size()) {
				_state = kIdle;
				_interrupted = false;
				return false;
			}
		} else if (mayStart) {
			// Within 30 s of quiet, each tick starts look on 2 draws in 1000 and wait on 2 more.
			// After that the body turns to the viewer, or plays the front idle if already facing
			// it.
			if ((int32)(now - _quietSince) < (int32)kLongQuiet) {
				const uint r = random.getRandomNumber(999);
				if (r <= 1)
					start(kKindLook, now, facing, actor, random);
				else if (r <= 3)
					start(kKindWait, now, facing, actor, random);
			} else if (facing != kViewerFacing) {
				_state = kTurning;
			} else if (!start(kKindFront, now, facing, actor, random)) {
				// A failed front start waits a full quiet period before trying again.
				_quietSince = now;
			}
		}
	}
	if (_state == kTurning)
		return actor.setFrame(facing, 0, -1);
	if (_state != kIdle && _position < _frames.size())
		return actor.setIdleFrame(_frames[_position]);
	return false;
}

// State 0 counts to 23, state 1 pauses, state 2 plays its own gesture, state 3 rises to 81 on
// request, state 4 follows speech, and state 5 falls back. Requests and releases act at once;
// other changes wait for 80 ms ticks, which do not catch up.
void DashwickCarlaAnimation::update(uint32 now, bool gesture, Common::RandomSource &random) {
	// Requests interrupt only states 0 and 1.
	if (gesture && _state <= 1) {
		_state = 3;
		_counter = 50;
		_stepTime = now;
		return;
	}
	if (_state == 4 && !gesture) {
		_state = 5;
		_counter = 81;
		_stepTime = now;
		return;
	}
	if (!due(now, _stepTime, kCarlaStep))
		return;
	_stepTime = now;
	switch (_state) {
	case 0:
		if (_counter >= 23) {
			_state = 1;
			_counter = 0;
			// The pause lasts 12, 24 or 36 ticks.
			_pause = 12 * (int32)(random.getRandomNumber(2) + 1);
		} else {
			++_counter;
		}
		break;
	case 1:
		if (--_pause <= 0)
			_state = random.getRandomNumber(9) == 0 ? 2 : 0;
		break;
	case 2:
		if (_counter >= 60) {
			gestureDone = true;
			_state = 0;
			_counter = 0;
		} else {
			++_counter;
		}
		break;
	case 3:
		if (_counter >= 81)
			_state = 4;
		else
			++_counter;
		break;
	case 5:
		if (_counter <= 49) {
			_state = 0;
			_counter = 0;
		} else {
			--_counter;
		}
		break;
	default:
		break;
	}
}

// In state 2, counts 0 to 24 show frames 24 to 48, counts 25 to 34 hold 49, and counts 35 to 60
// return from 48 to 23. State 4 adds 81 to the speech frame, and the other states show the count.
uint DashwickCarlaAnimation::frame(byte speechFrame) const {
	if (_state == 4)
		return speechFrame + 81u;
	if (_state == 2)
		return _counter <= 24 ? (uint)_counter + 24 : _counter <= 34 ? 49u : (uint)(83 - _counter);
	return (uint)_counter;
}

void DashwickAntennaAnimation::stepTowardsTarget() {
	_position = towards(_position, _target);
}

// Every missed 80 ms tick runs. A still antenna starts with a 1 in 100 chance per tick, heading to
// kRest when away from it and otherwise to 0 or 96. It takes its first step and starts the motor
// cue at once, and arriving stops effect 1.
void DashwickAntennaAnimation::update(uint32 now, Common::RandomSource &random, DashwickAudio &audio) {
	while (due(now, _stepTime, kAntennaStep)) {
		_stepTime += kAntennaStep;
		if (_moving) {
			if (_position == _target) {
				_moving = false;
				audio.stopEffect(1);
			} else {
				stepTowardsTarget();
			}
		} else if (random.getRandomNumber(99) == 0) {
			if (_position != kRest)
				_target = kRest;
			else
				_target = random.getRandomNumber(1) ? 0 : 96;
			_moving = true;
			stepTowardsTarget();
			resumeAudio(audio);
		}
	}
}

void DashwickAntennaAnimation::resumeAudio(DashwickAudio &audio) const {
	// The motor cue is restarted while the antenna moves but effect 1 is not playing.
	if (_moving && !audio.effectPlaying(1))
		audio.playEffectAt(kAntennaMotorCue, Common::Point(30, 200), 3, 1, true);
}

} // namespace Velmora
