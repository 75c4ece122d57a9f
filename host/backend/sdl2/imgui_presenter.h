#ifndef BACKEND_SDL2_IMGUI_PRESENTER_H
#define BACKEND_SDL2_IMGUI_PRESENTER_H

#include "gui/presenter.h"

#include <memory>

class SdlGraphics;

namespace Common {
class EventManager;
}

namespace GUI {
class ConfigDialog;
class MainMenuDialog;
class MessageDialog;
class SaveLoadChooser;
class Widget;
} // namespace GUI

/**
 * Draws host dialogs with Dear ImGui over the paused game, in the game's
 * window, and runs their modal loop: SDL input goes to ImGui (keyboard,
 * mouse and pad navigation; Escape and the pad's B button cancel, Return
 * confirms where the dialog has a confirming button) until the dialog closes.
 * The game's back buffer, palette and cursor are never touched: the game
 * frame is redrawn under every dialog frame, and once more alone at the end.
 * Closing the window cancels the dialog and delivers a quit event.
 */
class ImGuiPresenter : public GUI::DialogPresenter {
public:
	ImGuiPresenter(SdlGraphics &graphics, Common::EventManager &events);
	~ImGuiPresenter() override;
	ImGuiPresenter(const ImGuiPresenter &) = delete;
	ImGuiPresenter &operator=(const ImGuiPresenter &) = delete;

	void present(GUI::Dialog &dialog) override;

private:
	struct State;

	bool ensureContext();
	void handleKeys(GUI::Dialog &dialog);
	void draw(GUI::Dialog &dialog);
	void drawMessage(GUI::MessageDialog &dialog);
	void drawMainMenu(GUI::MainMenuDialog &dialog);
	void drawSaveLoad(GUI::SaveLoadChooser &dialog);
	void drawOptions(GUI::ConfigDialog &dialog);
	void drawWidget(GUI::Widget &widget);
	void dropThumbnail();

	SdlGraphics &_graphics;
	Common::EventManager &_events;
	std::unique_ptr<State> _state;
};

#endif
