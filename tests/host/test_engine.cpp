/*
 * Tests the Engine base class through TestEngine, a subclass whose save and load hooks record
 * their calls and return results set by the test. It runs on a fake system with a temp directory
 * for saves and a settable millisecond clock. SetUp sets the config domain to kTarget, starts the
 * clock at 1000 ms and builds the engine. TearDown destroys the engine before the system and then
 * removes the domain. Quit and autosave tests drain the fake event queue with pollOnce, where the
 * tests expect a queued quit to be delivered and an overdue autosave to be taken. Save files are
 * checked through the engine's load path and by reading their header or raw bytes directly.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/savefile.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "engine/save_header.h"
#include "engine_fake_system.h"
#include "graphics/surface.h"
#include "support/tempdir.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kTarget = "enginetest";

// Each hook records how it was called in public fields and returns saveResult or loadResult, so a
// test sets the outcome before calling saveGameState or loadGameState and inspects the fields
// after.
class TestEngine : public Engine {
public:
	explicit TestEngine(OSystem *syst) : Engine(syst) {}

	Common::Error run() override { return Common::kNoError; }

	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave) override {
		// Written before the verdict on purpose: a refused save may have written part of its data.
		stream->write(payload.data(), (uint32)payload.size());
		saveCalls++;
		lastSaveWasAutosave = isAutosave;
		return saveResult;
	}

	// Copies the whole stream into loaded and then records eos. The round-trip test expects
	// loadedSize to equal the payload length and eos to be false, so the stream handed over holds
	// just the payload, and reading exactly size() bytes does not set eos.
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override {
		loadCalls++;
		loadedSize = stream->size();
		loaded.assign((size_t)stream->size(), '\0');
		stream->read(loaded.data(), (uint32)loaded.size());
		loadedEos = stream->eos();
		return loadResult;
	}

	bool canSaveGameStateCurrently(Common::U32String *) override { return canSave; }
	void pauseEngineIntern(bool pause) override { pauseCalls.push_back(pause); }

	// The explicit length of 22 keeps the embedded NUL and the bytes after it: 15 for "engine
	// payload ", 3 control bytes, the \0 and "end". Built from the literal alone, the string would
	// stop at the \0.
	std::string payload = std::string("engine payload \x01\x02\x03\0end", 22);
	Common::Error saveResult = Common::kNoError;
	Common::Error loadResult = Common::kNoError;
	bool canSave = true;
	bool lastSaveWasAutosave = false;
	int saveCalls = 0;
	int loadCalls = 0;
	// These start values are overwritten by a completed load, so a test can tell whether
	// loadGameStream ran.
	int64 loadedSize = -1;
	bool loadedEos = true;
	std::string loaded;
	std::vector<bool> pauseCalls;
};

// Filled by collectWarnings during AnUnsupportedAutosaveIsSilent. The sink is a plain function
// taking only the line, so the lines it collects have to live in a global.
std::vector<std::string> g_warnings;

void collectWarnings(const char *line) {
	g_warnings.push_back(line);
}

class EngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The domain is set first so settings the tests write with ConfMan land in kTarget's
		// domain, which TearDown removes.
		ConfMan.setActiveDomain(kTarget);
		system = std::make_unique<EngineFakes::FakeSystem>(dir.str());
		// Play time is measured from here: a later clock of 1500 reads as 500 ms played.
		system->setMillis(1000);
		engine = std::make_unique<TestEngine>(system.get());
	}
	void TearDown() override {
		// The engine goes before the system because it was built on the system's raw pointer.
		// Removing the domain drops settings such as autosave_period so they cannot leak into the
		// next test.
		engine.reset();
		system.reset();
		ConfMan.removeGameDomain(kTarget);
		ConfMan.setActiveDomain("");
	}

	std::string fileBytes(const std::string &name) const { return TestSupport::readFile(dir.path() / name); }

	/** Reads the header of a save through the save manager (which inflates it). */
	bool readHeader(const char *name, ExtendedSavegameHeader &header, bool skipThumbnail = true) {
		// Returns false for a missing file (null stream) as well as for a header that cannot be
		// read. Passing false for skipThumbnail also loads the thumbnail surface.
		std::unique_ptr<Common::InSaveFile> in(system->saves().openForLoading(name));
		return in && readExtendedSavegameHeader(in.get(), &header, skipThumbnail);
	}

	// Drains the queue completely. The tests rely on this poll as the point where a queued quit
	// takes effect and an overdue autosave is made.
	void pollOnce() {
		Common::Event event;
		while (system->events().pollEvent(event)) {
		}
	}

	TestSupport::TempDir dir;
	std::unique_ptr<EngineFakes::FakeSystem> system;
	std::unique_ptr<TestEngine> engine;
};

// --- Life cycle, quitting -----------------------------------------------------

TEST_F(EngineTest, IsTheGlobalEngineWhileItExistsAndKnowsItsTarget) {
	EXPECT_EQ(g_engine, engine.get());
	EXPECT_EQ(engine->getTargetName(), kTarget);
	EXPECT_EQ(engine->getSaveStateName(7), "enginetest.007");
	engine.reset();
	EXPECT_EQ(g_engine, nullptr);
}

TEST_F(EngineTest, QuitComesFromQuitGameOrFromADeliveredQuitEvent) {
	EXPECT_FALSE(Engine::shouldQuit());
	system->events().pushEvent(Common::Event(Common::EVENT_QUIT));
	EXPECT_FALSE(Engine::shouldQuit()) << "queued but not yet delivered";
	pollOnce();
	EXPECT_TRUE(Engine::shouldQuit());
	EXPECT_FALSE(Engine::shouldReturnToLauncher());
}

TEST_F(EngineTest, ReturnToLauncherAlsoQuits) {
	system->events().pushEvent(Common::Event(Common::EVENT_RETURN_TO_LAUNCHER));
	pollOnce();
	EXPECT_TRUE(Engine::shouldQuit());
	EXPECT_TRUE(Engine::shouldReturnToLauncher());
}

TEST_F(EngineTest, QuitGameSetsTheFlagWithoutSendingAnEvent) {
	// quitGame sets the flag directly, so the event queue stays empty and return-to-launcher stays
	// false.
	Engine::quitGame();
	EXPECT_TRUE(engine->shouldQuit());
	Common::Event event;
	EXPECT_FALSE(system->events().pollEvent(event));
	EXPECT_FALSE(Engine::shouldReturnToLauncher());
}

// --- Pausing and play time ----------------------------------------------------

TEST_F(EngineTest, PauseTokensNestAndOnlyTheLastReleaseResumes) {
	// Only the first pause reaches pauseEngineIntern; the nested one just raises the level, which
	// is why pauseCalls holds a single true at level 2.
	PauseToken outer = engine->pauseEngine();
	PauseToken inner = engine->pauseEngine();
	EXPECT_EQ(engine->getPauseLevel(), 2);
	EXPECT_EQ(engine->pauseCalls, std::vector<bool>({true}));

	outer.clear();
	EXPECT_TRUE(engine->isPaused());
	outer.clear(); // already empty: nothing happens
	EXPECT_EQ(engine->getPauseLevel(), 1);

	PauseToken moved = std::move(inner);
	inner.clear(); // moved-from: nothing happens
	EXPECT_EQ(engine->getPauseLevel(), 1);
	{
		// Destroying this token at the end of the scope releases the last pause, which resumes the
		// engine and sends false to pauseEngineIntern.
		PauseToken last = std::move(moved);
	}
	EXPECT_FALSE(engine->isPaused());
	EXPECT_EQ(engine->pauseCalls, std::vector<bool>({true, false}));

	// A default-constructed token holds no pause, so clearing it leaves the level at 0.
	PauseToken empty;
	empty.clear();
	EXPECT_EQ(engine->getPauseLevel(), 0);
}

TEST_F(EngineTest, MoveAssignmentReleasesTheTokenItReplaces) {
	PauseToken a = engine->pauseEngine();
	PauseToken b = engine->pauseEngine();
	// a's own pause is released (level 2 to 1) and a takes over b's, leaving b empty.
	a = std::move(b);
	EXPECT_EQ(engine->getPauseLevel(), 1);
	a.clear();
	EXPECT_EQ(engine->getPauseLevel(), 0);
}

TEST_F(EngineTest, PlayTimeStopsWhilePaused) {
	system->setMillis(1500);
	// Counted from SetUp's 1000 ms: 1500 - 1000 = 500.
	EXPECT_EQ(engine->getTotalPlayTime(), 500u);
	{
		PauseToken pause = engine->pauseEngine();
		system->setMillis(4500);
		EXPECT_EQ(engine->getTotalPlayTime(), 500u);
	}
	system->setMillis(4700);
	// The 3000 ms spent paused are skipped: 500 + (4700 - 4500) = 700.
	EXPECT_EQ(engine->getTotalPlayTime(), 700u);

	engine->setTotalPlayTime(60000);
	system->setMillis(4800);
	// setTotalPlayTime counts on from the moment it is called: 60000 + (4800 - 4700) = 60100.
	EXPECT_EQ(engine->getTotalPlayTime(), 60100u);

	// Set while paused: the value holds through the pause.
	PauseToken pause = engine->pauseEngine();
	engine->setTotalPlayTime(5000);
	system->setMillis(9000);
	pause.clear();
	system->setMillis(9010);
	// 5000 set during the pause plus the 10 ms since it ended at 9000; the 4000 ms of the pause
	// don't count.
	EXPECT_EQ(engine->getTotalPlayTime(), 5010u);
}

TEST_F(EngineTest, PlayTimeSurvivesTheClockWrapping) {
	// Unsigned 32-bit arithmetic: from 0xFFFFFF00 it is 0x100 ms to the wrap and 0x100 after it,
	// 0x200 in all.
	system->setMillis(0xFFFFFF00u);
	engine->setTotalPlayTime(0);
	system->setMillis(0x100u);
	EXPECT_EQ(engine->getTotalPlayTime(), 0x200u);
}

// --- Settings -------------------------------------------------------------

TEST_F(EngineTest, EnhancementNeedsEveryRequestedBit) {
	// 0x110 sets bits 0x100 and 0x10, so any mask made of those is enabled. 0x101 also asks for
	// bit 0x1, which is unset.
	ConfMan.setInt("enhancements", 0x110);
	EXPECT_TRUE(engine->enhancementEnabled(0x100));
	EXPECT_TRUE(engine->enhancementEnabled(0x10));
	EXPECT_TRUE(engine->enhancementEnabled(0x110));
	EXPECT_FALSE(engine->enhancementEnabled(0x101));
}

TEST_F(EngineTest, FlipMuteTogglesTheSetting) {
	ConfMan.setBool("mute", false);
	engine->flipMute();
	EXPECT_TRUE(ConfMan.getBool("mute"));
	engine->flipMute();
	EXPECT_FALSE(ConfMan.getBool("mute"));
}

// --- Saving and loading -----------------------------------------------------

TEST_F(EngineTest, SaveAndLoadRoundTripGivesTheEngineExactlyItsPayload) {
	engine->setTotalPlayTime(123456);
	system->screen().setPixel(0, 0, 1);
	ASSERT_EQ(engine->saveGameState(3, "Before the bridge").getCode(), Common::kNoError);

	ExtendedSavegameHeader header;
	ASSERT_TRUE(readHeader("enginetest.003", header, false));
	EXPECT_EQ(header.description, "Before the bridge");
	EXPECT_EQ(header.payloadSize, engine->payload.size());
	EXPECT_EQ(header.playtime, 123456u);
	EXPECT_FALSE(header.isAutosave);
	EXPECT_EQ(header.year, 2024);
	EXPECT_EQ(header.month, 3);
	EXPECT_EQ(header.day, 5);
	EXPECT_EQ(header.hour, 7);
	EXPECT_EQ(header.minute, 9);
	ASSERT_NE(header.thumbnail, nullptr) << "no meta engine: the screen is the thumbnail";
	EXPECT_EQ(header.thumbnail->w, 160);
	EXPECT_EQ(header.thumbnail->h, 100);

	// Zeroed so the check after loading shows the play time was restored from the save (123456).
	engine->setTotalPlayTime(0);
	ASSERT_EQ(engine->loadGameState(3).getCode(), Common::kNoError);
	EXPECT_EQ(engine->loaded, engine->payload);
	EXPECT_EQ(engine->loadedSize, (int64)engine->payload.size());
	EXPECT_FALSE(engine->loadedEos);
	EXPECT_EQ(engine->getTotalPlayTime(), 123456u);
}

TEST_F(EngineTest, AFailedLoadKeepsThePlayTimeAndReturnsTheEnginesError) {
	ASSERT_EQ(engine->saveGameState(1, "x").getCode(), Common::kNoError);
	engine->setTotalPlayTime(777);
	engine->loadResult = Common::Error(Common::kReadingFailed, "Unsupported save version");
	Common::Error result = engine->loadGameState(1);
	// The engine's own error code and message come back unchanged.
	EXPECT_EQ(result.getCode(), Common::kReadingFailed);
	EXPECT_EQ(result.getMessage(), "Unsupported save version");
	// The load failed, so the 777 set before loading is not replaced by the saved play time.
	EXPECT_EQ(engine->getTotalPlayTime(), 777u);
}

TEST_F(EngineTest, ARefusedSaveLeavesThePreviousFileUntouched) {
	ASSERT_EQ(engine->saveGameState(2, "good").getCode(), Common::kNoError);
	const std::string before = fileBytes("enginetest.002");
	ASSERT_FALSE(before.empty());

	// saveGameStream writes this partial payload before returning its error. Identical file bytes
	// afterwards show the refused data never reached the slot's file.
	engine->payload = "a different, partial payload";
	engine->saveResult = Common::Error(Common::kWritingFailed, "Cannot save during a cutscene");
	Common::Error result = engine->saveGameState(2, "bad");
	EXPECT_EQ(result.getCode(), Common::kWritingFailed);
	EXPECT_EQ(result.getMessage(), "Cannot save during a cutscene");
	EXPECT_EQ(fileBytes("enginetest.002"), before);

	// A refusal with nothing on disk leaves nothing on disk.
	EXPECT_EQ(engine->saveGameState(4, "bad").getCode(), Common::kWritingFailed);
	EXPECT_FALSE(system->saves().exists("enginetest.004"));
}

TEST_F(EngineTest, LoadingAMissingOrDamagedSaveFailsWithoutCallingTheEngine) {
	Common::Error missing = engine->loadGameState(9);
	EXPECT_EQ(missing.getCode(), Common::kReadingFailed);
	EXPECT_FALSE(missing.getMessage().empty());

	// A slot-8 file without a save header: loading fails at the header, before loadGameStream, so
	// loadCalls stays 0.
	std::unique_ptr<Common::OutSaveFile> out(system->saves().openForSaving("enginetest.008", false));
	out->writeString("raw data without any header at all");
	out->finalize();
	EXPECT_EQ(engine->loadGameState(8).getCode(), Common::kReadingFailed);
	EXPECT_EQ(engine->loadCalls, 0);
}

TEST_F(EngineTest, DefaultStreamsAreUnsupported) {
	// Bare overrides only run, so the base class's save hook, save checks and autosave slot are
	// what is tested.
	class Bare : public Engine {
	public:
		using Engine::Engine;
		Common::Error run() override { return Common::kNoError; }
	};
	engine.reset();
	Bare bare(system.get());
	EXPECT_EQ(bare.saveGameState(0, "x").getCode(), Common::kUnsupported);
	EXPECT_FALSE(bare.canSaveGameStateCurrently());
	EXPECT_FALSE(bare.canSaveAutosaveCurrently());
	EXPECT_EQ(bare.getAutosaveSlot(), 0);
}

// --- Autosave -------------------------------------------------------------

TEST_F(EngineTest, TheEventPollAutosavesOnceThePeriodHasPassed) {
	// The period is in seconds and counts from SetUp's 1000 ms. 2999 is 1999 ms later, one short
	// of 2 s; 3000 is exactly due.
	ConfMan.setInt("autosave_period", 2);
	system->setMillis(2999);
	pollOnce();
	EXPECT_FALSE(system->saves().exists("enginetest.000"));

	system->setMillis(3000);
	pollOnce();
	ExtendedSavegameHeader header;
	ASSERT_TRUE(readHeader("enginetest.000", header));
	EXPECT_TRUE(header.isAutosave);
	EXPECT_EQ(header.description, "Autosave");
	EXPECT_TRUE(engine->lastSaveWasAutosave);

	// The period restarts after a save.
	const int saves = engine->saveCalls;
	// The save at 3000 restarts the period, so 4999 is again 1999 ms after it and no second save
	// is made.
	system->setMillis(4999);
	pollOnce();
	EXPECT_EQ(engine->saveCalls, saves);
}

TEST_F(EngineTest, NoAutosaveWhenDisabledPausedOrRefused) {
	// With a period of 0 nothing is saved even 999 s after start.
	ConfMan.setInt("autosave_period", 0);
	system->setMillis(1000000);
	pollOnce();
	EXPECT_EQ(engine->saveCalls, 0);

	ConfMan.setInt("autosave_period", 1);
	{
		PauseToken pause = engine->pauseEngine();
		pollOnce();
		EXPECT_EQ(engine->saveCalls, 0);
	}
	engine->canSave = false;
	pollOnce();
	EXPECT_EQ(engine->saveCalls, 0);

	// Once saving is possible again the overdue autosave happens at the next poll.
	engine->canSave = true;
	pollOnce();
	EXPECT_EQ(engine->saveCalls, 1);
}

TEST_F(EngineTest, AnUnsupportedAutosaveIsSilent) {
	ConfMan.setInt("autosave_period", 1);
	// Both results still call saveGameStream. The test expects kUnsupported to log nothing and
	// kWritingFailed to log one "Autosave failed" warning.
	engine->saveResult = Common::Error(Common::kUnsupported);
	g_warnings.clear();
	Common::setLogSink(collectWarnings);
	engine->saveAutosaveIfEnabled();
	engine->saveResult = Common::Error(Common::kWritingFailed);
	engine->saveAutosaveIfEnabled();
	// Detached so later log output no longer lands in g_warnings.
	Common::setLogSink(nullptr);
	EXPECT_EQ(engine->saveCalls, 2);
	ASSERT_EQ(g_warnings.size(), 1u);
	EXPECT_NE(g_warnings[0].find("Autosave failed"), std::string::npos);
}

} // namespace
