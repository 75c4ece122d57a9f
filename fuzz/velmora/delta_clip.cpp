// Fuzzes the delta-clip decoder. An 8-byte header picks the clip's offset in
// the input, its frame count and a destination (a whole scene buffer, or a
// narrow one with a wider pitch); the rest is the byte array the clip lies
// in. Every frame is applied in order; reads and writes must stay inside the
// array and the destination, which ASan checks, and frames past the count
// must be refused.

#include "common/endian.h"
#include "common/textconsole.h"

#include "delta_clip.h"

#include "velmora_fuzz.h"

#include <vector>

namespace {

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

const size_t kHeaderSize = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size < kHeaderSize || size > 0x100000)
		return 0;
	const uint16 offsetPick = READ_LE_UINT16(data);
	const uint16 frameCount = READ_LE_UINT16(data + 2) % 300;
	const uint8 destination = data[4];
	const uint8 sizeSlack = data[5];
	Common::Array<byte> bytes(data + kHeaderSize, size - kHeaderSize);

	// Mostly a clip at the start filling the array; sometimes shifted or overlong.
	const uint32 clipOffset = offsetPick & 0x8000 ? offsetPick & 0x7FFF : 0;
	uint32 clipSize = bytes.size() > clipOffset ? bytes.size() - clipOffset : 0;
	if (sizeSlack & 0x80)
		clipSize += sizeSlack & 0x7F;

	// One scene buffer for every run: clips patch whatever the last one left.
	static std::vector<byte> scene(1024 * 480, 0);
	const uint32 width = 40 + destination % 64;
	const uint32 height = 1 + (destination >> 2) % 32;
	const uint32 pitch = width + destination % 7;
	std::vector<byte> narrow((size_t)pitch * height - destination % 5, 0);

	for (uint32 f = 0; f < frameCount && f < 256; ++f) {
		Velmora::drawResourceDeltaClipFrame(bytes, clipOffset, clipSize, frameCount, (uint8)f, scene.data(),
		                                    (uint32)scene.size());
		Velmora::drawResourceDeltaClipFrame(bytes, clipOffset, clipSize, frameCount, (uint8)f, narrow.data(), width,
		                                    height, pitch, (uint32)narrow.size());
	}
	if (frameCount < 256)
		check(!Velmora::drawResourceDeltaClipFrame(bytes, clipOffset, clipSize, frameCount, (uint8)frameCount,
		                                           scene.data(), (uint32)scene.size()));
	check(!Velmora::drawResourceDeltaClipFrame(bytes, clipOffset, clipSize, frameCount, 0, nullptr, 0));
	return 0;
}
