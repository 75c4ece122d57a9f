// The computer: a main screen of icon choices in three groups and a detail
// screen showing the chosen entry's card of one to four pages.

#include "olm.h"

#include "backend/system.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace Olm {

namespace {

// Runs the computer screen, whose background, choice icons, tab strips, pressed buttons and
// markers are regions of one bitmap, 256com.bmp. The main screen shows one of three groups of
// choices in a 20-slot grid. Choices whose secondary-bank word is set are clickable; choices
// locked by a dependency word are shown with a marker. Clicking a choice animates an XOR rectangle
// from its slot to the card area, stores its value in kStateSelectedValue and calls the game-state
// dispatcher; the detail screen shows that value's card pages. _computerChoiceValues and
// _computerChoiceRects are parallel arrays rebuilt at each grid redraw.
const ButtonControlRecord kComputerPrimaryButtonTable[2] = {{600, 0, 0, 0, 0}, {601, 49, 40, 16, 16}};
const ButtonControlRecord kComputerDetailButtonTable[3] = {
	{750, 0, 0, 0, 0}, {751, 54, 50, 17, 17}, {752, 508, 402, 80, 24}};

/** Icons of choices 0 to 29 (ids 701 to 730) in the art. */
ButtonControlRecord choiceRecord(int k) {
	// Choice k has id 701 + k, so the value chosen later (id - 700) is k + 1. Example: k = 12
	// gives id 713 and the icon at (128, 544).
	const int32 id = 701 + k;
	if (k <= 9)
		return {id, 64 * k, 480, 64, 64};
	if (k <= 18)
		return {id, 64 * (k - 10), 544, 64, 64};
	if (k == 19)
		return {id, 0, 0, 64, 64};
	if (k == 20)
		return {id, 576, 544, 64, 64};
	return {id, 64 * (k - 21), 608, 64, 64};
}

/** Slots 1 to 20 of the choice grid, row by row. */
ButtonControlRecord slotRecord(int s) {
	// Five columns 88 pixels apart and four rows 70 apart. Example: slot 7 is column (7 - 1) % 5 =
	// 1, row 6 / 5 = 1, at (171, 195).
	static const int kX[5] = {83, 171, 259, 347, 435};
	static const int kY[4] = {125, 195, 265, 335};
	return {0, kX[(s - 1) % 5], kY[(s - 1) / 5], 64, 64};
}

const Common::Rect kComputerChoiceGroupHitRects[3] = {
	Common::Rect(60, 67, 131, 89), Common::Rect(137, 67, 208, 89), Common::Rect(214, 67, 285, 89)};

// The secondary flag word a choice's "unavailable" look depends on; 0 for none.
const byte kComputerChoiceDependencyStateIndex[30] = {0, 0,  0,  0,  0,  0, 0, 0, 0,  30, 31, 32, 33, 34, 0,
                                                      0, 0,  0,  35, 0,  37, 0, 0, 0, 0,  0,  0,  0,  0,  0};

struct GroupRange {
	int first;
	int count;
};
// Group 0 holds choices 21 to 26, group 1 choices 0 to 20, and group 2 choices 27 to 29. The
// largest count, 21, sizes the records array in drawComputerChoiceGroupControls.
const GroupRange kGroups[3] = {{21, 6}, {0, 21}, {27, 3}};

const int kSlotCount = 20;
const int kTabStripY = 672;
const int kTabStripHeight = 22;
const int kTabStripWidth = 232;
const Common::Rect kCardArea(36, 36, 606, 444);
const int kCardX = 36;
const int kCardY = 35;
const int kMaxCardWidth = 604;
const int kMaxCardHeight = 445;
const uint32 kMaxSelectionValue = 30;

struct CardPages {
	int count;
	const char *suffix; ///< "" for a page named by the value alone, else the letters of the pages
};

// Page counts of the cards by selected value; entry 20 is the exception named "pcom_31a.bmp".
const CardPages kCardPages[31] = {
	{0, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""},
	{1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, ""}, {1, "a"}, {1, ""},
	{4, "abcd"}, {4, "abcd"}, {3, "abc"}, {2, "ab"}, {2, "ab"}, {1, "a"}, {3, "abc"}, {3, "abc"}, {1, "a"},
};

// Example: value 5 gives pcom_05.bmp whatever the page, value 22 page 2 gives pcom_22c.bmp, and
// value 20 gives pcom_31a.bmp. The value must be at most 30, which callers check.
Common::String cardFileName(uint32 value, int page) {
	const CardPages &pages = kCardPages[value];
	if (!*pages.suffix)
		return Common::String::format("bmp/comp/pcom_%02u.bmp", value);
	return Common::String::format("bmp/comp/pcom_%02u%c.bmp", value == 20 ? 31u : value, pages.suffix[page]);
}

bool artHolds(const Graphics::Surface &art, int x, int y, int w, int h) {
	return x >= 0 && y >= 0 && x + w <= art.w && y + h <= art.h;
}

void freeCard(Graphics::Surface *&card) {
	if (card) {
		card->free();
		delete card;
		card = nullptr;
	}
}

} // namespace

// Loads the art once and keeps it. Translated button images are pasted in at load, so every later
// copy from the art shows them.
bool OlmEngine::ensureComputerArt() {
	if (_computerArt)
		return true;
	_computerArt = loadBitmap("256com.bmp");
	if (_computerArt && textTranslationActive)
		applyTranslatedComputerButtons(*_computerArt, textTranslation);
	return _computerArt != nullptr;
}

bool OlmEngine::showComputerScreen() {
	if (!ensureComputerArt())
		return false;
	copyToScreen(*_computerArt, Common::Rect(kScreenWidth, kScreenHeight), 0, 0);
	_screenMode = kScreenComputer;
	return true;
}

bool OlmEngine::dispatchComputerMainControls() {
	if (!showComputerScreen())
		return false;
	_computerControlsEnabled = true;
	_computerDetailControlsEnabled = false;
	_computerChoiceValues.clear();
	_computerChoiceRects.clear();
	drawComputerChoiceGroupControls();
	drawComputerButton(kComputerPrimaryButtonTable[1], kComputerPrimaryButtonTable[1]);
	updateScreen();
	return true;
}

void OlmEngine::drawComputerButton(const ButtonControlRecord &source, const ButtonControlRecord &destination) {
	if (ensureComputerArt() && artHolds(*_computerArt, source.x, source.y, source.width, source.height))
		copyToScreen(*_computerArt, source.rect(), destination.x, destination.y);
}

void OlmEngine::drawComputerButtonPressed(const ButtonControlRecord &record, int artX, int artY) {
	if (!ensureComputerArt() || !artHolds(*_computerArt, artX, artY, record.width, record.height))
		return;
	copyToScreen(*_computerArt, Common::Rect(artX, artY, artX + record.width, artY + record.height), record.x,
	             record.y);
	updateScreen();
}

void OlmEngine::drawComputerUnavailableMarker(const ButtonControlRecord &slot) {
	// The marker is the 54 by 24 region at (576, 608) of the art, drawn 5 pixels right and 12
	// pixels down from the slot's corner.
	if (!ensureComputerArt() || _computerArt->w < 630 || _computerArt->h < 632)
		return;
	copyToScreen(*_computerArt, Common::Rect(576, 608, 630, 632), slot.x + 5, slot.y + 12);
}

void OlmEngine::drawComputerConditionalChoiceControls(const ButtonControlRecord *records, int first, int count) {
	if (!ensureComputerArt())
		return;
	// A choice is available when its own secondary-bank word is nonzero, and locked when its
	// dependency word equals exactly 1. A choice that is neither takes no slot, so later choices
	// move up to fill the grid in order.
	auto available = [this](int k) { return stateDword(kStateSecondaryBank + 4 * (uint32)k) != 0; };
	auto locked = [this](int k) {
		const byte d = kComputerChoiceDependencyStateIndex[k];
		return d != 0 && stateDword(kStateSecondaryBank + 4 * (uint32)d) == 1;
	};
	int slot = 1;
	for (int i = 0; i < count && slot <= kSlotCount; i++) {
		const int k = first + i;
		if (!available(k) && !locked(k))
			continue;
		const ButtonControlRecord target = slotRecord(slot);
		const ButtonControlRecord &icon = records[i];
		if (artHolds(*_computerArt, icon.x, icon.y, icon.width, icon.height))
			copyToScreen(*_computerArt, icon.rect(), target.x, target.y);
		// Only available choices become clickable. Values and rects are pushed together, so index
		// i of one matches index i of the other.
		if (available(k)) {
			_computerChoiceValues.push_back(icon.id);
			_computerChoiceRects.push_back(target.rect());
		}
		slot++;
	}
	// The second pass walks the slots in the same order as the first, so each marker lands on the
	// slot where its locked choice's icon was drawn.
	slot = 1;
	for (int i = 0; i < count && slot <= kSlotCount; i++) {
		const int k = first + i;
		if (!available(k) && !locked(k))
			continue;
		if (!available(k))
			drawComputerUnavailableMarker(slotRecord(slot));
		slot++;
	}
}

void OlmEngine::drawComputerChoiceGroupControls() {
	_computerChoiceValues.clear();
	_computerChoiceRects.clear();
	if (!ensureComputerArt())
		return;
	const int group = CLIP<int>(_computerChoiceGroup, 0, 2);
	const int stripY = kTabStripY + kTabStripHeight * group;
	if (_computerArt->h > stripY + kTabStripHeight - 1)
		copyToScreen(*_computerArt, Common::Rect(0, stripY, kTabStripWidth, stripY + kTabStripHeight), 60, 67);
	for (int s = 1; s <= kSlotCount; s++) {
		const Common::Rect r = slotRecord(s).rect();
		copyToScreen(*_computerArt, r, r.left, r.top);
	}
	ButtonControlRecord records[21];
	const GroupRange &range = kGroups[group];
	for (int i = 0; i < range.count; i++)
		records[i] = choiceRecord(range.first + i);
	drawComputerConditionalChoiceControls(records, range.first, range.count);
}

Graphics::Surface *OlmEngine::loadComputerCard(uint32 value, int page) {
	const Common::String path = cardFileName(value, page);
	Graphics::Surface *card = loadDiscBitmap(path);
	if (card && isJapanese() && textTranslationActive)
		applyTranslatedComputerCard(*card, path.c_str(), textTranslation);
	return card;
}

bool OlmEngine::dispatchComputerDetailControls() {
	_computerControlsEnabled = false;
	_computerDetailControlsEnabled = true;
	_computerDetailPage = 0;
	_computerChoiceValues.clear();
	_computerChoiceRects.clear();
	const uint32 value = state(kStateSelectedValue);
	// A value over 30, such as the 255 set by the exit button, shows no detail screen.
	return value <= kMaxSelectionValue && showComputerDetailScreen(value);
}

bool OlmEngine::showComputerDetailScreen(uint32 value) {
	if (value > kMaxSelectionValue)
		return false;
	const int pages = kCardPages[value].count;
	const int page = _computerDetailPage;
	if (pages == 0 || page < 0 || page >= pages || !ensureComputerArt())
		return false;
	Graphics::Surface *card = nullptr;
	const Common::String path = cardFileName(value, page);
	// Reuses the card preloaded by handleComputerClick when it is the same file from the same
	// disc. Nulling the pending bitmap hands ownership here, so the caller's freeCard does not
	// free it a second time.
	if (_pendingDetailCard && _pendingDetailCard->bitmap && _pendingDetailCard->fileName == path &&
	    _pendingDetailCard->disc == _activeDisc) {
		card = _pendingDetailCard->bitmap;
		_pendingDetailCard->bitmap = nullptr;
	} else {
		card = loadComputerCard(value, page);
		if (!card)
			return false;
	}
	// Multi-page cards get the page-button image pasted in: art x 312 before the last page, x 472
	// on the last. The size check makes the 80 by 24 paste at (472, 367) fit (472 + 80 = 552, 367
	// + 24 = 391). On screen it lands at (508, 402), over the page button.
	if (isJapanese() && textTranslationActive && pages > 1 && card->w >= 552 && card->h >= 391) {
		const int imageX = page + 1 < pages ? 312 : 472;
		if (artHolds(*_computerArt, imageX, 672, 80, 24))
			copyClipped(*card, *_computerArt, Common::Rect(imageX, 672, imageX + 80, 696), 472, 367);
	}
	// The whole art is drawn first, then the card over it. The card is freed once it is on screen,
	// so each page change loads its file again.
	copyToScreen(*_computerArt, Common::Rect(kScreenWidth, kScreenHeight), 0, 0);
	copyToScreen(*card, Common::Rect(MIN<int>(card->w, kMaxCardWidth), MIN<int>(card->h, kMaxCardHeight)), kCardX,
	             kCardY);
	_screen->makeAllDirty();
	freeCard(card);
	_computerDetailHasPages = pages > 1;
	// After the last page the index becomes -1, and the next page press turns it into 0, so the
	// pages wrap around.
	if (pages > 1 && page + 1 >= pages)
		_computerDetailPage = -1;
	_screenMode = kScreenComputerDetail;
	updateScreen();
	return true;
}

void OlmEngine::drawXorRectangleBorder(const Common::Rect &r) {
	Graphics::Surface &s = _screen->rawSurface();
	const int w = s.w, h = s.h;
	// A rectangle wholly off the surface draws nothing but still updates the screen.
	const bool outside = r.left >= w || r.right <= 0 || r.top >= h || r.bottom <= 0;
	const int left = MAX<int>(r.left, 0), right = MIN<int>(r.right, w);
	const int top = MAX<int>(r.top, 0), bottom = MIN<int>(r.bottom, h);
	if (!outside && right > left && bottom > top) {
		const int bpp = s.format.bytesPerPixel;
		const Graphics::PixelFormat &f = s.format;
		// The colour bits only: a fourth byte (alpha or padding) stays.
		const uint32 colourBits = ((0xFFu >> f.rLoss) << f.rShift) | ((0xFFu >> f.gLoss) << f.gShift) |
		                          ((0xFFu >> f.bLoss) << f.bShift);
		auto invert = [&](int x, int y) {
			byte *p = (byte *)s.getBasePtr(x, y);
			if (bpp == 4)
				*(uint32 *)p ^= colourBits;
			else
				for (int i = 0; i < MIN(bpp, 3); i++)
					p[i] = (byte)~p[i];
		};
		// The bottom and right edges lie on r.bottom and r.right, one past the rectangle, and are
		// drawn only when that row or column is on the surface.
		const bool bottomEdge = r.bottom != r.top && r.bottom >= 0 && r.bottom < h;
		const bool rightEdge = r.right != r.left && r.right >= 0 && r.right < w;
		for (int x = left; x < right; x++) {
			invert(x, top);
			if (bottomEdge)
				invert(x, r.bottom);
		}
		for (int y = top; y < bottom; y++) {
			invert(left, y);
			if (rightEdge)
				invert(r.right, y);
		}
		_screen->addDirtyRect(Common::Rect(left, top, right, top + 1));
		_screen->addDirtyRect(Common::Rect(left, top, left + 1, bottom));
		if (bottomEdge)
			_screen->addDirtyRect(Common::Rect(left, r.bottom, right, r.bottom + 1));
		if (rightEdge)
			_screen->addDirtyRect(Common::Rect(r.right, top, r.right + 1, bottom));
	}
	updateScreen();
}

void OlmEngine::processXorRectangleBorderAnimation(bool expand, const Common::Rect &a, const Common::Rect &b) {
	// Both borders step through the same fractions between a and b. The leading one draws steps 0
	// to 13; the trailing one runs 8 steps behind and redraws the same rectangles, which the XOR
	// erases, so the screen ends unchanged. Expanding, the first fraction is 0.00475 / 0.7, about
	// 0.0068, and each step multiplies it by about 1.43; contracting, each step multiplies it by
	// 0.7.
	const double start = expand ? 0.004747561509942996 : 0.995252438490057;
	const double divisor = expand ? 0.7 : 1.4285714285714286;
	double leading = start, trailing = start;
	auto between = [&](double f) {
		return Common::Rect((int16)(a.left + (int)(f * (b.left - a.left))), (int16)(a.top + (int)(f * (b.top - a.top))),
		                    (int16)(a.right + (int)(f * (b.right - a.right))),
		                    (int16)(a.bottom + (int)(f * (b.bottom - a.bottom))));
	};
	for (int step = 0; step < 22; step++) {
		if (step < 14) {
			leading /= divisor;
			drawXorRectangleBorder(between(leading));
		}
		if (step >= 8) {
			trailing /= divisor;
			drawXorRectangleBorder(between(trailing));
		}
		g_system->delayMillis(20);
		pollEvents(false);
	}
}

bool OlmEngine::handleComputerClick(const Common::Point &p) {
	if (_screenMode == kScreenComputer && _computerControlsEnabled) {
		const ButtonControlRecord &exit = kComputerPrimaryButtonTable[1];
		if (exit.hit(p)) {
			drawComputerButtonPressed(exit, 248, 720);
			playUiSound();
			_computerControlsEnabled = false;
			_computerChoiceValues.clear();
			_computerChoiceRects.clear();
			// 255 is above kMaxSelectionValue, so dispatchComputerDetailControls shows no card for
			// it.
			state(kStateSelectedValue) = 255;
			processGameStateDispatcher(true);
			return true;
		}
		for (int group = 0; group < 3; group++) {
			if (!kComputerChoiceGroupHitRects[group].contains(p))
				continue;
			if (group != _computerChoiceGroup) {
				playUiSound();
				_computerChoiceGroup = group;
				drawComputerChoiceGroupControls();
				updateScreen();
			}
			return true;
		}
		for (uint i = 0; i < _computerChoiceRects.size(); i++) {
			if (!_computerChoiceRects[i].contains(p))
				continue;
			playUiSound();
			const uint32 value = (uint32)(_computerChoiceValues[i] - 700);
			const Common::Rect slot = _computerChoiceRects[i];
			// The first page is loaded before the animation and held in this stack record.
			// _pendingDetailCard points at it only during the dispatcher call, which lets
			// showComputerDetailScreen take the bitmap. The pointer is cleared before the record
			// goes out of scope, and freeCard frees the bitmap if it was not taken.
			ComputerCard card;
			if (value <= kMaxSelectionValue && kCardPages[value].count > 0) {
				card.fileName = cardFileName(value, 0);
				card.disc = _activeDisc;
				card.bitmap = loadComputerCard(value, 0);
			}
			_pendingDetailCard = &card;
			// The slot is kept so closing the card can animate back to it.
			_computerSelectedRect = slot;
			processXorRectangleBorderAnimation(true, slot, kCardArea);
			_computerControlsEnabled = false;
			state(kStateSelectedValue) = value;
			_computerChoiceValues.clear();
			_computerChoiceRects.clear();
			processGameStateDispatcher(true);
			_pendingDetailCard = nullptr;
			freeCard(card.bitmap);
			return true;
		}
		return false;
	}
	if (_screenMode == kScreenComputerDetail && _computerDetailControlsEnabled) {
		const ButtonControlRecord &close = kComputerDetailButtonTable[1];
		const ButtonControlRecord &pageButton = kComputerDetailButtonTable[2];
		if (close.hit(p)) {
			drawComputerButtonPressed(close, 329, 696);
			playUiSound();
			if (!_computerSelectedRect.isEmpty())
				processXorRectangleBorderAnimation(false, _computerSelectedRect, kCardArea);
			_computerDetailControlsEnabled = false;
			processGameStateDispatcher(true);
			return true;
		}
		if (_computerDetailHasPages && pageButton.hit(p)) {
			// The pressed image differs while later pages remain (art x 392) and on the last page
			// (x 552, page index -1).
			drawComputerButtonPressed(pageButton, _computerDetailPage >= 0 ? 392 : 552, 672);
			playUiSound();
			_computerDetailPage = _computerDetailPage < 0 ? 0 : _computerDetailPage + 1;
			if (state(kStateSelectedValue) <= kMaxSelectionValue)
				showComputerDetailScreen(state(kStateSelectedValue));
			return true;
		}
	}
	return false;
}

bool OlmEngine::handleComputerKey(Common::KeyCode key) {
	// Keys act through the click handler at points inside the buttons: (50, 41) lies in the exit
	// button, (55, 51) in the close button, and (509, 403) in the page button.
	if (_screenMode == kScreenComputer && _computerControlsEnabled && key == Common::KEYCODE_ESCAPE)
		return handleComputerClick(Common::Point(50, 41));
	if (_screenMode == kScreenComputerDetail && _computerDetailControlsEnabled) {
		if (key == Common::KEYCODE_ESCAPE)
			return handleComputerClick(Common::Point(55, 51));
		if (key == Common::KEYCODE_SPACE && _computerDetailHasPages)
			return handleComputerClick(Common::Point(509, 403));
	}
	return false;
}

} // namespace Olm
