/*
 * Records the layouts engines describe as trees of shared nodes, and keeps named integer theme
 * variables seeded from a fixed table. addDialog() starts a tree and puts it on the _open stack.
 * addLayout() pushes nested layouts, addWidget() and addSpace() append to the innermost open node,
 * closeLayout() pops it and closeDialog() empties the stack. Finished dialogs stay in _dialogs by
 * name, and widgetOrder() walks them depth first. GuiManager hands out one lazily built instance
 * that owns the evaluator.
 */
#include "gui/theme.h"

#include "common/textconsole.h"

namespace GUI {

namespace {

// The host theme's values: a 16-pixel line, labels wide enough for the
// engines' option captions.
const struct {
	const char *name;
	int value;
} kThemeVariables[] = {
	{"Globals.Line.Height", 16},
	{"Globals.OptionsLabel.Width", 110},
	{"Globals.GameOptionsLabel.Width", 90},
	{"Globals.GameOptions.Spacing", 8},
};

// Pre-order and in insertion order, so a dialog holding layout {a, b} followed by widget c yields
// a, b, c, whatever the nesting.
void collectWidgets(const ThemeEval::Node &node, Common::Array<Common::String> &out) {
	if (node.kind == ThemeEval::kNodeWidget)
		out.push_back(node.name);
	for (const auto &child : node.children)
		collectWidgets(*child, out);
}

} // namespace

ThemeEval::ThemeEval() {
	// These are starting values only; setVar() may overwrite them.
	for (const auto &var : kThemeVariables)
		_vars[var.name] = var.value;
}

ThemeEval &ThemeEval::addDialog(const Common::String &name, const Common::String &overlays, int16 maxWidth,
                                int16 maxHeight, int inset) {
	// Only one dialog is described at a time. The abandoned one leaves the stack but stays
	// recorded in _dialogs.
	if (!_open.empty()) {
		warning("Theme layout: dialog '%s' started while '%s' is still open; the old one is dropped", name.c_str(),
		        _open[0]->name.c_str());
		_open.clear();
	}
	auto dialog = std::make_shared<Node>();
	dialog->kind = kNodeDialog;
	dialog->name = name;
	// Dialog nodes reuse the widget fields: type holds the overlaid dialog, width and height hold
	// the maximum size, and size holds the inset.
	dialog->type = overlays;
	dialog->width = maxWidth;
	dialog->height = maxHeight;
	dialog->size = inset;
	// Describing a dialog again replaces the earlier description.
	_dialogs[name] = dialog;
	_open.push_back(dialog);
	return *this;
}

ThemeEval &ThemeEval::addLayout(ThemeLayout::LayoutType type, int spacing, int align) {
	if (_open.empty()) {
		warning("Theme layout: addLayout() outside a dialog is ignored");
		return *this;
	}
	auto layout = std::make_shared<Node>();
	layout->kind = kNodeLayout;
	layout->layoutType = type;
	layout->spacing = spacing;
	layout->align = align;
	// The new layout becomes a child of the innermost node and then the innermost node itself.
	_open.back()->children.push_back(layout);
	_open.push_back(layout);
	return *this;
}

ThemeEval &ThemeEval::addPadding(int16 left, int16 right, int16 top, int16 bottom) {
	if (_open.empty())
		return *this;
	// The innermost open node may be the dialog itself; a second call overwrites the first.
	Node &node = *_open.back();
	node.padding[0] = left;
	node.padding[1] = right;
	node.padding[2] = top;
	node.padding[3] = bottom;
	return *this;
}

ThemeEval &ThemeEval::addSpace(int size) {
	if (_open.empty())
		return *this;
	auto space = std::make_shared<Node>();
	space->kind = kNodeSpace;
	space->size = size;
	_open.back()->children.push_back(space);
	return *this;
}

ThemeEval &ThemeEval::addWidget(const Common::String &name, const Common::String &type, int16 w, int16 h,
                                Graphics::TextAlign align, bool useRTL) {
	if (_open.empty()) {
		warning("Theme layout: widget '%s' outside a dialog is ignored", name.c_str());
		return *this;
	}
	auto widget = std::make_shared<Node>();
	widget->kind = kNodeWidget;
	widget->name = name;
	widget->type = type;
	widget->width = w;
	widget->height = h;
	widget->align = align;
	_open.back()->children.push_back(widget);
	return *this;
}

ThemeEval &ThemeEval::closeLayout() {
	// Requiring more than one node means the dialog at the bottom of the stack is only removed by
	// closeDialog() or a new addDialog().
	if (_open.size() > 1)
		_open.pop_back();
	else
		warning("Theme layout: closeLayout() without an open layout");
	return *this;
}

ThemeEval &ThemeEval::closeDialog() {
	if (_open.size() > 1)
		warning("Theme layout: dialog '%s' closed with %u layout(s) still open", _open[0]->name.c_str(),
		        (uint)(_open.size() - 1));
	// The tree stays in _dialogs; only the description in progress ends.
	_open.clear();
	return *this;
}

const ThemeEval::Node *ThemeEval::getDialog(const Common::String &name) const {
	// The node stays owned by _dialogs.
	return _dialogs.contains(name) ? _dialogs.getVal(name).get() : nullptr;
}

Common::Array<Common::String> ThemeEval::widgetOrder(const Common::String &dialogName) const {
	Common::Array<Common::String> names;
	if (const Node *dialog = getDialog(dialogName))
		collectWidgets(*dialog, names);
	return names;
}

bool ThemeEval::isPopUpType(const Common::String &type) {
	return type == "PopUp" || type == "PopupWidget";
}

bool ThemeEval::hasVar(const Common::String &name) const {
	return _vars.contains(name);
}

int ThemeEval::getVar(const Common::String &name) const {
	// error() ends the program, so callers unsure of a name use hasVar() or the overload with a
	// default.
	if (!_vars.contains(name))
		error("CRITICAL: Missing variable: '%s'", name.c_str());
	return _vars.getVal(name);
}

int ThemeEval::getVar(const Common::String &name, int defaultValue) const {
	return _vars.contains(name) ? _vars.getVal(name) : defaultValue;
}

void ThemeEval::setVar(const Common::String &name, int value) {
	_vars[name] = value;
}

GuiManager &GuiManager::instance() {
	// Built on the first call and shared by every later one.
	static GuiManager manager;
	return manager;
}

} // namespace GUI
