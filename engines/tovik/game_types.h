#ifndef TOVIK_GAME_TYPES_H
#define TOVIK_GAME_TYPES_H

#include "common/str.h"
#include "common/types.h"

namespace Tovik {

// Screen geometry: every layer is 320 bytes wide; the room covers rows 0-143.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kRoomHeight = 144;
constexpr int kRoomSize = kScreenWidth * kRoomHeight; // 46,080 bytes
constexpr int kRoomActionTableSize = 8192;
constexpr int kAnimFramesBufferSize = 65535;
constexpr int kWalkDataCount = 101;
constexpr int kMaxWalkIndex = kWalkDataCount - 1;
constexpr int kMaxDialogueTexts = 6;
constexpr int kMaxDialogueQuestions = 30;
constexpr int kMaxDialogueReplies = 100;
constexpr int kDialogueDataSize = 583;
constexpr int kHeroFrameBankSize = 13500;
constexpr int kHeroHeadFramesSize = 3696;
constexpr int kHeroFrameBytes = 1500; // 30 x 50
constexpr int kInventoryObjectCount = 36;
constexpr int kFrameMillis = 27;
constexpr int kTicksPerSecond = 291;
constexpr int kMaxSpeedFactor = 16;

enum DebugChannel {
	kDebugEngine = 1 << 0,
	kDebugResources = 1 << 1,
	kDebugDialogue = 1 << 2,
	kDebugWalk = 1 << 3,
	kDebugMusic = 1 << 4
};

/** One resource of the table file. */
struct ResourceEntry {
	int32 id;
	int32 offset;
	int32 size;
	int32 source; // 0 the main data file, 2 the table file itself
};

/** One kept text of the table file. */
struct StringEntry {
	int32 id;
	Common::String text;
};

/** A room area: what every mask pixel of the room points at. */
struct RoomObjectArea {
	uint8 area;   // walk area, 0 = not walkable
	uint8 object; // room object, 0 = none
	uint8 zOrder; // covers the hero while his y is not greater
	uint8 light;  // light mode 1: shading limit; mode 2: signed brightness change
	uint8 shade;  // subtracted from shaded hero pixels
};

/** Per-room offsets into the action data and the dialogue data. */
struct RoomDataOffsets {
	int32 col[21];
};

struct ActionState {
	uint8 verb;
	uint8 object1;
	uint8 object1Kind; // 1 inventory object, 2 room object
	uint8 preposition;
	uint8 object2;
	uint8 object2Kind;
	uint8 unused[2];
	uint8 actionCode;
	uint8 walkMode;

	/** Field `index` counted from `verb` = 0 (the two-object walk modes name objects this way). */
	uint8 byteAt(int index) const;
};

struct InputState {
	int16 skipLine;
	int16 mouseX;
	int16 mouseY;
	int16 leftClick;
	int16 escape;
	int16 pause;
	int16 options;
	int16 rightClick;
	int16 rightRelease;
	int16 pickLeft;
	int16 pickRight;
	int16 confirmHeld;
};

/** The saved story state. */
struct GameStateData {
	uint8 enableLight;
	uint8 currentShade;
	int16 counter[5];
	bool walkInProgress;
	bool dialogueTextRunning;
	bool idleAnimationRunning;
	bool roomAnimFlag;
	uint8 roomAnimState;
	uint8 roomAnimCounter;
	uint8 currentDialogue;
	uint8 dialogueData[kDialogueDataSize];
	uint8 dialogueLevel;
	uint8 dialogueChoiceOffset;
	uint8 meanwhileCounter;
	bool reserved;
	uint8 sfxEnabled;
	uint8 talkSpeed;
	uint8 talkMode;
	uint8 musicCue;
	uint8 musicSegment;
};

/** One step of the hero's walk path. */
struct WalkData {
	int16 x;
	int16 y;
	uint8 facing; // 1 away, 2 right, 3 toward the viewer, 4 left
	uint8 frame;
	uint8 clipStart;
	uint16 clipWidth;
	uint16 scaledHeight;
	uint8 marginOnLeft;
	uint16 dxPos;
	uint8 marginOnTop;
	uint16 dyPos;
	uint8 scale;
};

struct DialogueText {
	int32 num;
	int32 count;
	int32 sound;
};

struct DialogueState {
	int32 duration; // dialogue steps; -1 = while the speech plays
	int32 phase;    // 0-2 pause before the next speech line, 3+ a line shows
	int32 elapsed;
};

struct DialogueChoiceState {
	uint8 done;
	int32 selected;
	uint8 count;
	uint8 slots[6]; // slots[1..count]: the question slot of each menu line
};

/**
 * The inventory, 74 bytes: the list of objects by slot (slot s at byte s - 1),
 * the slot of each object (object n at byte n + 35, the "key" room scripts
 * pass), the first visible slot and the object count.
 */
struct InventoryInfo {
	uint8 bytes[74];

	uint8 &slot(int s) { return bytes[s - 1]; }
	uint8 slot(int s) const { return bytes[s - 1]; }
	uint8 &firstVisible() { return bytes[72]; }
	uint8 firstVisible() const { return bytes[72]; }
	uint8 &count() { return bytes[73]; }
	uint8 count() const { return bytes[73]; }
};

/** Room click correction. */
struct RoomClickFix {
	int32 yStart;
	int32 xMin;
	int32 xMax;
	bool searchUp;
	bool enabled;
	int32 yLimit;
};

/** State that only particular story parts use; they name its values. */
struct RoomScriptState {
	uint8 part34Flag; // 1 at the start of a game
	uint8 part68Flag; // 1 at the start of a game
	uint8 part69Flag;
	uint8 part71Flag;
	uint8 bytes[60];
	int32 values[32];
};

enum AnimBlend {
	kAnimBlendCopy = 0,
	kAnimBlendLitHero = 1,
	kAnimBlendHiddenHero = 2,
	kAnimBlendBehindHero = 3,
	kAnimBlendBehindHeroAndText = 4
};

/** Copies at most `capacity` - 1 bytes of `src` and a terminator. */
inline void copyText(char *dst, int capacity, const char *src) {
	int i = 0;
	for (; src && src[i] && i < capacity - 1; i++)
		dst[i] = src[i];
	dst[i] = 0;
}

} // namespace Tovik

#endif
