// Plays arbitrary bytes as a CMF song through the parser into the AdLib
// driver (without a chip): a song that loads must play to its end or stop
// at damage within a bounded number of timer steps, and nothing may be read
// outside it.

#include "sound/midi.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size > 8192)
		return 0;
	// A copy of exactly the input's size, so reads past it are caught.
	std::vector<uint8_t> song(data, data + size);
	Tovik::MidiParser_CTMF parser;
	Tovik::AdlibMidiDriver driver(nullptr);
	parser.setMidiDriver(&driver);
	parser.setTimerRate(4000);
	if (!parser.loadMusic(song.data(), (uint32)song.size()))
		return 0;
	driver.setInstruments(parser.instruments(), parser.instrumentsCount());
	for (int step = 0; step < 2000 && parser.isPlaying(); step++)
		parser.onTimer();
	parser.unloadMusic();
	return 0;
}
