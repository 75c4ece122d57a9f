#include "scenes/travel_screen_runner.h"

#include "common/textconsole.h"
#include "velmora.h"

namespace Velmora {

bool runTravelScreen(VelmoraEngine *vm, uint8, uint16 &) {
	vm->reportUnavailable("The travel screen");
	return false;
}

} // namespace Velmora
