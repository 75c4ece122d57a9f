#include "dashwick/ui/interface.h"

#include "dashwick/state/save_state.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {

DashwickUI::DashwickUI(Audio::Mixer *, DashwickInventory &inventory, const DashwickStrings &)
    : _inventory(inventory) {}

bool DashwickUI::load(DashwickGameType, uint8) {
	return true;
}

bool DashwickUI::loadChapter(uint8) {
	return true;
}

void DashwickUI::update(uint32, Common::Point mouse, uint8 hotspot, bool, bool, uint8, uint, bool, uint8, bool,
                        bool walkHotspot, DashwickVerb) {
	_mouse = mouse;
	_hotspot = hotspot;
	// This build shows no pickup presentation: a pickup ends as it begins.
	if (_inventory.pickingUp())
		_inventory.endPickup();
	_walkHotspot = walkHotspot;
}

void DashwickUI::setDialogueChoices(const Common::Array<Common::U32String> &choices) {
	_dialogueRows = (uint8)(choices.size() < 255 ? choices.size() : 255);
}

DashwickUIAction DashwickUI::click(bool rightButton) {
	DashwickUIAction action;
	action.point = _mouse;
	if (_mouse.y < 84 || _mouse.y >= 684 || _mouse.x < 0 || _mouse.x >= 1024)
		return action;
	action.kind = DashwickUIAction::kRoomClick;
	action.heldItem = _inventory.heldItem();
	action.target = _hotspot;
	if (rightButton)
		action.verb = kDashwickVerbLook;
	else
		action.verb = _walkHotspot ? kDashwickVerbWalk : _verb;
	return action;
}

bool DashwickUI::cancel() {
	if (_inventory.heldItem()) {
		_inventory.clearHeldItem();
		return true;
	}
	if (_inventoryOpen) {
		_inventoryOpen = false;
		return true;
	}
	return false;
}

void DashwickUI::toggleInventory() {
	_inventoryOpen = !_inventoryOpen;
}

void DashwickUI::draw(Graphics::ManagedSurface &, const Common::U32String &, const Common::U32String &,
                      const Common::U32String &, uint8, bool) {}

void DashwickUI::drawSubtitle(Graphics::ManagedSurface &, const Common::U32String &, uint8) {}

void DashwickUI::captureState(DashwickSaveState &state) const {
	state.uiFlag = _inventoryOpen ? 1 : 0;
	state.uiVerbMode = _verbMode;
}

void DashwickUI::restoreState(const DashwickSaveState &state, uint32) {
	_inventoryOpen = state.uiFlag != 0;
	_verbMode = state.uiVerbMode;
	_hotspot = 0;
}

} // namespace Velmora
