// The museum keypad of the second game: digits, clear and enter, the result
// light and its frames, the door that unlocks and the remarks by entry.

#include <gtest/gtest.h>

#include "common/textconsole.h"

#include "dashwick_museum_fixture.h"
#include "dashwick_shack_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4140;
using DashwickFixtures::Bytes;

/** The room x of button region r. */
int buttonX(int r) {
	// Button centres sit 60 pixels apart, so the 20-pixel squares never touch: region 1 at x 100,
	// region 12 at x 760.
	return 40 + 60 * r;
}
// A room y; clicks add kViewTop to it.
const int kButtonY = 300;

using DashwickMuseum::line;

class DashwickKeypadTest : public DashwickMuseum::RoomTest {
protected:
	void SetUp() override {
		setUpMuseum({{"action.4140.use.12", "Enter"}});
		writeArchive(0);
		// These stage 414 cues are the lines the tests' expectations name.
		writeStage(414, {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 0}});
	}

	/** "RESOURCE.D14": button r a square at buttonX(r); chunk c (3 to 24) a dot at (c, 10), `missing` left out. */
	void writeArchive(uint missing) {
		DashwickFixtures::RegionMap map(1024, 600, 0);
		DashwickFixtures::RegionTable table;
		// Region 16 gets a square as well, but press() uses it as a click on something that is not
		// a button.
		for (int r : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}) {
			map.fill(buttonX(r) - 10, kButtonY - 10, buttonX(r) + 10, kButtonY + 10, (byte)r);
			table.region((byte)r, 0, (byte)r);
		}
		// Chunk layout: 0 picture, 1 region map, 2 region table, 3 to 24 one-dot patches, 25 and
		// 26 frame sets.
		std::vector<Bytes> chunks(27);
		for (uint c = 3; c <= 24; ++c)
			chunks[c] = DashwickShack::patch((uint16)c, 10, DashwickShack::patchColour(c));
		chunks[25] = chunks[26] = DashwickShack::frames(13);
		chunks[0] = DashwickFixtures::roomPicture(1024, 600);
		chunks[1] = map.runs();
		chunks[2] = table.bytes;
		// 0 leaves nothing out, since chunk 0, the picture, is never dropped.
		if (missing)
			chunks[missing].clear();
		folder.write("RESOURCE.D14", VelmoraFixtures::buildChunkArchive(chunks));
	}

	std::unique_ptr<Scene4140> enter(uint16 room, uint8 stage) {
		Velmora::DashwickRoomStory story;
		// museum[20] is the keypad's stage.
		story.museum[20] = stage;
		return RoomTest::enter<Scene4140>(room, story);
	}

	/** Presses the buttons of `keys` ('0'-'9', 'C' clear, 'E' enter, 'X' outside, '?' not a button) in turn. */
	void press(Scene4140 &keypad, const std::string &keys) {
		for (char key : keys) {
			// C, E and 0 use regions 10, 12 and 11, and '?' uses 16. Digits 1 to 9 use their own
			// region.
			int region = key == 'C' ? 10 : key == 'E' ? 12 : key == '0' ? 11 : key == '?' ? 16 : key - '0';
			// x 5 falls outside every square. For 'X' the region computed above is unused.
			const int x = key == 'X' ? 5 : buttonX(region);
			keypad.click(Common::Point((int16)x, (int16)(DashwickRoomScene::kViewTop + kButtonY)), kDashwickVerbUse, 0);
			// Waiting out kPressTime releases the key; a key still down blocks further presses.
			play(keypad, Scene4140::kPressTime);
		}
	}
};

// Examples: "0102" gives code 102 with 4 digits, so a leading zero counts as a digit. "73C4"
// leaves code 4 with 1 digit. A fifth digit is refused with line(4,0) and the code stays 7391.
TEST_F(DashwickKeypadTest, KeysBuildTheCodeAndEnterJudgesItByStage) {
	const struct {
		const char *name;
		uint8 stage;
		std::string keys;
		uint16 code;        // before the result
		uint8 digits;
		uint8 result;
		std::vector<std::string> lines;
		uint16 leavesTo;
		uint8 stageAfter;
	} cases[] = {
	    {"right code at stage 3", 3, "7391E", 7391, 4, 2, {line(3, 2), line(3, 3)}, 4063, 4},
	    {"right code at stage 4", 4, "7391E", 7391, 4, 2, {line(3, 4)}, 4063, 4},
	    {"right code too early", 2, "7391E", 7391, 4, 1, {line(1, 0), line(3, 2)}, 0, 2},
	    {"wrong code", 3, "7390E", 7390, 4, 1, {line(3, 2), line(3, 2)}, 0, 3},
	    {"a fifth digit", 0, "73915", 7391, 4, 0, {line(4, 0)}, 0, 0},
	    {"cleared", 0, "73C4", 4, 1, 0, {}, 0, 0},
	    {"zero key", 0, "0102", 102, 4, 0, {}, 0, 0},
	    {"not a button", 0, "1?", 1, 1, 0, {}, 0, 0},
	    {"outside", 0, "1X", 1, 1, 0, {}, 4063, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		said.clear();
		std::unique_ptr<Scene4140> keypad = enter(4140, c.stage);
		// A first visit at stage 2 only remarks and leaves. The room is re-entered at stage 3 and
		// then set back to 2, so the entry remark is skipped but Enter is still judged at stage 2.
		if (c.stage == 2) {
			// The first visit at stage 1 or 2 remarks and goes back at once.
			play(*keypad, 200);
			EXPECT_EQ(keypad->nextRoom, 4063);
			keypad = enter(4140, 3);
			keypad->story().museum[20] = 2;
		}
		play(*keypad, 200);
		// The final E is left out here only for cases that expect a result, so the digits can be
		// checked before Enter.
		press(*keypad, c.keys.substr(0, c.keys.size() - (c.result ? 1 : 0)));
		EXPECT_EQ(keypad->story().museumValue, c.code);
		EXPECT_EQ(keypad->story().value, c.digits);
		if (c.result) {
			press(*keypad, "E");
			EXPECT_EQ(keypad->result(), c.result);
			EXPECT_TRUE(keypad->resultShown());
			EXPECT_EQ(keypad->story().value, c.digits) << "the digits stay while the light shows";
			// When the light goes out, both the digit count and the code reset to 0.
			play(*keypad, Scene4140::kResultTime);
			EXPECT_FALSE(keypad->resultShown());
			EXPECT_EQ(keypad->story().value, 0);
			EXPECT_EQ(keypad->story().museumValue, 0);
			play(*keypad, 200);
		}
		EXPECT_EQ(said, c.lines);
		EXPECT_EQ(keypad->nextRoom, c.leavesTo);
		if (c.leavesTo) {
			// Every leave to 4063 puts the hero at (1153, 297) facing 7.
			EXPECT_EQ(keypad->entryPosition, Common::Point(1153, 297));
			EXPECT_EQ(keypad->entryFacing, 7);
		}
		EXPECT_EQ(keypad->story().museum[20], c.stageAfter);
	}
}

// Entry remarks by room and stage: 4141 and 4140 at stage 1 remark and go back to 4063, 4142
// remarks twice and stays, and 4140 at stage 0 stays silent.
TEST_F(DashwickKeypadTest, EntriesFromTheHallRemarkByItemAndStage) {
	const struct {
		uint16 room;
		uint8 stage;
		std::vector<std::string> lines;
		uint16 leavesTo;
	} cases[] = {
	    {4141, 0, {line(2, 0)}, 4063}, {4142, 0, {line(3, 0), line(3, 1)}, 0}, {4140, 1, {line(1, 0)}, 4063},
	    {4140, 3, {line(3, 2)}, 0},    {4140, 4, {line(3, 4)}, 0},               {4140, 0, {}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.room << " stage " << (int)c.stage);
		said.clear();
		std::unique_ptr<Scene4140> keypad = enter(c.room, c.stage);
		play(*keypad, 200);
		EXPECT_EQ(said, c.lines);
		EXPECT_EQ(keypad->nextRoom, c.leavesTo);
	}
}

TEST_F(DashwickKeypadTest, TheKeypadShowsItsStageDigitsPressedKeyAndLight) {
	std::unique_ptr<Scene4140> keypad = enter(4140, 3);
	play(*keypad, 200);
	keypad->click(Common::Point((int16)buttonX(7), (int16)(DashwickRoomScene::kViewTop + kButtonY)), kDashwickVerbUse,
	              0);
	keypad->click(Common::Point((int16)buttonX(8), (int16)(DashwickRoomScene::kViewTop + kButtonY)), kDashwickVerbUse,
	              0);
	// Both clicks land before kPressTime passes, so the second is ignored.
	EXPECT_EQ(keypad->pressedButton(), 7) << "a key held down takes no other";
	keypad->draw();
	// Each patch chunk c draws a dot at (c, 10) in its own colour, so a matching pixel means that
	// chunk is drawn.
	const auto shown = [&](uint chunk) {
		return keypad->screen().getPixel(chunk, DashwickRoomScene::kViewTop + 10) == DashwickShack::patchColour(chunk);
	};
	EXPECT_TRUE(shown(17));
	EXPECT_FALSE(shown(15));
	EXPECT_TRUE(shown(21));
	EXPECT_FALSE(shown(22));
	EXPECT_TRUE(shown(9)) << "key 7 pressed";
	play(*keypad, Scene4140::kPressTime);
	keypad->draw();
	EXPECT_FALSE(shown(9));
	EXPECT_TRUE(keypad->canSave());

	// resultFrame by elapsed ms: 1 at 0, 11 at 100, 12 from 200 to 500, back to 11 at 600, 6 at
	// 650, and 0 by 715.
	const std::pair<uint32, uint> frames[] = {{0, 1}, {100, 11}, {200, 12}, {500, 12}, {600, 11}, {650, 6}, {715, 0}};
	for (const auto &f : frames)
		EXPECT_EQ(Scene4140::resultFrame(f.first), f.second) << f.first;
}

TEST_F(DashwickKeypadTest, AMissingKeypadImageIsFatalOnceItIsShown) {
	// With chunk 22 left out, drawing one digit still works; the missing image is only needed at
	// two digits, which throws FatalError.
	writeArchive(22);
	std::unique_ptr<Scene4140> keypad = enter(4140, 0);
	keypad->story().value = 1;
	EXPECT_NO_THROW(keypad->draw());
	keypad->story().value = 2;
	EXPECT_THROW(keypad->draw(), Common::FatalError);
}

} // namespace
} // namespace Velmora
