#ifndef VELMORA_STAGE_TEXT_H
#define VELMORA_STAGE_TEXT_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Velmora {

class TextTranslation;

/** One speech cue: which text rows a spoken sample shows as its subtitle. */
struct SceneSpeechCue {
	uint16 textRecord = 0; ///< 0 = no cue; 1..499 static large rows, 500+ stage large rows
	uint8 lineCount = 0;   ///< consecutive large rows covered; 0 counts as 1
	uint16 speechSample = 0;
};

/**
 * The subtitles, dialogue-menu lines, inventory names and speech cues of one
 * stage of RESOURCE.003, plus the static sections every stage shares.
 *
 * The rows are unscrambled (and translated when a translation layer is given)
 * when they are read, so lookups hand out ready DOS code page 437 text.
 * A load that fails leaves the store exactly as it was before the call.
 * Copyable: rooms set a loaded store aside while they reload it in another
 * subtitle language.
 */
class SceneTextStore {
public:
	static const uint32 kKeySize = 321;
	static const uint32 kSmallRowWidth = 41;
	static const uint32 kLargeRowWidth = 321;
	static const uint32 kSectionTableOffset = 321;
	static const uint32 kSectionTableEnd = 4405;
	static const uint32 kStageCueTableSize = 100000;
	static const uint32 kStaticCueTableSize = 20000;
	static const uint32 kCueSize = 5;
	static const uint16 kFirstStageRecord = 500;

	/** Caller defaults for the two static speech blocks of the file. */
	static const uint32 kRoomStaticSection = 0;
	static const uint32 kRoomStaticCueOffset = 4405;
	static const uint32 kSceneStaticSection = 50;
	static const uint32 kSceneStaticCueOffset = 24408;

	explicit SceneTextStore(const TextTranslation *translation = nullptr);

	// Loaders: each returns false after a warning and then leaves the store unchanged.

	/** The key, the static sections and the stage; with `withSpeech`, also the stage's voice base. */
	bool load(const char *path, const char *label, uint32 stage, uint32 staticRowSection, uint32 staticCueOffset,
	          bool withSpeech);
	/** The key and one stage; the static rows are emptied, the static cue table kept. */
	bool loadStage(const char *path, const char *label, uint32 stage);
	/** The key and the static sections; the stage tables are emptied. */
	bool loadStaticSpeech(const char *path, const char *label, uint32 staticRowSection, uint32 staticCueOffset);

	// Lookups: requests beyond the loaded data give zeros or empty strings.

	SceneSpeechCue stageCue(uint16 textId, uint8 variant) const;
	/**
	 * The stage cue (textId, variant). Under speech validation it is only
	 * reported when its sample matches the stage's voice numbering; the
	 * outputs are filled either way.
	 */
	bool getStageCue(uint16 textId, uint8 variant, uint16 &textRecord, uint8 &lineCount, uint16 &speechSample) const;
	bool getStaticSpeechCue(uint16 id, uint8 variant, uint16 &textRecord, uint8 &lineCount, uint16 &speechSample) const;
	Common::String largeTextRecord(uint16 record) const;
	Common::String dialogueMenuText(uint8 group, uint8 line) const;
	Common::String inventoryItemName(uint8 item) const;

	/**
	 * Replaces the 41-byte small row starting at byte `rowStart` of the stage
	 * rows (or of the static rows) with `newText` when it reads `oldText`;
	 * false when the row lies beyond the rows or reads otherwise.
	 */
	bool replaceSmallRow(bool stageRows, uint32 rowStart, const char *oldText, const char *newText);

	// Steps of the loaders over an open file; `label` names it in warnings.
	// Each step changes the store only when it succeeds.

	bool readDecodeKey(Common::SeekableReadStream &stream, const char *label);
	bool readStage(Common::SeekableReadStream &stream, const char *label, uint32 stage);
	bool readStaticSpeechCues(Common::SeekableReadStream &stream, const char *label, uint32 staticCueOffset,
	                          uint32 trailingBytes);
	bool readStaticSpeechRows(Common::SeekableReadStream &stream, const char *label, uint32 staticRowSection,
	                          uint32 staticCueOffset);
	bool readInventoryRows(Common::SeekableReadStream &stream, const char *label, uint32 staticRowSection,
	                       uint32 staticSmallCount, uint32 staticLargeCount);
	/** The speech sample of stage record 500, by a vote over the stage's cues; 0 = none. */
	uint16 findStageVoiceSampleBase(uint32 largeRowCount) const;

	const Common::Array<byte> &decodeKey() const { return _decodeKey; }
	const Common::Array<byte> &stageCues() const { return _stageCues; }
	const Common::Array<byte> &stageSmallRows() const { return _stageSmallRows; }
	/** Puts back stage rows set aside before another stage was loaded. */
	void setStageSmallRows(const Common::Array<byte> &rows) { _stageSmallRows = rows; }
	const Common::Array<byte> &stageLargeRows() const { return _stageLargeRows; }
	const Common::Array<byte> &staticCues() const { return _staticCues; }
	const Common::Array<byte> &staticSmallRows() const { return _staticSmallRows; }
	const Common::Array<byte> &staticLargeRows() const { return _staticLargeRows; }
	uint16 voiceBase() const { return _voiceBase; }
	bool withSpeech() const { return _withSpeech; }
	const TextTranslation *translation() const { return _translation; }
	void setTranslation(const TextTranslation *translation) { _translation = translation; }

private:
	void unscramble(Common::Array<byte> &rows, uint32 width, uint32 firstRow) const;
	static Common::String rowText(const Common::Array<byte> &rows, uint32 row, uint32 width);
	uint32 stageLargeRowCount() const { return _stageLargeRows.size() / kLargeRowWidth; }

	Common::Array<byte> _decodeKey;
	Common::Array<byte> _stageCues;
	Common::Array<byte> _stageSmallRows;
	Common::Array<byte> _stageLargeRows;
	Common::Array<byte> _staticCues;
	Common::Array<byte> _staticSmallRows;
	Common::Array<byte> _staticLargeRows;
	uint16 _voiceBase;
	bool _withSpeech;
	const TextTranslation *_translation;
};

} // namespace Velmora

#endif
