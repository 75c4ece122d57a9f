// The inventory list: objects in the order they were taken, with an index
// from object number to slot.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// The first visible slot of each seven-slot page of the CD edition.
const uint8 kInventoryOffsetTable[8] = {1, 8, 15, 22, 29, 36, 42, 0};

// For a key from kKeyBase + 1 up, bytes[key] holds the 1-based slot of its object, or 0 when the
// object is not held.
constexpr int kKeyBase = 35;

} // namespace

// Appends the object after the last slot and records its slot under `key`. On floppy, a count of 9
// makes slot 2 the first visible, showing slots 2 to 9. On CD, a count of 8 picks
// kInventoryOffsetTable[1], which is 8.
bool TovikEngine::addObjectToInventory(int object, int key, bool show) {
	debugC(kDebugEngine, "addObjectToInventory %d %d", object, key);
	InventoryInfo &inv = _inventoryInfo;
	if (object < 1 || object > kInventoryObjectCount || key <= kKeyBase || key > kKeyBase + kInventoryObjectCount) {
		warning("addObjectToInventory() invalid object %d key %d", object, key);
		return false;
	}
	if (inv.bytes[key] != 0 || inv.count() >= kInventoryObjectCount) {
		warning("addObjectToInventory() object %d is held already or the inventory is full", object);
		return false;
	}
	inv.count()++;
	inv.slot(inv.count()) = (uint8)object;
	inv.bytes[key] = inv.count();
	if (isFloppy()) {
		if (inv.count() >= 9)
			inv.firstVisible() = (uint8)(inv.count() - 7);
	} else {
		inv.firstVisible() = kInventoryOffsetTable[(inv.count() - 1) / 7];
	}
	if (show) {
		drawInventory(inv.firstVisible(), 0);
		playSound(51, 1);
	}
	return true;
}

// For example, slots {5, 0, 9} become {5, 9, 0} with count 2, and bytes[9 + 35] becomes 2.
void TovikEngine::packInventory() {
	InventoryInfo &inv = _inventoryInfo;
	// Compacts the list whatever the number of gaps; each object keeps its order.
	int count = 0;
	for (int s = 1; s <= kInventoryObjectCount; s++) {
		const uint8 object = inv.slot(s);
		if (!object)
			continue;
		inv.slot(s) = 0;
		inv.slot(++count) = object;
		// The index is rebuilt under object + kKeyBase.
		if (object <= kInventoryObjectCount)
			inv.bytes[object + kKeyBase] = (uint8)count;
	}
	inv.count() = (uint8)count;
}

void TovikEngine::removeInventoryEntry(int key) {
	InventoryInfo &inv = _inventoryInfo;
	if (key <= kKeyBase || key > kKeyBase + kInventoryObjectCount)
		return;
	const int s = inv.bytes[key];
	if (s >= 1 && s <= kInventoryObjectCount)
		inv.slot(s) = 0;
	inv.bytes[key] = 0;
	packInventory();
	// On CD, if the count falls below the first visible slot, paging restarts. Removing from 8
	// objects with first slot 8 leaves 7 objects and picks table[0], which is slot 1.
	if (!isFloppy() && inv.count() < inv.firstVisible())
		inv.firstVisible() = kInventoryOffsetTable[inv.count() == 0 ? 0 : (inv.count() - 1) / 7];
}

void TovikEngine::removeObjectFromInventory(int key) {
	removeInventoryEntry(key);
	drawInventory(_inventoryInfo.firstVisible(), 0);
	playSound(63, 1);
}

// The CD strip starts at x = 20 and shows 7 slots of 40 pixels; the floppy strip shows 8. On CD, x
// = 105 gives 85 / 40 = 2, so the slot is firstVisible + 2.
int TovikEngine::getObjectFromInventory(int x) const {
	if (!isFloppy()) {
		x -= 20;
		if (x < 0 || x > 279)
			return 0;
	} else if (x < 0 || x > 319) {
		return 0;
	}
	const int s = x / 40 + _inventoryInfo.firstVisible();
	if (s < 1 || s > _inventoryInfo.count() || s > kInventoryObjectCount)
		return 0;
	return _inventoryInfo.slot(s);
}

// Pages move by 4 slots, from slot 1 up to count - 7. With 20 objects, first slot 2 goes forward
// to 6, while first slot 10 goes to 13.
void TovikEngine::pageFloppyInventory(bool forward) {
	InventoryInfo &inv = _inventoryInfo;
	const int count = inv.count(), first = inv.firstVisible();
	if (!forward) {
		if (count <= 8 || first <= 1)
			return;
		inv.firstVisible() = (uint8)(first < 5 ? 1 : first - 4);
	} else {
		if (count <= first + 7 || count - 7 <= first)
			return;
		inv.firstVisible() = (uint8)(first < count - 11 ? first + 4 : count - 7);
	}
	drawInventory(inv.firstVisible(), 0);
}

// These checks repeat those in addObjectToInventory, so a refused debug add returns false without
// a warning.
bool TovikEngine::debugAddObjectToInventory(int object) {
	if (object < 1 || object > kInventoryObjectCount || _inventoryInfo.bytes[object + kKeyBase] != 0 ||
	    _inventoryInfo.count() >= kInventoryObjectCount)
		return false;
	return addObjectToInventory(object, object + kKeyBase);
}

} // namespace Tovik
