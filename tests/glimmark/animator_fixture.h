#ifndef TESTS_GLIMMARK_ANIMATOR_FIXTURE_H
#define TESTS_GLIMMARK_ANIMATOR_FIXTURE_H

// A console animator on a synthetic data image: object records, a frame
// table of four frames and one 4-byte-instruction script per object.

#include "glimmark_test.h"

#include "gamestate.h"
#include "gfx/animator_scd.h"
#include "graphics/pixelformat.h"

#include <array>

namespace GlimmarkTest {

inline const Graphics::PixelFormat kAnimatorFormat(4, 8, 8, 8, 8, 24, 16, 8, 0);

struct AnimatorBase {
	Glimmark::VMInfo vmInfo;
	Glimmark::GraphicsEngine::GfxState state{vmInfo};
};

using Instruction = std::array<uint8, 4>;

struct AnimatorRig : AnimatorBase {
	static const uint32 kBase = 0x10000;
	static const uint32 kFrameTable = 0x100;
	static const uint32 kFrames = 0x140;
	static const uint32 kScripts = 0x200;
	static const uint32 kScriptSize = 0x80;

	AnimatorRig() : image(0x1000, 0) {
		for (int f = 0; f < 4; f++)
			putBE16(image, kFrameTable + 2 * f, (uint16)(kFrames + 0x10 * f - kFrameTable));
	}
	/** Adds a record for object `obj` at (x, y) with `script`; the records' order is the calls' order. */
	void add(uint8 obj, std::vector<Instruction> script, uint8 flags = 0, int16 x = 0, int16 y = 0) {
		const uint32 rec = 12 * records;
		const uint32 at = kScripts + kScriptSize * records;
		image[rec] = obj;
		image[rec + 1] = flags;
		putBE16(image, rec + 2, (uint16)x);
		putBE16(image, rec + 4, (uint16)y);
		putBE32(image, rec + 6, kBase + kFrameTable);
		putBE16(image, rec + 10, (uint16)(at - rec - 12));
		for (size_t i = 0; i < script.size(); i++)
			for (int b = 0; b < 4; b++)
				image.at(at + 4 * i + b) = script[i][b];
		records++;
	}
	void init() {
		Glimmark::ResourcePointer list = at(0);
		an.initAnimations(list, (uint16)(12 * records), true);
	}
	void link(Bytes pairs) {
		Glimmark::ResourcePointer list(pairs.data(), (uint32)pairs.size(), 0, 0, false);
		an.linkAnimations(list, (uint16)pairs.size());
	}
	Glimmark::ResourcePointer at(uint32 offset) { return Glimmark::ResourcePointer(image.data(), (uint32)image.size(), offset, kBase, false); }
	/** The frame object `obj` shows: 0-3, or -1 for none. */
	int frame(uint8 obj) const {
		const Glimmark::AnimObject &a = an.object(obj);
		return a.hasFrame ? (int)(a.frame.pos() - kFrames) / 0x10 : -1;
	}
	int param(uint8 obj, int p) const { return an.getAnimParameter(obj, p); }

	Bytes image;
	uint32 records = 0;
	Glimmark::Animator_SCD an{&kAnimatorFormat, state, nullptr, nullptr, false};
};

} // namespace GlimmarkTest

#endif
