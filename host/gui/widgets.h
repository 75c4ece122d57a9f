#ifndef GUI_WIDGETS_H
#define GUI_WIDGETS_H

#include "common/array.h"
#include "common/language.h"
#include "common/str.h"
#include "common/ustr.h"
#include "common/types.h"
#include "graphics/font.h"

// The widgets engines put into the host's options dialog. They are models
// only: state the engine reads and writes, drawn by the backend's dialog
// presenter.
//
// Plug-ins subclass OptionsContainerWidget, so the virtual functions of the
// whole chain keep a fixed order: GuiObject and Widget declare nothing virtual
// but their destructor, and OptionsContainerWidget adds load(), save() and
// defineLayout() in that order.

namespace GUI {

class ThemeEval;
class Widget;

/** Font styles a static text may ask for; 0 is the theme's default. */
class ThemeEngine {
public:
	enum FontStyle {
		kFontStyleBold = 0,
		kFontStyleNormal = 1,
		kFontStyleItalic = 2,
		kFontStyleFixedNormal = 3
	};
};

/**
 * Anything that holds widgets: dialogs and containers. Owns its children and
 * deletes them with itself.
 */
class GuiObject {
public:
	explicit GuiObject(const Common::String &name);
	virtual ~GuiObject();
	GuiObject(const GuiObject &) = delete;
	GuiObject &operator=(const GuiObject &) = delete;

	const Common::String &getName() const { return _name; }
	/** Children in creation order. */
	const Common::Array<Widget *> &getChildren() const { return _children; }
	/**
	 * The child whose name is `name`, or ends in `name` after a '.' (layouts
	 * name ".box" where the widget is "Dialog.box", and the other way round).
	 */
	Widget *findWidget(const Common::String &name) const;

protected:
	Common::String _name;

private:
	friend class Widget;
	Common::Array<Widget *> _children;
};

class Widget : public GuiObject {
public:
	/** Fixed at construction; lets presenters draw a widget without asking it. */
	enum Type { kStaticText, kCheckbox, kPopUp, kContainer };

	~Widget() override;

	Type getType() const { return _type; }
	GuiObject *getBoss() const { return _boss; }
	const Common::U32String &getTooltip() const { return _tooltip; }
	void setTooltip(const Common::U32String &tooltip) { _tooltip = tooltip; }
	bool isEnabled() const { return _enabled; }
	void setEnabled(bool enabled) { _enabled = enabled; }
	bool isVisible() const { return _visible; }
	void setVisible(bool visible) { _visible = visible; }

protected:
	/** Registers with `boss` (which then owns the widget); a null boss owns nothing. */
	Widget(GuiObject *boss, const Common::String &name, const Common::U32String &tooltip, Type type);

private:
	friend class GuiObject;
	GuiObject *_boss;
	Common::U32String _tooltip;
	Type _type;
	bool _enabled = true;
	bool _visible = true;
};

/**
 * An engine's own part of the options dialog. The host calls load() when the
 * dialog opens and save() when the player confirms; the widget reads and
 * writes the configuration domain `_domain`.
 */
class OptionsContainerWidget : public Widget {
public:
	OptionsContainerWidget(GuiObject *boss, const Common::String &name, const Common::String &dialogLayout,
	                       const Common::String &domain);
	~OptionsContainerWidget() override;
	/** Reads the settings into the child widgets. */
	virtual void load() = 0;
	/** Writes the child widgets to the settings; true when something was written. */
	virtual bool save() = 0;
	/** Describes how the children are placed; default: nothing, children in creation order. */
	virtual void defineLayout(ThemeEval &layouts, const Common::String &layoutName,
	                          const Common::String &overlayedLayout) const;

	const Common::String &getDialogLayout() const { return _dialogLayout; }
	const Common::String &getDomain() const { return _domain; }

protected:
	Common::String _dialogLayout;
	Common::String _domain;
};

class StaticTextWidget : public Widget {
public:
	StaticTextWidget(GuiObject *boss, const Common::String &name, const Common::U32String &label,
	                 const Common::U32String &tooltip = Common::U32String(),
	                 ThemeEngine::FontStyle style = ThemeEngine::kFontStyleBold,
	                 Common::Language lang = Common::UNK_LANG, bool useEllipsis = true);

	const Common::U32String &getLabel() const { return _label; }
	void setLabel(const Common::U32String &label) { _label = label; }
	Graphics::TextAlign getAlign() const { return _align; }
	void setAlign(Graphics::TextAlign align) { _align = align; }
	ThemeEngine::FontStyle getFontStyle() const { return _style; }
	Common::Language getLanguage() const { return _lang; }
	bool usesEllipsis() const { return _useEllipsis; }

private:
	Common::U32String _label;
	ThemeEngine::FontStyle _style;
	Common::Language _lang;
	bool _useEllipsis;
	Graphics::TextAlign _align = Graphics::kTextAlignStart;
};

class CheckboxWidget : public Widget {
public:
	CheckboxWidget(GuiObject *boss, const Common::String &name, const Common::U32String &label,
	               const Common::U32String &tooltip = Common::U32String(), uint32 cmd = 0, uint8 hotkey = 0);

	void setState(bool state) { _state = state; }
	bool getState() const { return _state; }
	void toggle() { _state = !_state; }
	const Common::U32String &getLabel() const { return _label; }
	uint32 getCmd() const { return _cmd; }
	uint8 getHotkey() const { return _hotkey; }

private:
	Common::U32String _label;
	uint32 _cmd;
	uint8 _hotkey;
	bool _state = false;
};

class PopUpWidget : public Widget {
public:
	/** What getSelectedTag() answers when nothing is selected. */
	static const uint32 kNoTag = 0xFFFFFFFF;

	struct Entry {
		Common::U32String label;
		uint32 tag;
	};

	PopUpWidget(GuiObject *boss, const Common::String &name, const Common::U32String &tooltip = Common::U32String(),
	            uint32 cmd = 0);

	void appendEntry(const Common::U32String &label, uint32 tag = kNoTag);
	void clearEntries();
	const Common::Array<Entry> &getEntries() const { return _entries; }
	int numEntries() const { return (int)_entries.size(); }

	/** An index outside the entries selects nothing. */
	void setSelected(int index);
	/** Selects the first entry with `tag`; nothing when none has it. */
	void setSelectedTag(uint32 tag);
	/** -1 when nothing is selected. */
	int getSelected() const { return _selected; }
	uint32 getSelectedTag() const;
	uint32 getCmd() const { return _cmd; }

private:
	Common::Array<Entry> _entries;
	int _selected = -1;
	uint32 _cmd;
};

} // namespace GUI

#endif
