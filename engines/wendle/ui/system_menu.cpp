// The system menu: save and load slots, return to title, exit, the wave volume
// and the confirmation dialog (also used by the title screen).

#include "olm.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace Olm {

// Index 0 is an empty placeholder; entries 1 to 4 are the save, load, return-to-title and exit
// buttons, indexed by their id minus 500 both when drawn and when hit-tested.
const ButtonControlRecord kSystemSubmodeButtonTable[5] = {
	{500, 0, 0, 0, 0},
	{501, 380, 53, 240, 44},
	{502, 380, 120, 240, 44},
	{503, 380, 216, 240, 44},
	{504, 505, 404, 96, 48},
};

// Index 0 is unused; rows 1 to 8 are the save slots, each 288 by 32 and stacked 32 pixels apart
// from y 46, and drawSlotRow and handleSaveLoadSlotClick index them directly by slot number.
const ButtonControlRecord kSystemButtonTable[9] = {
	{550, 0, 0, 0, 0},        {551, 41, 46, 288, 32},  {552, 41, 78, 288, 32},
	{553, 41, 110, 288, 32},  {554, 41, 142, 288, 32}, {555, 41, 174, 288, 32},
	{556, 41, 206, 288, 32},  {557, 41, 238, 288, 32}, {558, 41, 270, 288, 32},
};

namespace {

// Faces of the four buttons in "16msys.bmp": normal, then pressed or selected.
const Common::Point kSubmodeNormalFace[5] = {{0, 0}, {0, 736}, {0, 824}, {240, 736}, {274, 824}};
// Indexed like kSystemSubmodeButtonTable; the face's size comes from that table's width and
// height, so both tables must stay in step.
const Common::Point kSubmodePressedFace[5] = {{0, 0}, {0, 780}, {0, 868}, {240, 780}, {368, 824}};

// The bar is 148 pixels wide (294 to 442), which matches kVolumeBarSteps, so one pixel stands for
// one step.
const Common::Rect kVolumeBar(294, 425, 442, 449);
const Common::Rect kVolumeMinus(268, 407, 290, 439);
const Common::Rect kVolumePlus(444, 407, 466, 439);
// Bar fill width is _waveVolume * 148 / 65535: 65535 fills all 148 pixels, 32767 fills 73, and
// anything below 443 gives 0, so nothing is drawn.
const int kVolumeBarSteps = 148;
// Added or taken once per pass of repeatVolumeButton's loop, so going from 0 to full takes 52
// passes.
const int kVolumeButtonStep = 1280;
const int kMaxWaveVolume = 65535;
// Slot backgrounds sit in the bitmap as one 32-pixel strip per slot, starting here; slot 3, for
// example, reads from y 544.
const int kSlotBackgroundY = 480;

// The dialog covers 352 by 96 pixels; showSystemConfirmationDialog saves and restores exactly this
// region.
const Common::Rect kDialogArea(144, 192, 496, 288);
const Common::Point kDialogBoxSource(0, 80);
const int kDialogButtonWidth = 64;
const int kDialogButtonHeight = 24;
const int kDialogButtonY = 254;
const int kOkAloneX = 420;
const int kOkWithCancelX = 344;
const int kCancelX = 420;
// Element 0 is the normal face and element 1 the pressed face; the same holds for kCancelFaces.
const Common::Point kOkFaces[2] = {{23, 50}, {87, 50}};
const Common::Point kCancelFaces[2] = {{151, 50}, {215, 50}};
const uint32 kPressMillis = 80;
const uint32 kDialogSleepMillis = 10;

enum DialogHit { kDialogMiss = 0, kDialogOk = 1, kDialogCancel = 2 };

// Builds a source rectangle in a bitmap from a top-left corner and a size.
Common::Rect faceRect(const Common::Point &face, int w, int h) {
	return Common::Rect(face.x, face.y, face.x + w, face.y + h);
}

} // namespace

void OlmEngine::enterSystemMenu() {
	// Read by activateSystemExitButton to decide whether the main scene must be redrawn on
	// leaving.
	_screenModeBeforeMovie = _screenMode;
	_systemSubmode = 0;
	_sceneChoiceActive = _mapControlsActive = false;
	// The movie that belongs to the current mode is stopped before the general stopActiveMovie.
	if (_screenMode == kScreenMainScene)
		stopSceneIdleMovie();
	else if (_screenMode == kScreenMap)
		stopMapMoveMovie();
	stopActiveMovie();
	playUiSound();
	startMenuBackgroundMusic();
	// The result is ignored; if the bitmap fails to load, _screenMode stays unchanged.
	showSystemScreen();
}

// The bitmap is loaded fresh and owned here; clock and volume bar are drawn into it so the whole
// screen goes out in one copy. The mode switches only after success, and the submode buttons come
// from the cached UI bitmap.
bool OlmEngine::showSystemScreen() {
	Graphics::Surface *sys = loadBitmap("16msys.bmp");
	if (!sys)
		return false;
	// Pending ticks are applied first so the clock drawn below is current.
	applyPendingClockTickDelta();
	// Resyncs from the configuration so the bar reflects volume changes made outside this menu.
	syncSystemWaveVolumeFromMixer();
	renderClockAndChipToSurface(*sys, 0, (int)state(kStateClockTicks));
	const int width = _waveVolume * kVolumeBarSteps / kMaxWaveVolume;
	if (width > 0) {
		Common::Rect bar(kVolumeBar.left, kVolumeBar.top, kVolumeBar.left + width, kVolumeBar.bottom);
		// Clipped to the bitmap in case it is smaller than the bar's position.
		bar.clip(Common::Rect(sys->w, sys->h));
		if (!bar.isEmpty())
			Graphics::ManagedSurface(sys, Common::DisposeAfterUse::NO)
			    .fillRect(bar, sys->format.ARGBToColor(0xFF, 0xFF, 0xFF, 0xFF));
	}
	copyToScreen(*sys, Common::Rect(kScreenWidth, kScreenHeight), 0, 0);
	// The pixels are freed before the Surface object itself is deleted.
	sys->free();
	delete sys;
	_screenMode = kScreenSystemMenu;
	drawSystemSubmodeButtons(false);
	updateScreen();
	return true;
}

// Only ids 501 to 504 are drawn; any other id does nothing. The cached bitmap is not freed here.
void OlmEngine::drawSystemSubmodeButton(int id, bool pressed, bool update) {
	const int n = id - 500;
	if (n < 1 || n > 4)
		return;
	const Graphics::Surface *sys = getUiBitmap("16msys.bmp");
	if (!sys)
		return;
	const ButtonControlRecord &b = kSystemSubmodeButtonTable[n];
	copyToScreen(*sys, faceRect(pressed ? kSubmodePressedFace[n] : kSubmodeNormalFace[n], b.width, b.height), b.x,
	             b.y);
	if (update)
		updateScreen();
}

void OlmEngine::drawSystemSubmodeButtons(bool update) {
	// Only save (1) and load (2) can appear pressed, and only while that submode is selected;
	// return and exit are always drawn normal.
	for (int n = 1; n <= 4; n++)
		drawSystemSubmodeButton(500 + n, (n == 1 && _systemSubmode == 1) || (n == 2 && _systemSubmode == 2), false);
	if (update)
		updateScreen();
}

// Draws the slot's background strip and then a label built from the save header, using the
// occupied text when readSaveSlotHeader succeeds and the empty text otherwise.
void OlmEngine::drawSlotRow(int slot) {
	const ButtonControlRecord &row = kSystemButtonTable[slot];
	if (const Graphics::Surface *sys = getUiBitmap("16msys.bmp"))
		copyToScreen(*sys,
		             Common::Rect(0, kSlotBackgroundY + 32 * (slot - 1), row.width,
		                          kSlotBackgroundY + 32 * (slot - 1) + row.height),
		             row.x, row.y);
	int32 discIndex = 0, clockTicks = 0;
	Common::U32String text;
	if (readSaveSlotHeader(slot, discIndex, clockTicks))
		text = formatSystemClockTextForDisplay("save_slot_occupied", _texts.systemTexts[kSystemTextSlotOccupied], slot,
		                                       discIndex, clockTicks);
	else
		text = formatSystemTextForDisplay("save_slot_empty", _texts.systemTexts[kSystemTextSlotEmpty], slot);
	const Graphics::Font *font = labelFont();
	// Centres the text vertically: a 32-pixel row with a 16-pixel font gives row.y + 8. Korean
	// text is lifted one more pixel.
	int y = row.y + (row.height - font->getFontHeight()) / 2;
	if (isKorean())
		y--;
	font->drawString(&_screen->rawSurface(), text, row.x, y, row.width, screenColor(0, 0, 0),
	                 Graphics::kTextAlignCenter);
	// The text goes straight onto the raw surface, so the row must be marked dirty by hand.
	_screen->addDirtyRect(row.rect());
}

void OlmEngine::drawSystemSaveLoadSlots(bool update) {
	// drawSlotRow indexes the system texts, so nothing is drawn unless the full table is present.
	if (_texts.systemTexts.size() < kSystemTextCount)
		return;
	for (int slot = 1; slot <= 8; slot++)
		drawSlotRow(slot);
	if (update)
		updateScreen();
}

void OlmEngine::drawSystemWaveVolumeIndicator(bool update) {
	// Restoring the empty bar first lets a shorter fill erase the longer one drawn before.
	if (const Graphics::Surface *sys = getUiBitmap("16msys.bmp"))
		copyToScreen(*sys, kVolumeBar, kVolumeBar.left, kVolumeBar.top);
	const int width = _waveVolume * kVolumeBarSteps / kMaxWaveVolume;
	if (width > 0)
		fillScreenRect(Common::Rect(kVolumeBar.left, kVolumeBar.top, kVolumeBar.left + width, kVolumeBar.bottom),
		               screenColor(255, 255, 255));
	if (update)
		updateScreen();
}

void OlmEngine::syncSystemWaveVolumeFromMixer() {
	// Config volumes run 0 to 255; a missing key counts as full.
	const int music = ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : 255;
	const int sfx = ConfMan.hasKey("sfx_volume") ? ConfMan.getInt("sfx_volume") : 255;
	const int v = MAX(music, sfx);
	// The louder of the two settings is mapped to 0 to 65535 with rounding: 128 gives (128 * 65535
	// + 127) / 255 = 32896.
	_waveVolume = v >= 255 ? kMaxWaveVolume : CLIP((v * kMaxWaveVolume + 127) / 255, 0, kMaxWaveVolume);
}

void OlmEngine::applySystemWaveVolume() {
	// Rounds half up to the mixer's 0 to 256 range and the config's 0 to 255 range; 65535 gives
	// 256 and 255. The config is not flushed here; handleSystemWaveVolumeClick flushes it.
	const int mixerVolume = CLIP((_waveVolume * 256 + 32767) / kMaxWaveVolume, 0, 256);
	const int configVolume = CLIP((_waveVolume * 255 + 32767) / kMaxWaveVolume, 0, 255);
	if (Audio::Mixer *mixer = g_system->getMixer()) {
		mixer->setVolumeForSoundType(Audio::Mixer::kMusicSoundType, mixerVolume);
		mixer->setVolumeForSoundType(Audio::Mixer::kSFXSoundType, mixerVolume);
	}
	ConfMan.setInt("music_volume", configVolume);
	ConfMan.setInt("sfx_volume", configVolume);
}

// Steps the volume once per pass while the button is held. The step comes before any event is
// read, so even a quick click moves the volume by one step. The loop ends on button release, on
// the end of the interact action, or on quit.
void OlmEngine::repeatVolumeButton(int step) {
	Common::EventManager *events = g_system->getEventManager();
	for (;;) {
		const int volume = CLIP(_waveVolume + step, 0, kMaxWaveVolume);
		// At a limit the clipped value equals the current one, so nothing is reapplied or redrawn.
		if (volume != _waveVolume) {
			_waveVolume = volume;
			applySystemWaveVolume();
			drawSystemWaveVolumeIndicator(true);
		}
		Common::Event event;
		while (events->pollEvent(event)) {
			switch (event.type) {
			case Common::EVENT_MOUSEMOVE:
				_mousePosition = event.mouse;
				break;
			case Common::EVENT_LBUTTONUP:
				return;
			case Common::EVENT_CUSTOM_ENGINE_ACTION_END:
				if (event.customType == kActionInteract)
					return;
				break;
			case Common::EVENT_QUIT:
			case Common::EVENT_RETURN_TO_LAUNCHER:
				quitGame();
				return;
			default:
				break;
			}
		}
		// Also catches quit requests raised somewhere other than this event loop.
		if (shouldQuit())
			return;
		// Keeps the cursor and the menu music serviced while the loop holds control.
		serviceCursorRefresh(false);
		updateMenuBackgroundMusic();
		g_system->delayMillis(1);
	}
}

bool OlmEngine::handleSystemWaveVolumeClick(const Common::Point &p) {
	if (kVolumeBar.contains(p)) {
		// The click's x offset picks the volume directly: x 368 gives t 74 and 74 * 65535 / 148 =
		// 32767.
		const int t = CLIP(p.x - kVolumeBar.left, 0, kVolumeBarSteps);
		const int volume = t * kMaxWaveVolume / kVolumeBarSteps;
		if (volume != _waveVolume) {
			_waveVolume = volume;
			applySystemWaveVolume();
			drawSystemWaveVolumeIndicator(true);
		}
	} else if (kVolumeMinus.contains(p)) {
		repeatVolumeButton(-kVolumeButtonStep);
	} else if (kVolumePlus.contains(p)) {
		repeatVolumeButton(kVolumeButtonStep);
	} else {
		return false;
	}
	// Reached after any handled click, including a held minus or plus once it is released.
	ConfMan.flushToDisk();
	return true;
}

bool OlmEngine::handleSystemClick(const Common::Point &p) {
	// On the title screen only slot clicks count, and only while the load list is shown in submode
	// 1 or 2.
	if (_screenMode == kScreenTitle)
		return _titleLoadListShown && (_systemSubmode == 1 || _systemSubmode == 2) && handleSaveLoadSlotClick(p);
	if (_screenMode != kScreenSystemMenu)
		return false;
	// The volume controls are tried first, then the four buttons, then the slots.
	if (handleSystemWaveVolumeClick(p))
		return true;
	for (int n = 1; n <= 4; n++) {
		if (!kSystemSubmodeButtonTable[n].hit(p))
			continue;
		if (n <= 2) {
			// Submode 1 saves and submode 2 loads; the slot list is drawn at once.
			_systemSubmode = n;
			drawSystemSubmodeButtons(false);
			drawSystemSaveLoadSlots(true);
		} else if (n == 3) {
			drawSystemSubmodeButton(503, true, true);
			delayWithEventPolling(kPressMillis);
			playUiSound();
			// Clearing the submode and redrawing the whole screen removes the slot list before the
			// dialog saves its background.
			_systemSubmode = 0;
			showSystemScreen();
			if (showSystemConfirmationDialog(
			        translateSystemTextForDisplay("return_to_title_confirm",
			                                      decodeExecutableTextForDisplay(
			                                          _texts.systemTexts[kSystemTextReturnToTitleConfirm])),
			        true)) {
				// Only on OK; on Cancel the plain system screen stays.
				stopMenuBackgroundMusic();
				resetGameState();
				showTitleScreen();
				startMenuBackgroundMusic();
			}
		} else {
			activateSystemExitButton();
		}
		// Any button hit consumes the click.
		return true;
	}
	// A click outside every button counts only while a slot list is shown.
	return (_systemSubmode == 1 || _systemSubmode == 2) && handleSaveLoadSlotClick(p);
}

// Finds the first of the 8 slot rows that holds p and reads its header. Returns true for any slot
// hit, even when the dialog is cancelled or the slot is empty, and false only when no slot is hit
// or the texts are incomplete.
bool OlmEngine::handleSaveLoadSlotClick(const Common::Point &p) {
	if (_texts.systemTexts.size() < kSystemTextCount)
		return false;
	int slot = 0;
	for (int n = 1; n <= 8 && !slot; n++) {
		if (kSystemButtonTable[n].hit(p))
			slot = n;
	}
	if (!slot)
		return false;
	int32 discIndex = 0, clockTicks = 0;
	const bool occupied = readSaveSlotHeader(slot, discIndex, clockTicks);
	// Saving asks with overwrite or empty-slot wording, depending on whether the slot is occupied.
	if (_systemSubmode == 1) {
		const Common::U32String text =
		    occupied ? formatSystemClockTextForDisplay("save_slot_overwrite_confirm",
		                                               _texts.systemTexts[kSystemTextOverwriteConfirm], slot, discIndex,
		                                               clockTicks)
		             : formatSystemTextForDisplay("save_slot_empty_confirm",
		                                          _texts.systemTexts[kSystemTextEmptySlotConfirm], slot);
		if (showSystemConfirmationDialog(text, true)) {
			// The description is built from the required disc index and clock ticks; the slots are
			// then redrawn to show the new header.
			saveGameState(slot, describeSavedState(state(kStateRequiredDiscIndex), state(kStateClockTicks)), false);
			drawSystemSaveLoadSlots(true);
		}
	} else if (!occupied) {
		showSystemConfirmationDialog(
		    translateSystemTextForDisplay("no_save_data",
		                                  decodeExecutableTextForDisplay(_texts.systemTexts[kSystemTextNoSaveData])),
		    false);
	} else if (showSystemConfirmationDialog(formatSystemClockTextForDisplay("load_slot_confirm",
	                                                                        _texts.systemTexts[kSystemTextLoadConfirm],
	                                                                        slot, discIndex, clockTicks),
	                                        true)) {
		// Cleared before loading so the title screen no longer treats its load list as shown.
		_titleLoadListShown = false;
		loadGameState(slot);
	}
	return true;
}

// Shows press feedback, stops the menu music, and runs the dispatcher. The main scene and its
// choice controls are redrawn unless the menu was entered from the map.
void OlmEngine::activateSystemExitButton() {
	drawSystemSubmodeButton(504, true, true);
	delayWithEventPolling(kPressMillis);
	playUiSound();
	stopMenuBackgroundMusic();
	_systemSubmode = 0;
	if (_screenModeBeforeMovie != kScreenMap) {
		showMainSceneScreen();
		if (state(kStateSceneChoiceSet) != 0)
			showActiveSceneChoiceControls();
	}
	processGameStateDispatcher(false);
}

void OlmEngine::drawConfirmationDialog(const Graphics::Surface &chip, const Common::U32String &text,
                                       bool withCancel) {
	// The box is copied from the chip bitmap at (0, 80), at the size of kDialogArea.
	copyToScreen(chip, faceRect(kDialogBoxSource, kDialogArea.width(), kDialogArea.height()), kDialogArea.left,
	             kDialogArea.top);
	const Graphics::Font *font =
	    _ownerDrawFont ? _ownerDrawFont.get() : FontMan.getFontByUsage(Graphics::FontManager::kBigGUIFont);
	const int lift = isKorean() ? 1 : 0;
	Graphics::Surface &dst = _screen->rawSurface();
	// Black text one pixel up and left of the white text gives a shadow; Korean lifts both lines
	// by one pixel.
	font->drawString(&dst, text, 154, 212 - lift, 340, screenColor(0, 0, 0), Graphics::kTextAlignCenter);
	font->drawString(&dst, text, 155, 213 - lift, 339, screenColor(255, 255, 255), Graphics::kTextAlignCenter);
	// OK sits at x 344 beside Cancel at 420, or alone at 420.
	copyToScreen(chip, faceRect(kOkFaces[0], kDialogButtonWidth, kDialogButtonHeight),
	             withCancel ? kOkWithCancelX : kOkAloneX, kDialogButtonY);
	if (withCancel)
		copyToScreen(chip, faceRect(kCancelFaces[0], kDialogButtonWidth, kDialogButtonHeight), kCancelX,
		             kDialogButtonY);
	_screen->addDirtyRect(kDialogArea);
	updateScreen();
}

// Returns a DialogHit value: with Cancel shown, (350, 260) gives kDialogOk and (430, 260) gives
// kDialogCancel.
int OlmEngine::confirmationButtonAt(const Common::Point &p, bool withCancel) const {
	const int okX = withCancel ? kOkWithCancelX : kOkAloneX;
	if (Common::Rect(okX, kDialogButtonY, okX + kDialogButtonWidth, kDialogButtonY + kDialogButtonHeight).contains(p))
		return kDialogOk;
	if (withCancel && Common::Rect(kCancelX, kDialogButtonY, kCancelX + kDialogButtonWidth,
	                               kDialogButtonY + kDialogButtonHeight)
	                      .contains(p))
		return kDialogCancel;
	return kDialogMiss;
}

// A modal loop. It returns true only on OK. A missing chip bitmap, Escape, the escape action, a
// quit, or shouldQuit ending the loop all return false.
bool OlmEngine::showSystemConfirmationDialog(const Common::U32String &text, bool withCancel) {
	const Graphics::Surface *chip = getUiBitmap("16mchip.bmp");
	if (!chip)
		return false;
	Graphics::Surface saved;
	saved.create(kDialogArea.width(), kDialogArea.height(), _screen->format);
	// Copied before drawing so the restore below puts back exactly what the dialog covered.
	copyClipped(saved, _screen->rawSurface(), kDialogArea, 0, 0);
	drawConfirmationDialog(*chip, text, withCancel);

	int decision = kDialogMiss;
	Common::EventManager *events = g_system->getEventManager();
	while (decision == kDialogMiss && !shouldQuit()) {
		Common::Event event;
		while (decision == kDialogMiss && events->pollEvent(event)) {
			// (-1, -1) marks that this event pressed nothing.
			Common::Point press(-1, -1);
			switch (event.type) {
			case Common::EVENT_MOUSEMOVE:
				_mousePosition = event.mouse;
				break;
			case Common::EVENT_LBUTTONDOWN:
				_mousePosition = event.mouse;
				press = event.mouse;
				break;
			case Common::EVENT_KEYDOWN:
				if (event.kbd.keycode == Common::KEYCODE_RETURN)
					decision = kDialogOk;
				else if (event.kbd.keycode == Common::KEYCODE_ESCAPE)
					decision = kDialogCancel;
				break;
			case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
				if (event.customType == kActionEscape)
					decision = kDialogCancel;
				else if (event.customType == kActionInteract)
					press = _mousePosition;
				break;
			case Common::EVENT_QUIT:
			case Common::EVENT_RETURN_TO_LAUNCHER:
				quitGame();
				decision = kDialogCancel;
				break;
			default:
				break;
			}
			// Presses outside both buttons are ignored.
			const int hit = press.x >= 0 ? confirmationButtonAt(press, withCancel) : kDialogMiss;
			if (hit != kDialogMiss) {
				const bool ok = hit == kDialogOk;
				// The pressed face stays visible for kPressMillis before the decision takes
				// effect.
				const Common::Point face = ok ? kOkFaces[1] : kCancelFaces[1];
				copyToScreen(*chip, faceRect(face, kDialogButtonWidth, kDialogButtonHeight),
				             ok ? (withCancel ? kOkWithCancelX : kOkAloneX) : kCancelX, kDialogButtonY);
				updateScreen();
				delayWithEventPolling(kPressMillis);
				decision = hit;
			}
		}
		// Leaves at once once decided, skipping the sleep.
		if (decision != kDialogMiss)
			break;
		serviceCursorRefresh(false);
		updateMenuBackgroundMusic();
		g_system->delayMillis(kDialogSleepMillis);
	}
	// The background is restored however the loop ended, including on quit.
	copyToScreen(saved, Common::Rect(saved.w, saved.h), kDialogArea.left, kDialogArea.top);
	updateScreen();
	saved.free();
	return decision == kDialogOk;
}

} // namespace Olm
