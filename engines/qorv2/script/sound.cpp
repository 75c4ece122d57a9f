// Opcodes for samples, music slots, songs, volumes, dialogue speech and the
// generation-2 delta animations.

#include "audio/audiostream.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/textconsole.h"

#include <cstring>

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "sound/music.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

namespace {

// Upper bound on the bytes scriptReadFixedFileName reads for one file name operand.
constexpr uint kMaxFileNameBytes = 13;
// Cap on queued delta sound events; addDeltaSfx refuses the 33rd with kErrorDeltaSfxFull.
constexpr uint kMaxDeltaSfxEvents = 32;

// Slots are 1 and 2 and index _musicSlots as slot - 1; a 0 in _activeMusicSlot means no slot is
// active.
bool musicSlotValid(uint16 slot) {
	return slot == 1 || slot == 2;
}

} // namespace

// Treats the first character as a length prefix when it is nonzero and smaller than the string
// size. For example, a 0x05 byte followed by HELLO.VOC gives HELLO. Otherwise the name comes back
// unchanged, so a printable first character (code 32 or more) only cuts names longer than that
// code.
Common::String normalizeFileName(const Common::String &name) {
	const byte length = name.empty() ? 0 : (byte)name[0];
	if (length && length < name.size())
		return Common::String(name.c_str() + 1, length);
	return name;
}

Common::String stripAudioExtension(const Common::String &name) {
	static const char *const kExtensions[] = {".wav", ".ogg", ".mp3", ".flac", ".fla", ".m4a"};
	for (const char *ext : kExtensions) {
		const size_t n = strlen(ext);
		if (name.size() >= n && Common::String(name.c_str() + name.size() - n).equalsIgnoreCase(ext))
			return Common::String(name.c_str(), name.size() - n);
	}
	return name;
}

// Joins lines with single spaces: Hi and there give "Hi there", and an empty array gives an empty
// string.
Common::String joinTtsLines(const Common::Array<Common::String> &lines) {
	Common::String result;
	for (const Common::String &line : lines) {
		if (!result.empty())
			result += ' ';
		result += line;
	}
	return result;
}

// ---- resources and files ------------------------------------------------------------

bool ScriptExecutor::loadSoundResource(Common::Array<byte> &data, byte index, int &rate, int &start) {
	// These defaults (rate 8000 and start offset 2) are what callers see when loading fails and
	// what the PC resource path returns.
	rate = 8000;
	start = 2;
	if (!_engine)
		return false;
	// On Amiga the member at index is tried first, then index - 1. The extracted samples start at
	// offset 0 and their own rate replaces 8000, and an empty result counts as failure.
	if (_engine->isAmiga()) {
		data.clear();
		start = 0;
		Common::Array<byte> bytes;
		// Index 0 is refused before the fallback, so index - 1 never wraps to 0xFFFF.
		if (index == 0 || !(_engine->readAmigaMember(kAmigaObjectSound, index, bytes) ||
		                    _engine->readAmigaMember(kAmigaObjectSound, (uint16)(index - 1), bytes)))
			return false;
		uint16 decodedRate = 8000;
		if (!extractAmigaMxosPcm(bytes.data(), bytes.size(), data, decodedRate) || data.empty())
			return false;
		rate = decodedRate;
		return true;
	}
	if (index == 0) {
		warning("Ignoring resource load for zero resource index");
		return false;
	}
	// The resource is looked up for the current script object; on failure data is emptied before
	// returning false.
	if (!_engine->loadSizedResourcePayload(index, _currentObject, data)) {
		warning("Ignoring resource load for missing/empty resource %u (object %u)", index, _currentObject);
		data.clear();
		return false;
	}
	return true;
}

// Reads up to 13 bytes, stopping early at _expectedPos or at end of stream. Zero bytes are dropped
// rather than ending the name, so bytes after a zero still join it (A, 0, B gives AB). Callers
// skip what is left of the opcode afterwards.
Common::String ScriptExecutor::scriptReadFixedFileName() {
	Common::String name;
	for (uint i = 0; i < kMaxFileNameBytes && _script && _script->pos() < (int64)_expectedPos; i++) {
		const byte b = _script->readByte();
		if (_script->eos())
			break;
		if (b)
			name += (char)b;
	}
	return name;
}

// Returns folder/name, without extension, for the first folder in which a stream opens: SPEECH
// first when preferSpeech is set, SOUNDFX first otherwise. The probe stream is deleted at once,
// and an empty result means neither folder has the file.
Common::String ScriptExecutor::resolveAudioFilePath(const Common::String &name, bool preferSpeech) const {
	if (name.empty())
		return Common::String();
	const Common::String base = stripAudioExtension(name);
	const char *const folders[2] = {preferSpeech ? "SPEECH" : "SOUNDFX", preferSpeech ? "SOUNDFX" : "SPEECH"};
	for (const char *folder : folders) {
		const Common::String path = Common::String::format("%s/%s", folder, base.c_str());
		Audio::SeekableAudioStream *stream = Audio::SeekableAudioStream::openStreamFile(Common::Path(path, '/'));
		if (stream) {
			delete stream;
			return path;
		}
	}
	return Common::String();
}

// Unlike the audio lookup, the name keeps its extension and only its existence is checked, MUSICGS
// before MUSICOPL.
Common::String ScriptExecutor::resolveMidiFilePath(const Common::String &name) const {
	for (const char *folder : {"MUSICGS", "MUSICOPL"}) {
		const Common::String path = Common::String::format("%s/%s", folder, name.c_str());
		if (Common::File::exists(Common::Path(path, '/')))
			return path;
	}
	return Common::String();
}

// Restarts the active slot's song from its stored data. It needs music enabled, an active sound
// system, a valid active slot and a loaded slot. It clears fading and sets attenuation level 0,
// the level setMidiVolume gives for volume 100.
bool ScriptExecutor::resumeActiveMusic() {
	if (!_engine || !_musicEnabled || !_soundSystemActive || !musicSlotValid(_activeMusicSlot) ||
	    _musicSlots[_activeMusicSlot - 1].empty())
		return false;
	if (!_engine->music().playSongData(_musicSlots[_activeMusicSlot - 1]))
		return false;
	_musicFadeMode = _musicFadeStep = _musicLevel = 0;
	_engine->music().setVolume(_engine->scaledMusicVolume(0));
	return true;
}

void ScriptExecutor::tryPlayDialogueSpeech(uint16 offset, const Common::Array<Common::String> &lines) {
	const uint16 scene = (uint16)Scenes::instance().currentScene;
	// Scene scripts (object 0) use the scene number and object scripts use the object number. For
	// example, scene 0x1a with offset 0x123 gives SPEECH/s1a_0123, and object 0x2f with the same
	// offset gives SPEECH/o02f_0123.
	const Common::String path = _currentObject == 0
	                                ? Common::String::format("SPEECH/s%02x_%04x", scene, offset)
	                                : Common::String::format("SPEECH/o%03x_%04x", _currentObject, offset);
	const bool enhanced = _engine && _engine->enhancementEnabled(0x10);
	debugC(1, kDebugScript,
	       "tryPlayGeneratedDialogueSpeech: looking for '%s'.* (enhAudio=%d soundEnabled=%d scriptObject=%u scene=%u "
	       "offset=%u)",
	       path.c_str(), enhanced, _soundEnabled, _currentObject, scene, offset);
	if (!_engine)
		return;
	// The recorded file is tried only when sound is on and engine enhancement flag 0x10 is set.
	if (_soundEnabled && enhanced)
		_engine->playAudioFile(Common::Path(path, '/'), true);
	// While the engine reports speech playing, text-to-speech is stopped instead of started;
	// otherwise the lines are joined and spoken with _dialogueWord.
	if (_engine->isSpeechPlaying())
		_engine->stopTextToSpeech();
	else
		_engine->sayText(joinTtsLines(lines), 0, _dialogueWord);
}

// ---- samples --------------------------------------------------------------------------

int ScriptExecutor::opLoadPcmSound() {
	// On failure there is only a warning: setCurrentSoundData is not called, so the engine's
	// current sound data stays as it was.
	const byte index = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadPcmSound(index=%u)", index);
	Common::Array<byte> data;
	int rate, start;
	if (loadSoundResource(data, index, rate, start))
		_engine->setCurrentSoundData(data, rate, start);
	else
		warning("Opcode 0x3E: failed to load PCM sound resource %u", index);
	return kContinue;
}

int ScriptExecutor::opFreePcmSound() {
	debugC(1, kDebugScript, "SCRIPT::freePcmSound()");
	if (!_engine)
		return kContinue;
	// The sample is stopped only when sound is enabled, but the stored data is cleared either way.
	if (_soundEnabled)
		_engine->stopSample();
	_engine->clearCurrentSoundData();
	return kContinue;
}

int ScriptExecutor::opPlayPcmSound() {
	debugC(1, kDebugScript, "SCRIPT::playPcmSound()");
	// With sound off this does nothing, without a warning even when no data is loaded.
	if (!_soundEnabled || !_engine)
		return kContinue;
	if (!_engine->hasCurrentSoundData())
		warning("Opcode 0x40: playPcmSound with no loaded sound data");
	else
		_engine->playSample();
	return kContinue;
}

int ScriptExecutor::opWaitForSound() {
	// With sound off or no active sound system the script continues at once. Otherwise _soundWait
	// is raised and beginWait supplies the return value.
	if (!_soundEnabled || !_soundSystemActive) {
		debugC(1, kDebugScript, "SCRIPT::waitForSound skipped (soundEnabled=%d soundSystemActive=%d)", _soundEnabled,
		       _soundSystemActive);
		return kContinue;
	}
	debugC(1, kDebugScript, "SCRIPT::waitForSound start (soundPlaying=%d hasSound=%d)",
	       _engine && _engine->isSamplePlaying(), _engine && _engine->hasCurrentSoundData());
	debugLogActorWalkState("waitForSound start");
	_soundWait = true;
	return beginWait();
}

int ScriptExecutor::opStopPcmSound() {
	debugC(1, kDebugScript, "SCRIPT::stopPcmSound()");
	if (_soundEnabled && _engine)
		_engine->stopSample();
	return kContinue;
}

// ---- music slots (generation 1) ----------------------------------------------------------

int ScriptExecutor::opLoadMusicSlot() {
	// The operands are a slot word followed by a resource byte. The error state is cleared first,
	// so it reports only this opcode's outcome.
	const uint16 slot = scriptReadWord();
	const byte index = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadMusicSlot(slot=%u, index=%u)", slot, index);
	clearScriptError();
	if (!musicSlotValid(slot)) {
		setScriptError(kErrorMusicSlot);
		return kContinue;
	}
	// The playing slot cannot be reloaded until stopMusicSlot or freeMusicSlot sets
	// _activeMusicSlot back to 0.
	if (slot == _activeMusicSlot) {
		setScriptError(kErrorMusicSlotBusy);
		return kContinue;
	}
	// On Amiga the slot is only emptied, so a later playMusicSlot on it warns and plays nothing.
	if (_engine && _engine->isAmiga()) {
		_musicSlots[slot - 1].clear();
		return kContinue;
	}
	if (index == 0) {
		warning("Ignoring resource load for zero resource index");
		return kContinue;
	}
	Common::Array<byte> song;
	// A failed load leaves the slot's previous song in place.
	if (!_engine || !_engine->loadSizedResourcePayload(index, _currentObject, song)) {
		warning("Ignoring resource load for missing/empty resource %u (object %u)", index, _currentObject);
		return kContinue;
	}
	_musicSlots[slot - 1] = song;
	return kContinue;
}

// All three words are read before the slot is checked, so a bad slot still leaves the stream at
// the next operand.
bool ScriptExecutor::readMusicSlotOperands(const char *name, uint16 &slot, uint16 &immediate, uint16 &fadeStep) {
	slot = scriptReadWord();
	immediate = scriptReadWord();
	fadeStep = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::%s(slot=%u, immediate=%u, fadeStep=%u)", name, slot, immediate, fadeStep);
	clearScriptError();
	if (musicSlotValid(slot))
		return true;
	setScriptError(kErrorMusicSlot);
	return false;
}

int ScriptExecutor::opPlayMusicSlot() {
	uint16 slot, immediate, fadeStep;
	if (!readMusicSlotOperands("playMusicSlot", slot, immediate, fadeStep))
		return kContinue;
	// With music off the slot is only recorded as active, so resumeActiveMusic has a slot to start
	// later.
	if (!_musicEnabled || !_soundSystemActive || !_engine) {
		_activeMusicSlot = slot;
		return kContinue;
	}
	Music &music = _engine->music();
	// Any playing slot is stopped first, even when it is the same slot.
	if (_activeMusicSlot) {
		music.stopMusic();
		_activeMusicSlot = 0;
	}
	_activeMusicSlot = slot;
	// An empty slot still becomes the active one.
	if (_musicSlots[slot - 1].empty()) {
		warning("Opcode 0x44: playMusicSlot with empty slot %u", slot);
		return kContinue;
	}
	// If playback fails, the fade state is zeroed and the volume is left untouched.
	if (!music.playSongData(_musicSlots[slot - 1])) {
		_musicFadeMode = _musicFadeStep = _musicLevel = 0;
		return kContinue;
	}
	// Immediate playback uses level 0 with no fade. Otherwise fade mode 1 starts at level 63 with
	// the given step; for example, fadeStep 4 gives mode 1, step 4 and level 63. The volume is
	// then set from that starting level.
	if (immediate) {
		_musicFadeMode = _musicFadeStep = _musicLevel = 0;
	} else {
		_musicFadeMode = 1;
		_musicFadeStep = fadeStep;
		_musicLevel = 63;
	}
	music.setVolume(_engine->scaledMusicVolume(_musicLevel));
	return kContinue;
}

int ScriptExecutor::opStopMusicSlot() {
	uint16 slot, immediate, fadeStep;
	if (!readMusicSlotOperands("stopMusicSlot", slot, immediate, fadeStep))
		return kContinue;
	if (!_musicEnabled || !_soundSystemActive || !_engine) {
		_activeMusicSlot = 0;
		return kContinue;
	}
	// Only the active slot can be stopped; any other valid slot is ignored without an error.
	if (slot != _activeMusicSlot)
		return kContinue;
	if (immediate) {
		_engine->music().stopMusic();
		_activeMusicSlot = 0;
	} else {
		// A non-immediate stop only sets fade mode 2 from level 0; nothing is stopped here and the
		// slot stays active.
		_musicFadeMode = 2;
		_musicFadeStep = fadeStep;
		_musicLevel = 0;
	}
	return kContinue;
}

int ScriptExecutor::opFreeMusicSlot() {
	const uint16 slot = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::freeMusicSlot(slot=%u)", slot);
	clearScriptError();
	if (!musicSlotValid(slot)) {
		setScriptError(kErrorMusicSlot);
		return kContinue;
	}
	// Freeing the active slot stops it first (when music can play) and clears the active slot; the
	// stored song is dropped in every valid case.
	if (slot == _activeMusicSlot) {
		if (_musicEnabled && _soundSystemActive && _engine)
			_engine->music().stopMusic();
		_activeMusicSlot = 0;
	}
	_musicSlots[slot - 1].clear();
	return kContinue;
}

// Raises the given wait flag and returns beginWait's result.
int ScriptExecutor::waitWithDisabledCursor(bool &flag) {
	flag = true;
	return beginWait();
}

int ScriptExecutor::opWaitForMusic() {
	debugC(1, kDebugScript, "SCRIPT::waitForMusic()");
	// Without an active sound system, or with music disabled, the script continues instead of
	// waiting.
	return _soundSystemActive && _musicEnabled ? waitWithDisabledCursor(_musicWait) : (int)kContinue;
}

int ScriptExecutor::opWaitForAdlib() {
	debugC(1, kDebugScript, "SCRIPT::waitForAdlib()");
	return _soundSystemActive && _musicEnabled ? waitWithDisabledCursor(_adlibWait) : (int)kContinue;
}

// ---- files, songs and volumes (generation 2) ------------------------------------------------

int ScriptExecutor::opPlaySfx() {
	const Common::String name = normalizeFileName(scriptReadFixedFileName());
	debugC(1, kDebugScript, "SCRIPT::playSfx(%s)", name.c_str());
	// The remainder is skipped before any early return, so the stream ends up at the next opcode
	// whichever way this returns.
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (name.empty() || !_soundEnabled)
		return kContinue;
	const Common::String path = resolveAudioFilePath(name, false);
	if (path.empty()) {
		warning("playSfx: missing %s (looked in SOUNDFX/SPEECH)", name.c_str());
		return kContinue;
	}
	// A file found under SPEECH is played with the speech flag set.
	if (_engine)
		_engine->playAudioFile(Common::Path(path, '/'), path.hasPrefixIgnoreCase("SPEECH/"));
	return kContinue;
}

int ScriptExecutor::opPlaySong() {
	const Common::String name = normalizeFileName(scriptReadFixedFileName());
	debugC(1, kDebugScript, "SCRIPT::playSong(%s)", name.c_str());
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (name.empty() || !_musicEnabled)
		return kContinue;
	const Common::String path = resolveMidiFilePath(name);
	if (path.empty()) {
		warning("playSong: missing %s (looked in MUSICGS/MUSICOPL)", name.c_str());
		return kContinue;
	}
	if (!_engine)
		return kContinue;
	Music &music = _engine->music();
	if (!music.playMidiFile(Common::Path(path, '/'), false)) {
		warning("playSong: failed to play %s", path.c_str());
		return kContinue;
	}
	// On success slot 1 becomes active with fading off and attenuation 0, both in the level state
	// and in the SMF volume.
	_activeMusicSlot = 1;
	_musicFadeMode = 0;
	_musicLevel = 0;
	music.setSmfVolumeFromAttenuation(0);
	return kContinue;
}

int ScriptExecutor::opStopSong() {
	debugC(1, kDebugScript, "SCRIPT::stopSong()");
	scriptSkipOpcodeRemainder(_currentOpcode);
	_activeMusicSlot = 0;
	_musicFadeMode = 0;
	// Also drops a pending waitForAdlib flag, even when there is no engine.
	_adlibWait = false;
	if (_engine)
		_engine->music().stopMusic();
	return kContinue;
}

int ScriptExecutor::opSetDiskCache() {
	const uint16 setting = scriptReadWord();
	// The setting is read only so it can be logged.
	debugC(1, kDebugScript, "SCRIPT::setDiskCache(setting=%u) [nop]", setting);
	scriptSkipOpcodeRemainder(_currentOpcode);
	return kContinue;
}

int ScriptExecutor::opSetMidiVolume() {
	const uint16 volume = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setMidiVolume(volume=%u)", volume);
	clearScriptError();
	// Values above 100 set kErrorVolume and change nothing.
	if (volume > 100) {
		setScriptError(kErrorVolume);
		return kContinue;
	}
	// Maps percent to attenuation 0..63 with integer division: 100 gives 0, 0 gives 63, and 50
	// gives 3150 / 100 = 31.
	_musicLevel = (uint16)((6300 - 63 * volume) / 100);
	if (_engine) {
		_engine->music().setVolume(_engine->scaledMusicVolume(_musicLevel));
		_engine->music().setSmfVolumeFromAttenuation(_musicLevel);
	}
	return kContinue;
}

int ScriptExecutor::opSetWaveVolume() {
	const uint16 volume = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setWaveVolume(volume=%u)", volume);
	clearScriptError();
	if (volume > 100) {
		setScriptError(kErrorVolume);
		return kContinue;
	}
	if (!_engine)
		return kContinue;
	// The percent goes to the engine unscaled.
	_engine->setWaveVolume(volume);
	return kContinue;
}

// ---- delta animations ---------------------------------------------------------------------

int ScriptExecutor::opLoadDeltaAnim() {
	const byte index = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadDeltaAnim(index=%u)", index);
	clearScriptError();
	scriptSkipOpcodeRemainder(_currentOpcode);
	// The resource loads at normal rate (fullRate false), and a missing engine counts as a failed
	// load.
	if (!_engine || !_engine->loadDeltaAnimResource(index, _currentObject, false)) {
		warning("loadDeltaAnim: failed resource %u", index);
		setScriptError(kErrorLoadFailed);
	}
	return kContinue;
}

int ScriptExecutor::opPlayDeltaAnim() {
	const uint16 start = scriptReadWord();
	const uint16 end = scriptReadWord();
	const uint16 speed = scriptReadWord();
	// The fourth word is read only to keep the stream aligned.
	scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::playDeltaAnim(start=%u end=%u speed=%u)", start, end, speed);
	clearScriptError();
	scriptSkipOpcodeRemainder(_currentOpcode);
	// The palette is installed only when playback starts at frame 0 or 1. On failure, queued text
	// lines are dropped and the script goes on without waiting.
	if (!_engine || !_engine->startDeltaPlayback(start, end, speed, start <= 1)) {
		debugC(1, kDebugScript, "SCRIPT::playDeltaAnim() [no delta loaded - skip wait]");
		_textLines.clear();
		return kContinue;
	}
	return waitForDelta(_deltaWait);
}

// Callers reach this only after checking that _engine is non-null, and this code relies on that.
// The caller picks the wait flag: _deltaWait for playDeltaAnim, _deltaSpeedWait for startDelta.
int ScriptExecutor::waitForDelta(bool &flag) {
	// The view shows the background the playback draws into from its first frame on.
	if (View1 *view = _engine->findGameView())
		view->_sceneBackground.copyFrom(_engine->_sceneBackground);
	return waitWithDisabledCursor(flag);
}

int ScriptExecutor::opRemoveDeltaAnim() {
	debugC(1, kDebugScript, "SCRIPT::removeDeltaAnim()");
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (_engine)
		_engine->clearDeltaAnim();
	// Clears _deltaWait, the flag playDeltaAnim waits on, but not _deltaSpeedWait.
	_deltaWait = false;
	return kContinue;
}

int ScriptExecutor::opScreenShot() {
	debugC(1, kDebugScript, "SCRIPT::screenShot() [nop]");
	scriptSkipOpcodeRemainder(_currentOpcode);
	return kContinue;
}

// Shared by playDiskDelta and checkDeltaSpeed: it loads the resource, starts playback and waits on
// _deltaSpeedWait. A failure in either step, or a missing engine, warns, drops queued text lines
// and continues.
int ScriptExecutor::startDelta(byte resource, uint16 start, uint16 end, uint16 speed, bool fullRate,
                               bool installPalette, const char *who) {
	clearScriptError();
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (!_engine || !_engine->loadDeltaAnimResource(resource, _currentObject, fullRate) ||
	    !_engine->startDeltaPlayback(start, end, speed, installPalette)) {
		warning("%s: failed resource %u", who, resource);
		_textLines.clear();
		return kContinue;
	}
	return waitForDelta(_deltaSpeedWait);
}

int ScriptExecutor::opPlayDiskDelta() {
	const byte resource = _script->readByte();
	const uint16 start = scriptReadWord();
	const uint16 end = scriptReadWord();
	const uint16 speed = scriptReadWord();
	// cache is read only for the debug line. A nonzero palette word installs the palette, and the
	// resource loads at normal rate.
	const uint16 cache = scriptReadWord();
	const uint16 palette = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::playDiskDelta(res=%u start=%u end=%u speed=%u cache=%u pal=%u)", resource, start,
	       end, speed, cache, palette);
	return startDelta(resource, start, end, speed, false, palette != 0, "playDiskDelta");
}

int ScriptExecutor::opCheckDeltaSpeed() {
	const byte resource = _script->readByte();
	const uint16 start = scriptReadWord();
	const uint16 end = scriptReadWord();
	const uint16 speed = scriptReadWord();
	const uint16 cache = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::checkDeltaSpeed(res=%u start=%u end=%u speed=%u cache=%u)", resource, start, end,
	       speed, cache);
	// Loads at full rate and always installs the palette.
	return startDelta(resource, start, end, speed, true, true, "checkDeltaSpeed");
}

int ScriptExecutor::opSetDeltaRange() {
	const uint16 left = scriptReadWord();
	const uint16 top = scriptReadWord();
	const uint16 right = scriptReadWord();
	const uint16 bottom = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setDeltaRange(%u,%u)-(%u,%u)", left, top, right, bottom);
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (_engine) {
		Common::Rect &r = _engine->_deltaState.frameRange;
		// Each word is cast to int16, so 0xFFFF stores -1; the values are not checked or
		// reordered.
		r.left = (int16)left;
		r.top = (int16)top;
		r.right = (int16)right;
		r.bottom = (int16)bottom;
	}
	return kContinue;
}

int ScriptExecutor::opClearDeltaRange() {
	debugC(1, kDebugScript, "SCRIPT::clearDeltaRange()");
	scriptSkipOpcodeRemainder(_currentOpcode);
	// Resets to the whole screen with right and bottom on the last pixel; for example, a 320 by
	// 200 screen gives (0,0)-(319,199).
	if (_engine)
		_engine->_deltaState.frameRange =
		    Common::Rect(0, 0, (int16)(_engine->screenWidth() - 1), (int16)(_engine->screenHeight() - 1));
	return kContinue;
}

int ScriptExecutor::opAddDeltaSfx() {
	const uint16 frame = scriptReadWord();
	const Common::String name = normalizeFileName(scriptReadFixedFileName());
	const uint16 duck = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::addDeltaSfx(frame=%u file=%s duck=%u)", frame, name.c_str(), duck);
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (!_engine)
		return kContinue;
	Common::Array<Qorv2Engine::DeltaSfxEvent> &events = _engine->_deltaState.sfxEvents;
	// At most 32 events are kept; the 33rd sets kErrorDeltaSfxFull and is dropped. Events are
	// appended in script order with no sorting or duplicate check, and duck is stored as a bool.
	if (events.size() >= kMaxDeltaSfxEvents) {
		setScriptError(kErrorDeltaSfxFull);
		return kContinue;
	}
	Qorv2Engine::DeltaSfxEvent event;
	event.frame = frame;
	event.file = name;
	event.duck = duck != 0;
	events.push_back(event);
	return kContinue;
}

int ScriptExecutor::opClearDeltaSfxList() {
	debugC(1, kDebugScript, "SCRIPT::clearDeltaSfxList()");
	scriptSkipOpcodeRemainder(_currentOpcode);
	// Emptying the list lets addDeltaSfx queue 32 fresh events.
	if (_engine)
		_engine->_deltaState.sfxEvents.clear();
	return kContinue;
}

} // namespace Script
} // namespace Qorv2
