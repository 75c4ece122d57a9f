#ifndef GLIMMARK_GLIMMARK_H
#define GLIMMARK_GLIMMARK_H

#include "engine/engine.h"

#include "detection.h"
#include "frame_clock.h"
#include "gamestate.h"
#include "resources/resource.h"

namespace Glimmark {

class ActionSequenceHandler;
class FanTranslationHandler;
class CmdQueue;
class GraphicsEngine;
class InputHandler;
class MemAccessHandler;
class SaveLoadManager;
class ScriptEngine;
class SoundEngine;
class UI;

/** The music and effect volumes the host's sound settings ask for (0-255). */
struct SoundVolumes {
	int music;
	int sfx;
};
SoundVolumes configuredSoundVolumes();

/**
 * The engine object: owns every component, starts them in a fixed order in
 * run() and runs game cycles of 59.94 Hz frames until the host asks to quit.
 */
class GlimmarkEngine : public Engine {
public:
	/** Frames from a restart request to the new game cycle. */
	static const uint16 kRestartFrames = 100;

	GlimmarkEngine(OSystem *system, const GameDescription &desc);
	~GlimmarkEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	void syncSoundSettings() override;
	void applyGameSettings() override;
	Common::Error loadGameState(int slot) override;
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override;
	Common::Error saveGameState(int slot, const Common::String &desc, bool isAutosave = false) override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;
	void pauseEngineIntern(bool pause) override;

	/** Creates every component in start-up order; the first failure is returned. */
	Common::Error initialize();
	/** One game cycle: boot logo, then frames until the host quits or the game restarts. */
	void start();
	/** One frame of a game cycle, without the wait for its end. */
	void runFrame(GameState &state);
	/** The main state machine: script passes, the verb menu, game start, end and restart. */
	void updateMainState(GameState &state);
	/** The module state machine: start menu, opening, play and closing. */
	void updateModuleState(GameState &state);

	void calibrateLightGun(GameState &state);
	void enableLightGun(bool on);
	bool lightGunEnabled() const { return _lightGunEnabled; }

	const GameDescription &description() const { return _desc; }
	FIO *fio() const { return _fio; }
	SceneModule *module() const { return _module; }
	/** Makes `module` the current program module, deleting the previous one. */
	void setModule(SceneModule *module);
	ResourcePointer *subcode() const { return _scd; }
	GraphicsEngine *gfx() const { return _gfx; }
	SoundEngine *sound() const { return _snd; }
	SaveLoadManager *saveLoad() const { return _saveLoad; }
	CmdQueue *cmdQueue() const { return _cmdQueue; }
	UI *ui() const { return _ui; }
	InputHandler *input() const { return _input; }
	ActionSequenceHandler *actionSeq() const { return _actionSeq; }
	MemAccessHandler *memHandler() const { return _memHandler; }
	ScriptEngine *script() const { return _script; }
	FanTranslationHandler *translator() const { return _translator; }
	const VMInfo &vmInfo() const { return _vmInfo; }
	bool settingsChanged() const { return _settingsChanged; }
	uint16 restartCountdown() const { return _restartCountdown; }
	uint8 reservedSaveByte() const { return _reservedSaveByte; }
	void setReservedSaveByte(uint8 value) { _reservedSaveByte = value; }

	/** Disc files and the subcode image; false when either is missing. */
	bool initResource();

private:
	bool initSound();
	bool initGfx();
	void playBootLogoAnimation(GameState &state);
	/** Frame start: the frame clock's end time from the host clock. */
	void beginFrame();
	/** Frame end: lateFrames from the host clock, then the wait for the end time. */
	void endFrame();
	/** Commits what the state machine queued. */
	void commitQueue();
	/** Replaces the current module with disc file `no`. */
	void loadModule(int no);
	void runModule(GameState &state);
	void updateOpening(GameState &state);
	void updateClosing(GameState &state);

	FrameClock _clock;
	uint16 _restartCountdown = 0;
	bool _settingsChanged = false;
	SaveLoadManager *_saveLoad = nullptr;
	GameDescription _desc;
	FIO *_fio = nullptr;
	SceneModule *_module = nullptr;
	ResourcePointer *_scd = nullptr;
	GraphicsEngine *_gfx = nullptr;
	VMInfo _vmInfo;
	ActionSequenceHandler *_actionSeq = nullptr;
	UI *_ui = nullptr;
	SoundEngine *_snd = nullptr;
	CmdQueue *_cmdQueue = nullptr;
	MemAccessHandler *_memHandler = nullptr;
	ScriptEngine *_script = nullptr;
	FanTranslationHandler *_translator = nullptr;
	InputHandler *_input = nullptr;
	bool _lightGunEnabled = false;
	uint8 _reservedSaveByte = 0;
};

} // namespace Glimmark

#endif
