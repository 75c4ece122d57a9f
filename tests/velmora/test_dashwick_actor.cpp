/*
 * Tests the hero actor, its idle-body animator and its drawing, all fed from fixture-built model
 * pieces. `actorPieces` turns the fixture's byte vectors into the `Common::Array` form that
 * `DashwickActor::load` takes, and `loadModel` does this afresh for each load. The load tests
 * check which frame is shown, head overlays, and that damaged data is refused while a later load
 * still works. Action and idle animations are read from streams. `DashwickIdleBody` is stepped in
 * 60 ms updates with a fixed-seed random source. Drawing is checked on a 1024x768 RGB565 surface
 * with tint, depth mask, shadow, window clipping and scaling.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "graphics/managed_surface.h"

#include "common/random.h"

#include "dashwick/actor/actor.h"
#include "dashwick/actor/animators.h"

#include "dashwick_hero_fixture.h"
#include "velmora_fixtures.h"

#include <functional>

namespace Velmora {
namespace {

using DashwickHero::Bytes;
using DashwickHero::Pieces;

// Converts a fixture byte vector into the array type the actor's pieces use.
Common::Array<byte> arr(const Bytes &b) {
	return VelmoraFixtures::toArray(b);
}

// Copies each part of the fixture model: the body and head indexes, the palette, eight body banks
// and six head banks.
DashwickActorPieces actorPieces(const Pieces &p) {
	DashwickActorPieces out;
	out.bodyIndex = arr(p.bodyIndex);
	out.palette = arr(p.palette);
	out.headIndex = arr(p.headIndex);
	for (int b = 0; b < 8; ++b)
		out.bodyBanks[b] = arr(p.bodyBanks[b]);
	for (int i = 0; i < 6; ++i)
		out.headBanks[i] = arr(p.headBanks[i]);
	return out;
}

// Builds the pieces on every call, so each load reads its own copy; the default `Pieces()` is the
// undamaged fixture model.
bool loadModel(DashwickActor &actor, int model, const Pieces &p = Pieces()) {
	DashwickActorPieces pieces = actorPieces(p);
	return actor.load(model, pieces);
}

// Canvases are row-major with `width()` bytes a row. With width 345, the point (100, 123) is byte
// 123 * 345 + 100 = 42535.
byte at(const Common::Array<byte> &canvas, const DashwickActor &a, int x, int y) {
	return canvas[(uint32)(y * a.width() + x)];
}

TEST(DashwickActor, LoadShowsTheStandingFrameFacingThree) {
	DashwickActor a;
	ASSERT_TRUE(loadModel(a, 0));
	EXPECT_EQ(a.model(), 0);
	EXPECT_EQ(a.width(), 345);
	EXPECT_EQ(a.shownFacing(), 3);
	EXPECT_EQ(a.shownFrame(), 0);
	EXPECT_EQ(a.shownHead(), -1);
	EXPECT_EQ(a.palette()[1], 0xF800);
	EXPECT_EQ(a.frameRect(), Common::Rect(100, 100, 150, 150));
	// Index 58 (3 * 19 + 1) is the palette entry that the draw fixture later overwrites with
	// white, and it fills both pixels of this run.
	EXPECT_EQ(at(a.colour(), a, 100, 123), 3 * 19 + 1);
	EXPECT_EQ(at(a.colour(), a, 101, 123), 3 * 19 + 1);
	EXPECT_EQ(at(a.coverage(), a, 101, 123), 255); // a run without data fills
	// The shadow canvas differs from the colour canvas: here only the run's first pixel carries a
	// shadow value.
	EXPECT_EQ(at(a.shadow(), a, 100, 123), 7);
	EXPECT_EQ(at(a.shadow(), a, 101, 123), 0);
}

TEST(DashwickActor, HeadsLieOverTheStandingFrameOnly) {
	DashwickActor a;
	ASSERT_TRUE(loadModel(a, 0));
	// Head 7 over frame 0 widens the frame rectangle up to the head's pixel at (10, 12).
	ASSERT_TRUE(a.setFrame(3, 0, 7));
	EXPECT_EQ(a.shownHead(), 7);
	EXPECT_EQ(at(a.colour(), a, 10, 12), 8);
	EXPECT_EQ(at(a.coverage(), a, 10, 12), 255);
	EXPECT_EQ(a.frameRect(), Common::Rect(10, 12, 150, 150));
	// Frame 5 is not the standing frame, so the requested head is dropped and its pixels are
	// cleared.
	ASSERT_TRUE(a.setFrame(3, 5, 7));
	EXPECT_EQ(a.shownFrame(), 5);
	EXPECT_EQ(a.shownHead(), -1);
	EXPECT_EQ(at(a.colour(), a, 10, 12), 0);
	EXPECT_EQ(at(a.colour(), a, 105, 123), 3 * 19 + 6);

	// Each refused call must leave the canvas and the shown frame untouched: facing 8, frame 19,
	// head 40 and head -2 all fail.
	const Common::Array<byte> before = a.colour();
	const struct {
		uint facing, frame;
		int head;
	} refused[] = {{8, 0, -1}, {0, 19, -1}, {0, 0, 40}, {0, 0, -2}};
	for (const auto &r : refused) {
		EXPECT_FALSE(a.setFrame(r.facing, r.frame, r.head));
		EXPECT_TRUE(a.colour() == before);
		EXPECT_EQ(a.shownFrame(), 5);
	}
}

// Each case corrupts one field of a fresh model. Body index entries are 32 bytes each, so `5 * 32
// + 16` is a field of entry 5. The load must fail and reset `model()` to -1.
TEST(DashwickActor, DamagedModelsAreRefused) {
	const struct {
		const char *name;
		std::function<void(Pieces &)> damage;
	} cases[] = {
	    {"body index one byte short", [](Pieces &p) { p.bodyIndex.pop_back(); }},
	    {"palette one byte long", [](Pieces &p) { p.palette.push_back(0); }},
	    {"frame left of the canvas", [](Pieces &p) { WRITE_LE_UINT32(&p.bodyIndex[5 * 32 + 16], 169); }},
	    {"frame far left (wide fields)", [](Pieces &p) { WRITE_LE_UINT32(&p.bodyIndex[5 * 32 + 16], 0x80000000u); }},
	    {"frame past the bottom", [](Pieces &p) { WRITE_LE_UINT32(&p.bodyIndex[5 * 32 + 28], 0xFFFFFFFFu); }},
	    {"byte after the last frame", [](Pieces &p) { p.bodyBanks[7].push_back(0); }},
	    {"colour run past the canvas width", [](Pieces &p) { WRITE_LE_UINT16(&p.bodyBanks[2][0], 344); }},
	    {"colour run of length 0", [](Pieces &p) { WRITE_LE_UINT16(&p.bodyBanks[2][4], 0); }},
	    {"run below the canvas", [](Pieces &p) { WRITE_LE_UINT16(&p.bodyBanks[2][2], 518); }},
	    {"more runs than data", [](Pieces &p) { WRITE_LE_UINT32(&p.bodyIndex[18 * 32 + 4], 0xFFFFFFFFu); }},
	    {"entry starting past the next", [](Pieces &p) { WRITE_LE_UINT32(&p.bodyIndex[3 * 32], 1000); }},
	    {"head run below row 147", [](Pieces &p) { WRITE_LE_UINT16(&p.headBanks[4][2], 148); }},
	    {"head bank cut", [](Pieces &p) { p.headBanks[5].pop_back(); }},
	};
	for (const auto &c : cases) {
		Pieces p;
		c.damage(p);
		DashwickActor a;
		EXPECT_FALSE(loadModel(a, 0, p)) << c.name;
		EXPECT_EQ(a.model(), -1) << c.name;
		// The same actor, loaded again with undamaged pieces, must succeed, so a failed load
		// leaves nothing that blocks a retry.
		EXPECT_TRUE(loadModel(a, 0)) << c.name; // a later load reads everything again
	}
}

TEST(DashwickActor, FileModelsTrimTheClearedHeadRows) {
	Pieces p;
	// Head index entry 2 * 40 + 3, again 32 bytes an entry: the field at +8 is set to 149.
	WRITE_LE_UINT32(&p.headIndex[(2 * 40 + 3) * 32 + 8], 149);
	DashwickActor a;
	// Model 1 rejects that value while model 0 accepts it.
	EXPECT_FALSE(loadModel(a, 1, p));
	EXPECT_TRUE(loadModel(a, 0, p)); // only file models read the trim
}

TEST(DashwickActor, ActionAndIdleAnimations) {
	// Each pair is an animation number and its frame count in the built action file.
	const Bytes file = DashwickHero::actionFile({{5, 3}, {199, 13}, {200, 20}});
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	DashwickActor a;
	// Before any model is loaded, an action load fails.
	EXPECT_FALSE(a.loadAction(in, 5, 3)); // no model
	ASSERT_TRUE(loadModel(a, 7));
	ASSERT_TRUE(a.setFrame(6, 4, -1));
	// The action keeps the facing that was set (6) but restarts at frame 0. Its three frames are 0
	// to 2, so frame 3 is refused.
	ASSERT_TRUE(a.loadAction(in, 5, 3));
	EXPECT_EQ(a.shownFacing(), 6);
	EXPECT_EQ(a.shownFrame(), 0);
	EXPECT_TRUE(a.setActionFrame(2));
	EXPECT_EQ(at(a.colour(), a, 112, 140), 202);
	EXPECT_FALSE(a.setActionFrame(3));

	const struct {
		uint animation, frames;
	} refused[] = {{5, 4}, {5, 0}, {5, 101}, {216, 1}, {6, 1}};
	for (const auto &r : refused)
		EXPECT_FALSE(a.loadAction(in, r.animation, r.frames)) << r.animation << " " << r.frames;

	// Before any idle animation is loaded, `setIdleFrame` fails.
	EXPECT_FALSE(a.setIdleFrame(0));
	ASSERT_TRUE(a.loadIdle(in, 6, 2)); // ((12 + 4) x 2 + 1) x 6 + 1
	EXPECT_EQ(a.idleId(), 199);
	EXPECT_EQ(a.idleFrames(), 13u);
	// 13 idle frames allow indexes 0 to 12 only.
	EXPECT_TRUE(a.setIdleFrame(12));
	EXPECT_FALSE(a.setIdleFrame(13));
	EXPECT_FALSE(a.loadIdle(in, 8, 2));
	EXPECT_FALSE(a.loadIdle(in, 6, 4));
	// After these failed idle loads, `idleId` reads -1, so the earlier idle animation is gone.
	EXPECT_FALSE(a.loadIdle(in, 0, 1)); // animation 150 is missing
	EXPECT_EQ(a.idleId(), -1);

	// Dropping the last byte breaks only the last animation, 200.
	Bytes cut = file;
	cut.pop_back();
	Common::MemoryReadStream cutIn(cut.data(), (uint32)cut.size());
	EXPECT_FALSE(a.loadAction(cutIn, 200, 20)); // the last animation runs past the end
	Bytes huge = file;
	WRITE_LE_UINT32(&huge[864 + 4 * 5], 0xFFFFFFF0u); // offset + 3200 + size would wrap
	Common::MemoryReadStream hugeIn(huge.data(), (uint32)huge.size());
	EXPECT_FALSE(a.loadAction(hugeIn, 5, 3));

	// Model 1 refuses both idle and action loads from the same stream that model 0 accepted.
	DashwickActor fileModel;
	ASSERT_TRUE(loadModel(fileModel, 1));
	EXPECT_FALSE(fileModel.loadIdle(in, 6, 2));
	EXPECT_FALSE(fileModel.loadAction(in, 5, 3));
}

// The global file holds hero chunk 61 only. Chapters 0 and 7 are refused, and chapter 3 loads only
// with the second argument true, giving model 5.
TEST(DashwickActor, ChapterBodiesPickTheirModels) {
	VelmoraFixtures::GameFolder folder;
	folder.write("RESOURCE.000", DashwickHero::globalFileWithHero({61}));
	DashwickActor a;
	EXPECT_FALSE(a.loadChapter(0, false));
	EXPECT_FALSE(a.loadChapter(7, false));
	EXPECT_FALSE(a.loadChapter(3, false)); // model 0 lies at chunk 44: not in this file
	ASSERT_TRUE(a.loadChapter(3, true));
	EXPECT_EQ(a.model(), 5);
	ASSERT_TRUE(a.setFrame(1, 1, -1));
	// Reloading model 5 drops the frame set before and shows facing 3 again.
	EXPECT_TRUE(a.load(5)); // the loaded model only shows its standing frame again
	EXPECT_EQ(a.shownFacing(), 3);
}

// The fixed seed makes the random choices of the idle body repeat from run to run.
class DashwickIdleBodyTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Model 0: facing 4 kind 2 is animation 109, facing 7 kinds 1 and 3 are 132 and 134.
		_folder.write("RESOURCE.001", DashwickHero::actionFile({{109, 13}, {132, 20}, {134, 13}}));
		ASSERT_TRUE(loadModel(_actor, 0));
	}

	// Copies the body's frame list so that whole lists can be compared with `EXPECT_EQ`.
	std::vector<byte> frames() const {
		return std::vector<byte>(_body.frames().begin(), _body.frames().end());
	}

	VelmoraFixtures::GameFolder _folder;
	DashwickActor _actor;
	DashwickIdleBody _body;
	Common::RandomSource _random{"idle-body"};
};

// After `reset(0)`, an update at 30000 ms with both flags true begins a turn. Each following 60 ms
// step lowers the facing by one, from 7 to 6 to 5 to 4. Facing 4 then starts the front animation
// 109 with its 13 frames.
TEST_F(DashwickIdleBodyTest, LongQuietTurnsTowardsTheViewer) {
	byte facing = 7;
	_body.reset(0);
	EXPECT_TRUE(_body.update(30000, true, true, facing, _actor, _random));
	EXPECT_EQ(_body.state(), DashwickIdleBody::kTurning);
	EXPECT_EQ(facing, 7);
	const byte turns[] = {6, 5};
	uint32 now = 30000;
	for (byte expected : turns) {
		_body.update(now += 60, true, true, facing, _actor, _random);
		EXPECT_EQ(facing, expected);
		EXPECT_EQ(_actor.shownFacing(), expected);
	}
	EXPECT_TRUE(_body.update(now += 60, true, true, facing, _actor, _random));
	EXPECT_EQ(facing, 4);
	EXPECT_EQ(_body.state(), DashwickIdleBody::kKindFront);
	EXPECT_EQ(_actor.idleId(), 109);
	EXPECT_EQ(frames().size(), 13u);
	// After an interaction, an update with the first flag false returns the body to `kIdle`.
	_body.interact(now);
	EXPECT_FALSE(_body.update(now += 60, false, true, facing, _actor, _random));
	EXPECT_EQ(_body.state(), DashwickIdleBody::kIdle);
}

// Four steps into the front animation, an interaction plays frames 4 back down to 0. After nine
// steps the full list 0 to 12 is kept instead.
TEST_F(DashwickIdleBodyTest, InteractWindsDownUnlessTheFrontLookIsPastFrameFive) {
	byte facing = 4;
	const struct {
		uint steps;
		std::vector<byte> after;
	} cases[] = {
	    {4, {4, 3, 2, 1, 0}},
	    {9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
	};
	for (const auto &c : cases) {
		ASSERT_TRUE(_body.start(DashwickIdleBody::kKindFront, 0, facing, _actor, _random));
		uint32 now = 0;
		for (uint i = 0; i < c.steps; ++i)
			_body.update(now += 60, true, true, facing, _actor, _random);
		_body.interact(now);
		EXPECT_TRUE(_body.interrupted());
		EXPECT_EQ(frames(), c.after) << c.steps;
	}
}

TEST_F(DashwickIdleBodyTest, IdleFrameLists) {
	ASSERT_TRUE(_body.start(DashwickIdleBody::kKindLook, 0, 7, _actor, _random));
	const std::vector<byte> look = frames();
	// The look list has 47 frames: 14 to 19 swing back and forth twice before falling back, and
	// the list ends on frame 0.
	ASSERT_EQ(look.size(), 47u);
	EXPECT_EQ(std::vector<byte>(look.begin() + 14, look.begin() + 33),
	          (std::vector<byte>{14, 15, 16, 17, 18, 19, 18, 17, 16, 15, 16, 17, 18, 19, 18, 17, 16, 15, 14}));
	EXPECT_EQ(look.back(), 0);
	ASSERT_TRUE(_body.start(DashwickIdleBody::kKindWait, 0, 7, _actor, _random));
	const std::vector<byte> wait = frames();
	// The wait list is 24 frames plus a held run. The random source picks that run as a multiple
	// of 10 from 10 to 100.
	const size_t held = wait.size() - 24;
	EXPECT_TRUE(held % 10 == 0 && held >= 10 && held <= 100) << held;
	// Indexes 12 to 11 + held all show frame 12, and then the list steps down through 11.
	EXPECT_EQ(wait[12], 12);
	EXPECT_EQ(wait[11 + held], 12);
	EXPECT_EQ(wait[12 + held], 11);
	EXPECT_FALSE(_body.start(DashwickIdleBody::kKindLook, 0, 0, _actor, _random)); // no animation 120
}

} // namespace
} // namespace Velmora

namespace Velmora {
namespace {

// Fixture that draws the model 0 standing frame, with palette entry 58 forced to white.
class DashwickActorDrawTest : public ::testing::Test {
protected:
	void SetUp() override {
		Pieces p;
		WRITE_LE_UINT16(&p.palette[2 * 58], 0xFFFF); // the standing frame facing 3
		ASSERT_TRUE(loadModel(_actor, 0, p));
		_screen.create(1024, 768, Graphics::PixelFormat::createFormatRGB565());
		_screen.clear(0);
		// The mask must be exactly 1024 * 600 bytes and the table 1536; the damaged-input checks
		// below depend on these sizes.
		_mask.resize(1024 * 600);
		_table.resize(1536);
		_params.position = Common::Point(168, 434); // canvas (x, y) lands on screen (x, y + 84)
		_params.roomWidth = 1024;
	}

	uint16 pixel(int x, int y) const { return (uint16)_screen.getPixel(x, y); }
	void draw() { _actor.draw(_screen, _params, _mask, _table); }

	DashwickActor _actor;
	Graphics::ManagedSurface _screen;
	Common::Array<byte> _mask, _table;
	DashwickActor::RenderParams _params;
};

TEST_F(DashwickActorDrawTest, FullSizeTintedAndCoveredByTheForeground) {
	draw();
	EXPECT_EQ(pixel(100, 207), 0xFFFF);
	EXPECT_EQ(pixel(101, 207), 0xFFFF);
	// Canvas (100..101, 123) lands on screen row 207 = 123 + 84, and x 102 lies outside the run.
	EXPECT_EQ(pixel(102, 207), 0);

	_screen.clear(0);
	_params.tint[0] = 50;
	draw();
	// With `tint[0]` at 50, the red field falls from 31 to 15 while green and blue stay full.
	EXPECT_EQ(pixel(100, 207), 15 << 11 | 63 << 5 | 31);

	// The mask is indexed by canvas row and column (123 * 1024 + 100), not by screen position.
	// `_table[512 + 1]` maps mask value 1 to a depth class. For a hero at y 434, class 3 with
	// threshold 434 hides the pixel and 433 shows it. Class 12 has no threshold slot and hides it,
	// while class 0 at 32767 shows it. Pixel 101 has no mask byte and is always drawn.
	const struct {
		byte depthClass;
		int16 threshold;
		bool shown;
	} depths[] = {{3, 434, false}, {3, 433, true}, {12, -1, false}, {0, 32767, true}};
	for (const auto &d : depths) {
		DashwickActor::RenderParams params = _params;
		_mask[123 * 1024 + 100] = 1;
		_table[512 + 1] = d.depthClass;
		if (d.depthClass <= 9)
			params.depthThresholds[d.depthClass] = d.threshold;
		_screen.clear(0);
		_actor.draw(_screen, params, _mask, _table);
		EXPECT_EQ(pixel(100, 207) != 0, d.shown) << (int)d.depthClass << " " << d.threshold;
		EXPECT_NE(pixel(101, 207), 0);
	}
}

TEST_F(DashwickActorDrawTest, ShadowDarkensAndWindowClips) {
	_screen.clear(0xFFFF);
	_params.tint[0] = _params.tint[1] = _params.tint[2] = 0; // black hero over white
	ASSERT_TRUE(_actor.setFrame(3, 0, -1));
	draw();
	EXPECT_EQ(pixel(100, 207), 0);      // full coverage
	EXPECT_EQ(pixel(99, 207), 0xFFFF);  // outside the runs

	// The canvas row 123 above the window is cut at row 84.
	_screen.clear(0xFFFF);
	// At y 304 the canvas moves up 130 rows, so canvas row 123 would land on screen row 77, inside
	// the cut above row 84.
	_params.position.y = 304;
	draw();
	for (int y = 0; y < 84; ++y)
		ASSERT_EQ(pixel(100, y), 0xFFFF) << y;

	// A damaged mask or table draws nothing.
	_params.position.y = 434;
	// A mask one byte short or a table one byte long each make `draw` paint nothing.
	_screen.clear(0xFFFF);
	Common::Array<byte> shortMask = _mask;
	shortMask.pop_back();
	_actor.draw(_screen, _params, shortMask, _table);
	Common::Array<byte> longTable = _table;
	longTable.push_back(0);
	_actor.draw(_screen, _params, _mask, longTable);
	EXPECT_EQ(pixel(100, 207), 0xFFFF);
}

TEST_F(DashwickActorDrawTest, ScaledDownDrawsSmoothedInsideTheFrame) {
	_screen.clear(0xFFFF);
	_params.height = 227.5f; // half size
	_params.tint[0] = _params.tint[1] = _params.tint[2] = 0;
	draw();
	// Canvas left 168 - 84 = 84, top 434 - 217 + 84 = 301: canvas (100, 122..123) is screen (134, 362).
	EXPECT_EQ(pixel(134, 362), 15 << 11 | 31 << 5 | 15); // half covered: coverage 510 / 4
	// Neighbours left and below stay white, so at half size the frame shrinks to this one blended
	// pixel.
	EXPECT_EQ(pixel(133, 362), 0xFFFF);
	EXPECT_EQ(pixel(134, 363), 0xFFFF);
	// No expectation follows, so this checks only that the smallest scale completes.
	_params.height = 0.0f; // 1/256 size: at most a pixel
	draw();
}

// In these three cases the height grows with the screen y: 315.9 at y 400, 399.6 at y 500 and
// 465.3 at y 600.
TEST(DashwickActor, DemoScenePerspective) {
	const struct {
		int16 x, y;
		float height;
	} cases[] = {{1100, 500, 399.5676f}, {1300, 600, 465.2857f}, {500, 400, 315.943f}};
	for (const auto &c : cases)
		EXPECT_NEAR(DashwickActor::perspectiveHeight(Common::Point(c.x, c.y)), c.height, 0.01f) << c.x;
}

} // namespace
} // namespace Velmora
