#ifndef BACKEND_SDL2_VIEW_GEOMETRY_H
#define BACKEND_SDL2_VIEW_GEOMETRY_H

#include "common/rect.h"
#include "common/types.h"

// Where the game picture sits in the window, and the way back from a window
// position to a game pixel. Plain arithmetic with no SDL in it, so that the
// rules can be tested without a display.
//
// All window positions here are in the renderer's output pixels. The window
// is created without high-DPI backing, so they are also SDL's window
// coordinates.

namespace SdlBackend {

/** The ids match the entries of OSystem::getSupportedStretchModes(). */
enum StretchMode {
	/** As large as the window allows with the aspect ratio kept; bars fill the rest. */
	kStretchFit = 0,
	/** One window pixel per game pixel, centred (scaled down only when it does not fit). */
	kStretchCenter = 1,
	/** The largest whole multiple that fits, centred (below 1x: as "fit"). */
	kStretchPixelPerfect = 2,
	/**
	 * Every game pixel the same whole number of window pixels on each axis.
	 * With square game pixels, which is all this backend shows, this is the
	 * same picture as "pixel-perfect".
	 */
	kStretchEvenPixels = 3
};

/** "fit", "center", "pixel-perfect", "even-pixels"; false for anything else. */
bool parseStretchMode(const char *name, StretchMode &mode);
const char *stretchModeName(StretchMode mode);

/** The game picture's rectangle in the window, in output pixels. */
struct ViewRect {
	int x = 0;
	int y = 0;
	int w = 0;
	int h = 0;

	bool operator==(const ViewRect &other) const {
		return x == other.x && y == other.y && w == other.w && h == other.h;
	}
};

/** Where a gameW x gameH picture goes in an outW x outH window. Empty sizes give an empty rectangle. */
ViewRect computeView(StretchMode mode, int outW, int outH, int gameW, int gameH);

/**
 * The game pixel under window position (x, y): the pixel whose area, scaled
 * as the view shows it, contains that position's centre. Positions over the
 * bars or outside the window are clamped to the picture's edge.
 */
Common::Point windowToGame(const ViewRect &view, int gameW, int gameH, int x, int y);

/** The window position of the centre of game pixel (x, y); the inverse of windowToGame(). */
Common::Point gameToWindow(const ViewRect &view, int gameW, int gameH, int x, int y);

/**
 * The whole multiple of the game size a new window gets: the largest that
 * fits in 640 x 480 (at least 1), lowered while the window would not fit in
 * maxW x maxH (the usable desktop; 0 = unknown).
 */
int defaultWindowScale(int gameW, int gameH, int maxW, int maxH);

} // namespace SdlBackend

#endif
