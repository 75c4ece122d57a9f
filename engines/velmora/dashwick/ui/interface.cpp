/*
 * Runs the interface around the room viewport: it loads the font and images, keeps the mouse
 * cursor's shape and animation, times the pickup display, the portrait's idle animation and
 * blinks, steps the two top buttons and turns clicks into DashwickUIAction values. update() is
 * meant to run once per frame. It stores the time, mouse and busy/speaking state, then advances
 * pickup, portrait, hover cursor, buttons and cursor image in that order. click(), cancel() and
 * toggleInventory() work from the state the last update() stored. Held items and announced pickups
 * live in the shared DashwickInventory, and the cursor pushed onto CursorMan in load() is popped
 * only by the destructor.
 */
#include "dashwick/ui/interface.h"

#include "common/util.h"
#include "graphics/cursorman.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {

namespace {

// Screen point passed to playEffectAt for the pickup sound and the item-arrival effect.
const Common::Point kEffectSpot(512, 600);

/** The room demo's idle animation: the frame shown for each 60-ms step. */
const uint8 kDemoIdleFrames[35] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 11, 12, 13,
                                   14, 11, 12, 13, 14, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  0};

/** Brightness steps of the resting cursor's pulse, one per 50 ms. */
const uint8 kPulse[20] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1};

/** Item-icon strip heights by chapter. */
const int kIconStripHeights[6] = {1840, 2079, 3360, 3760, 1360, 1920};

// The && stops before out.load() when the chunk cannot be read, so `out` is only touched once data
// exists.
bool loadAnimation(uint chunk, uint frames, DashwickAnimation &out) {
	Common::Array<byte> data;
	return readDashwickGlobalChunk(chunk, data) && out.load(data, frames);
}

bool loadAnimation(const char *file, uint frames, DashwickAnimation &out) {
	Common::Array<byte> data;
	return readDashwickFile(Common::Path(file), data) && out.load(data, frames);
}

} // namespace

DashwickUI::DashwickUI(Audio::Mixer *mixer, DashwickInventory &inventory, const DashwickStrings &strings)
    : _inventory(inventory), _strings(strings), _audio(mixer, false), _random("dashwick-ui") {}

// Pops only a cursor that load() pushed, keeping the CursorMan stack balanced.
DashwickUI::~DashwickUI() {
	if (_cursorPushed)
		CursorMan.popCursor();
}

// --- Loading -----------------------------------------------------------------------

bool DashwickUI::load(DashwickGameType type, uint8 chapter) {
	_roomDemo = type == kDashwickMuseumDemo;
	_audio.setMuseum(_roomDemo);
	// The museum demo reads its font from loose files (fromFiles = true); the other types read
	// chunks.
	if (!_font.load(false, _roomDemo, _strings.language()))
		return false;
	// The ternary binds as demo ? files : (globals && chapter), so the chapter images load only
	// after the global images succeed.
	if (!(_roomDemo ? loadRoomDemoImages() : loadGlobalImages(type) && loadChapter(chapter)))
		return false;
	const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatRGB565();
	_cursorImage.create(kCursorSize, kCursorSize, format);
	// The sheet's top-left pixel is the transparent key for every cursor cell; 0 when no sheet was
	// loaded.
	const uint32 key = _cursorSheet.empty() ? 0 : _cursorSheet.getPixel(0, 0);
	_cursorImage.clear(key);
	// Pushed once only, so calling load() again does not stack cursors; later images go through
	// replaceCursor().
	if (!_cursorPushed)
		CursorMan.pushCursor(_cursorImage.getPixels(), kCursorSize, kCursorSize, kCursorSize / 2, kCursorSize / 2, key,
		                     &format);
	_cursorPushed = true;
	// -1 matches no real key, so the next buildCursorImage() always redraws.
	_cursorKey = -1;
	return true;
}

bool DashwickUI::loadRoomDemoImages() {
	return loadDashwickSurface(Common::Path("raton10.spf"), 904, 360, _cursorSheet) &&
	       loadDashwickSurface(Common::Path("Vadiv.spf"), 48, 48, _cornerImage) &&
	       loadDashwickSurface(Common::Path("RESOURCE.OBD"), kIconSize, 2079, _itemIcons) &&
	       loadDashwickSurface(Common::Path("bolsa3.fnd"), 700, kButtonHeight, _bagButton) &&
	       loadDashwickSurface(Common::Path("jugar_izq.fnd"), 700, kButtonHeight, _resumeButton) &&
	       loadDashwickSurface(Common::Path("opcion2.fnd"), 700, kButtonHeight, _optionsButton) &&
	       loadDashwickSurface(Common::Path("invent7.fnd"), kScreenWidth, 600, _panelBackground) &&
	       loadDashwickSurface(Common::Path("inv_obt.fnd"), 768, 576, _panelWindow) &&
	       loadAnimation("ovalo1.tct", 33, _portrait) && loadAnimation("ov1golpe.tct", 15, _idleAnimation);
}

bool DashwickUI::loadGlobalImages(DashwickGameType type) {
	// Only the shack demo loads the corner image (chunk 118); for the other types the left side of
	// || is already true.
	return (type != kDashwickShackDemo || loadDashwickSurface(118, 48, 48, _cornerImage)) &&
	       loadDashwickSurface(127, 700, kButtonHeight, _bagButton) &&
	       loadDashwickSurface(129, 700, kButtonHeight, _resumeButton) &&
	       loadDashwickSurface(128, 700, kButtonHeight, _optionsButton) &&
	       loadDashwickSurface(131, kScreenWidth, 600, _panelBackground) &&
	       loadDashwickSurface(133, 768, 576, _panelWindow);
}

bool DashwickUI::loadChapterImages(uint8 chapter, ChapterImages &out) {
	// Chunks follow the chapter: chapter 2 gives cursors 113, icons 120 (2079 rows), portrait 136
	// and idle 140. Chapters 5 and 6 share portrait 138 and idle 142. Chapter must be 1..6,
	// because it indexes kIconStripHeights.
	const int sheetHeight = chapter <= 4 ? 540 : 480;
	if (!loadDashwickSurface(111 + chapter, 904, sheetHeight, out.cursorSheet) ||
	    !loadDashwickSurface(118 + chapter, kIconSize, kIconStripHeights[chapter - 1], out.itemIcons) ||
	    !loadAnimation(chapter <= 3 ? 134 + chapter : 138, 104, out.portrait) ||
	    !loadAnimation(139 + MIN(chapter - 1, 3), 32, out.idleAnimation))
		return false;
	if (chapter != 6)
		return true;
	// The finale borrows an icon and two cursor cells of the town.
	Graphics::ManagedSurface townIcons, townCursors;
	if (!loadDashwickSurface(122, kIconSize, 3760, townIcons) || !loadDashwickSurface(115, 904, 540, townCursors))
		return false;
	// Chapter 6's strip is 1920 rows. It is copied into a 2000-row surface, and the town strip's
	// icon at rows 2080..2159 fills rows 1920..1999.
	Graphics::ManagedSurface icons(kIconSize, 2000, out.itemIcons.format);
	icons.blitFrom(out.itemIcons, Common::Point(0, 0));
	icons.blitFrom(townIcons, Common::Rect(0, 2080, kIconSize, 2160), Common::Point(0, 1920));
	out.itemIcons.copyFrom(icons);
	// In 60-pixel cells of 15 columns, town cell 93 (column 3, row 6) becomes cell 89 (column 14,
	// row 5), and town cell 94 becomes cell 90 (column 0, row 6).
	out.cursorSheet.blitFrom(townCursors, Common::Rect(180, 360, 240, 420), Common::Point(840, 300));
	out.cursorSheet.blitFrom(townCursors, Common::Rect(240, 360, 300, 420), Common::Point(0, 360));
	return true;
}

// Everything loads into a local ChapterImages first, so a failure returns before any current
// image, portrait or audio chapter changes.
bool DashwickUI::loadChapter(uint8 chapter) {
	if (_roomDemo || chapter < 1 || chapter > 6)
		return false;
	ChapterImages images;
	if (!loadChapterImages(chapter, images))
		return false;
	_cursorSheet.copyFrom(images.cursorSheet);
	_itemIcons.copyFrom(images.itemIcons);
	_portrait = images.portrait;
	_idleAnimation = images.idleAnimation;
	_audio.setChapter(chapter);
	// The cursor sheet was replaced, so the cached key no longer describes the pushed image.
	_cursorKey = -1;
	return true;
}

// --- Per-frame logic ---------------------------------------------------------------

bool DashwickUI::inViewport(Common::Point p) {
	return p.x >= 0 && p.x < kScreenWidth && p.y >= kViewportTop && p.y < kViewportBottom;
}

bool DashwickUI::overBag(Common::Point p) {
	return p.x >= kBagButtonX && p.x < kBagButtonX + kButtonWidth && p.y >= 0 && p.y < kButtonHeight;
}

bool DashwickUI::overOptions(Common::Point p) {
	return p.x >= kOptionsButtonX && p.x < kOptionsButtonX + kButtonWidth && p.y >= 0 && p.y < kButtonHeight;
}

// Dialogue choices keep hovering alive while busy; speech, a pickup display or the idle animation
// stop it.
bool DashwickUI::hoverAllowed() const {
	return (!_busy || choicesShown()) && !_speaking && !pickupRunning() && !idleRunning();
}

bool DashwickUI::pointerEnabled() const {
	return hoverAllowed();
}

bool DashwickUI::interactive() const {
	return !choicesShown() && (_inventoryOpen || _hasVerbControls);
}

void DashwickUI::update(uint32 now, Common::Point mouse, uint8 hotspot, bool busy, bool speaking,
                        bool inventoryPresentation, uint speechFrame, bool hasVerbControls, uint8 actionCursor,
                        bool preferLook, bool walkHotspot, DashwickVerb alternateVerb) {
	// True on the first frame after busy or speech ends; it forces a cursor refresh below even
	// when the hover is unchanged.
	const bool released = (_busy || _speaking) && !busy && !speaking;
	_now = now;
	_mouse = mouse;
	_busy = busy;
	_speaking = speaking;

	// The demo animates talking itself: every 150 ms the frame moves 1 to 4 steps modulo 5 (3 + 1
	// + 2 = 6 → 1), so it never repeats.
	if (!_roomDemo) {
		_talkFrame = MIN<uint>(speechFrame, 11);
	} else if (!speaking || !_inventoryOpen) {
		_talkFrame = 0;
		_talkFrameTime = now;
	} else if (now - _talkFrameTime > 149) {
		_talkFrame = (_talkFrame + 1 + _random.getRandomNumber(3)) % 5;
		_talkFrameTime = now;
	}

	// Only a panel that the presentation opened is closed again when the presentation ends.
	if (inventoryPresentation != _inventoryPresentation) {
		_inventoryPresentation = inventoryPresentation;
		if (inventoryPresentation) {
			_closeAfterPresentation = !_inventoryOpen;
			setInventoryOpen(true);
		} else if (_closeAfterPresentation) {
			setInventoryOpen(false);
		}
	}

	// An announced item opens the panel for the pickup display and records whether to close it
	// once the display and any speech finish.
	if (const uint8 item = _inventory.takeAnnouncedItem()) {
		_closeAfterPickup = !_inventoryOpen;
		setInventoryOpen(true);
		_pickupStart = now;
		_pickupItem = item;
		_pickupAdded = _pickupSoundPlayed = false;
	}
	updatePickup(now);
	if (_closeAfterPickup && !pickupRunning() && !speaking) {
		_closeAfterPickup = false;
		setInventoryOpen(false);
	}
	updatePortrait(now);

	// With an item held, the panel closes once the mouse has been inside the viewport and then
	// leaves it. setInventoryOpen() seeds the flag from where the mouse was at opening.
	if (_inventoryOpen && !busy && !speaking && !pickupRunning() && !idleRunning() && !_inventoryPresentation &&
	    !_inventory.handling() && _inventory.heldItem()) {
		if (inViewport(mouse))
			_mouseWasInViewport = true;
		else if (_mouseWasInViewport)
			setInventoryOpen(false);
	}

	// In the panel, and without verb controls, the room's verb data are ignored, which leaves only
	// look and use. The demo keeps only action cursor 3.
	if (hoverAllowed()) {
		uint8 target = hotspot;
		if (_inventoryOpen) {
			target = itemAt(mouse);
			alternateVerb = kDashwickVerbLook;
			actionCursor = 0;
			preferLook = walkHotspot = false;
		} else if (!hasVerbControls) {
			alternateVerb = kDashwickVerbLook;
			actionCursor = 0;
			preferLook = walkHotspot = false;
		} else if (_roomDemo && actionCursor != 3) {
			alternateVerb = kDashwickVerbLook;
			preferLook = false;
			actionCursor = 0;
		}
		const bool same = target == _hover && hasVerbControls == _hasVerbControls &&
		                  actionCursor == _actionCursor && preferLook == _preferLook &&
		                  walkHotspot == _walkHotspot && alternateVerb == _alternateVerb;
		// The cursor is recomputed only when a stored input changed, or right after busy/speech
		// ends with the panel closed.
		if (!same || (released && !_inventoryOpen)) {
			_hover = target;
			_hasVerbControls = hasVerbControls;
			_actionCursor = actionCursor;
			_preferLook = preferLook;
			_walkHotspot = walkHotspot;
			_alternateVerb = alternateVerb;
			const CursorChoice c = hoverCursor();
			changeCursor(c.mode, c.variant, hoverSound());
		}
	}
	updateButtons(now);
	updateCursor();
}

void DashwickUI::updatePickup(uint32 now) {
	if (!pickupRunning())
		return;
	// Timeline from the start: sound at 480 ms, item added at 720 ms (900 in the demo), display
	// ends after 1139 ms. A late frame at 1200 ms runs all three steps in that order.
	const uint32 t = now - _pickupStart;
	if (t >= 480 && !_pickupSoundPlayed) {
		if (const uint16 sound = _inventory.pickupSound())
			_audio.playEffectAt(sound, kEffectSpot, 100, 0, false);
		_pickupSoundPlayed = true;
	}
	if (t >= (_roomDemo ? 900u : 720u) && !_pickupAdded) {
		_inventory.add(_pickupItem, false);
		playItemArrival();
		_pickupAdded = true;
	}
	if (t > 1139 && _pickupAdded) {
		_pickupItem = 0;
		_inventory.endPickup();
	}
}

void DashwickUI::playItemArrival() {
	// Passes 1 instead of 0 as the fourth argument while effect 0 is still playing.
	_audio.playEffectAt(1, kEffectSpot, 100, _audio.effectPlaying(0) ? 1 : 0, false);
}

DashwickUI::CursorChoice DashwickUI::hoverCursor() const {
	// Empty hover, a walk hotspot, or a closed panel without verb controls give no verb and
	// variant 0.
	if (!_hover || _walkHotspot || (!_inventoryOpen && !_hasVerbControls))
		return {kDashwickVerbNone, 0};
	if (_inventoryOpen)
		return _inventory.chapter() == 3 && _hover == 23 ? CursorChoice{kDashwickVerbLook, 1}
		                                                 : CursorChoice{kDashwickVerbUse, 2};
	if (_preferLook || _actionCursor == 0)
		return {kDashwickVerbLook, 1};
	if (_actionCursor < 3)
		return {kDashwickVerbUse, 2};
	if (_actionCursor == 3)
		return {kDashwickVerbUse, 3};
	// Action cursors from 4 up select walk, with the action cursor itself as the variant.
	return {kDashwickVerbWalk, _actionCursor};
}

bool DashwickUI::hoverSound() const {
	return _pointerSound && (_inventoryOpen || _hasVerbControls) && !_busy;
}

void DashwickUI::changeCursor(DashwickVerb mode, uint8 variant, bool sound) {
	if (mode == _cursorMode && variant == _cursorVariant)
		return;
	if (sound)
		_audio.playPointer();
	// The old variant and the change time drive the 200-ms transition that updateCursor() plays.
	_previousCursorVariant = _cursorVariant;
	_cursorMode = mode;
	_cursorVariant = variant;
	_cursorChangeTime = _now;
}

void DashwickUI::setCursorMode(DashwickVerb mode, uint8 actionCursor) {
	// Walk takes the action cursor as its variant, use with action cursor 3 takes 3, and every
	// other mode takes its own numeric value.
	const uint8 variant = mode == kDashwickVerbWalk                  ? actionCursor
	                      : mode == kDashwickVerbUse && actionCursor == 3 ? 3
	                                                                      : (uint8)mode;
	changeCursor(mode, variant,
	             _pointerSound && (_inventoryOpen || _hasVerbControls) && !_busy && !_speaking && !pickupRunning() &&
	                 !idleRunning());
	_actionCursor = actionCursor;
}

void DashwickUI::dropHeldItem() {
	_inventory.select(0);
	// The selection is cleared first, so hoverCursor() sees no held item.
	setCursorMode(hoverCursor().mode, _actionCursor);
}

void DashwickUI::updateButtons(uint32 now) {
	// While blocked, both buttons rest at frame 0 and the step clock follows `now`, so no backlog
	// builds up.
	if ((_busy && !choicesShown()) || _speaking || pickupRunning() || idleRunning()) {
		_bagButtonFrame = _optionsButtonFrame = 0;
		_buttonStepTime = now;
		return;
	}
	const uint32 elapsed = now - _buttonStepTime;
	if (elapsed < 20)
		return;
	// One step per 20 ms, at most 6. The clock jumps to `now`, so a 70-ms gap gives 3 steps and
	// drops the spare 10 ms.
	const int steps = (int)MIN<uint32>(elapsed / 20, 6);
	_buttonStepTime = now;
	// Frame 6 marks the hovered button. In the top band a button grows toward 5, below it shrinks:
	// frame 2 after 3 steps becomes 5 above the viewport and 0 inside it.
	auto step = [&](uint8 &frame, bool over, bool held) {
		if (held)
			frame = 0;
		else if (over)
			frame = 6;
		else if (_mouse.y < kViewportTop)
			frame = (uint8)MIN(frame + steps, 5);
		else
			frame = (uint8)MAX(MIN<int>(frame, 5) - steps, 0);
	};
	step(_bagButtonFrame, overBag(_mouse), _busy);
	step(_optionsButtonFrame, overOptions(_mouse), false);
}

void DashwickUI::updatePortrait(uint32 now) {
	// Ticks every 60 ms and only while the panel is open.
	if (!_inventoryOpen || now - _portraitTickTime < 60)
		return;
	_portraitTickTime = now;
	// Speech, a pickup or a set inventory frame cancel the idle animation and blink and count as
	// activity.
	if (_speaking || pickupRunning() || _inventoryFrame != kNoFrame) {
		_idleStart = _idleFrameDone = _blinkEnd = 0;
		_lastActivity = now;
		return;
	}
	if (!idleRunning()) {
		// The idle animation starts after 30 s (60 s in the demo) without activity. Otherwise a
		// blink starts with chance 1 in 50 per tick (1 in 30 in the demo) and lasts 180 ms (300
		// ms).
		if (!_busy && now - _lastActivity >= (_roomDemo ? 60000u : 30000u)) {
			_idleStart = now;
			_idleFrameDone = 0;
			_blinkEnd = 0;
		} else if (_blinkEnd) {
			// The signed difference keeps the blink end test right across a wrap of the
			// millisecond clock.
			if ((int32)(now - _blinkEnd) >= 0)
				_blinkEnd = 0;
		} else if (_random.getRandomNumber(_roomDemo ? 29 : 49) == 0) {
			_blinkEnd = now + (_roomDemo ? 300 : 180);
		}
		return;
	}
	const uint32 count = _roomDemo ? ARRAYSIZE(kDemoIdleFrames) : _idleAnimation.frameCount();
	const uint32 elapsed = now - _idleStart;
	const uint32 frame = count ? MIN(elapsed / 60, count - 1) : 0;
	// Every frame passed since the last tick is checked, so a skipped frame still plays the idle
	// sound. The demo table holds 13 at steps 13, 17 and 21, so the sound plays three times.
	for (uint32 f = _idleFrameDone + 1; f <= frame; ++f) {
		if (_roomDemo ? kDemoIdleFrames[f] == 13 : f == 11)
			_audio.playInventoryIdle();
	}
	_idleFrameDone = frame;
	// The demo's 2100 ms is its 35 table steps of 60 ms each.
	if (elapsed >= (_roomDemo ? 2100u : count * 60)) {
		_idleStart = _idleFrameDone = 0;
		_lastActivity = now;
	}
}

uint DashwickUI::idleFrame() const {
	// Demo steps are clamped to the table's last entry before the lookup.
	return _roomDemo ? kDemoIdleFrames[MIN<uint32>(_idleFrameDone, ARRAYSIZE(kDemoIdleFrames) - 1)] : _idleFrameDone;
}

// --- The cursor --------------------------------------------------------------------

void DashwickUI::updateCursor() {
	// Whenever hovering is not allowed, the pointer is hidden and the image stays as it was.
	const bool visible = pointerEnabled();
	CursorMan.showMouse(visible);
	if (!visible)
		return;
	const bool active = interactive();
	uint variant = active ? _cursorVariant : 0;
	if (_roomDemo && variant)
		variant = variant == 1 ? 6 : variant == 3 ? 8 : 7;
	uint cell = variant, brightness = 0;
	const uint32 step = (_now - _cursorChangeTime) / 20;
	if (_inventory.heldItem() && active) {
		// With an item held, the cell comes from the inventory, plus one while over a hotspot that
		// is not a walk hotspot.
		cell = _inventory.cursor(_inventory.heldItem()) + (_hover && !_walkHotspot ? 1 : 0);
	} else if (!_roomDemo && active && step < 10) {
		const uint previous = _previousCursorVariant;
		// The transition takes ten 20-ms steps. From variant 1 to variant 2 it shows cell 1, then
		// 13..16, then 8, then 20, 19, 18 and 17.
		if (step == 0)
			cell = previous;
		else if (step < 5)
			cell = 4 * (previous + 2) + step;
		else if (step == 5)
			cell = 8;
		else
			cell = 4 * variant + 18 - step;
	} else {
		// A one-second pulse of twenty 50-ms steps; higher values darken the cell.
		brightness = kPulse[(_now / 50) % 20];
	}
	buildCursorImage(cell, brightness);
}

void DashwickUI::buildCursorImage(uint cell, uint brightness) {
	// Brightness stays below 10, so cell * 10 + brightness is unique for each image. A cell
	// outside the sheet leaves the old image in place.
	const int32 key = (int32)(cell * 10 + brightness);
	const int column = (int)(cell % kCursorColumns), row = (int)(cell / kCursorColumns);
	if (key == _cursorKey || _cursorImage.empty() || (column + 1) * kCursorSize > _cursorSheet.w ||
	    (row + 1) * kCursorSize > _cursorSheet.h)
		return;
	_cursorKey = key;
	const uint16 keyColor = (uint16)_cursorSheet.getPixel(0, 0);
	// Each channel is scaled by (31 - brightness) / 31. At brightness 9, red 31 becomes 22 and
	// green 63 becomes 44.
	const uint scale = 31 - brightness;
	for (int y = 0; y < kCursorSize; ++y) {
		const uint16 *src = (const uint16 *)_cursorSheet.getBasePtr(column * kCursorSize, row * kCursorSize + y);
		uint16 *dst = (uint16 *)_cursorImage.getBasePtr(0, y);
		for (int x = 0; x < kCursorSize; ++x) {
			const uint16 p = src[x];
			// Key pixels are copied unscaled so they stay transparent.
			if (p == keyColor) {
				dst[x] = keyColor;
				continue;
			}
			const uint r = ((p >> 11) & 0x1F) * scale / 31, g = ((p >> 5) & 0x3F) * scale / 31,
			           b = (p & 0x1F) * scale / 31;
			dst[x] = (uint16)(r << 11 | g << 5 | b);
		}
	}
	const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatRGB565();
	CursorMan.replaceCursor(_cursorImage.getPixels(), kCursorSize, kCursorSize, kCursorSize / 2, kCursorSize / 2,
	                        keyColor, &format);
}

// --- Input -------------------------------------------------------------------------

DashwickUIAction DashwickUI::click(bool right) {
	DashwickUIAction action;
	// During the idle animation clicks do nothing and do not count as activity.
	if (idleRunning())
		return action;
	_lastActivity = _now;
	if (_speaking) {
		action.kind = DashwickUIAction::kSkipSpeech;
		return action;
	}
	if ((_busy && !choicesShown()) || pickupRunning())
		return action;
	const uint8 held = _inventory.heldItem();
	// A right click drops a held item. Otherwise it swaps look and use for action cursors below 4,
	// or swaps walk and the alternate verb from 4 up.
	if (right) {
		if (choicesShown())
			return action;
		if (held) {
			dropHeldItem();
			return action;
		}
		if (!_hover || _walkHotspot || _alternateVerb == kDashwickVerbNone || !(_inventoryOpen || _hasVerbControls))
			return action;
		DashwickVerb mode;
		uint8 variant;
		if (_actionCursor < 4) {
			if (_cursorMode == kDashwickVerbLook) {
				mode = kDashwickVerbUse;
				variant = _actionCursor == 3 ? 3 : 2;
			} else {
				mode = kDashwickVerbLook;
				variant = 1;
			}
		} else if (_cursorMode == kDashwickVerbWalk) {
			mode = _alternateVerb;
			variant = _alternateVerb == kDashwickVerbWalk ? _actionCursor : (uint8)_alternateVerb;
		} else {
			mode = kDashwickVerbWalk;
			variant = _actionCursor;
		}
		changeCursor(mode, variant, hoverSound());
		return action;
	}
	// The options button is checked before the choices, so the menu opens even while choices are
	// shown.
	if (overOptions(_mouse)) {
		action.kind = DashwickUIAction::kOpenMenu;
		return action;
	}
	if (choicesShown()) {
		for (uint i = 0; i < _choiceRows.size(); ++i) {
			if (_choiceRows[i].contains(_mouse)) {
				action.kind = DashwickUIAction::kDialogueChoice;
				// The row index is clamped to fit target's 8 bits.
				action.target = (uint8)MIN<uint>(i, 255);
				break;
			}
		}
		return action;
	}
	if (overBag(_mouse)) {
		if (!_busy)
			setInventoryOpen(!_inventoryOpen);
		return action;
	}
	if (!inViewport(_mouse))
		return action;
	action.verb = _cursorMode;
	action.point = _mouse;
	action.target = _hover;
	// In the room, a held item turns the click into use, and the selection is cleared when a
	// hotspot was hit.
	if (!_inventoryOpen) {
		action.kind = DashwickUIAction::kRoomClick;
		if (!_hasVerbControls)
			return action;
		action.heldItem = held;
		if (held) {
			action.verb = kDashwickVerbUse;
			if (_hover)
				_inventory.select(0);
		}
		return action;
	}
	action.heldItem = held;
	if (!_hover)
		return action;
	// In the panel, clicking the held item puts it back. A different item held means combine, the
	// look cursor means examine, chapter 3's item 23 is used at once, and any other item is taken
	// up.
	if (_hover == held) {
		_inventory.select(0);
	} else if (held) {
		action.kind = DashwickUIAction::kCombine;
	} else if (_cursorMode == kDashwickVerbLook) {
		action.kind = DashwickUIAction::kExamineItem;
	} else if (_inventory.chapter() == 3 && _hover == 23) {
		action.kind = DashwickUIAction::kUseItem;
	} else {
		_inventory.select(_hover);
	}
	return action;
}

bool DashwickUI::cancel() {
	// Returns true without doing anything while a pickup, idle animation, inventory handling,
	// presentation or inventory frame runs, so the cancel is used up.
	if (pickupRunning() || idleRunning() || _inventory.handling() || _inventoryPresentation ||
	    _inventoryFrame != kNoFrame)
		return true;
	if (_inventory.heldItem()) {
		dropHeldItem();
		return true;
	}
	if (!_inventoryOpen)
		return false;
	setInventoryOpen(false);
	return true;
}

void DashwickUI::toggleInventory() {
	if (!_busy && !_speaking && !pickupRunning() && !idleRunning())
		setInventoryOpen(!_inventoryOpen);
}

void DashwickUI::setInventoryOpen(bool open) {
	_inventoryOpen = open;
	if (_roomDemo) {
		_talkFrame = 0;
		_talkFrameTime = _now;
	}
	// Hover, idle animation and blink restart, and the mouse position at this moment seeds the
	// rule that closes the panel on leaving the viewport.
	_hover = 0;
	_idleStart = _idleFrameDone = _blinkEnd = 0;
	_mouseWasInViewport = inViewport(_mouse);
	_lastActivity = _now;
	// The mode goes to none before the action cursor is cleared, so setCursorMode() still sees the
	// old action cursor.
	setCursorMode(kDashwickVerbNone, _actionCursor);
	_actionCursor = 0;
}

// --- Save state --------------------------------------------------------------------

void DashwickUI::captureState(DashwickSaveState &state) const {
	// Only the panel's open flag and the cursor mode are saved; restoreState() resets everything
	// else.
	state.uiFlag = _inventoryOpen ? 1 : 0;
	state.uiVerbMode = (uint8)_cursorMode;
}

void DashwickUI::restoreState(const DashwickSaveState &state, uint32 now) {
	_audio.stopEffect();
	_pickupItem = 0;
	_pickupAdded = _pickupSoundPlayed = _closeAfterPickup = false;
	_idleStart = _idleFrameDone = _blinkEnd = 0;
	_talkFrame = 0;
	_hover = 0;
	_bagButtonFrame = _optionsButtonFrame = 0;
	_inventoryPresentation = _closeAfterPresentation = false;
	_busy = _speaking = false;
	// Every clock restarts at `now`, so no interval measured before the save carries over.
	_now = _pickupStart = _talkFrameTime = _portraitTickTime = _lastActivity = _buttonStepTime = _cursorChangeTime =
	    now;
	_inventoryFrame = kNoFrame;
	_mouseWasInViewport = false;
	_inventoryOpen = state.uiFlag != 0;
	_cursorMode = (DashwickVerb)state.uiVerbMode;
	// Walk's variant depended on an action cursor that is not saved, so it falls back to 0; other
	// modes take their numeric value.
	_cursorVariant = _previousCursorVariant = _cursorMode == kDashwickVerbWalk ? 0 : (uint8)_cursorMode;
	_actionCursor = 0;
	_preferLook = _walkHotspot = false;
	_alternateVerb = kDashwickVerbLook;
	_cursorKey = -1;
}

} // namespace Velmora
