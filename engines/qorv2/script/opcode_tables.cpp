// The two opcode tables. Rows without a handler raise a script error when run.

#include "script/executor.h"

// Rows 0x00-0x3D and 0x48-0x4E are the same in both tables.
#define QORV2_COMMON_ROWS_00_3D \
	{nullptr, nullptr}, \
	{"setVar", &ScriptExecutor::opSetVar}, \
	{"setVarOr", &ScriptExecutor::opSetVarOr}, \
	{"ifFalse", &ScriptExecutor::opIfFalse}, \
	{"ifTrue", &ScriptExecutor::opIfTrue}, \
	{"compare", &ScriptExecutor::opCompare}, \
	{"ifInteraction", &ScriptExecutor::opIfInteraction}, \
	{"endIf", &ScriptExecutor::opEndIf}, \
	{"else", &ScriptExecutor::opElse}, \
	{"nop09", &ScriptExecutor::opNop09}, \
	{"printStringLeft", nullptr}, \
	{"moveObject", nullptr}, \
	{"changeScene", nullptr}, \
	{"showDialogue", nullptr}, \
	{"changeAnimation", nullptr}, \
	{"frameWait", &ScriptExecutor::opFrameWait}, \
	{"walkToPosition", nullptr}, \
	{"waitForWalk", &ScriptExecutor::opWaitForWalk}, \
	{"setPathfinding", &ScriptExecutor::opSetPathfinding}, \
	{"skipUntil14", &ScriptExecutor::opSkipUntil14}, \
	{"skipWord", &ScriptExecutor::opSkipWord}, \
	{"clearDialogueChoices", nullptr}, \
	{"addDialogueChoice", nullptr}, \
	{"showDialogueChoice", nullptr}, \
	{"dismissPanel", nullptr}, \
	{"walkToAndPickup", nullptr}, \
	{"setPickupFrames", &ScriptExecutor::opSetPickupFrames}, \
	{"setupObject", nullptr}, \
	{"setSkippable", &ScriptExecutor::opSetSkippable}, \
	{"clearSkippable", &ScriptExecutor::opClearSkippable}, \
	{"playAnimation", nullptr}, \
	{"testPathfinding", nullptr}, \
	{"setYOffset", &ScriptExecutor::opSetYOffset}, \
	{"setMotion", nullptr}, \
	{"setOrientation", nullptr}, \
	{"moveToPosition", nullptr}, \
	{"addValues", &ScriptExecutor::opAddValues}, \
	{"subValues", &ScriptExecutor::opSubValues}, \
	{"loadSpecialAnim", nullptr}, \
	{"setDirection", nullptr}, \
	{"stopAnimation", nullptr}, \
	{"openInventory", nullptr}, \
	{"loadObjectAnim", nullptr}, \
	{"checkObjectData", nullptr}, \
	{"checkInventory", nullptr}, \
	{"setSnapToTarget", &ScriptExecutor::opSetSnapToTarget}, \
	{"testSceneAnimFrame", nullptr}, \
	{"testObjectAnimFrame", nullptr}, \
	{"printStringRight", nullptr}, \
	{"setPaletteDarkness", nullptr}, \
	{"setObjectShading", &ScriptExecutor::opSetObjectShading}, \
	{"setObjectScaling", &ScriptExecutor::opSetObjectScaling}, \
	{"setHotspotOverride", nullptr}, \
	{"setObjectBounds", nullptr}, \
	{"dismissAllPanels", nullptr}, \
	{"resetToSceneScript", &ScriptExecutor::opResetToSceneScript}, \
	{"loadOverlayFont", nullptr}, \
	{"endOverlayText", &ScriptExecutor::opEndOverlayText}, \
	{"addOverlayTextEntry", nullptr}, \
	{"clearOverlayText", nullptr}, \
	{"fadeToBlack", nullptr}, \
	{"fadeFromBlack", nullptr},

#define QORV2_COMMON_ROWS_48_4E \
	{"getObjectX", &ScriptExecutor::opGetObjectX}, \
	{"getObjectY", &ScriptExecutor::opGetObjectY}, \
	{"getObjectField8", &ScriptExecutor::opGetObjectField8}, \
	{"getObjectOrientation", &ScriptExecutor::opGetObjectOrientation}, \
	{"clearActorInventory", &ScriptExecutor::opClearActorInventory}, \
	{"setPathfindingRemap", &ScriptExecutor::opSetPathfindingRemap}, \
	{"waitForAdlib", nullptr},

namespace Qorv2 {
namespace Script {

// Generation 1: that release's sound rows sit between the common ones.
const OpcodeEntry kV1OpcodeTable[79] = {
	QORV2_COMMON_ROWS_00_3D
	{"loadPcmSound", nullptr},
	{"freePcmSound", nullptr},
	{"playPcmSound", nullptr},
	{"waitForSound", nullptr},
	{"stopPcmSound", nullptr},
	{"loadMusicSlot", nullptr},
	{"playMusicSlot", nullptr},
	{"stopMusicSlot", nullptr},
	{"freeMusicSlot", nullptr},
	{"waitForMusic", nullptr},
	QORV2_COMMON_ROWS_48_4E
};
const uint kV1OpcodeTableSize = 79;

const OpcodeEntry kV2OpcodeTable[110] = {
	QORV2_COMMON_ROWS_00_3D
	{"nop3E", &ScriptExecutor::opV2Nop},
	{"nop3F", &ScriptExecutor::opV2Nop},
	{"playSfx", nullptr},
	{"waitForSound", nullptr},
	{"stopPcmSound", nullptr},
	{"nop43", &ScriptExecutor::opV2Nop},
	{"playSong", nullptr},
	{"stopSong", nullptr},
	{"nop46", &ScriptExecutor::opV2Nop},
	{"nop47", &ScriptExecutor::opV2Nop},
	QORV2_COMMON_ROWS_48_4E
	{"setMainActor", &ScriptExecutor::opSetMainActor},
	{"loadDeltaAnim", nullptr},
	{"playDeltaAnim", nullptr},
	{"removeDeltaAnim", nullptr},
	{"setButtonStep", nullptr},
	{"testButtonAnimFrame", nullptr},
	{"screenShot", nullptr},
	{"waitObjectAnimStep", nullptr},
	{"waitSpecialAnimStep", nullptr},
	{"setObjectAdjust", nullptr},
	{"reloadSpecialAnim", nullptr},
	{"playDiskDelta", nullptr},
	{"setDiskCache", nullptr},
	{"setMidiVolume", nullptr},
	{"setWaveVolume", nullptr},
	{"loadSpecialAnimSlot", nullptr},
	{"setSpecialAnimSlot", nullptr},
	{"clearSpecialAnimSlot", nullptr},
	{"setDeltaRange", nullptr},
	{"clearDeltaRange", nullptr},
	{"addDeltaSfx", nullptr},
	{"clearDeltaSfxList", nullptr},
	{"showActionBar", nullptr},
	{"hideActionBar", nullptr},
	{"setCursorType", nullptr},
	{"checkDeltaSpeed", nullptr},
	{"loadDistanceMask", nullptr},
	{"loadAreaMask", nullptr},
	{"loadWalkMask", nullptr},
	{"loadShadowMask", nullptr},
	{"talkTo", nullptr},
};
const uint kV2OpcodeTableSize = 110;

} // namespace Script
} // namespace Qorv2
