#ifndef VELMORA_ROOMS_ROOM_SKELETON_H
#define VELMORA_ROOMS_ROOM_SKELETON_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

#include <functional>

#include "rooms/ambient_audio.h"
#include "rooms/dialogue_menu.h"
#include "rooms/scene_config.h"
#include "rooms/scene_layers.h"

namespace Graphics {
class ManagedSurface;
}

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

/** A room's step timer: a tick adds its time, and every whole period taken out is one step. */
using TimedAnimationChannel = RoomIntervalTimer;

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
/** Copies the 12 step widths of `fromFacing` in `table` over those of `toFacing` in the live table. */
void copyFacingStepDeltas(PlayableScene &scene, const uint8 *table, uint8 fromFacing, uint8 toFacing);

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

/** Plays a sample on the room's effects player without waiting. */
void playRoomSample(PlayableScene &scene, uint16 sample, uint8 volume);
/** Draws the block-list image of an arena chunk into `target`; nothing when the chunk is absent. */
void drawArenaBlockList(PlayableScene &scene, uint32 chunk, Graphics::ManagedSurface &target);

// --- Rebuilding the room's state -----------------------------------------------------

/**
 * The first half of a room's full rebuild from its story flags: the base
 * background from the picture as loaded, the loaded palette mask over the
 * working mask and the region mask. False (nothing done) when the room has
 * no loaded mask.
 */
bool beginRoomStateRebuild(PlayableScene &scene);
/** The second half: the walkable mask and the hotspot table from the working mask and `itemNames`. */
void finishRoomStateRebuild(PlayableScene &scene, const Common::Array<byte> &itemNames);
void finishRoomStateRebuild(PlayableScene &scene);
/** Rewrites the colour-to-item part (entries 256..511) of the working mask from the loaded one. */
void remapRoomHotspotItems(PlayableScene &scene, const std::function<uint8(uint8 loadedItem)> &map);

/** Appends a loop track over frames 0..lastFrame of `layer` when it is active; its index, or -1. */
int32 appendLayerLoopTrack(PlayableScene &scene, uint32 layer, uint8 lastFrame, uint32 frameMillis);
/** Puts a loop track back on its first frame (0 elapsed, forward) and its layer on that frame. */
void restartLayerLoopTrack(PlayableScene &scene, int32 track);

/**
 * Edits of the hotspot half (entries 256-511) of a room's working palette
 * mask, made after beginRoomStateRebuild(); each does nothing unless both
 * the loaded and the working mask hold 512 entries.
 */
class RoomHotspotEdits {
public:
	explicit RoomHotspotEdits(PlayableScene &scene);
	/** Entries holding `from` now hold `to`. */
	void map(uint8 from, uint8 to);
	void remove(uint8 item) { map(item, 0); }
	/** Entries whose loaded value is `loadedItem` hold `to`. */
	void take(uint8 loadedItem, uint8 to);
	/** Entries whose loaded value is `item` hold it again. */
	void restore(uint8 item) { take(item, item); }
	/** Draws the block list of an arena chunk onto the base picture (when the chunk is there). */
	void patch(uint32 chunk);

private:
	PlayableScene &_scene;
	bool _full;
};

// --- Frame events of overlays ------------------------------------------------------

/** At `step`, draws the block-list image of an arena chunk into the base background. */
AnimationFrameEvent blockListFrameEvent(int32 step, uint32 chunk);
/** At `step`, starts a sample on the room's effects player (looping when asked). */
AnimationFrameEvent sampleFrameEvent(int32 step, uint16 sample, uint8 volume, bool looping);
/** At `step`, sets the frame of an active layer. */
AnimationFrameEvent layerFrameEvent(int32 step, uint32 layer, uint8 frame);
/** At `step`, shows (when it has images) or hides an active layer. */
AnimationFrameEvent layerVisibilityEvent(int32 step, uint32 layer, bool visible);
/** At `step`, stops the room's effects player. */
AnimationFrameEvent stopSoundFrameEvent(int32 step);
/** At `step`, stores `value` into a byte (a story flag). */
AnimationFrameEvent commitByteFrameEvent(int32 step, uint8 *target, uint8 value);
/** At `step`, a blocking line of the other speaker. */
AnimationFrameEvent primarySpeechFrameEvent(int32 step, uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r,
                                            uint8 g, uint8 b);
/** At `step`, the room's animation-frame hook `hook`. */
AnimationFrameEvent hookFrameEvent(int32 step, uint8 hook);
/** At `step`, applies a scene-state code through the room's hook. */
AnimationFrameEvent sceneStateFrameEvent(int32 step, uint8 code);

// --- Conversations -----------------------------------------------------------------

static const uint32 kDialogueRecordCount = 700;

/** One conversation choice a room sets (all others stay unavailable). */
struct RoomDialogueRow {
	uint16 index; ///< choice + 7 x (10 x level + menu)
	uint8 textId;
	uint8 replyTextId;
	uint8 navigation; ///< 0 end, 1 one level deeper, 2 one back, 3 stay, 4 two back
	uint8 nextMenu;
	uint8 effect;
};

/** The fields the conversation loop reads of a record. */
inline uint8 dialogueNextMenu(const DialogueChoiceRecord &r) { return r.reserved1; }
inline uint8 dialogueNavigation(const DialogueChoiceRecord &r) { return r.reserved2; }
inline uint8 dialogueReplyTextId(const DialogueChoiceRecord &r) { return r.reserved4; }
inline uint8 dialogueEffect(const DialogueChoiceRecord &r) { return r.reserved5; }

/** A fresh set of 700 records (nothing available, all selectable) with `rows` set available. */
void fillRoomDialogueRecords(Common::Array<DialogueChoiceRecord> &records, const RoomDialogueRow *rows,
                             uint32 count);

/** What a room plays and does in its conversation loop. */
struct RoomConversationHooks {
	std::function<void(uint8 textId)> playerSays;
	/** The other speaker's reply; `effect` is that of the record taken. */
	std::function<void(uint8 replyTextId, uint8 effect)> otherSays;
	/** Runs the effect of the record taken (its index); true when the choice leaves its menu. */
	std::function<bool(uint8 effect, uint32 index)> runEffect;
	/** The exchange when the player backs out of the menu. */
	std::function<void()> goodbye;
	/** Optional: true when the effect just run ended the conversation (checked after runEffect). */
	std::function<bool(uint8 effect)> endsConversation;
	/** Optional: what follows when a choice's navigation ends the conversation. */
	std::function<void()> farewell;
	/** Levels climb no higher than the first menu's, and navigation 5 climbs four levels. */
	bool levelsStopAtTop = false;
};

/**
 * Runs the menu loop from level 0, menu 0 until a choice ends it, the player
 * backs out or the game is quit or left; after a quit or a loaded game
 * nothing more is said or written. Replies of 0 and 255 are not spoken.
 * True when an effect ended the conversation (`endsConversation`).
 */
bool runRoomConversation(PlayableScene &scene, uint8 textGroup, Common::Array<DialogueChoiceRecord> &records,
                         const RoomConversationHooks &hooks);

/**
 * Calls `band` with each of the four 20-pixel bands of the curtain ring
 * `inset` pixels inside the 640 x 480 window at room x `viewportX`, clipped
 * to the room (the ring at inset 220 is the 200 x 40 centre).
 */
void forEachRoomCurtainBand(uint16 viewportX, int inset, const std::function<void(const Common::Rect &)> &band);

/** A figure's frames that hold the first image for two frames and then count up: 0, 0, 1, ..., 8. */
extern const uint8 kHoldFirstNineFrames[10];

/** The images of the actor's unlock gesture when a travel destination opens. */
extern const uint8 kTravelUnlockFrames[31];

/** A remark of the player: an action id and the stage line (variant 0) it says. */
struct RoomRemark {
	uint16 action;
	uint16 line;
};
/** Says the remark of `action` when the table has one; false otherwise. */
bool playRoomRemark(PlayableScene &scene, const RoomRemark *remarks, uint32 count, uint16 action);

/**
 * The images of the title's blinking figure per blink step: step 0 rests,
 * step 1 is a one-tick blink, 2 to 6 the short blink and 7 to 31 the long one.
 */
extern const uint8 kTitleBlinkFrames[32];

} // namespace Velmora

#endif
