// Fuzzes chapter 5's rooms rebuilding their story state and drawing a frame:
// masks, item-name rows, metadata and arena chunks of any size, with any
// story flags of the chapter. The hub also draws its switch panel and reads
// its click mask; room 5120 also runs its transformation and draws it.
// Nothing may read or write outside the arrays.
//
// Input: room selector, scene-state code, the chapter's story flags (300 to
// 379) and flag 80, 16-bit lengths of the loaded mask, working mask, rows and
// metadata, a 16-bit size per arena chunk 5..27, a click point; the rest is
// the arena, its chunks back to back (cut to what is there), and the tables
// repeat its bytes.

#include "chapter5/scene5010.h"
#include "chapter5/scene5020.h"
#include "chapter5/scene5030.h"
#include "chapter5/scene5040.h"
#include "chapter5/scene5050.h"
#include "chapter5/scene5060.h"
#include "chapter5/scene5070.h"
#include "chapter5/scene5080.h"
#include "chapter5/scene5090.h"
#include "chapter5/scene5100.h"
#include "chapter5/scene5110.h"
#include "chapter5/scene5120.h"
#include "velmora.h"

#include "room_fuzz.h"
#include "velmora_fuzz.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace {

using namespace Velmora;
using VelmoraFuzz::FuzzRoom;
using VelmoraFuzz::repeated;

const uint32 kFirstFlag = 300;
const uint32 kLastFlag = 379;
const uint32 kDowsingRodFlag = 80;
const uint32 kFirstChunk = 5;
const uint32 kLastChunk = 27;

const uint16 kRoomStates[] = {5010, 5011, 5020, 5030, 5040, 5041, 5050, 5051, 5060,
                              5070, 5080, 5090, 5100, 5101, 5110, 5111, 5120, 5121};

template <class Room>
Room &filledRoom(std::unique_ptr<FuzzRoom<Room>> &room, VelmoraEngine *engine, const Common::Array<byte> &rows) {
	if (!room)
		room = std::make_unique<FuzzRoom<Room>>(engine);
	room->setSmallRows(rows);
	return *room;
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
	static std::unique_ptr<FuzzRoom<Scene5010>> room5010;
	static std::unique_ptr<FuzzRoom<Scene5020>> room5020;
	static std::unique_ptr<FuzzRoom<Scene5030>> room5030;
	static std::unique_ptr<FuzzRoom<Scene5040>> room5040;
	static std::unique_ptr<FuzzRoom<Scene5050>> room5050;
	static std::unique_ptr<FuzzRoom<Scene5060>> room5060;
	static std::unique_ptr<FuzzRoom<Scene5070>> room5070;
	static std::unique_ptr<FuzzRoom<Scene5080>> room5080;
	static std::unique_ptr<FuzzRoom<Scene5090>> room5090;
	static std::unique_ptr<FuzzRoom<Scene5100>> room5100;
	static std::unique_ptr<FuzzRoom<Scene5110>> room5110;
	static std::unique_ptr<FuzzRoom<Scene5120>> room5120;
	GameplayState &state = engine.gameplayState();
	state.gameplayState = kRoomStates[selector % ARRAYSIZE(kRoomStates)];
	for (uint32 flag = kFirstFlag; flag <= kLastFlag; flag++)
		state.sceneFlags[flag] = in.ConsumeIntegral<uint8>();
	state.sceneFlags[kDowsingRodFlag] = in.ConsumeIntegral<uint8>();
	const uint16 loadedMask = in.ConsumeIntegral<uint16>(), workingMask = in.ConsumeIntegral<uint16>(),
	             rows = in.ConsumeIntegral<uint16>(), metadata = in.ConsumeIntegral<uint16>();
	uint16 chunkSizes[kLastChunk + 1] = {};
	for (uint32 c = kFirstChunk; c <= kLastChunk; c++)
		chunkSizes[c] = in.ConsumeIntegral<uint16>();
	const int16 clickX = in.ConsumeIntegral<int16>(), clickY = in.ConsumeIntegral<int16>();
	const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
	const Common::Array<byte> names = repeated(rest, rows);

	PlayableScene *room;
	Scene5010 *hub = nullptr;
	Scene5120 *floor = nullptr;
	switch (state.gameplayState) {
	case 5010:
	case 5011:
		room = hub = &filledRoom(room5010, &engine, names);
		break;
	case 5020:
		room = &filledRoom(room5020, &engine, names);
		break;
	case 5030:
		room = &filledRoom(room5030, &engine, names);
		break;
	case 5040:
	case 5041:
		room = &filledRoom(room5040, &engine, names);
		break;
	case 5050:
	case 5051:
		room = &filledRoom(room5050, &engine, names);
		break;
	case 5060:
		room = &filledRoom(room5060, &engine, names);
		break;
	case 5070:
		room = &filledRoom(room5070, &engine, names);
		break;
	case 5080:
		room = &filledRoom(room5080, &engine, names);
		break;
	case 5090:
		room = &filledRoom(room5090, &engine, names);
		break;
	case 5100:
	case 5101:
		room = &filledRoom(room5100, &engine, names);
		break;
	case 5110:
	case 5111:
		room = &filledRoom(room5110, &engine, names);
		break;
	default:
		room = floor = &filledRoom(room5120, &engine, names);
		break;
	}
	VelmoraFuzz::fillRoomStores(*room, rest, loadedMask, workingMask, metadata, chunkSizes, kFirstChunk, kLastChunk);
	room->applySceneStateToHotspotsAndPatches(code);
	room->initializePreviewState();
	room->prepareCustomGameplayLoop();
	room->advanceCustomGameplayLoop(250);
	room->drawPlayableComposite();
	if (floor) {
		floor->beginRoomTransformation();
		floor->advanceTransformedRoomLayers(2000);
		floor->drawPlayableComposite();
		floor->resetTransformedRoomLayers();
	}
	if (hub) {
		hub->drawSwitchPanelOverlay();
		hub->switchPanelMaskPixelAt(clickX, clickY);
		hub->mineDestinationLabel();
	}
	return 0;
}
