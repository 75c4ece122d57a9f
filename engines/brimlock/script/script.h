#ifndef BRIMLOCK_SCRIPT_SCRIPT_H
#define BRIMLOCK_SCRIPT_SCRIPT_H

#include "common/str.h"
#include "common/types.h"

namespace Brimlock {

class ScriptResource;

const int kScriptsPerProgram = 50;
const int kScriptProgramCount = 2;

enum ScriptStatus {
	kScriptStopped = 0,
	kScriptRunning = 1,
	kScriptSleeping = 2,
	kScriptWaitSync = 3,
	kScriptWaitActorIdle = 4,
	kScriptWaitScreenText = 5,
	kScriptWaitDialog = 6,
	kScriptWaitWalk = 7,
	kScriptSynced = 8,
	kScriptWaitZone = 9,
	kScriptWaitTalkAnimation = 10,
	kScriptWaitSound = 11,
	kScriptWaitAltAnimation = 12,
	kScriptWaitActorFrame = 13
};

/**
 * One script of a program: its status, its place in the program's code and
 * what it waits for. Code positions are byte offsets into the program's code;
 * every read stays inside that code, and a read past it is fatal.
 */
struct Script {
	uint8 status = kScriptStopped;
	uint32 ip = 0;
	uint32 codeStart = 0;
	int16 soundIndex = -1;
	int16 zoneIndex = -1;
	uint8 zoneEnterLeaveFlag = 0;
	int16 screenTextIndex = -1;
	int32 sleepCounter = 0;
	int16 syncScriptNumber = -1;
	int16 actorIndex = -1;
	int16 waitActorIndex = -1;
	int16 altAnimationIndex = -1;
	int16 waitFrameIndex = -1;
	/** The code of the script's program (the cache owns it); null while the script has none. */
	const ScriptResource *code = nullptr;

	int16 readInt16();
	/** The NUL-terminated text at ip; ip then stays on a word boundary. */
	Common::String readString();
	/** Resets the wait fields and starts at `offset` of `program`'s code. */
	void start(const ScriptResource *program, uint32 offset);
};

struct ScriptProgram {
	int16 resourceCacheSlot = -1;
	ScriptResource *scriptResource = nullptr;
	int16 lastScriptIndex = -1;
	Script scripts[kScriptsPerProgram];
};

} // namespace Brimlock

#endif
