/*
 * Unit tests of the Amiga record decoders. Each feeds a record built with the fixture helpers (pp
 * packing, amigaMxmm, amigaMxoo, amigaMxff and Writer) straight into one decoder. Together they
 * cover packed chunks and length-prefixed blobs, the MXMM scene record's sections and tail, the
 * run-length area map, the per-row background palettes, animation slots, simple sprites, portrait
 * atlases, object headers, fonts, sampled sound and 12-bit colours. Most tests pair a well-formed
 * input with the edge where it is refused, often an input one byte short.
 */
#include "qorv2_fixtures.h"

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"

using namespace Qorv2;
using namespace Qorv2Test;

TEST(Qorv2AmigaPacked, ChunksAndLengthPrefixedBlobs) {
	Common::Array<byte> out;
	const Bytes raw(64000, 7);
	// Data without a PP20 tag passes through unchanged, whether it is 64000 bytes or 2.
	EXPECT_TRUE(decompressAmigaChunkToBuffer(raw.data(), (uint32)raw.size(), out));
	EXPECT_EQ(out.size(), 64000u);
	const Bytes two = {1, 2};
	EXPECT_TRUE(decompressAmigaChunkToBuffer(two.data(), 2, out));
	EXPECT_EQ(out, Common::Array<byte>({1, 2}));

	// A blob is a big-endian 4-byte length followed by its bytes, here packed as a whole; the
	// length 3 yields the three letters. Of the cases below, length 0 leaves the output alone, 5
	// with only 3 bytes fails, and 2 with 3 bytes keeps the first 2.
	const Bytes packed = pp({0, 0, 0, 3, 0x41, 0x42, 0x43});
	out.clear();
	EXPECT_TRUE(amigaMxmmDecodeLengthPrefixedBlob(packed.data(), (uint32)packed.size(), out));
	EXPECT_EQ(out, Common::Array<byte>({0x41, 0x42, 0x43}));
	out = Common::Array<byte>({9});
	const Bytes empty = {0, 0, 0, 0};
	EXPECT_TRUE(amigaMxmmDecodeLengthPrefixedBlob(empty.data(), 4, out));
	EXPECT_EQ(out, Common::Array<byte>({9})) << "an empty blob leaves the output";
	const Bytes cut = {0, 0, 0, 5, 1, 2, 3};
	EXPECT_FALSE(amigaMxmmDecodeLengthPrefixedBlob(cut.data(), (uint32)cut.size(), out));
	const Bytes longer = {0, 0, 0, 2, 1, 2, 3};
	EXPECT_TRUE(amigaMxmmDecodeLengthPrefixedBlob(longer.data(), (uint32)longer.size(), out));
	EXPECT_EQ(out, Common::Array<byte>({1, 2}));

	uint32 size = 99;
	const Bytes eleven = {'P', 'P', '2', '0', 1, 2, 3, 4, 5, 6, 7};
	// Eleven bytes with a PP20 tag are too few to unpack, and size is zeroed although it came in
	// as 99.
	EXPECT_EQ(Qorv2AmigaArchive::decompressPP20(eleven.data(), 11, size), nullptr);
	EXPECT_EQ(size, 0u);
	Bytes broken = pp(Bytes(100, 1));
	broken[broken.size() - 4] = 0xFF; // an unpacked length the data cannot give
	EXPECT_EQ(Qorv2AmigaArchive::decompressPP20(broken.data(), (uint32)broken.size(), size), nullptr);
}

TEST(Qorv2AmigaMxmm, SectionsAndTail) {
	const Bytes tail = amigaTail(40, 20, {5, 6}, {10, 20, 30, 0, 4});
	// Section 1 becomes the distance map and section 2 the walk map. Section 3 is the area map, as
	// in AreaMapRows, section 4 the three-byte "MXA" and sections 5 and 6 the script and strings.
	const Bytes record = amigaMxmm({Bytes(), Bytes(64000, 3), pp(Bytes(63999, 1)), Bytes(), Bytes({'M', 'X', 'A'}),
	                                lengthPrefixed({1, 2, 3}), lengthPrefixed({'s'})},
	                               tail);
	Common::Array<byte> walk, distance, shadow, script, strings;
	EXPECT_TRUE(extractAmigaMxmmSceneMaps(record.data(), (uint32)record.size(), walk, distance, shadow));
	EXPECT_EQ(distance.size(), 64000u);
	EXPECT_TRUE(walk.empty()) << "a map of 63,999 bytes is dropped";
	EXPECT_TRUE(extractAmigaMxmmSceneScript(record.data(), (uint32)record.size(), script, strings));
	EXPECT_EQ(script, Common::Array<byte>({1, 2, 3}));
	EXPECT_EQ(strings, Common::Array<byte>({'s'}));
	uint16 count;
	Common::Array<AmigaPathfindingNode> nodes;
	// The tail's counts of 40 nodes and 20 colours both come back as 16. Colour 1's low byte is
	// the second listed colour, 6.
	ASSERT_TRUE(extractAmigaMxmmScenePathfinding(record.data(), (uint32)record.size(), count, nodes));
	EXPECT_EQ(count, 16);
	ASSERT_EQ(nodes.size(), 16u);
	EXPECT_EQ(nodes[2].x, 20);
	Common::Array<uint16> colors;
	ASSERT_TRUE(extractAmigaMxmmSceneHotspotColors(record.data(), (uint32)record.size(), count, colors));
	EXPECT_EQ(count, 16);
	EXPECT_EQ(colors[1] & 0xFF, 6);
	uint16 a, b, c, d, e;
	// The walk parameters come back in tail order: a is 10, d is 0 and e is 4.
	ASSERT_TRUE(extractAmigaMxmmSceneWalkParams(record.data(), (uint32)record.size(), a, b, c, d, e));
	EXPECT_EQ(a, 10);
	EXPECT_EQ(d, 0);
	EXPECT_EQ(e, 4);
	EXPECT_FALSE(amigaMxmmHasMxaaOverlay(record.data(), (uint32)record.size())) << "3 bytes hold no overlay";

	// A record with no sections ends at offset 38. Without a tail, pathfinding and script
	// extraction fail, and the script output is left empty.
	const Bytes bare = amigaMxmm({}, Bytes());
	AmigaMxmmLayout layout;
	ASSERT_TRUE(parseAmigaMxmmLayout(bare.data(), (uint32)bare.size(), layout));
	EXPECT_EQ(layout.endOffset, 38u);
	EXPECT_FALSE(extractAmigaMxmmScenePathfinding(bare.data(), (uint32)bare.size(), count, nodes));
	EXPECT_FALSE(extractAmigaMxmmSceneScript(bare.data(), (uint32)bare.size(), script, strings));
	EXPECT_TRUE(script.empty());

	Bytes negative = amigaMxmm({}, tail);
	negative[10] = 0xFF; // section 0 length -1...
	negative[11] = negative[12] = negative[13] = 0xFF;
	EXPECT_TRUE(extractAmigaMxmmSceneWalkParams(negative.data(), (uint32)negative.size(), a, b, c, d, e))
	    << "a negative length is an empty section";
	Bytes overrun = amigaMxmm({Bytes(4)}, tail);
	// Setting byte 13 to 0xF0 makes section 0's length larger than its 4 bytes and the rest of the
	// record, so the tail cannot be reached.
	overrun[13] = 0xF0;
	EXPECT_FALSE(extractAmigaMxmmSceneWalkParams(overrun.data(), (uint32)overrun.size(), a, b, c, d, e));
}

TEST(Qorv2AmigaMxmm, AreaMapRows) {
	Writer mxcc;
	// The header is followed by 200 big-endian row offsets: 6 for row 0 and 12 for every later
	// row, then the rows' bytes. 730 bytes is the smallest size accepted, as the 729-byte copy
	// below shows.
	mxcc.text("MXCC").be16(1).fill(4);
	const Bytes row0 = {0x01, 5, 0xFF, 0x01, 7, 0xFF};
	const Bytes row1 = {0x01, 5, 0, 9, 0x01, 5};
	mxcc.be16((uint16_t)row0.size());
	for (int k = 1; k < 200; k++)
		mxcc.be16((uint16_t)(row0.size() + row1.size()));
	mxcc.bytes(row0).bytes(row1);
	mxcc.padTo(730);
	const Bytes record = amigaMxmm({Bytes(), Bytes(), Bytes(), mxcc.data}, amigaTail(0, 0, {}, {}));
	Common::Array<byte> map;
	ASSERT_TRUE(extractAmigaMxmmMxccHotspotMap(record.data(), (uint32)record.size(), map));
	// 01 c n is a run. 01 05 FF fills 255 pixels, 0-254, with 5, and 01 07 FF fills from 255 until
	// it is cut at the row's end, 319. In row 1, the 9 after the empty run is a single pixel at
	// 320.
	EXPECT_EQ(map[254], 5);
	EXPECT_EQ(map[255], 7);
	EXPECT_EQ(map[319], 7);
	EXPECT_EQ(map[320], 9) << "01 05 00 writes nothing";
	EXPECT_EQ(map[321], 0) << "a run without its count ends the row";

	Bytes short729 = mxcc.data;
	short729.pop_back();
	const Bytes refused = amigaMxmm({Bytes(), Bytes(), Bytes(), short729}, Bytes());
	EXPECT_FALSE(extractAmigaMxmmMxccHotspotMap(refused.data(), (uint32)refused.size(), map));
}

TEST(Qorv2AmigaBackground, RowPalettesBecomeOneSharedPalette) {
	// Registers below 160 are 1, the rest 17, and one pixel of row 0 uses 33. Global i is the grey
	// i * 0x111, and colour 0 is overridden with 0x0F80.
	const Bytes registers = picture(320, 200, [](int x, int y) { return x < 160 ? 1 : (y == 0 && x == 319 ? 33 : 17); });
	std::vector<uint16_t> global(32);
	for (int i = 0; i < 32; i++)
		global[i] = (uint16_t)(i * 0x111 & 0xFFF);
	global[0] = 0x0F80;
	std::vector<uint16_t> rows(200 * 16);
	for (int y = 0; y < 200; y++)
		for (int i = 0; i < 16; i++)
			rows[y * 16 + i] = global[16 + i];
	rows[16] = 0x0123; // row 1's register 1 is a new colour
	const Bytes chunk = amigaBackground(registers, global, rows);
	const Bytes record = amigaMxmm({pp(chunk)}, Bytes());
	Common::Array<byte> pixels, remap;
	Graphics::Palette palette(256);
	uint32 count = 0;
	ASSERT_TRUE(decodeAmigaMxmmSceneBackground(record.data(), (uint32)record.size(), pixels, palette, count, remap));
	// 66 colours: 32 globals, their halves at 32-63, row 1's new colour at 64 and its half at 65.
	EXPECT_EQ(count, 66u);
	EXPECT_EQ(pixels[0], 16) << "row 0's register 1 is global colour 16";
	EXPECT_EQ(pixels[320], 64) << "the new colour of row 1";
	EXPECT_EQ(pixels[200], 1) << "register 17 is global colour 1";
	byte r, g, b;
	palette.get(0, r, g, b);
	// Each 4-bit channel is multiplied by 17, so F gives 255 and 8 gives 136. Entry 32 holds these
	// halved, 127 and 68.
	EXPECT_EQ(r, 255);
	EXPECT_EQ(g, 136);
	palette.get(32, r, g, b);
	EXPECT_EQ(r, 127);
	EXPECT_EQ(g, 68);
	EXPECT_EQ(remap.size(), 12800u);
	EXPECT_EQ(remap[1], 16);
	EXPECT_EQ(remap[64 + 1], 64);
	EXPECT_EQ(remap[64 + 33], 65) << "the new colour's half is appended by the table";

	// 54432 bytes is the smallest chunk accepted. One byte less fails and resets count to 0.
	const Bytes shortChunk(chunk.begin(), chunk.begin() + 54431);
	const Bytes tooShort = amigaMxmm({shortChunk}, Bytes());
	EXPECT_FALSE(decodeAmigaMxmmSceneBackground(tooShort.data(), (uint32)tooShort.size(), pixels, palette, count, remap));
	EXPECT_EQ(count, 0u);
	const Bytes exact(chunk.begin(), chunk.begin() + 54432);
	const Bytes enough = amigaMxmm({exact}, Bytes());
	EXPECT_TRUE(decodeAmigaMxmmSceneBackground(enough.data(), (uint32)enough.size(), pixels, palette, count, remap));
}

TEST(Qorv2AmigaSprites, AnimationSlotsBecomeBlobs) {
	const Bytes frame = {1, 2, 3, 4, 5, 6, 7, 63};
	const Bytes object = amigaMxoo({9}, {8}, {amigaAnimSlot(0, 0, 8, 1, {frame})}, Bytes());
	AmigaMxooInfo info;
	ASSERT_TRUE(parseAmigaMxoo(object.data(), (uint32)object.size(), info));
	Common::Array<byte> blob;
	ASSERT_TRUE(convertAmigaAnimSlotToDosBlob(object.data(), (uint32)object.size(), info.animSlotOffsets[0], blob));
	// 33 bytes: a 25-byte header, then the 8-byte frame copied unchanged.
	ASSERT_EQ(blob.size(), 33u);
	EXPECT_EQ(READ_LE_UINT16(blob.data() + 2), 1) << "word 1 of 0 becomes 1";
	EXPECT_EQ(blob[12], 10);
	EXPECT_EQ(Bytes(blob.begin() + 25, blob.end()), frame);

	// The slot header grows with word 0 on top of a base of 14 bytes: 5 adds 4, 4 and 3 add 2, and
	// 2 adds nothing.
	for (const auto &[word0, skipped] : std::vector<std::pair<uint16_t, uint32_t>>{{5, 4}, {4, 2}, {3, 2}, {2, 0}}) {
		const Bytes slot = amigaMxoo({}, {}, {amigaAnimSlot(word0, 1, 9, 3, {Bytes(27, 1)})}, Bytes());
		AmigaAnimSlotInfo slotInfo;
		ASSERT_TRUE(parseAmigaMxoo(slot.data(), (uint32)slot.size(), info));
		ASSERT_TRUE(inspectAmigaAnimSlot(slot.data(), (uint32)slot.size(), info.animSlotOffsets[0], slotInfo));
		EXPECT_EQ(slotInfo.headerLength, 14 + skipped) << word0;
	}
	AmigaAnimSlotInfo none;
	// No slot can sit at offset 0xFFFFFFFF. Below, a slot of 257 frames cannot become a blob.
	EXPECT_FALSE(inspectAmigaAnimSlot(object.data(), (uint32)object.size(), 0xFFFFFFFF, none));
	std::vector<Bytes> frames(257, Bytes(8, 1));
	const Bytes many = amigaMxoo({}, {}, {amigaAnimSlot(0, 1, 8, 1, frames)}, Bytes());
	ASSERT_TRUE(parseAmigaMxoo(many.data(), (uint32)many.size(), info));
	EXPECT_FALSE(convertAmigaAnimSlotToDosBlob(many.data(), (uint32)many.size(), info.animSlotOffsets[0], blob));
}

TEST(Qorv2AmigaSprites, SimpleImagesAndMasks) {
	// A 17 by 2 sprite in colours 0-16 must decode back to the same pixels.
	const Bytes pixels = picture(17, 2, [](int x, int) { return x % 32; });
	Bytes sprite = amigaSimpleSprite(17, 2, pixels);
	uint16 w, h;
	Common::Array<byte> out;
	ASSERT_TRUE(Qorv2AmigaArchive::decodePlanarSprite(sprite.data(), (uint32)sprite.size(), w, h, out));
	EXPECT_EQ(Bytes(out.begin(), out.end()), pixels);
	Bytes mask(34, 1);
	// A clear mask bit at pixel 7 gives colour 0 there, while pixel 8 keeps its colour.
	mask[7] = 0;
	Bytes masked = amigaSimpleSprite(17, 2, pixels, mask);
	ASSERT_TRUE(Qorv2AmigaArchive::decodePlanarSprite(masked.data(), (uint32)masked.size(), w, h, out));
	EXPECT_EQ(out[7], 0) << "colour 7 under a clear mask bit";
	EXPECT_EQ(out[8], 8);
	Bytes odd = sprite;
	odd.insert(odd.end(), 3, 0);
	// Once byte 7 holds an odd image area the decode fails, but width and height were already
	// written.
	odd[7] = (uint8_t)(odd.size()); // A = 33 bytes of image area
	EXPECT_FALSE(Qorv2AmigaArchive::decodePlanarSprite(odd.data(), (uint32)odd.size(), w, h, out));
	EXPECT_EQ(w, 17) << "the size is kept even when a later check fails";
	Common::Array<byte> blob;
	ASSERT_TRUE(convertAmigaSimpleSpriteToDosBlob(sprite.data(), (uint32)sprite.size(), blob));
	// A 24-byte head plus 17 * 2 pixels.
	EXPECT_EQ(blob.size(), 24u + 34);
	AmigaMxooInfo info;
	EXPECT_FALSE(parseAmigaMxoo(sprite.data(), (uint32)sprite.size(), info)) << "a simple image is no full object";
}

TEST(Qorv2AmigaSprites, PortraitsUseTheInterfaceSlots) {
	// A 240 by 80 atlas in six planes is cut into three frames 80 pixels wide. The first row's
	// values 16, 48, 17 and 32 come out as 16, 48, 241 and 224.
	Bytes atlas = picture(240, 80, [](int x, int) { return x < 80 ? 16 : x < 160 ? 1 : 63; });
	atlas[1] = 48;
	atlas[2] = 17;
	atlas[3] = 32;
	const Bytes object = amigaMxoo({}, {}, {}, toPlanes(atlas, 240, 80, 6));
	AmigaMxooInfo info;
	ASSERT_TRUE(parseAmigaMxoo(object.data(), (uint32)object.size(), info));
	Common::Array<byte> blob;
	ASSERT_TRUE(convertAmigaPortraitAtlasToDosBlob(object.data(), (uint32)object.size(), info.portraitAtlasOffset, blob));
	// 19247 = 17 + 3 * 6410: each frame is a 10-byte head and 6400 pixels, so frame 0's first
	// pixel is at 27.
	ASSERT_EQ(blob.size(), 19247u);
	const uint first = 14 + 3 + 10;
	EXPECT_EQ(Bytes(blob.begin() + first, blob.begin() + first + 4), Bytes({16, 48, 241, 224}));
	EXPECT_EQ(blob[first + 6410], 241) << "frame 2 is columns 80-159";
	// Frame 2, the columns of colour 63, remaps to 239.
	EXPECT_EQ(blob[first + 2 * 6410], 239);
}

TEST(Qorv2AmigaObjects, HeadersScriptsAndStrings) {
	const Bytes object = amigaMxoo({1, 2, 3}, {}, {}, Bytes());
	AmigaMxooInfo info;
	ASSERT_TRUE(parseAmigaMxoo(object.data(), (uint32)object.size(), info));
	// For a three-byte script with no strings, the script sits at 114 and the data length is 102.
	// The empty string block still succeeds.
	EXPECT_EQ(info.scriptOffset, 114u);
	EXPECT_EQ(info.dataLength, 102u);
	Common::Array<byte> out;
	EXPECT_TRUE(extractAmigaScript(object.data(), (uint32)object.size(), out));
	EXPECT_EQ(out, Common::Array<byte>({1, 2, 3}));
	EXPECT_TRUE(extractAmigaStringBlock(object.data(), (uint32)object.size(), out));
	EXPECT_TRUE(out.empty());
	Bytes early = object;
	// Setting byte 7 to 113, one below the parsed script offset, makes the parse fail.
	early[7] = 113;
	EXPECT_FALSE(parseAmigaMxoo(early.data(), (uint32)early.size(), info));
}

TEST(Qorv2AmigaFonts, GlyphsAreCutFromTheStrip) {
	const Bytes strip = picture(64, 10, [](int x, int y) { return (x + y) % 64; });
	const Bytes font = amigaMxff(12, 10, 64, {{'A', 0x4E, 5}, {'B', 3, 20}, {'C', 3, 16}, {'D', 1, 4}}, strip);
	Common::Array<AmigaMxffGlyph> glyphs;
	// Only C and D survive; B differs from C only by being 4 pixels wider. The height is the
	// smaller of the first two arguments: 12 and 10 give 10, and below, 8 and 10 give 8.
	ASSERT_TRUE(decodeAmigaMxffFont(font.data(), (uint32)font.size(), glyphs));
	ASSERT_EQ(glyphs.size(), 2u);
	EXPECT_EQ(glyphs[0].code, 'C');
	EXPECT_EQ(glyphs[0].height, 10);
	EXPECT_EQ(glyphs[1].code, 'D');
	EXPECT_EQ(glyphs[1].pixels[0], 16);
	const Bytes smaller = amigaMxff(8, 10, 64, {{'C', 3, 16}}, strip);
	ASSERT_TRUE(decodeAmigaMxffFont(smaller.data(), (uint32)smaller.size(), glyphs));
	EXPECT_EQ(glyphs[0].height, 8);
}

TEST(Qorv2AmigaFonts, ColumnsPastTheStoredStripRowsAreBlank) {
	// A strip 20 pixels wide stores rows of 2 bytes: columns 16-19 exist in the
	// header's width only.
	const Bytes strip = picture(16, 3, [](int x, int y) { return 1 + (x + 7 * y) % 60; });
	const Bytes font = amigaMxff(3, 3, 20, {{'A', 0, 20}}, strip);
	Common::Array<AmigaMxffGlyph> glyphs;
	ASSERT_TRUE(decodeAmigaMxffFont(font.data(), (uint32)font.size(), glyphs));
	ASSERT_EQ(glyphs.size(), 1u);
	ASSERT_EQ(glyphs[0].pixels.size(), 60u);
	for (int y = 0; y < 3; y++)
		for (int x = 0; x < 20; x++)
			EXPECT_EQ(glyphs[0].pixels[y * 20 + x], x < 16 ? strip[y * 16 + x] : 0) << x << "," << y;
}

TEST(Qorv2AmigaSamples, RatesAndSigns) {
	// A 4-byte tag, 12 bytes of filler, 20 and the period as big-endian words, then three signed
	// samples. The header is 20 bytes.
	auto sample = [](uint16_t period, size_t size) {
		Writer w;
		w.text("MXOS").fill(12).be16(20).be16(period);
		w.u8(0x80).u8(0x00).u8(0x7F);
		w.padTo(size);
		return w.data;
	};
	// Periods 128 and 124 give 27965 and 28867, while 123, 79 and 1024 all fall back to 8000.
	for (const auto &[period, rate] : std::vector<std::pair<uint16_t, uint16_t>>{
	         {128, 27965}, {124, 28867}, {123, 8000}, {1024, 8000}, {79, 8000}}) {
		const Bytes s = sample(period, 40);
		Common::Array<byte> out;
		uint16 r;
		ASSERT_TRUE(extractAmigaMxosPcm(s.data(), (uint32)s.size(), out, r));
		EXPECT_EQ(r, rate) << period;
		// Signed samples become unsigned by flipping the top bit: 0x80 gives 0x00, 0x00 gives 0x80
		// and 0x7F gives 0xFF.
		EXPECT_EQ(out[0], 0x00);
		EXPECT_EQ(out[1], 0x80);
		EXPECT_EQ(out[2], 0xFF);
	}
	Common::Array<byte> out;
	uint16 r;
	// 35 bytes leave 15 sample bytes, which is refused. 36 leave 16, the fewest accepted.
	const Bytes fifteen = sample(128, 35), sixteen = sample(128, 36);
	EXPECT_FALSE(extractAmigaMxosPcm(fifteen.data(), 35, out, r));
	EXPECT_TRUE(extractAmigaMxosPcm(sixteen.data(), 36, out, r));
	EXPECT_EQ(out.size(), 16u);
}

TEST(Qorv2AmigaColours, TwelveBitColoursAndInterfaceSlots) {
	byte r, g, b;
	// Each 4-bit channel v becomes v * 63 / 15 rounded down: 8 gives 33 and 3 gives 12. Bits above
	// the low 12 are ignored, as 0xF123 shows.
	amiga12ToVga6(0x0F80, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({63, 33, 0}));
	amiga12ToVga6(0xF123, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({4, 8, 12}));
	// 0, 16, 48 and 200 are kept. 1 goes to 241, 15 to 255, 17 to 241, 32 to 224, 33 to 225 and 63
	// to 239.
	for (const auto &[from, to] : std::vector<std::pair<int, int>>{
	         {0, 0}, {1, 241}, {15, 255}, {16, 16}, {17, 241}, {32, 224}, {33, 225}, {48, 48}, {63, 239}, {200, 200}})
		EXPECT_EQ(remapAmigaCopperIndexToStableUi((byte)from), to) << from;
}
