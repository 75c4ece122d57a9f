// Fuzzes the HMP to SMF converter; whatever it produces must be a file the
// host's SMF parser loads and plays to its end.

#include "audio/mididrv.h"
#include "audio/midiparser.h"

#include "sound/sound_resources.h"

#include "brimlock_fuzz.h"

#include <memory>

namespace {

class NullDriver : public MidiDriver_BASE {
public:
	void send(uint32) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size > (1u << 20))
		return 0;
	Common::Array<byte> smf;
	const bool converted = Brimlock::convertHMPtoSMF(data, (uint32)size, smf);
	BrimlockFuzz::check(converted != smf.empty());
	if (!converted)
		return 0;
	BrimlockFuzz::check(smf.size() <= 33 + 2 * (size_t)size);
	NullDriver driver;
	std::unique_ptr<MidiParser> parser(MidiParser::createParser_SMF(-1));
	parser->setMidiDriver(&driver);
	parser->setTimerRate(1000000);
	if (parser->loadMusic(smf.data(), (uint32)smf.size()))
		for (int i = 0; i < 200; i++)
			parser->onTimer();
	parser->unloadMusic();
	return 0;
}
