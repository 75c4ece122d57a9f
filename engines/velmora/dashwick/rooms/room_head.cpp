// The hero's head: the turns some actions begin with, the scripted turns
// rooms ask for, and the reset of the idle animators.

#include "dashwick/rooms/room_scene.h"

#include <initializer_list>

namespace Velmora {

namespace {

// One room and action pair from kAlwaysTurn.
struct HeadTurnAction {
	uint16 room;
	uint16 action;
};

/** Actions that always turn the head to the right for two quarter seconds first. */
const HeadTurnAction kAlwaysTurn[] = {
    {2020, 304}, {2020, 306}, {2020, 315}, {2020, 317}, {2060, 306}, {4030, 302}, {4030, 306}, {4030, 308},
    {4030, 309}, {4050, 312}, {4050, 322}, {4050, 337}, {4060, 328}, {4100, 313}, {5060, 309}, {5080, 303},
    {5100, 315}, {5100, 323}, {5110, 303}, {5110, 311}, {5110, 419}, {5160, 309}, {5160, 313}, {5170, 313},
    {6180, 413}, {6260, 309}, {6270, 401}, {7010, 309}, {7010, 318}, {7010, 320}, {8100, 427}, {8260, 309},
    {8370, 321}, {8400, 308}, {8410, 305},
};

// Hold length used by every turn that does not wait to be told.
const uint16 kTurnHold = 2;

} // namespace

// Both the idle head and the idle body restart their timers from `now`.
void DashwickRoomScene::resetIdle(uint32 now) {
	_idleHead.reset(now);
	_idleBody.reset(now);
}

// kAlwaysTurn is checked first, so a listed pair turns whatever the story state is. For example,
// 5110/311 always turns, while 5110/312 turns only when `desert[22]` and `desert[23]` are both
// zero.
bool DashwickRoomScene::actionHeadTurn(uint16 action, DashwickHeadMovement::Direction &direction,
                                       uint16 &hold) const {
	for (const HeadTurnAction &a : kAlwaysTurn) {
		if (a.room == _room && a.action == action) {
			direction = 4;
			hold = kTurnHold;
			return true;
		}
	}
	const auto is = [action](std::initializer_list<uint16> actions) {
		for (uint16 a : actions) {
			if (a == action)
				return true;
		}
		return false;
	};
	const DashwickRoomStory &s = _story;
	// These defaults apply to every switch case that does not set its own values.
	direction = 4;
	hold = kTurnHold;
	switch (_room) {
	case 4030:
		// The head stays turned until returnHeadToCenter is called.
		hold = DashwickHeadMovement::kHoldUntilTold;
		return action == 304;
	case 4060:
		return action == 313 && s.museum[16] && !s.flags[4];
	case 5050:
		direction = 2;
		return action == 401;
	case 5070:
		return is({315, 316}) && !s.desert[16];
	case 5100:
		direction = 2;
		return is({500, 578});
	case 5110:
		return action == 312 && !s.desert[22] && !s.desert[23];
	case 5160:
		return action == 314 && !s.desert[48];
	case 5170:
		return action == 314 && !s.desert[41];
	case 6130:
		return is({307, 308}) && !s.town[35];
	case 6210:
	// Both rooms share the same rule and the same town flags.
	case 8210:
		return (is({307, 408}) && !s.town[14]) || (action == 313 && !s.town[15]);
	case 6260:
		return action == 310 && s.town[22] == 1;
	case 6280:
		direction = 3;
		return action == 301;
	case 6300:
		direction = 3;
		return (action == 307 && !s.town[74]) || (is({309, 310}) && !s.town[71]);
	case 7010:
		return action == 321 && s.chapter5[3] == 1;
	case 7050:
		// These two actions turn toward direction 3 and hold there until told; 303 and 304 use the
		// defaults.
		if (is({301, 401})) {
			direction = 3;
			hold = DashwickHeadMovement::kHoldUntilTold;
			return true;
		}
		return is({303, 304}) && !s.chapter5[18];
	case 8260:
		return action == 310 && s.finale[30] == 1;
	case 8300:
		direction = 3;
		return action == 307 && !s.town[74];
	default:
		return false;
	}
}

bool DashwickRoomScene::beginActionHeadMovement(uint16 action) {
	DashwickHeadMovement::Direction direction;
	uint16 hold;
	// Outside the full game, no action starts with a head turn.
	if (_gameType != kDashwickFullGame || !actionHeadTurn(action, direction, hold))
		return false;
	beginHeadMovement(action, direction, hold);
	return true;
}

// Outside the full game there is no movement, and the action runs at once. In the full game, the
// action is stored and run by update once the head stops moving.
void DashwickRoomScene::beginHeadMovement(uint16 action, DashwickHeadMovement::Direction direction, uint16 hold) {
	if (_gameType != kDashwickFullGame) {
		if (action)
			execute(action, true);
		return;
	}
	resetIdle(_now);
	_headMovement.start(direction, hold, _now);
	_headAction = action;
	// Shows the first head frame of the turn right away, rather than on the next update.
	_actor.setFrame(_facing, 0, _headMovement.frame());
}

// `action` runs once the head is back in the centre, just as after a turn.
void DashwickRoomScene::returnHeadToCenter(uint16 action) {
	_headMovement.returnToCenter(_now);
	_headAction = action;
}

} // namespace Velmora
