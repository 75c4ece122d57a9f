/*
 * Draws the launcher window with ImGui. showLauncherWindow opens an SDL window, makes it the
 * global system while it runs, and hands LauncherScreen::draw to the window's frame loop.
 * LauncherScreen lists the configured games, starts or removes the selected one, and edits host
 * options straight in ConfMan's application domain. AddGameDialog browses folders, runs detection
 * and adds the chosen variant, after which the screen reloads its list. The loop ends when the
 * window closes or a start target is set, and that target is handed back to the caller.
 */
#include "launcher_window.h"

#include "backend/sdl2/sdl_system.h"
#include "common/config-manager.h"
#include "detector.h"
#include "game_list.h"
#include "game_session.h"
#include "launcher.h"
#include "options.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace Launcher {

namespace {

namespace fs = std::filesystem;
using Common::String;

// Options edited here are stored in the application domain, not in a game's domain.
const char *const kApp = Common::ConfigManager::kApplicationDomain;
const char *const kStretchModes[] = {"fit", "center", "pixel-perfect", "even-pixels"};

/** Copies `text` into a fixed buffer for an ImGui text field. */
template<size_t N>
void fill(char (&buffer)[N], const std::string &text) {
	// Truncates to N-1 characters and always null-terminates.
	snprintf(buffer, N, "%s", text.c_str());
}

/** The folder chooser and what detection found in the chosen folder. */
class AddGameDialog {
public:
	// Each opening starts over in the current working folder, with no results and no message.
	void open() {
		std::error_code ec;
		enter(fs::current_path(ec).string());
		_variants.clear();
		_message.clear();
		ImGui::OpenPopup("Add game");
	}

	/** Draws the dialog while it is open; true when a game was added. */
	bool draw() {
		bool added = false;
		const ImGuiIO &io = ImGui::GetIO();
		ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.9f, io.DisplaySize.y * 0.85f), ImGuiCond_Always);
		if (!ImGui::BeginPopupModal("Add game", nullptr, ImGuiWindowFlags_NoResize))
			return false;
		if (ImGui::InputText("Folder", _typed, sizeof(_typed), ImGuiInputTextFlags_EnterReturnsTrue))
			enter(_typed);
		if (ImGui::Button("Up"))
			enter(fs::path(_folder).parent_path().string());
		ImGui::SameLine();
		if (ImGui::Button("Look for games here"))
			detect();
		ImGui::SameLine();
		if (ImGui::Button("Cancel"))
			ImGui::CloseCurrentPopup();

		// Once detection finds variants, they replace the folder list until another folder is
		// entered, which clears them.
		if (_variants.empty()) {
			if (ImGui::BeginListBox("##folders", ImVec2(-1, -ImGui::GetFrameHeightWithSpacing() * 2))) {
				// The click is only recorded here and acted on after EndListBox, because enter
				// rebuilds _subfolders while this loop walks it.
				std::string next;
				for (const std::string &name : _subfolders)
					if (ImGui::Selectable((name + "/").c_str()))
						next = name;
				ImGui::EndListBox();
				if (!next.empty())
					enter((fs::path(_folder) / next).string());
			}
		} else {
			ImGui::TextUnformatted("Games found in this folder:");
			for (size_t i = 0; i < _variants.size(); ++i)
				if (ImGui::RadioButton(GameList::describe(*_variants[i]).c_str(), _variant == (int)i))
					_variant = (int)i;
			if (ImGui::Button("Add")) {
				// _variant indexes _variants and is reset to 0 on each detection, so it is in
				// range whenever Add is shown.
				GameList::add(*_variants[_variant], _folder.c_str());
				added = true;
				ImGui::CloseCurrentPopup();
			}
		}
		if (!_message.empty())
			ImGui::TextUnformatted(_message.c_str());
		ImGui::EndPopup();
		return added;
	}

private:
	void enter(const std::string &folder) {
		std::error_code ec;
		// A bad folder leaves _folder and its listing as they were, and puts the text field back
		// to the current folder.
		if (!fs::is_directory(folder, ec)) {
			_message = "Folder not found: " + folder;
			fill(_typed, _folder);
			return;
		}
		// Absolute and normalised, with no trailing slash except for the root: "/games/x/" gives
		// "/games/x", while "/" stays "/".
		_folder = fs::absolute(folder, ec).lexically_normal().string();
		if (_folder.size() > 1 && _folder.back() == '/')
			_folder.pop_back();
		fill(_typed, _folder);
		_message.clear();
		_variants.clear();
		_subfolders.clear();
		// An error ends the listing quietly. Names starting with a dot and entries whose type
		// can't be read are left out, and the rest are sorted by name.
		for (fs::directory_iterator it(_folder, fs::directory_options::skip_permission_denied, ec), end;
		     !ec && it != end; it.increment(ec)) {
			std::error_code typeError;
			const std::string name = it->path().filename().string();
			if (!name.empty() && name[0] != '.' && it->is_directory(typeError))
				_subfolders.push_back(name);
		}
		std::sort(_subfolders.begin(), _subfolders.end());
	}

	void detect() {
		_variants = Detector().detectAll(_folder);
		_variant = 0;
		_message = _variants.empty() ? "No known game in " + _folder : std::string();
	}

	std::string _folder;
	char _typed[1024] = {};
	std::vector<std::string> _subfolders;
	std::vector<const GameDetectionEntry *> _variants;
	int _variant = 0;
	std::string _message;
};

/** The main screen: the game list, its buttons and the host options. */
class LauncherScreen {
public:
	// The save folder field is filled once here; after that, edits flow from the field into the
	// configuration.
	LauncherScreen() {
		reload();
		fill(_savePath, ConfMan.get("savepath").c_str());
	}

	/** One frame; false once a game was started. */
	bool draw() {
		const ImGuiIO &io = ImGui::GetIO();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(io.DisplaySize);
		ImGui::Begin("Quarnel", nullptr,
		             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
		ImGui::TextUnformatted("Quarnel");
		ImGui::Separator();
		drawGames();
		drawButtons();
		if (_addGame.draw())
			reload();
		drawOptions();
		ImGui::End();
		return _startTarget.empty();
	}

	const String &startTarget() const { return _startTarget; }

private:
	void reload() {
		_games = GameList::configured();
		// Keeps the selection in range after a list change. With 3 games and the third selected,
		// removing one moves the selection to the second; an empty list gives -1; the first load
		// with games picks 0.
		_selected = _games.empty() ? -1 : std::min(std::max(_selected, 0), (int)_games.size() - 1);
	}

	void drawGames() {
		const float listHeight = ImGui::GetContentRegionAvail().y * 0.5f;
		if (!ImGui::BeginListBox("##games", ImVec2(-1, listHeight)))
			return;
		if (_games.empty())
			ImGui::TextDisabled("No games yet: \"Add game...\" finds one in a folder.");
		for (size_t i = 0; i < _games.size(); ++i) {
			// ImGui hides the text after "##" and uses it for the item id, which keeps ids unique
			// per target even when two games share a description.
			const std::string label = std::string(_games[i].description.c_str()) + "##" + _games[i].target.c_str();
			if (ImGui::Selectable(label.c_str(), _selected == (int)i, ImGuiSelectableFlags_AllowDoubleClick)) {
				_selected = (int)i;
				if (ImGui::IsMouseDoubleClicked(0))
					_startTarget = _games[i].target;
			}
			if (ImGui::IsItemHovered())
				ImGui::SetTooltip("%s", _games[i].path.c_str());
		}
		ImGui::EndListBox();
	}

	void drawButtons() {
		const bool chosen = _selected >= 0;
		if (ImGui::Button("Add game..."))
			_addGame.open();
		ImGui::SameLine();
		// Disabled buttons don't report clicks, so Start and Remove only index _games when a game
		// is selected.
		ImGui::BeginDisabled(!chosen);
		if (ImGui::Button("Start"))
			_startTarget = _games[_selected].target;
		ImGui::SameLine();
		if (ImGui::Button("Remove")) {
			GameList::remove(_games[_selected].target);
			// Reloaded right away, because _games still holds the removed entry.
			reload();
		}
		ImGui::EndDisabled();
	}

	void drawOptions() {
		ImGui::Separator();
		ImGui::TextUnformatted("Options");
		bool changed = false;
		// Values are read from ConfMan every frame, so the widgets show the current configuration.
		bool fullscreen = ConfMan.getBool("fullscreen");
		if (ImGui::Checkbox("Full screen", &fullscreen)) {
			ConfMan.setBool("fullscreen", fullscreen, kApp);
			changed = true;
		}
		const String &mode = ConfMan.get("stretch_mode");
		int modeIndex = 0;
		// A missing or unknown stored mode leaves index 0, which is "fit".
		for (int i = 0; i < IM_ARRAYSIZE(kStretchModes); ++i)
			if (mode == kStretchModes[i])
				modeIndex = i;
		if (ImGui::Combo("Picture", &modeIndex, kStretchModes, IM_ARRAYSIZE(kStretchModes))) {
			ConfMan.set("stretch_mode", kStretchModes[modeIndex], kApp);
			changed = true;
		}
		const char *const volumes[][2] = {
		    {"music_volume", "Music volume"}, {"sfx_volume", "Effects volume"}, {"speech_volume", "Speech volume"}};
		for (const auto &[key, label] : volumes) {
			int volume = ConfMan.getInt(key);
			if (ImGui::SliderInt(label, &volume, 0, 255)) {
				ConfMan.setInt(key, volume, kApp);
				changed = true;
			}
		}
		if (ImGui::InputText("Save folder", _savePath, sizeof(_savePath))) {
			ConfMan.set("savepath", _savePath, kApp);
			changed = true;
		}
		// At most one flush per frame, and only after a change.
		if (changed)
			ConfMan.flushToDisk();
	}

	std::vector<ConfiguredGame> _games;
	int _selected = -1;
	AddGameDialog _addGame;
	char _savePath[1024] = {};
	String _startTarget;
};

} // namespace

int showLauncherWindow(const Options &options, String &startTarget) {
	// Cleared first so the failure path returns an empty target.
	startTarget.clear();
	SdlSystem window(options.savePath);
	OSystem *previous = g_system;
	// The window is the global system while the screen runs; previous is put back on both the
	// failure path and the normal path.
	g_system = &window;
	window.setWindowTitle("Quarnel");
	String problem;
	if (!window.open(problem)) {
		g_system = previous;
		report("%s (give a game folder and --headless to run without a window)", problem.c_str());
		return kExitFailure;
	}
	window.initBackend();
	window.setFrameLimit(options.frames);
	LauncherScreen screen;
	// Starts true, so the result is kExitOk unless runScreen sets it to false.
	bool screenshotWritten = true;
	window.runScreen([&screen]() { return screen.draw(); }, options.windowScreenshot, screenshotWritten);
	startTarget = screen.startTarget();
	g_system = previous;
	return screenshotWritten ? kExitOk : kExitFailure;
}

} // namespace Launcher
