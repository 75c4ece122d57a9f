// Opcodes for the background, the palette, sounds, music, movies and the scene change.

#include "script/script_opcodes.h"

#include "brimlock.h"
#include "sound/audio_slots.h"

namespace Brimlock {

namespace {

/** The music index some music opcodes take to mean "none". */
const int16 kNoMusic = -2;

} // namespace

// These opcodes pass their operands on to the engine's scene, background and movie calls, or to
// the sound and music slot tables. The sound and music handlers share helpers. loadSound serves
// both load opcodes and differs only in the keep flag. soundOp reads one index and runs a
// SoundSlotTable member on it. musicOp does the same for MusicSlotTable through a callable, and it
// skips the kNoMusic index. Every slot-table call is guarded by a null check on the table. Without
// a table the operands are still read: loads give -1, the playing queries give 0, and the other
// opcodes give the index they read.
int16 ScriptOpcodes::op_gotoScene(Script *script) {
	const int16 module = readEvaluate(script, "moduleIndex");
	const int16 scene = readEvaluate(script, "sceneIndex");
	_vm->gotoScene(module, scene);
	return 0;
}

int16 ScriptOpcodes::op_playMux(Script *script) {
	const Common::String filename = readString(script, "muxFilename");
	const int16 before = readEvaluate(script, "muxClearScreenBefore");
	const int16 after = readEvaluate(script, "muxClearScreenAfter");
	_vm->playMuxSoon(filename, before != 0, after != 0);
	return 0;
}

int16 ScriptOpcodes::loadSound(Script *script, bool keep) {
	const Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	return _vm->_soundSlots ? _vm->_soundSlots->loadSound(pak, pakSlot, keep) : -1;
}

int16 ScriptOpcodes::op_loadSceneSound(Script *script) {
	return loadSound(script, false);
}

int16 ScriptOpcodes::op_loadModuleSound(Script *script) {
	return loadSound(script, true);
}

int16 ScriptOpcodes::op_loadMusic(Script *script) {
	const Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	return _vm->_musicSlots ? _vm->_musicSlots->loadMusic(pak, pakSlot, false) : -1;
}

int16 ScriptOpcodes::op_setSoundVolume(Script *script) {
	const int16 index = readEvaluate(script, "soundIndex");
	const int16 volume = readEvaluate(script, "volume");
	if (_vm->_soundSlots)
		_vm->_soundSlots->setSoundVolume(index, (uint32)MAX<int16>(volume, 0));
	return volume;
}

int16 ScriptOpcodes::op_setMusicVolume(Script *script) {
	const int16 index = readEvaluate(script, "musicIndex");
	const int16 volume = readEvaluate(script, "volume");
	if (_vm->_musicSlots)
		_vm->_musicSlots->setMusicVolume(index, (uint32)MAX<int16>(volume, 0));
	return volume;
}

int16 ScriptOpcodes::soundOp(Script *script, void (SoundSlotTable::*op)(int16)) {
	const int16 index = readEvaluate(script, "soundIndex");
	if (_vm->_soundSlots)
		(_vm->_soundSlots->*op)(index);
	return index;
}

int16 ScriptOpcodes::op_playSound(Script *script) {
	return soundOp(script, &SoundSlotTable::playSound);
}

int16 ScriptOpcodes::op_unloadSound(Script *script) {
	return soundOp(script, &SoundSlotTable::unloadSound);
}

int16 ScriptOpcodes::op_stopSound(Script *script) {
	return soundOp(script, &SoundSlotTable::stopSound);
}

int16 ScriptOpcodes::op_playSoundSync(Script *script) {
	// The sound starts as in op_playSound. The script then records the index and enters
	// kScriptWaitSound, and it does so even when there is no sound table and nothing was played.
	const int16 index = soundOp(script, &SoundSlotTable::playSound);
	script->soundIndex = index;
	script->status = kScriptWaitSound;
	return index;
}

int16 ScriptOpcodes::op_isSoundPlaying(Script *script) {
	const int16 index = readEvaluate(script, "soundIndex");
	// The bool becomes 1 or 0 as the opcode result; a missing sound table counts as not playing.
	return _vm->_soundSlots && _vm->_soundSlots->isSoundPlaying(index);
}

int16 ScriptOpcodes::op_playLoopingSound(Script *script) {
	const int16 index = readEvaluate(script, "soundIndex");
	const int16 loops = readEvaluate(script, "loops");
	if (_vm->_soundSlots)
		_vm->_soundSlots->playLoopingSound(index, loops);
	return index;
}

int16 ScriptOpcodes::musicOp(Script *script, const std::function<void(MusicSlotTable &, int16)> &op) {
	const int16 index = readEvaluate(script, "musicIndex");
	// kNoMusic (-2) ends the opcode with result 0 and no slot call, so unload, stop and
	// op_startMusicE take it as "none". op_startMusic does not use this helper and passes -2 on to
	// playMusic.
	if (index == kNoMusic)
		return 0;
	if (_vm->_musicSlots)
		op(*_vm->_musicSlots, index);
	return index;
}

int16 ScriptOpcodes::op_unloadMusic(Script *script) {
	return musicOp(script, [](MusicSlotTable &music, int16 index) { music.unloadMusic(index); });
}

int16 ScriptOpcodes::op_stopMusic(Script *script) {
	return musicOp(script, [](MusicSlotTable &music, int16 index) { music.stopMusic(index); });
}

int16 ScriptOpcodes::op_startMusicE(Script *script) {
	// Here the music plays with false and a loop count of 0, while op_startMusic passes true and
	// the script's loopCount.
	return musicOp(script, [](MusicSlotTable &music, int16 index) { music.playMusic(index, false, 0); });
}

int16 ScriptOpcodes::op_startMusic(Script *script) {
	const int16 index = readEvaluate(script, "musicIndex");
	const int16 loopCount = readEvaluate(script, "loopCount");
	if (_vm->_musicSlots)
		_vm->_musicSlots->playMusic(index, true, loopCount);
	return index;
}

int16 ScriptOpcodes::op_isMusicPlaying(Script *script) {
	const int16 index = readEvaluate(script, "musicIndex");
	// This is the same kNoMusic shortcut as in musicOp, and it answers "not playing".
	if (index == kNoMusic)
		return 0;
	return _vm->_musicSlots && _vm->_musicSlots->isMusicPlaying(index);
}

int16 ScriptOpcodes::op_setBackground(Script *script) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 flag = readEvaluate(script, "backgroundFlag");
	_vm->setBackground(pak, pakSlot, flag);
	// The result is the pak slot that was read, not anything that setBackground reports.
	return pakSlot;
}

int16 ScriptOpcodes::op_setPalette(Script *script) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	_vm->setPalette(pak, pakSlot);
	return pakSlot;
}

int16 ScriptOpcodes::op_clearBackground(Script *script) {
	_vm->clearBackground(readEvaluate(script, "backgroundFlag"));
	return 0;
}

int16 ScriptOpcodes::op_setBackgroundCameraLocked(Script *script) {
	// Any nonzero operand locks the camera, and zero unlocks it.
	_vm->_cameraLocked = readEvaluate(script, "backgroundCameraLocked") != 0;
	return 0;
}

} // namespace Brimlock
