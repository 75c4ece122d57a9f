// Part 95: the closing pictures shown after quitting, with their texts in
// the edition that has them.

#include "backend/system.h"
#include "common/debug.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

struct ClosingLine {
	uint8 colour;
	int16 y;
	uint16 string;
};

// Lines for the seven pictures, grouped by kFirstLine: 7, 6, 8, 8, 8, 7 and 9 lines.
const ClosingLine kClosingLines[53] = {
    {255, 30, 412}, {228, 70, 415}, {228, 81, 416}, {228, 96, 417}, {228, 107, 418}, {228, 122, 419}, {228, 161, 414},
    {255, 30, 412}, {228, 42, 413}, {228, 85, 420}, {228, 96, 421}, {228, 107, 422}, {228, 161, 423},
    {255, 30, 412}, {228, 42, 413}, {228, 70, 424}, {228, 85, 425}, {228, 96, 426}, {228, 111, 427}, {228, 122, 428},
    {228, 161, 414},
    {255, 30, 412}, {228, 42, 413}, {228, 70, 429}, {228, 85, 430}, {228, 96, 431}, {228, 110, 432}, {228, 121, 433},
    {228, 161, 414},
    {255, 30, 412}, {228, 42, 413}, {228, 74, 434}, {228, 85, 435}, {228, 96, 436}, {228, 107, 437}, {228, 118, 438},
    {228, 161, 414},
    {255, 30, 412}, {240, 42, 413}, {240, 79, 439}, {240, 90, 440}, {240, 101, 441}, {240, 112, 442}, {240, 161, 414},
    {255, 30, 412}, {228, 42, 413}, {228, 64, 443}, {228, 80, 444}, {228, 91, 445}, {228, 102, 446}, {228, 113, 447},
    {228, 128, 448}, {228, 161, 414},
};

/** The first line of each picture's texts, and one past the last picture's. */
const uint8 kFirstLine[8] = {0, 7, 13, 21, 29, 37, 44, 53};

// For one string: before characters in the line colour, then length characters in the highlight
// colour moved gap pixels right, then the rest.
struct Highlight {
	uint16 string;
	uint8 before, length, gap;
};

const Highlight kHighlights[9] = {{420, 34, 6, 0},  {421, 0, 5, 0},   {422, 11, 5, 0},
                                  {430, 7, 14, 0},  {433, 16, 14, 5}, {440, 13, 25, 0},
                                  {441, 5, 14, 0},  {414, 19, 14, 0}, {423, 19, 14, 0}};

} // namespace

// The whole text is centred by its width. Without a highlight entry, or when before exceeds the
// text length, it is drawn in one piece. Example: string 433 draws characters 0–15, then 16–29
// highlighted 5 pixels further right, then 30 onward.
void TovikEngine::part95DrawLine(int line) {
	const ClosingLine &l = kClosingLines[line];
	const char *text = getString(l.string);
	if (!text)
		return;
	const int x = (kScreenWidth - _cdFont.getStringWidth(text)) / 2;
	const Highlight *h = nullptr;
	for (const Highlight &c : kHighlights)
		if (c.string == l.string)
			h = &c;
	const int n = (int)strlen(text);
	if (!h || h->before > n) {
		_cdFont.drawStringIn(_screenLayer, kScreenHeight, text, x, l.y, l.colour, 0, 0);
		return;
	}
	// The highlighted middle part, with the text before and after it.
	char piece[256];
	auto part = [&](int from, int count) {
		// Clamped to the characters left and to 255, so piece holds the text plus its terminator.
		count = CLIP(count, 0, MIN(n - from, 255));
		memcpy(piece, text + from, (size_t)count);
		piece[count] = 0;
		return piece;
	};
	// Lines drawn in 240 highlight in 239; all others highlight in 223.
	const uint8 highlight = l.colour == 240 ? 239 : 223;
	_cdFont.drawStringIn(_screenLayer, kScreenHeight, part(0, h->before), x, l.y, l.colour, 0, 0);
	const int x2 = x + _cdFont.getStringWidth(piece) + h->gap;
	_cdFont.drawStringIn(_screenLayer, kScreenHeight, part(h->before, h->length), x2, l.y, highlight, 0, 0);
	const int x3 = x2 + _cdFont.getStringWidth(piece);
	// rest is capped at n, so a highlight reaching past the end leaves an empty last piece.
	const int rest = MIN(n, h->before + h->length);
	_cdFont.drawStringIn(_screenLayer, kScreenHeight, part(rest, n - rest), x3, l.y, l.colour, 0, 0);
}

void TovikEngine::part95() {
	hideCursor();
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(0, 255);
	fillScreenRows(0, kScreenHeight, 0);
	// Codes 950–956 pick pictures 0–6. For example, 952 loads data 283 and 284. Other codes leave
	// a black screen.
	const int picture = _currentPart - 950;
	if (picture >= 0 && picture <= 6) {
		loadDataInto(287 - 2 * picture, _targetPalette, sizeof(_targetPalette));
		// Edition 1 starts the picture one row lower; the loaded size always reaches the bottom
		// row.
		const int row = _edition == 1 ? 29 : 28;
		loadDataInto(288 - 2 * picture, _screenLayer + row * kScreenWidth, kScreenWidth * (kScreenHeight - row));
		if (_edition == 1)
			for (int line = kFirstLine[picture]; line < kFirstLine[picture + 1]; line++)
				part95DrawLine(line);
	}
	part90FadePalette(true);
	auto clearInput = [this] {
		_input.escape = _input.confirmHeld = _input.leftClick = _input.rightClick = 0;
	};
	clearInput();
	const uint32 t0 = g_system->getMillis();
	for (int k = 1; k <= 3000 && !_quitRequested; k++) {
		// Deadlines are measured from t0, so the waits do not drift. Input is read and cleared on
		// every tick, and any of the four inputs ends the wait.
		waitForTimer(0, true, t0 + (uint32)(k * 1000 / kTicksPerSecond) / (uint32)_speedFactor);
		_gameTicks = (_gameTicks + 1) % 64;
		const bool pressed = _input.escape || _input.confirmHeld || _input.leftClick || _input.rightClick;
		clearInput();
		if (pressed)
			break;
	}
	clearInput();
	part90FadePalette(false);
}

} // namespace Tovik
