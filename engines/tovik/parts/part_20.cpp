// Part 20 (floppy edition): the passage between the upper corridor and
// Sharon's stretch of the corridor.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Sets up one floppy-edition room for runCollegeRoom and reacts to its six actions. The entry walk
// depends on the part code the hero arrives with. Actions either make the hero speak or set
// _currentPart, which moves the game to another part.
const RoomDataOffsets PART_20_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 4, 15, 19, 209, 3155, 103, 179, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

void TovikEngine::part20Floppy() {
	static const CollegeRoom kRoom = {false, 1, 1279, 1278, 1281, 1280, 1277, nullptr, 1276,
	                                  &PART_20_FLOPPY_ROOM_DATA_OFFSETS, 0, 319,
	                                  &TovikEngine::part20FloppyExecuteAction, nullptr, nullptr, true, 200, 201,
	                                  &TovikEngine::part20FloppyEnter};
	runCollegeRoom(kRoom);
}

void TovikEngine::part20FloppyEnter() {
	// Code 200 takes the first walk description; every other entry code, including 201, takes the
	// second one, which starts at 319.
	if (_currentPart == 200)
		collegeEntryWalk({0, 134, 2, 15, 15, 30, 134, true, 0});
	else
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, true, 0});
}

void TovikEngine::part20FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part20FloppyExecuteAction %d", action);
	switch (action) {
	case 101:
		_currentPart = 313;
		break;
	case 102:
	case 103:
		tovikSay(201, 1, 0);
		break;
	case 104:
		tovikSay(Common::Array<DialogueText>{{202, 1, 0}, {203, 1, 0}});
		break;
	case 105:
		tovikSay(Common::Array<DialogueText>{{204, 1, 0}, {205, 2, 0}, {207, 2, 0}});
		break;
	case 106:
		_currentPart = 240;
		break;
	default:
		// Any action outside 101 to 106 is fatal, so an action id added to the room data also
		// needs a case here.
		error("part20FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
