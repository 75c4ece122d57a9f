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

	/** A new all-zero 8-bit walk map of width x height. */
	void createMap(int width, int height);
	/** The area value of (x, y): 0 off the map; areas 200 to 239 through the scripts' remapping. */
	uint16 areaAt(uint16 x, uint16 y) const;
	/** The walk value of (x, y): 0 off the map, areas 200 to 239 through the overrides (0xFF without one). */
	uint16 walkabilityAt(int16 y, int16 x) const;
	void setWalkOverride(uint16 area, uint16 value);
	void removeWalkOverride(uint16 area);

	Graphics::ManagedSurface _walkMap;
	Common::Array<PathfindingPoint> _nodes;
	uint16 _nodeCount = 0;
	Common::Array<PathfindingAreaOverride> _walkOverrides;
	uint16 _areaRemap[40] = {}; ///< entry v - 200 remaps area v when it is 200 or more
};

/** The setObjectBounds state of an object. */
struct ObjectBounds {
	bool active = false;
	uint16 left = 0, top = 0, right = 0, bottom = 0;
};

class GameObject {
public:
	static constexpr uint16 kNoSpecialAnim = 0x7FFF;
	static constexpr uint kResourceSlots = 32;

	GameObject();

	uint16 index = 0;
	uint32 recordOffset = 0; ///< 0: no record, the object's resources cannot be loaded
	Common::Point position;
	uint16 owner = 0; ///< a scene number, or 0x400 + the holding object's number
	uint16 orientation = 0;
	uint16 yOffset = 0;
	uint16 specialAnimIds[6];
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
	uint16 walkYOffset = 0; ///< the stored walk state's vertical offset
	Common::Array<Common::Array<byte>> animSlotBlobs;
	Common::Array<uint16> animSlotIds;
	Common::Array<uint16> animSlotSetupValues;
	Common::Array<bool> animSlotMirrored;
	uint32 resourceOffsets[kResourceSlots];
	Common::Array<byte> script;
	Common::Array<byte> stringBlock;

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
