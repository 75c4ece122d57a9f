#ifndef GRAPHICS_SCREEN_H
#define GRAPHICS_SCREEN_H

#include "common/array.h"
#include "common/rect.h"
#include "graphics/managed_surface.h"

namespace Graphics {

/**
 * Rectangles of a surface that changed. merge() folds rectangles that
 * overlap or touch (share an edge or a corner) into their bounding box,
 * repeatedly, until no two of them overlap or touch.
 */
class DirtyRectList : public Common::Array<Common::Rect> {
public:
	void merge();
};

/**
 * The game screen as a managed surface: drawing records dirty rectangles,
 * and update() copies just those to the system screen and presents it.
 *
 * The pixels are the screen's back copy, owned by this object; the system
 * screen only changes in update().
 */
class Screen : public ManagedSurface {
public:
	/** The current mode's size and g_system->getScreenFormat(). */
	Screen();
	/** A CLUT8 screen of the given size. */
	Screen(int width, int height);
	Screen(int width, int height, const PixelFormat &pixelFormat);
	~Screen() override;

	/** Records `r` clipped to the screen; empty rectangles are dropped. */
	void addDirtyRect(const Common::Rect &r) override;
	void clearDirtyRects() override { _dirtyRects.clear(); }

	/** Marks the whole screen changed. */
	void makeAllDirty();
	bool isDirty() const { return !_dirtyRects.empty(); }
	const DirtyRectList &getDirtyRects() const { return _dirtyRects; }

	/**
	 * Merges the dirty rectangles, copies each to the system screen
	 * (converted when this surface's format is not the screen's), clears the
	 * list and presents the frame with g_system->updateScreen().
	 */
	virtual void update();

private:
	void copyToSystem(const Common::Rect &r);

	DirtyRectList _dirtyRects;
};

} // namespace Graphics

#endif
