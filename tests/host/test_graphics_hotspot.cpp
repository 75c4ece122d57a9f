/*
 * Checks that a HotspotRenderer draws a marker at each hotspot and a padded, leader-linked label
 * for each named one onto an ARGB overlay. Small subclasses expose the label rectangles it placed,
 * and count calls through its virtual placeHotspot, so tests can check the layout rules, the
 * metrics derived from the picture's scale, and how game coordinates map to overlay pixels. The
 * last test drives an Engine subclass through a headless system. It checks that drawHotspots shows
 * the overlay only after showHotspots(true), and that it hides and clears the overlay once the
 * hotspot list is empty.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "engine/engine.h"
#include "graphics/hotspot.h"
#include "graphics/initgraphics.h"
#include "graphics/managed_surface.h"
#include "support/tempdir.h"

namespace {

using Common::Point;
using Common::Rect;
using Graphics::HotspotInfo;
using Graphics::HotspotRenderer;
using Graphics::ManagedSurface;
using Graphics::PixelFormat;

// Every overlay here is ARGB8888, so getPixel returns packed 32-bit values that compare directly
// against the colour constants below.
const PixelFormat kARGB = PixelFormat::createFormatARGB8888();

/** The bounding box of the pixels whose colour is exactly `color`. */
Rect boxOf(const ManagedSurface &s, uint32 color) {
	// Scans every pixel row by row, so the cost is w * h getPixel calls, and widens the box by a 1
	// x 1 rectangle for each exact match.
	Rect box;
	for (int y = 0; y < s.h; y++)
		for (int x = 0; x < s.w; x++)
			if (s.getPixel(x, y) == color)
				box.extend(Rect(x, y, x + 1, y + 1));
	return box;
}

// The three colours the renderer paints: marker, label background and label text. They are
// compared exactly, so a change to the renderer's colours must be mirrored here.
const uint32 kMarker = 0xFFFFD600, kBackground = 0xC8000000, kText = 0xFFFFFFFF;

TEST(GraphicsHotspot, DrawsMarkerLabelAndLeaderOnAClearedOverlay) {
	ManagedSurface overlay(120, 80, kARGB);
	// The overlay starts filled with a non-zero value, so the transparent far corner checked below
	// proves that render clears the whole surface before drawing.
	overlay.clear(0x12345678);
	HotspotRenderer renderer;
	Common::Array<HotspotInfo> hotspots;
	hotspots.push_back(HotspotInfo(Point(30, 50), Common::U32String("Door")));
	// The game size equals the overlay size, so the scale is 1, the centre offset is zero and the
	// hotspot at (30, 50) stays at pixel (30, 50).
	renderer.render(hotspots, overlay, 120, 80);

	EXPECT_EQ(overlay.getPixel(30, 50), kMarker);
	EXPECT_EQ(overlay.getPixel(119, 79), 0u) << "the rest is transparent";
	const Rect text = boxOf(overlay, kText);
	ASSERT_FALSE(text.isEmpty());
	// Text sits on the background, padded, above and right of the marker.
	const int pad = renderer.labelMetric(Graphics::kHotspotLabelPadding);
	// The column `pad` pixels left of the text's first column must still be background, so the box
	// reaches at least the padding past the text.
	EXPECT_EQ(overlay.getPixel(text.left - pad, text.top), kBackground);
	EXPECT_GT(text.left, 30);
	EXPECT_LT(text.bottom, 50);
	// The bound allows up to 8 pixels per character of the four-letter name.
	EXPECT_LE(text.width(), 4 * 8);
}

/** Shows where labels went. */
class LayoutRenderer : public HotspotRenderer {
public:
	// Exposes the label rectangles that the base renderer records during render, in the order it
	// placed them.
	const Common::Array<Rect> &labels() const { return _placedLabels; }
};

TEST(GraphicsHotspot, LabelsStayInsideApartAndOffTheMarkers) {
	ManagedSurface overlay(100, 60, kARGB);
	LayoutRenderer renderer;
	Common::Array<HotspotInfo> hotspots;
	// This hotspot is 3 pixels from the right edge and 2 from the top of a 100 x 60 surface, so
	// the default above-and-right label cannot fit and has to be moved inside.
	hotspots.push_back(HotspotInfo(Point(97, 2), Common::U32String("Corner")));
	hotspots.push_back(HotspotInfo(Point(40, 30), Common::U32String("Left")));
	// "Left" and "Right" are 12 pixels apart on almost the same row, so their labels collide
	// unless the layout separates them.
	hotspots.push_back(HotspotInfo(Point(52, 31), Common::U32String("Right")));
	// An empty name still gets a marker but no label, which is why three rectangles are expected
	// rather than four.
	hotspots.push_back(HotspotInfo(Point(10, 40), Common::U32String()));
	renderer.render(hotspots, overlay, 100, 60);

	for (const HotspotInfo &h : hotspots)
		EXPECT_EQ(overlay.getPixel(h.position.x, h.position.y), kMarker) << "marker of \"" << h.name.encode().c_str()
		                                                                << "\" stays visible";
	const Common::Array<Rect> &labels = renderer.labels();
	ASSERT_EQ(labels.size(), 3u) << "a nameless hotspot gets no label";
	for (uint i = 0; i < labels.size(); i++) {
		// Each label must lie wholly inside the overlay, and each pair with i < j is checked once
		// for overlap.
		EXPECT_TRUE(overlay.getBounds().contains(labels[i]));
		for (uint j = i + 1; j < labels.size(); j++)
			EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " and " << j;
	}
}

/** Checks the metrics a renderer derives from the picture's scale. */
class ScaledRenderer : public HotspotRenderer {
public:
	// When the flag is off, the metrics keep their base values whatever the destination width; the
	// last case of the next test relies on this.
	void setScaling(bool on) { _scaleLabelsWithPicture = on; }
	int placed = 0;
	// Counts each call and then defers to the base, so the test can see whether render places
	// hotspots through this virtual.
	Point placeHotspot(const HotspotInfo &hotspot, Point position) override {
		placed++;
		return HotspotRenderer::placeHotspot(hotspot, position);
	}
};

TEST(GraphicsHotspot, MetricsFollowTheScaleWithFloors) {
	const struct {
		bool scaling;
		int gameW, destW;
		// The expected padding, marker radius and leader width for each game-to-destination width
		// ratio.
		int padding, radius, leader;
	} cases[] = {
		{true, 320, 320, 3, 4, 1}, {true, 320, 640, 6, 8, 2}, {true, 320, 80, 2, 1, 1}, {false, 320, 960, 3, 4, 1},
	};
	// At 1x the base is 3, 4, 1 and at 2x it doubles to 6, 8, 2. At 1/4 scale the metrics are held
	// up by floors at 2, 1, 1, and with scaling off a 3x ratio keeps the base.
	for (const auto &c : cases) {
		ScaledRenderer renderer;
		renderer.setScaling(c.scaling);
		// An empty list makes prepareRender only derive metrics. The height keeps the width ratio,
		// so 320 -> 640 gives 200 * 640 / 320 = 400.
		renderer.prepareRender(Common::Array<HotspotInfo>(), c.gameW, 200, c.destW, c.destW * 200 / c.gameW);
		EXPECT_EQ(renderer.labelMetric(Graphics::kHotspotLabelPadding), c.padding);
		EXPECT_EQ(renderer.labelMetric(Graphics::kHotspotMarkerRadius), c.radius);
		EXPECT_EQ(renderer.labelMetric(Graphics::kHotspotLeaderWidth), c.leader);
	}
}

TEST(GraphicsHotspot, PositionsMapToTheCentreOfTheScaledPixel) {
	ScaledRenderer renderer;
	renderer.prepareRender(Common::Array<HotspotInfo>(), 320, 200, 640, 400);
	// At 2x, game pixel (10, 20) covers overlay pixels 20..21 and 40..41, so its centre is (2 * 10
	// + 1, 2 * 20 + 1) = (21, 41), and the origin maps to (1, 1).
	EXPECT_EQ(renderer.placeHotspot(HotspotInfo(), Point(10, 20)), Point(21, 41));
	EXPECT_EQ(renderer.placeHotspot(HotspotInfo(), Point(0, 0)), Point(1, 1));

	ManagedSurface overlay(640, 400, kARGB);
	renderer.placed = 0;
	Common::Array<HotspotInfo> hotspots;
	hotspots.push_back(HotspotInfo(Point(100, 100), Common::U32String("x")));
	hotspots.push_back(HotspotInfo(Point(150, 50), Common::U32String("y")));
	// The game size of 320 x 200 is drawn onto a 640 x 400 overlay, so the marker for (100, 100)
	// lands at (201, 201) and render must call placeHotspot once per hotspot.
	renderer.render(hotspots, overlay, 320, 200);
	EXPECT_EQ(renderer.placed, 2) << "placement goes through the virtual slot";
	EXPECT_EQ(overlay.getPixel(201, 201), kMarker);
}

// --- Engine wiring ---

class HotspotEngine : public Engine {
public:
	// An engine with no game loop; it reports the public `positions`, so the test can change the
	// list between drawHotspots calls.
	explicit HotspotEngine(OSystem *syst) : Engine(syst) {}
	Common::Error run() override { return Common::kNoError; }
	// Appends a copy of each entry to the caller's array instead of replacing its contents.
	void getHotspotPositions(Common::Array<HotspotInfo> &hotspots) override {
		for (const HotspotInfo &h : positions)
			hotspots.push_back(h);
	}
	Common::Array<HotspotInfo> positions;
};

TEST(GraphicsHotspot, EngineDrawsIntoTheSystemOverlay) {
	TestSupport::TempDir dir;
	// The system is installed as g_system before initGraphics uses it. The engine lives in the
	// inner block so that it is destroyed before the system is deleted.
	HeadlessSystem *system = new HeadlessSystem(dir.str());
	g_system = system;
	initGraphics(320, 200);
	{
		HotspotEngine engine(system);
		engine.positions.push_back(HotspotInfo(Point(100, 100), Common::U32String("Lamp")));

		engine.drawHotspots();
		// Drawing before showHotspots(true) must leave the overlay hidden.
		EXPECT_FALSE(system->isOverlayVisible()) << "not shown until the hotspot action is on";

		engine.showHotspots(true);
		engine.drawHotspots();
		ASSERT_TRUE(system->isOverlayVisible());
		// The same overlay surface is read again after the list is emptied, to confirm the marker
		// pixel was cleared to 0.
		ManagedSurface *overlay = system->getOverlaySurface();
		ASSERT_NE(overlay, nullptr);
		EXPECT_EQ(overlay->w, 320);
		EXPECT_EQ(overlay->getPixel(100, 100), kMarker);

		engine.positions.clear();
		engine.drawHotspots();
		EXPECT_FALSE(system->isOverlayVisible()) << "an empty list removes the overlay";
		EXPECT_EQ(overlay->getPixel(100, 100), 0u);
	}
	delete system;
	// Resets the global so that later tests never reach the deleted system.
	g_system = nullptr;
}

} // namespace
