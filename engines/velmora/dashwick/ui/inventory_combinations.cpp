/*
 * Decides what combining two carried items does in each chapter. It changes state bytes, removes
 * or adds items, clears the held item, and returns the text and line the hero says. combine first
 * runs the combination on a trial copy. If the reply matches a handling, the real change waits for
 * the handling's apply step; otherwise it is made at once. applyCombination checks that both items
 * are carried and distinct, then dispatches. Chapters 1, 2 and 4 keep the held/target order;
 * chapters 3, 5 and 6 sort the pair ascending. Most unmatched pairs get refusal(): text 1 with
 * action 1.
 */
#include "common/textconsole.h"
#include "common/util.h"

#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick/ui/inventory_flags.h"

#include <cstring>
#include <initializer_list>

namespace Velmora {

namespace {

using Reply = DashwickInventory::Reply;

// followUp, action, stage and handling keep Reply's defaults.
Reply reply(uint16 text, uint8 line = 0, uint8 lastLine = 0) {
	Reply r;
	r.text = text;
	r.line = line;
	r.lastLine = lastLine;
	return r;
}

/** The room's generic refusal. */
Reply refusal() {
	Reply r = reply(1);
	r.action = 1;
	return r;
}

bool among(uint8 item, std::initializer_list<uint8> items) {
	for (uint8 i : items) {
		if (i == item)
			return true;
	}
	return false;
}

/**
 * What applying a held hospital item (row) to another (column) does: 69 to
 * 76 are combinations, any other code is the room's item action of that
 * number.
 */
const uint8 kHospitalItemActions[19][19] = {
    {0, 5, 5, 5, 20, 3, 5, 5, 5, 5, 5, 20, 17, 5, 3, 3, 3, 20, 5},
    {5, 0, 15, 20, 20, 5, 5, 3, 5, 20, 3, 20, 17, 5, 3, 5, 20, 15, 5},
    {5, 15, 0, 5, 20, 17, 5, 5, 15, 5, 15, 5, 17, 5, 5, 3, 5, 5, 3},
    {5, 5, 5, 0, 20, 3, 5, 3, 20, 17, 5, 20, 17, 15, 5, 3, 5, 20, 3},
    {5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 5, 5, 17, 5, 5, 5, 5, 5, 5},
    {3, 3, 3, 3, 5, 0, 5, 3, 5, 3, 3, 5, 5, 5, 5, 3, 3, 5, 3},
    {5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 17, 5, 5, 5, 5, 20, 5},
    {5, 5, 5, 5, 5, 3, 5, 0, 20, 3, 5, 5, 17, 5, 3, 3, 3, 5, 17},
    {29, 29, 29, 29, 29, 29, 29, 29, 0, 29, 29, 15, 29, 29, 29, 29, 29, 29, 29},
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 5, 73, 5, 5},
    {5, 5, 15, 5, 5, 75, 5, 5, 5, 5, 0, 70, 5, 5, 76, 74, 5, 5, 5},
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 70, 0, 72, 5, 71, 5, 5, 5, 5},
    {5, 3, 17, 5, 5, 3, 5, 3, 5, 5, 5, 5, 0, 5, 5, 3, 5, 5, 3},
    {3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 5, 5},
    {5, 5, 15, 5, 5, 5, 5, 5, 5, 5, 76, 69, 17, 5, 0, 5, 5, 15, 5},
    {5, 5, 3, 3, 5, 17, 5, 5, 5, 5, 74, 5, 17, 5, 5, 0, 5, 5, 3},
    {3, 5, 5, 3, 5, 3, 5, 3, 5, 73, 5, 5, 17, 5, 5, 3, 0, 5, 3},
    {15, 5, 5, 15, 5, 5, 15, 5, 15, 5, 5, 15, 17, 5, 5, 5, 5, 0, 5},
    {5, 3, 3, 3, 5, 5, 5, 3, 5, 3, 5, 5, 17, 5, 5, 5, 5, 5, 0},
};

} // namespace

Common::U32String DashwickInventory::combinationCaption(uint8 held, uint8 target) const {
	// A missing item or the same item twice has no caption.
	if (!held || !target || held == target)
		return Common::U32String();
	const Common::U32String pattern = _strings.combinationCaption(_chapter, held, target);
	if (pattern.empty())
		return pattern;
	// Uses name(), so the caption follows the items' current states.
	return DashwickStrings::formatActionCaption(pattern, name(held), name(target));
}

DashwickInventory::Reply DashwickInventory::combine(uint8 held, uint8 target, const uint8 *town) {
	// A running handling would lose its pending pair.
	assert(!handling());
	// The museum demo applies at once and is never animated.
	if (_type == kDashwickMuseumDemo)
		return applyCombination(held, target, town);
	// The trial absorbs the state changes, so this inventory changes only once: now, or at the
	// apply step.
	DashwickInventory trial(*this);
	const Reply result = trial.applyCombination(held, target, town);
	// Steps are queued on this object, not on the trial.
	if (!prepareHandling(result))
		return applyCombination(held, target, town);
	_pendingFirst = held;
	_pendingSecond = target;
	// town must point at kTownBytes bytes.
	memcpy(_pendingTown, town, kTownBytes);
	// Empty reply, because the queued say steps speak instead.
	return Reply();
}

DashwickInventory::Reply DashwickInventory::applyCombination(uint8 held, uint8 target, const uint8 *town) {
	// Plain text 1 with no action, unlike refusal().
	if (!contains(held) || !contains(target) || held == target)
		return reply(1);
	switch (_chapter) {
	case 1:
		return combineHospitalItems(held, target);
	case 2:
		return combineMuseumItems(held, target);
	case 4:
		return combineTownItems(held, target, town);
	default:
		break;
	}
	// Example: held 25 on 4 gives a = 4, b = 25.
	const uint8 a = MIN(held, target), b = MAX(held, target);
	switch (_chapter) {
	case 3:
		return combineDesertItems(a, b);
	case 5:
		return combineHopiItems(a, b);
	case 6:
		return combineFinaleItems(a, b);
	default:
		return reply(1);
	}
}

DashwickInventory::Reply DashwickInventory::combineHospitalItems(uint8 held, uint8 target) {
	// Ids 1..19 index the table from 0. The diagonal is unreachable because equal ids are rejected
	// earlier.
	assert(held && held <= ARRAYSIZE(kHospitalItemActions) && target && target <= ARRAYSIZE(kHospitalItemActions[0]));
	uint8 *s = hospitalStates;
	// Codes 69..76 are handled below; any other code, such as 5, becomes the reply's action.
	const uint8 code = kHospitalItemActions[held - 1][target - 1];
	switch (code) {
	case 69: {
		const uint8 old = s[2];
		s[2] = 1;
		// Previous s[2] is the line: 0 the first time, 1 after.
		return reply(69, old);
	}
	case 70:
		return reply(70);
	case 71:
		return reply(70, 1);
	case 72:
		return reply(70, 2);
	case 73:
		s[4] = 1;
		remove(10);
		_heldItem = 0;
		return reply(71);
	case 74:
		if (s[1] < 2) {
			const uint8 old = s[1];
			s[1] = 1;
			return reply(72, old);
		}
		if (s[3] == 0) {
			s[3] = 1;
			s[1] = 3;
			return reply(72, 2);
		}
		return reply(72, 3);
	case 75:
		return reply(72, 4);
	case 76:
		// Needs s[2] from code 69 and uses it up, setting s[1] to 2 unless s[1] is already 2 or
		// more.
		if (s[2] == 0)
			return reply(73);
		if (s[1] < 2) {
			s[1] = 2;
			s[2] = 0;
			return reply(73, 1);
		}
		return reply(73, 2);
	default: {
		Reply r = reply(1);
		r.action = code;
		return r;
	}
	}
}

DashwickInventory::Reply DashwickInventory::combineMuseumItems(uint8 held, uint8 target) {
	uint8 *s = museumStates;
	// Items 9, 10 and 15 held answer the same whatever the target.
	if (held == 9)
		return reply(118);
	if (held == 10)
		return reply(119);
	if (held == 15)
		return reply(122);
	if (held == 12 && target == 11)
		return reply(120);
	const uint8 a = MIN(held, target), b = MAX(held, target);
	if (a == 5 && b == 6) {
		if (s[4] == 0)
			return reply(115);
		s[6] = 3;
		remove(6);
		_heldItem = 0;
		return reply(115, 1);
	}
	if (a == 6 && b == 18) {
		if (s[4] != 0)
			return reply(116, 2);
		s[7] = 1;
		remove(6);
		_heldItem = 0;
		return reply(116);
	}
	if (a == 8 && b == 11) {
		if (s[5])
			return reply(117, 2);
		s[5] = 1;
		// The museum demo does not gain item 12.
		if (_type != kDashwickMuseumDemo)
			add(12, false);
		_heldItem = 0;
		return reply(117);
	}
	if (a == 14 && b == 19) {
		if (s[3] == 1) {
			s[3] = 2;
			s[8] = 1;
			_heldItem = 0;
			return reply(121, 1);
		}
		// State 0 gives text 121. Other states give plain text 1 with no action.
		return s[3] == 0 ? reply(121) : reply(1);
	}
	return refusal();
}

DashwickInventory::Reply DashwickInventory::combineDesertItems(uint8 a, uint8 b) {
	uint8 *s = desertStates;
	// a and b are sorted, so x must be the smaller id.
	auto pair = [&](uint8 x, uint8 y) { return a == x && b == y; };
	if (pair(1, 3)) {
		const uint8 old = clothState;
		if (old == 0) {
			clothState = 1;
			_heldItem = 0;
		}
		// The old clothState becomes the line; only state 0 advances, to 1.
		return reply(156, old);
	}
	if (pair(7, 8)) {
		remove(7);
		remove(8);
		// Items 7 and 8 merge into 17, which is announced.
		add(17, true);
		return reply(183, 0, 1);
	}
	if (pair(4, 6)) {
		if (s[0] == 0)
			return reply(14);
		s[1] = 1;
		remove(4);
		_heldItem = 0;
		return reply(178);
	}
	if (pair(4, 18))
		return s[0] == 0 ? reply(14) : reply(177);
	if (pair(4, 19))
		return reply(179);
	if (pair(4, 25))
		return s[0] == 0 ? reply(14) : reply(180, s[8] == 1 ? 1 : 0);
	if (pair(5, 25))
		return reply(181);
	if (pair(6, 18)) {
		if (s[0] == 0)
			return reply(14);
		if (!s[1])
			return reply(190);
		s[1] = 2;
		remove(18);
		_heldItem = 0;
		return reply(190, 1, 2);
	}
	if (pair(6, 19))
		return s[1] == 0 ? reply(23) : s[1] == 3 ? reply(182) : reply(14);
	if (pair(10, 25)) {
		if (s[8] != 1)
			return reply(17);
		if (s[2] != 0)
			return reply(184, 2);
		s[2] = 1;
		_heldItem = 0;
		return reply(184, 0, 1);
	}
	if (pair(11, 25)) {
		if (s[8] != 1)
			return reply(17);
		if (s[3] != 0)
			return reply(1, 2);
		s[3] = 1;
		s[8] = 2;
		_heldItem = 0;
		// lastLine 2 makes prepareHandling queue item 10's removal.
		return reply(185, 0, contains(10) ? 2 : 1);
	}
	if (pair(10, 14) || pair(11, 14)) {
		// Item 10 needs s[2] and item 11 needs s[3], both set by their 25 combinations. s[4]
		// records which was used, and icon and cursor read it.
		const bool bullet = a == 10;
		const uint16 text = bullet ? 186 : 187;
		if (!s[bullet ? 2 : 3])
			return reply(text);
		s[4] = bullet ? 1 : 2;
		remove(a);
		_heldItem = 0;
		return reply(text, 1, 2);
	}
	if (pair(15, 16)) {
		if (s[5] != 0)
			return reply(188, 2);
		s[5] = 1;
		_heldItem = 0;
		return reply(188, 0, 1);
	}
	if (pair(15, 24)) {
		if (s[5] == 1) {
			s[5] = 2;
			_heldItem = 0;
			return reply(189, 1, 2);
		}
		return reply(189, s[5] == 0 ? 0 : 3);
	}
	if (pair(18, 19))
		return reply(191);
	if (pair(18, 25))
		return s[0] == 0 ? reply(14) : s[8] == 1 ? reply(192) : reply(180);
	return refusal();
}

DashwickInventory::Reply DashwickInventory::pourTube(uint8 held) {
	// Tube 25 holds up to 3 units, tube 26 up to 5.
	uint8 *s = townStates;
	const bool from25 = held == 25;
	uint8 &source = s[from25 ? 4 : 5];
	uint8 &into = s[from25 ? 5 : 4];
	const uint8 capacity = from25 ? 5 : 3;
	const uint16 text = from25 ? 234 : 236;
	if (!source)
		return reply(text);
	if (into >= capacity)
		return reply(text, 1);
	if (from25 && s[5] == 4)
		return reply(228, 4);
	const uint8 amount = MIN<uint8>(source, (uint8)(capacity - into));
	source = (uint8)(source - amount);
	into = (uint8)(into + amount);
	_heldItem = 0;
	return reply(s[5] == 4 ? 236 : 234, 2);
}

DashwickInventory::Reply DashwickInventory::combineTownItems(uint8 held, uint8 target, const uint8 *town) {
	uint8 *s = townStates;
	uint8 &tube25 = s[4], &tube26 = s[5], &bottle = s[3];
	// The tube pair is checked before every other rule, in both orders.
	if ((held == 25 && target == 26) || (held == 26 && target == 25))
		return pourTube(held);
	if (held == 12 && target == 25) {
		if (tube25 == 3)
			return reply(236, 1);
		tube25 = 3;
		_heldItem = 0;
		return reply(228, 2);
	}
	if (held == 12 && target == 26) {
		// A tube 26 at 4 is not refilled from 12.
		if (tube26 == 4)
			return reply(228, 4);
		if (tube26 == 5)
			return reply(234, 1);
		tube26 = 5;
		_heldItem = 0;
		return reply(228, 3);
	}
	// Pouring a tube onto item 12 empties it.
	if ((held == 25 || held == 26) && target == 12) {
		uint8 &tube = held == 25 ? tube25 : tube26;
		if (!tube)
			return reply(held == 25 ? 234 : 236);
		tube = 0;
		_heldItem = 0;
		return reply(228);
	}
	if (held == 23 && among(target, {8, 12, 13, 21, 25, 26, 31}))
		return reply(s[2] ? 232 : 231);
	// Uses up s[2] to set the bottle to 1.
	if (held == 23 && target == 24) {
		if (s[2] == 0)
			return reply(231);
		if (bottle)
			return reply(231, 1);
		bottle = 1;
		s[2] = 0;
		_heldItem = 0;
		return reply(231, 2);
	}
	if ((held == 12 || held == 26) && target == 24) {
		if (bottle == 2)
			return reply(237, 4);
		if (bottle == 0)
			return reply(237, 1);
		if (held == 12)
			return reply(237);
		// The bottle turns to 2 only from 1 with tube 26 at exactly 4, which empties the tube.
		if (tube26 == 4) {
			tube26 = 0;
			bottle = 2;
			_heldItem = 0;
			return reply(237, 2);
		}
		return tube26 ? reply(237) : reply(235);
	}
	if (held == 25 && target == 24)
		return !tube25 ? reply(235) : reply(237, bottle == 2 ? 4 : 0);
	if (held == 12 && among(target, {8, 13, 16, 21, 23, 31}))
		return reply(229);
	if (held == 24 && (target == 25 || target == 26))
		return bottle == 1 ? reply(238) : reply(233, bottle);
	if (held == 24 && among(target, {8, 12, 13, 21, 23, 31}))
		return reply(233, bottle);
	if (held == 25 && among(target, {8, 21, 23, 31}))
		return reply(235, tube25 ? 1 : 0);
	if (held == 26 && among(target, {8, 13, 21, 23, 31}))
		return reply(235, tube26 ? 1 : 0);
	if (held == 8 && target == 28)
		return reply(226);
	if (held == 8 && target == 31)
		return reply(243);
	// German held 12 is caught before the pair rules, and the item-11 fallback is inverted.
	const bool german = _strings.language() == Common::DE_DEU;
	if (held == 12 && german)
		return reply(230);
	// Text 0 means no pair rule matched.
	const Reply r = combineTownPair(MIN(held, target), MAX(held, target), town);
	if (r.text)
		return r;
	if (held == 11 || target == 11)
		return german ? refusal() : reply(230);
	return refusal();
}

DashwickInventory::Reply DashwickInventory::combineTownPair(uint8 a, uint8 b, const uint8 *town) {
	uint8 *s = townStates;
	auto pair = [&](uint8 x, uint8 y) { return a == x && b == y; };
	if (pair(11, 20)) {
		if (s[0] == 1) {
			s[0] = 2;
			_heldItem = 0;
			// Announced directly, since item 11 is already carried.
			_announcedItem = 11;
			return reply(227, 1);
		}
		return reply(227, s[0] == 2 ? 3 : 0);
	}
	// Order of play: 8/27 sets s[7]. 31/32 then needs s[7] and sets s[6]. After that, 8/27 or
	// 27/31 swaps 27 for 28.
	if (pair(8, 27) || (pair(27, 31) && s[6] && contains(8))) {
		if (s[6] == 0) {
			s[7] = 1;
			return reply(225);
		}
		remove(27);
		add(28, true);
		_heldItem = 0;
		return reply(225, 1);
	}
	if (pair(27, 31))
		return reply(239);
	if (pair(31, 32)) {
		if (s[7] == 0)
			return reply(241);
		s[6] = 1;
		remove(32);
		_heldItem = 0;
		return reply(241, 1);
	}
	if (pair(4, 29)) {
		// Flags come from the caller's town bytes. s[1] must be 1, set by the 29/30 combination.
		if (!town[kTownStoneFlagA])
			return reply(224, 2);
		if (s[1] != 1 || !town[kTownStoneFlagC])
			return reply(224, 1);
		s[1] = 2;
		remove(4);
		_heldItem = 0;
		return reply(224);
	}
	if (pair(29, 30)) {
		if (s[1])
			return reply(240, 3);
		// Needs both town flags A and B.
		if (town[kTownStoneFlagA] && town[kTownStoneFlagB]) {
			s[1] = 1;
			_heldItem = 0;
			return reply(240, 1);
		}
		return reply(240);
	}
	if (pair(28, 31))
		return reply(242);
	// Empty reply lets combineTownItems fall back.
	return Reply();
}

DashwickInventory::Reply DashwickInventory::combineHopiItems(uint8 a, uint8 b) {
	auto pair = [&](uint8 x, uint8 y) { return a == x && b == y; };
	if (pair(10, 11)) {
		remove(10);
		add(13, true);
		_heldItem = 0;
		return reply(261);
	}
	if (pair(11, 13))
		return reply(262);
	if (pair(14, 15)) {
		chapter5State = 1;
		remove(14);
		_heldItem = 0;
		return reply(263);
	}
	// Line is chapter5State, 0 or 1.
	if (pair(10, 15))
		return reply(264, chapter5State);
	if (pair(13, 15))
		return reply(265);
	return refusal();
}

DashwickInventory::Reply DashwickInventory::combineFinaleItems(uint8 a, uint8 b) {
	uint8 *s = finaleStates;
	if (a != 19 || b != 20)
		return refusal();
	if (s[2])
		return reply(313, 6);
	if (s[0]) {
		s[0] = 2;
		s[2] = 1;
		add(10, true);
		_heldItem = 0;
		return reply(313, 4);
	}
	const uint8 line = s[1] ? 2 : 0;
	s[1] = 1;
	return reply(313, line);
}

} // namespace Velmora
