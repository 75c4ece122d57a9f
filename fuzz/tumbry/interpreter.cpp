// Fuzzes the script interpreter over a fixture scene: the input is code
// block 1 (the main actor starts at offset 20, after the object-file header
// it holds); the first byte picks the engine generation. The tables are a
// small scene's; twenty frames of the actor tree run and are drawn, and the
// runtime state is packed and restored in between.

#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size < 1 || size > 2048)
		return 0;
	std::unique_ptr<Tumbry::TumbryEngine> engine = makeEngine(data[0]);
	Tumbry::TumbryEngine &e = *engine;
	e._frontBuffer.resize(e.framebufferBytes());
	e._valueCount = 20;
	e._codeSize = (uint32)size;
	e._codeBlockCount = 2;
	e._farMemory.resize(12 + 2048);
	e._farMemory[0] = 0xFF; // the block of code block 1: id -1
	e._farMemory[1] = 0xFF;
	memcpy(e._farMemory.data() + 12, data, size);
	e._objBlocks.resize(3, Tumbry::TumbryEngine::SpriteCacheEntry{0xFFFFFFFF, -1});
	e._objBlocks[1] = {0, (int16)(12 + 2048)};
	e._currentCode.id = 1;
	e._currentCode.hostValid = true;
	uint32 nearSize = 0;
	guarded([&] {
		// The scene's tables, as the scene assets build them (without their files).
		e._stringTable.resize(20);
		e._actorHandles.resize(21);
		e._scriptVariables.resize(5);
		e._actors.resize(121);
		e.keyBitAllocate(128);
		for (uint k = 0; k + 1 < Tumbry::TumbryEngine::kPcCellCount; k++)
			e._pcCells[k] = (uint32)(k + 1) << 24;
		for (uint32 i = 0; i < e._actors.size(); i++)
			e._actors[i].next = (uint16)(i + 1 < e._actors.size() ? i + 1 : 0);
		e._nearActorsOffset = 0x1000;
		e._nearKeyBitsOffset = 0x1000 + 121 * e.actorRecordSize();
		e._nearValuesOffset = 0x800;
		e._nearHandlesOffset = 0x900;
		e._nearPcCellsOffset = 0x400;
		e._nearMusicOffset = 0x18C;
		e._nearExtraOffset = e._nearKeyBitsOffset + 17;
		nearSize = e._nearExtraOffset + 256;
		e._nearMemory.resize(nearSize);
		e.actorInit(1, 0, 1, 1, 0x14, 0, 0, 0, 1);
		for (int frame = 0; frame < 20; frame++) {
			e._sceneExitRequest = 0;
			e._frameRequestBits = 0;
			e.actorTickTree(e.sceneGetHandle(1));
			e.actorDraw(e.sceneGetHandle(1), 0, 0);
			e.dirtyRects().clear();
			if (frame == 10) {
				e.sceneBlockPackRuntimeState();
				e.sceneBlockUnpackRuntimeState();
			}
		}
	});
	check(e._actors.size() == 121);
	return 0;
}
