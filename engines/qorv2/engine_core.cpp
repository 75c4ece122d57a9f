// The engine's life cycle: start-up into the main loop, one frame of the
// engine, the speed mode, features and the DOS release's own save files.

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/savefile.h"
#include "common/serializer.h"
#include "common/textconsole.h"
#include "graphics/cursorman.h"
#include "graphics/initgraphics.h"
#include "gui/debugger.h"

#include "character.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"

namespace Qorv2 {

Common::Error Qorv2Engine::run() {
	// A negative configured speed mode counts as 0.
	setGameSpeedMode((uint16)MAX(ConfMan.getInt("qorv2_game_speed_mode"), 0));
	if (isAmiga())
		readAmigaResources();
	else
		readResourceFile();
	// Object 1 must exist once the resources are read, or start-up stops with an error.
	if (!GameObjects::getObjectByIndex(1))
		error("The game data hold no object 1, the protagonist");
	initInventoryIconIndices();
	loadTranslation();
	const Common::Point size = gameScreenSize();
	initGraphics(size.x, size.y);
	CursorMan.showMouse(false);
	music().init();
	syncSoundSettings();
	setDebugger(new GUI::Debugger());
	runGame();
	return Common::kNoError;
}

// Generation 2 data use a 640-wide screen as tall as the panel's bottom, or 400 when either panel
// value is zero; a top of 400 plus a height of 80 gives 480. Other data use 320 by 200, or 264
// rows with enhancement 0x100.
Common::Point Qorv2Engine::gameScreenSize() const {
	if (_dataGeneration == 2) {
		const int height = _panelTop && _panelHeight ? _panelTop + _panelHeight : 400;
		if (height > 32767)
			error("Invalid panel geometry: top %u, height %u", _panelTop, _panelHeight);
		return Common::Point(640, (int16)height);
	}
	return Common::Point(320, enhancementEnabled(0x100) ? 264 : 200);
}

UIElement *Qorv2Engine::createGameView() {
	if (!_gameView)
		setGameView(new View1(this));
	return _gameView;
}

bool Qorv2Engine::tick() {
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	executor.tick();
	// A requested run is consumed before it starts, with flag and parameter both cleared, so a run
	// that asks for another is served on the next tick.
	if (_scriptRunRequested) {
		_scriptRunRequested = false;
		const bool param = _scriptRunParam;
		_scriptRunParam = false;
		executor._requestedRun = true;
		executor.run(param);
	}
	const bool result = Events::tick();
	drawHotspots();
	return result;
}

bool Qorv2Engine::hasFeature(EngineFeature f) const {
	// Reports every feature whose enum value lies between these two, so the answer follows the
	// host's enum order.
	return f >= kSupportsReturnToLauncher && f <= kSupportsChangingOptionsDuringRuntime;
}

// Plain sounds are muted when muting is on or the music volume is zero. Speech volume is the
// configured speech volume times _waveVolumePercent / 100, capped at 255, so 200 at 50 percent
// gives 100. It is left alone when the percentage is outside 1 to 100.
void Qorv2Engine::syncSoundSettings() {
	Engine::syncSoundSettings();
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	if (_music && _mixer) {
		const bool mute = ConfMan.hasKey("mute") && ConfMan.getBool("mute");
		const bool silent = ConfMan.hasKey("music_volume") && ConfMan.getInt("music_volume") == 0;
		_mixer->muteSoundType(Audio::Mixer::kPlainSoundType, silent || mute);
	}
	if (_music) {
		_music->setVolume(scaledMusicVolume(x._musicLevel));
		_music->setSmfVolumeFromAttenuation(x._musicLevel);
	}
	if (_mixer && _waveVolumePercent >= 1 && _waveVolumePercent <= 100) {
		const int speech = ConfMan.hasKey("speech_volume") ? ConfMan.getInt("speech_volume") : 255;
		_mixer->setVolumeForSoundType(Audio::Mixer::kSpeechSoundType, MIN(speech * _waveVolumePercent / 100, 255));
	}
}

bool Qorv2Engine::canLoadGameStateCurrently(Common::U32String *) {
	return true;
}

bool Qorv2Engine::canSaveGameStateCurrently(Common::U32String *) {
	return true;
}

Common::Error Qorv2Engine::loadGameStream(Common::SeekableReadStream *stream) {
	Common::Serializer s(stream, nullptr);
	return syncGame(s);
}

Common::Error Qorv2Engine::saveGameStream(Common::WriteStream *stream, bool) {
	Common::Serializer s(nullptr, stream);
	return syncGame(s);
}

// Slots 100 to 109 read SAVEGAME.0 to SAVEGAME.9, trying the upper-case name before the lower-case
// one; other slots go to the host's loader. The file is freed once synced.
Common::Error Qorv2Engine::loadGameState(int slot) {
	if (slot < 100 || slot > 109)
		return Engine::loadGameState(slot);
	Common::SaveFileManager *saves = g_system ? g_system->getSavefileManager() : nullptr;
	if (!saves)
		return Common::kReadingFailed;
	Common::InSaveFile *file = saves->openForLoading(Common::String::format("SAVEGAME.%d", slot - 100));
	if (!file)
		file = saves->openForLoading(Common::String::format("savegame.%d", slot - 100));
	if (!file)
		return Common::kReadingFailed;
	Common::Serializer s(file, nullptr);
	const Common::Error result = syncGame(s);
	delete file;
	return result;
}

void Qorv2Engine::setGameSpeedMode(uint16 mode) {
	// Taking the mode modulo 3 turns 4 into 1, and writing it back keeps the setting within 0 to
	// 2.
	_gameSpeedMode = mode % 3;
	ConfMan.setInt("qorv2_game_speed_mode", _gameSpeedMode);
}

void Qorv2Engine::initInventoryIconIndices() {
	static const uint16 kPlain[6] = {1, 2, 3, 4, 5, 6};
	static const uint16 kBar[6] = {2, 3, 11, 12, 13, 9};
	static const uint16 kPanel[6] = {2, 3, 11, 12, 18, 9};
	// Amiga and generation 2 data use icons 1 to 6 in order; the other tables differ from each
	// other only in the fifth icon.
	const bool plain = isAmiga() || _dataGeneration == 2;
	for (uint i = 0; i < 6; i++) {
		_actionBarInventoryIcons[i] = plain ? kPlain[i] : kBar[i];
		_inventoryPanelIcons[i] = plain ? kPlain[i] : kPanel[i];
	}
}

// Cycles Talk, Look, Use, Walk and back to Talk; UseInventory goes to Walk, and any other mode
// starts again at Talk.
void Qorv2Engine::nextCursorMode() {
	using namespace Script;
	switch (ScriptExecutor::instance()._cursorMode) {
	case kMouseTalk:
		setCursorMode(kMouseLook);
		break;
	case kMouseLook:
		setCursorMode(kMouseUse);
		break;
	case kMouseUse:
		setCursorMode(kMouseWalk);
		break;
	case kMouseWalk:
		setCursorMode(kMouseTalk);
		break;
	case kMouseUseInventory:
		setCursorMode(kMouseWalk);
		break;
	default:
		setCursorMode(kMouseTalk);
		break;
	}
}

void Qorv2Engine::softRestart() {
	music().stopMusic();
	stopSample();
	stopSpeech();
	clearDeltaAnim();
	_panelPage = 1;
	resetPanelState();
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	x._deltaWait = x._deltaSpeedWait = x._soundWait = x._musicWait = x._adlibWait = false;
	x._objectAnimWait = x._specialAnimWait = x._textBoxWait = false;
	x.endFrameWait();
	x.releaseObjectStream();
	if (View1 *view = findGameView()) {
		// Characters are deleted, and the speaker pointer cleared, before GameObjects::destroy
		// removes the objects they point at.
		for (Character *c : view->_characters)
			delete c;
		view->_characters.clear();
		view->_speaker = nullptr;
		view->flushPendingCharacterDeletes();
		view->rebuildCharacterLookupTable();
		view->_inventoryItems.clear();
		view->_inventorySource = nullptr;
		view->_inventorySelection = nullptr;
		view->_stringBoxVisible = view->_speechBoxVisible = view->_dialogueChoiceActive = false;
		view->_panelState = View1::kUiPanelNone;
		view->_stringBoxLines.clear();
	}
	x._dialogueChoices.clear();
	x._dialogueChoiceIds.clear();
	GameObjects::destroy();
	Scenes &scenes = Scenes::instance();
	scenes.setSceneScript(nullptr);
	scenes.setSceneStrings(nullptr);
	scenes.specialAnimOffsets.clear();
	_backgroundAnimations.clear();
	_backgroundAnimationBlobs.clear();
	clearDeltaAnim();
	// The resource stream is deleted and nulled before readResourceFile reads the data afresh.
	delete _resourceStream;
	_resourceStream = nullptr;
	readResourceFile();
	if (View1 *view = findGameView()) {
		// The view takes the freshly loaded background before the script starts over.
		view->_sceneBackground.copyFrom(_sceneBackground);
		view->setInventorySource(GameObjects::getObjectByIndex(1));
		view->instantSceneCut();
		view->redraw();
	}
	x.run(false);
}

} // namespace Qorv2
