#ifndef QORV2_WORLD_H
#define QORV2_WORLD_H

// The world the data layer fills: scenes, game objects, the walk map with its
// route nodes and the script executor's hooks. The script machine builds its
// behaviour on these records; here they hold what the loaders read.

#include "common/array.h"
#include "common/memstream.h"
#include "common/rect.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "script/executor.h"

namespace Qorv2 {

/** A route node of the path finder. */
struct PathfindingPoint {
	byte index = 0;
	int16 x = 0;
	int16 y = 0;
	Common::Array<byte> links; ///< numbers of the linked nodes, at most 4
};

/** A script's walk override of an area of the walk map. */
struct PathfindingAreaOverride {
	bool active = false;
	uint16 areaId = 0;
	uint16 overrideValue = 0;
};

/** The walk map and its route graph. */
class Pathfinding {
public:
	static constexpr uint kNodeCount = 16;
	/** Routes hold at most this many node numbers. */
	static constexpr uint kMaxRouteLength = 17;
	/** Cost of a leg that cannot be walked, and of a node that reaches no target. */
	static constexpr uint16 kBlockedCost = 0x500;
	static constexpr uint16 kNoCost = 0x7777;
	/** Cost searches one route search may make before the rest count as unreachable. */
	static constexpr uint32 kCostSearchBudget = 1u << 18;

	struct RouteResult {
		Common::Array<uint16> route;
		uint16 startIndex = 0;
		Common::Point firstWaypoint;
		bool success = false;
	};

	/** A new all-zero 8-bit walk map of width x height. */
	void createMap(int width, int height);
	/** The area value of (x, y): 0 off the map; areas 200 to 239 through the scripts' remapping. */
	uint16 areaAt(uint16 x, uint16 y) const;
	/** The walk value of (x, y): 0 off the map, areas 200 to 239 through the overrides (0xFF without one). */
	uint16 walkabilityAt(int16 y, int16 x) const;
	uint16 walkabilityAt(const Common::Point &p) const { return walkabilityAt(p.y, p.x); }
	/** Walk values 199 and below (as signed 16-bit numbers) are walkable ground. */
	bool isWalkable(int16 x, int16 y) const { return (int16)walkabilityAt(y, x) <= 199; }
	void setWalkOverride(uint16 area, uint16 value);
	void removeWalkOverride(uint16 area);
	void clearWalkOverrides() { _walkOverrides.clear(); }
	void clearAreaOverrides();

	/** Whether a walk from (x2, y2) to (x1, y1) crosses only walkable ground. */
	bool isLineWalkable(int16 y1, int16 x1, int16 y2, int16 x2) const;
	/** Moves (*x, *y) onto walkable ground, searching from a walker at (fromX, fromY). */
	void snapToWalkable(int16 *y, int16 *x, int16 fromY, int16 fromX) const;
	/** Nudges (x, y) away from the edges of non-walkable ground. */
	void nudgeFromEdges(int16 &x, int16 &y) const;
	/** The route over the node graph from `start` to `target`. */
	RouteResult calculateRoute(const Common::Point &start, const Common::Point &target);

	/** N: the nodes the route search uses, never more than 16 or than the node table. */
	uint activeNodeCount() const;
	/** Whether `node` is a node number the route search may use. */
	bool isActiveNode(uint node) const { return node >= 1 && node <= activeNodeCount(); }
	Common::Point nodePosition(uint node) const;

	uint16 computeMinCostToReachable(int node, int prev, const bool *visible, int n, const Common::Point &target);
	void floodFillConnectedNodes(int node, bool *flags, int n) const;
	bool canNodeConnectSourceToTarget(uint16 node, const Common::Point &target, const Common::Point &start,
	                                  const bool *visible, int n) const;

	Graphics::ManagedSurface _walkMap;
	Common::Array<PathfindingPoint> _nodes;
	uint16 _nodeCount = 0;
	Common::Array<PathfindingAreaOverride> _walkOverrides;
	uint16 _areaRemap[40] = {}; ///< entry v - 200 remaps area v when it is 200 or more

private:
	/** line(a, b): a walk from a to b. */
	bool walkLine(const Common::Point &a, const Common::Point &b) const {
		return isLineWalkable(b.y, b.x, a.y, a.x);
	}
	uint16 edgeCost(const Common::Point &a, const Common::Point &b) const;
	/** edgeCost between two nodes, each pair reckoned once per search. */
	uint16 nodeEdgeCost(uint from, uint to);
	/** The cost from a node that sees the target to the target, reckoned once per search. */
	uint16 targetCost(uint node, const Common::Point &target);
	void forgetCosts(const Common::Point &target);

	uint16 _nodeStack[kNodeCount + 1] = {};
	uint _nodeStackDepth = 0;
	uint32 _onStack = 0; ///< bit n: node n is on the node stack
	uint32 _costSearches = 0;
	bool _inRouteSearch = false;
	Common::Point _costTarget;
	uint16 _edgeCosts[kNodeCount + 1][kNodeCount + 1] = {};
	uint16 _targetCosts[kNodeCount + 1] = {};
};

/** The setObjectBounds state of an object: it follows another one. */
struct ObjectBounds {
	bool active = false;
	uint16 parent = 0; ///< number of the object followed
	int16 dx = 0;
	int16 dy = 0;
	uint16 dz = 0; ///< added to the parent's vertical offset
};

/** Where an object was last drawn: its top-left corner and its drawn size. */
struct ObjectDrawnRect {
	int16 left = 0;
	int16 top = 0;
	uint16 width = 0;
	uint16 height = 0;
};

/** The screen area an object must have repainted: left, top, right and bottom edges. */
struct ObjectRefreshRect {
	int16 left = 0;
	int16 top = 0;
	int16 right = 0;
	int16 bottom = 0;
};

/** The walk state of an object's character, kept while the object has none. */
struct SavedWalk {
	bool valid = false;
	bool started = false;
	Common::Point waypoint;
	Common::Point target;
	uint16 dx = 0;
	uint16 dy = 0;
	int16 stepError = 0;
	uint16 routeIndex = 0;
	Common::Array<uint16> route;
	uint16 verticalTarget = 0;
	uint16 verticalStep = 0;
	uint16 verticalDistance = 0;
	uint16 verticalAccumulator = 0;
};

/** The number of animation slots of an object: 38 for generation-2 scripts, else 21. */
uint maxAnimSlot();
/** The animation slot an object shows: its current animation id, or the slot of the special animation it names. */
uint16 resolveAnimSlotIndex(const GameObject *object);
/** The animation slot that shows special slot 1-5 of generation 2 (21, 17, 22, 23, 24); 0 for others. */
uint16 specialAnimSlotToAnimSlot(uint16 specialSlot);

class GameObject {
public:
	static constexpr uint16 kNoSpecialAnim = 0x7FFF;
	static constexpr uint kResourceSlots = 32;

	GameObject();

	uint16 index = 0;
	uint32 recordOffset = 0; ///< 0: no record, the object's resources cannot be loaded
	Common::Point position;
	uint16 owner = 0; ///< a scene number, or 0x400 + the holding object's number
	uint16 orientation = 0; ///< the current animation id
	uint16 yOffset = 0;
	uint16 specialAnimId = kNoSpecialAnim; ///< generation 1: the id that shows slot 21
	uint16 specialAnimIds[6];
	bool specialAnimFlag = false;
	uint16 drawOffsetX = 0;
	uint16 drawOffsetY = 0;
	Common::Array<byte> defaultBlob;
	uint16 defaultBlobId = 0;
	bool defaultBlobMirrored = false;
	uint16 pickupFrameStart = 0;
	uint16 pickupFrameEnd = 0;
	bool snapToTarget = false;
	bool hasShading = false;
	bool hasScaling = false;
	bool displayFlag = false;
	ObjectBounds bounds;
	ObjectDrawnRect lastDrawnRect;
	ObjectRefreshRect refreshRect;
	uint16 walkYOffset = 0; ///< the stored walk state's vertical offset
	Common::Array<Common::Array<byte>> animSlotBlobs;
	Common::Array<uint16> animSlotIds;
	Common::Array<uint16> animSlotSetupValues;
	Common::Array<bool> animSlotMirrored;
	uint32 resourceOffsets[kResourceSlots];
	Common::Array<byte> script;
	Common::Array<byte> stringBlock;
	SavedWalk savedWalk;

	/** Slot `slot`'s blob (1-based; the last slot falls back to the default blob), or null. */
	Common::Array<byte> *getAnimSlotBlob(uint16 slot);
	const Common::Array<byte> *getAnimSlotBlob(uint16 slot) const;
	/** Whether slot `slot` holds an animation (or its setting word says so). */
	bool isAnimSlotLoaded(uint16 slot) const;
	/** Whether slot `slot` holds a non-empty blob. */
	bool hasAnimSlotBlob(uint16 slot) const;

	/** A new stream over the script bytes (the object keeps the bytes; the caller deletes the stream). */
	Common::MemoryReadStream *getScriptStream() const;
};

/** The 512 game objects; entry k holds object k + 1 (null: no such object). */
class GameObjects {
public:
	static constexpr uint kMaxObjects = 512;

	static GameObjects &instance();
	/** Frees every object and the singleton. */
	static void destroy();

	~GameObjects();

	/** Object `index` (1-based), or null for 0, an index past the list or an empty entry. */
	static GameObject *getObjectByIndex(uint16 index);
	/** An owning memory stream over object `object`'s string block in `stream`. */
	static Common::MemoryReadStream *readGameObjectStrings(uint16 object, Common::SeekableReadStream *stream,
	                                                       uint32 directoryOffset);

	/** Makes the list exactly `count` entries long, freeing objects that fall off. */
	void resize(uint count);
	/** Frees the object at entry `k` and stores `object` there. */
	void set(uint k, GameObject *object);

	Common::Array<GameObject *> objects;

private:
	static GameObjects *_instance;
};

/** The current scene of the scripts. */
class Scenes {
public:
	static Scenes &instance();
	static void destroy();

	~Scenes();

	static Common::MemoryReadStream *readSceneScript(uint16 scene, Common::SeekableReadStream *stream,
	                                                 uint32 directoryOffset, uint generation);
	static Common::MemoryReadStream *readSceneStrings(uint16 scene, Common::SeekableReadStream *stream,
	                                                  uint32 directoryOffset);
	static Common::Array<uint32> readSpecialAnimsOffsets(uint16 scene, Common::SeekableReadStream *stream,
	                                                     uint32 directoryOffset);

	/** Special animation `index` (1-based) of the current scene, read from `stream`; empty with a warning. */
	Common::Array<byte> readSpecialAnimBlob(uint16 index, Common::SeekableReadStream *stream) const;

	void setSceneScript(Common::MemoryReadStream *script);
	void setSceneStrings(Common::MemoryReadStream *strings);

	uint32 mainActor = 0;
	uint32 currentScene = 0;
	uint32 previousScene = 0;
	Common::MemoryReadStream *sceneScript = nullptr;
	Common::MemoryReadStream *sceneStrings = nullptr;
	Common::Array<uint32> specialAnimOffsets;

private:
	static Scenes *_instance;
};


/** Frees the scenes, objects and executor singletons. */
void destroyWorld();

} // namespace Qorv2

#endif
