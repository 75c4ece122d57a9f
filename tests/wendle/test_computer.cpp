// The computer screens: which choices show and take clicks, the cards and
// their pages, the outline animation, and control going back to the script.

#include "wendle_fixtures.h"

using namespace WendleTest;
using Olm::OlmEngine;

namespace {

class WendleComputer : public EngineFixture {
protected:
	OlmEngine &start() {
		// Sequence 1 shows the computer; sequence 2 shows the card of the selected value.
		writeGame({{ref(0x00), 3, op(4), ref(0x20), 2, op(4), op(0), kEnd},
		           {ref(0x00), 4, op(4), ref(0x20), 1, op(4), op(0), kEnd}});
		// The art: choice icons coloured by their column, the stamp and the tab strips below.
		write("program/256com.bmp", buildBitmap(640, 760, [](int x, int y) {
			if (y >= 608 && x >= 576 && y < 632)
				return 0xEEEEEEu; // the "unavailable" stamp
			return y >= 480 ? (uint32)(0x100000 * (1 + x / 64) + y / 64) : 0x000080u;
		}));
		write("olm1/bmp/comp/pcom_04.bmp", solidBitmap(604, 445, 0x00C000));
		for (char page : std::string("abcd"))
			write(std::string("olm1/bmp/comp/pcom_22") + page + ".bmp", solidBitmap(604, 445, 0x000100u * (uint8)page));
		OlmEngine &vm = startEngine();
		return vm;
	}
	void setWord(OlmEngine &vm, uint32 secondary, uint32 value) { vm.stateDword(0x98 + 4 * secondary) = value; }
};

TEST_F(WendleComputer, AvailableChoicesTakeSlotsAndLockedOnesAreStamped) {
	OlmEngine &vm = start();
	vm._computerChoiceGroup = 1;
	setWord(vm, 3, 2);  // available with any nonzero value
	setWord(vm, 9, 0);  // choice 9 unavailable...
	setWord(vm, 30, 1); // ...but its flag shows it locked
	setWord(vm, 12, 1);
	setWord(vm, 33, 2); // a flag of 2 does not lock
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._screenMode, Olm::kScreenComputer);
	ASSERT_EQ(vm._computerChoiceValues.size(), 2u);
	EXPECT_EQ(vm._computerChoiceValues[0], 704);
	EXPECT_EQ(vm._computerChoiceValues[1], 713);
	EXPECT_EQ(vm._computerChoiceRects[1], Common::Rect(259, 125, 323, 189)); // slot 3: after the locked one
	EXPECT_EQ(pixel(83 + 1, 125 + 1), 0x400000u + 7);   // icon of choice 3 in slot 1
	EXPECT_EQ(pixel(171 + 5 + 1, 125 + 12 + 1), 0xEEEEEEu); // the stamp on slot 2
}

TEST_F(WendleComputer, OnlyTwentyChoicesFindASlot) {
	OlmEngine &vm = start();
	vm._computerChoiceGroup = 1;
	for (uint32 k = 0; k <= 20; k++)
		setWord(vm, k, 1);
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._computerChoiceValues.size(), 20u);
	EXPECT_EQ(vm._computerChoiceValues.back(), 720);
}

TEST_F(WendleComputer, AChoiceOpensItsCardAndTheExitButtonAnswers255) {
	OlmEngine &vm = start();
	vm._computerChoiceGroup = 1;
	setWord(vm, 3, 1);
	vm.processGameStateDispatcher(true);
	const uint32 start = g_system->getMillis();
	vm.handleLeftButtonDown(Common::Point(90, 130));
	EXPECT_GE(g_system->getMillis() - start, 22u * 20u); // the outline travelled
	EXPECT_EQ(vm.state(Olm::kStateSelectedValue), 4u); // choice 3 is control 704
	EXPECT_EQ(vm._screenMode, Olm::kScreenComputerDetail);
	EXPECT_EQ(pixel(36, 35), 0x00C000u);
	EXPECT_EQ(pixel(35, 35), 0x000080u);
	EXPECT_EQ(vm._pendingDetailCard, nullptr);
	key(Common::KEYCODE_ESCAPE); // the close box: the script shows the main screen again
	vm.mainLoopPass();
	ASSERT_EQ(vm._screenMode, Olm::kScreenComputer);
	vm.handleLeftButtonDown(Common::Point(49, 40));
	EXPECT_EQ(vm.state(Olm::kStateSelectedValue), 255u);
}

TEST_F(WendleComputer, AFourPageCardCyclesThroughItsPages) {
	OlmEngine &vm = start();
	vm.state(Olm::kStateSelectedValue) = 22;
	vm.state(Olm::kStateSequenceId) = 2;
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._screenMode, Olm::kScreenComputerDetail);
	std::vector<uint32> shown = {pixel(100, 100)};
	for (int i = 0; i < 4; i++) {
		key(Common::KEYCODE_SPACE);
		vm.mainLoopPass();
		shown.push_back(pixel(100, 100));
	}
	EXPECT_EQ(shown, (std::vector<uint32>{0x6100, 0x6200, 0x6300, 0x6400, 0x6100}));
}

TEST_F(WendleComputer, TheXorOutlineRestoresTheScreenWhenDrawnTwice) {
	OlmEngine &vm = start();
	vm.processGameStateDispatcher(true);
	const uint32 before = pixel(10, 20);
	const Common::Rect r(10, 20, 640, 100);
	vm.drawXorRectangleBorder(r);
	EXPECT_EQ(pixel(10, 20), before);            // the corner is inverted twice
	EXPECT_EQ(pixel(11, 20), before ^ 0xFFFFFFu);
	EXPECT_EQ(pixel(639, 50), before);           // no right column at x = 640
	vm.drawXorRectangleBorder(r);
	EXPECT_EQ(pixel(11, 20), before);
	vm.drawXorRectangleBorder(Common::Rect(-50, -50, -10, -10)); // wholly outside: nothing
}

TEST_F(WendleComputer, ASmallArtDrawsNoIconOutsideIt) {
	OlmEngine &vm = start();
	write("program/256com.bmp", solidBitmap(100, 490, 0x123456));
	vm._computerChoiceGroup = 1;
	setWord(vm, 9, 1);
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._screenMode, Olm::kScreenComputer);
	EXPECT_EQ(vm._computerChoiceValues.size(), 1u);
}

} // namespace
