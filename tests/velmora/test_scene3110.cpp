// The machine-room cut-scene: its two branches and the states they write,
// interruptions, damaged chunks, the generator, the memory pulse, the
// exterior's darkening and the sprite tracks.

#include "chapter3_fixtures.h"
#include "cut_scene_fixtures.h"
#include "presentation_fixture.h"
#include "support/warning_capture.h"

#include "chapter3/scene3110.h"

namespace {

using namespace Velmora;
using namespace VelmoraFixtures;
using namespace CutSceneFixtures;

using Chapter3Fixtures::machineRoomArchive;

// Exercises Scene3110, a cut-scene played from RESOURCE.C11, on the presentation fixture. Most
// tests write the machine-room archive to the test folder, set the start state, optionally script
// input or request leaving the flow, and call play(). They then read the final state, the palettes
// or the captured warnings. Start state 3110 plays the long branch to 3071 and 3111 the short one
// to 3072, while a quit or a loaded game leaves the start state. Other tests call the scene's
// generator, memory-pulse step, darkening step and trackImage directly, without playing it.
class Scene3110Test : public VelmoraTest::PresentationFixture {
protected:
	// Shortcut to the gameplay state field, which each play test sets before and reads after.
	uint16 &state() { return engine->gameplayState().gameplayState; }
	// Collects warnings raised during the test, checked by the damaged-chunk test.
	TestSupport::WarningCapture warnings;
};

TEST_F(Scene3110Test, EachBranchReturnsToTheLaboratory) {
	struct Case {
		const char *name;
		uint16 start;
		const char *input; ///< null: none
		bool leave;        ///< a game loaded during the scene
		uint16 finalState;
	};
	const Case cases[] = {
	    {"long branch", 3110, nullptr, false, 3071},
	    {"short branch", 3111, nullptr, false, 3072},
	    {"escape still leads on", 3110, "500 key ESCAPE", false, 3071},
	    {"space ends one sequence", 3111, "500 key SPACE", false, 3072},
	    {"quit writes nothing", 3110, "500 quit", false, 3110},
	    {"a loaded game writes nothing", 3111, nullptr, true, 3111},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// TearDown and SetUp give each case a fresh engine and folder, since play() writes the
		// gameplay state.
		TearDown();
		SetUp();
		folder->write("RESOURCE.C11", machineRoomArchive().build());
		state() = c.start;
		if (c.input)
			script(c.input);
		if (c.leave)
			engine->requestLeaveCurrentFlow();
		Scene3110 scene(engine.get());
		EXPECT_TRUE(scene.play());
		EXPECT_EQ(c.finalState, state());
		// Every case, interrupted or not, must report chapter index 3.
		EXPECT_EQ(3, engine->gameplayState().chapterIndex);
	}
}

TEST_F(Scene3110Test, TheLongBranchPlaysEverySequence) {
	folder->write("RESOURCE.C11", machineRoomArchive().build());
	state() = 3110;
	Scene3110 scene(engine.get());
	const uint32 begin = millis();
	EXPECT_TRUE(scene.play());
	// The sprite sequences alone last 86 + 110 + 80 + 90 frames of 75 ms, the machine room's final phase 4 s.
	EXPECT_GE(millis() - begin, (86u + 110 + 80 + 90) * 75 + 4000);
	// The lightning ran to its end and left its darkened palette.
	EXPECT_EQ(768u, scene.savedExteriorPalette().size());
	// Byte 3 is entry 1's red, which the darkening must have lowered below 40.
	EXPECT_LT(scene.savedExteriorPalette()[3], 40);
	EXPECT_EQ(3071, state());
}

TEST_F(Scene3110Test, MissingOrDamagedChunksSkipTheirSequence) {
	struct Case {
		const char *name;
		std::vector<uint32> dropped;
		uint32 shortPalette;
	};
	// Each dropped chunk is replaced by an empty one, and shortPalette goes to machineRoomArchive,
	// with 400 giving an oversized short-branch palette; both branches must still reach their end
	// state.
	const Case cases[] = {
	    {"no exterior picture", {0}, 360},
	    {"no machine sprites", {13, 14}, 360},
	    {"no strips at all", {2, 3, 6, 7, 8, 9, 21, 24, 26, 29}, 360},
	    {"an oversized short-branch palette", {}, 400},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (uint16 start : {3110, 3111}) {
			TearDown();
			SetUp();
			ChunkArchiveBuilder archive = machineRoomArchive(c.shortPalette);
			for (uint32 chunk : c.dropped)
				archive.chunk(chunk, Bytes());
			folder->write("RESOURCE.C11", archive.build());
			state() = start;
			Scene3110 scene(engine.get());
			EXPECT_TRUE(scene.play());
			EXPECT_EQ(start == 3110 ? 3071 : 3072, state());
		}
	}
	// An oversized fixed chunk names the destination it does not fit.
	EXPECT_TRUE(warnings.saw("RESOURCE.C11 chunk 20 does not fit its fixed scene 3110 palette destination"))
	    << warnings.all();
	TearDown();
	SetUp();
	// Chunk 22 is given 491521 bytes, too many for its framebuffer destination, so a warning is
	// expected while the short branch still plays.
	folder->write("RESOURCE.C11", machineRoomArchive().chunk(22, filled(491521, 0)).build());
	state() = 3111;
	{
		Scene3110 scene(engine.get());
		EXPECT_TRUE(scene.play());
	}
	EXPECT_TRUE(warnings.saw("RESOURCE.C11 chunk 22 does not fit its fixed scene 3110 framebuffer destination"))
	    << warnings.all();
	// Without its archive the scene refuses to play and writes nothing.
	TearDown();
	SetUp();
	state() = 3110;
	Scene3110 scene(engine.get());
	// With no archive written, play() returns false and the state stays 3110.
	EXPECT_FALSE(scene.play());
	EXPECT_EQ(3110, state());
}

TEST_F(Scene3110Test, AShortPaletteLeavesTheRestBlack) {
	folder->write("RESOURCE.C11", machineRoomArchive().build());
	state() = 3111;
	Scene3110 scene(engine.get());
	EXPECT_TRUE(scene.play());
	// The second short-branch palette sets entries 0 to 119 only.
	EXPECT_EQ(40, scene.palette()[119 * 3 + 2]);
	EXPECT_EQ(0, scene.palette()[120 * 3]);
	EXPECT_EQ(0, scene.palette()[255 * 3 + 2]);
}

TEST_F(Scene3110Test, TheGeneratorFromTheMachineRoomSeed) {
	Scene3110 scene(engine.get());
	// From this seed the first four draws must equal the listed values in order.
	scene.setRandomState(823144720);
	for (uint32 expected : {3577213961u, 3710113294u, 810457135u, 657411644u})
		EXPECT_EQ(expected, scene.nextRandom());
}

TEST_F(Scene3110Test, TheMemoryPulse) {
	Scene3110 scene(engine.get());
	Common::Array<byte> &palette = scene.palette();
	palette.resize(768);
	for (uint32 i = 0; i < 768; i++)
		palette[i] = (byte)(10 + i % 40);
	const Common::Array<byte> start = palette;
	// From the machine room's seed the 59th draw starts a pulse.
	scene.setRandomState(823144720);
	// Draws 1 to 58 start no pulse; the 59th does, at level 0.
	for (int draw = 1; draw < 59; draw++) {
		scene.processMemoryPalettePulseStep();
		ASSERT_FALSE(scene.pulseActive()) << draw;
	}
	scene.processMemoryPalettePulseStep();
	ASSERT_TRUE(scene.pulseActive());
	EXPECT_EQ(0, scene.pulseLevel());
	int steps = 0;
	// Capped at 1000 steps so a pulse that never ends fails instead of hanging.
	while (scene.pulseActive() && steps < 1000) {
		scene.processMemoryPalettePulseStep();
		steps++;
		EXPECT_LE(scene.pulseLevel(), 4);
		// Entries 0, 143 and 144 to 159, 255 never change during the pulse.
		for (uint32 entry : {0u, 143u, 144u, 150u, 159u, 255u})
			EXPECT_EQ(start[entry * 3], palette[entry * 3]) << entry;
		// During the pulse entry 1's red sits exactly its level below the start; once the pulse
		// ends the difference is 0.
		const int depth = (int)start[3] - (int)palette[3];
		EXPECT_EQ(scene.pulseActive() ? scene.pulseLevel() : 0, depth);
	}
	// After the pulse every palette byte matches the start.
	EXPECT_TRUE(start == palette);
}

TEST_F(Scene3110Test, DarkeningSteps) {
	struct Case {
		const char *name;
		byte reference, working;
		uint32 threshold;
		bool clampLow;
		byte after;
	};
	// Reference 5 with threshold 6 keeps the working value 5, and reference 20 over threshold 3
	// lowers 12 to 11. With the clamp 2 goes to 0, without it to 1, and 0 stays 0.
	const Case cases[] = {
	    {"below the threshold", 5, 5, 6, true, 5},  {"lowered", 20, 12, 3, false, 11},
	    {"clamped to black", 20, 2, 3, true, 0},    {"zero stays zero", 20, 0, 0, false, 0},
	    {"two without the clamp", 20, 2, 0, false, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3110 scene(engine.get());
		Common::Array<byte> reference(768, c.reference);
		scene.palette() = Common::Array<byte>(768, c.working);
		scene.darkenExteriorPaletteRange(reference, 160, 255, c.threshold, c.clampLow);
		EXPECT_EQ(c.after, scene.palette()[200 * 3]);
		EXPECT_EQ(c.working, scene.palette()[159 * 3 + 2]); // outside the range
	}
}

TEST_F(Scene3110Test, TrackImages) {
	static const uint8 table[] = {7, 8, 9};
	struct Case {
		Scene3110::SpriteTrack track;
		uint32 frame, image;
	};
	// With the three-entry table, frames 29, 31 and 90 give 7, 8 and 9 when the last field is
	// true, and frame 33 gives 7 when it is false. Without a table, frame 40 gives 31 and frame 23
	// gives 3. Frames 5 and 10 give 0 in the last two tracks.
	const Case cases[] = {
	    {{0, 3, table, 3, 30, true}, 29, 7},     {{0, 3, table, 3, 30, true}, 31, 8},
	    {{0, 3, table, 3, 30, true}, 90, 9},     {{0, 3, table, 3, 30, false}, 33, 7},
	    {{0, 32, nullptr, 32, 0, true}, 40, 31}, {{0, 10, nullptr, 10, 0, false}, 23, 3},
	    {{0, 10, nullptr, 0, 0, false}, 5, 0},   {{0, 10, nullptr, 10, 30, false}, 10, 0},
	};
	// trackImage is static, so these cases need no scene.
	for (const Case &c : cases)
		EXPECT_EQ(c.image, Scene3110::trackImage(c.track, c.frame)) << c.frame;
}

} // namespace
