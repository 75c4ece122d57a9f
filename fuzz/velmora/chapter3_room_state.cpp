// Fuzzes chapter 3's rooms rebuilding their story state and drawing a frame:
// masks, item-name rows, metadata and arena chunks of any size, with any
// story flags of the chapter. Nothing may read or write outside the arrays.
//
// Input: room selector, scene-state code, the chapter's story flags (28 to
// 86), 16-bit lengths of the loaded mask, working mask, rows and metadata,
// a 16-bit size per arena chunk 5..36; the rest is the arena, its chunks back
// to back (cut to what is there), and the tables repeat its bytes.

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3010.h"
#include "chapter3/scene3020.h"
#include "chapter3/scene3030.h"
#include "chapter3/scene3040.h"
#include "chapter3/scene3050.h"
#include "chapter3/scene3060.h"
#include "chapter3/scene3070.h"
#include "chapter3/scene3080.h"
#include "chapter3/scene3090.h"
#include "chapter3/scene3100.h"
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

const uint32 kFirstFlag = Chapter3::kFlag3010EntryRemark;
const uint32 kLastFlag = Chapter3::kFlag3100ObjectTaken;
const uint32 kFirstChunk = 5;
const uint32 kLastChunk = 36;

const uint16 kRoomStates[] = {3010, 3011, 3012, 3020, 3021, 3030, 3031, 3040, 3050, 3051, 3060, 3061, 3070, 3071, 3072, 3080, 3081, 3082, 3090, 3100};

/** The room, built once and refilled by every run. */
PlayableScene &roomFor(uint16 roomState, VelmoraEngine *engine, const Common::Array<byte> &rows) {
	static std::unique_ptr<FuzzRoom<Scene3010>> room3010;
	static std::unique_ptr<FuzzRoom<Scene3020>> room3020;
	static std::unique_ptr<FuzzRoom<Scene3030>> room3030;
	static std::unique_ptr<FuzzRoom<Scene3040>> room3040;
	static std::unique_ptr<FuzzRoom<Scene3050>> room3050;
	static std::unique_ptr<FuzzRoom<Scene3060>> room3060;
	static std::unique_ptr<FuzzRoom<Scene3070>> room3070;
	static std::unique_ptr<FuzzRoom<Scene3080>> room3080;
	static std::unique_ptr<FuzzRoom<Scene3090>> room3090;
	static std::unique_ptr<FuzzRoom<Scene3100>> room3100;
	switch (roomState / 10 * 10) {
	case Chapter3::kState3010:
		return filled(room3010, engine, rows);
	case Chapter3::kState3020:
		return filled(room3020, engine, rows);
	case Chapter3::kState3030:
		return filled(room3030, engine, rows);
	case Chapter3::kState3040:
		return filled(room3040, engine, rows);
	case Chapter3::kState3050:
		return filled(room3050, engine, rows);
	case Chapter3::kState3060:
		return filled(room3060, engine, rows);
	case Chapter3::kState3070:
		return filled(room3070, engine, rows);
	case Chapter3::kState3080:
		return filled(room3080, engine, rows);
	case Chapter3::kState3090:
		return filled(room3090, engine, rows);
	default:
		return filled(room3100, engine, rows);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 2 || size > 0x100000)
		return 0;
	FuzzedDataProvider in(data, size);
	const uint8 selector = in.ConsumeIntegral<uint8>();
	const uint8 code = in.ConsumeIntegral<uint8>();
	static VelmoraEngine engine(setUp.system, &setUp.desc);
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

	PlayableScene &room = roomFor(state.gameplayState, &engine, repeated(rest, rows));
	VelmoraFuzz::fillRoomStores(room, rest, loadedMask, workingMask, metadata, chunkSizes, kFirstChunk, kLastChunk);
	room.applySceneStateToHotspotsAndPatches(code);
	room.initializePreviewState();
	room.prepareCustomGameplayLoop();
	room.advanceCustomGameplayLoop(250);
	room.drawPlayableComposite();
	return 0;
}
