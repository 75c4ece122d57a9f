/*
 * Reads the game's texts out of its Windows PE executable, for a Japanese and a Korean build whose
 * layouts give each text's virtual address. readPeSections gets the image base and section table;
 * virtualAddressToFileOffset and the local map helpers turn addresses into file offsets inside a
 * section's raw data, and readExecutableString takes the NUL-terminated bytes found there.
 * readExecutableTexts runs these steps for each text group, decoding with the layout's code page
 * and keeping some groups raw.
 */
#include "resources/exe_tables.h"

#include "common/bytecursor.h"

namespace Olm {

// These are virtual addresses, turned into file offsets only through the image base and section
// table read from the file itself.
const ExecutableLayout kJapaneseExecutableLayout = {
	"olm.exe", Common::kWindows932, 0x412000, 0x412D20, 0x412CD4, 0x413648, 0x416394, 0x4163B4, 0x4163BB,
	0x4163D0, 0x4163D8, 0x416418, 0x416444, 0x416460, 0x416474};

const ExecutableLayout kKoreanExecutableLayout = {
	"olm.exe", Common::kWindows949, 0x421878, 0x422598, 0x41E404, 0x41F2A8, 0x423A10, 0x4239F4, 0x423980,
	0x4239DC, 0x4239A0, 0x42394C, 0x423934, 0x4238FC, 0x4238CC};

namespace {

const uint32 kSectionHeaderBytes = 40;
const uint32 kSceneChoicesPerRow = 8;
const uint32 kSceneChoiceRowBytes = 4 * kSceneChoicesPerRow;

Common::U32String decodeExe(const Common::String &raw, Common::CodePage page) {
	return Common::decodeCodePage(raw.c_str(), raw.size(), page);
}

/** Offset of the uint32 at `address`, when all four bytes lie in its section's raw data and the file. */
bool mapWord(const Common::Array<byte> &image, uint32 address, uint32 imageBase,
             const Common::Array<PeSection> &sections, uint32 &offset) {
	// Mapping both the first and the fourth byte and requiring them three apart rejects a word
	// that straddles the end of a section's raw data.
	if (!virtualAddressToFileOffset(address, imageBase, sections, offset))
		return false;
	if (image.size() < 4 || offset > image.size() - 4)
		return false;
	// The whole word must come from the same section's raw data.
	uint32 last;
	return virtualAddressToFileOffset(address + 3, imageBase, sections, last) && last == offset + 3;
}

/**
 * Offset of the `length` bytes at `address`, when they all lie in the raw data of
 * the section that holds `address` and inside the file.
 */
bool mapTable(const Common::Array<byte> &image, uint32 address, uint32 length, uint32 imageBase,
              const Common::Array<PeSection> &sections, uint32 &offset) {
	// Unlike virtualAddressToFileOffset this checks the whole length, against the section's raw
	// data and the image separately, comparing by subtraction so no sum can wrap.
	const uint32 relative = address - imageBase;
	for (const PeSection &section : sections) {
		// The first section whose mapped range holds the address decides; later sections are not
		// tried.
		if (relative < section.virtualAddress || relative - section.virtualAddress >= section.mappedSize)
			continue;
		const uint32 within = relative - section.virtualAddress;
		if (within >= section.rawDataSize || section.rawDataSize - within < length)
			return false;
		if (section.rawDataOffset >= image.size() || image.size() - section.rawDataOffset < within ||
		    image.size() - section.rawDataOffset - within < length)
			return false;
		offset = section.rawDataOffset + within;
		return true;
	}
	return false;
}

uint32 readLE32(const Common::Array<byte> &image, uint32 offset) {
	const byte *p = image.data() + offset;
	return (uint32)p[0] | ((uint32)p[1] << 8) | ((uint32)p[2] << 16) | ((uint32)p[3] << 24);
}

/** Reads `count` addresses of a table and the strings they name; false when the table itself does not map. */
bool readStringTable(const Common::Array<byte> &image, uint32 table, uint32 count, uint32 imageBase,
                     const Common::Array<PeSection> &sections, Common::Array<Common::String> &out) {
	uint32 offset;
	if (!virtualAddressToFileOffset(table, imageBase, sections, offset))
		return false;
	// out always ends with count entries; one stays empty when its slot does not map, holds zero,
	// or names an unreadable string.
	out.clear();
	out.resize(count);
	for (uint32 i = 0; i < count; i++) {
		uint32 entry;
		if (!mapWord(image, table + 4 * i, imageBase, sections, entry))
			continue;
		const uint32 address = readLE32(image, entry);
		if (address != 0)
			readExecutableString(image, address, imageBase, sections, out[i]);
	}
	return true;
}

} // namespace

bool virtualAddressToFileOffset(uint32 address, uint32 imageBase, const Common::Array<PeSection> &sections,
                                uint32 &offset) {
	// Example: a section at virtual 0x1000 with 0x200 raw bytes at file 0x400 and mapped size
	// 0x800 maps base+0x1100 to 0x500, but base+0x1300 fails, lying past the raw bytes.
	const uint32 relative = address - imageBase;
	for (const PeSection &section : sections) {
		if (relative < section.virtualAddress || relative - section.virtualAddress >= section.mappedSize)
			continue;
		const uint32 within = relative - section.virtualAddress;
		// Only bytes backed by raw data exist in the file.
		if (within >= section.rawDataSize)
			return false;
		offset = section.rawDataOffset + within;
		return offset >= section.rawDataOffset; // no 32-bit wrap
	}
	return false;
}

bool readExecutableString(const Common::Array<byte> &image, uint32 address, uint32 imageBase,
                          const Common::Array<PeSection> &sections, Common::String &out) {
	uint32 offset;
	if (!virtualAddressToFileOffset(address, imageBase, sections, offset))
		return false;
	// An empty string counts as failure, like an unmapped address.
	if (offset >= image.size() || image[offset] == 0)
		return false;
	uint32 end = offset;
	// The string ends at its NUL or at the end of the image, whichever comes first.
	while (end < image.size() && image[end] != 0)
		end++;
	out = Common::String((const char *)image.data() + offset, end - offset);
	return true;
}

bool readPeSections(const Common::Array<byte> &image, uint32 &imageBase, Common::Array<PeSection> &sections) {
	Common::ByteCursor cursor(image.data(), image.size());
	// The DOS header's signature is checked, then the word at 0x3C gives the offset of the PE
	// signature.
	if (image.size() < 64 || image[0] != 0x4D || image[1] != 0x5A)
		return false;
	cursor.seek(0x3C);
	const uint32 pe = cursor.u32le();
	if (pe > image.size() || image.size() - pe < 24 || image[pe] != 0x50 || image[pe + 1] != 0x45)
		return false;
	// NumberOfSections sits 6 and SizeOfOptionalHeader 20 bytes past the PE signature; ImageBase
	// is read at 52, its place in a 32-bit optional header.
	cursor.seek(pe + 6);
	const uint16 count = cursor.u16le();
	cursor.seek(pe + 20);
	const uint16 optionalSize = cursor.u16le();
	if (!cursor.seek(pe + 52))
		return false;
	imageBase = cursor.u32le();
	const size_t tableStart = (size_t)pe + 24 + optionalSize;
	// The section table follows the optional header; dividing keeps the size check from
	// overflowing.
	if (count == 0 || tableStart > image.size() || (image.size() - tableStart) / kSectionHeaderBytes < count)
		return false;
	sections.clear();
	for (uint16 i = 0; i < count; i++) {
		cursor.seek(tableStart + (size_t)i * kSectionHeaderBytes + 8);
		PeSection section;
		const uint32 virtualSize = cursor.u32le();
		section.virtualAddress = cursor.u32le();
		section.rawDataSize = cursor.u32le();
		section.rawDataOffset = cursor.u32le();
		// A section counts as mapped over the larger of its virtual and raw sizes.
		section.mappedSize = virtualSize > section.rawDataSize ? virtualSize : section.rawDataSize;
		sections.push_back(section);
	}
	return !cursor.failed();
}

bool readExecutableTexts(const Common::Array<byte> &image, const ExecutableLayout &layout, ExecutableTexts &out) {
	// Set before any check, so the code page is stored even when reading fails.
	out.codePage = layout.codePage;
	uint32 imageBase = 0;
	Common::Array<PeSection> sections;
	if (!readPeSections(image, imageBase, sections))
		return false;

	// Scene-choice rows: eight addresses each; a row ends at its first unusable one.
	// The row count comes from the layout's own addresses, and every row must lie in
	// the raw data of the section that holds the table's start.
	const uint32 rows =
	    layout.sceneChoiceTableEnd > layout.sceneChoiceTableStart
	        ? (layout.sceneChoiceTableEnd - layout.sceneChoiceTableStart) / kSceneChoiceRowBytes
	        : 0;
	// Example: a span of 100 bytes gives 3 rows of 32 bytes and the 4 bytes left over are never
	// read; an end at or before the start gives 0 rows.
	uint32 start;
	if (!mapTable(image, layout.sceneChoiceTableStart, rows * kSceneChoiceRowBytes, imageBase, sections, start))
		return false;
	out.sceneChoiceTexts.clear();
	// Index 0 stays empty so that table row r lands at index r.
	out.sceneChoiceTexts.resize(rows + 1);
	for (uint32 r = 1; r <= rows; r++) {
		for (uint32 i = 0; i < kSceneChoicesPerRow; i++) {
			const uint32 address = readLE32(image, start + kSceneChoiceRowBytes * (r - 1) + 4 * i);
			Common::String text;
			if (address == 0 || !readExecutableString(image, address, imageBase, sections, text))
				break;
			out.sceneChoiceTexts[r].push_back(decodeExe(text, layout.codePage));
		}
	}

	if (!readExecutableString(image, layout.moveChoiceText, imageBase, sections, out.sceneChoiceMoveRaw))
		return false;
	out.sceneChoiceMoveText = decodeExe(out.sceneChoiceMoveRaw, layout.codePage);

	// A table whose start does not map fails the whole read, while single bad entries just become
	// empty strings.
	if (!readStringTable(image, layout.mapNameTable, kMapLocationCount, imageBase, sections, out.mapLocationRaw))
		return false;
	out.mapLocationNames.clear();
	for (const Common::String &raw : out.mapLocationRaw)
		out.mapLocationNames.push_back(decodeExe(raw, layout.codePage));

	Common::Array<Common::String> gameOver;
	if (!readStringTable(image, layout.gameOverTable, kGameOverMessageCount, imageBase, sections, gameOver))
		return false;
	out.gameOverMessages.clear();
	for (const Common::String &raw : gameOver)
		out.gameOverMessages.push_back(decodeExe(raw, layout.codePage));

	Common::String exitText;
	if (!readExecutableString(image, layout.titleExitConfirmation, imageBase, sections, exitText))
		return false;
	out.titleExitConfirmText = decodeExe(exitText, layout.codePage);

	// System texts stay undecoded and in this order, so callers index them by position; any one
	// that does not read fails the whole read.
	const uint32 systemAddresses[kSystemTextCount] = {
		layout.occupiedSlotLabel, layout.emptySlotLabel, layout.loadConfirmation, layout.overwriteConfirmation,
		layout.emptySlotConfirmation, layout.noSaveDataMessage, layout.returnToTitleConfirmation};
	out.systemTexts.clear();
	for (uint32 address : systemAddresses) {
		Common::String text;
		if (!readExecutableString(image, address, imageBase, sections, text))
			return false;
		out.systemTexts.push_back(text);
	}
	return true;
}

} // namespace Olm
