// The per-frame actor update: standing animations, random animations, walks
// along path points with their scale, and the keyboard walk of the main actor.

#include "brimlock.h"

#include "common/keyboard.h"
#include "common/textconsole.h"
#include "resources/animation_resource.h"

namespace Brimlock {

namespace {

/** How far one arrow-key walk goes. */
const int16 kKeyWalkStep = 10;

} // namespace

// A zone action counts as pending while its state is nonzero or while it still names a target
// node; faceWalkTarget checks this before turning the main actor.
bool BrimlockEngine::isZoneActionPending() const {
	return _queuedZoneAction.state != 0 || _queuedZoneAction.nodeIndex != -1;
}

// Turns the actor toward its stored walk target. The turn is skipped for the main actor while a
// zone action is pending, and calcDirection may return -1 for no direction; in both cases the
// actor takes the standing pose of its current direction instead.
void BrimlockEngine::faceWalkTarget(int16 actor) {
	Actor &a = _actors[actor];
	ActorSprite &s = *a.sprite;
	if (actor != _mainActorIndex || !isZoneActionPending()) {
		const int16 d = calcDirection(s.x, s.y, a.walkTargetX, a.walkTargetY);
		if (d != -1) {
			setActorSpriteFrameListIndex(&s, d, true);
			return;
		}
	}
	standStill(actor);
}

void BrimlockEngine::standStill(int16 actor) {
	ActorSprite &s = *_actors[actor].sprite;
	// Walking frame lists sit kWalkFrameListBase above the standing list of the same direction, so
	// subtracting the base gives the matching standing pose; a list already below the base is kept
	// as it is.
	int16 frameList = s.frameListIndex;
	if (frameList >= kWalkFrameListBase)
		frameList -= kWalkFrameListBase;
	setActorSpriteFrameListIndex(&s, frameList, true);
}

void BrimlockEngine::turnAtWalkEnd(int16 actor, const PathPoint &p) {
	// An edge counts as walkable only if it exists and has at least one polygon. Ending anywhere
	// else keeps the current direction's standing pose and does not turn toward the target.
	const bool onWalkableEdge = _pathSystem->isValidEdge(p.edgeIndex) && _pathSystem->_edges[p.edgeIndex].polygonCount >= 1;
	if (onWalkableEdge)
		faceWalkTarget(actor);
	else
		standStill(actor);
}

// Shows one frame of the current list: it becomes the shown frame, and its scaled duration and
// element are loaded. The sprite moves by the frame's offset only when move is set. An index
// outside the list leaves the sprite untouched.
void BrimlockEngine::applySpriteFrame(ActorSprite &s, int16 frame, bool move) {
	const AnimationFrame *f = getSpriteFrame(s, frame);
	if (!f)
		return;
	s.shownFrameIndex = frame;
	s.frameTicks = scaleFrameTicks(f->_ticks);
	s.elementIndex = f->_elementIndex;
	if (move) {
		s.x = (int16)(s.x + f->_xOffs);
		s.y = (int16)(s.y + f->_yOffs);
	}
	updateSpriteBounds(s);
}

// Time only runs down while a new frame index is pending, meaning shownFrameIndex differs from
// frameIndex. Returns true while the shown frame still has ticks left, so callers wait before
// advancing; when both indexes match, the ticks are not reduced.
bool BrimlockEngine::countDownFrameTicks(ActorSprite &s) {
	if (s.shownFrameIndex != s.frameIndex)
		s.frameTicks = (int16)(s.frameTicks - _animationFrameTicks);
	return s.frameTicks > 0;
}

// Plays a non-walk animation one step at a time and moves the sprite by each frame's offset.
// Returns true while more frames follow. It returns false for lists of one frame or none, for an
// invalid index, and once the last frame is applied, after which frameIndex becomes -1. Example:
// with 3 frames, frames 0, 1 and 2 are applied, and the call that applies frame 2 returns false.
bool BrimlockEngine::updateActorSpriteAnimation(int16 actor) {
	ActorSprite &s = *_actors[actor].sprite;
	if (s.frameCount <= 1)
		return false;
	if (countDownFrameTicks(s))
		return true;
	if (!getSpriteFrame(s, s.frameIndex))
		return false;
	applySpriteFrame(s, s.frameIndex, true);
	if (s.frameIndex >= s.frameCount - 1) {
		s.frameIndex = -1;
		return false;
	}
	s.frameIndex++;
	return true;
}

// Walk frames never move the sprite here; the position comes from
// updateActorSpriteWalkingPosition. The index wraps to 0 after the last frame, so the walk cycle
// loops.
void BrimlockEngine::advanceWalkFrame(ActorSprite &s) {
	applySpriteFrame(s, s.frameIndex, false);
	s.frameIndex = (int16)(s.frameIndex + 1 >= s.frameCount ? 0 : s.frameIndex + 1);
}

// Returns false once the sprite stands on (toX, toY). The first call after a frame list change
// (walkFrameShown 0) only shows a frame and does not move, so the walk starts from where the actor
// stood.
bool BrimlockEngine::updateActorSpriteWalking(int16 actor, int16 fromX, int16 fromY, int16 toX, int16 toY) {
	ActorSprite &s = *_actors[actor].sprite;
	if (countDownFrameTicks(s))
		return true;
	if (!s.walkFrameShown) {
		s.walkFrameShown = 1;
		advanceWalkFrame(s);
		return true;
	}
	if (!updateActorSpriteWalkingPosition(&s, fromX, fromY, toX, toY))
		return false;
	advanceWalkFrame(s);
	return true;
}

bool BrimlockEngine::updateActorSpriteWalkingPosition(ActorSprite *sprite, int16 fromX, int16 fromY, int16 toX,
                                                      int16 toY) {
	ActorSprite &s = *sprite;
	// Moves by the current frame's offsets and tests whether the move reaches the target. The walk
	// list index minus kWalkFrameListBase is a direction 0–7, and each case tests only the axes
	// that direction moves along. Example: direction 2, target x 100, sprite x 96 and frame offset
	// +6 give newX 102 >= 100, so the target is reached.
	const AnimationFrame *f = getSpriteFrame(s, s.frameIndex < s.frameCount ? s.frameIndex : 0);
	s.frameOffsetX = f ? f->_xOffs : 0;
	s.frameOffsetY = f ? f->_yOffs : 0;
	const int16 oldX = s.x, oldY = s.y;
	int16 newX = (int16)(s.x + s.frameOffsetX), newY = (int16)(s.y + s.frameOffsetY);
	bool reached;
	switch (s.frameListIndex - kWalkFrameListBase) {
	case 0: reached = newY <= toY; break;
	case 1: reached = newX >= toX && newY <= toY; break;
	case 2: reached = newX >= toX; break;
	case 3: reached = newX >= toX && newY >= toY; break;
	case 4: reached = newY >= toY; break;
	case 5: reached = newX <= toX && newY >= toY; break;
	case 6: reached = newX <= toX; break;
	case 7: reached = newX <= toX && newY <= toY; break;
	default: reached = false; break;
	}
	PathSystem::calcPathHelperEdge(fromX, fromY, newX, newY, toX, toY);
	if (!reached) {
		s.x = newX;
		s.y = newY;
		// While under way, the step holds old minus new position, which is the negated movement of
		// this frame.
		s.stepX = (int16)(oldX - newX);
		s.stepY = (int16)(oldY - newY);
		s.overshootX = s.overshootY = 0;
		return true;
	}
	// On arrival the step is measured to the target, the sprite snaps onto it, and the distance
	// moved beyond it is kept as overshoot; in the example above, overshootX is 2.
	s.stepX = (int16)(oldX - toX);
	s.stepY = (int16)(oldY - toY);
	s.overshootX = (int16)(newX - toX);
	s.overshootY = (int16)(newY - toY);
	s.x = toX;
	s.y = toY;
	return false;
}

// With pathPointIndex 0, updateActors treats the actor as standing. The path buffer itself stays
// assigned.
void BrimlockEngine::endActorWalk(Actor &a) {
	a.pathPointIndex = 0;
	a.pathLength = 0;
	a.currentPathPoint = a.pathPoints;
}

// Turns the pending arrow key into a walk of kKeyWalkStep pixels from the main actor's position.
// Any other key ends the keyboard walk and returns false. The key is consumed in both cases.
bool BrimlockEngine::orderKeyWalk() {
	const ActorSprite &s = _actorSprites[_mainActorIndex];
	int16 x = s.x, y = s.y;
	switch (_keyWalkKey) {
	case Common::KEYCODE_UP: y -= kKeyWalkStep; break;
	case Common::KEYCODE_DOWN: y += kKeyWalkStep; break;
	case Common::KEYCODE_RIGHT: x += kKeyWalkStep; break;
	case Common::KEYCODE_LEFT: x -= kKeyWalkStep; break;
	default:
		_keyWalkActive = false;
		_keyWalkKey = 0;
		return false;
	}
	_keyWalkKey = 0;
	actorWalkToPoint(_mainActorIndex, x, y);
	return true;
}

// Runs the behaviour chosen by status. Random actors switch between a randomly picked frame list
// and a random pause. PlayOnce actors become idle after one pass. Loop actors restart from their
// base position.
void BrimlockEngine::updateStandingActor(int16 index) {
	Actor &a = _actors[index];
	ActorSprite &s = *a.sprite;
	// A standing main actor has no keyboard walk under way.
	if (index == _mainActorIndex)
		_keyWalkActive = false;
	switch (a.status) {
	case kActorRandom:
		if (!a.randomAnimationPlaying) {
			// The pause counts down by _frameTicks each frame. Once it is used up, a list between
			// the two bounds is started; MIN and MAX accept the bounds in either order.
			if (a.randomDelayTicks <= 0) {
				const int16 frameList = (int16)_rnd.getRandomNumberRng(MIN(a.randomFrameListMin, a.randomFrameListMax),
				                                                       MAX(a.randomFrameListMin, a.randomFrameListMax));
				setActorSpriteFrameListIndex(&s, frameList, true);
				a.randomAnimationPlaying = 1;
				a.randomDelayTicks = 0;
			} else {
				a.randomDelayTicks -= _frameTicks;
			}
		} else if (!updateActorSpriteAnimation(index)) {
			s.frameIndex = 0;
			a.randomDelayTicks = (int32)_rnd.getRandomNumberRng(MIN(a.randomDelayMin, a.randomDelayMax),
			                                                    MAX(a.randomDelayMin, a.randomDelayMax));
			a.randomAnimationPlaying = 0;
		}
		break;
	case kActorPlayOnce:
	case kActorLoop:
		s.stepX = s.stepY = 0;
		if (!updateActorSpriteAnimation(index)) {
			if (a.status == kActorPlayOnce) {
				a.status = kActorIdle;
			} else {
				// The frames' offsets moved the sprite during the pass, so a loop puts it back on
				// its base position before frame 0 plays again.
				s.x = a.baseX;
				s.y = a.baseY;
				s.frameIndex = 0;
			}
		}
		break;
	default:
		break;
	}
}

void BrimlockEngine::updateWalkingActor(int16 index) {
	Actor &a = _actors[index];
	ActorSprite &s = *a.sprite;
	const bool isMain = index == _mainActorIndex;
	// A path shorter than two points, a missing buffer or an index past the end ends the walk. A
	// keyboard walk that ends this way turns the main actor at its current point.
	if (a.pathLength < 2 || !a.pathPoints || a.pathPointIndex >= a.pathLength) {
		if (isMain && _keyWalkActive && a.currentPathPoint)
			turnAtWalkEnd(index, *a.currentPathPoint);
		if (isMain)
			_keyWalkActive = false;
		endActorWalk(a);
		s.stepX = s.stepY = 0;
		return;
	}
	const PathPoint &p = a.pathPoints[a.pathPointIndex];
	const PathPoint &q = a.pathPoints[a.pathPointIndex - 1];
	// Walks the segment from point pathPointIndex-1 to point pathPointIndex.
	if (updateActorSpriteWalking(index, q.x, q.y, p.x, p.y)) {
		// While the actor moves, its scale follows the segment along y, or along x if the segment
		// is horizontal. Example: q at y 200 with scale 100, p at y 100 with scale 50, and the
		// sprite at y 150: 50 + (-50)*(-50)/100 = 75.
		if (p.scale == q.scale)
			s.scale = p.scale;
		else if (p.y == q.y)
			s.scale = p.x == q.x ? p.scale : (int16)(p.scale + (int32)(p.scale - q.scale) * (p.x - s.x) / (q.x - p.x));
		else
			s.scale = (int16)(p.scale + (int32)(p.scale - q.scale) * (p.y - s.y) / (q.y - p.y));
		return;
	}
	s.scale = p.scale;
	const bool last = a.pathPointIndex + 1 >= a.pathLength;
	if (!last) {
		if (isMain && _mainActorValid && _keyWalkActive && _keyWalkKey == 0) {
			// A keyboard walk stops at the next point once the key is let go.
			_keyWalkActive = false;
			turnAtWalkEnd(index, p);
			endActorWalk(a);
			return;
		}
		const PathPoint &next = a.pathPoints[a.pathPointIndex + 1];
		// The overshoot is carried into the next segment only along axes where that segment moves
		// toward larger x or y; on the other axes it is dropped.
		if (next.x > p.x)
			s.x = (int16)(s.x + s.overshootX);
		if (next.y > p.y)
			s.y = (int16)(s.y + s.overshootY);
		a.pathNodeIndex = p.nodeIndex;
		a.pathEdgeIndex = p.edgeIndex;
		a.pathPolygonIndex = p.polygonIndex;
		// A new walk list is set only when the direction changes, and without resetting the frame,
		// so the walk cycle runs on.
		if (p.direction != -1 && p.direction != q.direction)
			setActorSpriteFrameListIndex(&s, (int16)(p.direction + kWalkFrameListBase), false);
		a.pathPointIndex++;
		a.currentPathPoint = &a.pathPoints[a.pathPointIndex];
		return;
	}
	a.pathNodeIndex = p.nodeIndex;
	a.pathEdgeIndex = p.edgeIndex;
	a.pathPolygonIndex = p.polygonIndex;
	// At the last point the walk ends for every actor except the main actor in an ongoing keyboard
	// walk with _keyWalkStarted clear; in that case orderKeyWalk chains the next step.
	if (!isMain || !_mainActorValid || !_keyWalkActive || _keyWalkStarted) {
		if (isMain)
			_keyWalkActive = false;
		turnAtWalkEnd(index, p);
		endActorWalk(a);
		return;
	}
	endActorWalk(a);
	orderKeyWalk();
}

// A held arrow key gets its walk ordered first. After that, each actor in use is updated: a path
// index below 1 means standing, anything else means walking.
void BrimlockEngine::updateActors() {
	if (_mainActorValid && isActorInUse(_mainActorIndex)) {
		if (_keyWalkStarted && _keyWalkActive)
			orderKeyWalk();
		else if (_keyWalkKey == 0)
			_keyWalkActive = false;
	}
	for (int16 i = 0; i < kActorCount; i++) {
		if (!isActorInUse(i))
			continue;
		if (_actors[i].pathPointIndex < 1)
			updateStandingActor(i);
		else
			updateWalkingActor(i);
	}
}

// Finds a path and copies its points into the actor's buffer. With two or more points the walk
// starts toward point 1. With one point or none, the call only records where the actor stands and
// turns it toward the target.
void BrimlockEngine::actorWalkToPoint(int16 actor, int16 x, int16 y) {
	Actor &a = _actors[actor];
	if (actor == _mainActorIndex && !_mainActorValid)
		return;
	ActorSprite &s = *a.sprite;
	a.walkTargetX = x;
	a.walkTargetY = y;
	_pathSystem->findPath(s.x, s.y, x, y);
	const int16 n = _pathSystem->resultCount();
	const PathPoint *points = _pathSystem->resultPoints();
	a.currentPathPoint = a.pathPoints;
	if (n >= 2) {
		if (!a.pathPoints) {
			// Walks need a path buffer; an actor without one stays where it is.
			warning("BrimlockEngine::actorWalkToPoint() actor %d has no path buffer", actor);
			return;
		}
		// An actor that was already walking keeps its walk frame, so the cycle runs on when the
		// walk is rerouted.
		const bool wasWalking = a.pathLength != 0;
		a.pathLength = n;
		a.pathPointIndex = 1;
		for (int16 i = 0; i < n; i++)
			a.pathPoints[i] = points[i];
		a.currentPathPoint = &a.pathPoints[1];
		a.pathNodeIndex = points[0].nodeIndex;
		a.pathEdgeIndex = points[0].edgeIndex;
		a.pathPolygonIndex = points[0].polygonIndex;
		setActorSpriteFrameListIndex(&s, (int16)(points[0].direction + kWalkFrameListBase), !wasWalking);
		// With a one-frame walk list the path is dropped at once and the actor stays where it is.
		if (s.frameCount == 1)
			a.pathLength = a.pathPointIndex = 0;
		return;
	}
	if (n == 1) {
		a.pathNodeIndex = points[0].nodeIndex;
		a.pathEdgeIndex = points[0].edgeIndex;
		a.pathPolygonIndex = points[0].polygonIndex;
	} else {
		// With no path result, the actor is on no node, edge or polygon.
		a.pathNodeIndex = a.pathEdgeIndex = a.pathPolygonIndex = -1;
	}
	a.pathLength = a.pathPointIndex = 0;
	// A pending zone action keeps the actor as it stands.
	if ((x == s.x && y == s.y) || _queuedZoneAction.state != 0)
		return;
	faceWalkTarget(actor);
}

void BrimlockEngine::actorWalkToPathNode(int16 actor, int16 node) {
	actorWalkToPoint(actor, _pathSystem->_nodes[node].x, _pathSystem->_nodes[node].y);
}

// Drops the path and the path position, then turns toward the last walk target.
void BrimlockEngine::resetActorPathWalk(int16 actor) {
	Actor &a = _actors[actor];
	a.pathNodeIndex = a.pathEdgeIndex = a.pathPolygonIndex = -1;
	a.pathLength = a.pathPointIndex = 0;
	faceWalkTarget(actor);
}

// A random animation is undone first. Direction -1 means facing the walk target. Afterwards the
// actor stands with status PlayOnce and has no path.
void BrimlockEngine::setActorDirection(int16 actor, int16 direction) {
	Actor &a = _actors[actor];
	if (a.status == kActorRandom)
		restoreActorAnimation(actor);
	if (direction != -1)
		setActorSpriteFrameListIndex(a.sprite, direction, true);
	else
		resetActorPathWalk(actor);
	if (actor == _mainActorIndex)
		cancelQueuedZoneAction();
	a.pathPointIndex = a.pathLength = 0;
	a.status = kActorPlayOnce;
}

void BrimlockEngine::setActorLookInDirection(int16 actor) {
	faceWalkTarget(actor);
}

// Saves the main actor's current walk: the queued zone action, the final point of the path, and
// the direction vector of the current segment. _savedWalkValid stays 0 when no walk is under way.
void BrimlockEngine::actor21C78() {
	_savedWalkValid = 0;
	_savedZoneAction = _queuedZoneAction;
	if (!isActorInUse(_mainActorIndex))
		return;
	const Actor &a = _actors[_mainActorIndex];
	if (a.pathLength <= 0 || !a.pathPoints || a.pathPointIndex < 1 || a.pathPointIndex >= a.pathLength)
		return;
	_savedWalkValid = 1;
	_savedWalkTargetX = a.pathPoints[a.pathLength - 1].x;
	_savedWalkTargetY = a.pathPoints[a.pathLength - 1].y;
	_savedWalkStepX = (int16)(a.pathPoints[a.pathPointIndex].x - a.pathPoints[a.pathPointIndex - 1].x);
	_savedWalkStepY = (int16)(a.pathPoints[a.pathPointIndex].y - a.pathPoints[a.pathPointIndex - 1].y);
}

// Restores what actor21C78 saved and walks again, to the queued node if it is valid, otherwise to
// the saved target. If the new first segment points against the saved one, their dot product is
// negative and the actor stands facing the target instead. Example: saved (10,0) and new (-5,3)
// give -50.
void BrimlockEngine::actor21C89() {
	_queuedZoneAction = _savedZoneAction;
	if (!isActorInUse(_mainActorIndex))
		return;
	const int16 main = _mainActorIndex;
	if (_pathSystem->isValidNode(_queuedZoneAction.nodeIndex))
		actorWalkToPathNode(main, _queuedZoneAction.nodeIndex);
	else if (_savedWalkValid)
		actorWalkToPoint(main, _savedWalkTargetX, _savedWalkTargetY);
	else
		return;
	Actor &a = _actors[main];
	if (a.pathLength < 2 || !a.pathPoints)
		return;
	const int32 dx = a.pathPoints[1].x - a.pathPoints[0].x;
	const int32 dy = a.pathPoints[1].y - a.pathPoints[0].y;
	if (dx * _savedWalkStepX + dy * _savedWalkStepY < 0) {
		a.pathLength = a.pathPointIndex = 0;
		a.pathNodeIndex = a.pathEdgeIndex = a.pathPolygonIndex = -1;
		faceWalkTarget(main);
		setActorSpriteFrameListIndex(a.sprite, a.sprite->frameListIndex, true);
	}
}

} // namespace Brimlock
