/*
 * Keeps the game's palette as 6-bit red, green and blue bytes in _currentPalette and pushes it,
 * widened to 8 bits, to the backend palette manager. Whole or partial uploads, a one-entry
 * rotation and a per-range darkening act on these arrays, while the panel colour setters fill
 * _targetPalette entries 0xD0-0xFF from the data file or from built-in tables. fadeOut and fadeIn
 * step _currentPalette towards black or towards _targetPalette in 22 frames, uploading and showing
 * each frame; fadeOut first overwrites the start of _targetPalette with the colours it fades from.
 */
#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "gfx/palette_data.h"
#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Widens a 6-bit channel by copying its top two bits into the low bits, so 0 maps to 0 and 63 to
// 252 | 3 = 255; 32 gives 128 | 2 = 130.
uint8 to8Bit(uint8 c) {
	return (uint8)((c << 2) | (c >> 4));
}

// A fade has 22 steps of at most 3 levels each, enough to cover the whole 0-63 range, with about
// 16 ms between frames.
constexpr int kFadeSteps = 22;
constexpr int kFadeDelayMillis = 16;

} // namespace

void TovikEngine::setPaletteRange(int start, int end) {
	// Rejects spans of more than 256 entries; a start below 0 or an end above 255 is then clipped
	// by the loop.
	if (end - start + 1 > 256)
		error("setPaletteRange() range %d-%d", start, end);
	for (int i = MAX(start, 0); i <= end && i < 256; i++)
		setPaletteColor((uint8)i, _currentPalette[i * 3], _currentPalette[i * 3 + 1], _currentPalette[i * 3 + 2]);
}

void TovikEngine::setPaletteColor(uint8 index, uint8 r, uint8 g, uint8 b) {
	const byte rgb[3] = {to8Bit(r & 63), to8Bit(g & 63), to8Bit(b & 63)};
	g_system->getPaletteManager()->setPalette(rgb, index, 1);
}

void TovikEngine::updatePalette(int count) {
	if (count > 768 || count < 0)
		error("updatePalette() count %d", count);
	byte rgb[768];
	// Converts the first count channel bytes; only count / 3 whole entries from entry 0 are sent,
	// so 624 uploads entries 0-207 and leaves the panel entries from 0xD0 as they were.
	for (int i = 0; i < count; i++)
		rgb[i] = to8Bit(_currentPalette[i] & 63);
	if (count / 3 > 0)
		g_system->getPaletteManager()->setPalette(rgb, 0, count / 3);
}

void TovikEngine::setupDefaultPalette() {
	memset(_currentPalette, 0, sizeof(_currentPalette));
	_currentPalette[255 * 3] = _currentPalette[255 * 3 + 1] = _currentPalette[255 * 3 + 2] = 63;
	updatePalette(768);
}

void TovikEngine::scrollPalette(int a, int b) {
	// Rotates entries a to b by one place: entry b moves to a and each other entry moves up one.
	// memmove is needed because source and destination overlap. Ranges with a >= b, a below 0 or b
	// above 255 are ignored.
	if (a < 0 || b > 255 || a >= b)
		return;
	uint8 last[3];
	memcpy(last, _currentPalette + b * 3, 3);
	memmove(_currentPalette + (a + 1) * 3, _currentPalette + a * 3, (size_t)(b - a) * 3);
	memcpy(_currentPalette + a * 3, last, 3);
}

void TovikEngine::darkenPalette(uint8 *palette, int firstEntry, int lastEntry, int amount) {
	// Lowers each channel of entries firstEntry to lastEntry, clipped to 0-255, by amount,
	// stopping at 0; palette can be any 768-byte buffer, not only _currentPalette.
	for (int i = MAX(firstEntry, 0) * 3; i < (MIN(lastEntry, 255) + 1) * 3; i++)
		palette[i] = (uint8)MAX(0, palette[i] - amount);
}

void TovikEngine::setInventoryPanelColors() {
	// Both branches fill entries 0xD0-0xEF of _targetPalette, which fadeIn then steps towards.
	if (isFloppy())
		loadDataInto(0x4DA, _targetPalette + 0xD0 * 3, 96);
	else
		memcpy(_targetPalette + 0xD0 * 3, PAL_96_1, sizeof(PAL_96_1));
}

void TovikEngine::setVerbPanelColors() {
	if (isFloppy())
		loadDataInto(0x4D9, _targetPalette + 0xF0 * 3, 48);
	else
		memcpy(_targetPalette + 0xF0 * 3, PAL_48_1, sizeof(PAL_48_1));
}

void TovikEngine::fadeOut(int count) {
	debugC(9, kDebugEngine, "fadeOut(%d)", count);
	count = CLIP(count, 0, 768);
	flushScreenToBackend();
	// The starting colours are saved in _targetPalette so each step can test them; whatever target
	// was there is lost.
	memcpy(_targetPalette, _currentPalette, count);
	for (int step = 0; step < kFadeSteps; step++) {
		// At step s a channel drops by 3 only while its starting value is at least 3s, so every
		// channel ends at 0: a start of 10 goes 7, 4, 1, 0 over steps 0-3, and 63 needs all 22
		// steps.
		const int threshold = step * 3;
		for (int i = 0; i < count; i++)
			if (_targetPalette[i] >= threshold)
				_currentPalette[i] = _currentPalette[i] <= 2 ? 0 : (uint8)(_currentPalette[i] - 3);
		updatePalette(count);
		g_system->updateScreen();
		g_system->delayMillis(kFadeDelayMillis);
	}
}

void TovikEngine::fadeIn(int count) {
	debugC(9, kDebugEngine, "fadeIn(%d)", count);
	count = CLIP(count, 0, 768);
	flushScreenToBackend();
	for (int step = 0; step < kFadeSteps; step++) {
		// Channels start rising once their target reaches 63 - 3s and rise by 3, capped at the
		// target, so from black all finish together: a target of 63 rises from step 0, a target of
		// 10 only from step 18 (threshold 9), giving 3, 6, 9, 10.
		const int threshold = 63 - step * 3;
		for (int i = 0; i < count; i++)
			if (_targetPalette[i] >= threshold)
				_currentPalette[i] = MIN<uint8>((uint8)(_currentPalette[i] + 3), _targetPalette[i]);
		updatePalette(count);
		g_system->updateScreen();
		g_system->delayMillis(kFadeDelayMillis);
	}
}

} // namespace Tovik
