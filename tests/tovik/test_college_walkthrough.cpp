// The college from end to end in each edition: the rooms of parts 15 to 30
// played one after another on a synthetic game, with the objects of the
// other parts of the story seeded where the story would have given them.

#include "college_fixtures.h"
#include "support/warning_capture.h"

namespace {

using namespace TovikFixtures;
using Tovik::TovikEngine;

// Drives a started college through room after room with play(), which takes a starting part code
// and a list of steps. Each step gives two part codes, an action number, an optional seeding of
// object states and objects, a check, a label, and in some steps a further list and a predicate.
// code() builds a check on the part code alone by passing empty lists to expectStates. Every
// walkthrough captures warnings for the whole run, and two of them keep a Hook built from
// answerMenus alive for all their steps. The CD run starts at part 170 and the floppy run at part
// 151 in edition 3; both reach part 780 through the money step and end with part code 255.
std::function<void(TovikEngine &)> code(int expected) {
	return expectStates({}, {}, {}, expected);
}

/** Laura's scene on the first visit of the staircase hall is over. */
bool lauraMet(const TovikEngine &e) {
	// Object numbers start at 1 while _objectStates is indexed from 0, so object 74 sits at index
	// 73; the step that expects state 74 to become 1 passes this as its predicate.
	return e._objectStates[74 - 1] != 0;
}

TEST_F(TovikCollege, WalkthroughCdFromThePathToTheProfessor) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	int menus = 0;
	// The Hook lives to the end of the test, so the menu answering stays in place for every step;
	// menus is the counter handed to answerMenus.
	Hook answer(answerMenus(e, 1, menus));
	play(e, 170,
	     {
	         {170, 171, 101, nullptr, code(302), "into the college"},
	         {300, 303, 101, nullptr, expectStates({{74, 1}}, {}, {}, 231), "Laura, then the corridor", {}, lauraMet},
	         {230, 232, 101, nullptr, code(280), "to Caroline"},
	         {280, 281, 109, nullptr, expectStates({{88, 1}}, {22}), "the folder"},
	         {280, 281, 101, nullptr, code(230), "back to the corridor"},
	         {230, 232, 107, nullptr, expectStates({{67, 1}, {88, 2}}), "open the ladies' room"},
	         {230, 232, 105, nullptr, code(190), "in"},
	         {230, 232, 0, nullptr, expectStates({{60, 0}, {67, 0}}, {}, {}, 232), "turned back"},
	         {230, 232, 109, nullptr, code(300), "to the staircase hall"},
	         {300, 303, 106, seedStates({}, {21, 30}), code(210), "to Margaret"},
	         {210, 212, 111, nullptr, expectStates({{66, 1}}, {30}, {21}), "the note in the sandwiches"},
	         {210, 212, 110, nullptr, expectStates({{66, 2}, {111, 1}}, {}, {}, 270), "the note scene"},
	         {270, 271, 113, seedStates({{38, 1}}, {35, 25}), code(150), "to Tobias"},
	         {150, 150, 115, nullptr, expectStates({{47, 1}}, {25}, {35}), "the project"},
	         {150, 150, 116, nullptr, expectStates({{48, 1}}, {}, {25}, 780), "the money"},
	     });
	EXPECT_EQ(e._currentPart, 255); // the professor's scene is not in this build

}

TEST_F(TovikCollege, WalkthroughCdFromTheGratingToThePhotoScene) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	// The seeding supplies the objects this stretch needs from other parts: object 18 before the
	// slug scene, and states 66 and 77 with object 36 before the laboratory.
	play(e, 250,
	     {
	         {250, 252, 107, nullptr, expectStates({{69, 1}}), "open the grating room"},
	         {250, 252, 105, nullptr, code(180), "in"},
	         {180, 180, 109, seedStates({}, {18}), expectStates({{60, 1}}, {}, {18}, 180), "the slug scene"},
	         {180, 180, 110, nullptr, code(252), "back"},
	         {250, 252, 101, nullptr, code(260), "to Miss Sullivan"},
	         {260, 261, 103, nullptr, expectStates({{70, 1}}), "open the laboratory"},
	         {260, 261, 107, seedStates({{66, 2}, {77, 1}}, {36}), code(160), "into the laboratory"},
	         // Part 26 takes Margaret's state on from 3 to 4 on the way back.
	         {260, 261, 0, nullptr, expectStates({{66, 4}, {54, 1}, {111, 9}}, {19}, {}, 261),
	          "after the photo scene"},
	     });
}

TEST_F(TovikCollege, WalkthroughFloppyFromTobiasAndBack) {
	// Edition 3 has other action numbers for the same rooms, for example 105 instead of 109 for
	// the folder. The note scene is left through room 210 twice, and the second visit must leave
	// states 66 and 111 as they were.
	TovikEngine &e = startCollege(3);
	TestSupport::WarningCapture warnings;
	int menus = 0;
	Hook answer(answerMenus(e, 1, menus));
	play(e, 151,
	     {
	         {150, 151, 107, nullptr, code(302), "out to the college"},
	         {300, 303, 101, nullptr, expectStates({{74, 1}}, {}, {}, 231), "Laura, then the corridor", {}, lauraMet},
	         {230, 232, 101, nullptr, code(280), "to Caroline"},
	         {280, 281, 105, nullptr, expectStates({{88, 1}}, {22}), "the folder"},
	         {280, 281, 110, nullptr, code(230), "back to the corridor"},
	         {230, 232, 109, nullptr, expectStates({{88, 2}}, {}, {}, 300), "to the staircase hall"},
	         {300, 303, 106, seedStates({}, {21, 30}), code(210), "to Margaret"},
	         {210, 212, 111, nullptr, expectStates({{66, 1}}, {30}, {21}), "the note in the sandwiches"},
	         {210, 212, 110, nullptr, expectStates({{66, 2}, {111, 1}}, {}, {}, 270), "the note scene"},
	         {270, 271, 101, nullptr, code(211), "back to Margaret's room"},
	         {210, 212, 101, nullptr, expectStates({{66, 2}, {111, 1}}, {}, {}, 303), "no second scene"},
	         {300, 303, 104, seedStates({{38, 1}}, {35, 25}), code(151), "down to Tobias"},
	         {150, 151, 108, nullptr, expectStates({{47, 1}}, {25}, {35}), "the project"},
	         {150, 151, 109, nullptr, expectStates({{48, 1}}, {}, {25}, 780), "the money"},
	     });
	// As in the CD run, the money step points to part 780 and the run ends with part code 255.
	EXPECT_EQ(e._currentPart, 255);
}

} // namespace
