#ifndef GLIMMARK_SCENES_H
#define GLIMMARK_SCENES_H

// The program modules with native code: the opening (disc files 3 and 2) and
// the closing (disc file 52), paced by the CD track's time, and the start
// menu (disc file 4).

#include "common/types.h"

#include "resources/scene_handler.h"

#include <vector>

namespace Glimmark {

class FIO;
class GlimmarkEngine;
class SceneModule;
struct GameState;

SceneHandler *createSceneHandler_D0(GlimmarkEngine *engine, SceneModule *module, FIO *fio);
SceneHandler *createSceneHandler_D1(GlimmarkEngine *engine, SceneModule *module, FIO *fio);
SceneHandler *createSceneHandler_D2(GlimmarkEngine *engine, SceneModule *module, FIO *fio);
SceneHandler *createSceneHandler_Y16(GlimmarkEngine *engine, SceneModule *module, FIO *fio);

/**
 * A sequence of frame procedures, each due once the CD track has played to
 * its start time. Frame procedure -1 starts the track; every procedure runs
 * on a frame of its own, and one that repeats holds back those after it.
 */
class CdTimedScene : public SceneHandler {
public:
	/** What a procedure does. */
	enum Op : uint8 {
		kIdle,
		kScript,          ///< graphics reset, then setup entry `arg`
		kPalette,         ///< the module's palette event at `*address`
		kPlayTrack,       ///< CD track `arg`
		kAwaitTrack,      ///< repeats until the track plays; then the countdown is `value` when non-zero
		kVar9Script,      ///< graphics variable 9 = `value`, then script `arg`
		kObject16Display, ///< display flags of animation object 16 = 1
		kScriptScroll,    ///< script `arg`, scroll step 5 = `value`, transition 1
		kTransition,      ///< transition command `arg`
		kAwaitTrackEnd,   ///< repeats while the track plays; then 300 frames, or on to the wait for Start after a save
		kCountdownFade,   ///< repeats until the countdown runs out; then `value` frames and the palette at `*address`
		kWaitCountdown,   ///< repeats until the countdown runs out
		kCountdownScript, ///< countdown `value`, then script `arg`
		kAwaitStart,      ///< repeats until Start; then `value` frames and the palette at `*address`
		kEnd,             ///< the sequence has ended
		kEndReset         ///< the sequence has ended, graphics reset
	};
	struct Step {
		Op op;
		int16 arg;
		int16 value;
		const uint32 *address;
	};

	CdTimedScene(GlimmarkEngine *engine, SceneModule *module, uint32 timesAddress, const std::vector<Step> &steps,
	             int firstTrack, bool skippable);
	void operator()(GameState &state) override;

	uint32 startTime(int proc) const { return _startTimes.at((size_t)proc); }

private:
	void runStep(GameState &state, const Step &step);
	void script(int entry);
	void palette(const uint32 *address);

	GlimmarkEngine *_engine;
	SceneModule *_module;
	std::vector<Step> _steps;
	std::vector<uint32> _startTimes;
	int _firstTrack;
	bool _skippable;
};

/** The start menu: title, new game or continue, the load menu, options and light-gun calibration. */
class Scene_D2 : public SceneHandler {
public:
	static const int kProcs = 13;

	Scene_D2(GlimmarkEngine *engine, SceneModule *module);
	void operator()(GameState &state) override;
	/** Blinks objects 17, 18 and 19 by their blink parameters. */
	void updateAnimBlink();

	uint16 menuRow() const { return _menuRow; }
	uint16 slotCursor() const { return _slotCursor; }

private:
	void frameUpdate00(GameState &state);
	void frameUpdate01(GameState &state);
	void frameUpdate02(GameState &state);
	void frameUpdate03(GameState &state);
	void frameUpdate04(GameState &state);
	void frameUpdate05(GameState &state);
	void frameUpdate06(GameState &state);
	void frameUpdate07(GameState &state);
	void frameUpdate08(GameState &state);
	void frameUpdate09(GameState &state);
	void frameUpdate10(GameState &state);
	void frameUpdate11(GameState &state);
	void frameUpdate12(GameState &state);

	void script(int entry);
	void palette(uint32 address);
	/** Queues draw list `index` of the offset table at `table`. */
	void drawList(uint32 table, int index);
	/** Counts the countdown down; true when it reaches 0. */
	static bool countDown(GameState &state);
	static void goTo(GameState &state, int proc);
	/**
	 * A notice from step `firstStep` on: when `done` it goes on to `next`; else it
	 * fades in over 17 frames, shows setup entry `entry` and stays.
	 */
	void notice(GameState &state, int firstStep, bool done, int next, int entry);
	void optionsMenu(GameState &state);
	void calibration(GameState &state);
	/** The next used slot from the cursor in `step` (+1 or -1), at most four tries. */
	uint16 nextUsedSlot(uint16 usedSlots, int step) const;

	GlimmarkEngine *_engine;
	SceneModule *_module;
	uint16 _menuRow = 0;
	uint16 _slotCursor = 0;
	uint16 _frameCounter = 0;
	uint8 _cancelled = 0;
	uint8 _choice = 0;
	uint8 _choiceValue = 1;
};

} // namespace Glimmark

#endif
