// Scene graphics of both DOS generations, the Amiga dispatch with its blank
// fallback, background-animation lists, mask resources and scene animations.

#include "common/endian.h"
#include "common/textconsole.h"

#include "qorv2.h"

#include <utility>

namespace Qorv2 {

namespace {

/** Reads 16 route nodes of `recordSize` bytes (links at 4, count at `countOffset`), scaled by `scale`. */
void readRouteNodes(Common::SeekableReadStream *stream, Pathfinding &pathfinding, uint recordSize, uint countOffset,
                    int scale) {
	// Clears the node list and reads one record per node up to Pathfinding::kNodeCount. The x and
	// y words sit at offsets 0 and 2, and the link bytes start at offset 4.
	pathfinding._nodes.clear();
	for (uint i = 0; i < Pathfinding::kNodeCount; i++) {
		// The buffer is zeroed and is as large as the biggest record (22 bytes in V2), so a short
		// read leaves zeros instead of stale bytes. `recordSize` must never exceed 22.
		byte record[22] = {};
		stream->read(record, recordSize);
		PathfindingPoint node;
		node.index = (byte)i;
		// V2 stores node coordinates at half resolution and passes scale 2, so a stored x of 150
		// becomes 300 on the 640-wide picture. V1 passes 1 and keeps the value.
		node.x = (int16)(READ_LE_UINT16(record) * scale);
		node.y = (int16)(READ_LE_UINT16(record + 2) * scale);
		// The link count comes from offset 8 in V1 and offset 20 in V2. Only the four bytes at
		// offsets 4..7 hold links, so a count of 9 is cut to 4.
		uint links = READ_LE_UINT16(record + countOffset);
		if (links > 4)
			links = 4;
		for (uint k = 0; k < links; k++)
			node.links.push_back(record[4 + k]);
		pathfinding._nodes.push_back(node);
	}
}

// Always reads exactly `count` little-endian words, whatever hotspot count the scene declares.
// This keeps the stream aligned for the fields that follow.
void readHotspotColors(Common::SeekableReadStream *stream, Common::Array<uint16> &colors, uint count) {
	colors.clear();
	colors.resize(count, 0);
	for (uint16 &color : colors)
		color = stream->readUint16LE();
}

/** Sizes the frame list by the blob's step count and decodes the frames it holds. */
void buildAnimationFrames(const Common::Array<byte> &blob, BackgroundAnimation &anim) {
	// The playback word and the frames are reset first, so a blob shorter than 14 bytes, including
	// an empty one, leaves an animation with no frames.
	anim.playbackWord = 0;
	anim.frames.clear();
	if (blob.size() < 14)
		return;
	const uint steps = BackgroundAnimationBlob::getAnimFrameCount(blob);
	// The list is sized by the blob's step count, while decodeBlobFrames is given the frame count
	// reported by AnimBlobView, so the two counts are taken from the blob separately.
	anim.frames.resize(steps);
	decodeBlobFrames(blob, AnimBlobView(blob).frameCount(), anim.frames);
}

/**
 * Reads a background-animation list's count, cut to the records that start
 * inside the file (each takes `recordSize` bytes besides its blob), so a
 * damaged count does not make tens of thousands of empty entries.
 */
uint16 readAnimationCount(Common::SeekableReadStream *stream, uint recordSize, const char *who) {
	const uint16 count = stream->readUint16LE();
	const int64 left = stream->size() - stream->pos();
	// This rounds up so that a final record starting inside the file still counts. With 30 bytes
	// left and 12-byte records, (30 + 11) / 12 gives 3, so a declared 500 is cut to 3 with a
	// warning. With nothing left, it gives 0.
	const int64 held = left > 0 ? (left + recordSize - 1) / recordSize : 0;
	if (count <= held)
		return count;
	warning("%s: %u background animations declared, the file holds at most %u", who, count, (uint)held);
	return (uint16)held;
}

// Keeps the drawable animation (signed coordinates) and its blob at the same position.
void placeAnimation(BackgroundAnimation &anim, BackgroundAnimationBlob &blob, uint16 x, uint16 y) {
	anim.x = (int16)x;
	anim.y = (int16)y;
	blob.x = x;
	blob.y = y;
}

} // namespace

// Both arrays are rebuilt to the same length with default entries, so index i pairs an animation
// with its blob. Entries the reader never reaches stay empty.
void Qorv2Engine::resetBackgroundAnimations(uint count) {
	_backgroundAnimations.clear();
	_backgroundAnimationBlobs.clear();
	_backgroundAnimations.resize(count);
	_backgroundAnimationBlobs.resize(count);
}

// On the Amiga, script scene N loads background N-1. Script scene 1, or a failed load, gets a
// blank scene: all 320x200 maps zeroed, no hotspots, perspective values of 100, darkness mode 1 at
// 0 percent, no route nodes and the UI palette. It still returns true so the scene goes on. DOS
// data picks the loader by `_dataGeneration`.
bool Qorv2Engine::loadSceneGraphics(uint scene) {
	if (isAmiga()) {
		if (scene >= 2 && loadAmigaSceneBackground(scene - 1))
			return true;
		const Common::Rect all(0, 0, 320, 200);
		_sceneBackground.fillRect(all, 0);
		_depthMap.fillRect(all, 0);
		_pathfinding._walkMap.fillRect(all, 0);
		_shadingMap.fillRect(all, 0);
		_areaMask.fillRect(all, 0);
		_sceneHotspotCount = 0;
		_perspectiveHorizonY = _perspectiveScaleFactor = _perspectiveBaseScale = 100;
		_darknessMode = 1;
		_darknessPercent = 0;
		_pathfinding._nodeCount = 0;
		applyAmigaUiPalette();
		warning("Amiga: no MM_%04u in DataA (script scene %u)", scene - 1, scene);
		return true;
	}
	return _dataGeneration == 2 ? loadSceneGraphicsV2(scene) : loadSceneGraphicsV1(scene);
}

// Entry n of the directory starts at byte 16 + 12 * (n-1). Its first dword points to the graphics
// and its second dword to a 32-entry resource table. The stream is read strictly in order:
// background rows, palette, 256-byte dark table, 3 skipped bytes, four RLE maps, route nodes,
// hotspots, background animations, then the closing words. Reordering any read misaligns
// everything after it.
bool Qorv2Engine::loadSceneGraphicsV1(uint scene) {
	Common::SeekableReadStream *stream = _resourceStream;
	if (!stream)
		return false;
	// For example, scene 3 reads its graphics offset at 16 + 24 = 40.
	stream->seek(16 + 12 * (scene - 1));
	const uint32 graphics = stream->readUint32LE();
	stream->seek(graphics);

	readRleRows(stream, _sceneBackground, kSceneRleRowBuffer, "loadSceneGraphicsV1()");
	_sceneBackground.markAllDirty();
	readPalette(stream, _scenePalette);
	// The scene palette keeps the values as read, and only the working copy is expanded from 6-bit
	// to 8-bit.
	_workingPalette = _scenePalette;
	expandPalette6To8(_workingPalette);
	_darkColourTable.resize(256, 0);
	stream->read(_darkColourTable.data(), 256);
	stream->skip(3);

	_depthMap.blitFrom(readRLEImage(stream->pos(), stream));
	// The base copy holds the depth map as read, taken before the per-animation depth updates
	// below run.
	_baseDepthMap = _depthMap;
	_pathfinding._walkMap.blitFrom(readRLEImage(stream->pos(), stream));
	_shadingMap.blitFrom(readRLEImage(stream->pos(), stream));
	// The area mask is assigned rather than blitted, so it takes on the decoded image's own size.
	_areaMask = readRLEImage(stream->pos(), stream);

	// V1 node records are 10 bytes with the link count at offset 8 and are not scaled.
	readRouteNodes(stream, _pathfinding, 10, 8, 1);
	const uint16 hotspots = stream->readUint16LE();
	// The count is clamped to 16, the number of colours read next.
	_sceneHotspotCount = hotspots > 16 ? 16 : hotspots;
	readHotspotColors(stream, _sceneHotspotColours, 16);

	readBackgroundAnimations(stream);
	for (uint i = 0; i < _backgroundAnimationBlobs.size(); i++)
		updateBackgroundAnimationDepthMap(i);

	const uint16 nodes = stream->readUint16LE();
	_pathfinding._nodeCount = nodes; // the route search uses no more than the 16 nodes it has
	// These two words are read and discarded.
	stream->readUint16LE();
	stream->readUint16LE();
	_perspectiveHorizonY = stream->readUint16LE();
	_perspectiveScaleFactor = stream->readUint16LE();
	_perspectiveBaseScale = stream->readUint16LE();
	_darknessMode = stream->readUint16LE();
	_darknessPercent = stream->readUint16LE();

	// The entry's second dword leads to 32 little-endian resource offsets.
	stream->seek(20 + 12 * (scene - 1));
	stream->seek(stream->readUint32LE());
	_sceneResourceOffsets.clear();
	_sceneResourceOffsets.resize(32, 0);
	for (uint32 &offset : _sceneResourceOffsets)
		offset = stream->readUint32LE();

	// Darkening runs last, after `_darknessMode` and `_darknessPercent` have been read.
	applyPaletteDarkening();
	return true;
}

// Reads the same sequence as V1 at double resolution, with the directory at `_directoryOffset`. A
// zero or out-of-file graphics offset, a failed picture or a short shading table returns false.
// Whatever was read before the failure stays in place.
bool Qorv2Engine::loadSceneGraphicsV2(uint scene) {
	Common::SeekableReadStream *stream = _resourceStream;
	if (!stream)
		return false;
	const uint32 entry = _directoryOffset + 12 * (scene - 1);
	stream->seek(entry);
	const uint32 graphics = stream->readUint32LE();
	if (graphics == 0 || (int64)graphics >= stream->size())
		return false;
	stream->seek(graphics);
	if (!readMegaPicImage(stream, 640, 400, _sceneBackground))
		return false;
	readPalette(stream, _scenePalette);
	_workingPalette = _scenePalette;
	expandPalette6To8(_workingPalette);
	_darkColourTable.resize(256, 0);
	stream->read(_darkColourTable.data(), 256);
	stream->skip(3);
	_shadingTable.clear();
	_shadingTable.resize(8192, 0);
	// The 8192-byte shading table must arrive whole, or the load fails.
	if (stream->read(_shadingTable.data(), 8192) != 8192)
		return false;

	Graphics::ManagedSurface temp;
	if (!readMegaPicImage(stream, 640, 400, temp))
		return false;
	_depthMap = std::move(temp);
	// These three masks are stored at 320x200 and doubled to match the 640x400 background and
	// depth map.
	Graphics::ManagedSurface *halfMasks[] = {&_pathfinding._walkMap, &_shadingMap, &_areaMask};
	for (Graphics::ManagedSurface *mask : halfMasks) {
		if (!readMegaPicImage(stream, 320, 200, temp))
			return false;
		doubleSurface(temp, *mask);
	}

	// V2 node records are 22 bytes with the link count at offset 20, and their coordinates are
	// doubled.
	readRouteNodes(stream, _pathfinding, 22, 20, 2);
	// 352 bytes after the node records are skipped unread.
	stream->skip(352);
	const uint16 hotspots = stream->readUint16LE();
	_sceneHotspotCount = hotspots > 32 ? 32 : hotspots;
	readHotspotColors(stream, _sceneHotspotColours, 32);
	if (!readBackgroundAnimationsV2(stream))
		return false;

	const uint16 nodes = stream->readUint16LE();
	// A count of 0, or one above kNodeCount, means all nodes. For example, 0 gives kNodeCount and
	// 5 gives 5.
	_pathfinding._nodeCount = (nodes == 0 || nodes > Pathfinding::kNodeCount) ? Pathfinding::kNodeCount : nodes;
	stream->readUint16LE();
	stream->readUint16LE();
	// The horizon is doubled for the 400-row picture, so a stored 90 becomes 180.
	_perspectiveHorizonY = (uint16)(stream->readUint16LE() * 2);
	_perspectiveScaleFactor = stream->readUint16LE();
	_perspectiveBaseScale = stream->readUint16LE();
	_darknessMode = stream->readUint16LE();
	_darknessPercent = stream->readUint16LE();

	stream->seek(entry + 4);
	const uint32 record = stream->readUint32LE();
	// The offsets and the delta animation are cleared first, so a missing or short table leaves no
	// resource offsets.
	_sceneResourceOffsets.clear();
	clearDeltaAnim();
	if (record && (int64)record < stream->size()) {
		const int64 pos = stream->pos();
		stream->seek(record);
		Common::Array<uint32> table(128, 0);
		byte raw[512];
		// The 128 offsets are read as one 512-byte block and kept only if all of it arrives. The
		// stream is then returned to just past the entry's second dword.
		if (stream->read(raw, sizeof(raw)) == sizeof(raw)) {
			for (uint i = 0; i < 128; i++)
				table[i] = READ_LE_UINT32(raw + 4 * i);
			_sceneResourceOffsets = table;
		}
		stream->seek(pos);
	}
	applyPaletteDarkening();
	return true;
}

// V1 records take 12 bytes besides the blob: x, y, length, then a word and two bytes that are
// skipped. A refused length ends the list early, and the remaining entries keep the empty defaults
// set by resetBackgroundAnimations.
void Qorv2Engine::readBackgroundAnimations(Common::SeekableReadStream *stream) {
	const uint16 count = readAnimationCount(stream, 12, "readBackgroundAnimations()");
	resetBackgroundAnimations(count);
	for (uint i = 0; i < count; i++) {
		BackgroundAnimation &anim = _backgroundAnimations[i];
		BackgroundAnimationBlob &blob = _backgroundAnimationBlobs[i];
		const uint16 x = stream->readUint16LE();
		const uint16 y = stream->readUint16LE();
		placeAnimation(anim, blob, x, y);
		const uint32 length = stream->readUint32LE();
		if (length > kMaxBlobSize || stream->size() - stream->pos() < (int64)length) {
			// The rest of the list cannot be found past a damaged record.
			warning("readBackgroundAnimations(): animation %u blob of %u bytes refused", i, length);
			return;
		}
		blob.blob.resize(length, 0);
		if (length)
			stream->read(blob.blob.data(), length);
		stream->readUint16LE();
		stream->readByte();
		stream->readByte();
		// An empty or short blob yields an animation with no frames.
		buildAnimationFrames(blob.blob, anim);
	}
}

// V2 records take 15 bytes besides the blob. Unlike V1, an oversized length only drops that
// record's blob and reading continues. A length that fits the limit but runs past the file end
// fails the whole scene load.
bool Qorv2Engine::readBackgroundAnimationsV2(Common::SeekableReadStream *stream) {
	const uint16 count = readAnimationCount(stream, 15, "loadSceneGraphicsV2()");
	resetBackgroundAnimations(count);
	for (uint i = 0; i < count; i++) {
		BackgroundAnimation &anim = _backgroundAnimations[i];
		BackgroundAnimationBlob &blob = _backgroundAnimationBlobs[i];
		const uint16 storedX = stream->readUint16LE();
		const uint16 storedY = stream->readUint16LE();
		const uint32 length = stream->readUint32LE();
		// A length of 16 MiB or more is no blob: the record goes on without one.
		if (length >= 1 && length < kMaxBlobSize) {
			if (stream->size() - stream->pos() < (int64)length)
				return false;
			blob.blob.resize(length, 0);
			stream->read(blob.blob.data(), length);
		} else if (length) {
			warning("loadSceneGraphicsV2(): animation %u blob of %u bytes refused", i, length);
		}
		stream->readUint16LE();
		stream->readByte();
		const bool halfX = stream->readByte() != 0;
		const bool halfY = stream->readByte() != 0;
		stream->readByte();
		stream->readByte();
		// The top bit of the stored value is dropped, the rest doubled, and the half flag adds
		// one. For example, storedX 0x8064 gives 100 * 2 = 200, or 201 with halfX set.
		const uint16 x = (uint16)((storedX & 0x7FFF) * 2 + (halfX ? 1 : 0));
		const uint16 y = (uint16)((storedY & 0x7FFF) * 2 + (halfY ? 1 : 0));
		placeAnimation(anim, blob, x, y);
		buildAnimationFrames(blob.blob, anim);
	}
	return true;
}

// Returns false when the resource has no offset or the size is not positive. The 4 bytes at the
// resource offset are skipped before the picture. With `doubled`, a width x height picture is read
// and doubled into `mask`. The stream position is restored on every path past the lookup.
bool Qorv2Engine::loadMaskFromResource(byte type, uint16 objectIndex, Graphics::ManagedSurface &mask, int width,
                                       int height, bool doubled) {
	const uint32 offset = findResourceOffset(type, objectIndex);
	if (!offset)
		return false;
	Common::SeekableReadStream *stream = _resourceStream;
	const int64 pos = stream->pos();
	stream->seek(offset + 4);
	bool ok = width > 0 && height > 0;
	if (ok && doubled) {
		Graphics::ManagedSurface temp;
		ok = readMegaPicImage(stream, width, height, temp);
		if (ok)
			doubleSurface(temp, mask);
	} else if (ok) {
		ok = readMegaPicImage(stream, width, height, mask);
	}
	stream->seek(pos);
	return ok;
}

// Script error 0x19 means no such object, 0x13 means a slot outside 1..animSlotCount(), and 1
// means the resource is missing or its size is bad. The last slot also becomes the object's
// default animation. Only slots below it record their id and mirror flag in the per-slot arrays.
bool Qorv2Engine::loadAnimationFromSceneData(uint16 objectIndex, uint16 slot, byte resourceIndex, bool mirror,
                                             uint16 sourceObject) {
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	GameObject *target = GameObjects::getObjectByIndex(objectIndex);
	if (!target) {
		executor.setScriptError(0x19);
		return false;
	}
	const uint count = animSlotCount();
	if (slot == 0 || slot > count) {
		executor.setScriptError(0x13);
		return false;
	}
	const uint32 offset = findResourceOffset(resourceIndex, sourceObject);
	if (!offset) {
		executor.setScriptError(1);
		return false;
	}
	// The payload is a 12-byte tag and the blob; the blob ends where the payload does.
	_resourceStream->seek(offset);
	// The leading dword counts the 12-byte tag plus the blob. A length of 112 gives a 100-byte
	// blob read from offset + 16. The check also requires offset + 4 + length to fit in the
	// stream.
	const uint32 length = _resourceStream->readUint32LE();
	if (length > kMaxBlobSize)
		warning("loadAnimationFromSceneData(): resource %u of %u bytes refused", resourceIndex, length);
	if (length > kMaxBlobSize || length <= 12 || _resourceStream->size() - (int64)offset - 4 < (int64)length) {
		executor.setScriptError(1);
		return false;
	}
	_resourceStream->seek(offset + 16);
	Common::Array<byte> blob(length - 12, 0);
	_resourceStream->read(blob.data(), blob.size());

	// The per-slot arrays grow to the slot count but never shrink.
	if (target->animSlotBlobs.size() < count)
		target->animSlotBlobs.resize(count);
	if (target->animSlotIds.size() < count)
		target->animSlotIds.resize(count, 0);
	if (target->animSlotMirrored.size() < count)
		target->animSlotMirrored.resize(count, false);
	// The id is the high word of the resource offset, so offset 0x00123456 gives id 0x0012.
	const uint16 id = (uint16)(offset >> 16);
	if (slot == count) {
		target->defaultBlobId = id;
		target->defaultBlobMirrored = mirror;
		target->defaultBlob = blob;
	} else {
		target->animSlotIds[slot - 1] = id;
		target->animSlotMirrored[slot - 1] = mirror;
	}
	target->animSlotBlobs[slot - 1] = blob;
	// Only the slot copy is mirrored. The default blob keeps the unmirrored bytes and records the
	// flag in `defaultBlobMirrored`.
	if (mirror)
		BackgroundAnimationBlob::mirrorAnimBlob(target->animSlotBlobs[slot - 1]);
	return true;
}

} // namespace Qorv2
