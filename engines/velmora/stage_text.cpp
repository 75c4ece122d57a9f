/*
 * Loads a scene's subtitle text and speech cues from one scrambled file and answers lookups on
 * them. A section table of uint32 offsets points at each stage's block and at the static rows.
 * Each block holds a table of cues (text record, line count, speech sample), then row counts and
 * fixed-width rows, which are unscrambled with the key at the file's start and may be replaced by
 * a translation. Every loader builds a copy, reads the key before any rows, and moves the copy
 * into place only when all steps succeed, so a failed load leaves the store as it was.
 */
#include "stage_text.h"

#include "chunk_archive.h"
#include "debug_channels.h"
#include "text_translation.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/path.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Velmora {

namespace {

const uint32 kCueCountBytes = 3; // uint8 small count, uint16 large count

// Every size here is computed in 64 bits from 32-bit file values, so a crafted
// offset or count cannot wrap a bounds test.
bool fitsInFile(uint64 offset, uint64 length, int64 fileSize) {
	// A negative size means the stream reported none, and then every test fails.
	return fileSize >= 0 && rangeFits(offset, length, (uint64)fileSize);
}

// Decodes the little-endian cue that starts at byte `offset`; a cue that would pass the table's
// end yields a default cue.
SceneSpeechCue cueAt(const Common::Array<byte> &table, uint64 offset) {
	SceneSpeechCue cue;
	if (!rangeFits(offset, SceneTextStore::kCueSize, table.size()))
		return cue;
	const byte *p = table.data() + offset;
	cue.textRecord = (uint16)(p[0] | (p[1] << 8));
	cue.lineCount = p[2];
	cue.speechSample = (uint16)(p[3] | (p[4] << 8));
	return cue;
}

bool readExactly(Common::SeekableReadStream &stream, uint64 offset, byte *dest, uint32 length) {
	if (!stream.seek((int64)offset))
		return false;
	return stream.read(dest, length) == length;
}

// Reads the uint32 entry `index` of the section offset table; false when the
// entry lies beyond the table or the file.
bool readSectionOffset(Common::SeekableReadStream &stream, uint32 index, uint32 &offset) {
	// Entry `index` must end inside both the section table and the file.
	const uint64 entry = SceneTextStore::kSectionTableOffset + 4ull * index;
	if (entry + 4 > SceneTextStore::kSectionTableEnd || !fitsInFile(entry, 4, stream.size()))
		return false;
	byte raw[4];
	if (!readExactly(stream, entry, raw, 4))
		return false;
	// The top byte is widened before its shift so the shift stays unsigned.
	offset = raw[0] | (raw[1] << 8) | (raw[2] << 16) | ((uint32)raw[3] << 24);
	return true;
}

} // namespace

// The key and both cue tables start zero-filled at full size, so a lookup before any load finds
// record 0.
SceneTextStore::SceneTextStore(const TextTranslation *translation)
	: _decodeKey(kKeySize, 0), _stageCues(kStageCueTableSize, 0), _staticCues(kStaticCueTableSize, 0),
	  _voiceBase(0), _withSpeech(false), _translation(translation) {
}

// --- Loaders ---

bool SceneTextStore::load(const char *path, const char *label, uint32 stage, uint32 staticRowSection,
                          uint32 staticCueOffset, bool withSpeech) {
	Common::File file;
	if (!file.open(Common::Path(path))) {
		warning("Failed to open %s for %s text", path, label);
		return false;
	}

	SceneTextStore work(*this);
	work._voiceBase = 0;
	work._withSpeech = withSpeech;
	if (!work.readDecodeKey(file, path) ||
	    !work.readStaticSpeechCues(file, path, staticCueOffset, kCueCountBytes) ||
	    !work.readStaticSpeechRows(file, path, staticRowSection, staticCueOffset) ||
	    !work.readStage(file, path, stage))
		return false;

	if (withSpeech) {
		// With speech, the stage cues must yield a voice sample base; 0 means no cue voted, and
		// the load fails with nothing changed.
		work._voiceBase = work.findStageVoiceSampleBase(work.stageLargeRowCount());
		if (work._voiceBase == 0) {
			warning("%s stage %u has no valid speech cue mapping", path, stage);
			return false;
		}
	}
	*this = std::move(work);
	return true;
}

bool SceneTextStore::loadStage(const char *path, const char *label, uint32 stage) {
	Common::File file;
	if (!file.open(Common::Path(path))) {
		warning("Failed to open %s for %s text", path, label);
		return false;
	}

	SceneTextStore work(*this);
	work._withSpeech = false;
	work._voiceBase = 0;
	// A stage-only load drops the static rows and the speech check, and keeps the static cue table
	// as it was copied.
	work._staticSmallRows.clear();
	work._staticLargeRows.clear();
	if (!work.readDecodeKey(file, path) || !work.readStage(file, path, stage))
		return false;
	*this = std::move(work);
	return true;
}

bool SceneTextStore::loadStaticSpeech(const char *path, const char *label, uint32 staticRowSection,
                                      uint32 staticCueOffset) {
	Common::File file;
	if (!file.open(Common::Path(path))) {
		warning("Failed to open %s for %s static speech", path, label);
		return false;
	}

	SceneTextStore work(*this);
	work._withSpeech = false;
	work._voiceBase = 0;
	// With the stage cue table empty, every stage cue lookup returns a default cue until a stage
	// is loaded again.
	work._stageCues.clear();
	work._stageSmallRows.clear();
	work._stageLargeRows.clear();
	if (!work.readDecodeKey(file, path) ||
	    !work.readStaticSpeechCues(file, path, staticCueOffset, kCueCountBytes) ||
	    !work.readStaticSpeechRows(file, path, staticRowSection, staticCueOffset))
		return false;
	*this = std::move(work);
	return true;
}

// --- Loader steps ---

bool SceneTextStore::readDecodeKey(Common::SeekableReadStream &stream, const char *label) {
	// The key is the first kKeySize bytes of the file; on a short read the old key stays.
	Common::Array<byte> key(kKeySize, 0);
	if (!readExactly(stream, 0, key.data(), kKeySize)) {
		warning("Failed to read %s row decode key", label);
		return false;
	}
	_decodeKey.swap(key);
	return true;
}

bool SceneTextStore::readStage(Common::SeekableReadStream &stream, const char *label, uint32 stage) {
	uint32 block = 0;
	if (!readSectionOffset(stream, stage, block)) {
		warning("%s has no stage %u offset entry", label, stage);
		return false;
	}
	// Offset 0 marks a stage the file lacks. The block must hold the cue table plus the three
	// count bytes after it.
	if (block == 0 || !fitsInFile(block, kStageCueTableSize + kCueCountBytes, stream.size())) {
		warning("%s stage %u descriptor table is out of range", label, stage);
		return false;
	}

	Common::Array<byte> cues(kStageCueTableSize, 0);
	if (!readExactly(stream, block, cues.data(), kStageCueTableSize)) {
		warning("Failed to read %s stage %u descriptor table", label, stage);
		return false;
	}

	byte counts[kCueCountBytes];
	// The counts follow the cue table directly, so this read continues where readExactly stopped.
	// They are one byte of small-row count and two little-endian bytes of large-row count.
	if (stream.read(counts, kCueCountBytes) != kCueCountBytes) {
		warning("%s stage %u text rows are out of range", label, stage);
		return false;
	}
	const uint32 smallCount = counts[0];
	const uint32 largeCount = counts[1] | (counts[2] << 8);
	const uint64 smallBytes = (uint64)kSmallRowWidth * smallCount;
	const uint64 largeBytes = (uint64)kLargeRowWidth * largeCount;
	if (stream.pos() < 0 || !fitsInFile((uint64)stream.pos(), smallBytes + largeBytes, stream.size())) {
		warning("%s stage %u text rows are out of range", label, stage);
		return false;
	}

	// Small rows are stored from row 1, after a zeroed row 0 that unscramble skips (first row 1),
	// so small index 0 reads as empty.
	Common::Array<byte> smallRows((smallCount + 1) * kSmallRowWidth, 0);
	if (stream.read(smallRows.data() + kSmallRowWidth, (uint32)smallBytes) != smallBytes) {
		warning("Failed to read %s stage %u small text rows", label, stage);
		return false;
	}
	Common::Array<byte> largeRows((uint32)largeBytes, 0);
	if (stream.read(largeRows.data(), (uint32)largeBytes) != largeBytes) {
		warning("Failed to read %s stage %u large text rows", label, stage);
		return false;
	}

	unscramble(smallRows, kSmallRowWidth, 1);
	// Large stage rows start at row 0, which holds record kFirstStageRecord; the translation is
	// given the same first row and first record.
	unscramble(largeRows, kLargeRowWidth, 0);
	if (_translation) {
		_translation->applyRows(Common::String::format("stage%u-small", stage), smallRows, kSmallRowWidth, 1, 1);
		_translation->applyRows(Common::String::format("stage%u-large", stage), largeRows, kLargeRowWidth, 0,
		                        kFirstStageRecord);
	}

	_stageCues.swap(cues);
	_stageSmallRows.swap(smallRows);
	_stageLargeRows.swap(largeRows);
	debugC(1, kDebugResources, "Loaded %s stage %u text rows: smallRows=%u largeRows=%u", label, stage,
	       smallCount, largeCount);
	return true;
}

bool SceneTextStore::readStaticSpeechCues(Common::SeekableReadStream &stream, const char *label,
                                          uint32 staticCueOffset, uint32 trailingBytes) {
	// The cue table plus `trailingBytes` count bytes after it must lie inside the file.
	if (!fitsInFile(staticCueOffset, (uint64)kStaticCueTableSize + trailingBytes, stream.size())) {
		warning("%s static speech cue table is out of range", label);
		return false;
	}
	Common::Array<byte> cues(kStaticCueTableSize, 0);
	if (!readExactly(stream, staticCueOffset, cues.data(), kStaticCueTableSize)) {
		warning("Failed to read %s static speech cue table", label);
		return false;
	}
	_staticCues.swap(cues);
	return true;
}

bool SceneTextStore::readStaticSpeechRows(Common::SeekableReadStream &stream, const char *label,
                                          uint32 staticRowSection, uint32 staticCueOffset) {
	// The counts follow the cue table; seeking there explicitly lets this step
	// run on its own as well as right after readStaticSpeechCues().
	byte counts[kCueCountBytes];
	if (!readExactly(stream, (uint64)staticCueOffset + kStaticCueTableSize, counts, kCueCountBytes) ||
	    stream.err()) {
		warning("Failed to read %s static text row counts", label);
		return false;
	}
	// The counts use the same layout as a stage block's: one byte small, then two little-endian
	// bytes large.
	return readInventoryRows(stream, label, staticRowSection, counts[0], counts[1] | (counts[2] << 8));
}

bool SceneTextStore::readInventoryRows(Common::SeekableReadStream &stream, const char *label, uint32 staticRowSection,
                                       uint32 staticSmallCount, uint32 staticLargeCount) {
	uint32 rowsOffset = 0;
	if (!readSectionOffset(stream, staticRowSection, rowsOffset)) {
		warning("%s static text row offset entry is out of range", label);
		return false;
	}
	const uint64 smallBytes = (uint64)kSmallRowWidth * staticSmallCount;
	const uint64 largeBytes = (uint64)kLargeRowWidth * staticLargeCount;
	if (rowsOffset == 0 || !fitsInFile(rowsOffset, smallBytes + largeBytes, stream.size())) {
		warning("%s static text rows are out of range", label);
		return false;
	}

	// The counts were checked against the file above, so these sizes fit 32 bits.
	Common::Array<byte> smallRows((uint32)smallBytes + kSmallRowWidth, 0);
	// Both static arrays get a zeroed row 0, so static small index i and static large record i
	// both read row i.
	Common::Array<byte> largeRows((uint32)largeBytes + kLargeRowWidth, 0);
	if (!readExactly(stream, rowsOffset, smallRows.data() + kSmallRowWidth, (uint32)smallBytes)) {
		warning("Failed to read %s static small text rows", label);
		return false;
	}
	if (stream.read(largeRows.data() + kLargeRowWidth, (uint32)largeBytes) != largeBytes) {
		warning("Failed to read %s static large text rows", label);
		return false;
	}

	unscramble(smallRows, kSmallRowWidth, 1);
	unscramble(largeRows, kLargeRowWidth, 1);
	if (_translation) {
		_translation->applyRows(Common::String::format("static%u-small", staticRowSection), smallRows, kSmallRowWidth,
		                        1, 1);
		_translation->applyRows(Common::String::format("static%u-large", staticRowSection), largeRows, kLargeRowWidth,
		                        1, 1);
	}
	_staticSmallRows.swap(smallRows);
	_staticLargeRows.swap(largeRows);
	return true;
}

// Finds the voice sample number of the first stage record by vote. A stage cue votes when its
// record is at or above kFirstStageRecord, its lines fit among `largeRowCount` large rows, and its
// sample is not below its relative record. It proposes sample minus relative record, so record
// kFirstStageRecord + 5 with sample 1205 votes for 1200. The first candidate to reach the top
// count wins, and the result is 0 when no cue votes.
uint16 SceneTextStore::findStageVoiceSampleBase(uint32 largeRowCount) const {
	std::vector<uint16> votes(65536, 0);
	uint16 best = 0;
	uint16 bestVotes = 0;
	for (uint32 offset = 0; offset + kCueSize <= _stageCues.size(); offset += kCueSize) {
		const SceneSpeechCue cue = cueAt(_stageCues, offset);
		if (cue.textRecord < kFirstStageRecord)
			continue;
		const uint32 rel = cue.textRecord - kFirstStageRecord;
		const uint32 lines = std::max<uint32>(cue.lineCount, 1);
		if (rel + lines > largeRowCount || rel > cue.speechSample)
			continue;
		const uint16 candidate = (uint16)(cue.speechSample - rel);
		const uint16 count = ++votes[candidate];
		if (count > bestVotes) {
			bestVotes = count;
			best = candidate;
		}
	}
	return best;
}

// --- Lookups ---

SceneSpeechCue SceneTextStore::stageCue(uint16 textId, uint8 variant) const {
	// Each text id has 100 variant slots, so id 3 with variant 7 is cue 307.
	return cueAt(_stageCues, ((uint64)textId * 100 + variant) * kCueSize);
}

bool SceneTextStore::getStageCue(uint16 textId, uint8 variant, uint16 &textRecord, uint8 &lineCount,
                                 uint16 &speechSample) const {
	// The outputs are filled even when the answer is false. Without speech, any cue with a record
	// counts. With speech, the cue must also be a stage record within the large rows, and its
	// sample must equal the voted base plus its relative record.
	const SceneSpeechCue cue = stageCue(textId, variant);
	textRecord = cue.textRecord;
	lineCount = cue.lineCount;
	speechSample = cue.speechSample;
	if (cue.textRecord == 0)
		return false;
	if (!_withSpeech)
		return true;

	if (cue.textRecord < kFirstStageRecord || _voiceBase == 0)
		return false;
	const uint32 rel = cue.textRecord - kFirstStageRecord;
	if (rel + std::max<uint32>(cue.lineCount, 1) > stageLargeRowCount())
		return false;
	return cue.speechSample == (uint32)_voiceBase + rel;
}

bool SceneTextStore::getStaticSpeechCue(uint16 id, uint8 variant, uint16 &textRecord, uint8 &lineCount,
                                        uint16 &speechSample) const {
	// Static ids have 10 variant slots each, so id 4 with variant 2 is cue 42.
	const SceneSpeechCue cue = cueAt(_staticCues, ((uint64)id * 10 + variant) * kCueSize);
	textRecord = cue.textRecord;
	lineCount = cue.lineCount;
	speechSample = cue.speechSample;
	return cue.textRecord != 0;
}

Common::String SceneTextStore::largeTextRecord(uint16 record) const {
	if (record == 0)
		return Common::String();
	// Records below kFirstStageRecord index the static large rows directly, past the zero row; the
	// rest index stage rows counted from kFirstStageRecord.
	if (record < kFirstStageRecord)
		return rowText(_staticLargeRows, record, kLargeRowWidth);
	return rowText(_stageLargeRows, record - kFirstStageRecord, kLargeRowWidth);
}

Common::String SceneTextStore::dialogueMenuText(uint8 group, uint8 line) const {
	// A dialogue menu line is the large text of stage cue (group, line).
	return largeTextRecord(stageCue(group, line).textRecord);
}

Common::String SceneTextStore::inventoryItemName(uint8 item) const {
	// Item 0 reads the zeroed row 0 and gives an empty name.
	return rowText(_staticSmallRows, item, kSmallRowWidth);
}

bool SceneTextStore::replaceSmallRow(bool stageRows, uint32 rowStart, const char *oldText, const char *newText) {
	Common::Array<byte> &rows = stageRows ? _stageSmallRows : _staticSmallRows;
	// rowStart is a byte offset into the rows, not a row index. The row must lie fully inside them
	// and match oldText within the row width.
	if ((uint64)rowStart + kSmallRowWidth > rows.size())
		return false;
	byte *row = rows.data() + rowStart;
	if (strncmp((const char *)row, oldText, kSmallRowWidth) != 0)
		return false;
	// As strlcpy: at most 40 characters and a terminating NUL.
	const size_t length = std::min<size_t>(strlen(newText), kSmallRowWidth - 1);
	memcpy(row, newText, length);
	row[length] = 0;
	return true;
}

// --- Helpers ---

void SceneTextStore::unscramble(Common::Array<byte> &rows, uint32 width, uint32 firstRow) const {
	// Byte j of each row from `firstRow` on loses key byte j, wrapping modulo 256. Bytes past the
	// key's length are left as they are, and so is a trailing partial row.
	const uint32 keyBytes = std::min<uint32>(width, _decodeKey.size());
	for (uint64 start = (uint64)firstRow * width; start + width <= rows.size(); start += width) {
		byte *row = rows.data() + start;
		for (uint32 j = 0; j < keyBytes; ++j)
			row[j] = (byte)(row[j] - _decodeKey[j]);
	}
}

Common::String SceneTextStore::rowText(const Common::Array<byte> &rows, uint32 row, uint32 width) {
	const uint64 start = (uint64)row * width;
	if (start >= rows.size())
		return Common::String();
	const char *text = reinterpret_cast<const char *>(rows.data() + start);
	// Text stops at the first NUL in the row or at the row's end, so a row with no NUL yields all
	// `width` bytes.
	const size_t limit = std::min<uint64>(width, rows.size() - start);
	return Common::String(text, strnlen(text, limit));
}

} // namespace Velmora
