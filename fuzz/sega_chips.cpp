// The console's FM and PCM chips, driven by a script of register writes,
// wave-RAM loads, sample starts (from wave RAM and from streams cut from the
// input), stops, volumes and effect masks, rendering between calls until
// 4,096 samples have been made. A driver counts the timer calls.

#include "audio/sega_audio.h"
#include "audio/sega_sound_core.h"
#include "common/memstream.h"
#include "sega_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class CountingDriver : public SegaAudioPluginDriver {
public:
	void timerCallbackA() override { calls++; }
	void timerCallbackB() override { calls++; }
	int calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	SegaFuzz::silenceLog();
	Audio::SegaSoundCore core(nullptr);
	CountingDriver driver;
	core.attachDriver(&driver);
	SegaFuzz::ScriptCursor in(data, size);
	std::vector<int16> out(2 * 4096);
	int rendered = 0;
	while (rendered < 4096) {
		if (in.done()) {
			core.render(out.data() + 2 * rendered, 4096 - rendered);
			break;
		}
		switch (in.byte8() % 9) {
		case 0: {
			const uint8_t bank = in.byte8(), reg = in.byte8();
			core.writeReg(bank % 3, reg, in.byte8());
			break;
		}
		case 1: {
			const uint16_t addr = in.word16();
			const std::vector<uint8_t> bytes = in.take(in.word16());
			core.loadPCMData(addr, bytes.data(), (uint16)bytes.size());
			break;
		}
		case 2: {
			const int ch = in.byte8() % 10;
			const uint8_t page = in.byte8();
			const uint16_t loop = in.word16(), step = in.word16();
			const uint8_t pan = in.byte8();
			core.playPCMChannel(ch, page, loop, step, pan, in.byte8());
			break;
		}
		case 3: {
			const int ch = in.byte8() % 10;
			const uint8_t page = in.byte8();
			const uint16_t window = in.word16(), step = in.word16();
			const uint8_t pan = in.byte8(), volume = in.byte8();
			std::vector<uint8_t> bytes = in.take(in.word16());
			// The stream frees its buffer with free().
			byte *copy = static_cast<byte *>(malloc(bytes.size() + 1));
			if (!bytes.empty())
				memcpy(copy, bytes.data(), bytes.size());
			Common::SharedPtr<Common::SeekableReadStream> stream(
			    new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES));
			core.playPCMStream(stream, page, window, ch, step, pan, volume);
			break;
		}
		case 4: core.stopPCMChannel(in.byte8() % 10); break;
		case 5: core.setMusicVolume((int8_t)in.byte8() * 3); break;
		case 6: core.setSoundEffectVolume((int8_t)in.byte8() * 3); break;
		case 7: core.setSoundEffectChanMask((int)in.word16() << 2); break;
		default: {
			const int n = std::min(4096 - rendered, (int)in.byte8() * 4 + 1);
			core.render(out.data() + 2 * rendered, n);
			rendered += n;
			break;
		}
		}
	}
	for (int ch = 0; ch < 8; ch++)
		(void)core.isPCMChannelPlaying(ch);
	core.detachDriver(&driver);
	return 0;
}
