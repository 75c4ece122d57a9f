/*
 * Runs one shooting sequence a frame at a time: run dispatches on _step to the opening, ready,
 * play, end and closing phases, each of which steps through _subStep and sets the next _step
 * itself, and any later step stops the run after two more frames. Each sequence's sounds, limits,
 * timings and slot positions come from byte and word tables in the subcode image, indexed by the
 * number setup stored. During play the weapon, crosshair and shot objects follow the input, while
 * nine slot objects carry targets whose state words spawn, frameCheck, hitTest and enemyAttack
 * advance, counting outcomes in _result. Display changes go through animation parameters and
 * queued palette and draw lists, sounds through PCM and FM commands. resetScore reuses _step for
 * its own countdown of the range counters.
 */
#include "logic/actionseq.h"

#include "common/textconsole.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "glimmark.h"
#include "resources/resource.h"
#include "resources/util.h"
#include "sound/sound.h"

#include <cstring>

namespace Glimmark {

namespace {

// Animation objects of a run.
const uint8 kShot = 21;
const uint8 kCrosshair = 22;
const uint8 kWeapon = 23;
const uint8 kEnemyShot = 24;
// The targets are objects 32 to 40; slot k is cell k of the 3 x 3 grid, numbered 3 * row + column
// like _aimIndex and the shot's cell.
const uint8 kFirstSlot = 32;
const uint8 kSlots = 9;
// Its kTimer counts the lives left: initialise sets 6, and each damageStep lowers it and draws the
// matching life word.
const uint8 kLife = 48;
const uint8 kSign1 = 56;
const uint8 kSign2 = 57;
const uint8 kCounter1 = 58;
const uint8 kCounter2 = 59;

// Animation parameters used by number.
const int kVisible = 0;
const int kX = 3;
const int kY = 4;
const int kCell = 8;
// Low nibble the target's stage (0 free, 1 to 5 the stages frameCheck advances, 6 just hit, 7
// falling), high nibble the type spawn gave it; kRetired takes the slot out of play.
const int kStateWord = 12;
const int kDisplay = 13;
const int kFrame = 16;
const int kVariant = 17;
const int kTimer = 18;

const uint16 kPadFire = 0x20;
const uint16 kPadDraw = 0x40;
const uint16 kGunTrigger = 0x100;
const uint16 kGunButton = 0x200;

const int16 kCentreX = 0x70;
const int16 kCentreY = 0x38;
const int kRetired = 0xFF;
// The shot's kCell while no shot is in flight; handleShot's state 0 fires only then, and hitTest
// restores it.
const int kIdleCell = 0xFF;
// Damage above this ends attack sequences in checkFinished and stops further damageStep calls.
const uint8 kMaxDamage = 5;

/** Fixed slot positions some sequences use in place of the table's: slot, x (-1 keeps it), y. */
struct SlotCorrection {
	uint8 sequence;
	uint8 slot;
	int16 x, y;
};

// Rows are sequence, slot, x, y: {10, 6, -1, 0x58} keeps slot 6's table x and sets its y, at
// _slotPositions[15], to 0x58. Only the enemy shot is placed from these corrected positions; the
// player's shot reads the tables.
const SlotCorrection kCorrections[] = {
    {2, 1, 0x48, 8},  {2, 4, 0x48, 0x23},  {5, 1, 0x5D, 0x36},  {6, 6, 0x26, 0x48}, {7, 5, 0x96, 0x30},
    {9, 1, 0x60, 0},  {10, 0, -1, 0},      {10, 2, -1, 0},      {10, 6, -1, 0x58},  {10, 8, -1, 0x58},
    {13, 0, -1, 0x18}, {13, 2, -1, 0x18},  {13, 4, 0x6E, 0x27}, {13, 3, -1, 0x28},  {13, 5, -1, 0x28}};

int stateOf(int word) {
	return word & 0x0F;
}

} // namespace

ActionSequenceHandler::ActionSequenceHandler(GlimmarkEngine *engine, ResourcePointer *subcode, bool releaseFlag)
	: _engine(engine), _scd(subcode), _releaseFlag(releaseFlag) {}

uint16 ActionSequenceHandler::convertFrames(uint8 n, bool releaseFlag) {
	if (!releaseFlag)
		return n;
	// 255 * 15 * 2^18 is about 1.0e9, so the product fits in 32 bits; n = 7 gives 550502 here,
	// then (550502 + 0xFFFF) >> 16 = 9, the ceiling of 8.4.
	const uint32 scaled = (uint32)n * 15 * (1 << 18) / 50;
	return (uint16)((scaled + 0xFFFF) >> 16);
}

void ActionSequenceHandler::setup(uint16 seq) {
	// Cleared even for a refused number, so the next valid sequence starts at the opening phase.
	_counter = _singleShotTimer = 0;
	_step = _subStep = 0;
	if (seq >= kSequences) {
		warning("%s(): Action sequence %d does not exist", "setup", seq);
		_sequence = kNoSequence;
		_running = false;
		return;
	}
	_sequence = seq;
	_running = true;
}

// ---- Data and services ---------------------------------------------------------------------

uint8 ActionSequenceHandler::tableByte(int table, int index) const {
	return _scd->makePtr(MemMapping::MEM_ACTIONSEQDATA[table])[index];
}

int16 ActionSequenceHandler::tableWord(int table, int index) const {
	return (_scd->makePtr(MemMapping::MEM_ACTIONSEQDATA[table]) + 2 * index).readSINT16();
}

uint8 ActionSequenceHandler::randomSlotByte() const {
	// The low five bits pick one of the table's first 32 bytes; spawn rejects any value of 9 or
	// more.
	return tableByte(kRandomSlots, Util::rngMakeNumber() & 0x1F);
}

bool ActionSequenceHandler::twoFrames() {
	// From a cleared counter the first call returns false and the second true, so callers act
	// every other frame; phases clear _counter before relying on it.
	if (++_counter <= 1)
		return false;
	_counter = 0;
	return true;
}

int ActionSequenceHandler::anim(uint8 obj, int param) const {
	return _engine->gfx()->getAnimParameter(obj, param);
}

void ActionSequenceHandler::setAnim(uint8 obj, int param, int value) {
	_engine->gfx()->setAnimParameter(obj, param, value);
}

uint8 ActionSequenceHandler::scriptByte(uint8 obj, int n) const {
	return _engine->gfx()->getAnimScriptByte(obj, (uint16)n);
}

void ActionSequenceHandler::palEvent(uint32 address) {
	_engine->gfx()->enqueuePaletteEvent(_scd->makePtr(address));
}

void ActionSequenceHandler::drawList(uint32 address) {
	_engine->gfx()->enqueueDrawCommands(_scd->makePtr(address));
}

void ActionSequenceHandler::pcm(int cmd) {
	_engine->sound()->pcmSendCommand(cmd, -1);
}

void ActionSequenceHandler::fm(int cmd) {
	_engine->sound()->fmSendCommand(cmd, 0, 0);
}

void ActionSequenceHandler::enableLightGun(bool on) {
	_engine->enableLightGun(on);
}

// ---- Phases --------------------------------------------------------------------------------

bool ActionSequenceHandler::run(bool lightGunMode, const InputState &input) {
	_lightGunMode = lightGunMode;
	if (!_running || _sequence >= kSequences) {
		_running = false;
		return false;
	}
	switch (_step) {
	case 0:
		phaseOpening();
		break;
	case 1:
		phaseReady();
		break;
	case 2:
		phasePlay(input);
		break;
	case 3:
		phaseEnd();
		break;
	case 4:
		phaseClosing(input);
		break;
	default:
		// Two frames after the closing phase the run stops and clears the difficulty, so the next
		// run takes the sequence's default unless setDifficulty sets one.
		if (twoFrames()) {
			_step = 0;
			_difficulty = 0;
			_weapon = 0;
			enableLightGun(false);
			_running = false;
		}
		break;
	}
	return _running;
}

void ActionSequenceHandler::phaseOpening() {
	switch (_subStep) {
	case 0:
		palEvent(MemMapping::MEM_PALDATA_02);
		_counter = 0;
		_subStep = 1;
		break;
	case 1:
		if (!twoFrames())
			break;
		palEvent(MemMapping::MEM_PALDATA_00);
		// The target ranges (sequences 0 and 11) skip the draw lists and substep 2 and go straight
		// to initialise.
		if (targetRange()) {
			_subStep = 3;
			break;
		}
		drawList(MemMapping::MEM_GFXDATA_05);
		if (_sequence != 5) {
			drawList(MemMapping::MEM_GFXDATA_04);
			drawList(MemMapping::MEM_GFXDATA_06);
		}
		_subStep = 2;
		break;
	case 2:
		_subStep = 3;
		break;
	default:
		// initialise sets _step from kFirstPhase, so a sequence may start at any phase.
		initialise();
		break;
	}
}

void ActionSequenceHandler::initialise() {
	setAnim(kLife, kVisible, 0);
	setAnim(kLife, kDisplay, 3);
	// Six damageSteps take this from 6 to 0 and the damage from 0 to 6, which exceeds kMaxDamage.
	setAnim(kLife, kTimer, 6);
	_weapon = _shotState = _aimIndex = _attackState = _stageState = 0;
	memset(_result, 0, sizeof(_result));
	_bonusSpawns = _spawnCount = _attackSlot = _typeToggle = _spawnSlot = 0;
	setAnim(kShot, kVisible, 0);
	setAnim(kShot, kDisplay, 0);
	setAnim(kShot, kCell, kIdleCell);
	for (uint8 obj : {kEnemyShot, kCrosshair, kWeapon}) {
		setAnim(obj, kVisible, 0);
		setAnim(obj, kDisplay, 0);
	}
	// A one-shot sequence starts without its shot, also when the last run fired it.
	_singleShotTimer = _frozen = _singleShotFired = 0;
	initStage();
	_spawnDelay = (int16)convertFrames(seqByte(kSpawnDelay), _releaseFlag);
	_step = seqByte(kFirstPhase);
	_subStep = 0;
	// A difficulty set by setDifficulty is kept; zero takes the table default stretched by
	// convertFrames.
	if (!_difficulty)
		_difficulty = (int16)convertFrames(seqByte(kDefaultDifficulty), _releaseFlag);
}

void ActionSequenceHandler::initStage() {
	const uint8 flags = seqByte(kAttackFlags);
	for (uint8 k = 0; k < kSlots; k++) {
		const uint8 obj = (uint8)(kFirstSlot + k);
		setAnim(obj, kFrame, 2);
		setAnim(obj, kVariant, 0);
		setAnim(obj, kStateWord, 0);
		// The attack-flags byte becomes each slot's visibility, so sequences without attacks start
		// with hidden slots.
		setAnim(obj, kVisible, flags);
	}
	// Entries 0 to 8 take x from kSlotX and 9 to 17 y from kSlotY, so slot k's position is at k
	// and kSlots + k.
	for (int i = 0; i < 18; i++)
		_slotPositions[i] = tableWord(i < kSlots ? kSlotX : kSlotY, i % kSlots);
	for (const SlotCorrection &c : kCorrections) {
		if (c.sequence != _sequence)
			continue;
		// An x of -1 keeps the table's x; y is always replaced.
		if (c.x >= 0)
			_slotPositions[c.slot] = c.x;
		_slotPositions[kSlots + c.slot] = c.y;
	}
}

// Substep 1 lasts 129 frames, sending FM 0x11 at counts 128 and 64; _attackDelay ends at zero,
// which frameCheck needs before an attack.
void ActionSequenceHandler::phaseReady() {
	switch (_subStep) {
	case 0:
		for (uint8 obj : {kSign1, kSign2}) {
			setAnim(obj, kDisplay, 1);
			setAnim(obj, kFrame, 1);
		}
		_attackDelay = 128;
		_subStep = 1;
		break;
	case 1:
		if (!_attackDelay) {
			_subStep = 2;
			break;
		}
		if (!(_attackDelay & 63))
			fm(0x11);
		_attackDelay--;
		break;
	default:
		setAnim(kSign1, kVisible, 0);
		setAnim(kSign2, kVisible, 0);
		fm(0x12);
		_subStep = 0;
		_step = 2;
		break;
	}
}

void ActionSequenceHandler::phasePlay(const InputState &input) {
	handleWeaponDrawAndTargetSelection(input);
	handleShot(input);
	// Sequence 14 is the one-shot: no targets move, and play ends on the shot's hit frame in
	// handleShot or at the 256th frame below.
	if (_sequence != 14) {
		updateEnemies();
		updateStage();
		enemyAttack();
		checkFinished();
		return;
	}
	if (_singleShotFired) {
		setAnim(kCrosshair, kX, kCentreX);
		setAnim(kCrosshair, kY, kCentreY);
	}
	if (_step == 2 && ++_singleShotTimer > 255) {
		_step = 3;
		_subStep = 0;
	}
}

void ActionSequenceHandler::phaseEnd() {
	// Set only when at least one type-2 target spawned and kEvenHits equals their count; hits on
	// other even types also count in kEvenHits.
	if (_bonusSpawns && _result[kEvenHits] == _bonusSpawns)
		_result[kAllBonusHit] = 1;
	if (!targetRange())
		palEvent(_result[kDamage] > kMaxDamage ? MemMapping::MEM_PALDATA_03 : MemMapping::MEM_PALDATA_04);
	setAnim(kCrosshair, kVisible, 0);
	setAnim(kWeapon, kVisible, 0);
	enableLightGun(false);
	_counter = 0;
	fm(0xFF);
	_step = 4;
}

void ActionSequenceHandler::phaseClosing(const InputState &input) {
	switch (_subStep) {
	case 0:
		// Waits while bit 3 of the PCM device's status is set; _counter does not advance
		// meanwhile.
		if (_engine->sound()->pcmGetStatus()[SoundEngine::kPCMDevice] & 8)
			break;
		// With a live limit of 1 the 64-frame tail is skipped.
		if (maxLive() == 1) {
			_subStep = 1;
			break;
		}
		// At step 4 the weapon handler only runs out a shake and handleShot starts no shot but
		// finishes one in flight; with damage above kMaxDamage neither runs.
		if (_result[kDamage] <= kMaxDamage) {
			handleWeaponDrawAndTargetSelection(input);
			// The one-shot sequence has ended its play with its shot: a second call would end it again.
			if (_sequence != 14)
				handleShot(input);
		}
		// _counter was cleared in phaseEnd, so the tail lasts 64 frames after the sound wait.
		if (++_counter >= 64) {
			_counter = 0;
			_subStep = 1;
		}
		break;
	case 1:
		setAnim(kShot, kVisible, 0);
		_engine->gfx()->reset(1);
		_subStep = 2;
		break;
	case 2:
		_counter = 0;
		palEvent(MemMapping::MEM_PALDATA_02);
		_subStep = 3;
		break;
	case 3:
		if (targetRange()) {
			_subStep = 4;
		} else if (twoFrames()) {
			drawList(MemMapping::MEM_GFXDATA_07);
			_subStep = 4;
		}
		break;
	default:
		if (twoFrames()) {
			palEvent(MemMapping::MEM_PALDATA_01);
			_step = 5;
			_subStep = 0;
		}
		break;
	}
}

bool ActionSequenceHandler::resetScore() {
	// Acts on even frame counts only, so a counter at 10 takes about 20 frames to reach zero.
	if (_engine->gfx()->frameCount() & 1)
		return true;
	if (_step == 0) {
		const int c = anim(kCounter1, kFrame);
		if (c <= 0) {
			_step = 1;
		} else {
			setAnim(kCounter1, kFrame, c - 1);
			const int other = anim(kCounter2, kFrame);
			// Counter 2 drops by one alongside counter 1 only while above counter 1's new value;
			// step 1 then zeroes both.
			if (other > c - 1)
				setAnim(kCounter2, kFrame, other - 1);
		}
		return true;
	}
	if (_step == 1) {
		for (uint8 obj : {kCounter1, kCounter2}) {
			setAnim(obj, kDisplay, 3);
			setAnim(obj, kFrame, 0);
		}
		_step = 2;
		return true;
	}
	_step = 0;
	return false;
}

// ---- Weapon and shot -----------------------------------------------------------------------

void ActionSequenceHandler::handleWeaponDrawAndTargetSelection(const InputState &input) {
	// Above 1, _weapon is a shake countdown over the drawn bit: enemyAttack adds 0x38 and each
	// frame takes 2, so 57 returns to 1 after 28 frames, still drawn. Bit 1 alternates, so the
	// view shakes every other frame.
	if (_weapon > 1) {
		// The player was hit: the view shakes while the countdown runs.
		if (_weapon & 2) {
			const int r1 = (Util::rngMakeNumber() & 0xF) - 8;
			setAnim(kWeapon, kX, r1);
			setAnim(kCrosshair, kY, anim(kCrosshair, kY) + r1);
			const int r2 = (Util::rngMakeNumber() & 0xF) - 8;
			setAnim(kWeapon, kY, r2);
			setAnim(kCrosshair, kX, anim(kCrosshair, kX) + r2);
			// Each shaking frame resets _attackDelay, which enemyAttack counts down and frameCheck
			// needs at zero, to difficulty / 4 + 24.
			_attackDelay = (uint16)((_difficulty >> 2) + 24);
		}
		_weapon -= 2;
		return;
	}
	setAnim(kWeapon, kX, 0);
	setAnim(kWeapon, kY, 0);
	// Sequence 9 after a hit and the closing phase ignore the draw button and aiming.
	if (_frozen || _step > 3)
		return;
	if (input.pressedMapped & (_lightGunMode ? kGunButton : kPadDraw)) {
		// The light gun goes off on either toggle and comes back on only when the weapon is drawn
		// in gun mode.
		enableLightGun(false);
		_weapon ^= 1;
		if (!(_weapon & 1)) {
			setAnim(kCrosshair, kVisible, 0);
			setAnim(kCrosshair, kX, kCentreX);
			setAnim(kCrosshair, kY, kCentreY);
			_aimIndex = 4;
			setAnim(kWeapon, kVisible, 0);
		} else {
			pcm(seqByte(kSndDraw));
			_result[kWeaponDrawn] = 1;
			if (_lightGunMode) {
				enableLightGun(true);
				setAnim(kCrosshair, kVisible, 0);
			} else {
				setAnim(kCrosshair, kVisible, 1);
				setAnim(kCrosshair, kX, kCentreX);
				setAnim(kCrosshair, kY, kCentreY);
				_aimIndex = 4;
			}
			setAnim(kWeapon, kVisible, 1);
		}
	}
	if ((_weapon & 1) && !_lightGunMode && !(_sequence == 14 && _singleShotFired)) {
		const uint16 h = input.heldMapped;
		// Opposite directions cancel: Right and Up held give column 2, row 0, aim index 2 and the
		// crosshair at kCrossX[2], kCrossY[0].
		const int column = 1 + ((h & kPadRight) ? 1 : 0) - ((h & kPadLeft) ? 1 : 0);
		const int row = 1 + ((h & kPadDown) ? 1 : 0) - ((h & kPadUp) ? 1 : 0);
		_aimIndex = (int16)(3 * row + column);
		setAnim(kCrosshair, kX, tableWord(kCrossX, column));
		setAnim(kCrosshair, kY, tableWord(kCrossY, row));
	}
}

namespace {

/** The grid cell, 0 to 2, of a light-gun coordinate. */
int gridCell(int v, int firstEdge, int secondEdge) {
	return v < firstEdge ? 0 : v < secondEdge ? 1 : 2;
}

} // namespace

void ActionSequenceHandler::handleShot(const InputState &input) {
	// kShot's timer, set to 1 on a gun trigger, makes a later call with it above zero take the
	// cell from the gun: x 130, y 50 give row 0, column 1, aim 1.
	if (_lightGunMode && anim(kShot, kTimer) > 0) {
		_aimIndex = (int16)(3 * gridCell(input.lightGunY, 72, 112) + gridCell(input.lightGunX, 96, 160));
		setAnim(kShot, kTimer, 0);
	}
	const int cell = _sequence == 14 ? 4 : _aimIndex;
	const uint16 p = input.pressedMapped;
	switch (_shotState) {
	case 0:
		// A shot starts only with none visible or in flight, outside the closing phase, and with
		// _weapon exactly 1: drawn and not shaking.
		if (anim(kShot, kVisible) != 0 || anim(kShot, kCell) != kIdleCell || _step == 4 || _weapon != 1)
			return;
		// Fire together with draw, or trigger with button, fires nothing.
		if (_lightGunMode ? (p & (kGunTrigger | kGunButton)) != kGunTrigger : (p & (kPadFire | kPadDraw)) != kPadFire)
			return;
		if (_sequence == 14)
			_singleShotFired = 1;
		_result[kShots]++;
		_shotState = 4;
		if (_lightGunMode)
			setAnim(kShot, kTimer, 1);
		return;
	case 4:
		// The shot leaves one to three frames after the trigger, sooner on harder settings.
		_shotState = 5;
		// With the trigger on frame 0, a difficulty above 15 fires on frame 3, 4 to 15 on frame 2,
		// and 3 or less on frame 1.
		if (_difficulty > 15)
			return;
		[[fallthrough]];
	case 5:
		_shotState = 1;
		if (_difficulty > 3)
			return;
		[[fallthrough]];
	case 1:
		setAnim(kShot, kVisible, 1);
		setAnim(kShot, kVariant, 2);
		setAnim(kShot, kFrame, 0);
		setAnim(kShot, kCell, cell);
		setAnim(kShot, kX, tableWord(kSlotX, cell));
		setAnim(kShot, kY, tableWord(kSlotY, cell));
		pcm(seqByte(kSndShot));
		_shotState = 2;
		return;
	case 2:
		// hitTest waits until the shot passes frame 3; the one-shot sequence scores a hit there
		// without testing any slot.
		if (anim(kShot, kFrame) <= 3)
			return;
		if (_sequence == 14) {
			_result[kEvenHits] = 1;
			_step = 3;
			_subStep = 0;
			pcm(0x47);
		} else {
			_shotState = 3;
		}
		return;
	case 3:
		hitTest();
		return;
	default:
		return;
	}
}

void ActionSequenceHandler::hitTest() {
	const int t = anim(kShot, kCell);
	bool hit = false;
	if (t >= 0 && t < kSlots) {
		const uint8 obj = (uint8)(kFirstSlot + t);
		const int s = anim(obj, kStateWord);
		const int st = stateOf(s);
		// Only stages 2 to 4 can be hit; a hit moves the slot to stage 6 with its type kept, and
		// updateEnemies starts its fall.
		hit = s != kRetired && st >= 2 && st <= 4;
		if (hit) {
			setAnim(obj, kStateWord, (s & 0xF0) | 6);
			if (s & 0x10) {
				// Odd-type hits lower the difficulty only on the 8th, 16th and so on; even types
				// lower it on every hit.
				if ((_result[kOddHits] & 7) == 7)
					difficultyDown();
				_result[kOddHits]++;
				if (targetRange()) {
					setAnim(kCounter2, kVisible, 1);
					setAnim(kCounter2, kDisplay, 1);
					setAnim(kCounter2, kFrame, anim(kCounter2, kFrame) + 1);
				}
				pcm(seqByte(kSndOddHit));
			} else {
				difficultyDown();
				_result[kEvenHits]++;
				if (!seqByte(kAttackFlags))
					pcm(0x0E);
			}
			// One hit freezes drawing and aiming and turns the light gun off for the rest of the
			// run.
			if (_sequence == 9) {
				enableLightGun(false);
				_frozen = 1;
			}
		}
	}
	// Sequence 10 counts no plain miss; its cell test below decides instead.
	if (!hit && _sequence != 10) {
		difficultyMiss();
		if (_result[kMisses] < 0xFF)
			_result[kMisses]++;
	}
	// In sequence 10, shooting a slot whose type byte has bit value 2 costs a life and any other
	// slot counts a miss, whether or not a target was hit.
	if (_sequence == 10 && t >= 0 && t < kSlots) {
		if (tableByte(kSlotTypes, t) & 2) {
			pcm(0x32);
			fm(0x13);
			damageStep();
		} else if (_result[kMisses] < 0xFF) {
			_result[kMisses]++;
		}
	}
	setAnim(kShot, kCell, kIdleCell);
	setAnim(kShot, kVisible, 0);
	_shotState = 0;
}

void ActionSequenceHandler::difficultyDown() {
	// Steps of 2 keep the value at or above zero: 3 goes to 1, and 1 stays 1.
	if (_difficulty > 1)
		_difficulty -= 2;
}

void ActionSequenceHandler::difficultyMiss() {
	// Pad mode in a sequence with enemy attacks never raises the difficulty on a miss.
	if (!_lightGunMode && seqByte(kAttackFlags))
		return;
	// Each miss adds 1, up to 0x30 for the gun outside the target ranges, else up to 0x20.
	const int16 cap = _lightGunMode && !targetRange() ? 0x30 : 0x20;
	if (_difficulty < cap)
		_difficulty++;
}

void ActionSequenceHandler::damageStep() {
	if (_result[kDamage] > kMaxDamage)
		return;
	// First damage: the timer goes from 6 to 5 and kLifeWords[5] is written into the list.
	const int life = anim(kLife, kTimer) - 1;
	setAnim(kLife, kTimer, life);
	ResourcePointer list = _scd->makePtr(MemMapping::MEM_ACTIONSEQDATA[kLifeList]);
	ResourcePointer word = list + 6;
	// The word at byte 6 of the life draw list in the subcode image is overwritten before the list
	// is queued.
	word.writeUINT16((uint16)tableWord(kLifeWords, life));
	_engine->gfx()->enqueueDrawCommands(list);
	_result[kDamage]++;
}

// ---- Targets -------------------------------------------------------------------------------

void ActionSequenceHandler::drawTimer(uint8 obj) {
	// A higher difficulty lengthens every timed stage, since the timer is the difficulty plus
	// twice a random-table byte.
	setAnim(obj, kTimer, _difficulty + 2 * randomSlotByte());
}

void ActionSequenceHandler::updateEnemies() {
	_activeTargets = 0;
	for (uint8 k = 0; k < kSlots; k++) {
		const uint8 obj = (uint8)(kFirstSlot + k);
		const int s = anim(obj, kStateWord);
		const int st = stateOf(s);
		// A free or retired slot follows byte 0 of its script: 2 sets display 3, up to 127 shows a
		// free slot, anything else retires and hides it.
		if (s == kRetired || st == 0) {
			const uint8 control = scriptByte(obj, 0);
			if (control == 2) {
				setAnim(obj, kDisplay, 3);
			} else if (control <= 127 && s != kRetired) {
				setAnim(obj, kVisible, 1);
			} else {
				setAnim(obj, kStateWord, kRetired);
				setAnim(obj, kDisplay, 3);
				setAnim(obj, kVisible, 0);
			}
			continue;
		}
		// Counts every slot in play with a non-zero stage, for updateStage's live limit.
		_activeTargets++;
		switch (st) {
		case 1:
			setAnim(obj, kDisplay, 0);
			frameCheck(obj, st);
			break;
		case 2:
		case 3:
		case 4: {
			// The timed stages wait for the timer to go below zero; frameCheck then advances, or
			// clears the timer to retry next frame.
			const int timer = anim(obj, kTimer) - 1;
			setAnim(obj, kTimer, timer);
			if (timer < 0)
				frameCheck(obj, st);
			break;
		}
		case 5:
			frameCheck(obj, st);
			break;
		case 6:
			// Stage 6 lasts one frame: the fall starts at script byte 6 with a fresh timer.
			setAnim(obj, kStateWord, (s & 0xF0) | 7);
			setAnim(obj, kFrame, scriptByte(obj, 6));
			drawTimer(obj);
			break;
		case 7:
			if (anim(obj, kFrame) == scriptByte(obj, 7)) {
				// Fallen: the slot is free again, on the fall's last frame.
				drawTimer(obj);
				setAnim(obj, kStateWord, 0);
				// The whole word is cleared, so the type is dropped; all but sequences 0, 7 and 11
				// also set display 3.
				if (_sequence != 0 && _sequence != 7 && _sequence != 11)
					setAnim(obj, kDisplay, 3);
			}
			break;
		default:
			break;
		}
	}
}

// Script byte st is the last frame of stage st: on it the target moves two frames on, to stage st
// + 1, with a new timer.
void ActionSequenceHandler::frameCheck(uint8 obj, int st) {
	int s = anim(obj, kStateWord);
	const int frame = anim(obj, kFrame);
	const bool changed = frame == scriptByte(obj, st);
	if (changed) {
		setAnim(obj, kFrame, frame + 2);
		s = (s & 0xF0) | (st + 1);
		setAnim(obj, kStateWord, s);
		drawTimer(obj);
	}
	if (st == 1)
		return;
	if (!changed) {
		if (st != 5)
			setAnim(obj, kTimer, 0);
		return;
	}
	if (st == 5) {
		// The target has left; a dangerous one that was never shot hurts.
		setAnim(obj, kFrame, frame);
		// The word here is type << 4 | 6, so above 0x2F means type 3 or more: a type-2 target
		// leaving does no damage.
		if (!seqByte(kAttackFlags) && s > 0x2F && _result[kDamage] < 0xFF)
			_result[kDamage]++;
		setAnim(obj, kStateWord, 0);
		return;
	}
	const uint8 flags = seqByte(kAttackFlags);
	if (!flags)
		return;
	// From here only attack sequences act: reaching stage 3 past the kill limit retreats to stage
	// 5, stage 4 may fire, and stage 5 may return to stage 3.
	const int limit = killLimit();
	const int hits = _result[kOddHits];
	if (st == 2) {
		if (hits > limit)
			turnBack(obj, 2);
	} else if (st == 3) {
		// An attack starts only from a non-type-2 target, with no attack running, _attackDelay at
		// zero and no shake.
		if ((s >> 4) != 2 && !_attackState && !_attackDelay && _weapon <= 1) {
			_attackSlot = (int16)(obj - kFirstSlot);
			_attackState = 1;
		}
	} else if (st == 4) {
		// Attack-flags bit 7 sends every target back from stage 5 to 3; otherwise that needs the
		// kill limit passed and a random byte of 5 or less.
		if (flags & 0x80)
			turnBack(obj, 4);
		else if (hits > limit && randomSlotByte() <= 5)
			turnBack(obj, 4);
	}
}

// Moves a target from stage st + 1 to 7 - st with the frame it would have on arriving there: st 2
// goes to stage 5 at script byte 4 + 2, st 4 to stage 3 at script byte 2 + 2.
void ActionSequenceHandler::turnBack(uint8 obj, int st) {
	const int s = anim(obj, kStateWord);
	setAnim(obj, kStateWord, (s & 0xF0) | (7 - st));
	setAnim(obj, kFrame, scriptByte(obj, 6 - st) + 2);
	drawTimer(obj);
}

void ActionSequenceHandler::updateStage() {
	switch (_stageState) {
	case 0: {
		if (--_spawnDelay >= 0)
			return;
		// Refused spawns are tried again every frame; the delay stays at its last count.
		_spawnDelay = -1;
		const int limit = killLimit();
		const int maxSpawns = seqByte(kMaxSpawns);
		// A zero kill or spawn limit means no limit; reaching the live limit also holds the spawn.
		if (limit && _result[kOddHits] >= limit)
			return;
		if (maxSpawns && _spawnCount == maxSpawns)
			return;
		if (_activeTargets == maxLive())
			return;
		// The new delay counts down before the next spawn; a random byte above 6 shortens it to 5
		// frames.
		_spawnDelay = (int16)(_difficulty + 16 + 2 * randomSlotByte());
		if (randomSlotByte() > 6)
			_spawnDelay = 5;
		_stageState = 1;
		return;
	}
	case 1:
		spawn();
		return;
	case 2: {
		const uint8 obj = (uint8)_spawnSlot;
		const uint8 control = scriptByte(obj, 0);
		// Script byte 0 picks the first frame: 2 for a control of 2, else the control plus 2.
		setAnim(obj, kFrame, control == 2 ? 2 : control + 2);
		setAnim(obj, kVisible, 1);
		const int s = anim(obj, kStateWord);
		// The range counter counts every spawned target but type 2.
		if (targetRange() && (s >> 4) != 2) {
			setAnim(kCounter1, kVisible, 1);
			setAnim(kCounter1, kDisplay, 1);
			setAnim(kCounter1, kFrame, anim(kCounter1, kFrame) + 1);
		}
		setAnim(obj, kStateWord, (s & 0xF0) | 1);
		_stageState = 0;
		if (targetRange())
			fm(0x22);
		return;
	}
	default:
		return;
	}
}

void ActionSequenceHandler::spawn() {
	const uint8 r = randomSlotByte();
	// A slot number beyond the nine slots finds no free slot: the next frame draws again.
	if (r >= kSlots)
		return;
	const uint8 obj = (uint8)(kFirstSlot + r);
	_spawnSlot = obj;
	const int s = anim(obj, kStateWord);
	// A retired or occupied slot is refused; _stageState stays 1 and the next frame draws again.
	if (s == kRetired || stateOf(s))
		return;
	_stageState = 2;
	_spawnCount++;
	int type = 1;
	switch (_sequence) {
	case 0:
	case 11: {
		const uint8 draw = randomSlotByte();
		// Sequence 0 limits the draw to four range types, sequence 11 uses the whole byte; each
		// copies a spec offset by the type.
		type = tableByte(kRangeTypes, _sequence == 0 ? (draw & 3) : draw);
		_engine->gfx()->animCopySpec((uint8)((_sequence == 0 ? 0x19 : 0x1B) + type), obj);
		setAnim(obj, kFrame, 2);
		break;
	}
	case 2: {
		// With _typeToggle 0 and r 1, t is 1, spec 0x1B, type 3, and the toggle becomes 2, so the
		// next t is 2 or 3; every type here is odd.
		const int t = _typeToggle | (r <= 2 ? 1 : 0);
		_engine->gfx()->animCopySpec((uint8)(0x1A + t), obj);
		_typeToggle = (int16)(~t & 2);
		type = 2 * t + 1;
		break;
	}
	case 4:
		_engine->gfx()->animCopySpec(0x1A, obj);
		break;
	case 10:
		type = tableByte(kSlotTypes, r);
		break;
	case 14:
		type = 2;
		break;
	default:
		break;
	}
	setAnim(obj, kStateWord, (type << 4) & 0xF0);
	// Type-2 targets count as bonus and do not use up kMaxSpawns.
	if (type == 2) {
		_bonusSpawns++;
		_spawnCount--;
	}
}

void ActionSequenceHandler::enemyAttack() {
	if (!seqByte(kAttackFlags))
		return;
	switch (_attackState) {
	case 0:
		setAnim(kEnemyShot, kVisible, 0);
		setAnim(kEnemyShot, kFrame, 0);
		if (_attackDelay)
			_attackDelay--;
		return;
	case 1: {
		// An out-of-range slot falls back to slot 0; the shot starts at the corrected slot
		// position.
		const int k = _attackSlot >= 0 && _attackSlot < kSlots ? _attackSlot : 0;
		setAnim(kEnemyShot, kX, _slotPositions[k]);
		setAnim(kEnemyShot, kY, _slotPositions[kSlots + k]);
		setAnim(kEnemyShot, kVisible, 1);
		setAnim(kEnemyShot, kFrame, 2);
		_attackState = 2;
		if (seqByte(kSndEnemyShot))
			pcm(seqByte(kSndEnemyShot));
		return;
	}
	case 2:
		// The shot lands when its frame reaches byte 0 of its script.
		if (anim(kEnemyShot, kFrame) == scriptByte(kEnemyShot, 0))
			_attackState = 3;
		return;
	default:
		// The shot lands: 28 frames of shaking.
		_weapon += 0x38;
		_attackState = 0;
		setAnim(kEnemyShot, kVisible, 0);
		if (_sequence == 4)
			pcm(0x34);
		else
			fm(0x13);
		damageStep();
		return;
	}
}

void ActionSequenceHandler::checkFinished() {
	const uint8 flags = seqByte(kAttackFlags);
	// In attack sequences, damage above kMaxDamage ends play at once, setting bit 0 of every
	// slot's display and capping damage at 6.
	if (flags && _result[kDamage] > kMaxDamage) {
		for (uint8 k = 0; k < kSlots; k++) {
			const uint8 obj = (uint8)(kFirstSlot + k);
			setAnim(obj, kDisplay, anim(obj, kDisplay) | 1);
		}
		_engine->gfx()->reset(1);
		_result[kDamage] = kMaxDamage + 1;
		_step = 3;
		return;
	}
	// Otherwise play ends only with the kill limit reached if set, all limited spawns out, no
	// attack running unless the live limit is 1, no shot in flight and every slot free or retired.
	const int limit = killLimit();
	if (limit && _result[kOddHits] < limit)
		return;
	const int maxSpawns = seqByte(kMaxSpawns);
	if (maxSpawns && (_stageState != 0 || _spawnCount < maxSpawns))
		return;
	if (maxLive() != 1 && _attackState)
		return;
	if (_shotState)
		return;
	for (uint8 k = 0; k < kSlots; k++) {
		const uint8 obj = (uint8)(kFirstSlot + k);
		const int s = anim(obj, kStateWord);
		// A retired slot holds no target: it does not keep the sequence going.
		if (s != kRetired && stateOf(s))
			return;
		if (flags && _sequence != 7)
			setAnim(obj, kVisible, 0);
	}
	if (targetRange()) {
		for (uint8 obj : {kSign1, kSign2}) {
			setAnim(obj, kVisible, 1);
			setAnim(obj, kFrame, 2);
		}
	}
	_step = 3;
}

} // namespace Glimmark
