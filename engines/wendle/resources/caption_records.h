#ifndef WENDLE_RESOURCES_CAPTION_RECORDS_H
#define WENDLE_RESOURCES_CAPTION_RECORDS_H

// "all.bin": a small archive of named records, big-endian:
//   0        uint32 N, the number of directory entries (0: empty)
//   4 + 40k  uint32 offset of entry k's data (0xFFFFFFFF ends the directory)
//   8 + 40k  uint32 size of entry k's data
//   12 + 40k 32 bytes name, NUL-terminated unless it fills all 32
// The caption record of movie n is "MES%04d.TXT": entries of three CR LF
// lines (first frame as a decimal number, first and second text line), each
// line at most 39 bytes, in the executable's code page.

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Olm {

/** The data of record `name` inside `allBin`, or null; `size` is 0 when not found. */
const byte *findAllBinRecordData(const Common::Array<byte> &allBin, const Common::String &name, uint32 &size);

/** One caption as read from a record. */
struct CaptionEntry {
	uint32 frame = 0;
	Common::String line1;
	Common::String line2;
};

/**
 * Reads the entry at `cursor` (advanced behind it). False when a line is too
 * long or lacks its CR LF: the record's captions end there.
 */
bool readCaptionEntry(const Common::Array<byte> &record, uint32 &cursor, CaptionEntry &entry);

/** Strips blanks (space, tab, the full-width spaces 0x81 0x40 and 0xA1 0xA1) from both ends. */
void trimTimedCaptionLine(Common::String &line);

} // namespace Olm

#endif
