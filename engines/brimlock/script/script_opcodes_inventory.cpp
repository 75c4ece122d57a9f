// The opcodes of the inventory: registering items and their combinations,
// carrying them, and the items lying in the scene with their zones.

#include "script/script_opcodes.h"

#include "brimlock.h"

namespace Brimlock {

// Each handler reads all of its operands before checking any of them, so a rejected index still
// consumes the whole instruction and leaves the script at the next one. Item indexes go through
// checkItem, which asks the engine whether the item is valid and reports failures through
// checkIndex. After a failed check, the adding opcodes give -1. The carry and uncarry opcodes give
// back the index they read, and removing a combination always gives 0. Only after the checks pass
// are the engine's item, zone and inventory calls made.
bool ScriptOpcodes::checkItem(int16 item, const char *op) {
	return checkIndex(_vm->isValidInventoryItem(item), op, "inventory item", item);
}

int16 ScriptOpcodes::op_addSceneItem(Script *script) {
	const int16 item = readEvaluate(script, "itemIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	if (!checkItem(item, "op_addSceneItem") || !checkNode(node, "op_addSceneItem", true))
		return -1;
	// An item already marked as carried is not placed in the scene, and the opcode gives -1 just
	// as it does for a bad index.
	if (_vm->_inventoryItems[item].inInventory != 0)
		return -1;
	const int16 sceneItem = _vm->addSceneItem(item, node);
	// The actor sprite draw queue is rebuilt only while the current script index is above zero.
	if (_vm->_curScriptIndex > 0)
		_vm->buildActorSpriteDrawQueue();
	return sceneItem;
}

int16 ScriptOpcodes::op_addItemZone(Script *script) {
	const int16 sceneItem = readEvaluate(script, "sceneItemIndex");
	const int16 cursor = readEvaluate(script, "mouseCursor");
	const Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const Common::String identifier = readString(script, "identifier");
	// A negative scene item is turned away with -1 before checkIndex sees it, so only indexes that
	// are too large or whose actor is unused get reported.
	if (sceneItem < 0)
		return -1;
	// The && stops _sceneItems from being indexed at or past kSceneItemCount, and the item's actor
	// must still be in use.
	const bool valid = sceneItem < kSceneItemCount && _vm->isActorInUse(_vm->_sceneItems[sceneItem].actorIndex);
	if (!checkIndex(valid, "op_addItemZone", "scene item", sceneItem))
		return -1;
	return _vm->addItemZone(sceneItem, cursor, pak, pakSlot, identifier);
}

int16 ScriptOpcodes::op_registerInventoryItem(Script *script) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 id = readEvaluate(script, "id");
	return _vm->registerInventoryItem(pak, pakSlot, id);
}

int16 ScriptOpcodes::op_addInventoryItemCombination(Script *script) {
	const int16 item1 = readEvaluate(script, "inventoryItem1");
	const int16 item2 = readEvaluate(script, "inventoryItem2");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	if (!checkItem(item1, "op_addInventoryItemCombination") || !checkItem(item2, "op_addInventoryItemCombination"))
		return -1;
	return _vm->addInventoryItemCombination(item1, item2, scriptIndex);
}

int16 ScriptOpcodes::op_addItemToInventory(Script *script) {
	const int16 item = readEvaluate(script, "itemIndex");
	// The item is returned even when the check fails, so the result does not tell a script whether
	// the item was really added.
	if (checkItem(item, "op_addItemToInventory"))
		_vm->addItemToInventory(item);
	return item;
}

int16 ScriptOpcodes::op_removeItemFromInventory(Script *script) {
	const int16 item = readEvaluate(script, "itemIndex");
	if (checkItem(item, "op_removeItemFromInventory"))
		_vm->removeItemFromInventory(item);
	return item;
}

int16 ScriptOpcodes::op_removeInventoryItemCombination(Script *script) {
	const int16 combination = readEvaluate(script, "combinationIndex");
	if (checkIndex(combination >= 0 && combination < kInventoryCombinationCount, "op_removeInventoryItemCombination",
	               "combination", combination))
		_vm->removeInventoryItemCombination(combination);
	return 0;
}

int16 ScriptOpcodes::op_resetCurrInventoryItemCursor(Script *) {
	// A held item of -1 means no item is on the cursor; the opcode reads no operands.
	_vm->_heldInventoryItem = -1;
	return 0;
}

int16 ScriptOpcodes::op_loadInventoryItemsAnimation(Script *script) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 slotBaseIndex = readEvaluate(script, "slotBaseIndex");
	_vm->loadInventoryItemsAnimation(pak, pakSlot, slotBaseIndex);
	return 0;
}

} // namespace Brimlock
