#include "backend/sdl2/imgui_console.h"

#include "gui/debugger.h"

#include <imgui.h>

#include <algorithm>

namespace {

/** The output pane keeps about this much text; older lines are dropped. */
const size_t kMaxConsoleTextBytes = 256 * 1024;
/** Typed lines Up can bring back. */
const size_t kMaxHistoryLines = 100;
/** The console covers the top of the window; the paused game stays in sight below. */
const float kConsoleHeightShare = 0.6f;
/**
 * The input line takes the keyboard a frame or two after asking (at opening,
 * after Return); typing waits for it, but no longer than this, so that a
 * click elsewhere is never stuck.
 */
const int kFocusFrames = 3;

const ImGuiWindowFlags kConsoleFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize;

/** Sends the debugger's output to the pane while the console is open, whatever way it closes. */
class OutputCapture {
public:
	OutputCapture(GUI::Debugger &debugger, GUI::Debugger::OutputSink sink)
	    : _debugger(debugger), _previous(debugger.getOutput()) {
		_debugger.setOutput(std::move(sink));
	}
	~OutputCapture() { _debugger.setOutput(_previous); }
	OutputCapture(const OutputCapture &) = delete;
	OutputCapture &operator=(const OutputCapture &) = delete;

private:
	GUI::Debugger &_debugger;
	GUI::Debugger::OutputSink _previous;
};

} // namespace

void ImGuiPresenter::runConsole(GUI::Debugger &debugger) {
	if (!ensureContext()) {
		GUI::TerminalConsole::instance().runConsole(debugger);
		return;
	}
	if (_console->owner != &debugger) {
		_console.reset(new ConsoleState());
		_console->owner = &debugger;
	}
	ConsoleState &console = *_console;
	OutputCapture capture(debugger, [this](const char *text) { appendConsoleText(text); });
	if (console.text.empty())
		debugger.debugPrintf("%s", GUI::kConsoleGreeting);
	console.input[0] = '\0';
	console.historyPos = -1;
	console.lineTyped = false;
	console.focusInput = true;
	// Typing waits until the line has the keyboard.
	console.framesWithoutFocus = 1;
	console.scrollToBottom = true;
	console.open = true;

	runModal([&console]() { return console.open; }, [this]() { drawConsole(); },
	         [this, &debugger, &console](const Requests &requests) {
		         if (requests.cancel || requests.consoleKey || !runTypedLine(debugger))
			         console.open = false;
	         },
	         [&console]() { return console.framesWithoutFocus == 0 || console.framesWithoutFocus >= kFocusFrames; });
}

const std::string &ImGuiPresenter::consoleText() const {
	return _console->text;
}

void ImGuiPresenter::appendConsoleText(const char *text) {
	std::string &pane = _console->text;
	pane += text;
	if (pane.size() > kMaxConsoleTextBytes) {
		// Whole lines go, so the pane never starts in the middle of one.
		size_t cut = pane.find('\n', pane.size() - kMaxConsoleTextBytes);
		pane.erase(0, cut == std::string::npos ? pane.size() - kMaxConsoleTextBytes : cut + 1);
	}
	_console->scrollToBottom = true;
}

bool ImGuiPresenter::runTypedLine(GUI::Debugger &debugger) {
	ConsoleState &console = *_console;
	if (!console.lineTyped)
		return true;
	console.lineTyped = false;
	const std::string line = std::move(console.typedLine);
	console.typedLine.clear();
	appendConsoleText(("debug> " + line + "\n").c_str());
	if (line.find_first_not_of(" \t") != std::string::npos &&
	    (console.history.empty() || console.history.back() != line)) {
		console.history.push_back(line);
		if (console.history.size() > kMaxHistoryLines)
			console.history.erase(console.history.begin());
	}
	return GUI::runConsoleLine(debugger, line.c_str());
}

void ImGuiPresenter::drawConsole() {
	ConsoleState &console = *_console;
	const ImGuiIO &io = ImGui::GetIO();
	ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
	ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * kConsoleHeightShare), ImGuiCond_Always);
	ImGui::Begin("Debugger console##console", nullptr, kConsoleFlags);

	const float inputHeight = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
	ImGui::BeginChild("##output", ImVec2(0, -inputHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
	ImGui::TextUnformatted(console.text.data(), console.text.data() + console.text.size());
	if (console.scrollToBottom)
		ImGui::SetScrollHereY(1.0f);
	console.scrollToBottom = false;
	ImGui::EndChild();

	ImGui::Separator();
	ImGui::AlignTextToFramePadding();
	ImGui::TextUnformatted("debug>");
	ImGui::SameLine();
	ImGui::SetNextItemWidth(-1.0f);
	// Typing always goes to the input line: focus comes back after a click
	// elsewhere once the button is up.
	if (console.focusInput || (!ImGui::IsAnyItemActive() && !ImGui::IsMouseDown(ImGuiMouseButton_Left)))
		ImGui::SetKeyboardFocusHere();
	console.focusInput = false;

	auto browseHistory = [](ImGuiInputTextCallbackData *data) -> int {
		ConsoleState &state = *static_cast<ConsoleState *>(data->UserData);
		if (state.history.empty())
			return 0;
		const int last = (int)state.history.size() - 1;
		const int previous = state.historyPos;
		if (data->EventKey == ImGuiKey_UpArrow)
			state.historyPos = state.historyPos < 0 ? last : std::max(0, state.historyPos - 1);
		else if (data->EventKey == ImGuiKey_DownArrow && state.historyPos >= 0)
			state.historyPos = state.historyPos < last ? state.historyPos + 1 : -1;
		if (state.historyPos != previous) {
			data->DeleteChars(0, data->BufTextLen);
			data->InsertChars(0, state.historyPos >= 0 ? state.history[state.historyPos].c_str() : "");
		}
		return 0;
	};
	if (ImGui::InputText("##input", console.input, sizeof(console.input),
	                     ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory, browseHistory,
	                     &console)) {
		console.typedLine = console.input;
		console.lineTyped = true;
		console.input[0] = '\0';
		console.historyPos = -1;
		// Return let go of the line; it takes the keyboard back at the next frame.
		ImGui::SetKeyboardFocusHere(-1);
	}
	console.framesWithoutFocus = ImGui::IsItemActive() ? 0 : console.framesWithoutFocus + 1;
	ImGui::End();
}
