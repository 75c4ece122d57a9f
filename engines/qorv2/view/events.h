#ifndef QORV2_VIEW_EVENTS_H
#define QORV2_VIEW_EVENTS_H

// The view layer: named elements that receive messages, the root element
// with its stack of views, and the main loop that turns host events into
// messages, counts ticks and runs and draws the frames.

#include "common/array.h"
#include "common/events.h"
#include "common/rect.h"
#include "common/str.h"

namespace Graphics {
class ManagedSurface;
class Screen;
} // namespace Graphics

namespace Qorv2 {

class UIElement;

struct FocusMessage {
	UIElement *_priorView = nullptr;
};
struct UnfocusMessage {};
struct KeypressMessage : public Common::KeyState {
	KeypressMessage() = default;
	explicit KeypressMessage(const Common::KeyState &ks) : Common::KeyState(ks) {}
};
struct MouseMessage {
	int _button = 0; ///< 0 left, 1 right, 2 middle
	Common::Point _pos;
	MouseMessage() = default;
	MouseMessage(int button, const Common::Point &pos) : _button(button), _pos(pos) {}
	/** The button of a host event: right-up gives 1, middle-up 2, anything else 0. */
	MouseMessage(Common::EventType type, const Common::Point &pos);
};
struct MouseDownMessage : public MouseMessage {
	using MouseMessage::MouseMessage;
};
struct MouseUpMessage : public MouseMessage {
	using MouseMessage::MouseMessage;
};
struct MouseMoveMessage : public MouseMessage {
	using MouseMessage::MouseMessage;
};
struct ActionMessage {
	int _action = 0; ///< the keymap's custom action id
};

/** An element of the view tree; it registers itself under the root when one exists. */
class UIElement {
public:
	explicit UIElement(const Common::String &name);
	virtual ~UIElement();
	UIElement(const UIElement &) = delete;
	UIElement &operator=(const UIElement &) = delete;

	virtual void draw();
	virtual bool tick();
	virtual UIElement *findView(const Common::String &name);
	virtual bool msgFocus(const FocusMessage &msg);
	virtual bool msgUnfocus(const UnfocusMessage &msg);
	virtual bool msgKeypress(const KeypressMessage &msg);
	virtual bool msgMouseDown(const MouseDownMessage &msg);
	virtual bool msgMouseUp(const MouseUpMessage &msg);
	virtual bool msgAction(const ActionMessage &msg);
	virtual bool msgMouseMove(const MouseMoveMessage &msg);

	/** Marks this element and every descendant for drawing. */
	void redraw();
	/** Draws this element when marked, then its children, depth first. */
	void drawElements();
	bool needsRedraw() const { return _needsRedraw; }
	void clearNeedsRedraw() { _needsRedraw = false; }
	const Common::String &name() const { return _name; }
	/** Takes `child` out of the child list (the child is not deleted). */
	void removeChild(UIElement *child);

	Common::Array<UIElement *> _children;
	Common::Rect _bounds{0, 0, 320, 200};

protected:
	/** The root's own constructor: registers nowhere. */
	UIElement(const Common::String &name, bool root);

	bool _needsRedraw = true;
	Common::String _name;
};

/** The root element: the view stack, the host-event translation and the main loop. */
class Events : public UIElement {
public:
	Events();
	~Events() override;

	void draw() override {}
	bool tick() override;
	bool msgFocus(const FocusMessage &msg) override;
	bool msgUnfocus(const UnfocusMessage &msg) override;
	bool msgKeypress(const KeypressMessage &msg) override;
	bool msgMouseDown(const MouseDownMessage &msg) override;
	bool msgMouseUp(const MouseUpMessage &msg) override;
	bool msgAction(const ActionMessage &msg) override;
	virtual bool shouldQuit() = 0;

	/** Puts `ui` on top of the view stack, unfocusing the former top. */
	void addView(UIElement *ui);
	UIElement *topView() const { return _views.empty() ? nullptr : _views.back(); }
	/** Turns one host event into a message to the root. */
	void processEvent(Common::Event &event);
	/** The main loop; returns when the player quits or the view stack empties. */
	void runGame();

	Graphics::Screen *_screen = nullptr;
	Common::Array<UIElement *> _views;

protected:
	/** Creates the game view that the main loop shows (it registers under the root). */
	virtual UIElement *createGameView() = 0;
	virtual uint16 gameSpeedMode() const = 0;
	virtual bool isSecondGeneration() const = 0;
	/** Loads the save chosen before start-up. */
	virtual void loadStartSlot(int slot) = 0;
};

/** The running root element, or null. */
extern Events *g_events;

} // namespace Qorv2

#endif
