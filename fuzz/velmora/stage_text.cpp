// Fuzzes the stage text reader. The first three bytes choose the request
// (uint16 LE stage number; bit 0 of the third byte picks the scenes' static
// sections instead of the rooms', bit 1 asks for speech validation); the rest
// is RESOURCE.003. Each step must either succeed with tables of the right
// shape or fail without changing the store, and every lookup must stay inside
// the loaded tables.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "stage_text.h"

#include "velmora_fuzz.h"

namespace {

using Velmora::SceneTextStore;

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

bool sameTables(const SceneTextStore &a, const SceneTextStore &b) {
	return a.decodeKey() == b.decodeKey() && a.stageCues() == b.stageCues() &&
	       a.stageSmallRows() == b.stageSmallRows() && a.stageLargeRows() == b.stageLargeRows() &&
	       a.staticCues() == b.staticCues() && a.staticSmallRows() == b.staticSmallRows() &&
	       a.staticLargeRows() == b.staticLargeRows();
}

void checkShape(const SceneTextStore &store) {
	check(store.decodeKey().size() == SceneTextStore::kKeySize);
	check(store.stageCues().size() == SceneTextStore::kStageCueTableSize);
	check(store.staticCues().size() == SceneTextStore::kStaticCueTableSize);
	check(store.stageSmallRows().size() % SceneTextStore::kSmallRowWidth == 0);
	check(store.stageLargeRows().size() % SceneTextStore::kLargeRowWidth == 0);
	check(store.staticSmallRows().size() % SceneTextStore::kSmallRowWidth == 0);
	check(store.staticLargeRows().size() % SceneTextStore::kLargeRowWidth == 0);
}

// Runs one loader step; a failed step must leave the store as it was.
template<typename Step>
bool runStep(SceneTextStore &store, Step step) {
	const SceneTextStore before(store);
	const bool ok = step();
	if (!ok)
		check(sameTables(before, store));
	checkShape(store);
	return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size < 3 || size > 0x400000)
		return 0;
	const uint32 stage = data[0] | (data[1] << 8);
	const bool sceneStatics = data[2] & 1;
	const bool withSpeech = data[2] & 2;
	const uint32 section = sceneStatics ? SceneTextStore::kSceneStaticSection : SceneTextStore::kRoomStaticSection;
	const uint32 cueOffset =
		sceneStatics ? SceneTextStore::kSceneStaticCueOffset : SceneTextStore::kRoomStaticCueOffset;
	Common::MemoryReadStream file(data + 3, (uint32)(size - 3));

	SceneTextStore store;
	checkShape(store);
	const bool loaded = runStep(store, [&] { return store.readDecodeKey(file, "fuzz"); }) &&
	                    runStep(store, [&] { return store.readStaticSpeechCues(file, "fuzz", cueOffset, 3); }) &&
	                    runStep(store, [&] { return store.readStaticSpeechRows(file, "fuzz", section, cueOffset); }) &&
	                    runStep(store, [&] { return store.readStage(file, "fuzz", stage); });

	const uint32 largeRows = store.stageLargeRows().size() / SceneTextStore::kLargeRowWidth;
	const uint16 base = store.findStageVoiceSampleBase(largeRows);
	if (!loaded || (withSpeech && base == 0))
		return 0;

	// Every cue of the stage and of the static table, and the rows they name.
	for (uint32 id = 0; id < 200; ++id) {
		for (uint32 variant = 0; variant < 100; variant += 7) {
			uint16 record, sample;
			uint8 lines;
			if (store.getStageCue(id, variant, record, lines, sample)) {
				check(record != 0);
				for (uint32 line = 0; line < (lines ? lines : 1u); ++line)
					check(store.largeTextRecord((uint16)(record + line)).size() <= SceneTextStore::kLargeRowWidth);
			}
			check(store.dialogueMenuText(id, variant).size() <= SceneTextStore::kLargeRowWidth);
		}
	}
	for (uint32 id = 0; id < 410; id += 3) {
		uint16 record, sample;
		uint8 lines;
		if (store.getStaticSpeechCue(id, id % 12, record, lines, sample))
			check(store.largeTextRecord(record).size() <= SceneTextStore::kLargeRowWidth);
	}
	for (uint32 item = 0; item < 256; ++item)
		check(store.inventoryItemName(item).size() <= SceneTextStore::kSmallRowWidth);
	check(store.largeTextRecord(0).empty());
	check(store.largeTextRecord(65535).size() <= SceneTextStore::kLargeRowWidth);
	return 0;
}
