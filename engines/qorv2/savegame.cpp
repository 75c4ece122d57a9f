// The save-game layout of the DOS release ("KVRDMSGM0100"): the script
// machine, the world, the view, the background animations and the sound.
// A load parses the whole file before anything of the game changes.

#include "common/bytecursor.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "character.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"
#include "world.h"

#include <cstring>

namespace Qorv2 {

namespace {

// Only these 12 bytes are checked on load. They are followed by a length byte of 20 and a 20-byte
// name field, and the loader skips those 21 bytes.
const char kSaveMagic[] = "KVRDMSGM0100";
// Each fully stored object carries 21 slot records. The last one also stands for the object's
// default animation.
constexpr uint kSlotRecords = 21;
// Routes are always written as 16 words, with a separate length word.
constexpr uint kRouteEntries = 16;

/** Little-endian bytes written in order. */
struct SaveWriter {
	// Bytes are collected in memory and the stream is written once. u32 writes its low word first,
	// so 0x12345678 becomes 78 56 34 12.
	Common::Array<byte> out;
	void u8(uint v) { out.push_back((byte)v); }
	void u16(uint v) {
		u8(v & 0xFF);
		u8((v >> 8) & 0xFF);
	}
	void u32(uint32 v) {
		u16(v & 0xFFFF);
		u16(v >> 16);
	}
	void bytes(const Common::Array<byte> &b) {
		for (byte v : b)
			out.push_back(v);
	}
	// Writes a length word, then at most 0xFFFF bytes, so the prefix always matches the bytes that
	// follow.
	void sized(const Common::Array<byte> &b) {
		u16((uint)MIN<uint32>(b.size(), 0xFFFF));
		for (uint32 i = 0; i < b.size() && i < 0xFFFF; i++)
			out.push_back(b[i]);
	}
};

// A size larger than the bytes left yields an empty array and a skip of that size. A size of 0
// reads nothing.
void readSized(Common::ByteCursor &in, Common::Array<byte> &out) {
	const uint16 size = in.u16le();
	out.resize(in.has(size) ? size : 0);
	if (!out.empty())
		in.bytes(out.data(), size);
	else if (size)
		in.skip(size);
}

/** Whether an object with this location is stored whole. */
bool isFullObject(uint16 location, uint16 index, uint16 scene, uint16 actor) {
	// An object is stored whole when it is in the current scene, carried by the actor (location
	// 0x400 + actor, so 0x403 for actor 3), or is the actor itself. Save and load both use this
	// test to decide whether the long block follows, with the loader using the scene and actor
	// from the file.
	return location == scene || location == 0x400 + actor || index == actor;
}

} // namespace

// `wordA` holds the slot's animation id and `wordB` its setup value. The last slot ignores
// `wordB`.
struct SaveSlotRecord {
	bool present = false;
	uint16 wordA = 0, wordB = 0;
	Common::Array<byte> data;
};

// Mirrors one object's block in the file. Only the first five values are meaningful unless `full`
// is set.
struct SaveObjectRecord {
	uint16 index = 0;
	int16 x = 0, y = 0;
	uint16 location = 0, anim = 0, elevation = 0;
	bool full = false;
	bool attached = false;
	uint16 parent = 0, attachDx = 0, attachDy = 0, attachDz = 0;
	int16 waypointX = 0, waypointY = 0;
	uint16 dx = 0, dy = 0;
	int16 targetX = 0, targetY = 0;
	Common::Array<uint16> route;
	uint16 routePosition = 0;
	int16 stepError = 0;
	bool walkStarted = false;
	ObjectDrawnRect lastDrawn;
	ObjectRefreshRect refresh;
	uint16 verticalTarget = 0, verticalAccumulator = 0, verticalDistance = 0, verticalStep = 0;
	uint16 pickupStep = 0, pickupStart = 0, pickupEnd = 0, savedAnim = 0, specialAnimId = 0;
	bool snap = false, specialFlag = false, shaded = false, scaled = false;
	uint32 resourceOffsets[GameObject::kResourceSlots] = {};
	Common::Array<byte> script;
	SaveSlotRecord slots[kSlotRecords];
};

/** Everything a save holds, parsed before it is applied. */
struct SaveState {
	uint16 actor = 0, scene = 0;
	// Each 32-bit variable is stored as its low word, then its high word.
	uint16 variables[Script::ScriptExecutor::kVariableCount][2] = {};
	bool soundSystemActive = false, executing = false;
	uint16 position = 0, end = 0, currentObject = 0;
	// Holds the word, x, y, and the two bytes a and b packed as a | b << 8.
	uint16 inputWords[4] = {};
	bool repeatPass = false;
	uint16 frameWait = 0, walkWait = 0;
	bool pickupActive = false;
	uint16 selection = 0, savedCursorMode = 0;
	bool cursorModeChanged = false;
	uint16 cursorMode = 0;
	bool repeatRun = false;
	uint16 target1 = 0, target2 = 0;
	bool skippable = false;
	uint16 pickupActor = 0, pickupObject = 0;
	bool requestedRun = false, inventoryCheck = false, animFrameTest = false, itemTaken = false, itemGiven = false;
	uint16 inventoryCount = 0;
	byte inventory[512] = {};
	// One entry for each walk area id from 200 to 239.
	struct Area {
		bool walkOverride = false;
		uint16 walkValue = 0, areaValue = 0;
	} areas[40];
	uint16 hotspotRemap[16] = {};
	uint32 stateWords[4] = {};
	// One blob position per background animation. The count is taken from the scene file, since
	// the save does not store it.
	Common::Array<uint16> backgroundPositions;
	Common::Array<byte> sound;
	uint16 activeMusicSlot = 0;
	Common::Array<byte> musicSlots[2];
	Common::Array<SaveObjectRecord> objects;
};

// Only first-generation data with a game view is supported. A load reads up to 64 MiB (0x4000000
// bytes) of what remains into memory and parses it from there, and a short read fails.
Common::Error Qorv2Engine::syncGame(Common::Serializer &s) {
	if (_dataGeneration == 2)
		return Common::Error(Common::kUnsupported);
	View1 *view = findGameView();
	if (!view)
		return Common::Error(Common::kUnsupported);
	if (s.isSaving())
		return saveGameV1(*s.getWriteStream(), *view);
	Common::SeekableReadStream &stream = *s.getReadStream();
	const int64 left = stream.size() - stream.pos();
	Common::Array<byte> bytes((uint32)MAX<int64>(MIN<int64>(left, 0x4000000), 0));
	if (!bytes.empty() && stream.read(bytes.data(), bytes.size()) != bytes.size())
		return Common::kReadingFailed;
	return loadGameV1(bytes, *view);
}

// Fields are written in the exact order loadGameV1 reads them. Any field added or moved here must
// be mirrored there.
Common::Error Qorv2Engine::saveGameV1(Common::WriteStream &stream, View1 &view) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	Scenes &scenes = Scenes::instance();
	SaveWriter w;
	for (uint i = 0; i < 12; i++)
		w.u8((byte)kSaveMagic[i]);
	w.u8(20);
	// "QUARNEL" followed by zero padding fills the 20-byte name field.
	const char name[20] = "QUARNEL";
	for (char c : name)
		w.u8((byte)c);
	w.u16(scenes.mainActor);
	w.u16(scenes.currentScene);
	for (uint i = 0; i < Script::ScriptExecutor::kVariableCount; i++) {
		const uint32 v = x.getVariableValue((int)i);
		w.u16(v & 0xFFFF);
		w.u16(v >> 16);
	}
	w.u16(x._soundSystemActive);
	// This call runs before the execution flag and script positions are read, so those values
	// reflect the prepared state.
	x.prepareScriptStateForSave();
	w.u8(x.scriptIsExecuting());
	w.u16(x.getScriptPosition() & 0xFFFF);
	w.u16(x.getScriptEndPosition() & 0xFFFF);
	w.u16(x._currentObject);
	w.u16(x._inputWords.word);
	w.u16((uint16)x._inputWords.x);
	w.u16((uint16)x._inputWords.y);
	// The two input bytes are packed into one word, a in the low byte.
	w.u16((uint)x._inputWords.a | (uint)x._inputWords.b << 8);
	w.u8(x._repeatPass);
	w.u16(x._frameWait);
	// `_walkWaitObject` is written here and again below. The loader keeps the second copy.
	w.u16(x._walkWaitObject);
	w.u16(x._pickupActive);
	w.u16(view._inventorySelection ? 0x400 + view._inventorySelection->index : 0);
	w.u16(view._savedCursorMode);
	w.u8(_cursorModeChanged);
	w.u16(x._walkWaitObject);
	w.u16(x._cursorMode);
	// Three zero words, skipped as 6 bytes on load.
	w.u16(0);
	w.u16(0);
	w.u16(0);
	w.u8(_repeatRunRequested);
	w.u16(x._interactionTarget1);
	w.u16(x._interactionTarget2);
	w.u8(x._skippable);
	w.u16(x._pickupActor);
	w.u16(x._pickupObject);
	w.u16(x._requestedRun);
	w.u8(x._inventoryCheckResult);
	w.u8(x._animFrameTestResult);
	w.u8(x._itemTaken);
	w.u8(x._itemGiven);
	// The full item count is written, but at most 512 item bytes follow. Each byte is the low byte
	// of the object index, and 0 marks an empty slot.
	w.u16(view._inventoryItems.size());
	for (uint k = 0; k < 512; k++)
		w.u8(k < view._inventoryItems.size() && view._inventoryItems[k] ? view._inventoryItems[k]->index & 0xFF : 0);
	// For each area id from 200 to 239, this writes whether an active override exists, the first
	// such override's value, and the area remap.
	for (uint v = 200; v < 240; v++) {
		const PathfindingAreaOverride *found = nullptr;
		for (const PathfindingAreaOverride &o : _pathfinding._walkOverrides)
			if (o.active && o.areaId == v && !found)
				found = &o;
		w.u8(found != nullptr);
		w.u16(found ? found->overrideValue : 0);
		w.u16(_pathfinding._areaRemap[v - 200]);
	}
	// 16 hotspot remaps, with 0xFFFF for entries the table lacks.
	for (uint i = 1; i <= 16; i++)
		w.u16(i - 1 < _hotspotRemap.size() ? _hotspotRemap[i - 1] : 0xFFFF);
	for (uint32 word : _saveStateWords)
		w.u32(word);
	// One word per blob, the word at blob offset 2, or 0 for blobs of three bytes or fewer.
	for (const BackgroundAnimationBlob &anim : _backgroundAnimationBlobs)
		w.u16(anim.blob.size() > 3 ? READ_LE_UINT16(anim.blob.data() + 2) : 0);
	updateAllBackgroundAnimationDepthMaps();
	w.sized(_currentSoundData);
	w.u16(x._activeMusicSlot);
	w.sized(x._musicSlots[0]);
	w.sized(x._musicSlots[1]);
	const uint16 scene = (uint16)scenes.currentScene, actor = (uint16)scenes.mainActor;
	// Objects the engine lacks are skipped on both save and load, so both sides walk the same
	// indices.
	for (uint16 n = 1; n <= GameObjects::kMaxObjects; n++) {
		GameObject *o = GameObjects::getObjectByIndex(n);
		if (!o)
			continue;
		w.u16((uint16)o->position.x);
		w.u16((uint16)o->position.y);
		w.u16(o->owner);
		w.u16(o->orientation);
		w.u16(o->yOffset);
		if (!isFullObject(o->owner, n, scene, actor))
			continue;
		const Character *c = view.getCharacterByIndex(n);
		// When no character belongs to this object, a default Character supplies the walk fields.
		const Character none;
		if (!c || c->_object != o)
			c = &none;
		w.u8(o->bounds.active);
		// The parent's low byte comes before the full word. The loader skips this byte.
		w.u8(o->bounds.parent & 0xFF);
		w.u16(o->bounds.parent);
		w.u16((uint16)o->bounds.dx);
		w.u16((uint16)o->bounds.dy);
		w.u16(o->bounds.dz);
		w.u16((uint16)c->_waypoint.x);
		w.u16((uint16)c->_waypoint.y);
		w.u16(c->_dx);
		w.u16(c->_dy);
		w.u16((uint16)c->_walkTarget.x);
		w.u16((uint16)c->_walkTarget.y);
		const uint routeLength = MIN<uint>(c->_route.size(), kRouteEntries);
		for (uint k = 0; k < kRouteEntries; k++)
			w.u16(k < routeLength ? c->_route[k] : 0);
		// A non-empty route stores its index plus one, so index 2 is written as 3. The loader
		// subtracts the one again.
		w.u16((uint16)(c->_route.empty() ? c->_routeIndex : c->_routeIndex + 1));
		w.u16(routeLength);
		w.u16((uint16)c->_stepError);
		// This zero byte is skipped on load.
		w.u8(0);
		w.u8(c->_walkStarted);
		w.u16((uint16)o->lastDrawnRect.left);
		w.u16((uint16)o->lastDrawnRect.top);
		w.u16(o->lastDrawnRect.width);
		w.u16(o->lastDrawnRect.height);
		w.u16(c->_verticalTarget);
		w.u16(c->_verticalAccumulator);
		w.u16(c->_verticalDistance);
		w.u16(c->_verticalStep);
		w.u16((uint16)o->refreshRect.left);
		w.u16((uint16)o->refreshRect.top);
		w.u16((uint16)o->refreshRect.right);
		w.u16((uint16)o->refreshRect.bottom);
		w.u16(c->_pickupStep);
		w.u16(o->pickupFrameStart);
		w.u16(o->pickupFrameEnd);
		w.u16(c->_savedAnim);
		w.u16(o->specialAnimId);
		w.u8(o->snapToTarget);
		w.u8(o->specialAnimFlag);
		// Flags whether slot 20 holds a blob. The loader skips it.
		w.u8(o->animSlotBlobs.size() >= 20 && !o->animSlotBlobs[19].empty());
		w.u8(o->hasShading);
		w.u8(o->hasScaling);
		// The script length goes before the resource offsets, and the script bytes after them.
		w.u16((uint)MIN<uint32>(o->script.size(), 0xFFFF));
		for (uint32 offset : o->resourceOffsets)
			w.u32(offset);
		for (uint32 i = 0; i < o->script.size() && i < 0xFFFF; i++)
			w.u8(o->script[i]);
		for (uint slot = 1; slot <= kSlotRecords; slot++) {
			const bool inSlot = slot <= o->animSlotBlobs.size() && !o->animSlotBlobs[slot - 1].empty();
			// Slot 21 counts as present when either its slot blob or the default blob exists. It
			// prefers the slot blob and id, and always writes a setup value of 0.
			const bool present = slot < kSlotRecords ? inSlot : inSlot || !o->defaultBlob.empty();
			w.u16(present);
			if (!present)
				continue;
			// Two zero words, skipped as 4 bytes on load.
			w.u16(0);
			w.u16(0);
			const uint16 id = slot <= o->animSlotIds.size() ? o->animSlotIds[slot - 1] : 0;
			const uint16 setup = slot <= o->animSlotSetupValues.size() ? o->animSlotSetupValues[slot - 1] : 0;
			if (slot < kSlotRecords) {
				w.u16(id);
				w.u16(setup);
				w.sized(o->animSlotBlobs[slot - 1]);
			} else {
				w.u16(inSlot ? id : o->defaultBlobId);
				w.u16(0);
				w.sized(inSlot ? o->animSlotBlobs[slot - 1] : o->defaultBlob);
			}
		}
	}
	if (stream.write(w.out.data(), w.out.size()) != w.out.size())
		return Common::kWritingFailed;
	return Common::kNoError;
}

// Walks the first-generation scene graphics up to the background-animation count without decoding
// anything. It must follow loadSceneGraphicsV1's layout: 200 length-prefixed rows, palette, dark
// table and 3 bytes, four 200-row maps, 16 ten-byte nodes, the hotspot count and 16 colours. It
// moves the resource stream and returns 0 for scene 0.
uint Qorv2Engine::sceneBackgroundAnimationCount(uint scene) const {
	Common::SeekableReadStream *stream = _resourceStream;
	if (!stream || scene < 1)
		return 0;
	stream->seek(16 + 12 * (scene - 1));
	stream->seek(stream->readUint32LE());
	const auto skipRows = [stream](int rows) {
		for (int y = 0; y < rows && !stream->eos(); y++)
			stream->skip(stream->readUint16LE());
	};
	skipRows(200);
	stream->skip(768 + 256 + 3);
	skipRows(4 * 200);
	stream->skip(16 * 10 + 2 + 16 * 2);
	return stream->readUint16LE();
}

// Reads from a ByteCursor whose failure state is checked only at the end, so every field is read
// even after a short file. The object loop and the position loop stop early once the cursor has
// failed.
Common::Error Qorv2Engine::loadGameV1(const Common::Array<byte> &bytes, View1 &view) {
	// Parse everything first: a damaged or short file changes nothing.
	Common::ByteCursor in(bytes.data(), bytes.size());
	char magic[12] = {};
	in.bytes(magic, 12);
	if (in.failed() || memcmp(magic, kSaveMagic, 12))
		return Common::kReadingFailed;
	SaveState *parsed = new SaveState();
	SaveState &st = *parsed;
	// Skips the name-length byte and the 20-byte name.
	in.skip(21);
	st.actor = in.u16le();
	st.scene = in.u16le();
	for (auto &v : st.variables) {
		v[0] = in.u16le();
		v[1] = in.u16le();
	}
	st.soundSystemActive = in.u16le();
	st.executing = in.u8();
	st.position = in.u16le();
	st.end = in.u16le();
	st.currentObject = in.u16le();
	for (uint16 &v : st.inputWords)
		v = in.u16le();
	st.repeatPass = in.u8();
	st.frameWait = in.u16le();
	st.walkWait = in.u16le();
	st.pickupActive = in.u16le();
	st.selection = in.u16le();
	st.savedCursorMode = in.u16le();
	st.cursorModeChanged = in.u8();
	// The second walk-wait word overwrites the first.
	st.walkWait = in.u16le();
	st.cursorMode = in.u16le();
	in.skip(6);
	st.repeatRun = in.u8();
	st.target1 = in.u16le();
	st.target2 = in.u16le();
	st.skippable = in.u8();
	st.pickupActor = in.u16le();
	st.pickupObject = in.u16le();
	st.requestedRun = in.u16le();
	st.inventoryCheck = in.u8();
	st.animFrameTest = in.u8();
	st.itemTaken = in.u8();
	st.itemGiven = in.u8();
	st.inventoryCount = in.u16le();
	in.bytes(st.inventory, sizeof(st.inventory));
	for (SaveState::Area &a : st.areas) {
		a.walkOverride = in.u8();
		a.walkValue = in.u16le();
		a.areaValue = in.u16le();
	}
	for (uint16 &v : st.hotspotRemap)
		v = in.u16le();
	for (uint32 &v : st.stateWords)
		v = in.u32le();
	// Scenes from 1 to 512 are accepted. Otherwise no background positions are read and the load
	// fails at the end.
	const bool sceneValid = st.scene >= 1 && st.scene <= 512;
	const uint animations = sceneValid && !in.failed() ? sceneBackgroundAnimationCount(st.scene) : 0;
	for (uint i = 0; i < animations && !in.failed(); i++)
		st.backgroundPositions.push_back(in.u16le());
	readSized(in, st.sound);
	st.activeMusicSlot = in.u16le();
	readSized(in, st.musicSlots[0]);
	readSized(in, st.musicSlots[1]);
	for (uint16 n = 1; n <= GameObjects::kMaxObjects && !in.failed(); n++) {
		if (!GameObjects::getObjectByIndex(n))
			continue;
		SaveObjectRecord r;
		r.index = n;
		r.x = in.s16le();
		r.y = in.s16le();
		r.location = in.u16le();
		r.anim = in.u16le();
		r.elevation = in.u16le();
		r.full = isFullObject(r.location, n, st.scene, st.actor);
		if (r.full) {
			r.attached = in.u8();
			in.skip(1);
			r.parent = in.u16le();
			r.attachDx = in.u16le();
			r.attachDy = in.u16le();
			r.attachDz = in.u16le();
			r.waypointX = in.s16le();
			r.waypointY = in.s16le();
			r.dx = in.u16le();
			r.dy = in.u16le();
			r.targetX = in.s16le();
			r.targetY = in.s16le();
			uint16 route[kRouteEntries];
			for (uint16 &node : route)
				node = in.u16le();
			r.routePosition = in.u16le();
			// A stored length above the 16 entries counts as 16.
			const uint16 length = MIN<uint16>(in.u16le(), kRouteEntries);
			for (uint k = 0; k < length; k++)
				r.route.push_back(route[k]);
			r.stepError = in.s16le();
			in.skip(1);
			r.walkStarted = in.u8();
			r.lastDrawn.left = in.s16le();
			r.lastDrawn.top = in.s16le();
			r.lastDrawn.width = in.u16le();
			r.lastDrawn.height = in.u16le();
			r.verticalTarget = in.u16le();
			r.verticalAccumulator = in.u16le();
			r.verticalDistance = in.u16le();
			r.verticalStep = in.u16le();
			r.refresh.left = in.s16le();
			r.refresh.top = in.s16le();
			r.refresh.right = in.s16le();
			r.refresh.bottom = in.s16le();
			r.pickupStep = in.u16le();
			r.pickupStart = in.u16le();
			r.pickupEnd = in.u16le();
			r.savedAnim = in.u16le();
			r.specialAnimId = in.u16le();
			r.snap = in.u8();
			r.specialFlag = in.u8();
			// Skips the byte that flags slot 20.
			in.skip(1);
			r.shaded = in.u8();
			r.scaled = in.u8();
			const uint16 scriptLength = in.u16le();
			for (uint32 &offset : r.resourceOffsets)
				offset = in.u32le();
			// A script longer than the bytes left is dropped and skipped, which fails the cursor.
			if (in.has(scriptLength)) {
				r.script.resize(scriptLength);
				if (scriptLength)
					in.bytes(r.script.data(), scriptLength);
			} else {
				in.skip(scriptLength);
			}
			for (SaveSlotRecord &slot : r.slots) {
				slot.present = in.u16le();
				if (!slot.present)
					continue;
				in.skip(4);
				slot.wordA = in.u16le();
				slot.wordB = in.u16le();
				readSized(in, slot.data);
			}
		}
		st.objects.push_back(r);
	}
	// A short file or an unknown scene leaves the game untouched.
	if (in.failed() || !sceneValid) {
		warning("Qorv2Engine::loadGameV1(): the save is %s", sceneValid ? "cut short" : "for an unknown scene");
		delete parsed;
		return Common::kReadingFailed;
	}
	applySaveState(st, view);
	delete parsed;
	return Common::kNoError;
}

// Sets the actor and changes scene first, so everything below is written on top of what
// changeScene sets up. All characters are then deleted and rebuilt from the full object records.
// Script execution is restored only after the objects, and the UI, cursor, fade and music come
// last.
void Qorv2Engine::applySaveState(const SaveState &st, View1 &view) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	Scenes &scenes = Scenes::instance();
	scenes.mainActor = st.actor;
	view._sceneEntered = true;
	changeScene(st.scene, false);
	for (Character *c : view._characters)
		delete c;
	view._characters.clear();
	view._speaker = nullptr;
	view.flushPendingCharacterDeletes();
	for (uint i = 0; i < Script::ScriptExecutor::kVariableCount; i++)
		x.setVariableValue((int)i, st.variables[i][0] | (uint32)st.variables[i][1] << 16);
	x._soundSystemActive = st.soundSystemActive;
	x._inputWords.word = st.inputWords[0];
	x._inputWords.x = (int16)st.inputWords[1];
	x._inputWords.y = (int16)st.inputWords[2];
	x._inputWords.a = st.inputWords[3] & 0xFF;
	x._inputWords.b = st.inputWords[3] >> 8;
	x._repeatPass = st.repeatPass;
	x._frameWait = st.frameWait;
	x._walkWaitObject = st.walkWait;
	x._pickupActive = st.pickupActive;
	// Values 0x401 to 0x600 name object index 1 to 512. Values outside that range clear the
	// selection.
	if (st.selection >= 0x401 && st.selection <= 0x600) {
		if (st.selection - 0x400 <= (int)GameObjects::instance().objects.size())
			view._inventorySelection = GameObjects::getObjectByIndex(st.selection - 0x400);
	} else {
		view._inventorySelection = nullptr;
	}
	view._savedCursorMode = (Script::MouseMode)st.savedCursorMode;
	_cursorModeChanged = st.cursorModeChanged;
	_repeatRunRequested = st.repeatRun;
	x._interactionTarget1 = st.target1;
	x._interactionTarget2 = st.target2;
	x._skippable = st.skippable;
	x._pickupActor = st.pickupActor;
	x._pickupObject = st.pickupObject;
	x._requestedRun = st.requestedRun;
	x._inventoryCheckResult = st.inventoryCheck;
	x._animFrameTestResult = st.animFrameTest;
	x._itemTaken = st.itemTaken;
	x._itemGiven = st.itemGiven;
	view._inventoryItems.clear();
	const uint objectCount = GameObjects::instance().objects.size();
	// Reads at most 512 entries, and skips zero bytes and indices beyond the object count.
	for (uint k = 0; k < st.inventoryCount && k < 512; k++) {
		const byte b = st.inventory[k];
		if (b && b <= objectCount)
			if (GameObject *o = GameObjects::getObjectByIndex(b))
				view._inventoryItems.push_back(o);
	}
	_pathfinding._walkOverrides.clear();
	// An override is rebuilt only for flagged areas, but every area's remap is set.
	for (uint i = 0; i < 40; i++) {
		const SaveState::Area &a = st.areas[i];
		if (a.walkOverride) {
			PathfindingAreaOverride o;
			o.active = true;
			o.areaId = (uint16)(200 + i);
			o.overrideValue = a.walkValue;
			_pathfinding._walkOverrides.push_back(o);
		}
		_pathfinding._areaRemap[i] = a.areaValue;
	}
	_hotspotRemap.clear();
	for (uint16 v : st.hotspotRemap)
		_hotspotRemap.push_back(v);
	// The 16 saved remaps are padded to 32 with 0xFFFF.
	_hotspotRemap.resize(32, 0xFFFF);
	for (uint i = 0; i < 4; i++)
		_saveStateWords[i] = st.stateWords[i];
	for (uint i = 0; i < st.backgroundPositions.size() && i < _backgroundAnimationBlobs.size(); i++) {
		Common::Array<byte> &blob = _backgroundAnimationBlobs[i].blob;
		if (blob.empty())
			continue;
		const uint16 position = st.backgroundPositions[i];
		// Each non-empty blob is advanced using the saved position plus 100, then the saved
		// position is written back into its word at offset 2.
		BackgroundAnimationBlob::advanceAnimFrame(blob, true, (uint16)(position + 100));
		if (blob.size() > 3)
			WRITE_LE_UINT16(blob.data() + 2, position);
	}
	updateAllBackgroundAnimationDepthMaps();
	_currentSoundData = st.sound;
	x._activeMusicSlot = st.activeMusicSlot;
	x._musicSlots[0] = st.musicSlots[0];
	x._musicSlots[1] = st.musicSlots[1];
	for (const SaveObjectRecord &r : st.objects)
		applyObjectRecord(r, view);
	x.restoreScriptExecutionAfterLoad(st.executing, st.currentObject, st.position, st.end);
	view.rebuildCharacterLookupTable();
	view.refreshProtagonistInventoryAfterLoad(st.actor);
	view._panelState = View1::kUiPanelNone;
	view.ensureActionBar();
	// A stored cursor mode of 0 falls back to walking.
	setCursorMode(st.cursorMode ? (Script::MouseMode)st.cursorMode : Script::kMouseWalk);
	if (x._cursorMode == Script::kMouseUseInventory && view._inventorySelection)
		view.setUseInventoryCursorImage(view._inventorySelection);
	view.updateCursor(nullptr);
	view._paletteRefreshPending = true;
	view.startFadingWithSpeed(8);
	view.presentFrame();
	x.resumeActiveMusic();
}

// Objects that are not full get only position, owner, orientation and y offset. A full record also
// rebuilds slots and bounds, and creates a new Character that is appended to the view.
void Qorv2Engine::applyObjectRecord(const SaveObjectRecord &r, View1 &view) {
	GameObject *o = GameObjects::getObjectByIndex(r.index);
	if (!o)
		return;
	o->position = Common::Point(r.x, r.y);
	o->owner = r.location;
	o->orientation = r.anim;
	o->yOffset = r.elevation;
	if (!r.full)
		return;
	o->bounds.active = r.attached;
	o->bounds.parent = r.parent;
	o->bounds.dx = (int16)r.attachDx;
	o->bounds.dy = (int16)r.attachDy;
	o->bounds.dz = r.attachDz;
	o->lastDrawnRect = r.lastDrawn;
	o->refreshRect = r.refresh;
	o->pickupFrameStart = r.pickupStart;
	o->pickupFrameEnd = r.pickupEnd;
	o->specialAnimId = r.specialAnimId;
	o->snapToTarget = r.snap;
	o->specialAnimFlag = r.specialFlag;
	o->hasShading = r.shaded;
	o->hasScaling = r.scaled;
	for (uint i = 0; i < GameObject::kResourceSlots; i++)
		o->resourceOffsets[i] = r.resourceOffsets[i];
	o->script = r.script;
	for (uint slot = 1; slot <= kSlotRecords; slot++) {
		const SaveSlotRecord &s = r.slots[slot - 1];
		// An absent slot clears any existing blob, and slot 21 also clears the default blob.
		if (!s.present) {
			if (slot <= o->animSlotBlobs.size())
				o->animSlotBlobs[slot - 1].clear();
			if (slot == kSlotRecords)
				o->defaultBlob.clear();
			continue;
		}
		if (o->animSlotBlobs.size() < slot)
			o->animSlotBlobs.resize(slot);
		if (o->animSlotIds.size() < slot)
			o->animSlotIds.resize(slot, 0);
		if (o->animSlotSetupValues.size() < slot)
			o->animSlotSetupValues.resize(slot, 0);
		o->animSlotBlobs[slot - 1] = s.data;
		o->animSlotIds[slot - 1] = s.wordA;
		// Setup values are kept only for slots 1 to 20. Slot 21 also sets the default blob and its
		// id.
		if (slot < kSlotRecords) {
			o->animSlotSetupValues[slot - 1] = s.wordB;
		} else {
			o->defaultBlob = s.data;
			o->defaultBlobId = s.wordA;
		}
	}
	Character *c = new Character();
	c->_object = o;
	c->_waypoint = Common::Point(r.waypointX, r.waypointY);
	c->_dx = r.dx;
	c->_dy = r.dy;
	c->_walkTarget = Common::Point(r.targetX, r.targetY);
	// A route through nodes the scene does not have is dropped.
	bool routeValid = true;
	for (uint16 node : r.route)
		routeValid = routeValid && _pathfinding.isActiveNode(node);
	if (routeValid) {
		c->_route = r.route;
		// The index is one less than the stored position for a non-empty route, undoing the plus
		// one written on save.
		c->_routeIndex = (int16)(r.route.empty() ? r.routePosition : r.routePosition - 1);
	}
	c->_stepError = r.stepError;
	c->_walkStarted = r.walkStarted;
	c->_verticalTarget = r.verticalTarget;
	c->_verticalAccumulator = r.verticalAccumulator;
	c->_verticalDistance = r.verticalDistance;
	c->_verticalStep = r.verticalStep;
	c->_pickupStep = r.pickupStep;
	c->_savedAnim = r.savedAnim;
	view._characters.push_back(c);
}

} // namespace Qorv2
