/*
 * Builds the frame list an actor walks from a start point to a target, crossing palette regions by
 * a precomputed route table. initialize sizes the boundary-candidate and route tables, and
 * loadRouteTables fills them. queueWithPaletteRegionRouting then asks the delegate for the regions
 * of both ends, follows the route through boundary points and lays each leg out with
 * buildFramesBetweenPoints. Each leg turns the actor with turning frames, advances the main axis
 * by per-facing, per-cel step deltas and spreads the other axis evenly, appending frames to
 * _frames.
 */
#include "rooms/actor_path.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "debug_channels.h"

#include <cmath>
#include <cstdlib>

namespace Velmora {

// 72 entries, six facings of 12 cels each, read by stepDelta at facing * 12 + cel - 1; the other
// sets below share this layout.
const uint8 kActorPathStepDeltaTableSet00[kActorPathStepDeltaTableSize] = {
	2, 2, 2, 3, 3, 0, 2, 2, 2, 3, 3, 0,
	6, 7, 7, 5, 5, 5, 4, 6, 6, 5, 3, 4,
	5, 5, 5, 6, 2, 3, 4, 8, 10, 6, 3, 5,
	3, 0, 0, 3, 3, 3, 3, 0, 0, 3, 3, 3,
	4, 8, 10, 6, 3, 5, 5, 5, 5, 6, 2, 3,
	4, 6, 6, 5, 3, 4, 6, 7, 7, 5, 5, 5};

const uint8 kActorPathStepDeltaTableSet87[kActorPathStepDeltaTableSize] = {
	6, 1, 1, 3, 3, 3, 7, 1, 0, 0, 4, 3,
	3, 2, 8, 6, 6, 7, 6, 4, 10, 3, 2, 9,
	8, 8, 7, 5, 10, 6, 10, 10, 4, 6, 4, 10,
	4, 3, 3, 4, 0, 4, 4, 2, 0, 4, 2, 5,
	6, 10, 10, 4, 6, 4, 10, 8, 8, 7, 5, 10,
	6, 4, 10, 3, 2, 9, 3, 2, 8, 6, 6, 7};

const uint8 kActorPathStepDeltaTableSetB4[kActorPathStepDeltaTableSize] = {
	8, 1, 1, 4, 4, 3, 10, 1, 0, 0, 5, 4,
	4, 2, 11, 8, 8, 9, 8, 5, 14, 3, 2, 12,
	11, 11, 9, 7, 13, 8, 13, 13, 6, 8, 6, 14,
	5, 3, 3, 5, 0, 5, 5, 2, 0, 5, 2, 7,
	8, 13, 13, 6, 8, 6, 14, 11, 11, 9, 7, 13,
	8, 5, 14, 3, 2, 12, 4, 2, 11, 8, 8, 9};

const uint8 kActorPathStepDeltaTableSet5A[kActorPathStepDeltaTableSize] = {
	4, 1, 1, 2, 2, 2, 5, 1, 0, 0, 3, 2,
	2, 1, 6, 4, 4, 5, 4, 3, 7, 2, 1, 6,
	6, 6, 5, 4, 7, 4, 7, 7, 3, 4, 3, 7,
	3, 2, 2, 3, 0, 3, 3, 1, 0, 3, 1, 4,
	4, 7, 7, 3, 4, 3, 7, 6, 6, 5, 4, 7,
	4, 3, 7, 2, 1, 6, 2, 1, 6, 4, 4, 5};

namespace {

// Turns target minus position on a facing's main axis into the distance still ahead. Facing 0
// moves toward smaller y, 3 toward larger y, 1 and 2 toward larger x, and 4 and 5 toward smaller
// x.
const int kFacingAxisSigns[6] = {-1, 1, 1, 1, -1, -1};
/** Facings passed on a turn from one facing (row) to another (column); 0xFF ends a list. */
const uint8 kTurnSequences[6][6][3] = {
	{{0xFF, 0xFF, 0xFF}, {1, 0xFF, 0xFF}, {1, 2, 0xFF}, {1, 2, 3}, {5, 4, 0xFF}, {5, 0xFF, 0xFF}},
	{{0, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {2, 0xFF, 0xFF}, {2, 3, 0xFF}, {0, 5, 4}, {0, 5, 0xFF}},
	{{1, 0, 0xFF}, {1, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {3, 0xFF, 0xFF}, {3, 4, 0xFF}, {1, 0, 5}},
	{{2, 1, 0}, {2, 1, 0xFF}, {2, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {4, 0xFF, 0xFF}, {4, 5, 0xFF}},
	{{5, 0, 0xFF}, {5, 0, 1}, {3, 2, 0xFF}, {3, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {5, 0xFF, 0xFF}},
	{{0, 0xFF, 0xFF}, {0, 1, 0xFF}, {0, 1, 2}, {4, 3, 0xFF}, {4, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}}};
// The cel each turning frame shows, by the facing turned to; the walk cycle then continues from
// it.
const uint8 kTurnCels[6] = {12, 12, 12, 1, 12, 2};
// countSegmentSteps gives up at this many steps, so step deltas that are all zero cannot loop
// forever.
const uint32 kMaxSegmentSteps = 301;

const float kTan5 = 0.0874880f;
const float kTan15 = 0.2679490f;
const float kTan75 = 3.7320509f;

bool isYAxisFacing(uint8 facing) {
	return facing == 0 || facing == 3;
}

// Frames hold 16-bit coordinates; positions beyond the range are clamped rather than wrapped.
int16 saturate16(int32 v) {
	if (v < -32768)
		return -32768;
	if (v > 32767)
		return 32767;
	return (int16)v;
}

} // namespace

const uint8 *defaultActorPathStepDeltaTable() {
	return kActorPathStepDeltaTableSet00;
}

uint32 defaultActorPathStepDeltaTableSize() {
	return kActorPathStepDeltaTableSize;
}

uint8 nextWalkCel(uint8 cel) {
	// The walk cycle runs 1..12 and wraps from 12 to 1; cel 0 also leads to 1.
	return cel == 12 ? 1 : (uint8)(cel + 1);
}

void ActorPathController::initialize(uint32 candidateCount, uint32 routeBytes, uint32 regionCount,
                                     uint32 candidatesPerRegionPair, uint32 routeLength, const uint8 *stepTable,
                                     uint32 stepTableSize) {
	// Only the sizes are set here. loadRouteTables reads these sizes to know how much to copy, so
	// it must come after this.
	_boundaryCandidates.resize(candidateCount);
	_routeTable.resize(routeBytes);
	_regionCount = regionCount;
	_candidatesPerRegionPair = candidatesPerRegionPair;
	_routeLength = routeLength;
	resetStepDeltas(stepTable, stepTableSize);
}

bool ActorPathController::loadRouteTables(const Common::Array<uint8> &chunk, uint32 candidatesOffset,
                                          uint32 routesOffset, const char *sceneName) {
	// Each candidate is 4 bytes, x then y as little-endian signed 16-bit values; both ends are
	// checked in 64 bits before anything is copied.
	const uint64 candidatesEnd = (uint64)candidatesOffset + 4ULL * _boundaryCandidates.size();
	const uint64 routesEnd = (uint64)routesOffset + _routeTable.size();
	if (candidatesEnd > chunk.size() || routesEnd > chunk.size()) {
		warning("%s chunk 4 is too short for path route tables", sceneName);
		return false;
	}
	for (uint32 i = 0; i < _boundaryCandidates.size(); i++) {
		const byte *p = chunk.data() + candidatesOffset + 4 * i;
		_boundaryCandidates[i] = ScenePoint((int16)READ_LE_UINT16(p), (int16)READ_LE_UINT16(p + 2));
	}
	for (uint32 i = 0; i < _routeTable.size(); i++)
		_routeTable[i] = chunk[routesOffset + i];
	return true;
}

void ActorPathController::resetStepDeltas(const uint8 *table, uint32 size) {
	_stepDeltas.resize(size);
	// A null table changes only the size.
	if (table)
		for (uint32 i = 0; i < size; i++)
			_stepDeltas[i] = table[i];
}

uint8 ActorPathController::stepDelta(uint8 facing, uint8 cel) const {
	if (cel == 0 || cel > 12 || facing > 5)
		return 0;
	// Facing 2, cel 5 reads entry 28; a table shorter than the index yields 0.
	const uint32 index = facing * 12u + cel - 1;
	return index < _stepDeltas.size() ? _stepDeltas[index] : 0;
}

void ActorPathController::appendFrame(const ActorPathBuildState &state) {
	ActorPathFrame frame;
	frame.drawOrder = state.drawOrder;
	frame.facing = state.facing;
	frame.cel = state.cel;
	frame.x = saturate16(state.x);
	frame.y = saturate16(state.y);
	_frames.push_back(frame);
}

void ActorPathController::addTurningFrames(ActorPathBuildState &state, uint8 toFacing) {
	if (state.facing > 5 || toFacing > 5)
		return;
	const uint8 *sequence = kTurnSequences[state.facing][toFacing];
	// One frame is added per facing passed: from 0 to 3 the actor shows 1, 2 and 3, while turning
	// to the current facing adds nothing.
	for (uint i = 0; i < 3 && sequence[i] != 0xFF; i++) {
		state.facing = sequence[i];
		state.cel = kTurnCels[state.facing];
		appendFrame(state);
		state.cel = nextWalkCel(state.cel);
		if (state.facing == toFacing)
			break;
	}
}

uint8 ActorPathController::chooseMovementFacing(int x, int y, int tx, int ty) {
	// Straight up or down: 3 when y grows, else 0.
	if (tx == x)
		return y < ty ? 3 : 0;
	const float slope = (float)std::abs(ty - y) / (float)std::abs(tx - x);
	const bool up = ty < y;
	if (x < tx) {
		// From (0, 0) to (10, -5) the slope is 0.5, above kTan5 and below 1, giving facing 1.
		if (up)
			return slope >= 1.0f ? 0 : (slope <= kTan5 ? 2 : 1);
		return slope < 1.0f ? 2 : 3;
	}
	if (up)
		return slope > 1.0f ? 0 : (slope > kTan5 ? 5 : 4);
	return slope > 1.0f ? 3 : 4;
}

uint32 ActorPathController::countSegmentSteps(const ActorPathBuildState &state, uint8 facing, int targetX,
                                              int targetY) const {
	if (facing > 5)
		return 0;
	// Only the main axis counts: walking facing 2 from x 10 to x 40 leaves 30 ahead, and a target
	// behind the actor gives 0 steps.
	int remaining = isYAxisFacing(facing) ? targetY - state.y : targetX - state.x;
	remaining *= kFacingAxisSigns[facing];
	if (remaining <= 0)
		return 0;
	uint8 cel = state.cel;
	for (uint32 steps = 0; steps < kMaxSegmentSteps; steps++) {
		const int d = stepDelta(facing, cel);
		// The step that would reach or pass the target is not counted. 10 ahead with deltas of 3
		// gives 3 steps covering 9, and the final frame puts the actor on the target.
		if (remaining <= d)
			return steps;
		remaining -= d;
		cel = nextWalkCel(cel);
	}
	return kMaxSegmentSteps;
}

void ActorPathController::buildFramesBetweenPoints(ActorPathBuildState &state, int targetX, int targetY,
                                                   uint8 finalFacing, uint8 finalCel, int requestedFacing,
                                                   uint8 keepFacing, uint8 keepCel) {
	const uint32 framesBefore = _frames.size();
	// With no movement, only the final turn and cel apply, and one frame is still appended, so
	// every segment adds at least one.
	if (state.x == targetX && state.y == targetY) {
		debugC(3, kDebugWalking,
		       "ActorPath build zero-distance: pos=(%d,%d) facing=%u cel=%u finalFacing=%u finalCel=%u "
		       "requestedFacing=%d",
		       state.x, state.y, state.facing, state.cel, finalFacing, finalCel, requestedFacing);
		// keepFacing and keepCel mean leave as is; the actor turns only toward a facing other than
		// the current one.
		if (finalFacing != keepFacing && finalFacing != state.facing)
			addTurningFrames(state, finalFacing);
		if (finalCel != keepCel)
			state.cel = finalCel;
		appendFrame(state);
		state.cel = nextWalkCel(state.cel);
		debugC(3, kDebugWalking, "ActorPath build zero-distance end: addedFrames=%u", (uint32)(_frames.size() - framesBefore));
		return;
	}

	const uint8 facing =
	    requestedFacing >= 0 ? (uint8)requestedFacing : chooseMovementFacing(state.x, state.y, targetX, targetY);
	if (state.facing != facing)
		addTurningFrames(state, facing);
	const uint32 steps = countSegmentSteps(state, facing, targetX, targetY);
	debugC(3, kDebugWalking,
	       "ActorPath build segment: from=(%d,%d) target=(%d,%d) movementFacing=%u requestedFacing=%d startCel=%u "
	       "stepCount=%u",
	       state.x, state.y, targetX, targetY, facing, requestedFacing, state.cel, steps);

	if (steps > 0) {
		const bool yMain = isYAxisFacing(facing);
		const int32 x0 = state.x, y0 = state.y;
		const bool mainForward = yMain ? targetY > y0 : targetX > x0;
		const bool secondaryForward = yMain ? targetX > x0 : targetY > y0;
		const int32 secondaryStart = yMain ? x0 : y0;
		// The secondary axis advances by an equal rounded share per step: 5 over 3 steps puts it
		// 2, 3, then 5 from the start.
		const float share = (float)std::abs(yMain ? targetX - x0 : targetY - y0) / (float)steps;
		float sum = 0.0f;
		for (uint32 k = 1; k <= steps; k++) {
			const int32 d = stepDelta(facing, state.cel);
			int32 &main = yMain ? state.y : state.x;
			// The main axis moves by the delta of the cel being shown, before the cel advances.
			main += mainForward ? d : -d;
			sum += share;
			const int32 offset = (int32)std::nearbyint(sum);
			int32 &secondary = yMain ? state.x : state.y;
			secondary = secondaryForward ? secondaryStart + offset : secondaryStart - offset;
			state.facing = facing;
			appendFrame(state);
			state.cel = nextWalkCel(state.cel);
		}
	}

	// The position snaps to the target, removing any shortfall from the step count or rounding.
	state.x = targetX;
	state.y = targetY;
	if (finalFacing != keepFacing && finalFacing != state.facing)
		addTurningFrames(state, finalFacing);
	if (finalCel != keepCel)
		state.cel = finalCel;
	appendFrame(state);
	state.cel = nextWalkCel(state.cel);
	debugC(3, kDebugWalking, "ActorPath build segment end: addedFrames=%u finalState=(%d,%d f=%u c=%u d=%u)",
	       (uint32)(_frames.size() - framesBefore), state.x, state.y, state.facing, state.cel, state.drawOrder);
}

ScenePoint ActorPathController::chooseBoundaryPoint(int x, int y, const int *target, uint8 fromRegion,
                                                    uint8 toRegion) const {
	// Each region pair owns consecutive candidates: from 2 to 1 with 4 regions and 3 per pair
	// starts at (2 * 4 + 1) * 3 = 27.
	const uint64 first = ((uint64)fromRegion * _regionCount + toRegion) * _candidatesPerRegionPair;
	if (_candidatesPerRegionPair == 0 || first >= _boundaryCandidates.size())
		return ScenePoint();
	ScenePoint candidates[3];
	float scores[3];
	for (uint i = 0; i < 3; i++) {
		if (i >= _candidatesPerRegionPair || first + i >= _boundaryCandidates.size()) {
			scores[i] = 0.0f;
			continue;
		}
		candidates[i] = _boundaryCandidates[first + i];
		const ScenePoint &p = candidates[i];
		// Scores sum square roots of the axis distances to the actor, plus those to the target
		// when given; the lowest wins.
		float score = std::sqrt((float)std::abs(x - p.x)) + std::sqrt((float)std::abs(y - p.y));
		if (target)
			score += std::sqrt((float)std::abs(target[0] - p.x)) + std::sqrt((float)std::abs(target[1] - p.y));
		scores[i] = score;
	}
	// Candidate 1 wins ties over 0 and 2, candidate 2 over 0.
	if (scores[1] <= scores[0])
		return scores[1] > scores[2] ? candidates[2] : candidates[1];
	return scores[0] < scores[2] ? candidates[0] : candidates[2];
}

ScenePoint ActorPathController::nearestPaletteRouteBoundaryPoint(int x, int y, uint8 fromRegion,
                                                                 uint8 toRegion) const {
	return chooseBoundaryPoint(x, y, nullptr, fromRegion, toRegion);
}

ScenePoint ActorPathController::bestPaletteRouteBoundaryPoint(int x, int y, int targetX, int targetY,
                                                              uint8 fromRegion, uint8 toRegion) const {
	const int target[2] = {targetX, targetY};
	return chooseBoundaryPoint(x, y, target, fromRegion, toRegion);
}

void ActorPathController::queueWithPaletteRegionRouting(ActorPathControllerDelegate &delegate, int startX,
                                                        int startY, int targetX, int targetY, uint8 drawOrder,
                                                        uint8 facing, uint8 cel, uint8 finalFacing, uint8 finalCel,
                                                        uint8 keepFacing, uint8 keepCel, const uint8 *stepTable,
                                                        uint32 stepTableSize) {
	_frames.clear();
	resetStepDeltas(stepTable, stepTableSize);

	ActorPathBuildState state;
	state.drawOrder = drawOrder;
	state.facing = facing;
	// The first frame, at the start point, already shows the next cel of the walk cycle.
	state.cel = nextWalkCel(cel);
	state.x = startX;
	state.y = startY;
	appendFrame(state);

	const uint8 rawStart = delegate.paletteRegionAt(startX, startY);
	// Region 0 counts as none: the start falls back to drawOrder, the target to the start region.
	uint8 current = rawStart ? rawStart : drawOrder;
	const uint8 rawTarget = delegate.paletteRegionAt(targetX, targetY);
	const uint8 targetRegion = rawTarget ? rawTarget : current;
	debugC(2, kDebugWalking,
	       "ActorPath route begin: start=(%d,%d) rawStartRegion=%u currentRegion=%u target=(%d,%d) "
	       "rawTargetRegion=%u targetRegion=%u initialFacing=%u initialCel=%u",
	       startX, startY, rawStart, current, targetX, targetY, rawTarget, targetRegion, facing, cel);

	if (current != targetRegion && _routeLength != 0) {
		// The route from current to targetRegion is a row of routeLength region numbers, ended by
		// 0.
		const uint64 routeStart = ((uint64)current * _regionCount + targetRegion) * _routeLength;
		auto routeEntry = [&](uint32 s) -> uint8 {
			const uint64 at = routeStart + s;
			return at < _routeTable.size() ? _routeTable[at] : 0;
		};
		for (uint32 s = 0; routeEntry(s) != 0; s++) {
			const uint8 next = routeEntry(s);
			// A region number outside the table ends the route early; the final segment still
			// walks to the target.
			if (next >= _regionCount)
				break;
			state.drawOrder = current;
			const bool last = next == targetRegion;
			// Only the leg entering the target region weighs the target when picking its boundary
			// point.
			const ScenePoint boundary =
			    last ? bestPaletteRouteBoundaryPoint(state.x, state.y, targetX, targetY, current, targetRegion)
			         : nearestPaletteRouteBoundaryPoint(state.x, state.y, current, next);
			debugC(2, kDebugWalking,
			       "ActorPath route step %u: routeOffset=%u currentRegion=%u nextRegion=%u targetRegion=%u "
			       "state=(%d,%d f=%u c=%u d=%u) boundary=(%d,%d)",
			       s, (uint32)(routeStart + s), current, next, targetRegion, state.x, state.y, state.facing,
			       state.cel, state.drawOrder, boundary.x, boundary.y);
			const bool onTarget = boundary.x == targetX && boundary.y == targetY;
			// A leg takes the final facing and cel only when its boundary point is the target
			// itself; otherwise it keeps them.
			const uint8 legFacing = onTarget ? finalFacing : keepFacing;
			const uint8 legCel = onTarget ? finalCel : keepCel;
			int requestedFacing = -1;
			bool restore = false;
			// The delegate may force this leg's facing and ask for the step deltas to be reset
			// from stepTable once the leg is laid out.
			delegate.customizeRouteSegment(current, next, state, boundary, requestedFacing, restore);
			debugC(3, kDebugWalking,
			       "ActorPath route step %u customization: requestedFacing=%d restoredStepDeltas=%u "
			       "segmentFinalFacing=%u segmentFinalCel=%u",
			       s, requestedFacing, restore, legFacing, legCel);
			buildFramesBetweenPoints(state, boundary.x, boundary.y, legFacing, legCel, requestedFacing, keepFacing,
			                         keepCel);
			if (restore)
				resetStepDeltas(stepTable, stepTableSize);
			current = next;
			// The loop stops after the target region or after routeLength entries.
			if (last || s + 1 >= _routeLength)
				break;
		}
	}

	int requestedFacing = -1;
	bool restore = false;
	// The last segment, from wherever the route left the actor to the target, is built even when
	// no route was followed.
	delegate.customizeRouteFinal(current, targetRegion, state, targetX, targetY, requestedFacing, restore);
	state.drawOrder = current;
	debugC(2, kDebugWalking,
	       "ActorPath route final: currentRegion=%u targetRegion=%u state=(%d,%d f=%u c=%u d=%u) target=(%d,%d) "
	       "requestedFacing=%d finalFacing=%u finalCel=%u",
	       current, targetRegion, state.x, state.y, state.facing, state.cel, state.drawOrder, targetX, targetY,
	       requestedFacing, finalFacing, finalCel);
	buildFramesBetweenPoints(state, targetX, targetY, finalFacing, finalCel, requestedFacing, keepFacing, keepCel);
	if (restore)
		resetStepDeltas(stepTable, stepTableSize);
	debugC(2, kDebugWalking, "ActorPath route end: frames=%u", (uint32)_frames.size());
}

// The same six facings as chooseMovementFacing with other slope thresholds. From (0, 0) to (10,
// -10) the slope 1 lies between kTan15 and kTan75, giving 1.
uint8 ActorPathController::calculateFacingTowardPoint(int fromX, int fromY, int toX, int toY) const {
	if (toX == fromX)
		return fromY < toY ? 3 : 0;
	const float slope = (float)std::abs(toY - fromY) / (float)std::abs(toX - fromX);
	const bool higher = toY < fromY;
	if (fromX < toX) {
		if (!higher)
			return slope > kTan75 ? 3 : 2;
		return slope > kTan75 ? 0 : (slope > kTan15 ? 1 : 2);
	}
	if (!higher)
		return slope > kTan75 ? 3 : 4;
	return slope > kTan75 ? 0 : (slope > kTan15 ? 5 : 4);
}

} // namespace Velmora
