#ifndef VELMORA_DASHWICK_UI_PRESENTATION_H
#define VELMORA_DASHWICK_UI_PRESENTATION_H

#include "common/events.h"
#include "common/rect.h"
#include "common/types.h"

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
		/** The mouse position; the cursor is hidden while `presenting`, shown as before otherwise. */
		Common::Point update(bool presenting);

	private:
		bool _hidden = false;
		bool _wasVisible = false;
	};

	virtual ~DashwickPresentation() {}

	virtual void skipPresentation(uint32 now) = 0;
	virtual void skipPresentationSpeech(uint32 now) = 0;
	virtual bool clickSkipsPresentation() const { return true; }

	/**
	 * Marks the skip an event asks for; true for the game-menu action, which
	 * also drops the marks.
	 */
	bool handlePresentationEvent(const Common::Event &event);
	/** Performs the marked skips (the presentation before its line) and clears the marks. */
	void processPresentationInput(uint32 now);

private:
	bool _skipPresentation = false;
	bool _skipSpeech = false;
};

} // namespace Velmora

#endif
