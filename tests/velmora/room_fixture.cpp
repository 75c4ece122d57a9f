/*
 * Assembles the synthetic room's files in memory. standardRoom renders the floor map from
 * floorColourAt into fill runs and adds the mask, metadata and layer-sprite chunks, the
 * RESOURCE.000 entries (body frames, descriptors, actor palette, inventory tables, panel art) and
 * stage text into a RoomFiles value. A test may change any entry before installRoom writes the
 * three files. roomConfig gives the scene configuration that matches this layout.
 */
#include "room_fixture.h"

#include "text_fixtures.h"

namespace RoomFixtures {

using namespace VelmoraFixtures;

namespace {

// The room is 1024 wide, so with the 640-pixel screen the viewport's largest x is 1024 - 640 =
// 384.
const int kWidth = 1024;
const int kHeight = 480;
const uint32 kMetadataSize = 35006;

void setPoint(Bytes &out, size_t at, int16 x, int16 y) {
	setUint16LE(out, at, (uint16)x);
	setUint16LE(out, at + 2, (uint16)y);
}

/** One body frame: three rows of four pixels, hot spot (2, 3). */
Bytes bodyStream() {
	Bytes out;
	for (uint8 row = 0; row < 3; row++) {
		putUint8(out, 0);
		putUint8(out, row);
		putUint8(out, 4);
		putBytes(out, filled(4, kActorColour));
	}
	return out;
}

// 78 identical 32-byte records: three uint32, three uint16 and ten zero bytes.
Bytes bodyDescriptors() {
	Bytes out;
	for (uint32 i = 0; i < 78; i++) {
		putUint32LE(out, 0);
		putUint32LE(out, 3);
		putUint32LE(out, 0);
		putUint16LE(out, 2);
		putUint16LE(out, 0);
		putUint16LE(out, 3);
		putBytes(out, filled(10, 0));
	}
	return out;
}

// 48 RGB triples, with red rising from 10 to 57 so the entries differ.
Bytes actorPalette() {
	Bytes out;
	for (uint32 i = 0; i < 48; i++) {
		putUint8(out, (uint8)(10 + i));
		putUint8(out, 20);
		putUint8(out, 30);
	}
	return out;
}

Bytes inventoryTables() {
	// The table holds uint16 entries indexed by item * 8 + strip - 1. Item 7 with strip 5 is entry
	// 60, at byte 120.
	Bytes out = filled(60500, 0);
	// Fixed action of item 7 with "Use" (strip 5) starts a relation.
	setUint16LE(out, (7 * 8 + 5 - 1) * 2, 1);
	return out;
}

} // namespace

// Floor rows are tested first, so the rectangles above row 200 never cover floor. Both rectangles
// are half-open, e.g. x 300..339.
uint8 floorColourAt(int x, int y) {
	if (y >= 200)
		return x < 512 ? kLeftFloorColour : kRightFloorColour;
	if (y >= 100 && y < 140 && x >= 300 && x < 340)
		return kDoorColour;
	if (y >= 100 && y < 140 && x >= 400 && x < 440)
		return kHighItemColour;
	return kNoFloorColour;
}

// Each run is 3 bytes: the colour and a uint16 count. A count stops at 0xFFFF, so the 102700 zero
// pixels before the door (100 full rows plus 300) become runs of 65535 and 37165.
Bytes buildFillRuns(const std::vector<uint8> &pixels) {
	Bytes out;
	size_t i = 0;
	while (i < pixels.size()) {
		size_t j = i;
		while (j < pixels.size() && pixels[j] == pixels[i] && j - i < 0xFFFF)
			j++;
		putUint8(out, pixels[i]);
		putUint16LE(out, (uint16)(j - i));
		i = j;
	}
	return out;
}

// Seven 256-byte tables. Table 0 maps the floor colours to regions 1 and 2, table 1 maps colours
// to hotspot items, tables 3 and 4 are all 0xFF and table 6 is the identity. Tables 2 and 5 stay
// zero.
Bytes paletteMaskChunk() {
	Bytes mask = filled(1792, 0);
	mask[kLeftFloorColour] = 1;
	mask[kRightFloorColour] = 2;
	mask[256 + kDoorColour] = kDoorItem;
	mask[256 + kHighItemColour] = kHighItem;
	for (int i = 0; i < 256; i++) {
		mask[768 + i] = 0xFF;
		mask[1024 + i] = 0xFF;
		mask[1536 + i] = (byte)i;
	}
	return mask;
}

// Route pairs are indexed from * 21 + to. Pair 1→2 is 23, so its three crossing points start at
// 125 + 23 * 12 = 401, and its byte at 5417 + 23 * 19 holds its second region. Item tables follow
// at 13796 and later, with one byte or one 4-byte point per item. The second point (320, 120) is
// the door rectangle's centre.
Bytes metadataChunk() {
	Bytes meta = filled(kMetadataSize, 0);
	// Crossing points between regions 1 and 2, both ways.
	for (int pair : {1 * 21 + 2, 2 * 21 + 1}) {
		const size_t at = 125 + (size_t)pair * 3 * 4;
		setPoint(meta, at, 512, 300);
		setPoint(meta, at + 4, 512, 350);
		setPoint(meta, at + 8, 512, 250);
	}
	meta[5417 + (1 * 21 + 2) * 19] = 2;
	meta[5417 + (2 * 21 + 1) * 19] = 1;

	meta[13796 + kDoorItem] = 4;
	setPoint(meta, 13817 + 4 * kDoorItem, kDoorWalkToX, kDoorWalkToY);
	setPoint(meta, 13901 + 4 * kDoorItem, 320, 120);
	meta[13985 + kDoorItem] = 0;
	auto verb = [&](uint8 item, uint8 strip, uint16 handler, uint16 mode) {
		// Door item 3 with strip 4 lands at 14006 + 4 * (3 * 8 + 3) = 14114.
		const size_t at = 14006 + 4 * (size_t)(item * 8 + strip - 1);
		setUint16LE(meta, at, handler);
		setUint16LE(meta, at + 2, mode);
	};
	verb(kDoorItem, 4, kLookAction, 1);
	verb(kDoorItem, 5, kUseAction, 0);
	verb(kDoorItem, 2, kTalkAction, 2);
	// Indexed by the relation item * 21 + the target item: 7 * 21 + 3 = 150, giving byte 15278.
	const size_t relation = 14678 + 4 * (size_t)(kRelationItem * 21 + kDoorItem);
	setUint16LE(meta, relation, kRelationAction);
	setUint16LE(meta, relation + 2, 1);
	return meta;
}

// Same layout as ImageFixtures::stripSprite. The record has run offset 0, left 600, width 10, rows
// 50..51 inclusive and 2 runs of 4 + 1 + 10 bytes each.
Bytes layerSpriteChunk() {
	// One strip frame: two rows of ten pixels at (600, 50).
	Bytes table, runs;
	putUint32LE(table, 0);
	putUint16LE(table, 600);
	putUint16LE(table, 10);
	putUint16LE(table, 50);
	putUint16LE(table, 51);
	putUint16LE(table, 2);
	for (uint16 y = 50; y <= 51; y++) {
		putUint32LE(runs, 600u | ((uint32)y << 16));
		putUint8(runs, 10);
		putBytes(runs, filled(10, kLayerColour));
	}
	putBytes(table, runs);
	return table;
}

RoomFiles standardRoom() {
	RoomFiles files;
	std::vector<uint8> floor((size_t)kWidth * kHeight);
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++)
			floor[(size_t)y * kWidth + x] = floorColourAt(x, y);

	Bytes picture = filled((size_t)kWidth * kHeight, kPictureColour);
	Bytes palette;
	for (int i = 0; i < 256; i++) {
		// Components stay within 0..63, a 6-bit palette range.
		putUint8(palette, (uint8)(i % 64));
		putUint8(palette, (uint8)((i / 4) % 64));
		putUint8(palette, 5);
	}
	files.chunks[0] = picture;
	files.chunks[1] = palette;
	files.chunks[2] = buildFillRuns(floor);
	files.chunks[3] = paletteMaskChunk();
	files.chunks[4] = metadataChunk();
	files.chunks[5] = layerSpriteChunk();

	for (uint32 facing = 0; facing < 6; facing++)
		files.resource000[52 + facing] = bodyStream();
	files.resource000[58] = bodyDescriptors();
	files.resource000[66] = actorPalette();
	files.resource000[50] = inventoryTables();
	// Bottom-panel art: the panel picture lies right after chunk 44 (1024-byte
	// rows, 189 of them, the last one 640 bytes), then the dialogue frame.
	files.resource000[44] = Bytes(1, 0);
	files.resource000[47] = Bytes(188 * 1024 + 640, kPanelColour);
	files.resource000[48] = Bytes(640 * 45, kPanelColour);

	TextFixtures::StageTextFileBuilder text;
	std::vector<std::string> inventory(10, "");
	inventory[kRelationItem - 1] = " key"; // rows count from 1
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, inventory, {"Static"})
	    .stage(kStage, {}, {" nothing", " wall", " door"}, {"Hello"});
	files.resource003 = text.build();
	return files;
}

// std::map iterates in id order, so chunks and entries are added in ascending id whatever order
// the test set them in.
void installRoom(GameFolder &folder, const RoomFiles &files) {
	ChunkArchiveBuilder archive;
	for (const auto &chunk : files.chunks)
		archive.chunk(chunk.first, chunk.second);
	folder.write("RESOURCE.A01", archive.build());
	Resource000Builder resource000;
	for (const auto &entry : files.resource000)
		resource000.entry(entry.first, entry.second);
	folder.write("RESOURCE.000", resource000.build());
	folder.write("RESOURCE.003", files.resource003);
}

// Six chunks are required, and chunk 5, the layer sprite, is the only arena chunk. The actor
// starts at (100, 300), inside floor region 1 (left of x 512, below row 200).
Velmora::PlayableSceneConfig roomConfig() {
	Velmora::SceneResourceLayout layout;
	layout.requiredChunkCount = 6;
	layout.firstArenaChunk = 5;
	layout.lastArenaChunk = 5;
	Velmora::SceneViewport viewport;
	viewport.initialX = 0;
	viewport.minX = 0;
	viewport.maxX = 384;
	Velmora::SceneActorPose pose;
	pose.x = 100;
	pose.y = 300;
	pose.facing = 2;
	return Velmora::PlayableSceneConfig(kRoom, layout, viewport, pose);
}

} // namespace RoomFixtures
