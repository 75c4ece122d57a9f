// Entering and leaving scenes and modules, and the pending scene change the
// main loop carries out once the leave script has ended.

#include "brimlock.h"

#include "common/debug.h"

#include "gfx/screen.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"

namespace Brimlock {

namespace {

// Cursor number shown while checkForSceneChange leaves the old scene and enters the new one; it
// goes back to -1 once the new scene is in.
const int16 kSceneChangeCursor = 7;
// Top and bottom rows of the clip band that enterScene uses to draw the scene's sprites for the
// first picture; the full screen is the clip again right after.
const int16 kViewTop = 82;
const int16 kViewBottom = 397;

} // namespace

// Only records the target: the change itself happens later in checkForSceneChange, once any leave
// script has ended. Stopping the current program's scripts, the caller included, and clearing the
// continue flag ends the run-on loop in runScripts, so the calling script runs nothing more this
// frame.
void BrimlockEngine::gotoScene(int16 module, int16 scene) {
	debug(1, "BrimlockEngine::gotoScene(%d, %d)", module, scene);
	_nextModule = module;
	_nextScene = scene;
	stopScriptProgram(_curScriptProgramIndex);
	_scriptContinueFlag = 0;
}

// A script index of -1 means the scene has no enter script, so the inventory is usable at once and
// its bar starts unarmed.
void BrimlockEngine::setEnterSceneScript(int16 program, int16 script) {
	_enterSceneScriptProgram = program;
	_enterSceneScriptIndex = script;
	if (script == -1) {
		_inventoryEnabled = true;
		_inventoryBarArmed = false;
	}
}

// The inventory stays off from the moment a leave script is set until setEnterSceneScript or
// isEnterSceneScriptFinished turns it back on.
void BrimlockEngine::setLeaveSceneScript(int16 program, int16 script) {
	_leaveSceneScriptProgram = program;
	_leaveSceneScriptIndex = script;
	if (script != -1)
		_inventoryEnabled = false;
}

// An out-of-range program or script index, -1 included, counts as ended. When the script has
// stopped, the caller's index is set to -1 through the reference, so later calls return true at
// once. For example, an enter script index of 3 becomes -1 once script 3 stops.
bool BrimlockEngine::hasScriptEnded(int16 program, int16 &script) {
	if (program < 0 || program >= kScriptProgramCount || script < 0 || script >= kScriptsPerProgram)
		return true;
	if (_scriptPrograms[program].scripts[script].status != kScriptStopped)
		return false;
	script = -1;
	return true;
}

// The first call after the enter script stops turns the inventory and user input back on. Later
// calls take the -1 branch, which only repairs the inventory flag.
bool BrimlockEngine::isEnterSceneScriptFinished() {
	if (_enterSceneScriptIndex == -1) {
		if (!_inventoryEnabled) {
			_inventoryEnabled = true;
			_inventoryBarArmed = false;
		}
		return true;
	}
	// The false result makes runScripts give this frame's step to the enter script alone.
	if (!hasScriptEnded(_enterSceneScriptProgram, _enterSceneScriptIndex))
		return false;
	_inventoryEnabled = true;
	_inventoryBarArmed = false;
	setUserInput(true);
	return true;
}

bool BrimlockEngine::isLeaveSceneScriptFinished() {
	return hasScriptEnded(_leaveSceneScriptProgram, _leaveSceneScriptIndex);
}

// Program 1 holds the module's scripts, so this steps the module's scripts once, in the same way
// the scene's scripts are stepped.
void BrimlockEngine::updateModuleScript() {
	runScripts(1);
}

// Called from the main loop. It does nothing while a leave script still runs or while gotoScene
// has not set both targets. leaveScene must run before the targets are cleared, because it
// compares _nextModule with _currentModule to decide whether the module's resources go too.
void BrimlockEngine::checkForSceneChange() {
	if (!isLeaveSceneScriptFinished())
		return;
	if (_nextScene == -1 || _nextModule == -1)
		return;
	leaveScene();
	_menuCursorActive = true;
	_menuCursorNumber = kSceneChangeCursor;
	updateMouseCursor();
	// Same module: only the scene program is swapped. New module: enterScene gets scene -1, which
	// reloads the module program, and the new module's first scene comes from its init script.
	if (_nextModule == _currentModule) {
		const int16 scene = _nextScene;
		// The targets are cleared before enterScene, so a gotoScene issued by the new scene's init
		// script is kept for the next check rather than wiped.
		_nextScene = _nextModule = -1;
		enterScene(_currentModule, scene);
	} else {
		_currentScene = _nextScene;
		_currentModule = _nextModule;
		_nextScene = _nextModule = -1;
		enterScene(_currentModule, -1);
	}
	_menuCursorActive = false;
	_menuCursorNumber = -1;
	updateMouseCursor();
}

// The pak name is built from the module number, so module 3 gives "SM03". With scene -1, pak slot
// 0 goes into program 1 as the module program and its init script runs first. The scene program
// always loads from slot scene + 2, so scene -1 gives slot 1 and scene 0 gives slot 2.
void BrimlockEngine::enterScene(int16 module, int16 scene) {
	debug(1, "BrimlockEngine::enterScene(%d, %d)", module, scene);
	const Common::String pak = Common::String::format("SM%02d", module);
	_muxClearScreenBefore = _muxClearScreenAfter = true;
	_moduleScriptRunning = false;
	_cameraFollowActorIndex = -1;
	_cameraCenterPending = false;
	_updateDirtyRectsFlag = true;
	_userInputLockCount = 0;
	_screenTextActive = false;
	resetBackgroundValues();
	clearPaletteTasks();
	clearActors();
	_pathSystem->clearPathWalker();
	_animationFrameTicks = 0;
	clearActorFrameSounds();
	for (SceneItem &item : _sceneItems)
		item = SceneItem();
	// Both scripts are reset before any init script runs, so only the new scene's init script can
	// set them.
	setEnterSceneScript(-1, -1);
	setLeaveSceneScript(-1, -1);
	if (scene == -1) {
		clearScriptProgram(1);
		loadScriptProgram(pak, 0, 1);
		startScript(1, 0);
		runInitScript(1);
		setDefaultTextDisplayColors();
		initDialog();
		clearInventoryItems();
		_menuCursorActive = false;
		_zoneCursorRequested = false;
		_zoneCursor = -1;
		_menuCursorNumber = -1;
		updateMouseCursor();
	}
	// The scene program is loaded after the module init script has run, so the module init script
	// cannot start scene scripts.
	clearScriptProgram(0);
	loadScriptProgram(pak, (int16)(scene + 2), 0);
	_prevModule = _currentModule;
	_prevScene = _currentScene;
	_currentModule = module;
	_currentScene = scene;
	// _sceneActive must be set here, because leaveScene does nothing until it is.
	_sceneActive = true;
	startScript(0, 0);
	// Script 0 is the init script and runs to its end before the first picture is drawn, so the
	// zones, paths and actors it sets up are in place for it.
	runInitScript(0);

	// The first picture: black in the game colours until the scene's palette is uploaded.
	const bool paletteChanged = _paletteChanged, dirtyRects = _updateDirtyRectsFlag, hadParam = _backgroundParam != 0;
	_paletteChanged = _updateDirtyRectsFlag = true;
	_screen->clear();
	static const byte kBlack[240 * 3] = {};
	_screen->setPartialPalette(kBlack, 0, 240);
	_pathSystem->buildPathSystem();
	// Marking the path graph as built here lets leaveScene mark it unbuilt again.
	_pathSystem->_built = 1;
	buildActorSpriteDrawQueue();
	updateBackground(true);
	_screen->setClipRect(0, kViewTop, kScreenWidth - 1, kViewBottom);
	drawSprites(_cameraX, _cameraY);
	_screen->setClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1);
	_backgroundParam = hadParam ? 1 : 0;
	_paletteChanged = paletteChanged;
	_updateDirtyRectsFlag = dirtyRects;
	_sceneInputReady = false;
	// A scene with no enter script gets a full dirty-rect update on its first frame.
	if (_enterSceneScriptIndex == -1)
		_updateDirtyRectsFlag = true;
	// The time spent loading is not counted, so the first updateFrameClock after entering gives a
	// small step.
	resetFrameValues();
}

// Leaving twice is harmless, because the second call finds _sceneActive false. Sounds are unloaded
// with the module-change flag, so module-wide sounds can stay when only the scene changes. On a
// module change the module program, the music, the inventory and the module variables go too, and
// all module variables become -1.
void BrimlockEngine::leaveScene() {
	if (!_sceneActive)
		return;
	_sceneActive = false;
	_pathSystem->_built = 0;
	unloadScreenTexts();
	stopScriptProgram(0);
	clearSceneItemActors();
	clearZones();
	clearZoneActions();
	// This must be read before checkForSceneChange clears _nextModule. With -1 in _nextModule it
	// counts as a module change.
	const bool moduleChange = _nextModule != _currentModule;
	if (_soundSlots)
		_soundSlots->unloadSounds(moduleChange);
	unloadActors();
	restorePaletteTasks();
	_basePaletteLoaded = _paletteLoaded = false;
	unloadBackgroundObjects();
	unloadBackground();
	unloadScriptProgram(0);
	if (moduleChange) {
		if (_musicSlots)
			_musicSlots->unloadMusics(true);
		stopScriptProgram(1);
		unloadScriptProgram(1);
		for (int16 &v : _moduleScriptVars)
			v = -1;
		unloadInventoryItems();
		_resourceManager->purge(false);
	}
	resetFrameValues();
}

// Unlike initFrameTime, this also restarts the input timer.
void BrimlockEngine::resetFrameValues() {
	_lastFrameTicks = _lastInputTicks = getTicks();
	_frameTicks = 0;
}

void BrimlockEngine::initFrameTime() {
	_lastFrameTicks = getTicks();
	_frameTicks = 0;
}

// The step is the number of ticks since the last call. With the last at 1000 and now at 1016 the
// step is 16. A clock that went backwards gives 0, and a gap over 32767 gives 32767. The same step
// also drives the animation timer.
void BrimlockEngine::updateFrameClock() {
	const uint32 now = getTicks();
	// A long host pause gives the largest step, not a wrapped one.
	_frameTicks = now >= _lastFrameTicks ? (int32)MIN<uint32>(now - _lastFrameTicks, 32767) : 0;
	_lastFrameTicks = getTicks();
	_animationFrameTicks = _frameTicks;
}

} // namespace Brimlock
