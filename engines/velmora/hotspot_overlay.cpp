/*
 * Places hotspot labels for the host's overlay. getHotspotPositions scans an area of the game
 * screen through the game's hotspotAt(), builds a bounding box per id, and labels each named id at
 * its box centre, or at its nearest pixel to that centre when the centre misses. The renderer from
 * createVelmoraHotspotRenderer works out, in prepareRender, where the host draws the game picture
 * for its current stretch mode. placeHotspot then scales each game position into that rectangle.
 * Until prepareRender has set a positive game size, positions pass through unchanged.
 */
#include "hotspot_overlay.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/language.h"
#include "common/str.h"

#include <algorithm>

namespace Velmora {

namespace {

// Ids are uint8, so 256 boxes cover every id; box 0 is never filled because 0 means no hotspot.
const uint kIdCount = 256;
/** Offsets beyond this on either axis count as "very far"; keeps the squares small. */
const int kMaxAxisOffset = 4095;
const uint32 kFarDistance = 0xFFFFFF;

/** The smallest box (inclusive extremes) around the pixels of one hotspot id. */
struct IdBox {
	bool empty = true;
	int left = 0, top = 0, right = 0, bottom = 0;

	// The first pixel sets all four edges; later pixels only widen them. For example, pixels (5,
	// 2) and (3, 7) give left 3, right 5, top 2, bottom 7.
	void include(int x, int y) {
		if (empty) {
			left = right = x;
			top = bottom = y;
			empty = false;
			return;
		}
		left = std::min(left, x);
		right = std::max(right, x);
		top = std::min(top, y);
		bottom = std::max(bottom, y);
	}
};

uint32 distanceSquared(int dx, int dy) {
	if (dx > kMaxAxisOffset || dx < -kMaxAxisOffset || dy > kMaxAxisOffset || dy < -kMaxAxisOffset)
		return kFarDistance;
	// Within the limit each square is at most 4095² = 16,769,025, so the sum stays below the int
	// range.
	return (uint32)(dx * dx + dy * dy);
}

// Fit scales to the largest size with the game's aspect ratio. KeepScale uses the host scale
// factor and shrinks only when too big. WholeMultiples also grows by a whole factor that still
// fits.
enum StretchSizing { kSizingFit, kSizingKeepScale, kSizingWholeMultiples };

class VelmoraHotspotRenderer : public Graphics::HotspotRenderer {
public:
	void prepareRender(const Common::Array<Graphics::HotspotInfo> &hotspots, int gameW, int gameH, int destW,
	                   int destH) override;
	Common::Point placeHotspot(const Graphics::HotspotInfo &info, Common::Point point) override;

private:
	int16 _gameWidth = 0;
	int16 _gameHeight = 0;
	/** Where the host draws the game picture inside the overlay's drawing area. */
	Common::Rect _pictureRect;
};

/** How the host's current stretch mode sizes the picture; false for a mode that is not listed or not known. */
bool currentStretchSizing(StretchSizing &sizing) {
	if (!g_system)
		return false;
	const OSystem::GraphicsMode *modes = g_system->getSupportedStretchModes();
	if (!modes)
		return false;
	const int current = g_system->getStretchMode();
	// Only the entry whose id equals the current mode is read; its name decides the sizing.
	for (; modes->name; modes++) {
		if (modes->id != current)
			continue;
		const Common::String name(modes->name);
		if (name == "fit")
			sizing = kSizingFit;
		else if (name == "center")
			sizing = kSizingKeepScale;
		else if (name == "pixel-perfect" || name == "even-pixels")
			sizing = kSizingWholeMultiples;
		else
			return false;
		return true;
	}
	return false;
}

bool screenRotated() {
	return g_system->hasFeature(OSystem::kFeatureRotationMode) &&
	       Common::parseRotationMode(ConfMan.get("rotation_mode")) != 0;
}

void VelmoraHotspotRenderer::prepareRender(const Common::Array<Graphics::HotspotInfo> &hotspots, int gameW, int gameH,
                                           int destW, int destH) {
	_gameW = gameW;
	_gameH = gameH;
	_destW = destW;
	_destH = destH;
	_gameWidth = (int16)gameW;
	_gameHeight = (int16)gameH;
	// The whole drawing area is the fallback kept whenever the sizing below cannot be worked out,
	// including on a rotated screen.
	_pictureRect = Common::Rect((int16)std::max(destW, 0), (int16)std::max(destH, 0));

	StretchSizing sizing;
	if (!currentStretchSizing(sizing) || screenRotated())
		return;
	const Common::Rect area = g_system->getSafeOverlayArea();
	if (area.isEmpty() || gameW <= 0 || gameH <= 0)
		return;

	const int64 a = area.width(), b = area.height();
	// Aspect ratio in 16.16 fixed point; 1024 x 480 gives 139810.
	const int64 r = ((int64)gameW << 16) / gameH;
	if (r <= 0)
		return;
	const int64 areaRatio = (a << 16) / b;
	int64 w, h;
	if (sizing == kSizingFit) {
		// For a 1280 x 800 area and a 1024 x 480 game, areaRatio is 104857, which is less than
		// 139810, so w = 1280 and h = 1280 * 65536 / 139810 = 600.
		if (areaRatio < r) {
			w = a;
			h = (a << 16) / r;
		} else {
			h = b;
			w = a;
			if (r < areaRatio)
				w = (r * b) / 65536;
		}
	} else {
		// A too-big picture is divided by the smallest whole k + 1 that fits. For 3072 x 1440 in
		// 1280 x 800, k = max(2, 1) = 2, giving 1024 x 480.
		w = (int64)gameW * g_system->getScaleFactor();
		h = (w << 16) / r;
		if (w <= 0 || h <= 0)
			return;
		if (w > a || h > b) {
			const int64 k = std::max((w - 1) / a, (h - 1) / b);
			w /= k + 1;
			h /= k + 1;
		} else if (sizing == kSizingWholeMultiples) {
			// For 1024 x 480 in 2100 x 1000, m = min(2, 2) = 2, giving 2048 x 960.
			const int64 m = std::min(a / w, b / h);
			w *= m;
			h *= m;
		}
	}

	// The picture is centred in the drawing area, then pushed inside the safe area when it fits
	// there.
	int64 x = (destW - w) / 2, y = (destH - h) / 2;
	if (w <= a && h <= b) {
		if (x < area.left)
			x = area.left;
		else if (x + w > area.right)
			x = area.right - w;
		if (y < area.top)
			y = area.top;
		else if (y + h > area.bottom)
			y = area.bottom - h;
	}
	_pictureRect = Common::Rect((int16)x, (int16)y, (int16)(x + w), (int16)(y + h));

	_labelScale = 1.0f;
	if (_scaleLabelsWithPicture)
		_labelScale = std::min((float)w / gameW, (float)h / gameH);
	for (int i = 0; i < Graphics::kHotspotLabelMetricCount; i++)
		_labelMetrics[i] = std::max(kMinLabelMetrics[i], (int)(kBaseLabelMetrics[i] * _labelScale));
}

Common::Point VelmoraHotspotRenderer::placeHotspot(const Graphics::HotspotInfo &info, Common::Point point) {
	if (_gameWidth <= 0 || _gameHeight <= 0)
		return info.position;
	// A linear map into the rectangle: x 512 of a 1024-wide game, in a rectangle at 128 with width
	// 1024, lands at 640.
	const int64 x = _pictureRect.left + (int64)_pictureRect.width() * info.position.x / _gameWidth;
	const int64 y = _pictureRect.top + (int64)_pictureRect.height() * info.position.y / _gameHeight;
	return Common::Point((int16)x, (int16)y);
}

} // namespace

void HotspotSource::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &out, const Common::Rect &area) const {
	IdBox boxes[kIdCount];
	for (int y = area.top; y < area.bottom; y++)
		for (int x = area.left; x < area.right; x++) {
			const uint8 id = hotspotAt(Common::Point((int16)x, (int16)y));
			if (id != 0)
				boxes[id].include(x, y);
		}

	const int64 areaW = area.width(), areaH = area.height();
	// The squared diagonal is larger than any squared distance between two points of the area, so
	// the first matching pixel always replaces it.
	const uint64 startDistance = (uint64)(areaW * areaW + areaH * areaH);
	for (uint id = 1; id < kIdCount; id++) {
		const IdBox &box = boxes[id];
		if (box.empty)
			continue;
		const Common::U32String name = hotspotName((uint8)id);
		if (name.empty())
			continue;

		// The integer midpoint of the box; a box from 3 to 6 gives 4.
		const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
		Common::Point position((int16)cx, (int16)cy);
		if (hotspotAt(position) != id) {
			// The centre misses the hotspot (a ring, an L): label its pixel nearest to the centre.
			uint64 best = startDistance;
			for (int y = box.top; y <= box.bottom; y++)
				for (int x = box.left; x <= box.right; x++) {
					if (hotspotAt(Common::Point((int16)x, (int16)y)) != id)
						continue;
					const uint32 d = distanceSquared(x - cx, y - cy);
					if (d < best) {
						best = d;
						position = Common::Point((int16)x, (int16)y);
					}
				}
		}
		out.push_back(Graphics::HotspotInfo(position, name, 0));
	}
}

Graphics::HotspotRenderer *createVelmoraHotspotRenderer() {
	return new VelmoraHotspotRenderer();
}

} // namespace Velmora
