#include "dashwick/ui/presentation.h"

#include "backend/system.h"
#include "graphics/cursorman.h"
#include "graphics/managed_surface.h"

#include <algorithm>

#include "dashwick/types.h"

namespace Velmora {

DashwickPresentation::MouseState::~MouseState() {
	if (_hiding) {
		CursorMan.showMouse(_wasVisible);
		_hiding = false;
	}
}

Common::Point DashwickPresentation::MouseState::update(bool hide) {
	Common::Point mouse;
	if (g_system && g_system->getEventManager())
		mouse = g_system->getEventManager()->getMousePos();
	if (hide) {
		if (!_hiding)
			_wasVisible = CursorMan.showMouse(false);
		CursorMan.showMouse(false);
	} else if (_hiding) {
		CursorMan.showMouse(_wasVisible);
	}
	_hiding = hide;
	return mouse;
}

bool DashwickPresentation::handlePresentationEvent(const Common::Event &event) {
	switch (event.type) {
	case Common::EVENT_LBUTTONDOWN:
	case Common::EVENT_RBUTTONDOWN:
		if (clickSkipsPresentation())
			_skipPresentation = true;
		else
			_skipSpeech = true;
		return false;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
		if (event.customType == kDashwickActionCancel) {
			_skipPresentation = true;
		} else if (event.customType == kDashwickActionSkipLine) {
			_skipSpeech = true;
		} else if (event.customType == kDashwickActionGameMenu) {
			_skipPresentation = _skipSpeech = false;
			return true;
		}
		return false;
	default:
		return false;
	}
}

void DashwickPresentation::processPresentationInput(uint32 now) {
	const bool presentation = _skipPresentation, speech = _skipSpeech;
	_skipPresentation = _skipSpeech = false;
	if (presentation)
		skipPresentation(now);
	else if (speech)
		skipPresentationSpeech(now);
}

void dimDashwickViewport(Graphics::ManagedSurface &screen, uint32 level, uint32 max) {
	if (level >= max || screen.format.bytesPerPixel != 2)
		return;
	const int bottom = std::min<int>(kDashwickViewportBottom + 1, screen.h);
	if (bottom <= kDashwickViewportTop)
		return;
	for (int y = kDashwickViewportTop; y < bottom; y++) {
		uint16 *row = (uint16 *)screen.getBasePtr(0, y);
		for (int x = 0; x < screen.w; x++) {
			const uint32 c = row[x];
			const uint32 r = ((c >> 11) & 0x1F) * level / max;
			const uint32 g = ((c >> 5) & 0x3F) * level / max;
			const uint32 b = (c & 0x1F) * level / max;
			row[x] = (uint16)(r << 11 | g << 5 | b);
		}
	}
	screen.addDirtyRect(Common::Rect(0, kDashwickViewportTop, screen.w, bottom));
}

} // namespace Velmora
