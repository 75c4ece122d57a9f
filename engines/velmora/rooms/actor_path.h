#ifndef VELMORA_ROOMS_ACTOR_PATH_H
#define VELMORA_ROOMS_ACTOR_PATH_H

#include "common/array.h"
#include "common/types.h"

namespace Velmora {

/** A room point. */
struct ScenePoint {
	int16 x = 0;
	int16 y = 0;
	ScenePoint() {}
	ScenePoint(int16 px, int16 py) : x(px), y(py) {}
	bool operator==(const ScenePoint &o) const { return x == o.x && y == o.y; }
};

/** The running state while the frames of a walk are built. */
struct ActorPathBuildState {
	uint8 drawOrder = 0; ///< the palette region whose depth the frames take
	uint8 facing = 0;
	uint8 cel = 0;       ///< the cel the next moving frame shows
	int32 x = 0;
	int32 y = 0;
};

/** One displayed walk step; cel 0 is the standing cel. */
struct ActorPathFrame {
	uint8 drawOrder = 0;
	uint8 facing = 0;
	uint8 cel = 0;
	int16 x = 0;
	int16 y = 0;
};

/** What the path controller asks of the room it walks in. */
class ActorPathControllerDelegate {
public:
	virtual ~ActorPathControllerDelegate() {}
	/** The palette region of a room point, 0 for none. */
	virtual uint8 paletteRegionAt(int x, int y) const = 0;
	/**
	 * Lets a room change one routed leg: a requestedFacing of 0..5 forces the
	 * leg's movement facing; restoreStepDeltas re-installs the step table after it.
	 */
	virtual bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                                   const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) = 0;
	/** The same for the final leg. */
	virtual bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
	                                 int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) = 0;
};

static const uint32 kActorPathStepDeltaTableSize = 72;
static const uint8 kKeepFacing = 0xFF;
static const uint8 kKeepCel = 0xFF;

/** Step widths per facing (rows) and walk cel 1..12 (columns). */
extern const uint8 kActorPathStepDeltaTableSet00[kActorPathStepDeltaTableSize];
extern const uint8 kActorPathStepDeltaTableSet87[kActorPathStepDeltaTableSize];
extern const uint8 kActorPathStepDeltaTableSetB4[kActorPathStepDeltaTableSize];
extern const uint8 kActorPathStepDeltaTableSet5A[kActorPathStepDeltaTableSize];

const uint8 *defaultActorPathStepDeltaTable();
uint32 defaultActorPathStepDeltaTableSize();

/** The walk cycle: 12 wraps to 1, any other cel (0 included) moves on by one. */
uint8 nextWalkCel(uint8 cel);

/**
 * Builds the walk frames of the player actor across a room's floor regions:
 * a route of regions to pass, a crossing point between each two, and
 * straight legs stepped with the widths of the step-delta table. It draws
 * nothing and keeps no time; the room plays the frames.
 */
class ActorPathController {
public:
	ActorPathController() {}

	void initialize(uint32 candidateCount, uint32 routeBytes, uint32 regionCount, uint32 candidatesPerRegionPair,
	                uint32 routeLength, const uint8 *stepTable, uint32 stepTableSize);
	/** The boundary candidates and routes of a room's metadata chunk; false (tables kept) when it is short. */
	bool loadRouteTables(const Common::Array<uint8> &chunk, uint32 candidatesOffset, uint32 routesOffset,
	                     const char *sceneName);
	void resetStepDeltas(const uint8 *table, uint32 size);
	/** The width of a step of `facing` showing `cel`; 0 for anything outside the table. */
	uint8 stepDelta(uint8 facing, uint8 cel) const;

	void appendFrame(const ActorPathBuildState &state);
	void buildFramesBetweenPoints(ActorPathBuildState &state, int targetX, int targetY, uint8 finalFacing,
	                              uint8 finalCel, int requestedFacing, uint8 keepFacing, uint8 keepCel);
	ScenePoint nearestPaletteRouteBoundaryPoint(int x, int y, uint8 fromRegion, uint8 toRegion) const;
	ScenePoint bestPaletteRouteBoundaryPoint(int x, int y, int targetX, int targetY, uint8 fromRegion,
	                                         uint8 toRegion) const;
	/** Replaces the frames with a whole walk; frame 0 is the standing start. */
	void queueWithPaletteRegionRouting(ActorPathControllerDelegate &delegate, int startX, int startY, int targetX,
	                                   int targetY, uint8 drawOrder, uint8 facing, uint8 cel, uint8 finalFacing,
	                                   uint8 finalCel, uint8 keepFacing, uint8 keepCel, const uint8 *stepTable,
	                                   uint32 stepTableSize);
	uint8 calculateFacingTowardPoint(int fromX, int fromY, int toX, int toY) const;

	/** The movement facing of a leg from (x, y) toward (tx, ty). */
	static uint8 chooseMovementFacing(int x, int y, int tx, int ty);

	const Common::Array<ActorPathFrame> &frames() const { return _frames; }
	Common::Array<uint8> &stepDeltas() { return _stepDeltas; }
	const Common::Array<ScenePoint> &boundaryCandidates() const { return _boundaryCandidates; }
	/** Rooms rewrite single candidates when their floor changes. */
	Common::Array<ScenePoint> &boundaryCandidates() { return _boundaryCandidates; }
	const Common::Array<uint8> &routeTable() const { return _routeTable; }
	Common::Array<uint8> &routeTable() { return _routeTable; }

private:
	void addTurningFrames(ActorPathBuildState &state, uint8 toFacing);
	uint32 countSegmentSteps(const ActorPathBuildState &state, uint8 facing, int targetX, int targetY) const;
	ScenePoint chooseBoundaryPoint(int x, int y, const int *target, uint8 fromRegion, uint8 toRegion) const;

	Common::Array<ScenePoint> _boundaryCandidates;
	Common::Array<uint8> _routeTable;
	Common::Array<ActorPathFrame> _frames;
	Common::Array<uint8> _stepDeltas;
	uint32 _regionCount = 0;
	uint32 _candidatesPerRegionPair = 0;
	uint32 _routeLength = 0;
};

} // namespace Velmora

#endif
