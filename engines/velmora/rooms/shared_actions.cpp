/*
 * Runs the inventory-panel actions and remarks of the two player characters. The gameplay loop's
 * cursor state enters through dispatchInventoryFixedAction or dispatchInventoryRelationAction.
 * These drop room-owned actions and ids past each owner's limit, then take the cursor out of
 * interactive mode while a switch-based handler for the owner runs. Handlers change inventory and
 * sceneFlags and speak lines through SharedActionContext. An id that has no case falls back to a
 * remark table mapping ids to speech lines. Both owners' changing items share one state flag in
 * sceneFlags, so an action by one owner affects the other's sequence.
 */
#include "rooms/shared_actions.h"

#include "backend/system.h"

#include "gameplay_state.h"
#include "velmora.h"

namespace Velmora {

namespace {

// --- Remark tables ------------------------------------------------------------------------
//
// A remark is one blocking line of the player character from the static
// speech table. Most ids say a line of a run of lines with variant 0; single
// ids say a fixed line, some with a random variant.

struct LineRun {
	uint16 firstId;
	uint16 lastId;
	uint16 firstLine;
};

// A single id that says a fixed line, overriding any run lookup because singles are searched
// first.
struct SingleRemark {
	uint16 id;
	uint16 line;
	uint8 variant;     ///< the variant, or the random limit when `random` is set
	bool random;
};

// Consulted only for ids that fall inside a run.
struct RandomVariant {
	uint16 id;
	uint8 limit;       ///< the variant is drawn from 0..limit
};

// Each pointer pairs with its count; a null pointer with count 0 is valid, as kRazRemarks does for
// singles.
struct RemarkTable {
	const uint16 *silent;
	size_t silentCount;
	const LineRun *runs;
	size_t runCount;
	const SingleRemark *singles;
	size_t singleCount;
	const RandomVariant *randomVariants;
	size_t randomVariantCount;
};

// Compile-time element count of an array, used to build the tables' counts.
template<typename T, size_t N>
constexpr size_t countOf(const T (&)[N]) {
	return N;
}

// Ids that are handled but say nothing.
const uint16 kRonSilent[] = {0, 1, 23, 94, 214};

const LineRun kRonRuns[] = {
	{2, 54, 1},       {58, 58, 54},     {61, 61, 57},     {64, 64, 60},     {66, 67, 62},     {72, 74, 68},
	{76, 80, 71},     {82, 84, 77},     {88, 91, 82},     {93, 93, 86},     {95, 95, 89},     {97, 101, 90},
	{103, 109, 95},   {111, 114, 102},  {117, 123, 106},  {125, 132, 114},  {134, 146, 123},  {148, 150, 136},
	{152, 161, 140},  {163, 183, 150},  {185, 201, 172},  {203, 206, 190},  {208, 210, 194},  {213, 213, 198},
	{215, 216, 200},  {218, 223, 203},  {224, 224, 211},  {228, 230, 215},  {234, 234, 219},  {235, 236, 227},
	{238, 238, 230}};

const SingleRemark kRonSingles[] = {
	{56, 19, 1, true},  {70, 66, 2, true},   {71, 67, 1, true},   {81, 76, 2, false},
	{162, 80, 1, false}, {226, 213, 1, true}, {227, 214, 1, true}, {231, 218, 1, true}};

const RandomVariant kRonRandomVariants[] = {
	{2, 2},  {4, 2},  {7, 1},  {10, 1}, {13, 1}, {14, 1}, {15, 1}, {17, 2}, {18, 1}, {20, 1}, {21, 4},
	{22, 2}, {24, 1}, {25, 4}, {26, 3}, {27, 3}, {28, 1}, {29, 2}, {30, 1}, {31, 1}, {32, 1}, {34, 1},
	{35, 1}, {36, 1}, {37, 1}, {38, 1}, {39, 1}, {40, 1}, {41, 1}, {42, 1}, {44, 2}, {45, 1}, {46, 1},
	{49, 1}, {50, 1}};

const RemarkTable kRonRemarks = {kRonSilent,  countOf(kRonSilent),  kRonRuns,           countOf(kRonRuns),
                                 kRonSingles, countOf(kRonSingles), kRonRandomVariants, countOf(kRonRandomVariants)};

const uint16 kRazSilent[] = {0, 1, 35, 41, 45, 49};
const LineRun kRazRuns[] = {{2, 69, 1}};
const RandomVariant kRazRandomVariants[] = {{2, 1},  {4, 1},  {7, 1},  {10, 1}, {13, 1}, {14, 1},
                                            {18, 1}, {23, 1}, {24, 1}, {25, 1}, {16, 2}, {19, 2}};

const RemarkTable kRazRemarks = {kRazSilent, countOf(kRazSilent), kRazRuns,           countOf(kRazRuns),
                                 nullptr,    0,                   kRazRandomVariants, countOf(kRazRandomVariants)};

// The counter values (sceneFlags 12..13) at which action 133 says a second line.
const uint16 kCounterValuesLine209[] = {35, 150, 185, 250, 285, 400, 435, 450, 485, 700};
const uint16 kCounterValuesLine210[] = {735, 850, 885, 1100, 1135};

// Items given together by action 110.
const uint8 kStarterKit[] = {2, 3, 8, 19};

// Highest id the panel passes on for owner Vuv.
const uint8 kLastRonAction = 239;
// Highest id looked up in Ron's remark table.
const uint8 kLastRonRemark = 238;
// Highest Raz id, both for the panel filter and for the remark-table lookup.
const uint8 kLastRazAction = 71;
const uint8 kSharedSound = 1;
const uint8 kChangingItemVuv = 45;
const uint8 kChangingItemRaz = 26;
const uint8 kAlternateTileItem = 95;
const uint8 kAlternateTile = 64;
const uint8 kToggledChangingTile = 104;

// sceneFlags entries of the shared actions.
const uint kFlagTapeHeard = 8;
const uint kFlagRemarkCounter = 9;
const uint kFlagCounterItemTaken = 10;
const uint kFlagCounterWord = 12;
const uint kFlagLooseItemPending = 14;
const uint kFlagItem67Used = 15;
const uint kFlagStill2Seen = 16;
const uint kFlagNoteStill = 17;
const uint kFlagTapeUsed = 26;
const uint kFlagLineVariant139 = 80;
const uint kFlagCombinationAllowed = 136;

/** The services one shared action uses, bound to the engine, the room and the owner acted on. */
class SharedActionContext {
public:
	// The owner is used only by holds, add and remove; setTile takes its owner explicitly.
	SharedActionContext(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint8 owner)
	    : _engine(engine), _delegate(delegate), _owner(owner) {}

	GameplayState &state() { return _engine->gameplayState(); }
	// Returns a reference, so handlers write flags through it.
	uint8 &flag(uint index) { return state().sceneFlags[index]; }

	void say(uint16 line, uint8 variant) { _delegate->beginSharedInventorySpeechLine(line, variant); }
	// The delegate chooses the variant given the limit.
	void sayRandom(uint16 line, uint8 limit) { say(line, _delegate->randomSharedInventorySpeechFrame(limit)); }
	void sound() { _delegate->playSharedInventorySound(kSharedSound); }
	/** Sound, then line 53/0: what most successful combinations end with. */
	void soundAndDone(uint16 line = 53) {
		sound();
		say(line, 0);
	}
	/** The line most rows say when nothing changes. */
	void nothingToDo() { say(80, 1); }

	bool holds(uint8 item) const { return _engine->gameplayState().holdsInventoryItem(_owner, item); }
	void add(uint8 item) { state().addInventoryItem(_owner, item); }
	void remove(uint8 item) { state().removeInventoryItem(_owner, item); }
	// Writes the item's tile code and raises kFlagInventoryChanged.
	void setTile(uint8 owner, uint8 item, uint8 tile) {
		state().inventoryItemCodes[owner][item] = tile;
		flag(kFlagInventoryChanged) = 1;
	}
	/** Whether the player quit or the room was left while something blocked. */
	bool interrupted() const { return _engine->shouldQuit() || _delegate->shouldExitGameplayLoop(); }
	/** Says a line; true when play goes on after it (no quit, no game loaded meanwhile). */
	bool sayAndGoOn(uint16 line, uint8 variant) {
		// The line is said first; the interruption check comes after it.
		say(line, variant);
		return !interrupted();
	}

	GameplayLoopDelegate *delegate() { return _delegate; }
	VelmoraEngine *engine() { return _engine; }

private:
	VelmoraEngine *_engine;
	GameplayLoopDelegate *_delegate;
	uint8 _owner;
};

bool sayTableRemark(SharedActionContext &context, const RemarkTable &table, uint16 id) {
	for (size_t i = 0; i < table.silentCount; ++i) {
		if (table.silent[i] == id)
			return true;
	}
	for (size_t i = 0; i < table.singleCount; ++i) {
		const SingleRemark &single = table.singles[i];
		if (single.id != id)
			continue;
		if (single.random)
			context.sayRandom(single.line, single.variant);
		else
			context.say(single.line, single.variant);
		return true;
	}
	for (size_t i = 0; i < table.runCount; ++i) {
		const LineRun &run = table.runs[i];
		if (id < run.firstId || id > run.lastId)
			continue;
		const uint16 line = (uint16)(run.firstLine + (id - run.firstId));
		for (size_t v = 0; v < table.randomVariantCount; ++v) {
			if (table.randomVariants[v].id == id) {
				context.sayRandom(line, table.randomVariants[v].limit);
				return true;
			}
		}
		context.say(line, 0);
		return true;
	}
	return false;
}

/**
 * Steps the one changing item forward through its odd states 1, 3, 5, 7, 9
 * and back to 1, each with its own tile; an even state moves to the odd
 * state after it. Any other even state is left alone.
 */
void stepChangingItemForward(SharedActionContext &context, uint8 owner, uint8 item) {
	// Trace: state 0 sets tile 30 and becomes 1; state 1 becomes 2, sets tile 45 and ends at 3;
	// state 3 sets tile 125 and ends at 5; state 9 resets to 1 with tile 30; state 10 is left
	// alone.
	uint8 &state = context.flag(kFlagChangingItemState);
	if (state & 1) {
		if (state >= 9) {
			state = 1;
			context.setTile(owner, item, 30);
			return;
		}
		++state;
	}
	static const uint8 kNextTile[] = {30, 45, 125, 14, 24};
	if (state > 8)
		return;
	context.setTile(owner, item, kNextTile[state / 2]);
	++state;
}

/** Turns an odd state of the changing item into the even state after it; an even state only gets a remark. */
void toggleChangingItem(SharedActionContext &context, uint8 owner, uint8 item, uint16 doneLine) {
	// State 9 wraps to 0, not 10, so the next forward step goes to tile 30 and state 1; other odd
	// states go up by one, for example 3 becomes 4.
	uint8 &state = context.flag(kFlagChangingItemState);
	if (!(state & 1)) {
		context.say(11, 0);
		return;
	}
	state = state == 9 ? 0 : (uint8)(state + 1);
	context.setTile(owner, item, kToggledChangingTile);
	context.soundAndDone(doneLine);
}

// Returns false when the counter is in no list position, leaving the caller free to try another
// list.
bool sayCounterLine(SharedActionContext &context, const uint16 *values, size_t count, uint16 line, uint16 counter) {
	for (size_t i = 0; i < count; ++i) {
		if (values[i] == counter) {
			context.say(line, (uint8)i);
			return true;
		}
	}
	return false;
}

// The follow-up runs only when showInventoryMedia returns true and play was not interrupted; a
// null follow-up is allowed.
void showMediaThen(SharedActionContext &context, uint8 media, void (*after)(SharedActionContext &)) {
	if (context.delegate()->showInventoryMedia(media) && !context.interrupted() && after)
		after(context);
}

// Returns false for ids without a case, so dispatchRonAction then tries the remark table.
bool runRonAction(SharedActionContext &c, uint16 id) {
	switch (id) {
	case 55:
		// Item 7 is always consumed; only the first held item of 12, 15 and 59 is converted.
		c.remove(7);
		if (c.holds(12)) {
			c.remove(12);
			c.add(11);
		} else if (c.holds(15)) {
			c.remove(15);
			c.add(13);
		} else if (c.holds(59)) {
			c.remove(59);
			c.add(13);
			// A pending loose item is collected later by action 92 or 96.
			c.flag(kFlagLooseItemPending) = 1;
		}
		c.soundAndDone();
		return true;
	case 57:
		c.remove(23);
		c.remove(36);
		c.add(16);
		c.soundAndDone();
		return true;
	case 59:
		if (c.flag(kFlagChangingItemState) != 5) {
			c.sayRandom(1, 2);
			return true;
		}
		if (!c.sayAndGoOn(55, 0))
			return true;
		c.remove(71);
		c.add(6);
		c.sound();
		c.say(55, 1);
		return true;
	case 60:
		c.remove(52);
		c.remove(84);
		c.add(21);
		c.soundAndDone(56);
		return true;
	case 62:
		if (!c.sayAndGoOn(58, 0))
			return true;
		c.remove(27);
		c.remove(61);
		c.add(107);
		c.soundAndDone();
		return true;
	case 63:
		c.remove(67);
		c.flag(kFlagItem67Used) = 1;
		c.soundAndDone(59);
		return true;
	case 65:
		if (c.flag(kFlagCombinationAllowed) == 0) {
			c.sayRandom(218, 1);
			return true;
		}
		c.remove(69);
		c.remove(78);
		c.add(17);
		c.soundAndDone(61);
		return true;
	case 68:
		c.remove(103);
		c.remove(104);
		c.add(102);
		c.flag(kFlagNoteStill) = 1;
		c.soundAndDone(64);
		return true;
	case 69:
		if (c.flag(kFlagChangingItemState) == 5) {
			c.say(52, 0);
		} else if (c.flag(kFlagChangingItemState) != 3) {
			c.sayRandom(1, 2);
		} else if (c.flag(kFlagNoteStill) == 0) {
			if (!c.sayAndGoOn(65, 0))
				return true;
			c.add(104);
			c.soundAndDone();
			if (!c.interrupted())
				c.flag(kFlagNoteStill) = 1;
		} else {
			c.sayRandom(218, 1);
		}
		return true;
	case 75:
		c.delegate()->showTravelScreenViewer();
		return true;
	case 85: {
		const uint8 tape = c.flag(kFlagTapeRecorderState);
		if (tape <= 2 && !c.sayAndGoOn(80, tape))
			return true;
		if (tape == 0)
			c.flag(kFlagTapeRecorderState) = 1;
		return true;
	}
	case 86: {
		// The tape state must be at least 2, which action 237 sets.
		if (c.flag(kFlagTapeRecorderState) < 2) {
			c.nothingToDo();
			return true;
		}
		const bool first = c.flag(kFlagTapeHeard) != 1;
		if (first)
			c.say(81, 0);
		if (c.delegate()->playZivTapeRecording() && !c.interrupted()) {
			if (first && !c.sayAndGoOn(81, 9))
				return true;
			c.flag(kFlagTapeHeard) = 1;
			c.flag(kFlagTapeUsed) = 1;
		}
		return true;
	}
	case 87:
		if (c.flag(kFlagTapeRecorderState) < 2) {
			c.nothingToDo();
			return true;
		}
		c.add(22);
		c.sound();
		c.flag(kFlagTapeRecorderState) = 1;
		return true;
	case 92:
		if (c.flag(kFlagLooseItemPending) == 0) {
			c.nothingToDo();
			return true;
		}
		c.add(14);
		c.flag(kFlagLooseItemPending) = 0;
		c.soundAndDone(86);
		return true;
	case 96:
		c.remove(59);
		c.add(15);
		c.add(14);
		c.flag(kFlagLooseItemPending) = 0;
		c.soundAndDone(86);
		return true;
	case 102:
		if (c.holds(4) || c.holds(18)) {
			c.nothingToDo();
			return true;
		}
		c.add(4);
		c.add(18);
		c.soundAndDone();
		return true;
	case 110:
		// Only item 3 is checked before the whole starter kit is added.
		if (c.holds(3)) {
			c.nothingToDo();
			return true;
		}
		for (const uint8 item : kStarterKit)
			c.add(item);
		c.soundAndDone();
		return true;
	case 115:
		c.remove(29);
		c.add(5);
		c.add(10);
		c.soundAndDone();
		return true;
	// Accepted and does nothing.
	case 116:
		return true;
	case 124:
		if (c.holds(7)) {
			c.nothingToDo();
			return true;
		}
		c.add(7);
		c.soundAndDone(113);
		return true;
	case 133: {
		c.say(122, 0);
		const uint16 counter = c.state().sceneFlagWord(kFlagCounterWord);
		if (!sayCounterLine(c, kCounterValuesLine209, countOf(kCounterValuesLine209), 209, counter))
			sayCounterLine(c, kCounterValuesLine210, countOf(kCounterValuesLine210), 210, counter);
		return true;
	}
	case 147:
		showMediaThen(c, 2, [](SharedActionContext &context) { context.flag(kFlagStill2Seen) = 1; });
		return true;
	case 184:
		if (c.holds(20)) {
			c.nothingToDo();
			return true;
		}
		c.add(20);
		c.soundAndDone(171);
		return true;
	case 202:
		if (c.holds(102) || c.holds(103)) {
			c.nothingToDo();
			return true;
		}
		if (!c.sayAndGoOn(189, 0))
			return true;
		c.add(103);
		c.sound();
		return true;
	case 207:
		// The flag's value, 0 or 1 after actions 68 or 69, is the media index.
		c.delegate()->showInventoryMedia(c.flag(kFlagNoteStill));
		return true;
	case 211:
		showMediaThen(c, 4, [](SharedActionContext &context) { context.say(197, 0); });
		return true;
	case 212:
		c.delegate()->showInventoryMedia(3);
		return true;
	case 217:
		if (c.flag(kFlagCounterItemTaken) != 0) {
			c.say(202, 1);
			return true;
		}
		c.add(41);
		c.state().setSceneFlagWord(kFlagCounterWord,
		                           (uint16)(c.state().sceneFlagWord(kFlagCounterWord) + 35));
		c.sound();
		c.flag(kFlagCounterItemTaken) = 1;
		c.say(202, 0);
		return true;
	case 232:
		stepChangingItemForward(c, kOwnerVuv, kChangingItemVuv);
		c.soundAndDone();
		return true;
	case 233:
		toggleChangingItem(c, kOwnerVuv, kChangingItemVuv, 53);
		return true;
	case 237:
		// State 2 is what enables actions 86 and 87.
		c.remove(22);
		c.flag(kFlagTapeRecorderState) = 2;
		c.sound();
		return true;
	case 239:
		// Needs changing state 7; the tile it sets is the one remark 203 checks.
		if (c.flag(kFlagChangingItemState) != 7) {
			c.sayRandom(218, 1);
			return true;
		}
		c.setTile(kOwnerVuv, kAlternateTileItem, kAlternateTile);
		c.sound();
		c.say(190, 1);
		return true;
	default:
		return false;
	}
}

bool runRonRemark(SharedActionContext &c, uint16 id) {
	switch (id) {
	case 5: {
		const uint8 r = c.delegate()->randomSharedInventorySpeechFrame(3);
		if (r < 2)
			c.say(4, r);
		else
			c.say(3, (uint8)(r - 1));
		return true;
	}
	case 105:
		c.say(97, c.flag(kFlagTapeHeard));
		return true;
	case 151: {
		const uint8 lamp = c.flag(kFlagLineVariant139);
		// Flag 1 gives variant 0, 2 gives 1, and any other value gives 2.
		c.say(139, lamp == 1 ? 0 : (lamp == 2 ? 1 : 2));
		return true;
	}
	case 156:
		c.say(144, c.flag(kFlagItem67Used));
		return true;
	case 203:
		c.say(190, c.state().inventoryItemCodes[kOwnerVuv][kAlternateTileItem] == kAlternateTile ? 1 : 0);
		return true;
	case 225: {
		uint8 &counter = c.flag(kFlagRemarkCounter);
		if (c.sayAndGoOn(212, counter))
			++counter;
		return true;
	}
	default:
		// Ids above 238 are not looked up.
		return id <= kLastRonRemark && sayTableRemark(c, kRonRemarks, id);
	}
}

void sayHandOverLines(SharedActionContext &c) {
	c.say(67, 1);
	c.say(36, 0);
	c.say(67, 2);
}

bool runRazAction(SharedActionContext &c, uint16 id) {
	switch (id) {
	case 5: {
		const uint8 r = c.delegate()->randomSharedInventorySpeechFrame(2);
		if (r == 2)
			c.say(3, 1);
		else
			c.say(4, r);
		return true;
	}
	case 37:
		sayHandOverLines(c);
		return true;
	case 66:
		if (c.holds(34)) {
			c.say(65, 1);
			return true;
		}
		c.add(34);
		c.soundAndDone(65);
		return true;
	case 68:
		if (!c.sayAndGoOn(67, 0))
			return true;
		c.remove(8);
		c.remove(15);
		c.add(6);
		c.sound();
		sayHandOverLines(c);
		return true;
	case 70:
		stepChangingItemForward(c, kOwnerRaz, kChangingItemRaz);
		c.soundAndDone(21);
		return true;
	case 71:
		toggleChangingItem(c, kOwnerRaz, kChangingItemRaz, 21);
		return true;
	default:
		return id <= kLastRazAction && sayTableRemark(c, kRazRemarks, id);
	}
}

/** The room keeps these inventory-panel actions to itself. */
bool isRoomOwnedPanelAction(uint16 action, uint16 state) {
	// The room number is the gameplay state divided by 10: state 3045 gives 304, so action 89
	// stays with the room. State 2090 is compared whole.
	const uint16 r = state / 10;
	return (r == 304 && action == 89) || (r == 307 && (action == 81 || action == 127)) ||
	       (r == 108 && action == 178) || (state == 2090 && action == 136) || (r == 210 && action == 142);
}

bool runInventoryPanelAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate,
                             const GameplayLoopCursorState &state) {
	const uint16 action = state.actionId;
	// Vuv ids above 239 and Raz ids above 71 are refused, as is any other owner.
	if (state.owner == kOwnerVuv ? action > kLastRonAction : (state.owner != kOwnerRaz || action > kLastRazAction))
		return false;
	engine->cursor().leaveInteractiveMode();
	const bool handled = dispatchSharedAction(engine, delegate, action, state.owner);
	// The cursor goes back to interactive mode at the current mouse position only if play
	// continues.
	if (!engine->shouldQuit() && !delegate->shouldExitGameplayLoop()) {
		engine->cursor().enterInteractiveMode();
		engine->cursor().updatePosition(g_system->getEventManager()->getMousePos());
	}
	return handled;
}

} // namespace

// Raz actions go straight to runRazAction, whose default falls back to its remark table.
bool dispatchSharedAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint16 actionId, uint8 owner) {
	if (!engine || !delegate)
		return false;
	if (owner == kOwnerVuv)
		return dispatchRonAction(engine, delegate, actionId, owner);
	if (owner != kOwnerRaz)
		return false;
	SharedActionContext context(engine, delegate, owner);
	return runRazAction(context, actionId);
}

bool dispatchRonAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint16 actionId, uint8 owner) {
	if (!engine || !delegate)
		return false;
	SharedActionContext context(engine, delegate, owner);
	// Actions are tried before remarks; for example, id 5 has no action case, so it reaches remark
	// 5.
	if (runRonAction(context, actionId))
		return true;
	return dispatchRonSpeechAction(engine, delegate, actionId);
}

bool dispatchRonSpeechAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint16 actionId) {
	if (!engine || !delegate)
		return false;
	// Always speaks as owner Vuv, whatever owner the caller had.
	SharedActionContext context(engine, delegate, kOwnerVuv);
	return runRonRemark(context, actionId);
}

bool dispatchInventoryFixedAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate,
                                  const GameplayLoopCursorState &state) {
	// Handles only plain panel clicks, and only those the room does not keep for itself.
	if (!engine || !delegate || state.relationActive || !state.fromInventoryPanel ||
	    isRoomOwnedPanelAction(state.actionId, engine->gameplayState().gameplayState))
		return false;
	return runInventoryPanelAction(engine, delegate, state);
}

bool dispatchInventoryRelationAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate,
                                     const GameplayLoopCursorState &state) {
	// Handles relation clicks from the panel; these skip the room-owned filter.
	if (!engine || !delegate || !state.relationActive || !state.fromInventoryPanel)
		return false;
	return runInventoryPanelAction(engine, delegate, state);
}

} // namespace Velmora
