/*
 * Checks the MD5 code three ways for each input: the one-shot buffer helper, the stream helper
 * over a memory stream, and the incremental MD5 object fed in pieces. All three must reach the
 * same expected digest. The first table holds short text messages, which are also fed one byte at
 * a time. The second table holds generated byte patterns at sizes around the block and chunk
 * edges, which are fed in uneven slices. The remaining tests pin the stream helper's handling of
 * the current position, a length limit, a stream shorter than the limit, and a read failure, where
 * it returns false but still yields the digest of the bytes read.
 */
#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "support/case_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using Common::MemoryReadStream;
using Common::String;

namespace {

// Returns the digest as text, so every check compares strings against the tables' lower-case hex
// entries.
String digestOf(const void *data, size_t size) {
	uint8 digest[Common::kMD5DigestBytes];
	Common::md5Buffer(static_cast<const byte *>(data), size, digest);
	return Common::md5DigestToString(digest);
}

/** Bytes that differ from position to position, so that a misplaced block shows. */
std::vector<byte> pattern(size_t size) {
	std::vector<byte> bytes(size);
	// Each byte value wraps modulo 256: i = 0 gives 3, i = 1 gives 10, and i = 37 gives 262,
	// stored as 6. Because 7 is odd, the sequence repeats only every 256 bytes.
	for (size_t i = 0; i < size; ++i)
		bytes[i] = (byte)(i * 7 + 3);
	return bytes;
}

// A NUL-terminated message and its expected digest in lower-case hex.
struct Vector {
	const char *message;
	const char *md5;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfcVectors[] = {
	{"", "d41d8cd98f00b204e9800998ecf8427e"},
	{"a", "0cc175b9c0f1b6a831c399e269772661"},
	{"abc", "900150983cd24fb0d6963f7d28e17f72"},
	{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
	{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
	{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
	{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
	 "57edf4a22be3c955ac49da2e2107b67a"},
};

class Md5RfcVectorTest : public testing::TestWithParam<Vector> {};

// Feeding one byte per update call means no call ever supplies a whole 64-byte block, so the
// incremental path is exercised at its finest grain.
TEST_P(Md5RfcVectorTest, BufferStreamAndBytewiseFeedingAgree) {
	const Vector &v = GetParam();
	// strlen stops at the terminator, so the empty message gives length 0, and every path must
	// still produce the digest of no input.
	const size_t len = strlen(v.message);
	EXPECT_EQ(digestOf(v.message, len), v.md5);

	MemoryReadStream stream((const byte *)v.message, (uint32)len);
	EXPECT_EQ(Common::computeStreamMD5AsString(stream), v.md5);

	Common::MD5 md5;
	for (size_t i = 0; i < len; ++i)
		md5.update(v.message + i, 1);
	uint8 digest[Common::kMD5DigestBytes];
	md5.finish(digest);
	EXPECT_EQ(Common::md5DigestToString(digest), v.md5);
}

// Names come from message lengths, here 0, 1, 3, 14, 26, 62 and 80, which are all distinct, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5RfcVectorTest, testing::ValuesIn(kRfcVectors),
                         TestSupport::nameBy(
                             [](const Vector &v) { return "length_" + std::to_string(std::strlen(v.message)); }));

// A pattern length and the expected digest of pattern(size).
struct SizedVector {
	size_t size;
	const char *md5;
};

// Sizes at the edges of the 64-byte block and its 56-byte padding limit, and
// at the edges of the stream reader's chunk.
const SizedVector kPatternVectors[] = {
	{55, "52c0e574e1198de5fe3f8f11440dcb1b"},    {56, "46c9907fc908ee68b1e7b8e71286a518"},
	{63, "a62f6d59e837867693f042f5b8f5a236"},    {64, "7160b8fb5e9e4023d549c3971fbaeead"},
	{65, "70bd662e7aefbda85a0f7244167b7897"},    {119, "e84905d4214f4d1ca56c2cdcc152b143"},
	{120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},   {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
	{8191, "fc6c8718763831b0632d955e9c4edd7f"},  {8192, "e7d9befc38280c62a9fa40eae7633c90"},
	{8193, "4240ffc639e2b72d71ab671c0c39cf7e"},  {20000, "6633ba8338d338dc3f3b642b440364ac"},
};

class Md5BlockEdgeTest : public testing::TestWithParam<SizedVector> {};

// 55 bytes is the longest input whose padding byte and 8-byte length still fit in one block (55 +
// 1 + 8 = 64); 56 forces a second block.
TEST_P(Md5BlockEdgeTest, WholeAndUnevenSlicesGiveTheSameDigest) {
	const SizedVector &v = GetParam();
	const std::vector<byte> data = pattern(v.size);
	EXPECT_EQ(digestOf(data.data(), data.size()), v.md5);

	MemoryReadStream stream(data.data(), (uint32)data.size());
	EXPECT_EQ(Common::computeStreamMD5AsString(stream), v.md5);
	// The position must end exactly at the size, and eos() must still be false, meaning no read
	// asked for bytes beyond the end.
	EXPECT_EQ(stream.pos(), (int64)v.size);
	EXPECT_FALSE(stream.eos());

	// Slices that straddle block boundaries in every way.
	Common::MD5 md5;
	// The slice lengths cycle through this list, so the running offset goes 0, 1, 4, 65, 129, 131,
	// 258, 263 and so on, crossing block boundaries at varied offsets.
	const size_t slices[] = {1, 3, 61, 64, 2, 127, 5};
	size_t at = 0;
	for (size_t i = 0; at < data.size(); ++i) {
		// The last slice is clipped to what is left. For size 55 the third slice gets 51 bytes
		// instead of 61.
		const size_t n = std::min(slices[i % ARRAYSIZE(slices)], data.size() - at);
		md5.update(data.data() + at, n);
		at += n;
	}
	uint8 digest[Common::kMD5DigestBytes];
	md5.finish(digest);
	EXPECT_EQ(Common::md5DigestToString(digest), v.md5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Md5BlockEdgeTest, testing::ValuesIn(kPatternVectors),
                         TestSupport::nameBy([](const SizedVector &v) { return "bytes_" + std::to_string(v.size); }));

// A million bytes span many of the stream reader's chunks, so the helper must loop over reads.
TEST(Md5Stream, MillionBytesThroughManyChunks) {
	const std::vector<byte> data(1000000, 'a');
	MemoryReadStream stream(data.data(), (uint32)data.size());
	EXPECT_EQ(Common::computeStreamMD5AsString(stream), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5Stream, StartsAtTheCurrentPositionAndStopsAfterLength) {
	const std::vector<byte> data = pattern(20000);
	MemoryReadStream stream(data.data(), (uint32)data.size());

	ASSERT_TRUE(stream.seek(100));
	// From offset 100 with length 5000, the helper hashes bytes 100 to 5099 and leaves the
	// position at 5100.
	EXPECT_EQ(Common::computeStreamMD5AsString(stream, 5000), "202f6daa479470aa75cb3e4b1cbd563a");
	EXPECT_EQ(stream.pos(), 5100);

	ASSERT_TRUE(stream.seek(100));
	// Length 0 means no limit: hashing runs from 100 to the end and leaves the position at 20000.
	EXPECT_EQ(Common::computeStreamMD5AsString(stream, 0), "e34f16fe8fdeed6b359178aa85ebf76b");
	EXPECT_EQ(stream.pos(), 20000);
}

TEST(Md5Stream, ShorterThanLengthHashesWhatIsLeft) {
	const std::vector<byte> data = pattern(20000);
	MemoryReadStream stream(data.data(), (uint32)data.size());
	// Only 10 bytes remain, fewer than the 5000 asked for. The call still succeeds and hashes
	// those 10.
	ASSERT_TRUE(stream.seek(19990));
	uint8 digest[Common::kMD5DigestBytes];
	EXPECT_TRUE(Common::computeStreamMD5(stream, digest, 5000));
	EXPECT_EQ(Common::md5DigestToString(digest), "1526cbd06c6d595515433c6e3644b36e");
	EXPECT_EQ(stream.pos(), 20000);

	// At the very end: the digest of nothing.
	EXPECT_EQ(Common::computeStreamMD5AsString(stream, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

/** A stream whose medium fails after `good` bytes. */
class FailingStream : public Common::SeekableReadStream {
public:
	// Only a reference to the vector is kept, so the vector must outlive the stream.
	FailingStream(const std::vector<byte> &data, uint32 good) : _data(data), _good(good) {}

	bool eos() const override { return false; }
	bool err() const override { return _err; }
	uint32 read(void *dst, uint32 size) override {
		// Available bytes are those before _good not yet read; the inner min keeps the subtraction
		// from wrapping once _pos passes _good. With _good 8193 and _pos 8192, a 4096-byte request
		// returns 1 and sets the error flag.
		const uint32 n = std::min<uint32>(size, _good - std::min<uint32>(_pos, _good));
		memcpy(dst, _data.data() + _pos, n);
		_pos += n;
		if (n < size)
			_err = true;
		return n;
	}
	int64 pos() const override { return _pos; }
	int64 size() const override { return (int64)_data.size(); }
	bool seek(int64, int) override { return false; }

private:
	const std::vector<byte> &_data;
	uint32 _good;
	uint32 _pos = 0;
	bool _err = false;
};

// The medium fails after 8193 bytes. The expected digest equals the 8193-byte entry of the pattern
// table, so the digest covers exactly what was read before the error.
TEST(Md5Stream, ReadErrorIsReportedWithTheDigestOfWhatWasRead) {
	const std::vector<byte> data = pattern(20000);
	FailingStream stream(data, 8193);
	uint8 digest[Common::kMD5DigestBytes];
	EXPECT_FALSE(Common::computeStreamMD5(stream, digest));
	EXPECT_EQ(Common::md5DigestToString(digest), "4240ffc639e2b72d71ab671c0c39cf7e");
}

} // namespace
