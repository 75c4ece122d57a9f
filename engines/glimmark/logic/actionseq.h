#ifndef GLIMMARK_ACTIONSEQ_H
#define GLIMMARK_ACTIONSEQ_H

// The light-gun action sequences: the player draws a weapon, aims at the
// nine cells of a 3 x 3 grid and shoots the targets that appear in them,
// while they aim and fire back. Every sequence is described by a column of
// tables in the subcode image; the result goes back to the script through
// console RAM words.

#include "common/types.h"

namespace Glimmark {

class GlimmarkEngine;
class ResourcePointer;
struct InputState;

class ActionSequenceHandler {
public:
	/** The sequences the game's tables hold. */
	static constexpr uint16 kSequences = 16;
	static constexpr uint16 kNoSequence = 0xFFFF;

	/** Indices of the result record. */
	enum Result {
		kDamage = 0,
		kShots = 1,
		kMisses = 2,
		kOddHits = 3,
		kEvenHits = 4,
		kAllBonusHit = 5,
		kWeaponDrawn = 6
	};

	ActionSequenceHandler(GlimmarkEngine *engine, ResourcePointer *subcode, bool releaseFlag);
	ActionSequenceHandler(const ActionSequenceHandler &) = delete;
	ActionSequenceHandler &operator=(const ActionSequenceHandler &) = delete;

	/** Prepares sequence `seq` for the run command; one beyond the tables is refused and its run ends at once. */
	void setup(uint16 seq);
	void setDifficulty(uint16 value) { _difficulty = (int16)value; }
	bool canSaveHere() const { return !_running; }
	/** One frame of the running sequence; false once it has ended. */
	bool run(bool lightGunMode, const InputState &input);
	/** One frame of counting the target-range counters down; true while more frames are needed. */
	bool resetScore();

	uint16 sequence() const { return _sequence; }
	uint16 difficulty() const { return (uint16)_difficulty; }
	int16 step() const { return _step; }
	int16 subStep() const { return _subStep; }
	int16 aimIndex() const { return _aimIndex; }
	int16 weapon() const { return _weapon; }
	int16 shotState() const { return _shotState; }
	int16 spawnDelay() const { return _spawnDelay; }
	const int16 *slotPositions() const { return _slotPositions; }

	/** Damage taken, shots fired, misses, hits on odd types, hits on even types, all type-2 hit, weapon drawn. */
	uint8 _result[7] = {};

	/** A frame count of the tables, stretched by 6/5 (rounded up) for the release that runs at 50 Hz timing. */
	static uint16 convertFrames(uint8 n, bool releaseFlag);

private:
	// Table numbers of the per-sequence columns.
	enum Table {
		kSndOddHit = 0,
		kSndDraw = 1,
		kSndShot = 2,
		kSndEnemyShot = 3,
		kFirstPhase = 4,
		kSpawnDelay = 5,
		kDefaultDifficulty = 6,
		kKillLimitPad = 7,
		kKillLimitGun = 8,
		kMaxSpawns = 9,
		kMaxLivePad = 10,
		kMaxLiveGun = 11,
		kAttackFlags = 12,
		kCrossX = 13,
		kCrossY = 14,
		kSlotX = 15,
		kSlotY = 16,
		kRandomSlots = 17,
		kRangeTypes = 18,
		kSlotTypes = 19,
		kLifeList = 20,
		kLifeWords = 21
	};

	uint8 tableByte(int table, int index) const;
	int16 tableWord(int table, int index) const;
	/** The current sequence's byte of a one-byte-per-sequence table. */
	uint8 seqByte(int table) const { return tableByte(table, _sequence); }
	/** A slot number drawn from the random-slot table. */
	uint8 randomSlotByte() const;
	int killLimit() const { return seqByte(_lightGunMode ? kKillLimitGun : kKillLimitPad); }
	int maxLive() const { return seqByte(_lightGunMode ? kMaxLiveGun : kMaxLivePad); }
	bool targetRange() const { return _sequence == 0 || _sequence == 11; }
	/** Adds 1 to _counter; true (and the counter cleared) on the second frame. */
	bool twoFrames();

	int anim(uint8 obj, int param) const;
	void setAnim(uint8 obj, int param, int value);
	uint8 scriptByte(uint8 obj, int n) const;
	void palEvent(uint32 address);
	void drawList(uint32 address);
	void pcm(int cmd);
	void fm(int cmd);
	void enableLightGun(bool on);

	void phaseOpening();
	void initialise();
	void initStage();
	void phaseReady();
	void phasePlay(const InputState &input);
	void phaseEnd();
	void phaseClosing(const InputState &input);

	void handleWeaponDrawAndTargetSelection(const InputState &input);
	void handleShot(const InputState &input);
	void hitTest();
	void updateEnemies();
	/** The frame test of a target that was in state `st` at the start of the frame. */
	void frameCheck(uint8 obj, int st);
	void turnBack(uint8 obj, int st);
	void drawTimer(uint8 obj);
	void updateStage();
	void spawn();
	void enemyAttack();
	void checkFinished();
	void damageStep();
	void difficultyDown();
	void difficultyMiss();

	uint16 _sequence = kNoSequence;
	int16 _step = 0;
	int16 _subStep = 0;
	int16 _weapon = 0;
	int16 _difficulty = 0;
	int16 _shotState = 0;
	int16 _stageState = 0;
	int16 _attackState = 0;
	int16 _aimIndex = 0;
	int16 _spawnCount = 0;
	int16 _typeToggle = 0;
	int16 _bonusSpawns = 0;
	int16 _frozen = 0;
	int16 _spawnDelay = 0;
	int16 _spawnSlot = 0;
	uint16 _attackDelay = 0;
	int16 _singleShotFired = 0;
	int16 _counter = 0;
	int16 _singleShotTimer = 0;
	int16 _activeTargets = 0;
	int16 _attackSlot = 0;
	int16 _slotPositions[18] = {};
	bool _running = false;
	bool _lightGunMode = false;
	GlimmarkEngine *_engine;
	ResourcePointer *_scd;
	bool _releaseFlag;
};

} // namespace Glimmark

#endif
