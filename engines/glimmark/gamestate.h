#ifndef GLIMMARK_GAMESTATE_H
#define GLIMMARK_GAMESTATE_H

#include "common/str.h"
#include "common/types.h"

#include "resources/resource.h"

#include <memory>

namespace Glimmark {

/** One slot of the in-game save and load dialog. */
struct SaveSlotInfo {
	Common::String description;
	/** The save's count, low byte as two BCD digits. */
	uint16 saveCount = 0;
	/** The save's play time as BCD 0xHHMM. */
	uint16 playTime = 0;
	uint8 progress = 0;
};

/** What the save and load dialog shows: slots 1 to 4. */
struct SaveInfo {
	SaveSlotInfo slots[4];
	/** Bit n: slot n + 1 holds a save file. */
	uint16 usedSlots = 0;
};

/** The user settings; the keyed ones come from the host configuration. */
struct Config {
	int16 lightGunOption = 1;
	int16 lightGunUsage = 0;
	int16 controllerConf = 0;
	int16 disableStereo = 0;
	int16 mouseControl = 0;
	int16 firstRunDone = 1;
	int16 noSaveNoticeDone = 1;
	int16 lightGunBiasX = 0;
	int16 lightGunBiasY = -16;
};

/** The running game script. */
struct Script {
	/** The script file a new game starts with. */
	static const uint8 kNewGameFile = 0x3F;
	/** A location word that adds kSaveFlagLocation to a save. */
	static const uint16 kFlaggedLocation = 0x0F02;

	uint8 status = 0;
	uint8 level = 0;
	uint8 fileNo = 0;
	/** High byte: disc file of the loaded module (signed); low byte: its graphics-setup entry. */
	uint16 location = 0xFFFF;
	std::unique_ptr<byte[]> data;
	uint32 size = 0;
	uint16 pos = 0;
	/** The next instruction's offset when a jump is pending, else 0xFFFF. */
	uint16 nextPos = 0xFFFF;
	/** The main-state word the script may write. */
	int16 *state = nullptr;
	uint32 textOffset = MemMapping::MEM_SCRIPT_TEXT_LOCATION - MemMapping::MEM_SCRIPT_LOCATION;
	uint8 savedFileNo = 0;
	uint16 savedPos = 0;
	uint8 savedPosCount = 0;
	uint16 savedPositions[3] = {0, 0, 0};
};

/** Pad bits of InputState. */
enum PadBits : uint16 {
	kPadUp = 0x01,
	kPadDown = 0x02,
	kPadLeft = 0x04,
	kPadRight = 0x08,
	kPadButton1 = 0x10,
	kPadButton2 = 0x20,
	kPadButton3 = 0x40,
	kPadStart = 0x80,
	kPadLightGunTrigger = 0x100,
	kPadLightGunButton = 0x200
};

/** The input of the current frame. */
struct InputState {
	uint16 pressed = 0;
	uint16 held = 0;
	uint16 pressedMapped = 0;
	uint16 heldMapped = 0;
	uint16 lightGunX = 0;
	uint16 lightGunY = 0;
};

/** Frame timing the graphics side reads. */
struct VMInfo {
	uint16 lateFrames = 0;
	uint16 moduleTicks = 0;
	uint32 cdaTime = 0;
};

/** What a save or load is for; handed to every component's section. */
enum SaveFlags : uint16 {
	kSaveFlagFile = 0,
	kSaveFlagTempState = 1,
	kSaveFlagInGame = 2,
	kSaveFlagLocation = 4
};

/**
 * The state of one game cycle: made afresh by each cycle and passed by
 * reference to every per-frame update. Not copied: the script keeps a
 * pointer to the main-state word.
 */
struct GameState {
	GameState() { script.state = &mainState; }
	GameState(const GameState &) = delete;
	GameState &operator=(const GameState &) = delete;

	int16 frameProc = 0;
	int16 procStep = 0;
	int16 modResult = 0;
	int16 modState = 0;
	int16 modSubState = 0;
	uint16 countdown = 0;
	int16 modIndex = 0;
	int16 loadRequested = 0;
	int16 loadSlot = 0;
	int16 playState = 0;
	int16 mainState = 0;
	uint16 mainFlags = 0;
	int16 actionSeqActive = 0;
	uint32 playTime = 0;
	SaveInfo saveInfo;
	uint16 saveCount = 0;
	uint8 progress = 0;
	Config config;
	Script script;
	InputState input;
	uint32 playTimeFraction = 0;
};

/** The SaveFlags of a save made now: `base` plus the location bit when it applies. */
inline uint16 saveFlagsFor(const GameState &state, uint16 base) {
	return (uint16)(base | (state.script.location == Script::kFlaggedLocation ? kSaveFlagLocation : 0));
}

} // namespace Glimmark

#endif
