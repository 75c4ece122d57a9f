// The graphics section of saves and the colours around a load.

#include "engine_fixture.h"

#include "common/memstream.h"

#include "gfx/animator_scd.h"
#include "gfx/graphics.h"
#include "gfx/transition_scd.h"
#include "gfx/palette.h"

namespace {

using namespace GlimmarkTest;

class GraphicsStateTest : public StartedEngine {
protected:
	// Serialises the graphics state into a byte vector so that tests can change single bytes.
	Bytes save(uint16 flags) {
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		engine->gfx()->saveState(out, flags);
		return Bytes(out.getData(), out.getData() + out.size());
	}
	// A load counts only if loadState succeeds and reads every byte, so a section of the wrong
	// length fails here.
	bool load(const Bytes &bytes, uint16 flags) {
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		return engine->gfx()->loadState(in, flags) && in.pos() == in.size();
	}
};

TEST_F(GraphicsStateTest, SectionByFlags) {
	struct Case {
		uint16 flags;
		size_t size;
		bool variables;
	};
	// Magic, 64 states, 13 variables, the transition block (5 bytes in game, else 79), the records' length.
	const Case cases[] = {{0, 160, true}, {1, 68, false}, {2, 86, true}, {4, 162, true}, {5, 68, false}, {6, 86, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		for (uint8 var = 0; var < 13; var++)
			engine->gfx()->setVar(var, (uint8)(0x30 + var));
		const Bytes bytes = save(c.flags);
		ASSERT_EQ(bytes.size(), c.size);
		EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'G', 'L', 'M', 'K'}));
		if (c.variables) {
			// The variables follow the 4-byte magic and the 64 states, so variable 12 sits at
			// offset 80.
			EXPECT_EQ(bytes[68 + 12], 0x30 + 12);
		}
		for (uint8 var = 0; var < 13; var++)
			engine->gfx()->setVar(var, 0);
		ASSERT_TRUE(load(bytes, c.flags));
		EXPECT_EQ(engine->gfx()->getVar(12), c.variables ? 0x30 + 12 : 0);
	}
}

TEST_F(GraphicsStateTest, ColoursStayBlackFromTheLoadToItsEnd) {
	const Bytes bytes = save(2);
	ASSERT_TRUE(load(bytes, 2));
	// After a load the palette stays blocked until postLoadProcess(), which then starts a 50-frame
	// countdown.
	EXPECT_TRUE(engine->gfx()->palette()->blocked());
	engine->gfx()->postLoadProcess();
	EXPECT_FALSE(engine->gfx()->palette()->blocked());
	EXPECT_EQ(engine->gfx()->palette()->postLoadCountdown(), 50);
}

TEST_F(GraphicsStateTest, DamagedSectionsAreRefused) {
	Bytes wrongMagic = save(0);
	wrongMagic[3] = 'X';
	EXPECT_FALSE(load(wrongMagic, 0));
	Bytes longRecords = save(4);
	// Byte 160 is the high byte of the records length, so 0x01 claims 256 bytes of records.
	longRecords[160] = 0x01; // 256 bytes of records that are not there
	EXPECT_FALSE(load(longRecords, 4));
	Bytes wrongTransitionMagic = save(0);
	// Offset 81 comes right after the variables, where the transition block begins with its own
	// magic.
	wrongTransitionMagic[81] = 'X';
	EXPECT_FALSE(load(wrongTransitionMagic, 0));
	Bytes truncated = save(0);
	// Cutting the data to 40 bytes ends it inside the 64 states.
	truncated.resize(40);
	EXPECT_FALSE(load(truncated, 0));
}

} // namespace

namespace {

TEST_F(GraphicsStateTest, AnimationObjectsRoundTripThroughTheirRecords) {
	Glimmark::GraphicsEngine *gfx = engine->gfx();
	// Parameter, value saved, value restored (the record keeps only part of some).
	struct Case {
		int param;
		int value;
		int restored;
	};
	// Some parameters come back changed by their record, for example 0x1B for parameter 2 returns
	// as 0x0B and 0x1FF for parameter 9 returns as 0xFC.
	const Case cases[] = {{2, 0x1B, 0x0B},  {3, -5, -5},       {4, 300, 300},   {5, 2, 2},        {6, -1, -1},
	                      {7, 0x83, 0x83},  {8, 0xBEEF, 0xBEEF}, {9, 0x1FF, 0xFC}, {10, 9, 9},      {11, 0x123400, 0x123400},
	                      {12, 0xAF, 0xAF}, {13, 2, 2},        {14, 1, 1},      {15, 4, 4},       {16, 7, 7},
	                      {17, -3, -3},     {18, -300, -300},  {22, 3, 3},      {23, -4, -4},     {24, 0x03, 0x03},
	                      {25, 1, 1}};
	gfx->setAnimParameter(6, 0, 1);
	for (const Case &c : cases)
		gfx->setAnimParameter(6, c.param, c.value);
	gfx->setAnimParameter(9, 0, 1);
	gfx->setAnimParameter(9, 24, 0x80);
	gfx->setAnimParameter(9, 3, 77);
	const Bytes bytes = save(4);
	// Each object's state byte lies at offset 4 plus its number, and object 6's state byte
	// combines 0x80 with the bits 2, 0x0C, 0x10 and 0x20.
	EXPECT_EQ(bytes[4 + 6], 0x80 | 2 | 0x0C | 0x10 | 0x20);
	EXPECT_EQ(bytes[4 + 9], 0xC0);
	// Only the active objects 6 and 9 add records, so the size is 162 plus two records.
	ASSERT_EQ(bytes.size(), 162u + 2 * Glimmark::GraphicsEngine::kAnimRecordSize);
	// The rebuilt scene: object 6 active again with other values, 9 moved, 12 not saved.
	for (const Case &c : cases)
		gfx->setAnimParameter(6, c.param, 0);
	gfx->setAnimParameter(6, 0, 1);
	gfx->setAnimParameter(9, 3, 5);
	gfx->setAnimParameter(12, 0, 1);
	// The values are changed between saving and loading, so the test can see that the saved values
	// are restored.
	ASSERT_TRUE(load(bytes, 4));
	gfx->postLoadProcess();
	for (const Case &c : cases)
		EXPECT_EQ(gfx->getAnimParameter(6, c.param), c.restored) << "parameter " << c.param;
	EXPECT_EQ(gfx->getAnimParameter(9, 3), 77) << "its record still applies";
	EXPECT_EQ(gfx->getAnimParameter(12, 0), 0) << "saved inactive";
}

} // namespace

namespace {

class SetupScriptTest : public StartedEngine {};

TEST_F(SetupScriptTest, RecordsRunUntilTheEndMarker) {
	// Table: one offset to a script of a verb-area record, a plane-mode record and a no-op.
	Bytes image = {0x00, 0x02, 5, 2, 0, 3, 8, 2, 0x00, 0x01, 9, 0, 0xFF};
	// The script table is read from the byte image as if it were mapped at 0x28000.
	Glimmark::ResourcePointer table(image.data(), (uint32)image.size(), 0, 0x28000, false);
	engine->gfx()->runScript(table, 0);
	EXPECT_EQ(engine->gfx()->getVerbAreaType(), 3);
	// Byte 10 holds the opcode of the third record. An unknown opcode there stops the run with a
	// fatal error.
	image[10] = 0x42;
	EXPECT_EQ(fatalMessage([&] { engine->gfx()->runScript(table, 0); }), "runScript(): Unknown opcode 0x42");
	image[10] = 9;
	// One byte shorter drops the 0xFF end marker, so the script runs past its data and stops with
	// a fatal error.
	const Glimmark::ResourcePointer unended(image.data(), (uint32)image.size() - 1, 0, 0x28000, false);
	EXPECT_NE(fatalMessage([&] { engine->gfx()->runScript(unended, 0); }), "");
}

TEST_F(GraphicsStateTest, SceneResetClearsDrawingAnimationsAndScrolling) {
	Glimmark::GraphicsEngine &gfx = *engine->gfx();
	auto &tm = *static_cast<Glimmark::TransitionManager_SCD *>(gfx.transitionManager());
	tm.scroll_setSingleStep(0, 5);
	gfx.transitionCommand(1);
	tm.nextFrame();
	ASSERT_EQ(tm.output().hScrollA, 5);
	for (uint8 obj : {0, 5, 6})
		gfx.setAnimParameter(obj, 0, 1);
	gfx.setAnimParameter(6, 24, Glimmark::AnimObject::kProtected);
	gfx.enqueueDrawCommands(engine->subcode()->makePtr(Glimmark::MemMapping::MEM_GFXDATA_00));
	ASSERT_EQ(gfx.animator()->busyDrawCommandSlots(), 1);

	// Reset 4 empties the draw slots, clears the scroll at once and deactivates object 5, while
	// object 0 and the protected object 6 stay.
	gfx.reset(4);
	EXPECT_EQ(gfx.animator()->busyDrawCommandSlots(), 0);
	EXPECT_EQ(tm.output().hScrollA, 0) << "the scroll reset clears at once";
	EXPECT_TRUE(tm.nextFrame()) << "and hands the cleared values over in its frame";
	EXPECT_EQ(gfx.getAnimParameter(0, 0), 1) << "object 0 stays";
	EXPECT_EQ(gfx.getAnimParameter(5, 0), 0);
	EXPECT_EQ(gfx.getAnimParameter(6, 0), 1) << "a protected object stays";
	EXPECT_EQ(gfx.getVar(0), 1) << "the planes are cleared";

	// The transitions are cleared last: a reset with both bits leaves no scroll reset pending.
	gfx.reset(0x24);
	EXPECT_FALSE(tm.nextFrame());
}

} // namespace
