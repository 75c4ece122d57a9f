#ifndef AUDIO_ADPLUG_GLUE_H
#define AUDIO_ADPLUG_GLUE_H

#include "common/types.h"

#include <memory>

// The OPL emulators come from libadplug. Its headers stay inside
// adplug_glue.cpp (some of them lack C linkage markers and they drag in the
// library's own types); the rest of the host sees only this interface.

namespace OPL {
namespace Glue {

class Emulator {
public:
	virtual ~Emulator() {}
	/** Back to the power-on state. */
	virtual void reset() = 0;
	/** Register `reg` (0x00-0xFF) of register bank (or chip) `bank` (0 or 1). */
	virtual void write(int bank, int reg, int value) = 0;
	/** `numFrames` frames, interleaved when stereo. */
	virtual void generate(int16 *buffer, int numFrames) = 0;
	virtual bool isStereo() const = 0;
};

/** Nuked OPL3: 16-bit stereo, OPL2-compatible until bank-1 register 0x05 bit 0 is set. */
std::unique_ptr<Emulator> createNukedEmulator(int rate);
/** The MAME OPL2 core: one chip mono, or two (`dual`) as left and right. */
std::unique_ptr<Emulator> createMameEmulator(int rate, bool dual);

} // namespace Glue
} // namespace OPL

#endif
