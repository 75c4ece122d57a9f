/*
 * Presents the console sound chips to a plug-in by forwarding each call to a chip core that is
 * shared per mixer. init() acquires the core and attaches this interface's timer driver. Every
 * other call goes to the core and does nothing while no core is held. The destructor detaches the
 * driver before it releases its reference, so the callbacks stop before the core can go away.
 */
#include "audio/sega_audio.h"

#include "audio/sega_sound_core.h"

SegaAudioInterface::SegaAudioInterface(Audio::Mixer *mixer, SegaAudioPluginDriver *driver)
    : _mixer(mixer), _driver(driver) {
}

SegaAudioInterface::~SegaAudioInterface() {
	if (!_core)
		return;
	// Once detached under the lock, no callback of this driver runs again.
	_core->detachDriver(_driver);
	Audio::SegaSoundCore::release(_core);
}

// Repeated calls keep the first core and return true.
bool SegaAudioInterface::init() {
	if (_core)
		return true;
	if (!_mixer)
		return false;
	_core = Audio::SegaSoundCore::acquire(_mixer);
	_core->attachDriver(_driver);
	return true;
}

void SegaAudioInterface::writeReg(uint8 part, uint8 reg, uint8 value) {
	if (_core)
		_core->writeReg(part, reg, value);
}

void SegaAudioInterface::loadPCMData(uint16 addr, const uint8 *data, uint16 len) {
	if (_core)
		_core->loadPCMData(addr, data, len);
}

void SegaAudioInterface::playPCMChannel(uint8 ch, uint8 startPage, uint16 loopAddr, uint16 rate, uint8 pan, uint8 vol) {
	if (_core)
		_core->playPCMChannel(ch, startPage, loopAddr, rate, pan, vol);
}

void SegaAudioInterface::playPCMStream(Common::SharedPtr<Common::SeekableReadStream> stream, uint8 startPage,
                                       uint16 window, uint8 ch, uint16 rate, uint8 pan, uint8 vol) {
	if (_core)
		_core->playPCMStream(stream, startPage, window, ch, rate, pan, vol);
}

void SegaAudioInterface::stopPCMChannel(uint8 ch) {
	if (_core)
		_core->stopPCMChannel(ch);
}

bool SegaAudioInterface::isPCMChannelPlaying(uint8 ch) {
	return _core && _core->isPCMChannelPlaying(ch);
}

void SegaAudioInterface::setMusicVolume(int volume) {
	if (_core)
		_core->setMusicVolume(volume);
}

void SegaAudioInterface::setSoundEffectVolume(int volume) {
	if (_core)
		_core->setSoundEffectVolume(volume);
}

void SegaAudioInterface::setSoundEffectChanMask(int mask) {
	if (_core)
		_core->setSoundEffectChanMask(mask);
}

// Before init() a mutex of this interface is locked instead, so the same locking pattern works at
// any time, though it then excludes nothing on the mixer thread.
Common::MutexLock SegaAudioInterface::stackLockMutex() {
	return Common::MutexLock(_core ? _core->mutex() : _idleMutex);
}
