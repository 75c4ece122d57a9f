/*
 * Tests two parts: how a HotspotSource turns per-pixel hotspot ids into one labelled position per
 * named id, and how the renderer from createVelmoraHotspotRenderer maps game coordinates onto the
 * picture rectangle in the host window and sets the label scale and metrics. PaintedSource answers
 * ids from a map of painted pixels. It records every point and id it is asked about, so tests can
 * check the scan order and which names were requested. positionsOf puts a sentinel entry in the
 * output first to prove that results are appended. DisplaySystem installs itself as g_system for
 * its lifetime and restores the previous one when destroyed, so each instance must stay inside one
 * test or one loop iteration.
 */
#include <gtest/gtest.h>

#include "hotspot_overlay.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "graphics/pixelformat.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Hotspot positions from a source's answers, and the renderer that places
// them where the host draws the game picture.

using namespace Velmora;

namespace {

/** Hotspots painted as pixels; remembers every point it was asked about. */
class PaintedSource : public HotspotSource {
public:
	/** `rows`: one character per pixel from (originX, originY); '.' none, 'a'.. ids 1.., 'Z' id 255. */
	PaintedSource(const std::vector<std::string> &rows, int originX = 0, int originY = 0) {
		// Rows index y and characters index x, shifted by the origin. For example, an 'a' at row
		// 1, column 3 with origin (18, 30) stores id 1 at (21, 31). 'Z' is special-cased because
		// 'Z' - 'a' + 1 would not give 255.
		for (size_t y = 0; y < rows.size(); y++)
			for (size_t x = 0; x < rows[y].size(); x++) {
				const char c = rows[y][x];
				if (c != '.')
					_ids[{originX + (int)x, originY + (int)y}] = c == 'Z' ? 255 : (uint8)(c - 'a' + 1);
			}
	}
	// Overwrites any id already at the point; used for pixels outside the painted grid.
	void paint(int x, int y, uint8 id) { _ids[{x, y}] = id; }
	void name(uint8 id, const char *label) { _names[id] = label; }

	// Logs the point before the lookup, so _asked holds the exact query sequence. Unpainted points
	// answer 0.
	uint8 hotspotAt(Common::Point p) const override {
		_asked.push_back(p);
		auto it = _ids.find({p.x, p.y});
		return it == _ids.end() ? 0 : it->second;
	}
	// Unknown ids give an empty string; the ordering case expects such an id (4, painted as 'd')
	// to be left out of the results.
	Common::U32String hotspotName(uint8 id) const override {
		_namesAsked.push_back(id);
		auto it = _names.find(id);
		return it == _names.end() ? Common::U32String() : Common::U32String(it->second);
	}

	// Mutable so that the const overrides can append to them.
	mutable std::vector<Common::Point> _asked;
	mutable std::vector<uint8> _namesAsked;

private:
	std::map<std::pair<int, int>, uint8> _ids;
	std::map<uint8, std::string> _names;
};

struct Expected {
	int x, y;
	const char *name;
};

// Holds a std::string because the name comes from encode(), whose result is a temporary that dies
// at the end of the statement.
struct Actual {
	int x, y;
	std::string name;
};

// The sentinel at index 0 has position (-1, -1) and name "kept", and the loop starts at 1 to skip
// it. The check after the loop fails if getHotspotPositions cleared or rewrote existing entries.
// Every appended entry must have type 0.
std::vector<Actual> positionsOf(const HotspotSource &source, const Common::Rect &area) {
	Common::Array<Graphics::HotspotInfo> out;
	out.push_back(Graphics::HotspotInfo(Common::Point(-1, -1), Common::U32String("kept")));
	source.getHotspotPositions(out, area);
	std::vector<Actual> result;
	for (uint i = 1; i < out.size(); i++) {
		EXPECT_EQ(out[i].type, 0);
		result.push_back({out[i].position.x, out[i].position.y, out[i].name.encode().c_str()});
	}
	EXPECT_EQ(out[0].name, Common::U32String("kept")) << "entries are appended";
	return result;
}

void expectPositions(const std::vector<Actual> &actual, const std::vector<Expected> &expected, const char *what) {
	// ASSERT returns from this void helper on a size mismatch, so the loop never indexes past the
	// shorter vector.
	ASSERT_EQ(actual.size(), expected.size()) << what;
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(actual[i].x, expected[i].x) << what << " entry " << i;
		EXPECT_EQ(actual[i].y, expected[i].y) << what << " entry " << i;
		EXPECT_EQ(actual[i].name, expected[i].name) << what << " entry " << i;
	}
}

struct PositionCase {
	const char *name;
	std::vector<std::string> rows;
	std::vector<Expected> expected;
};

// Worked examples. The solid box spans columns 2..5 and rows 1..2, so its centre (3.5, 1.5)
// truncates to (3, 1). The ring's centre is (3, 3), and (3, 0), (0, 3), (6, 3) and (3, 6) are all
// 3 away; the top one wins. In "a...a" the centre is (2, 0), both pixels are 2 away, and x 0 wins.
// In the ordering case, ids 2, 3 and 255 come out in increasing order.
TEST(VelmoraHotspotPositions, LabelsLandOnTheHotspot) {
	const PositionCase cases[] = {
		{"solid box: its centre, truncated",
		 {"......", "..aaaa", "..aaaa", "......"},
		 {{3, 1, "A"}}},
		{"ring: the ring pixel nearest its centre, upper one first",
		 {"aaaaaaa", "a.....a", "a.....a", "a.....a", "a.....a", "a.....a", "aaaaaaa"},
		 {{3, 0, "A"}}},
		{"L shape: nearest pixel, higher up wins a tie",
		 {"a....", "a....", "a....", "a....", "aaaaa"},
		 {{0, 2, "A"}}},
		{"equal distance on one row: further left wins",
		 {"a...a"},
		 {{0, 0, "A"}}},
		{"ids in increasing order, unnamed left out",
		 {"c.b.d", "Z...."},
		 {{2, 0, "B"}, {0, 0, "C"}, {0, 1, "Z"}}},
	};
	// A fresh source for each case, so the query logs of different cases never mix. Only ids 1, 2,
	// 3 and 255 get names.
	for (const PositionCase &c : cases) {
		PaintedSource source(c.rows);
		source.name(1, "A");
		source.name(2, "B");
		source.name(3, "C");
		source.name(255, "Z");
		expectPositions(positionsOf(source, Common::Rect(8, 8)), c.expected, c.name);
	}
}

// The area is x 10..29 and y 20..39, which is 400 points. The 4 x 2 block at (18, 30) centres on
// (19.5, 30.5), giving (19, 30). Id 2 at (5, 5) is never reached, so the only name requested is id
// 1.
TEST(VelmoraHotspotPositions, AsksOnlyInsideTheAreaAndNeverForIdZero) {
	PaintedSource source({"aaaa", "aaaa"}, 18, 30);
	source.paint(5, 5, 2); // outside the area
	source.name(1, "inside");
	source.name(2, "outside");
	const Common::Rect area(10, 20, 30, 40);
	expectPositions(positionsOf(source, area), {{19, 30, "inside"}}, "offset area");
	ASSERT_GE(source._asked.size(), 400u);
	for (size_t i = 0; i < 400; i++) {
		EXPECT_EQ(source._asked[i].x, 10 + (int)i % 20) << "row by row, left to right";
		EXPECT_EQ(source._asked[i].y, 20 + (int)i / 20);
	}
	for (const Common::Point &p : source._asked)
		EXPECT_TRUE(area.contains(p));
	EXPECT_EQ(source._namesAsked, std::vector<uint8>{1});
}

TEST(VelmoraHotspotPositions, FarOffsetsCountAsEquallyFar) {
	// Past 4095 pixels on an axis every point is equally far, so the first
	// one found wins even though another lies nearer.
	PaintedSource source({});
	source.paint(0, 0, 1);
	source.paint(100, 0, 1);
	source.paint(8999, 0, 1);
	source.name(1, "far");
	// The area is 9000 x 1, so all three pixels lie on row 0 and the one at x 0 is found first.
	expectPositions(positionsOf(source, Common::Rect(9000, 1)), {{0, 0, "far"}}, "far");
}

TEST(VelmoraHotspotPositions, EmptyAreaGivesNothing) {
	PaintedSource source({"a"});
	source.name(1, "A");
	// Common::Rect() is empty: nothing may be appended and the source must not be queried at all.
	expectPositions(positionsOf(source, Common::Rect()), {}, "empty");
	EXPECT_TRUE(source._asked.empty());
}

// ---------------------------------------------------------------------------
// Renderer

/** A system object that reports the display facts the renderer reads. */
class DisplaySystem : public OSystem {
public:
	// Swaps itself into g_system. Instances must be destroyed in the reverse order of creation, or
	// a stale pointer is restored.
	DisplaySystem() : _previous(g_system) { g_system = this; }
	~DisplaySystem() override { g_system = _previous; }

	void initSize(uint, uint, const Graphics::PixelFormat *) override {}
	int16 getWidth() override { return 640; }
	int16 getHeight() override { return 480; }
	Graphics::PixelFormat getScreenFormat() const override { return Graphics::PixelFormat::createFormatCLUT8(); }
	PaletteManager *getPaletteManager() override { return nullptr; }
	void copyRectToScreen(const void *, int, int, int, int, int) override {}
	Graphics::Surface *lockScreen() override { return nullptr; }
	void unlockScreen() override {}
	void updateScreen() override {}
	void setShakePos(int, int) override {}
	bool showMouse(bool) override { return false; }
	void warpMouse(int, int) override {}
	uint32 getMillis(bool) override { return 0; }
	void delayMillis(uint) override {}
	Common::EventManager *getEventManager() override { return nullptr; }
	Common::SaveFileManager *getSavefileManager() override { return nullptr; }

	// Rotation is the only feature reported, and only while `rotation` is set.
	bool hasFeature(Feature f) override { return f == kFeatureRotationMode && rotation; }
	// The table is read up to its nullptr entry; kUnlisted (9) matches none of its ids.
	const GraphicsMode *getSupportedStretchModes() const override { return modes; }
	int getStretchMode() const override { return stretchMode; }
	int getScaleFactor() const override { return scale; }
	// The out-parameters are ignored; only the rectangle is reported.
	Common::Rect getSafeOverlayArea(int16 *, int16 *) override { return safeArea; }

	static const GraphicsMode modes[];
	int stretchMode = 0;
	int scale = 1;
	bool rotation = false;
	/** The window's drawing area; a fake may report an empty one. */
	Common::Rect safeArea;

private:
	OSystem *_previous;
};

const OSystem::GraphicsMode DisplaySystem::modes[] = {
	{"fit", "", 0}, {"center", "", 1}, {"pixel-perfect", "", 2}, {"even-pixels", "", 3}, {"stretch", "", 4},
	{nullptr, nullptr, 0}};

// Values match the ids in the modes table; kUnlisted appears nowhere in it.
enum { kFit = 0, kCenter = 1, kPixelPerfect = 2, kEvenPixels = 3, kOtherMode = 4, kUnlisted = 9 };

// `picture` is where game (0, 0) and (gameW, gameH) must land. `metrics` lists the three
// HotspotLabelMetric values in enum order.
struct RenderCase {
	const char *name;
	int mode, scale;
	bool rotation;
	const char *rotationSetting;
	int gameW, gameH, destW, destH;
	Common::Rect picture;
	float labelScale; // 0: not touched
	int metrics[3];
};

// Worked examples. Pixel-perfect 640 x 480 in 1920 x 1080 gives 1280 x 960 at (320, 60). Even
// pixels 1024 x 768 in 2560 x 1440 gives 1024 x 768 at (768, 336). Fit 640 x 480 in 800 x 1000
// gives 800 x 600 at y 200. Center at scale 3 in 1280 x 720 gives 960 x 720, a scale of 1.5.
// Rotation switches to the whole area only when it is both supported and set.
TEST(VelmoraHotspotRenderer, PlacesPositionsOnThePicture) {
	const RenderCase cases[] = {
		{"pixel-perfect in a wide window", kPixelPerfect, 1, false, "0", 640, 480, 1920, 1080,
		 Common::Rect(320, 60, 1600, 1020), 2.0f, {6, 8, 2}},
		{"even pixels", kEvenPixels, 1, false, "0", 1024, 768, 2560, 1440, Common::Rect(768, 336, 1792, 1104), 1.0f,
		 {3, 4, 1}},
		{"fit: bars left and right", kFit, 1, false, "0", 640, 480, 1920, 1080, Common::Rect(240, 0, 1679, 1080),
		 1439.0f / 640, {6, 8, 2}},
		{"fit: bars above and below", kFit, 1, false, "0", 640, 480, 800, 1000, Common::Rect(0, 200, 800, 800), 1.25f,
		 {3, 5, 1}},
		{"fit: smaller window", kFit, 1, false, "0", 640, 480, 320, 240, Common::Rect(0, 0, 320, 240), 0.5f,
		 {2, 2, 1}},
		{"center keeps the scale", kCenter, 1, false, "0", 640, 480, 1920, 1080, Common::Rect(640, 300, 1280, 780),
		 1.0f, {3, 4, 1}},
		{"center at scale 2", kCenter, 2, false, "0", 640, 480, 1920, 1080, Common::Rect(320, 60, 1600, 1020), 2.0f,
		 {6, 8, 2}},
		{"center too big: divided down", kCenter, 3, false, "0", 640, 480, 1280, 720,
		 Common::Rect(160, 0, 1120, 720), 1.5f, {4, 6, 1}},
		{"other stretch mode: whole area", kOtherMode, 1, false, "0", 640, 480, 1920, 1080,
		 Common::Rect(0, 0, 1920, 1080), 0, {}},
		{"unlisted stretch mode: whole area", kUnlisted, 1, false, "0", 640, 480, 1920, 1080,
		 Common::Rect(0, 0, 1920, 1080), 0, {}},
		{"rotated screen: whole area", kPixelPerfect, 1, true, "90", 640, 480, 1920, 1080,
		 Common::Rect(0, 0, 1920, 1080), 0, {}},
		{"rotation set but not supported", kPixelPerfect, 1, false, "90", 640, 480, 1920, 1080,
		 Common::Rect(320, 60, 1600, 1020), 2.0f, {6, 8, 2}},
		{"rotation supported, not set", kPixelPerfect, 1, true, "0", 640, 480, 1920, 1080,
		 Common::Rect(320, 60, 1600, 1020), 2.0f, {6, 8, 2}},
		{"no drawing area", kFit, 1, false, "0", 640, 480, 0, 0, Common::Rect(0, 0, 0, 0), 0, {}},
	};
	// A new DisplaySystem for each case; it restores g_system when the iteration ends.
	for (const RenderCase &c : cases) {
		DisplaySystem system;
	system.safeArea = Common::Rect(1280, 960);
		system.stretchMode = c.mode;
		system.scale = c.scale;
		system.rotation = c.rotation;
		system.safeArea = Common::Rect((int16)c.destW, (int16)c.destH);
		ConfMan.setTransient("rotation_mode", c.rotationSetting);

		std::unique_ptr<Graphics::HotspotRenderer> renderer(createVelmoraHotspotRenderer());
		// Read before prepareRender, so cases with labelScale 0 can check that it stays untouched.
		const float before = renderer->labelScale();
		renderer->prepareRender({}, c.gameW, c.gameH, c.destW, c.destH);

		// The expected points never depend on the (-7, -7) argument.
		auto place = [&](int x, int y) {
			return renderer->placeHotspot(Graphics::HotspotInfo(Common::Point((int16)x, (int16)y), {}),
			                              Common::Point(-7, -7));
		};
		EXPECT_EQ(place(0, 0), Common::Point(c.picture.left, c.picture.top)) << c.name;
		EXPECT_EQ(place(c.gameW, c.gameH), Common::Point(c.picture.right, c.picture.bottom)) << c.name;
		// An off-grid point checks proportional placement. In the pixel-perfect case mx = 213 and
		// my = 68, so the point lands at 320 + 1280 * 213 / 640 = 746 and 60 + 960 * 68 / 480 =
		// 196.
		const int mx = c.gameW / 3, my = c.gameH / 7;
		EXPECT_EQ(place(mx, my), Common::Point((int16)(c.picture.left + c.picture.width() * mx / c.gameW),
		                                       (int16)(c.picture.top + c.picture.height() * my / c.gameH)))
		    << c.name;
		// Cases that leave the scale alone skip the metric checks.
		if (c.labelScale == 0) {
			EXPECT_EQ(renderer->labelScale(), before) << c.name;
			continue;
		}
		EXPECT_FLOAT_EQ(renderer->labelScale(), c.labelScale) << c.name;
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(renderer->labelMetric((Graphics::HotspotLabelMetric)i), c.metrics[i]) << c.name << " metric " << i;
	}
	ConfMan.setTransient("rotation_mode", "0");
}

TEST(VelmoraHotspotRenderer, NegativeOffsetsTruncateTowardZero) {
	DisplaySystem system;
	system.safeArea = Common::Rect(1280, 960);
	system.stretchMode = kCenter;
	system.scale = 1;
	std::unique_ptr<Graphics::HotspotRenderer> renderer(createVelmoraHotspotRenderer());
	// Traced result: 320 - 3 = 317 and 240 - 1 = 239.
	renderer->prepareRender({}, 640, 480, 1280, 960); // picture at (320, 240), 640 x 480
	const Common::Point p =
	    renderer->placeHotspot(Graphics::HotspotInfo(Common::Point(-3, -1), {}), Common::Point(0, 0));
	EXPECT_EQ(p, Common::Point(317, 239));
}

} // namespace
