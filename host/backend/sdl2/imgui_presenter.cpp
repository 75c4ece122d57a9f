/*
 * Draws the host's dialogs with Dear ImGui over the paused game and runs their modal loops.
 * present() hands a dialog to runModal(), which each frame takes one batch of SDL events, builds
 * an ImGui frame with the dialog's draw function, renders the game frame with the layer on top,
 * presents it, and only then acts on Escape, Return or a closed window. runScreen() uses the same
 * frame pattern for the launcher. ensureContext() must succeed before any ImGui call, because it
 * creates or selects the context. State keeps the renderer, the save chooser's editable
 * description and a cached thumbnail texture between frames.
 */
#include "backend/sdl2/imgui_presenter.h"

#include "backend/sdl2/imgui_console.h"
#include "backend/sdl2/sdl_graphics.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "gui/mainmenu.h"
#include "gui/message.h"
#include "gui/options.h"
#include "gui/saveload.h"
#include "gui/theme.h"
#include "gui/widgets.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/** Between dialog frames: the game is paused, there is nothing to hurry for. */
const Uint32 kFrameDelayMs = 10;

const ImGuiWindowFlags kDialogFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;

// Copies the encoded text into a std::string, so callers can pass .c_str() to ImGui for the rest
// of the expression.
std::string utf8(const Common::U32String &text) {
	return std::string(text.encode().c_str());
}

/** Centres the next window in the renderer's output. */
void centreNextWindow() {
	const ImGuiIO &io = ImGui::GetIO();
	// The pivot (0.5, 0.5) puts the window's centre, not its corner, at the display centre; on a
	// 1280x800 output that point is (640, 400).
	ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
	                        ImVec2(0.5f, 0.5f));
	// Auto-resizing dialogs grow no larger than 95% of the output, so a margin of the game stays
	// visible.
	ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(io.DisplaySize.x * 0.95f, io.DisplaySize.y * 0.95f));
}

} // namespace

struct ImGuiPresenter::State {
	ImGuiContext *context = nullptr;
	SDL_Renderer *renderer = nullptr;
	/** The save chooser's text field, UTF-8. */
	char description[256] = {};
	// The slot the description buffer was last filled for. present() and Delete set -2, so the
	// next save-mode frame refills the buffer from the chooser unless the selection is -2.
	int descriptionSlot = -2;
	SDL_Texture *thumbnail = nullptr;
	// The slot the thumbnail texture was built for. W and H are the source surface's size, and the
	// image is drawn at that size.
	int thumbnailSlot = -2;
	int thumbnailW = 0;
	int thumbnailH = 0;
};

ImGuiPresenter::ImGuiPresenter(SdlGraphics &graphics, Common::EventManager &events)
    : _graphics(graphics), _events(events), _state(new State()), _console(new ConsoleState()) {}

// The texture goes first, while the renderer it belongs to is still up. The context is made
// current because the backend shutdown calls act on the current context.
ImGuiPresenter::~ImGuiPresenter() {
	dropThumbnail();
	if (_state->context) {
		ImGui::SetCurrentContext(_state->context);
		ImGui_ImplSDLRenderer_Shutdown();
		ImGui_ImplSDL2_Shutdown();
		ImGui::DestroyContext(_state->context);
	}
}

// Later calls only select the existing context. A failed start destroys the new context and leaves
// it null, so the next call tries again.
bool ImGuiPresenter::ensureContext() {
	if (_state->context) {
		ImGui::SetCurrentContext(_state->context);
		return true;
	}
	SDL_Renderer *renderer = _graphics.getRenderer();
	if (!renderer || !_graphics.getWindow())
		return false;
	IMGUI_CHECKVERSION();
	_state->context = ImGui::CreateContext();
	ImGui::SetCurrentContext(_state->context);
	ImGuiIO &io = ImGui::GetIO();
	// ImGui writes no settings file and no log file.
	io.IniFilename = nullptr;
	io.LogFilename = nullptr;
	io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
	ImGui::StyleColorsDark();
	if (!ImGui_ImplSDL2_InitForSDLRenderer(_graphics.getWindow()) || !ImGui_ImplSDLRenderer_Init(renderer)) {
		warning("window: cannot start the dialog layer");
		ImGui::DestroyContext(_state->context);
		_state->context = nullptr;
		return false;
	}
	_state->renderer = renderer;
	return true;
}

namespace {

/** Hides the game's pointer under the system one while a layer is up; restores both on the way out. */
class PointerSwap {
public:
	// Stores what showMouse(false) returns, together with SDL's cursor state queried without
	// changing it; the destructor restores both.
	explicit PointerSwap(SdlGraphics &graphics)
	    : _graphics(graphics), _gameMouse(graphics.showMouse(false)), _systemCursor(SDL_ShowCursor(SDL_QUERY)) {
		SDL_ShowCursor(SDL_ENABLE);
	}
	~PointerSwap() {
		SDL_ShowCursor(_systemCursor);
		_graphics.showMouse(_gameMouse);
		// Redraws the game frame alone, so the last dialog frame does not stay on screen.
		_graphics.presentGameFrame();
	}
	PointerSwap(const PointerSwap &) = delete;
	PointerSwap &operator=(const PointerSwap &) = delete;

private:
	SdlGraphics &_graphics;
	bool _gameMouse;
	int _systemCursor;
};

// KMOD_CTRL and KMOD_ALT match either the left or the right key. Holding Shift or GUI as well
// disqualifies the combination.
bool isConsoleKey(const SDL_Keysym &key) {
	// Exactly Ctrl+Alt, as the event manager takes it.
	return key.sym == SDLK_d && (key.mod & KMOD_CTRL) && (key.mod & KMOD_ALT) && !(key.mod & (KMOD_SHIFT | KMOD_GUI));
}

} // namespace

// Resetting descriptionSlot makes a save chooser show its proposed description even when the same
// slot was selected last time. The thumbnail texture is released once the dialog closes.
void ImGuiPresenter::present(GUI::Dialog &dialog) {
	if (!ensureContext())
		return;
	_state->descriptionSlot = -2;
	runModal([&dialog]() { return dialog.isOpen(); }, [this, &dialog]() { draw(dialog); },
	         [this, &dialog](const Requests &requests) { handleKeys(dialog, requests); });
	dropThumbnail();
}

// afterFrame runs after the frame is presented, so dialog actions that run game code find a
// finished frame. The delay is skipped once the layer closes, so the exit is immediate.
void ImGuiPresenter::runModal(const std::function<bool()> &isOpen, const std::function<void()> &draw,
                              const std::function<void(const Requests &)> &afterFrame,
                              const std::function<bool()> &takesInput) {
	PointerSwap pointer(_graphics);
	while (isOpen()) {
		// When takesInput says no, the events stay queued and this frame gets an empty Requests,
		// which asks for nothing.
		const Requests requests = !takesInput || takesInput() ? pumpEvents() : Requests();

		ImGui_ImplSDLRenderer_NewFrame();
		ImGui_ImplSDL2_NewFrame();
		ImGui::NewFrame();
		draw();
		ImGui::Render();
		// The game frame goes under the ImGui draw data on every frame, so the layer never draws
		// over a stale image.
		_graphics.renderGameFrame();
		ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
		SDL_RenderPresent(_state->renderer);

		afterFrame(requests);
		if (isOpen())
			SDL_Delay(kFrameDelayMs);
	}
}

// Returns true only when draw ended the screen. A closed window or the frame limit returns false.
// With frameLimit 3, frames 1, 2 and 3 are shown, and frame 3 is the last.
bool ImGuiPresenter::runScreen(const std::function<bool()> &draw, uint32 frameLimit,
                               const Common::String &screenshotPath, Common::String &screenshotProblem) {
	if (!ensureContext()) {
		screenshotProblem = "the window cannot draw the launcher";
		return false;
	}
	// The system cursor is shown here without being restored afterwards, unlike in runModal.
	SDL_ShowCursor(SDL_ENABLE);
	const auto drawLayer = []() { ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData()); };
	for (uint32 frame = 1;; ++frame) {
		const Requests requests = pumpEvents();
		ImGui_ImplSDLRenderer_NewFrame();
		ImGui_ImplSDL2_NewFrame();
		ImGui::NewFrame();
		const bool goOn = draw();
		ImGui::Render();
		const bool limitReached = frameLimit && frame >= frameLimit;
		const bool last = !goOn || requests.quit || limitReached;
		// On the last frame the screenshot call takes the place of the normal render and is given
		// drawLayer to paint the layer itself.
		if (last && !screenshotPath.empty()) {
			_graphics.writeWindowScreenshot(screenshotPath, screenshotProblem, drawLayer);
		} else {
			_graphics.renderGameFrame();
			drawLayer();
			SDL_RenderPresent(_state->renderer);
		}
		if (last)
			return !goOn && !requests.quit && !limitReached;
		SDL_Delay(kFrameDelayMs);
	}
}

// Each event is peeked before it is taken, so an event that ends the batch stays at the head of
// the queue. With KEYDOWN A, KEYUP A, TEXTINPUT queued, only KEYDOWN A is taken; KEYUP A waits for
// the next frame.
ImGuiPresenter::Requests ImGuiPresenter::pumpEvents() {
	// ImGui sees a key only as its state at each frame: a press and its
	// release in one batch would never be seen, nor would the order of two
	// presses. So a batch ends before a second event of a key it already
	// took and before any input that follows a press; the rest waits for
	// the next frame.
	Requests requests;
	std::vector<SDL_Scancode> keysTaken;
	bool pressTaken = false;
	SDL_PumpEvents();
	SDL_Event event;
	while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
		const bool isKey = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
		if (isKey && std::find(keysTaken.begin(), keysTaken.end(), event.key.keysym.scancode) != keysTaken.end())
			break;
		// After any key press, a further press or text event waits, so ImGui sees them in order
		// across frames.
		if ((event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT) && pressTaken)
			break;
		// Takes the event that was just peeked. A failure ends the batch rather than handling a
		// stale copy.
		if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
			break;
		if (isKey)
			keysTaken.push_back(event.key.keysym.scancode);
		// Every event taken goes to ImGui, including those that also set a request below.
		ImGui_ImplSDL2_ProcessEvent(&event);
		switch (event.type) {
		case SDL_QUIT: {
			// The engine gets the quit with the current mouse position. Cancel is set too, so the
			// open dialog closes.
			Common::Event quit(Common::EVENT_QUIT);
			quit.mouse = _events.getMousePos();
			_events.pushEvent(quit);
			requests.cancel = true;
			requests.quit = true;
			break;
		}
		case SDL_KEYDOWN:
			pressTaken = true;
			if (event.key.keysym.sym == SDLK_ESCAPE)
				requests.cancel = true;
			else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
				requests.confirm = true;
			else if (isConsoleKey(event.key.keysym) && !event.key.repeat)
				requests.consoleKey = true;
			break;
		case SDL_CONTROLLERBUTTONDOWN:
			if (event.cbutton.button == SDL_CONTROLLER_BUTTON_B)
				requests.cancel = true;
			break;
		default:
			break;
		}
	}
	return requests;
}

// isOpen() is checked again before confirm, because the cancel just above may have closed the
// dialog.
void ImGuiPresenter::handleKeys(GUI::Dialog &dialog, const Requests &requests) {
	if (requests.cancel && dialog.isOpen())
		dialog.cancel();
	// Return in the main menu belongs to ImGui's own navigation (the focused button).
	if (requests.confirm && dialog.isOpen() && dialog.getKind() != GUI::Dialog::kMainMenu)
		dialog.confirm();
}

// Each static_cast relies on getKind() naming the dialog's concrete class.
void ImGuiPresenter::draw(GUI::Dialog &dialog) {
	switch (dialog.getKind()) {
	case GUI::Dialog::kMessage:
		drawMessage(static_cast<GUI::MessageDialog &>(dialog));
		break;
	case GUI::Dialog::kMainMenu:
		drawMainMenu(static_cast<GUI::MainMenuDialog &>(dialog));
		break;
	case GUI::Dialog::kSaveLoad:
		drawSaveLoad(static_cast<GUI::SaveLoadChooser &>(dialog));
		break;
	case GUI::Dialog::kOptions:
		drawOptions(static_cast<GUI::ConfigDialog &>(dialog));
		break;
	}
}

void ImGuiPresenter::drawMessage(GUI::MessageDialog &dialog) {
	centreNextWindow();
	ImGui::Begin("##message", nullptr, kDialogFlags | ImGuiWindowFlags_NoTitleBar);
	// Text wraps at 30 font sizes of width, so long messages keep the dialog narrow.
	ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
	ImGui::TextUnformatted(utf8(dialog.getMessage()).c_str());
	if (!dialog.getExtraMessage().empty())
		ImGui::TextUnformatted(utf8(dialog.getExtraMessage()).c_str());
	if (!dialog.getUrl().empty())
		ImGui::TextDisabled("%s", dialog.getUrl().c_str());
	ImGui::PopTextWrapPos();
	ImGui::Separator();
	const Common::Array<Common::U32String> &buttons = dialog.getButtons();
	for (uint i = 0; i < buttons.size(); i++) {
		if (i > 0)
			ImGui::SameLine();
		// The index ID keeps buttons with equal labels apart. The first button gets default focus,
		// so keyboard or pad navigation starts there.
		ImGui::PushID((int)i);
		if (ImGui::Button(utf8(buttons[i]).c_str()))
			dialog.pressButton((int)i);
		if (i == 0)
			ImGui::SetItemDefaultFocus();
		ImGui::PopID();
	}
	ImGui::End();
}

void ImGuiPresenter::drawMainMenu(GUI::MainMenuDialog &dialog) {
	centreNextWindow();
	// Only the title is shown. The "##menu" suffix is part of the window ID, so this window does
	// not share ImGui state with another kind of dialog that has the same title.
	ImGui::Begin(utf8(dialog.getTitle()).append("##menu").c_str(), nullptr, kDialogFlags);
	const float width = ImGui::GetFontSize() * 14.0f;
	bool first = true;
	for (const GUI::MainMenuDialog::Button &button : dialog.getButtons()) {
		if (ImGui::Button(utf8(button.label).c_str(), ImVec2(width, 0)))
			dialog.press(button.command);
		if (first)
			ImGui::SetItemDefaultFocus();
		first = false;
	}
	ImGui::End();
}

// It can be called again with no texture: it then only resets the slot marker.
void ImGuiPresenter::dropThumbnail() {
	if (_state->thumbnail)
		SDL_DestroyTexture(_state->thumbnail);
	_state->thumbnail = nullptr;
	_state->thumbnailSlot = -2;
}

void ImGuiPresenter::drawSaveLoad(GUI::SaveLoadChooser &dialog) {
	const int selected = dialog.getSelected();
	// The buffer is refilled only when the selection changes, so the user's edits survive across
	// frames. snprintf cuts longer text to 255 bytes.
	if (dialog.isSaveMode() && _state->descriptionSlot != selected) {
		// A new slot shows the description the chooser proposes for it.
		snprintf(_state->description, sizeof(_state->description), "%s", dialog.getDescription().encode().c_str());
		_state->descriptionSlot = selected;
	}

	centreNextWindow();
	ImGui::Begin(utf8(dialog.getTitle()).append("##saveload").c_str(), nullptr, kDialogFlags);
	const float fontSize = ImGui::GetFontSize();
	ImGui::BeginGroup();
	if (ImGui::BeginListBox("##saves", ImVec2(fontSize * 24.0f, fontSize * 14.0f))) {
		for (const GUI::SaveLoadChooser::Entry &entry : dialog.getEntries()) {
			// The slot is right-aligned in three columns, so slot 7 gives "  7  ".
			Common::String line = Common::String::format("%3d  ", entry.slot);
			if (!entry.exists)
				line += "(empty)";
			else if (entry.damaged)
				line += "[damaged] " + entry.descriptor.getDescription().encode();
			else
				line += entry.descriptor.getDescription().encode();
			ImGui::PushID(entry.slot);
			if (ImGui::Selectable(line.c_str(), entry.slot == selected))
				dialog.select(entry.slot);
			ImGui::PopID();
		}
		ImGui::EndListBox();
	}
	ImGui::EndGroup();

	ImGui::SameLine();
	ImGui::BeginGroup();
	const GUI::SaveLoadChooser::Entry *entry = dialog.findEntry(selected);
	if (entry && entry->exists && !entry->damaged) {
		const Graphics::Surface *thumb = entry->descriptor.getThumbnail();
		// The texture is built once per selected slot. Only 2-byte surfaces are uploaded, as
		// RGB565; any other format leaves no texture, and because thumbnailSlot is still set, the
		// frames that follow do not retry.
		if (thumb && _state->thumbnailSlot != selected) {
			dropThumbnail();
			_state->thumbnailSlot = selected;
			if (thumb->format.bytesPerPixel == 2) {
				_state->thumbnail = SDL_CreateTexture(_state->renderer, SDL_PIXELFORMAT_RGB565,
				                                      SDL_TEXTUREACCESS_STATIC, thumb->w, thumb->h);
				if (_state->thumbnail)
					SDL_UpdateTexture(_state->thumbnail, nullptr, thumb->getPixels(), thumb->pitch);
				_state->thumbnailW = thumb->w;
				_state->thumbnailH = thumb->h;
			}
		}
		if (thumb && _state->thumbnail)
			ImGui::Image((ImTextureID)_state->thumbnail, ImVec2((float)_state->thumbnailW, (float)_state->thumbnailH));
		ImGui::Text("%s %s", entry->descriptor.getSaveDate().c_str(), entry->descriptor.getSaveTime().c_str());
		ImGui::Text("Play time %s", entry->descriptor.getPlayTimeText().c_str());
	} else if (entry && entry->damaged) {
		ImGui::TextUnformatted("This save is damaged.");
	}
	ImGui::EndGroup();

	if (dialog.isSaveMode()) {
		ImGui::SetNextItemWidth(fontSize * 24.0f);
		// Every edit is passed straight to the chooser.
		if (ImGui::InputText("Description", _state->description, sizeof(_state->description)))
			dialog.setDescription(Common::U32String(_state->description));
	}
	// The main button is greyed out while the chooser says the selected slot cannot be chosen.
	ImGui::BeginDisabled(!dialog.canChooseSelected());
	if (ImGui::Button(utf8(dialog.getButtonLabel()).c_str()))
		dialog.confirm();
	ImGui::EndDisabled();
	if (dialog.canDelete(selected)) {
		ImGui::SameLine();
		if (ImGui::Button("Delete")) {
			dialog.deleteSave(selected);
			// Forgetting the description slot and the thumbnail makes the next frame show the slot
			// as it is after deletion.
			_state->descriptionSlot = -2;
			dropThumbnail();
		}
	}
	ImGui::SameLine();
	if (ImGui::Button("Cancel"))
		dialog.cancel();
	ImGui::End();
}

// Recurses into containers. The widget's address is its ID, so equal labels do not clash. Disabled
// scopes nest, so children of a disabled container stay disabled.
void ImGuiPresenter::drawWidget(GUI::Widget &widget) {
	if (!widget.isVisible())
		return;
	ImGui::PushID(&widget);
	ImGui::BeginDisabled(!widget.isEnabled());
	switch (widget.getType()) {
	case GUI::Widget::kStaticText:
		ImGui::TextUnformatted(utf8(static_cast<GUI::StaticTextWidget &>(widget).getLabel()).c_str());
		break;
	case GUI::Widget::kCheckbox: {
		GUI::CheckboxWidget &box = static_cast<GUI::CheckboxWidget &>(widget);
		bool state = box.getState();
		if (ImGui::Checkbox(utf8(box.getLabel()).c_str(), &state))
			box.setState(state);
		break;
	}
	case GUI::Widget::kPopUp: {
		GUI::PopUpWidget &popUp = static_cast<GUI::PopUpWidget &>(widget);
		const int selected = popUp.getSelected();
		// A negative selection shows an empty preview.
		const std::string preview = selected >= 0 ? utf8(popUp.getEntries()[selected].label) : std::string();
		if (ImGui::BeginCombo("##popup", preview.c_str())) {
			for (int i = 0; i < popUp.numEntries(); i++) {
				ImGui::PushID(i);
				if (ImGui::Selectable(utf8(popUp.getEntries()[i].label).c_str(), i == selected))
					popUp.setSelected(i);
				ImGui::PopID();
			}
			ImGui::EndCombo();
		}
		break;
	}
	case GUI::Widget::kContainer:
		for (GUI::Widget *child : widget.getChildren())
			drawWidget(*child);
		break;
	}
	// For a container, the item tested is the last child drawn.
	if (!widget.getTooltip().empty() && ImGui::IsItemHovered())
		ImGui::SetTooltip("%s", utf8(widget.getTooltip()).c_str());
	ImGui::EndDisabled();
	ImGui::PopID();
}

// Values are copied, so slider and checkbox edits reach the dialog only through setValue().
void ImGuiPresenter::drawOptions(GUI::ConfigDialog &dialog) {
	centreNextWindow();
	ImGui::Begin(utf8(dialog.getTitle()).append("##options").c_str(), nullptr, kDialogFlags);
	for (const GUI::ConfigDialog::Setting &setting : dialog.getSettings()) {
		int value = setting.value;
		if (setting.isBool) {
			bool state = value != 0;
			if (ImGui::Checkbox(setting.label, &state))
				dialog.setValue(setting.key, state ? 1 : 0);
		} else {
			ImGui::SetNextItemWidth(ImGui::GetFontSize() * 14.0f);
			if (ImGui::SliderInt(setting.label, &value, setting.minValue, setting.maxValue))
				dialog.setValue(setting.key, value);
		}
	}
	if (GUI::OptionsContainerWidget *engineWidget = dialog.getEngineWidget()) {
		ImGui::Separator();
		// The order the engine's layout gives, then whatever it did not place.
		Common::Array<GUI::Widget *> drawn;
		// Names the layout lists but the engine widget cannot find are skipped. The drawn list
		// lets the loop below add only children the layout left out.
		for (const Common::String &name : g_gui.xmlEval()->widgetOrder(engineWidget->getDialogLayout())) {
			GUI::Widget *widget = engineWidget->findWidget(name);
			if (!widget)
				continue;
			drawWidget(*widget);
			drawn.push_back(widget);
		}
		for (GUI::Widget *child : engineWidget->getChildren())
			if (std::find(drawn.begin(), drawn.end(), child) == drawn.end())
				drawWidget(*child);
	}
	ImGui::Separator();
	if (ImGui::Button("OK"))
		dialog.confirm();
	// Default focus goes to OK, so navigation starts on it.
	ImGui::SetItemDefaultFocus();
	ImGui::SameLine();
	if (ImGui::Button("Cancel"))
		dialog.cancel();
	ImGui::End();
}
