#ifndef VELMORA_ROOMS_ROOM_SKELETON_H
#define VELMORA_ROOMS_ROOM_SKELETON_H

#include "common/types.h"

#include "rooms/ambient_audio.h"
#include "rooms/scene_config.h"

namespace Velmora {

class PlayableScene;

/**
 * The idle-animation clock of a room: elapsed time is summed and whole
 * periods are taken off, the remainder kept. A period of 0 never fires.
 */
struct RoomIntervalTimer {
	uint32 elapsedMillis = 0;
	uint32 periodMillis = 0;

	void reset(uint32 period) {
		elapsedMillis = 0;
		periodMillis = period;
	}
	/** Adds `elapsed`; the number of whole periods reached (the step runs once for each). */
	uint32 advance(uint32 elapsed);
};

/** How one room of the first two chapters departs from the configuration defaults. */
struct ChapterRoomRow {
	enum Setting : uint8 {
		kSkipsPreview = 1,      ///< no frame is presented before the entry sequence
		kDepthTest = 2,         ///< scenery hides the actor by depth
		kNoDepthTables = 4,     ///< the room loads no actor depth tables
	};

	uint16 room;
	SceneResourceLayout layout;
	SceneViewport viewport;
	SceneActorPose pose;
	uint32 actorBank;
	const uint8 *stepTable; ///< null: the standard table
	uint8 walkableMaxRegion;
	uint8 settings;
};

/** The row of a room of chapters 1 and 2; null for any other number. */
const ChapterRoomRow *findChapterRoomRow(uint16 room);
/** The configuration of a room of chapters 1 and 2 (every value of its row applied). */
PlayableSceneConfig chapterRoomConfig(uint16 room);

/** The ambient sound and music of a room of chapters 1 and 2 (nothing for any other room). */
AmbientAudioProfile chapterRoomAmbientProfile(uint16 room);

/** Copies the 12 step widths of `facing` from `table` into the room's live step table. */
void copyFacingStepDeltas(PlayableScene &scene, const uint8 *table, uint8 facing);

/** A random number 0..n from the room's source. */
uint32 roomRandom(PlayableScene &scene, uint32 n);
/** A chance of 1 in n. */
bool roomChance(PlayableScene &scene, uint32 n);

/**
 * The usual correction of a clicked floor target: searches the column down
 * from y to `lastRow` for a pixel of a floor region (any region, unlimited by
 * the room's walkable maximum), then up from where it stopped; a column with
 * no floor ends at y 0. Always true.
 */
bool searchFloorColumn(const PlayableScene &scene, int x, int &y, int lastRow);

/** Where a room is entered from: the actor walks from `from` to `to`, which is also its entry pose. */
struct RoomEntryWalk {
	uint16 state;
	int16 fromX;
	int16 fromY;
	uint8 facing;
	int16 toX;
	int16 toY;
};

/** The entry of `state` in a room's table; null when the state has none. */
const RoomEntryWalk *findRoomEntryWalk(const RoomEntryWalk *walks, uint32 count, uint16 state);
/** Stands the actor at the entry pose of the current state, or at the configuration's pose. */
void placeActorForRoomEntry(PlayableScene &scene, const RoomEntryWalk *walks, uint32 count);
/** Walks the actor in for the current state; false (nothing done) when the state has no walk. */
bool runRoomEntryWalk(PlayableScene &scene, const RoomEntryWalk *walks, uint32 count);

/** The gameplay state the room is in now. */
uint16 currentRoomState(const PlayableScene &scene);
/** Sends the flow on to another state (the room's loop ends when it leaves the room's row). */
void setRoomState(PlayableScene &scene, uint16 state);
/** A story flag of the saved gameplay state. */
uint8 &roomFlag(PlayableScene &scene, uint16 index);
/** Whether the player quit or a loaded game left the flow: nothing more may be written then. */
bool roomInterrupted(const PlayableScene &scene);

/** The images of the title's blinking figure per blink step. */
extern const uint8 kTitleBlinkFrames[32];

} // namespace Velmora

#endif
