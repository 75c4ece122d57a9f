/*
 * Builds small synthetic chunk archives, palettes and stage texts for cut-scene and end-scene
 * tests, each as an inline function returning a fresh builder or byte vector. Archives are
 * composed from filled buffers, image-fixture pixel strips and block lists, and delta clips, while
 * stage texts come from StageTextFileBuilder with cues whose cue-field values are set by hand. No
 * state is shared between the functions. chainText gathers the cues of stages 910, 912, 920 and
 * 921 that officeArchive, clipArchive, finalArchive and scrollingArchive's scenes would read.
 */
#ifndef TESTS_VELMORA_CUT_SCENE_FIXTURES_H
#define TESTS_VELMORA_CUT_SCENE_FIXTURES_H

// Small synthetic archives and stage texts of the cut-scenes and end scenes.

#include "delta_clip_fixture.h"
#include "image_fixture.h"
#include "text_fixtures.h"
#include "velmora_fixtures.h"

#include "indexed_buffer.h"

#include <initializer_list>
#include <map>

namespace CutSceneFixtures {

using namespace VelmoraFixtures;
using TextFixtures::Cue;
using TextFixtures::StageTextFileBuilder;
using CueMap = std::map<std::pair<uint32, uint32>, Cue>;

// 1024 × 480 = 491,520 bytes; chunk 0 of the final, clip, dialogue and office archives has this
// size.
const uint32 kPictureBytes = 1024 * 480;
// The fill of every credits overlay block.
const uint8 kCreditColour = 99;

/** A 640 x 512 panel of `value` with one white pixel. */
inline Bytes panel(byte value) {
	// 640 × 512 = 327,680 bytes, all `value` except byte 5.
	Bytes bytes = filled(640 * 512, value);
	bytes[5] = 255;  // shown as 116
	return bytes;
}

// Chunks 0 and 1 are panels of 1 and 2, and chunk 2 is 768 bytes of 40. Each listed overlay gets a
// block list with one 3-byte block whose first field is its own chunk number, so the default gives
// chunks 3, 4 and 5 at 3, 4 and 5. An empty list leaves only chunks 0 to 2.
inline ChunkArchiveBuilder creditsArchive(std::initializer_list<uint32> overlays = {3, 4, 5}) {
	ChunkArchiveBuilder archive;
	archive.chunk(0, panel(1));
	archive.chunk(1, panel(2));
	archive.chunk(2, filled(768, 40));
	for (uint32 chunk : overlays)
		archive.chunk(chunk, ImageFixtures::blockList({{(uint16)chunk, 10, filled(3, kCreditColour)}}));
	return archive;
}

inline Bytes finalPalette() {
	Bytes palette(768, 0);
	// Each row is an index followed by three values written at index × 3. For example, {251, 1, 2,
	// 3} fills bytes 753 to 755. Every entry not listed stays 0.
	const byte entries[][4] = {{1, 10, 20, 30}, {2, 50, 10, 10}, {3, 63, 63, 63}, {0, 5, 5, 5}, {251, 1, 2, 3}};
	for (const auto &e : entries)
		for (int c = 0; c < 3; c++)
			palette[e[0] * 3 + c] = e[c + 1];
	return palette;
}

inline ChunkArchiveBuilder finalArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPictureBytes, 0));
	archive.chunk(1, finalPalette());
	archive.chunk(2, ImageFixtures::pixelStrip(29, 300, 200, 100));
	return archive;
}

inline Bytes finalText() {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	// Variants 0, 1 and 2 of text 1 get cues whose first field is 500, 501 and 502 in turn,
	// matching the three large rows.
	for (uint32 variant = 0; variant <= 2; variant++)
		cues[{1, variant}] = TextFixtures::Cue{(uint16)(500 + variant), 1, 0};
	TextFixtures::StageTextFileBuilder builder;
	builder.stage(920, cues, {"-"}, {"Uno", "Dos", "Tres"});
	return builder.build();
}

inline ChunkArchiveBuilder scrollingArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(768, 33));
	for (uint32 chunk = 1; chunk <= 4; chunk++)
		archive.chunk(chunk, ImageFixtures::blockList({{0, 10, filled(8, (byte)(10 * chunk))}}));
	archive.chunk(5, ImageFixtures::pixelStrip(6, 100, 300, 50));
	archive.chunk(6, ImageFixtures::pixelStrip(9, 200, 300, 60));
	archive.chunk(7, ImageFixtures::pixelStrip(4, 300, 300, 70));
	archive.chunk(8, ImageFixtures::pixelStrip(15, 400, 100, 80));
	return archive;
}

/** A stage of cues without speech; rows 500 on read "Linea". */
inline Bytes stageWith(uint32 stage, const CueMap &cues) {
	StageTextFileBuilder builder;
	builder.stage(stage, cues, {"-"}, {"Linea", "Linea", "Linea", "Linea", "Linea"});
	return builder.build();
}

// One record per frame, each a single fill run whose value is the frame number modulo 200, so the
// values repeat. For example, frame 205 fills 5. The modulo keeps the value within uint8 before
// the cast.
inline Bytes emptyClip(uint32 frames) {
	std::vector<DeltaClipFixtures::Bytes> records;
	for (uint32 f = 0; f < frames; f++)
		records.push_back(DeltaClipFixtures::frame(0, 0, {{DeltaClipFixtures::Run::fill(0, (uint8)(f % 200), 1)}}));
	return DeltaClipFixtures::clip(records);
}

inline ChunkArchiveBuilder clipArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPictureBytes, 4));
	archive.chunk(1, filled(768, 20));
	// Chunks 2 to 4 are four zero bytes each; chunk 5 is a 243-frame clip.
	for (uint32 chunk = 2; chunk <= 4; chunk++)
		archive.chunk(chunk, filled(4, 0));
	archive.chunk(5, emptyClip(243));
	return archive;
}

inline Bytes staticSpeech() {
	StageTextFileBuilder builder;
	// Four ids by two variants give eight cues in the first static block, where chainText sets
	// only variant 0.
	for (uint32 id : {223u, 224u, 225u, 226u})
		for (uint32 variant : {0u, 1u})
			builder.staticCue(StageTextFileBuilder::kFirstStaticBlock, id, variant, Cue{1, 1, 0});
	builder.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"Linea"});
	return builder.build();
}

inline ChunkArchiveBuilder clipsArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(768, 30));
	for (uint32 chunk = 1; chunk <= 4; chunk++)
		archive.chunk(chunk, ImageFixtures::pixelStrip(31, (uint16)(100 * chunk), 100, 10));
	return archive;
}

inline ChunkArchiveBuilder dialogueArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPictureBytes, 3));
	archive.chunk(1, filled(768, 20));
	archive.chunk(2, filled(16, 0));
	archive.chunk(3, ImageFixtures::pixelStrip(4, 100, 200, 50));
	archive.chunk(4, ImageFixtures::pixelStrip(20, 300, 200, 60));
	return archive;
}

/** RESOURCE.I09 of the office cut-scene. */
inline ChunkArchiveBuilder officeArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPictureBytes, 6));
	archive.chunk(1, filled(768, 25));
	// Chunks 2, 3, 4 and 9 are four zero bytes each.
	for (uint32 chunk : {2u, 3u, 4u, 9u})
		archive.chunk(chunk, filled(4, 0));
	archive.chunk(5, ImageFixtures::pixelStrip(36, 100, 150, 10));
	archive.chunk(6, ImageFixtures::blockList({{0, 0, filled(4, 7)}}));
	archive.chunk(7, ImageFixtures::pixelStrip(9, 180, 150, 60));
	archive.chunk(8, ImageFixtures::blockList({{0, 1, filled(4, 8)}}));
	for (uint32 chunk = 10; chunk <= 12; chunk++)
		archive.chunk(chunk, ImageFixtures::pixelStrip(60, (uint16)(500 + chunk), 60, 100));
	return archive;
}

/** RESOURCE.I10 of the intro's office scene. */
inline ChunkArchiveBuilder introOfficeArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPictureBytes, 6));
	archive.chunk(1, filled(768, 25));
	archive.chunk(2, Bytes{3, 0xE8, 0x03, 0, 0, 0});  // 1,000 pixels of material 3
	// All 1536 bytes are zero except byte 1283, which is 2.
	Bytes footsteps = filled(1536, 0);
	footsteps[1280 + 3] = 2;
	archive.chunk(3, footsteps);
	archive.chunk(4, filled(4, 0));
	archive.chunk(5, ImageFixtures::pixelStrip(36, 100, 150, 10));
	archive.chunk(6, ImageFixtures::blockList({{0, 470, filled(4, 7)}}));
	for (uint32 chunk = 7; chunk <= 9; chunk++)
		archive.chunk(chunk, ImageFixtures::pixelStrip(60, (uint16)(500 + chunk), 60, 100));
	for (uint32 chunk = 10; chunk <= 12; chunk++)
		archive.chunk(chunk, filled(768, (byte)(30 + chunk)));
	for (uint32 chunk = 13; chunk <= 17; chunk++)
		archive.chunk(chunk, ImageFixtures::blockList({{(uint16)(10 * chunk), 20, filled(4, (byte)chunk)}}));
	archive.chunk(18, ImageFixtures::pixelStrip(3, 300, 200, 40));
	archive.chunk(19, ImageFixtures::pixelStrip(6, 320, 200, 44));
	for (uint32 chunk = 20; chunk <= 22; chunk++)
		archive.chunk(chunk, ImageFixtures::pixelStrip(10, 320, 240, (uint8)(150 + chunk)));
	Bytes record;
	// Seven little-endian words make one 28-byte record, shared by chunks 24 and 26; chunks 23 and
	// 25 are 16 bytes of 1.
	for (uint32 word : {0u, 0u, 0u, 5u, 5u, 0u, 0u})
		putUint32LE(record, word);
	for (uint32 chunk : {23u, 25u})
		archive.chunk(chunk, filled(16, 1));
	for (uint32 chunk : {24u, 26u})
		archive.chunk(chunk, record);
	return archive;
}

/** RESOURCE.000 with the office cut-scene's actor entries (no frames described). */
inline Bytes officeResource000() {
	Resource000Builder file;
	// Entries 52 to 57 are ten bytes of 1 and entries 59 to 64 four bytes of 2. Entries 58 and 65
	// are never written; entry 66 is 75 bytes of 30.
	for (uint32 k = 0; k < 6; k++) {
		file.entry(52 + k, filled(10, 1));
		file.entry(59 + k, filled(4, 2));
	}
	file.entry(66, filled(75, 30));
	return file.build();
}

/** One RESOURCE.003 with every stage of the cut-scene chain, each cue one silent line. */
inline Bytes chainText() {
	StageTextFileBuilder builder;
	CueMap office, clip, final, scrolling;
	// The office stage maps variants 0 to 7 of text 4; the other three stages map only variant 0
	// of one text, all to the same cue.
	for (uint32 v = 0; v <= 7; v++)
		office[{4, v}] = Cue{500, 1, 0};
	clip[{5, 0}] = Cue{500, 1, 0};
	final[{1, 0}] = Cue{500, 1, 0};
	scrolling[{1, 0}] = Cue{500, 1, 0};
	for (uint32 id : {223u, 224u, 225u, 226u})
		builder.staticCue(StageTextFileBuilder::kFirstStaticBlock, id, 0, Cue{1, 1, 0});
	builder.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"Linea"});
	builder.stage(910, office, {"-"}, {"Linea"});
	builder.stage(912, clip, {"-"}, {"Linea"});
	builder.stage(920, final, {"-"}, {"Linea"});
	builder.stage(921, scrolling, {"-"}, {"Linea"});
	return builder.build();
}

} // namespace CutSceneFixtures

#endif
