// Part 90: the intro pictures a new game starts with, one picture per code.

#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

constexpr int kPictureSize = 64000;

// Indexed by code - 900 for codes 900–904.
const uint16 kIntroHoldTicks[5] = {2000, 500, 500, 2500, 2000};

struct IntroPicture {
	int16 code;
	int16 palette, picture;
};

const IntroPicture kCdPictures[] = {{900, 297, 298}, {901, 295, 296}, {902, 293, 294}, {903, 291, 292}, {904, 289, 290}};

/** The work buffer of the floppy edition's second picture; freed however the scene ends. */
struct WorkBuffer {
	uint8 *data = nullptr;
	~WorkBuffer() { free(data); }
};

} // namespace

// Codes outside 900–904 give 0, which makes part90Hold return at once. For example, 903 gives
// 2500.
uint16 introHoldTicks(int code) {
	return code >= 900 && code <= 904 ? kIntroHoldTicks[code - 900] : 0;
}

// Floppy: 900 goes to 980, and anything else goes to 850. CD: 900–902 step to the next code, 903
// steps to 904 except in edition 5, and 904 goes to 850.
int introNextCode(int code, int edition) {
	if (edition == kFloppyEdition)
		return code == 900 ? 980 : 850;
	// Only the five CD pictures lead on to a picture; any other code ends the intro.
	if (code < 900 || code > 903 || (code == 903 && edition == 5))
		return 850;
	return code + 1;
}

// Runs 63 steps, j from 63 down to 1. Fading in, a component with target t rises during the last t
// steps, so it goes 0 → t. Fading out, it falls during the first t steps, so it goes t → 0.
// Components with a target of 0 never move. An interruption returns with the palette partway.
void TovikEngine::part90FadePalette(bool fadeIn) {
	for (int j = 63; j >= 1; j--) {
		for (int i = 0; i < 768; i++) {
			uint8 &c = _currentPalette[i];
			if (fadeIn && _targetPalette[i] >= j && c < 63)
				c++;
			else if (!fadeIn && _targetPalette[i] >= 64 - j && c > 0)
				c--;
		}
		setPaletteRange(0, 255);
		waitForTimer(0, true, 0);
		if (sceneInterrupted())
			return;
	}
}

// Counts up to duration ticks; a duration of 0 returns at once. skipMode 0 ignores input, 1 ends
// on confirmHeld, and 2 ends on Escape, confirm, either click, or options when the menu is not
// allowed. _canLoadGame is set to allowMenu for the hold and restored afterwards. Returns false
// only when the scene was interrupted.
bool TovikEngine::part90Hold(uint16 duration, int skipMode, bool allowMenu) {
	// Earlier presses are cleared so they cannot end this hold.
	_input.skipLine = _input.escape = _input.options = _input.leftClick = 0;
	if (_gameFlags & kGameFlagAdlib)
		_input.confirmHeld = 0;
	if (skipMode == 2)
		_input.rightClick = 0;
	const bool canLoad = _canLoadGame;
	_canLoadGame = allowMenu;

	auto skipped = [&] {
		if (skipMode == 1)
			return _input.confirmHeld != 0;
		if (skipMode == 2)
			return _input.escape || _input.confirmHeld || _input.leftClick || _input.rightClick ||
			       (_input.options && !allowMenu);
		return false;
	};
	// _gameTicks wraps at 64.
	auto tick = [&] { _gameTicks = (_gameTicks + 1) % 64; };

	const uint32 start = g_system->getMillis();
	const uint32 ticksPerSecond = (uint32)kTicksPerSecond * (uint32)MAX<int32>(_speedFactor, 1);
	uint8 lastSeen = 0;
	uint16 counted = 0;
	while (duration) {
		if (allowMenu && _input.options) {
			handleOptionsMenu();
			_input.options = 0;
			waitForTimer(0, true, 0);
		}
		if (sceneInterrupted()) {
			tick();
			break;
		}
		// Wait for the tick clock to move on; several ticks between two
		// polls count as one.
		bool over = false;
		for (;;) {
			if (skipped()) {
				tick();
				over = true;
				break;
			}
			waitForTimer(0, false, 0);
			const uint32 t = ticksSince(start);
			// Only the low 8 bits of the tick count are compared with lastSeen.
			if ((uint8)t != lastSeen) {
				lastSeen = (uint8)t;
				tick();
				break;
			}
			// The deadline is the millisecond of tick t + 1, rounded up. For example, with 100
			// ticks per second and t = 4, it is start + 50.
			const uint32 next = start + (uint32)(((uint64)(t + 1) * 1000 + ticksPerSecond - 1) / ticksPerSecond);
			waitForTimer(0, false, next ? next : 1);
			if (sceneInterrupted()) {
				tick();
				over = true;
				break;
			}
		}
		// skipped() is checked again after each tick, so a press during the wait ends the hold.
		if (over || sceneInterrupted() || skipped() || ++counted >= duration)
			break;
	}

	if (skipMode == 1) {
		_input.confirmHeld = 0;
	} else if (skipMode == 2) {
		_input.escape = _input.confirmHeld = _input.leftClick = _input.rightClick = _input.options = 0;
	}
	_canLoadGame = canLoad;
	return !sceneInterrupted();
}

void TovikEngine::part90() {
	const int code = _currentPart;
	debugC(9, kDebugEngine, "part90 %d", code);
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	const bool adlib = (_gameFlags & kGameFlagAdlib) != 0;
	// On CD, music 14 starts only at code 900 and only without Adlib. On floppy, music 2 starts at
	// 980.
	if (!isFloppy()) {
		if (code == 900 && !adlib)
			playMusic(14, false);
	} else if (code == 980) {
		playMusic(2, false);
	}
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(0, 255);

	WorkBuffer work;
	if (!isFloppy()) {
		// Only the entry matching the code loads. Any other code leaves the screen layer as it
		// was.
		for (const IntroPicture &p : kCdPictures) {
			if (p.code != code)
				continue;
			loadDataInto(p.palette, _targetPalette, sizeof(_targetPalette));
			loadDataInto(p.picture, _screenLayer, kPictureSize);
			if (code == 904) {
				// A table file without the line shows the picture alone.
				if (const char *text = getString(_edition == 1 ? 392 : 391))
					_cdFont.drawString(_screenLayer, text, 2, 187, 245, 0, 0);
			}
		}
	} else if (code == 900) {
		loadDataInto(291, _targetPalette, sizeof(_targetPalette));
		loadDataInto(292, _screenLayer, kPictureSize);
		// 48 bytes fill palette entries 240–255.
		loadDataInto(1241, _targetPalette + 240 * 3, 48);
	} else if (code == 980) {
		// The floppy second picture waits in this zeroed buffer until the first hold ends.
		work.data = static_cast<uint8 *>(calloc(kPictureSize, 1));
		if (!work.data)
			error("part90() Unable to allocate %d bytes", kPictureSize);
		loadDataInto(289, _targetPalette, sizeof(_targetPalette));
		loadDataInto(1249, _screenLayer, kPictureSize);
		loadDataInto(290, work.data, kPictureSize);
	}
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kScreenHeight));

	// When a save is being loaded, the flag is cleared and fadeIn is used instead of the stepwise
	// fade.
	if (_loadPending) {
		_loadPending = false;
		fadeIn(768);
	} else {
		part90FadePalette(true);
	}

	if (!sceneInterrupted()) {
		if (!isFloppy()) {
			memcpy(_targetPalette, _currentPalette, sizeof(_targetPalette));
			part90Hold(introHoldTicks(code), adlib ? 1 : 0, true);
		} else if (code == 900) {
			playMusic(1, false);
			if (part90Hold(800, 0, false)) {
				// The title's colours go towards white, then the hold, then back.
				for (int s = 55; s >= 0 && !sceneInterrupted(); s--) {
					for (int i = 121 * 3; i < 240 * 3; i++)
						if (_targetPalette[i] <= s && _currentPalette[i] < 63)
							_currentPalette[i]++;
					setPaletteRange(121, 239);
					waitForTimer(5, true, 0);
				}
				playMusic(0, false);
				memcpy(_targetPalette, _currentPalette, sizeof(_targetPalette));
				if (part90Hold(2000, 2, true)) {
					for (int s = 0; s <= 55 && !sceneInterrupted(); s++) {
						for (int i = 121 * 3; i < 240 * 3; i++)
							if (_targetPalette[i] <= s && _currentPalette[i] > 0)
								_currentPalette[i]--;
						setPaletteRange(121, 239);
						waitForTimer(0, true, 0);
					}
				}
			}
		} else if (code == 980 && part90Hold(1000, 2, false)) {
			memcpy(_screenLayer, work.data, kPictureSize);
			_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kScreenHeight));
			playSound(64, 1);
			waitForTimer(0, true, 0);
			part90Hold(1000, 2, false);
		}
	}

	// An interrupted intro restores the panel colours without choosing a next code. It fades out
	// only when no load is pending.
	if (sceneInterrupted()) {
		if (!_loadPending)
			fadeOut(768);
		setInventoryPanelColors();
		setVerbPanelColors();
		_canSaveGame = canSave;
		return;
	}
	part90FadePalette(false);
	// The next code is set only if the closing fade was not interrupted.
	if (!sceneInterrupted())
		_currentPart = (int16)introNextCode(code, _edition);
	_canSaveGame = canSave;
}

} // namespace Tovik
