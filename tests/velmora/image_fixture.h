/*
 * Encodes test images as little-endian byte streams. stripSprite writes one 14-byte table record
 * per frame (run offset, left, width, top, bottom, run count) and then every frame's runs, each a
 * packed x | y << 16 word, an 8-bit length and its pixels. blockList writes a 16-bit run count and
 * then runs with 16-bit lengths. pixelStrip builds one-pixel frames on top of stripSprite.
 */
#ifndef TESTS_VELMORA_IMAGE_FIXTURE_H
#define TESTS_VELMORA_IMAGE_FIXTURE_H

// Builders of the strip-sprite and block-list images of resource chunks.

#include "velmora_fixtures.h"

#include <vector>

namespace ImageFixtures {

using VelmoraFixtures::Bytes;
using VelmoraFixtures::putBytes;
using VelmoraFixtures::putUint16LE;
using VelmoraFixtures::putUint32LE;
using VelmoraFixtures::putUint8;

struct Run {
	uint16 x;
	uint16 y;
	Bytes pixels;
};

struct StripFrame {
	uint16 left, width, top, bottom;
	std::vector<Run> runs;
};

// Each record's run offset counts from the start of the runs area, not the file. For example, a
// first frame with one 3-pixel run takes 4 + 1 + 3 = 8 run bytes, so the second record holds 8.
inline Bytes stripSprite(const std::vector<StripFrame> &frames) {
	Bytes table, runs;
	for (const StripFrame &frame : frames) {
		putUint32LE(table, (uint32)runs.size());
		putUint16LE(table, frame.left);
		putUint16LE(table, frame.width);
		putUint16LE(table, frame.top);
		putUint16LE(table, frame.bottom);
		putUint16LE(table, (uint16)frame.runs.size());
		for (const Run &run : frame.runs) {
			putUint32LE(runs, run.x | ((uint32)run.y << 16));
			// The length is a single byte here, so a run's pixels must number 255 or fewer to read
			// back intact.
			putUint8(runs, (uint8)run.pixels.size());
			putBytes(runs, run.pixels);
		}
	}
	putBytes(table, runs);
	return table;
}

inline Bytes blockList(const std::vector<Run> &runs) {
	Bytes out;
	putUint16LE(out, (uint16)runs.size());
	for (const Run &run : runs) {
		// Unlike strip runs, block-list lengths take 16 bits.
		putUint32LE(out, run.x | ((uint32)run.y << 16));
		putUint16LE(out, (uint16)run.pixels.size());
		putBytes(out, run.pixels);
	}
	return out;
}

/** A strip of `count` frames, frame f one pixel of `colour` + f at (x + f, y). */
inline Bytes pixelStrip(uint16 count, uint16 x, uint16 y, uint8 colour) {
	std::vector<StripFrame> frames;
	for (uint16 f = 0; f < count; f++)
		frames.push_back(StripFrame{(uint16)(x + f), 1, y, y, {{(uint16)(x + f), y, {(byte)(colour + f)}}}});
	return stripSprite(frames);
}

} // namespace ImageFixtures

#endif
