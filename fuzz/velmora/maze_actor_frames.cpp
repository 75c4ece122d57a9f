// Fuzzes the reader of the maze's actor frame records (28-byte records of
// the montage room's chunk 31): the input is the chunk. Only whole records
// are taken, never more than the bank holds, and the bank keeps its size.

#include "common/textconsole.h"

#include "chunk_image.h"
#include "scenes/demo_montage_scene.h"

#include "velmora_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(VelmoraFuzz::quiet);
	if (size > 0x10000)
		return 0;
	Velmora::ActorSpriteBank bank;
	bank.descriptors.resize(78);
	const uint32 taken = Velmora::readMazeActorFrameRecords(data, (uint32)size, bank);
	VelmoraFuzz::check(taken == (size / 28 < 78 ? size / 28 : 78));
	VelmoraFuzz::check(bank.descriptors.size() == 78);
	return 0;
}
