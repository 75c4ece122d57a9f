#include "dashwick/ui/presentation.h"

#include "backend/system.h"
#include "graphics/cursorman.h"

#include "dashwick/types.h"

namespace Velmora {

DashwickPresentation::MouseState::~MouseState() {
	if (_hidden)
		CursorMan.showMouse(_wasVisible);
}

Common::Point DashwickPresentation::MouseState::update(bool presenting) {
	if (presenting && !_hidden) {
		_wasVisible = CursorMan.showMouse(false);
		_hidden = true;
	} else if (!presenting && _hidden) {
		CursorMan.showMouse(_wasVisible);
		_hidden = false;
	}
	if (!g_system || !g_system->getEventManager())
		return Common::Point();
	return g_system->getEventManager()->getMousePos();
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
	if (speech)
		skipPresentationSpeech(now);
}

} // namespace Velmora
