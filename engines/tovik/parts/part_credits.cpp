// The end credits: seven pages, twice, then back to the start.

#include "common/debug.h"
#include "common/textconsole.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

// x is the centre column, y the title's row, and lines the number of text entries in the block.
struct CreditBlock {
	int16 x, y;
	uint8 lines;
};

struct CreditPage {
	uint16 picture, palette, text;
	CreditBlock blocks[3]; // first pass, second pass, edition 2
};

// One page for each of codes 910, 920, … 970.
const CreditPage kCreditPages[7] = {
    {1210, 1211, 1233, {{232, 90, 5}, {210, 5, 2}, {232, 90, 5}}},
    {1212, 1213, 1234, {{74, 105, 4}, {74, 20, 8}, {74, 105, 4}}},
    {1214, 1215, 1235, {{244, 30, 2}, {244, 30, 8}, {244, 30, 2}}},
    {1216, 1217, 1236, {{74, 23, 2}, {74, 23, 2}, {74, 23, 2}}},
    {1218, 1219, 1237, {{210, 20, 2}, {240, 20, 2}, {210, 20, 2}}},
    {1220, 1221, 1238, {{90, 5, 2}, {74, 72, 6}, {74, 142, 2}}},
    {1222, 1223, 1239, {{240, 142, 2}, {238, 140, 2}, {238, 90, 5}}},
};

} // namespace

// Invalid codes give all zeros. Edition 2 always uses block 2; otherwise pass 0 uses block 0 and
// later passes use block 1. Block 1 first skips block 0's lines. For example, code 920 on pass 1
// gives x 74, y 20, 8 lines, skipping 4.
CreditLines creditLines(int code, int edition, int pass) {
	CreditLines out{0, 0, 0, 0};
	if (code < 910 || code > 970 || code % 10 != 0)
		return out;
	const CreditPage &page = kCreditPages[(code - 910) / 10];
	const int block = edition == 2 ? 2 : pass == 0 ? 0 : 1;
	out.x = page.blocks[block].x;
	out.y = page.blocks[block].y;
	out.count = page.blocks[block].lines;
	out.skip = block == 1 ? page.blocks[0].lines : 0;
	return out;
}

// Codes step by 10 up to 970. At 970, pass 0 starts the second round at 910, and any later pass
// goes to 900. pass is incremented at each 970.
int creditsNextCode(int code, int &pass) {
	if (code != 970)
		return code + 10;
	return pass++ == 0 ? 910 : 900;
}

// Text is centred on x. The box is three rows from y + 18: black, colour, black, w + 21 pixels
// long from x - w/2 - 10, with the middle row's ends black. Pixels off the screen are skipped.
// Example: w 100 at x 160 spans columns 100–220.
void TovikEngine::partCreditsDrawText(int x, int y, uint8 colour, bool box, const char *text) {
	const int w = _cdFont.getStringWidth(text);
	_cdFont.drawStringIn(_screenLayer, kScreenHeight, text, x - w / 2, y, colour, 0, 0);
	if (!box)
		return;
	const int x1 = x - w / 2 - 10, length = w + 21;
	const uint8 rows[3] = {0, colour, 0};
	for (int r = 0; r < 3; r++) {
		const int row = y + 18 + r;
		if (row < 0 || row >= kScreenHeight)
			continue;
		for (int i = 0; i < length; i++) {
			const int px = x1 + i;
			if (px >= 0 && px < kScreenWidth)
				_screenLayer[row * kScreenWidth + px] = (r == 1 && (i == 0 || i == length - 1)) ? 0 : rows[r];
		}
	}
}

// The text data is a run of entries, each a length byte followed by that many characters. Negative
// j reads past the skipped entries. Entry 0 is the boxed title at y in colour 194; entry j ≥ 1
// goes at y + 13 + 15·j, so j 1 lands at y + 28.
void TovikEngine::partCreditsText(int code) {
	const CreditLines lines = creditLines(code, _edition, _creditsState);
	const int page = (code - 910) / 10;
	int size = 0;
	uint8 *data = loadData(kCreditPages[page].text, nullptr, &size);
	int offset = 0;
	for (int j = -lines.skip; j < lines.count; j++) {
		if (offset >= size) {
			free(data);
			error("offset < size");
		}
		const int length = data[offset++];
		if (offset + length > size) {
			free(data);
			error("offset + length <= size");
		}
		if (j >= 0) {
			char text[256];
			// A length byte is at most 255, so the text plus terminator fits in 256 bytes.
			memcpy(text, data + offset, (size_t)length);
			text[length] = 0;
			const uint8 colour = j == 0 ? 194 : _edition == 2 ? 255 : 195;
			partCreditsDrawText(lines.x, j == 0 ? lines.y : lines.y + 13 + 15 * j, colour, j == 0, text);
		}
		offset += length;
	}
	free(data);
}

void TovikEngine::partCredits() {
	SavingOff saving(*this);
	_canLoadGame = true;
	const int code = _currentPart;
	// The page index is clamped to 0–6.
	const CreditPage &page = kCreditPages[CLIP((code - 910) / 10, 0, 6)];
	playMusic((_gameFlags & kGameFlagAdlib) ? 12 : 9, false);
	fillScreenRows(0, kScreenHeight, 0);
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(0, 255);
	loadDataInto(page.picture, _screenLayer, kScreenWidth * kScreenHeight);
	loadDataInto(page.palette, _targetPalette, sizeof(_targetPalette));
	setVerbPanelColors();
	// Edition 3 shows no text. Other editions set colour 195 to white in the target palette before
	// drawing.
	if (_edition != 3) {
		memset(_targetPalette + 195 * 3, 63, 3);
		partCreditsText(code);
	}
	if (_loadPending) {
		_loadPending = false;
		fadeIn(768);
	} else {
		part79FadeColors(0, 255, true);
	}
	// The counter steps by 8, so these are 491 or 500 waits.
	const int hold = _edition == 2 || _edition == 3 ? 3928 : 4000;
	bool ended = false;
	for (int counter = 0; counter < hold; counter += 8) {
		if (_input.options) {
			_input.options = 0;
			handleOptionsMenu();
		}
		// Escape is ignored during the credits unless a quit is pending.
		if (_input.escape && !_quitRequested)
			_input.escape = 0;
		waitForTimer(-1, true, 0);
		// Part 255 or a pending load fades out at once and leaves the code unchanged.
		if (_currentPart == 255 || _loadPending) {
			fadeOut(768);
			setInventoryPanelColors();
			ended = true;
			break;
		}
	}
	if (!ended) {
		part79FadeColors(0, 255, false);
		// pass goes through an int because creditsNextCode takes an int reference; it is stored
		// back into _creditsState.
		int pass = _creditsState;
		_currentPart = (int16)creditsNextCode(code, pass);
		_creditsState = (uint8)pass;
	}
	_canLoadGame = false;
}

} // namespace Tovik
