// Fuzzes ANMFILE.DAT in both flavours ("CA" run-length, "CF" Dravel): every
// animation of the file is started and stepped, its frames drawn and its
// state packed and restored; then the two frame codecs run on the input.

#include "common/endian.h"

#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size > 0x40000)
		return 0;
	const bool dravel = size > 1 && data[1] == 'F';
	std::unique_ptr<Tumbry::TumbryEngine> engine = makeEngine(size > 2 ? data[2] : 1, dravel);
	Tumbry::TumbryEngine &e = *engine;
	e._frontBuffer.resize(e.framebufferBytes());
	e._stringTable.resize(20);
	e._actorHandles.resize(4);
	e._actors.resize(121);
	e._actorHandles[1] = 5;
	e.keyBitAllocate(64);
	e._hasAnimationFile = true;
	e._animData.resize((uint32)size);
	if (size)
		memcpy(e._animData.data(), data, size);
	if (e.animFileParse()) {
		for (uint16 index = 0; index < e._animOffsets.size() && index < 4; index++) {
			guarded([&] {
				e.animFileLoadFrame(index, 9, 1);
				for (int step = 0; step < 64 && e.animFrameIsActive(); step++) {
					e.animFileTickCommands();
					e.renderAddFullFrameDirtyRect();
					e.animFrameInvalidateRects(0, 0, 1);
					e.animFrameBlitAt(0, 0);
					uint8 record[104];
					e.animFilePackState(record);
					if (step == 3)
						e.animFileUnpackState(record);
				}
				e._soundDataLength = std::min<uint32>(READ_LE_UINT32(e._animHeader + 4), 0x10000);
				e.animFileRestoreSoundStorage(0);
				e.animFrameShutdown(true);
			});
		}
	}
	e._animFrameBuffer.resize(e.framebufferBytes(), 0xFF);
	if (size >= 4) {
		e._animHeader[10] = data[0];
		e._animHeader[11] = data[1] & 3;
		e._animHeader[12] = data[2];
		e._animHeader[13] = data[3] & 1;
	}
	e.animDecodeDravel(data, (uint32)size);
	e.animDecompressRle(data, (uint32)size, e._animFrameBuffer.data(), e._animFrameBuffer.size());
	return 0;
}
