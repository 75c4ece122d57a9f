/*
 * The SDL2 system runs with the dummy video and audio drivers. SetUp draws a known 64x48 frame,
 * palette and cursor. Each test queues keyboard, text or quit events in SDL's queue before a modal
 * dialog or the debugger console runs, so those events answer it; screenshots and the palette
 * taken afterwards are compared with those taken before. In the console tests, a SayConsole is
 * attached to a minimal engine, and its preEnter hook queues the typing only once the console
 * opens. Parameterized cases check that Escape, Ctrl+Alt+D and closing the window each end the
 * console, and that only the window close reaches the game as a quit.
 */
#include "backend/sdl2/imgui_presenter.h"
#include "backend/sdl2/sdl_system.h"
#include "common/events.h"
#include "engine/engine.h"
#include "gui/console_runner.h"
#include "gui/debugger.h"
#include "gui/message.h"
#include "gui/presenter.h"
#include "support/tempdir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The dialog layer in a real (dummy-driver) window: a message box and the
// debugger console answered through SDL's event queue, and the game's
// picture, palette and cursor as they were once they close.

namespace {

// Queues a press and then a release of one key, from a zeroed event so that every field not set
// here is zero. A failed push ends only this helper, not the calling test.
void pushKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
	for (Uint32 type : {(Uint32)SDL_KEYDOWN, (Uint32)SDL_KEYUP}) {
		SDL_Event event;
		memset(&event, 0, sizeof(event));
		event.type = type;
		event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		event.key.keysym.sym = sym;
		event.key.keysym.scancode = scancode;
		event.key.keysym.mod = mod;
		ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
	}
}

// For events that carry no data, such as SDL_QUIT.
void pushEventType(Uint32 type) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = type;
	ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

/** Text as typing sends it, then Return. */
void typeLine(const char *text) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_TEXTINPUT;
	// event.text.text is a fixed char array, so the text plus its terminator must fit before
	// strcpy.
	ASSERT_LT(strlen(text), sizeof(event.text.text));
	strcpy(event.text.text, text);
	ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
	pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
}

/** Whether a window-close event is still waiting; the queue is emptied either way. */
bool quitStillQueued() {
	// Pumping first moves pending window-system events into the queue. A null buffer with a count
	// of 0 in peek mode counts the matching events without removing them, and the flush then
	// clears everything.
	SDL_PumpEvents();
	const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
	SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	return queued;
}

class ImGuiDialogTest : public testing::Test {
protected:
	void SetUp() override {
		// Set before the system opens, so SDL picks drivers that need no display or sound device.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		system = new SdlSystem(saves.str());
		// Set before open and cleared in TearDown before the delete, so the global never points at
		// a freed system.
		g_system = system;
		Common::String problem;
		ASSERT_TRUE(system->open(problem)) << problem.c_str();
		system->initSize(64, 48);
		// Sets four colors starting at index 0, which are the only indices the pixels below use.
		byte palette[3 * 4] = {0, 0, 0, 200, 10, 10, 10, 200, 10, 10, 10, 200};
		system->getPaletteManager()->setPalette(palette, 0, 4);
		std::vector<byte> pixels(64 * 48);
		// Vertical stripes five pixels wide cycle through palette indices 0-3; pixels 0-4 get
		// index 0, 5-9 get 1, and 20-24 get 0 again.
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)((i / 5) % 4);
		system->copyRectToScreen(pixels.data(), 64, 0, 0, 64, 48);
		const byte cursor[4] = {1, 2, 3, 1};
		system->setMouseCursor(cursor, 2, 2, 0, 0, 0);
		system->showMouse(true);
		system->updateScreen();
	}
	void TearDown() override {
		g_system = nullptr;
		delete system;
	}

	// Saves a window screenshot in the temporary directory and returns its bytes, so before and
	// after can be compared exactly.
	std::string shot(const char *name) {
		const std::string path = (saves.path() / name).string();
		EXPECT_TRUE(system->windowScreenshot(path.c_str()));
		return TestSupport::readFile(path);
	}

	TestSupport::TempDir saves;
	SdlSystem *system = nullptr;
};

TEST_F(ImGuiDialogTest, KeysAnswerAMessageAndTheGameFrameComesBack) {
	ASSERT_NE(system->getDialogPresenter(), nullptr);
	const std::string before = shot("before.png");
	byte paletteBefore[256 * 3];
	system->getPaletteManager()->grabPalette(paletteBefore, 0, 256);

	struct Case {
		SDL_Keycode sym;
		SDL_Scancode scancode;
		int expected;
	};
	// The keys are queued before the dialog exists, and runModal reads them: Escape picks the
	// second button (1) and Return picks the first (0).
	for (const Case &c : {Case{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1}, Case{SDLK_RETURN, SDL_SCANCODE_RETURN, 0}}) {
		pushKey(c.sym, c.scancode);
		GUI::MessageDialog dialog("Quit the game?", "Quit", "Cancel");
		EXPECT_EQ(dialog.runModal(), c.expected);
	}

	// The dialog must leave no trace in the window once it closes.
	EXPECT_EQ(shot("after.png"), before);
	byte paletteAfter[256 * 3];
	system->getPaletteManager()->grabPalette(paletteAfter, 0, 256);
	EXPECT_EQ(memcmp(paletteBefore, paletteAfter, sizeof(paletteBefore)), 0);
	// The game's cursor is shown again.
	EXPECT_TRUE(system->showMouse(true));
}

TEST_F(ImGuiDialogTest, ClosingTheWindowCancelsAndQuits) {
	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	ASSERT_EQ(SDL_PushEvent(&quit), 1);
	GUI::MessageDialog dialog("Save first?", "Yes", "No");
	// Closing the window answers like the second button.
	EXPECT_EQ(dialog.runModal(), 1);
	Common::Event event;
	bool quitDelivered = false;
	// Drains the event manager to find the quit that the dialog passed on instead of consuming it.
	while (system->getEventManager()->pollEvent(event))
		quitDelivered |= event.type == Common::EVENT_QUIT;
	EXPECT_TRUE(quitDelivered);
}

// --- The debugger console in the window -------------------------------------------

/** Prints what it was told to say and keeps it; `typing` arrives once the console opens. */
class SayConsole : public GUI::Debugger {
public:
	SayConsole() {
		// Stores argv[1], or an empty string when no argument is given, and echoes it through
		// debugPrintf so it shows up in the console text.
		registerCmd("say", [this](int argc, const char **argv) {
			said.push_back(argc > 1 ? argv[1] : "");
			debugPrintf("said %s\n", said.back().c_str());
			return true;
		});
	}
	// Queues the scripted events only when the console is about to read them, so nothing that runs
	// earlier can consume them.
	void preEnter() override {
		if (typing)
			typing();
	}
	std::function<void()> typing;
	std::vector<std::string> said;
};

class WindowEngine : public Engine {
public:
	// run() does nothing, because the engine is only needed as the owner of the debugger and for
	// its pause state.
	explicit WindowEngine(OSystem *syst) : Engine(syst) {}
	Common::Error run() override { return Common::kNoError; }
};

TEST_F(ImGuiDialogTest, TheWindowHostsTheConsoleWhileItIsOpen) {
	ImGuiPresenter *presenter = static_cast<ImGuiPresenter *>(system->getDialogPresenter());
	EXPECT_EQ(GUI::installedConsoleHost(), presenter);
	EXPECT_EQ(&GUI::activeConsoleHost(), presenter);
	// The launcher's --debugger request keeps the terminal.
	{
		GUI::ConsoleStartHook launcherRequest;
		EXPECT_EQ(&GUI::activeConsoleHost(), &GUI::TerminalConsole::instance());
	}
	// Deleting the system removes the presenter as the installed host; setting the pointers to
	// null keeps TearDown's delete harmless.
	delete system;
	system = nullptr;
	g_system = nullptr;
	EXPECT_EQ(GUI::installedConsoleHost(), nullptr);
}

TEST_F(ImGuiDialogTest, CtrlAltDOpensTheConsoleWhereTypedLinesRunWithHistory) {
	WindowEngine engine(system);
	SayConsole *console = new SayConsole();
	engine.setDebugger(console);
	std::string outside;
	// Output that goes through this sink while the console is closed lands in `outside`.
	console->setOutput([&outside](const char *text) { outside += text; });
	const std::string before = shot("before.png");
	byte paletteBefore[256 * 3];
	system->getPaletteManager()->grabPalette(paletteBefore, 0, 256);

	console->typing = []() {
		typeLine("say one");
		typeLine("say two");
		// Up twice brings back the first line.
		pushKey(SDLK_UP, SDL_SCANCODE_UP);
		pushKey(SDLK_UP, SDL_SCANCODE_UP);
		pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
		typeLine("exit");
		// Never runs; the window closing ends the console should "exit" not have.
		typeLine("say late");
		pushEventType(SDL_QUIT);
	};
	// Polling the event manager reaches the Ctrl+Alt+D, which opens the console; the console runs
	// and closes inside the polling loop below.
	pushKey(SDLK_d, SDL_SCANCODE_D, KMOD_LCTRL | KMOD_LALT);
	Common::Event event;
	while (system->getEventManager()->pollEvent(event)) {
	}

	EXPECT_EQ(console->said, (std::vector<std::string>{"one", "two", "one"}));
	const std::string &text = static_cast<ImGuiPresenter *>(system->getDialogPresenter())->consoleText();
	EXPECT_NE(text.find(GUI::kConsoleGreeting), std::string::npos) << text;
	// The console text ends with the echoed prompts and replies up to "exit", which shows that
	// "say late" never ran.
	const std::string typed = "debug> say one\nsaid one\ndebug> say two\nsaid two\ndebug> say one\nsaid one\n"
	                          "debug> exit\n";
	ASSERT_GE(text.size(), typed.size());
	EXPECT_EQ(text.substr(text.size() - typed.size()), typed) << text;
	EXPECT_FALSE(console->isActive());
	// Closing the console leaves it inactive and resumes the engine it paused.
	EXPECT_FALSE(engine.isPaused());
	// The engine's own output sink is back, and got nothing meanwhile.
	EXPECT_EQ(outside, "");
	console->debugPrintf("after");
	EXPECT_EQ(outside, "after");
	// The game's picture, palette and cursor are restored after the console, just as after a
	// message box.
	EXPECT_EQ(shot("after.png"), before);
	byte paletteAfter[256 * 3];
	system->getPaletteManager()->grabPalette(paletteAfter, 0, 256);
	EXPECT_EQ(memcmp(paletteBefore, paletteAfter, sizeof(paletteBefore)), 0);
	EXPECT_TRUE(system->showMouse(true));
}

struct CloseCase {
	// `push` queues the event that should close the console; `quits` says whether that event is a
	// window close that must reach the game.
	const char *name;
	void (*push)();
	bool quits;
};

class ConsoleCloseTest : public ImGuiDialogTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ConsoleCloseTest, ClosesWithoutRunningWhatFollows) {
	WindowEngine engine(system);
	SayConsole *console = new SayConsole();
	engine.setDebugger(console);
	const CloseCase c = GetParam();
	// The case is captured by value because the lambda runs later, from preEnter.
	console->typing = [c]() {
		c.push();
		typeLine("say never");
		// For the other ways of closing, a quit queued after the unused line must still be waiting
		// afterwards, which shows the console stopped reading when it closed.
		if (!c.quits)
			pushEventType(SDL_QUIT);
	};
	// Attached by the game: it opens at the next frame.
	console->attach();
	system->updateScreen();

	EXPECT_EQ(console->said, std::vector<std::string>());
	EXPECT_FALSE(console->isActive());
	EXPECT_FALSE(engine.isPaused());
	// quitStillQueued also flushes SDL's queue, so the polling below sees only what the event
	// manager already holds.
	EXPECT_EQ(quitStillQueued(), !c.quits);
	bool quitDelivered = false;
	Common::Event event;
	while (system->getEventManager()->pollEvent(event))
		quitDelivered |= event.type == Common::EVENT_QUIT;
	EXPECT_EQ(quitDelivered, c.quits);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConsoleCloseTest,
    testing::Values(CloseCase{"Escape", []() { pushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0); }, false},
                    CloseCase{"CtrlAltD", []() { pushKey(SDLK_d, SDL_SCANCODE_D, KMOD_RCTRL | KMOD_LALT); }, false},
                    CloseCase{"WindowClosed", []() { pushEventType(SDL_QUIT); }, true}),
    [](const testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

} // namespace
