#ifndef GRAPHICS_HOTSPOT_H
#define GRAPHICS_HOTSPOT_H

#include "common/array.h"
#include "common/rect.h"
#include "common/ustr.h"

namespace Graphics {

class Font;
class ManagedSurface;

/** One thing on the game screen the player can interact with. */
struct HotspotInfo {
	/** In game-screen pixels. */
	Common::Point position;
	/** Shown as the label; an empty name draws the marker alone. */
	Common::U32String name;
	/** The engine's own kind of hotspot (qorv2: 1 and 2 table entries, 3 a character). */
	int32 type = 0;

	HotspotInfo() {}
	HotspotInfo(const Common::Point &pos, const Common::U32String &label, int32 kind = 0)
	    : position(pos), name(label), type(kind) {}
};

/** Indices into HotspotRenderer's label metrics. */
enum HotspotLabelMetric {
	kHotspotLabelPadding = 0,
	kHotspotMarkerRadius = 1,
	kHotspotLeaderWidth = 2,
	kHotspotLabelMetricCount = 3
};

/**
 * Draws the hotspot overlay: for each hotspot a marker at its position, a
 * label with its name on a dark background beside it, and a leader line
 * joining the two. Labels avoid each other where they can and stay inside
 * the overlay.
 *
 * The overlay is at window resolution; positions are mapped from game
 * pixels by placeHotspot(). Engines may subclass to place or draw
 * differently; the slot order below is part of the plug-in interface.
 */
class HotspotRenderer {
public:
	HotspotRenderer();

	// --- Virtual slots, in this order ---

	virtual ~HotspotRenderer();
	/** The label box for `hotspot` whose marker is at `anchor`, inside `area`. */
	virtual Common::Rect layoutHotspotLabel(const HotspotInfo &hotspot, const Common::Point &anchor,
	                                        const Common::Rect &area);
	/** Called once per frame before any hotspot: sizes, label scale and metrics. */
	virtual void prepareRender(const Common::Array<HotspotInfo> &hotspots, int gameW, int gameH, int destW,
	                           int destH);
	/** Maps a game-screen position to the overlay. */
	virtual Common::Point placeHotspot(const HotspotInfo &hotspot, Common::Point position);
	virtual void drawMarker(ManagedSurface &overlay, const Common::Point &center, uint32 color);
	virtual void drawLeaderLine(ManagedSurface &overlay, const Common::Point &from, const Common::Point &to,
	                            uint32 color);
	virtual void drawHotspotLabelBackground(ManagedSurface &overlay, const Common::Rect &box, uint32 color);
	virtual void drawHotspotLabel(ManagedSurface &overlay, const HotspotInfo &hotspot, const Common::Rect &box,
	                              uint32 color);

	/**
	 * Clears `overlay` to transparent and draws every hotspot of a game
	 * screen of gameW x gameH pixels onto it.
	 */
	void render(const Common::Array<HotspotInfo> &hotspots, ManagedSurface &overlay, int gameW, int gameH);

	/** Metrics at label scale 1.0 and their floors, indexed by HotspotLabelMetric. */
	static const int kBaseLabelMetrics[kHotspotLabelMetricCount];
	static const int kMinLabelMetrics[kHotspotLabelMetricCount];

	int labelMetric(HotspotLabelMetric metric) const { return _labelMetrics[metric]; }
	float labelScale() const { return _labelScale; }

protected:
	/** The font labels use at the current label scale. */
	const Font &labelFont() const;

	/** Whether labels grow with the picture's scale (else they keep their base size). */
	bool _scaleLabelsWithPicture = true;
	float _labelScale = 1.0f;
	int _labelMetrics[kHotspotLabelMetricCount];
	int _gameW = 0, _gameH = 0, _destW = 0, _destH = 0;
	/** Labels laid out so far this frame. */
	Common::Array<Common::Rect> _placedLabels;
};

} // namespace Graphics

#endif
