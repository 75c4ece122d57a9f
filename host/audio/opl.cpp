/*
 * Chooses an OPL emulator from the "opl_driver" setting and builds chips on it. Config::detect
 * maps the setting to a driver id and falls back to kDriverNone when that core cannot play the
 * requested type; create then builds a NUKED or MAME chip at the given rate or the mixer's.
 * OPL::write turns port-pair accesses into writeReg calls. EmulatedOPL runs reset, register writes
 * and rendering under one mutex, so the game thread and the mixer can use a chip at the same time.
 */
#include "audio/opl.h"

#include "audio/adplug_glue.h"
#include "audio/mixer.h"
#include "backend/system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"

namespace OPL {

namespace {

const char *const kOplDriverKey = "opl_driver";

int mixerRate() {
	Audio::Mixer *mixer = g_system ? g_system->getMixer() : nullptr;
	return mixer ? (int)mixer->getOutputRate() : Audio::Mixer::kDefaultOutputRate;
}

// Any other id, kDriverNone included, plays nothing, which is why create returns null for it.
bool canPlay(Config::DriverId driver, OplType type) {
	switch (driver) {
	case Config::kDriverNuked:
		return type == kOpl2 || type == kDualOpl2 || type == kOpl3;
	case Config::kDriverMame:
		return type == kOpl2 || type == kDualOpl2;
	default:
		return false;
	}
}

} // namespace

const char *Config::driverName(DriverId driver) {
	switch (driver) {
	case kDriverNuked:
		return "nuked";
	case kDriverMame:
		return "mame";
	default:
		return "none";
	}
}

Config::DriverId Config::detect(OplType type) {
	DriverId driver = kDriverNuked;
	// An empty value or "auto" keeps nuked without a warning.
	const Common::String &name = ConfMan.get(kOplDriverKey);
	if (name == "mame")
		driver = kDriverMame;
	else if (name == "none")
		driver = kDriverNone;
	else if (!name.empty() && name != "nuked" && name != "auto")
		warning("unknown opl_driver '%s'; using \"nuked\" (one of nuked, mame, none)", name.c_str());
	// For example, "mame" with kOpl3 gives kDriverNone rather than falling back to nuked.
	return canPlay(driver, type) ? driver : kDriverNone;
}

OPL *Config::create(OplType type) {
	return create(detect(type), type);
}

OPL *Config::create(DriverId driver, OplType type, int rate) {
	if (!canPlay(driver, type))
		return nullptr;
	if (rate <= 0)
		rate = mixerRate();
	if (driver == kDriverMame)
		return new MAME::OPL(type, rate);
	return new NUKED::OPL(type, rate);
}

void OPL::write(int port, int value) {
	// Even ports latch a register number, odd ports write the latched one;
	// bit 1 of the port selects the second bank.
	if ((port & 1) == 0)
		_latchedRegister = (value & 0xFF) | ((port & 2) ? 0x100 : 0);
	else
		writeReg(_latchedRegister, value);
}

EmulatedOPL::EmulatedOPL(OplType type, std::unique_ptr<Glue::Emulator> emulator, int rate)
    : OPL(type), Audio::EmulatedChip(rate), _emulator(std::move(emulator)) {}

EmulatedOPL::~EmulatedOPL() {
	// Before the emulator goes: the mixer may be rendering this chip.
	stop();
}

bool EmulatedOPL::init() {
	reset();
	return true;
}

void EmulatedOPL::reset() {
	std::lock_guard<std::mutex> lock(_emulatorMutex);
	_emulator->reset();
}

void EmulatedOPL::writeReg(int reg, int value) {
	// Bit 8 of the register picks the bank; an OPL2 drops bank-1 writes without taking the lock.
	const int bank = (reg >> 8) & 1;
	if (bank != 0 && getType() == kOpl2)
		return;
	std::lock_guard<std::mutex> lock(_emulatorMutex);
	_emulator->write(bank, reg & 0xFF, value & 0xFF);
}

bool EmulatedOPL::isStereo() const {
	return _emulator->isStereo();
}

void EmulatedOPL::generateSamples(int16 *buffer, int numFrames) {
	std::lock_guard<std::mutex> lock(_emulatorMutex);
	_emulator->generate(buffer, numFrames);
}

namespace NUKED {
OPL::OPL(OplType type, int rate) : EmulatedOPL(type, Glue::createNukedEmulator(rate), rate) {}
} // namespace NUKED

namespace MAME {
// Only the dual type asks the MAME core for a second chip.
OPL::OPL(OplType type, int rate) : EmulatedOPL(type, Glue::createMameEmulator(rate, type == kDualOpl2), rate) {}
} // namespace MAME

} // namespace OPL
