#ifndef QORV2_VIEW_ACTION_BAR_H
#define QORV2_VIEW_ACTION_BAR_H

// The command bar below the game area, in one of two forms: the band of the
// persistent-bar option (the sentence line, four verb buttons and the strip of
// the items the current actor carries), or the generation-2 data's panel with
// its pages of buttons, its inventory grid, save-slot list and choice list.

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "graphics/managed_surface.h"

#include "script/executor.h"

namespace Qorv2 {

class GameObject;
struct GlyphTable;
struct HudButton;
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

	/** Whether the generation-2 panel is the form shown. */
	bool hasPanel() const;
	/** Whether the band of the persistent-bar option is the form shown (no panel, option on). */
	bool active() const;
	void draw(Graphics::ManagedSurface &surface);
	/** A left click on the bar; true when the bar took it. */
	bool handleClick(const Common::Point &pos, bool scriptBusy);
	void handleMouseMove(const Common::Point &pos);
	bool isPointInUI(const Common::Point &pos) const;
	/** The first row below the game area. */
	int gameAreaBottomY() const;

	void syncActiveVerbFromCursorMode();
	void updateSentenceLine(const Common::String &name) { _hoverText = name; }
	void clearSentenceObject() { _hoverText.clear(); }
	Common::String translatedVerbLabel(Script::MouseMode mode) const;
	/** The name of what is under the mouse: the hover text, a panel item, an object or a hotspot. */
	Common::String currentTargetDisplayName() const;
	Common::String buildSentenceLine() const;
	/** The sentence for the current cursor mode with `target` under the mouse and `held` on the cursor. */
	Common::String composeSentenceLine(const Common::String &target, const Common::String &held) const;

	// ---- the generation-2 panel -------------------------------------------------
	void drawNative(Graphics::ManagedSurface &surface);
	/** The button of the shown page under `pos`, or null; `index` gets its position in the list (-1: none). */
	const HudButton *findHudButtonAt(const Common::Point &pos, int *index = nullptr) const;
	/** A press on the panel; false when `pos` is not in it. */
	bool handleClickNative(const Common::Point &pos);
	/** Asks the host for the descriptions of the slots the list shows. */
	void refreshSaveSlotNames();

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
	bool handleClickQuarn(const Common::Point &pos, bool scriptBusy);
	void handleMouseMoveQuarn(const Common::Point &pos);
	/** Whether `pos` is on the panel (or, without one, below row 200). */
	bool isInPanel(const Common::Point &pos) const;
	void drawPanelGrid(Graphics::ManagedSurface &s);
	void drawPanelSentenceLine(Graphics::ManagedSurface &s);
	void drawSlotList(Graphics::ManagedSurface &s, const GlyphTable &font);
	void drawChoiceList(Graphics::ManagedSurface &s, const GlyphTable &font);
	bool clickPanelGrid(const Common::Point &pos, int ly);
	bool clickSlotList(const Common::Point &pos, int ly);
	bool clickChoiceList(const Common::Point &pos, int ly);
	/** The effect of a press on button `id`; false when it restarted the game. */
	bool pressHudButton(uint16 id);
	void drawInventoryStrip(Graphics::ManagedSurface &s);
	void drawScrollButton(Graphics::ManagedSurface &s, const Common::Rect &rect, int image, bool pressed);
};

} // namespace Qorv2

#endif
