#ifndef TESTS_GLIMMARK_PALETTE_FIXTURE_H
#define TESTS_GLIMMARK_PALETTE_FIXTURE_H

// A Mega-CD palette over a recording host palette, and a module image to hold
// the palette event records and colour tables the tests build.

#include "backend/system.h"

#include "gamestate.h"
#include "gfx/palette_scd.h"
#include "glimmark_test.h"

#include <vector>

namespace GlimmarkTest {

class RecordingPaletteManager : public PaletteManager {
public:
	void setPalette(const byte *colors, uint start, uint num) override {
		calls++;
		last.assign(colors, colors + num * 3);
		lastStart = start;
	}
	void grabPalette(byte *colors, uint start, uint num) const override {}
	int calls = 0;
	uint lastStart = 0;
	std::vector<byte> last;
};

/** An image at the module address; records and colour tables are put into it by offset. */
class PaletteImage {
public:
	static const uint32 kBase = 0x28000;
	explicit PaletteImage(size_t size = 0x400) : bytes(size, 0) {}

	/** A record at `at`: header, then the parameter addresses (offsets in this image), then 0xFFFF. */
	void record(size_t at, uint8 opcode, uint8 delay, uint8 first, uint8 countMinus1, std::vector<uint32> params) {
		bytes.at(at) = opcode;
		bytes.at(at + 1) = delay;
		bytes.at(at + 2) = first;
		bytes.at(at + 3) = countMinus1;
		size_t p = at + 4;
		for (uint32 param : params) {
			putBE32(bytes, p, kBase + param);
			p += 4;
		}
		putBE16(bytes, p, 0xFFFF);
	}
	void colors(size_t at, std::vector<uint16> words) {
		for (size_t i = 0; i < words.size(); i++)
			putBE16(bytes, at + 2 * i, words[i]);
	}
	Glimmark::ResourcePointer at(size_t offset) {
		return Glimmark::ResourcePointer(bytes.data(), (uint32)bytes.size(), (uint32)offset, kBase, false);
	}

	Bytes bytes;
};

struct PaletteRig {
	PaletteRig() : state(vmInfo), palette(nullptr, &pm, state) {}
	Glimmark::VMInfo vmInfo;
	Glimmark::GraphicsEngine::GfxState state;
	RecordingPaletteManager pm;
	Glimmark::SCDPalette palette;
};

} // namespace GlimmarkTest

#endif
