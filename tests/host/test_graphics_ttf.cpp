/*
 * Checks TrueType fonts found by file name through the search manager: metrics against direct
 * FreeType calls, archive search order, size and render modes, string alignment and clipping, the
 * FreeType wrappers for kerning and stroking, the font manager's picks and a Shift-JIS font. Tests
 * write ZIP archives built by storedZip, or loose font files, into a temporary folder and call
 * publish() to register it as "fonttest"; TearDown removes that entry and reloads the manager's
 * outline fonts. Font bytes come from system font files, and a test is skipped when they are
 * absent.
 */
#include "common/archive.h"
#include "common/fs.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/freetype.h"
#include "graphics/sjis.h"
#include "graphics/surface.h"
#include "graphics/ttf.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using Graphics::Font;
using Graphics::PixelFormat;
using Graphics::Surface;

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char *const kVLGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";

// An empty result stands for a missing file; SetUp treats that as a reason to skip.
std::string fileBytes(const char *path) {
	return std::filesystem::exists(path) ? TestSupport::readFile(path) : std::string();
}

// Appends v little-endian, low byte first: put(out, 0x0102, 2) appends 0x02 then 0x01.
void put(std::string &out, uint32_t v, int bytes) {
	for (int i = 0; i < bytes; i++)
		out.push_back((char)(v >> (8 * i)));
}

/** A ZIP archive of stored (uncompressed) members. */
std::string storedZip(const std::map<std::string, std::string> &members) {
	// Each member gets a local header, its name and its raw bytes in out, plus a central-directory
	// entry pointing back at that header; the directory and the end record follow all the data.
	// Members appear in name order, the map's iteration order.
	std::string out, central;
	for (const auto &[name, data] : members) {
		// zlib's CRC-32 of the raw bytes; since nothing is compressed, the same value goes into
		// both the local header and the central entry.
		const uint32_t crc = (uint32_t)crc32(0, (const Bytef *)data.data(), (uInt)data.size());
		const uint32_t offset = (uint32_t)out.size();
		put(out, 0x04034b50, 4);
		put(out, 10, 2);
		put(out, 0, 2);
		// Compression method 0, stored, which is why the compressed and uncompressed sizes below
		// are both the data size.
		put(out, 0, 2);
		put(out, 0, 4);
		put(out, crc, 4);
		put(out, (uint32_t)data.size(), 4);
		put(out, (uint32_t)data.size(), 4);
		put(out, (uint32_t)name.size(), 2);
		put(out, 0, 2);
		out += name + data;
		put(central, 0x02014b50, 4);
		put(central, 20, 2);
		put(central, 10, 2);
		put(central, 0, 2);
		put(central, 0, 2);
		put(central, 0, 4);
		put(central, crc, 4);
		put(central, (uint32_t)data.size(), 4);
		put(central, (uint32_t)data.size(), 4);
		put(central, (uint32_t)name.size(), 2);
		put(central, 0, 2);
		put(central, 0, 2);
		put(central, 0, 2);
		put(central, 0, 2);
		put(central, 0, 4);
		// The offset taken before this member's local header was written, so readers can find it
		// from the central entry.
		put(central, offset, 4);
		central += name;
	}
	// The central directory starts right after the last member's data; the end record gives its
	// entry count, its size and this offset.
	const uint32_t centralAt = (uint32_t)out.size();
	out += central;
	put(out, 0x06054b50, 4);
	put(out, 0, 4);
	put(out, (uint32_t)members.size(), 2);
	put(out, (uint32_t)members.size(), 2);
	put(out, (uint32_t)central.size(), 4);
	put(out, centralAt, 4);
	put(out, 0, 2);
	return out;
}

class TTFTest : public testing::Test {
protected:
	// Skips the test unless both font files can be read; the bytes are kept for writing into
	// archives and for direct FreeType use.
	void SetUp() override {
		dejavu = fileBytes(kDejaVu);
		mono = fileBytes(kDejaVuMono);
		if (dejavu.empty() || mono.empty())
			GTEST_SKIP() << "DejaVu fonts are not installed";
	}
	void TearDown() override {
		// Unregistering the folder before reloading keeps the fonts this test published away from
		// the font manager in later tests.
		SearchMan.remove("fonttest");
		FontMan.reloadOutlineFonts();
	}
	/** Makes the folder's files reachable through the search manager. */
	void publish() { SearchMan.addDirectory("fonttest", Common::Path(dir.str().c_str())); }

	std::unique_ptr<Font> load(const char *name, int size, Graphics::TTFSizeMode mode = Graphics::kTTFSizeModeCharacter,
	                           Graphics::TTFRenderMode render = Graphics::kTTFRenderModeNormal) {
		// Returns null when no font could be loaded, which several tests below expect.
		return std::unique_ptr<Font>(Graphics::loadTTFFontFromArchive(name, size, mode, 0, 0, render));
	}

	TestSupport::TempDir dir;
	std::string dejavu, mono;
};

/** The box of the pixels that differ from `background`; empty when none do. */
Common::Rect inked(const Surface &s, uint32_t background) {
	int x0 = s.w, y0 = s.h, x1 = -1, y1 = -1;
	for (int y = 0; y < s.h; y++)
		for (int x = 0; x < s.w; x++)
			if (*(const uint32_t *)s.getBasePtr(x, y) != background) {
				x0 = std::min(x0, x);
				y0 = std::min(y0, y);
				x1 = std::max(x1, x);
				y1 = std::max(y1, y);
			}
	return x1 < 0 ? Common::Rect() : Common::Rect((int16)x0, (int16)y0, (int16)(x1 + 1), (int16)(y1 + 1));
}

TEST_F(TTFTest, MetricsMatchFreeTypesOwn) {
	dir.write("fonts.dat", storedZip({{"DejaVuSans.ttf", dejavu}}));
	publish();
	for (int size : {12, 14, 18, 20}) {
		std::unique_ptr<Font> font = load("DejaVuSans.ttf", size);
		ASSERT_NE(font, nullptr) << size;

		FT_Library library;
		FT_Face face;
		ASSERT_EQ(Graphics::FreeType::Init_FreeType(&library), 0);
		ASSERT_EQ(Graphics::FreeType::New_Memory_Face(library, (const FT_Byte *)dejavu.data(), (FT_Long)dejavu.size(),
		                                              0, &face),
		          0);
		// A nominal request of size * 64 in 26.6 fixed point with zero resolution asks for size
		// pixels per em.
		FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_NOMINAL, size * 64, size * 64, 0, 0};
		ASSERT_EQ(Graphics::FreeType::Request_Size(face, &request), 0);
		// Ascent and descent round up to whole pixels, the minus undoing the negative descender:
		// an ascender of 700 (about 10.9 pixels) gives (700 + 63) >> 6 = 11. Advances round to
		// nearest instead: 500 gives (500 + 32) >> 6 = 8.
		EXPECT_EQ(font->getFontAscent(), (int)((face->size->metrics.ascender + 63) >> 6));
		EXPECT_EQ(font->getFontDescent(), (int)((-face->size->metrics.descender + 63) >> 6));
		EXPECT_EQ(font->getFontHeight(), font->getFontAscent() + font->getFontDescent());
		for (uint32_t c : {U'A', U'i', U'W', U' ', U'é'}) {
			ASSERT_EQ(Graphics::FreeType::Load_Glyph(face, Graphics::FreeType::Get_Char_Index(face, c), 0), 0);
			EXPECT_EQ(font->getCharWidth(c), (int)((face->glyph->advance.x + 32) >> 6)) << (char)c << " at " << size;
		}
		EXPECT_EQ(font->getFontName(), "DejaVu Sans");
		Graphics::FreeType::Done_Face(face);
		Graphics::FreeType::Done_FreeType(library);
	}
}

TEST_F(TTFTest, ArchivesAreSearchedInOrder) {
	// The same name in both archives: "fonts.dat" wins (the proportional face: 'i' narrower than 'W').
	dir.write("fonts.dat", storedZip({{"Face.ttf", dejavu}}));
	dir.write("fonts-cjk.dat", storedZip({{"Face.ttf", mono}, {"Cjk.ttf", mono}}));
	dir.write("Loose.ttf", mono);
	// A loose file that exists but is not a font, so the test can show that a failed load gives
	// null.
	dir.write("Broken.ttf", std::string(4000, '\x5A'));
	publish();
	std::unique_ptr<Font> face = load("Face.ttf", 16);
	ASSERT_NE(face, nullptr);
	// The proportional face has i narrower than W, while the monospaced one gives both the same
	// width; that is how the checks here tell which copy was found.
	EXPECT_LT(face->getCharWidth('i'), face->getCharWidth('W'));
	for (const char *name : {"Cjk.ttf", "Loose.ttf"}) {
		std::unique_ptr<Font> found = load(name, 16);
		ASSERT_NE(found, nullptr) << name;
		EXPECT_EQ(found->getCharWidth('i'), found->getCharWidth('W')) << name;
	}
	EXPECT_EQ(load("Missing.ttf", 16), nullptr);
	EXPECT_EQ(load("Broken.ttf", 16), nullptr) << "a damaged font gives null";
	EXPECT_EQ(load("Face.ttf", 0), nullptr);
	EXPECT_EQ(load("Face.ttf", -3), nullptr);
	// A damaged archive is passed over.
	dir.write("fonts.dat", std::string("PK\x03\x04 damaged"));
	std::unique_ptr<Font> fallback = load("Face.ttf", 16);
	ASSERT_NE(fallback, nullptr);
	EXPECT_EQ(fallback->getCharWidth('i'), fallback->getCharWidth('W'));
}

TEST_F(TTFTest, SizeModeCellMakesTheLineHeight) {
	dir.write("fonts.dat", storedZip({{"DejaVuSans.ttf", dejavu}}));
	publish();
	for (int size : {12, 16, 20, 32}) {
		// Cell mode sizes the font so its whole line, ascent plus descent, is about size pixels;
		// character mode sizes the em, and this face's line is taller than its em.
		std::unique_ptr<Font> cell = load("DejaVuSans.ttf", size, Graphics::kTTFSizeModeCell);
		std::unique_ptr<Font> character = load("DejaVuSans.ttf", size);
		ASSERT_NE(cell, nullptr);
		EXPECT_NEAR(cell->getFontHeight(), size, 1) << size;
		EXPECT_GT(character->getFontHeight(), cell->getFontHeight()) << "DejaVu's line is taller than its em";
	}
}

TEST_F(TTFTest, RenderModesShadeOrNot) {
	dir.write("fonts.dat", storedZip({{"DejaVuSans.ttf", dejavu}}));
	publish();
	const PixelFormat format = PixelFormat::createFormatXRGB8888();
	const uint32_t ink = format.RGBToColor(255, 255, 255);
	struct Case {
		Graphics::TTFRenderMode mode;
		bool shades;
	} cases[] = {{Graphics::kTTFRenderModeNormal, true},
	             {Graphics::kTTFRenderModeLight, true},
	             {Graphics::kTTFRenderModeMonochrome, false}};
	for (const Case &c : cases) {
		std::unique_ptr<Font> font = load("DejaVuSans.ttf", 18, Graphics::kTTFSizeModeCharacter, c.mode);
		ASSERT_NE(font, nullptr);
		Surface s;
		s.create(40, 30, format);
		font->drawChar(&s, 'S', 5, 3, ink);
		// Pixels equal to the ink count as full and anything between black and the ink as partial;
		// the top byte of XRGB8888 is masked off because it carries no colour.
		int full = 0, partial = 0;
		for (int y = 0; y < s.h; y++)
			for (int x = 0; x < s.w; x++) {
				const uint32_t p = *(uint32_t *)s.getBasePtr(x, y) & 0xFFFFFF;
				full += p == 0xFFFFFF;
				partial += p != 0 && p != 0xFFFFFF;
			}
		// More than ten full pixels shows the glyph was drawn at all; the anti-aliased modes must
		// also leave partial pixels, and monochrome none.
		EXPECT_GT(full, 10) << c.mode;
		EXPECT_EQ(partial > 0, c.shades) << c.mode;
		s.free();
	}
}

TEST_F(TTFTest, StringsAlignAndClipInTheirBox) {
	dir.write("fonts.dat", storedZip({{"DejaVuSans.ttf", dejavu}}));
	publish();
	std::unique_ptr<Font> font = load("DejaVuSans.ttf", 18);
	ASSERT_NE(font, nullptr);
	const PixelFormat format = PixelFormat::createFormatRGB565();
	const uint32_t ink = format.RGBToColor(255, 255, 0);
	const Common::String text("HIH");
	const int width = font->getStringWidth(text);
	// drawString is given x = 20 and width 200, so the box spans 20 to 220: left-aligned text
	// starts at 20, centred at 20 + (200 - width) / 2 and right-aligned at 220 - width. A width of
	// 40 gives 100 and 180.
	struct Case {
		Graphics::TextAlign align;
		int expectedLeft;
	} cases[] = {{Graphics::kTextAlignLeft, 20}, {Graphics::kTextAlignCenter, 20 + (200 - width) / 2},
	             {Graphics::kTextAlignRight, 220 - width}};
	for (const Case &c : cases) {
		Surface s;
		s.create(260, 40, format);
		font->drawString(&s, text, 20, 5, 200, ink, c.align);
		// 'H' has its stem a pixel or two right of the pen.
		int left = -1;
		for (int x = 0; x < s.w && left < 0; x++)
			for (int y = 0; y < s.h; y++)
				if (*(uint16_t *)s.getBasePtr(x, y))
					left = x;
		EXPECT_NEAR(left, c.expectedLeft + 2, 2) << c.align;
		s.free();
	}
	// Clipping: characters starting at or past the box's right edge are not drawn,
	// and nothing is drawn outside the surface.
	Surface s;
	s.create(30, 40, PixelFormat::createFormatXRGB8888());
	// The box runs from x = -8 to 22, so the first W starts off the surface; some ink must still
	// appear.
	font->drawString(&s, Common::String("WWWWWWWW"), -8, 30, 30, 0xFFFFFF);
	const Common::Rect box = inked(s, 0);
	EXPECT_FALSE(box.isEmpty());
	EXPECT_LE(box.right, 30);
	s.free();
}

// Drives FreeType through the wrappers directly on the bytes SetUp read, without any archive.
TEST_F(TTFTest, OutlineStrokesThroughTheWrappers) {
	FT_Library library;
	FT_Face face;
	ASSERT_EQ(Graphics::FreeType::Init_FreeType(&library), 0);
	ASSERT_EQ(
	    Graphics::FreeType::New_Memory_Face(library, (const FT_Byte *)dejavu.data(), (FT_Long)dejavu.size(), 0, &face),
	    0);
	FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_NOMINAL, 32 * 64, 32 * 64, 0, 0};
	ASSERT_EQ(Graphics::FreeType::Request_Size(face, &request), 0);
	EXPECT_TRUE(face->face_flags & FT_FACE_FLAG_KERNING);
	const FT_UInt a = Graphics::FreeType::Get_Char_Index(face, 'A');
	const FT_UInt v = Graphics::FreeType::Get_Char_Index(face, 'V');
	FT_Vector kerning;
	ASSERT_EQ(Graphics::FreeType::Get_Kerning(face, a, v, FT_KERNING_DEFAULT, &kerning), 0);
	EXPECT_LT(kerning.x, 0) << "A and V tuck together";

	// Renders 'O' from its outline (FT_LOAD_NO_BITMAP skips embedded bitmaps), optionally stroking
	// its outer border strokePx pixels wide, and reports the bitmap's size. A failed ASSERT in
	// here returns only from the lambda, not from the test.
	auto boxOf = [&](int strokePx, int &width, int &rows) {
		ASSERT_EQ(Graphics::FreeType::Load_Glyph(face, Graphics::FreeType::Get_Char_Index(face, 'O'), FT_LOAD_NO_BITMAP),
		          0);
		FT_Glyph glyph;
		ASSERT_EQ(Graphics::FreeType::Get_Glyph(face->glyph, &glyph), 0);
		FT_Stroker stroker = nullptr;
		if (strokePx) {
			ASSERT_EQ(Graphics::FreeType::Stroker_New(face->glyph->library, &stroker), 0);
			Graphics::FreeType::Stroker_Set(stroker, strokePx * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
			// Border 0 is the outside border (inside = 0), and with destroy = 1 the stroked glyph
			// replaces the original.
			ASSERT_EQ(Graphics::FreeType::Glyph_StrokeBorder(&glyph, stroker, 0, 1), 0);
		}
		FT_BBox box;
		Graphics::FreeType::Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
		// Replaces glyph with its bitmap, whose width must match the pixel box taken just before.
		ASSERT_EQ(Graphics::FreeType::Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1), 0);
		const FT_BitmapGlyph bitmap = (FT_BitmapGlyph)glyph;
		width = (int)bitmap->bitmap.width;
		rows = (int)bitmap->bitmap.rows;
		EXPECT_NEAR(width, box.xMax - box.xMin, 1);
		Graphics::FreeType::Done_Glyph(glyph);
		if (stroker)
			Graphics::FreeType::Stroker_Done(stroker);
	};
	int plainW = 0, plainH = 0, strokedW = 0, strokedH = 0;
	boxOf(0, plainW, plainH);
	boxOf(3, strokedW, strokedH);
	// An outside stroke of 3 pixels adds 3 on each side, so width and height both grow by about 6.
	EXPECT_NEAR(strokedW, plainW + 6, 1);
	EXPECT_NEAR(strokedH, plainH + 6, 1);
	Graphics::FreeType::Done_Face(face);
	Graphics::FreeType::Done_FreeType(library);
}

TEST_F(TTFTest, FontManagerServesDejaVuElseBitmapFonts) {
	using Graphics::FontManager;
	// Nothing is published yet, so after reloading the big GUI font is still the built-in bitmap
	// font.
	FontMan.reloadOutlineFonts();
	EXPECT_EQ(FontMan.getFontByUsage(FontManager::kBigGUIFont), &FontManager::builtinFont(FontManager::kBigGUIFont));

	dir.write("fonts.dat", storedZip({{"DejaVuSans.ttf", dejavu}, {"DejaVuSansMono.ttf", mono}}));
	publish();
	FontMan.reloadOutlineFonts();
	struct Case {
		FontManager::FontUsage usage;
		const char *family;
		int pixels;
	} cases[] = {{FontManager::kConsoleFont, "DejaVu Sans Mono", 12},
	             {FontManager::kGUIFont, "DejaVu Sans", 14},
	             {FontManager::kBigGUIFont, "DejaVu Sans", 18}};
	for (const Case &c : cases) {
		const Font *font = FontMan.getFontByUsage(c.usage);
		ASSERT_NE(font, &FontManager::builtinFont(c.usage));
		EXPECT_EQ(font->getFontName(), c.family);
		// DejaVu's line is about 1.16 em.
		EXPECT_NEAR(font->getFontHeight(), c.pixels * 1.16, 1.5) << c.usage;
	}
}

// --- Shift-JIS ---

class SJISTest : public TTFTest {
protected:
	// Replaces the base SetUp, so these tests need only the Gothic font; the base TearDown still
	// runs.
	void SetUp() override {
		gothic = fileBytes(kVLGothic);
		if (gothic.empty())
			GTEST_SKIP() << "VL Gothic is not installed (scripts/setup)";
	}
	std::string gothic;
};

TEST_F(SJISTest, NullWithoutGlyphs) {
	EXPECT_EQ(Graphics::FontSJIS::createFont(Common::kPlatformUnknown), nullptr);
}

TEST_F(SJISTest, PairsAndBytesDrawInTheirCells) {
	dir.write("fonts-cjk.dat", storedZip({{"VL-Gothic-Regular.ttf", gothic}}));
	publish();
	std::unique_ptr<Graphics::FontSJIS> font(Graphics::FontSJIS::createFont(Common::kPlatformUnknown));
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->getFontHeight(), 16u);
	const PixelFormat format = PixelFormat::createFormatXRGB8888();
	struct Case {
		const char *what;
		uint16_t ch;
		uint width;
		bool draws;
	} cases[] = {
	    {"A", 0x0041, 8, true},
	    {"half-width katakana A", 0x00B1, 8, true},
	    {"hiragana a (82 A0)", 0xA082, 16, true},
	    {"kanji nichi (93 FA)", 0xFA93, 16, true},
	    {"full-width A (82 60)", 0x6082, 16, true},
	    {"space", 0x0020, 8, false},
	    {"lead byte with a bad trail (81 FF)", 0xFF81, 16, false},
	    {"lead byte with trail 0 (82 00)", 0x0082, 16, false},
	    {"byte 0x80", 0x0080, 8, false},
	};
	for (const Case &c : cases) {
		Surface s;
		s.create(40, 32, format);
		// Codes hold the lead byte in the low byte and the trail byte in the high byte, as 0xA082
		// for 82 A0. Single bytes are 8 wide and lead bytes 16 wide even when the pair is invalid,
		// which then draws nothing.
		EXPECT_EQ(font->getCharWidth(c.ch), c.width) << c.what;
		font->drawChar(s, c.ch, 8, 8, 0xFFFFFF);
		const Common::Rect box = inked(s, 0);
		EXPECT_EQ(!box.isEmpty(), c.draws) << c.what;
		if (!box.isEmpty()) {
			EXPECT_GE(box.left, 8) << c.what;
			EXPECT_GE(box.top, 8) << c.what;
			// Ink must stay inside the cell that starts at (8, 8) and is width by 16 pixels.
			EXPECT_LE(box.right, 8 + (int)c.width) << c.what;
			EXPECT_LE(box.bottom, 8 + 16) << c.what;
		}
		s.free();
	}
}

TEST_F(SJISTest, EveryCodeDrawsOrSkipsInsideTheSurface) {
	dir.write("fonts-cjk.dat", storedZip({{"VL-Gothic-Regular.ttf", gothic}}));
	publish();
	std::unique_ptr<Graphics::FontSJIS> font(Graphics::FontSJIS::createFont(Common::kPlatformUnknown));
	ASSERT_NE(font, nullptr);
	Surface s;
	s.create(20, 20, PixelFormat::createFormatCLUT8());
	// Every code, at the surface's corners (the glyph mostly clipped away).
	for (uint32_t ch = 0; ch < 0x10000; ch += 7) {
		// Every seventh code, 9363 in all; at (-9, -9) and (12, 12) each cell crosses the top-left
		// and the bottom-right edges of the 20 x 20 surface.
		font->drawChar(s, (uint16_t)ch, -9, -9, 15);
		font->drawChar(s, (uint16_t)ch, 12, 12, 15);
		// ASSERT stops at the first bad width instead of reporting thousands of them.
		ASSERT_TRUE(font->getCharWidth((uint16_t)ch) == 8 || font->getCharWidth((uint16_t)ch) == 16);
	}
	s.free();
}

} // namespace
