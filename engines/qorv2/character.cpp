/*
 * Moves a scene character towards a walk target and animates it. setWalkTarget heads straight for
 * the target, or asks the scene's path finder for a node route when the straight line is blocked.
 * update, called once per frame, does one of four things: it runs a pickup, ends the current leg
 * once the character is within walk speed of its waypoint (taking the next route node or finishing
 * the walk), starts a leg by choosing a facing, or steps along the leg. A leg is stepped pixel by
 * pixel with an error term that restartLeg seeds from the distances to _waypoint, and a step onto
 * unwalkable ground ends the walk where the character stands. Animation and portrait frames are
 * cut out of the object's slot blobs.
 */
#include "character.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"

#include <cstring>

#include "debug_channels.h"
#include "qorv2.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {

namespace {

// The engine as the script executor singleton holds it; every caller in this file tests it for
// null.
Qorv2Engine *engine() {
	return Script::ScriptExecutor::instance().engine();
}

/** The scene's path finder; without an engine an empty one, on which every point is walkable. */
Pathfinding &pathfinding() {
	static Pathfinding none;
	Qorv2Engine *e = engine();
	return e ? e->_pathfinding : none;
}

// Subtracts in 32 bits so opposite extremes do not overflow: absDiff(30000, -30000) is 60000,
// which still fits the uint16 result.
uint16 absDiff(int16 a, int16 b) {
	return (uint16)ABS((int32)a - b);
}

/** Reads the frame record at `offset` of `blob`; false when its header or pixels pass the blob's end. */
bool cutFrame(const Common::Array<byte> &blob, uint offset, AnimFrame &frame, bool withAnchor) {
	// An offset of zero means no frame. A record is a 10-byte header (anchor x and y at bytes 0
	// and 2, width at 6, height at 8) followed by width times height pixel bytes. The sums are
	// taken in 64 bits so a large offset cannot wrap past the check.
	if (offset == 0 || (uint64)offset + 10 > blob.size())
		return false;
	const byte *p = blob.data() + offset;
	const uint16 width = READ_LE_UINT16(p + 6);
	const uint16 height = READ_LE_UINT16(p + 8);
	// For example, a 20 by 10 frame at offset 100 needs a blob of at least 310 bytes.
	if ((uint64)offset + 10 + (uint64)width * height > blob.size())
		return false;
	// Without withAnchor the frame's anchor fields keep whatever they held before.
	if (withAnchor) {
		frame.anchorX = READ_LE_UINT16(p);
		frame.anchorY = READ_LE_UINT16(p + 2);
	}
	frame.width = width;
	frame.height = height;
	frame.pixels.resize((uint32)width * height);
	if (width && height)
		memcpy(frame.pixels.data(), p + 10, (uint32)width * height);
	return true;
}

} // namespace

// Maps the object's orientation to the slot to show. With 38 slots, the five special ids are
// checked in order; the first that lacks bit 0x8000 and equals the orientation is translated by
// specialAnimSlotToAnimSlot. With any other slot count, the single special id selects slot 21 on a
// match. Otherwise the orientation itself is the slot, and a null object gives 0.
uint16 resolveAnimSlotIndex(const GameObject *object) {
	if (!object)
		return 0;
	const uint16 s = object->orientation;
	if (maxAnimSlot() == 38) {
		for (uint16 k = 1; k <= 5; k++)
			if (!(object->specialAnimIds[k - 1] & 0x8000) && object->specialAnimIds[k - 1] == s)
				return specialAnimSlotToAnimSlot(k);
		return s;
	}
	return !(object->specialAnimId & 0x8000) && object->specialAnimId == s ? 21 : s;
}

// Waypoint and walk target both become the current position, so hasArrived turns true as soon as
// no vertical motion is pending; a null character, or one without an object, is ignored.
void resetCharacterWalkPath(Character *c) {
	if (!c || !c->_object)
		return;
	c->_route.clear();
	c->_waypoint = c->_walkTarget = c->_object->position;
	c->_routeIndex = 0;
	c->_dx = c->_dy = 0;
	c->_stepError = 0;
	c->_walkStarted = false;
}

const Common::Point &Character::getPosition() const {
	return _object->position;
}

void Character::setPosition(const Common::Point &p) {
	_object->position = p;
}

// A target with bit kNoVerticalTarget set means no vertical goal; otherwise motion is pending
// while the object's yOffset differs from the target.
bool Character::hasPendingVerticalMotion() const {
	return !(_verticalTarget & kNoVerticalTarget) && _object && _verticalTarget != _object->yOffset;
}

bool Character::verticalMotionDone() const {
	return !hasPendingVerticalMotion();
}

bool Character::hasArrived() const {
	return _object && _route.empty() && _walkTarget == _object->position && _waypoint == _walkTarget &&
	       verticalMotionDone();
}

// Seeds stepAlongLeg's error stepping with the distances to the waypoint. Clearing _walkStarted
// makes the next update choose a facing and measure the leg again before it moves.
void Character::restartLeg() {
	_dx = absDiff(_waypoint.x, _object->position.x);
	_dy = absDiff(_waypoint.y, _object->position.y);
	_stepError = 0;
	_walkStarted = false;
}

// With snap the path finder first moves the target to a walkable point; its calls here take y
// before x.
void Character::setWalkTarget(const Common::Point &target, bool snap) {
	Common::Point t = target;
	const Common::Point p = _object->position;
	Pathfinding &pf = pathfinding();
	if (snap)
		pf.snapToWalkable(&t.y, &t.x, p.y, p.x);
	_walkTarget = t;
	_routeIndex = 0;
	_route.clear();
	// A route is computed only when the straight line is blocked and the target itself is
	// walkable. Otherwise the character heads straight for the target and stepAlongLeg stops it at
	// the first unwalkable pixel.
	if (!pf.isLineWalkable(t.y, t.x, p.y, p.x) && pf.isWalkable(t.x, t.y))
		calculatePath(t);
	else
		_waypoint = t;
	restartLeg();
}

// Route and start index are taken even on failure. In that case the waypoint is the target itself,
// so the character walks straight until blocked.
bool Character::calculatePath(Common::Point target) {
	const Pathfinding::RouteResult result = pathfinding().calculateRoute(_object->position, target);
	_route = result.route;
	_routeIndex = (int16)result.startIndex;
	_waypoint = result.success ? result.firstWaypoint : target;
	return result.success;
}

// Puts the object on the current route node (when the index is in range), advances the index and
// aims at the next node, or at the walk target once the route is used up. For a three-node route
// at index 2: the object snaps to node 2, the index becomes 3, the waypoint becomes _walkTarget
// and false is returned.
bool Character::walkAlongPath() {
	const Pathfinding &pf = pathfinding();
	int i = _routeIndex;
	const int n = (int)_route.size();
	if (i >= 0 && i < n)
		_object->position = pf.nodePosition(_route[i]);
	_routeIndex = (int16)++i;
	const bool more = i < n;
	_waypoint = more ? pf.nodePosition(_route[i]) : _walkTarget;
	restartLeg();
	return more;
}

// The base speed is the setup value of the 1-based slot named by the orientation, or 2 when that
// is zero or out of range. It is scaled as s * (base + (y - horizon) * factor / 100) / 100 and
// clipped to 1..0xFFFF. With s 4, base 100, horizon 50, factor 20 and y 150, the scale is 120 and
// the speed 4. Without an engine the speed is s.
int Character::walkSpeed() const {
	const GameObject &o = *_object;
	int32 s = 0;
	const uint16 anim = o.orientation;
	if (anim >= 1 && anim <= maxAnimSlot() && anim <= o.animSlotSetupValues.size())
		s = o.animSlotSetupValues[anim - 1];
	if (s == 0)
		s = 2;
	const Qorv2Engine *e = engine();
	const int64 horizon = e ? e->_perspectiveHorizonY : 0;
	const int64 factor = e ? e->_perspectiveScaleFactor : 0;
	const int64 base = e ? e->_perspectiveBaseScale : 100;
	// Large setting or perspective words overflow 32 bits: the speed is reckoned in 64.
	const int64 v = s * (base + ((int64)o.position.y - horizon) * factor / 100) / 100;
	return (int)CLIP<int64>(v, 1, 0xFFFF);
}

// Turns the orientation towards the waypoint, using only facings whose slot blob is loaded; if
// none fits, the folded facing stays. Orientations 9 to 16 fold to 1 to 8 and higher ones to 1.
// Facings 1, 3, 5 and 7 serve a waypoint above, right, below and left; 2, 4, 6 and 8 serve
// above-right, below-right, below-left and above-left.
void Character::chooseFacing() {
	GameObject &o = *_object;
	const Common::Point p = o.position, w = _waypoint;
	const uint16 adx = absDiff(p.x, w.x), ady = absDiff(p.y, w.y);
	uint16 f = o.orientation;
	if (f >= 9 && f <= 16)
		f -= 8;
	else if (f > 16)
		f = 1;
	const auto usable = [&](uint16 k) { return k <= o.animSlotBlobs.size() && !o.animSlotBlobs[k - 1].empty(); };
	const struct {
		bool test;
		uint16 facing;
	} straight[] = {{w.y < p.y && adx <= ady, 1}, {p.x < w.x && ady <= adx, 3},
	                {p.y < w.y && adx <= ady, 5}, {w.x < p.x && ady <= adx, 7}},
	  diagonal[] = {{w.y < p.y && p.x < w.x, 2}, {p.y < w.y && p.x < w.x, 4},
	                {p.y < w.y && w.x < p.x, 6}, {w.y < p.y && w.x < p.x, 8}};
	// Later matches override earlier ones; when both distances are equal, two straight tests can
	// hold and the later one in the list wins.
	for (const auto &c : straight)
		if (c.test && usable(c.facing))
			f = c.facing;
	// Diagonals override only when neither axis dominates. adx 10 with ady 8 passes (8 > 2 and 10
	// > 4), while adx 10 with ady 2 fails (2 > 2 is false) and keeps the straight facing.
	if (ady > (adx >> 2) && adx > (ady >> 1))
		for (const auto &c : diagonal)
			if (c.test && usable(c.facing))
				f = c.facing;
	o.orientation = f;
}

// Runs each frame while the orientation is the pickup animation. It hands the target to the view
// at step pickupFrameStart and counts steps up to pickupFrameEnd. On that frame it restores the
// saved orientation, clears the executor's pickup, wait and interaction state, and requests
// another script run.
void Character::updatePickup() {
	GameObject &o = *_object;
	if (!_pickupTarget)
		return;
	Qorv2Engine *e = engine();
	View1 *view = e ? e->findGameView() : nullptr;
	// _pickupTransferred keeps the hand-over to once per pickup; startPickup clears it.
	if (!_pickupTransferred && _pickupStep == o.pickupFrameStart) {
		_pickupTransferred = true;
		if (view)
			view->transferPickupTarget(_pickupTarget);
	}
	if (_pickupStep != o.pickupFrameEnd) {
		_pickupStep++;
		return;
	}
	o.orientation = _savedAnim;
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	// The cursor mode is restored only while the executor still records an active pickup.
	if (x._pickupActive) {
		x._pickupActive = false;
		x._pickupActor = 0;
		x._pickupObject = 0;
		if (e)
			e->setCursorMode(x._savedCursorMode);
		if (view)
			view->updateCursor(nullptr);
	}
	x._walkWaitObject = 0;
	_pickupTarget = nullptr;
	x._interactionTarget1 = 0;
	x._interactionTarget2 = 0;
	if (e)
		e->_repeatRunRequested = true;
}

void Character::update() {
	GameObject &o = *_object;
	if (o.orientation == kPickupAnim) {
		updatePickup();
		return;
	}
	const int v = walkSpeed();
	const Common::Point p = o.position;
	// Arrival needs both axes within one update's stride and vertical motion done: at speed 3,
	// standing at (100,50) with the waypoint at (102,48) counts as reached.
	if (ABS((int32)p.x - _waypoint.x) <= v && ABS((int32)p.y - _waypoint.y) <= v && verticalMotionDone()) {
		// An intermediate waypoint with a route left hands over to the next node instead of ending
		// the walk.
		if (_waypoint != _walkTarget && !_route.empty()) {
			walkAlongPath();
			return;
		}
		// snapToTarget puts the object exactly on the waypoint; otherwise the target moves to
		// where the object stands, up to one stride short.
		if (o.snapToTarget)
			o.position = _walkTarget = _waypoint;
		else
			_waypoint = _walkTarget = p;
		_route.clear();
		// Stopping turns orientations 1 to 8 into 9 to 16 and asks for a script run; chooseFacing
		// folds them back when the next walk starts.
		if (o.orientation <= 8) {
			o.orientation += 8;
			if (Qorv2Engine *e = engine())
				e->_repeatRunRequested = true;
		}
		return;
	}
	// A leg's first update only picks the facing and measures the leg, without moving; if the
	// character already stands on the waypoint, it steps at once.
	if (!_walkStarted) {
		if (_waypoint != p) {
			chooseFacing();
			_dx = absDiff(p.x, _waypoint.x);
			_dy = absDiff(p.y, _waypoint.y);
			_stepError = 0;
			_walkStarted = true;
			return;
		}
		_walkStarted = true;
	}
	stepAlongLeg(v);
}

// Moves up to speed pixels, one axis per pixel: x while the error is below _dx (adding _dy), y
// otherwise (subtracting _dx). For _dx 4 and _dy 2 the error runs 0, 2, 4, 0, so the moves go x,
// x, y, x, keeping the 2:1 slope.
void Character::stepAlongLeg(int speed) {
	GameObject &o = *_object;
	const Pathfinding &pf = pathfinding();
	Common::Point pos = o.position;
	Common::Point before = pos;
	int pixelsMoved = 0;
	const auto stepTowards = [&](int16 &c, int16 to) {
		if (c == to)
			return;
		c = c < to ? (int16)(c + 1) : (int16)(c - 1);
		pixelsMoved++;
	};
	for (int i = 1; i <= speed; i++) {
		if (_stepError < (int16)_dx) {
			stepTowards(pos.x, _waypoint.x);
			_stepError = (int16)(_stepError + _dy);
		} else {
			stepTowards(pos.y, _waypoint.y);
			_stepError = (int16)(_stepError - _dx);
		}
		// Each pixel adds _verticalStep to the accumulator, and every whole _verticalDistance in
		// it moves yOffset one unit towards the target; a zero distance leaves the offset alone.
		if ((_verticalTarget & kNoVerticalTarget) || _verticalTarget != o.yOffset) {
			_verticalAccumulator = (uint16)(_verticalAccumulator + _verticalStep);
			while (_verticalDistance && _verticalAccumulator >= _verticalDistance) {
				_verticalAccumulator -= _verticalDistance;
				if (o.yOffset < _verticalTarget)
					o.yOffset++;
				else if (o.yOffset > _verticalTarget)
					o.yOffset--;
			}
		}
		// A pixel off the walkable area undoes this pixel, pushes the spot away from edges and
		// ends the walk there with the route dropped, so the remaining iterations move nothing.
		if (!pf.isWalkable(pos.x, pos.y)) {
			const uint16 area = pf.areaAt((uint16)pos.x, (uint16)pos.y);
			if (area >= 210 && area <= 215)
				debugC(1, kDebugWalk, "walk blocked on plate area %u at (%d,%d) walk=%u int16=%d target=(%d,%d)", area,
				       pos.x, pos.y, pf.walkabilityAt(pos), (int16)pf.walkabilityAt(pos), _waypoint.x, _waypoint.y);
			pos = before;
			pf.nudgeFromEdges(pos.x, pos.y);
			_waypoint = _walkTarget = pos;
			_route.clear();
		}
		// before trails pos by one iteration, so a rollback undoes only the last iteration's move.
		if (i < speed)
			before = pos;
	}
	// Any shortfall rolls back the last iteration and ends the walk on that spot. The shortfall
	// can come from a block or from reaching the waypoint's coordinate on an axis early.
	if (pixelsMoved != speed) {
		const uint16 area = pf.areaAt((uint16)pos.x, (uint16)pos.y);
		if (area >= 210 && area <= 215)
			debugC(1, kDebugWalk, "walk cancelled pixelsMoved=%d walkSpeed=%d at (%d,%d) area=%u walk=%u finalDest=(%d,%d)",
			       pixelsMoved, speed, pos.x, pos.y, area, pf.walkabilityAt(pos), _walkTarget.x, _walkTarget.y);
		else if (!pf.isWalkable(pos.x, pos.y))
			debugC(1, kDebugWalk, "walk cancelled (non-walkable) pixelsMoved=%d walkSpeed=%d at (%d,%d) walk=%u",
			       pixelsMoved, speed, pos.x, pos.y, pf.walkabilityAt(pos));
		pos = before;
		_waypoint = _walkTarget = pos;
		_route.clear();
	}
	o.position = pos;
}

bool Character::fillCurrentAnimationFrame(uint16 mode, AnimFrame &frame) const {
	Common::Array<byte> *blob = _object ? _object->getAnimSlotBlob(resolveAnimSlotIndex(_object)) : nullptr;
	if (!blob || blob->empty())
		return false;
	// The returned offset locates the frame record inside the blob; zero makes cutFrame report no
	// frame.
	const uint offset = BackgroundAnimationBlob::advanceAnimFrame(*blob, true, mode);
	return cutFrame(*blob, offset, frame, true);
}

// Portraits live in 1-based slots 18 and 19. Slot 19 is used when it has data and either silent is
// asked for or slot 18 is empty. The caller owns the returned frame, which carries no anchor.
AnimFrame *Character::getCurrentPortrait(bool silent, uint16 mode) {
	GameObject &o = *_object;
	const uint slots = o.animSlotBlobs.size();
	if (slots < 18)
		return nullptr;
	uint16 slot = 18;
	if (slots > 18 && !o.animSlotBlobs[18].empty())
		slot = silent || o.animSlotBlobs[17].empty() ? 19 : 18;
	Common::Array<byte> &blob = o.animSlotBlobs[slot - 1];
	if (blob.empty())
		return nullptr;
	const uint offset = BackgroundAnimationBlob::advanceAnimFrame(blob, true, mode);
	AnimFrame *frame = new AnimFrame();
	if (!cutFrame(blob, offset, *frame, false)) {
		delete frame;
		return nullptr;
	}
	return frame;
}

// Aims the walk at the target's spot without snapping. With active bounds that is the parent's
// position plus the bound offset; with an owner above 0x400, the position of object owner minus
// 0x400; otherwise the target's own position. A null target walks to (0,0).
void Character::startPickup(GameObject *target) {
	_pickupTarget = target;
	_pickupStep = 0;
	_pickupTransferred = false;
	Common::Point point(0, 0);
	if (target) {
		const GameObject *parent = target->bounds.active ? GameObjects::getObjectByIndex(target->bounds.parent) : nullptr;
		const GameObject *holder = target->owner > 0x400 ? GameObjects::getObjectByIndex(target->owner - 0x400) : nullptr;
		if (parent)
			point = Common::Point(parent->position.x + target->bounds.dx, parent->position.y + target->bounds.dy);
		else if (holder)
			point = holder->position;
		else
			point = target->position;
	}
	setWalkTarget(point, false);
}

} // namespace Qorv2
