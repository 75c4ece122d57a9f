#ifndef TOVIK_PARTS_SAVING_OFF_H
#define TOVIK_PARTS_SAVING_OFF_H

#include "tovik.h"

namespace Tovik {

/** Saving is off for a scene's lifetime; it comes back as it was on every way out. */
class SavingOff {
public:
	explicit SavingOff(TovikEngine &engine) : _engine(engine), _kept(engine._canSaveGame) {
		engine._canSaveGame = false;
	}
	~SavingOff() { _engine._canSaveGame = _kept; }
	SavingOff(const SavingOff &) = delete;
	SavingOff &operator=(const SavingOff &) = delete;

private:
	TovikEngine &_engine;
	bool _kept;
};

} // namespace Tovik

#endif
