/*
 * Tests the byte-stream classes: memory, file and sub-range read streams, fixed and growing memory
 * write streams, and the bounds-checked ByteCursor. One parameterized suite runs the same
 * position, seek, end-of-stream and short-read rules against every seekable reader kind, each
 * built by a StreamMaker. The readers follow common rules: eos() turns true only after a read runs
 * short, missing bytes read as zero, and failed seeks keep the position. The fixture owns a
 * TempDir, so file-backed streams outlive their test steps. The remaining tests check one class
 * each, including which object owns a buffer or a parent stream under DisposeAfterUse.
 */
#include <gtest/gtest.h>

#include "common/bytecursor.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/substream.h"
#include "support/tempdir.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Common::SeekableReadStream;
using Common::String;

namespace {

// --- Every seekable stream keeps the same read, seek and eos() rules ---

/** Builds a stream over `content`; `dir` keeps files alive for the test. */
typedef std::function<SeekableReadStream *(const std::string &content, TestSupport::TempDir &dir)> StreamMaker;

// Pairs the name that becomes the test-name suffix with the factory that builds that kind of
// stream.
struct StreamKind {
	const char *name;
	StreamMaker make;
};

// DisposeAfterUse::YES gives the copy to the stream, so the test never frees it. The extra
// allocated byte is not part of the stream's size.
SeekableReadStream *makeMemory(const std::string &content, TestSupport::TempDir &) {
	byte *copy = (byte *)malloc(content.size() + 1);
	memcpy(copy, content.data(), content.size());
	return new Common::MemoryReadStream(copy, (uint32)content.size(), Common::DisposeAfterUse::YES);
}

SeekableReadStream *makeWindow(const std::string &content, TestSupport::TempDir &dir) {
	// The window sits in the middle of a larger parent, which must stay invisible.
	SeekableReadStream *parent = makeMemory("<<<" + content + ">>>", dir);
	// The window covers parent bytes 3 .. 3 + n, exactly the content between "<<<" and ">>>", so a
	// read leaking outside would return '<' or '>'. YES makes the window delete the parent.
	return new Common::SeekableSubReadStream(parent, 3, 3 + (uint32)content.size(), Common::DisposeAfterUse::YES);
}

SeekableReadStream *makeFile(const std::string &content, TestSupport::TempDir &dir) {
	// The TempDir writes the file and returns its path; the node opens a new read stream that the
	// caller owns.
	Common::FSNode node(Common::Path(String(dir.write("stream.bin", content).string())));
	return node.createReadStream();
}

class SeekableStreamRules : public testing::TestWithParam<StreamKind> {
protected:
	// gtest ASSERT macros work only in functions returning void, so a null stream is reported with
	// EXPECT and returned as an empty pointer.
	std::unique_ptr<SeekableReadStream> make(const std::string &content) {
		SeekableReadStream *stream = GetParam().make(content, _dir);
		EXPECT_NE(stream, nullptr);
		return std::unique_ptr<SeekableReadStream>(stream);
	}

	// Lives as long as the fixture, so files written for file-backed streams stay on disk for the
	// whole test.
	TestSupport::TempDir _dir;
};

TEST_P(SeekableStreamRules, EosOnlyAfterAReadRanShort) {
	auto s = make("ABCD");
	ASSERT_EQ(s->size(), 4);

	byte buf[8] = {};
	EXPECT_EQ(s->read(buf, 4), 4u);
	EXPECT_EQ(s->pos(), 4);
	EXPECT_FALSE(s->eos()) << "standing at the end is not eos";

	EXPECT_EQ(s->readByte(), 0) << "a byte past the end reads as 0";
	EXPECT_TRUE(s->eos());
	// Running short sets eos only, not err.
	EXPECT_FALSE(s->err());

	EXPECT_TRUE(s->seek(0));
	EXPECT_FALSE(s->eos()) << "a successful seek clears eos";
	EXPECT_EQ(s->readByte(), 'A');

	// A read that asks for more than is left copies what is there and sets eos.
	EXPECT_TRUE(s->seek(2));
	// Prefilling with 0xEE lets copied bytes be told apart from leftovers.
	memset(buf, 0xEE, sizeof(buf));
	// From position 2 of 4 only "CD" remains, so asking for 5 bytes returns 2 and stops at
	// position 4.
	EXPECT_EQ(s->read(buf, 5), 2u);
	EXPECT_EQ(memcmp(buf, "CD", 2), 0);
	EXPECT_TRUE(s->eos());
	EXPECT_EQ(s->pos(), 4);
}

TEST_P(SeekableStreamRules, ShortIntegerReadsCountMissingBytesAsZero) {
	auto s = make(std::string("\x11\x22\x33", 3));
	ASSERT_TRUE(s->seek(1));
	// From position 1 only 0x22 and 0x33 exist; the two missing bytes count as zero, giving
	// 0x00003322 little-endian. Big-endian, the zeros land in the low bytes instead: 0x3300 and
	// 0x22330000.
	EXPECT_EQ(s->readUint32LE(), 0x00003322u);
	EXPECT_TRUE(s->eos());

	ASSERT_TRUE(s->seek(2));
	EXPECT_EQ(s->readUint16BE(), 0x3300u);
	ASSERT_TRUE(s->seek(1));
	EXPECT_EQ(s->readSint32BE(), 0x22330000);
	ASSERT_TRUE(s->seek(3));
	// Starting at the end, all eight bytes are missing, so the value is 0.
	EXPECT_EQ(s->readUint64LE(), 0u);
}

TEST_P(SeekableStreamRules, SeeksOutsideTheDataFailAndKeepThePosition) {
	struct Case {
		int64 start;
		int64 offset;
		int whence;
		bool ok;
		int64 pos;
	};
	// Content of 10 bytes.
	const Case cases[] = {
	    {3, 0, SEEK_SET, true, 0},    {3, 10, SEEK_SET, true, 10}, {3, 11, SEEK_SET, false, 3},
	    {3, -1, SEEK_SET, false, 3},  {3, -4, SEEK_END, true, 6},  {3, 1, SEEK_END, false, 3},
	    {3, -11, SEEK_END, false, 3}, {6, -4, SEEK_CUR, true, 2},  {6, -7, SEEK_CUR, false, 6},
	    {6, 4, SEEK_CUR, true, 10},   {6, 5, SEEK_CUR, false, 6},  {3, INT64_MAX, SEEK_CUR, false, 3},
	    {3, INT64_MIN, SEEK_END, false, 3},
	};
	auto s = make("0123456789");
	// Each row first seeks to its own start, so rows don't affect each other. Targets 0..10 are
	// valid, the end included. For example, SEEK_END -4 lands at 6 and SEEK_CUR -4 from 6 lands at
	// 2. Targets of 11 or -1, and offsets of INT64_MAX or INT64_MIN, fail and keep the position.
	for (const Case &c : cases) {
		ASSERT_TRUE(s->seek(c.start));
		EXPECT_EQ(s->seek(c.offset, c.whence), c.ok) << "offset " << c.offset << " whence " << c.whence;
		EXPECT_EQ(s->pos(), c.pos) << "offset " << c.offset << " whence " << c.whence;
	}
	ASSERT_TRUE(s->seek(8));
	// Skipping from 8 to the end at 10 is allowed; one more byte fails and the position stays at
	// 10.
	EXPECT_TRUE(s->skip(2));
	EXPECT_FALSE(s->skip(1));
	EXPECT_EQ(s->pos(), 10);
}

TEST_P(SeekableStreamRules, ReadLineStripsLfAndCrLfAndKeepsAnUnterminatedLastLine) {
	// The last line ends in a lone CR with no LF after it.
	auto s = make("one\r\ntwo\n\nlast\r");
	EXPECT_EQ(s->readLine(), "one");
	EXPECT_EQ(s->readLine(), "two");
	// The empty line between the two LFs gives "", and the read did not run short, so eos stays
	// false.
	EXPECT_EQ(s->readLine(), "");
	EXPECT_FALSE(s->eos());
	EXPECT_EQ(s->readLine(), "last\r") << "only a CR right before an LF is stripped";
	EXPECT_TRUE(s->eos());

	auto t = make("a\n");
	EXPECT_EQ(t->readLine(), "a");
	EXPECT_FALSE(t->eos()) << "a line ending exactly at the end does not run short";
}

TEST_P(SeekableStreamRules, ReadStreamCopiesWhatIsThere) {
	auto s = make("abcdef");
	ASSERT_TRUE(s->seek(4));
	// Asking for 100 bytes with 2 left returns a stream of just "ef" and leaves the source at eos.
	std::unique_ptr<SeekableReadStream> part(s->readStream(100));
	EXPECT_TRUE(s->eos());
	ASSERT_EQ(part->size(), 2);
	EXPECT_EQ(part->readUint16BE(), ('e' << 8) | 'f');
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekableStreamRules,
                         testing::Values(StreamKind{"memory", makeMemory}, StreamKind{"window", makeWindow},
                                         StreamKind{"file", makeFile}),
                         [](const testing::TestParamInfo<StreamKind> &info) { return std::string(info.param.name); });

// --- Memory streams ---

TEST(MemoryReadStream, EmptyAndNullBuffersAreValidEmptyStreams) {
	Common::MemoryReadStream nullStream(nullptr, 0);
	Common::MemoryReadStream nullWithSize(nullptr, 100); // size ignored without data
	for (Common::MemoryReadStream *s : {&nullStream, &nullWithSize}) {
		EXPECT_EQ(s->size(), 0);
		EXPECT_FALSE(s->eos());
		// Reading two bytes from an empty stream returns 0 and sets eos. seek(0) is valid as the
		// end position; seek(1) lies past it.
		EXPECT_EQ(s->readUint16LE(), 0);
		EXPECT_TRUE(s->eos());
		EXPECT_TRUE(s->seek(0));
		EXPECT_FALSE(s->seek(1));
	}
}

TEST(MemoryWriteStream, FixedBufferStoresWhatFitsAndReportsTheOverflow) {
	byte buf[6];
	memset(buf, 0xAA, sizeof(buf));
	// The stream is limited to 4 of the 6 bytes, and the last two stay 0xAA, showing that nothing
	// is written past the limit.
	Common::MemoryWriteStream out(buf, 4);
	out.writeUint16BE(0x0102);
	EXPECT_FALSE(out.err());
	// Only two of the four bytes fit: 0x03 and 0x04 (low bytes first) are stored, err is set and
	// pos stops at 4.
	out.writeUint32LE(0x06050403);
	EXPECT_TRUE(out.err());
	EXPECT_EQ(out.pos(), 4);
	const byte expected[6] = {1, 2, 3, 4, 0xAA, 0xAA};
	EXPECT_EQ(memcmp(buf, expected, 6), 0);
}

TEST(MemoryWriteStreamDynamic, SeekBackPatchesAPlaceholderAndWritingPastTheEndGrows) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::NO);
	out.writeUint32BE(0); // length placeholder
	for (int i = 0; i < 100; ++i)
		out.writeByte((byte)i);
	// 4 placeholder bytes plus 100 data bytes make 104.
	ASSERT_EQ(out.size(), 104);
	ASSERT_TRUE(out.seek(0));
	out.writeUint32BE(100);
	EXPECT_EQ(out.pos(), 4);
	EXPECT_EQ(out.size(), 104) << "an overwrite does not grow the data";

	// Seeking to 105 of 104 fails. Seeking -2 from the end reaches 102, where the 4-byte write
	// overwrites two bytes and appends two, giving 106.
	EXPECT_FALSE(out.seek(105));
	ASSERT_TRUE(out.seek(-2, SEEK_END));
	out.writeUint32LE(0xDDCCBBAA);
	EXPECT_EQ(out.size(), 106);

	byte *data = out.getData();
	EXPECT_EQ(READ_BE_UINT32(data), 100u);
	EXPECT_EQ(data[4], 0);
	// Byte i was written at offset 4 + i, so offset 101 holds 97.
	EXPECT_EQ(data[101], 97);
	EXPECT_EQ(READ_LE_UINT32(data + 102), 0xDDCCBBAAu);
	free(data); // constructed with NO: the caller owns the malloc'ed buffer
}

TEST(MemoryWriteStreamDynamic, HandsItsDataToAnOwningReadStream) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	out.writeString(String("state"));
	// createReadStream hands the buffer over: the write stream's size drops to 0 and the read
	// stream holds the 5 bytes. No terminator was written, so readLine returns the whole text.
	std::unique_ptr<Common::MemoryReadStream> in(out.createReadStream());
	EXPECT_EQ(out.size(), 0);
	EXPECT_EQ(in->size(), 5);
	EXPECT_EQ(in->readLine(), "state");
}

TEST(WriteStream, IntegersAreWrittenInTheNamedByteOrder) {
	struct Case {
		const char *name;
		std::function<void(Common::WriteStream &)> write;
		std::vector<byte> bytes;
	};
	const Case cases[] = {
	    {"u16le", [](Common::WriteStream &w) { w.writeUint16LE(0x1234); }, {0x34, 0x12}},
	    {"u16be", [](Common::WriteStream &w) { w.writeUint16BE(0x1234); }, {0x12, 0x34}},
	    {"s16le", [](Common::WriteStream &w) { w.writeSint16LE(-2); }, {0xFE, 0xFF}},
	    {"u32le", [](Common::WriteStream &w) { w.writeUint32LE(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
	    {"u32be", [](Common::WriteStream &w) { w.writeUint32BE(0x12345678); }, {0x12, 0x34, 0x56, 0x78}},
	    {"s32be", [](Common::WriteStream &w) { w.writeSint32BE(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
	    {"u64be", [](Common::WriteStream &w) { w.writeUint64BE(0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
	    {"sbyte", [](Common::WriteStream &w) { w.writeSByte(-1); }, {0xFF}},
	};
	// Each case writes into a new stream, so only its own bytes are compared; -2 as a
	// two's-complement value fills with 0xFF bytes.
	for (const Case &c : cases) {
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		c.write(out);
		ASSERT_EQ(out.size(), (int64)c.bytes.size()) << c.name;
		EXPECT_EQ(std::vector<byte>(out.getData(), out.getData() + out.size()), c.bytes) << c.name;
	}
}

// --- Sub-streams ---

TEST(SeekableSubReadStream, WindowsAreClampedToTheParent) {
	struct Case {
		uint32 begin, end;
		int64 size;
		const char *first;
	};
	// An end past the parent (100 or 0xFFFFFFFF) is cut to 10, so begin 4, end 100 gives "efghij".
	// A begin past the parent, or an end before the begin, gives an empty window.
	const Case cases[] = {
	    {2, 5, 3, "cde"}, {4, 100, 6, "efghij"}, {12, 20, 0, ""}, {8, 3, 0, ""}, {0, 0xFFFFFFFF, 10, "abcdefghij"},
	};
	Common::MemoryReadStream parent((const byte *)"abcdefghij", 10);
	for (const Case &c : cases) {
		Common::SeekableSubReadStream window(&parent, c.begin, c.end);
		EXPECT_EQ(window.size(), c.size) << c.begin << ".." << c.end;
		// The zeroed buffer and the 15-byte limit keep the result NUL-terminated for EXPECT_STREQ.
		char buf[16] = {};
		EXPECT_EQ(window.read(buf, 15), (uint32)c.size);
		EXPECT_STREQ(buf, c.first);
		// Each row asks for more bytes than its window holds, so every read runs short.
		EXPECT_TRUE(window.eos());
	}
}

TEST(SeekableSubReadStream, WindowsSharingAParentKeepTheirOwnPositions) {
	Common::MemoryReadStream parent((const byte *)"0123456789", 10);
	Common::SeekableSubReadStream low(&parent, 0, 5);
	Common::SeekableSubReadStream high(&parent, 5, 10);
	EXPECT_EQ(low.readByte(), '0');
	EXPECT_EQ(high.readByte(), '5');
	// Each window keeps its own position, so moving the parent directly does not change what the
	// windows read next.
	parent.seek(9);
	EXPECT_EQ(low.readByte(), '1');
	EXPECT_EQ(high.readByte(), '6');
	EXPECT_EQ(low.pos(), 2);
}

// Records its own destruction in a flag owned by the test, so the test can see whether a
// sub-stream deleted it.
class DeletionProbe : public Common::MemoryReadStream {
public:
	DeletionProbe(bool *deleted) : MemoryReadStream((const byte *)"xyz", 3), _deleted(deleted) {}
	~DeletionProbe() override { *_deleted = true; }

private:
	bool *_deleted;
};

TEST(SubStreams, DisposeTheirParentOnlyWhenAsked) {
	for (Common::DisposeAfterUse::Flag flag : {Common::DisposeAfterUse::NO, Common::DisposeAfterUse::YES}) {
		bool deleted = false;
		DeletionProbe *parent = new DeletionProbe(&deleted);
		{ Common::SeekableSubReadStream sub(parent, 0, 3, flag); }
		EXPECT_EQ(deleted, flag == Common::DisposeAfterUse::YES);
		// With NO, the test still owns the probe and must delete it.
		if (!deleted)
			delete parent;
	}
}

TEST(SubReadStream, StopsAtItsLimit) {
	Common::MemoryReadStream parent((const byte *)"abcdef", 6);
	Common::SubReadStream sub(&parent, 4);
	EXPECT_EQ(sub.readUint16BE(), ('a' << 8) | 'b');
	EXPECT_FALSE(sub.eos());
	// Only 'c' and 'd' are left inside the limit; the missing bytes read as zero, so c and d fill
	// the top two bytes.
	EXPECT_EQ(sub.readUint32BE(), (uint32)(('c' << 24) | ('d' << 16)));
	EXPECT_TRUE(sub.eos());
	EXPECT_FALSE(parent.eos()) << "the parent was never asked past the limit";
	// The parent moved by exactly the 4 bytes of the limit.
	EXPECT_EQ(parent.pos(), 4);
}

// --- ByteCursor ---

TEST(ByteCursor, CheckedReadersRefuseOverrunsAndLeaveEverythingUnchanged) {
	const byte data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
	Common::ByteCursor c(data, sizeof(data));
	uint32 v32 = 0xCAFEBABE;
	uint16 v16 = 0;
	ASSERT_TRUE(c.readUint16BE(v16));
	EXPECT_EQ(v16, 0x0102);
	// Only 3 bytes remain, so the read is refused: v32 and pos stay unchanged and failed() is set,
	// yet the later 3-byte read still succeeds.
	EXPECT_FALSE(c.readUint32LE(v32));
	EXPECT_EQ(v32, 0xCAFEBABEu);
	EXPECT_EQ(c.pos(), 2u);
	EXPECT_TRUE(c.failed());
	ASSERT_TRUE(c.readUint24LE(v32));
	// The little-endian 24-bit value of 03 04 05 is 0x050403.
	EXPECT_EQ(v32, 0x050403u);
	EXPECT_TRUE(c.atEnd());
	byte b = 7;
	EXPECT_FALSE(c.readByte(b));
	EXPECT_EQ(b, 7);
	// A zero-length read succeeds even at the end.
	EXPECT_TRUE(c.readBytes(&b, 0));
}

TEST(ByteCursor, StickyReadersReturnZeroOnceFailed) {
	const byte data[] = {0x10, 0x20, 0x30};
	Common::ByteCursor c(data, sizeof(data));
	// 0x10 0x20 little-endian gives 0x2010; the 4-byte read finds 1 byte left, so it returns 0 and
	// sets failed.
	EXPECT_EQ(c.u16le(), 0x2010);
	EXPECT_EQ(c.u32be(), 0u);
	EXPECT_TRUE(c.failed());
	EXPECT_EQ(c.u8(), 0) << "a byte that exists reads 0 after a failure";
	byte out[2] = {9, 9};
	// After a failure, bytes() fills its output with zeros.
	c.bytes(out, 2);
	EXPECT_EQ(out[0], 0);
	EXPECT_EQ(out[1], 0);
	c.clearFailed();
	// The failed reads did not move the position, so after clearFailed the next byte is 0x30.
	EXPECT_EQ(c.u8(), 0x30);
}

TEST(ByteCursor, SubCursorsAndSpansStayInsideTheirChunk) {
	const byte data[] = {'H', 'D', 'R', 2, 0xAA, 0xBB, 0xCC};
	Common::ByteCursor c(data, sizeof(data));
	const byte *tag;
	// readSpan points tag at the next three bytes and moves past them.
	ASSERT_TRUE(c.readSpan(tag, 3));
	EXPECT_EQ(memcmp(tag, "HDR", 3), 0);
	Common::ByteCursor body;
	// c.u8() is evaluated before readSub runs, so the length 2 is read first: body covers only
	// 0xAA 0xBB, and c moves past them.
	ASSERT_TRUE(c.readSub(body, c.u8()));
	EXPECT_EQ(body.u16be(), 0xAABB);
	EXPECT_EQ(body.u8(), 0) << "the byte after the chunk is not the chunk's";
	EXPECT_TRUE(body.failed());
	EXPECT_EQ(c.u8(), 0xCC);
}

TEST(ByteCursor, BoundsHoldForSizesNearTheTopOfSizeT) {
	// Only arithmetic is exercised: the huge size is never dereferenced,
	// because every read below must be refused by the bounds check.
	static const byte anchor[1] = {0};
	const size_t huge = SIZE_MAX;
	Common::ByteCursor c(anchor, huge);
	// Near the top of size_t, exactly 2 bytes remain.
	ASSERT_TRUE(c.seek(huge - 2));
	EXPECT_EQ(c.remaining(), 2u);
	EXPECT_TRUE(c.has(2));
	EXPECT_FALSE(c.has(3));
	EXPECT_FALSE(c.has(SIZE_MAX)) << "pos + n would wrap to a small number here";
	uint32 v = 5;
	EXPECT_FALSE(c.readUint32BE(v));
	EXPECT_EQ(v, 5u);
	// An oversized skip fails and keeps the position.
	EXPECT_FALSE(c.skip(SIZE_MAX));
	EXPECT_EQ(c.pos(), huge - 2);
	// Seeking to the size itself is allowed. At the end has(1) is false and u64le returns 0.
	EXPECT_TRUE(c.seek(huge));
	EXPECT_TRUE(c.atEnd());
	EXPECT_FALSE(c.has(1));
	EXPECT_EQ(c.u64le(), 0u);

	Common::ByteCursor empty(nullptr, huge); // no data means no size
	EXPECT_EQ(empty.size(), 0u);
	EXPECT_FALSE(empty.has(1));
}

} // namespace
