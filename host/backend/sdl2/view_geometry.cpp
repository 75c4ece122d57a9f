/*
 * Pure integer geometry for the SDL backend, with no shared state. It maps stretch-mode names to
 * modes and back through one table, and computes where the game picture sits inside the output
 * area for each mode. It converts positions between window and game pixels by working at doubled
 * resolution, so pixel centres stay whole numbers. It also chooses the whole-number scale for a
 * new window.
 */
#include "backend/sdl2/view_geometry.h"

#include <algorithm>
#include <cstring>

namespace SdlBackend {

namespace {

struct StretchModeName {
	StretchMode mode;
	const char *name;
};

// Both parseStretchMode and stretchModeName scan this same table linearly, so adding a mode here
// makes it parseable and nameable at once.
const StretchModeName kStretchModeNames[] = {
	{kStretchFit, "fit"},
	{kStretchCenter, "center"},
	{kStretchPixelPerfect, "pixel-perfect"},
	{kStretchEvenPixels, "even-pixels"},
};

/** The default window is sized for the classic 640 x 480 desktop game. */
const int kDefaultWindowWidth = 640;
const int kDefaultWindowHeight = 480;

// Odd leftovers round down. For example, a 321-wide picture in a 640-wide window starts at x =
// 159.
ViewRect centred(int outW, int outH, int w, int h) {
	ViewRect view;
	view.w = w;
	view.h = h;
	view.x = (outW - w) / 2;
	view.y = (outH - h) / 2;
	return view;
}

// Example: an 800 x 600 window and a 320 x 200 game give widthLimited 160000 and heightLimited
// 192000, so width is the limit. Then w = 800, h = (160000 + 160) / 320 = 500, centred at y = 50.
ViewRect fitView(int outW, int outH, int gameW, int gameH) {
	// Compare outW / gameW with outH / gameH without division; the long side
	// that does not touch the window edge is rounded to the nearest pixel.
	const int64 widthLimited = (int64)outW * gameH;
	const int64 heightLimited = (int64)outH * gameW;
	int w, h;
	if (widthLimited <= heightLimited) {
		w = outW;
		h = (int)((widthLimited + gameW / 2) / gameW);
	} else {
		h = outH;
		w = (int)((heightLimited + gameH / 2) / gameH);
	}
	// Keeps at least one pixel on each side when the window is extremely narrow or flat.
	return centred(outW, outH, std::max(w, 1), std::max(h, 1));
}

/** floor(a / b) for b > 0. */
int64 floorDiv(int64 a, int64 b) {
	// C++ division truncates toward zero, which would map positions left of or above the view to
	// the wrong pixel. For example, floorDiv(-3, 2) = -((3 + 1) / 2) = -2, which equals
	// floor(-1.5).
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

bool parseStretchMode(const char *name, StretchMode &mode) {
	if (!name)
		return false;
	for (const StretchModeName &entry : kStretchModeNames) {
		if (!strcmp(name, entry.name)) {
			mode = entry.mode;
			return true;
		}
	}
	return false;
}

const char *stretchModeName(StretchMode mode) {
	for (const StretchModeName &entry : kStretchModeNames)
		if (entry.mode == mode)
			return entry.name;
	// An unknown mode is named "fit", the same mode that computeView falls back to.
	return "fit";
}

ViewRect computeView(StretchMode mode, int outW, int outH, int gameW, int gameH) {
	if (outW <= 0 || outH <= 0 || gameW <= 0 || gameH <= 0)
		return ViewRect();

	switch (mode) {
	case kStretchCenter:
		if (gameW <= outW && gameH <= outH)
			return centred(outW, outH, gameW, gameH);
		return fitView(outW, outH, gameW, gameH);
	case kStretchPixelPerfect:
	case kStretchEvenPixels: {
		// Example: a 1000 x 700 window and a 320 x 200 game give scale min(3, 3) = 3, so the view
		// is 960 x 600 at (20, 50). Below 1x, this falls back to "fit".
		const int scale = std::min(outW / gameW, outH / gameH);
		if (scale < 1)
			return fitView(outW, outH, gameW, gameH);
		return centred(outW, outH, gameW * scale, gameH * scale);
	}
	case kStretchFit:
	default:
		return fitView(outW, outH, gameW, gameH);
	}
}

Common::Point windowToGame(const ViewRect &view, int gameW, int gameH, int x, int y) {
	if (view.w <= 0 || view.h <= 0 || gameW <= 0 || gameH <= 0)
		return Common::Point();
	// The centre of window pixel x is x + 1/2; twice everything keeps it whole.
	int64 gx = floorDiv((2 * ((int64)x - view.x) + 1) * gameW, 2 * (int64)view.w);
	int64 gy = floorDiv((2 * ((int64)y - view.y) + 1) * gameH, 2 * (int64)view.h);
	gx = std::clamp<int64>(gx, 0, gameW - 1);
	gy = std::clamp<int64>(gy, 0, gameH - 1);
	return Common::Point((int16)gx, (int16)gy);
}

Common::Point gameToWindow(const ViewRect &view, int gameW, int gameH, int x, int y) {
	if (view.w <= 0 || view.h <= 0 || gameW <= 0 || gameH <= 0)
		return Common::Point();
	// Example: with the same view, game pixel 2 gives (5 * 640) / 640 = 5, which lies inside that
	// pixel's two-pixel span.
	int64 wx = view.x + floorDiv((2 * (int64)x + 1) * view.w, 2 * (int64)gameW);
	int64 wy = view.y + floorDiv((2 * (int64)y + 1) * view.h, 2 * (int64)gameH);
	wx = std::clamp<int64>(wx, INT16_MIN, INT16_MAX);
	wy = std::clamp<int64>(wy, INT16_MIN, INT16_MAX);
	return Common::Point((int16)wx, (int16)wy);
}

int defaultWindowScale(int gameW, int gameH, int maxW, int maxH) {
	if (gameW <= 0 || gameH <= 0)
		return 1;
	// Example: a 320 x 200 game gives min(2, 2) = 2. With maxW 600, the 640-wide window is too
	// wide, so the loop lowers the scale to 1.
	int scale = std::max(1, std::min(kDefaultWindowWidth / gameW, kDefaultWindowHeight / gameH));
	if (maxW > 0 && maxH > 0)
		while (scale > 1 && ((int64)gameW * scale > maxW || (int64)gameH * scale > maxH))
			scale--;
	return scale;
}

} // namespace SdlBackend
