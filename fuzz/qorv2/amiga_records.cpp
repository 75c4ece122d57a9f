// Fuzzes the Amiga record decoders on the input: MXMM scene records and
// their background, MXOO objects with their slots, portraits and simple
// images, MXFF fonts and MXOS samples.

#include "qorv2_fuzz.h"

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"

using namespace Qorv2;

// Every decoder gets the whole input and its length n with no start offset, so each one must keep
// its own reads within n; the outputs a, b, c and the words are reused from call to call, so each
// check looks only at what the call just before it produced.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x200000)
		return 0;
	const uint32 n = (uint32)size;
	Common::Array<byte> a, b, c;
	uint16 w1, w2, w3, w4, w5;
	Common::Array<AmigaPathfindingNode> nodes;
	Common::Array<uint16> colors;
	extractAmigaMxmmSceneScript(data, n, a, b);
	extractAmigaMxmmScenePathfinding(data, n, w1, nodes);
	// The pathfinding reader either leaves the node list empty or fills exactly 16 nodes.
	Qorv2Fuzz::check(nodes.empty() || nodes.size() == 16);
	extractAmigaMxmmSceneWalkParams(data, n, w1, w2, w3, w4, w5);
	if (extractAmigaMxmmSceneMaps(data, n, a, b, c))
		Qorv2Fuzz::check(a.size() == 64000 || b.size() == 64000);
	extractAmigaMxmmSceneHotspotColors(data, n, w1, colors);
	if (extractAmigaMxmmMxccHotspotMap(data, n, a))
		Qorv2Fuzz::check(a.size() == 64000);
	amigaMxmmHasMxaaOverlay(data, n);
	Graphics::Palette palette(256);
	uint32 count;
	// A decoded background must give a 64000-byte map, a 12800-byte second buffer and a colour
	// count from 64 to 224.
	if (decodeAmigaMxmmSceneBackground(data, n, a, palette, count, b))
		Qorv2Fuzz::check(a.size() == 64000 && b.size() == 12800 && count >= 64 && count <= 224);

	AmigaMxooInfo info;
	if (parseAmigaMxoo(data, n, info)) {
		// Slot offsets come from the parsed record but are passed with the whole input, so the
		// converter must refuse any offset that points past n.
		for (uint32 slot : info.animSlotOffsets)
			convertAmigaAnimSlotToDosBlob(data, n, slot, a);
		convertAmigaPortraitAtlasToDosBlob(data, n, info.portraitAtlasOffset, a);
	}
	extractAmigaScript(data, n, a);
	extractAmigaStringBlock(data, n, a);
	if (convertAmigaSimpleSpriteToDosBlob(data, n, a))
		Qorv2Fuzz::check(a.size() >= 25);
	Qorv2AmigaArchive::decodePlanarSprite(data, n, w1, w2, a);
	Common::Array<AmigaMxffGlyph> glyphs;
	decodeAmigaMxffFont(data, n, glyphs);
	extractAmigaMxosPcm(data, n, a, w1);
	amigaMxmmDecodeLengthPrefixedBlob(data, n, a);
	uint32 out;
	// The returned buffer is released with free, which also accepts a null result.
	free(Qorv2AmigaArchive::decompressPP20(data, n, out));
	return 0;
}
