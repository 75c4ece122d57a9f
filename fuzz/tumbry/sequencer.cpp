// Fuzzes the song sequencer: the first byte picks the driver version, the
// timing and a slot; the rest is a song as MIDIFILE.DAT stores it, played on
// a silent device for five seconds of ticks with a volume change and a stop.

#include "music/midiplyr.h"
#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size < 1 || size > 0x10000)
		return 0;
	const uint8 mode = data[0];
	Tumbry::MidiPlyrDriver driver((mode & 1) ? Tumbry::MidiPlyrDriver::kDriverVersion1
	                                          : Tumbry::MidiPlyrDriver::kDriverVersion0);
	check(driver.musicStartWith(new SilentMidi(), (mode >> 1) & 1, false));
	const uint16 slot = (mode >> 2) % 7;
	driver.musicSetLoop((mode >> 5) & 1, slot);
	driver.musicPlaySong(data + 1, (uint32)size - 1, slot);
	for (int tick = 0; tick < 500; tick++) {
		driver.timeCallback();
		if (tick == 100)
			driver.musicSetVolume((uint16)(mode * 3), slot);
		if (tick == 200)
			driver.musicStopSong(0, slot);
		if (tick == 210)
			driver.musicContinueSong(slot);
	}
	driver.musicStopAll(1);
	check(driver.activeNoteCount() == 0);
	driver.musicEnd();
	return 0;
}
