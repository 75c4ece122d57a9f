#ifndef BACKEND_SDL2_IMGUI_CONSOLE_H
#define BACKEND_SDL2_IMGUI_CONSOLE_H

#include "backend/sdl2/imgui_presenter.h"

#include <string>
#include <vector>

/** What the window's debugger console keeps between frames and between openings. */
struct ImGuiPresenter::ConsoleState {
	/** Longest line the input takes, in bytes of UTF-8 (commands are short words and numbers). */
	static const size_t kInputBytes = 512;

	/** The debugger the text and the history belong to; another one starts both afresh. */
	const GUI::Debugger *owner = nullptr;
	std::string text;
	std::vector<std::string> history;
	/** The history entry Up/Down last put in the input line; -1 = the line being typed. */
	int historyPos = -1;
	char input[kInputBytes] = {};
	/** A line Return took in this frame, run once the frame is shown. */
	std::string typedLine;
	bool lineTyped = false;
	bool scrollToBottom = false;
	bool focusInput = false;
	/** Frames in a row the input line has not had the keyboard. */
	int framesWithoutFocus = 0;
	bool open = false;
};

#endif
