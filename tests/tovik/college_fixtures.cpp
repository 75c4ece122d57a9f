/*
 * Builds the synthetic college game from the story game by copying its room resources under each
 * college room's ids and filling action tables, conversations and animation banks with placeholder
 * bytes. The other helpers drive a walkthrough: seedStates and expectStates are step callbacks
 * over 1-based object states and inventory bytes, Hook and answerMenus feed events into the event
 * queue, and TovikCollege::play runs partMain() with a StoryPlayer registered as an event source,
 * adding a final quit step so the game ends.
 */
#include "college_fixtures.h"

#include "backend/system.h"
#include "common/events.h"

namespace TovikFixtures {

namespace {

struct RoomIds {
	int palette, picture, areas, mask, texts;
};

// palette, picture, areas, mask, texts of each room.
const RoomIds kRooms[] = {
    {171, 170, 173, 172, 169},
    {136, 135, 138, 137, 134},
    {124, 123, 126, 125, 122},
    {145, 144, 147, 146, 143},
    {117, 116, 119, 118, 115},
    {1279, 1278, 1281, 1280, 1277},
    {85, 84, 87, 86, 83},
    {66, 65, 68, 67, 64},
    {56, 55, 58, 57, 54},
    {48, 47, 50, 49, 46},
    {105, 104, 107, 106, 103},
    {75, 74, 77, 76, 73},
    {39, 38, 41, 40, 37},
};
const int kActionTables[] = {163, 127, 139, 108, 109, 1276, 78, 59, 51, 42, 99, 69, 33};
const int kDialogues[] = {164, 128, 34};
const std::pair<int, int> kBanks[] = {{165, 168}, {129, 133}, {140, 142}, {120, 121}, {110, 114},
                                      {79, 82},   {1257, 1258}, {60, 63},   {1269, 1270},
                                      {52, 53},   {1250, 1251}, {43, 45},   {1267, 1268},
                                      {100, 102}, {1271, 1272}, {70, 72},   {1252, 1256}, {35, 36}};

} // namespace

TableFileBuilder collegeGame(int edition) {
	TableFileBuilder game = storyGame(edition);
	// Every college room reuses the story game's room bytes; only the resource ids differ.
	const Bytes palette = game.resources.at(kRoomPalette).data;
	const Bytes picture = game.resources.at(kRoomPicture).data;
	const Bytes areas = game.resources.at(kRoomAreas).data;
	const Bytes mask = game.resources.at(kRoomMask).data;
	const Bytes texts = game.resources.at(kRoomTextId).data;
	for (const RoomIds &r : kRooms) {
		game.resource(r.palette, palette);
		game.resource(r.picture, picture);
		game.resource(r.areas, areas);
		game.resource(r.mask, mask);
		game.resource(r.texts, texts);
	}
	for (int id : kActionTables)
		game.resource(id, Bytes(4096, 0));
	// The same 16000-byte conversation as storyGame(): only bytes 0 and 3 are 1.
	Bytes dialogue(16000, 0);
	dialogue[0] = 1;
	dialogue[3] = 1;
	for (int id : kDialogues)
		game.resource(id, dialogue);
	// Each pair is an inclusive id range, e.g. {165, 168} adds ids 165 to 168, four banks of 600
	// bytes of 1.
	for (const auto &range : kBanks)
		for (int id = range.first; id <= range.second; id++)
			game.resource(id, Bytes(600, 1));
	// Added only when missing, so a resource 331 already in the game is kept.
	if (!game.resources.count(331))
		game.resource(331, Bytes(768, 0)); // the photo's palette
	return game;
}

std::function<void(Tovik::TovikEngine &)> seedStates(std::vector<std::pair<int, int>> values,
                                                     std::vector<int> objects) {
	return [=](Tovik::TovikEngine &e) {
		for (const auto &v : values)
			e._objectStates[v.first - 1] = (uint8)v.second;
		for (int o : objects)
			e.addObjectToInventory(o, o + 35);
	};
}

std::function<void(Tovik::TovikEngine &)> expectStates(std::vector<std::pair<int, int>> expected,
                                                       std::vector<int> carried, std::vector<int> gone, int code) {
	return [=](Tovik::TovikEngine &e) {
		for (const auto &s : expected)
			EXPECT_EQ(e._objectStates[s.first - 1], s.second) << "state " << s.first << " at part " << e._currentPart;
		for (int o : carried)
			EXPECT_NE(e._inventoryInfo.bytes[35 + o], 0) << "object " << o << " at part " << e._currentPart;
		for (int o : gone)
			EXPECT_EQ(e._inventoryInfo.bytes[35 + o], 0) << "object " << o << " at part " << e._currentPart;
		// A negative code skips the part check, as with the header's -1 default.
		if (code >= 0) {
			EXPECT_EQ(e._currentPart, code);
		}
	};
}

Hook::Hook(std::function<bool(Common::Event &)> f) : onPoll(std::move(f)) {
	// With false the event manager does not dispose of the hook, so the destructor must unregister
	// it before the Hook is gone.
	g_system->getEventManager()->registerSource(this, false);
}

Hook::~Hook() {
	g_system->getEventManager()->unregisterSource(this);
}

std::function<bool(Common::Event &)> answerMenus(Tovik::TovikEngine &e, int id, int &menus) {
	return [&e, id, &menus, wait = 0](Common::Event &event) mutable {
		// Short-circuiting means wait only counts polls where conversation id is current and the
		// pointer shows; polls 1 and 2 return false, poll 3 clicks and resets wait.
		if (e._gameState.currentDialogue != id || !e._cursorVisible || ++wait < 3)
			return false;
		wait = 0;
		menus++;
		event = Common::Event(Common::EVENT_LBUTTONDOWN);
		event.mouse = Common::Point(160, 150);
		return true;
	};
}

StoryStep quitAt(int first, int last) {
	// With action 0 the step runs only its callback, which sets part code 255 to end the game.
	return {first, last, 0, [](Tovik::TovikEngine &e) { e._currentPart = 255; }, nullptr, "quit"};
}

Tovik::TovikEngine &TovikCollege::startCollege(int edition, uint32 flags) {
	// The game file is written before the engine is made, so startUp() finds the college
	// resources.
	writeGame(collegeGame(edition), 120);
	Tovik::TovikEngine &e = makeEngine(edition, flags);
	e.startUp();
	return e;
}

void TovikCollege::play(Tovik::TovikEngine &e, int code, std::vector<StoryStep> steps, int frameLimit) {
	// After the script the game ends in whichever room is next idle.
	const size_t wanted = steps.size();
	// The catch-all quit for codes 0 to 999 follows the script, so partMain() returns once it is
	// done; wanted keeps that extra step out of the final count.
	steps.push_back(quitAt(0, 999));
	StoryPlayer player(e, std::move(steps), frameLimit);
	g_system->getEventManager()->registerSource(&player, false);
	// As after a room left: no pointer until the first room's loop begins.
	e.hideCursor();
	e._currentPart = (int16)code;
	e.partMain();
	g_system->getEventManager()->unregisterSource(&player);
	// hitLimit means the player sent EVENT_QUIT after frameLimit polls; waitingFor names the step
	// still pending.
	EXPECT_FALSE(player.hitLimit()) << "waiting for " << player.waitingFor();
	EXPECT_GE(player.stepsDone(), wanted) << "waiting for " << player.waitingFor();
}

} // namespace TovikFixtures
