#ifndef BRIMLOCK_SCRIPT_SCRIPT_OPCODES_H
#define BRIMLOCK_SCRIPT_SCRIPT_OPCODES_H

#include "common/array.h"
#include "common/str.h"

#include "script/script.h"

#include <functional>

namespace Brimlock {

class BrimlockEngine;
class MusicSlotTable;
class SoundSlotTable;

const int kOpcodeCount = 0x9A;
/** How deep evaluate operands may nest before the code is taken as damaged. */
const int kMaxEvaluateDepth = 64;
/** How many operand opcodes one instruction may run before the code is taken as damaged. */
const int kMaxNestedOpcodes = 512;
/** String bytes read that count as one opcode of work. */
const uint32 kStringBytesPerWork = 16;

/** The opcode table of the script machine and the opcodes' handlers. */
class ScriptOpcodes {
public:
	typedef int16 (ScriptOpcodes::*Handler)(Script *script);
	struct Opcode {
		Handler handler;
		Common::String name;
	};

	explicit ScriptOpcodes(BrimlockEngine *engine);
	void setupOpcodes();

	/** Runs one opcode; a number past the table is fatal. */
	int16 execOpcode(Script *script, uint8 opcode);
	/** Reads an opcode word and returns what that opcode gives. */
	int16 evaluate(Script *script);
	/** A string operand cut at its first '\\' or '.', upper case, with the language letter in front or not. */
	Common::String readPakName(Script *script, bool withLanguageLetter, const char *name = "pakName");
	/** "S" and the string operand cut and upper-cased as above. */
	Common::String readPakNameS(Script *script, const char *name = "pakName");

	uint size() const { return _opcodes.size(); }
	/** Opcodes run so far, and string bytes read in units of `kStringBytesPerWork`: how much the scripts did. */
	uint32 work() const { return _work; }
	const Common::String &name(uint8 opcode) const { return _opcodes[opcode].name; }

private:
	BrimlockEngine *_vm;
	Common::Array<Opcode> _opcodes;
	int _depth = 0;
	/** Operand opcodes run by the current instruction. */
	int _nestedCount = 0;
	uint32 _work = 0;

	/** Runs an opcode nested in another one, counting the depth. */
	int16 execNested(Script *script, uint8 opcode);
	int16 readConst(Script *script, const char *name);
	int16 readEvaluate(Script *script, const char *name);
	static Common::String cutPakName(const Common::String &text);
	/** A string operand, counted as work. */
	Common::String readString(Script *script);
	/** A string operand, traced with its name. */
	Common::String readString(Script *script, const char *name);

	// Expressions, variables and control flow.
	int16 op_returnNegOne(Script *script);
	int16 op_startScript(Script *script);
	int16 op_jumpRel(Script *script);
	int16 op_getGlobalVar(Script *script);
	int16 op_do(Script *script);
	int16 op_false(Script *script);
	int16 op_lt(Script *script);
	int16 op_gt(Script *script);
	int16 op_lte(Script *script);
	int16 op_gte(Script *script);
	int16 op_boolAnd(Script *script);
	int16 op_boolOr(Script *script);
	int16 op_add(Script *script);
	int16 op_sub(Script *script);
	int16 op_mul(Script *script);
	int16 op_execTwo(Script *script);
	int16 op_nop(Script *script);
	int16 op_getModuleVar(Script *script);
	int16 op_loadConstWord(Script *script);
	int16 op_if(Script *script);
	int16 op_sleep(Script *script);
	int16 op_incVar(Script *script);
	int16 op_decVar(Script *script);
	int16 op_setGlobalVar(Script *script);
	int16 op_setModuleVar(Script *script);
	int16 op_stopScript(Script *script);
	int16 op_waitForInput(Script *script);
	int16 op_random(Script *script);
	int16 op_setScriptContinueFlag(Script *script);
	int16 op_clearScriptContinueFlag(Script *script);
	int16 op_syncScript(Script *script);
	int16 op_true(Script *script);
	int16 op_getSysVar(Script *script);
	int16 op_setVar(Script *script);
	int16 op_getValue(Script *script);
	int16 op_not(Script *script);
	int16 op_getVar(Script *script);
	int16 op_startModuleScript(Script *script);
	// Sounds, music, movies and the scene change.
	int16 op_gotoScene(Script *script);
	int16 op_setBackground(Script *script);
	int16 op_setPalette(Script *script);
	int16 op_clearBackground(Script *script);
	int16 op_setBackgroundCameraLocked(Script *script);
	int16 op_playMux(Script *script);
	int16 op_loadSceneSound(Script *script);
	int16 op_loadModuleSound(Script *script);
	int16 op_loadMusic(Script *script);
	int16 op_setSoundVolume(Script *script);
	int16 op_setMusicVolume(Script *script);
	int16 op_playSound(Script *script);
	int16 op_unloadSound(Script *script);
	int16 op_stopSound(Script *script);
	int16 op_playSoundSync(Script *script);
	int16 op_isSoundPlaying(Script *script);
	int16 op_playLoopingSound(Script *script);
	int16 op_unloadMusic(Script *script);
	int16 op_stopMusic(Script *script);
	int16 op_startMusicE(Script *script);
	int16 op_startMusic(Script *script);
	int16 op_isMusicPlaying(Script *script);
	int16 loadSound(Script *script, bool keep);
	int16 soundOp(Script *script, void (SoundSlotTable::*op)(int16));
	/** Reads a music index and, unless it means none, runs `op` on it. */
	int16 musicOp(Script *script, const std::function<void(MusicSlotTable &, int16)> &op);

	// Actors, the walk graph and zones.
	bool checkIndex(bool valid, const char *op, const char *what, int16 index);
	bool checkActor(int16 actor, const char *op);
	bool checkNode(int16 node, const char *op, bool noneAllowed);
	bool checkFrameSound(int16 slot, const char *op);
	bool checkAltAnimation(int16 slot, const char *op);
	void waitForActor(Script *script, int16 actor, uint8 status);
	int16 addActorOp(Script *script, bool atNode);
	int16 setAltAnimationOp(Script *script, bool atNode);
	int16 zoneActionOp(Script *script, const char *op, int16 zone, int16 type, int16 node, int16 scriptIndex,
	                   int16 module, int16 scene, int16 item);
	int16 op_actorWalkToPathNode(Script *script);
	int16 op_actorWalkToPoint(Script *script);
	int16 op_setActorDirection(Script *script);
	int16 op_addActorAtPathNode(Script *script);
	int16 op_addActorAtPos(Script *script);
	int16 op_setMainActor(Script *script);
	int16 op_getActorX(Script *script);
	int16 op_getActorY(Script *script);
	int16 op_removeActor(Script *script);
	int16 op_actorPutAtPos(Script *script);
	int16 op_actorPutAtPathNode(Script *script);
	int16 op_actorAssignPathWalker(Script *script);
	int16 op_playActorAnimation(Script *script);
	int16 op_playActorAnimationAtPos(Script *script);
	int16 op_setActorSpriteFrameListIndexIfIdle(Script *script);
	int16 op_actorAnimation20CC7(Script *script);
	int16 op_waitForActorAnimation(Script *script);
	int16 op_addActorFrameSound(Script *script);
	int16 op_removeActorFrameSound(Script *script);
	int16 op_setActorFrameSound(Script *script);
	int16 op_setScriptZoneEnterLeaveFlag(Script *script);
	int16 op_actorAnimation218A1(Script *script);
	int16 op_setActorFontColors(Script *script);
	int16 op_actor21C78(Script *script);
	int16 op_actor21C89(Script *script);
	int16 op_addActorAltAnimation(Script *script);
	int16 op_unloadActorAltAnimation(Script *script);
	int16 op_setActorAltAnimationAtNode(Script *script);
	int16 op_setActorAltAnimationAtPos(Script *script);
	int16 op_actor21E0D(Script *script);
	int16 op_setMainActorValid(Script *script);
	/** Opcodes that read nothing and do nothing. */
	int16 op_noOperands(Script *script);
	int16 op_addPathNode(Script *script);
	int16 op_addPathEdge(Script *script);
	int16 op_addPathPolygon(Script *script);
	int16 op_path207E6(Script *script);
	int16 op_togglePathSystem(Script *script);
	int16 op_addActorZone(Script *script);
	int16 op_addZoneAction(Script *script);
	int16 op_addExitZoneAction(Script *script);
	int16 op_addZoneAction90(Script *script);
	int16 op_addTextZone(Script *script);
	int16 op_addZone(Script *script);
	int16 op_removeZone(Script *script);
	int16 op_clearZoneAction(Script *script);
	int16 op_setZoneActionScript(Script *script);
	int16 op_setBackgroundObjects(Script *script);
	int16 op_actorEntersScene(Script *script);
	int16 op_setCameraFollowsActor(Script *script);
	int16 op_setUpdateDirtyRectsFlag(Script *script);
	int16 op_setTextDisplayColor(Script *script);
	int16 op_setUserInput(Script *script);
	int16 op_death(Script *script);
	int16 op_startPaletteTask(Script *script);
	int16 op_autoSave(Script *script);
	int16 op_addActorScreenText(Script *script);
	int16 op_interactActorMessage(Script *script);
	int16 op_addLooseScreenText(Script *script);
	int16 op_interactScreenMessage(Script *script);
	int16 op_addScreenText2(Script *script);
	int16 op_actorText21704(Script *script);
	int16 op_startDialog(Script *script);
	int16 op_loadDialog(Script *script);
	int16 op_enableDialogKeyword(Script *script);
	int16 op_disableDialogKeyword(Script *script);
	int16 op_unloadDialog(Script *script);
	int16 op_resetMessageValues(Script *script);
	// The inventory and the items lying in the scene.
	bool checkItem(int16 item, const char *op);
	int16 op_addSceneItem(Script *script);
	int16 op_addItemZone(Script *script);
	int16 op_registerInventoryItem(Script *script);
	int16 op_addInventoryItemCombination(Script *script);
	int16 op_addItemToInventory(Script *script);
	int16 op_removeItemFromInventory(Script *script);
	int16 op_removeInventoryItemCombination(Script *script);
	int16 op_resetCurrInventoryItemCursor(Script *script);
	int16 op_loadInventoryItemsAnimation(Script *script);
	/** The script waits in `status` until screen text `index` is gone; the result of a shown text. */
	int16 waitForScreenText(Script *script, int16 index, uint8 status);

	int16 stepVar(Script *script, int16 delta);
	void readTwo(Script *script, int16 &value1, int16 &value2);
};

} // namespace Brimlock

#endif
