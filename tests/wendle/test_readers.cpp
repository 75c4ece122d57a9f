// The game's data readers: texts in the executable, the caption archive and
// its records, and saved games.

#include "wendle_fixtures.h"

#include "common/memstream.h"
#include "resources/caption_records.h"
#include "resources/exe_tables.h"
#include "resources/save_format.h"
#include "support/case_names.h"

#include <algorithm>

using namespace WendleTest;

namespace {

// Encodes the text into a plain std::string, so the expectations below compare against ordinary
// literals and print readable values on failure.
std::string utf8(const Common::U32String &text) {
	return text.encode().c_str();
}

TEST(ExecutableTexts, JapaneseLayoutReadsEveryTable) {
	Olm::ExecutableTexts texts;
	ASSERT_TRUE(Olm::readExecutableTexts(toArray(buildJapaneseExecutable({{"Look", "Ask"}, {}, {"Run"}})),
	                                     Olm::kJapaneseExecutableLayout, texts));
	// Row 0 has no choices, so the first row given to the builder lands at index 1, the empty
	// second one at index 2, and so on.
	EXPECT_EQ(texts.codePage, Common::kWindows932);
	ASSERT_EQ(texts.sceneChoiceTexts.size(), 106u); // 105 rows and the empty row 0
	EXPECT_TRUE(texts.sceneChoiceTexts[0].empty());
	ASSERT_EQ(texts.sceneChoiceTexts[1].size(), 2u);
	EXPECT_EQ(utf8(texts.sceneChoiceTexts[1][1]), "Ask");
	EXPECT_TRUE(texts.sceneChoiceTexts[2].empty());
	EXPECT_EQ(utf8(texts.sceneChoiceTexts[3][0]), "Run");
	EXPECT_EQ(utf8(texts.sceneChoiceMoveText), "Move");
	ASSERT_EQ(texts.mapLocationNames.size(), 19u);
	EXPECT_TRUE(texts.mapLocationRaw[0].empty());
	EXPECT_EQ(texts.mapLocationRaw[11], "Place11");
	EXPECT_EQ(utf8(texts.gameOverMessages[9]), "Over9");
	EXPECT_EQ(utf8(texts.titleExitConfirmText), "Quit?");
	ASSERT_EQ(texts.systemTexts.size(), (size_t)Olm::kSystemTextCount);
	// The system texts are compared as raw byte strings, and the slot label keeps its printf
	// placeholder, which is expanded later.
	EXPECT_EQ(texts.systemTexts[Olm::kSystemTextSlotEmpty], "E%d");
	EXPECT_EQ(texts.systemTexts[Olm::kSystemTextReturnToTitleConfirm], "Title?");
}

// Builds a single section at the Korean layout's own base and writes only what reading needs: one
// choice pointer at the start of the table and the nine required strings. The choice must come out
// decoded with that layout's code page.
TEST(ExecutableTexts, KoreanLayoutDecodesItsOwnCodePage) {
	const Olm::ExecutableLayout &l = Olm::kKoreanExecutableLayout;
	PeBuilder pe(0x41E000, 0x7000);
	pe.word(l.sceneChoiceTableStart, pe.text("\xB0\xA1")); // Hangul GA in Windows-949
	// These nine strings are required, because reading fails when one is missing (see
	// MoveTextMissing below).
	for (uint32 address : {l.occupiedSlotLabel, l.emptySlotLabel, l.noSaveDataMessage, l.moveChoiceText,
	                       l.loadConfirmation, l.overwriteConfirmation, l.emptySlotConfirmation,
	                       l.returnToTitleConfirmation, l.titleExitConfirmation})
		pe.string(address, "k");
	Olm::ExecutableTexts texts;
	ASSERT_TRUE(Olm::readExecutableTexts(toArray(pe.bytes()), l, texts));
	ASSERT_FALSE(texts.sceneChoiceTexts[1].empty());
	EXPECT_EQ(texts.sceneChoiceTexts[1][0], Common::U32String(U"\uAC00"));
}

TEST(ExecutableTexts, ARowEndsAtItsFirstUnusableAddress) {
	const Olm::ExecutableLayout &l = Olm::kJapaneseExecutableLayout;
	Bytes image = buildJapaneseExecutable({{"A", "B", "C", "D"}});
	// This builder is used only to translate an address into a file offset in the fixture's
	// Japanese image, so its base and size must match that image's section.
	PeBuilder probe(0x412000, 0x6000);
	// Pointers are 4 bytes, so +8 is the third entry of row 1. Zeroing it keeps A and B and drops
	// both C and D, even though D's pointer is still valid.
	set32(image, probe.at(l.sceneChoiceTableStart + 8), 0); // the third address
	Olm::ExecutableTexts texts;
	ASSERT_TRUE(Olm::readExecutableTexts(toArray(image), l, texts));
	EXPECT_EQ(texts.sceneChoiceTexts[1].size(), 2u);
}

TEST(ExecutableTexts, OnlyRawDataMapsToTheFile) {
	// Virtual size above the raw size: the address maps, the offset is refused.
	PeBuilder pe(0x412000, 0x100, 0x1000);
	Common::Array<Olm::PeSection> sections;
	uint32 base = 0, offset = 0;
	ASSERT_TRUE(Olm::readPeSections(toArray(pe.bytes()), base, sections));
	// The last raw byte, 0x4120FF, maps to the raw offset plus 0xFF. 0x412100 lies inside the
	// virtual size but past the raw data, and 0x411FFF lies just below the section, so both are
	// refused.
	EXPECT_TRUE(Olm::virtualAddressToFileOffset(0x4120FF, base, sections, offset));
	EXPECT_EQ(offset, PeBuilder::kRawOffset + 0xFF);
	EXPECT_FALSE(Olm::virtualAddressToFileOffset(0x412100, base, sections, offset));
	EXPECT_FALSE(Olm::virtualAddressToFileOffset(0x411FFF, base, sections, offset));
}

// One damage case: the name becomes the test's name, and damage mutates a well-formed Japanese
// image in place.
struct DamagedExecutable {
	const char *name;
	void (*damage)(Bytes &);
};

class ExecutableDamage : public ::testing::TestWithParam<DamagedExecutable> {};

TEST_P(ExecutableDamage, IsRefusedWithoutReadingOutside) {
	Bytes image = buildJapaneseExecutable();
	GetParam().damage(image);
	Olm::ExecutableTexts texts;
	EXPECT_FALSE(Olm::readExecutableTexts(toArray(image), Olm::kJapaneseExecutableLayout, texts));
}

// Offset 0x3C holds the PE header pointer, and 0x86 is the section count (PE header at 0x80, plus
// 6). Truncating to 0x200 bytes or dropping the last 0x2000 bytes leaves sections whose raw data
// runs past the file. Zeroing the first byte of the move text makes that required string empty.
const DamagedExecutable kDamagedExecutables[] = {
	{"NoMZ", [](Bytes &b) { b[0] = 'X'; }},
	{"PeHeaderPastTheEnd", [](Bytes &b) { set32(b, 0x3C, 0xFFFFFFF0); }},
	{"NoSections", [](Bytes &b) { b[0x86] = 0; }},
	{"SectionTablePastTheEnd", [](Bytes &b) { b[0x86] = 0xFF; b[0x87] = 0xFF; }},
	{"Truncated", [](Bytes &b) { b.resize(0x200); }},
	{"MoveTextMissing", [](Bytes &b) {
		 PeBuilder probe(0x412000, 0x6000);
		 b[probe.at(Olm::kJapaneseExecutableLayout.moveChoiceText)] = 0;
	 }},
	{"SectionRawDataPastTheFile", [](Bytes &b) { b.resize(b.size() - 0x2000); }},
};

INSTANTIATE_TEST_SUITE_P(Wendle, ExecutableDamage, ::testing::ValuesIn(kDamagedExecutables),
                         TestSupport::CaseName());

// A reversed range is not an error: reading succeeds and leaves only the empty row 0.
TEST(ExecutableTexts, AnEndAddressBelowTheStartGivesNoRows) {
	Olm::ExecutableLayout reversed = Olm::kJapaneseExecutableLayout;
	std::swap(reversed.sceneChoiceTableStart, reversed.sceneChoiceTableEnd);
	Olm::ExecutableTexts texts;
	ASSERT_TRUE(Olm::readExecutableTexts(toArray(buildJapaneseExecutable()), reversed, texts));
	EXPECT_EQ(texts.sceneChoiceTexts.size(), 1u);
}

/** A Windows executable whose sections are placed freely in the file. */
struct PeSectionSpec {
	// Includes the image base, which the builder subtracts when it writes the section header.
	uint32 va; ///< absolute
	uint32 rawOffset;
	// Bytes actually stored in the file at rawOffset. at() maps only addresses within this range.
	uint32 rawSize;
	uint32 virtualSize = 0; ///< 0: the raw size
};

// The image is at least 0x400 bytes and long enough for every section's raw range. Zero fill
// supplies the two nulls after the PE signature. Only the low byte of the section count is
// written.
struct MultiSectionPe {
	explicit MultiSectionPe(const std::vector<PeSectionSpec> &sections) : sections(sections) {
		size_t size = 0x400;
		for (const PeSectionSpec &s : sections)
			size = std::max(size, (size_t)s.rawOffset + s.rawSize);
		image.assign(size, 0);
		image[0] = 'M';
		image[1] = 'Z';
		set32(image, 0x3C, 0x80);
		image[0x80] = 'P';
		image[0x81] = 'E';
		image[0x86] = (uint8)sections.size();
		// SizeOfOptionalHeader, so the section table starts at 0x80 + 24 + 0xE0 = 0x178.
		image[0x80 + 20] = 0xE0;
		// ImageBase sits 28 bytes into the optional header, that is, 24 + 28 past the PE
		// signature.
		set32(image, 0x80 + 52, PeBuilder::kImageBase);
		for (size_t i = 0; i < sections.size(); i++) {
			// Each section header is 40 bytes. Offsets 8, 12, 16 and 20 hold the virtual size, the
			// RVA, the raw size and the raw data offset.
			const size_t header = 0x80 + 24 + 0xE0 + 40 * i;
			set32(image, header + 8, sections[i].virtualSize ? sections[i].virtualSize : sections[i].rawSize);
			set32(image, header + 12, sections[i].va - PeBuilder::kImageBase);
			set32(image, header + 16, sections[i].rawSize);
			set32(image, header + 20, sections[i].rawOffset);
		}
	}
	// Looks up the file offset of an address that lies in some section's raw data. Any other
	// address records a test failure and returns 0.
	size_t at(uint32 va) const {
		for (const PeSectionSpec &s : sections)
			if (va >= s.va && va - s.va < s.rawSize)
				return s.rawOffset + (va - s.va);
		ADD_FAILURE() << "address outside the sections";
		return 0;
	}
	// Copies the terminating null too, so the reader sees where the string ends.
	void string(uint32 va, const char *text) { memcpy(&image[at(va)], text, strlen(text) + 1); }
	/** Every required string of the Japanese build, and a first scene choice. */
	void requiredTexts(uint32 choiceText) {
		const Olm::ExecutableLayout &l = Olm::kJapaneseExecutableLayout;
		for (uint32 address : {l.occupiedSlotLabel, l.emptySlotLabel, l.noSaveDataMessage, l.moveChoiceText,
		                       l.loadConfirmation, l.overwriteConfirmation, l.emptySlotConfirmation,
		                       l.returnToTitleConfirmation, l.titleExitConfirmation})
			string(address, "t");
		string(choiceText, "Look");
		// Points the first entry of row 1 at the choice text, so the reader must follow it to get
		// "Look".
		set32(image, at(l.sceneChoiceTableStart), choiceText);
	}

	std::vector<PeSectionSpec> sections;
	Bytes image;
};

// The table runs from 0x412000 to 0x412D20, so its 105 rows fill 0xD20 bytes, 32 each. The choice
// text at 0x416800 lies 0x3AE0 into the second section, so it is stored at file offset 0x7AE0.
// Counting the rows from file offsets would be wrong here, because the raw data of the end section
// starts at 0x4000.
TEST(ExecutableTexts, TheRowCountComesFromTheTablesOwnAddresses) {
	// The table fills its section's raw data exactly; the end address lies in
	// a section whose raw data stands far further on in the file.
	MultiSectionPe pe({{0x412000, 0x400, 0xD20}, {0x412D20, 0x4000, 0x5000}});
	pe.requiredTexts(0x416800);
	Olm::ExecutableTexts texts;
	ASSERT_TRUE(Olm::readExecutableTexts(toArray(pe.image), Olm::kJapaneseExecutableLayout, texts));
	ASSERT_EQ(texts.sceneChoiceTexts.size(), 106u);
	ASSERT_EQ(texts.sceneChoiceTexts[1].size(), 1u);
	EXPECT_EQ(utf8(texts.sceneChoiceTexts[1][0]), "Look");
}

TEST(ExecutableTexts, ASceneChoiceTableOutsideOneSectionsRawDataIsRefused) {
	const Olm::ExecutableLayout &l = Olm::kJapaneseExecutableLayout;
	struct Case {
		const char *name;
		std::vector<PeSectionSpec> sections;
	};
	// The first case gives the table only 0x800 raw bytes, and its remaining rows map to file
	// offset 0x8000 rather than 0xC00. The second stores only 0xD00 of the 0xD20 bytes, so the
	// last 0x20 exist only virtually.
	const Case cases[] = {
	    // The rows run on into the next section, whose raw data lies elsewhere.
	    {"SplitAcrossSections", {{0x412000, 0x400, 0x800}, {0x412800, 0x8000, 0x5000}}},
	    // The rows run past the raw data into the section's virtual tail.
	    {"PastTheRawData", {{0x412000, 0x400, 0xD00, 0x1000}, {0x413000, 0x2000, 0x4000}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MultiSectionPe pe(c.sections);
		pe.requiredTexts(0x416800);
		Olm::ExecutableTexts texts;
		EXPECT_FALSE(Olm::readExecutableTexts(toArray(pe.image), l, texts));
		// On refusal the rows are left empty, with no row 0 either.
		EXPECT_TRUE(texts.sceneChoiceTexts.empty());
	}
	// The raw data claims more than the file holds.
	MultiSectionPe pe({{0x412000, 0x400, 0xD20}, {0x412D20, 0x4000, 0x5000}});
	pe.requiredTexts(0x416800);
	const size_t header = 0x80 + 24 + 0xE0;
	// Moves the first section's raw data to 0x100 bytes before the end of the file, so the table's
	// 0xD20 bytes would run past it.
	set32(pe.image, header + 20, (uint32)pe.image.size() - 0x100);
	Olm::ExecutableTexts texts;
	EXPECT_FALSE(Olm::readExecutableTexts(toArray(pe.image), l, texts));
}

TEST(AllBin, FindsRecordsByExactName) {
	const Common::Array<byte> all =
	    toArray(buildAllBin({{"MES0006.TXT", "abc"}, {"MES0007.TXT", "defg"}}));
	// Starts from a value the call must overwrite: 4 on a hit, and 0 on a miss.
	uint32 size = 99;
	const byte *data = Olm::findAllBinRecordData(all, "MES0007.TXT", size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(size, 4u);
	EXPECT_EQ(memcmp(data, "defg", 4), 0);
	// The name match is case-sensitive.
	EXPECT_EQ(Olm::findAllBinRecordData(all, "mes0007.txt", size), nullptr);
	EXPECT_EQ(size, 0u);
}

struct DamagedAllBin {
	const char *name;
	uint32 offset;
	uint32 size;
	uint32 count;
};

class AllBinDamage : public ::testing::TestWithParam<DamagedAllBin> {};

// Overwrites the big-endian count at offset 0 (bytes 0 and 3 only) and the first directory entry's
// big-endian offset and size at bytes 4 to 11. The size starts at 1 to check that a refusal resets
// it to 0.
TEST_P(AllBinDamage, FindsNothing) {
	Bytes all = buildAllBin({{"MES0001.TXT", "abcd"}});
	const DamagedAllBin &c = GetParam();
	all[0] = (uint8)(c.count >> 24);
	all[3] = (uint8)c.count;
	for (int i = 0; i < 4; i++) {
		all[4 + i] = (uint8)(c.offset >> (24 - 8 * i));
		all[8 + i] = (uint8)(c.size >> (24 - 8 * i));
	}
	uint32 size = 1;
	EXPECT_EQ(Olm::findAllBinRecordData(toArray(all), "MES0001.TXT", size), nullptr);
	EXPECT_EQ(size, 0u);
}

// The valid record is 4 bytes at offset 44, so a size of 5 reads one byte too many. 0xFFFFFFF0 +
// 0x20 and 44 + 0xFFFFFFF0 both wrap in 32 bits, to 0x10 and 0x1C. A count of 0x01000000 claims
// far more entries than the file holds.
const DamagedAllBin kDamagedAllBins[] = {
	{"SizePastTheEnd", 44, 5, 1},
	{"OffsetAndSizeWrapAround", 0xFFFFFFF0u, 0x20, 1},
	{"HugeSizeWrapsToASmallSum", 44, 0xFFFFFFF0u, 1},
	{"EndMarker", 0xFFFFFFFFu, 4, 1},
	{"EmptyDirectory", 44, 4, 0},
	{"CountPastTheFile", 0xFFFFFFFFu, 0, 0x01000000},
};

INSTANTIATE_TEST_SUITE_P(Wendle, AllBinDamage, ::testing::ValuesIn(kDamagedAllBins), TestSupport::CaseName());

// Each entry is exactly three CRLF lines: the frame number, then two text lines. Spaces, tabs and
// the 81 40 byte pair are trimmed from both ends. The second entry's empty lines leave the cursor
// at the end, where a further read fails. An empty record fails even with an out-of-range cursor.
TEST(CaptionRecords, ReadsEntriesAndTrimsTheirLines) {
	const Common::Array<byte> record = toArray(Bytes{});
	const std::string text = "12\r\n  Hello\t\r\n\x81\x40World\x81\x40\r\n30\r\n\r\n\r\n";
	const Common::Array<byte> data((const byte *)text.data(), (uint)text.size());
	uint32 cursor = 0;
	Olm::CaptionEntry entry;
	ASSERT_TRUE(Olm::readCaptionEntry(data, cursor, entry));
	EXPECT_EQ(entry.frame, 12u);
	EXPECT_EQ(entry.line1, "Hello");
	EXPECT_EQ(entry.line2, "World");
	ASSERT_TRUE(Olm::readCaptionEntry(data, cursor, entry));
	EXPECT_EQ(entry.frame, 30u);
	EXPECT_TRUE(entry.line1.empty());
	EXPECT_EQ(cursor, data.size());
	EXPECT_FALSE(Olm::readCaptionEntry(data, cursor, entry));
	EXPECT_FALSE(Olm::readCaptionEntry(record, cursor, entry));
}

struct CaptionLineCase {
	const char *name;
	std::string record;
	bool readable;
};

class CaptionLine : public ::testing::TestWithParam<CaptionLineCase> {};

TEST_P(CaptionLine, EndsTheCaptionsWhenMalformed) {
	const std::string &text = GetParam().record;
	const Common::Array<byte> data((const byte *)text.data(), (uint)text.size());
	uint32 cursor = 0;
	Olm::CaptionEntry entry;
	EXPECT_EQ(Olm::readCaptionEntry(data, cursor, entry), GetParam().readable);
}

// A text line may hold at most 39 bytes. Every line, the last included, must end in CR LF, and a
// CR without its LF is refused.
const CaptionLineCase kCaptionLines[] = {
	{"ThirtyNineBytes", "1\r\n" + std::string(39, 'a') + "\r\n\r\n", true},
	{"FortyBytes", "1\r\n" + std::string(40, 'a') + "\r\n\r\n", false},
	{"LastLineWithoutCrLf", "1\r\nA\r\nB", false},
	{"LoneCr", "1\r\nA\r\nB\r", false},
};

INSTANTIATE_TEST_SUITE_P(Wendle, CaptionLine, ::testing::ValuesIn(kCaptionLines), TestSupport::CaseName());

TEST(CaptionRecords, TrimmingKeepsInnerBlanksAndEmptiesBlankLines) {
	// The byte pairs 81 40 and A1 A1 count as blanks just like space and tab. A lone 81 with no
	// second byte stays, and a line of blanks only becomes empty.
	const std::pair<const char *, const char *> cases[] = {
		{" a b ", "a b"}, {"\xA1\xA1x\xA1\xA1", "x"}, {" \t\x81\x40 ", ""}, {"\x81", "\x81"}, {"", ""}};
	for (const auto &c : cases) {
		Common::String line(c.first);
		Olm::trimTimedCaptionLine(line);
		EXPECT_EQ(std::string(line.c_str()), c.second) << c.first;
	}
}

// The header is the OLMS tag, a 16-bit version and a 16-bit size, followed by 256 32-bit words. A
// size of 1024 matches 256 × 4. Word 3 holds the clock, and every other word holds its own index.
Bytes saveFile(uint16 version, uint16 size, uint32 clock) {
	Bytes out = {'O', 'L', 'M', 'S'};
	put16(out, version);
	put16(out, size);
	for (uint i = 0; i < 256; i++)
		put32(out, i == 3 ? clock : i);
	return out;
}

struct SaveCase {
	const char *name;
	Bytes file;
	bool loads;
};

class SaveReading : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveReading, LoadsOnlyWholeVersionOneBlocks) {
	const Bytes &file = GetParam().file;
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	// Prefilled with 0xDEAD, so a partial copy from a damaged file would show.
	uint32 words[256];
	for (uint32 &w : words)
		w = 0xDEAD;
	EXPECT_EQ(Olm::readSavedState(in, words), GetParam().loads);
	if (GetParam().loads) {
		EXPECT_EQ(words[3], 777u);
		EXPECT_EQ(words[255], 255u);
	} else {
		for (uint32 w : words)
			ASSERT_EQ(w, 0xDEADu); // nothing of a damaged file is taken
	}
}

// A 1024-byte state block with no header. It must be exactly that long, since withTail's one extra
// byte makes it fail.
Bytes bareState() {
	Bytes out;
	for (uint i = 0; i < 256; i++)
		put32(out, i == 3 ? 777 : i);
	return out;
}

Bytes truncated(Bytes b, size_t n) {
	b.resize(n);
	return b;
}

Bytes withTail(Bytes b) {
	b.push_back(0);
	return b;
}

// A size of 1000 does not match the 1024-byte block. Truncating to 600 bytes leaves only 148 whole
// words after the 8-byte header.
const SaveCase kSaves[] = {
	{"VersionOne", saveFile(1, 1024, 777), true},
	{"VersionTwo", saveFile(2, 1024, 777), false},
	{"WrongSize", saveFile(1, 1000, 777), false},
	{"TruncatedWords", truncated(saveFile(1, 1024, 777), 600), false},
	{"BareStateBlock", bareState(), true},
	{"BareStateBlockOneByteLonger", withTail(bareState()), false},
	{"Empty", Bytes{}, false},
};

INSTANTIATE_TEST_SUITE_P(Wendle, SaveReading, ::testing::ValuesIn(kSaves), TestSupport::CaseName());

TEST(SaveDescription, NamesChapterDayAndTwelveHourTime) {
	// The clock is in minutes: 1140 is 19:00, or 7:00 PM. Both 0 and 720 show as 12. The value
	// 1500 wraps to minute 60 (1:00 AM) and keeps the same day. Disc 0 is the prologue on November
	// 10, disc 3 is chapter 3 on November 13, and disc 7 still gives chapter 4 on November 14.
	const struct {
		uint32 disc, clock;
		const char *text;
	} cases[] = {
		{0, 1140, "Prologue: November 10, 7:00 PM"}, {0, 0, "Prologue: November 10, 12:00 AM"},
		{0, 720, "Prologue: November 10, 12:00 PM"}, {0, 1439, "Prologue: November 10, 11:59 PM"},
		{0, 1500, "Prologue: November 10, 1:00 AM"}, {3, 1140, "Chapter 3: November 13, 7:00 PM"},
		{7, 1140, "Chapter 4: November 14, 7:00 PM"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(std::string(Olm::describeSavedState(c.disc, c.clock).c_str()), c.text);
}

} // namespace
