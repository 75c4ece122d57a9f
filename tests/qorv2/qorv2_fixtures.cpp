/*
 * Builds synthetic qorv2 game data in memory for the tests and sets up an engine over it. The
 * pixel encoders and the blob, glyph and string builders make the pieces. buildGen1 and buildGen2
 * write the global header and assets, then appendWorld appends scene and object records and
 * patches their offsets into a directory of 12-byte entries that the header padding has already
 * reserved. The Amiga helpers write big-endian records and planar bitmaps, and writeAmigaArchive
 * puts Mdir and the DataA, DataB, ... volumes into a folder it registers with SearchMan.
 * EngineFixture ties a temporary folder to ConfMan and SearchMan, and engineOver gives the engine
 * an in-memory resource stream instead of a started game.
 */
#include "qorv2_fixtures.h"

// GCC 12 at -O2 takes the vector inserts of these byte builders for
// out-of-bounds copies (known false positives of its array-bounds and
// string-operation checks); this file only builds test fixtures.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#include "host/pp_packer.h"

#include <cstring>

namespace Qorv2Test {

// Each row is encoded into its own Writer so its byte length can go first as an le16 prefix. For
// example, the row 5 5 5 5 5 9 becomes F0 05 05 09 and is written as 04 00 F0 05 05 09.
Bytes encodeRle(const Bytes &pixels, int width, int height) {
	Writer w;
	for (int y = 0; y < height; y++) {
		Writer row;
		const uint8_t *p = pixels.data() + (size_t)y * width;
		for (int x = 0; x < width;) {
			int run = 1;
			// A run never crosses the row end and is capped at 255 because its count is a single
			// byte.
			while (x + run < width && run < 255 && p[x + run] == p[x])
				run++;
			// A pixel equal to 0xF0 would read as a run marker, so even a lone 0xF0 is sent as F0
			// 01 F0. Runs of 1 to 3 other values stay literal, since a run costs 3 bytes.
			if (run >= 4 || p[x] == 0xF0) {
				row.u8(0xF0).u8((uint8_t)run).u8(p[x]);
				x += run;
			} else {
				row.u8(p[x++]);
			}
		}
		w.le16((uint16_t)row.size()).bytes(row.data);
	}
	return w.data;
}

// Rows are length-prefixed the same way as encodeRle. For example, pixels 1 2 3 3 3 give the
// literal packet 02 01 02 and then the run 83 03.
Bytes encodeMegaPic(const Bytes &pixels, int width, int height) {
	Writer w;
	for (int y = 0; y < height; y++) {
		Writer row;
		const uint8_t *p = pixels.data() + (size_t)y * width;
		for (int x = 0; x < width;) {
			int run = 1;
			// The cap of 127 keeps the count within the low 7 bits, because a run's header byte
			// also sets bit 7.
			while (x + run < width && run < 127 && p[x + run] == p[x])
				run++;
			if (run >= 3) {
				row.u8((uint8_t)(0x80 | run)).u8(p[x]);
				x += run;
				continue;
			}
			// The literal packet grows until it reaches 127 bytes or until three equal pixels
			// start at the next position. That way the run that follows is left for a run packet.
			int count = 0;
			while (x + count < width && count < 127) {
				int ahead = 1;
				while (x + count + ahead < width && ahead < 3 && p[x + count + ahead] == p[x + count])
					ahead++;
				if (ahead >= 3)
					break;
				count++;
			}
			if (count == 0)
				count = 1;
			// A literal header has bit 7 clear and holds the count (1 to 127), followed by that
			// many raw pixels.
			row.u8((uint8_t)count);
			for (int k = 0; k < count; k++)
				row.u8(p[x + k]);
			x += count;
		}
		w.le16((uint16_t)row.size()).bytes(row.data);
	}
	return w.data;
}

Bytes makeBlob(const Bytes &commands, const std::vector<BlobFrame> &frames) {
	Writer w;
	// The sixth header word is the byte length of the commands. The frame count follows the
	// commands.
	w.le16(0).le16(1).le16(0).le16(0).le16(0).le16((uint16_t)commands.size());
	w.bytes(commands).le16((uint16_t)frames.size());
	for (const BlobFrame &f : frames)
		w.le16(f.anchorX).le16(f.anchorY).le16(0).le16(f.width).le16(f.height).bytes(f.pixels);
	return w.data;
}

// value + i wraps modulo 256. For example, value 250 on a 3 x 3 frame gives 250 to 255 and then 0,
// 1, 2, so a mirrored frame never matches the original.
BlobFrame patternFrame(uint16_t width, uint16_t height, uint8_t value) {
	BlobFrame f;
	f.width = width;
	f.height = height;
	for (int i = 0; i < width * height; i++)
		f.pixels.push_back((uint8_t)(value + i));
	return f;
}

Bytes glyphRecord(uint8_t code, uint16_t width, uint16_t height, uint8_t value) {
	Writer w;
	// Width and height are both le16. They are followed by width times height copies of `value`.
	w.u8(code).le16(width).le16(height).fill((size_t)width * height, value);
	return w.data;
}

Bytes scrambleEntries(const std::vector<std::string> &entries) {
	Writer w;
	for (const std::string &s : entries) {
		w.le16((uint16_t)s.size());
		// The key index p starts at 1 again for each entry, so equal strings in different entries
		// scramble the same way.
		for (size_t p = 1; p <= s.size(); p++)
			w.u8((uint8_t)s[p - 1] ^ Qorv2::stringKey((unsigned)p));
	}
	return w.data;
}

namespace {

/** Appends a sized resource and returns its offset. */
uint32_t appendSized(Writer &w, const Bytes &payload) {
	// The returned offset points at the le32 size, not at the payload.
	const uint32_t at = (uint32_t)w.size();
	w.le32((uint32_t)payload.size()).bytes(payload);
	return at;
}

/** Appends a resource table of `count` entries and returns where it starts; entries are patched later. */
size_t appendTable(Writer &w, size_t count) {
	const size_t at = w.size();
	// The slots stay zero for any resource type that the caller does not supply.
	w.fill(count * 4);
	return at;
}

void appendResources(Writer &w, size_t table, const std::vector<std::pair<int, Bytes>> &resources) {
	for (const auto &[type, payload] : resources)
		w.patchLe32(table + 4 * (type - 1), appendSized(w, payload));
}

uint32_t appendStrings(Writer &w, const std::vector<std::string> &strings) {
	// The returned offset is that of the le16 block length that comes before the scrambled
	// entries.
	const uint32_t at = (uint32_t)w.size();
	const Bytes entries = scrambleEntries(strings);
	w.le16((uint16_t)entries.size()).bytes(entries);
	return at;
}

/** The scene and object records of either generation after the global assets. */
void appendWorld(Writer &w, uint32_t dir, int generation, const std::vector<SceneSpec> &scenes,
                 const std::vector<ObjectSpec> &objects) {
	// Scene resource tables have 128 entries in generation 2 and 32 in generation 1.
	const size_t tableEntries = generation == 2 ? 128 : 32;
	for (const SceneSpec &scene : scenes) {
		// An entry holds the graphics, data and strings offsets in that order. For example, scene
		// 3 of generation 1 sits at 0x10 + 24 = 0x28. These bytes must already exist, because
		// patchLe32 only overwrites.
		const size_t entry = dir + 12 * (scene.number - 1);
		w.patchLe32(entry, (uint32_t)w.size());
		w.bytes(scene.graphics);
		// The data offset points at the resource table. In generation 2 two zero words follow it,
		// then the le16-length script, then the resources, whose offsets are patched back into the
		// table.
		w.patchLe32(entry + 4, (uint32_t)w.size());
		const size_t table = appendTable(w, tableEntries);
		if (generation == 2)
			w.le16(0).le16(0);
		w.le16((uint16_t)scene.script.size()).bytes(scene.script);
		appendResources(w, table, scene.resources);
		w.patchLe32(entry + 8, appendStrings(w, scene.strings));
	}
	// Each object carries 38 slots in generation 2 and 21 in generation 1. Slots the caller leaves
	// out are written as a default SlotSpec with id 0 and an empty blob.
	const size_t slotCount = generation == 2 ? 38 : 21;
	for (const ObjectSpec &object : objects) {
		// Object entries begin 0x1800 bytes after the directory start and are indexed from 1.
		const size_t entry = dir + 0x1800 + 12 * (object.index - 1);
		w.patchLe32(entry, (uint32_t)w.size());
		// Generation 2 stores coordinates halved, so x = 301 is written as 150 and the odd
		// remainder is lost.
		const uint16_t scale = generation == 2 ? 2 : 1;
		w.le16(object.x / scale).le16(object.y / scale).le16(object.owner).le16(object.orientation).le16(object.yOffset);
		if (generation == 2)
			w.le16(0);
		for (size_t i = 0; i < slotCount; i++) {
			const SlotSpec slot = i < object.slots.size() ? object.slots[i] : SlotSpec();
			w.le16(0).le16(slot.id).le32((uint32_t)slot.blob.size()).bytes(slot.blob);
			w.le16(slot.setup).u8(slot.mirror).u8(0);
		}
		w.u8(0).u8(object.shading).u8(object.scaling);
		if (generation == 2)
			w.u8(object.display);
		// An object without data keeps a zero data offset, but its strings are always written.
		if (object.hasData) {
			w.patchLe32(entry + 4, (uint32_t)w.size());
			const size_t table = appendTable(w, 32);
			if (generation == 2)
				w.fill(0x180).le16(0).le16(0);
			w.le16((uint16_t)object.script.size()).bytes(object.script);
			appendResources(w, table, object.resources);
		}
		w.patchLe32(entry + 8, appendStrings(w, object.strings));
	}
}

void appendNodes(Writer &w, const std::vector<Gen1SceneGraphics::Node> &nodes, int generation) {
	// Exactly 16 nodes are written, and missing ones are zero. Links are cut or zero-padded to 4
	// bytes (generation 1) or 8 bytes plus 8 zero bytes (generation 2). That makes a node 10 or 22
	// bytes long.
	for (size_t i = 0; i < 16; i++) {
		const Gen1SceneGraphics::Node n = i < nodes.size() ? nodes[i] : Gen1SceneGraphics::Node{0, 0, {}, 0};
		Bytes links = n.links;
		links.resize(generation == 2 ? 8 : 4, 0);
		w.le16(n.x).le16(n.y).bytes(links);
		if (generation == 2)
			w.fill(8);
		w.le16(n.count);
	}
}

} // namespace

Bytes buildGen1SceneGraphics(const Gen1SceneGraphics &g) {
	Writer w;
	w.bytes(encodeRle(g.background)).bytes(g.palette).bytes(g.darken).fill(3);
	// encodeRle uses its default of 320 x 200 here, so each mask must hold 64000 pixels.
	w.bytes(encodeRle(g.distance)).bytes(encodeRle(g.walk)).bytes(encodeRle(g.shadow)).bytes(encodeRle(g.area));
	appendNodes(w, g.nodes, 1);
	w.le16(g.hotspotCount);
	for (size_t i = 0; i < 16; i++)
		w.le16(i < g.hotspotColors.size() ? g.hotspotColors[i] : 0);
	w.le16((uint16_t)g.animations.size());
	for (const auto &[pos, blob] : g.animations)
		w.le16(pos.first).le16(pos.second).le32((uint32_t)blob.size()).bytes(blob).le16(0).u8(0).u8(0);
	w.le16(g.nodeCount).le16(0).le16(0).le16(g.walk1).le16(g.walk2).le16(g.walk3).le16(g.effectMode).le16(g.effectValue);
	return w.data;
}

Bytes buildGen1(const Gen1Layout &layout) {
	Writer w;
	w.text("KVRDQORV0100").le16(layout.mainActor).le16(layout.startScene);
	// The zero padding up to 0x3310 also holds the directory at 0x10 that appendWorld patches.
	w.padTo(0x3310);
	Bytes shading = layout.shading;
	// The shading table is cut or zero-padded to exactly 2048 bytes.
	shading.resize(2048, 0);
	w.bytes(shading);
	for (size_t i = 0; i < 33; i++) {
		// A present cursor is written as le32 1, a zero word and its record. An absent one is only
		// le32 0.
		if (i < layout.cursors.size() && !layout.cursors[i].empty())
			w.le32(1).le16(0).bytes(layout.cursors[i]);
		else
			w.le32(0);
	}
	w.le32(0).le16((uint16_t)layout.dialogueGlyphs.size());
	for (const Bytes &g : layout.dialogueGlyphs)
		w.bytes(g);
	w.le32(0).le16((uint16_t)layout.systemGlyphs.size());
	for (const Bytes &g : layout.systemGlyphs)
		w.bytes(g);
	// This forms a 256-entry table of le32 values where only the first entry is set.
	w.le32(layout.globalTable0).fill(255 * 4);
	appendWorld(w, 0x10, 1, layout.scenes, layout.objects);
	return w.data;
}

Bytes buildGen2SceneGraphics(const Gen2SceneGraphics &g) {
	Writer w;
	// Generation 2 backgrounds and distance maps are 640 x 400, while the three masks below are
	// 320 x 200. The shading bytes are copied unpadded.
	w.bytes(encodeMegaPic(g.background, 640, 400)).bytes(g.palette).bytes(g.darken).fill(3).bytes(g.shading);
	w.bytes(encodeMegaPic(g.distance, 640, 400));
	for (const Bytes *mask : {&g.walk, &g.shadow, &g.area})
		w.bytes(encodeMegaPic(*mask, 320, 200));
	appendNodes(w, g.nodes, 2);
	w.fill(352).le16(g.hotspotCount);
	for (size_t i = 0; i < 32; i++)
		w.le16(i < g.hotspotColors.size() ? g.hotspotColors[i] : 0);
	w.le16((uint16_t)g.animations.size());
	for (const Gen2SceneGraphics::Anim &a : g.animations) {
		w.le16(a.x).le16(a.y).le32((uint32_t)a.blob.size()).bytes(a.blob);
		// After the blob come a zero word, a zero byte, halfX, halfY and two zero bytes.
		w.le16(0).u8(0).u8(a.halfX).u8(a.halfY).u8(0).u8(0);
	}
	w.le16(g.nodeCount).le16(0).le16(0).le16(g.walk1).le16(g.walk2).le16(g.walk3).le16(g.effectMode).le16(g.effectValue);
	return w.data;
}

Bytes buildGen2(const Gen2Layout &layout) {
	Writer w;
	// The main actor and start scene land at 0x20E and 0x210, so the directory at 0x212 starts
	// right after them inside the padding up to 0x3212.
	w.text("KVRDQORV0200").padTo(0x20E).le16(layout.mainActor).le16(layout.startScene);
	w.padTo(0x3212);
	Bytes palette = layout.palette;
	palette.resize(768, 0);
	w.bytes(palette).fill(8).le16(layout.panelTop).le16(layout.panelHeight);
	for (size_t k = 0; k < 6; k++) {
		// Six panel slots each start with a flag word: 1 followed by the picture, or 0 alone.
		if (k < layout.panelPictures.size() && !layout.panelPictures[k].empty())
			w.le16(1).bytes(layout.panelPictures[k]);
		else
			w.le16(0);
	}
	w.le16((uint16_t)layout.hud.size());
	for (const HudSpec &h : layout.hud) {
		w.le16(h.x).le16(h.y).le16(h.step).le16(h.activeStep).le16(h.hoverStep).le16(h.id).le16(h.page);
		w.le32((uint32_t)h.blob.size()).bytes(h.blob);
	}
	w.le16(layout.invX).le16(layout.invY).le16(layout.invColumns).le16(layout.invRows).fill(20).le16(layout.waveVolume);
	for (const std::vector<Bytes> *font : {&layout.dialogueGlyphs, &layout.systemGlyphs}) {
		Writer block;
		block.le16((uint16_t)font->size());
		for (const Bytes &g : *font)
			block.bytes(g);
		block.fill(5); // padding the loader must skip
		// The le32 size counts the whole block: the glyph count, the glyphs and the 5 padding
		// bytes.
		w.le32((uint32_t)block.size()).bytes(block.data);
	}
	w.fill(1024);
	appendWorld(w, 0x212, 2, layout.scenes, layout.objects);
	return w.data;
}

Gen1SceneGraphics simpleGen1Graphics() {
	Gen1SceneGraphics g;
	// Background pixels stay below 251. Palette bytes cycle through 0 to 63.
	g.background = picture(320, 200, [](int x, int y) { return (x / 8 + y) % 251; });
	g.palette = Bytes(768);
	for (size_t i = 0; i < 768; i++)
		g.palette[i] = (uint8_t)(i % 64);
	g.darken = picture(256, 1, [](int x, int) { return 255 - x; });
	g.distance = picture(320, 200, [](int, int y) { return y; });
	g.walk = picture(320, 200, [](int x, int) { return x < 160 ? 1 : 0; });
	g.shadow = Bytes(64000, 0);
	// The 100 x 100 top-left square uses colour 7, which is the single hotspot colour set below.
	g.area = picture(320, 200, [](int x, int y) { return (x < 100 && y < 100) ? 7 : 0; });
	g.hotspotCount = 1;
	g.hotspotColors = {7};
	g.nodeCount = 2;
	g.walk1 = 150;
	g.walk2 = 20;
	g.walk3 = 90;
	return g;
}

Gen2SceneGraphics simpleGen2Graphics() {
	Gen2SceneGraphics g;
	g.background = picture(640, 400, [](int x, int y) { return (x + 3 * y) % 200; });
	g.palette = Bytes(768, 32);
	g.darken = Bytes(256, 1);
	g.shading = picture(8192, 1, [](int x, int) { return x % 256; });
	g.distance = picture(640, 400, [](int, int y) { return y / 2; });
	g.walk = picture(320, 200, [](int x, int) { return x % 3; });
	g.shadow = Bytes(64000, 4);
	// Only pixel (0, 0) carries colour 9, which matches the one hotspot colour.
	g.area = picture(320, 200, [](int x, int y) { return (x == 0 && y == 0) ? 9 : 0; });
	g.hotspotCount = 1;
	g.hotspotColors = {9};
	g.nodeCount = 3;
	g.walk1 = 150;
	g.walk2 = 10;
	g.walk3 = 80;
	return g;
}

// ---- Amiga data ----------------------------------------------------------------

void writeAmigaArchive(const TestSupport::TempDir &dir, const Bytes &sceneTable, const std::vector<AmigaMember> &members,
                       uint16_t sceneCount) {
	std::vector<Writer> volumes(1);
	// Volume 0 starts with the MXMF header, the member count and the scene table. Members are
	// appended after it.
	volumes[0].text("MXMF").le16(0).le16(0).be16((uint16_t)members.size()).be32((uint32_t)sceneTable.size());
	volumes[0].bytes(sceneTable);
	Writer mdir;
	mdir.text("MXDR").le16(0).le16(0).le16(0).be16((uint16_t)members.size()).le32(0).be16(sceneCount);
	for (const AmigaMember &m : members) {
		// Any volume index that is skipped becomes an empty Data file.
		if (volumes.size() <= m.volume)
			volumes.resize(m.volume + 1);
		Writer &v = volumes[m.volume];
		const uint32_t at = (uint32_t)v.size();
		v.be16(m.type).be16(m.number).be32((uint32_t)m.payload.size()).bytes(m.payload);
		// Each Mdir entry records the member's volume and the offset of its header (type, number,
		// be32 size) inside that volume.
		mdir.be16(m.type).be16(m.number).be16(m.volume).be32(at);
	}
	dir.write("Mdir", mdir.data);
	for (size_t k = 0; k < volumes.size(); k++)
		dir.write(std::string("Data") + (char)('A' + k), volumes[k].data);
	SearchMan.remove("qorv2game");
	// The folder is removed and added again under the same name so the search path includes the
	// files just written.
	SearchMan.addDirectory("qorv2game", Common::Path(dir.str()), 10);
}

Bytes amigaInfo(uint32_t startScene, const std::vector<uint16_t> &pens, const std::vector<uint16_t> &uiColors) {
	Writer w;
	// The record is 90 bytes long: a 12-byte header, 6 zero bytes, 13 pen words, 16 colour words
	// and 14 trailing zero bytes.
	w.text("MXIN").be16(1).be16(0).be32(startScene).fill(6);
	for (size_t i = 0; i < 13; i++)
		w.be16(i < pens.size() ? pens[i] : 0);
	for (size_t i = 0; i < 16; i++)
		w.be16(i < uiColors.size() ? uiColors[i] : 0);
	w.fill(14);
	return w.data;
}

Bytes toPlanes(const Bytes &pixels, int width, int height, int planes) {
	// Each plane is a full bitmap with row = ceil(width / 8) bytes per line, and the planes are
	// stored one after another. For example, at width 10 a pixel of value 5 at x = 9 sets 0x40 in
	// byte 1 of planes 0 and 2.
	const int row = (width + 7) / 8;
	Bytes out((size_t)row * height * planes, 0);
	for (int p = 0; p < planes; p++)
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				if (pixels[(size_t)y * width + x] & (1 << p))
					out[(size_t)p * row * height + (size_t)y * row + x / 8] |= (uint8_t)(0x80 >> (x % 8));
	return out;
}

Bytes amigaAnimSlot(uint16_t word0, uint16_t word1, uint16_t width, uint16_t height,
                    const std::vector<Bytes> &framePixels) {
	Writer w;
	w.be16(word0).be16(word1).be16(0).be16(0);
	// word0 values of 1 or less skip nothing. Otherwise word0 - 1 is rounded down to an even
	// number, so 6 skips 4 bytes and 7 skips 6.
	const uint32_t skipped = word0 <= 1 ? 0 : ((word0 - 1) & ~1u);
	w.fill(skipped).be16((uint16_t)framePixels.size()).be16(width).be16(height);
	for (const Bytes &frame : framePixels)
		w.bytes(toPlanes(frame, width, height, 6));
	return w.data;
}

Bytes amigaMxoo(const Bytes &script, const Bytes &strings, const std::vector<Bytes> &slots, const Bytes &portrait) {
	Writer data; // from offset 114
	std::vector<uint32_t> slotOffsets(21, 0xFFFFFFFF);
	for (size_t i = 0; i < slots.size() && i < 21; i++) {
		if (slots[i].empty())
			continue;
		// The header is 114 bytes long. Slot and portrait offsets are stored as their file offset
		// minus 12, while the script and strings offsets are absolute. Empty slots keep
		// 0xFFFFFFFF.
		slotOffsets[i] = (uint32_t)(114 + data.size() - 12);
		data.bytes(slots[i]);
	}
	uint32_t portraitOffset = 0;
	if (!portrait.empty()) {
		portraitOffset = (uint32_t)(114 + data.size() - 12);
		data.bytes(portrait);
	}
	const uint32_t scriptAt = (uint32_t)(114 + data.size());
	// Both script and strings start with a zero word and a be16 length, which is why 4 is added.
	const uint32_t stringsAt = scriptAt + 4 + (uint32_t)script.size();
	Writer w;
	w.text("MXOO").be32(scriptAt).be32(stringsAt).fill(12).be16(0x0101);
	for (uint32_t offset : slotOffsets)
		w.be32(offset);
	w.be32(portraitOffset).bytes(data.data);
	w.be16(0).be16((uint16_t)script.size()).bytes(script);
	w.be16(0).be16((uint16_t)strings.size()).bytes(strings);
	return w.data;
}

Bytes amigaSimpleSprite(uint16_t width, uint16_t height, const Bytes &pixels, const Bytes &mask) {
	Bytes planes = toPlanes(pixels, width, height, 5);
	if (!mask.empty()) {
		const Bytes m = toPlanes(mask, width, height, 1);
		planes.insert(planes.end(), m.begin(), m.end());
	}
	Writer w;
	// The header is 32 bytes long, so the size field equals the whole record length. A mask, when
	// given, is appended as a sixth plane.
	w.text("MXOO").be32((uint32_t)(32 + planes.size())).fill(14).u8(1).u8(1).be16(0).be16(5).be16(width).be16(height);
	w.bytes(planes);
	return w.data;
}

Bytes amigaMxmm(const std::vector<Bytes> &sections, const Bytes &tail) {
	Writer w;
	w.text("MXMM").fill(6);
	// Exactly seven sections are written, each with a be32 size. Missing ones get a size of 0.
	for (size_t i = 0; i < 7; i++) {
		const Bytes s = i < sections.size() ? sections[i] : Bytes();
		w.be32((uint32_t)s.size()).bytes(s);
	}
	w.bytes(tail);
	return w.data;
}

Bytes amigaTail(uint16_t nodeCount, uint16_t hotspotCount, const std::vector<uint8_t> &hotspotColors,
                const std::vector<uint16_t> &walk) {
	Writer w;
	w.be16(0).be16(nodeCount);
	for (int i = 0; i < 16; i++)
		w.be16((uint16_t)(10 * i)).be16((uint16_t)(5 * i)).u8((uint8_t)((i + 1) % 16)).u8(0).u8(3).u8(4).be16(3);
	w.be16(0).be16(hotspotCount);
	for (size_t i = 0; i < 16; i++)
		w.u8(i < hotspotColors.size() ? hotspotColors[i] : 0).u8(0);
	for (size_t i = 0; i < 5; i++)
		w.be16(i < walk.size() ? walk[i] : 0);
	return w.data;
}

Bytes amigaMxff(uint16_t glyphHeight, uint16_t stripHeight, uint16_t stripWidth,
                const std::vector<std::array<int, 3>> &glyphs, const Bytes &strip) {
	Writer w;
	w.text("MXFF").be16(1).be16(glyphHeight).be16(stripHeight).be16(stripWidth).be16(6);
	// The tables cover codes 32 to 157. Codes not given keep position 0x4E and width 0, and every
	// glyph code must fall in that range.
	Bytes positions(126, 0x4E), widths(126, 0);
	for (const auto &g : glyphs) {
		positions[g[0] - 32] = (uint8_t)g[1];
		widths[g[0] - 32] = (uint8_t)g[2];
	}
	// The strip width is rounded down to a multiple of 8, so a width of 20 is planed as 16 and the
	// strip pixels must use that stride.
	w.bytes(positions).bytes(widths).bytes(toPlanes(strip, stripWidth / 8 * 8, stripHeight, 6));
	if (w.size() < 426)
		w.padTo(426);
	return w.data;
}

Bytes amigaBackground(const Bytes &registers, const std::vector<uint16_t> &global,
                      const std::vector<uint16_t> &rowColors) {
	Writer w;
	// The six planes hold 48000 bytes. After them come 16 global words and 3200 row-colour words.
	w.bytes(toPlanes(registers, 320, 200, 6));
	// Global colours 16-31 share their bytes with row 0's colours.
	for (size_t i = 0; i < 16; i++)
		w.be16(i < global.size() ? global[i] : 0);
	for (size_t i = 0; i < 200 * 16; i++)
		w.be16(i < rowColors.size() ? rowColors[i] : 0);
	return w.data;
}

Bytes lengthPrefixed(const Bytes &bytes) {
	Writer w;
	w.be32((uint32_t)bytes.size()).bytes(bytes);
	return w.data;
}

Bytes pp(const Bytes &bytes) {
	return PPTest::pack(bytes);
}

// ---- engine fixture ------------------------------------------------------------

ADGameDescription description(Common::Platform platform, uint32_t flags) {
	ADGameDescription d{};
	d.gameId = "qorv2";
	d.extra = "";
	d.language = Common::DE_DEU;
	d.platform = platform;
	d.flags = flags;
	d.guiOptions = "";
	return d;
}

void EngineFixture::SetUp() {
	ConfMan.clear();
	ConfMan.addGameDomain("qorv2test");
	ConfMan.setActiveDomain("qorv2test");
	ConfMan.set("path", folder.str(), "qorv2test");
	SearchMan.addDirectory("qorv2game", Common::Path(folder.str()), 10);
}

void EngineFixture::writeFile(const std::string &name, const Bytes &bytes) {
	folder.write(name, bytes);
	SearchMan.remove("qorv2game");
	SearchMan.addDirectory("qorv2game", Common::Path(folder.str()), 10);
}

void EngineFixture::TearDown() {
	// The engine is destroyed first, while the search path and config it was built over are still
	// in place.
	engine.reset();
	SearchMan.remove("qorv2game");
	ConfMan.clear();
}

Qorv2::Qorv2Engine &EngineFixture::makeEngine(Common::Platform platform, uint32_t flags) {
	// The old engine is destroyed before `desc` is overwritten, because the engine was given its
	// address.
	engine.reset();
	desc = description(platform, flags);
	engine.reset(new Qorv2::Qorv2Engine(nullptr, &desc));
	return *engine;
}

Qorv2::Qorv2Engine &EngineFixture::engineOver(const Bytes &bytes, uint32_t generation) {
	Qorv2::Qorv2Engine &e = makeEngine();
	e._dataGeneration = generation;
	e._directoryOffset = generation == 2 ? 0x212 : 0x10;
	// At least one byte is allocated so that empty input still gets a buffer. The stream takes
	// ownership and frees it.
	byte *copy = (byte *)malloc(bytes.size() ? bytes.size() : 1);
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	e._resourceStream = new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES);
	return e;
}

::testing::AssertionResult surfaceEquals(const Graphics::ManagedSurface &s, const Bytes &pixels, int width, int height) {
	// A size mismatch is reported first. Otherwise the result names the first wrong pixel in row
	// order.
	if (s.w != width || s.h != height)
		return ::testing::AssertionFailure() << "size " << s.w << "x" << s.h;
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			if (pixelAt(s, x, y) != pixels[(size_t)y * width + x])
				return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << (int)pixelAt(s, x, y)
				                                     << ", expected " << (int)pixels[(size_t)y * width + x];
	return ::testing::AssertionSuccess();
}

} // namespace Qorv2Test
