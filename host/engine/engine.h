#ifndef ENGINE_ENGINE_H
#define ENGINE_ENGINE_H

#include "common/array.h"
#include "common/error.h"
#include "common/str.h"
#include "common/ustr.h"

#include <memory>

class Engine;
class MetaEngine;
class OSystem;

namespace Audio {
class Mixer;
} // namespace Audio

namespace Common {
class FSNode;
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Graphics {
struct HotspotInfo;
class HotspotRenderer;
} // namespace Graphics

namespace GUI {
class Dialog;
class Debugger;
/**
 * Destroys a console installed with Engine::setDebugger(). Defined by the GUI
 * layer, which knows the class; the engine layer only holds the pointer.
 */
void destroyDebugger(Debugger *debugger);
} // namespace GUI

/**
 * Proof of one pause request. While any token is held the engine is paused;
 * releasing the last one resumes it. Tokens move but do not copy; releasing
 * an empty (default-constructed, moved-from or cleared) token does nothing.
 * A token must not outlive its engine.
 */
class PauseToken {
public:
	PauseToken() = default;
	PauseToken(PauseToken &&other) noexcept;
	PauseToken &operator=(PauseToken &&other) noexcept;
	PauseToken(const PauseToken &) = delete;
	PauseToken &operator=(const PauseToken &) = delete;
	~PauseToken();

	/** Releases the pause request now; the token is empty afterwards. */
	void clear();
	bool isActive() const { return _engine != nullptr; }

private:
	friend class Engine;
	explicit PauseToken(Engine *engine) : _engine(engine) {}

	Engine *_engine = nullptr;
};

/**
 * The running game. A plug-in subclasses it and implements run(); the host
 * builds it through the meta engine, calls run() once and deletes it.
 *
 * The virtual functions keep the slot order every plug-in is built against;
 * new virtual functions go at the end only.
 */
class Engine {
public:
	enum EngineFeature {
		kSupportsSubtitleOptions = 0,
		kSupportsReturnToLauncher = 1,
		kSupportsLoadingDuringRuntime = 2,
		kSupportsSavingDuringRuntime = 3,
		kSupportsChangingOptionsDuringRuntime = 4
	};

	/** Reads the target name from the active configuration domain and becomes g_engine. */
	explicit Engine(OSystem *syst);
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	// 0: runs a host dialog modally while the engine is paused; returns its result.
	virtual int runDialog(GUI::Dialog &dialog);
	// 1-2: deletes the console.
	virtual ~Engine();
	// 3: adds the game folder to the search set ("game", priority 0, depth 4).
	virtual void initializePath(const Common::FSNode &gamePath);
	// 4
	virtual Common::Error run() = 0;
	// 5: turns an error text into the text shown; default: copies it.
	virtual void errorString(const char *bufInput, char *bufOutput, int bufOutputSize);
	// 6
	virtual GUI::Debugger *getDebugger();
	// 7
	virtual bool hasFeature(EngineFeature f) const;
	// 8: mixer volumes from "music_volume", "sfx_volume", "speech_volume", all 0 while "mute".
	virtual void syncSoundSettings();
	// 9
	virtual void applyGameSettings();
	// 10: toggles "mute", then syncSoundSettings().
	virtual void flipMute();
	// 11: "<target>.<slot, 3 digits>".
	virtual Common::String getSaveStateName(int slot) const;
	// 12: loads the save: restores the play time from its header and gives
	// loadGameStream() exactly the engine's payload.
	virtual Common::Error loadGameState(int slot);
	// 13: default kUnsupported.
	virtual Common::Error loadGameStream(Common::SeekableReadStream *stream);
	// 14
	virtual bool canLoadGameStateCurrently(Common::U32String *msg = nullptr);
	// 15: saveGameStream() into memory, then the extended header, then the file
	// written in one go; an error leaves an existing save untouched.
	virtual Common::Error saveGameState(int slot, const Common::String &desc, bool isAutosave = false);
	// 16: default kUnsupported.
	virtual Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false);
	// 17
	virtual bool canSaveGameStateCurrently(Common::U32String *msg = nullptr);
	// 18: pauses or resumes the mixer.
	virtual void pauseEngineIntern(bool pause);
	// 19-25: the hotspot overlay.
	virtual void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots);
	virtual void drawHotspots();
	virtual Graphics::HotspotRenderer *createHotspotRenderer();
	virtual bool hideCursorForHotspots() const;
	virtual bool hotspotDirty();
	virtual void showHotspots(bool show);
	/** 0 = shown while the key is held, 1 = toggled by the key. */
	virtual int hotspotsKeyMode() const;
	// 26
	virtual bool canSaveAutosaveCurrently();
	// 27
	virtual int getAutosaveSlot() const;
	// 28-30: add-on folders; none of ours has any.
	virtual bool gameTypeHasAddOns() const;
	virtual bool dirCanBeGameAddOn(const Common::FSNode &dir) const;
	virtual bool dirMustBeGameAddOn(const Common::FSNode &dir) const;

	// --- Quitting ---

	/**
	 * True once quitGame() was called on the running engine, or once the
	 * event manager delivered a quit or return-to-launcher event.
	 */
	static bool shouldQuit();
	/** Asks the running engine to end (no event is sent). */
	static void quitGame();
	/** True when the end was a return-to-launcher request. */
	static bool shouldReturnToLauncher();

	// --- Pausing and play time ---

	/** Pauses the engine until the token is released; nests. */
	PauseToken pauseEngine();
	bool isPaused() const { return _pauseLevel > 0; }
	int getPauseLevel() const { return _pauseLevel; }

	/** Milliseconds played, paused time excluded. */
	uint32 getTotalPlayTime() const;
	void setTotalPlayTime(uint32 ms = 0);

	// --- Saving ---

	/**
	 * The save (load) chooser, then saveGameState() (loadGameState()) for the
	 * chosen slot; a failure is shown in an error box. True when a save was
	 * written (loaded); false when cancelled or failed.
	 */
	bool saveGameDialog();
	bool loadGameDialog();
	/**
	 * Writes the autosave slot when "autosave_period" is above 0 and
	 * canSaveAutosaveCurrently() agrees. Called by the event manager when the
	 * period has passed, and by engines at moments they choose.
	 */
	void saveAutosaveIfEnabled();

	// --- Host services ---

	/**
	 * The in-game main menu (GUI::MainMenuDialog), with the engine paused. It
	 * comes back after Options, Help, and a cancelled save or load; Return to
	 * launcher and Quit push the matching event. When options were changed,
	 * syncSoundSettings() and applyGameSettings() follow. Returns normally
	 * even when a load ran loadGameStream() meanwhile. Does nothing while the
	 * menu is already open.
	 */
	void openMainMenuDialog();
	/** Text the main menu's Help button shows; none (no button) by default. */
	void setHelpText(const Common::U32String &text) { _helpText = text; }
	const Common::U32String &getHelpText() const { return _helpText; }
	/** Whether every bit of `bit` is set in "enhancements". */
	bool enhancementEnabled(int bit) const;
	/** Installs the console and takes ownership; installing a second one is fatal. */
	void setDebugger(GUI::Debugger *debugger);

	/** Set by the host before run(): the meta engine that built this engine. */
	void setMetaEngine(MetaEngine *metaEngine) { _metaEngine = metaEngine; }
	/** The meta engine that built this engine; fatal when the host set none. */
	MetaEngine &getMetaEngine() const;
	bool hasMetaEngine() const { return _metaEngine != nullptr; }

	/** Whether the hotspot overlay is currently on. */
	bool hotspotsShown() const { return _hotspotsShown; }
	/**
	 * The host's hotspot key went down (`pressed`) or up: shows the overlay
	 * while it is held (hotspotsKeyMode() 0) or toggles it on each press (1),
	 * through showHotspots(), then redraws it with drawHotspots().
	 */
	void handleHotspotKey(bool pressed);
	const Common::String &getTargetName() const { return _targetName; }

protected:
	OSystem *_system;
	/** Null until the host has a mixer; every use is guarded. */
	Audio::Mixer *_mixer;
	Common::String _targetName;
	int _pauseLevel = 0;
	GUI::Debugger *_debugger = nullptr;

private:
	class Hooks;
	friend class PauseToken;
	friend class Hooks;

	void resumeEngine();
	uint32 now() const;
	/** Called at every event poll: starts the autosave once its period has passed. */
	void checkAutosave();
	/** Hands the volumes to the mixer (0-256 each). */
	void applyMixerVolumes(int music, int sfx, int speech);
	/** Pauses or resumes every mixer channel. */
	void pauseMixer(bool pause);

	MetaEngine *_metaEngine = nullptr;
	std::unique_ptr<Hooks> _hooks;
	bool _quitRequested = false;
	bool _hotspotsShown = false;
	bool _mainMenuOpen = false;
	Common::U32String _helpText;
	/** getMillis() when play time 0 would have started. */
	uint32 _engineStartTime = 0;
	/** getMillis() when the current pause began. */
	uint32 _pauseStartTime = 0;
	uint32 _lastAutosaveTime = 0;
};

/** The running engine, or null. */
extern Engine *g_engine;

#endif
