/*
 * Builds the chunk archives of chapter 3's title card and machine-room cut-scene: each function
 * fills a ChunkArchiveBuilder with numbered chunks of single-value backgrounds and palettes and
 * pixel strips in known rows and colours. A test can then tell from a pixel's colour and row which
 * chunk drew it.
 */
#ifndef TESTS_VELMORA_CHAPTER3_FIXTURES_H
#define TESTS_VELMORA_CHAPTER3_FIXTURES_H

// The synthetic archives of chapter 3's title card and machine-room cut-scene.

#include "cut_scene_fixtures.h"
#include "image_fixture.h"

#include "chapter3/scene3000.h"

namespace Chapter3Fixtures {

using namespace VelmoraFixtures;

// Distinct fill values, so a test can tell which chunk painted a pixel.
const uint8 kCardBackground = 3;
const uint8 kTopOverlayColour = 77;
const uint8 kLowOverlayColour = 78;
const uint8 kWindmillColour = 100;
const uint8 kFigureColour = 150;
const uint8 kWindowFigureColour = 180;
const uint16 kWindmillY = 200, kFigureY = 250, kWindowFigureY = 260;

/** RESOURCE.C00: sprites in rows 200, 250 and 260; the block list touches row 10 (top) and row 100. */
inline ChunkArchiveBuilder cardArchive(bool withClip = true) {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(Velmora::kPresentationBufferBytes, kCardBackground));
	archive.chunk(1, filled(768, 40));
	archive.chunk(2, ImageFixtures::blockList({{300, 10, filled(4, kTopOverlayColour)},
	                                           {300, 100, filled(4, kLowOverlayColour)}}));
	archive.chunk(3, ImageFixtures::pixelStrip(30, 300, kWindmillY, kWindmillColour));
	archive.chunk(4, ImageFixtures::pixelStrip(8, 400, kFigureY, kFigureColour));
	archive.chunk(5, ImageFixtures::pixelStrip(8, 400, kWindowFigureY, kWindowFigureColour));
	// Chunk 6 is an empty clip of kClipFrames frames; withClip false leaves it out so the archive
	// lacks the clip.
	if (withClip)
		archive.chunk(6, CutSceneFixtures::emptyClip(Velmora::Scene3000::kClipFrames));
	return archive;
}

/** RESOURCE.C11: every picture, palette (of its fixed size) and strip of the machine-room cut-scene. */
inline ChunkArchiveBuilder machineRoomArchive(uint32 shortPalette = 360) {
	ChunkArchiveBuilder archive;
	for (uint32 picture : {0u, 4u, 10u, 19u, 22u, 27u})
		archive.chunk(picture, filled(CutSceneFixtures::kPictureBytes, (byte)picture));
	// Chunk 20's palette takes shortPalette bytes, 360 unless given; the others keep fixed sizes
	// of 744 or 768.
	const std::pair<uint32, uint32> palettes[] = {{1, 744}, {5, 768}, {11, 768}, {20, shortPalette},
	                                              {23, 768}, {25, 768}, {28, 768}};
	for (const auto &[chunk, size] : palettes)
		archive.chunk(chunk, filled(size, 40));
	// Chunk and image count; each strip is drawn in row 100 and colour 150, with 20 * chunk as its
	// second argument, e.g. 280 for chunk 14.
	const std::pair<uint32, uint16> strips[] = {{2, 8},   {3, 5},   {6, 32},  {7, 10},  {8, 10},  {9, 32},
	                                            {12, 1},  {13, 10}, {14, 31}, {15, 31}, {16, 10}, {17, 10},
	                                            {18, 9},  {21, 5},  {24, 8},  {26, 4},  {29, 3}};
	for (const auto &[chunk, images] : strips)
		archive.chunk(chunk, ImageFixtures::pixelStrip(images, (uint16)(20 * chunk), 100, 150));
	return archive;
}

} // namespace Chapter3Fixtures

#endif
