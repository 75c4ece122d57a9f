/*
 * Settings, chapter progress, full-screen presentations and saves for the engine. Settings live in
 * the configuration manager. readSettings builds the menu's view of them, applySettings writes
 * changes back, and syncSoundSettings pushes the result to the mixer, scene and interface.
 * Starting a chapter or loading a save first builds and loads the new scene, and returns an error
 * without swapping scenes if that fails. Only then does it stop audio and replace the state,
 * inventory, interface and scene. Intro and ending share one presentation loop. _gameLoaded lets a
 * load made from the pause menu end that loop and stops startChapter from starting its own scene
 * afterwards.
 */
#include "dashwick/dashwick.h"

#include "audio/mixer.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "backend/system.h"
#include "common/stream.h"
#include "graphics/managed_surface.h"
#include "graphics/surface.h"

#include "dashwick/scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/ending.h"
#include "dashwick/ui/intro.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {

namespace {

// The first room of each chapter, indexed by chapter minus one.
const uint16 kDashwickChapterFirstRooms[6] = {2020, 4010, 5030, 6350, 7010, 8100};
// The index of the one town-state byte that is carried into chapters 5 and 6.
const uint32 kCarriedTownByte = 95;

/** A boolean setting; `fallback` when the configuration does not have it. */
bool boolSetting(const char *key, bool fallback) {
	return ConfMan.hasKey(key) ? ConfMan.getBool(key) : fallback;
}

// A state with chapter 0 is treated as chapter 1 wherever chapter resources are loaded or
// compared.
uint8 playableChapterOf(const DashwickSaveState &state) {
	const uint8 chapter = state.chapter();
	return chapter ? chapter : 1;
}

} // namespace

// --- Settings -----------------------------------------------------------------------

void DashwickEngine::registerDefaultSettings() {
	ConfMan.registerDefault("dashwick_antialias", true);
	ConfMan.registerDefault("dashwick_fast_scrolling", true);
	ConfMan.registerDefault("dashwick_pointer_sound", true);
	ConfMan.registerDefault("dashwick_last_chapter", 0);
}

DashwickMenu::Settings DashwickEngine::readSettings() const {
	DashwickMenu::Settings settings;
	settings.music = !boolSetting("music_mute", false);
	settings.subtitles = boolSetting("subtitles", true);
	settings.antialias = boolSetting("dashwick_antialias", true);
	settings.fastScrolling = boolSetting("dashwick_fast_scrolling", true);
	settings.pointerSound = boolSetting("dashwick_pointer_sound", true);
	// The volume defaults to 192 when none of the three keys exists. Otherwise it is the loudest
	// volume present. For example, music 100, sfx 200 and speech missing gives 100 first, then
	// MAX(100, 200) = 200.
	settings.volume = 192;
	bool anyVolume = false;
	for (const char *key : {"music_volume", "sfx_volume", "speech_volume"}) {
		if (!ConfMan.hasKey(key))
			continue;
		const int volume = ConfMan.getInt(key);
		settings.volume = anyVolume ? MAX<int32>(settings.volume, volume) : volume;
		anyVolume = true;
	}
	return settings;
}

void DashwickEngine::applySettings(const DashwickMenu::Settings &settings, bool forceVolume) {
	// The old values are read before any writes, so the volume comparison uses the configuration
	// as it was. Writing the volumes only when they changed or are forced keeps different per-type
	// volumes intact. With music 100 and sfx 200 the menu shows 200, and if it still shows 200,
	// nothing is written.
	const DashwickMenu::Settings current = readSettings();
	ConfMan.setBool("music_mute", !settings.music);
	ConfMan.setBool("subtitles", settings.subtitles);
	ConfMan.setBool("dashwick_antialias", settings.antialias);
	ConfMan.setBool("dashwick_fast_scrolling", settings.fastScrolling);
	ConfMan.setBool("dashwick_pointer_sound", settings.pointerSound);
	if (forceVolume || settings.volume != current.volume) {
		for (const char *key : {"music_volume", "sfx_volume", "speech_volume"})
			ConfMan.setInt(key, settings.volume);
	}
	syncSoundSettings();
}

void DashwickEngine::syncSoundSettings() {
	Engine::syncSoundSettings();
	if (_mixer) {
		// The global mute silences music and effects whatever their own mute flags say.
		const bool all = boolSetting("mute", false);
		_mixer->muteSoundType(Audio::Mixer::kMusicSoundType, all || boolSetting("music_mute", false));
		_mixer->muteSoundType(Audio::Mixer::kSFXSoundType, all || boolSetting("sfx_mute", false));
	}
	const DashwickMenu::Settings settings = readSettings();
	// The scene and interface may not exist yet, for example during construction, so each one is
	// updated only when present.
	if (_scene)
		_scene->setOptions(settings.antialias, settings.fastScrolling);
	if (_ui)
		_ui->setPointerSound(settings.pointerSound);
}

// --- Chapters -----------------------------------------------------------------------

uint8 DashwickEngine::unlockedChapter() const {
	// A missing key means no chapter has been reached. Stored values are clamped to 0..6, so 9
	// reads as 6 and -1 reads as 0.
	if (!ConfMan.hasKey("dashwick_last_chapter"))
		return 0;
	const int chapter = ConfMan.getInt("dashwick_last_chapter");
	return (uint8)(chapter < 0 ? 0 : chapter > 6 ? 6 : chapter);
}

void DashwickEngine::unlockChapter(uint8 chapter) {
	// Progress is recorded only for the full game, only ever rises and is written to disk at once.
	if (_gameType != kDashwickFullGame || chapter > 6 || unlockedChapter() >= chapter)
		return;
	ConfMan.setInt("dashwick_last_chapter", chapter);
	ConfMan.flushToDisk();
}

Common::Error DashwickEngine::startChapter(DashwickMenu &menu, uint8 chapter, bool carryOver) {
	// Chapter 0 uses chapter 1's room and resources, while the intro below still receives 0.
	const uint8 n = chapter ? chapter : 1;
	const uint16 room = kDashwickChapterFirstRooms[n - 1];
	const Common::Error refused(Common::kReadingFailed, "Cannot load Dashwick chapter resources");
	DashwickScene *next = createScene(room);
	if (!next)
		return refused;
	// The new scene and the interface's chapter resources are loaded before the state, audio and
	// scene change. On failure only the new scene is discarded, and the engine keeps its current
	// scene and state.
	if (!next->load(room) || !_ui->loadChapter(n)) {
		delete next;
		return refused;
	}
	DashwickSaveState fresh;
	fresh.room = room;
	fresh.gameType = (uint8)_gameType;
	// When carrying over into chapter 5 or 6, the fresh state takes its defaults from the new
	// scene. It then takes the one town byte from the running game, which the current scene first
	// writes into a copy so that _state stays untouched, and the combined state is restored into
	// the new scene. This path needs a current scene.
	if ((n == 5 || n == 6) && carryOver) {
		DashwickSaveState old = _state;
		_scene->captureState(old);
		next->captureState(fresh);
		fresh.town[kCarriedTownByte] = old.town[kCarriedTownByte];
		if (!next->restoreState(fresh, now(), true)) {
			delete next;
			return Common::Error(Common::kReadingFailed, "Cannot prepare Dashwick chapter state");
		}
	}
	_audio->stopSpeech();
	_audio->stopEffect();
	_audio->stopMusic();
	_audio->setChapter(n);
	_state = fresh;
	_inventory->startChapter(n);
	_ui->restoreState(_state, now());
	replaceScene(next);
	_exitSoundPending = false;
	syncSoundSettings();

	// The intro may open the pause menu, where the player can load a game. That load starts its
	// own scene, so this scene is started and progress recorded only when the intro succeeded
	// without a load or quit.
	const Common::Error intro = playIntro(menu, chapter ? n : 0, 2);
	if (intro.getCode() == Common::kNoError && !_gameLoaded && !shouldQuit()) {
		updateSoundListener();
		_scene->start(now());
		_sceneStarted = true;
		unlockChapter(n);
	}
	// The flag is cleared so the main loop does not mistake this load for a new one.
	_gameLoaded = false;
	return intro;
}

Common::Error DashwickEngine::selectChapter(DashwickMenu &menu) {
	_presentationActive = true;
	_audio->stopMusic();
	_audio->stopSpeech();
	_audio->stopEffect();
	const uint8 unlocked = unlockedChapter();
	// Called with the current scene's screen as the menu background, so a scene must exist. With
	// no progress stored, the menu still offers one chapter. A result of -1 means nothing was
	// chosen.
	const int chosen = pauseMenu(menu, _scene->screen(), unlocked ? unlocked : 1);
	_presentationActive = false;
	if (chosen < 0 || _gameLoaded || shouldQuit())
		return Common::Error();
	return startChapter(menu, (uint8)chosen, false);
}

template<typename Presentation>
void DashwickEngine::runPresentation(DashwickMenu &menu, Presentation &presentation,
                                     Graphics::ManagedSurface &screen, uint32 frameTime,
                                     const std::function<void()> &drawFrame) {
	Common::EventManager *events = _system->getEventManager();
	// Each pass drains events until the presentation asks for the menu. The menu then runs with
	// chapters 0, which is not chapter mode, and the pass restarts without advancing a frame. A
	// quit or a load during event handling leaves before drawing. Otherwise the pass runs input,
	// update and the drawFrame callback, copies the whole screen, draws the hotspot overlay, shows
	// the frame and sleeps a fixed frameTime.
	while (!shouldQuit() && !presentation.finished() && !_gameLoaded) {
		bool menuAsked = false;
		Common::Event event;
		// Polling stops at the menu request, so later events stay queued until the menu closes.
		while (!menuAsked && events->pollEvent(event))
			menuAsked = presentation.handlePresentationEvent(event);
		if (shouldQuit() || _gameLoaded)
			break;
		if (menuAsked) {
			pauseMenu(menu, screen, 0);
			continue;
		}
		const uint32 t = now();
		presentation.processPresentationInput(t);
		presentation.update(t);
		drawFrame();
		_mouse.update(true);
		_system->copyRectToScreen(screen.getPixels(), screen.pitch, 0, 0, screen.w, screen.h);
		drawHotspots();
		_system->updateScreen();
		_system->delayMillis(frameTime);
	}
}

Common::Error DashwickEngine::playIntro(DashwickMenu &menu, uint8 chapter, int mode) {
	_presentationActive = true;
	// Cleared on entry, so a load made during this intro is the one the caller sees.
	_gameLoaded = false;
	DashwickIntro intro(_mixer, DashwickStrings::codePage(_language));
	if (!intro.load(_gameType == kDashwickFullGame, chapter, mode, _language)) {
		_presentationActive = false;
		return Common::Error(Common::kReadingFailed, "Cannot load the Dashwick opening resources");
	}
	_mouse.update(true);
	intro.start(now());
	intro.draw();
	runPresentation(menu, intro, intro.screen(), kIntroFrameTime, [this, &intro] {
		intro.draw();
		// Subtitles are drawn over the intro frame only when they are enabled and an interface
		// exists to draw them.
		if (subtitlesShown() && _ui)
			_ui->drawSubtitle(intro.screen(), intro.subtitle(), intro.subtitleColor());
	});
	_mouse.update(false);
	_presentationActive = false;
	// A failure during playback is reported after the loop, even when the intro played part-way.
	if (intro.failed())
		return Common::Error(Common::kReadingFailed, "Cannot play the Dashwick opening sequence");
	return Common::Error();
}

Common::Error DashwickEngine::playEnding(DashwickMenu &menu) {
	_presentationActive = true;
	DashwickEnding ending(_mixer, _language);
	if (!ending.load(_museumDemo)) {
		_presentationActive = false;
		return Common::Error(Common::kReadingFailed, "Cannot load the Dashwick demo ending");
	}
	Graphics::ManagedSurface screen;
	// The ending draws into its own full-screen surface in the host's screen format.
	screen.create(kScreenWidth, kScreenHeight, _system->getScreenFormat());
	_mouse.update(true);
	ending.start(now());
	ending.draw(screen);
	runPresentation(menu, ending, screen, kFrameTime, [&ending, &screen] { ending.draw(screen); });
	_mouse.update(false);
	_presentationActive = false;
	return Common::Error();
}

// --- Saving and loading -------------------------------------------------------------

bool DashwickEngine::hasFeature(EngineFeature f) const {
	switch (f) {
	case kSupportsSubtitleOptions:
		return !_museumDemo;
	case kSupportsReturnToLauncher:
	case kSupportsLoadingDuringRuntime:
	case kSupportsSavingDuringRuntime:
		return true;
	default:
		return false;
	}
}

bool DashwickEngine::canLoadGameStateCurrently(Common::U32String *) {
	// Loading needs only a scene and an interface, unlike the stricter save check below.
	return _scene && _ui;
}

bool DashwickEngine::canSaveGameStateCurrently(Common::U32String *) {
	return _sceneStarted && !_presentationActive && !_exitSoundPending && !_exitClickPending && _scene && _ui &&
	       _scene->canSave() && _ui->idle();
}

Common::Error DashwickEngine::saveGameStream(Common::WriteStream *stream, bool) {
	if (!canSaveGameStateCurrently() || !stream)
		return Common::Error(Common::kWritingFailed);
	// The live state is copied and completed by the scene, inventory and interface, so _state
	// itself does not change when saving.
	DashwickSaveState copy = _state;
	_scene->captureState(copy);
	_inventory->captureState(copy);
	_ui->captureState(copy);
	copy.playTime = getTotalPlayTime();
	if (!copy.write(*stream))
		return Common::Error(Common::kWritingFailed);
	return Common::Error();
}

Common::Error DashwickEngine::loadGameStream(Common::SeekableReadStream *stream) {
	if (!canLoadGameStateCurrently())
		return Common::Error(Common::kReadingFailed);
	DashwickSaveState record;
	// A save made by another game type is rejected.
	if (!stream || !record.read(*stream) || record.gameType != (uint8)_gameType)
		return Common::Error(Common::kReadingFailed, "Invalid or unsupported Dashwick save");

	DashwickScene *next = createScene(record.room);
	if (!next || !next->load(record.room) || !next->restoreState(record, record.playTime, false)) {
		delete next;
		return Common::Error(Common::kReadingFailed);
	}
	const uint8 chapter = playableChapterOf(record);
	// Chapter resources are reloaded only when the playable chapter differs. Chapters 0 and 1
	// compare as equal here.
	if (chapter != playableChapterOf(_state) && !_ui->loadChapter(chapter)) {
		delete next;
		return Common::Error(Common::kReadingFailed);
	}
	_audio->stopMusic();
	_audio->stopSpeech();
	_audio->stopEffect();
	_audio->setChapter(chapter);
	replaceScene(next);
	_state = record;
	_inventory->restoreState(record);
	_ui->restoreState(record, record.playTime);
	// Play time is restored so that now() continues from the saved value.
	setTotalPlayTime(record.playTime);
	_exitSoundPending = false;
	_sceneStarted = true;
	// This flag ends a running presentation loop and keeps startChapter from starting its own
	// scene.
	_gameLoaded = true;
	syncSoundSettings();
	updateSoundListener();
	_scene->resume();
	updateSoundListener();
	_scene->draw();
	// Loading a save also records the save's chapter as reached.
	unlockChapter(record.chapter());
	return Common::Error();
}

bool DashwickEngine::copySaveThumbnail(Graphics::Surface &thumb) {
	if (!_scene)
		return false;
	_scene->draw();
	const Graphics::ManagedSurface &screen = _scene->screen();
	// The view band must be present in a 1024-pixel-wide screen, or there is no thumbnail.
	if (screen.w != kScreenWidth || screen.h < kViewBottom)
		return false;
	thumb.create(kThumbnailWidth, kThumbnailHeight, screen.format);
	for (int y = 0; y < kThumbnailHeight; ++y) {
		// Nearest-neighbour sampling of the view band, read as 16-bit pixels. Row y = 50 takes
		// source row 50 * 600 / 100 + 84 = 384, and column x = 80 takes source column 80 * 1024 /
		// 160 = 512.
		const uint16 *src = (const uint16 *)screen.getBasePtr(0, y * (kViewBottom - kViewTop) / kThumbnailHeight + kViewTop);
		uint16 *dst = (uint16 *)thumb.getBasePtr(0, y);
		for (int x = 0; x < kThumbnailWidth; ++x)
			dst[x] = src[x * screen.w / kThumbnailWidth];
	}
	return true;
}

} // namespace Velmora
