// The boot logo sequence, state by state, on the console animator and palette.

#include "animator_fixture.h"
#include "palette_fixture.h"

#include "gfx/staticres_scd.h"
#include "resources/util.h"

#include <gtest/gtest.h>

using namespace GlimmarkTest;
using Glimmark::StaticRes_SCD;

namespace {

// Palette rig with a console animator that draws the boot logo into a 256 by 224 screen of four
// bytes per pixel.
struct BootLogoRig : PaletteRig {
	Glimmark::Animator_SCD an{&kAnimatorFormat, state, &palette, nullptr, false};
	std::vector<uint8> screen = std::vector<uint8>(256 * 224 * 4);

	int frame(int s) { return an.drawBootLogoFrame(screen.data(), s); }
	/** Calls state `s` until it changes; the number of calls. */
	int callsIn(int s) {
		int calls = 0;
		// The call that returns the new state is counted too; total sums the calls over all
		// states.
		for (int n = s; n == s; calls++)
			n = frame(s);
		total += calls;
		return calls;
	}
	int total = 0;
	uint16 vramWord(uint16 addr) const {
		return (uint16)(an.renderer()->readVRAM(addr) << 8 | an.renderer()->readVRAM(addr + 1));
	}
};

} // namespace

TEST(GlimmarkBootLogo, PackedImagesDecodeToTheirSizes) {
	for (int i = 0; i < 4; i++) {
		const std::vector<uint8> &src = StaticRes_SCD::bootSeqData(i);
		std::vector<uint8> out(0x10000);
		// The first two bytes of each packed image are its decoded size, high byte first.
		const uint32 size = (uint32)(src[0] << 8 | src[1]);
		EXPECT_EQ(size, StaticRes_SCD::kBootImageSizes[i]);
		EXPECT_EQ(Glimmark::Util::decodeSCDData(src.data() + 2, (uint32)src.size() - 2, out.data(), 0x10000), size);
	}
	EXPECT_EQ(StaticRes_SCD::bootSeqData(4).size(), (size_t)StaticRes_SCD::kBootTextLength);
}

TEST(GlimmarkBootLogo, PackerRoundTrips) {
	// Empty, one-byte, uniform and patterned inputs; the output buffer is 16 bytes longer and cut
	// to the count the decoder returns.
	std::vector<Bytes> inputs = {{}, {7}, Bytes(100, 0x55), Bytes(2000, 0)};
	Bytes mixed;
	for (int i = 0; i < 3000; i++)
		mixed.push_back((uint8)((i * 7) ^ (i >> 3) ^ (i % 37 == 0 ? 0xFF : 0)));
	inputs.push_back(mixed);
	for (const Bytes &in : inputs) {
		const std::vector<uint8> packed = StaticRes_SCD::packSCDData(in.data(), (uint32)in.size());
		Bytes out(in.size() + 16);
		const uint32 n = Glimmark::Util::decodeSCDData(packed.data(), (uint32)packed.size(), out.data(), (uint32)out.size());
		out.resize(n);
		EXPECT_EQ(out, in);
	}
}

TEST(GlimmarkBootLogo, StatesEndAfterTheirCallsAndTheSequenceEndsDark) {
	BootLogoRig r;
	// State 0 returns the next state after one call, which callsIn() never counts; hence total + 1
	// below.
	EXPECT_EQ(r.frame(0), 1);
	// The text screen: the first entry of the text table on plane A, tile 0x100 on.
	const std::vector<uint8> &text = StaticRes_SCD::bootSeqData(4);
	// Text table entries are tile numbers added to 0x100 and written as name-table words.
	EXPECT_EQ(r.vramWord(0xE294), 0x0100 + text[0]);
	EXPECT_EQ(r.vramWord(0xEB8C + 2 * 20), 0x0100 + text[106]);
	EXPECT_EQ(r.callsIn(1), 180);
	EXPECT_EQ(r.callsIn(2), 2);
	EXPECT_EQ(r.palette.workingColor(0x36), 0x0060);
	EXPECT_EQ(r.frame(3), 4);
	EXPECT_EQ(r.vramWord(0xE200), 0x6001);
	EXPECT_EQ(r.vramWord(0xE140), 0x6003);
	EXPECT_EQ(r.vramWord(0xE080), 0x0260);
	EXPECT_EQ(r.vramWord(0xBE00), 0x0088);
	EXPECT_EQ(r.vramWord(0xBE04), 0xE004);
	EXPECT_EQ(r.callsIn(4), 43);
	EXPECT_EQ(r.vramWord(0xB800), 0x0100);
	EXPECT_EQ(r.callsIn(5), 17);
	EXPECT_EQ(r.callsIn(6), 116);
	// State 7 may take one call more or less.
	EXPECT_NEAR(r.callsIn(7), 20, 1);
	r.callsIn(8);
	r.callsIn(9);
	EXPECT_EQ(r.palette.workingColor(0), 0x0EEE);
	EXPECT_EQ(r.callsIn(10), 512);
	EXPECT_EQ(r.vramWord(0xBE00), 0);
	EXPECT_EQ(r.callsIn(11), 40);
	// About sixteen seconds, and every colour lowered towards black.
	EXPECT_NEAR(r.total + 1, 960, 100);
	for (int i = 1; i < 64; i++)
		EXPECT_LE(r.palette.workingColor(i) & 0xF, 0x4) << i;
	// The final state returns itself, so the sequence stays at 12.
	EXPECT_EQ(r.frame(12), 12);
}
