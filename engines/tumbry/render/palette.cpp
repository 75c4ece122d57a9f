// COLORS.DAT palettes of 6-bit VGA levels: loads, fades and rotations, shown
// once per frame the way the DOS program changed them at vertical retrace.

#include "backend/system.h"
#include "common/file.h"
#include "common/textconsole.h"

#include "tumbry.h"

#include <cstring>

namespace Tumbry {

// Palettes are 768 bytes each (256 RGB triples), and COLORS.DAT stays open until colorDatClose.
// Version 3 forces color 0 to black.
void TumbryEngine::colorDatReadEntry(uint16 n) {
	if (!_colorFile) {
		_colorFile = pathFOpen(Common::Path("COLORS.DAT"), true);
		if (!_colorFile)
			error("Could not open COLORS.DAT");
	}
	const uint16 offset = (uint16)(n * 768);
	if (!_colorFile->seek(offset))
		error("Could not seek to palette %u in COLORS.DAT", n);
	if (_colorFile->read(_paletteTarget, 768) != 768)
		error("COLORS.DAT is truncated while reading palette %u", n);
	if (_engineVersion == 3)
		_paletteTarget[0] = _paletteTarget[1] = _paletteTarget[2] = 0;
}

void TumbryEngine::colorDatClose() {
	delete _colorFile;
	_colorFile = nullptr;
}

void TumbryEngine::paletteLoadWithFade(uint16 n, uint16 steps) {
	colorDatReadEntry(n);
	// A fade interrupted halfway restarts from the colors now shown, so the next fade starts where
	// the screen is.
	if (_fading)
		memcpy(_paletteStart, _paletteLive, 768);
	if (steps == 0) {
		_fading = false;
		memcpy(_paletteLive, _paletteTarget, 768);
		memcpy(_paletteStart, _paletteTarget, 768);
		vsyncSetPalettePtr(_paletteLive);
		return;
	}
	_fadeSteps = (int16)steps;
	_fadeStep = 0;
	_fading = true;
}

// Each level is interpolated linearly. Start 60, target 0, 4 steps and step 1 give (60*3+0)/4 =
// 45.
void TumbryEngine::paletteFadeStep(uint16 delta) {
	if (!_fading)
		return;
	_fadeStep = (int16)(_fadeStep + delta);
	if (_fadeStep < _fadeSteps && _fadeSteps > 0) {
		const int32 total = _fadeSteps;
		for (uint i = 0; i < 768; i++)
			_paletteLive[i] = (uint8)((_paletteStart[i] * (total - _fadeStep) + _paletteTarget[i] * _fadeStep) / total);
	} else {
		_fadeStep = _fadeSteps;
		memcpy(_paletteStart, _paletteTarget, 768);
		memcpy(_paletteLive, _paletteTarget, 768);
		_fading = false;
	}
	vsyncSetPalettePtr(_paletteLive);
}

// Entry i takes the color of entry i-n, wrapping around. n=1 moves color 0 into entry 1, and n=256
// or 257 leaves the order unchanged.
void TumbryEngine::paletteApplyBrightness(uint16 n) {
	_fading = false;
	memcpy(_paletteStart, _paletteLive, 768);
	n %= 257;
	for (uint i = 0; i < 256; i++) {
		const uint source = (i + 256 - (n % 256)) % 256;
		memcpy(_paletteLive + 3 * i, _paletteStart + 3 * source, 3);
	}
	vsyncSetPalettePtr(_paletteLive);
}

// The palette is only recorded here, and paletteVsyncFlip sends it to the screen once per frame.
void TumbryEngine::vsyncSetPalettePtr(uint8 *palette) {
	_pendingPalette = palette;
	_palettePending = 2;
}

void TumbryEngine::paletteVsyncFlip() {
	if (!_palettePending)
		return;
	paletteRealize(_pendingPalette);
	_palettePending = 0;
}

// Levels 0-63 become 0-252 by shifting two bits left. Color 0 is always black and color 255 always
// white, and a null palette re-sends the host palette with only those two set.
void TumbryEngine::paletteRealize(const uint8 *palette) {
	if (palette) {
		for (uint i = 0; i < 768; i++)
			_paletteHost[i] = (uint8)(palette[i] << 2);
	}
	_paletteHost[0] = _paletteHost[1] = _paletteHost[2] = 0;
	_paletteHost[765] = _paletteHost[766] = _paletteHost[767] = 255;
	if (_system && _system->getPaletteManager())
		_system->getPaletteManager()->setPalette(_paletteHost, 0, 256);
}

} // namespace Tumbry
