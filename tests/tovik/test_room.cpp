// Room data: areas, mask, texts, dialogue data and animation banks, and
// their damaged forms.

#include "common/textconsole.h"

#include "resources/room_text.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

// Tests that load room resources by id use startEngine(); tests that feed byte buffers straight to
// a decoder only need makeEngine().
class TovikRoom : public EngineFixture {};

TEST_F(TovikRoom, LoadsEveryStepOrOnlyThoseAsked) {
	Tovik::TovikEngine &e = startEngine();
	// The five ids load palette, picture, areas, mask and text, and each check reads one known
	// value back. Picture pixel 1000 is 1000 % 0xC0 = 40. The mask is still 0 on row 49, 1 at
	// column 159 of row 50, and 2 at column 319 of row 143.
	e.loadRoomData(kRoomPalette, kRoomPicture, kRoomAreas, kRoomMask, kRoomTextId);
	EXPECT_EQ(e._targetPalette[5], 5);
	EXPECT_EQ(e._roomLayer[1000], 1000 % 0xC0);
	EXPECT_EQ(e._roomObjectAreas[2].area, 2);
	EXPECT_EQ(e._roomObjectAreas[1].object, 1);
	EXPECT_EQ(e._roomMaskLayer[49 * 320], 0);
	EXPECT_EQ(e._roomMaskLayer[50 * 320 + 159], 1);
	EXPECT_EQ(e._roomMaskLayer[143 * 320 + 319], 2);
	EXPECT_STREQ(e._roomObjectNames[1], "window");
	EXPECT_STREQ(e._globalDialogueTexts[201], "Hello there");
	// Dialogue entry 200 must come back as an empty string, not a null pointer, while its
	// neighbour 201 holds text.
	EXPECT_STREQ(e._globalDialogueTexts[200], "");
	EXPECT_EQ(e._roomWalkRowTables[2][100], 50);

	// Filling the mask with 7 and palette entry 5 with 99 shows which layers a call rewrites. Only
	// the mask id is nonzero here, so the mask goes back to 0 and palette entry 5 keeps 99.
	memset(e._roomMaskLayer, 7, 320 * 144);
	e._targetPalette[5] = 99;
	e.loadRoomData(0, 0, 0, kRoomMask, 0);
	EXPECT_EQ(e._roomMaskLayer[0], 0);
	EXPECT_EQ(e._targetPalette[5], 99);
}

TEST_F(TovikRoom, MaskRunsFillExactlyTheRoom) {
	Tovik::TovikEngine &e = makeEngine();
	Bytes one = {9, 0x00, 0xB4}; // 46,080 pixels of 9
	// The count is little-endian: 0x00, 0xB4 is 0xB400 = 46080 = 320 × 144, so this one run covers
	// exactly one room.
	e.decodeRoomMask(one.data(), (int)one.size());
	EXPECT_EQ(e._roomMaskLayer[46079], 9);
	Bytes longer = {3, 0x00, 0x01, 0, 0, 0, 4, 0xFF, 0xFF}; // a zero run, then one past the end
	// The runs are 3 for 0x0100 = 256 pixels, then a run of length 0, then 4 for 0xFFFF pixels.
	// The last run overshoots the 46080-pixel room and is cut at the end instead of being refused.
	e.decodeRoomMask(longer.data(), (int)longer.size());
	EXPECT_EQ(e._roomMaskLayer[0], 3);
	EXPECT_EQ(e._roomMaskLayer[46079], 4);
	Bytes shortMask = {3, 0x00, 0x10};
	// 0x1000 = 4096 pixels leave most of the room unfilled, and a mask that ends short of the room
	// is fatal.
	EXPECT_THROW(e.decodeRoomMask(shortMask.data(), (int)shortMask.size()), Common::FatalError);
}

TEST_F(TovikRoom, AreaRecordsAreChecked) {
	Tovik::TovikEngine &e = makeEngine();
	e._roomObjectAreas[3].area = 5;
	// An empty area resource clears records already present; area 3 goes from 5 back to 0.
	e.decodeRoomAreas(nullptr, 0);
	EXPECT_EQ(e._roomObjectAreas[3].area, 0);
	Bytes notFive(7, 0);
	// Area records are five bytes each, so seven bytes leave a partial record and are refused.
	EXPECT_THROW(e.decodeRoomAreas(notFive.data(), 7), Common::FatalError);
	Bytes highBit = {0x81, 0, 0, 0, 0};
	// A first byte with its high bit set is refused.
	EXPECT_THROW(e.decodeRoomAreas(highBit.data(), 5), Common::FatalError);
	Bytes tooMany(5 * 257, 0);
	// 257 records are refused.
	EXPECT_THROW(e.decodeRoomAreas(tooMany.data(), (int)tooMany.size()), Common::FatalError);
}

TEST_F(TovikRoom, RoomTextsFollowTheirMarkers) {
	Tovik::TovikEngine &e = makeEngine();
	// 320 + 432 = 752 filler bytes stand before the records. The next test cuts the text at 100
	// bytes, inside this block, and that text is refused for lacking walk tables.
	Bytes text(320 + 432, 1);
	// Another language's record first, an empty entry, then two names.
	for (int b : {0xF5, 2, (int)'x', (int)'y', 0xF4, 0})
		text.push_back((byte)b);
	// Each name is 0xF4, a length byte, then the encoded string. Names fill slots from 0 in order:
	// the 0xF5 record and its two bytes are passed over, and the empty 0xF4 entry takes slot 0.
	for (const char *name : {"Key", "Box"}) {
		text.push_back(0xF4);
		Bytes encoded = encodeRoomString(name);
		text.push_back((byte)encoded.size());
		text.insert(text.end(), encoded.begin(), encoded.end());
	}
	// Two 0xF6 bytes close the data; the next test shows that a text missing the last byte is
	// refused.
	text.push_back(0xF6);
	text.push_back(0xF6);
	e.decodeRoomText(text.data(), (int)text.size());
	EXPECT_STREQ(e._roomObjectNames[0], "");
	EXPECT_STREQ(e._roomObjectNames[1], "Key");
	EXPECT_STREQ(e._roomObjectNames[2], "Box");

	// Accented letters come out as the fonts' code page 437 characters.
	Bytes accents = {Tovik::kAccentCodes[1], Tovik::kAccentCodes[5]};
	char out[3] = {};
	// Only two bytes are decoded; out has a third zero byte, so it reads as a two-character
	// string.
	e.decodeRoomString(accents.data(), out, 2);
	EXPECT_EQ((uint8)out[0], 0x82);
	EXPECT_EQ((uint8)out[1], 0xA4);
}

TEST_F(TovikRoom, DamagedRoomTextsAreRefused) {
	Tovik::TovikEngine &e = makeEngine();
	// roomText() builds a valid text; each case hands the decoder only its first `cut` bytes.
	Bytes good = roomText(50, {"a"}, {"b"});
	const struct {
		const char *name;
		size_t cut;
	} cases[] = {{"no walk tables", 100}, {"no block end", good.size() - 1}, {"record cut", 320 + 432 + 3}};
	for (const auto &c : cases)
		EXPECT_THROW(e.decodeRoomText(good.data(), (int)c.cut), Common::FatalError) << c.name;
	Bytes many = roomText(50, std::vector<std::string>(21, "n"), {});
	// 21 names are more than the decoder accepts.
	EXPECT_THROW(e.decodeRoomText(many.data(), (int)many.size()), Common::FatalError);
	Bytes longName = roomText(50, {std::string(80, 'a')}, {});
	// An 80-character name is cut to 30 characters instead of being refused.
	e.decodeRoomText(longName.data(), (int)longName.size());
	EXPECT_EQ(strlen(e._roomObjectNames[0]), 30u);
}

Bytes dialogueResource(int questions, int replies, bool withSpeech) {
	// The block is 205 bytes, then 164 bytes per question, 102 per reply plus one more, and 400
	// spare bytes. With 2 questions and 1 reply that is 205 + 328 + 204 + 400 = 1137 bytes.
	Bytes data(205 + 164 * questions + 102 * (replies + 1) + 400, 0);
	for (int q = 0; q < questions; q++) {
		const Bytes line = encodeRoomString("Question");
		// Each question slot starts with its length byte, followed by the encoded text.
		data[205 + 164 * q] = (byte)line.size();
		memcpy(&data[205 + 164 * q + 1], line.data(), line.size());
	}
	// Speech ids are appended after the block as 16-bit little-endian words. There is one per
	// question, one per reply and one more, counting up from 10.
	if (withSpeech)
		for (int i = 0; i < questions + replies + 1; i++) {
			data.push_back((byte)(10 + i));
			data.push_back(0);
		}
	return data;
}

TEST_F(TovikRoom, DialogueDataTakesSpeechIdsFromItsEnd) {
	Tovik::TovikEngine &e = makeEngine(0, Tovik::kGameFlagSpeech);
	// col[13] and col[15] give the question and reply counts. col[14] = 205 + 328 - 102 = 431
	// here; a value of 100000 for it is refused in the next test as replies past the data.
	e._roomDataOffsets.col[12] = 0;
	e._roomDataOffsets.col[13] = 2;
	e._roomDataOffsets.col[14] = 205 + 164 * 2 - 102;
	e._roomDataOffsets.col[15] = 1;
	Bytes data = dialogueResource(2, 1, true);
	// The appended ids are 10, 11, 12 and 13. Question 0 gets 11 and reply 0 gets 13, so the ids
	// are read from the end of the data.
	e.decodeDialogueData(data.data(), (int)data.size());
	EXPECT_STREQ(e._dialogueQuestions[1][0], "Question");
	EXPECT_EQ(e._dialogueQuestionSounds[0], 11);
	EXPECT_EQ(e._dialogueReplySounds[0], 13);

	const Tovik::RoomDataOffsets offsets = e._roomDataOffsets;
	// The same offsets on an engine without the speech flag leave question 0's sound at 0.
	Tovik::TovikEngine &quiet = makeEngine(0, 0);
	quiet._roomDataOffsets = offsets;
	quiet.decodeDialogueData(data.data(), (int)data.size());
	EXPECT_EQ(quiet._dialogueQuestionSounds[0], 0);
}

TEST_F(TovikRoom, DamagedDialogueDataIsRefused) {
	Tovik::TovikEngine &e = makeEngine(0, Tovik::kGameFlagSpeech);
	// No speech ids are appended, and each call passes only 300 bytes, so each out-of-range column
	// must be caught against that length.
	Bytes data = dialogueResource(2, 1, false);
	struct Case {
		const char *name;
		int col, value;
	};
	const Case cases[] = {{"state too large", 12, 400}, {"31 questions", 13, 31}, {"101 replies", 15, 101},
	                      {"replies past the data", 14, 100000}, {"speech table before the data", 18, 0}};
	for (const Case &c : cases) {
		// Offsets are reset for each case so that only the column under test is out of range, over
		// a baseline of 2 questions and 1 reply.
		e._roomDataOffsets = Tovik::RoomDataOffsets{};
		e._roomDataOffsets.col[13] = 2;
		e._roomDataOffsets.col[15] = 1;
		e._roomDataOffsets.col[c.col] = c.value;
		// For col[18] = 0 the counts are raised to 30 questions and 100 replies, which 300 bytes
		// cannot hold.
		if (c.col == 18) {
			e._roomDataOffsets.col[13] = 30;
			e._roomDataOffsets.col[15] = 100;
		}
		EXPECT_THROW(e.decodeDialogueData(data.data(), 300), Common::FatalError) << c.name;
	}
}

TEST_F(TovikRoom, AnimationFramesDecodeAndClip) {
	Tovik::TovikEngine &e = makeEngine();
	// A truncated frame stops at the end of the animation data.
	memset(e._animFramesBuffer, 0, 65535);
	// Offsets 65533 and 65534 are the last two bytes of the 65535-byte buffer. Decoding a frame
	// that starts there must stop at the end rather than throw.
	e._animFramesBuffer[65533] = 0;
	e._animFramesBuffer[65534] = 0;
	e.decodeAnimFrame(e._animFramesBuffer + 65533, e._screenLayer, false);

	// The expected result on row 10 is that columns 5 to 132 (128 pixels) become 0x21 and columns
	// 133 and 134 become 7 and 8.
	Bytes runs = {10, 0, 1, 0, 2, 5, 0x80, 0x21, 0, 2, 7, 8};
	memcpy(e._animFramesBuffer, runs.data(), runs.size());
	memset(e._screenLayer + 10 * 320, 0, 320);
	// Pixel 6 starts at 0xF0 and must keep it, although the 0x21 run covers it, when the last
	// argument is true.
	e._screenLayer[10 * 320 + 6] = 0xF0;
	e.decodeAnimFrame(e._animFramesBuffer, e._screenLayer, true);
	EXPECT_EQ(e._screenLayer[10 * 320 + 5], 0x21);
	EXPECT_EQ(e._screenLayer[10 * 320 + 6], 0xF0);
	EXPECT_EQ(e._screenLayer[10 * 320 + 132], 0x21);
	EXPECT_EQ(e._screenLayer[10 * 320 + 133], 7);
	EXPECT_EQ(e._screenLayer[10 * 320 + 134], 8);
	// getAnimFrame(0, 0, 0) is fatal on this engine.
	EXPECT_THROW(e.getAnimFrame(0, 0, 0), Common::FatalError);
}

TEST_F(TovikRoom, BlendModes) {
	Tovik::TovikEngine &e = startEngine();
	e.loadRoomData(0, kRoomPicture, kRoomAreas, kRoomMask, 0);
	// Area 1 gets a zOrder of 10 and area 2 light 1 and shade 2; the blocks at left and right are
	// checked against these settings.
	e._roomObjectAreas[1].zOrder = 10;
	e._roomObjectAreas[2].light = 1;
	e._roomObjectAreas[2].shade = 2;
	// 400 bytes of 0xC5 are enough source for every block drawn below.
	memset(e._animFramesBuffer, 0xC5, 100 * 4);
	const int left = 60 * 320 + 150, right = 60 * 320 + 160;
	// The hero block at left is hidden, so the screen keeps the picture value left % 0xC0. With
	// the true argument the raw 0xC5 block is also written into the room layer.
	e.drawAnimRect(left, 0, 4, 1, true, Tovik::kAnimBlendLitHero);
	EXPECT_EQ(e._screenLayer[left], left % 0xC0); // hidden: the room picture as it was
	EXPECT_EQ(e._roomLayer[left + 3], 0xC5); // the room keeps the unblended block
	e.drawAnimRect(right, 0, 2, 1, false, Tovik::kAnimBlendLitHero);
	// At right, with shade 2, the 0xC5 source pixel comes out as 0xC3.
	EXPECT_EQ(e._screenLayer[right], 0xC3);
	e._screenLayer[right] = 0x10;
	e._screenLayer[right + 1] = 0xC1;
	// Behind the hero, screen pixel 0x10 is replaced by 0xC5 while 0xC1 is kept.
	e.drawAnimRect(right, 0, 2, 1, false, Tovik::kAnimBlendBehindHero);
	EXPECT_EQ(e._screenLayer[right], 0xC5);
	EXPECT_EQ(e._screenLayer[right + 1], 0xC1);
	// A 101-wide block is fatal in hidden-hero mode, while the same width in copy mode below is
	// clipped at the screen's end.
	EXPECT_THROW(e.drawAnimRect(0, 0, 101, 1, false, Tovik::kAnimBlendHiddenHero), Common::FatalError);
	// Copies past the screen's end are clipped.
	e.drawAnimRect(199 * 320 + 310, 0, 101, 3, false, Tovik::kAnimBlendCopy);
}

} // namespace
