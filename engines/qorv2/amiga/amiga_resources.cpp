// The Amiga release's start-up and scenes: the archive, scene table, objects,
// scene backgrounds, palettes and interface colours, fonts and cursors.

#include "common/debug.h"
#include "common/endian.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"
#include "debug_channels.h"
#include "qorv2.h"

#include <cstdlib>
#include <memory>

namespace Qorv2 {

namespace {

// Fifteen 12-bit colours for palette slots 17..31. They are used only when no info record has been
// loaded and no scene palette is active.
const uint16 kAmigaDefaultPortraitColors[15] = {0x0BBA, 0x0EB8, 0x0C96, 0x0A74, 0x0963, 0x0741, 0x0000, 0x049E,
                                                0x0C00, 0x0DDC, 0x0EEE, 0x0887, 0x0776, 0x0006, 0x0520};
// Indexed as 7 - level in buildAmigaPanelRemapTable; the value read is added to 240.
const byte kPanelShades[8] = {0, 1, 2, 3, 4, 5, 2, 3};

const uint kWalkSlots = 8;
// Copied into animSlotSetupValues[0..7] of every MXOO object, whether or not the matching blob
// exists.
const uint16 kWalkSetupValues[kWalkSlots] = {2, 4, 6, 4, 2, 4, 6, 4};
/** Walk slots filled from their mirrored partners: (target, source), 1-based. */
const uint kMirroredSlots[][2] = {{6, 4}, {7, 3}, {8, 2}, {14, 12}, {15, 11}, {16, 10}};

// Turns one 12-bit colour into 0..63 channels and stores it at the given palette slot.
void setAmigaColor(Graphics::Palette &palette, uint index, uint16 color) {
	byte r, g, b;
	amiga12ToVga6(color, r, g, b);
	palette.set(index, r, g, b);
}

/** Interface colour numbers of font pixels moved onto the fixed interface slots. */
byte remapFontPixel(byte v) {
	// Both colour ranges land on slots 241..255. For example, 1 becomes 241 and 17 becomes 224 +
	// 17 = 241. The values 0, 16 and 32 and above pass through unchanged.
	if (v >= 1 && v <= 15)
		return (byte)(v + 240);
	if (v >= 17 && v <= 31)
		return (byte)(v + 224);
	return v;
}

/** Copies decoded glyphs into a table (at most 256), with the interface colours. */
void takeGlyphs(const Common::Array<AmigaMxffGlyph> &glyphs, GlyphData *table, uint16 &count, uint16 &lineHeight) {
	// Both outputs are reset first, so an empty glyph list leaves count and lineHeight at 0.
	// lineHeight ends up as the tallest glyph's height.
	count = 0;
	lineHeight = 0;
	for (const AmigaMxffGlyph &glyph : glyphs) {
		if (count >= GlyphTable::kMaxGlyphs)
			break;
		GlyphData &entry = table[count++];
		entry.code = glyph.code;
		entry.width = glyph.width;
		entry.height = glyph.height;
		entry.pixels = glyph.pixels;
		for (byte &pixel : entry.pixels)
			pixel = remapFontPixel(pixel);
		if (glyph.height > lineHeight)
			lineHeight = glyph.height;
	}
}

// Resets the frame, then fills a solid width x height rectangle with a single colour index.
void makeBuiltInCursor(AnimFrame &frame, uint16 width, uint16 height, byte color) {
	frame = AnimFrame();
	frame.width = width;
	frame.height = height;
	frame.pixels.resize((uint32)width * height, color);
}

} // namespace

// Returns false and leaves out empty if there is no archive, the member is missing, no stream can
// be made, or the read comes back short.
bool Qorv2Engine::readAmigaMember(uint16 type, uint16 number, Common::Array<byte> &out) const {
	out.clear();
	if (!_amigaArchive || !_amigaArchive->hasResource((AmigaResourceType)type, number))
		return false;
	std::unique_ptr<Common::SeekableReadStream> stream(
	    _amigaArchive->createReadStreamForResource((AmigaResourceType)type, number));
	if (!stream)
		return false;
	out.resize((uint32)stream->size(), 0);
	if (stream->read(out.data(), out.size()) != out.size()) {
		out.clear();
		return false;
	}
	return true;
}

void Qorv2Engine::readAmigaResources() {
	_amigaArchive = new Qorv2AmigaArchive();
	if (!_amigaArchive->open())
		error("readAmigaResources(): Failed to open Amiga DataA/Mdir archive");
	SearchMan.add("qorv2amiga", _amigaArchive, 0, false);

	std::unique_ptr<Common::SeekableReadStream> table(_amigaArchive->createSceneTableStream());
	if (!table)
		error("readAmigaResources(): Failed to decompress Amiga scene table");
	const uint32 tableSize = (uint32)table->size();
	// At least one byte is allocated, so an empty table still gets a valid buffer. Once it is
	// wrapped at 215 with DisposeAfterUse::YES, the memory stream owns and frees it.
	byte *tableData = (byte *)malloc(tableSize ? tableSize : 1);
	if (!tableData)
		error("readAmigaResources(): Out of memory for scene table");
	if (table->read(tableData, tableSize) != tableSize) {
		free(tableData);
		error("readAmigaResources(): Failed reading scene table");
	}
	// Any scene table stream from an earlier load is deleted before the new one takes its place.
	delete _resourceStream;
	_resourceStream = new Common::MemoryReadStream(tableData, tableSize, Common::DisposeAfterUse::YES);
	debugC(1, kDebugResources, "Amiga scene table loaded (%d bytes), %u scenes, %u archive members", (int)tableSize,
	       _amigaArchive->_sceneCount, _amigaArchive->_memberCount);

	_cursorImages.clear();
	// Sized before loadAmigaCursorTable, which writes to index m - 1 for cursor numbers
	// 1..kCursorCount.
	_cursorImages.resize(kCursorCount);
	loadAmigaCursorTable();
	applyAmigaUiPalette();
	const bool fontLoaded = loadAmigaMxffFont();

	GameObjects &objects = GameObjects::instance();
	// Objects are sized before conversion because convertAmigaObject indexes objects[number]
	// directly. Member numbers at or above kMaxObjects are skipped below for the same reason.
	objects.resize(GameObjects::kMaxObjects);
	Common::ArchiveMemberList members;
	_amigaArchive->listMembers(members);
	uint loaded = 0, filledSlots = 0;
	for (const Common::ArchiveMemberPtr &member : members) {
		AmigaResourceType type;
		uint16 number;
		if (!Qorv2AmigaArchive::parseResourceName(member->getName(), type, number) || type != kAmigaObject ||
		    number >= GameObjects::kMaxObjects)
			continue;
		Common::Array<byte> payload;
		if (!readAmigaMember(kAmigaObject, number, payload))
			continue;
		convertAmigaObject(number, payload, filledSlots);
		loaded++;
	}

	// Object 0 must exist even when no member 0 was loaded, because its position, owner and
	// orientation are set right after.
	if (!objects.objects[0]) {
		GameObject *first = new GameObject();
		first->index = 1;
		first->recordOffset = 1;
		objects.set(0, first);
	}
	objects.objects[0]->position = Common::Point(0, 0);
	objects.objects[0]->owner = 0;
	objects.objects[0]->orientation = 11;

	Scenes &scenes = Scenes::instance();
	scenes.mainActor = 1;
	const uint16 infoStart = _amigaArchive->_info.loaded ? _amigaArchive->_info.startScene : 0;
	uint16 record = 1;
	// The start record is chosen in this order: the info record's start scene if the archive has
	// it, then 40, then 4, and otherwise 1.
	if (infoStart && _amigaArchive->hasResource(kAmigaScene, infoStart))
		record = infoStart;
	else if (_amigaArchive->hasResource(kAmigaScene, 40))
		record = 40;
	else if (_amigaArchive->hasResource(kAmigaScene, 4))
		record = 4;
	// Script scene numbers are one above record numbers. For example, record 40 starts scene 41.
	const uint16 scene = (uint16)(record + 1);
	scenes.currentScene = scene;

	createSceneSurfaces(320, 200);
	_shadingTable.clear();
	// The shading table is cleared to 2048 zero bytes, and the panel remap table is built from the
	// palette as it stands after applyAmigaUiPalette.
	_shadingTable.resize(2048, 0);
	_darkColourTable.resize(256, 0);
	buildAmigaPanelRemapTable();
	_sceneHotspotCount = 0;
	_darknessMode = 1;
	_darknessPercent = 0;
	_pathfinding._nodeCount = 0;
	if (!fontLoaded)
		warning("Amiga: no MXFF font FF_0000 in DataA - text may be missing");
	// Runs after the object loop so that built-in cursors only fill modes 31..33 where nothing was
	// loaded.
	completeAmigaCursorTable();
	debugC(1, kDebugResources, "Amiga objects loaded: %u resources, %u anim slots; start MM_%04u (script scene %u)",
	       loaded, filledSlots, record, scene);
	// Only reached after palette, fonts, cursors and objects are ready, since the scene change
	// loads the start scene using all of them.
	changeScene(scene, true);
}

// Resets an object's placement and fills its 21 animation slots from one member. Slot vectors are
// grown to 21 but never shrunk. filledSlots counts assignments, not slots: a simple sprite or a
// portrait atlas counts once even though each fills two slots.
void Qorv2Engine::convertAmigaObject(uint16 number, const Common::Array<byte> &payload, uint &filledSlots) {
	GameObjects &objects = GameObjects::instance();
	GameObject *object = objects.objects[number];
	if (!object) {
		object = new GameObject();
		// Objects are numbered from 1, so member 0 becomes index 1.
		object->index = (uint16)(number + 1);
		objects.set(number, object);
	}
	object->recordOffset = 1;
	object->position = Common::Point(0, 0);
	object->owner = 0;
	object->orientation = 11;
	object->yOffset = 0;
	if (object->animSlotBlobs.size() < 21)
		object->animSlotBlobs.resize(21);
	if (object->animSlotIds.size() < 21)
		object->animSlotIds.resize(21, 0);
	if (object->animSlotSetupValues.size() < 21)
		object->animSlotSetupValues.resize(21, 0);
	if (object->animSlotMirrored.size() < 21)
		object->animSlotMirrored.resize(21, false);

	const byte *data = payload.data();
	const uint32 size = payload.size();
	Common::Array<byte> blob;
	AmigaMxooInfo info;
	if (!parseAmigaMxoo(data, size, info)) {
		// Members that parseAmigaMxoo rejects are tried as a single sprite. Either way the
		// function returns here, without a script, string block or walk setup.
		if (convertAmigaSimpleSpriteToDosBlob(data, size, blob) && !blob.empty()) {
			object->animSlotBlobs[0] = blob;
			object->animSlotBlobs[19] = blob;
			filledSlots++;
		}
		return;
	}
	for (uint n = 0; n < 21; n++) {
		// blob is reused from call to call, so a slot is only assigned when the call succeeds and
		// the result is non-empty.
		if (convertAmigaAnimSlotToDosBlob(data, size, info.animSlotOffsets[n], blob) && !blob.empty()) {
			object->animSlotBlobs[n] = blob;
			filledSlots++;
		}
	}
	for (uint n = 0; n < kWalkSlots; n++)
		object->animSlotSetupValues[n] = kWalkSetupValues[n];
	// Pairs are 1-based. For example, {6, 4} copies slot index 3 into index 5 and flips it. A slot
	// that already has its own blob, or whose source is empty, is left alone.
	for (const auto &pair : kMirroredSlots) {
		Common::Array<byte> &target = object->animSlotBlobs[pair[0] - 1];
		const Common::Array<byte> &source = object->animSlotBlobs[pair[1] - 1];
		if (!target.empty() || source.empty())
			continue;
		target = source;
		BackgroundAnimationBlob::mirrorAnimBlob(target);
		object->animSlotMirrored[pair[0] - 1] = true;
		filledSlots++;
	}
	extractAmigaScript(data, size, object->script);
	extractAmigaStringBlock(data, size, object->stringBlock);
	// Runs after the slot loop, so the atlas overwrites whatever slots 17 and 18 got from their
	// own offsets.
	if (convertAmigaPortraitAtlasToDosBlob(data, size, info.portraitAtlasOffset, blob) && !blob.empty()) {
		object->animSlotBlobs[17] = blob;
		object->animSlotBlobs[18] = blob;
		filledSlots++;
	}
	uint walking = 0;
	for (uint n = 0; n < kWalkSlots; n++)
		walking += !object->animSlotBlobs[n].empty();
	// Shading and scaling are switched on when more than one of walk slots 0..7 has a blob, or
	// when a portrait exists. They are never switched off here.
	if (walking > 1 || !object->animSlotBlobs[17].empty())
		object->hasShading = object->hasScaling = true;
}

// Loads scene record n (1..65535, as member numbers are 16-bit) into the background, palette,
// masks, hotspots, pathfinding, walk parameters and script. It returns false without touching
// engine state unless the background decodes to exactly 64000 pixels (320 x 200) with at least one
// colour.
bool Qorv2Engine::loadAmigaSceneBackground(uint32 n) {
	if (!_amigaArchive || n == 0 || n > 65535)
		return false;
	Common::Array<byte> record;
	if (!readAmigaMember(kAmigaScene, (uint16)n, record))
		return false;
	const byte *data = record.data();
	const uint32 size = record.size();
	Common::Array<byte> pixels, rowRemap;
	Graphics::Palette palette(256);
	uint32 colors = 0;
	if (!decodeAmigaMxmmSceneBackground(data, size, pixels, palette, colors, rowRemap) || pixels.size() != 64000 ||
	    colors == 0)
		return false;

	if (_sceneBackground.w < 320 || _sceneBackground.h < 200)
		createSceneSurfaces(320, 200);
	blitMap(_sceneBackground, pixels);
	// Both palettes are recreated, so slots above the decoded colour count stay black unless they
	// are set later.
	_workingPalette = Graphics::Palette(256);
	_scenePalette = Graphics::Palette(256);
	for (uint i = 0; i < colors && i < 256; i++) {
		byte r, g, b;
		palette.get(i, r, g, b);
		// Converts 0..255 channels to 0..63. For example, 255 becomes 63 and 128 becomes 8064 /
		// 255 = 31.
		_scenePalette.set(i, (byte)(r * 63 / 255), (byte)(g * 63 / 255), (byte)(b * 63 / 255));
	}
	if (_amigaArchive->_info.loaded)
		for (uint k = 0; k < 16; k++)
			setAmigaColor(_scenePalette, 240 + k, _amigaArchive->_info.uiColors[k]);
	// Set before installAmigaPortraitPalette so that it keeps the scene's slots 17..31 and only
	// derives 224..239 from the interface colours.
	_amigaScenePaletteActive = true;
	_amigaLineRemap = rowRemap;
	installAmigaPortraitPalette();
	buildAmigaPanelRemapTable();

	Graphics::ManagedSurface *masks[] = {&_depthMap, &_pathfinding._walkMap, &_shadingMap, &_areaMask};
	// Every mask is cleared to 0 and marked dirty, so a record that lacks a map leaves the mask
	// empty rather than keeping the previous scene's data.
	for (Graphics::ManagedSurface *mask : masks) {
		if (mask->w < 320 || mask->h < 200)
			mask->create(320, 200);
		mask->fillRect(Common::Rect(0, 0, 320, 200), 0);
		mask->markAllDirty();
	}
	Common::Array<byte> walkMap, distanceMap, shadowMap;
	if (extractAmigaMxmmSceneMaps(data, size, walkMap, distanceMap, shadowMap)) {
		blitMap(_pathfinding._walkMap, walkMap);
		blitMap(_depthMap, distanceMap);
		blitMap(_shadingMap, shadowMap);
	}
	_sceneHotspotCount = 0;
	_sceneHotspotColours.clear();
	uint16 hotspots = 0;
	Common::Array<uint16> hotspotColors;
	if (extractAmigaMxmmSceneHotspotColors(data, size, hotspots, hotspotColors)) {
		_sceneHotspotCount = hotspots;
		_sceneHotspotColours = hotspotColors;
	}
	Common::Array<byte> areaMap;
	if (extractAmigaMxmmMxccHotspotMap(data, size, areaMap))
		blitMap(_areaMask, areaMap);
	// Background animations from the previous scene are dropped. MXAA data is only reported, not
	// loaded.
	_backgroundAnimations.clear();
	_backgroundAnimationBlobs.clear();
	if (amigaMxmmHasMxaaOverlay(data, size))
		debugC(1, kDebugResources, "Amiga: MM_%04u has MXAA overlay data (not loaded yet)", n);

	_pathfinding._nodes.clear();
	_pathfinding._nodeCount = 0;
	uint16 nodeCount = 0;
	Common::Array<AmigaPathfindingNode> nodes;
	if (extractAmigaMxmmScenePathfinding(data, size, nodeCount, nodes)) {
		_pathfinding._nodeCount = nodeCount;
		for (uint i = 0; i < nodes.size(); i++) {
			PathfindingPoint point;
			// The index is the node's position truncated to a byte, and zero link entries are
			// skipped.
			point.index = (byte)i;
			point.x = (int16)nodes[i].x;
			point.y = (int16)nodes[i].y;
			for (uint k = 0; k < nodes[i].linkCount; k++)
				if (nodes[i].links[k])
					point.links.push_back(nodes[i].links[k]);
			_pathfinding._nodes.push_back(point);
		}
	}
	uint16 a, b, c, d, e;
	if (extractAmigaMxmmSceneWalkParams(data, size, a, b, c, d, e)) {
		_perspectiveHorizonY = a;
		_perspectiveScaleFactor = b;
		_perspectiveBaseScale = c;
		// A darkness mode of 0 is stored as 1. Without walk parameters, all three perspective
		// values default to 100 and darkening is turned off.
		_darknessMode = d ? d : 1;
		_darknessPercent = e;
	} else {
		_perspectiveHorizonY = _perspectiveScaleFactor = _perspectiveBaseScale = 100;
		_darknessMode = 1;
		_darknessPercent = 0;
	}
	// Runs after the darkness parameters are set, because it depends on them.
	applyPaletteDarkening();
	_amigaSceneScript.clear();
	_amigaSceneStrings.clear();
	// The result is ignored; if extraction fails, both arrays stay empty.
	extractAmigaMxmmSceneScript(data, size, _amigaSceneScript, _amigaSceneStrings);
	debugC(1, kDebugResources,
	       "Amiga: loaded native MM_%04u (script %u bytes, strings %u bytes, pfNodes %u, hotspots %u, walk %u/%u/%u)", n,
	       (uint)_amigaSceneScript.size(), (uint)_amigaSceneStrings.size(), _pathfinding._nodeCount, _sceneHotspotCount,
	       _perspectiveHorizonY, _perspectiveScaleFactor, _perspectiveBaseScale);
	return true;
}

// Does nothing without an info record. Otherwise it sets a brown ramp in slots 0..15, for example
// i = 15 gives (63, 47, 31) and i = 5 gives (21, 15, 10). It then copies the interface colours
// into 17..31 and 240..255, and leaves scene palette mode with no row remap.
void Qorv2Engine::applyAmigaUiPalette() {
	if (!_amigaArchive || !_amigaArchive->_info.loaded)
		return;
	const AmigaInfo &info = _amigaArchive->_info;
	for (uint i = 0; i < 16; i++) {
		const byte red = (byte)(63 * i / 15);
		_scenePalette.set(i, red, (byte)(3 * red / 4), (byte)(red / 2));
	}
	for (uint k = 1; k < 16; k++)
		setAmigaColor(_scenePalette, 16 + k, info.uiColors[k]);
	for (uint k = 0; k < 16; k++)
		setAmigaColor(_scenePalette, 240 + k, info.uiColors[k]);
	_amigaScenePaletteActive = false;
	_amigaLineRemap.clear();
	installAmigaPortraitPalette();
	buildAmigaPanelRemapTable();
	applyPaletteDarkening();
}

// Slots 17..31 are only written when no scene palette is active, taken from the info record if one
// is loaded and from the built-in table otherwise. Slots 224..239 always become half-brightness
// copies of 240..255, so a channel of 63 becomes 31.
void Qorv2Engine::installAmigaPortraitPalette() {
	const bool fromInfo = _amigaArchive && _amigaArchive->_info.loaded;
	if (!_amigaScenePaletteActive)
		for (uint k = 0; k < 15; k++)
			setAmigaColor(_scenePalette, 17 + k,
			              fromInfo ? _amigaArchive->_info.uiColors[k + 1] : kAmigaDefaultPortraitColors[k]);
	for (uint k = 0; k < 16; k++) {
		byte r, g, b;
		_scenePalette.get(240 + k, r, g, b);
		_scenePalette.set(224 + k, r >> 1, g >> 1, b >> 1);
	}
}

void Qorv2Engine::buildAmigaPanelRemapTable() {
	_darkColourTable.resize(256, 0);
	for (uint i = 0; i < 256; i++) {
		byte r, g, b;
		_scenePalette.get(i, r, g, b);
		// Each channel is scaled to 0..15 and the three are summed, then divided by 24. White
		// gives 45 / 24 = 1, which selects kPanelShades[6] = 2, so slot 242. Black gives level 0,
		// which selects kPanelShades[7] = 3, so slot 243.
		const uint level = (r * 15 / 63 + g * 15 / 63 + b * 15 / 63) / 24;
		_darkColourTable[i] = (byte)(240 + kPanelShades[7 - level]);
	}
}

// Loads font member 0 into the dialogue font and copies it into the system font. The tables are
// updated even when no glyphs decode, but the function then returns false.
bool Qorv2Engine::loadAmigaMxffFont() {
	Common::Array<byte> member;
	Common::Array<AmigaMxffGlyph> glyphs;
	if (!readAmigaMember(kAmigaFont, 0, member) || !decodeAmigaMxffFont(member.data(), member.size(), glyphs))
		return false;
	GlyphTable &dialogue = _text._dialogueFont;
	_text._amigaLinePitch = 0;
	if (member.size() >= 10) {
		// A big-endian word at offset 8, minus one, is the line pitch. For example, 9 gives 8. If
		// that word is 0 or 1, the pitch falls back to the tallest glyph's height minus one.
		const uint16 stripHeight = READ_BE_UINT16(member.data() + 8);
		if (stripHeight > 1)
			_text._amigaLinePitch = (uint16)(stripHeight - 1);
	}
	takeGlyphs(glyphs, dialogue.glyphs, dialogue.count, dialogue.lineHeight);
	if (!_text._amigaLinePitch && dialogue.lineHeight > 1)
		_text._amigaLinePitch = (uint16)(dialogue.lineHeight - 1);
	GlyphTable &system = _text._systemFont;
	system.count = dialogue.count;
	system.lineHeight = dialogue.lineHeight;
	for (uint i = 0; i < dialogue.count; i++)
		system.glyphs[i] = dialogue.glyphs[i];
	debugC(1, kDebugResources, "Amiga: loaded MXFF font FF_0000 (%u glyphs, height %u, linePitch %u)", dialogue.count,
	       dialogue.lineHeight, _text._amigaLinePitch);
	return dialogue.count != 0;
}

// Fills only the overlay glyph table and returns false if the member is missing, fails to decode,
// or yields no glyphs.
bool Qorv2Engine::loadAmigaOverlayFontResource(uint16 n) {
	Common::Array<byte> member;
	Common::Array<AmigaMxffGlyph> glyphs;
	if (!readAmigaMember(kAmigaFont, n, member) || !decodeAmigaMxffFont(member.data(), member.size(), glyphs))
		return false;
	takeGlyphs(glyphs, _text._overlayGlyphs, _text._overlayGlyphCount, _text._overlayLineHeight);
	return _text._overlayGlyphCount != 0;
}

bool Qorv2Engine::loadAmigaOverlayFont(uint8 n) {
	if (n && _amigaArchive) {
		// Tries font n first, then n - 1 if n is not in the archive. For example, if 3 is missing,
		// font 2 is loaded. n = 0 skips straight to copying the dialogue font.
		const uint16 number = _amigaArchive->hasResource(kAmigaFont, n) ? n : (uint16)(n - 1);
		if (loadAmigaOverlayFontResource(number))
			return true;
	}
	const GlyphTable &dialogue = _text._dialogueFont;
	if (!dialogue.count)
		return false;
	_text._overlayGlyphCount = dialogue.count;
	_text._overlayLineHeight = dialogue.lineHeight;
	for (uint i = 0; i < dialogue.count; i++)
		_text._overlayGlyphs[i] = dialogue.glyphs[i];
	return true;
}

// Cursor images are object members decoded as planar sprites. The frame is reset first, so a
// failure leaves it empty, and n = 0 is always rejected.
bool Qorv2Engine::loadAmigaCursorResource(uint16 n, AnimFrame &frame) {
	frame = AnimFrame();
	Common::Array<byte> member;
	if (n == 0 || !readAmigaMember(kAmigaObject, n, member))
		return false;
	uint16 width, height;
	Common::Array<byte> pixels;
	if (!Qorv2AmigaArchive::decodePlanarSprite(member.data(), member.size(), width, height, pixels))
		return false;
	frame.width = width;
	frame.height = height;
	frame.pixels = pixels;
	return true;
}

void Qorv2Engine::loadAmigaCursorTable() {
	auto load = [this](uint m) {
		AnimFrame image;
		// Cursor numbers outside 1..kCursorCount are ignored. Numbers inside that range are stored
		// at index m - 1.
		if (m >= 1 && m <= kCursorCount && loadAmigaCursorResource((uint16)m, image))
			_cursorImages[m - 1] = image;
	};
	if (_amigaArchive && _amigaArchive->_info.loaded) {
		const AmigaInfo &info = _amigaArchive->_info;
		for (uint16 m : info.cursorObjects)
			load(m);
		load(info.fixedCursorObject);
		// With an info record, objects 24..26 are always tried as cursors, in addition to the
		// listed and fixed cursor objects.
		for (uint m = 24; m <= 26; m++)
			load(m);
	} else {
		for (uint m = 1; m <= kCursorCount; m++)
			if (_amigaArchive && _amigaArchive->hasResource(kAmigaObject, (uint16)m))
				load(m);
	}
	const AnimFrame *first = nullptr;
	for (const AnimFrame &image : _cursorImages) {
		if (image.hasPixels()) {
			first = &image;
			break;
		}
	}
	if (!first)
		return;
	const AnimFrame copy = *first;
	// Empty cursor slots 19..26 receive a copy of the first image that has pixels. Images already
	// loaded into those slots are kept.
	for (uint m = 19; m <= 26; m++)
		if (_cursorImages[m - 1].pixels.empty())
			_cursorImages[m - 1] = copy;
}

// Modes 31..33 get solid built-in shapes only if they have no pixels: 8 x 1 in colour 0xF2, 8 x 8
// in 0xF1, and 8 x 1 in 0xF3. These colours are the interface slots 241..243.
void Qorv2Engine::completeAmigaCursorTable() {
	if (_cursorImages.size() < kCursorCount)
		_cursorImages.resize(kCursorCount);
	const struct {
		uint mode;
		uint16 width, height;
		byte color;
	} builtIn[] = {{31, 8, 1, 0xF2}, {32, 8, 8, 0xF1}, {33, 8, 1, 0xF3}};
	for (const auto &shape : builtIn)
		if (!_cursorImages[shape.mode - 1].hasPixels())
			makeBuiltInCursor(_cursorImages[shape.mode - 1], shape.width, shape.height, shape.color);
}

} // namespace Qorv2
