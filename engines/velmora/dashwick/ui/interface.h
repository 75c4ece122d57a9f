#ifndef VELMORA_DASHWICK_UI_INTERFACE_H
#define VELMORA_DASHWICK_UI_INTERFACE_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"
#include "common/ustr.h"

#include "dashwick/types.h"

namespace Audio {
class Mixer;
} // namespace Audio

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class DashwickInventory;
class DashwickStrings;
struct DashwickSaveState;

/** What a click on the screen asks of the engine. */
struct DashwickUIAction {
	enum Kind {
		kNone = 0,
		kRoomClick = 1,
		kExamineItem = 2,
		kUseItem = 3,
		kCombine = 4,
		kSkipSpeech = 5,
		kOpenMenu = 6,
		kDialogueChoice = 7
	};
	int32 kind = kNone;
	DashwickVerb verb = kDashwickVerbNone;
	Common::Point point;
	uint8 heldItem = 0;
	uint8 target = 0;
};

/**
 * The interface bands above and below the room view. This build keeps the
 * least the engine relies on: the verb a click carries (the look verb for
 * the right button, the walk verb over passages, the use verb otherwise),
 * the held item, the inventory-open flag and its exchange with the save
 * state. It draws nothing and never blocks the pointer.
 */
class DashwickUI {
public:
	DashwickUI(Audio::Mixer *mixer, DashwickInventory &inventory, const DashwickStrings &strings);

	bool load(DashwickGameType type, uint8 chapter);
	bool loadChapter(uint8 chapter);
	void update(uint32 now, Common::Point mouse, uint8 hotspot, bool busy, bool speaking, uint8 presentation,
	            uint speechFrame, bool verbControls, uint8 cursor, bool preferLook, bool walkHotspot,
	            DashwickVerb alternateVerb);
	void setDialogueChoices(const Common::Array<Common::U32String> &choices);
	void setInventoryFrame(uint8 frame) { _inventoryFrame = frame; }
	void setInventorySpeechPose(uint8 pose) { _inventorySpeechPose = pose; }
	DashwickUIAction click(bool rightButton);
	bool cancel();
	void toggleInventory();
	bool pointerEnabled() const { return true; }
	bool inventoryOpen() const { return _inventoryOpen; }
	bool idle() const { return true; }
	DashwickVerb currentVerb() const { return _verb; }
	void setPointerSound(bool on) { _pointerSound = on; }
	bool pointerSound() const { return _pointerSound; }
	void draw(Graphics::ManagedSurface &screen, const Common::U32String &caption, const Common::U32String &committed,
	          const Common::U32String &subtitle, uint8 subtitleColor, bool subtitles);
	void drawSubtitle(Graphics::ManagedSurface &screen, const Common::U32String &subtitle, uint8 color);
	void captureState(DashwickSaveState &state) const;
	void restoreState(const DashwickSaveState &state, uint32 now);

private:
	DashwickInventory &_inventory;
	bool _inventoryOpen = false;
	bool _pointerSound = true;
	uint8 _verbMode = 0;
	DashwickVerb _verb = kDashwickVerbUse;
	Common::Point _mouse;
	uint8 _hotspot = 0;
	bool _walkHotspot = false;
	uint8 _dialogueRows = 0;
	uint8 _inventoryFrame = 255;
	uint8 _inventorySpeechPose = 0;
};

} // namespace Velmora

#endif
