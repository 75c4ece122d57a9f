// Fuzzes the song parser with the OPL2 driver: the input is a song, played
// for a few seconds of timer ticks onto a chip that only keeps its registers.

#include "qorv2_fuzz.h"

#include "audio/opl.h"
#include "sound/music.h"

using namespace Qorv2;

namespace {

class ShadowOpl : public OPL::OPL {
public:
	ShadowOpl() : OPL::OPL(::OPL::kOpl2) {}
	bool init() override { return true; }
	void reset() override {}
	void writeReg(int reg, int value) override { Qorv2Fuzz::check(reg >= 0 && reg < 0x100 && value >= 0 && value < 0x100); }
	void start(TimerCallback *callback, int) override { delete callback; }
	void stop() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x10000)
		return 0;
	Music music;
	music.initWithChip(new ShadowOpl());
	if (music.playSongData(Common::Array<byte>(data, (uint32)size))) {
		for (int tick = 0; tick < 600; tick++)
			music.onTimer();
		music.setVolume(data[0]);
		music.controlChange(0, 0x68, data[size - 1]);
		music.controlChange(0, 0x69, data[size - 1]);
	}
	music.stopMusic();
	return 0;
}
