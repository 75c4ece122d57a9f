// Feeds arbitrary bytes to the room loaders: the first byte chooses the
// loader (areas, mask, room text, dialogue data with offsets taken from the
// input, main texts of either edition, an animation frame). Damaged data may
// end the engine with error(); it must never read or write outside its buffers.

#include "common/endian.h"

#include "tovik.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

Tovik::TovikEngine &engine(int edition) {
	static Tovik::TovikGameDescription desc[2] = {};
	static std::unique_ptr<Tovik::TovikEngine> engines[2];
	const int i = edition == 3 ? 1 : 0;
	if (!engines[i]) {
		desc[i].edition = edition;
		desc[i].flags = Tovik::kGameFlagSpeech;
		engines[i] = std::make_unique<Tovik::TovikEngine>(nullptr, &desc[i]);
	}
	return *engines[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size < 1 || size > 70000)
		return 0;
	const uint8 which = data[0] % 7;
	const uint8 *body = data + 1;
	const int n = (int)size - 1;
	Tovik::TovikEngine &e = engine(which == 5 ? 3 : 0);
	try {
		switch (which) {
		case 0:
			e.decodeRoomAreas(body, n);
			break;
		case 1:
			e.decodeRoomMask(body, n);
			break;
		case 2:
			e.decodeRoomText(body, n);
			break;
		case 3: {
			if (n < 4 * 9)
				return 0;
			for (int c = 12; c <= 20; c++)
				e._roomDataOffsets.col[c] = (int16)READ_LE_UINT16(body + 4 * (c - 12));
			e._gameState.currentDialogue = 0;
			e.decodeDialogueData(body + 36, n - 36);
			break;
		}
		case 4:
		case 5:
			e.decodeMainTexts(body, n);
			break;
		case 6: {
			const int copy = n < Tovik::kAnimFramesBufferSize ? n : Tovik::kAnimFramesBufferSize;
			memset(e._animFramesBuffer, 0, Tovik::kAnimFramesBufferSize);
			memcpy(e._animFramesBuffer + Tovik::kAnimFramesBufferSize - copy, body, copy);
			e.decodeAnimFrame(e._animFramesBuffer + Tovik::kAnimFramesBufferSize - copy, e._screenLayer, true);
			break;
		}
		}
	} catch (const Common::FatalError &) {
	}
	return 0;
}
