#ifndef WENDLE_CINEMA_CINEMA_VIEWER_H
#define WENDLE_CINEMA_CINEMA_VIEWER_H

#include "common/array.h"
#include "common/codepage.h"
#include "common/events.h"
#include "common/rect.h"
#include "common/ustr.h"
#include "graphics/managed_surface.h"
#include "graphics/screen.h"

#include <memory>
#include <vector>

namespace Graphics {
class Font;
} // namespace Graphics

namespace Olm {

class OlmEngine;
class MovieDecoder;

/** One film of the gallery: the disc it lies on and its number ("movie/mov%04u.avi"). */
struct CinemaMovie {
	uint16 disc;
	uint16 movie;
};

/** A playlist: its first film in cinemaMovies() and its number of films. */
struct CinemaPlaylist {
	uint16 first;
	uint16 count;
};

const int kCinemaPlaylistCount = 78;
const int kCinemaMovieCount = 1224;
extern const CinemaPlaylist kCinemaPlaylists[kCinemaPlaylistCount];
/** Every playlist's films, one playlist after the other in playing order (kCinemaMovieCount entries). */
const std::vector<CinemaMovie> &cinemaMovies();

/** One timed caption of a gallery film: its start in 1/15 s ticks and its two lines. */
struct CinemaCaption {
	int32 time = 0;
	Common::U32String text1, text2;
};

/**
 * The caption record of a gallery film: groups of three lines (start tick,
 * first line, second line) until a group with an empty time line or the end
 * of the data. Lines are decoded with `codePage`.
 */
Common::Array<CinemaCaption> parseCinemaCaptions(const byte *data, uint32 size, Common::CodePage codePage);

/**
 * The movie gallery offered on the title screen once the game was finished:
 * a main page with four categories, a page of 78 playlists and a playback
 * page, drawn over a darkened title on a canvas of its own, with a loop of
 * its own while it runs.
 */
class CinemaViewer {
public:
	/** The viewer's off-screen picture; every change lands in its dirty list. */
	class Canvas : public Graphics::ManagedSurface {
	public:
		void clearDirtyRects() override { _dirtyRects.clear(); }
		void addDirtyRect(const Common::Rect &r) override;
		void presentTo(Graphics::Screen &screen);
		const Graphics::DirtyRectList &dirtyRects() const { return _dirtyRects; }

	private:
		Graphics::DirtyRectList _dirtyRects;
	};

	enum Page { kPageMain = 0, kPagePlaylists = 1, kPagePlayback = 2 };
	enum Action { kActionNone = 0, kActionPlay = 1, kActionStop = 2, kActionLeave = 3 };

	explicit CinemaViewer(OlmEngine &engine);
	~CinemaViewer();
	CinemaViewer(const CinemaViewer &) = delete;
	CinemaViewer &operator=(const CinemaViewer &) = delete;

	bool load();
	bool loadPicture(int index, Graphics::ManagedSurface &out);
	bool loadLabels();
	bool loadPlaylist();
	void loadCaptions(uint movie);

	static Common::Rect titleButtonRect();
	static void drawTitleButton(OlmEngine &engine, Graphics::Surface &title);
	static void pressTitleButton(OlmEngine &engine);

	Common::Point dialogOrigin() const;
	Common::Point movieOrigin() const;
	void drawButton(int image);
	void drawRows();
	void drawSelection(bool reveal);
	Common::Rect thumbRect() const;
	void drawScrollbar();
	void drawPlaybackPanel();
	void revealBackground();
	void present();

	// ---- the loop and playback ---------------------------------------------------
	void run();
	void click(const Common::Point &p);
	void release();
	void back();
	void wait(uint32 ms);
	void showPlayback();
	bool startMovie();
	void stopPlayback();
	void togglePause();
	void syncMoviePause();
	void seekMovie(int32 index);
	void updatePlayback();
	void clearCaptions();
	bool drawCaptions();
	void setEnginePaused(bool paused);

	OlmEngine &_engine;
	Graphics::ManagedSurface _pictures[3];
	Graphics::ManagedSurface _backdrop;
	Canvas _canvas;
	std::unique_ptr<Graphics::Font> _labelFont, _movieCaptionFont;
	std::unique_ptr<MovieDecoder> _decoder;
	Common::Array<Common::U32String> _labels;
	const CinemaMovie *_playlistMovies = nullptr;
	int32 _playlistCount = 0;
	Common::Array<CinemaCaption> _captions;
	int32 _page = kPageMain;
	int32 _backdropIndex = 0;
	int32 _scrollTop = 0;
	int32 _selectedPlaylist = 0;
	int32 _highlightRow = -1;
	int32 _movieIndex = 0;
	int32 _captionIndex = 0;
	int32 _captionLineHeight = 12;
	int32 _pressedButton = -1;
	int32 _pendingAction = kActionNone;
	int32 _autoScrollStep = 0;
	uint32 _nextAutoScrollMillis = 0;
	uint32 _endDeadlineMillis = 0;
	bool _running = false, _userPaused = false, _enginePaused = false, _dragging = false;
	int32 _dragTarget = 0;
	int32 _dragGrabOffset = 0;

private:
	bool handleEvent(const Common::Event &event);
	void scrollBy(int step);
	void backToPlaylists();
	Common::Rect captionBand() const;
};

} // namespace Olm

#endif
