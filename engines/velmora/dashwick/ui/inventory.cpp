/*
 * Keeps the ids of the items carried in the current chapter, together with the item held on the
 * pointer and the item announced as new. It maps each item to its display name, its icon-strip
 * slot and its cursor cell, reading the public per-chapter state bytes. Names are resolved in a
 * fixed order: special cases first, then the first matching kStateNames entry, then the chapter's
 * string table. A pickup is staged by beginPickup, and the item is added only by endPickup.
 * startChapter resets the state and seeds the starting items. captureState and restoreState copy
 * the list and every state array to and from the save state.
 */
#include "dashwick/ui/inventory.h"

#include "common/textconsole.h"

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"

#include <cstring>

namespace Velmora {

namespace {

/** An item whose name follows one of its state bytes: `key` while the byte is `low`..`high`. */
struct StateName {
	// Compared with _chapter, so an entry applies only while that chapter is current.
	uint8 chapter;
	uint8 item;
	int8 state; ///< index into the chapter's states; -1: the cloth state
	// Inclusive range for the state byte. A high of 255 with a low of 1 covers every nonzero
	// value.
	uint8 low;
	uint8 high;
	// String key passed to DashwickStrings::lookup.
	const char *key;
};

// Entries are scanned in order and the first one in range wins. One item can have several entries
// with disjoint ranges: chapter 2 item 14 takes one key at state 1 and another at state 2 or more.
const StateName kStateNames[] = {
    {1, 11, 1, 1, 1, "interface.dryMarkerPen"},
    {1, 13, 0, 1, 1, "interface.glassWithWater"},
    {1, 15, 2, 1, 255, "interface.syringeWithAlcohol"},
    {1, 16, 3, 1, 255, "interface.fakeMedicalChart"},
    {1, 17, 4, 1, 255, "interface.headWithWig"},
    {2, 6, 4, 1, 255, "interface.frozenBattery"},
    {2, 8, 5, 1, 255, "interface.mayanPryingTool"},
    {2, 14, 3, 1, 1, "interface.groundCoffeeBowl"},
    {2, 14, 3, 2, 255, "interface.emptyBowl"},
    {2, 18, 7, 1, 255, "interface.ladleWithBattery"},
    {3, 1, -1, 1, 1, "interface.wetCloth"},
    {3, 1, -1, 2, 255, "interface.dirtyCloth"},
    {3, 10, 2, 1, 255, "interface.makeshiftBullet"},
    {3, 11, 3, 1, 255, "interface.pileOfMakeshiftBullets"},
    {4, 11, 0, 2, 2, "interface.mendedStrap"},
    {4, 24, 3, 1, 1, "interface.bottleWithWater"},
    {4, 24, 3, 2, 255, "interface.bottleWithGasoline"},
    {4, 29, 1, 1, 1, "interface.polishedStone"},
    {4, 29, 1, 2, 255, "interface.stoneOfLight"},
    {4, 31, 6, 1, 255, "interface.makeshiftMortar"},
    {5, 15, 0, 1, 255, "interface.makeshiftMiningTool"},
    {6, 19, 0, 1, 1, "interface.hotScalpel"},
    {6, 20, 2, 1, 255, "interface.openPods"},
};

} // namespace

DashwickInventory::DashwickInventory(const DashwickStrings &strings, DashwickGameType type)
    : _strings(strings), _type(type) {
	// Full game starts at chapter 1, the museum demo at 2 and any other type at 3. startChapter
	// and restoreState overwrite this later.
	_chapter = type == kDashwickFullGame ? 1 : type == kDashwickMuseumDemo ? 2 : 3;
}

uint8 DashwickInventory::maxItemId() const {
	// Upper bound used by add and cursor to reject ids.
	return dashwickHighestItem(_chapter);
}

bool DashwickInventory::contains(uint8 item) const {
	// Linear scan. add never appends an id that is already carried, so the first match is the only
	// one it could have added.
	for (uint8 carried : _items) {
		if (carried == item)
			return true;
	}
	return false;
}

bool DashwickInventory::add(uint8 item, bool announce) {
	// 0 is refused because it is the "nothing" value of _heldItem and _announcedItem.
	if (item == 0 || item > maxItemId() || contains(item))
		return false;
	_items.push_back(item);
	// Silent additions, such as starting items, pass false so that takeAnnouncedItem does not
	// report them.
	if (announce)
		_announcedItem = item;
	return true;
}

void DashwickInventory::remove(uint8 item) {
	// remove_at shifts the later ids down, keeping their order. Stopping at the first match relies
	// on add keeping ids unique.
	for (uint i = 0; i < _items.size(); ++i) {
		if (_items[i] == item) {
			_items.remove_at(i);
			break;
		}
	}
	// Cleared even when the item was not in the list, so a removed id cannot stay on the pointer
	// or be announced.
	if (_heldItem == item)
		_heldItem = 0;
	if (_announcedItem == item)
		_announcedItem = 0;
}

void DashwickInventory::select(uint8 item) {
	// Selecting 0 or an uncarried item drops whatever was held.
	_heldItem = contains(item) ? item : 0;
}

Common::U32String DashwickInventory::name(uint8 item) const {
	// The museum demo's item 3 has its own key, which is checked before any state lookup.
	if (_chapter == 2 && item == 3 && _type == kDashwickMuseumDemo)
		return _strings.lookup("interface.museumDemoCondom");
	// Chapter 6 item 22 reuses chapter 4 item 27's name.
	if (_chapter == 6 && item == 22)
		return _strings.itemName(4, 27);
	// Indexed by chapter number with slot 0 unused. Chapter 5's single byte is addressed as a
	// one-element array, so index 0 reaches it.
	const uint8 *states[] = {nullptr, hospitalStates, museumStates, desertStates, townStates, &chapter5State,
	                         finaleStates};
	for (const StateName &n : kStateNames) {
		if (n.chapter != _chapter || n.item != item)
			continue;
		// Example: chapter 4 item 24 with townStates[3] == 2 misses the 1..1 entry and matches the
		// 2..255 one.
		const uint8 value = n.state < 0 ? clothState : states[_chapter][n.state];
		if (value >= n.low && value <= n.high)
			return _strings.lookup(n.key);
	}
	// Items 25 and 26 read townStates[4] and [5]. When that byte is nonzero, the format gets 30 or
	// 50 and the byte times ten, e.g. item 26 with 4 gives 50 and 40.
	if (_chapter == 4 && (item == 25 || item == 26)) {
		const uint8 fill = townStates[item == 25 ? 4 : 5];
		if (fill)
			return Common::U32String::format(_strings.lookup("interface.filledMeasuringTube"), item == 25 ? 30 : 50,
			                                 fill * 10);
	}
	// No state-dependent name applied, so the chapter's plain item name is used.
	return _strings.itemName(_chapter, item);
}

uint8 DashwickInventory::icon(uint8 item) const {
	// Returns the item's own id unless one of the current chapter's state bytes selects another
	// slot.
	switch (_chapter) {
	case 1: {
		const uint8 *s = hospitalStates;
		if (item == 13 && s[0] == 1)
			return 23;
		if (item == 15 && s[2])
			return 20;
		if (item == 16 && s[3])
			return 22;
		if (item == 17 && s[4])
			return 21;
		break;
	}
	case 2: {
		const uint8 *s = museumStates;
		if (item == 6 && s[4])
			return 25;
		if (item == 7 && s[1])
			return 24;
		if (item == 11 && s[5])
			return 20;
		// Slot shifts with the state: 1 gives 21, 2 gives 22.
		if (item == 14 && s[3])
			return (uint8)(20 + s[3]);
		if (item == 18 && s[7])
			return 23;
		if (item == 19 && s[8])
			return 26;
		break;
	}
	case 3: {
		const uint8 *s = desertStates;
		// Indexed by desertStates[1]. State 0 gives 6, item 6's own slot. Values of 5 or more fall
		// through and return the item id.
		static const uint8 kCan[] = {6, 32, 33, 36, 37};
		if (item == 1 && clothState)
			return clothState == 1 ? 34 : 35;
		if (item == 6 && s[1] < ARRAYSIZE(kCan))
			return kCan[s[1]];
		if (item == 14 && s[4])
			return (uint8)(26 + s[4]);
		// State 2 gives the item's own slot 15. Otherwise 29 plus the state, e.g. 0 gives 29 and 3
		// gives 32.
		if (item == 15)
			return s[5] == 2 ? 15 : (uint8)(29 + s[5]);
		if (item == 19 && s[1] >= 3)
			return 38;
		if (item == 20 && s[6] == 1)
			return 31;
		// Slot is 38 plus the sum of three bytes, e.g. two bytes at 1 give 40.
		if (item == 23 && (s[9] || s[10] || s[11]))
			return (uint8)(38 + s[9] + s[10] + s[11]);
		if (item == 25 && s[8] == 1)
			return 42;
		break;
	}
	case 4: {
		const uint8 *s = townStates;
		if (item == 11 && s[0] == 2)
			return 33;
		if (item == 20 && s[0] == 2)
			return 47;
		if (item == 24 && s[3])
			return (uint8)(33 + s[3]);
		if (item == 25 && s[4])
			return (uint8)(35 + s[4]);
		if (item == 26 && s[5])
			return (uint8)(38 + s[5]);
		if (item == 29 && s[1])
			return (uint8)(43 + s[1]);
		if (item == 31 && s[6])
			return 46;
		break;
	}
	case 5:
		if (item == 15 && chapter5State)
			return 17;
		break;
	case 6:
		// Depends on whether item 20 is carried, not on a state byte.
		if (item == 7 && contains(20))
			return 24;
		if (item == 19 && finaleStates[0] == 1)
			return 22;
		if (item == 20 && finaleStates[2])
			return 23;
		if (item == 22)
			return 25;
		break;
	default:
		break;
	}
	return item;
}

uint8 DashwickInventory::cursor(uint8 item) const {
	// Chapter 3 and chapters outside 1..6 skip the maxItemId check; their ids are bounded by
	// kCells below.
	if (item == 0 || (_chapter != 3 && _chapter >= 1 && _chapter <= 6 && item > maxItemId()))
		return 0;
	switch (_chapter) {
	case 4:
	case 5:
	case 6:
		// Cells are odd: icon 5 gives 5*2+39 = 49, and 50 is its highlight.
		return (uint8)(icon(item) * 2 + 39);
	case 2:
		// Museum demo cursor sheet starts 28 cells earlier than the full game's.
		return (uint8)(icon(item) * 2 + (_type == kDashwickMuseumDemo ? 11 : 39));
	case 1: {
		const uint8 *s = hospitalStates;
		if (item == 13 && s[0] == 1)
			return 85;
		if (item == 15 && s[2])
			return 77;
		if (item == 16)
			return s[3] ? 83 : 81;
		if (item == 17 && s[4])
			return 79;
		// Example: item 5 gives 49. Item 17 with hospitalStates[4] clear gives 17*2+37 = 71.
		return (uint8)(item * 2 + (item <= 16 ? 39 : 37));
	}
	default:
		break;
	}
	// The desert's rules, also for a demo scene outside the chapters.
	static const uint8 kCells[26] = {41, 43, 45, 47, 49, 51, 55, 57, 59, 61, 63, 65, 67,
	                                 69, 75, 79, 81, 83, 85, 87, 91, 93, 95, 103, 105, 111};
	static const uint8 kCanCells[] = {51, 53, 115, 117, 119};
	const uint8 *s = desertStates;
	// Ids 1..26 map through kCells; larger ids give 0.
	if (item > ARRAYSIZE(kCells))
		return 0;
	if (item == 1 && clothState)
		return clothState == 1 ? 107 : 109;
	if (item == 6 && s[1] < ARRAYSIZE(kCanCells))
		return kCanCells[s[1]];
	// State 1 gives 113, state 2 gives 71, anything else 69.
	if (item == 14)
		return s[4] == 1 ? 113 : s[4] == 2 ? 71 : 69;
	// Example: state 0 gives 75, state 2 gives 73.
	if (item == 15)
		return s[5] == 2 ? 73 : (uint8)(75 + 2 * s[5]);
	if (item == 19 && s[1] >= 3)
		return 121;
	if (item == 20 && s[6] == 1)
		return 89;
	if (item == 23)
		return (uint8)(95 + 2 * (s[9] + s[10] + s[11]));
	if (item == 25 && s[8] == 1)
		return 123;
	// kCells is indexed from item 1.
	return kCells[item - 1];
}

void DashwickInventory::beginPickup(uint8 item, uint16 sound) {
	// Only one pickup at a time. The item is announced at once but carried only after endPickup.
	assert(!pickingUp());
	_announcedItem = _pickupItem = item;
	_pickupSound = sound;
}

void DashwickInventory::endPickup() {
	// Announce is false because beginPickup already announced the item. add refuses an id that is
	// already carried.
	if (_pickupItem)
		add(_pickupItem, false);
	_pickupItem = 0;
	_pickupSound = 0;
}

uint8 DashwickInventory::takeAnnouncedItem() {
	// Read and clear, so each announcement is reported once.
	const uint8 item = _announcedItem;
	_announcedItem = 0;
	return item;
}

void DashwickInventory::startChapter(uint8 chapter) {
	// Pickup and queued handling are cancelled before the chapter switches.
	_pickupItem = 0;
	_pickupSound = 0;
	clearHandling();
	// Set before the add calls below, so they are bounded by the new chapter's maxItemId.
	_chapter = chapter;
	_items.clear();
	_heldItem = _announcedItem = 0;
	switch (chapter) {
	case 1:
		// Only the new chapter's state bytes are zeroed; other chapters' arrays keep their values.
		memset(hospitalStates, 0, sizeof(hospitalStates));
		break;
	case 2:
		memset(museumStates, 0, sizeof(museumStates));
		for (uint8 item : {1, 2, 3, 4, 7})
			add(item, false);
		break;
	case 3:
		memset(desertStates, 0, sizeof(desertStates));
		clothState = 0;
		break;
	case 4:
		memset(townStates, 0, sizeof(townStates));
		for (uint8 item = 1; item <= 5; ++item)
			add(item, false);
		break;
	case 5:
		chapter5State = 0;
		for (uint8 item = 1; item <= 7; ++item)
			add(item, false);
		break;
	case 6:
		memset(finaleStates, 0, sizeof(finaleStates));
		for (uint8 item : {1, 2, 3, 5, 6, 7, 8, 9})
			add(item, false);
		break;
	default:
		break;
	}
}

void DashwickInventory::captureState(DashwickSaveState &state) const {
	// Items beyond kItemSlots are not saved.
	const uint count = _items.size() < (uint)DashwickSaveState::kItemSlots ? _items.size()
	                                                                        : (uint)DashwickSaveState::kItemSlots;
	state.itemCount = (uint8)count;
	// Unused slots are zeroed.
	memset(state.items, 0, sizeof(state.items));
	for (uint i = 0; i < count; ++i)
		state.items[i] = _items[i];
	state.heldItem = _heldItem;
	// clothState travels in the inventoryMode field.
	state.inventoryMode = clothState;
	memcpy(state.hospitalInventory, hospitalStates, sizeof(hospitalStates));
	memcpy(state.museumInventory, museumStates, sizeof(museumStates));
	memcpy(state.desertInventory, desertStates, sizeof(desertStates));
	memcpy(state.townInventory, townStates, sizeof(townStates));
	state.chapter5Inventory[0] = chapter5State;
	memcpy(state.finaleInventory, finaleStates, sizeof(finaleStates));
}

void DashwickInventory::restoreState(const DashwickSaveState &state) {
	// itemCount is used as given; valid() is expected to bound it.
	assert(state.valid());
	_pickupItem = 0;
	_pickupSound = 0;
	// Pending pickup, handling and announcement are dropped. The held item is restored without
	// checking it against the list.
	clearHandling();
	_chapter = state.chapter();
	_items.clear();
	for (uint i = 0; i < state.itemCount; ++i)
		_items.push_back(state.items[i]);
	_heldItem = state.heldItem;
	_announcedItem = 0;
	clothState = state.inventoryMode;
	memcpy(hospitalStates, state.hospitalInventory, sizeof(hospitalStates));
	memcpy(museumStates, state.museumInventory, sizeof(museumStates));
	memcpy(desertStates, state.desertInventory, sizeof(desertStates));
	memcpy(townStates, state.townInventory, sizeof(townStates));
	chapter5State = state.chapter5Inventory[0];
	memcpy(finaleStates, state.finaleInventory, sizeof(finaleStates));
}

} // namespace Velmora
