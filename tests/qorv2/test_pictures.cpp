/*
 * Checks the picture decoders: RLE rows with 0xF0 as the run marker, MegaPic rows whose high-bit
 * codes are runs and whose other codes count literals, the expansion of 6-bit palette components,
 * full-screen map copies, and animation frame records with their scaled anchor offsets. Output
 * buffers start filled with 0xEE, so tests can tell written bytes from untouched ones.
 */
#include "qorv2_fixtures.h"

#include "common/memstream.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

Bytes decodeRle(const Bytes &row, int width = 320) {
	// 0xEE marks pixels the decoder never wrote.
	Bytes out(width, 0xEE);
	decodeRleRow(row.data(), (uint)row.size(), out.data(), (uint)width);
	return out;
}

} // namespace

TEST(Qorv2Rle, RowsDecodeLiteralsRunsAndCutRuns) {
	Bytes literals(320);
	for (int i = 0; i < 320; i++)
		literals[i] = (uint8_t)(i % 0xF0);
	EXPECT_EQ(decodeRle(literals), literals) << "320 literal bytes fill the row";

	// F0 A0 03 is a run of 0xA0 = 160 pixels of 3. Two such runs fill the 320-pixel row.
	const Bytes halves = decodeRle({0xF0, 0xA0, 3, 0xF0, 0xA0, 4});
	EXPECT_EQ(Bytes(halves.begin(), halves.begin() + 160), Bytes(160, 3));
	EXPECT_EQ(Bytes(halves.begin() + 160, halves.end()), Bytes(160, 4));

	// 318 literal ones, then a five-pixel run of 9 that has room for only columns 318 and 319.
	const Bytes cut = Writer().fill(318, 1).u8(0xF0).u8(5).u8(9).u8(0x55).data;
	const Bytes row = decodeRle(cut);
	EXPECT_EQ(row[317], 1);
	EXPECT_EQ(row[318], 9);
	EXPECT_EQ(row[319], 9) << "the run stops at column 319; its rest and the byte after are dropped";

	// Decodes as: F0 00 07 writes nothing, 5 is a literal at column 0, F0 01 F0 writes one 0xF0 at
	// column 1, and then the bytes end.
	const Bytes empty = decodeRle({0xF0, 0, 7, 5, 0xF0, 1, 0xF0});
	EXPECT_EQ(empty[0], 5) << "F0 00 xx writes nothing";
	EXPECT_EQ(empty[1], 0xF0) << "a pixel of 0xF0 is the run F0 01 F0";
	EXPECT_EQ(empty[2], 0xEE) << "the row stops at the end of its bytes";
}

TEST(Qorv2Rle, RowLongerThanItsBufferIsRefusedAndSkipped) {
	TestSupport::WarningCapture log;
	Writer w;
	// Row 0 declares 1025 bytes, one more than the 1024-byte buffer the warning names.
	w.le16(1025).fill(1025, 3);
	for (int y = 1; y < 200; y++)
		w.le16(3).u8(0xF0).u8(0xFF).u8((uint8_t)y); // the run covers 255 pixels of the row
	Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
	Graphics::ManagedSurface surface(320, 200);
	surface.clear(0x11);
	readRleRows(&stream, surface, kRleRowBuffer, "test");
	EXPECT_EQ(pixelAt(surface, 0, 0), 0x11) << "the oversized row is left alone";
	EXPECT_EQ(pixelAt(surface, 0, 1), 1) << "the rows after it stay in step";
	// Column 254 is the last pixel of row 199's run.
	EXPECT_EQ(pixelAt(surface, 254, 199), 199);
	EXPECT_EQ(log.count("more than its 1024-byte buffer"), 1u);
}

struct MegaRowCase {
	const char *name;
	Bytes row;
	int width;
	bool ok;
	Bytes expected; ///< first pixels of the row (0xEE = untouched)
};

class Qorv2MegaPicRow : public ::testing::TestWithParam<MegaRowCase> {};

TEST_P(Qorv2MegaPicRow, Decodes) {
	const MegaRowCase &c = GetParam();
	Bytes out(c.width, 0xEE);
	// The result is false when the bytes end partway through a code, and true when the row fills
	// or the bytes end between codes.
	EXPECT_EQ(decodeMegaPicRow(c.row.data(), (uint)c.row.size(), out.data(), (uint)c.width), c.ok);
	EXPECT_EQ(Bytes(out.begin(), out.begin() + c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Qorv2MegaPicRow,
    ::testing::Values(MegaRowCase{"Run", {0x83, 5, 0x01, 9}, 6, true, {5, 5, 5, 9, 0xEE, 0xEE}},
                      MegaRowCase{"RunCutByEdge", {0xFF, 2}, 4, true, {2, 2, 2, 2}},
                      MegaRowCase{"RunWithoutValue", {0x01, 7, 0x83}, 4, false, {7, 0xEE}},
                      MegaRowCase{"LiteralCutByEdge", {0x05, 1, 2, 3}, 3, true, {1, 2, 3}},
                      MegaRowCase{"LiteralRunsOut", {0x05, 1, 2}, 8, false, {1, 2, 0xEE}},
                      MegaRowCase{"ShortRowEndsAtItsBytes", {0x02, 1, 2}, 8, true, {1, 2, 0xEE}},
                      MegaRowCase{"ZeroLiteral", {0x00, 0x81, 4}, 2, true, {4, 0xEE}},
                      MegaRowCase{"LiteralAtLastByte", {0x01, 6, 0x02}, 4, false, {6, 0xEE}}),
    [](const ::testing::TestParamInfo<MegaRowCase> &info) { return std::string(info.param.name); });

TEST(Qorv2MegaPic, PicturesRoundTripAndRowCountsAreLimited) {
	const Bytes pixels = picture(150, 20, [](int x, int y) { return (x * 7 + y * 13) % 256; });
	const Bytes encoded = encodeMegaPic(pixels, 150, 20);
	Common::MemoryReadStream stream(encoded.data(), (uint32)encoded.size());
	Graphics::ManagedSurface surface;
	ASSERT_TRUE(decodeMegaPic(&stream, 150, 20, surface));
	EXPECT_TRUE(surfaceEquals(surface, pixels, 150, 20));
	// The stream ends exactly at the encoded size, so the decoder read every byte and no more.
	EXPECT_EQ(stream.pos(), (int64)encoded.size());

	// The leading 16-bit value decides the outcome: 2999 decodes, while 3000 and 0 are refused.
	for (const auto &[count, ok] : std::vector<std::pair<uint16_t, bool>>{{2999, true}, {3000, false}, {0, false}}) {
		Writer w;
		w.le16(count);
		for (int i = 0; i < count; i += 2)
			w.u8(0x81).u8(1);
		Common::MemoryReadStream row(w.data.data(), (uint32)w.size());
		EXPECT_EQ(decodeMegaPic(&row, 640, 1, surface), ok) << count;
	}
}

TEST(Qorv2Palette, SixBitComponentsExpandEvenly) {
	// Worked values: 0 gives 0, 1 gives 4, 32 gives 130 and 63 gives 255.
	for (const auto &[six, eight] : std::vector<std::pair<int, int>>{{0, 0}, {1, 4}, {32, 130}, {63, 255}})
		EXPECT_EQ(expandComponent6To8((byte)six), eight);
}

TEST(Qorv2BlitMap, OnlyWholeMapsAreCopied) {
	Graphics::ManagedSurface surface(320, 200);
	// The map must be exactly 320 × 200 = 64000 bytes. One byte more or fewer leaves the surface
	// unchanged.
	for (size_t size : {63999u, 64001u}) {
		surface.clear(1);
		blitMap(surface, Common::Array<byte>(size, 5));
		EXPECT_EQ(pixelAt(surface, 0, 0), 1) << size;
	}
	Common::Array<byte> map(64000, 0);
	// 199 × 320 + 319 is the last pixel of the screen.
	map[199 * 320 + 319] = 9;
	blitMap(surface, map);
	EXPECT_EQ(pixelAt(surface, 319, 199), 9);
	EXPECT_EQ(pixelAt(surface, 0, 0), 0);
}

TEST(Qorv2AnimFrame, ImageRecordsBeyondTheStreamStayEmpty) {
	Writer w;
	// The first record is 2 × 2 with its four pixels. The second claims 100 × 100 but has one
	// byte.
	w.le16(2).le16(2).u8(1).u8(2).u8(3).u8(4).le16(100).le16(100).u8(1);
	Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
	AnimFrame frame;
	frame.anchorX = 7;
	frame.readFromStream(&stream);
	EXPECT_EQ(frame.width, 2);
	EXPECT_EQ(frame.pixels, Common::Array<byte>({1, 2, 3, 4}));
	EXPECT_EQ(frame.anchorX, 7) << "anchors stay";
	// Reading past the stream leaves width 0 and no pixels, while the anchors set before are kept.
	frame.readFromStream(&stream);
	EXPECT_EQ(frame.width, 0);
	EXPECT_TRUE(frame.pixels.empty());
}

TEST(Qorv2AnimFrame, BottomMiddleOffsetAtAScale) {
	AnimFrame frame;
	frame.width = 31;
	frame.height = 41;
	struct Case {
		uint16 percent;
		Common::Point offset;
	} cases[] = {{100, {15, 41}}, {50, {7, 20}}, {200, {31, 82}}, {0, {0, 0}}};
	for (const Case &c : cases)
		EXPECT_EQ(frame.getBottomMiddleOffset(c.percent), c.offset) << c.percent;
}
