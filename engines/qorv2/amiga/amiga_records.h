/*
 * Declares the decoders that turn raw Amiga archive members into data the engine can use. Each
 * function takes a whole member as a byte pointer and size, returns a success flag, and fills
 * arrays or structs owned by the caller. The scene loader hands the same MXMM record buffer to
 * several independent extractors, one for each of background, maps, hotspots, pathfinding, walk
 * parameters and script. The object loader first runs parseAmigaMxoo and then passes the offsets
 * it found to the slot and portrait converters.
 */
#ifndef QORV2_AMIGA_AMIGA_RECORDS_H
#define QORV2_AMIGA_AMIGA_RECORDS_H

// Decoders of the Amiga release's records: packed chunks and length-prefixed
// blobs, MXMM scene records and their background, MXOO objects with their
// planar animations, MXFF fonts, MXOS samples and 12-bit colours. All
// numbers of these records are big-endian.

#include "common/array.h"
#include "common/types.h"
#include "graphics/palette.h"

namespace Qorv2 {

// ---- packed data -------------------------------------------------------------
bool decompressPp20ToBuffer(const byte *data, uint32 size, Common::Array<byte> &out);
bool decompressAmigaChunkToBuffer(const byte *data, uint32 size, Common::Array<byte> &out);
bool amigaMxmmDecodeLengthPrefixedBlob(const byte *data, uint32 size, Common::Array<byte> &out);

// ---- MXMM scene records ------------------------------------------------------
struct AmigaMxmmLayout {
	// Slices of one record held as pointer and size pairs. The struct frees nothing, so each
	// pointer is only usable while the memory it points into is alive.
	const byte *sectionData[5] = {};
	uint32 sectionSize[5] = {};
	const byte *scriptData = nullptr;
	uint32 scriptSize = 0;
	const byte *stringsData = nullptr;
	uint32 stringsSize = 0;
	uint32 endOffset = 0;
};

// One waypoint of a scene's graph. Only the first linkCount entries of links count. The scene
// loader drops zero entries from them and numbers the nodes by their position in the array.
struct AmigaPathfindingNode {
	uint16 x = 0;
	uint16 y = 0;
	byte links[4] = {};
	uint16 linkCount = 0;
};

bool parseAmigaMxmmLayout(const byte *data, uint32 size, AmigaMxmmLayout &layout);
bool extractAmigaMxmmSceneScript(const byte *data, uint32 size, Common::Array<byte> &script,
                                 Common::Array<byte> &strings);
// nodeCount is reported separately from nodes.size(), and the scene loader stores both.
bool extractAmigaMxmmScenePathfinding(const byte *data, uint32 size, uint16 &nodeCount,
                                      Common::Array<AmigaPathfindingNode> &nodes);
// The five outputs become, in order, the horizon Y, the scale factor, the base scale, the darkness
// mode and the darkness percent. The scene loader turns a mode of 0 into 1.
bool extractAmigaMxmmSceneWalkParams(const byte *data, uint32 size, uint16 &walkScaleBaseY, uint16 &walkScaleSlope,
                                     uint16 &walkScalePercent, uint16 &paletteEffectMode, uint16 &paletteEffectValue);
// The scene loader blits these onto its 320 x 200 walk, depth and shading surfaces after clearing
// those surfaces to 0.
bool extractAmigaMxmmSceneMaps(const byte *data, uint32 size, Common::Array<byte> &walkMap,
                               Common::Array<byte> &distanceMap, Common::Array<byte> &shadowMap);
bool extractAmigaMxmmSceneHotspotColors(const byte *data, uint32 size, uint16 &count,
                                        Common::Array<uint16> &hotspotColors);
// The result is blitted onto the scene's area mask, which was cleared first, so a record without
// this map leaves the mask all zero.
bool extractAmigaMxmmMxccHotspotMap(const byte *data, uint32 size, Common::Array<byte> &out);
// The scene loader only logs the result; it does not load any overlay.
bool amigaMxmmHasMxaaOverlay(const byte *data, uint32 size);

/** The record's background as 320 x 200 palette indices, a shared palette and a per-row register map. */
bool decodeAmigaMxmmSceneBackground(const byte *data, uint32 size, Common::Array<byte> &pixels,
                                    Graphics::Palette &palette, uint32 &colorCount, Common::Array<byte> &rowRemap);

// ---- MXOO objects and planar images -----------------------------------------
struct AmigaMxooInfo {
	uint32 scriptOffset = 0;
	uint32 stringBlockOffset = 0;
	// This array has no in-class initializer, unlike the other fields, so its contents come only
	// from the constructor declared below. It holds one offset per animation slot 0..20, and each
	// is passed to convertAmigaAnimSlotToDosBlob.
	uint32 animSlotOffsets[21];
	// The blob decoded from this offset is stored in both slot 17 and slot 18 of the object.
	uint32 portraitAtlasOffset = 0;
	uint32 headerSize = 12;
	uint32 dataLength = 0;

	AmigaMxooInfo();
};

struct AmigaAnimSlotInfo {
	uint16 frameCount = 0;
	uint16 width = 0;
	uint16 height = 0;
	uint16 headerWord1 = 0;
	uint16 headerWord2 = 0;
	uint16 headerWord3 = 0;
	uint16 headerWord0 = 0;
	uint32 dataOffset = 0;
	uint32 headerLength = 0;
	bool valid = false;
};

bool parseAmigaMxoo(const byte *data, uint32 size, AmigaMxooInfo &info);
bool extractAmigaScript(const byte *data, uint32 size, Common::Array<byte> &out);
bool extractAmigaStringBlock(const byte *data, uint32 size, Common::Array<byte> &out);
bool inspectAmigaAnimSlot(const byte *data, uint32 size, uint32 slotOffset, AmigaAnimSlotInfo &info);
bool decodeAmigaPlanarFrame(const byte *frames, uint16 width, uint16 height, uint16 frameIndex, uint16 frameCount,
                            Common::Array<byte> &out);
// These produce blobs in the layout the shared animation code uses. The object loader treats
// either a false return or an empty blob as "no image".
bool convertAmigaAnimSlotToDosBlob(const byte *data, uint32 size, uint32 slotOffset, Common::Array<byte> &out);
bool convertAmigaPortraitAtlasToDosBlob(const byte *data, uint32 size, uint32 atlasOffset, Common::Array<byte> &out);
// Used for members that parseAmigaMxoo rejects. The one blob it produces fills slots 0 and 19.
bool convertAmigaSimpleSpriteToDosBlob(const byte *data, uint32 size, Common::Array<byte> &out);

// ---- fonts, samples and colours ----------------------------------------------
struct AmigaMxffGlyph {
	// Each pixel byte is a colour number. takeGlyphs moves the numbers 1..15 and 17..31 onto
	// palette slots 241..255.
	byte code = 0;
	uint16 width = 0;
	uint16 height = 0;
	Common::Array<byte> pixels;
};

bool decodeAmigaMxffFont(const byte *data, uint32 size, Common::Array<AmigaMxffGlyph> &glyphs);
bool extractAmigaMxosPcm(const byte *data, uint32 size, Common::Array<byte> &out, uint16 &rate);
// Writes channels on the 0..63 scale that the engine's palettes use elsewhere, for example in
// buildAmigaPanelRemapTable, which divides each channel by 63.
void amiga12ToVga6(uint16 color, byte &r, byte &g, byte &b);
byte remapAmigaCopperIndexToStableUi(byte index);

} // namespace Qorv2

#endif
