#include "story_fixtures.h"

#include <initializer_list>

namespace TovikFixtures {

namespace {

struct RoomIds {
	int palette, picture, areas, mask, texts;
};

// Rooms of the story parts: palette, picture, areas, mask, texts.
const RoomIds kRooms[] = {
    {247, 246, 249, 248, 245}, {272, 271, 274, 273, 270},
};

const int kActionTables[] = {230, 234};
const int kAnimBanks[] = {237, 238, 239, 240, 241, 242, 243, 244};
const int kWalkLines[] = {231, 235};
const int kOcclusions[] = {232, 236};
const int kFullPictures[] = {299, 324, 328, 330};
const int kPalettes[] = {325, 329, 331};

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
	for (int id : kAnimBanks)
		game.resource(id, Bytes(600, 1));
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
	for (int id = 393; id <= 401; id++)
		game.strings.push_back({(uint16)id, 0, "name " + std::to_string(id)});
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
	if (_busy)
		return false;
	if (++_frames > _frameLimit && !_hitLimit) {
		_hitLimit = true;
		event = Common::Event(Common::EVENT_QUIT);
		return true;
	}
	if (_next >= _steps.size() || !idleInRoom())
		return false;
	const StoryStep &step = _steps[_next];
	if (_engine._currentPart < step.firstCode || _engine._currentPart > step.lastCode)
		return false;
	_busy = true;
	_next++;
	if (step.before)
		step.before(_engine);
	if (step.action)
		_engine.executeAction(step.action);
	if (step.after)
		step.after(_engine);
	_busy = false;
	return false;
}

} // namespace TovikFixtures
