#ifndef VELMORA_CURSOR_H
#define VELMORA_CURSOR_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

namespace Graphics {
class WinCursorGroup;
} // namespace Graphics

namespace Velmora {

/**
 * The first game's mouse cursor: a ten-step animated star built from six
 * cursor groups of the game's executable, or from six built-in cursors of
 * the same shape when the executable or one of its groups is missing. It
 * also keeps the last mouse position the event loops reported.
 *
 * Interactive phases bracket themselves with enterInteractiveMode() and
 * leaveInteractiveMode(), forward mouse moves to updatePosition() and call
 * advance() once per tick. Main thread only.
 */
class VelmoraCursor {
public:
	static constexpr uint kGroupCount = 6;
	static constexpr uint kStepCount = 10;
	static constexpr uint32 kStepMillis = 75;
	/** Executable cursor-group ids, group 0 first. */
	static const uint16 kGroupIds[kGroupCount];
	/** Size of one built-in cursor image (a 32 x 32 monochrome DIB). */
	static constexpr uint kBuiltinDibSize = 304;

	VelmoraCursor();
	~VelmoraCursor();
	VelmoraCursor(const VelmoraCursor &) = delete;
	VelmoraCursor &operator=(const VelmoraCursor &) = delete;

	/** Loads the groups on first use, restarts the animation, installs the frame and shows the host cursor. */
	void enterInteractiveMode();
	/** Hides the host cursor when interactive; otherwise nothing. */
	void leaveInteractiveMode();
	/** Animates by `elapsed` milliseconds (only while interactive and loaded); installs at most once. */
	void advance(uint32 elapsed);
	/** Stores the point clamped to the 640 x 480 screen. */
	void updatePosition(const Common::Point &p);

	/** Fills the groups from the executable's cursor groups; false (holding none) when one is missing or empty. */
	bool loadFromExecutableResources();
	/** Fills the groups from the built-in cursors. */
	bool loadFallbackCursorGroups();
	/** Hands the current step's cursor to the host's cursor manager. */
	void installCurrentFrame();

	uint16 mouseX() const { return _mouseX; }
	uint16 mouseY() const { return _mouseY; }
	Common::Point position() const { return Common::Point((int16)_mouseX, (int16)_mouseY); }
	bool isInteractive() const { return _interactive; }
	bool isLoaded() const { return _loaded; }
	uint8 animationStep() const { return _animationStep; }
	uint32 elapsedMs() const { return _elapsedMs; }
	const Common::Array<Graphics::WinCursorGroup *> &groups() const { return _groups; }

	/** The group a step shows: 0, 1, 2, 3, 4, 5, 4, 3, 2, 1. */
	static uint groupForStep(uint step) { return step <= 5 ? step : kStepCount - step; }
	/**
	 * Writes built-in cursor image k (0..5) as a 304-byte DIB into `out`
	 * (resized): an eight-armed star around (16, 16) whose axis arms grow and
	 * diagonal arms shrink with k.
	 */
	static void buildBuiltinCursorDib(uint k, Common::Array<byte> &out);

private:
	void releaseGroups();

	Common::Array<Graphics::WinCursorGroup *> _groups;
	uint32 _elapsedMs = 0;
	uint8 _animationStep = 0;
	uint16 _mouseX = 320;
	uint16 _mouseY = 240;
	bool _loaded = false;
	bool _interactive = false;
};

} // namespace Velmora

#endif
