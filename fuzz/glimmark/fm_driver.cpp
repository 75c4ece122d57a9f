// Fuzzes the FM driver: the input's first byte counts the commands that
// follow it (sounds to start, stops, mono), the rest is the FM data file,
// padded with zeros to its smallest size. Commands are sent 60 timer ticks
// apart while the channels play. Damaged byte code may be refused, never
// read outside the file or loop without end.

#include "../fuzz_support.h"
#include "sound/fmdriver_scd.h"

#include <algorithm>
#include <vector>

namespace {

class NullPort : public Glimmark::FMChipPort {
public:
	void writeReg(uint8, uint8, uint8) override {}
	void setSoundEffectChanMask(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size < 1 || size > 0x20000)
		return 0;
	const size_t count = std::min<size_t>(data[0] & 15, size - 1);
	const std::vector<uint8> commands(data + 1, data + 1 + count);
	const uint32 minSize =
	    Glimmark::ZorvathMCDAudioDriver::kInstrumentDataSize + Glimmark::ZorvathMCDAudioDriver::kTrackBankASize;
	std::vector<uint8> file(data + 1 + count, data + size);
	if (file.size() < minSize)
		file.resize(minSize, 0);
	NullPort port;
	Glimmark::MessageHandler mailbox;
	Glimmark::ZorvathMCDAudioDriver driver(nullptr, &mailbox, &port);
	if (!driver.loadData(file.data(), (uint32)file.size()))
		return 0;
	try {
		driver.setVolumeLevels(0xFF, 0xFF);
		for (size_t i = 0; i < commands.size(); i++) {
			driver.doCommand(commands[i], 0);
			for (int tick = 0; tick < 60; tick++)
				driver.timerCallbackA();
		}
		driver.setVolumeLevels(0x80, 0x70);
		for (int tick = 0; tick < 300; tick++)
			driver.timerCallbackA();
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
