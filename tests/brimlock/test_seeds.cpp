// Writes the fuzz seeds from the test fixtures when BRIMLOCK_SEED_DIR names
// the corpus folder (fuzz/corpus); skipped otherwise.

#include "fixtures.h"
#include "path_fixture.h"
#include "script_assembler.h"
#include "seeds.h"

#include "support/tempdir.h"

#include "common/memstream.h"
#include "common/serializer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace BrimlockTest;

namespace {

// Puts one selector byte in front of the data, e.g. withKind(1, {9, 9}) gives {1, 9, 9}. The
// resources seeds use 0 to 4 for picture, palette, font, script and text, and the saved walk graph
// uses 1.
Bytes withKind(uint8_t kind, const Bytes &data) {
	Bytes result{kind};
	result.insert(result.end(), data.begin(), data.end());
	return result;
}

} // namespace

// With the variable unset the test stops before allSeeds runs, so an ordinary test run writes no
// files.
TEST(BrimlockSeeds, WriteFuzzCorpus) {
	if (!getenv("BRIMLOCK_SEED_DIR"))
		GTEST_SKIP() << "BRIMLOCK_SEED_DIR not set";
	for (const auto &seed : allSeeds())
		writeSeed(seed);
}

std::vector<Seed> BrimlockTest::allSeeds() {
	std::vector<Seed> seeds;
	// The archive seed is the directory's byte count as a u32, then the scrambled two-entry
	// directory, then the KRO body, so the KRO data begins at offset 4 + directory.size().
	const Bytes directory = buildScrambledDirectory({{"ETQELTXT", 0}, {"E_SPEECH", 1}}, 0xA5);
	Writer archive;
	archive.u32((uint32_t)directory.size()).raw(directory);
	archive.raw(buildKro({{bytesOf("stored entry"), false}, {Bytes(200, 'z'), true}, {bytesOf("dummy"), false}}));
	seeds.push_back({"brimlock_archive", "archive", archive.bytes});

	// Picture body: u16 4 and u16 2, followed by 4 × 2 = 8 bytes of value 3. The palette seed
	// after it is 768 = 256 × 3 bytes.
	seeds.push_back({"brimlock_resources", "picture", withKind(0, Writer().u16(4).u16(2).raw(Bytes(8, 3)).bytes)});
	seeds.push_back({"brimlock_resources", "palette", withKind(1, Bytes(768, 9))});
	seeds.push_back({"brimlock_resources", "font",
	                 withKind(2, buildFont('A', {{2, 2, 0, 1, 3, {1, 2, 3, 0}}, {0, 0, 0, 0, 5, {}}}))});
	seeds.push_back({"brimlock_resources", "script", withKind(3, Writer().u16(2).u16(3).raw({1, 2, 3}).bytes)});
	seeds.push_back({"brimlock_resources", "text",
	                 withKind(4, buildText({{"GREET", true, 7, {{"Hello", "there"}, {}}}, {"B", false, 1, {}}}, "XSP"))});

	// 12 × 10 = 120 pixels. Every fifth one is 0 and the rest keep the low byte of their index,
	// e.g. i = 5 gives 0 and i = 6 gives 6, so the cel has both zero pixels and changing values.
	Bytes pixels(12 * 10);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(i % 5 ? i : 0);
	seeds.push_back({"brimlock_animation", "animation",
	                 buildAnimation({{0x80, {{1, 0, {{3, -4}}}, {0, 1, {{1, 1}}}}}, {0, {{1, 1, {{0, 0}}}}}},
	                                {{12, 10, encodeCel(12, 10, pixels)}, {2, 1, encodeCel(2, 1, {1, 2})}},
	                                {{{0, 10, 1, 2}, {1, 20, -1, -2}}})});
	seeds.push_back({"brimlock_animation", "cursor", buildCursorAnimation()});
	{
		using namespace Op;
		Code init = Code().add(setGlobal(1, k(4))).add(stopSelf(0));
		Code loop = Code().w({0x29}).add(setGlobal(2, binary(0x0E, global(1), k(1)))).w({0x2A, 0x15});
		loop.add(binary(0x08, global(2), k(10))).w({0x04, -12}).add(sleep(5)).w({0x24}).add(unary(0x2C, k(2)));
		Code partner = Code().add(unary(0x2C, k(1))).w({0x17, 5, 3, 0x36}).add(k(0x8001)).add(unary(0x26, k(7)));
		partner.add(unary(0x83, k(1)));
		seeds.push_back({"brimlock_scripts", "program", buildScriptProgram({init, loop, partner})});
	}

	// resize zero-fills the header, so the u32 2 lands at offset 0x30 and the end-of-track meta
	// event FF 2F 00 at 0x300.
	Writer hmp;
	hmp.str("HMIMIDIP");
	hmp.bytes.resize(0x30);
	hmp.u32(2);
	hmp.bytes.resize(0x300);
	hmp.raw({0x00, 0xFF, 0x2F, 0x00});
	const Bytes track = {0x85, 0x90, 0x3C, 0x40, 0x01, 0x82, 0x90, 0x3E, 0x40, 0x80, 0xFF, 0x01, 0x01, 'x',
	                     0x80, 0xC0, 0x05, 0x80, 0xFF, 0x2F, 0x00};
	// The block header is three u32 fields, so its length is 12 plus the 21 event bytes, giving
	// 33.
	hmp.u32(1).u32(12 + (uint32_t)track.size()).u32(0).raw(track);
	seeds.push_back({"brimlock_hmp", "hmp", hmp.bytes});

	// Two 32 × 16 frames. i / 7 % 4 draws runs of seven pixels cycling 0 to 3, and frame1 differs
	// only at bytes 40 to 89; its chunk is built with frame0 passed as the previous frame.
	Bytes frame0(32 * 16), frame1;
	for (size_t i = 0; i < frame0.size(); i++)
		frame0[i] = (uint8_t)(i / 7 % 4);
	frame1 = frame0;
	for (size_t i = 40; i < 90; i++)
		frame1[i] = 3;
	seeds.push_back({"brimlock_mux", "mux",
	                 buildMux(32, 16, 11025, 1470,
	                          {{{0x70, Bytes(768, 3)}, {0x06, Bytes(40, 0x80)}, muxVideoChunk(frame0, nullptr, false), {5, {}}},
	                           {muxVideoChunk(frame1, &frame0, true), {5, {}}},
	                           {},
	                           {muxVideoChunk(frame0, nullptr, true), {4, {}}}})});

	const Bytes wav = buildWav(64);
	Writer lip;
	lip.str("speech").u8(0).u32((uint32_t)wav.size() + 4).raw(wav).u32(3);
	// Same layout as buildLipSync in test_talkie.cpp. After the wave come time scale 3 and 8 = 4 ×
	// 2 channels. The first channel has 2 items, flag 1, parent -1 (0xFFFF) and multiplier 0; the
	// second has 1 item, flag 0, parent 0 and multiplier 5.
	lip.u32(8).u32(4).u8(1).u16(0xFFFF).u16(0).u8(2).u8(10).u8(3).u8(20).u32(2).u8(0).u16(0).u16(5).u8(1).u8(1);
	seeds.push_back({"brimlock_lipsync", "lipsync", lip.bytes});
	seeds.push_back({"brimlock_lipsync", "wav", wav});

	Writer thumbnail;
	// 16 × 12 pixels at two bytes each give the 384 bytes after the 768-byte palette. i * 5 and i
	// * 3 wrap when written as u8.
	thumbnail.u16(16).u16(12).u8(1);
	for (int i = 0; i < 768; i++)
		thumbnail.u8(i * 5);
	for (int i = 0; i < 16 * 12 * 2; i++)
		thumbnail.u8(i * 3);
	seeds.push_back({"brimlock_thumbnail", "rgb565", thumbnail.bytes});

	// Two squares of two triangles each, built and searched command by command.
	Writer graph;
	graph.u8(0);
	const int corners[6][2] = {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {100, 100}, {200, 100}};
	// Node command 0 carries index, x, y and 50 + y / 2, which is 50 on the top row and 100 on the
	// bottom row.
	for (int i = 0; i < 6; i++)
		graph.u8(0).u8(i).u16(corners[i][0]).u16(corners[i][1]).u8(50 + corners[i][1] / 2);
	const int sides[9][2] = {{0, 1}, {1, 4}, {4, 0}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 1}, {5, 4}};
	for (int i = 0; i < 9; i++)
		graph.u8(0x81).u16(i).u8(sides[i][0]).u8(sides[i][1]);
	// Each square is split along a diagonal, 0–4 and 1–5, which is why the nine sides include 4–0
	// and 5–1.
	const int triangles[4][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
	for (int i = 0; i < 4; i++)
		graph.u8(0x82).u8(i).u8(triangles[i][0]).u8(triangles[i][1]).u8(triangles[i][2]);
	// Both requests start at (10, 50). The first aims at x 300, past the corners' right edge at
	// 200; the second aims at (190, 50), inside the right square.
	graph.u8(4).u8(5).u16(10).u16(50).u16(300).u16(50);
	graph.u8(0x83).u16(2).u8(5).u16(10).u16(50).u16(190).u16(50);
	seeds.push_back({"brimlock_walkgraph", "commands", graph.bytes});
	{
		Brimlock::PathSystem band;
		buildBand(band, 12);
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		Common::Serializer s(nullptr, &out);
		// A Serializer with only a write stream saves, so syncState writes the band into out.
		band.syncState(s);
		// Kind 1 keeps this saved form apart from the commands seed, whose first byte is 0.
		seeds.push_back({"brimlock_walkgraph", "saved", withKind(1, Bytes(out.getData(), out.getData() + out.size()))});
	}
	return seeds;
}
