#ifndef GLIMMARK_MOUSE_H
#define GLIMMARK_MOUSE_H

// Optional mouse control: the mouse drives the game's own cursors. Screen
// rectangles divided into cells stand for cursor positions; when the mouse
// enters a cell, a path of direction presses from the cursor's position to
// the cell's is planned and handed out one synthetic pad event a frame.

#include "common/rect.h"
#include "common/types.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Glimmark {

class InputHandler;

/** Asks an input handler where cursor `id` of the game is now, in its region's position units. */
struct MouseTracker {
	InputHandler *handler;
	int id;
};

class MouseHandler {
public:
	/** One synthetic pad event: flags 1 pressed, 2 held; raw pad bits. */
	struct ControllerEvent {
		uint8 flags;
		uint16 bits;
		bool operator==(const ControllerEvent &e) const { return flags == e.flags && bits == e.bits; }
	};
	enum MappingIndex { kStepUp = 0, kStepDown, kStepLeft, kStepRight, kLeftButton, kRightButton, kWheelUp, kWheelDown };
	static const int kMappingSize = 8;
	/** Eight entries, indexed by MappingIndex. */
	typedef ControllerEvent EventMapping[kMappingSize];

	enum TrackingMode : uint8 {
		kTrackMove = 0x01,
		kTrackLeftDown = 0x02,
		kTrackRightDown = 0x04,
		kTrackLeftDrag = 0x08,
		kTrackRightDrag = 0x10
	};
	enum EventKind { kMove = 3, kLeftDown = 4, kRightDown = 6, kWheelUpEvent = 8, kWheelDownEvent = 9, kGotoLastClick = 1000 };
	static const int kMaxPathSteps = 80;

	/** A screen rectangle (bounds inclusive) divided into cells, each a cursor position. */
	struct TraceRegion {
		TraceRegion(int16 x, int16 y, uint16 width, uint16 height, uint16 cellWidth, uint16 cellHeight, uint16 gapX,
		            uint16 gapY, const MouseTracker *tracker, uint8 mode, int16 originX, int16 originY, int16 stepX,
		            int16 stepY, const EventMapping *mapping);
		bool contains(const Common::Point &p) const { return p.x >= x && p.x <= right && p.y >= y && p.y <= bottom; }
		bool hasCells() const { return originX != -1 && originY != -1; }

		int16 x, y, right, bottom;
		int16 cols, rows;
		uint16 cellWidth, cellHeight, gapX, gapY;
		int16 originX, originY, stepX, stepY;
		/** The tracker positions of the region, bounds inclusive. */
		int16 boxLeft, boxRight, boxTop, boxBottom;
		const EventMapping *eventMapping;
		const MouseTracker *tracker;
		uint8 trackingMode;
		Common::Point lastTarget;
	};

	MouseHandler(int realScreenWidth, int realScreenHeight, int virtualWidth, int virtualHeight);
	MouseHandler(const MouseHandler &) = delete;
	MouseHandler &operator=(const MouseHandler &) = delete;

	void addTraceRegion(const TraceRegion &region);
	void clearTraceRegions();
	bool hasRegions() const { return !_traceRegions.empty(); }
	/** A mouse event at `pos` in game-screen pixels; `eventType` an EventKind. */
	void followMouse(const Common::Point &pos, int eventType);
	/** Hands out the next queued event, once every `_eventInterval` + 1 frames. */
	void raiseNextEvent(uint16 &pressed, uint16 &held);
	/** Replays the last click on a new screen after `delay` frames. */
	void gotoLastClickPos(int delay);
	void leftButtonUp();
	void rightButtonUp();
	/** Forgets the buttons' state and the regions (the light gun takes the mouse). */
	void reset();

	template<bool swp>
	int16 getStepDistance(int16 major, int16 minor, int16 remMajor, int16 remMinor, int16 sign, int16 &out) const;

	const std::deque<ControllerEvent> &queue() const { return _eventQueue; }
	const TraceRegion *region(size_t i) const { return i < _traceRegions.size() ? _traceRegions[i].get() : nullptr; }
	size_t regionCount() const { return _traceRegions.size(); }
	uint8 pathHeldBits() const { return _pathHeldBits; }
	const Common::Point &lastClickPos() const { return _lastClickPos; }
	/** The host window's size and the game screen's, as given at construction. */
	int realScreenWidth() const { return _realScreenWidth; }
	int realScreenHeight() const { return _realScreenHeight; }
	int virtualWidth() const { return _virtualWidth; }
	int virtualHeight() const { return _virtualHeight; }

private:
	void planPath(TraceRegion &r, const Common::Point &cur, const Common::Point &target);

	std::deque<ControllerEvent> _eventQueue;
	std::vector<std::unique_ptr<TraceRegion>> _traceRegions;
	TraceRegion *_currentRegion = nullptr;
	TraceRegion *_previousRegion = nullptr;
	Common::Point _lastClickPos{0, -1};
	uint8 _leftButtonDown = 0;
	uint8 _rightButtonDown = 0;
	uint8 _leftHeldBits = 0;
	uint8 _rightHeldBits = 0;
	uint8 _pathHeldBits = 0;
	uint8 _leftReleaseBits = 0;
	uint8 _rightReleaseBits = 0;
	int _delayCounter = 0;
	int _eventInterval = 1;
	int _realScreenWidth;
	int _realScreenHeight;
	int _virtualWidth;
	int _virtualHeight;
};

} // namespace Glimmark

#endif
