// The movie gallery's own loop: input, pages and playback.

#include "cinema/cinema_viewer.h"

#include "backend/system.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "graphics/font.h"

#include "olm.h"

namespace Olm {

namespace {

// While an arrow is held, run() repeats scrollBy every this many milliseconds; click() makes the
// first step at once and schedules the next.
const uint32 kAutoScrollMillis = 117;
const uint32 kLoopSleepMillis = 5;
const uint32 kEndHoldMillis = 1000;
// The highest first visible row: with four rows shown, 78 - 4 = 74, so the last page shows label
// indices 74 to 77.
const int kLargestScrollTop = kCinemaPlaylistCount - 4;
const int kMovieWidth = 400;
const int kMovieHeight = 200;

// Right and bottom are exclusive. The rectangles are tested against points relative to
// dialogOrigin(), not screen points.
struct HitRect {
	int16 left, top, right, bottom;
	bool contains(const Common::Point &p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
};

// click() tests only the first five entries here: indices 0 to 3 are the categories and index 4 is
// the leave button.
const HitRect kCinemaBackgroundItems[6] = {
    {271, 14, 409, 42}, {271, 49, 409, 77}, {271, 84, 409, 112}, {271, 119, 409, 147}, {329, 160, 409, 188},
    {280, 160, 315, 188},
};
// Index 0 is the up arrow, 1 the down arrow, 2 play and 3 back. Indices 4 to 7 are the four
// visible rows, each 28 pixels below the last.
const HitRect kCinemaPlaylistItems[8] = {
    {216, 31, 240, 53}, {216, 87, 240, 109}, {16, 154, 154, 182}, {167, 154, 247, 182},
    {15, 15, 195, 43},  {15, 43, 195, 71},   {15, 71, 195, 99},   {15, 99, 195, 127},
};
// The playback panel's three buttons: next film, pause and stop.
const HitRect kCinemaPlaybackItems[3] = {{16, 8, 86, 32}, {96, 8, 166, 32}, {176, 8, 246, 32}};

/** The first of `count` rectangles holding `p`, or -1. */
int hitTest(const HitRect *items, int count, const Common::Point &p) {
	// Where rectangles overlap, the earlier one wins.
	for (int i = 0; i < count; i++) {
		if (items[i].contains(p))
			return i;
	}
	return -1;
}

bool isQuitEvent(const Common::Event &event) {
	return event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER;
}

/** Signed: whether the clock has reached `deadline`. */
bool reached(uint32 now, uint32 deadline) {
	// The subtraction wraps, so this works across a clock rollover. With now = 0x10 and deadline =
	// 0xFFFFFFF0 the difference is 0x20, which is positive, so the deadline counts as reached.
	return (int32)(now - deadline) >= 0;
}

} // namespace

void OlmEngine::runCinemaViewer() {
	// With no loaded viewer, the title's button area is redrawn and control stays on the title
	// screen.
	if (!_cinemaViewer) {
		warning("Olm: Unable to load Cinema resources");
		restoreTitleScreenRegion(CinemaViewer::titleButtonRect(), true);
		return;
	}
	// The total play time read here is written back after the gallery closes, so any change made
	// while the gallery runs is undone.
	const uint32 playTime = getTotalPlayTime();
	// This pointer is set only while run() is active, so pauseEngineIntern forwards engine pauses
	// to the viewer only then.
	_activeCinemaViewer = _cinemaViewer.get();
	_cinemaRunning = true;
	_titleScreenActive = false;
	stopMenuBackgroundMusic();
	_cinemaViewer->run();
	_activeCinemaViewer = nullptr;
	_cinemaRunning = false;
	setTotalPlayTime(playTime);
	// Sets the engine's tick reference to the current clock once the gallery loop has returned.
	_tickReferenceMillis = g_system->getMillis();
	if (!shouldQuit()) {
		showTitleScreen();
		startMenuBackgroundMusic();
	}
}

void OlmEngine::pauseEngineIntern(bool pause) {
	Engine::pauseEngineIntern(pause);
	if (_activeCinemaViewer)
		_activeCinemaViewer->setEnginePaused(pause);
}

void CinemaViewer::setEnginePaused(bool paused) {
	_enginePaused = paused;
	syncMoviePause();
}

// The same viewer object serves every visit, so all navigation and playback state is reset on each
// entry.
void CinemaViewer::run() {
	_highlightRow = -1;
	_pressedButton = -1;
	_page = kPageMain;
	_backdropIndex = _scrollTop = _selectedPlaylist = _movieIndex = _captionIndex = 0;
	_pendingAction = kActionNone;
	_autoScrollStep = 0;
	_endDeadlineMillis = 0;
	_dragging = _enginePaused = _userPaused = false;
	_running = true;
	drawSelection(true);

	Common::EventManager *events = g_system->getEventManager();
	for (;;) {
		Common::Event event;
		bool quit = false;
		// Polling stops at the first event for which handleEvent returns false, which only happens
		// for a quit event.
		while (!quit && events->pollEvent(event))
			quit = !handleEvent(event);
		if (quit || !_running || _engine.shouldQuit())
			break;
		// _autoScrollStep is non-zero only while an arrow button is held; release() and back() set
		// it to zero.
		if (_autoScrollStep != 0 && reached(g_system->getMillis(), _nextAutoScrollMillis)) {
			scrollBy(_autoScrollStep);
			_nextAutoScrollMillis = g_system->getMillis() + kAutoScrollMillis;
			present();
		}
		if (_page == kPagePlayback)
			updatePlayback();
		_engine._screen->update();
		// Sleeping five milliseconds per pass bounds how quickly frames, captions and deadlines
		// are checked.
		g_system->delayMillis(kLoopSleepMillis);
	}

	// The decoder, backdrop, playlist view and captions are dropped on exit. The pictures, fonts
	// and labels loaded by load() stay for the next visit.
	_decoder.reset();
	_backdrop.free();
	_playlistMovies = nullptr;
	_playlistCount = 0;
	_captions.clear();
}

bool CinemaViewer::handleEvent(const Common::Event &event) {
	// A quit also tells the engine to quit, and returning false makes run() leave its loop at
	// once.
	if (isQuitEvent(event)) {
		_engine.quitGame();
		_running = false;
		return false;
	}
	switch (event.type) {
	case Common::EVENT_KEYDOWN:
		if (event.kbd.keycode == Common::KEYCODE_ESCAPE)
			back();
		else if (event.kbd.keycode == Common::KEYCODE_SPACE && _page == kPagePlayback)
			seekMovie(_movieIndex + 1);
		else if (event.kbd.keycode == Common::KEYCODE_p && _page == kPagePlayback)
			togglePause();
		break;
	case Common::EVENT_MOUSEMOVE:
		_engine._mousePosition = event.mouse;
		if (_dragging) {
			// The thumb's left edge is the mouse x minus the track start (205) minus the grab
			// offset, clamped to the 214-pixel travel. It maps to an index with rounding: with 16
			// films and v = 100, (1600 + 107) / 214 = 7. At v = 214 the index equals the count,
			// which means the end hold.
			const int v = CLIP<int>(event.mouse.x - 205 - _dragGrabOffset, 0, 214);
			_dragTarget = (_playlistCount * v + 107) / 214;
			drawScrollbar();
			present();
		}
		break;
	case Common::EVENT_LBUTTONDOWN:
		_engine._mousePosition = event.mouse;
		click(event.mouse);
		break;
	case Common::EVENT_LBUTTONUP:
		release();
		break;
	case Common::EVENT_WHEELUP:
	case Common::EVENT_WHEELDOWN:
		if (_page == kPagePlaylists) {
			// The wheel scrolls only the playlist rows, one row per notch.
			scrollBy(event.type == Common::EVENT_WHEELUP ? -1 : 1);
			present();
		}
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
		// The interact action clicks at the last known mouse position, so the keymapper and the
		// mouse share one path.
		if (event.customType == kActionInteract)
			click(_engine._mousePosition);
		else if (event.customType == kActionEscape)
			back();
		else if (event.customType == kActionSkip && _page == kPagePlayback)
			seekMovie(_movieIndex + 1);
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_END:
		if (event.customType == kActionInteract)
			release();
		break;
	default:
		break;
	}
	return true;
}

void CinemaViewer::scrollBy(int step) {
	// The highlight is cleared because it indexes visible rows. _selectedPlaylist keeps its value.
	_scrollTop = CLIP<int32>(_scrollTop + step, 0, kLargestScrollTop);
	_highlightRow = -1;
	drawRows();
}

void CinemaViewer::release() {
	// A drag ends with a seek to the dragged index. A pressed button is redrawn with the image
	// before it, which is its unpressed state: 17 becomes 16.
	_autoScrollStep = 0;
	if (_dragging) {
		_dragging = false;
		seekMovie(_dragTarget);
	}
	if (_pressedButton >= 0) {
		drawButton(_pressedButton - 1);
		_pressedButton = -1;
		present();
	}
	// The action is taken and cleared before it runs, so a later release cannot repeat it. Play,
	// stop and leave fire only on release, after a press set them.
	const int32 action = _pendingAction;
	_pendingAction = kActionNone;
	switch (action) {
	case kActionPlay:
		// Playlist 0 means no row has been chosen yet, so the press does nothing.
		if (_selectedPlaylist != 0)
			showPlayback();
		break;
	case kActionStop:
		stopPlayback();
		break;
	case kActionLeave:
		_running = false;
		break;
	default:
		break;
	}
}

// Cancels any press, drag or auto-scroll, then goes one page back: playback to playlists,
// playlists to main, and main leaves the gallery.
void CinemaViewer::back() {
	_pendingAction = kActionNone;
	_dragging = false;
	_autoScrollStep = 0;
	if (_pressedButton >= 0) {
		drawButton(_pressedButton - 1);
		_pressedButton = -1;
		present();
	}
	if (_page == kPagePlayback) {
		stopPlayback();
	} else if (_page == kPagePlaylists) {
		_page = kPageMain;
		drawSelection(true);
	} else {
		_running = false;
	}
}

void CinemaViewer::click(const Common::Point &point) {
	const Common::Point origin = dialogOrigin();
	const Common::Point local(point.x - origin.x, point.y - origin.y);
	// The seek bar strip. With the panel origin at (189, 400), local y 40 to 55 is screen y 440 to
	// 455, matching kTrackRect.
	if (_page == kPagePlayback && local.x >= 0 && local.x <= 261 && local.y >= 40 && local.y <= 55) {
		// The seek bar ignores clicks during the one-second hold after the last film.
		if (_endDeadlineMillis != 0)
			return;
		const Common::Rect thumb = thumbRect();
		// thumbRect() is in screen coordinates, so the raw point is tested here, not the local
		// one.
		if (thumb.contains(point)) {
			_dragTarget = _movieIndex;
			_dragging = true;
			_dragGrabOffset = point.x - thumb.left;
			// _dragging is one of the pause conditions, so the film stops while the thumb is held.
			syncMoviePause();
			return;
		}
		int step;
		// Local x up to 15 is the left arrow box and above 245 the right one. Elsewhere on the
		// track the seek moves four films toward the side of the thumb that was clicked.
		if (local.x <= 15)
			step = -1;
		else if (local.x > 245)
			step = 1;
		else
			step = point.x >= thumb.left ? 4 : -4;
		seekMovie(_movieIndex + step);
		return;
	}

	if (_page == kPageMain) {
		const int item = hitTest(kCinemaBackgroundItems, 5, local);
		if (item >= 0 && item < 4) {
			// Each category's pressed image is the odd entry 2 * item + 1; item 2 shows image 5.
			drawButton(2 * item + 1);
			present();
			// The first category keeps a black backdrop. The others load picture item + 2, which
			// loadPicture maps to bitmap pcin1 to pcin3.
			if (item == 0) {
				_backdropIndex = 0;
			} else if (!loadPicture(item + 2, _backdrop)) {
				drawSelection(false);
				return;
			} else {
				_backdropIndex = item + 2;
			}
			_page = kPagePlaylists;
			drawSelection(true);
		} else if (item == 4) {
			// Leaving waits for release(); image 9 shows the button pressed until then.
			_pressedButton = 9;
			_pendingAction = kActionLeave;
			drawButton(9);
			present();
		}
	} else if (_page == kPagePlaylists) {
		const int item = hitTest(kCinemaPlaylistItems, 8, local);
		if (item == 0 || item == 1) {
			// An arrow scrolls once at once and schedules repeats. Its pressed image is 13 or 15,
			// and release() restores 12 or 14.
			_autoScrollStep = item == 0 ? -1 : 1;
			_pressedButton = item == 0 ? 13 : 15;
			drawButton(_pressedButton);
			scrollBy(_autoScrollStep);
			_nextAutoScrollMillis = g_system->getMillis() + kAutoScrollMillis;
			present();
		} else if (item == 2) {
			_pressedButton = 17;
			_pendingAction = kActionPlay;
			drawButton(17);
			present();
		} else if (item == 3) {
			back();
		} else if (item >= 4) {
			// Playlists are numbered from 1. With _scrollTop 10 and item 6 (row 2), the playlist
			// is 13, which loadPlaylist reads as kCinemaPlaylists[12].
			_selectedPlaylist = _scrollTop + (item - 4) + 1;
			_highlightRow = item - 4;
			drawRows();
			present();
		}
	} else if (_endDeadlineMillis == 0) {
		const int item = hitTest(kCinemaPlaybackItems, 3, local);
		if (item == 0) {
			seekMovie(_movieIndex + 1);
		} else if (item == 1) {
			togglePause();
		} else if (item == 2) {
			// Stop waits for release. The pending stop already pauses the film through
			// syncMoviePause.
			_pendingAction = kActionStop;
			_pressedButton = 25;
			syncMoviePause();
			drawButton(25);
			present();
		}
	}
}

// Keeps the screen updating and honours quit events while waiting, but drops every other event.
void CinemaViewer::wait(uint32 ms) {
	const uint32 start = g_system->getMillis();
	Common::EventManager *events = g_system->getEventManager();
	// The unsigned difference stays correct across a clock rollover.
	while (_running && !_engine.shouldQuit() && g_system->getMillis() - start < ms) {
		Common::Event event;
		while (events->pollEvent(event)) {
			if (isQuitEvent(event)) {
				_engine.quitGame();
				_running = false;
			}
		}
		_engine._screen->update();
		g_system->delayMillis(kLoopSleepMillis);
	}
}

void CinemaViewer::showPlayback() {
	// If the playlist is invalid, the page stays on the playlists.
	if (!loadPlaylist())
		return;
	_pressedButton = -1;
	_page = kPagePlayback;
	_autoScrollStep = 0;
	_pendingAction = kActionNone;
	_movieIndex = 0;
	// captionBand() depends on this height, so it is reset before the first caption of a new
	// playlist.
	_captionLineHeight = 12;
	_endDeadlineMillis = 0;
	_canvas.clear(0);
	present();
	// Only a category with a backdrop gets the opening reveal; the first category stays black.
	if (_backdropIndex != 0)
		revealBackground();
	// revealBackground() can end early on quit, so the panel and film start only if the gallery is
	// still running.
	if (_running && !_engine.shouldQuit()) {
		drawPlaybackPanel();
		if (!startMovie())
			backToPlaylists();
	}
}

bool CinemaViewer::startMovie() {
	_decoder.reset();
	_userPaused = false;
	// An index equal to the count is past the last film. The panel is redrawn, and updatePlayback
	// returns to the playlists one second later.
	if (_movieIndex < _playlistCount) {
		const CinemaMovie &entry = _playlistMovies[_movieIndex];
		// Film number 7 gives "movie/mov0007.avi" on the disc stored in the entry.
		const Common::String path = Common::String::format("movie/mov%04u.avi", entry.movie);
		Common::SeekableReadStream *stream = _engine.createDiscReadStream(entry.disc, path);
		if (!stream) {
			warning("Olm Cinema: Missing disc %u file %s", entry.disc, path.c_str());
			return false;
		}
		_decoder = _engine.openMovie(stream, Audio::Mixer::kSFXSoundType, false);
		if (!_decoder) {
			warning("Olm Cinema: Unable to decode disc %u file %s", entry.disc, path.c_str());
			return false;
		}
		// The decoder produces frames in the canvas format, so updatePlayback can copy them
		// without conversion.
		_decoder->setOutputPixelFormat(_canvas.format);
		loadCaptions(entry.movie);
		drawPlaybackPanel();
		_decoder->start();
		// Applied after start() so that a pending pause, such as an engine pause, holds the new
		// film too.
		syncMoviePause();
		present();
		return true;
	}
	_endDeadlineMillis = g_system->getMillis() + kEndHoldMillis;
	drawPlaybackPanel();
	present();
	return true;
}

void CinemaViewer::stopPlayback() {
	backToPlaylists();
}

void CinemaViewer::backToPlaylists() {
	_decoder.reset();
	_pressedButton = -1;
	_page = kPagePlaylists;
	_endDeadlineMillis = 0;
	_dragging = _userPaused = false;
	_pendingAction = kActionNone;
	_movieIndex = 0;
	// Redraws the playlist page and presents it directly, without the line reveal.
	drawSelection(false);
}

void CinemaViewer::syncMoviePause() {
	// The film is paused if any of the four conditions holds. The decoder is called only when its
	// state must change.
	const bool paused = _userPaused || _enginePaused || _dragging || _pendingAction == kActionStop;
	if (_decoder && _decoder->isPaused() != paused)
		_decoder->pauseVideo(paused);
}

void CinemaViewer::togglePause() {
	if (!_decoder)
		return;
	_userPaused = !_userPaused;
	syncMoviePause();
	// Image 23 shows the paused state and 22 the playing one.
	drawButton(_userPaused ? 23 : 22);
	present();
}

void CinemaViewer::seekMovie(int32 index) {
	if (_page != kPagePlayback)
		return;
	clearCaptions();
	_dragging = false;
	_endDeadlineMillis = 0;
	// Clamped to 0 through the count; the count itself starts the end hold.
	_movieIndex = CLIP<int32>(index, 0, _playlistCount);
	if (!startMovie())
		backToPlaylists();
}

void CinemaViewer::updatePlayback() {
	// During the end hold nothing plays. At the deadline the page returns to the playlists.
	if (_endDeadlineMillis != 0) {
		if (reached(g_system->getMillis(), _endDeadlineMillis))
			backToPlaylists();
		return;
	}
	// Uses the same conditions as syncMoviePause, so no frames or captions advance while paused.
	if (!_decoder || _userPaused || _enginePaused || _dragging || _pendingAction == kActionStop)
		return;
	if (_decoder->endOfVideo()) {
		clearCaptions();
		_endDeadlineMillis = 0;
		// Moves to the next film, capped at the count, so the last film leads into the end hold.
		_movieIndex = MIN<int32>(_movieIndex + 1, _playlistCount);
		if (!startMovie())
			backToPlaylists();
		return;
	}
	// A frame is decoded only when the decoder reports one is due.
	const Graphics::Surface *frame = _decoder->needsUpdate() ? _decoder->decodeNextFrame() : nullptr;
	if (frame) {
		const Common::Point o = movieOrigin();
		// Each frame is scaled into the 400 by 200 area at movieOrigin().
		_canvas.blitFrom(*frame, Common::Rect(frame->w, frame->h),
		                 Common::Rect(o.x, o.y, o.x + kMovieWidth, o.y + kMovieHeight));
		drawCaptions();
		present();
	} else if (drawCaptions()) {
		present();
	}
}

// The band is 18 line heights wide, centred over the film. At height 12 it spans o.x + 92 to o.x +
// 308 and o.y + 208 to o.y + 240. At 14 it spans o.x + 74 to o.x + 326 and down to o.y + 244.
Common::Rect CinemaViewer::captionBand() const {
	const Common::Point o = movieOrigin();
	const int l = _captionLineHeight;
	const int left = o.x + (kMovieWidth - 18 * l) / 2;
	return Common::Rect(left, o.y + 208, left + 18 * l, o.y + 216 + 2 * l);
}

void CinemaViewer::clearCaptions() {
	const Common::Rect band = captionBand();
	// Without a backdrop the band is filled black; otherwise it is repainted from the backdrop.
	if (_backdropIndex == 0)
		_canvas.fillRect(band, _canvas.format.RGBToColor(0, 0, 0));
	else
		_canvas.blitFrom(_backdrop, band, Common::Point(band.left, band.top));
}

bool CinemaViewer::drawCaptions() {
	if (!_decoder || _captionIndex >= (int32)_captions.size())
		return false;
	// The decoder's millisecond time becomes 1/15 s ticks: 2000 ms gives tick 30.
	const int32 tick = (int32)((uint64)_decoder->getTime() * 15 / 1000);
	const CinemaCaption &caption = _captions[_captionIndex];
	// A caption appears only once the tick is strictly past its start time.
	if (tick <= caption.time)
		return false;
	// The band is cleared at the old height. The line spacing below also uses the old height, and
	// only later captions use 14.
	clearCaptions();
	const int lineHeight = _captionLineHeight;
	_captionIndex++;
	_captionLineHeight = 14;
	const Graphics::Font *font = _movieCaptionFont ? _movieCaptionFont.get() : _engine._captionFont.get();
	// Without a font the caption is still used up and its band cleared, so true still requests a
	// present.
	if (!font)
		return true;
	const Common::Point o = movieOrigin();
	const uint32 white = _canvas.format.RGBToColor(255, 255, 255);
	const int y = o.y + 223 - font->getFontAscent();
	// Both lines are centred in a 252-pixel box starting 73 pixels right of the film's left edge.
	font->drawString(&_canvas, caption.text1, o.x + 73, y, 252, white, Graphics::kTextAlignCenter);
	font->drawString(&_canvas, caption.text2, o.x + 73, y + lineHeight + 2, 252, white, Graphics::kTextAlignCenter);
	return true;
}

} // namespace Olm
