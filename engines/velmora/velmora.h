#ifndef VELMORA_VELMORA_H
#define VELMORA_VELMORA_H

#include "common/array.h"
#include "common/error.h"
#include "common/language.h"
#include "common/str.h"
#include "common/types.h"
#include "engine/advancedDetector.h"
#include "engine/engine.h"
#include "graphics/surface.h"

#include "cursor.h"
#include "debug_channels.h"
#include "game_strings.h"
#include "gameplay_state.h"
#include "sound/audio_players.h"
#include "text_translation.h"

namespace Common {
class Serializer;
} // namespace Common

namespace Velmora {

class Console;
class GameplayLoopDelegate;
class VelmoraFont;

/**
 * The first game's engine object. It owns every service that outlives one
 * scene; scenes are built on the stack of their runner and reach the services
 * and the saved GameplayState through the engine pointer they are given.
 *
 * The flow members after the gameplay state live outside the save: only
 * construction resets them, except the leave request, which run() clears
 * before each scene and a successful load sets.
 */
class VelmoraEngine : public Engine {
public:
	VelmoraEngine(OSystem *syst, const ADGameDescription *desc);
	~VelmoraEngine() override;

	// --- Host hooks ---------------------------------------------------------

	/** The host's game folder; the demo also looks in GRUMLETS folders next to it. */
	void initializePath(const Common::FSNode &gamePath) override;
	/** Start-up and main flow (main_flow.cpp). */
	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	/** Configuration to the option fields of the gameplay state and to the mixer. */
	void syncSoundSettings() override;

	// Save and load (savegame.cpp).
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override;
	bool canLoadGameStateCurrently(Common::U32String *message = nullptr) override;
	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false) override;
	bool canSaveGameStateCurrently(Common::U32String *message = nullptr) override;
	/** Writes or reads the save body after its version word, in its fixed order. */
	Common::Error syncGameStream(Common::Serializer &s);
	/** Repairs a freshly read state to the ranges the rooms expect. */
	void normalizeLoadedGameState();

	// Hotspot overlay.
	void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) override;
	Graphics::HotspotRenderer *createHotspotRenderer() override;
	bool hideCursorForHotspots() const override;

	/**
	 * Plays scenes from the current gameplay state until the state leaves the
	 * scene table or the host quits (0), or a scene fails (11).
	 */
	Common::Error runMainLoop();
	/** One visit of the travel screen (state 0xFFFF); false when the flow must end with error 11. */
	bool runTravelStep();

	// --- Game description ---------------------------------------------------

	const ADGameDescription *getGameDescription() const { return _gameDescription; }
	Common::Language getLanguage() const;
	Common::Platform getPlatform() const;
	bool isDemo() const;
	bool isFirstEdition() const;
	/** Every full game has speech; of the demos only the Spanish Windows one. */
	bool hasSpeechData() const;
	bool subtitlesEnabled() const;
	bool restoredContentEnabled() const { return _restoredContent; }
	bool positionalAudioEnabled() const { return _positionalAudio; }

	// --- Services the scenes use ---------------------------------------------

	GameplayState &gameplayState() { return _gameplayState; }
	const GameplayState &gameplayState() const { return _gameplayState; }
	TextTranslation &textTranslation() { return _textTranslation; }
	const TextTranslation &textTranslation() const { return _textTranslation; }
	const VelmoraGameStrings &gameStrings() const { return _gameStrings; }
	VelmoraFont *font() const { return _font; }
	VelmoraCursor &cursor() { return _cursor; }
	MusicPlayer &presentationMusic() { return _presentationMusic; }
	MusicPlayer &gameplayMusic() { return _gameplayMusic; }

	// --- Flow flags -----------------------------------------------------------

	/** Whether the running scene was asked to stop at once (tested with shouldQuit()). */
	bool leaveCurrentFlowRequested() const { return _leaveCurrentFlow; }
	void requestLeaveCurrentFlow() { _leaveCurrentFlow = true; }
	void clearLeaveCurrentFlow() { _leaveCurrentFlow = false; }
	/** Whether the running scene should end: the leave request or the host's quit. */
	bool shouldLeaveCurrentFlow() const { return _leaveCurrentFlow || shouldQuit(); }

	/** Schedules the console's puzzle solution for room `scene` (0 = none). */
	void setDebugSolveSceneNumber(uint16 scene) { _debugSolveSceneNumber = scene; }
	uint16 debugSolveSceneNumber() const { return _debugSolveSceneNumber; }
	/** True once, and clears the request, when the console asked to solve `scene`. */
	bool consumeDebugSceneSolveRequest(uint16 scene);

	/** Room 7100 flips it each time it plays its rescue entry; never saved. */
	uint8 rescueEntryToggle() const { return _rescueEntryToggle; }
	void setRescueEntryToggle(uint8 value) { _rescueEntryToggle = value; }

	/** Saving is allowed only while a menu opened over a room is up. */
	bool inGameplayMenu() const { return _inGameplayMenu; }
	void setInGameplayMenu(bool inMenu) { _inGameplayMenu = inMenu; }

	// --- Thumbnails -------------------------------------------------------------

	/** Keeps a thumbnail of the screen now, so a save made from a menu shows the game. */
	void captureLastGameplayThumbnail();
	/** The kept thumbnail into `out`; false when there is none. */
	bool copyLastGameplayThumbnail(Graphics::Surface &out) const;
	bool hasLastGameplayThumbnail() const { return _hasLastGameplayThumbnail; }

	// --- Hotspot overlay ----------------------------------------------------------

	/** Lets the host overlay show `room`'s hotspots for this frame when the overlay is on. */
	void drawSceneHotspots(const GameplayLoopDelegate *room);

	// --- Settings ---------------------------------------------------------------------

	/** The option fields of the gameplay state to the configuration, then syncSoundSettings(). */
	void syncSoundSettingsFromGameState();
	/** Display name of the subtitle language cycleSubtitleLanguage() would pick. */
	Common::String nextSubtitleLanguageName() const;
	/** Untranslated text, first language, ..., last language, untranslated text again. */
	void cycleSubtitleLanguage();

private:
	friend class Console;

	/** Index into the catalogue's languages of the language after the current one. */
	uint nextSubtitleLanguageIndex() const;

	// Start-up steps (main_flow.cpp).
	void loadTranslationAtStartup();
	Common::Error startNewGame();
	Common::Error runIntroChain(int entry);

	const ADGameDescription *_gameDescription;
	bool _restoredContent;
	bool _positionalAudio;
	TextTranslation _textTranslation;
	VelmoraGameStrings _gameStrings;
	VelmoraFont *_font;
	VelmoraCursor _cursor;
	MusicPlayer _presentationMusic;
	MusicPlayer _gameplayMusic;
	GameplayState _gameplayState;
	Graphics::Surface _lastGameplayThumbnail;
	bool _hasLastGameplayThumbnail;
	bool _leaveCurrentFlow;
	uint16 _debugSolveSceneNumber;
	uint8 _rescueEntryToggle;
	bool _inGameplayMenu;
	const GameplayLoopDelegate *_hotspotDelegate;
};

// Host volume keys run 0..256 and the text speed 0..255; the game keeps both
// on its own 0..200 scale. Reading back a value written from a game byte
// gives the same byte.
uint8 gameVolumeFromConfig(int value);
int configVolumeFromGame(uint8 value);
uint8 gameTextSpeedFromConfig(int value);
int configTextSpeedFromGame(uint8 value);

/**
 * Appends the named hotspots of a room whose gameplay loop is running, read
 * from its hotspot table over its colour-coded picture at its viewport.
 * Belongs to the room runtime.
 */
void appendGameplayLoopHotspots(const GameplayLoopDelegate &room, Common::Array<Graphics::HotspotInfo> &out);

/**
 * The configuration key that keeps the subtitle language chosen in the game's
 * menu: a catalogue language code, empty for the game's own text. The host's
 * "language" key names the target's game language and is never written.
 */
extern const char *const kSubtitleLanguageKey;

/** "Espa\xA4ol": the name of the game's own (untranslated) text. */
extern const char *const kUntranslatedLanguageName;

} // namespace Velmora

#endif
