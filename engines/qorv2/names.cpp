/*
 * Looks up the display names and hotspot types of the game's built-in tables. It picks the demo or
 * full-game tables through the engine that the script executor singleton holds. Names pass through
 * the engine's translateHotspotLabel whenever an engine is running. Object names and the NPC test
 * answer only for generation-1 data. Interaction ids are split into object and scene-hotspot
 * ranges and dispatched to the matching lookup. As defined here, both editions' tables hold no
 * entries, so every lookup gives its unlisted result.
 */
#include "names.h"

#include "qorv2.h"
#include "world.h"

namespace Qorv2 {

namespace {

// The names are the game's own German texts and come with the game's data;
// the plug-in ships the tables' shape, filled per edition.
const uint16 kNoNpcs[] = {0};

// The NPC list holds only its terminator, and the other lists are null with a count of 0, so none
// of the lookup loops dereferences them.
const BuiltinNameTables kFullGameTables = {kNoNpcs, nullptr, 0, nullptr, 0};
const BuiltinNameTables kDemoTables = {kNoNpcs, nullptr, 0, nullptr, 0};

// This may be null, and every caller below checks for that.
Qorv2Engine *runningEngine() {
	return Script::ScriptExecutor::instance().engine();
}

const BuiltinNameTables &tablesFor(const Qorv2Engine *engine) {
	// Without an engine, the full game's tables are used.
	return builtinNameTables(engine && engine->isDemo());
}

Common::String translated(const Qorv2Engine *engine, const char *name) {
	// Without an engine, the table's untranslated text is returned.
	return engine ? engine->translateHotspotLabel(name) : Common::String(name);
}

// A linear search in which the first entry matching both scene and hotspot wins.
const SceneHotspotEntry *findHotspot(const BuiltinNameTables &t, uint16 scene, uint16 hotspot) {
	for (uint i = 0; i < t.hotspotCount; i++)
		if (t.hotspots[i].scene == scene && t.hotspots[i].hotspot == hotspot)
			return &t.hotspots[i];
	return nullptr;
}

} // namespace

const BuiltinNameTables &builtinNameTables(bool demo) {
	return demo ? kDemoTables : kFullGameTables;
}

Common::String lookupObjectHotspotName(uint16 object) {
	if (!object)
		return {};
	const Qorv2Engine *engine = runningEngine();
	// A null engine passes this check, so lookups then go to the full game's tables. isNpcIndex
	// instead requires an engine.
	if (engine && engine->_dataGeneration != 1)
		return {};
	const BuiltinNameTables &t = tablesFor(engine);
	for (uint i = 0; i < t.objectCount; i++)
		if (t.objects[i].object == object)
			return translated(engine, t.objects[i].name);
	return {};
}

Common::String lookupSceneHotspotName(uint16 scene, uint16 hotspot) {
	const Qorv2Engine *engine = runningEngine();
	const SceneHotspotEntry *entry = findHotspot(tablesFor(engine), scene, hotspot);
	return entry ? translated(engine, entry->name) : Common::String();
}

uint32 lookupSceneHotspotType(uint16 scene, uint16 hotspot) {
	const SceneHotspotEntry *entry = findHotspot(tablesFor(runningEngine()), scene, hotspot);
	return entry ? entry->type : 1;
}

bool isNpcIndex(uint16 index) {
	const Qorv2Engine *engine = runningEngine();
	if (!index || !engine || engine->_dataGeneration != 1)
		return false;
	// The scan stops at the first 0 entry, and a null list counts as empty.
	for (const uint16 *n = tablesFor(engine).npcs; n && *n; n++)
		if (*n == index)
			return true;
	return false;
}

// getHotspotAtPoint returns 0x800 plus a hotspot number. For example, 0x803 names hotspot 3 of the
// current scene and 0x405 names object 5.
Common::String lookupInteractionDisplayName(uint16 id) {
	if (id < 0x400)
		return {};
	if (id < 0x800)
		return lookupObjectHotspotName((uint16)(id - 0x400));
	return lookupSceneHotspotName((uint16)Scenes::instance().currentScene, (uint16)(id - 0x800));
}

} // namespace Qorv2
