#ifndef VELMORA_DASHWICK_ACTOR_ANIMATORS_H
#define VELMORA_DASHWICK_ACTOR_ANIMATORS_H

#include "common/array.h"
#include "common/types.h"

namespace Common {
class RandomSource;
} // namespace Common

namespace Velmora {

class DashwickActor;
class DashwickAudio;

/** Head positions run 0..12 with the centre at 6. */
static const uint8 kDashwickHeadCentre = 6;
/** The hero's head frame at a head position, in the turn of table A or B. */
uint8 dashwickHeadFrame(bool tableB, uint8 position);

/** The standing hero's glances left and right and his blinks. */
class DashwickIdleHead {
public:
	void reset(uint32 now);
	/** Moves both clocks later by `duration`, as after a pause. */
	void pause(uint32 duration);
	void update(uint32 now, bool enabled, Common::RandomSource &random, bool lively);

	uint8 position() const { return _position; }
	uint8 target() const { return _target; }
	uint8 frame() const { return _frame; }
	bool blinking() const { return _blinking; }

private:
	void step(Common::RandomSource &random, bool lively);
	void blinkTick(Common::RandomSource &random);

	uint32 _stepTime = 0;
	uint32 _blinkTime = 0;
	uint8 _position = kDashwickHeadCentre;
	uint8 _target = kDashwickHeadCentre;
	uint8 _frame = 0;
	bool _blinking = false;
	bool _enabled = false;
};

/** A scripted turn of the head, held for a while and turned back. */
class DashwickHeadMovement {
public:
	using Direction = uint8;
	enum State : uint8 { kIdle = 0, kTurningOut = 1, kHolding = 2, kTurningBack = 3 };
	/** A hold of this many units lasts until returnToCenter(). */
	static const uint16 kHoldUntilTold = 65535;

	void start(Direction direction, uint16 hold, uint32 now);
	void returnToCenter(uint32 now);
	void pause(uint32 duration);
	void update(uint32 now, Common::RandomSource &random);

	State state() const { return _state; }
	uint16 hold() const { return _hold; }
	uint8 position() const { return _position; }
	uint8 frame() const { return _frame; }

private:
	bool tableB() const { return _direction >= 3; }
	uint8 side() const { return _direction == 1 || _direction == 3 ? 0 : 12; }
	void endBlink();

	State _state = kIdle;
	Direction _direction = 0;
	uint32 _stepTime = 0;
	uint32 _blinkTime = 0;
	uint16 _hold = 0;
	uint8 _position = kDashwickHeadCentre;
	uint8 _frame = 0;
	bool _blinking = false;
};

/** The hero's idle animations after calm, and his turn towards the viewer after long quiet. */
class DashwickIdleBody {
public:
	enum Kind : uint8 { kKindLook = 1, kKindFront = 2, kKindWait = 3 };
	/** States 1..3 play the idle animation of that kind. */
	enum State : uint8 { kIdle = 0, kTurning = 4 };

	void reset(uint32 now);
	void pause(uint32 duration);
	/** The player did something: the quiet starts again and a running idle winds down. */
	void interact(uint32 now);
	/** True when it showed a frame on the actor. */
	bool update(uint32 now, bool enabled, bool mayStart, byte &facing, DashwickActor &actor,
	            Common::RandomSource &random);
	bool start(Kind kind, uint32 now, byte facing, DashwickActor &actor, Common::RandomSource &random);

	uint8 state() const { return _state; }
	const Common::Array<byte> &frames() const { return _frames; }
	uint32 position() const { return _position; }
	bool interrupted() const { return _interrupted; }

private:
	uint8 _state = kIdle;
	Common::Array<byte> _frames;
	uint32 _stepTime = 0;
	uint32 _quietSince = 0;
	uint32 _position = 0;
	bool _interrupted = false;
};

/** The seated woman of a few rooms: idle counting, pauses, gestures and speech. */
class DashwickCarlaAnimation {
public:
	void update(uint32 now, bool gesture, Common::RandomSource &random);
	uint frame(byte speechFrame) const;

	uint8 state() const { return _state; }
	int32 counter() const { return _counter; }
	/** Set after every finished gesture; the room clears it. */
	bool gestureDone = false;

private:
	uint8 _state = 0;
	uint32 _stepTime = 0;
	int32 _counter = 0;
	int32 _pause = 0;
};

/** A rotating antenna with a motor sound on effect channel 1. */
class DashwickAntennaAnimation {
public:
	static const uint8 kRest = 47;

	void update(uint32 now, Common::RandomSource &random, DashwickAudio &audio);
	void resumeAudio(DashwickAudio &audio) const;
	/** Counts the next step from `now`. */
	void setClock(uint32 now) { _stepTime = now; }

	uint8 position() const { return _position; }
	uint8 target() const { return _target; }
	bool moving() const { return _moving; }

private:
	void stepTowardsTarget();

	uint32 _stepTime = 0;
	uint8 _position = kRest;
	uint8 _target = kRest;
	bool _moving = false;
};

} // namespace Velmora

#endif
