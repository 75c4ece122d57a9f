// Picture, palette, font, script, text and animation resources.

#include "fixtures.h"

#include "common/textconsole.h"
#include "support/warning_capture.h"

#include "resources/animation_resource.h"
#include "resources/basic_resources.h"

#include <gtest/gtest.h>

using namespace BrimlockTest;

TEST(BrimlockResources, PictureAndPalette) {
	Brimlock::PictureResource picture;
	// The header is width 3 and height 2, then six pixel bytes row by row, so pixel (2, 1) is byte
	// 1 * 3 + 2 = 5, which holds 6.
	loadResource(picture, Writer().u16(3).u16(2).raw({1, 2, 3, 4, 5, 6}).bytes);
	ASSERT_EQ(picture._picture->w, 3);
	ASSERT_EQ(picture._picture->h, 2);
	EXPECT_EQ(((const byte *)picture._picture->getBasePtr(2, 1))[0], 6);

	TestSupport::WarningCapture warnings;
	Brimlock::PictureResource shortPicture;
	// A 4 x 4 picture with only two data bytes: the test expects the width kept at 4, the height
	// cut to 1, the two bytes at the start of row 0, zero in the rest of that row, and a warning
	// naming the sizes.
	loadResource(shortPicture, Writer().u16(4).u16(4).raw({9, 9}).bytes);
	EXPECT_EQ(((const byte *)shortPicture._picture->getBasePtr(1, 0))[0], 9);
	EXPECT_EQ(shortPicture._picture->h, 1);
	EXPECT_EQ(((const byte *)shortPicture._picture->getBasePtr(3, 0))[0], 0);
	EXPECT_TRUE(warnings.saw("PictureResource::load() picture of 4 x 4 has only 2 bytes"));

	Brimlock::PaletteResource palette;
	// Eight hundred bytes, each holding its own index modulo 256; the check on entry 767 shows the
	// last of the 768 palette bytes is read from offset 767, so it holds 255 and the surplus bytes
	// are ignored.
	Bytes colours(800);
	for (size_t i = 0; i < colours.size(); i++)
		colours[i] = (uint8_t)i;
	loadResource(palette, colours);
	EXPECT_EQ(palette._palette[767], 767 & 0xFF);
}

TEST(BrimlockResources, FontRecordsAndGlyphs) {
	Brimlock::FontResource font;
	// Three glyph records from code 32 cover codes 32 to 34, so 31 and 35 have no record; the
	// second record has no pixel bytes and yields null, the third yields its byte 7. The total
	// height of 12 is the 9 and the 3 passed after the glyphs added together.
	loadResource(font, buildFont(32, {{2, 1, 0, 1, 3, {5, 6}}, {0, 0, 0, 0, 4, {}}, {1, 1, 0, 0, 2, {7}}}, 9, 3));
	EXPECT_EQ(font._firstChar, 32);
	EXPECT_EQ(font._lastChar, 34);
	EXPECT_EQ(font._chars.size(), 3u);
	EXPECT_EQ(font._height, 9);
	EXPECT_EQ(font._totalHeight, 12);
	EXPECT_EQ(font._glyphDataStart, 38u);
	const byte *pixels = font.getGlyphPixels(font._chars[2]);
	ASSERT_NE(pixels, nullptr);
	EXPECT_EQ(pixels[0], 7);
	EXPECT_EQ(font.getGlyphPixels(font._chars[1]), nullptr);
	EXPECT_EQ(font.getChar(31), nullptr);
	EXPECT_EQ(font.getChar(35), nullptr);

	// A first code of 32 and a last of 255 make 224 records.
	Brimlock::FontResource wide;
	loadResource(wide, buildFont(32, std::vector<GlyphSpec>(224)));
	EXPECT_EQ(wide._chars.size(), 224u);

	// A glyph whose pixels lie past the data has none.
	Bytes damaged = buildFont(65, {{4, 4, 0, 0, 4, Bytes(16, 1)}});
	// Dropping the final byte leaves the 16 pixel bytes of this single 4 x 4 glyph one short of
	// the end.
	damaged.resize(damaged.size() - 1);
	Brimlock::FontResource cut;
	loadResource(cut, damaged);
	EXPECT_EQ(cut.getGlyphPixels(cut._chars[0]), nullptr);
}

TEST(BrimlockResources, ScriptPrograms) {
	Brimlock::ScriptResource script;
	// The table words 3, 4 and 5 fit word offsets from the start, bytes 6, 8 and 10: script 0
	// begins with 0xA, script 1 with 0xC, and script 2 keeps only the byte 0xE before the end.
	// Index 3 is past the count and gives null.
	loadResource(script, Writer().u16(3).u16(4).u16(5).raw({0xA, 0xB, 0xC, 0xD, 0xE}).bytes);
	ASSERT_EQ(script.getCount(), 3u);
	EXPECT_EQ(script.getScript(0)[0], 0xA);
	EXPECT_EQ(script.getScript(1)[0], 0xC);
	EXPECT_EQ(script.getScriptSize(2), 1u);
	EXPECT_EQ(script.getScript(3), nullptr);

	TestSupport::WarningCapture warnings;
	Brimlock::ScriptResource bad;
	loadResource(bad, Writer().u16(2).u16(200).u16(0).bytes); // script 1 starts past the end
	// The script that starts outside keeps a size of 0 instead of failing the whole load, and the
	// load warns.
	EXPECT_EQ(bad.getScriptSize(1), 0u);
	EXPECT_TRUE(warnings.saw("ScriptResource::load() script 1 starts outside the program"));
}

TEST(BrimlockResources, TextItemsPagesAndLines) {
	const std::string longest(255, 'x');
	Brimlock::TextResource text;
	// Each item gives a name, a speech flag, a speech slot and pages of lines; NOPAGE has no
	// pages, and a line of 255 characters is the longest kept whole.
	loadResource(text, buildText({{"GREET", true, 7, {{"Hello", "there"}, {}}},
	                              {"NOPAGE", false, -1, {}},
	                              {"SEVENCH", false, 2, {{longest}}}},
	                             "XSPEECH"));
	ASSERT_EQ(text._items.size(), 3u);
	EXPECT_EQ(text._soundPakName, "XSPEECH");
	const Brimlock::TextItem &greet = text.getText("GREET");
	EXPECT_TRUE(greet._hasSpeech);
	EXPECT_EQ(greet._speechPakSlot, 7);
	ASSERT_EQ(greet._pages.size(), 2u);
	EXPECT_EQ(greet._pages[0][1], "there");
	EXPECT_TRUE(greet._pages[1].empty());
	// Items are found by index as well as by name; index 1 is NOPAGE.
	EXPECT_TRUE(text.getText(1)._pages.empty());
	EXPECT_EQ(text.getText("SEVENCH")._pages[0][0].size(), 255u);
	// Names match only in full, so the prefix GREE is not found: getIndex answers -1 while getText
	// throws, as it does for index 3, one past the last item.
	EXPECT_EQ(text.getIndex("GREE"), -1);
	EXPECT_EQ(text.getIndex("SEVENCH"), 2);
	EXPECT_THROW(text.getText("GREE"), Common::FatalError);
	EXPECT_THROW(text.getText(3), Common::FatalError);
}

TEST(BrimlockResources, DamagedTextsStayInside) {
	TestSupport::WarningCapture warnings;
	// A line of 300 characters is cut to 255.
	Brimlock::TextResource longLine;
	loadResource(longLine, buildText({{"LONG", false, 0, {{std::string(300, 'y'), "next"}}}}, "P"));
	EXPECT_EQ(longLine.getText(0u)._pages[0][0].size(), 255u);
	// The line after the cut one still reads whole, so the cut drops the surplus characters
	// without shifting what follows.
	EXPECT_EQ(longLine.getText(0u)._pages[0][1], "next");
	EXPECT_TRUE(warnings.saw("cut"));

	// An index whose first offset never matches a row boundary stops at the data end.
	Bytes neverEnds = Writer().field("A", 7).u32(0xFFFFFFF0).field("B", 7).u32(5).bytes;
	Brimlock::TextResource index;
	loadResource(index, neverEnds);
	// Both index rows still become items, even though the first offset lies far beyond the data.
	EXPECT_EQ(index._items.size(), 2u);

	// An item offset past the end, and pages running out of data.
	Bytes truncated = buildText({{"T", false, 0, {{"abc", "def"}, {"ghi"}}}}, "P");
	// Dropping the last six bytes leaves the second page short of data; the item keeps only its
	// first page.
	truncated.resize(truncated.size() - 6);
	Brimlock::TextResource cut;
	loadResource(cut, truncated);
	EXPECT_EQ(cut.getText(0u)._pages.size(), 1u);
}

TEST(BrimlockResources, AnimationTables) {
	const Bytes cel = encodeCel(2, 2, {1, 2, 0, 3});
	Brimlock::AnimationResource anim;
	// One element with flags 0x80 and two commands and one without; two cels, the second 5 x 1;
	// two frame lists, the second empty. The command argument 0x0105 is expected to give _arg2 1,
	// its high byte.
	loadResource(anim, buildAnimation({{0x80, {{1, 0, {{3, -4}}}, {0, 0x0105, {{1, 1}, {2, 2}}}}}, {}},
	                                  {{2, 2, cel}, {5, 1, encodeCel(5, 1, {0, 4, 4, 0, 0})}},
	                                  {{{0, 10, 1, 2}, {1, 20, -1, -2}}, {}}));
	ASSERT_EQ(anim._elements.size(), 2u);
	EXPECT_EQ(anim._elements[0]->_flags, 0x80);
	ASSERT_EQ(anim._elements[0]->_commands.size(), 2u);
	EXPECT_EQ(anim._elements[0]->_commands[0]->_points[0].y, -4);
	EXPECT_EQ(anim._elements[0]->_commands[1]->_arg2, 1);
	EXPECT_EQ(anim._elements[0]->_commands[1]->_points.size(), 2u);
	EXPECT_TRUE(anim._elements[1]->_commands.empty());
	ASSERT_EQ(anim._cels.size(), 2u);
	EXPECT_EQ(anim._cels[0]->_width, 2);
	// Cel pixels are kept as the encoded bytes, not decoded.
	EXPECT_EQ(Bytes(anim._cels[0]->_data.begin(), anim._cels[0]->_data.end()), cel);
	// A cel whose spec sets no scale reads 100.
	EXPECT_EQ(anim._cels[1]->_scale, 100);
	ASSERT_EQ(anim._frameLists.size(), 2u);
	EXPECT_EQ(anim._frameLists[0]->_frames[1]->_ticks, 20);
	EXPECT_EQ(anim._frameLists[0]->_frames[1]->_yOffs, -2);
	EXPECT_TRUE(anim._frameLists[1]->_frames.empty());
}

TEST(BrimlockResources, AnimationCelSizesFollowTheSections) {
	// Section 1 at 100, cel entries 10 and 40, the cel section ending at 190.
	Writer w;
	// The 16 header bytes hold four section offsets; the cel table's section begins at 100 and the
	// next one at 190, which ends the cel data.
	w.u32(16).u32(100).u32(190).u32(0);
	w.bytes.resize(100);
	w.u32(10).u32(40);
	w.bytes.resize(190);
	w.u32(4);
	Brimlock::AnimationResource anim;
	loadResource(anim, w.bytes);
	ASSERT_EQ(anim._cels.size(), 2u);
	EXPECT_EQ(anim._cels[0]->_data.size(), 24u);
	EXPECT_EQ(anim._cels[1]->_data.size(), 46u);

	// Three sections are fatal.
	Brimlock::AnimationResource three;
	// A header of 12 bytes gives only three section offsets, and the load raises a fatal error.
	EXPECT_THROW(loadResource(three, Writer().u32(12).u32(0).u32(0).bytes), Common::FatalError);

	// A cel whose size comes out negative keeps its index without pixels.
	TestSupport::WarningCapture warnings;
	Writer bad;
	bad.u32(16).u32(20).u32(24).u32(0).u32(4);
	bad.u32(8).u32(6).u32(0).u32(0).u32(0).u32(0);
	Brimlock::AnimationResource negative;
	loadResource(negative, bad.bytes);
	ASSERT_EQ(negative._cels.size(), 2u);
	// Cel 0 keeps its place in the list, so cel 1 keeps index 1.
	EXPECT_TRUE(negative._cels[0]->_data.empty());
	EXPECT_TRUE(warnings.saw("has no pixel data"));
}
