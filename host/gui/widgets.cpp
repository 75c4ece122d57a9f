#include "gui/widgets.h"

#include "gui/theme.h"

#include <algorithm>

namespace GUI {

GuiObject::GuiObject(const Common::String &name) : _name(name) {}

GuiObject::~GuiObject() {
	// Children are detached first so that their destructors do not edit the
	// list being walked.
	Common::Array<Widget *> children;
	std::swap(children, _children);
	for (Widget *child : children) {
		child->_boss = nullptr;
		delete child;
	}
}

Widget *GuiObject::findWidget(const Common::String &name) const {
	if (name.empty())
		return nullptr;
	auto nameMatches = [](const Common::String &full, const Common::String &part) {
		if (full == part)
			return true;
		// "Layout.box" against ".box" or "box", either side being the short one.
		const Common::String &longer = full.size() >= part.size() ? full : part;
		Common::String shorter = full.size() >= part.size() ? part : full;
		if (shorter.empty())
			return false;
		if (shorter[0] != '.')
			shorter = "." + shorter;
		return longer.hasSuffix(shorter);
	};
	for (Widget *child : _children)
		if (nameMatches(child->getName(), name))
			return child;
	return nullptr;
}

Widget::Widget(GuiObject *boss, const Common::String &name, const Common::U32String &tooltip, Type type)
    : GuiObject(name), _boss(boss), _tooltip(tooltip), _type(type) {
	if (_boss)
		_boss->_children.push_back(this);
}

Widget::~Widget() {
	if (_boss) {
		Common::Array<Widget *> &siblings = _boss->_children;
		auto it = std::find(siblings.begin(), siblings.end(), this);
		if (it != siblings.end())
			siblings.erase(it);
	}
}

OptionsContainerWidget::OptionsContainerWidget(GuiObject *boss, const Common::String &name,
                                               const Common::String &dialogLayout, const Common::String &domain)
    : Widget(boss, name, Common::U32String(), kContainer), _dialogLayout(dialogLayout), _domain(domain) {}

OptionsContainerWidget::~OptionsContainerWidget() {}

void OptionsContainerWidget::defineLayout(ThemeEval &layouts, const Common::String &layoutName,
                                          const Common::String &overlayedLayout) const {}

StaticTextWidget::StaticTextWidget(GuiObject *boss, const Common::String &name, const Common::U32String &label,
                                   const Common::U32String &tooltip, ThemeEngine::FontStyle style,
                                   Common::Language lang, bool useEllipsis)
    : Widget(boss, name, tooltip, kStaticText), _label(label), _style(style), _lang(lang), _useEllipsis(useEllipsis) {}

CheckboxWidget::CheckboxWidget(GuiObject *boss, const Common::String &name, const Common::U32String &label,
                               const Common::U32String &tooltip, uint32 cmd, uint8 hotkey)
    : Widget(boss, name, tooltip, kCheckbox), _label(label), _cmd(cmd), _hotkey(hotkey) {}

PopUpWidget::PopUpWidget(GuiObject *boss, const Common::String &name, const Common::U32String &tooltip, uint32 cmd)
    : Widget(boss, name, tooltip, kPopUp), _cmd(cmd) {}

void PopUpWidget::appendEntry(const Common::U32String &label, uint32 tag) {
	_entries.push_back({label, tag});
}

void PopUpWidget::clearEntries() {
	_entries.clear();
	_selected = -1;
}

void PopUpWidget::setSelected(int index) {
	_selected = (index >= 0 && index < numEntries()) ? index : -1;
}

void PopUpWidget::setSelectedTag(uint32 tag) {
	for (int i = 0; i < numEntries(); i++) {
		if (_entries[i].tag == tag) {
			_selected = i;
			return;
		}
	}
}

uint32 PopUpWidget::getSelectedTag() const {
	return _selected >= 0 ? _entries[_selected].tag : kNoTag;
}

} // namespace GUI
