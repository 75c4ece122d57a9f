// Palette tasks: the alarm pulse and the fades to and from a colour, worked
// in the work palette from the scene palette. Entries 240-255 never change.

#include "brimlock.h"

#include "common/debug.h"
#include "gfx/screen.h"

#include <cstring>

namespace Brimlock {

namespace {

/** Palette entries the effects touch. */
const int kEffectEntries = 240;
const int kAlarmSlot = 1;
const int kFadeSlot = 3;
// For each task slot, these are the types that startPaletteTask takes to restart or stop it: the
// alarm slot starts with 3 and stops with 4, the fade slot starts with 7 and stops with 9, and -1
// falls through to nothing.
const int16 kStartTypes[kPaletteTaskCount] = {1, 3, 5, 7, -1};
const int16 kStopTypes[kPaletteTaskCount] = {2, 4, 6, 9, -1};

} // namespace

void BrimlockEngine::blendPalette(const byte *palette, int16 r, int16 g, int16 b, int16 amount) {
	const int16 target[3] = {r, g, b};
	for (int i = 0; i < kEffectEntries * 3; i++) {
		const int c = palette[i];
		// Each channel of the first 240 entries moves amount/256 of the way to the target: channel
		// 200, target 0 and amount 128 give 200 - 100 = 100.
		_palette[i] = (byte)(c + ((amount * (target[i % 3] - c)) >> 8));
	}
}

void BrimlockEngine::fadeInOutColor(const byte *palette, int16 direction, int16 r, int16 g, int16 b, int16 amount) {
	blendPalette(palette, r, g, b, direction == 1 ? (int16)(255 - amount) : amount);
}

void BrimlockEngine::blendFade(int16 amount) {
	const PaletteTask &fade = _paletteTasks[kFadeSlot];
	// The fade colour is packed in the task: red is the high byte of value1, green its low byte
	// and blue the high byte of value2, while a low byte of 1 in value2 marks a fade in; the
	// uint16 casts keep the shifts free of sign extension.
	blendPalette(_basePalette, (int16)((uint16)fade.value1 >> 8), (int16)(fade.value1 & 0xFF),
	             (int16)((uint16)fade.value2 >> 8), amount);
}

void BrimlockEngine::startPaletteTask(int16 type, int16 value1, int16 value2, int16 value3) {
	switch (type) {
	case 3: {
		PaletteTask &alarm = _paletteTasks[kAlarmSlot];
		alarm.active = true;
		// The first alarm pulse comes after value3 ticks, and each later pulse after the same
		// period.
		alarm.value3 = alarm.counter = value3;
		debug("alarm: %d, %d, %d", value1, value2, value3);
		break;
	}
	case 4:
		_paletteTasks[kAlarmSlot].active = false;
		break;
	case 7: {
		PaletteTask &fade = _paletteTasks[kFadeSlot];
		fade.active = true;
		fade.value1 = value1;
		fade.value2 = value2;
		const bool fadeIn = (value2 & 0xFF) == 1;
		// The starting blend is applied at once: a fade in starts fully at the colour, a fade out
		// at the scene palette.
		blendFade(fadeIn ? 255 : 0);
		// A duration below one tick counts as one.
		const int16 duration = MAX<int16>(value3, 1);
		// Short fades step by 255 / duration on every tick, so 50 ticks give 5 per tick; from 256
		// ticks on, the step is 1 every duration / 255 ticks, so 1020 ticks give one step every 4.
		const int16 step = duration < 256 ? (int16)(255 / duration) : 1;
		const int16 interval = duration < 256 ? 1 : (int16)(duration / 255);
		fade.value3 = step;
		fade.counter = _fadeInterval = interval;
		_fadeProgress = 0;
		break;
	}
	case 8:
	case 9: {
		PaletteTask &fade = _paletteTasks[kFadeSlot];
		fade.active = false;
		// Stopping jumps straight to the fade's end blend and sets the screen palette at once.
		blendFade((fade.value2 & 0xFF) == 1 ? 0 : 255);
		_screen->setFullPalette(_palette);
		break;
	}
	case 10:
		unloadBackground();
		break;
	default:
		break;
	}
}

void BrimlockEngine::updatePaletteTasks() {
	PaletteTask &alarm = _paletteTasks[kAlarmSlot];
	if (alarm.active) {
		alarm.counter = (int16)(alarm.counter - _frameTicks);
		if (alarm.counter <= 0) {
			alarm.counter = alarm.value3;
			// Entry 0 is copied unchanged; entries 1 to 239 keep their red and lose _alarmLevel
			// from green and blue, floored at 0.
			memcpy(_palette, _basePalette, 3);
			for (int i = 1; i < kEffectEntries; i++) {
				_palette[i * 3] = _basePalette[i * 3];
				_palette[i * 3 + 1] = (byte)MAX(_basePalette[i * 3 + 1] - _alarmLevel, 0);
				_palette[i * 3 + 2] = (byte)MAX(_basePalette[i * 3 + 2] - _alarmLevel, 0);
			}
			const int16 next = (int16)(_alarmLevel + _alarmStep);
			_alarmLevel = next;
			// The level bounces: when a step takes it below 11 or above 79, the step's sign flips,
			// so 78 plus 4 gives 82 and the next step is -4.
			if (next < 11 || next > 79)
				_alarmStep = (int16)-_alarmStep;
			_paletteChanged = true;
		}
	}
	PaletteTask &fade = _paletteTasks[kFadeSlot];
	if (fade.active) {
		fade.counter = (int16)(fade.counter - _frameTicks);
		if (fade.counter <= 0) {
			fade.counter = _fadeInterval;
			_fadeProgress = (int16)(_fadeProgress + fade.value3);
			if (_fadeProgress > 255) {
				_fadeProgress = 255;
				fade.active = false;
			}
			// For a fade in, the blend amount runs down from 255 as progress rises.
			blendFade((fade.value2 & 0xFF) == 1 ? (int16)(255 - _fadeProgress) : _fadeProgress);
			_paletteChanged = true;
		}
	}
}

void BrimlockEngine::restorePaletteTasks() {
	for (int i = 0; i < kPaletteTaskCount; i++)
		if (_paletteTasks[i].active)
			startPaletteTask(kStopTypes[i], 0, 0, 0);
}

void BrimlockEngine::restartPaletteTasks() {
	for (int i = 0; i < kPaletteTaskCount; i++) {
		const PaletteTask &task = _paletteTasks[i];
		if (task.active)
			startPaletteTask(kStartTypes[i], task.value1, task.value2, MAX<int16>(task.value3, 1));
	}
}

void BrimlockEngine::clearPaletteTasks() {
	for (PaletteTask &task : _paletteTasks) {
		task.active = false;
		task.type = -1;
	}
}

bool BrimlockEngine::isFadeRunning() const {
	return _paletteTasks[kFadeSlot].active;
}

} // namespace Brimlock
