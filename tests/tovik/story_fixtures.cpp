#include "story_fixtures.h"

#include <initializer_list>
#include <utility>

namespace TovikFixtures {

namespace {

struct RoomIds {
	int palette, picture, areas, mask, texts;
};

// Rooms of the story parts: palette, picture, areas, mask, texts.
const RoomIds kRooms[] = {
    {383, 382, 385, 384, 381}, {953, 952, 955, 954, 951}, {967, 966, 969, 968, 965}, {160, 159, 162, 161, 158},
    {247, 246, 249, 248, 245}, {272, 271, 274, 273, 270}, {920, 919, 922, 921, 918}, {377, 376, 379, 378, 375},
    {356, 355, 358, 357, 354}, {900, 901, 903, 902, 908}, {904, 905, 907, 906, 909}, {227, 226, 229, 228, 225},
    {208, 207, 210, 209, 206}, {202, 201, 204, 203, 200}, {30, 29, 32, 31, 28},
    {66, 65, 68, 67, 64},        {96, 95, 98, 97, 94},        {179, 178, 181, 180, 177},
};

const int kActionTables[] = {380, 950, 964, 157, 234, 230, 916, 352, 353, 346, 912, 211, 205, 182, 24, 59, 88, 174};
const int kDialogues[] = {233, 938, 1224, 984, 212, 89};
const int kWalkLines[] = {231, 235, 910, 911};
const int kOcclusions[] = {232, 236};
const int kFullPictures[] = {299, 324, 328, 330};
const int kPalettes[] = {325, 329, 331, 184};

void addBanks(TableFileBuilder &game, int first, int last) {
	// Banks of 1s: every frame table entry points 257 bytes on, where a frame
	// starting below the screen is read and nothing drawn.
	for (int id = first; id <= last; id++)
		game.resource(id, Bytes(600, 1));
}

/** The puzzle's mask: columns in bands of 32 pixels holding the values 1-10. */
Bytes puzzleMask() {
	Bytes out;
	for (int y = 0; y < 144; y++)
		for (int band = 0; band < 10; band++) {
			out.push_back((byte)(band + 1));
			putLE16(out, 32);
		}
	return out;
}

} // namespace

TableFileBuilder storyGame(int edition) {
	TableFileBuilder game = standardGame(edition);
	const TableResource &palette = game.resources.at(kRoomPalette);
	const TableResource &picture = game.resources.at(kRoomPicture);
	const TableResource &areas = game.resources.at(kRoomAreas);
	const TableResource &mask = game.resources.at(kRoomMask);
	const TableResource &texts = game.resources.at(kRoomTextId);
	for (const RoomIds &r : kRooms) {
		game.resource(r.palette, palette.data);
		game.resource(r.picture, picture.data);
		game.resource(r.areas, areas.data);
		game.resource(r.mask, mask.data);
		game.resource(r.texts, texts.data);
	}
	for (int id : kActionTables)
		game.resource(id, Bytes(4096, 0));
	// Banks of 1s: every frame table entry points 257 bytes in, where a
	// frame starting below the screen is read and nothing drawn.
	for (const auto &range : std::vector<std::pair<int, int>>{
	         {939, 949}, {956, 963}, {970, 983}, {237, 244}, {917, 917}, {359, 374}, {923, 932}, {347, 351},
	         {213, 224}, {186, 199}, {25, 27}, {1273, 1274}, {60, 63}, {90, 93}, {1259, 1266}, {175, 176}})
		addBanks(game, range.first, range.second);
	// A conversation whose first question is offered and ends it.
	Bytes dialogue(16000, 0);
	dialogue[0] = 1;
	dialogue[3] = 1;
	for (int id : kDialogues)
		game.resource(id, dialogue);
	// The AdLib songs of the music cues.
	for (int id : {302, 303, 304, 305, 306, 307, 311, 312, 313})
		game.resource(id, cmfSong(Bytes{0x00, 0xFF, 0x2F, 0x00}));
	game.resource(183, picture.data);
	game.resource(185, puzzleMask());
	for (int id : kWalkLines)
		game.resource(id, Bytes(140, 120));
	for (int id : kOcclusions)
		game.resource(id, Bytes(2546, 0));
	for (int id : kFullPictures)
		game.resource(id, Bytes(64000, 7));
	for (int id : kPalettes)
		game.resource(id, palette.data);
	// The papyrus unrolling: one empty frame, and a table of 20 entries
	// pointing at it.
	game.resource(326, Bytes{0, 0, 0, 0});
	Bytes table;
	for (int i = 0; i < 20; i++)
		putLE16(table, 1);
	game.resource(327, table);
	game.strings.push_back({409, 0, "piece"});
	game.strings.push_back({410, 0, "exit"});
	for (int id = 393; id <= 401; id++)
		game.strings.push_back({(uint16)id, 0, "name " + std::to_string(id)});
	addLaterParts(game, edition);
	return game;
}

StoryPlayer::StoryPlayer(Tovik::TovikEngine &engine, std::vector<StoryStep> steps, int frameLimit)
    : _engine(engine), _steps(std::move(steps)), _frameLimit(frameLimit) {}

bool StoryPlayer::idleInRoom() const {
	const Tovik::TovikEngine &e = _engine;
	return e._executeActionHandler[1] && e._cursorVisible && !e._gameState.walkInProgress &&
	       !e._gameState.dialogueTextRunning && !e._loadPending;
}

std::string StoryPlayer::waitingFor() const {
	if (_next >= _steps.size())
		return "the end of the script";
	const StoryStep &s = _steps[_next];
	return "step " + std::to_string(_next) + " (" + s.label + ", action " + std::to_string(s.action) +
	       ") at part " + std::to_string(_engine._currentPart);
}

bool StoryPlayer::pollEvent(Common::Event &event) {
	if (++_frames > _frameLimit && !_hitLimit) {
		_hitLimit = true;
		event = Common::Event(Common::EVENT_QUIT);
		return true;
	}
	if (_busy) {
		// Inside a step: the pointer shows only where the game waits for a click.
		const StoryStep &step = _steps[_next - 1];
		if (_engine._input.leftClick || !_engine._cursorVisible)
			_clickDelay = 0;
		if (!_engine._cursorVisible || _click >= step.clicks.size() || ++_clickDelay < 3)
			return false;
		_clickDelay = 0;
		event = Common::Event(Common::EVENT_LBUTTONDOWN);
		event.mouse = Common::Point(step.clicks[_click].first, step.clicks[_click].second);
		_click++;
		return true;
	}
	if (_engine._executeActionHandler[1] != _lastHandler) {
		_lastHandler = _engine._executeActionHandler[1];
		_awaitNewRoom = false;
	}
	// Rooms that share a handler (the maze) show their entry with the pointer hidden.
	if (_awaitNewRoom && !_engine._cursorVisible)
		_awaitNewRoom = false;
	if (_next >= _steps.size() || _awaitNewRoom || !idleInRoom())
		return false;
	const StoryStep &step = _steps[_next];
	if (_engine._currentPart < step.firstCode || _engine._currentPart > step.lastCode)
		return false;
	if (step.ready && !step.ready(_engine))
		return false;
	_busy = true;
	_click = 0;
	_next++;
	const int16 code = _engine._currentPart;
	if (step.before)
		step.before(_engine);
	if (step.action) {
		// As a click on the room would: the pointer goes while the action runs.
		_engine.hideCursor();
		_engine.executeAction(step.action);
		if (!_engine._gameState.dialogueTextRunning)
			_engine.showCursor();
	}
	if (step.after)
		step.after(_engine);
	_awaitNewRoom = _engine._currentPart != code;
	_lastHandler = _engine._executeActionHandler[1];
	_busy = false;
	return false;
}

} // namespace TovikFixtures
