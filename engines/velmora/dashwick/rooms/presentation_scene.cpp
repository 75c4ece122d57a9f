/*
 * Presentation scene that keeps only the room number, a 1024x768 RGB565 screen and the current
 * time. load() records the room and allocates the screen, and start() stores the time before
 * resuming. Texts come from a stage of RESOURCE.003. captureState() saves the room with position,
 * facing and camera zeroed. restoreState() accepts only a resumed full-game save for the same
 * room.
 */
#include "dashwick/rooms/end_scenes.h"

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {
// Arguments are bytes per pixel, red/green/blue/alpha bit counts, then their shifts: 2 bytes, red
// 5 bits at shift 11, green 6 at 5, blue 5 at 0, no alpha.
const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
} // namespace

DashwickPresentationScene::DashwickPresentationScene(DashwickAudio &audio, DashwickInventory &,
                                                     const DashwickStrings &strings, DashwickGameType)
    : _audio(audio), _strings(strings), _codePage(DashwickStrings::codePage(strings.language())) {}

bool DashwickPresentationScene::load(uint16 room) {
	loadedRoom = room;
	_screen.create(1024, 768, kRgb565);
	return true;
}

void DashwickPresentationScene::start(uint32 now) {
	_now = now;
	resume();
}

bool DashwickPresentationScene::loadTexts(uint32 stage, const char *label) {
	return _texts.loadStage("RESOURCE.003", label, stage);
}

void DashwickPresentationScene::captureState(DashwickSaveState &state) const {
	state.room = loadedRoom;
	state.position[0] = state.position[1] = 0;
	state.facing = 0;
	state.cameraX = state.cameraY = 0;
}

bool DashwickPresentationScene::restoreState(const DashwickSaveState &state, uint32 now, bool resuming) {
	// Fresh starts, invalid saves, demo saves and saves for another room are all refused.
	if (!resuming || !state.valid() || state.gameType != kDashwickFullGame || state.room != loadedRoom)
		return false;
	_now = now;
	return true;
}

} // namespace Dashwick
} // namespace Velmora
