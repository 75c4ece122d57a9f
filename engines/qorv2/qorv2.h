#ifndef QORV2_QORV2_H
#define QORV2_QORV2_H

#include "common/array.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/serializer.h"
#include "common/stream.h"
#include "engine/advancedDetector.h"
#include "audio/mixer.h"
#include "common/path.h"
#include "engine/engine.h"
#include "graphics/managed_surface.h"
#include "graphics/palette.h"

#include "resources/anim_blob.h"
#include "resources/picture.h"
#include "text.h"
#include "view/events.h"
#include "world.h"

namespace Qorv2 {

class Qorv2AmigaArchive;
struct SaveState;
struct SaveObjectRecord;
class Music;
class View1;
class QorvAudioStream;

/** The game description flag of the demo. */
enum : uint32 { kGameFlagDemo = 0x40000000 };

/** A button of the generation-2 panel; it owns its images and its animation. */
struct HudButton {
	int16 x = 0;          ///< screen column of the images
	uint16 y = 0;         ///< row relative to the panel's top
	uint16 step = 0;      ///< the animation step whose frame is the normal image
	uint16 activeStep = 0; ///< 0: none
	uint16 hoverStep = 0;  ///< 0: none
	uint16 id = 0;        ///< what the button does
	uint16 page = 0;      ///< the panel page (1-6) that shows it
	AnimFrame normalImage;
	AnimFrame activeImage;
	AnimFrame hoverImage;
	Common::Array<byte> animationBlob; ///< in the background-animation blob format
};

/** A translation package found in the game folder. */
struct TranslationPackage {
	Common::String language;    ///< lower-case code from the file name
	Common::String description; ///< the host's name of the language, or the code
	Common::String fileName;    ///< as found
};

/**
 * The qorv2 engine object. The members below are the state that the data
 * layer fills: the resource file and its tables, the scene pictures and
 * masks, palettes, fonts, cursors, the generation-2 panel, delta
 * animations and translations.
 */
class Qorv2Engine : public Engine, public Events {
public:
	struct TranslationEntry {
		Common::Array<Common::String> strings;
	};

	struct DeltaStrip {
		uint16 row = 0;
		Common::Array<byte> spans;
	};
	struct DeltaFrame {
		Common::Array<DeltaStrip> strips;
	};
	struct DeltaSfxEvent {
		uint16 frame = 0;
		Common::String file; ///< audio file played when the frame shows
		bool duck = false;   ///< the music is ducked while it plays
	};
	struct DeltaAnimState {
		bool loaded = false;
		bool playing = false;
		uint16 numFrames = 0;
		uint16 firstFrame = 0;
		uint16 lastFrame = 0;
		bool installPalette = false;
		uint16 currentFrame = 0;
		uint16 counter = 0;
		uint16 interval = 1;
		Common::Rect frameRange;
		Graphics::Palette palette{256};
		Common::Array<DeltaFrame> frameList;
		Common::Array<DeltaSfxEvent> sfxEvents;
	};

	static constexpr uint kCursorCount = 33;
	static constexpr uint kPanelPictures = 6;
	static constexpr uint32 kMaxBlobSize = 0x1000000;

	Qorv2Engine(OSystem *syst, const ADGameDescription *desc);
	~Qorv2Engine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	void syncSoundSettings() override;
	Common::Error loadGameState(int slot) override;
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override;
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override;
	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false) override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;
	void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) override;
	bool hotspotDirty() override;
	bool shouldQuit() override { return Engine::shouldQuit(); }
	/** One frame: the executor's tick, a requested run, the game view's tick and the hotspot overlay. */
	bool tick() override;

	/** The screen size of the data generation and the panel (or the persistent action bar). */
	Common::Point gameScreenSize() const;
	/** Writes or reads the whole game in the DOS release's save layout. */
	Common::Error syncGame(Common::Serializer &s);
	Common::Error saveGameV1(Common::WriteStream &stream, View1 &view);
	/** Loads `bytes`; a damaged or short save is refused before anything changes. */
	Common::Error loadGameV1(const Common::Array<byte> &bytes, View1 &view);
	/** The number of background animations scene `scene` has, read from its graphics record. */
	uint sceneBackgroundAnimationCount(uint scene) const;
	void updateAllBackgroundAnimationDepthMaps() {
		for (uint i = 0; i < _backgroundAnimationBlobs.size(); i++)
			updateBackgroundAnimationDepthMap(i);
	}
	uint32 _saveStateWords[4] = {};
	uint16 gameSpeedMode() const override { return _gameSpeedMode; }
	/** Stores `mode` modulo 3 and writes it to the configuration. */
	void setGameSpeedMode(uint16 mode);
	void initInventoryIconIndices();
	/** The next tick runs the scripts with `param`. */
	void requestScriptRun(bool param) {
		_scriptRunRequested = true;
		_scriptRunParam = param;
	}
	/** Cycles Talk, Look, Use and Walk (UseInventory gives Walk, anything else Talk). */
	void nextCursorMode();

	const ADGameDescription *getGameDescription() const { return _gameDescription; }
	bool isAmiga() const;
	bool isDemo() const;
	/** 640 x 400 in data generation 2, else 320 x 200. */
	int screenWidth() const { return _dataGeneration == 2 ? 640 : 320; }
	int screenHeight() const { return _dataGeneration == 2 ? 400 : 200; }

	// ---- resource file -----------------------------------------------------
	int detectQrvFileVersion(Common::SeekableReadStream &stream) const;
	void readResourceFile();
	/** The body of readResourceFile for an opened file (the engine takes `file`). */
	void readResourceStream(Common::SeekableReadStream *file, const Common::String &name);
	bool loadSizedResourcePayload(uint8 type, uint16 objectIndex, Common::Array<byte> &out);
	/**
	 * The file offset of resource `type` (1-based) of the table of
	 * `objectIndex` (0: the current scene's). 0 when the type, the object or
	 * the entry is missing or the offset lies past the file.
	 */
	uint32 findResourceOffset(uint type, uint16 objectIndex) const;
	void loadResourceFileV1();
	void loadResourceFileV2();
	void bootstrapQrvActorsObjectsAndScene();
	bool loadObjectData(GameObject *object);

	// ---- pictures ----------------------------------------------------------
	void readImageResources(Common::SeekableReadStream *stream);
	Graphics::ManagedSurface readRLEImage(int64 offset, Common::SeekableReadStream *stream);
	bool readMegaPicImage(Common::SeekableReadStream *stream, int width, int height, Graphics::ManagedSurface &surface);
	void readPalette(Common::SeekableReadStream *stream, Graphics::Palette &palette);
	void expandPalette6To8(Graphics::Palette &palette);

	// ---- scenes ------------------------------------------------------------
	void changeScene(uint32 scene, bool runEntryPasses);
	/** Replaces the view's characters with those of the objects in `scene`, keeping walk states in the objects. */
	void enterSceneCharacters(View1 *view, uint32 scene);
	bool loadSceneGraphics(uint scene);
	bool loadSceneGraphicsV1(uint scene);
	bool loadSceneGraphicsV2(uint scene);
	bool loadMaskFromResource(byte type, uint16 objectIndex, Graphics::ManagedSurface &mask, int width, int height,
	                          bool doubled);
	void readBackgroundAnimations(Common::SeekableReadStream *stream);
	bool readBackgroundAnimationsV2(Common::SeekableReadStream *stream);
	void updateBackgroundAnimationDepthMap(uint index);
	bool loadAnimationFromSceneData(uint16 objectIndex, uint16 slot, byte resourceIndex, bool mirror,
	                                uint16 sourceObject);
	bool loadKvrdAnimResource(byte type, uint16 objectIndex, Common::Array<byte> &blob);
	void applyPaletteDarkening();
	/** One step of a darkness that fades out: the darkness lessens down to 60 and the palette is sent again. */
	void updateBackgroundAnimationPalette();
	uint16 getHotspotAtPoint(const Common::Point &point) const;
	/** Slots of an object: 38 in data generation 2, else 21. */
	uint animSlotCount() const { return _dataGeneration == 2 ? 38 : 21; }

	// ---- the script machine's view of the engine ----------------------------
	/** The game view, or null while there is none. */
	View1 *findGameView() const { return _gameView; }
	/** Makes `view` the game view (the engine owns it; null removes the current one). */
	void setGameView(View1 *view);
	/** Sets the cursor mode, keeping the pointer's visual centre where it was when the image changes size. */
	void setCursorMode(Script::MouseMode mode);
	/** Half the size of the cursor image of `mode`; (0, 0) without one. */
	Common::Point cursorHalfSize(uint32 mode) const;
	/** Restarts the game in place: the resource file is read again and the start scene entered. */
	void softRestart();
	/** Shows or hides the generation-2 panel, keeping the cursor mode it had. */
	void setBottomHudVisible(bool visible);
	/** Unloads object `index`'s runtime data and drops it from the cursor. */
	void sortObjectsByDepth(uint16 index);
	/** Empties an object's animation slots, default blob, saved walk and attachment. */
	void clearObjectRuntime(GameObject *object);
	/** The chip attenuation for the scripts' music attenuation `base`, with the host's music volume. */
	uint16 scaledMusicVolume(uint16 base) const;
	/** The text-to-speech hooks; the host offers no speech synthesis, so they only trace. */
	void sayText(const Common::String &text, int action, uint16 voice);
	void stopTextToSpeech();
	Music &music();

	// ---- samples, speech and audio files ---------------------------------------
	void setCurrentSoundData(const Common::Array<byte> &data, int rate, int start);
	void clearCurrentSoundData();
	bool hasCurrentSoundData() const { return !_currentSoundData.empty(); }
	void playSample();
	/** A new stream of the loaded sample from its start position (null when none is loaded); the caller owns it. */
	QorvAudioStream *makeSampleStream() const;
	void stopSample();
	bool isSamplePlaying() const;
	void stopSpeech();
	bool isSpeechPlaying() const;
	/** The wave volume percentage of effects and speech, 0-100. */
	void setWaveVolume(uint16 percent);
	/** Plays the audio file `path` names (any extension the host knows); false when there is none. */
	bool playAudioFile(const Common::Path &path, bool speech);

	// ---- delta animations and overlay fonts ----------------------------------
	/** Starts the loaded delta animation; false when none is loaded. */
	bool startDeltaPlayback(uint16 start, uint16 end, uint16 speed, bool installPalette);
	/** One tick of delta playback; true while it runs. */
	bool tickDeltaPlayback();
	void applyDeltaFrameToBackground(const DeltaFrame &frame);
	void playDeltaFrameSfx(uint16 frame);
	void clearDeltaAnim();
	bool loadDeltaAnimResource(byte type, uint16 objectIndex, bool fullRate);
	bool loadOverlayFont(byte type, uint16 objectIndex);

	// ---- strings and translations -------------------------------------------
	Common::Array<Common::String> decodeStrings(Common::MemoryReadStream *block, int offset, int count, int sceneId,
	                                            int objectId);
	int computeStringIndex(Common::MemoryReadStream *block, int offset);
	void loadTranslation();
	/** Reads a translation package from `stream` into the four maps (`name` for messages). */
	void readTranslationPackage(Common::SeekableReadStream &stream, const Common::String &name);
	Common::String translateUiLabel(const Common::String &label) const;
	Common::String translateHotspotLabel(const Common::String &label) const;

	// ---- Amiga release -----------------------------------------------------
	void readAmigaResources();
	bool loadAmigaSceneBackground(uint32 n);
	void applyAmigaUiPalette();
	void installAmigaPortraitPalette();
	void buildAmigaPanelRemapTable();
	bool loadAmigaMxffFont();
	bool loadAmigaOverlayFontResource(uint16 n);
	bool loadAmigaOverlayFont(uint8 n);
	bool loadAmigaCursorResource(uint16 n, AnimFrame &frame);
	/** Member `number` of `type` of the Amiga archive, whole; false without it. */
	bool readAmigaMember(uint16 type, uint16 number, Common::Array<byte> &out) const;

	// ---- state (read and written by the script machine and the view) ------
	Common::SeekableReadStream *_resourceStream = nullptr;
	uint32 _dataGeneration = 0;
	uint32 _directoryOffset = 0;
	uint32 _globalResourceOffsets[256] = {};
	Common::Array<uint32> _sceneResourceOffsets;
	Qorv2AmigaArchive *_amigaArchive = nullptr;

	Graphics::ManagedSurface _sceneBackground;
	Graphics::ManagedSurface _areaMask;
	Graphics::ManagedSurface _depthMap;
	Graphics::ManagedSurface _baseDepthMap;
	Graphics::ManagedSurface _shadingMap;
	Pathfinding _pathfinding;
	Common::Array<AnimFrame> _cursorImages;
	Common::Point _cursorHotspots[kCursorCount];

	Graphics::Palette _scenePalette{256};
	Graphics::Palette _workingPalette{256};
	Common::Array<byte> _darkColourTable;
	Common::Array<byte> _shadingTable;
	bool _amigaScenePaletteActive = false;
	Common::Array<byte> _amigaLineRemap;

	Common::Array<BackgroundAnimation> _backgroundAnimations;
	Common::Array<BackgroundAnimationBlob> _backgroundAnimationBlobs;
	Common::Array<uint16> _sceneHotspotColours;
	uint16 _sceneHotspotCount = 0;
	Common::Array<uint16> _hotspotRemap; ///< 0xFFFF: hotspot i keeps its own number
	uint16 _perspectiveHorizonY = 0;
	uint16 _perspectiveScaleFactor = 0;
	uint16 _perspectiveBaseScale = 0;
	uint16 _darknessMode = 1;
	uint16 _darknessPercent = 0;
	Common::Array<byte> _amigaSceneScript;
	Common::Array<byte> _amigaSceneStrings;

	bool _repeatRunRequested = false;
	bool _cursorModeChanged = false;
	uint16 _waveVolumePercent = 0;
	Common::Array<byte> _currentSoundData;
	int _currentSoundRate = 8000;
	int _currentSoundStart = 2;
	Audio::SoundHandle _sfxHandle;
	Audio::SoundHandle _speechHandle;

	DeltaAnimState _deltaState;

	// ---- the generation-2 panel ---------------------------------------------------
	uint16 _panelTop = 0;
	uint16 _panelHeight = 0;
	Graphics::ManagedSurface _pageBackgrounds[kPanelPictures];
	bool _pageHasBackground[kPanelPictures] = {};
	uint32 _savedCursorMode = Script::kMouseWalk;
	/** 0 hidden, 1 main page, 2 game menu, 4 dialogue choices. */
	uint16 _panelPage = 1;
	/** The save-slot list: 0 none, 1 save, 2 load. */
	uint16 _saveLoadMode = 0;
	/** 1-based index, in the shown inventory, of the item in the grid's first cell. */
	uint16 _firstInventoryItem = 1;
	/** 1-based number of the save slot in the list's first row, 1 to 100. */
	uint16 _firstSaveSlot = 1;
	/** Choice 1-4 of buttons 0x42-0x45: the delta animations' detail level. */
	uint16 _panelOption = 1;
	bool _bottomHudVisible = true;
	Common::Array<HudButton> _hudButtons;
	uint16 _panelGridX = 0, _panelGridY = 0;
	uint16 _panelGridColumns = 0, _panelGridRows = 0;
	uint16 _panelCellWidth = 0, _panelCellHeight = 0;
	uint16 _slotListX = 0, _slotListY = 0;
	uint16 _slotListWidth = 0, _slotListRows = 0, _slotListRowHeight = 0;
	uint16 _choiceListX = 0, _choiceListY = 0;
	uint16 _waveVolume = 0;
	Common::Array<Common::String> _saveSlotNames;
	/** Whether the game has a generation-2 panel. */
	bool hasPanel() const { return _panelTop && _panelHeight; }
	/** Puts the four panel state words back to their initial values. */
	void resetPanelState() {
		_saveLoadMode = 0;
		_firstInventoryItem = _firstSaveSlot = _panelOption = 1;
	}

	Text _text;

	Common::HashMap<uint32, TranslationEntry> _sceneTranslations;
	Common::HashMap<uint32, TranslationEntry> _objectTranslations;
	Common::HashMap<Common::String, Common::String> _overlayLabelTranslations;
	Common::HashMap<Common::String, Common::String> _uiLabelTranslations;

	uint16 _gameSpeedMode = 0;
	bool _scriptRunRequested = false;
	bool _scriptRunParam = false;
	uint16 _actionBarInventoryIcons[6] = {};
	uint16 _inventoryPanelIcons[6] = {};

	/** The cache behind the host's hotspot overlay. */
	struct HotspotSnapshot {
		struct SceneHotspotEntry {
			uint16 id = 0;
			Common::Point position;
		};
		struct SceneObjectEntry {
			uint16 object = 0;
			Common::Point position;
			uint16 orientation = 0;
		};
		int scene = -1;
		uint16 hotspotCount = 0;
		Common::Array<uint16> colours;
		Common::Array<uint16> remap;
		Common::Array<SceneHotspotEntry> hotspots;
		Common::Array<SceneObjectEntry> objects;
		bool mapMode = false;
	};
	HotspotSnapshot _hotspotSnapshot;
	void rebuildHotspotSnapshot();

protected:
	UIElement *createGameView() override;
	bool isSecondGeneration() const override { return _dataGeneration == 2; }
	void loadStartSlot(int slot) override { loadGameState(slot); }

private:
	void applySaveState(const SaveState &state, View1 &view);
	void applyObjectRecord(const SaveObjectRecord &record, View1 &view);
	/** The objects the hotspot overlay lists: present, loaded, shown and in the current scene. */
	Common::Array<HotspotSnapshot::SceneObjectEntry> overlayObjects() const;
	/** Reads the six panel pictures; false (after a fatal error) never returns. */
	bool readPanelPicturesV2(Common::SeekableReadStream *stream);
	void readHudRecordsV2(Common::SeekableReadStream *stream);
	bool readFirstFrameV2(Common::SeekableReadStream *stream, int64 blobStart, AnimFrame &frame);
	bool readFontBlockV2(Common::SeekableReadStream *stream, GlyphTable &font);
	void createSceneSurfaces(int width, int height);
	/** Empties both background-animation lists and makes them `count` fresh entries long. */
	void resetBackgroundAnimations(uint count);
	void convertAmigaObject(uint16 number, const Common::Array<byte> &payload, uint &filledSlots);
	void loadAmigaCursorTable();
	void completeAmigaCursorTable();

	const ADGameDescription *_gameDescription;
	View1 *_gameView = nullptr;
	Music *_music = nullptr;
};

/** The valid translation packages of `gameId` in `dir`, sorted by language code. */
Common::Array<TranslationPackage> listTranslationPackages(const Common::FSNode &dir, const Common::String &gameId);
/** `s` without any 0xF0 byte; a non-empty string that becomes empty becomes one space. */
Common::String normalizeTranslationString(const Common::String &s);
/** The full game's object index of demo object `id`. */
uint16 remapDemoTranslationObjectId(uint16 id);
/** The full game's string ordinal of the demo's `index` in `scene`; -1 when it has none. */
int remapDemoTranslationSceneStringIndex(int scene, int index);

/** The descrambling key of character position `p` (1-based) of a string entry. */
byte stringKey(uint p);

} // namespace Qorv2

#endif
