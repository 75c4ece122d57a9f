/*
 * Maps inventory items to dialogue replies for each chapter. examine picks a text id and a line
 * from the chapter's item-state arrays or from the save state's story bytes. nextReply walks a
 * reply through its lines, then its follow-up, then, for one desert text, the plan parts the hero
 * knows. randomReply draws idle remarks. Chapter 3 is the switch's default branch, so any chapter
 * value that is not listed is handled as the desert.
 */
#include "common/textconsole.h"
#include "common/util.h"

#include "dashwick/state/save_state.h"
#include "dashwick/ui/inventory.h"
#include "dashwick/ui/inventory_flags.h"

namespace Velmora {

namespace {

using Reply = DashwickInventory::Reply;

// Sets only the text id and line; every other field keeps Reply's defaults.
Reply reply(uint16 text, uint8 line = 0) {
	Reply r;
	r.text = text;
	r.line = line;
	return r;
}

/** Desert texts by item 1..26. */
const uint16 kDesertTexts[26] = {150, 152, 153, 157, 158, 151, 159, 154, 160, 161, 162, 163, 164,
                                 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 155, 175, 176};
/** Hopi village texts by item 1..16. */
const uint16 kHopiTexts[16] = {50, 51, 74, 200, 250, 251, 252, 253, 254, 255, 256, 251, 257, 258, 259, 260};
/** Finale texts by item 1..22; 0 where the item has its own rule. */
const uint16 kFinaleTexts[22] = {50, 51, 74, 200, 300, 301, 253, 303, 256, 304, 0,
                                 305, 306, 307, 308, 309, 1, 1, 0, 0, 312, 0};
/** Town texts by item 1..32; 0 where the item has its own rule. */
const uint16 kTownTexts[32] = {50,  51,  74,  53,  200, 1,   201, 202, 203, 223, 204, 205, 206, 207, 208, 0,
                               209, 210, 211, 0,   244, 213, 0,   0,   0,   0,   0,   218, 0,   220, 0,   222};

/** The chapter-4 item 27 reply, which the finale's item 22 shares. */
Reply townItem27(const DashwickSaveState &state) {
	return reply(217, state.town[kTownItem27ReplyFlag]);
}

} // namespace

DashwickInventory::Reply DashwickInventory::examine(uint8 item, const DashwickSaveState &state) {
	assert(!handling());
	const Reply r = examinationReply(item, state);
	// Only the full game consults prepareExamination; when it returns true, the caller gets an
	// empty Reply instead of the computed one.
	if (_type == kDashwickFullGame && prepareExamination(r))
		return Reply();
	return r;
}

// Items outside a chapter's range break out of the switch and fall through to the generic text 1
// at the end.
DashwickInventory::Reply DashwickInventory::examinationReply(uint8 item, const DashwickSaveState &state) const {
	switch (_chapter) {
	case 1: {
		if (item < 1 || item > 19)
			break;
		const uint8 *s = hospitalStates;
		switch (item) {
		case 3:
			return reply(74);
		case 11:
			return reply(60, MIN<uint8>(s[1], 2));
		case 13:
			return reply(62, s[0] == 1 ? 1 : 0);
		case 15:
			return reply(64, s[2]);
		case 16:
			return reply(65, s[3]);
		case 17:
			return reply(66, s[4]);
		case 19:
			return reply(68, !state.hospital[kHospitalItem19ReplyFlag] ? 0 : contains(8) ? 2 : 1);
		default:
			// Plain items map by offset: item 1 gives text 50 and item 18 gives text 67.
			return reply((uint16)(item + 49));
		}
	}
	case 2: {
		if (item < 1 || item > 19)
			break;
		// Items 1..4 use the same offset as chapter 1 (item 2 gives 51); only the full game swaps
		// item 3 to text 74.
		if (item <= 4)
			return reply(item == 3 && _type == kDashwickFullGame ? 74 : (uint16)(item + 49));
		const uint8 *s = museumStates;
		static const int8 kLineStates[20] = {-1, -1, -1, -1, -1, 2, 4, 1, 5, -1, -1, 5, -1, -1, 3, -1, -1, -1, 7, 8};
		const int8 lineState = kLineStates[item];
		return reply((uint16)(item + 95), lineState < 0 ? 0 : s[lineState]);
	}
	case 4: {
		if (item < 1 || item > 32)
			break;
		const uint8 *s = townStates;
		switch (item) {
		case 11:
			return reply(204, s[0]);
		case 16: {
			Reply r = reply(5);
			r.stage = 624;
			return r;
		}
		case 20:
			return reply(212, s[0] == 2 ? 1 : 0);
		case 23:
			return reply(214, s[2]);
		case 24:
			return s[3] ? reply(215, (uint8)(s[3] - 1)) : reply(214);
		case 25:
			return reply(216, s[4] == 3 ? 5 : s[4]);
		case 26:
			return reply(216, s[5] == 5 ? 6 : s[5]);
		case 27:
			return townItem27(state);
		case 29:
			return reply(219, (uint8)(2 * s[1]));
		case 31:
			return reply(221, s[6]);
		default:
			// Only items without their own case reach this, so the zeros in the table are never
			// used as texts.
			return reply(kTownTexts[item - 1]);
		}
	}
	case 5:
		if (item < 1 || item > 16)
			break;
		return reply(kHopiTexts[item - 1], item == 12 ? 1 : item == 15 ? chapter5State : 0);
	case 6: {
		if (item < 1 || item > 22)
			break;
		const uint8 *s = finaleStates;
		switch (item) {
		case 11: {
			Reply r = reply(14);
			r.stage = 637;
			return r;
		}
		case 19:
			return reply(310, s[0] ? (uint8)(s[0] + 1) : s[1]);
		case 20:
			return reply(311, s[2]);
		case 22:
			return townItem27(state);
		default:
			return reply(kFinaleTexts[item - 1]);
		}
	}
	default: {
		if (item < 1 || item > 26)
			break;
		const uint8 *s = desertStates;
		uint8 line = 0;
		switch (item) {
		case 1:
			line = clothState;
			break;
		case 6:
			line = s[1];
			break;
		case 10:
			line = s[2];
			break;
		case 11:
			line = s[3];
			break;
		case 14:
			line = s[4];
			break;
		case 15:
			line = s[5];
			break;
		case 20:
			line = s[6];
			break;
		case 25:
			line = s[8];
			break;
		case 26:
			line = state.desert[kDesertItem26ReplyFlag];
			break;
		default:
			break;
		}
		return reply(kDesertTexts[item - 1], line);
	}
	}
	return reply(1);
}

DashwickInventory::Reply DashwickInventory::use(uint8 item) const {
	return reply(_chapter == 3 && item == 23 ? 193 : 1);
}

// Order is next line up to lastLine, then the followUp line once, then the next known plan part
// for text 174; an empty Reply ends the exchange. 255 marks no follow-up.
DashwickInventory::Reply DashwickInventory::nextReply(const Reply &r) const {
	if (r.line < r.lastLine) {
		Reply next = r;
		++next.line;
		next.followUp = 255;
		return next;
	}
	if (r.followUp != 255) {
		Reply next = r;
		next.line = r.followUp;
		// lastLine 0 makes the follow-up a single line, and clearing followUp keeps it from
		// repeating.
		next.lastLine = 0;
		next.followUp = 255;
		return next;
	}
	if (_chapter == 3 && r.text == 174) {
		// The plan goes on with each of its parts the hero knows.
		const uint8 known[4] = {0, desertStates[10], desertStates[9], desertStates[11]};
		for (uint8 i = (uint8)(r.line + 1); i <= 3; ++i) {
			if (known[i])
				return reply(174, i);
		}
	}
	return Reply();
}

uint8 DashwickInventory::speechPose(uint16 text, uint8 line) const {
	if (text == 17)
		return 1;
	if ((text == 20 && line == 0) || (text == 256 && line == 1))
		return 2;
	return 0;
}

DashwickInventory::Reply DashwickInventory::randomReply(Common::RandomSource &random, bool demo) const {
	Reply r;
	// getRandomNumber includes its bound, so the demo draws 0..30 and the full game 0..34. In the
	// demo, n 30 gives text 4; the full game splits 30..34 into 25, 25, 26, 26, 4.
	const uint n = random.getRandomNumber(demo ? 30 : 34);
	if (n < 10) {
		r = reply(14, (uint8)random.getRandomNumber(2));
	} else if (n < 20) {
		r = reply(1, 2);
	} else if (n < 25) {
		r = reply(2);
	} else if (n < 28) {
		r = reply(20);
		r.followUp = (uint8)(1 + random.getRandomNumber(2));
	} else if (n < 30) {
		r = reply(1, (uint8)random.getRandomNumber(2));
	} else if (demo) {
		r = reply(4);
	} else {
		r = reply(n < 32 ? 25 : n < 34 ? 26 : 4);
	}
	return r;
}

} // namespace Velmora
