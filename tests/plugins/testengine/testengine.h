#ifndef TESTENGINE_TESTENGINE_H
#define TESTENGINE_TESTENGINE_H

#include "engine/advancedDetector.h"
#include "engine/engine.h"
#include "gui/debugger.h"

// A tiny engine for exercising the plug-in life cycle, the launcher and the
// headless backend end to end. Its games live in no detection table: the
// tests launch them with --engine testengine --gameid ID.
//
// The game: a 320 x 200 CLUT8 screen showing pattern.h's frame n at its n-th
// presented frame, 10 ms of sleep per frame. Escape quits; digit key d saves
// the frame counter to slot d; "save_slot" at start loads it back. Game id
// "broken" fails to start, to exercise the launcher's error report.
//
// Its console (installed at the start of run()) has "frame" (prints the frame
// counter), "setframe N" and "quitgame" (ends the game and closes the console).

namespace TestEngine {

class TestGameEngine;

class TestConsole : public GUI::Debugger {
public:
	explicit TestConsole(TestGameEngine *engine);

private:
	bool cmdFrame(int argc, const char **argv);
	bool cmdSetFrame(int argc, const char **argv);
	bool cmdQuitGame(int argc, const char **argv);

	TestGameEngine *_engine;
};

class TestGameEngine : public Engine {
public:
	TestGameEngine(OSystem *syst, const ADGameDescription *desc);

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override { return true; }
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override { return true; }
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override;
	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false) override;

	/** Frames drawn so far (restored by a load). */
	uint32 getFrame() const { return _frame; }
	void setFrame(uint32 frame) { _frame = frame; }

private:
	void setUpPalette();
	void drawFrame();
	/** Returns an error that should end the run, else kNoError. */
	Common::Error handleKey(const Common::KeyState &key);

	const ADGameDescription *_desc;
	uint32 _frame = 0;
};

class TestMetaEngine : public AdvancedMetaEngine<ADGameDescription> {
public:
	const char *getName() const override { return "testengine"; }
	void registerDefaultSettings(const Common::String &target) const override;
	bool hasFeature(MetaEngineFeature f) const override;
	Common::Error createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override;
};

} // namespace TestEngine

#endif
