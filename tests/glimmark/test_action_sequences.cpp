// Action sequences: phases, aiming, shots, targets, enemy fire and the end of a run,
// on tables written into the subcode image.

#include "engine_fixture.h"

#include "gfx/graphics.h"
#include "logic/actionseq.h"
#include "resources/util.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::ActionSequenceHandler;
using Glimmark::InputState;
using Glimmark::MemMapping;

// Mapped input bits for frame(): kFire and kDraw in pad play, kTrigger and kGunButton when
// lightGun is set.
const uint16 kFire = 0x20;
const uint16 kDraw = 0x40;
const uint16 kTrigger = 0x100;
const uint16 kGunButton = 0x200;

// Fixture that writes every sequence table into the subcode image and runs the handler one frame
// at a time, so each test can overwrite single table bytes before startPlay().
class ActionSeqTest : public StartedEngine {
protected:
	void SetUp() override {
		StartedEngine::SetUp();
		seq = engine->actionSeq();
		Glimmark::Util::rngReset();
		// Every sequence: play at once, no spawn delay, difficulty 8, a kill limit of 9, one live target.
		for (int t = 0; t <= 12; t++)
			table(t, Bytes(16, 0));
		table(7, Bytes(16, 9));
		table(8, Bytes(16, 9));
		table(4, Bytes(16, 2));
		table(6, Bytes(16, 8));
		table(10, Bytes(16, 1));
		table(11, Bytes(16, 1));
		// Tables 13 and 14 give the aiming grid's three x and three y values; cell = row * 3 +
		// column, so cell 7 (row 2, column 1) aims at x 0x70, y 0x60.
		words(13, {0x20, 0x70, 0xC0});
		words(14, {0x10, 0x38, 0x60});
		// Tables 15 and 16 come back through slotPositions() as 18 values, table 15 first, with
		// some entries replaced by per-sequence corrections.
		words(15, {1, 2, 3, 4, 5, 6, 7, 8, 9});
		words(16, {11, 12, 13, 14, 15, 16, 17, 18, 19});
		// Table 17 lists the slots the spawner fills; every entry names slot 8, which is object
		// 40, since slots 0 to 8 are objects 32 to 40, each with its state word in parameter 12.
		table(17, Bytes(32, 8));
		words(21, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106});
	}
	/** Bytes of table `t` from its start. */
	void table(int t, const Bytes &bytes) { poke(MemMapping::MEM_ACTIONSEQDATA[t], bytes); }
	void words(int t, const std::vector<uint16> &values) {
		Bytes bytes;
		for (uint16 v : values) {
			bytes.push_back((byte)(v >> 8));
			bytes.push_back((byte)v);
		}
		table(t, bytes);
	}
	// Tables 4 to 12 hold one byte per sequence; the 16 bytes are read back first so that earlier
	// changes to other sequences survive.
	void seqByte(int t, int sequence, byte value) {
		Bytes b(16);
		for (int i = 0; i < 16; i++)
			b[i] = byteAt(MemMapping::MEM_ACTIONSEQDATA[t] + i);
		b[sequence] = value;
		table(t, b);
	}
	byte byteAt(uint32 address) { return engine->subcode()->makePtr(address)[0]; }
	void poke(uint32 address, const Bytes &bytes) { pokeSubcode(*engine, address, bytes); }
	int anim(uint8 obj, int param) { return engine->gfx()->getAnimParameter(obj, param); }
	void setAnim(uint8 obj, int param, int value) { engine->gfx()->setAnimParameter(obj, param, value); }

	/** One frame of the run with `pressed` pressed and `held` held. */
	bool frame(uint16 pressed = 0, uint16 held = 0) {
		in.pressedMapped = pressed;
		in.heldMapped = held;
		return seq->run(lightGun, in);
	}
	/** Sets up `sequence` and runs frames until play begins. */
	void startPlay(int sequence) {
		seq->setup((uint16)sequence);
		// Play is step 2; the 300-frame cap makes a sequence that never reaches play fail instead
		// of hang.
		for (int n = 0; n < 300 && seq->step() != 2; n++)
			ASSERT_TRUE(frame());
		ASSERT_EQ(seq->step(), 2);
	}
	/** Draws the weapon (pad play). */
	void draw() {
		frame(lightGun ? kGunButton : kDraw);
		ASSERT_EQ(seq->weapon(), 1);
	}
	/** Fires and runs frames until the shot has been tested; the frames it took for the shot to leave. */
	int shoot(uint16 held = 0) {
		frame(lightGun ? kTrigger : kFire, held);
		int leave = 0;
		// After the press, held input keeps the aim for up to nine frames while shotState() is
		// nonzero; leave is the first frame in which object 21's parameter 0 turns on.
		for (int n = 1; n < 10 && seq->shotState() != 0; n++) {
			frame(0, held);
			if (!leave && anim(21, 0))
				leave = n;
			// Moving object 21's script index (parameter 16) to 4 in shot state 2 lets the shot
			// reach its test within the loop.
			if (seq->shotState() == 2)
				setAnim(21, 16, 4);
		}
		return leave;
	}
	ActionSequenceHandler *seq = nullptr;
	InputState in;
	bool lightGun = false;
};

TEST_F(ActionSeqTest, FrameCountsStretchForTheSlowerRelease) {
	// convertFrames(n, true) adds n / 5 rounded up, so 50 gives 60, 51 gives 62 and 255 gives 306;
	// with false it returns n.
	const struct {
		uint8 in;
		uint16 out;
	} cases[] = {{0, 0}, {50, 60}, {51, 62}, {100, 120}, {255, 306}};
	for (const auto &c : cases) {
		EXPECT_EQ(ActionSequenceHandler::convertFrames(c.in, true), c.out) << (int)c.in;
		EXPECT_EQ(ActionSequenceHandler::convertFrames(c.in, false), c.in);
	}
}

TEST_F(ActionSeqTest, InitialisationTakesTheTablesAndTheCorrections) {
	seqByte(5, 13, 40);
	startPlay(13);
	EXPECT_EQ(seq->difficulty(), 8) << "table default";
	const int16 *pos = seq->slotPositions();
	const int16 expected[18] = {1, 2, 3, 4, 0x6E, 6, 7, 8, 9, 0x18, 12, 0x18, 0x28, 0x27, 0x28, 17, 18, 19};
	for (int i = 0; i < 18; i++)
		EXPECT_EQ(pos[i], expected[i]) << i;
	// Object 48's parameter 18 is the life display: 6 at the start of play, 5 after one hit, 0
	// after six.
	EXPECT_EQ(anim(48, 18), 6);

	seq->setDifficulty(3);
	startPlay(2);
	EXPECT_EQ(seq->difficulty(), 3) << "a script-set difficulty is kept";
	EXPECT_EQ(seq->slotPositions()[1], 0x48);
	EXPECT_EQ(seq->slotPositions()[9 + 4], 0x23);
}

TEST_F(ActionSeqTest, TheReadyPhaseCountsDownBeforePlay) {
	// With 1 instead of SetUp's 2 in table 4, sequence 3 runs a ready phase of 136 frames before
	// step reaches 2.
	seqByte(4, 3, 1);
	seq->setup(3);
	int frames = 0;
	while (seq->step() != 2 && frames < 400) {
		frame();
		frames++;
	}
	EXPECT_EQ(frames, 5 + 1 + 129 + 1);
}

TEST_F(ActionSeqTest, PadAimingFollowsTheHeldDirections) {
	const struct {
		uint16 held;
		int cell;
		int x, y;
	} cases[] = {{0, 4, 0x70, 0x38},
	             {Glimmark::kPadUp | Glimmark::kPadLeft, 0, 0x20, 0x10},
	             {Glimmark::kPadLeft | Glimmark::kPadRight, 4, 0x70, 0x38},
	             {Glimmark::kPadDown | Glimmark::kPadRight, 8, 0xC0, 0x60},
	             {Glimmark::kPadDown, 7, 0x70, 0x60}};
	startPlay(3);
	draw();
	// Left and Right together cancel and keep the centre cell 4; Down alone reaches cell 7, row 2
	// of the middle column.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.held);
		frame(0, c.held);
		EXPECT_EQ(seq->aimIndex(), c.cell);
		EXPECT_EQ(anim(22, 3), c.x);
		EXPECT_EQ(anim(22, 4), c.y);
	}
}

TEST_F(ActionSeqTest, TheLightGunAimsAtTheCellOfItsPosition) {
	// The gun's column changes at x 96 and 160 and its row at y 72 and 112, so (96, 112) is cell 7
	// and (160, 72) is cell 5.
	const struct {
		uint16 x, y;
		int cell;
	} cases[] = {{95, 71, 0}, {96, 112, 7}, {160, 72, 5}, {255, 255, 8}};
	lightGun = true;
	startPlay(3);
	draw();
	EXPECT_TRUE(engine->lightGunEnabled());
	for (const auto &c : cases) {
		in.lightGunX = c.x;
		in.lightGunY = c.y;
		shoot();
		EXPECT_EQ(seq->aimIndex(), c.cell) << c.x << "," << c.y;
	}
}

TEST_F(ActionSeqTest, TheShotLeavesSoonerOnHarderSettings) {
	const struct {
		uint16 difficulty;
		int frames;
	} cases[] = {{3, 1}, {15, 2}, {16, 3}};
	// Lower values are harder, since hits lower the difficulty and misses raise it: at 3 the shot
	// leaves after one frame, at 16 after three.
	for (const auto &c : cases) {
		seq->setDifficulty(c.difficulty);
		startPlay(3);
		draw();
		EXPECT_EQ(shoot(), c.frames) << c.difficulty;
	}
}

TEST_F(ActionSeqTest, FiringIsRefusedWithTheDrawButton) {
	startPlay(3);
	draw();
	// With both buttons pressed the draw button holsters the weapon and no shot is counted.
	frame(kFire | kDraw);
	EXPECT_EQ(seq->shotState(), 0);
	EXPECT_EQ(seq->weapon(), 0) << "the draw button holsters";
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kShots], 0);
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kWeaponDrawn], 1);
}

TEST_F(ActionSeqTest, HitsMissesAndTheDifficultyDrift) {
	const struct {
		const char *what;
		int sequence;
		int stateWord;
		bool gun;
		int odd, even, misses, difficulty, slotState;
	} cases[] = {
	    {"odd type on screen", 3, 0x12, false, 1, 0, 0, 8, 0x17},
	    {"even type on screen", 3, 0x24, false, 0, 1, 0, 6, 0x27},
	    {"target still appearing", 3, 0x11, false, 0, 0, 1, 9, 0x11},
	    {"miss with the gun", 3, 0x00, true, 0, 0, 1, 9, 0x00},
	    {"pad miss where targets fire", 4, 0x00, false, 0, 0, 1, 8, 0x00},
	};
	// The state word's high nibble is the target type and its low nibble the state: a hit sets the
	// low nibble to 7, an even type lowers difficulty 8 to 6 and an odd one keeps it; 0x11, still
	// appearing, is a miss like an empty cell, and a miss raises the difficulty to 9 except in
	// sequence 4, whose targets fire.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		lightGun = c.gun;
		seqByte(12, 4, 1);
		seqByte(7, c.sequence, 9);
		seqByte(8, c.sequence, 9);
		startPlay(c.sequence);
		draw();
		in.lightGunX = in.lightGunY = 100;
		setAnim(36, 12, c.stateWord);
		shoot();
		EXPECT_EQ(seq->_result[ActionSequenceHandler::kOddHits], c.odd);
		EXPECT_EQ(seq->_result[ActionSequenceHandler::kEvenHits], c.even);
		EXPECT_EQ(seq->_result[ActionSequenceHandler::kMisses], c.misses);
		EXPECT_EQ(seq->difficulty(), c.difficulty);
		EXPECT_EQ(anim(36, 12), c.slotState);
		// Zero lets the next startPlay() take table 6's value of 8 again, which every case starts
		// from.
		seq->setDifficulty(0);
	}
}

TEST_F(ActionSeqTest, MissesStopAt255AndEveryEighthKillMakesItHarder) {
	seqByte(7, 3, 100);
	startPlay(3);
	draw();
	// A miss with kMisses at 255 keeps the count but still raises difficulty 8 to 9; the kill
	// limit of 100 keeps play going across both shots.
	seq->_result[ActionSequenceHandler::kMisses] = 255;
	shoot();
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kMisses], 255);
	EXPECT_EQ(seq->difficulty(), 9);
	seq->_result[ActionSequenceHandler::kOddHits] = 7;
	setAnim(36, 12, 0x13);
	// The eighth odd kill lowers the difficulty by two, 9 to 7, though one odd hit alone leaves it
	// unchanged.
	shoot();
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kOddHits], 8);
	EXPECT_EQ(seq->difficulty(), 7);
}

TEST_F(ActionSeqTest, EnemyFireDamagesThePlayerAndTheLifeDisplayStopsAtSix) {
	seqByte(12, 3, 1);
	seqByte(7, 3, 50);
	startPlay(3);
	draw();
	// A weapon() above 1 marks the shaking view, and the refused fire keeps kShots at 0; on the
	// seventh pass play is already over, so no frame runs and damage stays 6.
	for (int shot = 1; shot <= 7; shot++) {
		// Firing is refused while the view shakes.
		if (seq->weapon() > 1)
			frame(kFire);
		setAnim(24, 16, 0);
		// A target in firing position opens fire once no attack runs and the delay is over.
		for (int n = 0; n < 200 && seq->step() == 2; n++) {
			// Rewritten before every frame so the centre slot stays a type 1 target in state 3 and
			// objects 36 and 24 stay at script index 0.
			setAnim(36, 12, 0x13);
			setAnim(36, 16, 0);
			setAnim(24, 16, 0);
			frame();
			if (seq->_result[ActionSequenceHandler::kDamage] == std::min(shot, 6))
				break;
		}
		EXPECT_EQ(seq->_result[ActionSequenceHandler::kDamage], std::min(shot, 6)) << shot;
	}
	EXPECT_EQ(anim(48, 18), 0) << "the life display stops at the sixth hit";
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kShots], 0);
	EXPECT_EQ(engine->subcode()->makePtr(MemMapping::MEM_ACTIONSEQDATA[20] + 6).readUINT16(), 0x100);
	EXPECT_GE(seq->step(), 3) << "six hits end the play";
}

TEST_F(ActionSeqTest, InSequenceTenADangerousSlotHurtsEvenWhenHit) {
	// Table 19 types the nine slots for sequence 10; only the centre is 0x12, so hitting it counts
	// a kill and still costs a life.
	Bytes types(9, 0x10);
	types[4] = 0x12;
	table(19, types);
	startPlay(10);
	draw();
	setAnim(36, 12, 0x12);
	shoot();
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kOddHits], 1);
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kDamage], 1);
	EXPECT_EQ(anim(48, 18), 5);
	shoot(Glimmark::kPadLeft);
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kMisses], 1) << "a safe slot counts a miss";
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kDamage], 1);
}

TEST_F(ActionSeqTest, SequenceFourteenEndsWithoutAShotAfter256FramesAndTheRunEnds) {
	// Table 10 is 1 for the other sequences; sequence 14 forbids saving during play and ends play
	// by itself after 256 frames.
	seqByte(10, 14, 3);
	startPlay(14);
	EXPECT_FALSE(seq->canSaveHere());
	int frames = 0;
	while (seq->step() == 2 && frames < 400) {
		frame();
		frames++;
	}
	EXPECT_EQ(frames, 256);
	int more = 0;
	// The run then goes on until run() returns false; its end clears the difficulty, allows saving
	// and disables the gun.
	while (frame() && more < 400)
		more++;
	EXPECT_LT(more, 400);
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kEvenHits], 0);
	EXPECT_EQ(seq->difficulty(), 0) << "the end of a run clears the difficulty";
	EXPECT_TRUE(seq->canSaveHere());
	EXPECT_FALSE(engine->lightGunEnabled());
}

TEST_F(ActionSeqTest, SequenceFourteensShotEndsPlayOnceAndTheClosingWaitEnds) {
	seqByte(10, 14, 3);
	startPlay(14);
	draw();
	shoot();
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kEvenHits], 1);
	EXPECT_GE(seq->step(), 3);
	int frames = 0;
	while (frame() && frames < 400) {
		EXPECT_NE(seq->step(), 2);
		frames++;
	}
	EXPECT_LT(frames, 400) << "the closing wait does not return to play";
}

TEST_F(ActionSeqTest, PlayEndsOnceTheKillLimitIsReachedAndNoTargetIsLeft) {
	seqByte(7, 3, 1);
	startPlay(3);
	draw();
	setAnim(36, 12, 0x12);
	frame(0, 0);
	setAnim(36, 12, 0x12);
	shoot();
	EXPECT_EQ(seq->_result[ActionSequenceHandler::kOddHits], 1);
	EXPECT_EQ(seq->step(), 2) << "the hit target is still falling";
	// Clearing parameter 12 of objects 32 to 40 empties all slots, and with the kill limit of 1
	// reached the next frame ends play.
	for (uint8 obj = 32; obj <= 40; obj++)
		setAnim(obj, 12, 0);
	frame();
	EXPECT_GE(seq->step(), 3);
}

TEST_F(ActionSeqTest, TheSpawnerFillsAFreeSlotWithinItsLimits) {
	// Table 9 at 1 is the spawn limit the final check relies on.
	seqByte(9, 3, 1);
	seqByte(7, 3, 5);
	seqByte(10, 3, 2);
	startPlay(3);
	for (int n = 0; n < 100 && seq->spawnDelay() >= 0; n++)
		frame();
	for (int n = 0; n < 100 && (anim(40, 12) & 0x0F) == 0; n++)
		frame();
	EXPECT_EQ(anim(40, 12), 0x11) << "table 17 names slot 8; type 1, appearing";
	EXPECT_EQ(anim(40, 0), 1);
	setAnim(40, 12, 0);
	for (int n = 0; n < 100; n++)
		frame();
	EXPECT_EQ(anim(40, 12), 0) << "the spawn limit of 1 was reached";
}

TEST_F(ActionSeqTest, ResettingTheScoreCountsDownOnEvenFrames) {
	// resetScore() counts parameter 16 of objects 58 and 59 down on even frames only, so
	// nextFrame() runs between calls, and (1, 1) must appear on the way to 0.
	setAnim(58, 16, 2);
	setAnim(59, 16, 2);
	std::vector<std::pair<int, int>> seen;
	int calls = 0;
	while (calls < 20) {
		calls++;
		const bool more = seq->resetScore();
		seen.push_back({anim(58, 16), anim(59, 16)});
		engine->gfx()->nextFrame();
		if (!more)
			break;
	}
	EXPECT_LT(calls, 20);
	EXPECT_EQ(anim(58, 13), 3);
	EXPECT_EQ(anim(59, 16), 0);
	EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(1, 1)), seen.end());
}

TEST_F(ActionSeqTest, ASequenceBeyondTheTablesEndsAtOnce) {
	// Each table has 16 bytes, sequences 0 to 15, so 16 gives kNoSequence and the first frame
	// already returns false.
	seq->setup(16);
	EXPECT_EQ(seq->sequence(), ActionSequenceHandler::kNoSequence);
	EXPECT_FALSE(frame());
	EXPECT_TRUE(seq->canSaveHere());
}

} // namespace
