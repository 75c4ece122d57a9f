/*
 * Copies the room's story blocks, the hero's place, the camera and the random seed into a save
 * state and back, and decides when saving is allowed. Restoring refuses a state of another game
 * type or room, copies the story in first, then reloads the background and patches before placing
 * the hero. A room change zeroes the story value and recomputes the camera; otherwise the saved
 * value and camera return.
 */
#include "dashwick/rooms/room_scene.h"

#include "dashwick/state/save_state.h"

#include <cstring>

namespace Velmora {

// The story blocks the room and the save state share, field by field.
#define DASHWICK_STORY_BLOCKS(X)                                                                                       \
	X(hospital) X(museum) X(museumValue) X(museumCounter) X(desertSpots) X(desert) X(desertWords) X(town) X(chapter5)  \
	    X(finale)
// These asserts stop the build if any block's size differs between the two structs, which the
// memcpy copies below rely on.
#define DASHWICK_SAME_SIZE(f) static_assert(sizeof(DashwickRoomStory::f) == sizeof(DashwickSaveState::f), #f);
DASHWICK_STORY_BLOCKS(DASHWICK_SAME_SIZE)
#undef DASHWICK_SAME_SIZE

void DashwickRoomScene::captureState(DashwickSaveState &state) const {
	state.room = loadedRoom;
	state.position[0] = (uint16)_position.x;
	state.position[1] = (uint16)_position.y;
	state.cameraX = (uint16)_cameraX;
	state.cameraY = (uint16)_cameraY;
	state.facing = _facing;
	state.floorSelector = _floor ? 1 : 0;
	for (int i = 0; i < 2; ++i)
		state.roomCounters[i] = (uint8)_story.counters[i];
	for (int i = 0; i < 5; ++i)
		state.roomFlags[i] = _story.flags[i] ? 1 : 0;
	state.roomValue = _story.value;
#define DASHWICK_COPY_OUT(f) memcpy(&state.f, &_story.f, sizeof(_story.f));
	DASHWICK_STORY_BLOCKS(DASHWICK_COPY_OUT)
#undef DASHWICK_COPY_OUT
	state.randomSeed = _random.getSeed();
}

bool DashwickRoomScene::restoreState(const DashwickSaveState &state, uint32 now, bool roomChange) {
	if (!state.valid() || state.gameType != (uint8)_gameType || state.room != loadedRoom)
		return false;
#define DASHWICK_COPY_IN(f) memcpy(&_story.f, &state.f, sizeof(_story.f));
	DASHWICK_STORY_BLOCKS(DASHWICK_COPY_IN)
#undef DASHWICK_COPY_IN
	_chapterStarted = roomChange;
	_floor = state.floorSelector != 0;
	for (int i = 0; i < 2; ++i)
		_story.counters[i] = state.roomCounters[i];
	for (int i = 0; i < 5; ++i)
		_story.flags[i] = state.roomFlags[i] != 0;
	// The story is already restored here, so the background and patch hooks build from the saved
	// bytes.
	if (!loadBackground() || !applyCustomBackgroundPatches() || !_actor.setFrame(state.facing, 0, -1))
		return false;
	updateMaps();

	// Positions travel as uint16 and come back through int16, so negative coordinates survive.
	_position = Common::Point((int16)state.position[0], (int16)state.position[1]);
	_walk.reset(_position, 0);
	_camera.resetIdle();
	_facing = state.facing;
	_now = _lastUpdate = now;
	_random.setSeed(state.randomSeed);
	resetIdle(now);
	if (roomChange) {
		_story.value = 0;
		updateCamera();
	} else {
		_story.value = state.roomValue;
		_cameraX = (int16)state.cameraX;
		_cameraY = (int16)state.cameraY;
	}
	return true;
}

bool DashwickRoomScene::canSave() const {
	// No saving while the scene is busy, the hero walks, or desert byte 29 is 1.
	return !busy() && !walking() && _story.desert[29] != 1;
}

} // namespace Velmora
