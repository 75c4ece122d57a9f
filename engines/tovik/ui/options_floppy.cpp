// The floppy edition's options menu: five tabs (save, load, quit, controls,
// leave) over a darkened screen.

#include "ui/options.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/events.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

// The repeats add up to 106, one for each row of the floppy work image.
const PanelLine kFloppyOptionsMenuPanelLines[11] = {{1, 1}, {2, 2}, {4, 1}, {5, 9}, {6, 1}, {2, 2},
                                                    {7, 1}, {8, 85}, {9, 1}, {2, 2}, {3, 1}};

namespace {

constexpr int kWorkRows = 106;
// The work image is shown from screen row 19 and covers rows 19 to 124.
constexpr int kWorkScreenY = 19;
constexpr int kPanelX = 53;
constexpr int kPanelWidth = 214;

bool configFlag(const char *key) {
	return ConfMan.hasKey(key) && ConfMan.getBool(key);
}

class FloppyOptionsMenu {
public:
	// The panel buffer belongs to the caller and must outlive the menu.
	FloppyOptionsMenu(TovikEngine &e, const uint8 *panel, int panelSize)
	    : _e(e), _work(e._dialogueSaveLayer), _panel(panel), _panelSize(panelSize) {}

	void run();
	/** A game was loaded from the load tab. */
	bool loaded() const { return _loaded; }

private:
	void panelLine(int line, int row) {
		const int from = (line - 1) * kPanelWidth;
		// Lines outside resource 300 and rows outside the work image are skipped.
		if (row >= 0 && row < kWorkRows && from >= 0 && from + kPanelWidth <= _panelSize)
			memcpy(_work + row * kScreenWidth + kPanelX, _panel + from, kPanelWidth);
	}
	void text(int index, int x, int y, int color) {
		_e._sentenceFont->drawStringIn(_work, kWorkRows, _e._optionsMenuTexts[index].c_str(), x, y, color, -1, -1);
	}
	void drawMainPage() {
		int row = 0;
		// Rebuilds all 106 rows, which also erases any page drawn over the main view.
		for (const PanelLine &l : kFloppyOptionsMenuPanelLines)
			for (int k = 0; k < l.repeat; k++)
				panelLine(l.line, row++);
		static const int kTabX[5] = {60, 102, 148, 185, 231};
		for (int t = 0; t < 5; t++)
			text(t, kTabX[t], 3, 0xF9);
	}
	void captionBar() {
		for (int r = 3; r <= 15; r++)
			panelLine(2, r);
	}
	void present(int page);
	/**
	 * Takes the pending events until `done` is set; quit requests are handled
	 * here, each custom action goes to `action`. Events after the one that
	 * ends a page stay for the page below it.
	 */
	template<class F>
	void pollActions(const bool &done, F action) {
		int id;
		while (!done && pollMenuAction(_e, id))
			action(id);
	}
	bool running() const { return !_e._quitRequested && _e._currentPart != 255; }
	void quitPage();
	void controlPage();
	void paintControl(int item);

	TovikEngine &_e;
	uint8 *_work;
	const uint8 *_panel;
	int _panelSize;
	bool _loaded = false;
};

void FloppyOptionsMenu::present(int page) {
	// The tab frame is drawn on a copy, so _work never holds it and moving between tabs needs no
	// redraw.
	uint8 copy[kWorkRows * kScreenWidth];
	memcpy(copy, _work, sizeof(copy));
	if (page >= 1 && page <= 5) {
		// Page 1 is framed at x 55 to 96 and page 5 at x 223 to 264. Page 0, used while the quit
		// and control pages run, gets no frame.
		const int x0 = 55 + 42 * (page - 1);
		memset(copy + 2 * kScreenWidth + x0, 0xFE, 42);
		for (int r = 3; r <= 13; r++) {
			copy[r * kScreenWidth + x0] = 0xFE;
			copy[r * kScreenWidth + x0 + 41] = 0xFD;
		}
		memset(copy + 14 * kScreenWidth + x0, 0xFD, 42);
	}
	g_system->copyRectToScreen(copy, kScreenWidth, 0, kWorkScreenY, kScreenWidth, kWorkRows);
	g_system->updateScreen();
}

void FloppyOptionsMenu::quitPage() {
	captionBar();
	text(20, 132, 3, 0xF9);
	text(21, 90, 51, 0xF9);
	bool done = false;
	while (running() && !done) {
		pollActions(done, [&](int id) {
			if (id == kOptionsYes) {
				_e._currentPart = 255;
				done = true;
			} else if (id == kOptionsNo || id == kOptionsEscape) {
				done = true;
			}
		});
		present(0);
		g_system->delayMillis(10);
	}
	// After Yes the main view is not redrawn, because the menu is ending.
	if (_e._currentPart != 255)
		drawMainPage();
}

void FloppyOptionsMenu::paintControl(int item) {
	for (int r = 17; r <= 101; r++)
		panelLine(8, r);
	// Speed 0 is shown as 1 and values above 5 as 5, so text 5 + speed falls in 6 to 10.
	const int speed = CLIP<int>(_e._gameState.talkSpeed == 0 ? 1 : _e._gameState.talkSpeed, 1, 5);
	// The global mute key counts as off for both music and sound effects.
	const bool musicOn = !configFlag("mute") && !configFlag("music_mute");
	const bool sfxOn = !configFlag("mute") && !configFlag("sfx_mute");
	static const int kSpeedX[5] = {137, 148, 145, 146, 135};
	auto color = [&](int forItem) { return forItem == item ? 0xF9 : 0xFF; };
	text(5, 120, 21, color(1));
	text(5 + speed, kSpeedX[speed - 1], 32, color(1));
	text(11, 147, 49, color(2));
	text(musicOn ? 13 : 12, musicOn ? 141 : 133, 60, color(2));
	text(15, 122, 77, color(3));
	text(sfxOn ? 17 : 16, sfxOn ? 138 : 131, 88, color(3));
	// Item 1 frames rows 19 to 43, item 2 rows 47 to 71 and item 3 rows 75 to 99, over columns 59
	// to 260.
	const int y0 = 19 + 28 * (item - 1);
	memset(_work + y0 * kScreenWidth + 59, 0xFA, 202);
	for (int r = y0 + 1; r <= y0 + 23; r++) {
		_work[r * kScreenWidth + 59] = 0xFA;
		_work[r * kScreenWidth + 260] = 0xFC;
	}
	memset(_work + (y0 + 24) * kScreenWidth + 59, 0xFC, 202);
}

void FloppyOptionsMenu::controlPage() {
	captionBar();
	text(19, 121, 3, 0xF9);
	int item = 1;
	paintControl(item);
	bool done = false;
	while (running() && !done) {
		pollActions(done, [&](int id) {
			switch (id) {
			case kOptionsEscape:
				done = true;
				break;
			case kOptionsUp:
				item = MAX(1, item - 1);
				break;
			case kOptionsDown:
				item = MIN(3, item + 1);
				break;
			case kOptionsConfirm:
				if (item == 1)
					_e._gameState.talkSpeed = (uint8)(_e._gameState.talkSpeed < 5 ? _e._gameState.talkSpeed + 1 : 1);
				else if (item == 2)
					ConfMan.setBool("music_mute", !configFlag("music_mute"));
				else
					ConfMan.setBool("sfx_mute", !configFlag("sfx_mute"));
				// The change is applied to the running sound and saved to disk at once.
				_e.syncSoundSettings();
				ConfMan.flushToDisk();
				break;
			default:
				break;
			}
			// The page is repainted after every action, unknown ones included.
			paintControl(item);
		});
		present(0);
		g_system->delayMillis(10);
	}
	drawMainPage();
}

void FloppyOptionsMenu::run() {
	drawMainPage();
	int page = 1;
	bool leave = false;
	while (running() && !leave) {
		pollActions(leave, [&](int id) {
			switch (id) {
			case kOptionsEscape:
				leave = true;
				break;
			case kOptionsLeft:
				page = MAX(1, page - 1);
				break;
			case kOptionsRight:
				page = MIN(5, page + 1);
				break;
			case kOptionsConfirm:
				if (page == 1 || page == 2) {
					const bool save = page == 1;
					// A true result from either screen ends the menu; after a load, run() returns
					// before presenting again.
					const bool done = configFlag("original_menus") ? _e.originalSaveLoadPage(save)
					                                                : (save ? _e.saveGameDialog() : _e.loadGameDialog());
					if (done) {
						leave = true;
						_loaded = !save;
					}
				} else if (page == 3) {
					// quitPage and controlPage run their own loops on the same event queue and
					// then hand control back to this one.
					quitPage();
				} else if (page == 4) {
					controlPage();
				} else {
					leave = true;
				}
				break;
			default:
				break;
			}
		});
		if (_loaded)
			return;
		present(page);
		g_system->delayMillis(10);
	}
}

} // namespace

void TovikEngine::handleFloppyOptionsMenu() {
	// Starts from the target palette, so the fade darkens from the full game colours.
	memcpy(_currentPalette, _targetPalette, sizeof(_currentPalette));
	// Ten steps darken entries 1 to 248 by up to 30 (a target of 40 ends at 10). A channel is
	// lowered only while its target is at least the step.
	for (int step = 3; step <= 30; step += 3) {
		for (int i = 3; i < 249 * 3; i++)
			if (_targetPalette[i] >= step)
				_currentPalette[i] = (uint8)MAX(_targetPalette[i] - step, _currentPalette[i] - 3);
		setPaletteRange(1, 248);
		g_system->updateScreen();
		g_system->delayMillis(16);
	}
	setPaletteColor(255, 35, 35, 23);
	memcpy(_dialogueSaveLayer, _screenLayer + kWorkScreenY * kScreenWidth, kWorkRows * kScreenWidth);
	int size = 0;
	uint8 *panel = loadData(300, nullptr, &size);
	FloppyOptionsMenu menu(*this, panel, size);
	menu.run();
	free(panel);
	_thumbnail.free();
	// After a load, input, palette and cursor are left as they are.
	if (menu.loaded())
		return;
	_input.leftClick = _input.rightClick = _input.skipLine = _input.options = _input.pause = 0;
	setPaletteColor(255, 63, 63, 63);
	// There is no fade-in when the player chose to quit.
	if (_currentPart != 255)
		fadeIn(747);
	showCursor();
}

} // namespace Tovik
