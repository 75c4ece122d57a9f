/*
 * Checks the game font: its 256-entry character map, taken from the first plausible map at three
 * fixed addresses in the executable or else from the built-in map; the PE32 reader that fetches
 * it; the glyph tables read from RESOURCE.000, whose bounds checks warn and leave the font empty;
 * and the width and drawing rules. The fixture helpers build executables and resources in memory,
 * and GameFolder places them where the path-based loaders look. The fuzz seeds at the end are
 * built the same way and must match the stored corpus byte for byte.
 */
#include <gtest/gtest.h>

#include "font.h"
#include "font_fixture.h"

#include "common/endian.h"
#include "common/memstream.h"
#include "graphics/surface.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The game font: its character map (executable or built-in), its glyph
// tables in RESOURCE.000, measuring and drawing.

using namespace FontFixture;
using Velmora::VelmoraFont;
using VelmoraFixtures::GameFolder;

namespace {

// The fixture executables' image base. The three map addresses are virtual addresses tried in this
// order, so each lies 0x400000 above its RVA.
const uint32 kImageBase = 0x400000;
const uint32 kMapAddresses[] = {0x501540, 0x4FE60C, 0x503FF8};

// A copy of the 256-byte built-in map that a test can change without touching the font's own
// table.
Bytes builtinMap() {
	const byte *m = VelmoraFont::builtinCharacterMap();
	return Bytes(m, m + 256);
}

/** One section from RVA 0xFE000 that covers all three map addresses, holding the given maps. */
Bytes exeWithMaps(const std::vector<std::pair<uint32, Bytes>> &maps) {
	// The section runs from RVA 0xFE000 to 0x104200, past the last map's end at
	// 0x103FF8+0x100=0x1040F8. Each map is copied at its address minus the base and the section
	// start; for example, 0x501540 lands at offset 0x3540.
	PeSection s{0xFE000, 0x6200, 0x6200, 0, Bytes(0x6200, 0)};
	for (const auto &m : maps)
		std::memcpy(s.data.data() + (m.first - kImageBase - 0xFE000), m.second.data(), m.second.size());
	return buildPe32(kImageBase, {s});
}

// ---------------------------------------------------------------------------
// Character maps

TEST(VelmoraFontMap, BuiltinMapEntries) {
	// The plausibility cases show that 0xFE marks the space and 0xFF a code without a glyph. The
	// letters run in sequence except that 'o' skips 0x28, which belongs to 0xA4.
	const struct {
		byte code;
		byte glyph;
	} cases[] = {
		{' ', 0xFE},  {'!', 0x53},  {'"', 0xFF},  {'%', 0x5A},  {'(', 0x44},  {')', 0x45},  {'0', 0x3A},
		{'9', 0x43},  {'@', 0x5B},  {'A', 0x00},  {'Z', 0x19},  {'a', 0x1A},  {'n', 0x27},  {'o', 0x29},
		{'z', 0x34},  {0x80, 0x5E}, {0x81, 0xFF}, {0xA0, 0x35}, {0xA1, 0x37}, {0xA3, 0x39}, {0xA4, 0x28},
		{0xA5, 0x56}, {0xFD, 0x51}, {0xFE, 0xFF}, {0x00, 0xFF}, {'^', 0xFF},  {'{', 0xFF},
	};
	const byte *map = VelmoraFont::builtinCharacterMap();
	for (const auto &c : cases)
		EXPECT_EQ(map[c.code], c.glyph) << "code " << (int)c.code;
	// The built-in map must itself pass the same check that executable maps face.
	EXPECT_TRUE(VelmoraFont::isPlausibleCharacterMap(VelmoraFixtures::toArray(builtinMap())));
}

// A map is refused when space is not 0xFE, a letter has no glyph or '?' is a space, and it needs
// at least 60 distinct glyphs. Merging b..g into a's glyph loses six and stays plausible, while
// b..h loses seven and fails, so the built-in map has six to spare.
TEST(VelmoraFontMap, PlausibilityTest) {
	const struct {
		const char *name;
		std::function<void(Bytes &)> change;
		bool plausible;
	} cases[] = {
		{"unchanged", [](Bytes &) {}, true},
		{"space is a glyph", [](Bytes &m) { m[' '] = 0x10; }, false},
		{"letter without glyph", [](Bytes &m) { m['q'] = 0xFF; }, false},
		{"question mark maps to space", [](Bytes &m) { m['?'] = 0xFE; }, false},
		{"60 distinct glyphs", [](Bytes &m) { for (char c = 'b'; c <= 'g'; c++) m[(byte)c] = m['a']; }, true},
		{"59 distinct glyphs", [](Bytes &m) { for (char c = 'b'; c <= 'h'; c++) m[(byte)c] = m['a']; }, false},
		{"other codes do not matter", [](Bytes &m) { memset(m.data() + 0x80, 0xFF, 0x80); m['#'] = 0xFE; }, true},
	};
	for (const auto &c : cases) {
		Bytes map = builtinMap();
		c.change(map);
		EXPECT_EQ(VelmoraFont::isPlausibleCharacterMap(VelmoraFixtures::toArray(map)), c.plausible) << c.name;
	}
	// A map one byte short is refused, whatever it holds.
	EXPECT_FALSE(VelmoraFont::isPlausibleCharacterMap(Common::Array<byte>(255, 0)));
}

TEST(VelmoraFontMap, ChoosesFirstPlausibleExecutableMap) {
	// The three maps differ from the built-in one only in the glyph for '#', so that entry tells
	// which map was chosen.
	const Bytes first = markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x11);
	const Bytes second = markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x22);
	const Bytes third = markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x33);
	Bytes badSpace = first;
	badSpace[' '] = 0x00;

	// A section whose virtual range holds the first address but whose raw
	// data lies past the end of the file; a later section would do.
	PeSection broken{0x101000, 0x1000, 0x1000, 0x7FFF0000, {}};
	const Bytes brokenFirst = buildPe32(kImageBase, {broken, sectionWithMap(0x101000, 0x1000, 0x101540, first)});
	// The section ends inside the map: skipped, the next section holding it is used.
	const Bytes straddling =
	    buildPe32(kImageBase, {PeSection{0x101000, 0x600, 0x600, 0, Bytes(0x600, 0)},
	                           sectionWithMap(0x101000, 0x1000, 0x101540, first)});
	// Only the raw size covers the map.
	PeSection rawOnly = sectionWithMap(0x101000, 0x1000, 0x101540, first);
	rawOnly.virtualSize = 0x10;

	// loadCharacterMap returns true in every case, falling back to the built-in map, and space
	// always stays 0xFE. In the broken case the first section holding the address decides: its
	// failed read is not retried in the later section. A section ending inside the map is instead
	// skipped.
	const struct {
		const char *name;
		bool haveExe;
		Bytes exe;
		byte marker; // the map's glyph for '#'; 0x59 is the built-in one
	} cases[] = {
		{"no executable", false, {}, 0x59},
		{"map at the first address", true, exeWithMaps({{kMapAddresses[0], first}, {kMapAddresses[1], second}}), 0x11},
		{"implausible first, second taken", true,
		 exeWithMaps({{kMapAddresses[0], badSpace}, {kMapAddresses[1], second}, {kMapAddresses[2], third}}), 0x22},
		{"only the third build", true, exeWithMaps({{kMapAddresses[2], third}}), 0x33},
		{"no plausible map", true, exeWithMaps({{kMapAddresses[0], badSpace}}), 0x59},
		{"raw data past the end decides", true, brokenFirst, 0x59},
		{"section ending inside the map", true, straddling, 0x11},
		{"raw size larger than virtual size", true, buildPe32(kImageBase, {rawOnly}), 0x11},
		{"image base above the addresses", true,
		 buildPe32(0x600000, {sectionWithMap(0x1000, 0x1000, 0x1540, first)}), 0x59},
		{"not an executable", true, Bytes(4096, 'x'), 0x59},
	};
	for (const auto &c : cases) {
		GameFolder folder;
		if (c.haveExe)
			folder.write("GRUMLETS.EXE", c.exe);
		VelmoraFont font;
		EXPECT_TRUE(font.loadCharacterMap(Common::Path("GRUMLETS.EXE"))) << c.name;
		ASSERT_EQ(font.characterMap().size(), 256u) << c.name;
		EXPECT_EQ(font.characterMap()['#'], c.marker) << c.name;
		EXPECT_EQ(font.characterMap()[' '], 0xFE) << c.name;
	}
}

// ---------------------------------------------------------------------------
// Reading at a virtual address

struct PeDamage {
	const char *name;
	std::function<void(Bytes &)> damage;
};

TEST(VelmoraFontPe, DamagedHeadersAreRefused) {
	const Bytes map = markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x11);
	const Bytes good = buildPe32(kImageBase, {sectionWithMap(0x101000, 0x1000, 0x101540, map)});
	// The fixture puts the PE header at 0x40. The COFF header follows the 4-byte signature, so the
	// optional header starts 24 bytes in, and the section table follows the 224-byte PE32 optional
	// header.
	const size_t e = 0x40, optional = e + 24, table = optional + 224;

	// Offsets used: 0x3C holds the header offset, e+6 the section count, e+20 the optional header
	// size, table+12 the section's virtual address and table+20 its raw data pointer. The value
	// 0x20B marks a 64-bit image.
	const PeDamage cases[] = {
		{"63 bytes", [](Bytes &b) { b.resize(63); }},
		{"header offset wraps", [](Bytes &b) { WRITE_LE_UINT32(b.data() + 0x3C, 0xFFFFFFF0); }},
		{"header offset near the end", [](Bytes &b) { WRITE_LE_UINT32(b.data() + 0x3C, (uint32)b.size() - 20); }},
		{"bad signature", [&](Bytes &b) { b[e + 1] = 'X'; }},
		{"signature without zeros", [&](Bytes &b) { b[e + 3] = 1; }},
		{"optional header too short", [&](Bytes &b) { WRITE_LE_UINT16(b.data() + e + 20, 31); }},
		{"optional header past the end", [&](Bytes &b) { WRITE_LE_UINT16(b.data() + e + 20, 0xFFFF); b.resize(0x1200); }},
		{"64-bit image", [&](Bytes &b) { WRITE_LE_UINT16(b.data() + optional, 0x20B); }},
		{"section table past the end", [&](Bytes &b) { WRITE_LE_UINT16(b.data() + e + 6, 0x7FFF); }},
		{"raw pointer wraps", [&](Bytes &b) { WRITE_LE_UINT32(b.data() + table + 20, 0xFFFFFF00); }},
		{"raw data cut short", [](Bytes &b) { b.resize(0x760); }}, // the map, at file offset 0x6A0, is cut
		{"section starts after the address", [&](Bytes &b) { WRITE_LE_UINT32(b.data() + table + 12, 0x101541); }},
		{"no sections", [&](Bytes &b) { WRITE_LE_UINT16(b.data() + e + 6, 0); }},
	};
	for (const PeDamage &c : cases) {
		Bytes exe = good;
		c.damage(exe);
		Common::MemoryReadStream stream(exe.data(), (uint32)exe.size());
		Common::Array<byte> out(256, 0);
		// Every kind of damage must make the read report failure.
		EXPECT_FALSE(VelmoraFont::readPeDataAtVa(stream, kMapAddresses[0], out)) << c.name;
	}

	Common::MemoryReadStream stream(good.data(), (uint32)good.size());
	Common::Array<byte> out(256, 0);
	ASSERT_TRUE(VelmoraFont::readPeDataAtVa(stream, kMapAddresses[0], out));
	EXPECT_EQ(Bytes(out.begin(), out.end()), map);
	// Below the base, the RVA would underflow. The last call asks for 256 bytes starting 255
	// before the section end at RVA 0x102000, which is one byte too many.
	EXPECT_FALSE(VelmoraFont::readPeDataAtVa(stream, kImageBase - 1, out)) << "below the image base";
	EXPECT_FALSE(VelmoraFont::readPeDataAtVa(stream, kImageBase + 0x101000 + 0x1000 - 255, out)) << "past the section";
}

TEST(VelmoraFontPe, PathFormReadsThroughSearchManager) {
	GameFolder folder;
	const Bytes map = markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x11);
	// The file is written in lower case and asked for in upper case, so the lookup through the
	// search manager has to ignore case.
	folder.write("game.exe", buildPe32(kImageBase, {sectionWithMap(0x101000, 0x1000, 0x101540, map)}));
	VelmoraFont font;
	Common::Array<byte> out(4, 0);
	// Reads 4 bytes at the map's '#' entry, so out[0] is the marker.
	ASSERT_TRUE(font.readPeDataAtVa(Common::Path("GAME.EXE"), 0x501540 + '#', out));
	EXPECT_EQ(out[0], 0x11);
	EXPECT_FALSE(font.readPeDataAtVa(Common::Path("missing.exe"), 0x501540, out));
}

// ---------------------------------------------------------------------------
// Loading the glyph tables

struct LoadFailure {
	const char *name;
	bool present;
	std::function<Bytes()> resource;
	const char *warning;
};

TEST(VelmoraFontLoad, FailuresWarnAndLeaveTheFontEmpty) {
	// Builds the uniform resource with entry 44 rewritten to offset p and size n and entry 45 to
	// size d. As the case names show, the cases use these as the pixel and descriptor table
	// bounds.
	auto withEntries = [](uint32 p, uint32 n, uint32 d) {
		return [=]() { return fontResource(uniformGlyphs()).rawEntry(44, p, n).rawEntry(45, 0, d).build(); };
	};
	const uint32 realSize = (uint32)fontResource(uniformGlyphs()).build().size();
	// Descriptors take 5 bytes each, so 12 breaks the multiple-of-5 rule, and 0x65*5+5 asks for
	// one descriptor more than the 0x65 the resource holds.
	const uint32 pixelBytes = 0x65 * 200;
	const LoadFailure cases[] = {
		{"missing file", false, nullptr, "Failed to open RESOURCE.000 for Velmora font"},
		{"800 bytes", true, [] { return Bytes(800, 0); }, "RESOURCE.000 is too small for Velmora font tables"},
		{"descriptor bytes not a multiple of 5", true, withEntries(801, pixelBytes, 12),
		 "RESOURCE.000 has invalid Velmora font table bounds"},
		{"pixels start past the end", true, withEntries(realSize + 1, 0, 0),
		 "RESOURCE.000 has invalid Velmora font table bounds"},
		{"pixels run past the end", true, withEntries(801, realSize, 0),
		 "RESOURCE.000 has invalid Velmora font table bounds"},
		{"offset plus size wraps", true, withEntries(0xFFFFFF00, 0x200, 0),
		 "RESOURCE.000 has invalid Velmora font table bounds"},
		{"descriptors run past the end", true, withEntries(801, pixelBytes, 0x65 * 5 + 5),
		 "RESOURCE.000 has invalid Velmora font table bounds"},
		{"descriptor size wraps", true, withEntries(801, pixelBytes, 0xFFFFFFFF),
		 "RESOURCE.000 has invalid Velmora font table bounds"},
	};
	for (const LoadFailure &c : cases) {
		GameFolder folder;
		if (c.present)
			folder.write("RESOURCE.000", c.resource());
		TestSupport::WarningCapture log;
		VelmoraFont font;
		EXPECT_FALSE(font.load()) << c.name;
		// Each failure warns exactly once and leaves every width at zero, so a font that failed to
		// load measures nothing.
		EXPECT_EQ(log.count(c.warning), 1u) << c.name;
		EXPECT_FALSE(font.isLoaded()) << c.name;
		EXPECT_EQ(font.getCharWidth('A'), 0) << c.name;
		EXPECT_EQ(font.getMaxCharWidth(), 0) << c.name;
	}
}

TEST(VelmoraFontLoad, MapIsBuiltEvenWhenTheTablesFail) {
	GameFolder folder;
	folder.write("RESOURCE.000", Bytes(100, 0));
	TestSupport::WarningCapture log;
	VelmoraFont font;
	// The character map is built even though the tables fail, so it still has all 256 entries.
	EXPECT_FALSE(font.load());
	EXPECT_EQ(font.characterMap().size(), 256u);
}

TEST(VelmoraFontLoad, WidestGlyphSetsMaxWidth) {
	GameFolder folder;
	folder.write("RESOURCE.000", fontResource({solidGlyph(5, 1), solidGlyph(23, 2), solidGlyph(1, 1)}).build());
	VelmoraFont font;
	ASSERT_TRUE(font.load());
	// Only the middle glyph gives the maximum, so the widest of all glyphs counts, not the first
	// or the last.
	EXPECT_EQ(font.getMaxCharWidth(), 21);
}

class VelmoraFontLoaded : public ::testing::Test {
protected:
	// Glyph 0 ('A'): 3 x 2 at top 1 with every pixel value; 1 ('B'): one
	// column; 2 ('C'): width 0; 3 ('D'): pixels outside the table. 'E' and
	// later letters have no descriptor.
	void SetUp() override {
		// Fields as used here: top, height, width, then the row-major pixel values. The
		// offsetOverride of 7 puts d's pixels outside the table.
		Glyph a{1, 2, 3, {1, 2, 0, 3, 4, 1}, -1};
		Glyph b{0, 2, 1, {1, 1}, -1};
		Glyph c{0, 0, 0, {}, -1};
		Glyph d{0, 4, 4, {1, 1}, 0};
		d.offsetOverride = 7;
		folder.write("RESOURCE.000", fontResource({a, b, c, d}).build());
		ASSERT_TRUE(font.load());
		surface.create(8, 8, Graphics::PixelFormat::createFormatCLUT8());
		// A distinct background makes every pixel the glyph leaves alone easy to check.
		surface.fillRect(Common::Rect(8, 8), kBackground);
	}
	void TearDown() override { surface.free(); }

	static constexpr byte kBackground = 0xEE;
	GameFolder folder;
	VelmoraFont font;
	Graphics::Surface surface;
};

TEST_F(VelmoraFontLoaded, Metrics) {
	// The tables are already loaded, so a second call returns true at once.
	EXPECT_TRUE(font.load()) << "a second load succeeds at once";
	EXPECT_EQ(font.glyphs().size(), 4u);
	EXPECT_EQ(font.getFontHeight(), 20);
	EXPECT_EQ(font.getMaxCharWidth(), 8) << "raised to the space's advance";
	// The advances fit glyph width less 2, floored at 0: A (width 3) gives 1, B (width 1) gives 0
	// and D (width 4) gives 2. Codes with no descriptor or glyph give 0, and 0x141 measures like
	// 'A'.
	const struct {
		uint32 chr;
		int width;
	} cases[] = {
		{' ', 8}, {'A', 1}, {'B', 0}, {'C', 0}, {'D', 2}, {'E', 0}, {'"', 0}, {0x141, 1}, {0x20, 8},
	};
	for (const auto &c : cases)
		EXPECT_EQ(font.getCharWidth(c.chr), c.width) << "char " << c.chr;
	// A, space, A gives 1 + 8 + 1 = 10.
	EXPECT_EQ(font.getStringWidth(Common::String("A A")), 10);
}

struct Pixel {
	int x, y;
	byte value;
};

struct DrawCase {
	const char *name;
	uint32 chr;
	int x, y;
	std::vector<Pixel> changed;
};

TEST_F(VelmoraFontLoaded, DrawsInksAndClipsPerPixel) {
	// Value 1 draws the ink, 2 and 3 draw the shadow, and 0 and 4 draw nothing. For 'A' at (1,1),
	// row 2 holds 1,2,0 and row 3 holds 3,4,1. Only the low byte 0x34 of 0x1200|ink is drawn.
	const byte ink = 0x34, shadow = 0x55;
	const DrawCase cases[] = {
		{"inside", 'A', 1, 1, {{1, 2, ink}, {2, 2, shadow}, {1, 3, shadow}, {3, 3, ink}}},
		{"above and left", 'A', -1, -2, {{1, 0, ink}}},
		{"below and right", 'A', 6, 5, {{6, 6, ink}, {7, 6, shadow}, {6, 7, shadow}}},
		{"code above 255", 0x141, 1, 1, {{1, 2, ink}, {2, 2, shadow}, {1, 3, shadow}, {3, 3, ink}}},
		{"one column", 'B', 4, 4, {{4, 4, ink}, {4, 5, ink}}},
		{"space", ' ', 0, 0, {}},
		{"zero width", 'C', 0, 0, {}},
		{"pixels outside the table", 'D', 0, 0, {}},
		{"no descriptor", 'E', 0, 0, {}},
		{"no glyph", '"', 0, 0, {}},
		{"far outside", 'A', -100, 300, {}},
	};
	// Clipping is per pixel. At (-1,-2) only the second row lands on y 0, and of it only the ink
	// at x 1 is inside. At (6,5) the pixels past x 7 are dropped.
	for (const DrawCase &c : cases) {
		surface.fillRect(Common::Rect(8, 8), kBackground);
		font.shadowColor = shadow;
		font.drawChar(&surface, c.chr, c.x, c.y, 0x1200 | ink);
		std::vector<byte> expected(64, kBackground);
		for (const Pixel &p : c.changed)
			expected[p.y * 8 + p.x] = p.value;
		const byte *pixels = (const byte *)surface.getPixels();
		EXPECT_EQ(std::vector<byte>(pixels, pixels + 64), expected) << c.name;
	}
}

TEST_F(VelmoraFontLoaded, DrawsNothingOnUnsuitableTargets) {
	// A null target, a 16-bit surface and an unloaded font all draw nothing and do not fail.
	font.drawChar((Graphics::Surface *)nullptr, 'A', 0, 0, 1);
	Graphics::Surface wide;
	wide.create(4, 4, Graphics::PixelFormat::createFormatRGB565());
	font.drawChar(&wide, 'A', 0, 0, 0xFFFF);
	const uint16 *p = (const uint16 *)wide.getPixels();
	EXPECT_EQ(std::vector<uint16>(p, p + 16), std::vector<uint16>(16, 0));
	wide.free();

	VelmoraFont empty;
	empty.drawChar(&surface, 'A', 1, 1, 1);
	EXPECT_EQ(surface.getPixel(1, 2), kBackground);
}

TEST(VelmoraFontStreams, LoadsFromOpenStreams) {
	const Bytes resource = fontResource(uniformGlyphs()).build();
	const Bytes exe = exeWithMaps({{kMapAddresses[0], markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x11)}});
	Common::MemoryReadStream resourceStream(resource.data(), (uint32)resource.size());
	Common::MemoryReadStream exeStream(exe.data(), (uint32)exe.size());
	VelmoraFont font;
	// The executable stream supplies the marked map and the resource stream the 0x65 uniform
	// glyphs, whose advance is 8.
	ASSERT_TRUE(font.loadFromStreams(resourceStream, &exeStream, "RESOURCE.000", "GRUMLETS.EXE"));
	EXPECT_EQ(font.characterMap()['#'], 0x11);
	EXPECT_EQ(font.getCharWidth('A'), 8);
	EXPECT_EQ(font.glyphs().size(), 0x65u);
}

// ---------------------------------------------------------------------------
// Fuzz seeds

std::vector<std::pair<std::string, Bytes>> fontSeeds() {
	// The seeds pair a font resource, of 0x65 small glyphs or of special ones, with no executable,
	// with one mapped executable, or with one whose first map has a bad space so that the map at
	// the third address is used.
	const std::vector<Glyph> small(0x65, solidGlyph(4, 3, 1));
	Glyph inks{2, 2, 3, {1, 2, 0, 3, 4, 1}, -1};
	Glyph clipped{0, 9, 9, {1}, 60000};
	const Bytes marked = markedMap(VelmoraFont::builtinCharacterMap(), '#', 0x11);
	Bytes badSpace = marked;
	badSpace[' '] = 0;
	const Bytes oneMap = buildPe32(kImageBase, {sectionWithMap(0x101500, 0x200, 0x101540, marked)});
	const Bytes twoMaps = buildPe32(kImageBase, {sectionWithMap(0x101500, 0x200, 0x101540, badSpace),
	                                            sectionWithMap(0x103F00, 0x200, 0x103FF8, marked)});
	Bytes subtitle = fontResource(small).build();
	const std::string text = "Aaaa bbbb cccc, dddd eeee! Ffff gggg hhhh iiii jjjj kkkk? 0123 4567 89";
	// In the subtitle seed, plain text follows the resource bytes within the input.
	subtitle.insert(subtitle.end(), text.begin(), text.end());
	return {{"builtin_map.bin", fuzzInput({}, fontResource(small).build())},
	        {"exe_map.bin", fuzzInput(oneMap, fontResource(small).build())},
	        {"third_map.bin", fuzzInput(twoMaps, fontResource({inks, clipped, solidGlyph(12, 20)}).build())},
	        {"subtitle.bin", fuzzInput(oneMap, subtitle)}};
}

// Regenerate with QUARNEL_WRITE_FUZZ_SEEDS=1 velmora_tests --gtest_filter='VelmoraFontSeeds.*'
TEST(VelmoraFontSeeds, MatchTheBuilderAndLoad) {
	const std::filesystem::path corpus = std::filesystem::path(QUARNEL_TEST_SOURCE_DIR) / "fuzz/corpus/velmora_font";
	for (const auto &seed : fontSeeds()) {
		// The corpus is rewritten only when the variable is set, through a scratch GameFolder file
		// and overwriting the old copy. Either way, the stored seed must then equal the builder's
		// output.
		if (getenv("QUARNEL_WRITE_FUZZ_SEEDS")) {
			std::filesystem::create_directories(corpus);
			GameFolder scratch;
			std::filesystem::copy_file(scratch.write(seed.first, seed.second), corpus / seed.first,
			                           std::filesystem::copy_options::overwrite_existing);
		}
		const std::string data = TestSupport::readFile(corpus / seed.first);
		EXPECT_EQ(Bytes(data.begin(), data.end()), seed.second) << seed.first;

		// Every seed loads, so the fuzzer starts past the table checks.
		const Bytes &in = seed.second;
		// Seed layout: a 4-byte little-endian executable size, the executable, then the resource.
		// A size of 0 means no executable stream is passed.
		const uint32 exeSize = READ_LE_UINT32(in.data());
		Common::MemoryReadStream exe(in.data() + 4, exeSize);
		Common::MemoryReadStream resource(in.data() + 4 + exeSize, (uint32)(in.size() - 4 - exeSize));
		VelmoraFont font;
		EXPECT_TRUE(font.loadFromStreams(resource, exeSize ? &exe : nullptr, "RESOURCE.000", "GRUMLETS.EXE"))
		    << seed.first;
	}
}

} // namespace
