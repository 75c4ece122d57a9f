// The opcode table and the opcodes that compute values and steer scripts.

#include "script/script_opcodes.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "brimlock.h"
#include "resources/basic_resources.h"

#include <cctype>

namespace Brimlock {

namespace {

// Variable types read by stepVar. Their values equal the opcode numbers of op_getGlobalVar and
// op_getModuleVar.
const int16 kVarTypeGlobal = 0x05;
const int16 kVarTypeModule = 0x13;

// One table row ties an opcode number to its handler and to the name shown in debug output.
struct OpcodeRow {
	uint8 number;
	ScriptOpcodes::Handler handler;
	const char *name;
};

// Keeps the low 16 bits, so 32767 + 1 gives -32768 and 200 * 200 = 40000 gives -25536.
int16 wrap(int32 value) {
	return (int16)(uint16)(uint32)value;
}

} // namespace

// ---- code reading ----

int16 Script::readInt16() {
	// A script with no code reads 0. Words are little-endian, so the bytes 0x34 then 0x12 give
	// 0x1234. The check is written so that an ip past the end cannot wrap the unsigned
	// subtraction.
	if (!code)
		return 0;
	const Common::Array<byte> &bytes = code->_code;
	if (ip > bytes.size() || bytes.size() - ip < 2)
		error("Script::readInt16() code read outside the script's code at %u", ip);
	const int16 value = (int16)(bytes[ip] | bytes[ip + 1] << 8);
	ip += 2;
	return value;
}

Common::String Script::readString() {
	if (!code)
		return Common::String();
	const Common::Array<byte> &bytes = code->_code;
	uint32 end = ip;
	// A text with no NUL before the end of the code is fatal.
	while (end < bytes.size() && bytes[end])
		end++;
	if (end >= bytes.size())
		error("Script::readString() code read outside the script's code at %u", ip);
	const uint32 length = end - ip;
	Common::String text((const char *)bytes.data() + ip, length);
	// The text, its NUL and any pad byte take an even number of bytes. "AB" advances ip by 4 (two
	// letters, a NUL and a pad) and "ABC" by 4 (three letters and a NUL).
	ip += (length & 1) ? length + 1 : length + 2;
	return text;
}

// Clears all wait fields, so nothing from an earlier run, such as a sound or screen text index,
// carries over into the new start.
void Script::start(const ScriptResource *program, uint32 offset) {
	*this = Script();
	status = kScriptRunning;
	code = program;
	ip = codeStart = offset;
}

// ---- the table ----

ScriptOpcodes::ScriptOpcodes(BrimlockEngine *engine) : _vm(engine) {}

void ScriptOpcodes::setupOpcodes() {
	static const OpcodeRow kRows[] = {
		{0x00, &ScriptOpcodes::op_returnNegOne, "op_returnNegOne"},
		{0x02, &ScriptOpcodes::op_returnNegOne, "op_returnNegOne"},
		{0x03, &ScriptOpcodes::op_startScript, "op_startScript"},
		{0x04, &ScriptOpcodes::op_jumpRel, "op_jumpRel"},
		{0x05, &ScriptOpcodes::op_getGlobalVar, "op_getGlobalVar"},
		{0x06, &ScriptOpcodes::op_do, "op_do"},
		{0x07, &ScriptOpcodes::op_false, "op_false"},
		{0x08, &ScriptOpcodes::op_lt, "op_lt"},
		{0x09, &ScriptOpcodes::op_gt, "op_gt"},
		{0x0A, &ScriptOpcodes::op_lte, "op_lte"},
		{0x0B, &ScriptOpcodes::op_gte, "op_gte"},
		{0x0C, &ScriptOpcodes::op_boolAnd, "op_boolAnd"},
		{0x0D, &ScriptOpcodes::op_boolOr, "op_boolOr"},
		{0x0E, &ScriptOpcodes::op_add, "op_add"},
		{0x0F, &ScriptOpcodes::op_sub, "op_sub"},
		{0x10, &ScriptOpcodes::op_mul, "op_mul"},
		{0x11, &ScriptOpcodes::op_execTwo, "op_execTwo"},
		{0x12, &ScriptOpcodes::op_nop, "op_nop"},
		{0x13, &ScriptOpcodes::op_getModuleVar, "op_getModuleVar"},
		{0x14, &ScriptOpcodes::op_loadConstWord, "op_loadConstWord"},
		{0x15, &ScriptOpcodes::op_if, "op_if"},
		{0x16, &ScriptOpcodes::op_sleep, "op_sleep"},
		{0x17, &ScriptOpcodes::op_incVar, "op_incVar"},
		{0x18, &ScriptOpcodes::op_decVar, "op_decVar"},
		{0x19, &ScriptOpcodes::op_setGlobalVar, "op_setGlobalVar"},
		{0x1A, &ScriptOpcodes::op_setModuleVar, "op_setModuleVar"},
		{0x1F, &ScriptOpcodes::op_stopScript, "op_stopScript"},
		{0x24, &ScriptOpcodes::op_waitForInput, "op_waitForInput"},
		{0x26, &ScriptOpcodes::op_random, "op_random"},
		{0x29, &ScriptOpcodes::op_setScriptContinueFlag, "op_setScriptContinueFlag"},
		{0x2A, &ScriptOpcodes::op_clearScriptContinueFlag, "op_clearScriptContinueFlag"},
		{0x2C, &ScriptOpcodes::op_syncScript, "op_syncScript"},
		{0x2D, &ScriptOpcodes::op_true, "op_true"},
		{0x2E, &ScriptOpcodes::op_getSysVar, "op_getSysVar"},
		{0x35, &ScriptOpcodes::op_returnNegOne, "op_returnNegOne"},
		{0x36, &ScriptOpcodes::op_setVar, "op_setVar"},
		{0x56, &ScriptOpcodes::op_getValue, "op_getValue"},
		{0x5B, &ScriptOpcodes::op_not, "op_not"},
		{0x79, &ScriptOpcodes::op_getVar, "op_getVar"},
		{0x7E, &ScriptOpcodes::op_nop, "op_nop"},
		{0x7F, &ScriptOpcodes::op_nop, "op_nop"},
		{0x83, &ScriptOpcodes::op_startModuleScript, "op_startModuleScript"},
		{0x22, &ScriptOpcodes::op_gotoScene, "op_gotoScene"},
		{0x01, &ScriptOpcodes::op_setBackground, "op_setBackground"},
		{0x1B, &ScriptOpcodes::op_setPalette, "op_setPalette"},
		{0x1C, &ScriptOpcodes::op_clearBackground, "op_clearBackground"},
		{0x77, &ScriptOpcodes::op_setBackgroundCameraLocked, "op_setBackgroundCameraLocked"},
		{0x8A, &ScriptOpcodes::op_playMux, "op_playMux"},
		{0x1D, &ScriptOpcodes::op_loadSceneSound, "op_loadSceneSound"},
		{0x1E, &ScriptOpcodes::op_setSoundVolume, "op_setSoundVolume"},
		{0x20, &ScriptOpcodes::op_loadMusic, "op_loadMusic"},
		{0x21, &ScriptOpcodes::op_setMusicVolume, "op_setMusicVolume"},
		{0x64, &ScriptOpcodes::op_playSound, "op_playSound"},
		{0x65, &ScriptOpcodes::op_unloadSound, "op_unloadSound"},
		{0x67, &ScriptOpcodes::op_startMusicE, "op_startMusicE"},
		{0x68, &ScriptOpcodes::op_unloadMusic, "op_unloadMusic"},
		{0x69, &ScriptOpcodes::op_stopSound, "op_stopSound"},
		{0x6A, &ScriptOpcodes::op_stopMusic, "op_stopMusic"},
		{0x6B, &ScriptOpcodes::op_isSoundPlaying, "op_isSoundPlaying"},
		{0x6C, &ScriptOpcodes::op_isMusicPlaying, "op_isMusicPlaying"},
		{0x72, &ScriptOpcodes::op_playLoopingSound, "op_playLoopingSound"},
		{0x76, &ScriptOpcodes::op_startMusic, "op_startMusic"},
		{0x85, &ScriptOpcodes::op_loadModuleSound, "op_loadModuleSound"},
		{0x86, &ScriptOpcodes::op_playSoundSync, "op_playSoundSync"},
		{0x32, &ScriptOpcodes::op_actorWalkToPathNode, "op_actorWalkToPathNode"},
		{0x33, &ScriptOpcodes::op_setActorDirection, "op_setActorDirection"},
		{0x37, &ScriptOpcodes::op_addActorAtPathNode, "op_addActorAtPathNode"},
		{0x38, &ScriptOpcodes::op_setMainActor, "op_setMainActor"},
		{0x49, &ScriptOpcodes::op_getActorX, "op_getActorX"},
		{0x4A, &ScriptOpcodes::op_getActorY, "op_getActorY"},
		{0x4B, &ScriptOpcodes::op_noOperands, "op_setActorX"},
		{0x4C, &ScriptOpcodes::op_noOperands, "op_setActorY"},
		{0x4D, &ScriptOpcodes::op_addActorAtPos, "op_addActorAtPos"},
		{0x53, &ScriptOpcodes::op_removeActor, "op_removeActor"},
		{0x57, &ScriptOpcodes::op_actorPutAtPos, "op_actorPutAtPos"},
		{0x58, &ScriptOpcodes::op_actorPutAtPathNode, "op_actorPutAtPathNode"},
		{0x5C, &ScriptOpcodes::op_actorAssignPathWalker, "op_actorAssignPathWalker"},
		{0x60, &ScriptOpcodes::op_playActorAnimation, "op_playActorAnimation"},
		{0x61, &ScriptOpcodes::op_setActorSpriteFrameListIndexIfIdle, "op_setActorSpriteFrameListIndexIfIdle"},
		{0x62, &ScriptOpcodes::op_actorAnimation20CC7, "op_actorAnimation20CC7"},
		{0x6D, &ScriptOpcodes::op_addActorFrameSound, "op_addActorFrameSound"},
		{0x70, &ScriptOpcodes::op_setScriptZoneEnterLeaveFlag, "op_setScriptZoneEnterLeaveFlag"},
		{0x73, &ScriptOpcodes::op_removeActorFrameSound, "op_removeActorFrameSound"},
		{0x74, &ScriptOpcodes::op_setActorFrameSound, "op_setActorFrameSound"},
		{0x75, &ScriptOpcodes::op_playActorAnimationAtPos, "op_playActorAnimationAtPos"},
		{0x7B, &ScriptOpcodes::op_actorWalkToPoint, "op_actorWalkToPoint"},
		{0x82, &ScriptOpcodes::op_actorAnimation218A1, "op_actorAnimation218A1"},
		{0x87, &ScriptOpcodes::op_setActorFontColors, "op_setActorFontColors"},
		{0x8C, &ScriptOpcodes::op_actor21C78, "op_actor21C78"},
		{0x8D, &ScriptOpcodes::op_actor21C89, "op_actor21C89"},
		{0x8E, &ScriptOpcodes::op_waitForActorAnimation, "op_waitForActorAnimation"},
		{0x8F, &ScriptOpcodes::op_addActorAltAnimation, "op_addActorAltAnimation"},
		{0x90, &ScriptOpcodes::op_unloadActorAltAnimation, "op_unloadActorAltAnimation"},
		{0x91, &ScriptOpcodes::op_setActorAltAnimationAtNode, "op_setActorAltAnimationAtNode"},
		{0x92, &ScriptOpcodes::op_setActorAltAnimationAtPos, "op_setActorAltAnimationAtPos"},
		{0x93, &ScriptOpcodes::op_actor21E0D, "op_actor21E0D"},
		{0x99, &ScriptOpcodes::op_setMainActorValid, "op_setMainActorValid"},
		{0x2F, &ScriptOpcodes::op_addPathNode, "op_addPathNode"},
		{0x30, &ScriptOpcodes::op_addPathEdge, "op_addPathEdge"},
		{0x31, &ScriptOpcodes::op_addPathPolygon, "op_addPathPolygon"},
		{0x55, &ScriptOpcodes::op_path207E6, "op_path207E6"},
		{0x66, &ScriptOpcodes::op_togglePathSystem, "op_togglePathSystem"},
		{0x39, &ScriptOpcodes::op_addActorZone, "op_addActorZone"},
		{0x3A, &ScriptOpcodes::op_addZoneAction, "op_addZoneAction"},
		{0x3B, &ScriptOpcodes::op_addTextZone, "op_addTextZone"},
		{0x50, &ScriptOpcodes::op_addExitZoneAction, "op_addExitZoneAction"},
		{0x51, &ScriptOpcodes::op_addZoneAction90, "op_addZoneAction90"},
		{0x54, &ScriptOpcodes::op_clearZoneAction, "op_clearZoneAction"},
		{0x59, &ScriptOpcodes::op_addZone, "op_addZone"},
		{0x5A, &ScriptOpcodes::op_removeZone, "op_removeZone"},
		{0x5E, &ScriptOpcodes::op_clearZoneAction, "op_clearZoneAction"},
		{0x6E, &ScriptOpcodes::op_setZoneActionScript, "op_setZoneActionScript"},
		{0x94, &ScriptOpcodes::op_noOperands, "op_addZoneAction91"},
		{0x4E, &ScriptOpcodes::op_setBackgroundObjects, "op_setBackgroundObjects"},
		{0x4F, &ScriptOpcodes::op_actorEntersScene, "op_actorEntersScene"},
		{0x8B, &ScriptOpcodes::op_setCameraFollowsActor, "op_setCameraFollowsActor"},
		{0x95, &ScriptOpcodes::op_setUpdateDirtyRectsFlag, "op_setUpdateDirtyRectsFlag"},
		{0x88, &ScriptOpcodes::op_setTextDisplayColor, "op_setTextDisplayColor"},
		{0x5D, &ScriptOpcodes::op_setUserInput, "op_setUserInput"},
		{0x34, &ScriptOpcodes::op_addActorScreenText, "op_addActorScreenText"},
		{0x6F, &ScriptOpcodes::op_interactActorMessage, "op_interactActorMessage"},
		{0x7A, &ScriptOpcodes::op_addLooseScreenText, "op_addLooseScreenText"},
		{0x7D, &ScriptOpcodes::op_interactScreenMessage, "op_interactScreenMessage"},
		{0x80, &ScriptOpcodes::op_addScreenText2, "op_addScreenText2"},
		{0x81, &ScriptOpcodes::op_actorText21704, "op_actorText21704"},
		{0x3E, &ScriptOpcodes::op_startDialog, "op_startDialog"},
		{0x42, &ScriptOpcodes::op_loadDialog, "op_loadDialog"},
		{0x44, &ScriptOpcodes::op_enableDialogKeyword, "op_enableDialogKeyword"},
		{0x45, &ScriptOpcodes::op_disableDialogKeyword, "op_disableDialogKeyword"},
		{0x48, &ScriptOpcodes::op_unloadDialog, "op_unloadDialog"},
		{0x63, &ScriptOpcodes::op_resetMessageValues, "op_resetMessageValues"},
		{0x84, &ScriptOpcodes::op_death, "op_death"},
		{0x5F, &ScriptOpcodes::op_startPaletteTask, "op_startPaletteTask"},
		{0x98, &ScriptOpcodes::op_autoSave, "op_autoSave"},
		{0x3C, &ScriptOpcodes::op_addSceneItem, "op_addSceneItem"},
		{0x3D, &ScriptOpcodes::op_addItemZone, "op_addItemZone"},
		{0x3F, &ScriptOpcodes::op_registerInventoryItem, "op_registerInventoryItem"},
		{0x40, &ScriptOpcodes::op_addInventoryItemCombination, "op_addInventoryItemCombination"},
		{0x43, &ScriptOpcodes::op_addItemToInventory, "op_addItemToInventory"},
		{0x52, &ScriptOpcodes::op_removeItemFromInventory, "op_removeItemFromInventory"},
		{0x78, &ScriptOpcodes::op_removeInventoryItemCombination, "op_removeInventoryItemCombination"},
		{0x7C, &ScriptOpcodes::op_resetCurrInventoryItemCursor, "op_resetCurrInventoryItemCursor"},
		{0x89, &ScriptOpcodes::op_loadInventoryItemsAnimation, "op_loadInventoryItemsAnimation"},
		{0x23, &ScriptOpcodes::op_noOperands, "op_sub_22310"},
		{0x25, &ScriptOpcodes::op_noOperands, "op_sub_2234D"},
		{0x27, &ScriptOpcodes::op_noOperands, "op_paletteFunc"},
		{0x28, &ScriptOpcodes::op_noOperands, "op_copyPalette"},
		{0x2B, &ScriptOpcodes::op_noOperands, "op_setSomeArrayValue"},
		{0x41, &ScriptOpcodes::op_noOperands, "op_getSomeArrayValue"},
		{0x46, &ScriptOpcodes::op_noOperands, "op_sub_23259"},
		{0x47, &ScriptOpcodes::op_noOperands, "op_sub_2328A"},
		{0x71, &ScriptOpcodes::op_noOperands, "op_setMouseAddXY"},
		{0x96, &ScriptOpcodes::op_noOperands, "op_sub_21FD9"},
		{0x97, &ScriptOpcodes::op_noOperands, "op_sub_220B8"},
	};
	// The assert checks only the row count. Each row's number picks its slot, so a later row with
	// the same number replaces an earlier one.
	static_assert(ARRAYSIZE(kRows) == kOpcodeCount, "one handler for every opcode");
	_opcodes.clear();
	_opcodes.resize(kOpcodeCount);
	for (const OpcodeRow &row : kRows)
		_opcodes[row.number] = {row.handler, row.name};
}

// Opcodes at or past the table size are fatal. Every executed opcode, nested ones included, adds
// one unit of work, which runScripts and runInitScript measure against their budgets.
int16 ScriptOpcodes::execOpcode(Script *script, uint8 opcode) {
	if (opcode >= _opcodes.size())
		error("ScriptOpcodes::execOpcode() opcode 0x%02X is past the opcode table", opcode);
	// A top-level instruction starts a fresh count of nested operands.
	if (_depth == 0)
		_nestedCount = 0;
	_work++;
	debug(5, "ScriptOpcodes::execOpcode() %s", _opcodes[opcode].name.c_str());
	return (this->*_opcodes[opcode].handler)(script);
}

int16 ScriptOpcodes::evaluate(Script *script) {
	return execNested(script, (uint8)script->readInt16());
}

// Runs an operand opcode one level deeper. Both the nesting depth and the number of operands one
// instruction may run are capped, and breaking either cap is fatal.
int16 ScriptOpcodes::execNested(Script *script, uint8 opcode) {
	if (_depth >= kMaxEvaluateDepth)
		error("ScriptOpcodes::evaluate() expressions nest deeper than %d at %u", kMaxEvaluateDepth, script->ip);
	// Jumps inside operands can make one instruction run its operands over and over.
	if (++_nestedCount > kMaxNestedOpcodes)
		error("ScriptOpcodes::evaluate() one instruction runs more than %d operands at %u", kMaxNestedOpcodes,
		      script->ip);
	// The depth comes back down however the nested opcode ends.
	struct Nesting {
		int &depth;
		explicit Nesting(int &d) : depth(++d) {}
		~Nesting() { depth--; }
	} nesting(_depth);
	return execOpcode(script, opcode);
}

int16 ScriptOpcodes::readConst(Script *script, const char *name) {
	const int16 value = script->readInt16();
	debug(1, "const() %s = %d", name, value);
	return value;
}

// Reads an operand as an expression, so it may itself be a constant, a variable or a nested
// computation.
int16 ScriptOpcodes::readEvaluate(Script *script, const char *name) {
	const int16 value = evaluate(script);
	debug(1, "evaluate() %s = %d", name, value);
	return value;
}

void ScriptOpcodes::readTwo(Script *script, int16 &value1, int16 &value2) {
	value1 = readEvaluate(script, "value1");
	value2 = readEvaluate(script, "value2");
}

// Keeps the text up to the first backslash or dot, in upper case, so "sm01.pak" gives "SM01".
Common::String ScriptOpcodes::cutPakName(const Common::String &text) {
	uint length = 0;
	while (length < text.size() && text[length] != '\\' && text[length] != '.')
		length++;
	Common::String name(text.c_str(), length);
	name.toUppercase();
	return name;
}

// Long texts count as work in proportion to their length, so a script that reads many strings also
// reaches the frame budget.
Common::String ScriptOpcodes::readString(Script *script) {
	Common::String text = script->readString();
	_work += text.size() / kStringBytesPerWork;
	return text;
}

Common::String ScriptOpcodes::readString(Script *script, const char *name) {
	const Common::String text = readString(script);
	debug(1, "string() %s = %s", name, text.c_str());
	return text;
}

Common::String ScriptOpcodes::readPakName(Script *script, bool withLanguageLetter, const char *name) {
	Common::String pak = cutPakName(readString(script));
	if (withLanguageLetter)
		pak = _vm->makeLanguageString(pak);
	debug(1, "pakName() %s = %s", name, pak.c_str());
	return pak;
}

// Puts "S" before the cut name, so "step" gives "SSTEP".
Common::String ScriptOpcodes::readPakNameS(Script *script, const char *name) {
	const Common::String pak = "S" + cutPakName(readString(script));
	debug(1, "pakNameS() %s = %s", name, pak.c_str());
	return pak;
}

// ---- expressions ----

int16 ScriptOpcodes::op_returnNegOne(Script *) {
	return -1;
}

int16 ScriptOpcodes::op_nop(Script *) {
	return 0;
}

int16 ScriptOpcodes::op_loadConstWord(Script *script) {
	return readConst(script, "value");
}

// Yields 1 when the two operands differ and 0 when they are equal.
int16 ScriptOpcodes::op_false(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a != b;
}

int16 ScriptOpcodes::op_true(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a == b;
}

int16 ScriptOpcodes::op_lt(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a < b;
}

int16 ScriptOpcodes::op_gt(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a > b;
}

int16 ScriptOpcodes::op_lte(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a <= b;
}

int16 ScriptOpcodes::op_gte(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a >= b;
}

// Only values above 0 count as true, so -1 and 0 both count as false.
int16 ScriptOpcodes::op_boolAnd(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a > 0 && b > 0;
}

int16 ScriptOpcodes::op_boolOr(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return a > 0 || b > 0;
}

int16 ScriptOpcodes::op_add(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return wrap((int32)a + b);
}

int16 ScriptOpcodes::op_sub(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return wrap((int32)a - b);
}

int16 ScriptOpcodes::op_mul(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return wrap((int32)a * b);
}

// Both operands are evaluated only for what they do; the result is always 0.
int16 ScriptOpcodes::op_execTwo(Script *script) {
	int16 a, b;
	readTwo(script, a, b);
	return 0;
}

int16 ScriptOpcodes::op_not(Script *script) {
	return readEvaluate(script, "value") == 0;
}

// A maximum of 6 gives 0 to 5, since getRandomNumber includes its bound. A maximum below 1 gives
// 0.
int16 ScriptOpcodes::op_random(Script *script) {
	const int16 maxValue = readEvaluate(script, "maxValue");
	return maxValue < 1 ? 0 : (int16)_vm->_rnd.getRandomNumber((uint)(maxValue - 1));
}

// ---- variables ----

int16 ScriptOpcodes::op_getGlobalVar(Script *script) {
	return _vm->getGlobalScriptVar(readConst(script, "varIndex"));
}

int16 ScriptOpcodes::op_getModuleVar(Script *script) {
	return _vm->getModuleScriptVar(readConst(script, "varIndex"));
}

int16 ScriptOpcodes::op_getSysVar(Script *script) {
	return _vm->getSysVar(readConst(script, "varIndex"));
}

int16 ScriptOpcodes::op_setGlobalVar(Script *script) {
	const int16 index = readConst(script, "varIndex");
	_vm->setGlobalScriptVar(index, readEvaluate(script, "value"));
	return 0;
}

int16 ScriptOpcodes::op_setModuleVar(Script *script) {
	const int16 index = readConst(script, "varIndex");
	_vm->setModuleScriptVar(index, readEvaluate(script, "value"));
	return 0;
}

// A negative index selects a module variable by its low 15 bits, so -32765 (0x8003) reads module
// variable 3. Any other index reads a global variable.
int16 ScriptOpcodes::op_getVar(Script *script) {
	const int16 index = readEvaluate(script, "varIndex");
	return index < 0 ? _vm->getModuleScriptVar(index & 0x7FFF) : _vm->getGlobalScriptVar(index);
}

int16 ScriptOpcodes::op_setVar(Script *script) {
	const int16 index = readEvaluate(script, "varIndex");
	const int16 value = readEvaluate(script, "value");
	if (index < 0)
		_vm->setModuleScriptVar(index & 0x7FFF, value);
	else
		_vm->setGlobalScriptVar(index, value);
	return 0;
}

// Both constants are read whatever the type, so ip advances past them even for an unknown type,
// which changes nothing and yields 0. Otherwise the stepped value is stored and returned, wrapping
// from 32767 to -32768.
int16 ScriptOpcodes::stepVar(Script *script, int16 delta) {
	const int16 type = readConst(script, "varType");
	const int16 index = readConst(script, "varIndex");
	if (type == kVarTypeGlobal) {
		const int16 value = wrap(_vm->getGlobalScriptVar(index) + delta);
		_vm->setGlobalScriptVar(index, value);
		return value;
	}
	if (type == kVarTypeModule) {
		const int16 value = wrap(_vm->getModuleScriptVar(index) + delta);
		_vm->setModuleScriptVar(index, value);
		return value;
	}
	return 0;
}

int16 ScriptOpcodes::op_incVar(Script *script) {
	return stepVar(script, 1);
}

int16 ScriptOpcodes::op_decVar(Script *script) {
	return stepVar(script, -1);
}

// Type 3 asks whether a scene-program script is not stopped, even when the caller is a module
// script. Types 0 and 1 give the enabled flag of a path edge or polygon. Type 2 tells whether an
// inventory item is held. Unknown types and bad indexes give 0.
int16 ScriptOpcodes::op_getValue(Script *script) {
	const int16 type = readEvaluate(script, "type");
	const int16 index = readEvaluate(script, "index");
	if (type == 3) {
		const ScriptProgram &scene = _vm->_scriptPrograms[0];
		if (index < 0 || index >= kScriptsPerProgram) {
			warning("ScriptOpcodes::op_getValue() script %d is outside the program", index);
			return 0;
		}
		return scene.scripts[index].status != kScriptStopped;
	}
	const PathSystem &graph = *_vm->_pathSystem;
	switch (type) {
	case 0:
		return graph.isValidEdge(index) ? graph._edges[index].enabled : 0;
	case 1:
		return graph.isValidPolygon(index) ? graph._polygons[index].enabled : 0;
	case 2:
		return index >= 0 && index < kInventoryItemCount && _vm->_inventoryItems[index].inInventory == 1;
	default:
		return 0;
	}
}

// ---- control flow ----

int16 ScriptOpcodes::op_jumpRel(Script *script) {
	const int16 offset = readConst(script, "offset");
	// The offset counts words from the end of the operand, so an offset of -3 moves ip back 6
	// bytes.
	script->ip += 2 * (int32)offset;
	return 0;
}

// After the condition come two words: a word that a true condition skips over, then the offset
// used when the condition is false. True: ip moves on 4 bytes. False: ip passes the first word,
// reads the offset and jumps from there, so an offset of 5 lands 10 bytes past the offset word.
int16 ScriptOpcodes::op_if(Script *script) {
	const int16 condition = readEvaluate(script, "condition");
	if (condition) {
		script->ip += 4;
	} else {
		script->ip += 2;
		const int16 offset = script->readInt16();
		script->ip += 2 * (int32)offset;
	}
	return 0;
}

// The opcode number is a constant in the code. It runs as a nested operand, and its result is
// dropped.
int16 ScriptOpcodes::op_do(Script *script) {
	const int16 opcode = readConst(script, "opcode");
	execNested(script, (uint8)opcode);
	return 0;
}

// The counter is decremented by frame ticks in runCurrentScript. A counter of 0 or less wakes the
// script on its next step.
int16 ScriptOpcodes::op_sleep(Script *script) {
	const int16 counter = readEvaluate(script, "sleepCounter");
	script->sleepCounter = counter;
	script->status = kScriptSleeping;
	return counter;
}

// The script waits until the named script of the same program waits to sync with it in turn.
int16 ScriptOpcodes::op_syncScript(Script *script) {
	const int16 number = readEvaluate(script, "syncScriptNumber");
	script->syncScriptNumber = number;
	script->status = kScriptWaitSync;
	return number;
}

int16 ScriptOpcodes::op_startScript(Script *script) {
	const int16 index = readEvaluate(script, "scriptIndex");
	_vm->startLocalScript(index);
	return index;
}

int16 ScriptOpcodes::op_stopScript(Script *script) {
	const int16 index = readEvaluate(script, "scriptIndex");
	_vm->stopLocalScript(index);
	return index;
}

// Without input, ip moves back onto this instruction's own word, so the next step runs it again.
// The retry flag ends runScripts' run-on loop for this frame and makes runInitScript stop.
int16 ScriptOpcodes::op_waitForInput(Script *script) {
	if (!_vm->waitForInput()) {
		script->ip -= 2;
		_vm->_scriptRetried = true;
	}
	return 0;
}

// Lets the current script take further steps within the same frame in runScripts, until it stops,
// waits or retries.
int16 ScriptOpcodes::op_setScriptContinueFlag(Script *) {
	_vm->_scriptContinueFlag = 1;
	return 0;
}

int16 ScriptOpcodes::op_clearScriptContinueFlag(Script *) {
	_vm->_scriptContinueFlag = 0;
	return 0;
}

// Starting a module script stops every scene script, the caller too when it belongs to the scene
// program. An index missing from the loaded module program only logs a warning and leaves the
// scene scripts running.
int16 ScriptOpcodes::op_startModuleScript(Script *script) {
	const int16 index = readEvaluate(script, "scriptIndex");
	if (!_vm->isScriptIndexValid(1, index)) {
		warning("ScriptOpcodes::op_startModuleScript() module script %d does not exist", index);
		return 0;
	}
	_vm->stopScriptProgram(0);
	_vm->startScript(1, index);
	_vm->_moduleScriptRunning = true;
	return 0;
}

} // namespace Brimlock
