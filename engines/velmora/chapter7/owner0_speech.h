#ifndef VELMORA_CHAPTER7_OWNER0_SPEECH_H
#define VELMORA_CHAPTER7_OWNER0_SPEECH_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Velmora {

class TextTranslation;

/**
 * The first character's static speech, read from RESOURCE.003 by a room of
 * the second character (whose own configuration loads hers): the cue table
 * and the small and large text rows, row 0 of each left empty.
 */
struct Owner0StaticSpeech {
	static constexpr uint32 kRowsOffsetEntry = 321;
	static constexpr uint32 kCueTableOffset = 4405;
	static constexpr uint32 kCueTableSize = 20000;
	static constexpr uint32 kMinimumFileSize = kCueTableOffset + kCueTableSize + 3;
	static constexpr uint32 kSmallRowWidth = 41;
	static constexpr uint32 kLargeRowWidth = 321;
	static constexpr uint16 kFirstStageRecord = 500;

	Common::Array<byte> cueTable;
	Common::Array<byte> smallRows;
	Common::Array<byte> largeRows;

	/** The cue of text `textId`, variant `variant`; false when it lies beyond the table or names no record. */
	bool cue(uint16 textId, uint8 variant, uint16 &record, uint8 &lineCount, uint16 &sample) const;
	/** Large row `record` up to its first zero byte; empty when there is no such row. */
	Common::String largeRow(uint16 record) const;
};

/**
 * Reads the tables from `stream` (the file `name`), decoding the rows with
 * `key` and applying `translation` when one is active. False after the
 * warning of the first failing step; the tables then hold what was read.
 */
bool readOwner0StaticSpeech(Common::SeekableReadStream &stream, const char *name, const Common::Array<byte> &key,
                            const TextTranslation *translation, Owner0StaticSpeech &out);

} // namespace Velmora

#endif
