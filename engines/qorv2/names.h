#ifndef QORV2_NAMES_H
#define QORV2_NAMES_H

// The game's built-in display names of objects and scene hotspots, the types
// of the hotspots and the objects that are non-player characters. One set of
// tables serves the full game and one the demo.

#include "common/str.h"
#include "common/types.h"

namespace Qorv2 {

struct ObjectNameEntry {
	uint16 object;
	const char *name;
};

struct SceneHotspotEntry {
	uint16 scene;
	uint16 hotspot;
	uint32 type; ///< 1 or 2
	const char *name;
};

/** The tables of one edition; each list may be empty. */
struct BuiltinNameTables {
	const uint16 *npcs; ///< ended by a 0 entry
	const ObjectNameEntry *objects;
	uint objectCount;
	const SceneHotspotEntry *hotspots;
	uint hotspotCount;
};

/** The tables of the full game (`demo` false) or of the demo. */
const BuiltinNameTables &builtinNameTables(bool demo);

/** The display name of object `object` (generation-1 data only; empty otherwise or when unlisted). */
Common::String lookupObjectHotspotName(uint16 object);
/** The display name of hotspot `hotspot` of `scene`; empty when unlisted. */
Common::String lookupSceneHotspotName(uint16 scene, uint16 hotspot);
/** The type of hotspot `hotspot` of `scene`; 1 when unlisted. */
uint32 lookupSceneHotspotType(uint16 scene, uint16 hotspot);
/** Whether object `index` is a non-player character (generation-1 data only). */
bool isNpcIndex(uint16 index);
/**
 * The display name of an interaction target: empty below 0x400, the name of
 * object id - 0x400 up to 0x7FF, the name of hotspot id - 0x800 of the
 * current scene from 0x800 on.
 */
Common::String lookupInteractionDisplayName(uint16 id);

} // namespace Qorv2

#endif
