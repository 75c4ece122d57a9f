/*
 * Runs the game from start-up to quit. run loads the text and inventory, then startUp picks the
 * first room, builds its scene, checks the RGB565 screen, loads the menu, UI and resources, and
 * then either loads a save slot or plays an intro. mainLoop handles one frame per pass: it polls
 * events, turns clicks and keymap actions into scene, inventory and UI calls, pans the camera and
 * draws. A plain walk click on a skippable exit is held back for kExitClickWait, so that a second
 * click on the same spot can skip the exit walk. A scene's nextRoom leads to changeScene, and its
 * escape leads to a chapter change or the ending.
 */
#include "dashwick/dashwick.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "graphics/cursorman.h"
#include "graphics/initgraphics.h"
#include "graphics/managed_surface.h"

#include "dashwick/console.h"
#include "dashwick/rooms/chapter3/scene5030.h"
#include "dashwick/rooms/room_factory.h"
#include "dashwick/scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/startup.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/inventory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace Velmora {

namespace {

// The 16-bit format with 5 red, 6 green and 5 blue bits, with red shifted by 11 and green by 5.
// startUp refuses to run unless the backend screen matches it.
const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
// Effect numbers used around a room change. changeScene plays the open effect when the new room
// starts, and mainLoop plays the close effect once effectPlaying(0) is false again.
const uint8 kDoorOpenEffect = 58;
const uint8 kDoorCloseEffect = 59;

/** The room numbers 2020-2023 start with the camera at 156; every other room at 0. */
uint16 entryCameraX(uint16 room) {
	return room >= 2020 && room <= 2023 ? 156 : 0;
}

// Compares the byte count and the red, green and blue loss and shift. Alpha loss and alpha shift
// are not compared, so a format that differs only in alpha still matches.
bool sameFormat(const Graphics::PixelFormat &a, const Graphics::PixelFormat &b) {
	return a.bytesPerPixel == b.bytesPerPixel && a.rLoss == b.rLoss && a.gLoss == b.gLoss && a.bLoss == b.bLoss &&
	       a.rShift == b.rShift && a.gShift == b.gShift && a.bShift == b.bShift;
}

/** A chapter the audio and the inventory accept: rooms outside every chapter count as chapter 1. */
uint8 playableChapter(const DashwickSaveState &state) {
	const uint8 chapter = state.chapter();
	return chapter ? chapter : 1;
}

} // namespace

// Returns a new scene owned by the caller, or null when the game type does not offer the room.
// Rooms with a record are offered by range: the museum demo takes 4000-4999, and the full game
// takes 2000-2999 and anything from 4000 up. Any other game type takes only 5021 and 5140, and
// only when the language's catalogue code is "fr". For example, room 4500 passes in both demo and
// full game, while 3100 passes in neither.
DashwickScene *DashwickEngine::createScene(uint16 room) {
	DashwickScene *scene = nullptr;
	if (const DashwickRoom *record = findDashwickRoom(room)) {
		bool offered;
		switch (_gameType) {
		case kDashwickMuseumDemo:
			offered = room >= 4000 && room <= 4999;
			break;
		case kDashwickFullGame:
			offered = (room >= 2000 && room <= 2999) || room >= 4000;
			break;
		default:
			offered = (room == 5021 || room == 5140) && DashwickStrings::catalogueCode(_language) &&
			          strcmp(DashwickStrings::catalogueCode(_language), "fr") == 0;
			break;
		}
		if (offered)
			scene = createDashwickRoomScene(*record, *_audio, *_inventory, _strings, _gameType);
	}
	// The shack is a scene of its own without a room record: 5030 in the demo, 5030-5032 in the full game.
	const bool shack = room == 5030 || (_gameType == kDashwickFullGame && room >= 5031 && room <= 5032);
	// The shack is used only when no room record produced a scene, and the museum demo never gets
	// it, even for 5030.
	if (!scene && shack && _gameType != kDashwickMuseumDemo)
		scene = new (std::nothrow) Dashwick::Scene5030(_mixer, *_audio, *_inventory, _strings, _gameType);
	if (scene)
		scene->restoredContent = _restoredContent;
	return scene;
}

// Takes ownership of scene, which may be null. startUp checks for null after this call;
// changeScene never passes null.
void DashwickEngine::replaceScene(DashwickScene *scene) {
	delete _scene;
	_scene = scene;
}

// --- Start-up -----------------------------------------------------------------------

Common::Error DashwickEngine::run() {
	// The inventory, menu and UI are all built over _strings, so the text has to load first.
	if (!_strings.load())
		return Common::Error(Common::kReadingFailed, "Cannot load Dashwick text. Please use the matching velmora.dat file.");
	delete _inventory;
	_inventory = new DashwickInventory(_strings, _gameType);

	// The menu lives for the whole run, and the unique_ptr frees it on every return path.
	const std::unique_ptr<DashwickMenu> menu(createMenu());
	bool play = false;
	const Common::Error started = startUp(*menu, play);
	// An error, or a start-up that decided not to play (for example, quitting during the intro),
	// returns that status without entering the loop.
	if (started.getCode() != Common::kNoError || !play)
		return started;
	return mainLoop(*menu);
}

// Prepares everything mainLoop needs and reports through play whether to enter it.
Common::Error DashwickEngine::startUp(DashwickMenu &menu, bool &play) {
	int64 boot = -1;
	const bool hasBoot = ConfMan.hasKey("boot_param");
	// boot stays -1 when the key is missing or does not parse, and the starting room is then left
	// as it is.
	if (hasBoot && parseDashwickNumber(ConfMan.get("boot_param").c_str(), boot))
		_state.room = dashwickBootRoom(_gameType, boot, _state.room);

	// playableChapter maps chapter 0 to 1, so the inventory and audio always get a chapter from 1
	// up.
	_inventory->setChapter(playableChapter(_state));
	_audio->setChapter(playableChapter(_state));
	replaceScene(createScene(_state.room));
	if (!_scene)
		return Common::Error(Common::kUnsupportedGameidError,
		                     Common::String::format("Dashwick scene %u is not implemented yet", (uint)_state.room));

	// The backend may not honour the requested format, so the screen format is checked after
	// initGraphics.
	initGraphics(kScreenWidth, kScreenHeight, &kRgb565);
	if (!_system || !sameFormat(_system->getScreenFormat(), kRgb565))
		return Common::Error(Common::kUnsupportedColorMode);

	// A debugger that is already set is kept; a console is made only when none exists.
	if (!getDebugger())
		setDebugger(new DashwickConsole(this));
	syncSoundSettings();
	if (!menu.load(_gameType))
		return Common::Error(Common::kReadingFailed, "Cannot load the Dashwick menu");
	delete _ui;
	_ui = new DashwickUI(_mixer, *_inventory, _strings);
	if (!_scene->load(_state.room) || !_ui->load(_gameType, playableChapter(_state)))
		return Common::Error(Common::kReadingFailed, "Cannot load the Dashwick resources");
	syncSoundSettings();

	int64 slot = -1;
	if (ConfMan.hasKey("save_slot") && parseDashwickNumber(ConfMan.get("save_slot").c_str(), slot) && slot >= 0) {
		// Slots above the largest int are rejected rather than truncated by the cast to int.
		if (slot > 0x7FFFFFFF)
			return Common::Error(Common::kReadingFailed);
		const Common::Error loaded = loadGameState((int)slot);
		play = loaded.getCode() == Common::kNoError;
		return loaded;
	}

	Common::Error intro;
	// In the full game, the intro plays and then the chapter menu opens when there is no boot
	// parameter and a chapter is already unlocked, or when boot is 1000. The menu is skipped if
	// the intro loaded a game or quit.
	if (_gameType == kDashwickFullGame && ((!hasBoot && unlockedChapter() > 0) || boot == 1000)) {
		intro = playIntro(menu, 0, 1);
		if (intro.getCode() == Common::kNoError && !_gameLoaded && !shouldQuit())
			intro = selectChapter(menu);
	} else if ((_gameType == kDashwickFullGame && _state.chapter() == 1) || _gameType == kDashwickShackDemo) {
		intro = playIntro(menu, 0, 0);
	} else if (_gameType == kDashwickFullGame &&
	           (_state.room == 4010 || _state.room == 6350 || _state.room == 7010 || _state.room == 8100)) {
		intro = playIntro(menu, _state.chapter(), 0);
	}
	// Starts that match no branch, such as every museum-demo start, keep a default Error, so play
	// is true unless quitting.
	play = intro.getCode() == Common::kNoError && !shouldQuit();
	return intro;
}

// --- The main loop ------------------------------------------------------------------

void DashwickEngine::beginPlay() {
	// The scene is started only while _sceneStarted is unset; later calls only redraw and recentre
	// the mouse. A full-game start also unlocks the current chapter.
	if (!_sceneStarted) {
		// The listener sits at 512 during a video and at cameraX() + 512 otherwise, the same rule
		// updateSoundListener uses.
		_audio->setListenerPosition(_scene->playingVideo() ? 512 : _scene->cameraX() + 512);
		_scene->start(now());
		if (_gameType == kDashwickFullGame)
			unlockChapter(_state.chapter());
	}
	_sceneStarted = true;
	_gameLoaded = false;
	_scene->draw();
	CursorMan.showMouse(true);
	if (_system)
		_system->warpMouse(kScreenWidth / 2, kScreenHeight / 2);
}

// Loops until quit, a failed room or chapter change, or an ending that does not lead to a loaded
// game. Each pass settles the held exit click and door sound, polls events, opens the pause menu
// if asked, and updates the scene with the pan request. It then handles a room change or escape
// before drawing.
Common::Error DashwickEngine::mainLoop(DashwickMenu &menu) {
	beginPlay();
	LoopInput input;
	for (;;) {
		if (shouldQuit())
			return Common::Error();
		uint32 t = now();

		// A loaded game drops any held exit click without delivering it.
		if (_gameLoaded) {
			_exitClickPending = false;
		} else if (_exitClickPending) {
			_scene->waitForExitClick(t);
			// The held click goes to the scene once kExitClickWait has passed since it was taken.
			// The unsigned subtraction stays correct if the clock wraps.
			if (t - _exitClick.time >= kExitClickWait)
				deliverExitClick();
		}
		if (_exitSoundPending && !_audio->effectPlaying(0)) {
			_exitSoundPending = false;
			_audio->playEffect(kDoorCloseEffect, 100, 0, false);
		}
		// The UI is refreshed before polling, so clicks are judged against the hotspot and verb
		// under the current mouse.
		updateUI(t);

		input.menu = false;
		Common::Event event;
		// Polling stops as soon as a game loads or the menu is asked for. Later events are left
		// for the next pass or for the menu's own loop.
		while (!_gameLoaded && !input.menu && _system->getEventManager()->pollEvent(event))
			handleEvent(event, t, input);

		if (shouldQuit())
			return Common::Error();
		if (_gameLoaded) {
			// Input is reset after a load, so scroll keys held before it do not keep panning.
			input = LoopInput();
			_exitClickPending = false;
			_gameLoaded = false;
			continue;
		}
		if (input.menu) {
			// A held exit click is delivered before the pause, so the time spent in the menu does
			// not delay it.
			if (_exitClickPending)
				deliverExitClick();
			_scene->draw();
			// A chapter count of 0 opens the pause menu without chapter cards.
			pauseMenu(menu, _scene->screen(), 0);
			input = LoopInput();
			_gameLoaded = false;
			continue;
		}

		if (_scene->playingVideo())
			_scene->processPresentationInput(t);
		Common::Point mouse = updateUI(t);
		// The pan request is -1, 0 or 1 and is computed from the mouse just read.
		const int pan = panRequest(mouse, input);
		updateSoundListener();
		// While an exit click is held, the scene is not updated; waitForExitClick is called for it
		// above.
		if (!_exitClickPending)
			_scene->update(t, pan, _ui->inventoryOpen());
		// The listener is set again because update can move the camera.
		updateSoundListener();

		if (_scene->nextRoom) {
			// Room 8092 starts chapter 6 instead of making an ordinary room change.
			const Common::Error changed = _state.room == 8092 ? startChapter(menu, 6, true) : changeScene();
			if (changed.getCode() != Common::kNoError)
				return changed;
			input.scrollLeft = input.scrollRight = false;
			continue;
		}
		if (_scene->escaped()) {
			if (_gameType == kDashwickFullGame) {
				const uint8 chapter = _state.chapter();
				// Chapter 6 or later returns to the chapter menu, and earlier chapters start the
				// next one. For example, escaping in chapter 3 starts chapter 4.
				const Common::Error next = chapter >= 6 ? selectChapter(menu) : startChapter(menu, chapter + 1, true);
				if (next.getCode() != Common::kNoError || shouldQuit())
					return next;
				_gameLoaded = false;
			} else {
				const Common::Error ending = playEnding(menu);
				// The ending ends the loop unless it led to a loaded game.
				if (!_gameLoaded || ending.getCode() != Common::kNoError || shouldQuit())
					return ending;
				_gameLoaded = false;
			}
			input.scrollLeft = input.scrollRight = false;
			continue;
		}

		mouse = updateUI(t);
		// While paused, the loop idles for 1 between passes and draws nothing.
		if (isPaused()) {
			_system->delayMillis(1);
			continue;
		}
		drawFrame(t);
		_system->delayMillis(kFrameTime);
	}
}

// Scroll keys take priority; holding both gives 1 - 1 = 0 and falls through to the mouse test. The
// mouse pans only inside the kViewTop to kViewBottom band, at or past an edge column. Nothing pans
// while canPan is false.
int DashwickEngine::panRequest(Common::Point mouse, const LoopInput &input) const {
	if (!canPan())
		return 0;
	const int keys = (input.scrollRight ? 1 : 0) - (input.scrollLeft ? 1 : 0);
	if (keys != 0)
		return keys;
	if (mouse.y < kViewTop || mouse.y >= kViewBottom)
		return 0;
	if (mouse.x <= kPanLeftEdge)
		return -1;
	return mouse.x >= kPanRightEdge ? 1 : 0;
}

void DashwickEngine::handleEvent(const Common::Event &event, uint32 now, LoopInput &input) {
	// During a video every event goes to the presentation, which can only ask for the menu; all
	// other handling is skipped.
	if (_scene->playingVideo()) {
		if (_scene->handlePresentationEvent(event))
			input.menu = true;
		return;
	}
	switch (event.type) {
	case Common::EVENT_LBUTTONDOWN:
	case Common::EVENT_RBUTTONDOWN:
		handleClick(event, now, input);
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
	case Common::EVENT_CUSTOM_ENGINE_ACTION_END:
		handleAction(event.customType, event.type == Common::EVENT_CUSTOM_ENGINE_ACTION_START, now, input);
		break;
	default:
		break;
	}
}

// The flag is cleared before click, so the scene's response cannot see the click as still held.
void DashwickEngine::deliverExitClick() {
	_exitClickPending = false;
	_scene->click(_exitClick.point, _exitClick.verb, 0);
}

void DashwickEngine::handleClick(const Common::Event &event, uint32 now, LoopInput &input) {
	const bool right = event.type == Common::EVENT_RBUTTONDOWN;
	// A new click resolves the held one. If it is a left click within kExitClickSlack on both
	// axes, on the same still-skippable hotspot, the exit walk is skipped. Otherwise the held
	// click is delivered first and the new click is then handled normally.
	if (_exitClickPending) {
		_exitClickPending = false;
		const Common::Point p = event.mouse;
		if (!right && std::abs(p.x - _exitClick.point.x) <= kExitClickSlack &&
		    std::abs(p.y - _exitClick.point.y) <= kExitClickSlack && _scene->hotspotAt(p) == _exitClick.hotspot &&
		    _scene->canSkipExit(_exitClick.hotspot)) {
			_scene->skipExit(_exitClick.hotspot);
			return;
		}
		_scene->click(_exitClick.point, _exitClick.verb, 0);
	}
	updateUI(now);
	const DashwickUIAction action = _ui->click(right);
	switch (action.kind) {
	case DashwickUIAction::kRoomClick:
		// Only a plain walk to a skippable exit with no held item is held back; every other room
		// click goes straight to the scene.
		if (!action.heldItem && action.verb == kDashwickVerbWalk && _scene->canSkipExit(action.target)) {
			_exitClick.point = action.point;
			_exitClick.verb = action.verb;
			_exitClick.hotspot = action.target;
			_exitClick.time = now;
			_exitClickPending = true;
		} else {
			_scene->click(action.point, action.verb, action.heldItem);
		}
		break;
	case DashwickUIAction::kExamineItem:
		// The scene writes its current state into _state first, because examine reads that state.
		_scene->captureState(_state);
		_scene->sayInventory(_inventory->examine(action.target, _state));
		break;
	case DashwickUIAction::kUseItem:
		_scene->sayInventory(_inventory->use(action.target));
		break;
	case DashwickUIAction::kCombine:
		_scene->captureState(_state);
		// Combining reads the town from the freshly captured state.
		_scene->sayInventory(_inventory->combine(action.heldItem, action.target, _state.town));
		break;
	case DashwickUIAction::kSkipSpeech:
		_scene->skipSpeech();
		break;
	case DashwickUIAction::kOpenMenu:
		input.menu = true;
		break;
	case DashwickUIAction::kDialogueChoice:
		_scene->chooseDialogue(action.target);
		break;
	default:
		break;
	}
}

void DashwickEngine::handleAction(uint32 action, bool pressed, uint32 now, LoopInput &input) {
	updateUI(now);
	// The scroll actions record both press and release in input; every other action acts on press
	// only.
	if (action == kDashwickActionScrollLeft) {
		input.scrollLeft = pressed;
		return;
	}
	if (action == kDashwickActionScrollRight) {
		input.scrollRight = pressed;
		return;
	}
	if (!pressed)
		return;
	switch (action) {
	case kDashwickActionScrollStart:
		if (canPan())
			_scene->setCameraX(0);
		break;
	case kDashwickActionScrollEnd:
		// Moves the camera to the right end of the room: roomWidth() minus the screen width.
		if (canPan())
			_scene->setCameraX(_scene->roomWidth() - kScreenWidth);
		break;
	case kDashwickActionCancel:
		// Cancel first skips speech, then lets the UI cancel something of its own, and opens the
		// menu only if neither applied.
		if (_scene->speaking())
			_scene->skipSpeech();
		else if (!_ui->cancel())
			input.menu = true;
		break;
	case kDashwickActionSkipLine:
		_scene->skipSpeech();
		break;
	case kDashwickActionInventory:
		_ui->toggleInventory();
		break;
	case kDashwickActionCycle:
		// Cycle acts as a right click on the UI. Only a speech-skip result is carried out; any
		// other result is discarded.
		if (_ui->click(true).kind == DashwickUIAction::kSkipSpeech)
			_scene->skipSpeech();
		break;
	case kDashwickActionGameMenu:
		input.menu = true;
		break;
	default:
		break;
	}
}

// Reads the mouse and, outside a video, feeds the UI the scene's data for the hotspot under the
// pointer. Returns the mouse position, which is also kept in _mousePos.
Common::Point DashwickEngine::updateUI(uint32 now) {
	const bool video = _scene->playingVideo();
	_mousePos = _mouse.update(video);
	if (video)
		return _mousePos;
	const uint8 hotspot = _scene->hotspotAt(_mousePos);
	_ui->setDialogueChoices(_scene->dialogueChoices());
	_ui->setInventoryFrame(_scene->inventoryFrame());
	_ui->setInventorySpeechPose(_scene->inventorySpeechPose());
	// A pending door sound or held exit click makes the UI treat the game as busy, just as a busy
	// scene does.
	const bool busy = _exitSoundPending || _exitClickPending || _scene->busy();
	_ui->update(now, _mousePos, hotspot, busy, _scene->speaking(), _scene->inventoryPresentation(),
	            _scene->speechFrame(), _scene->hasVerbControls(), _scene->actionCursor(hotspot),
	            _scene->preferLook(hotspot), _scene->isWalkHotspot(hotspot), _scene->alternateVerb(hotspot));
	return _mousePos;
}

bool DashwickEngine::canPan() const {
	if (_scene->playingVideo() || _exitSoundPending || _exitClickPending || _scene->busy() || _ui->inventoryOpen())
		return false;
	return _ui->pointerEnabled();
}

void DashwickEngine::updateSoundListener() {
	_audio->setListenerPosition(_scene->playingVideo() ? 512 : _scene->cameraX() + 512);
}

// Subtitles are on in the museum demo, when the subtitles key is missing or true, and whenever
// speech is muted.
bool DashwickEngine::subtitlesShown() const {
	return _museumDemo || !ConfMan.hasKey("subtitles") || ConfMan.getBool("subtitles") ||
	       (ConfMan.hasKey("speech_mute") && ConfMan.getBool("speech_mute"));
}

void DashwickEngine::drawFrame(uint32) {
	_scene->draw();
	Graphics::ManagedSurface &surface = _scene->screen();
	const bool subtitles = subtitlesShown();
	// Outside a video the UI draws its full overlay with the caption for the current hotspot, verb
	// and held item; during a video only the subtitle is drawn.
	if (!_scene->playingVideo()) {
		const Common::U32String caption =
		    _scene->actionCaption(_scene->hotspotAt(_mousePos), _ui->currentVerb(), _inventory->heldItem());
		_ui->draw(surface, caption, _scene->committedCaption(), _scene->subtitle(), _scene->subtitleColor(),
		          subtitles);
	} else if (subtitles) {
		_ui->drawSubtitle(surface, _scene->subtitle(), _scene->subtitleColor());
	}
	_system->copyRectToScreen(surface.getPixels(), surface.pitch, 0, 0, surface.w, surface.h);
	drawHotspots();
	_system->updateScreen();
}

// --- Room changes -------------------------------------------------------------------

Common::Error DashwickEngine::changeScene() {
	// Builds the next room's state in a copy. The scene and inventory write into it, then the
	// entry position, facing and camera replace the saved values. _state, the audio and the
	// current scene stay untouched until the new scene has loaded and restored and any chapter
	// graphics have loaded. On failure the new scene is deleted and an error is returned.
	const uint16 room = _scene->nextRoom;
	DashwickSaveState record = _state;
	_scene->captureState(record);
	_inventory->captureState(record);
	record.room = room;
	record.position[0] = (uint16)_scene->entryPosition.x;
	record.position[1] = (uint16)_scene->entryPosition.y;
	// For example, room 2021 starts with the camera at 156, and room 2030 starts at 0.
	record.cameraX = entryCameraX(room);
	record.facing = _scene->entryFacing;
	record.cameraY = 0;
	const bool doorSound = _scene->exitSound != 0;

	DashwickScene *next = createScene(room);
	if (!next)
		return Common::Error(Common::kUnsupportedGameidError,
		                     Common::String::format("Dashwick scene %u is not implemented", (uint)room));
	if (!next->load(room) || !next->restoreState(record, now(), true)) {
		delete next;
		return Common::Error(Common::kReadingFailed, Common::String::format("Cannot load Dashwick scene %u", (uint)room));
	}
	const uint8 chapter = playableChapter(record);
	// The UI reloads chapter graphics only when the chapter changes.
	if (chapter != playableChapter(_state) && !_ui->loadChapter(chapter)) {
		delete next;
		return Common::Error(Common::kReadingFailed, "Cannot load Dashwick chapter graphics");
	}
	_audio->stopSpeech();
	_audio->stopEffect();
	_audio->setChapter(chapter);
	_state = record;
	_inventory->setChapter(chapter);
	replaceScene(next);
	syncSoundSettings();
	updateSoundListener();
	_scene->resume();
	updateSoundListener();
	// When the old scene had an exit sound, the open effect plays now, and mainLoop plays the
	// close effect after it.
	_exitSoundPending = doorSound;
	if (doorSound)
		_audio->playEffect(kDoorOpenEffect, 100, 0, false);
	return Common::Error();
}

} // namespace Velmora
