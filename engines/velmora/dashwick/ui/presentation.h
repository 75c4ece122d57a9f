#ifndef VELMORA_DASHWICK_UI_PRESENTATION_H
#define VELMORA_DASHWICK_UI_PRESENTATION_H

#include "common/events.h"
#include "common/rect.h"
#include "common/types.h"

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

/**
 * The skip glue that everything owning the screen shares (the intro, the
 * ending, a room's film): input is marked while events are drained and the
 * skips happen once per frame, in processPresentationInput().
 */
class DashwickPresentation {
public:
	/** Hides the host cursor while a presentation owns the screen and reports the mouse. */
	class MouseState {
	public:
		~MouseState();
		/**
		 * The mouse position. While `hide` the cursor is kept hidden (hidden
		 * again each call, as a room or menu may have shown it); the first
		 * call without it gives back the visibility found when hiding began.
		 */
		Common::Point update(bool hide);

	private:
		bool _hiding = false;
		bool _wasVisible = false;
	};

	virtual ~DashwickPresentation() {}

	virtual void skipPresentation(uint32 now) = 0;
	virtual void skipPresentationSpeech(uint32 /*now*/) {}
	/** Whether a mouse click skips the whole presentation rather than the current line. */
	virtual bool clickSkipsPresentation() const { return false; }

	/**
	 * Marks the skip an event asks for; true for the game-menu action, which
	 * also drops the marks.
	 */
	bool handlePresentationEvent(const Common::Event &event);
	/** Performs the marked skip (a whole skip drops a line skip) and clears the marks. */
	void processPresentationInput(uint32 now);

private:
	bool _skipPresentation = false;
	bool _skipSpeech = false;
};

/** The first and last rows of the room viewport between the interface bands. */
static const int kDashwickViewportTop = 84;
static const int kDashwickViewportBottom = 683;

/**
 * Scales every channel of the room viewport's pixels by level / max, rounded
 * down; level 0 gives black. A level of max or above leaves the screen alone.
 */
void dimDashwickViewport(Graphics::ManagedSurface &screen, uint32 level, uint32 max);

/**
 * Draws the RGB565 `picture` at (x, y) over the RGB565 `screen` with
 * opacity `alpha` (0-255), each channel mixed at eight bits and rounded
 * down; clipped to the screen.
 */
void blendDashwickPicture(Graphics::ManagedSurface &screen, const Graphics::ManagedSurface &picture, int x, int y,
                          uint32 alpha);
/** Lays `colour` (RGB565) over `area` of the screen with opacity `alpha` (0-255). */
void tintDashwickArea(Graphics::ManagedSurface &screen, const Common::Rect &area, uint16 colour, uint32 alpha);

} // namespace Velmora

#endif
