/*
 * Builds a generation-2 resource file from a layout description, writes it as RESOURCE.QRV, loads
 * it with readResourceFile and checks what start-up takes from it: panel pictures, HUD buttons and
 * cursor images, fonts, the start scene's graphics, walk data, hotspots and animations, and the
 * objects. gen2Game supplies the shared layout; some tests change it to trigger warnings or to end
 * the asset block early. Other tests set the engine's resource stream and offset table by hand to
 * drive loadMaskFromResource and readBackgroundAnimationsV2 directly. The file must be written
 * before makeEngine and readResourceFile, and a game view must exist before a scene change loads
 * the characters' slots.
 */
#include "qorv2_fixtures.h"
#include "view/view1.h"

#include "common/textconsole.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// The pixel pattern (x + y) % 97 is rebuilt in the start-up test, so page 2's decoded background
// can be compared pixel by pixel with a fresh picture.
Bytes panelPicture(uint16_t height) {
	return encodeMegaPic(picture(640, height, [](int x, int y) { return (x + y) % 97; }), 640, height);
}

Gen2Layout gen2Game() {
	Gen2Layout layout;
	layout.startScene = 2;
	layout.palette = Bytes(768, 11);
	layout.panelTop = 300;
	layout.panelHeight = 20;
	// The empty middle entry gives page 1 no picture; the start-up test expects pages 0 and 2 to
	// have backgrounds and page 1 not to.
	layout.panelPictures = {panelPicture(20), Bytes(), panelPicture(20)};
	const std::vector<BlobFrame> frames = {patternFrame(4, 2, 1), patternFrame(3, 3, 50)};
	// Every HUD record shares this blob, whose two frames are 4 and 3 wide, so the width a test
	// finds shows which image a record took: 4 is image 0 and 3 is image 1.
	const Bytes twoSteps = makeBlob({11, 12}, frames);
	layout.hud = {
		{10, 20, 1, 2, 0, 'd', 3, twoSteps},   // a panel button with two images
		{1, 2, 1, 1, 0, 'n', 7, twoSteps},     // pointer: image 1 = image 0's step, so image 0
		{3, 4, 1, 2, 0, 'o', 7, twoSteps},     // does not replace 'n'
		{5, 6, 1, 2, 0, 'k', 7, twoSteps},     // prefers image 1
		{7, 8, 0, 0, 0, 'z', 7, twoSteps},     // unlisted: ignored
	};
	layout.invX = 40;
	layout.invY = 50;
	layout.waveVolume = 77;
	layout.dialogueGlyphs = {glyphRecord('a', 2, 14, 1)};
	layout.systemGlyphs = {glyphRecord('b', 2, 3, 1), glyphRecord('c', 1, 8, 1)};

	Gen2SceneGraphics g = simpleGen2Graphics();
	// The start-up test expects this node at (200, 120), twice (100, 60), with four links after
	// loading.
	g.nodes = {{100, 60, {1, 2, 3, 4, 5, 6, 7, 8}, 6}};
	// 50 is more than the table holds; the start-up test expects the loaded hotspot count to be
	// clamped to 32.
	g.hotspotCount = 50;
	g.nodeCount = 0;
	// The second animation has an empty blob, and the test expects it to load with no frames while
	// the first keeps its one frame.
	g.animations = {{0x8064, 10, makeBlob({11}, {patternFrame(2, 2, 3)}), 1, 0}, {4, 4, Bytes(), 0, 1}};
	SceneSpec scene;
	scene.number = 2;
	scene.graphics = buildGen2SceneGraphics(g);
	// Resource 100 exists with a two-byte payload, so loading it succeeds, while resource 129 lies
	// past the 128-entry offset table and fails.
	scene.resources = {{100, Bytes({1, 2})}};
	scene.script = {5};
	layout.scenes.push_back(scene);

	ObjectSpec actor;
	actor.index = 1;
	actor.x = 200;
	actor.y = 100;
	// Owner 2 places the actor in scene 2, the start scene, which is why it becomes a walking
	// character once a view exists.
	actor.owner = 2;
	actor.slots.resize(38);
	// Slot 37 carries a one-frame blob and a true flag; the start-up test expects the slot empty
	// until the scene is entered with a view, then filled and marked mirrored.
	actor.slots[37] = {4, makeBlob({11}, {patternFrame(2, 1, 1)}), 6, true};
	actor.display = true;
	layout.objects.push_back(actor);
	return layout;
}

} // namespace

class Qorv2Gen2 : public EngineFixture {};

TEST_F(Qorv2Gen2, StartUpReadsThePanelAndTheStartScene) {
	writeFile("RESOURCE.QRV", buildGen2(gen2Game()));
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine();
	// Reads the global assets, the objects and the start scene in one call; the warning capture
	// stays open so any load warning is recorded.
	e.readResourceFile();

	EXPECT_EQ(e._dataGeneration, 2u);
	EXPECT_EQ(Script::ScriptExecutor::instance().opcodeTableSize(), 110u);
	EXPECT_EQ(e._panelTop, 300);
	EXPECT_TRUE(e._pageHasBackground[0]);
	EXPECT_FALSE(e._pageHasBackground[1]);
	EXPECT_TRUE(surfaceEquals(e._pageBackgrounds[2], picture(640, 20, [](int x, int y) { return (x + y) % 97; }), 640, 20));
	ASSERT_EQ(e._hudButtons.size(), 1u);
	const HudButton &button = e._hudButtons[0];
	EXPECT_EQ(button.id, 'd');
	EXPECT_EQ(button.normalImage.width, 4);
	EXPECT_EQ(button.activeImage.width, 3);
	EXPECT_TRUE(button.hoverImage.pixels.empty());
	EXPECT_EQ(e._cursorImages[Script::kMouseWalk - 1].width, 4) << "'n' keeps image 0; 'o' after it changes nothing";
	EXPECT_EQ(e._cursorHotspots[Script::kMouseWalk - 1], Common::Point(1, 2));
	EXPECT_EQ(e._cursorImages[Script::kMouseUse - 1].width, 3) << "'k' prefers image 1";
	EXPECT_EQ(e._panelGridColumns, 4);
	EXPECT_EQ(e._panelGridRows, 2);
	EXPECT_EQ(e._panelGridX, 40);
	EXPECT_EQ(e._waveVolume, 77);
	EXPECT_EQ(e._text._dialogueFont.count, 1);
	EXPECT_EQ(e._text._dialogueFont.lineHeight, 14);
	EXPECT_EQ(e._text._systemFont.count, 2) << "the font block's padding is skipped";
	EXPECT_EQ(e._shadingTable.size(), 8192u);

	GameObject *actor = GameObjects::getObjectByIndex(1);
	ASSERT_TRUE(actor);
	EXPECT_EQ(actor->position, Common::Point(200, 100)) << "positions are doubled";
	EXPECT_TRUE(actor->displayFlag);
	ASSERT_EQ(actor->animSlotBlobs.size(), 38u);
	EXPECT_TRUE(actor->animSlotBlobs[37].empty()) << "without a game view the scene's characters wait";
	// The actor's slots are loaded only when a scene is entered with a game view, so the view is
	// set first and the current scene is entered again.
	e.setGameView(new View1(&e));
	e.changeScene(Scenes::instance().currentScene, true);
	EXPECT_FALSE(actor->animSlotBlobs[37].empty()) << "entering the scene loaded the actor's slots";
	EXPECT_TRUE(actor->animSlotMirrored[37]);
	ASSERT_EQ(e.findGameView()->_characters.size(), 1u) << "the actor walks in the scene";

	const Gen2SceneGraphics g = simpleGen2Graphics();
	EXPECT_TRUE(surfaceEquals(e._sceneBackground, g.background, 640, 400));
	EXPECT_TRUE(surfaceEquals(e._depthMap, g.distance, 640, 400));
	// The mask is stored at half size: one source pixel of colour 9 fills this 2 x 2 block, and
	// the pixel at x = 2 comes from the next source pixel, which is 0.
	for (const auto &[x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
		EXPECT_EQ(pixelAt(e._areaMask, x, y), 9);
	EXPECT_EQ(pixelAt(e._areaMask, 2, 0), 0);
	EXPECT_EQ(pixelAt(e._pathfinding._walkMap, 5, 0), 2);
	EXPECT_EQ(e._pathfinding._nodes[0].x, 200);
	EXPECT_EQ(e._pathfinding._nodes[0].y, 120);
	EXPECT_EQ(e._pathfinding._nodes[0].links.size(), 4u);
	EXPECT_EQ(e._pathfinding._nodeCount, 16);
	EXPECT_EQ(e._sceneHotspotCount, 32) << "clamped to the table";
	EXPECT_EQ(e._perspectiveHorizonY, 300);
	EXPECT_EQ(e._perspectiveScaleFactor, 10);
	ASSERT_EQ(e._backgroundAnimations.size(), 2u);
	EXPECT_EQ(e._backgroundAnimations[0].x, 201);
	EXPECT_EQ(e._backgroundAnimations[1].y, 9);
	EXPECT_TRUE(e._backgroundAnimations[1].frames.empty());
	// The table always has 128 entries, which is why resource 129 below is rejected.
	EXPECT_EQ(e._sceneResourceOffsets.size(), 128u);
	Common::Array<byte> payload;
	EXPECT_TRUE(e.loadSizedResourcePayload(100, 0, payload));
	EXPECT_FALSE(e.loadSizedResourcePayload(129, 0, payload));
	EXPECT_EQ(e.screenWidth(), 640);
}

// Panel top 0 is refused with a warning and replaced by top 280 and height 146; without dialogue
// glyphs Font1 fails to load, yet the system font after it is still read.
TEST_F(Qorv2Gen2, BadPanelGeometryAndFontsWarn) {
	Gen2Layout layout = gen2Game();
	layout.panelTop = 0;
	layout.panelPictures.clear();
	layout.dialogueGlyphs.clear();
	writeFile("RESOURCE.QRV", buildGen2(layout));
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	EXPECT_TRUE(log.has("readGlobalAssetsV2: invalid panel geometry 0+20"));
	EXPECT_EQ(e._panelTop, 280);
	EXPECT_EQ(e._panelHeight, 146);
	EXPECT_TRUE(log.has("readGlobalAssetsV2: failed loading Font1"));
	EXPECT_EQ(e._text._systemFont.count, 2);
}

TEST_F(Qorv2Gen2, ABrokenPanelPictureEndsTheAssetBlockWithAWarning) {
	Gen2Layout layout = gen2Game();
	// The second picture is only a two-byte word with no data after it, so decoding it fails and
	// nothing after the pictures in the asset block is read.
	layout.panelPictures = {Bytes(), Writer().le16(3000).data};
	writeFile("RESOURCE.QRV", buildGen2(layout));
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine();
	// No objects and no start scene are read, so entering the scene then fails.
	EXPECT_THROW(e.readResourceFile(), Common::FatalError);
	EXPECT_TRUE(log.has("readGlobalAssetsV2: failed loading UI megapic 1"));
	EXPECT_TRUE(e._hudButtons.empty()) << "the records after the pictures are not read";
	EXPECT_EQ(e._text._dialogueFont.count, 0);
	EXPECT_EQ(e._text._systemFont.count, 0);
	// Object numbers run from 1 to 512, and none of them may exist after the early stop.
	for (uint i = 1; i <= 512; i++)
		EXPECT_EQ(GameObjects::getObjectByIndex((uint16)i), nullptr) << "object " << i;
}

TEST_F(Qorv2Gen2, MasksFromResourcesAreDoubledOnRequest) {
	writeFile("RESOURCE.QRV", buildGen2(gen2Game()));
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	Writer w;
	// The resource is a 32-bit zero word followed by a 320 x 200 picture whose column 0 is colour
	// 6 and whose other pixels are 1, so doubling can be seen at the left edge.
	w.le32(0).bytes(encodeMegaPic(picture(320, 200, [](int x, int) { return x == 0 ? 6 : 1; }), 320, 200));
	Bytes file = buildGen2(gen2Game());
	// The mask record is appended after a fresh copy of the game file, and its start offset is
	// noted so the offset table can point to it.
	const uint32 at = (uint32)file.size();
	file.insert(file.end(), w.data.begin(), w.data.end());
	delete e._resourceStream;
	e._resourceStream = new Common::MemoryReadStream(file.data(), (uint32)file.size());
	// Entry 4 is set while the load below asks for resource 5, so resource numbers count from 1;
	// resource 0 is rejected further down.
	e._sceneResourceOffsets[4] = at;
	// A known position is set so the test can check afterwards that loading a mask restores the
	// stream position.
	e._resourceStream->seek(3);
	Graphics::ManagedSurface mask;
	// With doubling requested, the 320-wide source comes back 640 wide, and each source pixel
	// fills a 2 x 2 block.
	ASSERT_TRUE(e.loadMaskFromResource(5, 0, mask, 320, 200, true));
	EXPECT_EQ(mask.w, 640);
	for (const auto &[x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
		EXPECT_EQ(pixelAt(mask, x, y), 6);
	EXPECT_EQ(pixelAt(mask, 2, 0), 1);
	EXPECT_EQ(e._resourceStream->pos(), 3);
	// A zero width fails, as do resource 0 and a cleared offset table below.
	EXPECT_FALSE(e.loadMaskFromResource(5, 0, mask, 0, 200, false));
	EXPECT_FALSE(e.loadMaskFromResource(0, 0, mask, 320, 200, false));
	e._sceneResourceOffsets.clear();
	EXPECT_FALSE(e.loadMaskFromResource(5, 0, mask, 320, 200, false));
	delete e._resourceStream; // it reads `file`, which goes first
	e._resourceStream = nullptr;
}

TEST_F(Qorv2Gen2, AButtonWithoutAStepFrameTakesItsFirstFrameFromTheFile) {
	// A 12-byte blob (header only, no commands): its first frame record starts
	// 14 bytes after the blob and is read from the file as it stands, here the
	// next record's last words (width 2, height 1, pixels 9 and 9).
	Gen2Layout layout = gen2Game();
	Bytes header(12, 0);
	layout.hud = {{10, 20, 1, 0, 0, 'd', 3, header}, {0, 0, 0, 0, 2, 1, 0x0909, Bytes()}};
	writeFile("RESOURCE.QRV", buildGen2(layout));
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	ASSERT_EQ(e._hudButtons.size(), 1u);
	EXPECT_EQ(e._hudButtons[0].normalImage.width, 2);
	EXPECT_EQ(e._hudButtons[0].normalImage.height, 1);
	EXPECT_EQ(e._hudButtons[0].normalImage.pixels, Common::Array<byte>({9, 9}));
}

TEST_F(Qorv2Gen2, AnimationRecordLengthsOutsideTheBlobRangeCarryNoBlob) {
	// Lengths 0 and 16 MiB (one past the largest blob) read no blob bytes: the
	// record's last six bytes follow the length word directly.
	for (uint32_t length : {0u, 0x1000000u}) {
		Writer w;
		// One record: count 1, x word 0x8064, y 5, the 32-bit blob length, then six bytes with no
		// blob between, and a 0xBEEF sentinel that must be the next word read if the parser
		// consumed exactly the record.
		w.le16(1).le16(0x8064).le16(5).le32(length).le16(0).u8(0).u8(1).u8(0).u8(0).u8(0).le16(0xBEEF);
		Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
		// A fresh engine for each length, so the animation lists start empty on both passes.
		Qorv2Engine &e = makeEngine();
		ASSERT_TRUE(e.readBackgroundAnimationsV2(&stream)) << length;
		ASSERT_EQ(e._backgroundAnimations.size(), 1u);
		EXPECT_TRUE(e._backgroundAnimationBlobs[0].blob.empty()) << length;
		EXPECT_TRUE(e._backgroundAnimations[0].frames.empty()) << length;
		EXPECT_EQ(e._backgroundAnimations[0].x, 201) << length;
		EXPECT_EQ(stream.readUint16LE(), 0xBEEF) << length;
	}
}
