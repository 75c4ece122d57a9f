// Fuzzes chapter 4's rooms rebuilding their story state and drawing a frame:
// masks, item-name rows, metadata and arena chunks of any size, with any
// story flags of the chapter. Room 4040 also draws a step of its stair clip
// and takes an actor palette span from the fuzzed arena; room 4050 reads the
// frame record its subtitles stand on. Nothing may read or write outside
// the arrays.
//
// Input: room selector, scene-state code, the chapter's story flags (261 to
// 305), 16-bit lengths of the loaded mask, working mask, rows and metadata,
// a 16-bit size per arena chunk 5..28; the rest is the arena, its chunks back
// to back (cut to what is there), and the tables repeat its bytes.

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4010.h"
#include "chapter4/scene4020.h"
#include "chapter4/scene4030.h"
#include "chapter4/scene4040.h"
#include "chapter4/scene4050.h"
#include "chapter4/scene4060.h"
#include "chapter4/scene4070.h"
#include "chapter4/scene4080.h"
#include "chapter4/scene4090.h"
#include "chapter4/scene4100.h"
#include "chapter4/scene4110.h"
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

const uint32 kFirstFlag = Chapter4::kFlagBridgeOpen;
const uint32 kLastFlag = Chapter4::kFlagBridgeOpened;
const uint32 kFirstChunk = 5;
const uint32 kLastChunk = 28;

const uint16 kRoomStates[] = {4010, 4011, 4012, 4020, 4021, 4030, 4031, 4040, 4041, 4050, 4051, 4060, 4061, 4070, 4080, 4090, 4091, 4100, 4101, 4104, 4110, 4111};

PlayableScene &roomFor(uint16 roomState, VelmoraEngine *engine, const Common::Array<byte> &rows) {
	static std::unique_ptr<FuzzRoom<Scene4010>> room4010;
	static std::unique_ptr<FuzzRoom<Scene4020>> room4020;
	static std::unique_ptr<FuzzRoom<Scene4030>> room4030;
	static std::unique_ptr<FuzzRoom<Scene4040>> room4040;
	static std::unique_ptr<FuzzRoom<Scene4050>> room4050;
	static std::unique_ptr<FuzzRoom<Scene4060>> room4060;
	static std::unique_ptr<FuzzRoom<Scene4070>> room4070;
	static std::unique_ptr<FuzzRoom<Scene4080>> room4080;
	static std::unique_ptr<FuzzRoom<Scene4090>> room4090;
	static std::unique_ptr<FuzzRoom<Scene4100>> room4100;
	static std::unique_ptr<FuzzRoom<Scene4110>> room4110;
	switch (roomState / 10) {
	case 401:
		return filled(room4010, engine, rows);
	case 402:
		return filled(room4020, engine, rows);
	case 403:
		return filled(room4030, engine, rows);
	case 404:
		return filled(room4040, engine, rows);
	case 405:
		return filled(room4050, engine, rows);
	case 406:
		return filled(room4060, engine, rows);
	case 407:
		return filled(room4070, engine, rows);
	case 408:
		return filled(room4080, engine, rows);
	case 409:
		return filled(room4090, engine, rows);
	case 410:
		return filled(room4100, engine, rows);
	default:
		return filled(room4110, engine, rows);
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
	if (Scene4040 *stairs = dynamic_cast<Scene4040 *>(&room)) {
		stairs->applyActorPaletteSpan(11 + (code & 1));
		stairs->drawStairClipStep(9 + (code & 1), code % Scene4040::kStairClipFrames, false);
	}
	if (Scene4050 *ledge = dynamic_cast<Scene4050 *>(&room)) {
		int x = 0, y = 0;
		ledge->layerStack().setLayerFrame(1, code);
		ledge->ronSubtitlePoint(x, y);
	}
	return 0;
}
