/*
 * Reads scene and object records from the resource file and holds the world's singletons, the walk
 * map and each object's animation slots. A directory of 12-byte entries gives three 32-bit words
 * per scene, and the object entries start 0x1800 bytes further on. seekToRecord follows one word
 * to its record, and readOwnedBlock copies a length-prefixed block into a stream that owns its
 * bytes; a bad entry yields an empty stream and a warning instead. Pathfinding reads the 8-bit
 * walk map, where values 200 to 239 are areas that scripts may remap or override. destroyWorld
 * frees the executor, the scenes and the objects.
 */
#include "world.h"

#include "common/textconsole.h"

#include <cstdlib>
#include <cstring>

namespace Qorv2 {

namespace {

/** A memory stream that owns `size` bytes read from `stream` (fewer when it ends first). */
Common::MemoryReadStream *readOwnedBlock(Common::SeekableReadStream *stream, uint32 size) {
	// The size is clamped to what the stream still holds: asking for 100 bytes with 40 left gives
	// 40, and at or past the end gives 0.
	const int64 left = stream->size() - stream->pos();
	if (left < (int64)size)
		size = left > 0 ? (uint32)left : 0;
	// A zero size allocates nothing, so the stream returned is an empty one over null.
	byte *data = size ? (byte *)malloc(size) : nullptr;
	if (size && !data)
		error("Common::Array: failure to allocate %u bytes", size);
	const uint32 got = size ? stream->read(data, size) : 0;
	// The stream's length is the count actually read, and it frees the buffer when deleted.
	return new Common::MemoryReadStream(data, got, Common::DisposeAfterUse::YES);
}

/**
 * Moves `stream` to `skip` bytes past the offset stored in the directory
 * entry at `entryOffset`. False, with a warning, when the entry or the place
 * it names lies past the end of the stream.
 */
bool seekToRecord(Common::SeekableReadStream *stream, int64 entryOffset, uint32 skip, const char *what,
                  uint number) {
	// The entry needs its full 4 bytes inside the stream before the offset word is read.
	if (entryOffset < 0 || entryOffset + 4 > stream->size()) {
		warning("Qorv2: the directory entry of %s %u lies past the end of the resource file", what, number);
		return false;
	}
	stream->seek(entryOffset);
	// `skip` is added to the stored offset, and the result must still lie before the end of the
	// stream.
	const int64 offset = (int64)stream->readUint32LE() + skip;
	if (offset >= stream->size()) {
		warning("Qorv2: the record of %s %u lies past the end of the resource file", what, number);
		return false;
	}
	stream->seek(offset);
	return true;
}

/** The directory entry word `word` (0-2) of scene `scene` (1-based). */
int64 sceneEntry(uint32 directoryOffset, uint16 scene, uint word) {
	// For example, directoryOffset 0x1000, scene 3 and word 2 give 0x1000 + 24 + 8 = 0x1020.
	return (int64)directoryOffset + 12 * ((int64)scene - 1) + 4 * word;
}

Common::MemoryReadStream *emptyStream() {
	return new Common::MemoryReadStream(nullptr, 0, Common::DisposeAfterUse::YES);
}

} // namespace

void Pathfinding::createMap(int width, int height) {
	_walkMap.create((uint16)width, (uint16)height); // zero-filled: nothing is walkable yet
}

uint16 Pathfinding::areaAt(uint16 x, uint16 y) const {
	if (x >= _walkMap.w || y >= _walkMap.h)
		return 0;
	const uint16 value = *(const byte *)_walkMap.getBasePtr(x, y);
	// Only a remap entry of 200 or more replaces the value, so entries cleared to 0 leave the area
	// as stored. For example, value 205 with _areaRemap[5] = 210 gives 210.
	if (value >= 200 && value < 240 && _areaRemap[value - 200] >= 200)
		return _areaRemap[value - 200];
	return value;
}

uint16 Pathfinding::walkabilityAt(int16 y, int16 x) const {
	if (x < 0 || y < 0 || x >= _walkMap.w || y >= _walkMap.h)
		return 0;
	const uint16 value = *(const byte *)_walkMap.getBasePtr(x, y);
	// Values outside 200 to 239 are plain walk values. For an area value, the first active
	// override for that area decides. Without one the result is 0xFF, which isWalkable treats as
	// blocked because it is above 199.
	if (value < 200 || value >= 240)
		return value;
	for (const PathfindingAreaOverride &entry : _walkOverrides)
		if (entry.areaId == value && entry.active)
			return entry.overrideValue;
	return 0xFF;
}

void Pathfinding::clearAreaOverrides() {
	for (uint16 &entry : _areaRemap)
		entry = 0;
}

void Pathfinding::removeWalkOverride(uint16 area) {
	// Only the first matching entry is removed. Because setWalkOverride removes before it appends,
	// each area keeps at most one override when it is set through that method.
	for (uint i = 0; i < _walkOverrides.size(); i++) {
		if (_walkOverrides[i].areaId == area) {
			_walkOverrides.remove_at(i);
			return;
		}
	}
}

void Pathfinding::setWalkOverride(uint16 area, uint16 value) {
	removeWalkOverride(area);
	PathfindingAreaOverride entry;
	entry.active = true;
	entry.areaId = area;
	entry.overrideValue = value;
	_walkOverrides.push_back(entry);
}

GameObject::GameObject() {
	// All six ids start as kNoSpecialAnim; the memset below zeroes every resource offset.
	for (uint16 &id : specialAnimIds)
		id = kNoSpecialAnim;
	memset(resourceOffsets, 0, sizeof(resourceOffsets));
}

uint maxAnimSlot() {
	return Script::ScriptExecutor::instance().isGeneration2() ? 38 : 21;
}

uint16 specialAnimSlotToAnimSlot(uint16 specialSlot) {
	static const uint16 kSlots[5] = {21, 17, 22, 23, 24};
	// Special slot 2 maps to slot 17, for example; 0 and anything above 5 give 0.
	return specialSlot >= 1 && specialSlot <= 5 ? kSlots[specialSlot - 1] : 0;
}

// Slots 1 to max-1 return the stored blob, which may be empty, or null past the array. Only the
// last slot (21, or 38 in generation 2) falls back to defaultBlob when it is missing or empty.
const Common::Array<byte> *GameObject::getAnimSlotBlob(uint16 slot) const {
	const uint max = maxAnimSlot();
	if (slot == 0 || slot > max)
		return nullptr;
	const bool exists = slot <= animSlotBlobs.size();
	if (slot < max)
		return exists ? &animSlotBlobs[slot - 1] : nullptr;
	return exists && !animSlotBlobs[slot - 1].empty() ? &animSlotBlobs[slot - 1] : &defaultBlob;
}

Common::Array<byte> *GameObject::getAnimSlotBlob(uint16 slot) {
	// The non-const overload reuses the const lookup and casts the result back.
	return const_cast<Common::Array<byte> *>(static_cast<const GameObject *>(this)->getAnimSlotBlob(slot));
}

bool GameObject::hasAnimSlotBlob(uint16 slot) const {
	const Common::Array<byte> *blob = getAnimSlotBlob(slot);
	return blob && !blob->empty();
}

// Generation 2: a slot named by one of the first five specialAnimIds is answered by the animation
// slot mapped to that special slot, and slot 38 by its own blob, which may be the default blob.
// Generation 1: the slot equal to specialAnimId, and slot 21 itself, are answered by slot 21.
// Every other slot from 1 to max-1 counts as loaded with a non-empty blob or a setup word whose
// high byte is nonzero. For example, 0x0100 counts as loaded and 0x00FF does not.
bool GameObject::isAnimSlotLoaded(uint16 slot) const {
	const uint max = maxAnimSlot();
	if (max == 38) {
		for (uint16 k = 1; k <= 5; k++)
			if (!(specialAnimIds[k - 1] & 0x8000) && specialAnimIds[k - 1] == slot)
				return hasAnimSlotBlob(specialAnimSlotToAnimSlot(k));
		if (slot == 38)
			return hasAnimSlotBlob(38);
	} else if ((specialAnimId < kNoSpecialAnim && specialAnimId == slot) || slot == 21) {
		return hasAnimSlotBlob(21);
	}
	if (slot == 0 || slot >= max)
		return false;
	if (slot <= animSlotBlobs.size() && !animSlotBlobs[slot - 1].empty())
		return true;
	return slot <= animSlotSetupValues.size() && (animSlotSetupValues[slot - 1] >> 8) != 0;
}

Common::MemoryReadStream *GameObject::getScriptStream() const {
	// The stream does not own the bytes, so it must not outlive the object or a resize of
	// `script`.
	return new Common::MemoryReadStream(script.data(), (uint32)script.size());
}

GameObjects *GameObjects::_instance = nullptr;

GameObjects &GameObjects::instance() {
	// The singleton is created on first use; after destroy, the next call makes a fresh one.
	if (!_instance)
		_instance = new GameObjects();
	return *_instance;
}

void GameObjects::destroy() {
	delete _instance;
	_instance = nullptr;
}

GameObjects::~GameObjects() {
	// The list owns its objects; null entries are simply deleted as null.
	for (GameObject *object : objects)
		delete object;
}

GameObject *GameObjects::getObjectByIndex(uint16 index) {
	GameObjects &list = instance();
	if (index == 0 || index > list.objects.size())
		return nullptr;
	return list.objects[index - 1];
}

Common::MemoryReadStream *GameObjects::readGameObjectStrings(uint16 object, Common::SeekableReadStream *stream,
                                                             uint32 directoryOffset) {
	// Object entries begin 0x1800 bytes into the directory. Word 2 points at the string block,
	// which begins with a 16-bit length.
	if (!seekToRecord(stream, sceneEntry(directoryOffset + 0x1800, object, 2), 0, "object", object))
		return emptyStream();
	return readOwnedBlock(stream, stream->readUint16LE());
}

void GameObjects::resize(uint count) {
	// Objects past the new count are freed before the array shrinks; growing fills the new entries
	// with null.
	for (uint k = count; k < objects.size(); k++)
		delete objects[k];
	objects.resize(count, nullptr);
}

void GameObjects::set(uint k, GameObject *object) {
	// Entry k must already exist. The list takes ownership of `object` and frees whatever was
	// stored there.
	delete objects[k];
	objects[k] = object;
}

Scenes *Scenes::_instance = nullptr;

Scenes &Scenes::instance() {
	if (!_instance)
		_instance = new Scenes();
	return *_instance;
}

void Scenes::destroy() {
	delete _instance;
	_instance = nullptr;
}

Scenes::~Scenes() {
	// Scenes owns both streams it was handed.
	delete sceneScript;
	delete sceneStrings;
}

Common::MemoryReadStream *Scenes::readSceneScript(uint16 scene, Common::SeekableReadStream *stream,
                                                  uint32 directoryOffset, uint generation) {
	// The script lies 0x204 bytes into the record for generation 2 and 0x80 bytes otherwise, after
	// the record start that word 1 points at. It begins with a 16-bit length.
	if (!seekToRecord(stream, sceneEntry(directoryOffset, scene, 1), generation == 2 ? 0x200 + 4 : 0x80, "scene",
	                  scene))
		return emptyStream();
	const uint16 length = stream->readUint16LE();
	if (length == 0)
		warning("Qorv2::Scenes::ReadSceneScript: scene %u has empty script", scene);
	// An empty script still yields a valid empty stream after the warning.
	return readOwnedBlock(stream, length);
}

Common::MemoryReadStream *Scenes::readSceneStrings(uint16 scene, Common::SeekableReadStream *stream,
                                                   uint32 directoryOffset) {
	if (!seekToRecord(stream, sceneEntry(directoryOffset, scene, 2), 0, "scene", scene))
		return emptyStream();
	return readOwnedBlock(stream, stream->readUint16LE());
}

Common::Array<uint32> Scenes::readSpecialAnimsOffsets(uint16 scene, Common::SeekableReadStream *stream,
                                                      uint32 directoryOffset) {
	// All 32 offsets start at 0. They are read from the start of the record that word 1 points at,
	// and any that the stream cannot supply stay 0.
	Common::Array<uint32> offsets(32, 0);
	if (!seekToRecord(stream, sceneEntry(directoryOffset, scene, 1), 0, "scene", scene))
		return offsets;
	for (uint32 &offset : offsets)
		if (stream->size() - stream->pos() >= 4)
			offset = stream->readUint32LE();
	return offsets;
}

Common::Array<byte> Scenes::readSpecialAnimBlob(uint16 index, Common::SeekableReadStream *stream) const {
	if (index == 0 || index > specialAnimOffsets.size()) {
		warning("readSpecialAnimBlob: index %u out of range (table size %u)", index, (uint)specialAnimOffsets.size());
		return Common::Array<byte>();
	}
	const uint32 offset = specialAnimOffsets[index - 1];
	// An offset of 0 marks a special animation that is absent.
	if (!stream || offset == 0) {
		warning("readSpecialAnimBlob: null offset for index %u", index);
		return Common::Array<byte>();
	}
	// A size the stream cannot hold, or one beyond any animation, is damaged data.
	const int64 left = stream->size() - (int64)offset - 16;
	uint32 size = 0;
	// If the seek fails, the size stays 0 and the blob returned is empty.
	if (left >= 0 && stream->seek(offset))
		size = stream->readUint32LE();
	if (left < 0 || size > 0x1000000 || (int64)size > left) {
		warning("readSpecialAnimBlob: animation %u of %u bytes runs past the resource file", index, size);
		return Common::Array<byte>();
	}
	Common::Array<byte> blob(size, 0);
	stream->skip(12);
	if (size)
		stream->read(blob.data(), size);
	return blob;
}

void Scenes::setSceneScript(Common::MemoryReadStream *script) {
	// The executor may run the old script: it moves on to the new one.
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	if (executor.script() == sceneScript)
		executor.setScript(script);
	delete sceneScript;
	// The Scenes object takes ownership of `script` and frees the previous stream.
	sceneScript = script;
}

void Scenes::setSceneStrings(Common::MemoryReadStream *strings) {
	// Ownership of `strings` passes to the Scenes object, and the old stream is freed.
	delete sceneStrings;
	sceneStrings = strings;
}

void destroyWorld() {
	// The executor goes first, then the scenes, then the objects.
	Script::ScriptExecutor::destroy();
	Scenes::destroy();
	GameObjects::destroy();
}

} // namespace Qorv2
