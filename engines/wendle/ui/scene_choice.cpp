// The main scene screen: scene choices, the game clock and the day chip.

#include "olm.h"

#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/managed_surface.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

#include <cmath>

namespace Olm {

// Runs the main scene screen: a picture box, up to nine stacked choice buttons, and a clock with a
// day chip. showActiveSceneChoiceControls sizes the button list from the set's labels and its
// _lTblBin word, captures the backing behind the buttons, and draws them.
// handleSceneChoiceSelection records the selected value and a clock delta from _lTimBin, then runs
// the dispatcher. The delta takes effect when the clock is next drawn, through
// applyPendingClockTickDelta. The backing must be captured before the buttons are drawn, so that
// restoring it erases their faces and labels.
const ButtonControlRecord kSceneChoiceButtonTable[10] = {
	{100, 0, 0, 0, 0},
	{101, 432, 48, 192, 40},
	{102, 432, 94, 192, 40},
	{103, 432, 140, 192, 40},
	{104, 432, 186, 192, 40},
	{105, 432, 232, 192, 40},
	{106, 432, 278, 192, 40},
	{107, 432, 324, 192, 40},
	{108, 432, 370, 192, 40},
	{109, 432, 416, 192, 40},
};

namespace {

// Button n (1 to 8) gives bit n - 1; the move button gives 255.
const byte kSceneChoiceValueByButtonIndex[10] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 255};
const int kMaxLabelButtons = 8;
const int kMaxButtons = 9;
const int kButtonFaceY = 528;
const Common::Rect kScenePictureBox(16, 48, 416, 248);
const int kClockPivotX = 85;
const int kClockPivotY = 408;
const Common::Rect kClockArea(37, 359, 133, 455);
const Common::Rect kClockAndChipArea(37, 359, 228, 455);
const int kChipX = 140;
const int kChipY = 364;
const int kChipWidth = 88;
const int kChipHeight = 50;
const uint32 kSelectionPressMillis = 80;

// The value is cast to signed first, so a word at or above 2^31 clamps to 0. Other values clamp to
// 0 to 4; for example, 7 gives 4.
int clampDayIndex(uint32 index) {
	const int32 value = (int32)index;
	return value < 0 ? 0 : (value > 4 ? 4 : value);
}

// Halves round toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(double v) {
	return (int)std::floor(v + 0.5);
}

const char *mainBitmapName(uint32 nightFlag) {
	return nightFlag ? "16mmainn.bmp" : "16mmain.bmp";
}

} // namespace

// A set with 3 labels shows buttons 1 to 3. Button 4, the move button, is visible only while the
// table value is non-zero. The label count is capped at 8.
bool OlmEngine::isSceneChoiceButtonVisible(int button) const {
	const uint32 set = state(kStateSceneChoiceSet);
	int labels = set < _texts.sceneChoiceTexts.size() ? (int)_texts.sceneChoiceTexts[set].size() : 0;
	labels = MIN(labels, kMaxLabelButtons);
	if (button <= labels)
		return true;
	return button == _sceneChoiceMoveButtonIndex && state(kStateSceneChoiceTableValue) != 0;
}

bool OlmEngine::showActiveSceneChoiceControls() {
	const uint32 set = state(kStateSceneChoiceSet);
	// Coming from another screen, the map music and controls are torn down and the main scene is
	// revealed again before the choices go on it. The mode becomes the main scene even if the set
	// then proves empty.
	if (_screenMode != kScreenMainScene && _screenMode != kScreenSceneReplay) {
		stopMapMoveMovie();
		_sceneChoiceActive = _mapControlsActive = false;
		freeSceneChoiceBacking();
		drawMainSceneScreen(true);
	}
	_screenMode = kScreenMainScene;
	if (set == 0)
		return false;
	if (set >= _texts.sceneChoiceTexts.size() || _texts.sceneChoiceTexts[set].empty()) {
		warning("OlmEngine::showActiveSceneChoiceControls(): Scene choice set %d has no parsed text", (int)set);
		return false;
	}
	// Each set uses word 2 * set - 1 of _lTblBin, so set 3 reads word 5. A missing word counts as
	// 0, which hides the move button.
	const uint64 tableIndex = 2 * (uint64)set - 1;
	state(kStateSceneChoiceTableValue) = tableIndex < _lTblBin.size() ? _lTblBin[tableIndex] : 0;
	// The move button sits one past the last label, capped at 9, and the count leaves it out when
	// the table value is 0. With 3 labels and a non-zero value, both are 4; with a zero value, the
	// count is 3.
	_sceneChoiceMoveButtonIndex = MIN<int>((int)_texts.sceneChoiceTexts[set].size() + 1, kMaxButtons);
	_sceneChoiceButtonCount = _sceneChoiceMoveButtonIndex - (state(kStateSceneChoiceTableValue) == 0 ? 1 : 0);

	// The picture is clipped to the 400 by 200 box; if the file is missing, the box keeps its
	// previous contents.
	if (Graphics::Surface *picture = loadDiscBitmap(Common::String::format("bmp/select/16m/sel%03u.bmp", set))) {
		copyToScreen(*picture,
		             Common::Rect(MIN<int>(picture->w, kScenePictureBox.width()),
		                          MIN<int>(picture->h, kScenePictureBox.height())),
		             kScenePictureBox.left, kScenePictureBox.top);
		picture->free();
		delete picture;
	}
	drawSceneChoiceControlStrip(0, false);
	captureSceneChoiceBacking();
	drawSceneChoiceButtons((int)set, true, -1);
	_sceneChoiceActive = true;
	_sceneIdleTicks = 0;
	writeContinueState();
	return true;
}

const Graphics::Font *OlmEngine::labelFont() const {
	if (_ownerDrawFont)
		return _ownerDrawFont.get();
	return FontMan.getFontByUsage(Graphics::FontManager::kBigGUIFont);
}

// The text is centred vertically in the button, for example at b.y + 12 for a 16-pixel font, and
// one pixel higher in Korean. It is drawn twice: an under-colour copy one pixel right and down,
// then the label colour on top. The dirty rectangle covers both copies.
void OlmEngine::drawSceneChoiceLabel(const Graphics::Font &font, int button, const Common::U32String &text,
                                     bool highlighted) {
	const ButtonControlRecord &b = kSceneChoiceButtonTable[button];
	int textY = b.y + (b.height - font.getFontHeight()) / 2;
	if (isKorean())
		textY--;
	const uint32 under = highlighted ? screenColor(255, 211, 131) : screenColor(246, 211, 104);
	const uint32 label = highlighted ? screenColor(140, 60, 5) : screenColor(115, 75, 32);
	Graphics::Surface &dst = _screen->rawSurface();
	font.drawString(&dst, text, b.x + 11, textY + 1, b.width - 10, under, Graphics::kTextAlignLeft);
	font.drawString(&dst, text, b.x + 10, textY, b.width - 10, label, Graphics::kTextAlignLeft);
	_screen->addDirtyRect(Common::Rect(b.x + 10, textY, b.x + b.width + 1, textY + font.getFontHeight() + 1));
}

// A button of -1 redraws every button unhighlighted. A button from 1 to 9 restores and redraws
// only that button, highlighted. A button of 0 draws nothing and only refreshes the screen. Every
// face is the same strip of the main bitmap at y 528.
void OlmEngine::drawSceneChoiceButtons(int set, bool update, int button) {
	const Graphics::Font *font = labelFont();
	if (button == -1) {
		restoreSceneChoiceBacking(false);
	} else if (button >= 0 && button <= kMaxButtons && _sceneChoiceBacking && button >= 1) {
		const Common::Rect r = kSceneChoiceButtonTable[button].rect();
		copyToScreen(*_sceneChoiceBacking,
		             Common::Rect(r.left - _sceneChoiceBackingRect.left, r.top - _sceneChoiceBackingRect.top,
		                          r.right - _sceneChoiceBackingRect.left, r.bottom - _sceneChoiceBackingRect.top),
		             r.left, r.top);
	}
	if (const Graphics::Surface *main = getUiBitmap(mainBitmapName(state(kStateNightFlag)))) {
		const int first = button == -1 ? 1 : button;
		const int last = button == -1 ? MIN(_sceneChoiceButtonCount, kMaxButtons) : button;
		for (int n = MAX(first, 1); n <= MIN(last, kMaxButtons); n++) {
			const ButtonControlRecord &b = kSceneChoiceButtonTable[n];
			if (isSceneChoiceButtonVisible(n) && b.width <= main->w && b.height + kButtonFaceY <= main->h)
				copyToScreen(*main, Common::Rect(0, kButtonFaceY, b.width, kButtonFaceY + b.height), b.x, b.y);
		}
	}
	const bool validSet = set >= 0 && (uint)set < _texts.sceneChoiceTexts.size();
	if (font && validSet && button != 0) {
		const Common::Array<Common::U32String> &labels = _texts.sceneChoiceTexts[set];
		const int count = (int)labels.size();
		bool moveButton = button == -1;
		if (button == -1) {
			if (count > 0 && _sceneChoiceButtonCount > 0) {
				// Labels go on buttons from 1 up until the labels, the button count or the nine
				// slots run out. With 3 labels and a count of 4, buttons 1 to 3 get labels and the
				// move label goes on button 4.
				for (int i = 0;; i++) {
					drawSceneChoiceLabel(*font, i + 1,
					                     translateTextForDisplay(kTextTranslationSceneChoice, set, i, labels[i]), false);
					if (i + 1 >= count || i + 1 >= _sceneChoiceButtonCount || i + 1 >= kMaxButtons)
						break;
				}
			}
		} else if (button >= 1 && button <= kMaxButtons) {
			if (count >= button)
				drawSceneChoiceLabel(
				    *font, button,
				    translateTextForDisplay(kTextTranslationSceneChoice, set, button - 1, labels[button - 1]), true);
			moveButton = button == _sceneChoiceMoveButtonIndex;
		}
		if (moveButton && state(kStateSceneChoiceTableValue) != 0 && _sceneChoiceMoveButtonIndex >= 1 &&
		    _sceneChoiceMoveButtonIndex <= kMaxButtons)
			drawSceneChoiceLabel(*font, _sceneChoiceMoveButtonIndex,
			                     translateTextForDisplay(kTextTranslationSceneChoiceMove, 0, 0,
			                                             _texts.sceneChoiceMoveText),
			                     button == _sceneChoiceMoveButtonIndex);
	}
	if (update)
		updateScreen();
}

// The button must be active, visible and within the count. After the pressed face shows for 80 ms,
// choices are switched off and the picture box is cleared before the dispatcher runs.
void OlmEngine::handleSceneChoiceSelection(int button) {
	if (!_sceneChoiceActive || button < 1 || button > _sceneChoiceButtonCount || button > kMaxButtons ||
	    !isSceneChoiceButtonVisible(button))
		return;
	const uint32 set = state(kStateSceneChoiceSet);
	drawSceneChoiceButtons((int)set, true, button);
	delayWithEventPolling(kSelectionPressMillis);
	stopSceneIdleMovie();
	_sceneChoiceActive = false;
	state(kStateMovieHistoryCount) = 0;
	if (button == _sceneChoiceMoveButtonIndex && state(kStateSceneChoiceTableValue) != 0) {
		state(kStateSelectedValue) = 255;
	} else {
		state(kStateSelectedValue) = kSceneChoiceValueByButtonIndex[button];
		// Each set owns 8 signed bytes in _lTimBin, so set 2, button 3 reads byte 10. The move
		// button takes no clock delta.
		const uint64 i = ((uint64)set - 1) * 8 + (uint64)(button - 1);
		if (set >= 1 && i < _lTimBin.size())
			_pendingClockTickDelta = (int8)_lTimBin[i];
	}
	clearSceneChoiceAfterSelection();
	processGameStateDispatcher(true);
}

void OlmEngine::handleSceneChoiceClick(const Common::Point &p) {
	if (!_sceneChoiceActive || _sceneChoiceButtonCount < 1)
		return;
	for (int n = 1; n <= MIN(_sceneChoiceButtonCount, kMaxButtons); n++) {
		if (isSceneChoiceButtonVisible(n) && kSceneChoiceButtonTable[n].hit(p)) {
			handleSceneChoiceSelection(n);
			return;
		}
	}
}

void OlmEngine::handleSceneChoiceKeyboardSelection(int n) {
	if (!_sceneChoiceActive || n < 1 || n > kMaxButtons)
		return;
	// Key 9 selects the move button whenever the table value is non-zero, wherever that button
	// sits: with 3 labels, pressing 9 picks button 4.
	if (n == kMaxButtons && state(kStateSceneChoiceTableValue) != 0)
		handleSceneChoiceSelection(_sceneChoiceMoveButtonIndex);
	else if (n <= _sceneChoiceButtonCount && isSceneChoiceButtonVisible(n))
		handleSceneChoiceSelection(n);
}

void OlmEngine::captureSceneChoiceBacking() {
	freeSceneChoiceBacking();
	// The backing spans the union of all nine button rectangles, (432, 48) to (624, 456), whatever
	// the button count.
	Common::Rect r = kSceneChoiceButtonTable[1].rect();
	for (int n = 2; n <= kMaxButtons; n++)
		r.extend(kSceneChoiceButtonTable[n].rect());
	_sceneChoiceBacking = new Graphics::Surface();
	_sceneChoiceBacking->create(r.width(), r.height(), _screen->format);
	copyClipped(*_sceneChoiceBacking, _screen->rawSurface(), r, 0, 0);
	_sceneChoiceBackingRect = r;
}

void OlmEngine::restoreSceneChoiceBacking(bool update) {
	if (!_sceneChoiceBacking)
		return;
	for (int n = 1; n <= MIN(_sceneChoiceButtonCount, kMaxButtons); n++) {
		if (!isSceneChoiceButtonVisible(n))
			continue;
		const Common::Rect r = kSceneChoiceButtonTable[n].rect();
		// Backing coordinates are screen coordinates minus the backing origin.
		copyToScreen(*_sceneChoiceBacking,
		             Common::Rect(r.left - _sceneChoiceBackingRect.left, r.top - _sceneChoiceBackingRect.top,
		                          r.right - _sceneChoiceBackingRect.left, r.bottom - _sceneChoiceBackingRect.top),
		             r.left, r.top);
	}
	if (update)
		updateScreen();
}

void OlmEngine::freeSceneChoiceBacking() {
	if (_sceneChoiceBacking) {
		_sceneChoiceBacking->free();
		delete _sceneChoiceBacking;
		_sceneChoiceBacking = nullptr;
	}
}

void OlmEngine::clearSceneChoiceAfterSelection() {
	fillScreenRect(kScenePictureBox, screenColor(0, 0, 0));
	freeSceneChoiceBacking();
	updateScreen();
}

void OlmEngine::notifyGameClockTicksChanged() {
	const int32 ticks = (int32)state(kStateClockTicks);
	if (ticks == _lastReportedClockTicks)
		return;
	_lastReportedClockTicks = ticks;
	// Ticks count minutes: 1500 ticks gives an m of 60, logged as 01:00 on day 10 plus the clamped
	// disc index. The log runs only when the value has changed since the last report.
	const int32 m = ticks % 1440;
	const int32 hour = m / 60;
	debug(1, "Olm clock: 11/%02d %02d:%02d (ticks=%d / 0x%04x)", 10 + clampDayIndex(state(kStateRequiredDiscIndex)),
	      hour, m - 60 * hour, ticks, (uint32)ticks);
}

void OlmEngine::applyPendingClockTickDelta() {
	// The signed delta is added through a uint32 cast, so a delta of -5 lowers the clock by 5
	// under modulo 2^32 arithmetic. Clearing it afterwards makes each delta apply only once.
	state(kStateClockTicks) += (uint32)_pendingClockTickDelta;
	_pendingClockTickDelta = 0;
	notifyGameClockTicksChanged();
}

void OlmEngine::renderClockAndChipToSurface(Graphics::Surface &dst, int hours, int minutes) {
	const int m = minutes % 1440;
	const int h = hours % 24;
	const double degrees = 0.017453292519943295;
	const double a = (h * 30 + m * 0.5) * degrees;
	const double b = m * 6 * degrees;
	Graphics::ManagedSurface target(&dst, Common::DisposeAfterUse::NO);
	const uint32 hand = dst.format.ARGBToColor(0xFF, 80, 80, 80);
	target.drawThickLine(kClockPivotX, kClockPivotY, kClockPivotX + roundHalfUp(25 * std::sin(a)),
	                     kClockPivotY - roundHalfUp(25 * std::cos(a)), 4, 4, hand);
	target.drawThickLine(kClockPivotX, kClockPivotY, kClockPivotX + roundHalfUp(32 * std::sin(b)),
	                     kClockPivotY - roundHalfUp(32 * std::cos(b)), 3, 3, hand);
	if (const Graphics::Surface *chip = getUiBitmap("16mchip.bmp")) {
		const int k = clampDayIndex(state(kStateRequiredDiscIndex));
		// The chip bitmap holds 88-pixel frames side by side, one for each clamped day index from
		// 0 to 4. The width check requires frame k to fit completely.
		if (chip->w > kChipWidth * k + 87 && chip->h >= kChipHeight)
			copyClipped(dst, *chip, Common::Rect(kChipWidth * k, 0, kChipWidth * (k + 1), kChipHeight), kChipX, kChipY);
	}
}

void OlmEngine::drawAnalogClockAndChip(int hours, int minutes, bool update) {
	const bool map = _screenMode == kScreenMap || _screenMode == kScreenMapReplay;
	// Only the 96 by 96 clock area is restored from the background; the chip frame is copied over
	// its old image.
	if (const Graphics::Surface *background = getUiBitmap(map ? "16mmap.bmp" : mainBitmapName(state(kStateNightFlag))))
		copyToScreen(*background, kClockArea, kClockArea.left, kClockArea.top);
	renderClockAndChipToSurface(_screen->rawSurface(), hours, minutes);
	_screen->addDirtyRect(kClockAndChipArea);
	if (update)
		updateScreen();
}

void OlmEngine::drawClockAndChipIndicator(bool update) {
	applyPendingClockTickDelta();
	drawAnalogClockAndChip(0, (int)state(kStateClockTicks), update);
}

bool OlmEngine::drawMainSceneScreen(bool reveal) {
	Graphics::Surface *main = loadBitmap(mainBitmapName(state(kStateNightFlag)));
	if (!main)
		return false;
	// The pending delta is applied before the hands are drawn into the loaded bitmap, so the
	// revealed screen already shows the new time.
	applyPendingClockTickDelta();
	renderClockAndChipToSurface(*main, 0, (int)state(kStateClockTicks));
	if (reveal)
		blitScreenWithLineReveal(*main, false);
	else
		copyToScreen(*main, Common::Rect(kScreenWidth, kScreenHeight), 0, 0);
	main->free();
	delete main;
	_sceneIdleTicks = 0;
	_screenMode = kScreenMainScene;
	_tickReferenceMillis = g_system->getMillis();
	updateScreen();
	return true;
}

void OlmEngine::showMainSceneScreen() {
	stopMapMoveMovie();
	_sceneChoiceActive = _mapControlsActive = false;
	freeSceneChoiceBacking();
	drawMainSceneScreen(true);
}

} // namespace Olm
