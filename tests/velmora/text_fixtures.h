#ifndef TESTS_VELMORA_TEXT_FIXTURES_H
#define TESTS_VELMORA_TEXT_FIXTURES_H

// Builders for the text tests: the scrambled stage text file, a translation
// catalogue, a stored ZIP, 8-bit BMP pictures and the translated-image index.

#include "velmora_fixtures.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TextFixtures {

using VelmoraFixtures::Bytes;

/** One 5-byte cue descriptor. */
struct Cue {
	uint16 record = 0;
	uint8 lines = 0;
	uint16 sample = 0;
};

/**
 * A stage text file: key, section offset table, the two static speech blocks
 * at 4405 and 24408, then row blocks appended in the order they were added.
 * Rows are given as plain text and stored scrambled with the key; a row text
 * as long as the row (or longer) is stored without a terminating NUL.
 */
class StageTextFileBuilder {
public:
	static const uint32 kFirstStaticBlock = 4405;
	static const uint32 kSecondStaticBlock = 24408;

	StageTextFileBuilder();

	StageTextFileBuilder &key(const Bytes &key);
	/** Cue (id, variant) of the static block at `blockOffset`. */
	StageTextFileBuilder &staticCue(uint32 blockOffset, uint32 id, uint32 variant, const Cue &cue);
	/** A static row block for `section`; its counts go to the static block at `blockOffset`. */
	StageTextFileBuilder &staticRows(uint32 section, uint32 blockOffset, const std::vector<std::string> &small,
	                                 const std::vector<std::string> &large);
	/** A stage block; cues keyed by (text id, variant). */
	StageTextFileBuilder &stage(uint32 stage, const std::map<std::pair<uint32, uint32>, Cue> &cues,
	                            const std::vector<std::string> &small, const std::vector<std::string> &large);
	/** Overwrites a section table entry after layout (for damaged files). */
	StageTextFileBuilder &rawSection(uint32 index, uint32 offset);
	/** Overwrites the counts that follow a stage's cue table. */
	StageTextFileBuilder &rawStageCounts(uint32 stage, uint8 small, uint16 large);

	Bytes build() const;
	/** Where the block of section/stage `index` begins in build()'s output (0 when absent). */
	uint32 blockOffset(uint32 index) const;

private:
	struct Block {
		uint32 index;
		Bytes bytes;
	};
	Bytes scrambleRows(const std::vector<std::string> &rows, uint32 width) const;

	Bytes _key;
	Bytes _header;
	std::vector<Block> _blocks;
	std::map<uint32, uint32> _rawSections;
	std::map<uint32, std::pair<uint8, uint16>> _rawCounts;
};

/** The default key of the builder: varied, so that unscrambling is visible. */
Bytes defaultKey();

/** A translation catalogue in the host's format. */
struct CatalogueLanguage {
	std::string code;
	std::string name; ///< UTF-8
	std::map<std::string, std::string> texts; ///< message key -> UTF-8 text
};
Bytes buildCatalogue(const std::vector<CatalogueLanguage> &languages);

/** A ZIP of stored members. */
Bytes buildStoredZip(const std::vector<std::pair<std::string, Bytes>> &members);

/** An 8-bit BMP: `pixels` row-major, top row first; `rgb` 256 x 3 bytes. */
Bytes buildBmp8(uint32 width, uint32 height, const Bytes &pixels, const Bytes &rgb);

/** The translated-image index. */
struct IndexOverlay {
	uint8 chunk = 0;
	uint8 image = 0;
	uint8 mode = 0;
	uint8 paletteChunk = 255;
	uint16 x = 0;
	uint16 y = 0;
};
struct IndexArchive {
	std::string extension; ///< written as given (3 bytes expected)
	std::string md5;       ///< written as given (32 bytes expected)
	std::vector<IndexOverlay> overlays;
};
Bytes buildImageIndex(const std::string &textMd5, const std::vector<IndexArchive> &archives);

/**
 * A velmora.dat with "grumlets.dat" (from `languages`), "grumlets.en.idx"
 * (`index`, left out when empty) and any further members.
 */
Bytes buildVelmoraDat(const std::vector<CatalogueLanguage> &languages, const Bytes &index,
                      const std::vector<std::pair<std::string, Bytes>> &more = {});

/** MD5 of a byte block as 32 lower-case hex characters. */
std::string md5Hex(const Bytes &bytes);
Bytes bytesOf(const std::string &text);

} // namespace TextFixtures

#endif
