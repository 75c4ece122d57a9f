// The game's own options menu: the common start for both editions and the
// CD edition's menu of five tabs (save, load, quit, controls, leave), driven
// by the keymap's custom actions.

#include "ui/options.h"

#include "audio/pcspk.h"
#include "backend/system.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "graphics/thumbnail.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Tovik {

// Each pair names a 1-based line of resource 300 and how many work rows repeat it. The repeats add
// up to 115 (1+2+1+10+1+2+1+93+1+2+1), one for each row of the CD work image.
const PanelLine kOptionsMenuPanelLines[11] = {{1, 1}, {2, 2}, {4, 1}, {5, 10}, {6, 1}, {2, 2},
                                              {7, 1}, {8, 93}, {9, 1}, {2, 2}, {3, 1}};

namespace {

struct TextResource {
	int id;
	int first;
};

// The work image is shown from screen row kWorkScreenY down, so it covers screen rows 15 to 129.
constexpr int kWorkRows = 115;
constexpr int kWorkScreenY = 15;
constexpr int kPanelX = 43;
constexpr int kPanelWidth = 234;
const int kTabCentres[5] = {67, 113, 159, 205, 251};
// These are the text indexes of the caption shown when a tab's page opens. The leave tab never
// opens a page because confirm() ends the menu for it first, so its -1 is never read.
const int kPageTitles[5] = {26, 28, 23, 22, -1};

struct FreeDeleter {
	void operator()(uint8 *p) const { free(p); }
};

// A key that was never written counts as false, so an unset setting reads as off.
bool configFlag(const char *key) {
	return ConfMan.hasKey(key) && ConfMan.getBool(key);
}

} // namespace

void parseOptionsTexts(int resourceId, const uint8 *data, int size, int count, Common::Array<Common::String> &texts) {
	// Exactly `count` length-prefixed strings, each inside the resource, and
	// nothing after the last one.
	int pos = 0;
	for (int i = 0; i < count; i++) {
		// The length byte must fit in the bytes after it: with size 6 and pos 3, a length of at
		// most 2 passes. The pos >= size test also rejects an empty resource whenever count is
		// above zero.
		if (pos >= size || data[pos] > size - pos - 1)
			error("Invalid options menu text resource %d", resourceId);
		const int length = data[pos];
		texts.push_back(Common::String((const char *)data + pos + 1, length));
		pos += 1 + length;
	}
	if (pos < size)
		error("Unexpected data in options menu text resource %d", resourceId);
}

bool pollMenuAction(TovikEngine &e, int &id) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	// Quit requests do not stop the loop. Draining goes on, so a custom action queued after them
	// is still returned, and the caller sees the flags.
	while (events && events->pollEvent(event)) {
		if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER) {
			e._currentPart = 255;
			e._quitRequested = true;
		} else if (event.type == Common::EVENT_CUSTOM_ENGINE_ACTION_START) {
			id = (int)event.customType;
			return true;
		}
	}
	return false;
}

void TovikEngine::loadOptionsMenuTexts() {
	// Texts are loaded once and kept, so later openings of the menu reuse them.
	if (!_optionsMenuTexts.empty())
		return;
	// The array is sized first so each resource can write to its own indexes. Any index that no
	// resource names for this edition stays an empty string.
	_optionsMenuTexts.resize(kOptionsTextCount);
	const bool speech = _gameFlags & kGameFlagSpeech;
	const bool restricted = _gameFlags & kGameFlagRestricted;
	// Each resource with the text indexes its strings go to.
	struct Load {
		int id;
		Common::Array<int> indexes;
	};
	Common::Array<Load> loads;
	auto range = [](int first, int count) {
		Common::Array<int> r;
		for (int i = 0; i < count; i++)
			r.push_back(first + i);
		return r;
	};
	// In the floppy edition, eight resources fill indexes 0 to 21, 26, 27, 28 and 30.
	if (isFloppy()) {
		loads = {{1225, range(0, 5)}, {1226, range(5, 14)}, {1227, range(19, 1)}, {1228, range(20, 2)},
		         {1229, range(26, 1)}, {1230, range(28, 1)}, {1285, range(30, 1)}, {1287, range(27, 1)}};
	} else {
		loads.push_back({1225, range(0, 5)});
		// Without speech, resource 1226 must hold exactly 12 strings and indexes 8 to 10 get none.
		// parseOptionsTexts is given the length of the index list, so the resource has to match it
		// exactly.
		loads.push_back({1226, speech ? range(5, 17) : Common::Array<int>{5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19}});
		loads.push_back({1227, range(22, 1)});
		loads.push_back({1228, range(23, 3)});
		loads.push_back({1229, range(26, 1)});
		// With speech, resource 1230 fills 27 and 28. Without speech it fills only 28, and 27
		// comes from 1287 unless the game is restricted.
		loads.push_back({1230, speech ? range(27, 2) : range(28, 1)});
		if (!speech && !restricted)
			loads.push_back({1287, range(27, 1)});
		// Restricted games load index 29, the message openPage shows instead of the save and load
		// pages. All other games load 30, the caption that editName uses.
		if (!restricted)
			loads.push_back({1285, range(30, 1)});
		else
			loads.push_back({1232, range(29, 1)});
	}
	for (const Load &load : loads) {
		int size = 0;
		// The buffer is owned for one pass of the loop and released with free().
		std::unique_ptr<uint8, FreeDeleter> data(loadData(load.id, nullptr, &size));
		Common::Array<Common::String> texts;
		parseOptionsTexts(load.id, data.get(), size, (int)load.indexes.size(), texts);
		for (uint i = 0; i < texts.size(); i++)
			_optionsMenuTexts[load.indexes[i]] = texts[i];
	}
}

namespace {

/** The CD options menu: its work image, pages and state for one opening. */
class CdOptionsMenu {
public:
	// The menu draws into the engine's dialogue save layer, which overwrites what it held.
	// handleOptionsMenu puts any dialogue area back on screen before this runs.
	explicit CdOptionsMenu(TovikEngine &e) : _e(e), _work(e._dialogueSaveLayer) {}

	void run(Audio::PCSpeaker *speaker);

private:
	void present() {
		// Only the work rows are copied to the screen, starting at screen row 15; the rest keeps
		// the darkened game picture.
		g_system->copyRectToScreen(_work, kScreenWidth, 0, kWorkScreenY, kScreenWidth, kWorkRows);
		g_system->updateScreen();
	}
	void text(int index, int centre, int y, int color) {
		const char *s = _e._optionsMenuTexts[index].c_str();
		// The string is centred on `centre` by half its width: a 40-pixel caption at 159 starts at
		// x 139.
		_e._dialogueFont->drawStringIn(_work, kWorkRows, s, centre - _e._dialogueFont->getStringWidth(s) / 2, y,
		                               color, -1, 0);
	}
	void fill(int x, int y, int w, int h, uint8 color) {
		// Rows are clipped to the work image; columns are not.
		for (int r = y; r < y + h && r < kWorkRows; r++)
			memset(_work + r * kScreenWidth + x, color, w);
	}
	// Shifts every pixel of a tab's 44 by 12 box (rows 3 to 14, starting at x 46 + 46 * page) by
	// delta palette entries. Calling it with +4 and then -4 restores the box, because uint8
	// arithmetic wraps both ways. Page 0 spans x 46 to 89 and page 4 spans x 230 to 273.
	void highlightTab(int page, int delta) {
		for (int r = 3; r < 15; r++)
			for (int c = 0; c < 44; c++) {
				uint8 &p = _work[r * kScreenWidth + 46 + 46 * page + c];
				p = (uint8)(p + delta);
			}
	}
	bool restricted() const { return _e._gameFlags & kGameFlagRestricted; }
	void openPage(Audio::PCSpeaker *speaker);
	void closePage();
	void paintQuit();
	void paintCtrl();
	bool actionQuit(int id);
	bool actionCtrl(int id);
	/** Activates the current tab; true when the menu ends. */
	bool confirm(Audio::PCSpeaker *speaker);

	TovikEngine &_e;
	uint8 *_work;
	int _page = 0;
	bool _pageOpen = false;
	bool _loaded = false;
	// Holds the tab strip rows 3 to 14. openPage saves them before the caption covers them and
	// closePage copies them back, so the lit tab survives an open page.
	uint8 _savedTabRows[12 * kScreenWidth];
};

void CdOptionsMenu::closePage() {
	memcpy(_work + 3 * kScreenWidth, _savedTabRows, sizeof(_savedTabRows));
	// Clears the page area, rows 22 to 110 and x 47 to 272, to the panel background.
	fill(47, 22, 226, 89, 0xF8);
	_pageOpen = false;
}

void CdOptionsMenu::openPage(Audio::PCSpeaker *speaker) {
	memcpy(_savedTabRows, _work + 3 * kScreenWidth, sizeof(_savedTabRows));
	fill(44, 3, 232, 12, 0xF8);
	text(kPageTitles[_page], 159, 3, 0xFB);
	_pageOpen = true;
	// The controls page starts on its first selectable row: row 1 with speech, row 4 without.
	if (_page == 3)
		_e._optionsMenuSelection = (_e._gameFlags & kGameFlagSpeech) ? 1 : 4;
	// Restricted games open no save or load page. Instead they show text 29, beep through the PC
	// speaker when one exists and wait a third of a second. The page then stays open until the
	// next action closes it.
	if (!restricted() || _page == 2 || _page == 3) {
		if (_page == 2)
			paintQuit();
		else if (_page == 3)
			paintCtrl();
		return;
	}
	text(29, 159, 54, 0xF6);
	present();
	if (speaker) {
		speaker->setVolume(20);
		speaker->play(Audio::PCSpeaker::kWaveFormSquare, 903.92578125f, 333000);
	}
	g_system->delayMillis(333);
}

void CdOptionsMenu::paintQuit() {
	text(24, 159, 49, 0xF6);
	text(25, 159, 61, 0xF6);
}

void CdOptionsMenu::paintCtrl() {
	const int talkMode = _e.getTalkMode();
	const bool speech = _e._gameFlags & kGameFlagSpeech;
	const int speed = _e._gameState.talkSpeed;
	// Speed text: 0 gives 15; otherwise the value is 14 plus the speed capped at 5, so 1 gives 15,
	// 3 gives 17 and 9 gives 19.
	const int speedText = speed == 0 ? 15 : 14 + MIN(speed, 5);
	int lines[4];
	// sfxEnabled 0 gives text 5, 1 gives 6, and anything from 2 up gives 7.
	lines[0] = 5 + MIN<int>(_e._gameState.sfxEnabled, 2);
	if (restricted()) {
		lines[1] = 11;
		lines[2] = 13;
		lines[3] = speedText;
	} else {
		lines[1] = speech ? 8 + talkMode : 11;
		lines[2] = configFlag("mute") || configFlag("music_mute") ? 12 : 13;
		// The last row shows the speed only in talk mode 2; modes 1 and 0 show texts 20 and 21.
		lines[3] = talkMode == 2 ? speedText : (talkMode == 1 ? 20 : 21);
	}
	for (int i = 1; i <= 4; i++) {
		// Row i occupies work rows 22*i to 22*i+20 (row 2 covers 44 to 64). It is cleared before
		// repainting so an old frame disappears.
		fill(49, 22 * i, 222, 21, 0xF8);
		bool framed, selected;
		if (restricted()) {
			// In restricted games only the speed row can change, so it is always the framed one.
			framed = selected = i == 4;
		} else {
			framed = selected = i == _e._optionsMenuSelection;
		}
		if (framed) {
			const int top = 22 * i, bottom = 22 * i + 20;
			// The frame has light top and left edges and dark bottom and right edges, over columns
			// 49 to 270.
			memset(_work + top * kScreenWidth + 49, 0xF7, 222);
			memset(_work + bottom * kScreenWidth + 49, 0xF9, 222);
			for (int r = top + 1; r < bottom; r++) {
				_work[r * kScreenWidth + 49] = 0xF7;
				_work[r * kScreenWidth + 270] = 0xF9;
			}
		}
		const int color = restricted() ? (i == 4 ? 0xF6 : 0xF7) : (selected ? 0xF6 : 0xFF);
		// Text sits four rows below each frame top, at rows 26, 48, 70 and 92.
		text(lines[i - 1], 159, 26 + 22 * (i - 1), color);
	}
}

bool CdOptionsMenu::actionQuit(int id) {
	if (id == kOptionsYes)
		_e._currentPart = 255;
	// Yes, No and Escape close the page; any other action leaves it open. Part 255, set by Yes,
	// ends the loop in run().
	return id == kOptionsEscape || id == kOptionsYes || id == kOptionsNo;
}

bool CdOptionsMenu::actionCtrl(int id) {
	GameStateData &g = _e._gameState;
	if (restricted()) {
		if (id == kOptionsEscape)
			return true;
		if (id == kOptionsConfirm) {
			// Speed cycles 1 to 5 and then back to 1; a speed of 0 becomes 1.
			g.talkSpeed = (uint8)(g.talkSpeed >= 5 ? 1 : g.talkSpeed + 1);
			paintCtrl();
		}
		return false;
	}
	// Without speech, rows 1 to 3 cannot be selected. The speed row, 4, is reachable only in talk
	// mode 2.
	const int first = (_e._gameFlags & kGameFlagSpeech) ? 1 : 4;
	const int last = _e.getTalkMode() == 2 ? 4 : 3;
	int &sel = _e._optionsMenuSelection;
	switch (id) {
	case kOptionsEscape:
		return true;
	case kOptionsUp:
		sel = MAX(first, sel - 1);
		break;
	case kOptionsDown:
		sel = MIN(last, sel + 1);
		break;
	case kOptionsConfirm:
		switch (sel) {
		case 1:
			ConfMan.setBool("sfx_mute", !configFlag("sfx_mute"));
			break;
		case 2: {
			// Talk mode steps 0, 1, 2 and back to 0. It is written as speech mute (only for 2) and
			// subtitles (for 1 and 2), with a fixed speed for each mode.
			const int t = (_e.getTalkMode() + 1) % 3;
			ConfMan.setBool("speech_mute", t == 2);
			ConfMan.setBool("subtitles", t != 0);
			g.talkSpeed = (uint8)(t == 2 ? 3 : (t == 0 ? 7 : 6));
			break;
		}
		case 3:
			ConfMan.setBool("music_mute", !configFlag("music_mute"));
			break;
		case 4:
			g.talkSpeed = (uint8)(g.talkSpeed >= 5 ? 1 : g.talkSpeed + 1);
			break;
		default:
			break;
		}
		// Each change is applied to the running sound and saved to disk at once, so it persists
		// even if the player then quits.
		_e.syncSoundSettings();
		ConfMan.flushToDisk();
		break;
	default:
		// Unknown actions return without a repaint.
		return false;
	}
	paintCtrl();
	return false;
}

bool CdOptionsMenu::confirm(Audio::PCSpeaker *speaker) {
	if (_page == 4)
		return true;
	if ((_page == 0 || _page == 1) && !restricted()) {
		const bool save = _page == 0;
		bool done;
		// original_menus selects the game's own save and load screens; otherwise the host's
		// dialogs are used. A true result ends the menu.
		if (configFlag("original_menus"))
			done = _e.originalSaveLoadPage(save);
		else
			done = save ? _e.saveGameDialog() : _e.loadGameDialog();
		// A successful load makes run() return at once, without fading the old palette back in.
		if (done && !save)
			_loaded = true;
		return done;
	}
	openPage(speaker);
	return false;
}

void CdOptionsMenu::run(Audio::PCSpeaker *speaker) {
	uint8 *current = _e._currentPalette, *target = _e._targetPalette;
	// target takes the current game colours 0 to 207, and current takes target's entries 208 to
	// 255, which are shown at once.
	memcpy(target, current, 208 * 3);
	memcpy(current + 208 * 3, target + 208 * 3, 48 * 3);
	_e.setPaletteRange(208, 255);
	if (_e._gameState.currentDialogue == 0 && !(_e._currentPart >= 900 && _e._currentPart <= 904))
		_e.fillScreenRows(144, 11, 0);
	_e.flushScreenToBackend();
	g_system->updateScreen();
	// Seven steps darken entries 1 to 245. A channel is lowered only while its target is at least
	// the step, and by at most 3 per step, so a target of 30 ends at 9 and a target of 10 stops at
	// 1.
	for (int step = 3; step <= 21; step += 3) {
		for (int i = 3; i < 246 * 3; i++)
			if (target[i] >= step)
				current[i] = (uint8)MAX(target[i] - step, current[i] - 3);
		_e.setPaletteRange(1, 245);
		g_system->updateScreen();
		g_system->delayMillis(16);
	}
	_e.setPaletteColor(255, 35, 35, 23);

	memcpy(_work, _e._screenLayer + kWorkScreenY * kScreenWidth, kWorkRows * kScreenWidth);
	{
		int size = 0;
		std::unique_ptr<uint8, FreeDeleter> overlay(_e.loadData(301, nullptr, &size));
		// Zero bytes of resource 301 are transparent and keep the screen copy underneath.
		for (int i = 0; i < MIN(size, kWorkRows * kScreenWidth); i++)
			if (overlay.get()[i])
				_work[i] = overlay.get()[i];
		std::unique_ptr<uint8, FreeDeleter> panel(_e.loadData(300, nullptr, &size));
		int row = 0;
		for (const PanelLine &l : kOptionsMenuPanelLines)
			for (int k = 0; k < l.repeat && row < kWorkRows; k++, row++) {
				const int from = (l.line - 1) * kPanelWidth;
				// Panel lines past the end of resource 300 are left out, so those rows keep the
				// copied screen.
				if (from + kPanelWidth <= size)
					memcpy(_work + row * kScreenWidth + kPanelX, panel.get() + from, kPanelWidth);
			}
	}
	for (int t = 0; t < 5; t++)
		text(t, kTabCentres[t], 3, 0xF6);
	highlightTab(0, 4);

	bool leave = false;
	while (!_e._quitRequested && _e._currentPart != 255 && !leave) {
		const int before = _page;
		int id;
		// Actions are handled one after another until none is pending or the menu is left. Once a
		// page is open, it receives every action.
		while (!leave && pollMenuAction(_e, id)) {
			if (_pageOpen) {
				bool close;
				// Restricted save and load pages only show a message, so any action closes them.
				if (!restricted() || _page == 2 || _page == 3)
					close = _page == 2 ? actionQuit(id) : (_page == 3 ? actionCtrl(id) : true);
				else
					close = true;
				if (close)
					closePage();
				continue;
			}
			switch (id) {
			case kOptionsEscape:
				leave = true;
				break;
			case kOptionsConfirm:
				if (confirm(speaker)) {
					leave = true;
					if (_loaded) {
						_e._thumbnail.free();
						return;
					}
				}
				break;
			case kOptionsLeft:
				_page = MAX(0, _page - 1);
				break;
			case kOptionsRight:
				_page = MIN(4, _page + 1);
				break;
			default:
				break;
			}
		}
		// The highlight moves only when no page is open. openPage saves the strip with whichever
		// tab is lit at that moment.
		if (_page != before && !_pageOpen) {
			highlightTab(before, -4);
			highlightTab(_page, 4);
		}
		g_system->delayMillis(10);
		present();
	}

	_e._thumbnail.free();
	// Input gathered while the menu was up is cleared, so the keys used here do not act on the
	// game.
	_e._input.leftClick = _e._input.rightClick = _e._input.skipLine = _e._input.options = _e._input.pause = 0;
	_e.flushScreenToBackend();
	_e.setPaletteColor(255, 63, 63, 63);
	// Reverses the darkening: a channel whose target is at least the step rises by 3, never past
	// its target.
	for (int step = 21; step >= 3; step -= 3) {
		for (int i = 3; i < 246 * 3; i++)
			if (target[i] >= step)
				current[i] = (uint8)MIN<int>(current[i] + 3, target[i]);
		_e.setPaletteRange(1, 245);
		g_system->updateScreen();
		g_system->delayMillis(16);
	}
	// Copies all 768 bytes and sets all 256 entries, so entries the fade skipped end exactly at
	// their game values.
	memcpy(current, target, 768);
	_e.setPaletteRange(0, 255);
	g_system->updateScreen();
	_e.showCursor();
}

} // namespace

void TovikEngine::handleOptionsMenu() {
	_thumbnail.free();
	// The thumbnail is taken before anything is drawn, so a save made from the menu carries the
	// game picture.
	Graphics::createThumbnailFromScreen(&_thumbnail);
	loadOptionsMenuTexts();
	// The engine stays paused while the token lives, which is until this function returns.
	PauseToken pause = pauseEngine();
	std::unique_ptr<Audio::PCSpeaker> speaker;
	// The beep is made only for games with kGameFlagAdlib. A speaker that fails to initialise is
	// dropped, and openPage then stays silent.
	if (_gameFlags & kGameFlagAdlib) {
		speaker = std::make_unique<Audio::PCSpeaker>();
		if (!speaker->init())
			speaker.reset();
	}
	hideCursor();
	if (_gameState.dialogueTextRunning) {
		if (_currentPart != 700 && _currentPart != 40)
			animateTovikTalking(0);
		// The dialogue area is restored from offset 320*72 of the dialogue save layer before the
		// menu reuses that layer. The size is capped at 320*72 bytes, and the copy is skipped if
		// it would run past 320*205 bytes of the screen.
		const int size = CLIP(_dialogueDirtyRectSize, 0, 320 * 72);
		if (_dialogueDirtyRectY >= 0 && _dialogueDirtyRectY + size <= 320 * 205)
			memcpy(_screenLayer + _dialogueDirtyRectY, _dialogueSaveLayer + 320 * 72, size);
		stopDialogueSpeech();
		_gameState.dialogueTextRunning = false;
		_currentAction.preposition = _currentAction.object2 = _currentAction.object2Kind = 0;
	}
	if (isFloppy()) {
		handleFloppyOptionsMenu();
		return;
	}
	// In the floppy edition the speaker built above is never used and is destroyed on return.
	CdOptionsMenu(*this).run(speaker.get());
}

} // namespace Tovik
