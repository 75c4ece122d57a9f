// Fuzzes chapter 7's rooms rebuilding their story state, taking an animation
// hook and drawing a frame:
// masks, item-name rows, metadata and arena chunks of any size, with any
// story flags of the chapter. Nothing may read or write outside the arrays.
//
// Input: room selector, scene-state code, the chapter's story flags (376 to
// 402), 16-bit lengths of the loaded mask, working mask, rows and metadata,
// a 16-bit size per arena chunk 5..21; the rest is the arena, its chunks back
// to back (cut to what is there), and the tables repeat its bytes.

#include "chapter7/scene7010.h"
#include "chapter7/scene7030.h"
#include "chapter7/scene7040.h"
#include "chapter7/scene7050.h"
#include "chapter7/scene7060.h"
#include "chapter7/scene7070.h"
#include "chapter7/scene7080.h"
#include "chapter7/scene7090.h"
#include "chapter7/scene7100.h"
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

const uint32 kFirstFlag = 376;
const uint32 kLastFlag = 402;
const uint32 kFirstChunk = 5;
const uint32 kLastChunk = 21;

const uint16 kRoomStates[] = {7080, 7090, 7070, 7071, 7072, 7010, 7011, 7030, 7031, 7040, 7041, 7042, 7050, 7060, 7061, 7100, 7101};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 2 || size > 0x100000)
		return 0;
	FuzzedDataProvider in(data, size);
	const uint8 selector = in.ConsumeIntegral<uint8>();
	const uint8 code = in.ConsumeIntegral<uint8>();
	static VelmoraEngine engine(setUp.system, &setUp.desc);
	static std::unique_ptr<FuzzRoom<Scene7010>> room7010;
	static std::unique_ptr<FuzzRoom<Scene7030>> room7030;
	static std::unique_ptr<FuzzRoom<Scene7040>> room7040;
	static std::unique_ptr<FuzzRoom<Scene7050>> room7050;
	static std::unique_ptr<FuzzRoom<Scene7060>> room7060;
	static std::unique_ptr<FuzzRoom<Scene7070>> room7070;
	static std::unique_ptr<FuzzRoom<Scene7080>> room7080;
	static std::unique_ptr<FuzzRoom<Scene7090>> room7090;
	static std::unique_ptr<FuzzRoom<Scene7100>> room7100;
	GameplayState &state = engine.gameplayState();
	state.gameplayState = kRoomStates[selector % ARRAYSIZE(kRoomStates)];
	state.inventoryOwner = kOwnerRaz;
	for (uint32 flag = kFirstFlag; flag <= kLastFlag; flag++)
		state.sceneFlags[flag] = in.ConsumeIntegral<uint8>();
	const uint16 loadedMask = in.ConsumeIntegral<uint16>(), workingMask = in.ConsumeIntegral<uint16>(),
	             rows = in.ConsumeIntegral<uint16>(), metadata = in.ConsumeIntegral<uint16>();
	uint16 chunkSizes[kLastChunk + 1] = {};
	for (uint32 c = kFirstChunk; c <= kLastChunk; c++)
		chunkSizes[c] = in.ConsumeIntegral<uint16>();
	const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
	const Common::Array<byte> names = repeated(rest, rows);

	PlayableScene &room = state.gameplayState / 10 == 701 ? filled(room7010, &engine, names)
	                      : state.gameplayState / 10 == 703 ? filled(room7030, &engine, names)
	                      : state.gameplayState / 10 == 704 ? filled(room7040, &engine, names)
	                      : state.gameplayState == 7050   ? filled(room7050, &engine, names)
	                      : state.gameplayState / 10 == 706 ? filled(room7060, &engine, names)
	                      : state.gameplayState == 7080   ? filled(room7080, &engine, names)
	                      : state.gameplayState == 7090 ? filled(room7090, &engine, names)
	                      : state.gameplayState / 10 == 710 ? filled(room7100, &engine, names)
	                                                    : filled(room7070, &engine, names);
	VelmoraFuzz::fillRoomStores(room, rest, loadedMask, workingMask, metadata, chunkSizes, kFirstChunk, kLastChunk);
	room.applySceneStateToHotspotsAndPatches(code);
	room.initializePreviewState();
	room.prepareCustomGameplayLoop();
	room.handleAnimationFrameHook(code % 3, code); // the scene-state code doubles as a hook and its frame
	room.advanceCustomGameplayLoop(250);
	room.drawPlayableComposite();
	return 0;
}
