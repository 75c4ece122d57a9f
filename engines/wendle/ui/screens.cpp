// Logo, title, still pictures, endings and game over.

#include "olm.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace Olm {

// Shows the full-screen pictures outside play: the logo, the title with its buttons and optional
// cinema button, numbered stills, and the game over picture with a wrapped message. Each screen
// sets _screenMode and mostly resets a tick counter and _tickReferenceMillis, with
// blitScreenWithLineReveal as the shared transition. The title bitmap is cached in _titleSurface
// with the translated menu and the cinema button painted in. It is rebuilt when the screen format
// or the cinema state changes, and dropped when an ending still first sets olm_completed.
const char *const kStillImageHighColorPaths[kStillCount] = {
	"bmp/still/16m/pstill_1.bmp", "bmp/still/16m/pstill_2.bmp", "bmp/still/16m/pstill_3.bmp",
	"bmp/still/16m/pstill_4.bmp", "bmp/still/16m/pstill_5.bmp", "bmp/still/16m/pgood.bmp",
	"bmp/still/16m/pbad.bmp",     "bmp/still/16m/pstaff.bmp"};

namespace {

// Still ids 52 to 59 index kStillImageHighColorPaths by id - 52, so 57 loads pgood.bmp and 58
// loads pbad.bmp.
const int kFirstStillId = 52;
const int kLastStillId = 59;
const int kGoodEndingStillId = 57;
const int kBadEndingStillId = 58;
const int kTitleButtonWidth = 162;
const int kTitleButtonHeight = 32;
const int kGameOverTextX = 100;
const int kGameOverTextWidth = 440;
const int kGameOverTextBottom = 400;

void freeOwnedSurface(Graphics::Surface *surface) {
	if (surface) {
		surface->free();
		delete surface;
	}
}

// A missing key reads as not completed.
bool completedFlagSet() {
	const Common::String domain = ConfMan.getActiveDomainName();
	return ConfMan.hasKey("olm_completed", domain) && ConfMan.getBool("olm_completed", domain);
}

} // namespace

// Rows are revealed in pairs, top rows moving down and bottom rows moving up, at roughly one pair
// per 2 ms. A 480-row picture takes 240 steps: step 0 copies rows 0 and 479, and step 239 copies
// rows 478 and 1. Steps that fall behind are copied together in one batch. When updateAtEnd is
// false, the final updateScreen is left to the caller. A quit request stops the reveal part way
// through.
void OlmEngine::blitScreenWithLineReveal(const Graphics::Surface &src, bool updateAtEnd) {
	const int w = MIN<int>(src.w, kScreenWidth);
	const int h = MIN<int>(src.h, kScreenHeight);
	const int steps = h == kScreenHeight ? kScreenHeight / 2 : (h + 1) / 2;
	if (steps < 1 || w < 1)
		return;
	const uint32 t0 = g_system->getMillis();
	int done = 0;
	while (done < steps) {
		if (shouldQuit())
			return;
		const int target = (int)MIN<uint32>((g_system->getMillis() - t0) / 2 + 1, (uint32)steps);
		if (done < target) {
			for (int j = done; j < target; j++) {
				const int top = 2 * j;
				const int bottom = h - 1 - 2 * j;
				if (top < h)
					copyToScreen(src, Common::Rect(0, top, w, top + 1), 0, top);
				if (bottom >= 0 && bottom != top)
					copyToScreen(src, Common::Rect(0, bottom, w, bottom + 1), 0, bottom);
			}
			done = target;
			if (done != steps || updateAtEnd)
				updateScreen();
			pollEvents();
		} else {
			pollEvents();
			serviceCursorRefresh(false);
			g_system->delayMillis(1);
		}
	}
}

bool OlmEngine::showInitialLogoScreen() {
	Graphics::Surface *logo = loadBitmap("16mlogo.bmp");
	if (!logo)
		return false;
	blitScreenWithLineReveal(*logo, true);
	freeOwnedSurface(logo);
	_logoTicks = 0;
	_screenMode = kScreenLogo;
	_titleScreenActive = false;
	_tickReferenceMillis = g_system->getMillis();
	return true;
}

bool OlmEngine::transitionFromLogoToTitle() {
	const bool shown = showTitleScreen();
	if (shown)
		startMenuBackgroundMusic();
	return shown;
}

bool OlmEngine::showTitleScreen() {
	stopGameOverMusic();
	// A cached title built for another pixel format is discarded, together with the cinema viewer.
	if (_titleSurface && _titleSurface->format != g_system->getScreenFormat()) {
		_cinemaViewer.reset();
		freeOwnedSurface(_titleSurface);
		_titleSurface = nullptr;
	}
	// The cinema gallery opens once an ending was reached.
	if (completedFlagSet() && _engineDataLoaded && !_cinemaViewer) {
		_cinemaViewer = std::make_unique<CinemaViewer>(*this);
		if (!_cinemaViewer->load())
			_cinemaViewer.reset();
	}
	const bool withCinema = completedFlagSet() && _cinemaViewer;
	_cinemaButtonVisible = withCinema;
	// The cache is reloaded only when it is empty or when the cinema button's presence has
	// changed.
	if (!_titleSurface || _titleSurfaceHasCinemaButton != withCinema) {
		freeOwnedSurface(_titleSurface);
		_titleSurfaceHasCinemaButton = withCinema;
		_titleSurface = loadBitmap("16mtitle.bmp");
		if (!_titleSurface)
			return false;
		if (textTranslationActive)
			applyTranslatedTitleMenu(*_titleSurface, textTranslation);
		if (withCinema)
			CinemaViewer::drawTitleButton(*this, *_titleSurface);
	}
	blitScreenWithLineReveal(*_titleSurface, true);
	_screenMode = kScreenTitle;
	_titleScreenActive = true;
	_titleLoadListShown = false;
	return true;
}

void OlmEngine::drawTitleButton(uint n, bool pressed) {
	if (!_titleSurface || n < 1 || n > 4)
		return;
	const ButtonControlRecord &button = kTitleButtonTable[n];
	const int sx = pressed ? kTitleButtonWidth : button.x;
	// Pressed faces sit in a column at x 162 of the title bitmap, at y = 32 * (n + 22): button 1
	// at 736 and button 4 at 832. An unpressed face is copied from the button's own screen
	// position.
	const int sy = pressed ? kTitleButtonHeight * (int)(n + 22) : button.y;
	if (sx + kTitleButtonWidth > _titleSurface->w || sy + kTitleButtonHeight > _titleSurface->h)
		return;
	copyToScreen(*_titleSurface, Common::Rect(sx, sy, sx + kTitleButtonWidth, sy + kTitleButtonHeight), button.x,
	             button.y);
	updateScreen();
}

void OlmEngine::restoreTitleScreenRegion(const Common::Rect &r, bool update) {
	if (!_titleSurface)
		return;
	Common::Rect clipped = r;
	clipped.clip(Common::Rect(_titleSurface->w, _titleSurface->h));
	if (clipped.isEmpty())
		return;
	copyToScreen(*_titleSurface, clipped, clipped.left, clipped.top);
	if (update)
		updateScreen();
}

void OlmEngine::startNewGameFromTitle() {
	_titleScreenActive = false;
	_cinemaViewer.reset();
	stopMenuBackgroundMusic();
	stopGameOverMusic();
	fillScreenRect(Common::Rect(kScreenWidth, kScreenHeight), screenColor(0, 0, 0));
	updateScreen();
	state(kStateSequenceId) = 1;
	playNumberedMovie(6, true);
}

bool OlmEngine::showPendingStillImageScreen() {
	const int32 id = (int32)state(kStatePendingStill);
	if (id == 0)
		return false;
	// An out-of-range id is cleared so it is not tried again. A failed load returns false but
	// leaves the id pending.
	if (id < kFirstStillId || id > kLastStillId) {
		warning("OlmEngine::showPendingStillImageScreen(): Unsupported still id %d", id);
		state(kStatePendingStill) = 0;
		return false;
	}
	const int index = id - kFirstStillId;
	Graphics::Surface *still = loadDiscBitmap(kStillImageHighColorPaths[index]);
	if (!still)
		return false;
	if (isJapanese() && textTranslationActive)
		applyTranslatedStillImage(*still, index, textTranslation);
	copyToScreen(*still, Common::Rect(kScreenWidth, kScreenHeight), 0, 0);
	updateScreen();
	freeOwnedSurface(still);
	// The first good or bad ending sets olm_completed and drops the cached title, so the next
	// title screen is rebuilt with the cinema button.
	if ((id == kGoodEndingStillId || id == kBadEndingStillId) && !completedFlagSet()) {
		ConfMan.setBool("olm_completed", true, ConfMan.getActiveDomainName());
		ConfMan.flushToDisk();
		freeOwnedSurface(_titleSurface);
		_titleSurface = nullptr;
	}
	_screenMode = kScreenStill;
	_stillTicks = 0;
	_tickReferenceMillis = g_system->getMillis();
	_stillIndex = index;
	state(kStatePendingStill) = 0;
	return true;
}

void OlmEngine::completePendingStillImageScreen() {
	if (_screenMode != kScreenStill)
		return;
	// A non-zero black-screen mode skips redrawing the main scene; the dispatcher runs in both
	// cases.
	if (state(kStateBlackScreenMode) == 0)
		showMainSceneScreen();
	processGameStateDispatcher(true);
}

bool OlmEngine::dispatchEndingStillDisplayState() {
	_screenMode = kScreenGameOver;
	return true;
}

namespace {

/** Draws `text` wrapped into lines of at most 440 pixels from (100, y). */
void drawGameOverText(const Graphics::Font &font, Graphics::Surface &dst, const Common::U32String &text, int y,
                      uint32 color) {
	// Wrapping works one character at a time: the run grows until it is wider than 440 pixels,
	// then breaks before the character that overflowed, keeping at least one character. A newline
	// ends a line and is consumed, so a leading newline gives an empty line. Lines step down by
	// the font height plus 2 and stop at y 400.
	const uint n = text.size();
	uint s = 0;
	while (s < n && y < kGameOverTextBottom) {
		uint end = s;
		if (text[s] != '\n') {
			for (uint k = s + 1;; k++) {
				const Common::U32String run(text.c_str() + s, k - s);
				if (font.getStringWidth(run) > kGameOverTextWidth) {
					end = k - 1 > s ? k - 1 : s + 1;
					if (k < n && text[k] == '\n')
						end = k;
					break;
				}
				if (k >= n || text[k] == '\n') {
					end = k;
					break;
				}
			}
		}
		font.drawString(&dst, Common::U32String(text.c_str() + s, end - s), kGameOverTextX, y, kGameOverTextWidth,
		                color, Graphics::kTextAlignLeft);
		y += font.getFontHeight() + 2;
		s = end < n && text[end] == '\n' ? end + 1 : end;
	}
}

} // namespace

bool OlmEngine::dispatchGameOverScreen() {
	stopSceneIdleMovie();
	stopMapMoveMovie();
	stopActiveMovie();
	stopMenuBackgroundMusic();
	_sceneChoiceActive = _mapControlsActive = false;
	freeSceneChoiceBacking();
	Graphics::Surface *picture = loadDiscBitmapFromAnyDisc("bmp/still/16m/pover.bmp");
	if (!picture)
		return false;
	// The selected state value indexes the messages. If it is out of range, the message is empty
	// or there is no large font, the picture shows no text.
	const uint32 message = state(kStateSelectedValue);
	if (message < _texts.gameOverMessages.size() && !_texts.gameOverMessages[message].empty() && _largeFont) {
		const Common::U32String text =
		    translateTextForDisplay(kTextTranslationGameOver, message, 0, _texts.gameOverMessages[message]);
		drawGameOverText(*_largeFont, *picture, text, isKorean() ? 199 : 200,
		                 picture->format.ARGBToColor(0xFF, 0xFF, 0xFF, 0xFF));
	}
	// The text is drawn into the picture before the reveal, so it appears along with the picture.
	blitScreenWithLineReveal(*picture, false);
	freeOwnedSurface(picture);
	_screenMode = kScreenGameOver;
	_gameOverTicks = 0;
	_tickReferenceMillis = g_system->getMillis();
	updateScreen();
	startGameOverMusic();
	return true;
}

} // namespace Olm
