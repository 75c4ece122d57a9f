/*
 * Builds a synthetic generation-1 resource file from fixture helpers, writes it as RESOURCE.QRV
 * and checks what Qorv2Engine reads back from it. gen1Game describes one game that most tests
 * reuse, sometimes editing a slot or a script before buildGen1 serialises it. Each such test then
 * makes an engine, calls readResourceFile and inspects engine fields together with the Scenes and
 * GameObjects singletons. Other tests feed byte streams built with Writer straight to single
 * readers to probe their limits: version detection, sized resources, slot reloading, over-long
 * script lengths and background animation counts. The last test goes through the meta engine and
 * shows that start-up enters the start scene before it stops.
 */
#include "qorv2_fixtures.h"

#include "common/memstream.h"
#include "common/textconsole.h"

#include "metaengine.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

/** A generation-1 game: start scene 3 with one background animation, three objects. */
Gen1Layout gen1Game() {
	Gen1Layout layout;
	layout.mainActor = 2;
	layout.startScene = 3;
	// A 2048-byte single-row picture of x % 200; after loading, _shadingTable must equal it byte
	// for byte.
	layout.shading = picture(2048, 1, [](int x, int) { return x % 200; });
	// Only cursor 1 gets data, yet the engine still ends up with 33 cursor images, and cursor 0,
	// left empty here, reads back with no pixels.
	layout.cursors.resize(3);
	// Two 16-bit words followed by the pixel bytes 4 and 5, which are exactly what
	// _cursorImages[1].pixels holds after loading.
	layout.cursors[1] = Writer().le16(2).le16(1).u8(4).u8(5).data;
	// Two dialogue glyphs and one system glyph; loading yields counts 2 and 1, a dialogue line
	// height of 12 (the third argument of the 'B' record), and glyph 1 keeps the code 'B'.
	layout.dialogueGlyphs = {glyphRecord('A', 3, 9, 1), glyphRecord('B', 2, 12, 1)};
	layout.systemGlyphs = {glyphRecord('x', 1, 5, 2)};
	// Read back unchanged into _globalResourceOffsets[0].
	layout.globalTable0 = 0x1234;

	Gen1SceneGraphics g = simpleGen1Graphics();
	// Two path nodes whose link lists come back as {1, 2, 3, 4} and {5, 6} in
	// _pathfinding._nodes[0] and [1].
	g.nodes = {{10, 20, {1, 2, 3, 4}, 6}, {30, 40, {5, 6}, 2}};
	g.hotspotCount = 40; // more than the table holds
	// Stored as is in _pathfinding._nodeCount, while activeNodeCount() reports only the 16 nodes
	// the table holds.
	g.nodeCount = 99;
	// One background animation; its frame 1 reads back with first pixel 5, the value given to the
	// second patternFrame.
	g.animations.push_back({{5, 6}, makeBlob({11, 12}, {patternFrame(2, 2, 1), patternFrame(2, 2, 5)})});
	SceneSpec scene;
	scene.number = 3;
	scene.graphics = buildGen1SceneGraphics(g);
	// Scene resource of type 2: the tag KVRDANIM0100 followed by a one-frame blob.
	// loadKvrdAnimResource(2, 0, ...) finds one frame, and loadAnimationFromSceneData keeps only
	// the blob after the tag.
	scene.resources = {{2, Writer().text("KVRDANIM0100").bytes(makeBlob({11}, {patternFrame(1, 1, 8)})).data}};
	scene.script = {0x10, 0x20};
	// decodeStrings(sceneStrings, 0, 2, 3, 0) turns these back into the same two strings.
	scene.strings = {"Hallo", "Welt"};
	layout.scenes.push_back(scene);

	ObjectSpec actor;
	actor.index = 2;
	actor.x = 100;
	actor.y = 150;
	actor.owner = 3;
	actor.orientation = 4;
	// The object gets 21 slots, and only slots 0 and 1 are filled. Slot 0 is a one-frame blob with
	// the mirror flag set, whose first row the test finds reversed as 3 2 1; slot 1 also sets the
	// flag but its blob is empty and stays empty.
	actor.slots.resize(21);
	actor.slots[0] = {7, makeBlob({11}, {patternFrame(3, 1, 1)}), 2, true};
	actor.slots[1] = {8, Bytes(), 3, true};
	actor.shading = true;
	actor.script = {1, 2, 3};
	// Resource type 1 of object 2 with the payload 9 9 9, which loadSizedResourcePayload(1, 2,
	// ...) returns.
	actor.resources = {{1, Bytes({9, 9, 9})}};
	layout.objects.push_back(actor);
	ObjectSpec noData;
	noData.index = 5;
	// An object without a data record still gets an entry: getObjectByIndex(5) is non-null, with
	// an empty script and resource offset 0.
	noData.hasData = false;
	layout.objects.push_back(noData);
	return layout;
}

} // namespace

// Uses EngineFixture unchanged; its makeEngine and writeFile are the setup steps of every test
// below.
class Qorv2Gen1 : public EngineFixture {};

TEST_F(Qorv2Gen1, StartUpReachesTheStartScene) {
	const Gen1Layout layout = gen1Game();
	writeFile("RESOURCE.QRV", buildGen1(layout));
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();

	EXPECT_EQ(e._dataGeneration, 1u);
	EXPECT_EQ(e._directoryOffset, 0x10u);
	EXPECT_EQ(Bytes(e._shadingTable.begin(), e._shadingTable.end()), layout.shading);
	// Three cursors were described, but the engine keeps a fixed 33 images.
	ASSERT_EQ(e._cursorImages.size(), 33u);
	EXPECT_TRUE(e._cursorImages[0].pixels.empty());
	EXPECT_EQ(e._cursorImages[1].pixels, Common::Array<byte>({4, 5}));
	EXPECT_EQ(e._text._dialogueFont.count, 2);
	EXPECT_EQ(e._text._dialogueFont.lineHeight, 12);
	EXPECT_EQ(e._text._dialogueFont.glyphs[1].code, 'B');
	EXPECT_EQ(e._text._systemFont.count, 1);
	EXPECT_EQ(e._globalResourceOffsets[0], 0x1234u);

	Scenes &scenes = Scenes::instance();
	EXPECT_EQ(scenes.mainActor, 2u);
	EXPECT_EQ(scenes.currentScene, 3u);
	ASSERT_TRUE(scenes.sceneScript);
	EXPECT_EQ(scenes.sceneScript->size(), 2);
	EXPECT_EQ(e.decodeStrings(scenes.sceneStrings, 0, 2, 3, 0), Common::Array<Common::String>({"Hallo", "Welt"}));

	GameObject *actor = GameObjects::getObjectByIndex(2);
	ASSERT_TRUE(actor);
	// The object table has 512 entries; index 1 was never described, so looking it up gives null.
	EXPECT_EQ(GameObjects::instance().objects.size(), 512u);
	EXPECT_EQ(GameObjects::getObjectByIndex(1), nullptr);
	EXPECT_EQ(actor->position, Common::Point(100, 150));
	EXPECT_EQ(actor->owner, 3);
	EXPECT_EQ(actor->orientation, 4);
	ASSERT_EQ(actor->animSlotBlobs.size(), 21u);
	EXPECT_EQ(actor->animSlotIds[0], 7);
	EXPECT_TRUE(actor->animSlotMirrored[0]);
	EXPECT_EQ(actor->animSlotBlobs[0][25], 3) << "the mirrored slot's first row reads 3 2 1";
	EXPECT_TRUE(actor->animSlotBlobs[1].empty()) << "an empty slot is never mirrored";
	EXPECT_TRUE(actor->hasShading);
	EXPECT_EQ(actor->script, Common::Array<byte>({1, 2, 3}));
	GameObject *noData = GameObjects::getObjectByIndex(5);
	ASSERT_TRUE(noData);
	EXPECT_TRUE(noData->script.empty());
	EXPECT_EQ(noData->resourceOffsets[0], 0u);

	// The start scene's graphics, pixel by pixel.
	const Gen1SceneGraphics g = simpleGen1Graphics();
	EXPECT_TRUE(surfaceEquals(e._sceneBackground, g.background, 320, 200));
	EXPECT_TRUE(surfaceEquals(e._pathfinding._walkMap, g.walk, 320, 200));
	EXPECT_TRUE(surfaceEquals(e._areaMask, g.area, 320, 200));
	EXPECT_EQ(pixelAt(e._baseDepthMap, 3, 77), 77);
	byte r, gr, b;
	e._scenePalette.get(1, r, gr, b);
	EXPECT_EQ(r, 3);
	// Colour 21 of the working palette is compared with expandComponent6To8(63), so the working
	// copy holds 8 bits per component.
	e._workingPalette.get(21, r, gr, b);
	EXPECT_EQ(r, expandComponent6To8(63)) << "the working palette holds 8-bit components";
	EXPECT_EQ(e._darkColourTable[0], 255);
	// 40 hotspots were declared but the count is clamped to 16, whereas the node count of 99 is
	// kept and only the route search is limited to the 16 nodes present.
	EXPECT_EQ(e._sceneHotspotCount, 16) << "clamped to the table";
	EXPECT_EQ(e._pathfinding._nodeCount, 99) << "generation 1 keeps the stored count";
	EXPECT_EQ(e._pathfinding.activeNodeCount(), 16u) << "the route search uses the 16 nodes there are";
	ASSERT_EQ(e._pathfinding._nodes.size(), 16u);
	EXPECT_EQ(e._pathfinding._nodes[0].links, Common::Array<byte>({1, 2, 3, 4}));
	EXPECT_EQ(e._pathfinding._nodes[1].links, Common::Array<byte>({5, 6}));
	EXPECT_EQ(e._perspectiveHorizonY, 150);
	ASSERT_EQ(e._backgroundAnimations.size(), 1u);
	EXPECT_EQ(e._backgroundAnimations[0].frames.size(), 3u);
	EXPECT_EQ(e._backgroundAnimations[0].frames[1].pixels[0], 5);
	EXPECT_EQ(e._sceneResourceOffsets.size(), 32u);
	// Results are 0x800 plus the hotspot number: (10, 10) gives hotspot 1, (200, 10) hotspot 2,
	// and x = 320, one past the 320-pixel width, gives 0.
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(10, 10)), 0x801);
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(200, 10)), 0x802) << "hotspot 2 has colour 0";
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(320, 10)), 0);

	// Scene 3's resources: an animation, then an object's sized resource.
	Common::Array<byte> blob;
	ASSERT_TRUE(e.loadKvrdAnimResource(2, 0, blob));
	EXPECT_EQ(AnimBlobView(blob).frameCount(), 1);
	Common::Array<byte> payload;
	EXPECT_TRUE(e.loadSizedResourcePayload(1, 2, payload));
	EXPECT_EQ(payload, Common::Array<byte>({9, 9, 9}));
	// Type 33 fails for both an object (2) and the scene (0), since both tables hold 32 types;
	// object 5 fails because it has no data.
	EXPECT_FALSE(e.loadSizedResourcePayload(33, 2, payload)) << "object tables hold 32 types";
	EXPECT_FALSE(e.loadSizedResourcePayload(33, 0, payload)) << "the generation-1 scene table holds 32";
	EXPECT_FALSE(e.loadSizedResourcePayload(1, 5, payload));
}

TEST_F(Qorv2Gen1, DetectionAndFatalErrors) {
	Qorv2Engine &e = makeEngine();
	const std::string exact = "KVRDQORV0100";
	Common::MemoryReadStream twelve((const byte *)exact.data(), 12);
	// The full 12-byte tag KVRDQORV0100 detects as generation 1; cut to 11 bytes it detects as 0.
	EXPECT_EQ(e.detectQrvFileVersion(twelve), 1);
	Common::MemoryReadStream eleven((const byte *)exact.data(), 11);
	EXPECT_EQ(e.detectQrvFileVersion(eleven), 0);
	const std::string other = "KVRDQORV0300xx";
	Common::MemoryReadStream third((const byte *)other.data(), (uint32)other.size());
	// Started at position 5 in a stream with a version-3 tag, detection returns 0 and leaves the
	// stream where it was.
	third.seek(5);
	EXPECT_EQ(e.detectQrvFileVersion(third), 0);
	EXPECT_EQ(third.pos(), 5);

	// No RESOURCE.QRV has been written yet, so loading throws Common::FatalError; the inner catch
	// checks the message and rethrows so that EXPECT_THROW still sees the exception.
	EXPECT_THROW(
	    {
		    try {
			    e.readResourceFile();
		    } catch (const Common::FatalError &err) {
			    EXPECT_STREQ(err.what(), "readResourceFile(): Error reading QRV file RESOURCE.QRV");
			    throw;
		    }
	    },
	    Common::FatalError);
	// A file holding only the version-3 tag is fatal as well.
	writeFile("RESOURCE.QRV", Bytes(other.begin(), other.end()));
	EXPECT_THROW(e.readResourceFile(), Common::FatalError);
}

TEST_F(Qorv2Gen1, SizedResourcesRespectTheirLimitsAndKeepThePosition) {
	Writer w;
	// The stream holds 16 filler bytes, then four length-prefixed records: 3 bytes with their
	// payload, length 0, length 0x1000001 with only 8 bytes behind it, and length 50 with only 5
	// bytes behind it.
	w.fill(16);
	const uint32 exact = (uint32)w.size();
	w.le32(3).u8(1).u8(2).u8(3);
	const uint32 zero = (uint32)w.size();
	w.le32(0);
	const uint32 huge = (uint32)w.size();
	w.le32(0x1000001).fill(8);
	const uint32 shortRead = (uint32)w.size();
	w.le32(50).fill(5);
	Qorv2Engine &e = engineOver(w.data, 1);
	// Type 1 returns the 3-byte record; each other type tried (0 and 2 to 7) fails, covering the
	// zero, huge and short records, the offset 0, the offset 9999 past the end and types outside
	// the six entries.
	e._sceneResourceOffsets = Common::Array<uint32>({exact, zero, huge, shortRead, 0, 9999});
	// The position is set to 7 before the loads and checked afterwards, so each load, successful
	// or not, restores the stream position.
	e._resourceStream->seek(7);
	// out starts as four bytes of 1, so the test shows it is replaced by exactly the payload, and
	// emptied on every failure.
	Common::Array<byte> out(4, 1);
	EXPECT_TRUE(e.loadSizedResourcePayload(1, 0, out));
	EXPECT_EQ(out, Common::Array<byte>({1, 2, 3}));
	for (uint8 type : {0, 2, 3, 4, 5, 6, 7}) {
		EXPECT_FALSE(e.loadSizedResourcePayload(type, 0, out)) << (int)type;
		EXPECT_TRUE(out.empty());
	}
	EXPECT_EQ(e._resourceStream->pos(), 7);
}

TEST_F(Qorv2Gen1, ObjectDataReloadsSlotsAndRestoresThemOnBadRecords) {
	Gen1Layout layout = gen1Game();
	ObjectSpec &actor = layout.objects[0];
	actor.slots[17] = {1, makeBlob({11}, {patternFrame(1, 1, 1)}), 0, false}; // S = 1: W = 1
	const Bytes file = buildGen1(layout);
	writeFile("RESOURCE.QRV", file);
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	GameObject *object = GameObjects::getObjectByIndex(2);
	// Set to something other than kNoSpecialAnim so that the reload can be seen resetting it.
	object->specialAnimIds[0] = 3;
	object->animSlotBlobs.resize(4); // runtime data cleared: slots are appended again
	ASSERT_TRUE(e.loadObjectData(object));
	EXPECT_EQ(object->animSlotBlobs.size(), 21u);
	EXPECT_EQ(object->specialAnimIds[0], GameObject::kNoSpecialAnim);
	EXPECT_EQ(object->pickupFrameStart, 2); // W = 1: (1 + 1) / 2 + 1
	EXPECT_EQ(object->pickupFrameEnd, 3);

	// A slot record of the second slot grows past the limit: nothing of the slots changes.
	const Common::Array<Common::Array<byte>> before = object->animSlotBlobs;
	Bytes broken = file;
	// Offset of the second slot's size field, computed from recordOffset and the first slot's blob
	// size; writing 0x01 into bytes 0 and 3 of the little-endian size gives 0x01000001.
	const size_t slot2 = object->recordOffset + 10 + 8 + actor.slots[0].blob.size() + 4 + 4;
	broken[slot2] = 0x01;
	broken[slot2 + 3] = 0x01; // size 0x01000001
	// The engine reads from _resourceStream, so swapping in a stream over the altered bytes makes
	// the next loadObjectData see the bad size without rebuilding the engine.
	delete e._resourceStream;
	e._resourceStream = new Common::MemoryReadStream(broken.data(), (uint32)broken.size());
	Qorv2Engine &e2 = e;
	TestSupport::WarningCapture log;
	Script::ScriptExecutor::instance().clearScriptError();
	EXPECT_FALSE(e2.loadObjectData(object));
	// The refused record sets script error 1, logs a warning containing "refused" and leaves every
	// slot blob as it was before the call.
	EXPECT_EQ(Script::ScriptExecutor::instance().scriptError(), 1);
	EXPECT_EQ(object->animSlotBlobs, before);
	EXPECT_TRUE(log.saw("refused"));

	Script::ScriptExecutor::instance().clearScriptError();
	// A null object is rejected with script error 0x19.
	EXPECT_FALSE(e2.loadObjectData(nullptr));
	EXPECT_EQ(Script::ScriptExecutor::instance().scriptError(), 0x19);
}

TEST_F(Qorv2Gen1, AScriptLengthPastTheEndKeepsOnlyTheBytesTheFileHolds) {
	Gen1Layout layout = gen1Game();
	layout.objects[0].script = {7, 8, 9};
	Bytes file = buildGen1(layout);
	writeFile("RESOURCE.QRV", file);
	Qorv2Engine &first = makeEngine();
	first.readResourceFile();
	const GameObject *object = GameObjects::getObjectByIndex(2);
	ASSERT_EQ(object->script, Common::Array<byte>({7, 8, 9}));
	// Object directory entries are 12 bytes each, starting at directoryOffset + 0x1800; the test
	// takes the word at +4 as the object's data offset, so for object 2 it reads directoryOffset +
	// 0x1800 + 12 + 4.
	const uint32 entry = first._directoryOffset + 0x1800 + 12 * (object->index - 1) + 4;
	const uint32 data = (uint32)(file[entry] | file[entry + 1] << 8 | file[entry + 2] << 16 | file[entry + 3] << 24);
	// The script length word follows kResourceSlots 4-byte resource offsets at the start of the
	// object's data.
	const size_t length = data + 4 * GameObject::kResourceSlots;
	file[length] = file[length + 1] = 0xFF; // 65535 bytes declared
	writeFile("RESOURCE.QRV", file);
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	GameObject *reread = GameObjects::getObjectByIndex(2);
	// The bytes after the 2-byte length word up to the end of the file; the loader keeps that many
	// instead of 65535, both at start-up and again in loadObjectData.
	const size_t held = file.size() - (length + 2);
	ASSERT_LT(held, 0xFFFFu);
	EXPECT_EQ(reread->script.size(), held);
	EXPECT_EQ(reread->script[0], 7);
	ASSERT_TRUE(e.loadObjectData(reread));
	EXPECT_EQ(reread->script.size(), held);
}

TEST_F(Qorv2Gen1, ABackgroundAnimationCountPastTheEndIsCutToTheRecordsHeld) {
	struct Case {
		uint16 declared;
		uint records;
		size_t kept;
		bool warned;
	};
	// Each case gives a declared count, the records actually written and the expected result. The
	// kept count is the smaller of the two, and a warning appears only when fewer records exist
	// than declared: 9 declared over 1 record keeps 1 and warns, while 1 declared over 2 keeps 1
	// silently.
	const Case cases[] = {{2, 2, 2, false}, {1, 2, 1, false}, {60000, 2, 2, true}, {5, 0, 0, true}, {9, 1, 1, true}};
	for (const Case &c : cases) {
		Writer w;
		w.le16(c.declared);
		// Each record is 12 bytes with x = 10 + i first, so the last kept record has x = 9 + kept,
		// e.g. 11 when two are kept.
		for (uint i = 0; i < c.records; i++)
			w.le16((uint16)(10 + i)).le16(20).le32(0).le16(0).u8(0).u8(0);
		Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
		Qorv2Engine &e = makeEngine();
		TestSupport::WarningCapture log;
		e.readBackgroundAnimations(&stream);
		EXPECT_EQ(e._backgroundAnimations.size(), c.kept) << c.declared;
		EXPECT_EQ(e._backgroundAnimationBlobs.size(), c.kept) << c.declared;
		EXPECT_EQ(log.saw("background animations declared"), c.warned) << c.declared;
		if (c.kept) {
			EXPECT_EQ(e._backgroundAnimations.back().x, (int16)(9 + c.kept));
		}
	}
}

TEST_F(Qorv2Gen1, PickupFramesComeOnlyFromWholeHeaders) {
	Gen1Layout layout = gen1Game();
	// An 11-byte blob in slot 17 is too short to hold a sixth 16-bit word, which would need bytes
	// 10 and 11, so the pickup frames come out as 1 and 2 instead of being derived from the blob.
	layout.objects[0].slots[17] = {1, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 0, false};
	writeFile("RESOURCE.QRV", buildGen1(layout));
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	GameObject *object = GameObjects::getObjectByIndex(2);
	ASSERT_TRUE(e.loadObjectData(object));
	EXPECT_EQ(object->pickupFrameStart, 1) << "an 11-byte blob has no sixth word";
	EXPECT_EQ(object->pickupFrameEnd, 2);
}

TEST_F(Qorv2Gen1, AnimationsFromSceneDataEndWithTheirPayload) {
	writeFile("RESOURCE.QRV", buildGen1(gen1Game()));
	Qorv2Engine &e = makeEngine();
	e.readResourceFile();
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	// Loads scene resource 2 into object 2 with mirroring; the second argument 21 lands in
	// animSlotBlobs[20], the unmirrored copy goes to defaultBlob, and defaultBlobMirrored is set.
	ASSERT_TRUE(e.loadAnimationFromSceneData(2, 21, 2, true, 0));
	GameObject *object = GameObjects::getObjectByIndex(2);
	const Bytes expected = makeBlob({11}, {patternFrame(1, 1, 8)});
	EXPECT_EQ(Bytes(object->defaultBlob.begin(), object->defaultBlob.end()), expected)
	    << "the blob is the payload after its tag, and only the slot's copy is mirrored";
	EXPECT_EQ(object->animSlotBlobs[20].size(), expected.size());
	EXPECT_TRUE(object->defaultBlobMirrored);

	executor.clearScriptError();
	// Resource type 33 lies beyond the 32-entry table and gives script error 1.
	EXPECT_FALSE(e.loadAnimationFromSceneData(2, 1, 33, false, 0));
	EXPECT_EQ(executor.scriptError(), 1);
	executor.clearScriptError();
	// Object 99 does not exist and gives script error 0x19.
	EXPECT_FALSE(e.loadAnimationFromSceneData(99, 1, 2, false, 0));
	EXPECT_EQ(executor.scriptError(), 0x19);
}

TEST_F(Qorv2Gen1, MetaEngineBuildsAnEngineThatLoadsTheGame) {
	writeFile("RESOURCE.QRV", buildGen1(gen1Game()));
	Qorv2MetaEngine meta;
	EXPECT_STREQ(meta.getName(), "qorv2");
	desc = description(Common::kPlatformDOS);
	Engine *created = nullptr;
	// The unique_ptr takes ownership of the created engine so that it is deleted even though run
	// throws.
	ASSERT_EQ(meta.createInstance(nullptr, &created, &desc).getCode(), Common::kNoError);
	std::unique_ptr<Engine> owned(created);
	// The game has no object 1 (the protagonist): start-up ends after the data are read.
	EXPECT_THROW(created->run(), std::exception);
	EXPECT_EQ(Scenes::instance().currentScene, 3u) << "the start scene was entered first";
}
