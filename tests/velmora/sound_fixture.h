#ifndef TESTS_VELMORA_SOUND_FIXTURE_H
#define TESTS_VELMORA_SOUND_FIXTURE_H

// Builders of the offset-table sound archives (music cues, banks, speech).

#include "velmora_fixtures.h"

#include <map>

namespace VelmoraFixtures {

/**
 * An archive that starts with `entries` uint32 offsets; entry i spans from
 * its offset to the next entry's. Bodies are laid out in id order, so an id
 * without a body is empty.
 */
class OffsetTableBuilder {
public:
	explicit OffsetTableBuilder(uint32 entries) : _entries(entries) {}
	OffsetTableBuilder &body(uint32 id, const Bytes &bytes) {
		_bodies[id] = bytes;
		return *this;
	}
	OffsetTableBuilder &rawOffset(uint32 id, uint32 offset) {
		_raw[id] = offset;
		return *this;
	}
	Bytes build() const {
		Bytes out(4 * _entries, 0);
		for (uint32 i = 0; i < _entries; i++) {
			put(out, i, (uint32)out.size());
			auto it = _bodies.find(i);
			if (it != _bodies.end())
				VelmoraFixtures::putBytes(out, it->second);
		}
		for (const auto &entry : _raw)
			put(out, entry.first, entry.second);
		return out;
	}

private:
	static void put(Bytes &out, uint32 id, uint32 value) { VelmoraFixtures::setUint32LE(out, 4 * id, value); }

	uint32 _entries;
	std::map<uint32, Bytes> _bodies;
	std::map<uint32, uint32> _raw;
};

} // namespace VelmoraFixtures

#endif
