// Standard MIDI Files: whatever the bytes, the parser refuses them or plays
// them to a stop (or a loop) within its data; every track of a format 2 file
// is played, with jumps back and forth on the way.

#include "audio/mididrv.h"
#include "audio/midiparser.h"
#include "common/textconsole.h"

#include <cstring>
#include <memory>

namespace {

void quiet(const char *) {
}

/** Touches every byte it is handed, so that ASan sees reads past the song. */
class SinkDriver : public MidiDriver_BASE {
public:
	void send(uint32 b) override { _sum += b; }
	void sysEx(const byte *msg, uint16 length) override {
		for (uint16 i = 0; i < length; i++)
			_sum += msg[i];
	}
	void metaEvent(byte type, const byte *data, uint16 length) override {
		for (uint16 i = 0; data && i < length; i++)
			_sum += data[i];
	}
	uint32 _sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool initialised = false;
	if (!initialised) {
		Common::setLogSink(quiet);
		initialised = true;
	}
	// An exact-size copy: the parser must not read past it.
	std::unique_ptr<byte[]> song(new byte[size ? size : 1]);
	if (size)
		memcpy(song.get(), data, size);

	SinkDriver driver;
	std::unique_ptr<MidiParser> parser(MidiParser::createParser_SMF());
	if (!parser->loadMusic(song.get(), (uint32)size))
		return 0;
	parser->setMidiDriver(&driver);
	// Long periods reach far into slow songs in few calls.
	parser->setTimerRate(250000);
	parser->property(MidiParser::kPropertyAutoLoop, size & 1);
	for (int track = 0; track < parser->getNumTracks(); track++) {
		if (!parser->setTrack(track))
			__builtin_trap();
		for (int call = 0; call < 400 && parser->isPlaying(); call++) {
			parser->onTimer();
			if (call == 200)
				parser->jumpToTick(parser->getTick() / 2, true);
		}
		parser->jumpToTick(0);
	}
	parser->unloadMusic();
	if (parser->isPlaying())
		__builtin_trap();
	return 0;
}
