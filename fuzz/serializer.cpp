// Loads a versioned record through Common::Serializer from arbitrary bytes,
// saves it again and loads the copy: the two loads must agree, and a record
// that loaded completely must save to the bytes it was loaded from (except
// for the normalised bool and the zeroed reserved gap).

#include "common/bytecursor.h"
#include "common/memstream.h"
#include "common/serializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const Common::Serializer::Version kVersionCurrent = 4;

struct Record {
	byte kind = 0;
	bool active = false;
	int8 delta = 0;
	uint16 count = 0;
	int16 x = 0;
	int32 score = 0;     // version >= 2
	uint32 tag = 0;
	int16 y = 0;         // version <= 2
	int32 offset = 0;
	uint16 legacy = 0;   // versions 1..3
	byte name[5] = {};   // version >= 3

	void sync(Common::Serializer &s) {
		s.syncAsByte(kind);
		s.syncAsByte(active);
		s.syncAsSByte(delta);
		s.syncAsUint16LE(count);
		s.syncAsSint16LE(x);
		s.syncAsSint32LE(score, 2);
		s.syncAsUint32BE(tag);
		s.syncAsSint16BE(y, 0, 2);
		s.syncAsSint32BE(offset);
		s.skip(3);
		s.syncAsUint16BE(legacy, 1, 3);
		s.syncBytes(name, sizeof(name), 3);
	}

	bool operator==(const Record &o) const {
		return kind == o.kind && active == o.active && delta == o.delta && count == o.count && x == o.x &&
		       score == o.score && tag == o.tag && y == o.y && offset == o.offset && legacy == o.legacy &&
		       memcmp(name, o.name, sizeof(name)) == 0;
	}
};

void check(bool condition) {
	if (!condition)
		abort();
}

/** Loads a record; false when the version is refused or the data ran short. */
bool load(const byte *data, size_t size, Record &record, Common::Serializer::Version &version, uint32 &consumed) {
	Common::MemoryReadStream in(data, (uint32)size);
	Common::Serializer s(&in, nullptr);
	if (!s.syncVersion(kVersionCurrent))
		return false;
	version = s.getVersion();
	record.sync(s);
	consumed = s.bytesSynced();
	check(consumed == (uint32)in.pos());
	return !in.eos() && !in.err();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096)
		return 0;

	// The same header read with the bounded cursor must agree with the stream.
	Common::ByteCursor cursor(data, size);
	uint32 headerVersion = 0;
	const bool hasHeader = cursor.readUint32LE(headerVersion);

	Record first;
	Common::Serializer::Version version = 0;
	uint32 consumed = 0;
	if (!load(data, size, first, version, consumed)) {
		// Refused or short: the loader never reads past the input.
		check(consumed <= size);
		return 0;
	}
	check(hasHeader && headerVersion == version);

	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	{
		Common::Serializer s(nullptr, &out);
		check(s.syncVersion(version));
		first.sync(s);
		check(s.bytesSynced() == (uint32)out.size());
	}
	check((uint32)out.size() == consumed);

	// Byte-for-byte except where saving normalises: the bool (offset 5) and
	// the reserved gap written as zeros.
	const size_t boolOffset = 5;
	const size_t gapOffset = 4 + 1 + 1 + 1 + 2 + 2 + (version >= 2 ? 4 : 0) + 4 + (version <= 2 ? 2 : 0) + 4;
	for (size_t i = 0; i < consumed; ++i) {
		if (i == boolOffset) {
			check(out.getData()[i] == (data[i] != 0 ? 1 : 0));
		} else if (i >= gapOffset && i < gapOffset + 3) {
			check(out.getData()[i] == 0);
		} else {
			check(out.getData()[i] == data[i]);
		}
	}

	Record second;
	Common::Serializer::Version secondVersion = 0;
	uint32 secondConsumed = 0;
	check(load(out.getData(), (size_t)out.size(), second, secondVersion, secondConsumed));
	check(secondVersion == version && secondConsumed == consumed);
	check(first == second);
	return 0;
}
