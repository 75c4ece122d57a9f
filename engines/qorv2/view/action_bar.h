#ifndef QORV2_VIEW_ACTION_BAR_H
#define QORV2_VIEW_ACTION_BAR_H

// The command bar below the game area: the sentence line, four verb buttons
// and the strip of the items the current actor carries.

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "graphics/managed_surface.h"

#include "script/executor.h"

namespace Qorv2 {

class GameObject;
class View1;

class ActionBar {
public:
	static constexpr int kBarTop = 200;
	static constexpr int kBarHeight = 64;
	static constexpr int kStripLeft = 166;
	static constexpr int kStripTop = 214;
	static constexpr int kStripBottom = 264;
	static constexpr uint kSlots = 8;

	explicit ActionBar(View1 *view);

	/** Whether the bar of the persistent-bar option is the one shown. */
	bool active() const;
	void draw(Graphics::ManagedSurface &surface);
	/** A left click on the bar; true when the bar took it. */
	bool handleClick(const Common::Point &pos, bool scriptBusy);
	void handleMouseMove(const Common::Point &pos);
	bool isPointInUI(const Common::Point &pos) const;

	void syncActiveVerbFromCursorMode();
	void updateSentenceLine(const Common::String &name) { _hoverText = name; }
	void clearSentenceObject() { _hoverText.clear(); }
	Common::String translatedVerbLabel(Script::MouseMode mode) const;
	Common::String buildSentenceLine(const Common::String &target, const Common::String &held) const;

	// ---- the inventory strip ----------------------------------------------------
	void rebuildProtagonistItems();
	void syncInventory();
	void resetInventoryAfterLoad();
	Common::Rect getInvItemRect(int slot) const;
	Common::Rect getInvScrollLeftRect() const;
	Common::Rect getInvScrollRightRect() const;
	bool isPointInInventoryStrip(const Common::Point &pos) const;

	View1 *_view;
	int _activeVerb = 0;
	int _hoveredVerb = -1;
	int _hoveredSlot = -1;
	int _hoveredScroll = -1;
	int _firstItem = 0;
	Common::Array<GameObject *> _items;
	Common::String _hoverText;
	uint16 _hoveredButton = 0;
	uint16 _pressedButton = 0;

private:
	struct StripGeometry {
		int buttonWidth, slotWidth;
	};
	StripGeometry stripGeometry() const;
	int verbAt(const Common::Point &pos) const;
	/** The strip slot showing an item at `pos`, or -1. */
	int itemSlotAt(const Common::Point &pos) const;
	void clampFirstItem();
	void useStripItem(GameObject *item);
	void drawVerbBar(Graphics::ManagedSurface &s);
	void drawSentenceLine(Graphics::ManagedSurface &s);
	void drawInventoryStrip(Graphics::ManagedSurface &s);
	void drawScrollButton(Graphics::ManagedSurface &s, const Common::Rect &rect, int image, bool pressed);
};

} // namespace Qorv2

#endif
