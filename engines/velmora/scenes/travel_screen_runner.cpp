#include "scenes/travel_screen_runner.h"

#include "common/textconsole.h"

namespace Velmora {

bool runTravelScreen(VelmoraEngine *, uint8, uint16 &) {
	warning("The travel screen is not available in this build");
	return false;
}

} // namespace Velmora
