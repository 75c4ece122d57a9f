#ifndef WENDLE_RESOURCES_EXE_TABLES_H
#define WENDLE_RESOURCES_EXE_TABLES_H

// Texts the game keeps inside its Windows executable: scene choices, map
// location names, game-over messages and the system menu's questions, found
// through fixed virtual addresses of the Japanese or Korean build.

#include "common/array.h"
#include "common/codepage.h"
#include "common/str.h"
#include "common/ustr.h"
#include "common/types.h"

namespace Olm {

/** One section of the executable, as the address mapping needs it. */
struct PeSection {
	uint32 virtualAddress; ///< relative to the image base
	uint32 mappedSize;     ///< the larger of virtual size and raw data size
	uint32 rawDataOffset;
	uint32 rawDataSize;
};

/** Where one build keeps its texts (absolute virtual addresses). */
struct ExecutableLayout {
	const char *fileName;
	Common::CodePage codePage;
	uint32 sceneChoiceTableStart;
	uint32 sceneChoiceTableEnd; ///< exclusive
	uint32 mapNameTable;        ///< 19 addresses
	uint32 gameOverTable;       ///< 10 addresses
	uint32 occupiedSlotLabel;
	uint32 emptySlotLabel;
	uint32 noSaveDataMessage;
	uint32 moveChoiceText;
	uint32 loadConfirmation;
	uint32 overwriteConfirmation;
	uint32 emptySlotConfirmation;
	uint32 returnToTitleConfirmation;
	uint32 titleExitConfirmation;
};

extern const ExecutableLayout kJapaneseExecutableLayout;
extern const ExecutableLayout kKoreanExecutableLayout;

/** The order of the seven system texts in ExecutableTexts::systemTexts. */
enum SystemTextIndex {
	kSystemTextSlotOccupied = 0,
	kSystemTextSlotEmpty,
	kSystemTextLoadConfirm,
	kSystemTextOverwriteConfirm,
	kSystemTextEmptySlotConfirm,
	kSystemTextNoSaveData,
	kSystemTextReturnToTitleConfirm,
	kSystemTextCount
};

const uint kMapLocationCount = 19;
const uint kGameOverMessageCount = 10;

/** Everything read out of the executable, raw (in its code page) and decoded. */
struct ExecutableTexts {
	Common::CodePage codePage = Common::kWindows932;
	/** Indexed by row; row 0 stays empty. */
	Common::Array<Common::Array<Common::U32String>> sceneChoiceTexts;
	Common::String sceneChoiceMoveRaw;
	Common::U32String sceneChoiceMoveText;
	Common::Array<Common::String> mapLocationRaw;
	Common::Array<Common::U32String> mapLocationNames;
	Common::Array<Common::U32String> gameOverMessages;
	Common::U32String titleExitConfirmText;
	Common::Array<Common::String> systemTexts;
};

bool virtualAddressToFileOffset(uint32 address, uint32 imageBase, const Common::Array<PeSection> &sections,
                                uint32 &offset);
bool readExecutableString(const Common::Array<byte> &image, uint32 address, uint32 imageBase,
                          const Common::Array<PeSection> &sections, Common::String &out);
/** The PE headers: image base and sections; false for anything that is not a whole PE image. */
bool readPeSections(const Common::Array<byte> &image, uint32 &imageBase, Common::Array<PeSection> &sections);
/**
 * Reads every table of `layout` out of `image` into `out`. False at the first
 * missing required piece; what was read before stays in `out`.
 */
bool readExecutableTexts(const Common::Array<byte> &image, const ExecutableLayout &layout, ExecutableTexts &out);

} // namespace Olm

#endif
