#ifndef AUDIO_OPL_H
#define AUDIO_OPL_H

#include "audio/chip.h"
#include "common/types.h"

#include <memory>
#include <mutex>

namespace OPL {

namespace Glue {
class Emulator;
}

enum OplType {
	kOpl2 = 0,
	kDualOpl2 = 1,
	kOpl3 = 2
};

class OPL;

/**
 * Chooses and makes OPL chips. The emulator comes from the "opl_driver"
 * setting: "nuked" (default; Nuked OPL3, stereo output, every type),
 * "mame" (the MAME OPL2 core: cheaper, mono; OPL2 and dual OPL2 only) or
 * "none" (no chip: drivers stay silent).
 */
class Config {
public:
	enum DriverId {
		kDriverNone = 0,
		kDriverNuked = 1,
		kDriverMame = 2
	};

	/**
	 * The emulator the setting names for `type`; kDriverNone when it is
	 * "none" or cannot play that type. Unknown names fall back to the default.
	 */
	static DriverId detect(OplType type);
	/** The setting's name for a driver id ("nuked", "mame", "none"). */
	static const char *driverName(DriverId driver);

	/** A new chip of the detected emulator, at the mixer's output rate; null when there is none. */
	static OPL *create(OplType type);
	/** A chip of a given emulator; null when it cannot play `type`. `rate` ≤ 0: the mixer's output rate. */
	static OPL *create(DriverId driver, OplType type, int rate = 0);
};

/**
 * An OPL2 / dual OPL2 / OPL3 chip. Registers 0x000-0x0FF are bank 0, and
 * 0x100-0x1FF bank 1 (the OPL3's second half, or the second chip of a dual
 * OPL2); an OPL2 ignores bank 1. Registers are never read back: drivers keep
 * their own copies. Writes are thread-safe against rendering.
 */
class OPL : virtual public Audio::Chip {
public:
	explicit OPL(OplType type) : _type(type) {}
	~OPL() override {}

	/** Resets the chip; false when it cannot run (drivers treat that as "no chip"). */
	virtual bool init() = 0;
	/** Back to the power-on state: every register 0, no key on. */
	virtual void reset() = 0;
	/** A register write through the chip's port pair: 0x388/0x38A latch a register, 0x389/0x38B write it. */
	void write(int port, int value);
	virtual void writeReg(int reg, int value) = 0;

	OplType getType() const { return _type; }

private:
	const OplType _type;
	int _latchedRegister = 0;
};

/** An OPL played by a libadplug emulator; NUKED::OPL and MAME::OPL name the two. */
class EmulatedOPL : public OPL, public Audio::EmulatedChip {
public:
	EmulatedOPL(OplType type, std::unique_ptr<Glue::Emulator> emulator, int rate);
	~EmulatedOPL() override;

	bool init() override;
	void reset() override;
	void writeReg(int reg, int value) override;
	bool isStereo() const override;

protected:
	void generateSamples(int16 *buffer, int numFrames) override;

private:
	std::mutex _emulatorMutex;
	std::unique_ptr<Glue::Emulator> _emulator;
};

namespace NUKED {
/** Nuked OPL3: always stereo, so readBuffer() fills 2n interleaved samples for n frames. */
class OPL : public EmulatedOPL {
public:
	OPL(OplType type, int rate);
};
} // namespace NUKED

namespace MAME {
/** The MAME core: mono for an OPL2; a dual OPL2 plays chip 0 left and chip 1 right. */
class OPL : public EmulatedOPL {
public:
	OPL(OplType type, int rate);
};
} // namespace MAME

} // namespace OPL

#endif
