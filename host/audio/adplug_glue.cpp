#include "audio/adplug_glue.h"

#include <adplug/emuopl.h>
#include <adplug/nemuopl.h>

namespace OPL {
namespace Glue {

namespace {

class NukedEmulator : public Emulator {
public:
	explicit NukedEmulator(int rate) : _opl(rate) {}

	void reset() override { _opl.init(); }

	void write(int bank, int reg, int value) override {
		// The second register bank is reached by selecting "chip" 1; the
		// write itself is queued inside the emulator and lands two samples later.
		if (bank != 0) {
			_opl.setchip(1);
			_opl.write(reg, value);
			_opl.setchip(0);
		} else {
			_opl.write(reg, value);
		}
	}

	// Always stereo: update() writes two values per frame.
	void generate(int16 *buffer, int numFrames) override { _opl.update(buffer, numFrames); }
	bool isStereo() const override { return true; }

private:
	CNemuopl _opl;
};

class MameEmulator : public Emulator {
public:
	MameEmulator(int rate, bool dual) : _opl(rate, true, dual), _dual(dual) {
		// The default type is two chips, which halves the level of a lone
		// one; its OPL3 type renders silence.
		_opl.settype(dual ? Copl::TYPE_DUAL_OPL2 : Copl::TYPE_OPL2);
	}

	void reset() override { _opl.init(); }

	void write(int bank, int reg, int value) override {
		if (!_dual) {
			if (bank == 0)
				_opl.write(reg, value);
			return;
		}
		_opl.setchip(bank != 0 ? 1 : 0);
		_opl.write(reg, value);
		_opl.setchip(0);
	}

	void generate(int16 *buffer, int numFrames) override { _opl.update(buffer, numFrames); }
	bool isStereo() const override { return _dual; }

private:
	CEmuopl _opl;
	const bool _dual;
};

} // namespace

std::unique_ptr<Emulator> createNukedEmulator(int rate) {
	return std::make_unique<NukedEmulator>(rate);
}

std::unique_ptr<Emulator> createMameEmulator(int rate, bool dual) {
	return std::make_unique<MameEmulator>(rate, dual);
}

} // namespace Glue
} // namespace OPL
