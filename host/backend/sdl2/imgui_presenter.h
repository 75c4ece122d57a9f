#ifndef BACKEND_SDL2_IMGUI_PRESENTER_H
#define BACKEND_SDL2_IMGUI_PRESENTER_H

#include "gui/console_runner.h"
#include "common/str.h"
#include "gui/presenter.h"

#include <functional>
#include <memory>
#include <string>

class SdlGraphics;

namespace Common {
class EventManager;
}

namespace GUI {
class ConfigDialog;
class Debugger;
class MainMenuDialog;
class MessageDialog;
class SaveLoadChooser;
class Widget;
} // namespace GUI

/**
 * Draws host dialogs and the debugger console with Dear ImGui over the paused
 * game, in the game's window, and runs their modal loops: SDL input goes to
 * ImGui (keyboard, mouse and pad navigation; Escape and the pad's B button
 * cancel, Return confirms where the dialog has a confirming button) until the
 * dialog closes. The game's back buffer, palette and cursor are never
 * touched: the game frame is redrawn under every dialog frame, and once more
 * alone at the end. Closing the window cancels the dialog and delivers a quit
 * event.
 *
 * The console (imgui_console.cpp) covers the top of the window: the
 * debugger's output in a scrolling pane, the input line under it with a
 * history of the typed lines (Up/Down). Return runs the line; the console
 * closes when a command says so, on Escape or Ctrl+Alt+D, or when the window
 * is closed. Its output and history last as long as the debugger.
 */
class ImGuiPresenter : public GUI::DialogPresenter, public GUI::ConsoleHost {
public:
	ImGuiPresenter(SdlGraphics &graphics, Common::EventManager &events);
	~ImGuiPresenter() override;
	ImGuiPresenter(const ImGuiPresenter &) = delete;
	ImGuiPresenter &operator=(const ImGuiPresenter &) = delete;

	void present(GUI::Dialog &dialog) override;
	/** Without a renderer the terminal console runs instead. */
	void runConsole(GUI::Debugger &debugger) override;

	/**
	 * A screen of ImGui windows over the game frame, for the launcher: frames
	 * of `draw` (called between ImGui's frame calls) until it returns false
	 * (then true is returned), or the window is closed or `frameLimit` frames
	 * (0: no limit) were shown (false). With `screenshotPath`, the last frame
	 * is also written there as shown; `screenshotProblem` says why it was not.
	 */
	bool runScreen(const std::function<bool()> &draw, uint32 frameLimit, const Common::String &screenshotPath,
	               Common::String &screenshotProblem);

	/** The text the console's output pane holds (for tests). */
	const std::string &consoleText() const;

private:
	struct State;
	struct ConsoleState;

	/** What one batch of SDL events asked of a modal layer. */
	struct Requests {
		bool cancel = false;
		bool confirm = false;
		/** Ctrl+Alt+D, which opened the console and also closes it. */
		bool consoleKey = false;
		/** The window was closed. */
		bool quit = false;
	};

	/** Makes the ImGui context on first use and makes it current; false without a window. */
	bool ensureContext();
	/**
	 * Runs frames until `isOpen` says no: events, `draw` between ImGui's
	 * frame calls, the game frame with the layer on top, then `afterFrame`
	 * with what the events asked (it may run game code: the frame is done).
	 * Frames where `takesInput` (when given) says no leave the events
	 * waiting, so that typing is not lost while keyboard focus settles.
	 */
	void runModal(const std::function<bool()> &isOpen, const std::function<void()> &draw,
	              const std::function<void(const Requests &)> &afterFrame,
	              const std::function<bool()> &takesInput = nullptr);
	Requests pumpEvents();
	void handleKeys(GUI::Dialog &dialog, const Requests &requests);
	void draw(GUI::Dialog &dialog);
	void drawConsole();
	/** Runs the typed line the console took, if any; false when it closed the console. */
	bool runTypedLine(GUI::Debugger &debugger);
	void appendConsoleText(const char *text);
	void drawMessage(GUI::MessageDialog &dialog);
	void drawMainMenu(GUI::MainMenuDialog &dialog);
	void drawSaveLoad(GUI::SaveLoadChooser &dialog);
	void drawOptions(GUI::ConfigDialog &dialog);
	void drawWidget(GUI::Widget &widget);
	void dropThumbnail();

	SdlGraphics &_graphics;
	Common::EventManager &_events;
	std::unique_ptr<State> _state;
	std::unique_ptr<ConsoleState> _console;
};

#endif
