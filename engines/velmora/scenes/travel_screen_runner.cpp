/*
 * Runs one selection on a travel screen built on the stack and returns its result.
 */
#include "scenes/travel_screen_runner.h"

#include "scenes/travel_screen.h"

namespace Velmora {

bool runTravelScreen(VelmoraEngine *vm, uint8 fromChapter, uint16 &selected) {
	TravelScreen screen(vm);
	return screen.runSelection(fromChapter, selected);
}

} // namespace Velmora
