// Fuzzes the mural's hit-mask decoder and the check of a stored tile order:
// a mask decodes only when its runs fill the picture exactly, and any 48
// bytes are judged without reading past them.

#include "chapter2/scene2050.h"

#include "velmora_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x100000)
		return 0;
	Common::Array<byte> mask;
	const bool decoded = Velmora::decodeMuralHitMask(data, (uint32)size, mask);
	VelmoraFuzz::check(decoded == (mask.size() == Velmora::kMuralHitMaskBytes));
	VelmoraFuzz::check(decoded || mask.empty());
	if (size >= Velmora::kMuralTileCount) {
		const bool valid = Velmora::isValidMuralPermutation(data);
		if (valid) {
			uint32 sum = 0;
			for (uint32 i = 0; i < Velmora::kMuralTileCount; i++)
				sum += data[i];
			VelmoraFuzz::check(sum == 48 * 49 / 2);
		}
	}
	return 0;
}
