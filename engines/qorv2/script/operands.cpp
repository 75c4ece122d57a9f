// Value and destination operands, special values and the script variables.

#include "common/debug.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

namespace {

/** The object that Scenes names as the current actor, or null. */
GameObject *currentActor() {
	// mainActor is cast to uint16 before the lookup, so only its low 16 bits select the object.
	return GameObjects::getObjectByIndex((uint16)Scenes::instance().mainActor);
}

} // namespace

// Decodes one value operand: a kind byte, a little-endian word and, in generation 2, a second
// word. Kind 0 is an immediate, kind 0xFF names a special value, and any other kind reads a
// variable. Both halves start at 0, so every failure yields 0.
void ScriptExecutor::scriptReadValuePair(uint16 &low, uint16 &high) {
	low = 0;
	high = 0;
	if (!_script)
		return;
	const byte kind = _script->readByte();
	const uint16 value = _script->readUint16LE();
	// This word is read for every kind, so a generation-2 operand always spans five bytes; only
	// immediates use it, as their high half.
	const uint16 highHalf = isGeneration2() ? _script->readUint16LE() : 0;
	if (kind == 0) {
		low = value;
		high = highHalf;
	} else if (kind == 0xFF) {
		const uint32 r = getSpecialValue(value);
		low = (uint16)(r & 0xFFFF);
		high = (uint16)(r >> 16);
	} else if (value == 0 || value >= kVariableCount) {
		setScriptError(kErrorVariableRange);
	} else {
		low = _variables[value].a;
		high = _variables[value].b;
	}
}

uint32 ScriptExecutor::scriptReadValue() {
	uint16 low, high;
	scriptReadValuePair(low, high);
	// Example: low 5 and high 2 give 5 + 131072 = 131077.
	return low + 65536u * high;
}

// Out-of-range indexes return 0 without setting a script error, unlike setVariableValue.
uint32 ScriptExecutor::getVariableValue(int index) const {
	if (index < 0 || index >= (int)kVariableCount)
		return 0;
	return _variables[index].a + 65536u * _variables[index].b;
}

void ScriptExecutor::setVariableValue(uint index, uint32 value) {
	if (index >= kVariableCount) {
		setScriptError(kErrorVariableRange);
		return;
	}
	// Splits the value into two 16-bit halves: 0x00012345 stores a = 0x2345 and b = 0x0001.
	_variables[index].a = (uint16)(value & 0xFFFF);
	_variables[index].b = (uint16)(value >> 16);
	debugC(3, kDebugScript, "SCRIPT::setVariableValue(index=%u, value=%u (a=%u, b=%u))", index, value,
	       _variables[index].a, _variables[index].b);
}

// Decodes a destination operand: a kind byte, a little-endian index word and, in generation 2, two
// padding bytes. It returns true only when index can be used.
bool ScriptExecutor::readDestinationIndex(uint &index, bool checkKind, byte *kindOut) {
	const byte kind = _script->readByte();
	if (kindOut)
		*kindOut = kind;
	// With checkKind, immediates and special values cannot be written; this error returns before
	// the index word is read.
	if (checkKind && (kind == 0 || kind == 0xFF)) {
		setScriptError(kErrorNotAVariable);
		return false;
	}
	index = _script->readUint16LE();
	skipOptionalVarIndexPadding();
	// The table has 2048 entries: a larger index names no variable and nothing is written.
	if (index >= kVariableCount) {
		setScriptError(kErrorVariableRange);
		return false;
	}
	return true;
}

// Writes value to the variable named by the next operand; the kind byte is used only for the debug
// line.
void ScriptExecutor::scriptSaveVariableHelper(uint32 value) {
	if (!_script)
		return;
	uint index;
	byte kind = 0;
	if (!readDestinationIndex(index, true, &kind))
		return;
	debugC(3, kDebugScript, "SCRIPT::saveVariable(subOpcode=0x%02x, variableID=%u, value=%u)", kind, index, value);
	setVariableValue(index, value);
}

// Keeps generation-2 destination operands five bytes long, the same length scriptReadValuePair
// consumes.
void ScriptExecutor::skipOptionalVarIndexPadding() {
	if (isGeneration2() && _script)
		_script->skip(2);
}

// Seeks forward to _expectedPos, clamped to the stream size, so later reads start at the next
// opcode. If the stream is already at or past that point, nothing moves. Example: pos 10, expected
// 16 and size 14 seek to 14.
void ScriptExecutor::scriptSkipOpcodeRemainder(byte opcode) {
	if (!_script || _script->pos() >= (int64)_expectedPos)
		return;
	debugC(3, kDebugScript, "SCRIPT::%s() [skip remainder 0x%02x]", opcodeName(opcode), opcode);
	_script->seek(MIN<int64>(_expectedPos, _script->size()));
}

Common::Point ScriptExecutor::getCharPosition() const {
	if (const GameObject *actor = currentActor())
		return actor->position;
	// Falls back to object 1, then to the origin, when there is no current actor.
	if (const GameObject *protagonist = GameObjects::getObjectByIndex(1))
		return protagonist->position;
	return Common::Point(0, 0);
}

uint16 ScriptExecutor::getAreaAtPoint(uint16 x, uint16 y) const {
	return _engine ? _engine->_pathfinding.areaAt(x, y) : 0;
}

bool ScriptExecutor::panelBlocksTransfers() const {
	const View1 *view = gameView();
	return view && view->_panelState != 0;
}

uint32 ScriptExecutor::getSpecialValue(uint16 id) {
	const auto charArea = [this]() -> uint32 {
		const Common::Point p = getCharPosition();
		return getAreaAtPoint((uint16)p.x, (uint16)p.y);
	};
	const auto actorCoordinate = [this](bool wantX) -> uint32 {
		const GameObject *actor = currentActor();
		if (!actor)
			return 0;
		// The uint16 cast happens before halving, so generation 2 reports an x of 300 as 150.
		const uint16 v = (uint16)(wantX ? actor->position.x : actor->position.y);
		return isGeneration2() ? v / 2u : v;
	};
	// The two ranges map to constants 1..21 (0x0E gives 1, 0x22 gives 21) and 22..38 (0x33 gives
	// 22, 0x43 gives 38). They are tested before the switch, so its cases never see these ids.
	if (id >= 0x0E && id <= 0x22)
		return id - 0x0Du;
	if (id >= 0x33 && id <= 0x43)
		return id - 0x1Du;
	const Scenes &scenes = Scenes::instance();
	switch (id) {
	case 0x01:
		if (_cursorMode == kMouseUse)
			return _interactionTarget1;
		// Packs both targets, with target1 in the low half: target1 3 and target2 7 give 0x70003.
		if (_cursorMode == kMouseUseInventory)
			return _interactionTarget1 + 65536u * _interactionTarget2;
		return 0;
	case 0x02:
		return _cursorMode == kMouseLook ? _interactionTarget1 : 0;
	case 0x03:
		return _cursorMode == kMouseTalk ? _interactionTarget1 : 0;
	case 0x04:
		return charArea();
	case 0x05:
	case 0x07:
	case 0x08:
	case 0x09:
		return 0;
	case 0x06:
	case 0x0A:
	case 0x0C:
		return 1;
	case 0x0B:
		return _repeatPass;
	case 0x0D:
		return _selectedDialogueChoice & 0xFFFF;
	case 0x23:
		return _pathTestResult;
	case 0x24:
		return actorCoordinate(true);
	case 0x25:
		return actorCoordinate(false);
	case 0x26:
		return _initPass;
	case 0x27:
		return _requestedRun ? charArea() : 0;
	case 0x28:
		return _inventoryCheckResult;
	case 0x29:
		return _animFrameTestResult;
	case 0x2A:
		// The bool result is 0 or 1, and it is 0 while a panel has a nonzero state.
		return !panelBlocksTransfers() && _itemGiven;
	case 0x2B:
		return !panelBlocksTransfers() && _itemTaken;
	case 0x2C:
		return _cursorMode == kMousePanelUse ? _interactionTarget1 : 0;
	case 0x2D:
		return scenes.currentScene;
	case 0x2E:
		return 2;
	case 0x2F:
		return scenes.previousScene;
	case 0x30:
		return _musicEnabled && _soundSystemActive;
	case 0x31:
		return _soundEnabled && _soundSystemActive;
	case 0x32:
		// Only the low 16 bits of mainActor count: mainActor 5 gives 0x405.
		return 0x400 + (scenes.mainActor & 0xFFFF);
	default:
		warning("getSpecialValue: unknown special value 0x%02x", id);
		return 0;
	}
}

} // namespace Script
} // namespace Qorv2
