#include "graphics/hotspot.h"

#include "common/util.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/managed_surface.h"

namespace Graphics {

// Padding around label text, marker radius, leader-line width; velmora
// scales these itself and keeps them at least 2, 1 and 1.
const int HotspotRenderer::kBaseLabelMetrics[kHotspotLabelMetricCount] = {3, 4, 1};
const int HotspotRenderer::kMinLabelMetrics[kHotspotLabelMetricCount] = {2, 1, 1};

namespace {

/** Labels switch to the big font once the picture is shown at twice its size or more. */
const float kBigLabelScale = 2.0f;

/** The point of `box` nearest to `p`. */
Common::Point nearestPoint(const Common::Rect &box, const Common::Point &p) {
	return Common::Point(CLIP<int16>(p.x, box.left, (int16)(box.right - 1)),
	                     CLIP<int16>(p.y, box.top, (int16)(box.bottom - 1)));
}

/** A w x h box with its top-left corner at (x, y), moved inside `area` where it fits. */
Common::Rect boxInside(int x, int y, int w, int h, const Common::Rect &area) {
	x = MIN(x, area.right - w);
	x = MAX(x, (int)area.left);
	y = MIN(y, area.bottom - h);
	y = MAX(y, (int)area.top);
	return Common::Rect((int16)x, (int16)y, (int16)(x + w), (int16)(y + h));
}

} // namespace

HotspotRenderer::HotspotRenderer() {
	for (int i = 0; i < kHotspotLabelMetricCount; i++)
		_labelMetrics[i] = kBaseLabelMetrics[i];
}

HotspotRenderer::~HotspotRenderer() {}

const Font &HotspotRenderer::labelFont() const {
	return *FontMan.getFontByUsage(_labelScale >= kBigLabelScale ? FontManager::kBigGUIFont
	                                                             : FontManager::kGUIFont);
}

Common::Rect HotspotRenderer::layoutHotspotLabel(const HotspotInfo &hotspot, const Common::Point &anchor,
                                                 const Common::Rect &area) {
	const Font &font = labelFont();
	const int pad = _labelMetrics[kHotspotLabelPadding];
	const int w = font.getStringWidth(hotspot.name) + 2 * pad;
	const int h = font.getFontHeight() + 2 * pad;
	const int gap = _labelMetrics[kHotspotMarkerRadius] + 2;

	// Beside the marker: right and above first, then the other corners. A box
	// pushed back inside the overlay may land on its own marker or on an
	// earlier label; the first candidate that does neither wins.
	const int candidates[4][2] = {
		{anchor.x + gap, anchor.y - gap - h},
		{anchor.x + gap, anchor.y + gap},
		{anchor.x - gap - w, anchor.y - gap - h},
		{anchor.x - gap - w, anchor.y + gap},
	};
	const int reach = _labelMetrics[kHotspotMarkerRadius] + 1;
	const Common::Rect marker(anchor.x - reach, anchor.y - reach, anchor.x + reach + 1, anchor.y + reach + 1);
	Common::Rect fallback;
	bool haveFallback = false;
	for (int i = 0; i < 4; i++) {
		const Common::Rect box = boxInside(candidates[i][0], candidates[i][1], w, h, area);
		if (box.intersects(marker))
			continue;
		bool free = true;
		for (const Common::Rect &placed : _placedLabels)
			free = free && !placed.intersects(box);
		if (free)
			return box;
		if (!haveFallback) {
			fallback = box;
			haveFallback = true;
		}
	}
	return haveFallback ? fallback : boxInside(candidates[0][0], candidates[0][1], w, h, area);
}

void HotspotRenderer::prepareRender(const Common::Array<HotspotInfo> &hotspots, int gameW, int gameH, int destW,
                                    int destH) {
	_gameW = gameW;
	_gameH = gameH;
	_destW = destW;
	_destH = destH;
	_labelScale = 1.0f;
	if (_scaleLabelsWithPicture && gameW > 0 && gameH > 0)
		_labelScale = MIN((float)destW / gameW, (float)destH / gameH);
	for (int i = 0; i < kHotspotLabelMetricCount; i++)
		_labelMetrics[i] = MAX(kMinLabelMetrics[i], (int)(kBaseLabelMetrics[i] * _labelScale));
}

Common::Point HotspotRenderer::placeHotspot(const HotspotInfo &hotspot, Common::Point position) {
	if (_gameW <= 0 || _gameH <= 0)
		return position;
	// The centre of the game pixel once scaled to the overlay.
	return Common::Point((int16)((2 * (int64)position.x + 1) * _destW / (2 * _gameW)),
	                     (int16)((2 * (int64)position.y + 1) * _destH / (2 * _gameH)));
}

void HotspotRenderer::drawMarker(ManagedSurface &overlay, const Common::Point &center, uint32 color) {
	const uint32 outline = overlay.format.ARGBToColor(255, 0, 0, 0);
	const int r = _labelMetrics[kHotspotMarkerRadius];
	// A disc with a one-pixel dark rim, so it shows on light and dark scenes.
	for (int ring = 0; ring < 2; ring++) {
		const int radius = ring == 0 ? r + 1 : r;
		for (int dy = -radius; dy <= radius; dy++) {
			int half = 0;
			while ((half + 1) * (half + 1) + dy * dy <= radius * radius)
				half++;
			overlay.hLine(center.x - half, center.y + dy, center.x + half, ring == 0 ? outline : color);
		}
	}
}

void HotspotRenderer::drawLeaderLine(ManagedSurface &overlay, const Common::Point &from, const Common::Point &to,
                                     uint32 color) {
	const int w = _labelMetrics[kHotspotLeaderWidth];
	overlay.drawThickLine(from.x - w / 2, from.y - w / 2, to.x - w / 2, to.y - w / 2, w, w, color);
}

void HotspotRenderer::drawHotspotLabelBackground(ManagedSurface &overlay, const Common::Rect &box, uint32 color) {
	overlay.fillRect(box, color);
}

void HotspotRenderer::drawHotspotLabel(ManagedSurface &overlay, const HotspotInfo &hotspot, const Common::Rect &box,
                                       uint32 color) {
	const int pad = _labelMetrics[kHotspotLabelPadding];
	labelFont().drawString(&overlay, hotspot.name, box.left + pad, box.top + pad, box.width() - 2 * pad, color,
	                       kTextAlignLeft, 0, true);
}

void HotspotRenderer::render(const Common::Array<HotspotInfo> &hotspots, ManagedSurface &overlay, int gameW,
                             int gameH) {
	overlay.clear(0);
	if (overlay.empty())
		return;
	prepareRender(hotspots, gameW, gameH, overlay.w, overlay.h);
	_placedLabels.clear();

	struct Placed {
		const HotspotInfo *hotspot;
		Common::Point anchor;
		int label; // index into _placedLabels, or -1
	};
	Common::Array<Placed> placed;
	for (const HotspotInfo &hotspot : hotspots) {
		const Common::Point anchor = placeHotspot(hotspot, hotspot.position);
		if (!overlay.getBounds().contains(anchor))
			continue;
		int label = -1;
		if (!hotspot.name.empty()) {
			_placedLabels.push_back(layoutHotspotLabel(hotspot, anchor, overlay.getBounds()));
			label = (int)_placedLabels.size() - 1;
		}
		placed.push_back(Placed{&hotspot, anchor, label});
	}

	const PixelFormat &fmt = overlay.format;
	const uint32 markerColor = fmt.ARGBToColor(255, 255, 214, 0);
	const uint32 backgroundColor = fmt.ARGBToColor(200, 0, 0, 0);
	const uint32 textColor = fmt.ARGBToColor(255, 255, 255, 255);

	// Lines and markers first, so that labels stay readable on top of them.
	for (const Placed &p : placed) {
		if (p.label >= 0)
			drawLeaderLine(overlay, p.anchor, nearestPoint(_placedLabels[p.label], p.anchor), markerColor);
		drawMarker(overlay, p.anchor, markerColor);
	}
	for (const Placed &p : placed) {
		if (p.label < 0)
			continue;
		drawHotspotLabelBackground(overlay, _placedLabels[p.label], backgroundColor);
		drawHotspotLabel(overlay, *p.hotspot, _placedLabels[p.label], textColor);
	}
}

} // namespace Graphics
