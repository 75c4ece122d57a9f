/*
 * Builds small Windows executables in memory (NE, PE32 and PE32+) with the WinExeBuilder helpers
 * and checks that WinResources reads their resources back byte for byte. It also checks the
 * cursor-group and bitmap decoders that sit on top of the reader. The same fixture resource list
 * feeds the plain reading tests, the truncation sweep, the damage table and the fuzz seeds.
 * Damaged images are made by patching single fields at offsets the builder reports, so each case
 * breaks exactly one table entry. WarningCapture records the warnings, so tests can require either
 * silence or one expected message.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "common/winexe.h"
#include "graphics/surface.h"
#include "graphics/winbitmap.h"
#include "graphics/wincursor.h"
#include "support/tempdir.h"
#include "winexe_builder.h"
#include "support/warning_capture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Common::WinResourceID;
using Common::WinResources;
using namespace WinExeBuilder;

namespace {

// Hands the image to the reader as a stream it must dispose of; "test.exe" is the name it may use
// in warnings. The result is null when the image is refused.
std::unique_ptr<WinResources> open(const Bytes &exe) {
	return std::unique_ptr<WinResources>(
	    WinResources::createFromEXE(streamOf(exe), Common::DisposeAfterUse::YES, "test.exe"));
}

/** Copies the resource's bytes into `out`; false when it is missing. */
bool fetch(WinResources &res, const WinResourceID &type, const WinResourceID &id, Bytes &out) {
	// getResource returns null for an absent type, id or language, and fetch turns that into
	// false.
	std::unique_ptr<Common::SeekableReadStream> s(res.getResource(type, id));
	if (!s)
		return false;
	// A zero-length resource still counts as found; the read is skipped so nothing is read into an
	// empty buffer.
	out.assign((size_t)s->size(), 0);
	if (!out.empty())
		s->read(out.data(), (uint32)out.size());
	return true;
}

// --- Fixture data ---

Bytes panelBytes() {
	// The pattern shifts by one every 640 bytes, so a resource served from a wrong offset or with
	// a block repeated cannot match by chance.
	Bytes b(28800);
	for (size_t i = 0; i < b.size(); i++)
		b[i] = (byte)(i * 31 + i / 640);
	return b;
}

// The seed makes the two languages of the palette distinguishable: seed 5 for the first, 77 for
// the Spanish one added to PE images.
Bytes paletteBytes(byte seed) {
	Bytes b(240);
	for (size_t i = 0; i < b.size(); i++)
		b[i] = (byte)(seed + i * 3);
	return b;
}

const int kBitmapW = 5, kBitmapH = 3;
// Fifteen row-major indices for the 5 by 3 image, each one picking one of the four colours below.
const std::vector<byte> kBitmapIndices = {0, 1, 2, 3, 0, 3, 2, 1, 0, 1, 2, 2, 3, 3, 0};
const std::vector<uint32> kBitmapColors = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};

Bytes stringTable() {
	// Sixteen counted strings; only the second is set.
	Bytes b;
	// The layout is sixteen counted UTF-16 entries, so this table is 2 + 2 + 8 + 14 * 2 = 40
	// bytes.
	put16(b, 0);
	const char *text = "Hola";
	put16(b, (uint16)strlen(text));
	for (const char *c = text; *c; c++)
		put16(b, (uint16)*c);
	for (int i = 2; i < 16; i++)
		put16(b, 0);
	return b;
}

// Six resources over six distinct types, mixing integer and string types and ids, which is the
// count checked by getTypeList below.
std::vector<Resource> fixtureResources() {
	const Bytes dib = cursorDIB(32, 32, 1, monochromePicture());
	return {
		{Common::kWinGroupCursor, 108, cursorGroup({{32, 32, 1, (uint32)dib.size() + 4, 7}})},
		{"PANEL_CONVERSACIONES", "PANCONVE", panelBytes()},
		{Common::kWinCursor, 7, cursorResource(16, 16, dib)},
		{"PALETA_OBJ_INT", "OBJ_PAL", paletteBytes(5)},
		{Common::kWinBitmap, 200, bitmapResource(kBitmapW, kBitmapH, kBitmapIndices, kBitmapColors)},
		{Common::kWinString, 1, stringTable()},
	};
}

// The format a parameterised test builds; kPE32Plus asks buildPE for the 64-bit optional header.
enum Format { kNE, kPE32, kPE32Plus };

/** A second language of the palette (PE only: NE tables have no languages). */
const uint16 kSpanish = 0x40A;

Bytes buildFixture(Format format) {
	std::vector<Resource> resources = fixtureResources();
	if (format == kNE)
		return buildNE(resources).bytes;
	// Only PE gets the second language, because NE tables cannot hold one; this is why the PE
	// fixture has seven resource entries.
	resources.push_back({"PALETA_OBJ_INT", "OBJ_PAL", paletteBytes(77), kSpanish});
	return buildPE(resources, format == kPE32Plus).bytes;
}

/**
 * What the reader serves for `data`: NE lengths count 16-byte units here, so
 * a resource comes with the padding to the next unit.
 */
Bytes served(const Bytes &data, Format format) {
	// Example: the 40-byte string table rounds up to (40 + 15) / 16 * 16 = 48 bytes in NE and
	// stays 40 in PE; the 28800-byte panel and the 240-byte palette are already whole units.
	Bytes out = data;
	if (format == kNE)
		out.resize((out.size() + 15) / 16 * 16, 0);
	return out;
}

// Gives the instantiated tests readable suffixes instead of parameter indices.
const char *formatName(const testing::TestParamInfo<Format> &info) {
	return info.param == kNE ? "NE" : info.param == kPE32 ? "PE32" : "PE32Plus";
}

// --- Reading resources ---

class WinExeFormatTest : public testing::TestWithParam<Format> {};

TEST_P(WinExeFormatTest, FindsResourcesByIntegerAndByNameIgnoringCase) {
	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(buildFixture(GetParam()));
	ASSERT_TRUE(res);

	Bytes data;
	// Both the type and id names are spelt in other cases than when built, so lookup must compare
	// names without regard to case.
	ASSERT_TRUE(fetch(*res, "panel_conversaciones", "PanConve", data));
	EXPECT_EQ(data, panelBytes());
	ASSERT_TRUE(fetch(*res, "PALETA_OBJ_INT", "obj_pal", data));
	EXPECT_EQ(data, paletteBytes(5)); // the first language
	ASSERT_TRUE(fetch(*res, Common::kWinString, 1, data));
	// This is the one fixture resource whose NE length gains padding, so served() is needed here
	// and not for the panel or palette.
	EXPECT_EQ(data, served(stringTable(), GetParam()));
	ASSERT_TRUE(fetch(*res, Common::kWinGroupCursor, 108, data));

	const Common::Array<WinResourceID> types = res->getTypeList();
	// Six types, one per fixture resource; the PE-only second language adds no type.
	EXPECT_EQ(types.size(), 6u);
	const Common::Array<WinResourceID> ids = res->getIDList("Paleta_Obj_Int");
	ASSERT_EQ(ids.size(), 1u);
	// A string id keeps its string form when listed; it is not turned into a number.
	EXPECT_TRUE(ids[0].isString());
	EXPECT_EQ(ids[0], WinResourceID("obj_pal"));
	EXPECT_EQ(res->getIDList(Common::kWinCursor).size(), 1u);
	EXPECT_EQ(log.lines().size(), 0u);
}

TEST_P(WinExeFormatTest, MissingResourcesAreNullWithoutWarnings) {
	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(buildFixture(GetParam()));
	ASSERT_TRUE(res);
	Bytes data;
	EXPECT_FALSE(fetch(*res, Common::kWinGroupCursor, 109, data));
	EXPECT_FALSE(fetch(*res, Common::kWinIcon, 108, data));
	// The string "108" must not match the integer id 108.
	EXPECT_FALSE(fetch(*res, Common::kWinGroupCursor, "108", data)); // a name is not a number
	// A prefix of a name must not match.
	EXPECT_FALSE(fetch(*res, "PANEL_CONVERSACIONES", "panconv", data));
	EXPECT_FALSE(fetch(*res, "PANEL", "panconve", data));
	// A language that exists for no resource gives null even though the type and id exist.
	EXPECT_EQ(res->getResource("PALETA_OBJ_INT", "OBJ_PAL", 0x407), nullptr);
	EXPECT_TRUE(res->getIDList(Common::kWinVersion).empty());
	EXPECT_TRUE(res->getLangList(Common::kWinBitmap, 999).empty());
	EXPECT_EQ(Graphics::WinCursorGroup::createCursorGroup(res.get(), 109), nullptr);
	EXPECT_EQ(log.lines().size(), 0u);
}

TEST_P(WinExeFormatTest, LanguagesOfAResource) {
	std::unique_ptr<WinResources> res = open(buildFixture(GetParam()));
	ASSERT_TRUE(res);
	const Common::Array<WinResourceID> langs = res->getLangList("paleta_obj_int", "OBJ_PAL");
	if (GetParam() == kNE) {
		ASSERT_EQ(langs.size(), 1u);
		// NE has no language field, so its single language is reported as 0.
		EXPECT_EQ(langs[0], WinResourceID(0));
		return;
	}
	ASSERT_EQ(langs.size(), 2u);
	// The language order follows the build order: the builder's default language first, then the
	// Spanish entry.
	EXPECT_EQ(langs[0], WinResourceID(0x409));
	EXPECT_EQ(langs[1], WinResourceID(kSpanish));
	std::unique_ptr<Common::SeekableReadStream> spanish(res->getResource("PALETA_OBJ_INT", "OBJ_PAL", kSpanish));
	ASSERT_TRUE(spanish);
	Bytes data((size_t)spanish->size());
	spanish->read(data.data(), (uint32)data.size());
	EXPECT_EQ(data, paletteBytes(77));
}

TEST_P(WinExeFormatTest, ResourceStreamsOutliveTheReader) {
	std::unique_ptr<WinResources> res = open(buildFixture(GetParam()));
	ASSERT_TRUE(res);
	std::unique_ptr<Common::SeekableReadStream> panel(res->getResource("PANEL_CONVERSACIONES", "panconve"));
	// The reader is destroyed before the stream is read, so the stream must not depend on the
	// reader's buffer.
	res.reset();
	ASSERT_TRUE(panel);
	Bytes data(28800);
	EXPECT_EQ(panel->read(data.data(), 28800), 28800u);
	EXPECT_EQ(data, panelBytes());
}

TEST_P(WinExeFormatTest, CursorGroupGivesTheMonochromeCursorExactly) {
	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(buildFixture(GetParam()));
	ASSERT_TRUE(res);
	std::unique_ptr<Graphics::WinCursorGroup> group(Graphics::WinCursorGroup::createCursorGroup(res.get(), 108));
	ASSERT_TRUE(group);
	EXPECT_EQ(group->id, WinResourceID(108));
	ASSERT_EQ(group->cursors.size(), 1u);
	EXPECT_EQ(group->cursors[0].id, WinResourceID(7));

	const Graphics::Cursor *c = group->cursors[0].cursor;
	ASSERT_EQ(c->getWidth(), 32);
	ASSERT_EQ(c->getHeight(), 32);
	EXPECT_EQ(c->getHotspotX(), 16);
	EXPECT_EQ(c->getHotspotY(), 16);
	ASSERT_NE(c->getPalette(), nullptr);
	EXPECT_EQ(c->getPaletteStartIndex(), 0);
	// A monochrome DIB has a two-entry palette, so every opaque pixel must map to index 0 or 1.
	EXPECT_EQ(c->getPaletteCount(), 2); // black and white
	// The key colour lies outside the palette, so a transparent pixel cannot be mistaken for black
	// or white.
	EXPECT_GE(c->getKeyColor(), c->getPaletteCount());

	const std::vector<int64> picture = monochromePicture();
	for (int i = 0; i < 32 * 32; i++) {
		const byte p = c->getSurface()[i];
		// Inverting pixels have no colour of their own and are expected to come out black.
		const int64 want = picture[i] == kInvert ? 0x000000 : picture[i];
		if (want == kClear) {
			EXPECT_EQ(p, c->getKeyColor()) << "pixel " << i % 32 << "," << i / 32;
			continue;
		}
		ASSERT_LT(p, c->getPaletteCount()) << "pixel " << i % 32 << "," << i / 32;
		const byte *rgb = c->getPalette() + 3 * p;
		// Each palette entry is three bytes in R, G, B order, packed here as 0xRRGGBB to compare
		// with the picture.
		EXPECT_EQ(((int64)rgb[0] << 16) | (rgb[1] << 8) | rgb[2], want) << "pixel " << i % 32 << "," << i / 32;
	}
	EXPECT_EQ(log.lines().size(), 0u);
}

TEST_P(WinExeFormatTest, BitmapResourceDecodes) {
	std::unique_ptr<WinResources> res = open(buildFixture(GetParam()));
	ASSERT_TRUE(res);
	Graphics::Surface surface;
	byte palette[256 * 3];
	uint count = 0;
	// count receives the number of palette entries the bitmap defines, here four.
	ASSERT_TRUE(Graphics::loadBitmapResource(*res, 200, surface, palette, count));
	ASSERT_EQ(surface.w, kBitmapW);
	ASSERT_EQ(surface.h, kBitmapH);
	EXPECT_TRUE(surface.format.isCLUT8());
	for (int y = 0; y < kBitmapH; y++)
		for (int x = 0; x < kBitmapW; x++)
			EXPECT_EQ(surface.getPixel(x, y), kBitmapIndices[(size_t)y * kBitmapW + x]) << x << "," << y;
	ASSERT_EQ(count, kBitmapColors.size());
	for (uint i = 0; i < count; i++)
		EXPECT_EQ(((uint32)palette[3 * i] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i + 2], kBitmapColors[i]);
	surface.free();

	// An id with no bitmap gives false.
	EXPECT_FALSE(Graphics::loadBitmapResource(*res, 201, surface, palette, count));
}

/**
 * Every prefix of the file: whatever the reader still serves must be exactly
 * the original bytes, and nothing may read outside the buffer.
 */
TEST_P(WinExeFormatTest, TruncatedFilesServeOnlyIntactResources) {
	TestSupport::WarningCapture log;
	const Bytes full = buildFixture(GetParam());
	const std::vector<Resource> all = fixtureResources();
	// The cut moves one byte at a time through the first 0x800 bytes, where the headers and tables
	// lie, and by 97 bytes after that to keep the run short. Example: 0, 1, …, 0x7FF, then 0x800,
	// 0x861, 0x8C2 and so on.
	for (size_t cut = 0; cut < full.size(); cut += (cut < 0x800 ? 1 : 97)) {
		const Bytes partial(full.begin(), full.begin() + (ptrdiff_t)cut);
		std::unique_ptr<WinResources> res = open(partial);
		// Refusing a prefix is allowed; only what is served is checked.
		if (!res)
			continue;
		for (const Resource &r : all) {
			Bytes data;
			// Resource keeps its type and id in builder form; toWin converts them to
			// WinResourceIDs for the lookup.
			if (fetch(*res, r.type.toWin(), r.id.toWin(), data)) {
				EXPECT_EQ(data, served(r.data, GetParam())) << "cut at " << cut;
			}
		}
		// The group is built only to run the cursor decoder over truncated data, and the result is
		// thrown away; deleting null does nothing.
		delete Graphics::WinCursorGroup::createCursorGroup(res.get(), 108);
	}
	// The sweep stops one byte short of the full image, so the whole file is checked separately to
	// show a reader that serves everything.
	std::unique_ptr<WinResources> whole = open(full);
	ASSERT_TRUE(whole);
	Bytes panel;
	EXPECT_TRUE(fetch(*whole, "PANEL_CONVERSACIONES", "PANCONVE", panel));
}

INSTANTIATE_TEST_SUITE_P(Formats, WinExeFormatTest, testing::Values(kNE, kPE32, kPE32Plus), formatName);

// --- Opening files ---

class WinExeFileTest : public testing::Test {
protected:
	void SetUp() override {
		// Clearing first leaves the temporary directory as the only place where
		// createFromEXE(Path) can find a file.
		SearchMan.clear();
		SearchMan.addGameDirectory(Common::FSNode(Common::Path(_dir.str().c_str())));
	}
	void TearDown() override { SearchMan.clear(); }

	TestSupport::TempDir _dir;
};

TEST_F(WinExeFileTest, OpensThroughTheSearchPathIgnoringCase) {
	const Bytes exe = buildFixture(kPE32);
	// Written in upper case and opened in lower case, so the lookup through the search path must
	// ignore case.
	_dir.write("GRUMLETS.EXE", std::vector<unsigned char>(exe.begin(), exe.end()));
	std::unique_ptr<WinResources> res(WinResources::createFromEXE(Common::Path("grumlets.exe")));
	ASSERT_TRUE(res);
	std::unique_ptr<Graphics::WinCursorGroup> group(Graphics::WinCursorGroup::createCursorGroup(res.get(), 108));
	ASSERT_TRUE(group);
	EXPECT_EQ(group->cursors.size(), 1u);
}

TEST_F(WinExeFileTest, MissingOrNonWindowsFilesGiveNullQuietly) {
	TestSupport::WarningCapture log;
	Bytes dos = dosStub();
	set32(dos, 0x3C, 0); // a DOS program: the "new header" is its own MZ
	_dir.write("DOS.EXE", std::vector<unsigned char>(dos.begin(), dos.end()));
	// Starts with the MZ letters but has no DOS header or new header behind them.
	_dir.write("README.TXT", std::string("MZ is not enough; this is text and nothing else, long enough for a header"));
	Bytes wild = dosStub();
	// Points the new header far past the end of the stub.
	set32(wild, 0x3C, 0xFFFFFFF0u);
	_dir.write("WILD.EXE", std::vector<unsigned char>(wild.begin(), wild.end()));

	// No file of this name exists in the directory for this test.
	EXPECT_EQ(WinResources::createFromEXE(Common::Path("GRUMLETS.EXE")), nullptr);
	EXPECT_EQ(WinResources::createFromEXE(Common::Path("DOS.EXE")), nullptr);
	EXPECT_EQ(WinResources::createFromEXE(Common::Path("README.TXT")), nullptr);
	EXPECT_EQ(WinResources::createFromEXE(Common::Path("WILD.EXE")), nullptr);
	EXPECT_EQ(log.count(""), 0u);
}

// --- Damaged tables ---

struct Damage {
	const char *name;
	Format format;
	void (*apply)(Bytes &exe);
	// Whether open() must still return a reader after the damage.
	bool opens;          // a reader is still returned
	// A substring that at least one captured warning must contain.
	const char *warning; // text of the expected warning
};

// The damage cases target the panel because it is the largest resource and sits between others in
// the list.
const size_t kPanel = 1; // index of the panel in fixtureResources()

// Builds the image again each call so a lambda can read the offsets of the fields it patches; the
// bytes are the same every time.
NEImage fixtureNE() {
	return buildNE(fixtureResources());
}
PEImage fixturePE() {
	return buildPE(fixtureResources());
}

// Each entry patches one field of a freshly built fixture. The entries marked false break a header
// the reader needs and must refuse the file; the others break one entry, which must be dropped
// with a warning while the rest stays readable.
const Damage kDamages[] = {
	{"NEOffsetPastEnd", kNE,
	 [](Bytes &b) { set16(b, fixtureNE().nameRecordOffsets[kPanel], 0xFFFF); }, true, "lies past the end"},
	{"NEAlignShiftOverflows", kNE, [](Bytes &b) { set16(b, fixtureNE().alignShiftOffset, 40); }, false,
	 "alignment shift of 40"},
	{"NECountLies", kNE, [](Bytes &b) { set16(b, fixtureNE().alignShiftOffset + 4, 0xFFFF); }, true,
	 "more than the table holds"},
	{"NETypeNameOutsideTable", kNE,
	 [](Bytes &b) { set16(b, fixtureNE().nameRecordOffsets[kPanel] - 8, 0x7FFF); }, true,
	 "names its type outside the table"},
	{"NETableOutsideFile", kNE, [](Bytes &b) { set16(b, 0x40 + 0x24, 0xFFF0); }, false, "past the end of the file"},
	{"PEDataPastEnd", kPE32,
	 [](Bytes &b) { set32(b, fixturePE().dataEntryOffsets[kPanel], 0x1000 + (uint32)b.size()); }, true,
	 "lies outside the file"},
	{"PESizePastEnd", kPE32, [](Bytes &b) { set32(b, fixturePE().dataEntryOffsets[kPanel] + 4, 0x7FFFFFFF); },
	 true, "lies outside the file"},
	{"PENameDirectoryLoopsToRoot", kPE32,
	 [](Bytes &b) {
		 // A PE resource directory is a 16-byte header followed by 8-byte entries; the second word
		 // of an entry is its target, and the high bit marks a subdirectory. Setting it to
		 // 0x80000000 makes the first entry of the second directory point back at offset 0, which
		 // is the root.
		 const PEImage img = fixturePE();
		 // The first type's name directory: its first entry leads back to the root.
		 set32(b, img.treeOffset + img.directoryOffsets[1] + 16 + 4, 0x80000000u);
	 },
	 true, "reached a second time"},
	{"PELanguageEntryIsADirectory", kPE32,
	 [](Bytes &b) {
		 const PEImage img = fixturePE();
		 // The last directory built is a language directory. Its first entry is made to point at
		 // that same directory, which would add a fourth level.
		 const size_t lang = img.directoryOffsets.back();
		 set32(b, img.treeOffset + lang + 16 + 4, 0x80000000u | (uint32)lang);
	 },
	 true, "nests deeper than three levels"},
	{"PECountLies", kPE32, [](Bytes &b) { set16(b, fixturePE().treeOffset + 14, 0xFFFF); }, true, "cut short"},
	{"PENameOutsideTree", kPE32,
	 [](Bytes &b) { set32(b, fixturePE().treeOffset + 16, 0x80000000u | 0x7FFFFFF0u); }, true,
	 "name outside the tree"},
	{"PETreeInNoSection", kPE32, [](Bytes &b) { set32(b, 0x40 + 24 + 92 + 4 + 16, 0x9000); }, false,
	 "in no section"},
	{"PESectionCountLies", kPE32, [](Bytes &b) { set16(b, 0x40 + 6, 0xFFFF); }, false, "section table"},
	{"PEUnknownMagic", kPE32, [](Bytes &b) { set16(b, 0x40 + 24, 0x1234); }, false, "magic"},
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const Damage &d, std::ostream *os) {
	*os << d.name;
}

class WinExeDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(WinExeDamageTest, RefusedWithAWarning) {
	const Damage &d = GetParam();
	Bytes exe = d.format == kNE ? fixtureNE().bytes : fixturePE().bytes;
	// The damage is applied before capture starts, so only the reader's warnings are counted.
	d.apply(exe);

	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(exe);
	EXPECT_EQ((bool)res, d.opens);
	// On failure all captured warnings are printed, to show which text came instead.
	EXPECT_GE(log.count(d.warning), 1u) << log.all();
	if (!res)
		return;
	// Whatever is still served is intact.
	for (const Resource &r : fixtureResources()) {
		Bytes data;
		if (fetch(*res, r.type.toWin(), r.id.toWin(), data)) {
			EXPECT_EQ(data, served(r.data, d.format));
		}
	}
	// Every entry the reader still lists is opened once, so no listed entry can reach outside the
	// image even when the fixture list doesn't name it.
	for (const WinResourceID &type : res->getTypeList())
		for (const WinResourceID &id : res->getIDList(type))
			for (const WinResourceID &lang : res->getLangList(type, id))
				delete res->getResource(type, id, lang);
}

INSTANTIATE_TEST_SUITE_P(Damages, WinExeDamageTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage> &info) { return info.param.name; });

// The same damage as NEOffsetPastEnd, checked for its reach: only the panel is lost.
TEST(WinExeDamage, PanelPastTheEndIsTheOnlyLoss) {
	Bytes exe = fixtureNE().bytes;
	set16(exe, fixtureNE().nameRecordOffsets[kPanel], 0xFFFF);
	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(exe);
	ASSERT_TRUE(res);
	Bytes data;
	EXPECT_FALSE(fetch(*res, "PANEL_CONVERSACIONES", "PANCONVE", data));
	EXPECT_TRUE(fetch(*res, "PALETA_OBJ_INT", "OBJ_PAL", data));
	std::unique_ptr<Graphics::WinCursorGroup> group(Graphics::WinCursorGroup::createCursorGroup(res.get(), 108));
	EXPECT_TRUE(group);
}

TEST(WinExeDamage, CursorWhoseHeaderLiesMakesTheGroupNull) {
	// The first 32-bit word of a DIB is its header size.
	Bytes dib = cursorDIB(32, 32, 1, monochromePicture());
	set32(dib, 0, 0x1000); // a header longer than the whole DIB
	const std::vector<Resource> resources = {
		{Common::kWinGroupCursor, 108, cursorGroup({{32, 32, 1, 308, 7}, {32, 32, 1, 308, 8}})},
		{Common::kWinCursor, 7, cursorResource(16, 16, dib)},
	};
	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(buildPE(resources).bytes);
	ASSERT_TRUE(res);
	EXPECT_EQ(Graphics::WinCursorGroup::createCursorGroup(res.get(), 108), nullptr);
	EXPECT_GE(log.count("header claims 4096 bytes"), 1u);
	EXPECT_GE(log.count("cursor 8 of group 108 is missing"), 1u);
}

TEST(WinExeDamage, GroupWithABadHeaderIsNull) {
	// The group header's second 16-bit field is its type.
	Bytes group = cursorGroup({{32, 32, 1, 308, 7}});
	set16(group, 2, 1); // an icon group
	const std::vector<Resource> resources = {
		{Common::kWinGroupCursor, 108, group},
		{Common::kWinCursor, 7, cursorResource(16, 16, cursorDIB(32, 32, 1, monochromePicture()))},
	};
	TestSupport::WarningCapture log;
	std::unique_ptr<WinResources> res = open(buildNE(resources).bytes);
	ASSERT_TRUE(res);
	EXPECT_EQ(Graphics::WinCursorGroup::createCursorGroup(res.get(), 108), nullptr);
	EXPECT_EQ(log.count("cursor group 108 is damaged"), 1u);
}

// --- Seeds for the fuzz targets ---

/** The fuzz seeds, from the builder. */
std::vector<std::pair<std::string, Bytes>> winexeSeeds() {
	std::vector<Resource> small = fixtureResources();
	// The other resources are unchanged, so the seeds still cover every resource type the reader
	// decodes.
	small[kPanel].data.resize(512); // seeds stay small
	return {{"ne.exe", buildNE(small).bytes}, {"pe32.exe", buildPE(small).bytes},
	        {"pe32plus.exe", buildPE(small, true).bytes}};
}

// Regenerate with QUARNEL_WRITE_FUZZ_SEEDS=1 host_tests --gtest_filter='WinExeSeeds.*'
TEST(WinExeSeeds, MatchTheBuilder) {
	const std::filesystem::path corpus = std::filesystem::path(QUARNEL_TEST_SOURCE_DIR) / "fuzz/corpus/winexe";
	for (const auto &seed : winexeSeeds()) {
		// When the variable is set the corpus is rewritten before the comparison; when it is not,
		// a stale seed file fails the test.
		if (getenv("QUARNEL_WRITE_FUZZ_SEEDS")) {
			ASSERT_TRUE(writeFile(corpus / seed.first, seed.second));
		}
		const std::string data = TestSupport::readFile(corpus / seed.first);
		// The comparison runs in both modes, so writing also checks that the files read back the
		// same.
		EXPECT_EQ(Bytes(data.begin(), data.end()), seed.second) << seed.first;
	}
}

} // namespace
