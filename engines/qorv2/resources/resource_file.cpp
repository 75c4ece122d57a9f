// RESOURCE.QRV: detection of the data generation, the directories and
// resource tables, sized resources, the generation-1 global assets, the
// start-up bootstrap of scenes and objects, and the object data loader.

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "debug_channels.h"
#include "qorv2.h"

#include <cstring>
#include <utility>

namespace Qorv2 {

namespace {

const char kResourceFileName[] = "RESOURCE.QRV";
const char kMagicV1[] = "KVRDQORV0100";
const char kMagicV2[] = "KVRDQORV0200";

/** Restores a stream's position when it goes out of scope. */
class PositionKeeper {
public:
	// The position is taken at construction and sought back in the destructor, so every return
	// path of the scope restores it. Copying is deleted so that no second object seeks back as
	// well.
	explicit PositionKeeper(Common::SeekableReadStream *stream) : _stream(stream), _pos(stream->pos()) {}
	~PositionKeeper() { _stream->seek(_pos); }
	PositionKeeper(const PositionKeeper &) = delete;
	PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
	Common::SeekableReadStream *_stream;
	int64 _pos;
};

/** One slot record of an object record: id, blob, setup value and mirror flag. */
struct SlotRecord {
	uint16 id = 0;
	// Kept even when the blob is refused, for the warning that reports it.
	uint32 size = 0;
	Common::Array<byte> blob;
	uint16 setup = 0;
	bool mirror = false;
};

enum class SlotRead { kOk, kTooLarge, kShort };

/** Reads a slot record; a blob above the size limit or cut short is not taken. */
SlotRead readSlotRecord(Common::SeekableReadStream *stream, SlotRecord &slot) {
	stream->readUint16LE();
	slot.id = stream->readUint16LE();
	slot.size = stream->readUint32LE();
	if (slot.size > Qorv2Engine::kMaxBlobSize)
		return SlotRead::kTooLarge;
	if (slot.size && stream->size() - stream->pos() < (int64)slot.size)
		return SlotRead::kShort;
	slot.blob.resize(slot.size, 0);
	if (slot.size)
		stream->read(slot.blob.data(), slot.size);
	slot.setup = stream->readUint16LE();
	slot.mirror = stream->readByte() != 0;
	stream->readByte();
	return SlotRead::kOk;
}

/** Reads an object data block: the resource table, then (after generation 2's gap) the script. */
void readObjectDataBlock(Common::SeekableReadStream *stream, GameObject &object, uint generation) {
	for (uint32 &offset : object.resourceOffsets)
		offset = stream->readUint32LE();
	if (generation == 2) {
		stream->skip(0x180);
		stream->readUint16LE();
		stream->readUint16LE();
	}
	// A length past the end of the file is damage: the script keeps only the
	// bytes the file holds rather than a zero-filled tail of the declared size.
	uint16 length = stream->readUint16LE();
	const int64 left = stream->size() - stream->pos();
	if (length > left)
		length = left > 0 ? (uint16)left : 0;
	// Shrinking to 0 first makes the second resize zero-fill every byte, including those left by a
	// previous script.
	object.script.resize(0); // keeps the storage for a reload of the same script
	object.script.resize(length, 0);
	if (length)
		stream->read(object.script.data(), length);
}

/** Sets an object's slot `i` lists, appending when the object has fewer slots. */
template<typename T>
void putSlot(Common::Array<T> &list, uint i, T value) {
	if (i < list.size())
		list[i] = std::move(value);
	else
		list.push_back(std::move(value));
}

} // namespace

// Compares the first 12 bytes with both tags and puts the position back. Files under 12 bytes, or
// with another tag, give 0.
int Qorv2Engine::detectQrvFileVersion(Common::SeekableReadStream &stream) const {
	if (stream.size() < 12)
		return 0;
	const int64 pos = stream.pos();
	char magic[12];
	stream.seek(0);
	const uint32 got = stream.read(magic, sizeof(magic));
	stream.seek(pos);
	if (got < sizeof(magic))
		return 0;
	if (!memcmp(magic, kMagicV1, 12))
		return 1;
	if (!memcmp(magic, kMagicV2, 12))
		return 2;
	return 0;
}

// Failing to open is fatal; otherwise the open file passes to readResourceStream, which takes
// ownership of it.
void Qorv2Engine::readResourceFile() {
	Common::File *file = new Common::File();
	if (!file->open(Common::Path(kResourceFileName))) {
		delete file;
		error("readResourceFile(): Error reading QRV file %s", kResourceFileName);
	}
	readResourceStream(file, kResourceFileName);
}

// Generation 1 copies the whole file into a memory stream and deletes the file; generation 2 keeps
// the file itself as _resourceStream. In both cases the loader runs before the scene surfaces are
// created and the current scene is entered.
void Qorv2Engine::readResourceStream(Common::SeekableReadStream *file, const Common::String &name) {
	_dataGeneration = (uint32)detectQrvFileVersion(*file);
	if (_dataGeneration == 1) {
		_directoryOffset = 0x10;
		debugC(1, kDebugResources, "QRV %s: KVRDQORV0100, directory @ 0x%x", name.c_str(), _directoryOffset);
		const uint32 size = (uint32)file->size();
		byte *data = (byte *)malloc(size);
		if (!data)
			error("Common::Array: failure to allocate %u bytes", size);
		file->seek(0);
		const uint32 got = file->read(data, size);
		delete file;
		// The memory stream owns the buffer and is sized by the bytes actually read.
		_resourceStream = new Common::MemoryReadStream(data, got, Common::DisposeAfterUse::YES);
		loadResourceFileV1();
	} else if (_dataGeneration == 2) {
		_directoryOffset = 0x212;
		debugC(1, kDebugResources, "QRV %s: KVRDQORV0200, directory @ 0x%x", name.c_str(), _directoryOffset);
		file->seek(0);
		_resourceStream = file;
		loadResourceFileV2();
		// Only generation 2 swaps in its opcode table, after its loader has run.
		Script::ScriptExecutor::instance().setOpcodeTable(Script::kV2OpcodeTable, Script::kV2OpcodeTableSize);
	} else {
		delete file;
		error("readResourceFile(): unrecognized QRV magic in %s", name.c_str());
	}
	createSceneSurfaces(screenWidth(), screenHeight());
	changeScene(Scenes::instance().currentScene, true);
}

// Types are 1-based. Index 0 looks in the scene table, so type 3 reads _sceneResourceOffsets[2];
// any other index uses that object's table. An unknown type or object, an object without a record,
// or an offset of 0 or beyond the stream gives 0.
uint32 Qorv2Engine::findResourceOffset(uint type, uint16 objectIndex) const {
	if (type == 0 || !_resourceStream)
		return 0;
	uint32 offset;
	if (objectIndex == 0) {
		if (type > _sceneResourceOffsets.size())
			return 0;
		offset = _sceneResourceOffsets[type - 1];
	} else {
		const GameObject *object = GameObjects::getObjectByIndex(objectIndex);
		if (!object || object->recordOffset == 0 || type > GameObject::kResourceSlots)
			return 0;
		offset = object->resourceOffsets[type - 1];
	}
	if (offset == 0 || (int64)offset >= _resourceStream->size())
		return 0;
	return offset;
}

// Reads a u32 size at the resource's offset and then that many bytes. A size of 0, a size above
// kMaxBlobSize or one past the stream's end gives false and an empty `out`. PositionKeeper
// restores the stream on every path.
bool Qorv2Engine::loadSizedResourcePayload(uint8 type, uint16 objectIndex, Common::Array<byte> &out) {
	out.clear();
	const uint32 offset = findResourceOffset(type, objectIndex);
	if (!offset)
		return false;
	PositionKeeper keep(_resourceStream);
	_resourceStream->seek(offset);
	const uint32 size = _resourceStream->readUint32LE();
	if (size == 0 || size > kMaxBlobSize)
		return false;
	if (_resourceStream->size() - _resourceStream->pos() < (int64)size)
		return false;
	out.resize(size, 0);
	if (_resourceStream->read(out.data(), size) != size) {
		out.clear();
		return false;
	}
	return true;
}

// The payload must begin with the 12-byte tag, and the blob is what follows it. A payload of
// exactly 12 bytes therefore yields an empty blob and false.
bool Qorv2Engine::loadKvrdAnimResource(byte type, uint16 objectIndex, Common::Array<byte> &blob) {
	Common::Array<byte> payload;
	if (!loadSizedResourcePayload(type, objectIndex, payload) || payload.size() <= 11 ||
	    memcmp(payload.data(), "KVRDANIM0100", 12))
		return false;
	blob = Common::Array<byte>(payload.data() + 12, payload.size() - 12);
	return !blob.empty();
}

// Generation 1 keeps its global assets at the fixed place 0x3310. They are the 2,048-byte shading
// table, the cursor images, two fonts, each after a skipped u32 and led by a u16 glyph count, and
// then the global offsets. Only the dialogue font gets fallbacks.
void Qorv2Engine::loadResourceFileV1() {
	Common::SeekableReadStream *stream = _resourceStream;
	stream->seek(0x3310);
	_shadingTable.resize(2048, 0);
	stream->read(_shadingTable.data(), 2048);
	readImageResources(stream);

	stream->readUint32LE();
	_text._dialogueFont.read(stream, stream->readUint16LE(), "loadResourceFileV1");
	_text.addDialogueFontFallbacks();
	stream->readUint32LE();
	_text._systemFont.read(stream, stream->readUint16LE(), "loadResourceFileV1");

	for (uint32 &offset : _globalResourceOffsets)
		offset = stream->readUint32LE();

	stream->seek(_directoryOffset - 4);
	bootstrapQrvActorsObjectsAndScene();
}

// Reads the main actor and starting scene from the stream's current position, so callers seek to
// _directoryOffset - 4 first. The object directory holds kMaxObjects 12-byte entries at
// _directoryOffset + 0x1800: a u32 record offset, and at +4 a u32 data offset. Entries with no
// record leave their object unset.
void Qorv2Engine::bootstrapQrvActorsObjectsAndScene() {
	Common::SeekableReadStream *stream = _resourceStream;
	Scenes &scenes = Scenes::instance();
	scenes.mainActor = stream->readUint16LE();
	scenes.currentScene = stream->readUint16LE();
	const uint16 start = (uint16)scenes.currentScene;
	scenes.setSceneScript(Scenes::readSceneScript(start, stream, _directoryOffset, _dataGeneration));
	scenes.setSceneStrings(Scenes::readSceneStrings(start, stream, _directoryOffset));
	scenes.specialAnimOffsets = Scenes::readSpecialAnimsOffsets(start, stream, _directoryOffset);
	Script::ScriptExecutor::instance().setScript(scenes.sceneScript);

	GameObjects &objects = GameObjects::instance();
	objects.resize(GameObjects::kMaxObjects);
	for (uint i = 1; i <= GameObjects::kMaxObjects; i++) {
		const uint32 entry = _directoryOffset + 0x1800 + 12 * (i - 1);
		stream->seek(entry);
		const uint32 record = stream->readUint32LE();
		if (record == 0)
			continue;
		GameObject *object = new GameObject();
		object->index = (uint16)i;
		object->recordOffset = record;
		stream->seek(record);
		uint16 x = stream->readUint16LE();
		uint16 y = stream->readUint16LE();
		object->owner = stream->readUint16LE();
		object->orientation = stream->readUint16LE();
		object->yOffset = stream->readUint16LE();
		if (_dataGeneration == 2) {
			// Generation 2 positions are doubled: (100, 50) becomes (200, 100).
			x = (uint16)(x * 2);
			y = (uint16)(y * 2);
		}
		object->position = Common::Point((int16)x, (int16)y);

		if (_dataGeneration == 2) {
			// The 38 slot records are only passed over here. Each slot gets an empty placeholder,
			// and loadObjectData reads the real records.
			stream->readUint16LE();
			for (uint slot = 0; slot < 38; slot++) {
				stream->readUint16LE();
				stream->readUint16LE();
				stream->skip(stream->readUint32LE());
				stream->readUint16LE();
				stream->readUint16LE();
				object->animSlotBlobs.push_back(Common::Array<byte>());
				object->animSlotIds.push_back(0);
				object->animSlotSetupValues.push_back(0);
				object->animSlotMirrored.push_back(false);
			}
			stream->readByte();
			object->hasShading = stream->readByte() != 0;
			object->hasScaling = stream->readByte() != 0;
			object->displayFlag = stream->readByte() != 0;
		} else {
			// After the first refused or short slot, no more slot records are read. The remaining
			// slots get empty records, and the flag bytes are not read, so hasShading and
			// hasScaling stay as the new object has them.
			bool damaged = false;
			for (uint slot = 0; slot < 21; slot++) {
				SlotRecord record;
				if (!damaged) {
					const SlotRead result = readSlotRecord(stream, record);
					if (result == SlotRead::kTooLarge)
						warning("bootstrapQrvActorsObjectsAndScene(): object %u slot %u blob of %u bytes refused", i,
						        slot + 1, record.size);
					damaged = result != SlotRead::kOk;
					if (damaged)
						record = SlotRecord();
				}
				object->animSlotBlobs.push_back(std::move(record.blob));
				object->animSlotIds.push_back(record.id);
				object->animSlotSetupValues.push_back(record.setup);
				object->animSlotMirrored.push_back(record.mirror);
				// Mirrored blobs are flipped once, here at load.
				if (record.size && record.mirror)
					BackgroundAnimationBlob::mirrorAnimBlob(object->animSlotBlobs.back());
			}
			if (!damaged) {
				stream->readByte();
				object->hasShading = stream->readByte() != 0;
				object->hasScaling = stream->readByte() != 0;
			}
		}

		// The directory entry is sought again because the slot records leave the stream at a
		// variable place.
		stream->seek(entry + 4);
		const uint32 data = stream->readUint32LE();
		if (data) {
			stream->seek(data);
			readObjectDataBlock(stream, *object, _dataGeneration);
		}
		objects.set(i - 1, object);
	}
}

// Reloads an object's slots, flags and data block. A missing object or record sets script error
// 0x19, and a bad slot record sets error 1. On Amiga only the record offset is checked.
bool Qorv2Engine::loadObjectData(GameObject *object) {
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	if (!object) {
		executor.setScriptError(0x19);
		return false;
	}
	if (isAmiga()) {
		if (object->recordOffset)
			return true;
		executor.setScriptError(0x19);
		return false;
	}
	Common::SeekableReadStream *stream = _resourceStream;
	// The +10 passes the five header words the bootstrap reads: x, y, owner, orientation and
	// yOffset.
	if (!object->recordOffset || !stream || (int64)object->recordOffset + 10 > stream->size() ||
	    !stream->seek(object->recordOffset + 10)) {
		executor.setScriptError(0x19);
		return false;
	}

	// Every slot record is read before any slot changes, so a bad one leaves
	// the object's slots as they were.
	if (_dataGeneration == 2)
		stream->readUint16LE();
	const uint count = animSlotCount();
	Common::Array<SlotRecord> records;
	records.resize(count);
	for (uint i = 0; i < count; i++) {
		const SlotRead result = readSlotRecord(stream, records[i]);
		if (result == SlotRead::kOk)
			continue;
		if (result == SlotRead::kTooLarge)
			warning("loadObjectData(): object %u slot %u blob of %u bytes refused", object->index, i + 1,
			        records[i].size);
		executor.setScriptError(1);
		return false;
	}
	// Commit phase: each record moves into slot i, and mirrored blobs are flipped after the move.
	for (uint i = 0; i < count; i++) {
		SlotRecord &record = records[i];
		putSlot(object->animSlotBlobs, i, std::move(record.blob));
		putSlot(object->animSlotIds, i, record.id);
		putSlot(object->animSlotSetupValues, i, record.setup);
		putSlot(object->animSlotMirrored, i, record.mirror);
		if (record.size && record.mirror)
			BackgroundAnimationBlob::mirrorAnimBlob(object->animSlotBlobs[i]);
	}
	stream->readByte();
	object->hasShading = stream->readByte() != 0;
	object->hasScaling = stream->readByte() != 0;
	// Generation 1 records have no display byte, so the flag is cleared.
	object->displayFlag = _dataGeneration == 2 ? stream->readByte() != 0 : false;

	// Pickup frames come from the last header word of slot 18's blob.
	object->pickupFrameStart = 1;
	object->pickupFrameEnd = 2;
	// Example: a word of 5 gives a start of 6 / 2 + 1 = 4 and an end of 7. Without a slot 18 blob
	// of at least 12 bytes, the defaults of 1 and 2 stay.
	if (object->animSlotBlobs.size() > 17 && object->animSlotBlobs[17].size() >= 12) {
		const uint16 w = READ_LE_UINT16(object->animSlotBlobs[17].data() + 10);
		object->pickupFrameStart = (uint16)((uint16)(w + 1) / 2 + 1);
		object->pickupFrameEnd = (uint16)(w + 2);
	}

	// Runtime state from any earlier load is reset.
	for (uint16 &id : object->specialAnimIds)
		id = GameObject::kNoSpecialAnim;
	object->defaultBlob.clear();
	object->walkYOffset = object->yOffset;
	object->snapToTarget = false;
	object->bounds = ObjectBounds();

	stream->seek(_directoryOffset + 0x1800 + 12 * (object->index - 1) + 4);
	const uint32 data = stream->readUint32LE();
	// Without a data block, the object keeps its previous script and resource offsets.
	if (data == 0)
		return true;
	stream->seek(data);
	readObjectDataBlock(stream, *object, _dataGeneration);
	return true;
}

} // namespace Qorv2
