/*
 * Tests Common::Serializer against in-memory streams, using a Record whose single sync() both
 * saves and loads depending on which stream the Serializer was given. save() writes the version
 * word first and then the fields, and loading reads that version back before sync() runs, so the
 * version-gated fields are skipped on both sides. The tests check the round trip at each version,
 * the exact bytes on disk, loading of bools, short reads, skip past the end, refusal of newer data
 * and the rule that exactly one stream is given.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "common/serializer.h"
#include "common/textconsole.h"
#include "support/case_names.h"

#include <cstring>
#include <vector>

using Common::Serializer;

namespace {

// A saved object as plug-ins write them: one function for both directions,
// fields added in later versions gated by version.
const Serializer::Version kVersionFirst = 1;
// A field synced with a minimum version is present only from that version on, and one with a
// maximum version only up to it; in sync() score starts at 2, legacy stops at 2 and name starts at
// 3.
const Serializer::Version kVersionScore = 2; // added the score
const Serializer::Version kVersionCurrent = 3; // dropped the legacy flag, added the name tag

// Each member uses a different sync call, so every width, signedness and byte order appears once
// in the stream.
struct Record {
	byte room = 0;
	int8 delta = 0;
	bool visited = false;
	uint16 flags = 0;
	int16 x = 0;
	int32 score = 0;      // from kVersionScore
	uint32 tagBE = 0;
	int16 heightBE = 0;
	int32 offsetBE = 0;
	byte legacy = 0;      // up to kVersionScore
	byte name[4] = {};    // from kVersionCurrent

	// The order of these calls is the byte order on disk, and both directions walk it. skip(2)
	// writes two zero bytes when saving and passes over two bytes when loading.
	void sync(Serializer &s) {
		s.syncAsByte(room);
		s.syncAsSByte(delta);
		s.syncAsByte(visited);
		s.syncAsUint16LE(flags);
		s.syncAsSint16LE(x);
		s.syncAsSint32LE(score, kVersionScore);
		s.syncAsUint32BE(tagBE);
		s.syncAsSint16BE(heightBE);
		s.syncAsSint32BE(offsetBE);
		s.skip(2); // reserved
		s.syncAsByte(legacy, 0, kVersionScore);
		s.syncBytes(name, sizeof(name), kVersionCurrent);
	}

	// name is a raw array, so it is compared with memcmp.
	bool operator==(const Record &o) const {
		return room == o.room && delta == o.delta && visited == o.visited && flags == o.flags && x == o.x &&
		       score == o.score && tagBE == o.tagBE && heightBE == o.heightBE && offsetBE == o.offsetBE &&
		       legacy == o.legacy && memcmp(name, o.name, sizeof(name)) == 0;
	}
};

// The values are negative where the type is signed, so that sign handling shows up in the bytes:
// for example, delta −3 is stored as 0xFD.
Record sample() {
	Record r;
	r.room = 200;
	r.delta = -3;
	r.visited = true;
	r.flags = 0xBEEF;
	r.x = -320;
	r.score = -70000;
	r.tagBE = 0x53415645;
	r.heightBE = -2;
	r.offsetBE = 0x01020304;
	r.legacy = 9;
	memcpy(r.name, "OLM1", 4);
	return r;
}

// syncVersion writes the version as 4 little-endian bytes before the fields. bytesSynced counts
// those 4 bytes too, so it must equal the stream size.
std::vector<byte> save(Record &r, Serializer::Version version) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	Serializer s(nullptr, &out);
	EXPECT_TRUE(s.syncVersion(version));
	r.sync(s);
	EXPECT_EQ(s.bytesSynced(), (uint32)out.size());
	return std::vector<byte>(out.getData(), out.getData() + out.size());
}

class SerializerVersions : public testing::TestWithParam<Serializer::Version> {};

TEST_P(SerializerVersions, RoundTripKeepsEveryFieldOfThatVersion) {
	const Serializer::Version version = GetParam();
	Record original = sample();
	std::vector<byte> bytes = save(original, version);

	// 4 version bytes, 3 single bytes, 2+2, optional 4 for score, 4+2+4 big-endian, 2 reserved,
	// optional 1 for legacy and optional 4 for name. This gives 24 bytes for version 1 and 31 for
	// version 3.
	const size_t expectedSize = 4 + 1 + 1 + 1 + 2 + 2 + (version >= kVersionScore ? 4 : 0) + 4 + 2 + 4 + 2 +
	                            (version <= kVersionScore ? 1 : 0) + (version >= kVersionCurrent ? 4 : 0);
	EXPECT_EQ(bytes.size(), expectedSize);

	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	Serializer s(&in, nullptr);
	// When loading, syncVersion reads the stored version and accepts it if it is not newer than
	// the one passed. getVersion then reports the stored version, not kVersionCurrent.
	ASSERT_TRUE(s.syncVersion(kVersionCurrent));
	EXPECT_EQ(s.getVersion(), version);
	Record loaded;
	loaded.sync(s);
	// Reading exactly up to the end does not set eos. Only a read that goes past the end sets it,
	// as the short-read test shows.
	EXPECT_FALSE(in.eos());
	EXPECT_EQ(in.pos(), in.size());
	EXPECT_EQ(s.bytesSynced(), bytes.size());

	// Fields missing from the saved version are never read, so loaded keeps its default zeros for
	// them.
	Record expected = original;
	if (version < kVersionScore)
		expected.score = 0;
	if (version > kVersionScore)
		expected.legacy = 0;
	if (version < kVersionCurrent)
		memset(expected.name, 0, sizeof(expected.name));
	EXPECT_TRUE(loaded == expected);
}

INSTANTIATE_TEST_SUITE_P(Serializer, SerializerVersions, testing::Values(kVersionFirst, kVersionScore, kVersionCurrent),
                         TestSupport::NumberName{"version"});

// −320 is 0xFEC0 and −70000 is 0xFFFEEE90, and both are written low byte first. −2 as a big-endian
// value gives FF FE.
TEST(Serializer, BytesOnDiskHaveTheNamedOrder) {
	Record r = sample();
	std::vector<byte> bytes = save(r, kVersionCurrent);
	const std::vector<byte> expected = {
	    3, 0, 0, 0,             // version LE
	    200, 0xFD, 1,           // room, delta, visited
	    0xEF, 0xBE, 0xC0, 0xFE, // flags LE, x LE
	    0x90, 0xEE, 0xFE, 0xFF, // score LE (-70000)
	    'S', 'A', 'V', 'E',     // tag BE
	    0xFF, 0xFE,             // height BE
	    1, 2, 3, 4,             // offset BE
	    0, 0,                   // reserved
	    'O', 'L', 'M', '1',
	};
	EXPECT_EQ(bytes, expected);
}

// value starts as the opposite of the expected result, so an untouched value would fail the check.
TEST(Serializer, AnyNonZeroByteLoadsAsTrue) {
	for (byte stored : {0, 1, 2, 0x80, 0xFF}) {
		Common::MemoryReadStream in(&stored, 1);
		Serializer s(&in, nullptr);
		bool value = stored == 0; // the opposite of what must load
		s.syncAsByte(value);
		EXPECT_EQ(value, stored != 0) << (int)stored;
	}
}

// The first read takes 4 of the 5 bytes. The second read finds only 1 byte left, keeps its old
// value and sets eos, yet bytesSynced still counts that fifth byte. After eos, every later read
// leaves its target alone.
TEST(Serializer, AShortReadLeavesTheValueAndSetsEos) {
	const byte data[] = {0x11, 0x22, 0x33, 0x44, 0x55};
	Common::MemoryReadStream in(data, sizeof(data));
	Serializer s(&in, nullptr);
	uint32 whole = 0, cut = 0xAAAAAAAA;
	byte buf[4] = {9, 9, 9, 9};
	s.syncAsUint32LE(whole);
	EXPECT_FALSE(in.eos());
	s.syncAsUint32BE(cut);
	EXPECT_EQ(whole, 0x44332211u);
	EXPECT_EQ(cut, 0xAAAAAAAAu) << "no value from bytes that were not read";
	EXPECT_TRUE(in.eos());
	EXPECT_EQ(s.bytesSynced(), 5u);

	int16 later = 77;
	s.syncAsSint16LE(later);
	s.syncBytes(buf, 4);
	EXPECT_EQ(later, 77);
	EXPECT_EQ(buf[0], 9);
}

// skip(300) finds only 1 byte left. It sets eos and counts that byte, so the total is 3.
TEST(Serializer, SkipReadsPastTheEndLikeAnyOtherRead) {
	const byte data[] = {1, 2, 3};
	Common::MemoryReadStream in(data, sizeof(data));
	Serializer s(&in, nullptr);
	s.skip(2);
	EXPECT_FALSE(in.eos());
	s.skip(300);
	EXPECT_TRUE(in.eos());
	EXPECT_EQ(s.bytesSynced(), 3u);
}

// The data holds version 7 and the loader allows up to 6, so syncVersion fails while getVersion
// still reports the stored 7.
TEST(Serializer, NewerDataIsRefusedByVersion) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	{
		Serializer s(nullptr, &out);
		s.syncVersion(7);
	}
	Common::MemoryReadStream in(out.getData(), (uint32)out.size());
	Serializer s(&in, nullptr);
	EXPECT_FALSE(s.syncVersion(6));
	EXPECT_EQ(s.getVersion(), 7u);

	// With an empty stream no version word can be read, so the version set by setVersion stays as
	// it is.
	Common::MemoryReadStream empty(nullptr, 0);
	Serializer t(&empty, nullptr);
	t.setVersion(2);
	EXPECT_FALSE(t.syncVersion(6)) << "no version could be read";
	EXPECT_EQ(t.getVersion(), 2u);
}

// Both no stream and two streams throw FatalError. A single stream decides whether the Serializer
// loads or saves.
TEST(Serializer, NeedsExactlyOneStream) {
	EXPECT_THROW(Serializer(nullptr, nullptr), Common::FatalError);
	Common::MemoryReadStream in(nullptr, 0);
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_THROW(Serializer(&in, &out), Common::FatalError);
	EXPECT_TRUE(Serializer(&in, nullptr).isLoading());
	EXPECT_TRUE(Serializer(nullptr, &out).isSaving());
}

} // namespace
