// Pictures, the dirty-rectangle list, the paged object file, palettes and
// actor drawing.

#include "tumbry_fixtures.h"

#include "common/textconsole.h"
#include "objfile.h"

using namespace TumbryTest;
using Tumbry::DirtyRectList;
using Tumbry::TumbryEngine;
using Tumbry::TumbryRect;

namespace {

class Render : public HostFixture {};

// ---- dirty rectangles ----

TEST(TumbryDirtyRects, SimpleMergeJoinsWhatWastesNothing) {
	DirtyRectList list;
	list.configure(320, 200, 1, false, 0);
	list.add({10, 10, 20, 20, 100});
	list.add({20, 10, 30, 20, 100}); // touching on the right: the union is exactly both
	ASSERT_EQ(list.count(), 1u);
	EXPECT_EQ(list[0].left, 10);
	EXPECT_EQ(list[0].right, 30);
	// Area is width times height: 20 × 10 = 200.
	EXPECT_EQ(list[0].area, 200u);
	list.add({100, 100, 110, 110, 100}); // far away: a new entry
	EXPECT_EQ(list.count(), 2u);
	// The rectangle is first clipped to 320 × 200, so entry 1 ends up reaching column 0 and row
	// 200.
	list.add({-5, -5, 400, 300, 0xFFFF}); // clamped, and merged into the last entry it covers
	EXPECT_EQ(list[1].left, 0);
	EXPECT_EQ(list[1].bottom, 200);
}

TEST(TumbryDirtyRects, AFullListBecomesTheWholeScreen) {
	struct Case {
		uint8 version;
		uint limit;
	};
	// Version 1 keeps 100 rectangles and version 2 keeps 200. The next add replaces the whole list
	// with one full-screen rectangle.
	for (const Case &c : {Case{1, 100}, Case{2, 200}}) {
		DirtyRectList list;
		list.configure(320, 200, c.version, false, 0);
		list.requestFullFrameInvalidation();
		for (uint i = 0; i < c.limit; i++) {
			// Rectangles of 2 × 2 set 8 pixels apart, 40 to a row, so none touch and none merge.
			const int16 x = (int16)((i % 40) * 8), y = (int16)((i / 40) * 8);
			list.add({x, y, (int16)(x + 2), (int16)(y + 2), 4});
		}
		ASSERT_EQ(list.count(), c.limit);
		list.add({300, 190, 302, 192, 4});
		EXPECT_EQ(list.count(), 1u);
		EXPECT_EQ(list[0].right, 320);
		// No refresh stays pending after the collapse, even though one was requested before the
		// adds.
		EXPECT_EQ(list.pendingRefreshes(), 0u);
	}
}

TEST(TumbryDirtyRects, AlignedMergeAlignsColumnsDropsEmptyAndSplitsOverlaps) {
	DirtyRectList list;
	list.configure(320, 200, 2, false, 256);
	// With version 2 the left edge is aligned down to an even column: 3..4 becomes 2..4, so the
	// area is 2 × 10 = 20.
	list.add({3, 0, 4, 10, 1});
	ASSERT_EQ(list.count(), 1u);
	EXPECT_EQ(list[0].left, 2);
	EXPECT_EQ(list[0].right, 4);
	EXPECT_EQ(list[0].area, 20u);
	// A zero-width rectangle adds nothing.
	list.add({50, 5, 50, 9, 0});
	EXPECT_EQ(list.count(), 1u);

	// Two large overlapping rectangles whose union would waste more than the slack.
	DirtyRectList split;
	// The union, 150 × 150 = 22500 pixels, against 17500 actually covered wastes 5000, far above
	// the slack of 16. So the pieces must stay separate, with areas summing to 17500 and no
	// overlap.
	split.configure(320, 200, 2, false, 16);
	split.add({0, 0, 100, 100, 0});
	split.add({50, 50, 150, 150, 0});
	uint32 area = 0;
	for (uint i = 0; i < split.count(); i++)
		area += split[i].area;
	EXPECT_EQ(area, 100u * 100 * 2 - 50 * 50);
	for (uint i = 0; i < split.count(); i++) {
		for (uint j = i + 1; j < split.count(); j++) {
			const TumbryRect &a = split[i], &b = split[j];
			const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
			EXPECT_FALSE(overlap) << i << " and " << j;
		}
	}
}

// ---- pictures ----

TEST_F(Render, PicturesConvertToRowsExactly) {
	TumbryEngine &e = makeEngine();
	struct Case {
		const char *name;
		uint16 width, height;
		Bytes input;
		Bytes rows;
	};
	// Each converted row starts with a two-byte length that counts itself. In the first case the
	// fill code 0x87 of colour 5 becomes literal code 7 plus seven 5s: 2 + 1 + 7 = 10 bytes. In
	// the last case a run of four crosses from the first two-pixel row into the second.
	const Case cases[] = {
	    {"short fill becomes literal pixels", 7, 1, {0x87, 5}, {10, 0, 7, 5, 5, 5, 5, 5, 5, 5}},
	    {"long fill splits at 63", 100, 1, {0xBF, 9, 0xE5}, {6, 0, 0xBF, 9, 0xA5, 9}},
	    {"transparent then literal", 4, 1, {0x42, 0x02, 1, 2}, {6, 0, 0x42, 2, 1, 2}},
	    {"runs flow across rows", 2, 2, {0x84, 3}, {5, 0, 2, 3, 3, 5, 0, 2, 3, 3}},
	};
	for (const Case &c : cases) {
		TumbryEngine::SpriteResource res;
		memset(&res.header, 0, sizeof(res.header));
		res.header.width = c.width;
		res.header.height = c.height;
		const Bytes &rows = c.rows;
		// The expected converted length is set beforehand to the size of the expected rows.
		res.header.convertedLength = (uint16)rows.size();
		EXPECT_TRUE(e.spriteDecompressTile(res, c.input.data(), (uint32)c.input.size())) << c.name;
		EXPECT_EQ(Bytes(res.hostData.begin(), res.hostData.end()), rows) << c.name;
	}

	// Input that ends before the picture is covered fails.
	TumbryEngine::SpriteResource shortInput;
	memset(&shortInput.header, 0, sizeof(shortInput.header));
	shortInput.header = {0, 0, 8, 2, 0, 0, 0, 20};
	const Bytes cut = {0x88, 1};
	EXPECT_FALSE(e.spriteDecompressTile(shortInput, cut.data(), (uint32)cut.size()));
}

TEST_F(Render, RunLengthPicturesFillTheScreenAndStopAtTheirEnd) {
	TumbryEngine &e = makeEngine();
	e._frontBuffer.resize(64000);
	const Bytes picture = {0x42, 7, 0xC3, 0x02, 1, 2, 0x05, 9};
	e.spriteBlitRle(e._frontBuffer.data(), picture.data(), (uint32)picture.size());
	// The trailing codes 0x05 9 leave byte 7 at 0.
	const Bytes expected = {7, 7, 7, 7, 7, 1, 2, 0};
	EXPECT_EQ(Bytes(e._frontBuffer.begin(), e._frontBuffer.begin() + 8), expected);
}

class SceneRender : public HostFixture {
protected:
	// Writes a scene with the given pictures into the English data folder and loads it.
	TumbryEngine &sceneWith(const std::vector<Picture> &pictures, uint8 version = 1) {
		ObjectFile object;
		object.code = {0x6E};
		writeScene(object, "TUMBRY1/ENGLISH", pictures);
		TumbryEngine &e = makeEngine("tumbryland", version);
		loadScene(e);
		return e;
	}
};

TEST_F(SceneRender, SpritesDrawClippedAndHitOnlyDrawnPixels) {
	// Picture 1: 4 x 2, a transparent pixel then three of colour 5, then a literal row.
	const Picture sprite = {4, 2, 1, 1, {0x41, 0x83, 5, 0x04, 1, 2, 3, 4}, 14};
	TumbryEngine &e = sceneWith({Picture{0, 0, 0, 0, {}, 0}, sprite});
	// Drawn at column 318 of the 320-wide screen, only the picture's first two columns are
	// visible.
	e.spriteBlitClipped(1, 318, 0);
	EXPECT_EQ(e._frontBuffer[318], 0);
	EXPECT_EQ(e._frontBuffer[319], 5);
	EXPECT_EQ(e._frontBuffer[320 + 318], 1);
	EXPECT_EQ(e._frontBuffer[320 + 319], 2);
	EXPECT_EQ(e._frontBuffer[320], 0); // nothing wrapped onto the next row

	// Hit tests count only drawn pixels. With the picture at 10,10, the transparent corner misses,
	// 11,10 and the last pixel 13,11 hit, and 14,11 lies past the right edge.
	EXPECT_FALSE(e.spriteCoversPoint(1, 10, 10, 10, 10));
	EXPECT_TRUE(e.spriteCoversPoint(1, 10, 10, 11, 10));
	EXPECT_TRUE(e.spriteCoversPoint(1, 10, 10, 13, 11));
	EXPECT_FALSE(e.spriteCoversPoint(1, 10, 10, 14, 11));
	// Only pictures 0 and 1 exist, so picture 2 gives a null pointer.
	EXPECT_EQ(e.spriteGetPtr(2), nullptr);
}

TEST_F(SceneRender, ActorFramesDrawAndMarkWhatChanged) {
	const Picture sprite = {4, 2, 0, 0, {0x84, 6, 0x84, 6}, 14};
	TumbryEngine &e = sceneWith({Picture{0, 0, 0, 0, {}, 0}, sprite});
	// The actor is placed at 10,20, and both rows of its picture are four 6s.
	ASSERT_EQ(e.actorInit(1, 0, 1, 1, 0x14, 10, 20, 1, 1), 1);
	const uint16 id = e.sceneGetHandle(1);
	e.dirtyRects().clear();
	EXPECT_TRUE(e.actorDraw(id, 0, 0));
	EXPECT_EQ(e._frontBuffer[20 * 320 + 10], 6);
	ASSERT_EQ(e.dirtyRects().count(), 1u);
	EXPECT_EQ(e.dirtyRects()[0].left, 10);
	e.dirtyRects().clear();
	EXPECT_TRUE(e.actorDraw(id, 0, 0));
	EXPECT_EQ(e.dirtyRects().count(), 0u); // unchanged: drawn, nothing to upload
	// x carries 12 fractional bits, so 30 << 12 moves the actor to column 30. Both the old and the
	// new places are marked dirty.
	e.actorGetPtr(id)->x = 30 << 12;
	EXPECT_TRUE(e.actorDraw(id, 0, 0));
	EXPECT_EQ(e.dirtyRects().count(), 2u);
	e.videoPresentFrame();
	// Drawing asks for a whole-screen refresh, which the next frame presents.
	ASSERT_EQ(e.dirtyRects().count(), 1u);
	EXPECT_EQ(e.dirtyRects()[0].right, 320);
}

// ---- object file ----

TEST_F(Render, ObjectFilePagesTilesThroughItsCache) {
	Bytes file(5 * 2048);
	for (uint i = 0; i < file.size(); i++)
		file[i] = (uint8)(i * 7);
	write("DATA.BIN", file);
	TumbryEngine &e = makeEngine();
	// Asked for 3000, the file uses 4096-byte tiles.
	TumbryEngine::ObjFile *f = e.objFileOpen(Common::Path("DATA.BIN"), 3000, 2 * 4096);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->tileSize, 4096);
	EXPECT_EQ(f->cacheSlots, 4); // at least four
	uint8 out[5] = {0, 0, 0, 0, 0xEE};
	// Three bytes from offset 4095 cross from the first tile into the second.
	e.objFileReadField(out, 4095, 3, f);
	EXPECT_EQ(out[0], (uint8)(4095 * 7));
	EXPECT_EQ(out[2], (uint8)(4097 * 7));
	e.objFileReadField(out, 10, 1, f);
	EXPECT_EQ(out[0], (uint8)(10 * 7));
	EXPECT_EQ(out[1], (uint8)(4096 * 7)); // a one-byte read writes one byte
	// A 100-byte read from the file's last byte runs past the end, yet still returns a pointer
	// whose first byte is that last byte.
	const uint8 *tail = e.objFileReadTiled((uint32)file.size() - 1, 100, f);
	ASSERT_NE(tail, nullptr);
	EXPECT_EQ(tail[0], file.back());
	// A zero second argument makes the open fail.
	EXPECT_EQ(e.objFileOpen(Common::Path("DATA.BIN"), 0, 4096), nullptr);
	// Closing sets the caller's pointer to null, and the tracked bytes return to 0.
	e.objFileClose(f);
	EXPECT_EQ(f, nullptr);
	EXPECT_EQ(e._trackedBytes, 0u);
}

// ---- palettes ----

TEST_F(SceneRender, PalettesFadeRotateAndKeepBlackAndWhite) {
	TumbryEngine &e = sceneWith({});
	// Palette 0 is loaded without a fade and flipped to the host. Components reach the host
	// multiplied by 4, so a 3 becomes 12; entry 0 stays black, and the red of entry 255 is 255.
	e.paletteLoadWithFade(0, 0);
	e.paletteVsyncFlip();
	byte host[768];
	system->getPaletteManager()->grabPalette(host, 0, 256);
	EXPECT_EQ(host[0], 0);
	EXPECT_EQ(host[3], 3 << 2);
	EXPECT_EQ(host[765], 255);

	// A fade length of 10, stepped by 3, is still running after three steps and finishes on the
	// fourth, when the live palette matches the target.
	e.paletteLoadWithFade(1, 10);
	const uint8 start = e._paletteLive[5];
	e.paletteFadeStep(3);
	EXPECT_NE(e._paletteLive[5], start);
	e.paletteFadeStep(3);
	e.paletteFadeStep(3);
	EXPECT_TRUE(e._fading);
	e.paletteFadeStep(3);
	EXPECT_FALSE(e._fading);
	EXPECT_EQ(memcmp(e._paletteLive, e._paletteTarget, 768), 0);

	const uint8 last[3] = {e._paletteLive[765], e._paletteLive[766], e._paletteLive[767]};
	// The brightness change leaves the last entry as it was.
	e.paletteApplyBrightness(1);
	EXPECT_EQ(memcmp(e._paletteLive, last, 3), 0);
	EXPECT_EQ(e.actorGetFrame(), 0);
	// Loading palette 5, which this scene lacks, is fatal.
	EXPECT_THROW(e.paletteLoadWithFade(5, 0), Common::FatalError);
}

} // namespace

namespace {

class Dravel : public HostFixture {};

TEST_F(Dravel, QueuedDrawingOnTheHighResolutionScreenWithItsBackgroundLayer) {
	const Picture background = {640, 480, 0, 0, {0x7F, 3}, 0}; // one code: 63 pixels of the new colour 3
	const Picture sprite = {4, 2, 0, 0, {0x84, 6, 0x84, 6}, 14};
	ObjectFile object;
	object.code = {0x6E, 0x2B, 0xFF, 0x7F};
	object.animation = true; // the actor tree is then drawn in one pass of queued commands
	// The DRAVEL folder holds an empty picture 0, the 640 × 480 background as picture 1 and the
	// sprite as picture 2.
	writeScene(object, "DRAVEL/ENGLISH", {Picture{0, 0, 0, 0, {}, 0}, background, sprite});
	write("DRAVEL/ENGLISH/ANMFILE.DAT", buildAnimFile({}, true));
	ConfMan.set("gameid", "dravel", kTarget);
	Tumbry::TumbryEngine &e = makeEngine("dravel", 2);
	loadScene(e);
	// This game runs at 640 × 480, so the front buffer holds 307200 bytes.
	EXPECT_TRUE(e._hiResMode);
	EXPECT_EQ(e._nearVocQueueOffset, 0x18Cu);
	EXPECT_EQ(e._nearMusicOffset, 0x2B1u);
	EXPECT_EQ(e._frontBuffer.size(), 640u * 480);
	ASSERT_EQ(e.actorInit(1, 0, 1, 1, 0x14, 0, 0, 0, 1), 1);
	// The second actor places the sprite at 100,50.
	ASSERT_EQ(e.actorInit(2, 1, 1, 1, 0x14, 100, 50, 2, 1), 1);
	e.actorSetFrame(1);
	// The transition paints the background layer: the first 63 pixels take colour 3, and pixel 63
	// stays 0.
	e.backgroundTransitionFrames(1, 0);
	EXPECT_EQ(e._background[0], 3);
	EXPECT_EQ(e._background[63], 0);
	ASSERT_TRUE(e.actorDraw(e.sceneGetHandle(1), 0, 0));
	EXPECT_EQ(e._frontBuffer[50 * 640 + 100], 6);
	EXPECT_EQ(e._frontBuffer[0], 3); // restored from the background under the dirty rectangles
	bool found = false;
	// Some dirty rectangle must span the sprite's columns 100 to 104.
	for (uint i = 0; i < e.dirtyRects().count(); i++)
		found = found || (e.dirtyRects()[i].left <= 100 && e.dirtyRects()[i].right >= 104);
	EXPECT_TRUE(found);

	// The dravel game packs its four-slot sound-cue ring and its sound records with the scene.
	e._vocQueueTail = 1;
	e.vocQueueSlot(0).vocEntry = 7;
	// Packs the state with tail 1 and slot 0 naming entry 7, then clears both so that the restore
	// shows.
	e.environmentPackToXms(e._nearMemory.data(), 1);
	e._vocQueueTail = 0;
	e.vocQueueSlot(0).vocEntry = 0;
	// Starting the scene again unpacks the stored state, which brings back tail 1 and entry 7.
	e.sceneStartWithMusic(1);
	EXPECT_EQ(e._vocQueueTail, 1);
	EXPECT_EQ(e.vocQueueSlot(0).vocEntry, 7);
}

} // namespace
