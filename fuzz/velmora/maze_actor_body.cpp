// Fuzzes the installer of the maze's own actor body: six run chunks and a
// descriptor chunk of any size over a bank of any size. Only whole chunks
// that fit are copied; nothing is read or written outside the arrays.
//
// Input: seven little-endian 32-bit chunk sizes (cut to what follows), a
// byte choosing the bank's size, then the chunks' bytes back to back.

#include "chapter2/scene2060.h"

#include "velmora_fuzz.h"

namespace {

uint32 read32(const uint8_t *data, size_t size, size_t at) {
	uint32 v = 0;
	for (size_t i = 0; i < 4; i++)
		v |= (uint32)(at + i < size ? data[at + i] : 0) << (8 * i);
	return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x200000)
		return 0;
	const size_t header = 7 * 4 + 1;
	Common::Array<byte> chunks[7];
	size_t at = header;
	for (uint32 k = 0; k < 7; k++) {
		// Sizes past 160,000 are kept rare so that most runs reach the descriptors.
		const uint32 wanted = read32(data, size, 4 * k) % 200000;
		const size_t available = at < size ? size - at : 0;
		const uint32 bytes = (uint32)MIN<size_t>(wanted, available);
		chunks[k].resize(bytes);
		for (uint32 i = 0; i < bytes; i++)
			chunks[k][i] = data[at + i];
		at += bytes;
	}
	static Velmora::ActorSpriteBank bank;
	const uint8 shape = size > 28 ? data[28] : 0;
	const uint32 blocks = shape % 8;
	bank.pixels.resize(blocks * Velmora::ActorSpriteBank::kAnimationBlockSize);
	bank.descriptors.resize((shape >> 3) % 100);
	const Common::Array<byte> *runs[6] = {&chunks[0], &chunks[1], &chunks[2], &chunks[3], &chunks[4], &chunks[5]};
	const bool installed = Velmora::installMazeActorBody(bank, runs, chunks[6]);
	VelmoraFuzz::check(!installed || (blocks >= 6 && chunks[6].size() % Velmora::kActorSpriteRecordBytes == 0));
	return 0;
}
