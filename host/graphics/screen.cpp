#include "graphics/screen.h"

#include "backend/system.h"
#include "common/textconsole.h"
#include "graphics/conversion.h"

#include <vector>

namespace Graphics {

namespace {

/**
 * Past this many separate rectangles the list collapses to their bounding
 * box: a frame drawn pixel by pixel (qorv2 sends every pixel through
 * setPixel) would otherwise pile up thousands of tiny rectangles.
 */
const uint kMaxDirtyRects = 128;

/** True when the rectangles share at least an edge or a corner point. */
bool overlapsOrTouches(const Common::Rect &a, const Common::Rect &b) {
	return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

void DirtyRectList::merge() {
	// Drop empty rectangles first: they cover nothing but would still "touch".
	for (size_type i = 0; i < size();) {
		if ((*this)[i].isEmpty()) {
			(*this)[i] = back();
			pop_back();
		} else {
			i++;
		}
	}
	// A grown rectangle may reach ones already passed over: repeat until a
	// whole pass absorbs nothing.
	bool absorbed = true;
	while (absorbed) {
		absorbed = false;
		for (size_type i = 0; i < size(); i++) {
			for (size_type j = i + 1; j < size();) {
				if (overlapsOrTouches((*this)[i], (*this)[j])) {
					(*this)[i].extend((*this)[j]);
					(*this)[j] = back();
					pop_back();
					absorbed = true;
				} else {
					j++;
				}
			}
		}
	}
}

Screen::Screen() {
	assert(g_system);
	create((uint16)MAX<int16>(g_system->getWidth(), 0), (uint16)MAX<int16>(g_system->getHeight(), 0),
	       g_system->getScreenFormat());
}

Screen::Screen(int width, int height) : ManagedSurface(width, height) {}

Screen::Screen(int width, int height, const PixelFormat &pixelFormat) : ManagedSurface(width, height, pixelFormat) {}

Screen::~Screen() {}

void Screen::addDirtyRect(const Common::Rect &r) {
	Common::Rect c = r;
	c.clip(getBounds());
	if (c.isEmpty())
		return;

	// Runs of adjacent pixels or rows in one band grow the last rectangle.
	if (!_dirtyRects.empty()) {
		Common::Rect &last = _dirtyRects.back();
		bool sameRows = last.top == c.top && last.bottom == c.bottom && c.left <= last.right && last.left <= c.right;
		bool sameColumns =
		    last.left == c.left && last.right == c.right && c.top <= last.bottom && last.top <= c.bottom;
		if (sameRows || sameColumns) {
			last.extend(c);
			return;
		}
	}
	for (const Common::Rect &d : _dirtyRects)
		if (d.contains(c))
			return;

	if (_dirtyRects.size() >= kMaxDirtyRects) {
		Common::Rect all = c;
		for (const Common::Rect &d : _dirtyRects)
			all.extend(d);
		_dirtyRects.clear();
		_dirtyRects.push_back(all);
		return;
	}
	_dirtyRects.push_back(c);
}

void Screen::makeAllDirty() {
	addDirtyRect(getBounds());
}

void Screen::copyToSystem(const Common::Rect &r) {
	const PixelFormat screenFormat = g_system->getScreenFormat();
	const byte *src = static_cast<const byte *>(getBasePtr(r.left, r.top));
	if (screenFormat == format) {
		g_system->copyRectToScreen(src, pitch, r.left, r.top, r.width(), r.height());
		return;
	}
	// A screen kept in another format than the mode's is converted on the way.
	const uint rowBytes = (uint)r.width() * screenFormat.bytesPerPixel;
	std::vector<byte> converted((size_t)rowBytes * r.height());
	if (!crossBlit(converted.data(), src, rowBytes, (uint)pitch, (uint)r.width(), (uint)r.height(), screenFormat,
	               format, conversionPalette())) {
		warning("Screen::update: cannot show a %d-byte screen surface in the %d-byte screen mode",
		        format.bytesPerPixel, screenFormat.bytesPerPixel);
		return;
	}
	g_system->copyRectToScreen(converted.data(), (int)rowBytes, r.left, r.top, r.width(), r.height());
}

void Screen::update() {
	assert(g_system);
	_dirtyRects.merge();
	if (!empty())
		for (const Common::Rect &r : _dirtyRects)
			copyToSystem(r);
	clearDirtyRects();
	g_system->updateScreen();
}

} // namespace Graphics
