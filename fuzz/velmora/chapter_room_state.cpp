// Fuzzes the chapter rooms' rebuild of their story state: each room rewrites
// its palette masks, draws its state's block lists from its arena chunks and
// reloads its hotspots from masks, rows and chunks of any size, with any
// story flags. Nothing may read or write outside the arrays.
//
// Input: room selector, scene-state code, 48 story flags from 87 (the flags
// from 135 to 255 of the later rooms take the arena's first bytes), then
// little-endian 16-bit lengths of the loaded mask, working mask, depth table,
// small rows and metadata, then per arena chunk 5..22 a 16-bit size; the
// rest is the arena, whose chunks lie back to back (sizes cut to what is
// there), and the tables take their bytes from its start.

#include "chapter1/scene1020.h"
#include "chapter1/scene1030.h"
#include "chapter1/scene1040.h"
#include "chapter1/scene1050.h"
#include "chapter1/scene1060.h"
#include "chapter1/scene1070.h"
#include "chapter1/scene1080.h"
#include "chapter1/scene1090.h"
#include "chapter2/scene2010.h"
#include "chapter2/scene2020.h"
#include "chapter2/scene2040.h"
#include "chapter2/scene2050.h"
#include "chapter2/scene2060.h"
#include "chapter2/scene2070.h"
#include "chapter2/scene2080.h"
#include "chapter2/scene2090.h"
#include "chapter2/scene2100.h"
#include "chapter2/scene2110.h"
#include "chapter6/scene6010.h"
#include "chapter6/scene6020.h"
#include "chapter6/scene6030.h"
#include "chapter6/scene6040.h"
#include "chapter6/scene6050.h"
#include "chapter6/scene6070.h"
#include "chapter6/scene6080.h"
#include "chapter6/scene6100.h"
#include "velmora.h"

#include "room_fuzz.h"
#include "velmora_fuzz.h"

#include <memory>

namespace {

using namespace Velmora;
using VelmoraFuzz::FuzzRoom;
using VelmoraFuzz::filled;
using VelmoraFuzz::repeated;

const uint32 kFirstFlag = 87;
const uint32 kFlagCount = 48;
const uint32 kFirstChunk = 5;
const uint32 kLastChunk = 22;
const uint32 kLastRoomFlag = 255;

class Reader {
public:
	Reader(const uint8_t *data, size_t size) : _data(data), _size(size) {}
	uint8 next8() { return _at < _size ? _data[_at++] : 0; }
	uint16 next16() {
		const uint16 low = next8();
		return (uint16)(low | (next8() << 8));
	}
	Common::Array<byte> rest() const {
		Common::Array<byte> out;
		if (_at < _size)
			out.resize((uint32)(_size - _at));
		for (uint32 i = 0; i < out.size(); i++)
			out[i] = _data[_at + i];
		return out;
	}

private:
	const uint8_t *_data;
	size_t _size;
	size_t _at = 0;
};

const uint16 kRoomStates[] = {1020, 1030, 1040, 1050, 1060, 1070, 1080, 1090,
                              2010, 2020, 2040, 2050, 2060, 2070, 2080, 2090, 2100, 2110, 6010, 6020, 6030, 6040, 6050, 6070, 6080, 6100};
const uint8 kRoomCount = ARRAYSIZE(kRoomStates);

/** The rooms are large: each is built once and refilled by every run. */
PlayableScene &roomFor(uint8 selector, VelmoraEngine *engine, const Common::Array<byte> &rows) {
	static std::unique_ptr<FuzzRoom<Scene1020>> room1020;
	static std::unique_ptr<FuzzRoom<Scene1030>> room1030;
	static std::unique_ptr<FuzzRoom<Scene1040>> room1040;
	static std::unique_ptr<FuzzRoom<Scene1050>> room1050;
	static std::unique_ptr<FuzzRoom<Scene1060>> room1060;
	static std::unique_ptr<FuzzRoom<Scene1070>> room1070;
	static std::unique_ptr<FuzzRoom<Scene1080>> room1080;
	static std::unique_ptr<FuzzRoom<Scene1090>> room1090;
	static std::unique_ptr<FuzzRoom<Scene2010>> room2010;
	static std::unique_ptr<FuzzRoom<Scene2020>> room2020;
	static std::unique_ptr<FuzzRoom<Scene2040>> room2040;
	static std::unique_ptr<FuzzRoom<Scene2050>> room2050;
	static std::unique_ptr<FuzzRoom<Scene2060>> room2060;
	static std::unique_ptr<FuzzRoom<Scene2070>> room2070;
	static std::unique_ptr<FuzzRoom<Scene2080>> room2080;
	static std::unique_ptr<FuzzRoom<Scene2090>> room2090;
	static std::unique_ptr<FuzzRoom<Scene2100>> room2100;
	static std::unique_ptr<FuzzRoom<Scene2110>> room2110;
	static std::unique_ptr<FuzzRoom<Scene6010>> room6010;
	static std::unique_ptr<FuzzRoom<Scene6020>> room6020;
	static std::unique_ptr<FuzzRoom<Scene6030>> room6030;
	static std::unique_ptr<FuzzRoom<Scene6040>> room6040;
	static std::unique_ptr<FuzzRoom<Scene6050>> room6050;
	static std::unique_ptr<FuzzRoom<Scene6070>> room6070;
	static std::unique_ptr<FuzzRoom<Scene6080>> room6080;
	static std::unique_ptr<FuzzRoom<Scene6100>> room6100;
	switch (selector % kRoomCount) {
	case 0:
		return filled(room1020, engine, rows);
	case 1:
		return filled(room1030, engine, rows);
	case 2:
		return filled(room1040, engine, rows);
	case 3:
		return filled(room1050, engine, rows);
	case 4:
		return filled(room1060, engine, rows);
	case 5:
		return filled(room1070, engine, rows);
	case 6:
		return filled(room1080, engine, rows);
	case 7:
		return filled(room1090, engine, rows);
	case 8:
		return filled(room2010, engine, rows);
	case 9:
		return filled(room2020, engine, rows);
	case 10:
		return filled(room2040, engine, rows);
	case 11:
		return filled(room2050, engine, rows);
	case 12:
		return filled(room2060, engine, rows);
	case 13:
		return filled(room2070, engine, rows);
	case 14:
		return filled(room2080, engine, rows);
	case 15:
		return filled(room2090, engine, rows);
	case 16:
		return filled(room2100, engine, rows);
	case 17:
		return filled(room2110, engine, rows);
	case 18:
		return filled(room6010, engine, rows);
	case 19:
		return filled(room6020, engine, rows);
	case 20:
		return filled(room6030, engine, rows);
	case 21:
		return filled(room6040, engine, rows);
	case 22:
		return filled(room6050, engine, rows);
	case 23:
		return filled(room6070, engine, rows);
	case 24:
		return filled(room6080, engine, rows);
	default:
		return filled(room6100, engine, rows);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 2 || size > 0x100000)
		return 0;
	Reader in(data, size);
	const uint8 selector = in.next8();
	const uint8 code = in.next8();
	// One engine for every run; its state is rewritten below.
	static VelmoraEngine engine(setUp.system, &setUp.desc);
	GameplayState &state = engine.gameplayState();
	state.gameplayState = (uint16)(kRoomStates[selector % kRoomCount] + ((selector >> 4) & 1));
	for (uint32 i = 0; i < kFlagCount; i++)
		state.sceneFlags[kFirstFlag + i] = in.next8();
	const uint16 loadedMask = in.next16(), workingMask = in.next16(), depth = in.next16(), rows = in.next16(),
	             metadata = in.next16();
	uint16 chunkSizes[kLastChunk + 1] = {};
	for (uint32 c = kFirstChunk; c <= kLastChunk; c++)
		chunkSizes[c] = in.next16();
	const Common::Array<byte> arena = in.rest();
	for (uint32 i = kFirstFlag + kFlagCount; i <= kLastRoomFlag; i++)
		state.sceneFlags[i] = arena.empty() ? 0 : arena[(i - kFirstFlag - kFlagCount) % arena.size()];

	PlayableScene &room = roomFor(selector, &engine, repeated(arena, rows));
	VelmoraFuzz::fillRoomStores(room, arena, loadedMask, workingMask, metadata, chunkSizes, kFirstChunk, kLastChunk);
	room.surfaces().depthLayerTable = repeated(arena, depth);
	room.applySceneStateToHotspotsAndPatches(code);
	room.initializePreviewState();
	room.drawPlayableComposite();
	return 0;
}
