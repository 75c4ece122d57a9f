#ifndef WENDLE_OLM_H
#define WENDLE_OLM_H

#include "audio/mixer.h"
#include "common/archive.h"
#include "common/array.h"
#include "common/error.h"
#include "common/keyboard.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/ustr.h"
#include "engine/engine.h"
#include "graphics/pixelformat.h"

#include "cinema/cinema_viewer.h"
#include "detection.h"
#include "media/movie_decoder.h"
#include "resources/exe_tables.h"
#include "resources/save_format.h"
#include "script/script_machine.h"
#include "translation/olm_translation.h"

#include <memory>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {
class Font;
class FontSJIS;
class Screen;
struct Surface;
} // namespace Graphics

namespace Olm {

/** The custom keymap actions of "olm-default". */
enum KeymapAction {
	kActionInteract = 0,
	kActionEscape = 1,
	kActionSkip = 2,
	kActionChoice1 = 3, ///< choices 1 to 8 are 3 to 10
	kActionMoveChoice = 11
};

/** What is on screen; the main loop's timers and the click handler follow it. */
enum ScreenMode {
	kScreenTitle = 0,
	kScreenMainScene = 1,
	kScreenMap = 2,
	kScreenSystemMenu = 3,
	kScreenComputer = 4,
	kScreenComputerDetail = 5,
	kScreenStill = 6,
	kScreenSceneReplay = 7,
	kScreenMapReplay = 8,
	kScreenGameOver = 9,
	kScreenLogo = 10
};

/** One entry of a built-in button table; the first row of a table carries only its id. */
struct ButtonControlRecord {
	int32 id;
	int32 x;
	int32 y;
	int32 width;
	int32 height;

	Common::Rect rect() const { return Common::Rect(x, y, x + width, y + height); }
	bool hit(const Common::Point &p) const {
		return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height;
	}
};

const int kScreenWidth = 640;
const int kScreenHeight = 480;
const uint32 kNoCaptionFrame = 99999;
const int kStillCount = 8;
extern const int32 kStillImageDurationTicks[kStillCount];
extern const char *const kStillImageHighColorPaths[kStillCount];
extern const ButtonControlRecord kTitleButtonTable[5];
extern const ButtonControlRecord kSceneChoiceButtonTable[10];
extern const ButtonControlRecord kMapButtonTable[19];
extern const int32 kMapButtonSecondaryStateIndexTable[19];
extern const ButtonControlRecord kSystemSubmodeButtonTable[5];
extern const ButtonControlRecord kSystemButtonTable[9];
extern const Common::Rect kMapSubmodeMovieBackdropRect;
extern const Common::Rect kMapSubmodeMciControlHitRect;

/** The Olm engine: the whole wendle game. */
class OlmEngine : public Engine, public ScriptContext, public TranslatedTextSource {
public:
	OlmEngine(OSystem *syst, const WendleGameDescription *gameDesc);
	~OlmEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	Common::Error loadGameState(int slot) override;
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override;
	Common::Error saveGameState(int slot, const Common::String &desc, bool isAutosave = false) override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;
	bool canSaveAutosaveCurrently() override;
	void pauseEngineIntern(bool pause) override;

	// ---- start-up and main loop ---------------------------------------------
	/** Start-up steps up to the logo; run() then enters the main loop. */
	Common::Error startUp();
	void mainLoop();
	/** One pass of the main loop; false when the game is to end. */
	bool mainLoopPass();
	/** A pass's movie work: the frame that is due, the caption that is due; true when the screen was updated. */
	bool presentMovieFrame();
	void clearDisplayAndResetState();
	bool isKorean() const;
	bool isJapanese() const;

	// ---- script and state ----------------------------------------------------
	bool loadByteFile(const Common::String &name, Common::Array<byte> &out) const;
	bool loadScriptData();
	void resetGameState();
	uint32 &stateDword(uint32 offset) { return _script.stateDword(offset); }
	uint32 stateDword(uint32 offset) const { return _script.stateDword(offset); }
	uint32 &state(StateOffset offset) { return _script.word(offset); }
	uint32 state(StateOffset offset) const { return _script.word(offset); }
	ScriptMachine &script() { return _script; }
	void processGameStateDispatcher(bool runScript);
	void jumpToCheatSequence(uint32 id);

	// ---- executable texts ----------------------------------------------------
	bool loadExecutableDataTables();
	Common::U32String decodeExecutableTextForDisplay(const Common::String &raw) const override;
	bool isTextTranslationActive() const override { return textTranslationActive; }
	const TextTranslationData &textTranslationData() const override { return textTranslation; }
	Common::U32String translateTextForDisplay(TextTranslationType type, uint a, uint b,
	                                          const Common::U32String &untranslated,
	                                          bool *translated = nullptr) const;
	Common::U32String translateSystemTextForDisplay(const char *name, const Common::U32String &untranslated,
	                                                bool *translated = nullptr) const;
	Common::U32String formatSystemTextForDisplay(const char *name, const Common::String &executableFormat,
	                                             int value) const;
	Common::U32String formatSystemClockTextForDisplay(const char *name, const Common::String &executableFormat,
	                                                  int slot, int day, int minutes) const;

	// ---- disc and media access -------------------------------------------------
	bool initializeSearchPaths();
	Common::SeekableReadStream *createProgramReadStream(const Common::String &name) const;
	Common::SeekableReadStream *createDiscReadStream(int disc, const Common::String &name) const;
	Common::SeekableReadStream *createActiveDiscReadStream(const Common::String &name) const;
	Common::SeekableReadStream *createMovieReadStream(int n) const;
	Common::SeekableReadStream *createDiscImageReadStream(int disc, const Common::String &name,
	                                                      Common::String &foundName, bool searchAllDiscs) const;
	Graphics::Surface *loadImageFromStream(Common::SeekableReadStream *stream, const Common::String &name) const;
	Graphics::Surface *loadDiscBitmap(const Common::String &name) const;
	Graphics::Surface *loadDiscBitmapFromAnyDisc(const Common::String &name) const;
	Graphics::Surface *loadProgramBitmap(const Common::String &name) const;
	const Graphics::Surface *getUiBitmap(const Common::String &name);
	Graphics::Surface *loadBitmap(const Common::String &name);
	bool switchActiveMediaDisc(int disc);
	void checkCurrentMediaPathReady();
	int activeDisc() const;

	// ---- saves ---------------------------------------------------------------
	bool readSaveSlotHeader(int slot, int32 &discIndex, int32 &clockTicks) const;
	void writeContinueState();
	void resetTransientRuntimeStateAfterLoad();

	// ---- movies and music ----------------------------------------------------
	bool playNumberedMovie(int n, bool withoutBackground);
	bool processPendingMovieRequest();
	void processQueuedMovieSequence();
	void stopActiveMovie();
	void stopActiveMovieAndDispatch();
	/** The end of a numbered movie, skipped or run out. */
	void finishActiveMovie(bool skipped);
	Common::Point getActiveMoviePosition() const;
	bool shouldDrawMovieControlStrip() const;
	void drawMovieControlStrip(int faceX, bool update);
	void drawSceneChoiceControlStrip(int faceX, bool update);
	void drawMapSubmodeMovieBackdrop(bool update);
	void playUiSound();
	void startMenuBackgroundMusic();
	void updateMenuBackgroundMusic();
	void stopMenuBackgroundMusic();
	void startGameOverMusic();
	void stopGameOverMusic();
	void startSceneIdleMovie();
	void stopSceneIdleMovie();
	std::unique_ptr<MovieDecoder> openMovie(Common::SeekableReadStream *stream, Audio::Mixer::SoundType type,
	                                        bool screenFormat) const;

	// ---- captions -------------------------------------------------------------
	void loadTimedCaptionRecord(int movieNumber);
	void loadNextTimedCaptionText();
	bool drawTimedVideoTextOverlay();
	Common::Rect getCaptionBackingRect(const Common::String &raw, const Common::U32String &text,
	                                   const Common::Rect &area) const;
	void drawCaptionTextBlock(const Common::String &raw, const Common::U32String &text, const Common::Rect &area,
	                          uint32 color);
	void restoreActiveCaptionBackingRect();
	void restoreCaptionBackingRect(const Common::Rect &r);
	void clearTimedCaptions();

	// ---- events ---------------------------------------------------------------
	bool pollEvents(bool processInput = true);
	void delayWithEventPolling(uint32 ms, bool processInput = true);
	void serviceCursorRefresh(bool screenJustUpdated);
	void handleLeftButtonDown(const Common::Point &p);
	void handleKeyDown(const Common::KeyState &key);
	void handleCustomAction(int action);
	void skipAction();
	void skipActiveMovieWithStrip();
	bool dispatchComputerMainControls();
	bool dispatchComputerDetailControls();
	bool showComputerScreen();
	bool showComputerDetailScreen(uint32 value);
	bool ensureComputerArt();
	void drawComputerButton(const ButtonControlRecord &source, const ButtonControlRecord &destination);
	void drawComputerButtonPressed(const ButtonControlRecord &record, int artX, int artY);
	void drawComputerUnavailableMarker(const ButtonControlRecord &slot);
	void drawComputerConditionalChoiceControls(const ButtonControlRecord *records, int first, int count);
	void drawComputerChoiceGroupControls();
	void drawXorRectangleBorder(const Common::Rect &r);
	void processXorRectangleBorderAnimation(bool expand, const Common::Rect &a, const Common::Rect &b);
	/** A card page for `value` and page `page`, translated when a package asks for it; null when missing. */
	Graphics::Surface *loadComputerCard(uint32 value, int page);
	/** The computer screens' key handler; true when the key was taken. */
	bool handleComputerKey(Common::KeyCode key);
	/** The computer screens' click handler; true when the click was taken. */
	bool handleComputerClick(const Common::Point &p);

	// ---- screens: logo, title, stills, game over ---------------------------------
	void blitScreenWithLineReveal(const Graphics::Surface &src, bool updateAtEnd);
	bool showInitialLogoScreen();
	bool transitionFromLogoToTitle();
	bool showTitleScreen();
	void drawTitleButton(uint n, bool pressed);
	void restoreTitleScreenRegion(const Common::Rect &r, bool update);
	void startNewGameFromTitle();
	bool showPendingStillImageScreen();
	void completePendingStillImageScreen();
	bool dispatchGameOverScreen();
	bool dispatchEndingStillDisplayState();
	void handleTitleClick(const Common::Point &p);
	/** Runs the movie gallery until it is left, then rebuilds the title. */
	void runCinemaViewer();

	// ---- scene choices, clock and day chip ----------------------------------------
	bool showActiveSceneChoiceControls();
	void drawSceneChoiceButtons(int set, bool update, int button);
	bool isSceneChoiceButtonVisible(int button) const;
	void handleSceneChoiceClick(const Common::Point &p);
	void handleSceneChoiceKeyboardSelection(int n);
	void handleSceneChoiceSelection(int button);
	void captureSceneChoiceBacking();
	void restoreSceneChoiceBacking(bool update);
	void freeSceneChoiceBacking();
	void clearSceneChoiceAfterSelection();
	void notifyGameClockTicksChanged() override;
	void applyPendingClockTickDelta();
	void renderClockAndChipToSurface(Graphics::Surface &dst, int hours, int minutes);
	void drawAnalogClockAndChip(int hours, int minutes, bool update);
	void drawClockAndChipIndicator(bool update);
	bool drawMainSceneScreen(bool reveal);
	void showMainSceneScreen();

	// ---- map ---------------------------------------------------------------------
	bool dispatchMapMoveControls();
	bool showMapScreen();
	void composeMapControlsToSurface(Graphics::Surface &dest, const Graphics::Surface &mapBitmap);
	void drawMapButtonPressed(uint row, bool updateScreen);
	bool handleMapControlClick(const Common::Point &p);
	bool openMapMoveMovie();
	void stopMapMoveMovie();
	bool isMapButtonEnabled(uint row) const;

	// ---- system menu ---------------------------------------------------------------
	void enterSystemMenu();
	bool showSystemScreen();
	void drawSystemSubmodeButtons(bool update);
	void drawSystemSubmodeButton(int id, bool pressed, bool update);
	void drawSystemSaveLoadSlots(bool update);
	void drawSystemWaveVolumeIndicator(bool update);
	void syncSystemWaveVolumeFromMixer();
	void applySystemWaveVolume();
	bool handleSystemWaveVolumeClick(const Common::Point &p);
	bool handleSystemClick(const Common::Point &p);
	bool handleSaveLoadSlotClick(const Common::Point &p);
	void activateSystemExitButton();
	bool showSystemConfirmationDialog(const Common::U32String &text, bool withCancel);

	// ---- drawing helpers -------------------------------------------------------------
	uint32 screenColor(byte r, byte g, byte b) const;
	/** Copies `srcRect` of `src` to (x, y) of the screen, clipped to both, and marks it dirty. */
	void copyToScreen(const Graphics::Surface &src, const Common::Rect &srcRect, int x, int y);
	/** Copies a surface to (x, y) of another, clipped to both. */
	static void copyClipped(Graphics::Surface &dst, const Graphics::Surface &src, const Common::Rect &srcRect, int x,
	                        int y);
	void fillScreenRect(const Common::Rect &r, uint32 color);
	void updateScreen();
	/** A font for labels: the owner-draw font, else the host's. */
	const Graphics::Font *labelFont() const;
	/** Draws raw Shift-JIS bytes with the SJIS font; returns the width drawn. */
	int drawSjisText(Graphics::Surface &dst, const Common::String &raw, int x, int y, int right, uint32 color) const;
	int sjisTextWidth(const Common::String &raw) const;
	void drawLabel(Graphics::Surface &dst, const Common::U32String &text, int x, int y, int w, uint32 color,
	               int align) const;

	// ---- fields ------------------------------------------------------------------
	const WendleGameDescription *_gameDescription;
	Graphics::PixelFormat _format;
	std::unique_ptr<Graphics::Screen> _screen;
	MovieDecoderFactory _movieDecoderFactory;

	Common::SearchSet _programSearchSet;
	Common::SearchSet _discSearchSets[5];

	Common::Array<byte> _checkBin, _lTblBin, _lTimBin, _allBin;
	Common::Array<byte> _captionFileData;

	ExecutableTexts _texts;

	/** The translation package chosen in the options, loaded at start; in use while textTranslationActive. */
	TextTranslationData textTranslation;
	bool textTranslationActive = false;

	std::unique_ptr<Graphics::FontSJIS> _sjisFont;
	std::unique_ptr<Graphics::Font> _captionFont, _largeFont, _ownerDrawFont;

	std::unique_ptr<MovieDecoder> _menuMusic, _gameOverMusic, _sceneIdleMovie, _mapMoveMusic, _activeMovie;

	Graphics::Surface *_titleSurface = nullptr;
	bool _titleSurfaceHasCinemaButton = false;
	bool _engineDataLoaded = false;
	bool _cinemaButtonVisible = false;

	// Interface bitmap cache: the chip slot and the general slot.
	Graphics::Surface *_chipBitmap = nullptr;
	Graphics::Surface *_uiBitmap = nullptr;
	Common::String _uiBitmapName;

	Graphics::Surface *_sceneChoiceBacking = nullptr;
	Common::Rect _sceneChoiceBackingRect;
	Audio::SoundHandle _uiSoundHandle;

	ScriptMachine _script;

	int32 _screenMode = kScreenTitle;
	int32 _logoTicks = 0, _stillTicks = 0, _gameOverTicks = 0;
	int32 _stillIndex = 0;
	int32 _pendingClockTickDelta = 0;
	int32 _sceneIdleTicks = 0;
	int32 _activeDisc = 1;

	uint32 _captionCursor = 0;
	uint32 _nextCaptionTime = kNoCaptionFrame;
	Common::U32String _captionText;
	Common::String _captionRawText;
	Common::Rect _captionBackingRect;

	int32 _screenModeBeforeMovie = 0;
	int32 _queuedMoviePosition = 0;
	uint32 _tickReferenceMillis = 0;
	int32 _lastReportedClockTicks = -1;
	uint32 _lastScreenUpdate = 0;
	Common::Point _mousePosition;

	bool _dispatchAfterMovie = false; ///< a numbered movie was started and its end is still to be handled
	bool _movieWithoutBackground = false;
	bool _moviePaused = false;
	bool _cursorHiddenByMovie = false;
	bool _cursorWasVisible = false;
	bool _cursorInstalled = false;

	bool _sceneChoiceActive = false;
	bool _mapControlsActive = false;
	int32 _sceneChoiceMoveButtonIndex = 0;
	int32 _sceneChoiceButtonCount = 0;

	bool _titleScreenActive = false;
	bool _loadFromTitle = false;
	bool _titleLoadListShown = false;
	int32 _systemSubmode = 0;
	int32 _waveVolume = 0xFFFF;

	/** A card loaded ahead by a choice click, handed to the detail screen. */
	struct ComputerCard {
		Common::String fileName;
		int disc = 0;
		Graphics::Surface *bitmap = nullptr;
	};
	Graphics::Surface *_computerArt = nullptr;
	ComputerCard *_pendingDetailCard = nullptr;
	int32 _computerChoiceGroup = 0;
	int32 _computerDetailPage = 0;
	bool _computerControlsEnabled = false;
	bool _computerDetailControlsEnabled = false;
	bool _computerDetailHasPages = false;
	Common::Array<int32> _computerChoiceValues;
	Common::Array<Common::Rect> _computerChoiceRects;
	Common::Rect _computerSelectedRect;
	bool _cinemaRunning = false;
	/** The movie gallery, made by the title once the game was finished; the one running, if any. */
	std::unique_ptr<CinemaViewer> _cinemaViewer;
	CinemaViewer *_activeCinemaViewer = nullptr;

private:
	void dispatchGameState(bool runScript);
	void runScreenTimers(uint32 now);
	void loopDecoder(MovieDecoder &decoder);
	void drawSceneChoiceLabel(const Graphics::Font &font, int button, const Common::U32String &text, bool highlighted);
	void drawConfirmationDialog(const Graphics::Surface &chip, const Common::U32String &text, bool withCancel);
	int confirmationButtonAt(const Common::Point &p, bool withCancel) const;
	void repeatVolumeButton(int step);
	void drawSlotRow(int slot);
};

} // namespace Olm

#endif
