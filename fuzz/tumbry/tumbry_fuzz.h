#ifndef FUZZ_TUMBRY_TUMBRY_FUZZ_H
#define FUZZ_TUMBRY_TUMBRY_FUZZ_H

// What the tumbry fuzz targets share: a silent log, fatal errors that throw
// (damaged data may end the game, never the process), a check that stops the
// run, and an engine object without a host system, kept across inputs.

#include "../fuzz_support.h"
#include "audio/mididrv.h"
#include "common/textconsole.h"

#include "tumbry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace TumbryFuzz {

using FuzzSupport::check;
using FuzzSupport::quiet;
using FuzzSupport::setUp;

/** A fresh engine of the given generation (0 to 3), on a 320 x 200 screen unless it is the dravel game. */
inline std::unique_ptr<Tumbry::TumbryEngine> makeEngine(uint8 version, bool dravel = false) {
	static Tumbry::TumbryGameDescription desc;
	desc = Tumbry::TumbryGameDescription{};
	desc.desc.gameId = dravel ? "dravel" : "tumbryland";
	desc.engineVersion = version & 3;
	return std::make_unique<Tumbry::TumbryEngine>(nullptr, &desc);
}

/** A MIDI device that takes every message and plays nothing. */
class SilentMidi : public MidiDriver {
public:
	int open() override { return 0; }
	bool isOpen() const override { return true; }
	void close() override {}
	void send(uint32 b) override { check((b & 0x0F) < 16 && ((b >> 8) & 0xFF) < 0x80 && ((b >> 16) & 0xFF) < 0x80); }
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	using MidiDriver::send;
};

/** Runs `f`, letting the game's fatal errors end this input only. */
template<class F>
void guarded(F f) {
	try {
		f();
	} catch (const Common::FatalError &) {
	}
}

} // namespace TumbryFuzz

#endif
