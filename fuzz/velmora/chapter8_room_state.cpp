// Fuzzes chapter 8's rooms rebuilding their story state and drawing a frame:
// masks, item-name rows, metadata and arena chunks of any size, with any
// story flags of the chapter. Nothing may read or write outside the arrays.
//
// Input: room selector, scene-state code, the chapter's story flags (256 to
// 260), 16-bit lengths of the loaded mask, working mask, rows and metadata,
// a 16-bit size per arena chunk 5..11; the rest is the arena, its chunks back
// to back (cut to what is there), and the tables repeat its bytes.

#include "chapter8/scene8010.h"
#include "chapter8/scene8020.h"
#include "velmora.h"

#include "room_fuzz.h"
#include "velmora_fuzz.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace {

using namespace Velmora;
using VelmoraFuzz::FuzzRoom;
using VelmoraFuzz::filled;
using VelmoraFuzz::repeated;

const uint32 kFirstFlag = 256;
const uint32 kLastFlag = 260;
const uint32 kFirstChunk = 5;
const uint32 kLastChunk = 11;

const uint16 kRoomStates[] = {8010, 8011, 8020};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 2 || size > 0x100000)
		return 0;
	FuzzedDataProvider in(data, size);
	const uint8 selector = in.ConsumeIntegral<uint8>();
	const uint8 code = in.ConsumeIntegral<uint8>();
	static VelmoraEngine engine(setUp.system, &setUp.desc);
	static std::unique_ptr<FuzzRoom<Scene8010>> room8010;
	static std::unique_ptr<FuzzRoom<Scene8020>> room8020;
	GameplayState &state = engine.gameplayState();
	state.gameplayState = kRoomStates[selector % ARRAYSIZE(kRoomStates)];
	for (uint32 flag = kFirstFlag; flag <= kLastFlag; flag++)
		state.sceneFlags[flag] = in.ConsumeIntegral<uint8>();
	const uint16 loadedMask = in.ConsumeIntegral<uint16>(), workingMask = in.ConsumeIntegral<uint16>(),
	             rows = in.ConsumeIntegral<uint16>(), metadata = in.ConsumeIntegral<uint16>();
	uint16 chunkSizes[kLastChunk + 1] = {};
	for (uint32 c = kFirstChunk; c <= kLastChunk; c++)
		chunkSizes[c] = in.ConsumeIntegral<uint16>();
	const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
	const Common::Array<byte> names = repeated(rest, rows);

	PlayableScene &room = state.gameplayState == 8020 ? filled(room8020, &engine, names)
	                                                  : filled(room8010, &engine, names);
	VelmoraFuzz::fillRoomStores(room, rest, loadedMask, workingMask, metadata, chunkSizes, kFirstChunk, kLastChunk);
	room.applySceneStateToHotspotsAndPatches(code);
	room.initializePreviewState();
	room.prepareCustomGameplayLoop();
	room.advanceCustomGameplayLoop(250);
	int x = (int)(selector * 4), y = (int)code * 2;
	room.adjustCustomWalkTargetToFloorMask(x, y);
	room.drawPlayableComposite();
	return 0;
}
