#ifndef GUI_THEME_H
#define GUI_THEME_H

#include "common/array.h"
#include "common/hashmap.h"
#include "common/hash-str.h"
#include "common/str.h"
#include "graphics/font.h"

#include <memory>

namespace GUI {

class ThemeLayout {
public:
	enum LayoutType { kLayoutVertical = 0, kLayoutHorizontal = 1 };
};

/**
 * Theme variables and the layouts engines describe for their option widgets.
 *
 * A layout is recorded as a tree (dialog, nested vertical and horizontal
 * layouts, widgets, paddings and spaces). The host's presenters only use the
 * order of the widgets it names; sizes come from the presenter's own style.
 */
class ThemeEval {
public:
	enum NodeKind { kNodeDialog, kNodeLayout, kNodeWidget, kNodeSpace };

	struct Node {
		NodeKind kind = kNodeLayout;
		Common::String name;
		/** Widget type ("Checkbox", "PopUp", "OptionsLabel", ...) or the overlaid dialog's name. */
		Common::String type;
		ThemeLayout::LayoutType layoutType = ThemeLayout::kLayoutVertical;
		int spacing = -1;
		int width = -1;
		int height = -1;
		int size = 0;
		int16 padding[4] = {0, 0, 0, 0};
		int align = 0;
		Common::Array<std::shared_ptr<Node>> children;
	};

	ThemeEval();

	// Layout description. The calls return the evaluator so they may be chained.
	ThemeEval &addDialog(const Common::String &name, const Common::String &overlays, int16 maxWidth = -1,
	                     int16 maxHeight = -1, int inset = 0);
	ThemeEval &addLayout(ThemeLayout::LayoutType type, int spacing = -1, int align = 0);
	/** Applies to the innermost open layout. */
	ThemeEval &addPadding(int16 left, int16 right, int16 top, int16 bottom);
	ThemeEval &addSpace(int size = -1);
	ThemeEval &addWidget(const Common::String &name, const Common::String &type, int16 w = -1, int16 h = -1,
	                     Graphics::TextAlign align = Graphics::kTextAlignStart, bool useRTL = true);
	ThemeEval &closeLayout();
	ThemeEval &closeDialog();

	/** The recorded dialog, or null. */
	const Node *getDialog(const Common::String &name) const;
	/** The widget names of a dialog's layout in reading order ("" when unknown). */
	Common::Array<Common::String> widgetOrder(const Common::String &dialogName) const;

	/** "PopUp" and "PopupWidget" are both the pop-up type. */
	static bool isPopUpType(const Common::String &type);

	// Variables.
	bool hasVar(const Common::String &name) const;
	/** A missing variable is fatal. */
	int getVar(const Common::String &name) const;
	int getVar(const Common::String &name, int defaultValue) const;
	void setVar(const Common::String &name, int value);

private:
	Common::HashMap<Common::String, int> _vars;
	Common::HashMap<Common::String, std::shared_ptr<Node>> _dialogs;
	/** Open dialog and layouts, outermost first. */
	Common::Array<std::shared_ptr<Node>> _open;
};

/** The host GUI as engines reach it through `g_gui`. */
class GuiManager {
public:
	static GuiManager &instance();

	ThemeEval *xmlEval() { return &_eval; }
	/** Window pixels per GUI pixel. */
	float getScaleFactor() const { return 1.0f; }
	/** The width the theme is laid out for. */
	int getBaseWidth() const { return 640; }

private:
	GuiManager() = default;
	ThemeEval _eval;
};

} // namespace GUI

#define g_gui (GUI::GuiManager::instance())

#endif
