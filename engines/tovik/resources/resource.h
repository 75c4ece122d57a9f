#ifndef TOVIK_RESOURCE_H
#define TOVIK_RESOURCE_H

#include "common/array.h"
#include "common/language.h"

#include "game_types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Tovik {

/** The directories of TOVIK.TBL for one release of the main data file. */
struct TableFileContents {
	uint32 version = 0;
	Common::Array<ResourceEntry> resources; // ascending ids
	Common::Array<uint32> soundOffsets;
	Common::Array<StringEntry> strings; // those kept for the game's language
};

/**
 * Reads the table file: the header, the game entry of the main data file of
 * `mainDataFileSize` bytes, its resource and sound tables and the strings
 * of `language`. Every fault ends the engine through error(); records that
 * the file does not hold in full are faults, and so is a resource table
 * whose ids are not in ascending order (lookups are binary searches).
 */
void readTableFileContents(Common::SeekableReadStream &in, int64 mainDataFileSize, int language,
                           TableFileContents &out);

/** Whether a string of language flag `flag` is kept for host language value `language`. */
bool tableStringKept(uint8 flag, int language);

} // namespace Tovik

#endif
