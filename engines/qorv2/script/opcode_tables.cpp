// The two opcode tables.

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
	{"printStringLeft", &ScriptExecutor::opPrintStringLeft}, \
	{"moveObject", &ScriptExecutor::opMoveObject}, \
	{"changeScene", &ScriptExecutor::opChangeScene}, \
	{"showDialogue", &ScriptExecutor::opShowDialogue}, \
	{"changeAnimation", &ScriptExecutor::opChangeAnimation}, \
	{"frameWait", &ScriptExecutor::opFrameWait}, \
	{"walkToPosition", &ScriptExecutor::opWalkToPosition}, \
	{"waitForWalk", &ScriptExecutor::opWaitForWalk}, \
	{"setPathfinding", &ScriptExecutor::opSetPathfinding}, \
	{"skipUntil14", &ScriptExecutor::opSkipUntil14}, \
	{"skipWord", &ScriptExecutor::opSkipWord}, \
	{"clearDialogueChoices", &ScriptExecutor::opClearDialogueChoices}, \
	{"addDialogueChoice", &ScriptExecutor::opAddDialogueChoice}, \
	{"showDialogueChoice", &ScriptExecutor::opShowDialogueChoice}, \
	{"dismissPanel", &ScriptExecutor::opDismissPanel}, \
	{"walkToAndPickup", &ScriptExecutor::opWalkToAndPickup}, \
	{"setPickupFrames", &ScriptExecutor::opSetPickupFrames}, \
	{"setupObject", &ScriptExecutor::opSetupObject}, \
	{"setSkippable", &ScriptExecutor::opSetSkippable}, \
	{"clearSkippable", &ScriptExecutor::opClearSkippable}, \
	{"playAnimation", &ScriptExecutor::opPlayAnimation}, \
	{"testPathfinding", &ScriptExecutor::opTestPathfinding}, \
	{"setYOffset", &ScriptExecutor::opSetYOffset}, \
	{"setMotion", &ScriptExecutor::opSetMotion}, \
	{"setOrientation", &ScriptExecutor::opSetOrientation}, \
	{"moveToPosition", &ScriptExecutor::opMoveToPosition}, \
	{"addValues", &ScriptExecutor::opAddValues}, \
	{"subValues", &ScriptExecutor::opSubValues}, \
	{"loadSpecialAnim", &ScriptExecutor::opLoadSpecialAnim}, \
	{"setDirection", &ScriptExecutor::opSetDirection}, \
	{"stopAnimation", &ScriptExecutor::opStopAnimation}, \
	{"openInventory", &ScriptExecutor::opOpenInventory}, \
	{"loadObjectAnim", &ScriptExecutor::opLoadObjectAnim}, \
	{"checkObjectData", &ScriptExecutor::opCheckObjectData}, \
	{"checkInventory", &ScriptExecutor::opCheckInventory}, \
	{"setSnapToTarget", &ScriptExecutor::opSetSnapToTarget}, \
	{"testSceneAnimFrame", &ScriptExecutor::opTestSceneAnimFrame}, \
	{"testObjectAnimFrame", &ScriptExecutor::opTestObjectAnimFrame}, \
	{"printStringRight", &ScriptExecutor::opPrintStringRight}, \
	{"setPaletteDarkness", &ScriptExecutor::opSetPaletteDarkness}, \
	{"setObjectShading", &ScriptExecutor::opSetObjectShading}, \
	{"setObjectScaling", &ScriptExecutor::opSetObjectScaling}, \
	{"setHotspotOverride", &ScriptExecutor::opSetHotspotOverride}, \
	{"setObjectBounds", &ScriptExecutor::opSetObjectBounds}, \
	{"dismissAllPanels", &ScriptExecutor::opDismissAllPanels}, \
	{"resetToSceneScript", &ScriptExecutor::opResetToSceneScript}, \
	{"loadOverlayFont", &ScriptExecutor::opLoadOverlayFont}, \
	{"endOverlayText", &ScriptExecutor::opEndOverlayText}, \
	{"addOverlayTextEntry", &ScriptExecutor::opAddOverlayTextEntry}, \
	{"clearOverlayText", &ScriptExecutor::opClearOverlayText}, \
	{"fadeToBlack", &ScriptExecutor::opFadeToBlack}, \
	{"fadeFromBlack", &ScriptExecutor::opFadeFromBlack},

// The seven rows here are opcodes 0x48 to 0x4E, because an entry's position in the array is its
// opcode number. Each table must put exactly ten rows between the two macros; otherwise getObjectX
// slides off 0x48 and every later opcode number shifts with it. Both macros end with a comma, so a
// table can list further rows straight after either one.
#define QORV2_COMMON_ROWS_48_4E \
	{"getObjectX", &ScriptExecutor::opGetObjectX}, \
	{"getObjectY", &ScriptExecutor::opGetObjectY}, \
	{"getObjectField8", &ScriptExecutor::opGetObjectField8}, \
	{"getObjectOrientation", &ScriptExecutor::opGetObjectOrientation}, \
	{"clearActorInventory", &ScriptExecutor::opClearActorInventory}, \
	{"setPathfindingRemap", &ScriptExecutor::opSetPathfindingRemap}, \
	{"waitForAdlib", &ScriptExecutor::opWaitForAdlib},

namespace Qorv2 {
namespace Script {

// Generation 1: that release's sound rows sit between the common ones.
const OpcodeEntry kV1OpcodeTable[79] = {
	QORV2_COMMON_ROWS_00_3D
	{"loadPcmSound", &ScriptExecutor::opLoadPcmSound},
	{"freePcmSound", &ScriptExecutor::opFreePcmSound},
	{"playPcmSound", &ScriptExecutor::opPlayPcmSound},
	{"waitForSound", &ScriptExecutor::opWaitForSound},
	{"stopPcmSound", &ScriptExecutor::opStopPcmSound},
	{"loadMusicSlot", &ScriptExecutor::opLoadMusicSlot},
	{"playMusicSlot", &ScriptExecutor::opPlayMusicSlot},
	{"stopMusicSlot", &ScriptExecutor::opStopMusicSlot},
	{"freeMusicSlot", &ScriptExecutor::opFreeMusicSlot},
	{"waitForMusic", &ScriptExecutor::opWaitForMusic},
	QORV2_COMMON_ROWS_48_4E
};
// Must stay equal to the array bound: 62 common rows (0x00 to 0x3D), plus ten sound rows (0x3E to
// 0x47), plus seven rows (0x48 to 0x4E) give 79. If the bound grew past the listed rows, C++ would
// zero-fill the extra entries, so they would have a null name and handler like row 0. The sound
// rows put loadPcmSound at 0x3E, playPcmSound at 0x40 and playMusicSlot at 0x44, which are the
// numbers the warnings in those opcodes print.
const uint kV1OpcodeTableSize = 79;

// This table shares waitForSound (0x41) and stopPcmSound (0x42) with the first one. It puts
// playSfx at 0x40, playSong at 0x44 and stopSong at 0x45, and fills the other slots of 0x3E to
// 0x47 with opV2Nop. Those rows carry their opcode number in their names, so traces still tell
// them apart. The common rows 0x48 to 0x4E keep the same handlers, and 31 rows follow them, from
// setMainActor at 0x4F through talkTo at 0x6D.
const OpcodeEntry kV2OpcodeTable[110] = {
	QORV2_COMMON_ROWS_00_3D
	{"nop3E", &ScriptExecutor::opV2Nop},
	{"nop3F", &ScriptExecutor::opV2Nop},
	{"playSfx", &ScriptExecutor::opPlaySfx},
	{"waitForSound", &ScriptExecutor::opWaitForSound},
	{"stopPcmSound", &ScriptExecutor::opStopPcmSound},
	{"nop43", &ScriptExecutor::opV2Nop},
	{"playSong", &ScriptExecutor::opPlaySong},
	{"stopSong", &ScriptExecutor::opStopSong},
	{"nop46", &ScriptExecutor::opV2Nop},
	{"nop47", &ScriptExecutor::opV2Nop},
	QORV2_COMMON_ROWS_48_4E
	{"setMainActor", &ScriptExecutor::opSetMainActor},
	{"loadDeltaAnim", &ScriptExecutor::opLoadDeltaAnim},
	{"playDeltaAnim", &ScriptExecutor::opPlayDeltaAnim},
	{"removeDeltaAnim", &ScriptExecutor::opRemoveDeltaAnim},
	{"setButtonStep", &ScriptExecutor::opSetButtonStep},
	{"testButtonAnimFrame", &ScriptExecutor::opTestButtonAnimFrame},
	{"screenShot", &ScriptExecutor::opScreenShot},
	{"waitObjectAnimStep", &ScriptExecutor::opWaitObjectAnimStep},
	{"waitSpecialAnimStep", &ScriptExecutor::opWaitSpecialAnimStep},
	{"setObjectAdjust", &ScriptExecutor::opSetObjectAdjust},
	{"reloadSpecialAnim", &ScriptExecutor::opReloadSpecialAnim},
	{"playDiskDelta", &ScriptExecutor::opPlayDiskDelta},
	{"setDiskCache", &ScriptExecutor::opSetDiskCache},
	{"setMidiVolume", &ScriptExecutor::opSetMidiVolume},
	{"setWaveVolume", &ScriptExecutor::opSetWaveVolume},
	{"loadSpecialAnimSlot", &ScriptExecutor::opLoadSpecialAnimSlot},
	{"setSpecialAnimSlot", &ScriptExecutor::opSetSpecialAnimSlot},
	{"clearSpecialAnimSlot", &ScriptExecutor::opClearSpecialAnimSlot},
	{"setDeltaRange", &ScriptExecutor::opSetDeltaRange},
	{"clearDeltaRange", &ScriptExecutor::opClearDeltaRange},
	{"addDeltaSfx", &ScriptExecutor::opAddDeltaSfx},
	{"clearDeltaSfxList", &ScriptExecutor::opClearDeltaSfxList},
	{"showActionBar", &ScriptExecutor::opShowActionBar},
	{"hideActionBar", &ScriptExecutor::opHideActionBar},
	{"setCursorType", &ScriptExecutor::opSetCursorType},
	{"checkDeltaSpeed", &ScriptExecutor::opCheckDeltaSpeed},
	{"loadDistanceMask", &ScriptExecutor::opLoadDistanceMask},
	{"loadAreaMask", &ScriptExecutor::opLoadAreaMask},
	{"loadWalkMask", &ScriptExecutor::opLoadWalkMask},
	{"loadShadowMask", &ScriptExecutor::opLoadShadowMask},
	{"talkTo", &ScriptExecutor::opTalkTo},
};
// This is the 79 rows laid out as in the first table plus the 31 appended rows. Keep it equal to
// the array bound when rows are added, and add new rows only at the end so existing opcode numbers
// keep their handlers.
const uint kV2OpcodeTableSize = 110;

} // namespace Script
} // namespace Qorv2
