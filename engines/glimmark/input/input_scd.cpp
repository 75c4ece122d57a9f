#include "input/input.h"

#include "common/util.h"

#include "gamestate.h"
#include "gfx/graphics.h"

namespace Glimmark {

namespace {

/** The game bit each pad button A, B, C sets, per button layout: 4 cancel, 5 select/shoot, 6 draw blaster. */
const uint8 scdKeyConfigs[SCDInputHandler::kConfigs][3] = {{6, 4, 5}, {6, 5, 4}, {4, 6, 5},
                                                         {4, 5, 6}, {5, 4, 6}, {5, 6, 4}};

} // namespace

SCDInputHandler::SCDInputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx, UI *)
	: InputHandler(eventMan, gfx) {
	addEvent({Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_a, 0, kPadButton1, false});
	addEvent({Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_b, 0, kPadButton2, false});
	addEvent({Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_c, 0, kPadButton3, false});
	addEvent({Common::EVENT_LBUTTONDOWN, Common::EVENT_LBUTTONUP, 0, 0, kPadLightGunTrigger, true});
	addEvent({Common::EVENT_RBUTTONDOWN, Common::EVENT_RBUTTONUP, 0, 0, kPadLightGunButton, false});
}

void SCDInputHandler::updateMouseRegions(const GameState &, bool) {}

bool SCDInputHandler::lightGunActivated() const {
	_lightGunReported = _lightGunEnabled;
	return _lightGunEnabled;
}

void SCDInputHandler::lightGunUpdateCoords(GameState &gs, const Common::Event &ev) {
	_lightGunLastRealPos.x = (int16)(ev.mouse.x * _gfx->screenWidth() / _gfx->realScreenWidth());
	_lightGunLastRealPos.y = (int16)(ev.mouse.y * _gfx->screenHeight() / _gfx->realScreenHeight());
	const int x = _lightGunLastRealPos.x - gs.config.lightGunBiasX;
	const int y = _lightGunLastRealPos.y - gs.config.lightGunBiasY;
	gs.input.lightGunX = (uint16)CLIP(x, 0, 255);
	gs.input.lightGunY = (uint16)CLIP(y, 0, 255);
}

uint8 SCDInputHandler::remapControllerButton(uint8 conf, uint8 bit) const {
	// A layout the configuration file names beyond the six is taken as the first.
	if (conf >= kConfigs)
		conf = 0;
	assert(bit >= 4 && bit - 4 < 3);
	return scdKeyConfigs[conf][bit - 4];
}

} // namespace Glimmark
