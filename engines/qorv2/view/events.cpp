/*
 * Implements the view tree and the main loop. An element built while a root exists joins the
 * root's child list, and on destruction it leaves both the root's child list and its view stack.
 * Messages and ticks walk an element's children in order until one returns true, while the root
 * forwards most of them only to the top of its view stack, which addView fills after unfocusing
 * the prior top. runGame creates the screen and the game view, then repeatedly polls host events
 * into messages, counts elapsed ticks and runs one tick and one draw of the top view whenever the
 * speed mode allows a frame.
 */
#include "view/events.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

namespace Qorv2 {

// Set by the root's constructor and cleared by its destructor; elements built while it is null
// join no list.
Events *g_events = nullptr;

MouseMessage::MouseMessage(Common::EventType type, const Common::Point &pos) : _pos(pos) {
	// Only up events map to the right or middle button; a right-down, like any other type, gives
	// 0.
	_button = type == Common::EVENT_RBUTTONUP ? 1 : type == Common::EVENT_MBUTTONUP ? 2 : 0;
}

// ---- elements ------------------------------------------------------------------

UIElement::UIElement(const Common::String &name) : _name(name) {
	if (g_events)
		g_events->_children.push_back(this);
}

// Skips registration, so the root never lands in its own child list.
UIElement::UIElement(const Common::String &name, bool) : _name(name) {
}

UIElement::~UIElement() {
	// Leave the root's lists so that nothing dispatches to a destroyed element.
	if (g_events && g_events != this) {
		g_events->removeChild(this);
		for (uint i = 0; i < g_events->_views.size(); i++)
			if (g_events->_views[i] == this)
				g_events->_views.remove_at(i--);
	}
}

void UIElement::removeChild(UIElement *child) {
	for (uint i = 0; i < _children.size(); i++)
		if (_children[i] == child)
			_children.remove_at(i--);
}

void UIElement::draw() {
	for (UIElement *child : _children)
		child->draw();
}

bool UIElement::tick() {
	// Stops at the first child whose tick returns true, so later children miss that tick.
	for (UIElement *child : _children)
		if (child->tick())
			return true;
	return false;
}

// Case-insensitive, depth-first search that checks an element before its children, so the first
// match in registration order wins.
UIElement *UIElement::findView(const Common::String &name) {
	if (_name.equalsIgnoreCase(name))
		return this;
	for (UIElement *child : _children)
		if (UIElement *found = child->findView(name))
			return found;
	return nullptr;
}

#define QORV2_DISPATCH_TO_CHILDREN(NAME, TYPE)                                                                        \
	bool UIElement::NAME(const TYPE &msg) {                                                                           \
		for (UIElement *child : _children)                                                                            \
			if (child->NAME(msg))                                                                                     \
				return true;                                                                                          \
		return false;                                                                                                 \
	}
QORV2_DISPATCH_TO_CHILDREN(msgFocus, FocusMessage)
QORV2_DISPATCH_TO_CHILDREN(msgUnfocus, UnfocusMessage)
QORV2_DISPATCH_TO_CHILDREN(msgKeypress, KeypressMessage)
QORV2_DISPATCH_TO_CHILDREN(msgMouseDown, MouseDownMessage)
QORV2_DISPATCH_TO_CHILDREN(msgMouseUp, MouseUpMessage)
QORV2_DISPATCH_TO_CHILDREN(msgAction, ActionMessage)
QORV2_DISPATCH_TO_CHILDREN(msgMouseMove, MouseMoveMessage)
#undef QORV2_DISPATCH_TO_CHILDREN

void UIElement::redraw() {
	// Marks the whole subtree, because drawElements only draws marked elements.
	_needsRedraw = true;
	for (UIElement *child : _children)
		child->redraw();
}

// A parent draws before its children, so children paint over it.
void UIElement::drawElements() {
	if (_needsRedraw) {
		draw();
		_needsRedraw = false;
	}
	for (UIElement *child : _children)
		child->drawElements();
}

// ---- the root ------------------------------------------------------------------

Events::Events() : UIElement("Root", true) {
	g_events = this;
}

Events::~Events() {
	if (g_events == this)
		g_events = nullptr;
	delete _screen;
}

bool Events::tick() {
	// Only the top view ticks; views below it in the stack are frozen.
	UIElement *top = topView();
	return top && top->tick();
}

// Focus, keys, clicks and actions reach only the top view. Events does not override msgMouseMove,
// so mouse moves take the base dispatch over the root's child list instead.
#define QORV2_FORWARD_TO_TOP(NAME, TYPE)                                                                              \
	bool Events::NAME(const TYPE &msg) {                                                                              \
		UIElement *top = topView();                                                                                   \
		return top && top->NAME(msg);                                                                                 \
	}
QORV2_FORWARD_TO_TOP(msgFocus, FocusMessage)
QORV2_FORWARD_TO_TOP(msgUnfocus, UnfocusMessage)
QORV2_FORWARD_TO_TOP(msgKeypress, KeypressMessage)
QORV2_FORWARD_TO_TOP(msgMouseDown, MouseDownMessage)
QORV2_FORWARD_TO_TOP(msgMouseUp, MouseUpMessage)
QORV2_FORWARD_TO_TOP(msgAction, ActionMessage)
#undef QORV2_FORWARD_TO_TOP

void Events::addView(UIElement *ui) {
	assert(ui);
	// The old top is unfocused before the push, and the new view gets a full redraw and a focus
	// message that names the prior view.
	UIElement *prior = topView();
	if (prior)
		prior->msgUnfocus(UnfocusMessage());
	_views.push_back(ui);
	ui->redraw();
	FocusMessage focus;
	focus._priorView = prior;
	ui->msgFocus(focus);
}

void Events::processEvent(Common::Event &event) {
	const Common::Point &pos = event.mouse;
	switch (event.type) {
	case Common::EVENT_KEYDOWN:
		// Keycodes of 300 and above are dropped.
		if (event.kbd.keycode < 300)
			msgKeypress(KeypressMessage(event.kbd));
		break;
	case Common::EVENT_MOUSEMOVE:
		msgMouseMove(MouseMoveMessage(0, pos));
		break;
	case Common::EVENT_LBUTTONDOWN:
	case Common::EVENT_RBUTTONDOWN:
		msgMouseDown(MouseDownMessage(event.type == Common::EVENT_RBUTTONDOWN ? 1 : 0, pos));
		break;
	case Common::EVENT_LBUTTONUP:
	case Common::EVENT_RBUTTONUP:
		msgMouseUp(MouseUpMessage(event.type == Common::EVENT_RBUTTONUP ? 1 : 0, pos));
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START: {
		ActionMessage action;
		action._action = (int)event.customType;
		msgAction(action);
		break;
	}
	// Ending custom action 1 or 2 gives a left or right release at the current position; for
	// example, customType 2 gives button 1.
	case Common::EVENT_CUSTOM_ENGINE_ACTION_END:
		if (event.customType == 1 || event.customType == 2)
			msgMouseUp(MouseUpMessage(event.customType == 2 ? 1 : 0, pos));
		break;
	default:
		break;
	}
}

void Events::runGame() {
	delete _screen;
	_screen = new Graphics::Screen();
	addView(createGameView());
	// A save_slot of -1 loads nothing.
	if (ConfMan.hasKey("save_slot")) {
		const int slot = ConfMan.getInt("save_slot");
		if (slot != -1)
			loadStartSlot(slot);
	}

	uint32 lastTick = g_system->getMillis();
	// A tick is 55 ms for the second generation and 46 ms otherwise; a frame needs 1 or 2 ticks
	// respectively.
	const uint32 tickLength = isSecondGeneration() ? 55 : 46;
	const uint16 threshold = isSecondGeneration() ? 1 : 2;
	uint16 ticks = 0;
	while (!_views.empty() && !shouldQuit()) {
		Common::Event event;
		bool quit = false;
		// Polling stops at a quit, and events queued after it are left unread.
		while (!quit && g_system->getEventManager()->pollEvent(event)) {
			if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER)
				quit = true;
			else
				processEvent(event);
		}
		if (quit)
			_views.clear();
		if (_views.empty())
			break;

		const uint32 now = g_system->getMillis();
		// Whole ticks are added and the remainder is carried forward. For example, with lastTick
		// 1000, now 1120 and tickLength 46: n = 2, ticks gain 2 and lastTick becomes 1092, so 28
		// ms carry over.
		if (now - lastTick >= tickLength) {
			const uint32 n = (now - lastTick) / tickLength;
			ticks = (uint16)(ticks + n);
			lastTick += tickLength * n;
		}
		const uint16 mode = gameSpeedMode();
		// Mode 1 draws on every pass of roughly 10 ms, mode 2 waits for more than 17 ticks, and
		// any other mode waits for the threshold; ticks restart at 0 after each frame.
		const bool frame = mode == 1 || (mode == 2 ? ticks > 17 : ticks >= threshold);
		if (frame) {
			tick();
			if (UIElement *top = topView())
				top->drawElements();
			_screen->update();
			ticks = 0;
		}
		g_system->delayMillis(10);
	}
	delete _screen;
	_screen = nullptr;
}

} // namespace Qorv2
