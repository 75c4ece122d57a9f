#include "qorv2_fixtures.h"

#include "common/memstream.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

/** A delta-animation payload of `total` frames; frame i has i % 3 + 1 strips (frame 3 points past the file). */
Bytes deltaPayload(uint16_t total, uint16_t strips = 0) {
	Writer w;
	w.text("KVRDDLTA").le32(0).le16(total);
	const size_t tables = w.size();
	w.fill(3 * 4096);
	Bytes palette(768);
	for (size_t i = 0; i < 768; i++)
		palette[i] = (uint8_t)(i % 64);
	w.bytes(palette);
	for (int t = 0; t < 3; t++) {
		for (int i = 0; i < 512 && i < total; i++) {
			w.patchLe32(tables + t * 4096 + 4 * i, i == 3 ? 0x7FFFFFF0 : (uint32_t)w.size());
			const uint16_t count = strips ? strips : (uint16_t)(i % 3 + 1);
			w.le16(count);
			for (int s = 0; s < count && s < 3; s++)
				w.le16((uint16_t)(10 * t + s)).le16(4).le16(0).le16(0);
		}
	}
	return w.data;
}

} // namespace

class Qorv2Resources : public EngineFixture {
protected:
	/** An engine whose scene table names `payloads` as types 1, 2, ... */
	Qorv2Engine &withResources(const std::vector<Bytes> &payloads) {
		Writer w;
		w.fill(32);
		Common::Array<uint32> table;
		for (const Bytes &p : payloads) {
			table.push_back((uint32)w.size());
			w.le32((uint32)p.size()).bytes(p);
		}
		Qorv2Engine &e = engineOver(w.data, 1);
		e._sceneResourceOffsets = table;
		return e;
	}
};

TEST_F(Qorv2Resources, DeltaAnimationsPickTheirTableByDetailLevel) {
	struct Case {
		uint16_t total;
		uint16_t level;
		bool fullRate;
		int frames; ///< -1: the load fails
	};
	for (const Case &c : std::vector<Case>{{512, 1, false, 512},
	                                       {10, 2, false, 4},
	                                       {2, 2, false, -1},
	                                       {10, 3, false, 2},
	                                       {10, 4, false, 2},
	                                       {4, 3, false, -1},
	                                       {10, 3, true, 10},
	                                       {10, 0, false, 10},
	                                       {10, 7, false, 10}}) {
		Qorv2Engine &e = withResources({deltaPayload(c.total)});
		e._panelOption = c.level;
		e._deltaState.sfxEvents.push_back({1, "BOOM", false});
		e._resourceStream->seek(5);
		EXPECT_EQ(e.loadDeltaAnimResource(1, 0, c.fullRate), c.frames >= 0) << c.total << "/" << c.level;
		EXPECT_EQ(e._resourceStream->pos(), 5);
		if (c.frames < 0) {
			EXPECT_FALSE(e._deltaState.loaded);
			continue;
		}
		EXPECT_EQ(e._deltaState.numFrames, c.frames);
		EXPECT_EQ(e._deltaState.sfxEvents.size(), 1u) << "sound effects survive a load";
	}
	Qorv2Engine &e = withResources({deltaPayload(513)});
	EXPECT_FALSE(e.loadDeltaAnimResource(1, 0, false));
}

TEST_F(Qorv2Resources, DeltaFramesReadTheirStrips) {
	Qorv2Engine &e = withResources({deltaPayload(6)});
	ASSERT_TRUE(e.loadDeltaAnimResource(1, 0, true));
	ASSERT_EQ(e._deltaState.frameList.size(), 6u);
	EXPECT_EQ(e._deltaState.frameList[2].strips.size(), 3u);
	EXPECT_EQ(e._deltaState.frameList[2].strips[1].row, 1);
	EXPECT_EQ(e._deltaState.frameList[2].strips[1].spans.size(), 4u);
	EXPECT_TRUE(e._deltaState.frameList[3].strips.empty()) << "a frame past the file stays empty";
	byte r, g, b;
	e._deltaState.palette.get(1, r, g, b);
	EXPECT_EQ(r, 3);

	Qorv2Engine &big = withResources({deltaPayload(1, 401), deltaPayload(1, 400)});
	ASSERT_TRUE(big.loadDeltaAnimResource(1, 0, true));
	EXPECT_TRUE(big._deltaState.frameList[0].strips.empty()) << "401 strips are out of range";
	ASSERT_TRUE(big.loadDeltaAnimResource(2, 0, true));
	EXPECT_EQ(big._deltaState.frameList[0].strips.size(), 400u);
	EXPECT_EQ(big._deltaState.frameList[0].strips[0].spans.size(), 4u);
}

TEST_F(Qorv2Resources, OverlayFontsReplaceOnlyWhatTheyHold) {
	auto font = [](std::vector<int> heights) {
		Writer w;
		w.text("KVRDFONT0100").le16((uint16_t)heights.size());
		for (size_t i = 0; i < heights.size(); i++)
			w.bytes(glyphRecord((uint8_t)('a' + i), 1, (uint16_t)heights[i], 1));
		return w.data;
	};
	Qorv2Engine &e = withResources({font(std::vector<int>(40, 5)), font({12, 18, 9}), Writer().fill(12).le16(257).data,
	                                Writer().fill(12).le16(0).data});
	ASSERT_TRUE(e.loadOverlayFont(1, 0));
	ASSERT_TRUE(e.loadOverlayFont(2, 0));
	EXPECT_EQ(e._text._overlayGlyphCount, 3);
	EXPECT_EQ(e._text._overlayLineHeight, 18);
	EXPECT_EQ(e._text._overlayGlyphs[5].code, 'f') << "entries past the count keep the old font";
	EXPECT_FALSE(e.loadOverlayFont(3, 0));
	EXPECT_FALSE(e.loadOverlayFont(4, 0));
	EXPECT_FALSE(e.loadOverlayFont(9, 0));
	EXPECT_EQ(e._text._overlayGlyphCount, 3);
}

TEST(Qorv2Text, GlyphTablesHoldAtMost256) {
	TestSupport::WarningCapture log;
	Writer w;
	for (int i = 0; i < 300; i++)
		w.bytes(glyphRecord((uint8_t)i, 1, 1, 1));
	w.u8(0xAB);
	Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
	GlyphTable table;
	table.read(&stream, 300, "test");
	EXPECT_EQ(table.count, 256);
	EXPECT_EQ(stream.readByte(), 0xAB) << "the dropped glyphs are read past";
	EXPECT_EQ(log.count("only 256 kept"), 1u);
}

TEST_F(Qorv2Resources, StringsAreDescrambledTextByText) {
	const std::vector<std::string> texts = {"Guten Tag", "", "Ein langer Satz mit Umlauten \x84\x94\x81", "Ende"};
	const Bytes block = scrambleEntries(texts);
	Common::MemoryReadStream stream(block.data(), (uint32)block.size());
	Qorv2Engine &e = makeEngine();
	const Common::Array<Common::String> all = e.decodeStrings(&stream, 0, 4, 1, 0);
	ASSERT_EQ(all.size(), 4u);
	for (size_t i = 0; i < texts.size(); i++)
		EXPECT_EQ(std::string(all[i].c_str()), texts[i]);
	EXPECT_TRUE(e.decodeStrings(&stream, 0, 0, 1, 0).empty());
	const int third = 2 + 9 + 2;
	EXPECT_EQ(e.computeStringIndex(&stream, 0), 0);
	EXPECT_EQ(e.computeStringIndex(&stream, 11), 1);
	EXPECT_EQ(e.computeStringIndex(&stream, third), 2) << "the empty entry counts like any other";
	EXPECT_EQ(stringKey(1), stringKey(257));
}

TEST_F(Qorv2Resources, AmigaStringsArePlainBigEndian) {
	Writer w;
	w.be16(3).text("abc").be16(2).text("de");
	Common::MemoryReadStream stream(w.data.data(), (uint32)w.size());
	Qorv2Engine &e = makeEngine(Common::kPlatformAmiga);
	EXPECT_EQ(e.decodeStrings(&stream, 5, 1, 1, 0), Common::Array<Common::String>({"de"}));
	EXPECT_EQ(e.computeStringIndex(&stream, 5), 1);
}
