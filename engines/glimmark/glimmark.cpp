/*
 * Runs the game: initialize() creates the components in a fixed order and wires them together, and
 * run() repeats game cycles until the host quits. Each cycle, in start(), builds a fresh
 * GameState, plays the boot logo and then steps fixed-length frames. Each frame, runFrame()
 * advances the main state machine, which queues commands for scripts and game start, and the
 * module state machine, which loads and runs the start menu, opening, play and closing modules.
 * The two machines share the command queue and the GameState. A restart countdown set by either
 * machine ends the cycle.
 */
#include "glimmark.h"

#include "common/config-manager.h"
#include "common/error.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"

#include "backend/system.h"
#include "translations/fantranslations.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "input/input.h"
#include "memaccess.h"
#include "saveload.h"
#include "resources/scene_handler.h"
#include "sound/sound.h"
#include "resources/util.h"

namespace Glimmark {

namespace {

// Used for music and effects when the host configuration has no volume key.
const int kDefaultVolume = 192;
/** The logo's jingle starts when the logo goes from frame 6 to frame 7. */
const int kBootLogoJingleFrame = 7;
const int kBootLogoJingle = 0x3F;

/** The opening modules by `modIndex`. */
const int kOpeningModules[] = {kFileModuleD1, kFileModuleD0};

} // namespace

// Mute forces both volumes to 0. Otherwise each missing key falls back to 192 on its own.
SoundVolumes configuredSoundVolumes() {
	if (ConfMan.hasKey("mute") && ConfMan.getBool("mute"))
		return {0, 0};
	return {ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : kDefaultVolume,
	        ConfMan.hasKey("sfx_volume") ? ConfMan.getInt("sfx_volume") : kDefaultVolume};
}

GlimmarkEngine::GlimmarkEngine(OSystem *system, const GameDescription &desc) : Engine(system), _desc(desc) {
	assert(system);
	// The memory mapping is set up from the game version before initialize() creates any
	// component.
	MemMapping::initMapping(_desc.version);
}

GlimmarkEngine::~GlimmarkEngine() {
	// Components that a failed initialize() never created are still null here, and deleting null
	// does nothing.
	delete _actionSeq;
	delete _cmdQueue;
	delete _fio;
	delete _gfx;
	delete _memHandler;
	delete _module;
	delete _saveLoad;
	delete _scd;
	delete _script;
	delete _snd;
	delete _ui;
	delete _translator;
	delete _input;
}

// ---- Start-up -------------------------------------------------------------------

bool GlimmarkEngine::initResource() {
	// The translator is created first because the end of initResource() loads the subcode's
	// translation through it.
	_translator = new FanTranslationHandler((Common::Platform)_desc.platform, (Common::Language)_desc.language,
	                                        (Common::Language)_desc.fanTranslationLanguage,
	                                        FanTranslationHandlerDetection::kTranslate);
	_fio = new FIO(this);
	uint32 size = 0;
	byte *data = _fio->fileData(kFileSubcode, &size);
	// A null buffer fails without a warning. A zero-size buffer is freed and warned about.
	if (!data)
		return false;
	if (!size) {
		delete[] data;
		warning("%s(): Unable to open file %s", "initResource", discFileName(kFileSubcode));
		return false;
	}
	// _scd wraps the subcode buffer and is deleted in the destructor.
	_scd = new ResourcePointer(data, size, 0, MemMapping::MEM_SUBCODE_LOCATION, true);
	_translator->loadFile(kFileSubcode, FanTranslationHandler::kResourceSubcode);
	return true;
}

bool GlimmarkEngine::initSound() {
	Audio::Mixer *mixer = _system->getMixer();
	assert(_fio);
	_snd = new SoundEngine(_fio, (Common::Platform)_desc.platform, _desc.musicDevices);
	return _snd->init(mixer);
}

bool GlimmarkEngine::initGfx() {
	const Graphics::PixelFormat *format = nullptr;
	const std::list<Graphics::PixelFormat> formats = _system->getSupportedFormats();
	for (const Graphics::PixelFormat &f : formats) {
		// The first loop takes the first 32-bit format with aLoss 8. The fallback loop keeps the
		// last matching 16-bit format, because it does not break.
		if (f.bytesPerPixel == 4 && f.aLoss == 8) {
			format = &f;
			break;
		}
	}
	if (!format) {
		for (const Graphics::PixelFormat &f : formats) {
			if (f.bytesPerPixel == 2 && f.aLoss == 8)
				format = &f;
		}
	}
	if (!format)
		error("%s(): No suitable color mode found", "initGfx");
	assert(_snd);
	const bool aspectRatio = ConfMan.hasKey("aspect_ratio") && ConfMan.getBool("aspect_ratio");
	// The graphics engine takes the sound engine, so initSound() must run first, as the assert
	// checks.
	_gfx = new GraphicsEngine(format, _system, (Common::Platform)_desc.platform, _vmInfo, _snd, aspectRatio);
	initGraphics(_gfx->realScreenWidth(), _gfx->realScreenHeight(), format);
	assert(_scd);
	// The font and its width table lie in the subcode image: both are checked whole before use.
	const ResourcePointer font = _scd->makePtr(MemMapping::MEM_RAWDATA_04);
	const ResourcePointer widths = _scd->makePtr(MemMapping::MEM_RAWDATA_05);
	// Each index is the last byte of the size passed to setTextFont on the next line.
	font[0x330 - 1];
	widths[0x66 - 1];
	_gfx->setTextFont(font(), 0x330, widths(), 0x66);
	return true;
}

// Each step takes objects built by earlier steps, so the order cannot change. Objects created
// before a failing step stay alive until the destructor.
Common::Error GlimmarkEngine::initialize() {
	if (!initResource())
		return Common::Error(Common::kReadingFailed, "the game's subcode image (SUBCODE.BIN) could not be read");
	if (!initSound())
		return Common::Error(Common::kAudioDeviceInitFailed);
	// _snd is set by now, so this call applies the configured volumes instead of returning early.
	syncSoundSettings();
	if (!initGfx())
		return Common::Error(Common::kUnsupportedColorMode);
	_saveLoad = new SaveLoadManager(this);
	_cmdQueue = new CmdQueue(this);
	_ui = new UI(_gfx, _cmdQueue, _scd, _translator);
	_input = InputHandler::create((Common::Platform)_desc.platform, _system->getEventManager(), _gfx, _ui);
	if (!_input)
		return Common::Error(Common::kUnsupported);
	// The last argument is true for every nonzero game version.
	_actionSeq = new ActionSequenceHandler(this, _scd, _desc.version != 0);
	_memHandler = new MemAccessHandler(this, _ui, _actionSeq, _saveLoad);
	_script = new ScriptEngine(*_scd);
	_script->setQueue(_cmdQueue);
	_script->setUI(_ui);
	_script->connect(_actionSeq, _memHandler);
	_ui->setScript(_script);
	_gfx->reset(0x39);
	return Common::Error(Common::kNoError);
}

Common::Error GlimmarkEngine::run() {
	const Common::Error result = initialize();
	if (result.getCode() != Common::kNoError)
		return result;
	// Each pass is one game cycle. The reset and the sound stops clear the previous cycle before
	// start() begins the next.
	while (!shouldQuit()) {
		_gfx->reset(0x39);
		_snd->fmSendCommand(0xF1, 1, 0);
		_snd->pcmSendCommand(0xFF, -1);
		_snd->cdaStop();
		start();
	}
	return Common::Error(Common::kNoError);
}

// ---- Game cycle and frames ----------------------------------------------------------

void GlimmarkEngine::start() {
	Util::rngReset();
	// A new GameState each cycle, filled with the saved settings and the save slot status.
	GameState state;
	_saveLoad->loadSettings(state.config);
	_saveLoad->updateSaveSlotsStatus(state);
	_saveLoad->enableSaving(false);
	// The handler points at this local state and is cleared at the end, before the state goes out
	// of scope.
	_memHandler->setGameState(&state);

	// Runs while _restartCountdown still holds the previous cycle's value. On the first cycle it
	// is 0, so a requested save slot skips the logo. After a restart it is 1, so the logo plays.
	playBootLogoAnimation(state);
	_clock.reset();
	_restartCountdown = 0;

	// runFrame() lowers a nonzero countdown once per frame. A countdown set to 100 during a frame
	// is 99 at that frame's end and reaches 1 after 98 more frames, ending the cycle.
	while (!shouldQuit() && _restartCountdown != 1) {
		beginFrame();
		runFrame(state);
		endFrame();
	}
	_memHandler->setGameState(nullptr);
}

void GlimmarkEngine::beginFrame() {
	_clock.beginFrame(_system->getMillis());
}

void GlimmarkEngine::endFrame() {
	const uint32 now = _system->getMillis();
	// lateFrames is recorded before the wait. A zero delay skips sleeping.
	_vmInfo.lateFrames = _clock.lateFrames(now);
	if (const uint32 wait = _clock.delay(now))
		_system->delayMillis(wait);
}

void GlimmarkEngine::runFrame(GameState &state) {
	updateMainState(state);
	_vmInfo.cdaTime = _snd->cdaIsPlaying() ? _snd->cdaGetTime() : 0;
	Util::rngMakeNumber();
	_gfx->setVar(3, 0);
	_gfx->setVar(10, 0);
	_ui->moveFlashLight();
	// Busy is checked again after the queue runs, because running it can make graphics busy and
	// hold back the module.
	if (!_gfx->busy(0)) {
		if (_cmdQueue->pending())
			_cmdQueue->run(state);
		if (!_gfx->busy(0)) {
			updateModuleState(state);
			_gfx->updateAnimations();
		}
	}
	_gfx->updateText();
	// Saving is allowed only in main state 2 with module state 5.
	_saveLoad->enableSaving(state.mainState == 2 && state.modState == 5);
	_input->update(state);
	_saveLoad->handleSaveLoad(state);
	// Settings changed by the host through applyGameSettings() are reloaded here, inside the
	// frame.
	if (_settingsChanged) {
		_settingsChanged = false;
		_saveLoad->loadSettings(state.config);
	}
	_gfx->nextFrame();
	_snd->update();
	// Play time counts only in module state 5, and the fraction carries over. A fraction that
	// reaches kSecond adds one second and keeps the remainder.
	if (state.modState == 5) {
		state.playTimeFraction += FrameClock::kFrameLength;
		if (state.playTimeFraction >= FrameClock::kSecond) {
			state.playTimeFraction -= FrameClock::kSecond;
			state.playTime++;
		}
	}
	if (_restartCountdown)
		_restartCountdown--;
}

void GlimmarkEngine::playBootLogoAnimation(GameState &state) {
	if (!_restartCountdown && ConfMan.hasKey("save_slot"))
		return;
	_snd->fmSendCommand(0xF2, -1, 0);
	int current = 0;
	while (!shouldQuit()) {
		beginFrame();
		const int next = _gfx->displayBootLogoFrame(current);
		// The jingle is sent only on the step from frame 6 to frame 7, not on every frame 7.
		if (current == kBootLogoJingleFrame - 1 && next == kBootLogoJingleFrame)
			_snd->fmSendCommand(kBootLogoJingle, -1, 0);
		_input->update(state);
		_snd->update();
		endFrame();
		current = next;
		// -1 from the graphics engine ends the logo.
		if (next == -1)
			break;
	}
}

// ---- State machines -------------------------------------------------------------

void GlimmarkEngine::commitQueue() {
	_cmdQueue->commit();
}

void GlimmarkEngine::updateMainState(GameState &state) {
	// Flag 0x80 holds this machine until the command queue is empty and the PCM device's low three
	// status bits are clear. It is then cleared, and the current state runs in the same frame.
	if (state.mainFlags & 0x80) {
		if (_cmdQueue->pending() || (_snd->pcmGetStatus()[SoundEngine::kPCMDevice] & 7))
			return;
		state.mainFlags &= ~0x80;
	}

	switch (state.mainState) {
	case 0:
		// Waits for playState -1, which module state 7 sets.
		if (state.playState != -1)
			return;
		if (!state.loadRequested)
			_gfx->setVar(1, _gfx->getVar(1) | 2);
		else
			_gfx->setVar(5, 1);
		_cmdQueue->reset();
		_cmdQueue->writeUInt16(kCmdResetTextFields);
		_cmdQueue->writeUInt16(kCmdDrawCommands);
		_cmdQueue->writeUInt32(MemMapping::MEM_GFXDATA_00);
		_cmdQueue->writeUInt16(kCmdDrawCommands);
		_cmdQueue->writeUInt32(MemMapping::MEM_GFXDATA_01);
		_cmdQueue->writeUInt16(kCmdInitAnimations);
		_cmdQueue->writeUInt32(MemMapping::MEM_GFXDATA_02);
		// Flag 0x80 makes state 1 wait until these commands have run.
		commitQueue();
		state.mainState = 1;
		state.mainFlags |= 0x80;
		break;

	case 1:
		if (!state.loadRequested)
			state.script.fileNo = Script::kNewGameFile;
		_cmdQueue->writeUInt16(kCmdLoadResource);
		_cmdQueue->writeUInt32(MemMapping::MEM_SCRIPT_LOCATION);
		_cmdQueue->writeUInt16(state.script.fileNo);
		_cmdQueue->writeUInt16(kCmdGfxReset);
		if (state.loadRequested) {
			_cmdQueue->writeUInt16(kCmdLoadResource);
			_cmdQueue->writeUInt32(MemMapping::MEM_MODULE_LOCATION);
			// The high byte of the location is sign-extended: 0x05xx gives module 5, 0xFFxx gives
			// 0xFFFF.
			_cmdQueue->writeUInt16((uint16)(int16)(int8)(state.script.location >> 8));
			const int16 speech = _snd->pcmResourceId(SoundEngine::kPCMSavedResource);
			// Speech is replayed only when a saved PCM resource exists; -1 means none.
			if (speech != -1) {
				_cmdQueue->writeUInt16(kCmdChatWithPortraitAnim);
				_cmdQueue->writeUInt16((uint16)speech);
				_cmdQueue->writeUInt16(kCmdPcmWait);
			}
			_cmdQueue->writeUInt16(kCmdGfxPostLoadProcess);
			_cmdQueue->writeUInt16(state.script.location & 0xFF);
			_cmdQueue->writeUInt16(kCmdFmMusicStart);
			_cmdQueue->writeUInt16(_snd->fmGetStatus()[SoundEngine::kFMMusic]);
			_snd->reduceVolume2(_snd->fmGetStatus()[SoundEngine::kFMReducedVolume] != 0);
			_snd->cdaRestore();
		}
		_ui->_controllerLayout = state.config.controllerConf;
		commitQueue();
		state.mainState = 2;
		state.mainFlags |= 0x80;
		break;

	case 2:
		// Flag cycle: with no flags the script runs and 0xC0 is set (wait plus post-process).
		// Post-processing clears 0x40. When it reports true, objects 5 to 14 are cleared, a
		// palette is queued and 0xA0 is set (wait plus verb menu). The verb menu keeps 0x20 and
		// re-arms 0x80 until input is taken. Flags then return to 0 and the script runs again.
		if (state.mainFlags & 0x40) {
			if (_script->postProcess(state.script)) {
				for (uint8 obj = 5; obj <= 14; obj++)
					_gfx->setAnimParameter(obj, 0, 0);
				_cmdQueue->writeUInt16(kCmdPalOps);
				_cmdQueue->writeUInt32(MemMapping::MEM_PALDATA_06);
				commitQueue();
				state.mainFlags |= 0xA0;
			}
			state.mainFlags &= ~0x40;
		} else if (state.mainFlags & 0x20) {
			_gfx->setVar(11, 0xFF);
			if (_ui->drawVerbs() && _ui->verbsTabInputPrompt(state.input)) {
				_script->processInput();
				state.mainFlags &= ~0x20;
			} else {
				state.mainFlags |= 0x80;
			}
		} else if (!state.mainFlags) {
			_script->run(state.script);
			commitQueue();
			state.mainFlags |= 0xC0;
		}
		break;

	case 3:
		state.mainState = 5;
		state.modResult = 1;
		break;

	case 4:
		// The pause is queued only once, because the countdown is nonzero afterwards.
		if (!_restartCountdown) {
			_cmdQueue->writeUInt16(kCmdAnimPauseAll);
			commitQueue();
			_restartCountdown = kRestartFrames;
		}
		break;

	default:
		break;
	}
}

void GlimmarkEngine::loadModule(int no) {
	// The old module is deleted before the new one is loaded, so the two never exist together.
	setModule(nullptr);
	setModule(_fio->loadModule(no));
	assert(_module);
	_translator->loadFile(no, FanTranslationHandler::kResourceModule);
}

void GlimmarkEngine::runModule(GameState &state) {
	if (_module)
		_module->run(state);
}

void GlimmarkEngine::updateModuleState(GameState &state) {
	_vmInfo.moduleTicks++;
	switch (state.modState) {
	case -1:
		_snd->cdaStop();
		state.modState = 0;
		break;

	case 0:
		// Substates 0 to 3 take at least four frames. Substate 1 waits for CD audio to stop before
		// loading the start menu module.
		if (state.modSubState == 0) {
			state.modSubState = 1;
		} else if (state.modSubState == 1) {
			if (_snd->cdaIsPlaying())
				return;
			loadModule(kFileModuleD2);
			state.modSubState = 2;
		} else if (state.modSubState == 2) {
			state.modSubState = 3;
		} else if (state.modSubState == 3) {
			state.modSubState = 0;
			state.modResult = 0;
			state.modState = 1;
		}
		break;

	case 1:
		if (state.modSubState == 0) {
			state.frameProc = 0;
			_snd->pcmInitSound(30);
			state.modSubState = 1;
		} else if (state.modSubState == 1) {
			// Waits until the PCM device's low four status bits are clear.
			if (!(_snd->pcmGetStatus()[SoundEngine::kPCMDevice] & 0x0F))
				state.modSubState = 2;
		} else if (state.modSubState == 2) {
			runModule(state);
			if (state.modResult) {
				_saveLoad->saveSettings(state.config);
				state.modSubState = 0;
				state.modResult = 0;
				// After the start menu, a load goes to state 7 and a new game goes to the opening
				// in state 2.
				state.modState = state.loadRequested ? 7 : 2;
				state.modIndex = 0;
				state.playState = 1;
			}
		}
		break;

	case 2:
		updateOpening(state);
		break;

	case 3:
		state.modResult = 0;
		state.modState = 0;
		state.modSubState = 0;
		_gfx->reset(0x20);
		break;

	case 5:
		if (state.modResult) {
			state.modState = 6;
			state.modSubState = 0;
			state.modResult = 0;
		}
		break;

	case 6:
		updateClosing(state);
		break;

	case 7:
		if (state.modSubState == 0)
			_snd->cdaStop();
		// Four frames through substates 1 to 4. Then play starts in state 5, and playState -1
		// releases main state 0.
		if (state.modSubState < 4) {
			state.modSubState++;
		} else if (state.modSubState == 4) {
			state.modState = 5;
			state.modSubState = 0;
			state.playState = -1;
		}
		break;

	default:
		break;
	}
}

void GlimmarkEngine::updateOpening(GameState &state) {
	// True when the frame count is a multiple of 32, such as 0, 32 or 64.
	const bool onBeat = (_gfx->frameCount() & 31) == 0;
	switch (state.modSubState) {
	case 0:
		if (!onBeat)
			break;
		// CD audio is stopped and the load is retried on a later beat.
		if (_snd->cdaIsPlaying()) {
			_snd->cdaStop();
			break;
		}
		assert(state.modIndex >= 0 && state.modIndex < (int16)ARRAYSIZE(kOpeningModules));
		loadModule(kOpeningModules[state.modIndex]);
		state.modSubState = 1;
		break;
	case 1:
		if (onBeat && _fio->loadingCompleted()) {
			state.frameProc = -1;
			state.modSubState = 2;
		}
		break;
	case 2:
		runModule(state);
		// A negative result starts a 10-frame countdown that draws at 1 and ends with result -1 at
		// 0. A positive result from module 0 moves on to module 1. A positive result from module 1
		// stays nonzero and ends the opening below.
		if (state.modResult < 0) {
			state.modResult = 0;
			state.countdown = 10;
			state.modSubState = 3;
			_gfx->enqueuePaletteEvent(_scd->makePtr(MemMapping::MEM_PALDATA_07));
		} else if (state.modResult > 0) {
			if (state.modIndex == 0) {
				state.modIndex = 1;
				state.modResult = 0;
			}
			_gfx->reset(0x10);
			state.modSubState = 0;
		}
		break;
	case 3:
		state.countdown--;
		if (state.countdown == 1)
			_gfx->enqueueDrawCommands(_scd->makePtr(MemMapping::MEM_GFXDATA_10));
		if (state.countdown == 0) {
			state.modSubState = 0;
			state.modResult = -1;
			_gfx->reset(4);
		}
		break;
	default:
		break;
	}
	// Any nonzero result leaves the opening for state 7.
	if (state.modResult) {
		state.modResult = 0;
		state.modState = 7;
		state.modSubState = 0;
		_gfx->transitionCommand(0xFF);
		_gfx->setVar(9, 1);
		_gfx->reset(0x11);
	}
}

void GlimmarkEngine::updateClosing(GameState &state) {
	switch (state.modSubState) {
	case 0:
		// Waits until animation 31's parameter 0 is zero.
		if (_gfx->getAnimParameter(31, 0))
			break;
		_gfx->reset(0x12);
		_gfx->setVar(11, 0xFF);
		state.frameProc = -1;
		state.procStep = 0;
		state.modSubState = 1;
		break;
	case 1:
		if (_snd->cdaIsPlaying())
			break;
		loadModule(kFileModuleY16);
		state.modSubState = 2;
		break;
	case 2:
		if (_fio->loadingCompleted())
			state.modSubState = 3;
		break;
	case 3:
		runModule(state);
		if (state.modResult) {
			// The countdown set here ends the game cycle.
			_restartCountdown = kRestartFrames;
			state.modSubState = 4;
		}
		break;
	default:
		break;
	}
}

// ---- Host interface -----------------------------------------------------------

bool GlimmarkEngine::hasFeature(EngineFeature f) const {
	// True for every feature whose enum value lies between these two bounds, inclusive.
	return f >= kSupportsReturnToLauncher && f <= kSupportsChangingOptionsDuringRuntime;
}

void GlimmarkEngine::syncSoundSettings() {
	Engine::syncSoundSettings();
	// The host can call this before initSound() has created _snd.
	if (!_snd)
		return;
	const SoundVolumes volumes = configuredSoundVolumes();
	_snd->setMusicVolume(volumes.music);
	_snd->setSoundEffectVolume(volumes.sfx);
}

void GlimmarkEngine::applyGameSettings() {
	_settingsChanged = true;
}

void GlimmarkEngine::pauseEngineIntern(bool pause) {
	if (_snd)
		_snd->pause(pause);
}

Common::Error GlimmarkEngine::loadGameState(int slot) {
	if (!_saveLoad)
		return Common::Error(Common::kReadingFailed);
	// Only records the request, and returns no error whatever the load later does.
	_saveLoad->requestLoad(slot);
	return Common::Error(Common::kNoError);
}

bool GlimmarkEngine::canLoadGameStateCurrently(Common::U32String *) {
	return true;
}

Common::Error GlimmarkEngine::saveGameState(int slot, const Common::String &desc, bool) {
	if (!_saveLoad)
		return Common::Error(Common::kWritingFailed);
	_saveLoad->requestSave(slot, desc, false);
	return Common::Error(Common::kNoError);
}

bool GlimmarkEngine::canSaveGameStateCurrently(Common::U32String *msg) {
	if (msg)
		*msg = Common::U32String("Saving not possible right now.\nFor now, saving is mostly limited to situations "
		                         "where the original interpreter would allow it.");
	// Needs the save/load manager, the UI and the action sequence handler to all allow saving.
	return _saveLoad && _saveLoad->canSaveHere() && _ui->canSaveHere() && _actionSeq->canSaveHere();
}

void GlimmarkEngine::calibrateLightGun(GameState &state) {
	const Common::Point &shot = _input->getLightGunLastRealPos();
	const int x = shot.x;
	const int y = shot.y;
	const int w = _gfx->screenWidth();
	const int h = _gfx->screenHeight();
	// The bias is the shot's offset from the screen centre. Y also subtracts half of (256 -
	// height). With a width of 320 and x of 165, X is 5. With a height of 224 and y of 130, Y is
	// 18 - 16 = 2.
	state.config.lightGunBiasX = (int16)(x - w / 2);
	state.config.lightGunBiasY = (int16)((y - h / 2) - (256 - h) / 2);
}

void GlimmarkEngine::enableLightGun(bool on) {
	_input->enableLightGun(on);
	_lightGunEnabled = on;
}

void GlimmarkEngine::setModule(SceneModule *module) {
	// Passing the current module does nothing, so it is not deleted. setModule(nullptr) deletes
	// the current one.
	if (module == _module)
		return;
	delete _module;
	_module = module;
}

} // namespace Glimmark
