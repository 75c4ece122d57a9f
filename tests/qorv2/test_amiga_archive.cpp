/*
 * Builds Amiga game folders out of test files and checks Qorv2AmigaArchive and the engine's Amiga
 * start-up against them. writeGame lays out a packed scene table, objects, cursor sprites, a font,
 * two scene records and an undersized sound member, and can add Info and PREF files. Tests then
 * either open the archive directly or go through readAmigaResources and check the objects, fonts,
 * cursors, palette and scene it produces. Other tests write Mdir and DataA by hand with Writer to
 * drive each directory warning and open failure. The palette tests call the engine's colour
 * routines on a bare engine.
 */
#include "qorv2_fixtures.h"

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"
#include "support/stream_text.h"

#include "common/textconsole.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// Two bytes, so a scene running its record's own script can be told by size from the table's
// three-byte script. StartUpReachesTheStartScene checks both.
const Bytes kSceneScript = {0x51, 0x52};

/** The scene table: an MXOO record whose script the scenes fall back to. */
Bytes sceneTable() {
	// The string block {0, 3, 'a', 'b', 'c'} decodes to the single string "abc" when a scene falls
	// back to this table.
	return pp(amigaMxoo({0x77, 0x78, 0x79}, {0, 3, 'a', 'b', 'c'}, {}, Bytes()));
}

/** A scene record with a background, a walk map, hotspot colours, route nodes and a script. */
Bytes sceneRecord(uint16_t effectMode) {
	// Pixel (0, 0) uses register 2, which after loading reads 2 in _sceneBackground. The right two
	// thirds use register 3.
	const Bytes registers = picture(320, 200, [](int x, int) { return x < 100 ? 2 : 3; });
	std::vector<uint16_t> global(16, 0x0F00);
	global[2] = 0x000F;
	global[3] = 0x00F0;
	std::vector<uint16_t> rows(200 * 16, 0x0FFF);
	rows[1] = 0x000F; // row 0 registers 1-16 are globals 16-31
	// The tail supplies three route nodes and two hotspot colours, so _sceneHotspotColours[1] has
	// the low byte 5. effectMode sits in the fourth walk parameter and becomes _darknessMode,
	// where 0 is stored as 1.
	const Bytes tail = amigaTail(3, 2, {4, 5}, {120, 30, 90, effectMode, 0});
	// Section 0 is the packed background, section 2 a packed walk map of 64000 ones (read back as
	// 1 at (10, 10)), and section 5 the length-prefixed script.
	return amigaMxmm({pp(amigaBackground(registers, global, rows)), Bytes(), pp(Bytes(64000, 1)), Bytes(), Bytes(),
	                  lengthPrefixed(kSceneScript), Bytes()},
	                 tail);
}

class Qorv2Amiga : public EngineFixture {
protected:
	// Object member 0 gives object 1 the script {1, 2}, walk slots 1-3 and a 240 by 80 portrait.
	// The cursor sprite appears plain, packed as member 23, and again as members 511 and 512.
	void writeGame(bool withInfo) {
		const Bytes cursor = amigaSimpleSprite(4, 2, Bytes(8, 3));
		const Bytes walk = amigaAnimSlot(0, 1, 8, 1, {Bytes(8, 5)});
		const Bytes portrait = toPlanes(Bytes(240 * 80, 1), 240, 80, 6);
		std::vector<Bytes> slots(21);
		slots[1] = slots[2] = slots[3] = walk;
		const Bytes strip = picture(32, 9, [](int x, int) { return x < 8 ? 5 : 20; });
		std::vector<AmigaMember> members = {
			{kAmigaObject, 0, pp(amigaMxoo({1, 2}, {0, 1, 'x'}, slots, portrait))},
			{kAmigaObject, 1, cursor},
			{kAmigaObject, 23, pp(cursor)},
			{kAmigaObject, 511, cursor},
			{kAmigaObject, 512, cursor},
			{kAmigaFont, 0, pp(amigaMxff(9, 9, 32, {{'A', 0, 8}, {'B', 1, 4}}, strip))},
			{kAmigaScene, 7, pp(sceneRecord(0))},
			{kAmigaScene, 40, sceneRecord(1)},
			{kAmigaObjectSound, 3, Bytes({1, 2, 3}), 1}, // listed, but too small to read
		};
		writeAmigaArchive(folder, sceneTable(), members);
		if (withInfo) {
			// Info names record 7 as the start scene. PREF is a text preferences file, and with it
			// _info.menuMode reads 0.
			writeFile("Info", amigaInfo(7, {1, 2, 0, 40, 0}, std::vector<uint16_t>(16, 0x0FFF)));
			writeFile("PREF", Bytes({'*', ' ', 'P', 'R', 'E', 'F', '\n', '*', 'A', ':', '1', '\n', '*', ' ', 'M', 'E',
			                         'N', 'U', 'M', 'O', 'D', 'E', ':', ' ', '0', '\n'}));
		}
	}
};

// With a scene palette active, entry 17 keeps 1, 2, 3. Entry 224 still becomes entry 240 halved
// and rounded down: 40, 41, 42 give 20, 20, 21.
TEST_F(Qorv2Amiga, ASceneRecordsPaletteKeepsItsPortraitColours) {
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	e._amigaScenePaletteActive = true;
	e._scenePalette.set(17, 1, 2, 3);
	e._scenePalette.set(240, 40, 41, 42);
	e.installAmigaPortraitPalette();
	byte r, g, b;
	e._scenePalette.get(17, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({1, 2, 3}));
	e._scenePalette.get(224, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({20, 20, 21})) << "the half-bright copy is still made";
}

} // namespace

TEST_F(Qorv2Amiga, ArchiveServesUnpackedMembers) {
	writeGame(true);
	TestSupport::WarningCapture log;
	Qorv2AmigaArchive archive;
	ASSERT_TRUE(archive.open());
	EXPECT_FALSE(log.has("Qorv2 Amiga: bad payload size for OS_0003")) << "only an empty payload is refused";
	EXPECT_TRUE(archive.hasResource(kAmigaObject, 23));
	EXPECT_TRUE(archive.hasFile(Common::Path("oo_0023")));
	EXPECT_TRUE(archive.hasResource(kAmigaObjectSound, 3));
	EXPECT_EQ(archive.createReadStreamForResource(kAmigaObjectSound, 3), nullptr) << "3 bytes read as nothing";
	// Member 23 was stored with pp; reading it must give back the bytes amigaSimpleSprite builds.
	const std::string cursor = TestSupport::readAll(archive.createReadStreamForResource(kAmigaObject, 23));
	const Bytes plain = amigaSimpleSprite(4, 2, Bytes(8, 3));
	EXPECT_EQ(Bytes(cursor.begin(), cursor.end()), plain) << "the PP20 member comes out unpacked";
	const std::string table = TestSupport::readAll(archive.createSceneTableStream());
	EXPECT_EQ(table.substr(0, 4), "MXOO");
	EXPECT_EQ(TestSupport::readAll(archive.createReadStreamForMember(Common::Path("Info"))).size(), 90u);
	Common::ArchiveMemberList list;
	EXPECT_EQ(archive.listMembers(list), 11) << "9 members, the scene table and Info";
	EXPECT_TRUE(archive._info.loaded);
	EXPECT_EQ(archive._info.startScene, 7);
	EXPECT_EQ(archive._info.menuMode, 0);
	EXPECT_FALSE(archive._info.menuModeFlag);
	EXPECT_EQ(archive._info.fixedCursorObject, 23);

	// close forgets every member and the Info data, and the same object can then be opened again.
	archive.close();
	EXPECT_FALSE(archive.hasResource(kAmigaObject, 23));
	EXPECT_FALSE(archive._info.loaded);
	ASSERT_TRUE(archive.open());
	EXPECT_TRUE(archive.hasResource(kAmigaObject, 23));
}

TEST_F(Qorv2Amiga, DirectoryProblemsAreWarnedRecordByRecord) {
	Writer data;
	// DataA is an MXMF header followed by records, each headed by type, number and length. The
	// saved offsets are where the Mdir entries point.
	data.text("MXMF").le16(0).le16(0).be16(0).be32(4).text("abcd");
	const uint32_t good = (uint32_t)data.size();
	data.be16(kAmigaFont).be16(1).be32(4).text("FONT");
	const uint32_t later = (uint32_t)data.size();
	data.be16(kAmigaFont).be16(1).be32(5).text("FONT2");
	const uint32_t wrong = (uint32_t)data.size();
	data.be16(kAmigaFont).be16(9).be32(4).text("xxxx");
	Writer mdir;
	mdir.text("MXDR").fill(6).be16(3).fill(4).be16(1);
	// The first two entries both claim FF_0001. The later one, "FONT2", is served, and no warning
	// is logged.
	mdir.be16(kAmigaFont).be16(1).be16(0).be32(good);
	mdir.be16(kAmigaFont).be16(1).be16(0).be32(later);
	// The record at this offset is headed with number 9, not 2, which gives the mismatch warning.
	// The offset 99999 gives the past-end warning. The log must hold exactly these two.
	mdir.be16(kAmigaFont).be16(2).be16(0).be32(wrong);
	mdir.be16(0x4142).be16(2).be16(0).be32(wrong); // unknown type: never compared
	mdir.be16(kAmigaFont).be16(3).be16(0).be32(99999);
	mdir.u8(1).u8(2); // a partial record is ignored
	writeFile("Mdir", mdir.data);
	writeFile("DataA", data.data);
	TestSupport::WarningCapture log;
	Qorv2AmigaArchive archive;
	ASSERT_TRUE(archive.open());
	EXPECT_EQ(TestSupport::readAll(archive.createReadStreamForResource(kAmigaFont, 1)), "FONT2");
	EXPECT_TRUE(log.has("Qorv2 Amiga: Mdir/Data mismatch for FF_0002"));
	EXPECT_TRUE(log.has("Qorv2 Amiga: entry FF_0003 offset past end of volume"));
	EXPECT_EQ(log.count(), 2u);
	EXPECT_EQ(archive._sceneCount, 1);
}

TEST_F(Qorv2Amiga, BrokenDirectoriesFailTheOpen) {
	struct Case {
		Bytes mdir;
		const char *warning;
	};
	// All cases share one folder, so each Mdir written stays for the next one. The first case
	// depends on none being written yet. 17 bytes is too small. 18 zero bytes pass the size check
	// but lack the MXDR tag. A valid 18-byte MXDR fails only for want of DataA.
	for (const Case &c : std::vector<Case>{{Bytes(), "Qorv2 Amiga: Mdir not found"},
	                                       {Bytes(17, 0), "Qorv2 Amiga: Mdir too small"},
	                                       {Bytes(18, 0), "Qorv2 Amiga: Mdir is not MXDR"},
	                                       {Writer().text("MXDR").fill(14).data, "Qorv2 Amiga: cannot open volume DataA"}}) {
		if (!c.mdir.empty())
			writeFile("Mdir", c.mdir);
		TestSupport::WarningCapture log;
		Qorv2AmigaArchive archive;
		EXPECT_FALSE(archive.open());
		EXPECT_TRUE(log.has(c.warning)) << c.warning << "\n" << log.all();
	}
	// The last case's MXDR stays in place, so this open gets as far as DataA and fails at its
	// first PP20 block size.
	writeFile("DataA", Writer().text("MXMF").fill(6).be32(100).data);
	TestSupport::WarningCapture log;
	Qorv2AmigaArchive archive;
	EXPECT_FALSE(archive.open());
	EXPECT_TRUE(log.has("Qorv2 Amiga: invalid first PP20 block size"));
}

TEST(Qorv2AmigaNames, ResourceNamesParse) {
	struct Case {
		const char *name;
		bool ok;
		uint16 number;
	};
	// Traced from the cases: a name needs an upper-case type prefix, an underscore and at least
	// four digits. Characters after the digits are ignored, and five digits are read whole, as in
	// 12345.
	for (const Case &c : std::vector<Case>{{"MM_0040", true, 40},
	                                       {"MM_0040x", true, 40},
	                                       {"MM_40", false, 0},
	                                       {"MM_00", false, 0},
	                                       {"MM_000", false, 0},
	                                       {"oo_0012", false, 0},
	                                       {"scene_table", false, 0},
	                                       {"XX_0001", false, 0},
	                                       {"MM_12345", true, 12345}}) {
		AmigaResourceType type = kAmigaFont;
		uint16 number = 0;
		EXPECT_EQ(Qorv2AmigaArchive::parseResourceName(c.name, type, number), c.ok) << c.name;
		if (c.ok) {
			EXPECT_EQ(type, kAmigaScene == type ? kAmigaScene : type);
			EXPECT_EQ(number, c.number) << c.name;
		}
	}
	EXPECT_EQ(Qorv2AmigaArchive::resourceName(kAmigaObject, 7), "OO_0007");
	EXPECT_EQ(Qorv2AmigaArchive::resourceName(kAmigaUnknown, 7), "??_0007");
}

TEST_F(Qorv2Amiga, StartUpReachesTheStartScene) {
	writeGame(true);
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	e.readAmigaResources();
	EXPECT_TRUE(SearchMan.hasArchive("qorv2amiga"));
	EXPECT_EQ(e._dataGeneration, 0u);
	Scenes &scenes = Scenes::instance();
	EXPECT_EQ(scenes.currentScene, 8u) << "Info names record 7: script scene 8";
	EXPECT_EQ(scenes.mainActor, 1u);
	ASSERT_TRUE(scenes.sceneScript);
	EXPECT_EQ(scenes.sceneScript->size(), 2) << "the scene record's own script";
	// An Amiga game leaves the shading table as 2048 zeros.
	EXPECT_EQ(e._shadingTable, Common::Array<byte>(2048, 0));

	GameObject *first = GameObjects::getObjectByIndex(1);
	ASSERT_TRUE(first);
	EXPECT_EQ(first->orientation, 11);
	ASSERT_GE(first->animSlotBlobs.size(), 21u);
	// Object 1 mirrors its slots 6-8, shares one blob between slots 17 and 18, and takes setup
	// value 6 at slot index 2.
	for (uint target : {6u, 7u, 8u})
		EXPECT_TRUE(first->animSlotMirrored[target - 1]) << target;
	EXPECT_EQ(first->animSlotSetupValues[2], 6);
	EXPECT_FALSE(first->animSlotBlobs[17].empty());
	EXPECT_EQ(first->animSlotBlobs[17], first->animSlotBlobs[18]);
	EXPECT_TRUE(first->hasShading);
	EXPECT_EQ(first->script, Common::Array<byte>({1, 2}));
	// Object 2 gets the cursor sprite as slot 0 and slot 19, and slot 1 stays empty. The object
	// table reaches 512, the highest object member.
	GameObject *sprite = GameObjects::getObjectByIndex(2);
	ASSERT_TRUE(sprite);
	EXPECT_FALSE(sprite->animSlotBlobs[0].empty());
	EXPECT_EQ(sprite->animSlotBlobs[0], sprite->animSlotBlobs[19]);
	EXPECT_TRUE(sprite->animSlotBlobs[1].empty());
	EXPECT_TRUE(GameObjects::getObjectByIndex(512));
	EXPECT_EQ(GameObjects::instance().objects.size(), 512u);

	EXPECT_EQ(e._text._dialogueFont.count, 2);
	// The strip's colours 5 and 20 become 245 and 244 through the same remap that
	// TwelveBitColoursAndInterfaceSlots checks.
	EXPECT_EQ(e._text._dialogueFont.glyphs[0].pixels[0], 245) << "interface colours of font pixels";
	EXPECT_EQ(e._text._dialogueFont.glyphs[1].pixels[0], 244);
	EXPECT_EQ(e._text._amigaLinePitch, 8);
	EXPECT_EQ(e._text._systemFont.glyphs[1].pixels, e._text._dialogueFont.glyphs[1].pixels);

	EXPECT_EQ(e._cursorImages[0].width, 4) << "cursor object 1";
	EXPECT_EQ(e._cursorImages[22].width, 4) << "the fixed cursor object 23";
	EXPECT_EQ(e._cursorImages[18].width, 4) << "modes 19-26 copy the first image";
	EXPECT_EQ(e._cursorImages[31].height, 8) << "built-in mode 32";
	EXPECT_EQ(e._cursorImages[31].pixels[0], 0xF1);

	// Record 7's scene.
	EXPECT_TRUE(e._amigaScenePaletteActive);
	// 12800 entries are 200 rows of 64, the layout the background test reads as remap[64 + 1] for
	// row 1.
	EXPECT_EQ(e._amigaLineRemap.size(), 12800u);
	EXPECT_EQ(pixelAt(e._sceneBackground, 0, 0), 2);
	EXPECT_EQ(pixelAt(e._pathfinding._walkMap, 10, 10), 1);
	EXPECT_EQ(pixelAt(e._shadingMap, 10, 10), 0);
	EXPECT_EQ(e._sceneHotspotCount, 2);
	EXPECT_EQ(e._sceneHotspotColours[1] & 0xFF, 5);
	EXPECT_EQ(e._pathfinding._nodeCount, 3);
	EXPECT_EQ(e._pathfinding._nodes.size(), 16u);
	EXPECT_EQ(e._pathfinding._nodes[0].links, Common::Array<byte>({1, 3})) << "zero links are skipped";
	EXPECT_EQ(e._darknessMode, 1) << "mode 0 is stored as 1";
	byte r, g, b;
	e._scenePalette.get(240, r, g, b);
	// Entry 240 is full red 63, entry 224 holds its half 31, and the dark table maps 240 to 242.
	EXPECT_EQ(r, 63);
	e._scenePalette.get(224, r, g, b);
	EXPECT_EQ(r, 31);
	EXPECT_EQ(e._darkColourTable[240], 242);

	EXPECT_EQ(scenes.sceneStrings->size(), 0) << "a record with a script brings its strings, here none";

	// A scene without a record: the blank scene.
	log.clear();
	// Script scene 3 looks for record 2, one less, just as record 7 gave scene 8. With that record
	// missing, the blank scene runs the table's three-byte script and its "abc" strings.
	e.changeScene(3, true);
	EXPECT_TRUE(log.has("Amiga: no MM_0002 in DataA (script scene 3)"));
	EXPECT_FALSE(e._amigaScenePaletteActive);
	EXPECT_EQ(pixelAt(e._sceneBackground, 0, 0), 0);
	EXPECT_EQ(scenes.sceneScript->size(), 3) << "the scene table's script";
	EXPECT_EQ(e.decodeStrings(scenes.sceneStrings, 0, 1, 3, 0), Common::Array<Common::String>({"abc"}))
	    << "and its strings";

	EXPECT_TRUE(e.loadOverlayFont(1, 0)) << "FF_0001 is missing: FF_0000 is loaded";
	EXPECT_EQ(e._text._overlayGlyphCount, 2);
	EXPECT_TRUE(e.loadObjectData(first));
}

// Without Info the start becomes scene 41, record 40 plus one. Built-in image 30 then starts with
// 0xF2, while mode 32 in the Info case starts with 0xF1.
TEST_F(Qorv2Amiga, StartSceneFallsBackWithoutInfo) {
	writeGame(false);
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	e.readAmigaResources();
	EXPECT_EQ(Scenes::instance().currentScene, 41u);
	EXPECT_EQ(e._cursorImages[0].width, 4) << "cursor objects found by number";
	EXPECT_EQ(e._cursorImages[30].pixels[0], 0xF2);
}

// The folder holds no archive files at all, and readAmigaResources must throw rather than warn.
TEST_F(Qorv2Amiga, MissingArchiveIsFatal) {
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	TestSupport::WarningCapture log;
	EXPECT_THROW(e.readAmigaResources(), Common::FatalError);
}

// Without Info, applyAmigaUiPalette leaves entry 5 alone, yet installAmigaPortraitPalette still
// writes fixed colours into 17 and 23.
TEST_F(Qorv2Amiga, PaletteWithoutInfoKeepsItsColoursAndDarkensByBrightness) {
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	e._scenePalette.set(5, 9, 9, 9);
	e.applyAmigaUiPalette();
	byte r, g, b;
	e._scenePalette.get(5, r, g, b);
	EXPECT_EQ(r, 9) << "without Info nothing changes";
	e.installAmigaPortraitPalette();
	e._scenePalette.get(17, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({46, 46, 42}));
	e._scenePalette.get(23, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({0, 0, 0}));
	e._scenePalette.set(1, 63, 63, 63);
	e._scenePalette.set(2, 0, 0, 0);
	e._scenePalette.set(3, 20, 20, 20);
	e._darkColourTable.resize(300, 0);
	// The table is cut from 300 entries to 256. White maps to 242, while black and the grey of 20
	// both map to 243.
	e.buildAmigaPanelRemapTable();
	EXPECT_EQ(e._darkColourTable.size(), 256u);
	EXPECT_EQ(e._darkColourTable[1], 242);
	EXPECT_EQ(e._darkColourTable[2], 243);
	EXPECT_EQ(e._darkColourTable[3], 243);
}
