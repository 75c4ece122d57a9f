#ifndef GLIMMARK_INPUT_H
#define GLIMMARK_INPUT_H

// Host events and keymap actions as the pad and light-gun words of each frame.

#include "common/events.h"
#include "common/language.h"
#include "common/rect.h"
#include "common/types.h"

#include "input/mouse.h"

#include <memory>
#include <vector>

namespace Glimmark {

class GraphicsEngine;
class UI;
struct GameState;

/**
 * Drains the host's events once a frame into the frame's pad words: raw and
 * mapped presses (edges) and held keys, through a table of which event sets
 * which pad bits.
 */
class InputHandler {
public:
	/** Which host event presses and releases which pad bits. */
	struct InputEvent {
		Common::EventType pressType;
		Common::EventType releaseType;
		/** 0: any key. */
		int keyCode;
		/** 0: any modifiers; else the event's modifiers must share a bit. */
		uint16 modifierMask;
		uint16 bits;
		bool updatesLightGun;
	};

	/** The handler of `platform`, or null when the platform has none. */
	static InputHandler *create(Common::Platform platform, Common::EventManager *eventMan, GraphicsEngine *gfx, UI *ui);
	static InputHandler *createSegaInputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx, UI *ui);

	InputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx);
	virtual ~InputHandler() = default;
	InputHandler(const InputHandler &) = delete;
	InputHandler &operator=(const InputHandler &) = delete;

	/** One frame: this frame's events into the game state's input words. */
	void update(GameState &gs);

	virtual void enableLightGun(bool) {}
	virtual const Common::Point &getLightGunLastRealPos() const { return _lightGunLastRealPos; }
	virtual void updateMouseRegions(const GameState &gs, bool mouseMode) = 0;
	/** Where the game's cursor of tracker `id` is now, in the units of its mouse regions. */
	virtual void mouseTrackingCallback(int id, Common::Point &pos) const = 0;
	virtual bool lightGunActivated() const { return false; }
	virtual bool lightGunModeChanged() const { return false; }
	virtual void lightGunUpdateCoords(GameState &, const Common::Event &) {}
	/** The game bit that action button `bit` (4 to 6) sets in configuration `conf`. */
	virtual uint8 remapControllerButton(uint8, uint8 bit) const { return bit; }

	bool mouseMode() const { return _mouseMode; }
	MouseHandler *mouseHandler() const { return _mouseHandler.get(); }
	int regionLayout() const { return _regionLayout; }

protected:
	void addEvent(const InputEvent &event) { _events.push_back(event); }
	/** `bits` with the action buttons mapped through configuration `conf`. */
	uint16 mapped(uint16 bits, int16 conf) const;

	GraphicsEngine *_gfx;
	std::unique_ptr<MouseHandler> _mouseHandler;
	/** The mouse-region layout now built, -1 for none. */
	int _regionLayout = -1;

private:
	void checkMode(GameState &gs);
	void handleEvent(GameState &gs, const Common::Event &event);
	void mouseEvent(const Common::Event &event);

	uint16 _padDown = 0;
	uint16 _padAutoRelease = 0;
	bool _mouseMode = false;
	bool _regionsPresent = false;
	Common::Point _lightGunLastRealPos;
	Common::EventManager *_eventMan;
	std::vector<InputEvent> _events;
};

/** The console pad with its three action buttons in six layouts, and the light gun on the mouse. */
class SCDInputHandler : public InputHandler {
public:
	static const int kConfigs = 6;

	SCDInputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx, UI *ui);

	void enableLightGun(bool on) override { _lightGunEnabled = on; }
	const Common::Point &getLightGunLastRealPos() const override { return _lightGunLastRealPos; }
	void updateMouseRegions(const GameState &gs, bool mouseMode) override;
	void mouseTrackingCallback(int id, Common::Point &pos) const override;
	bool lightGunActivated() const override;
	bool lightGunModeChanged() const override { return _lightGunEnabled != _lightGunReported; }
	void lightGunUpdateCoords(GameState &gs, const Common::Event &ev) override;
	uint8 remapControllerButton(uint8 conf, uint8 bit) const override;

private:
	/** The layout id the current screen asks for. */
	int chooseLayout(const GameState &gs, bool mouseMode);
	void buildLayout(int id, const GameState &gs);
	void addRegion(int16 x, int16 y, uint16 w, uint16 h, uint16 cw, uint16 ch, uint16 gx, uint16 gy, uint8 mode,
	               int16 ox, int16 oy, int16 sx, int16 sy, const MouseHandler::EventMapping *mapping);
	/** A region without cells over the rectangle: it maps buttons only. */
	void addButtonRegion(int16 x, int16 y, uint16 w, uint16 h, const MouseHandler::EventMapping *mapping);

	UI *_ui;
	int16 _layoutCache = 0;
	int16 _verbAreaTypeCache = 0;
	std::unique_ptr<MouseTracker> _tracker;
	std::unique_ptr<MouseTracker> _tracker2;
	MouseHandler::EventMapping _eventMapping1;
	MouseHandler::EventMapping _eventMapping2;
	MouseHandler::EventMapping _flashlightMapping;
	mutable bool _lightGunReported = false;
	bool _lightGunEnabled = false;
	Common::Point _lightGunLastRealPos;
};

} // namespace Glimmark

#endif
