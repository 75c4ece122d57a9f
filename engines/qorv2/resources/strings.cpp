// String blocks of scenes and objects: scrambled entries in the DOS releases,
// plain big-endian entries on the Amiga, replaced by a translation package's
// strings when one is loaded.

#include "qorv2.h"

namespace Qorv2 {

namespace {

// The fixed multiplier of the string key.
const uint kStringKeyMultiplier = 0x4D;

/** Reads an entry length in the byte order of the release. */
uint16 readLength(Common::MemoryReadStream *block, bool amiga) {
	return amiga ? block->readUint16BE() : block->readUint16LE();
}

} // namespace

byte stringKey(uint p) {
	const uint m = p & 0xFF;
	return (byte)((p ^ (m * m * kStringKeyMultiplier)) & 0xFF);
}

Common::Array<Common::String> Qorv2Engine::decodeStrings(Common::MemoryReadStream *block, int offset, int count,
                                                         int sceneId, int objectId) {
	Common::Array<Common::String> result(count > 0 ? (uint)count : 0);
	if (!block || count <= 0)
		return result;
	const bool amiga = isAmiga();
	block->seek(offset);
	for (Common::String &text : result) {
		const uint16 length = readLength(block, amiga);
		for (uint p = 1; p <= length && !block->eos(); p++) {
			byte c = block->readByte();
			if (block->eos())
				break;
			if (!amiga)
				c ^= stringKey(p);
			text += (char)c;
		}
	}
	if (_sceneTranslations.empty() && _objectTranslations.empty())
		return result;

	const int first = computeStringIndex(block, offset);
	if (isDemo())
		objectId = remapDemoTranslationObjectId((uint16)objectId);
	const TranslationEntry *entry = nullptr;
	bool sceneEntry = false;
	if (objectId && _objectTranslations.contains((uint32)objectId)) {
		entry = &_objectTranslations.getVal((uint32)objectId);
	} else if (sceneId && _sceneTranslations.contains((uint32)sceneId)) {
		entry = &_sceneTranslations.getVal((uint32)sceneId);
		sceneEntry = true;
	}
	if (!entry)
		return result;
	for (int k = 0; k < count; k++) {
		int j = first + k;
		if (sceneEntry && isDemo())
			j = remapDemoTranslationSceneStringIndex(sceneId, j);
		if (j < 0 || (uint)j >= entry->strings.size() || entry->strings[j].empty())
			continue;
		result[k] = entry->strings[j];
	}
	return result;
}

int Qorv2Engine::computeStringIndex(Common::MemoryReadStream *block, int offset) {
	if (!block)
		return 0;
	const bool amiga = isAmiga();
	block->seek(0);
	int ordinal = 0;
	// An entry of length 0 ends the numbered entries: the count stops there.
	while (block->pos() < offset && block->pos() < block->size()) {
		const uint16 length = readLength(block, amiga);
		if (block->eos() || length == 0)
			break;
		ordinal++;
		block->skip(length);
	}
	return ordinal;
}

} // namespace Qorv2
