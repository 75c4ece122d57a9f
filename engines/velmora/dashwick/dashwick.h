#ifndef VELMORA_DASHWICK_DASHWICK_H
#define VELMORA_DASHWICK_DASHWICK_H

#include "common/array.h"
#include "common/error.h"
#include "common/keymap.h"
#include "common/language.h"
#include "engine/engine.h"

#include "dashwick/types.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/menu.h"
#include "dashwick/ui/presentation.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"

#include <functional>

namespace Common {
class FSNode;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class DashwickAudio;
class DashwickInventory;
class DashwickMenu;
class DashwickScene;
class DashwickUI;

/**
 * The second game's engine object: a 1024 x 768 16-bit game with its own
 * room framework. It owns the text catalogue, the audio, the current save
 * state, the inventory, the interface and the one current scene, and runs
 * the game's only loop: host events to interface actions, scene update,
 * room and chapter changes, drawing, a 16 ms sleep.
 */
class DashwickEngine : public Engine {
public:
	static const int kThumbnailWidth = 160;
	static const int kThumbnailHeight = 100;
	static const int kScreenWidth = 1024;
	static const int kScreenHeight = 768;
	static const int kViewTop = 84;
	static const int kViewBottom = 684;
	static const uint32 kFrameTime = 16;
	static const uint32 kIntroFrameTime = 10;
	static const uint32 kExitClickWait = 500;
	static const int kExitClickSlack = 4;
	static const int kPanLeftEdge = 23;
	static const int kPanRightEdge = 1000;

	DashwickEngine(OSystem *syst, Common::Language language, DashwickGameType type);
	~DashwickEngine() override;

	Common::Error run() override;
	/** The game folder, its data sub-folders, and on an uninstalled full-game disc the installer cabinet. */
	void initializePath(const Common::FSNode &gamePath) override;
	bool hasFeature(EngineFeature f) const override;
	void syncSoundSettings() override;
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override;
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override;
	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false) override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;
	/** The hotspots of the current room in plain play; none while there is no room. */
	void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) override;
	Graphics::HotspotRenderer *createHotspotRenderer() override;
	bool hideCursorForHotspots() const override { return false; }

	/** The save thumbnail sampled from the room view; false when no room is shown. */
	bool copySaveThumbnail(Graphics::Surface &thumb);

	/** A new scene for `room`, or null when this game type has none. */
	virtual DashwickScene *createScene(uint16 room);
	/** Moves the game to the room the current scene asks for. */
	Common::Error changeScene();
	/** Hands the interface the scene's state of this frame; the mouse position. */
	Common::Point updateUI(uint32 now);
	bool canPan() const;
	void updateSoundListener();

	/** The settings the menu shows, from the configuration. */
	DashwickMenu::Settings readSettings() const;
	/** Writes `settings` to the configuration (the volumes only when changed or forced) and applies them. */
	void applySettings(const DashwickMenu::Settings &settings, bool forceVolume);

	/** The chapter the player has reached, 0..6. */
	uint8 unlockedChapter() const;
	void unlockChapter(uint8 chapter);
	Common::Error startChapter(DashwickMenu &menu, uint8 chapter, bool carryOver);
	Common::Error selectChapter(DashwickMenu &menu);
	Common::Error playIntro(DashwickMenu &menu, uint8 chapter, int mode);
	Common::Error playEnding(DashwickMenu &menu);
	/** The pause menu over `background`; in chapter mode (`chapters` 1..6) the chosen chapter, else -1. */
	int pauseMenu(DashwickMenu &menu, Graphics::ManagedSurface &background, int chapters);
	/** The pause and chapter menu for one run. */
	virtual DashwickMenu *createMenu();

	/** The keymap the launcher and the event manager use for "dashwick" targets. */
	static Common::KeymapArray initKeymaps();
	static void registerDefaultSettings();

	Common::Language getLanguage() const { return _language; }
	const DashwickSaveState &state() const { return _state; }
	const DashwickStrings &strings() const { return _strings; }
	DashwickGameType getGameType() const { return _gameType; }
	bool isDemo() const { return _gameType != kDashwickFullGame; }
	DashwickScene *scene() const { return _scene; }
	DashwickInventory *inventory() const { return _inventory; }
	DashwickUI *ui() const { return _ui; }
	DashwickAudio &audio() { return *_audio; }
	bool sceneStarted() const { return _sceneStarted; }
	bool exitSoundPending() const { return _exitSoundPending; }
	bool exitClickPending() const { return _exitClickPending; }

private:
	/** A first click on a skippable exit, held back for a possible second one. */
	struct ExitClick {
		Common::Point point;
		DashwickVerb verb = kDashwickVerbNone;
		uint8 hotspot = 0;
		uint32 time = 0;
	};
	/** What one drain of the event queue asks for. */
	struct LoopInput {
		bool menu = false;
		bool scrollLeft = false;
		bool scrollRight = false;
	};

	Common::Error startUp(DashwickMenu &menu, bool &play);
	/** Runs a full-screen presentation until it finishes, the host quits or a game is loaded. */
	template<typename Presentation>
	void runPresentation(DashwickMenu &menu, Presentation &presentation, Graphics::ManagedSurface &screen,
	                     uint32 frameTime, const std::function<void()> &drawFrame);
	Common::Error mainLoop(DashwickMenu &menu);
	void beginPlay();
	void handleEvent(const Common::Event &event, uint32 now, LoopInput &input);
	/** Turns a host event into a menu command; `textEntry` while a save description is typed. */
	DashwickMenu::Command menuCommand(DashwickMenu &menu, const Common::Event &event) const;
	/** Carries out a menu command; true when it closes the menu. */
	bool runMenuCommand(DashwickMenu &menu, DashwickMenu::Command command, int &result);
	void handleClick(const Common::Event &event, uint32 now, LoopInput &input);
	void handleAction(uint32 action, bool pressed, uint32 now, LoopInput &input);
	void deliverExitClick();
	int panRequest(Common::Point mouse, const LoopInput &input) const;
	void drawFrame(uint32 now);
	bool subtitlesShown() const;
	void replaceScene(DashwickScene *scene);
	uint32 now() const { return getTotalPlayTime(); }

	Common::Language _language;
	DashwickGameType _gameType;
	bool _museumDemo;
	bool _restoredContent;
	DashwickStrings _strings;
	DashwickAudio *_audio;
	DashwickSaveState _state; ///< the current game state
	DashwickInventory *_inventory = nullptr;
	DashwickScene *_scene = nullptr;
	DashwickUI *_ui = nullptr;
	bool _presentationActive = false;
	bool _sceneStarted = false;
	bool _gameLoaded = false;
	bool _exitSoundPending = false;
	bool _exitClickPending = false;
	ExitClick _exitClick;
	DashwickPresentation::MouseState _mouse;
	Common::Point _mousePos;
};

} // namespace Velmora

#endif
