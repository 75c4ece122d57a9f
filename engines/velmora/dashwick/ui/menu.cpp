#include "dashwick/ui/menu.h"

#include "graphics/managed_surface.h"

namespace Velmora {

void DashwickMenu::open(const Graphics::ManagedSurface &background, const Settings &settings, bool, bool,
                        uint8 chapterCount, bool) {
	_background = &background;
	_settings = settings;
	_chapterCount = chapterCount;
	_selectedSlot = -1;
	_chosenChapter = -1;
	_page = 0;
	_caption.clear();
}

DashwickMenu::Command DashwickMenu::tick(uint32) {
	if (!_chapterCount)
		return kCommandResume;
	_chosenChapter = _chapterCount;
	return kCommandPlayChapter;
}

void DashwickMenu::draw(Graphics::ManagedSurface &surface) {
	if (_background && _background->w == surface.w && _background->h == surface.h)
		surface.copyRectToSurface(*_background, 0, 0, Common::Rect(surface.w, surface.h));
}

void DashwickMenu::browse(Command, const SaveStateList &, int slot) {
	_selectedSlot = slot;
}

} // namespace Velmora
