/*
 * Checks resource loading for delta animations, overlay and dialogue fonts, and scrambled or plain
 * strings. It also checks the fallback glyphs that Text adds to fonts that lack them. Payloads are
 * built in memory with Writer, and withResources places them in a scene resource table so that
 * loaders find them by type number. Loader tests go through Qorv2Engine, while the fallback tests
 * drive a bare Text directly and compare pixels made by patternGlyph.
 */
#include "qorv2_fixtures.h"

#include "common/memstream.h"

#include <functional>
#include <memory>

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

/** A delta-animation payload of `total` frames; frame i has i % 3 + 1 strips (frame 3 points past the file). */
Bytes deltaPayload(uint16_t total, uint16_t strips = 0) {
	Writer w;
	// The header is an 8-byte magic tag, a zero 32-bit word and the 16-bit frame count. Three
	// 4096-byte offset tables follow it, then a 768-byte palette.
	w.text("KVRDDLTA").le32(0).le16(total);
	const size_t tables = w.size();
	w.fill(3 * 4096);
	Bytes palette(768);
	for (size_t i = 0; i < 768; i++)
		palette[i] = (uint8_t)(i % 64);
	w.bytes(palette);
	for (int t = 0; t < 3; t++) {
		for (int i = 0; i < 512 && i < total; i++) {
			// Offsets are patched in after each frame's position is known. Frame 3 gets a huge
			// offset while its strip data is still written.
			w.patchLe32(tables + t * 4096 + 4 * i, i == 3 ? 0x7FFFFFF0 : (uint32_t)w.size());
			const uint16_t count = strips ? strips : (uint16_t)(i % 3 + 1);
			w.le16(count);
			// When strips is given, every frame claims that count but at most three strip records
			// follow it. Each record is the row 10 * table + strip, the word 4, then two zero
			// words.
			for (int s = 0; s < count && s < 3; s++)
				w.le16((uint16_t)(10 * t + s)).le16(4).le16(0).le16(0);
		}
	}
	return w.data;
}

} // namespace

class Qorv2Resources : public EngineFixture {
protected:
	/** An engine whose scene table names `payloads` as types 1, 2, ... */
	Qorv2Engine &withResources(const std::vector<Bytes> &payloads) {
		// The first 32 bytes are padding, so no payload starts at offset 0. Each payload is stored
		// after a 32-bit size word, and the table records where that word sits.
		Writer w;
		w.fill(32);
		Common::Array<uint32> table;
		for (const Bytes &p : payloads) {
			table.push_back((uint32)w.size());
			w.le32((uint32)p.size()).bytes(p);
		}
		Qorv2Engine &e = engineOver(w.data, 1);
		e._sceneResourceOffsets = table;
		return e;
	}
};

TEST_F(Qorv2Resources, DeltaAnimationsPickTheirTableByDetailLevel) {
	struct Case {
		uint16_t total;
		uint16_t level;
		bool fullRate;
		int frames; ///< -1: the load fails
	};
	// Each case gives the frame count, the detail level set in _panelOption, the full-rate flag
	// and the number of frames expected, or -1 when the load must fail. Levels 0 and 7 keep all 10
	// frames, as full rate does.
	for (const Case &c : std::vector<Case>{{512, 1, false, 512},
	                                       {10, 2, false, 4},
	                                       {2, 2, false, -1},
	                                       {10, 3, false, 2},
	                                       {10, 4, false, 2},
	                                       {4, 3, false, -1},
	                                       {10, 3, true, 10},
	                                       {10, 0, false, 10},
	                                       {10, 7, false, 10}}) {
		Qorv2Engine &e = withResources({deltaPayload(c.total)});
		e._panelOption = c.level;
		// The sound event is added before the load, so a load that reset it would fail the size
		// check below.
		e._deltaState.sfxEvents.push_back({1, "BOOM", false});
		// The stream is parked at 5 so the test can see that the load puts its position back.
		e._resourceStream->seek(5);
		EXPECT_EQ(e.loadDeltaAnimResource(1, 0, c.fullRate), c.frames >= 0) << c.total << "/" << c.level;
		EXPECT_EQ(e._resourceStream->pos(), 5);
		if (c.frames < 0) {
			EXPECT_FALSE(e._deltaState.loaded);
			continue;
		}
		EXPECT_EQ(e._deltaState.numFrames, c.frames);
		EXPECT_EQ(e._deltaState.sfxEvents.size(), 1u) << "sound effects survive a load";
	}
	// 513 frames are one more than an offset table's 512 entries, and the load must refuse them.
	Qorv2Engine &e = withResources({deltaPayload(513)});
	EXPECT_FALSE(e.loadDeltaAnimResource(1, 0, false));
}

TEST_F(Qorv2Resources, DeltaFramesReadTheirStrips) {
	Qorv2Engine &e = withResources({deltaPayload(6)});
	ASSERT_TRUE(e.loadDeltaAnimResource(1, 0, true));
	ASSERT_EQ(e._deltaState.frameList.size(), 6u);
	// Frame 2 has 2 % 3 + 1 = 3 strips.
	EXPECT_EQ(e._deltaState.frameList[2].strips.size(), 3u);
	// At full rate the first table is used, so strip 1 has row 10 * 0 + 1 = 1, and its 4 spans
	// come from the record's second word.
	EXPECT_EQ(e._deltaState.frameList[2].strips[1].row, 1);
	EXPECT_EQ(e._deltaState.frameList[2].strips[1].spans.size(), 4u);
	EXPECT_TRUE(e._deltaState.frameList[3].strips.empty()) << "a frame past the file stays empty";
	byte r, g, b;
	e._deltaState.palette.get(1, r, g, b);
	EXPECT_EQ(r, 3);

	// Both payloads hold one frame whose count word claims 401 or 400 strips.
	Qorv2Engine &big = withResources({deltaPayload(1, 401), deltaPayload(1, 400)});
	ASSERT_TRUE(big.loadDeltaAnimResource(1, 0, true));
	EXPECT_TRUE(big._deltaState.frameList[0].strips.empty()) << "401 strips are out of range";
	ASSERT_TRUE(big.loadDeltaAnimResource(2, 0, true));
	EXPECT_EQ(big._deltaState.frameList[0].strips.size(), 400u);
	EXPECT_EQ(big._deltaState.frameList[0].strips[0].spans.size(), 4u);
}

TEST_F(Qorv2Resources, OverlayFontsReplaceOnlyWhatTheyHold) {
	auto font = [](std::vector<int> heights) {
		Writer w;
		// Glyph i gets code 'a' + i, so the first font's glyph 5 is 'f'.
		w.text("KVRDFONT0100").le16((uint16_t)heights.size());
		for (size_t i = 0; i < heights.size(); i++)
			w.bytes(glyphRecord((uint8_t)('a' + i), 1, (uint16_t)heights[i], 1));
		return w.data;
	};
	// Type 3 claims 257 glyphs and type 4 claims none. No type 9 is in the table.
	Qorv2Engine &e = withResources({font(std::vector<int>(40, 5)), font({12, 18, 9}), Writer().fill(12).le16(257).data,
	                                Writer().fill(12).le16(0).data});
	ASSERT_TRUE(e.loadOverlayFont(1, 0));
	ASSERT_TRUE(e.loadOverlayFont(2, 0));
	EXPECT_EQ(e._text._overlayGlyphCount, 3);
	// The line height becomes the tallest of the new glyphs, 18, and not the old 5.
	EXPECT_EQ(e._text._overlayLineHeight, 18);
	EXPECT_EQ(e._text._overlayGlyphs[5].code, 'f') << "entries past the count keep the old font";
	EXPECT_FALSE(e.loadOverlayFont(3, 0));
	EXPECT_FALSE(e.loadOverlayFont(4, 0));
	EXPECT_FALSE(e.loadOverlayFont(9, 0));
	EXPECT_EQ(e._text._overlayGlyphCount, 3);
}

TEST(Qorv2Text, GlyphTablesHoldAtMost256) {
	TestSupport::WarningCapture log;
	Writer w;
	for (int i = 0; i < 300; i++)
		w.bytes(glyphRecord((uint8_t)i, 1, 1, 1));
	// The marker byte after 300 records shows where the read stopped.
	w.u8(0xAB);
	Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
	GlyphTable table;
	table.read(&stream, 300, "test");
	EXPECT_EQ(table.count, 256);
	EXPECT_EQ(stream.readByte(), 0xAB) << "the dropped glyphs are read past";
	EXPECT_EQ(log.count("only 256 kept"), 1u);
}

TEST_F(Qorv2Resources, StringsAreDescrambledTextByText) {
	const std::vector<std::string> texts = {"Guten Tag", "", "Ein langer Satz mit Umlauten \x84\x94\x81", "Ende"};
	const Bytes block = scrambleEntries(texts);
	Common::MemoryReadStream stream(block.data(), (uint32)block.size());
	Qorv2Engine &e = makeEngine();
	const Common::Array<Common::String> all = e.decodeStrings(&stream, 0, 4, 1, 0);
	ASSERT_EQ(all.size(), 4u);
	for (size_t i = 0; i < texts.size(); i++)
		EXPECT_EQ(std::string(all[i].c_str()), texts[i]);
	EXPECT_TRUE(e.decodeStrings(&stream, 0, 0, 1, 0).empty());
	// An entry is a 2-byte length followed by its text. The third entry starts at 2 + 9 ("Guten
	// Tag") + 2 (the empty entry) = 13.
	const int third = 2 + 9 + 2;
	EXPECT_EQ(e.computeStringIndex(&stream, 0), 0);
	EXPECT_EQ(e.computeStringIndex(&stream, 11), 1);
	EXPECT_EQ(e.computeStringIndex(&stream, third), 1) << "an empty entry before the offset stops the count";
	// The third text is 32 bytes long, so this offset is where "Ende" starts.
	EXPECT_EQ(e.computeStringIndex(&stream, third + 2 + 32), 1) << "and no entry after it is counted";
	// Keys repeat every 256 indices.
	EXPECT_EQ(stringKey(1), stringKey(257));
}

TEST_F(Qorv2Resources, AmigaStringsArePlainBigEndian) {
	Writer w;
	// Entries here are big-endian lengths followed by unscrambled text. "de" starts at 2 + 3 = 5.
	w.be16(3).text("abc").be16(2).text("de");
	Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	EXPECT_EQ(e.decodeStrings(&stream, 5, 1, 1, 0), Common::Array<Common::String>({"de"}));
	EXPECT_EQ(e.computeStringIndex(&stream, 5), 1);
}

namespace {

/** A glyph of `code`, `width` x `height`, whose pixel (x, y) is seed + y * width + x (modulo 256). */
GlyphData patternGlyph(uint8_t code, uint16_t width, uint16_t height, uint8_t seed = 1) {
	GlyphData g;
	g.code = code;
	g.width = width;
	g.height = height;
	// The pixels are row-major, and byte arithmetic wraps past 255.
	g.pixels.resize((uint32)width * height);
	for (uint32 i = 0; i < g.pixels.size(); i++)
		g.pixels[i] = (byte)(seed + i);
	return g;
}

/** The 26 capitals A-Z of a generation-1 intro font, 15 x 18, each with its own pattern. */
void introCapitals(Text &text) {
	// The seeds 7i + 1 give each capital different pixels, so a copied glyph can be traced back to
	// its source.
	for (int i = 0; i < 26; i++)
		text._overlayGlyphs[i] = patternGlyph((uint8_t)('A' + i), 15, 18, (uint8_t)(7 * i + 1));
	text._overlayGlyphCount = 26;
	text._overlayLineHeight = 18;
}

const GlyphData *overlayGlyph(const Text &text, uint8_t code) {
	// Returns the first glyph within the count that has the code, or null.
	for (uint i = 0; i < text._overlayGlyphCount; i++)
		if (text._overlayGlyphs[i].code == code)
			return &text._overlayGlyphs[i];
	return nullptr;
}

uint8_t at(const GlyphData &g, int x, int y) {
	return g.pixels[(uint32)y * g.width + x];
}

} // namespace

TEST(Qorv2Text, IntroFontOfTwentySixCapitalsGetsAccentsAndLowerCase) {
	std::unique_ptr<Text> text(new Text());
	introCapitals(*text);
	text->addIntroFontFallbacks();
	// 58 = 26 capitals + 3 built glyphs (codes 0x8F, 0x8E, 0x99) + 29 lower-case copies of all of
	// them.
	ASSERT_EQ(text->_overlayGlyphCount, 58);
	EXPECT_EQ(text->_overlayLineHeight, 18);
	const uint8_t order[] = {0x8F, 0x8E, 0x99};
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(text->_overlayGlyphs[26 + i].code, order[i]) << i;
	for (int i = 0; i < 29; i++) {
		const GlyphData &capital = text->_overlayGlyphs[i];
		// Entries 29 to 57 copy entries 0 to 28 in the same order, so 29 + 16 copies 'Q' and takes
		// code 'q'.
		const GlyphData &lower = text->_overlayGlyphs[29 + i];
		EXPECT_EQ(lower.pixels, capital.pixels) << i;
		EXPECT_EQ(lower.width, 15);
		EXPECT_EQ(lower.height, 18);
	}
	EXPECT_EQ(text->_overlayGlyphs[29 + 16].code, 'q');
	EXPECT_EQ(overlayGlyph(*text, 'q')->pixels, overlayGlyph(*text, 'Q')->pixels);
	EXPECT_EQ(overlayGlyph(*text, 0x86)->pixels, overlayGlyph(*text, 0x8F)->pixels);
	EXPECT_EQ(overlayGlyph(*text, 0x84)->pixels, overlayGlyph(*text, 0x8E)->pixels);
	EXPECT_EQ(overlayGlyph(*text, 0x94)->pixels, overlayGlyph(*text, 0x99)->pixels);

	// The capital is squeezed into rows 4-17: rows 4, 8, 12 and 16 of the letter are dropped.
	const GlyphData &a = text->_overlayGlyphs[0];
	const GlyphData &ring = *overlayGlyph(*text, 0x8F);
	// Fourteen of the eighteen rows fit under the four mark rows.
	const int kept[14] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17};
	for (int i = 0; i < 14; i++)
		for (int x = 0; x < 15; x++)
			ASSERT_EQ(at(ring, x, 4 + i), at(a, x, kept[i])) << "row " << 4 + i << " column " << x;
	// The ring from column 1; the dots from column 0 over 'A' and column 4 over 'O'.
	const uint8_t ringRows[4][15] = {{0, 0, 224, 224, 224, 0}, {0, 224, 196, 0, 198, 224},
	                                  {0, 224, 196, 0, 198, 224}, {0, 0, 224, 224, 224, 0}};
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 15; x++)
			EXPECT_EQ(at(ring, x, y), ringRows[y][x]) << x << "," << y;
	const uint8_t dots[4][7] = {{224, 224, 224, 0, 224, 224, 224}, {224, 196, 224, 0, 224, 198, 224},
	                            {224, 224, 224, 0, 224, 224, 224}, {0, 0, 0, 0, 0, 0, 0}};
	const GlyphData &aDots = *overlayGlyph(*text, 0x8E);
	const GlyphData &oDots = *overlayGlyph(*text, 0x99);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 15; x++) {
			EXPECT_EQ(at(aDots, x, y), x < 7 ? dots[y][x] : 0) << x << "," << y;
			EXPECT_EQ(at(oDots, x, y), x >= 4 && x < 11 ? dots[y][x - 4] : 0) << x << "," << y;
		}
	// Row 6 of the built glyph is row 4 + 2, and kept[2] is row 2 of 'O'.
	EXPECT_EQ(at(oDots, 3, 6), at(text->_overlayGlyphs['O' - 'A'], 3, 2));
}

TEST(Qorv2Text, IntroFontsOfOtherShapesStayAsTheyAre) {
	struct Case {
		const char *what;
		std::function<void(Text &)> spoil;
	};
	// Each case breaks one condition: exactly 26 glyphs, codes in A-Z order, and every glyph 15 x
	// 18. Any single break must leave the font unchanged.
	const std::vector<Case> cases = {
	    {"25 glyphs", [](Text &t) { t._overlayGlyphCount = 25; }},
	    {"27 glyphs", [](Text &t) { t._overlayGlyphs[26] = patternGlyph('!', 15, 18); t._overlayGlyphCount = 27; }},
	    {"not in A-Z order", [](Text &t) { std::swap(t._overlayGlyphs[3], t._overlayGlyphs[4]); }},
	    {"one letter 15 x 17", [](Text &t) { t._overlayGlyphs[10] = patternGlyph('K', 15, 17); }},
	    {"one letter 14 x 18", [](Text &t) { t._overlayGlyphs[25] = patternGlyph('Z', 14, 18); }},
	};
	for (const Case &c : cases) {
		std::unique_ptr<Text> text(new Text());
		introCapitals(*text);
		c.spoil(*text);
		const uint16 before = text->_overlayGlyphCount;
		text->addIntroFontFallbacks();
		EXPECT_EQ(text->_overlayGlyphCount, before) << c.what;
	}
}

TEST(Qorv2Text, DialogueFontGetsASemicolonFromCommaAndColon) {
	struct Case {
		const char *what;
		uint16_t colonWidth, colonHeight, commaWidth, commaHeight;
		bool hasSemicolon;
		bool built;
	};
	// A semicolon is built only when the widths match and the colon is taller than half the comma.
	// With a comma 9 tall that half is 9 / 2 = 4, so a colon of 4 is refused and 5 is accepted.
	// The new glyph takes the colon's rows 0 to 4 and the comma's rows below.
	for (const Case &c : std::vector<Case>{{"equal widths", 3, 7, 3, 9, false, true},
	                                       {"colon exactly half the comma's height", 3, 4, 3, 9, false, false},
	                                       {"colon just over half", 3, 5, 3, 9, false, true},
	                                       {"widths differ", 3, 7, 4, 9, false, false},
	                                       {"a semicolon already", 3, 7, 3, 9, true, false}}) {
		std::unique_ptr<Text> text(new Text());
		GlyphTable &font = text->_dialogueFont;
		font.glyphs[0] = patternGlyph('x', 5, 9);
		font.glyphs[1] = patternGlyph(':', c.colonWidth, c.colonHeight, 50);
		font.glyphs[2] = patternGlyph(',', c.commaWidth, c.commaHeight, 100);
		font.count = 3;
		if (c.hasSemicolon)
			font.glyphs[font.count++] = patternGlyph(';', 2, 2, 200);
		font.lineHeight = 9;
		const uint16 before = font.count;
		text->addDialogueFontFallbacks();
		ASSERT_EQ(font.count, before + (c.built ? 1 : 0)) << c.what;
		if (!c.built)
			continue;
		const GlyphData &semi = font.glyphs[3];
		const GlyphData &colon = font.glyphs[1];
		const GlyphData &comma = font.glyphs[2];
		EXPECT_EQ(semi.code, ';');
		EXPECT_EQ(semi.width, comma.width);
		EXPECT_EQ(semi.height, comma.height);
		for (int y = 0; y < comma.height; y++)
			for (int x = 0; x < comma.width; x++)
				EXPECT_EQ(at(semi, x, y), y <= comma.height / 2 ? at(colon, x, y) : at(comma, x, y))
				    << c.what << " " << x << "," << y;
	}
	// Without a colon or a comma there is nothing to build from.
	for (uint8_t missing : {':', ','}) {
		std::unique_ptr<Text> text(new Text());
		GlyphTable &font = text->_dialogueFont;
		// Only one of the two source glyphs is present.
		font.glyphs[0] = patternGlyph(missing == ':' ? ',' : ':', 3, 8);
		font.count = 1;
		text->addDialogueFontFallbacks();
		EXPECT_EQ(font.count, 1) << missing;
	}
}

TEST(Qorv2Text, DialogueFontGetsRingedLettersOfItsOwnSize) {
	struct Case {
		const char *what;
		uint16_t smallWidth, smallHeight, capitalWidth, capitalHeight;
		bool ownRing;
		std::vector<uint8_t> added;
	};
	// Code 0x86 is built from an 'a' at least 8 x 14, and 0x8F from an 'A' 8 wide and at most 13
	// tall. A glyph the font already holds is never replaced.
	for (const Case &c : std::vector<Case>{{"both fit", 8, 14, 8, 13, false, {0x86, 0x8F}},
	                                       {"'a' 7 wide", 7, 14, 8, 13, false, {0x8F}},
	                                       {"'a' 13 tall", 8, 13, 8, 13, false, {0x8F}},
	                                       {"'A' 14 tall", 8, 14, 8, 14, false, {0x86}},
	                                       {"its own 0x86", 8, 14, 8, 13, true, {0x8F}}}) {
		std::unique_ptr<Text> text(new Text());
		GlyphTable &font = text->_dialogueFont;
		font.glyphs[0] = patternGlyph('a', c.smallWidth, c.smallHeight);
		font.glyphs[1] = patternGlyph('A', c.capitalWidth, c.capitalHeight);
		font.count = 2;
		if (c.ownRing)
			font.glyphs[font.count++] = patternGlyph(0x86, 4, 4, 9);
		font.lineHeight = 10;
		const uint16 before = font.count;
		text->addDialogueFontFallbacks();
		ASSERT_EQ(font.count, before + c.added.size()) << c.what;
		for (size_t i = 0; i < c.added.size(); i++)
			EXPECT_EQ(font.glyphs[before + i].code, c.added[i]) << c.what;
		// The line height grows to the first added glyph's height: 14 for 0x86 and 13 for 0x8F.
		EXPECT_EQ(font.lineHeight, c.added.empty() ? 10 : c.added[0] == 0x86 ? 14 : 13) << c.what;
		if (c.ownRing)
			EXPECT_EQ(font.glyphs[2].width, 4) << "the font's own glyph stays";
	}
	std::unique_ptr<Text> text(new Text());
	GlyphTable &font = text->_dialogueFont;
	font.glyphs[0] = patternGlyph('a', 8, 14);
	font.count = 1;
	text->addDialogueFontFallbacks();
	ASSERT_EQ(font.count, 2);
	const GlyphData &ring = font.glyphs[1];
	// Built from 'a' alone, the ringed glyph takes that letter's 8 x 14 size.
	ASSERT_EQ(ring.pixels.size(), 8u * 14u);
	// Row 1 ".#X##X#." and the last row "..###.#.".
	const uint8_t row1[8] = {0, 224, 255, 224, 224, 255, 224, 0};
	const uint8_t row13[8] = {0, 0, 224, 224, 224, 0, 224, 0};
	for (int x = 0; x < 8; x++) {
		EXPECT_EQ(at(ring, x, 1), row1[x]) << x;
		EXPECT_EQ(at(ring, x, 13), row13[x]) << x;
	}
}

TEST(Qorv2Text, DialogueFontFallbacksStopWhenTheFontIsFull) {
	// With 255 glyphs only the semicolon fits, in the last entry. With 256 glyphs nothing is
	// added.
	for (uint16_t size : {255, 256}) {
		std::unique_ptr<Text> text(new Text());
		GlyphTable &font = text->_dialogueFont;
		font.glyphs[0] = patternGlyph(':', 3, 7);
		font.glyphs[1] = patternGlyph(',', 3, 9);
		font.glyphs[2] = patternGlyph('a', 8, 14);
		font.glyphs[3] = patternGlyph('A', 8, 13);
		for (uint i = 4; i < size; i++)
			font.glyphs[i] = patternGlyph((uint8_t)'0', 1, 1);
		font.count = size;
		text->addDialogueFontFallbacks();
		EXPECT_EQ(font.count, 256) << size;
		if (size == 255)
			EXPECT_EQ(font.glyphs[255].code, ';');
	}
	std::unique_ptr<Text> empty(new Text());
	// An empty font has no glyph to build from, so it stays at zero.
	empty->addDialogueFontFallbacks();
	EXPECT_EQ(empty->_dialogueFont.count, 0);
}

TEST_F(Qorv2Resources, GenerationOneIntroFontIsCompletedWhenLoaded) {
	Writer w;
	w.text("KVRDFONT0100").le16(26);
	for (int i = 0; i < 26; i++) {
		// Each raw record is a code byte, a width word and a height word. Its pixels are filled
		// with i + 1.
		w.u8((uint8_t)('A' + i)).le16(15).le16(18);
		w.fill(15 * 18, (uint8_t)(i + 1));
	}
	Qorv2Engine &e = withResources({w.data});
	ASSERT_TRUE(e.loadOverlayFont(1, 0));
	EXPECT_EQ(e._text._overlayGlyphCount, 58);
	const GlyphData *q = overlayGlyph(e._text, 'q');
	ASSERT_NE(q, nullptr);
	// 'q' is a copy of 'Q', letter 16, so its pixels hold 16 + 1 = 17.
	EXPECT_EQ(q->pixels[0], 'Q' - 'A' + 1);
}
