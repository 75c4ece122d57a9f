/*
 * Drives the console's sound: CD audio through the host's CD manager, FM music through a driver
 * fed from a command ring, and PCM sounds through a chip port. init() builds the game's FM driver
 * and the host chip interface from the disc files unless a driver or port was given, then opens
 * the CD manager. update() runs once per frame: it services PCM, steps the music fader, starts
 * delayed PCM sounds, passes at most one queued FM command to the driver and sends volume levels
 * only when they changed. CD positions are a start time in milliseconds, which pause() shifts by
 * the time spent paused.
 */
#include "sound/sound_device_scd.h"

#include "audio/cdaudio.h"
#include "audio/mixer.h"
#include "audio/sega_audio.h"
#include "common/textconsole.h"

#include "backend/system.h"
#include "resources/resource.h"
#include "resources/util.h"
#include "sound/fmdriver_scd.h"

#include <memory>

namespace Glimmark {

namespace {

/** CD frames are counted in 13 ms steps. */
const uint32 kCDFrameMs = 13;

// Maps a fader position, either the fade level or the cap, to the level handed to the driver's
// setVolumeLevels().
const uint8 kFaderTable[256] = {
	0x00, 0x00, 0x00, 0x00, 0x1e, 0x23, 0x28, 0x2c, 0x30, 0x34, 0x38, 0x3b, 0x3e, 0x42, 0x45, 0x47,
	0x4a, 0x4d, 0x50, 0x52, 0x55, 0x57, 0x59, 0x5c, 0x5e, 0x60, 0x62, 0x64, 0x66, 0x68, 0x6a, 0x6c,
	0x6e, 0x70, 0x72, 0x73, 0x75, 0x77, 0x79, 0x7a, 0x7c, 0x7e, 0x7f, 0x81, 0x82, 0x84, 0x85, 0x87,
	0x88, 0x8a, 0x8b, 0x8d, 0x8e, 0x8f, 0x91, 0x92, 0x93, 0x95, 0x96, 0x97, 0x98, 0x9a, 0x9b, 0x9c,
	0x9d, 0x9f, 0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae,
	0xaf, 0xb0, 0xb1, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb7, 0xb8, 0xb9, 0xba, 0xbb, 0xbc, 0xbd,
	0xbe, 0xbf, 0xbf, 0xc0, 0xc1, 0xc2, 0xc3, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xcb, 0xcc,
	0xcd, 0xce, 0xce, 0xcf, 0xce, 0xcf, 0xcf, 0xcf, 0xd0, 0xd1, 0xd1, 0xd2, 0xd3, 0xd3, 0xd4, 0xd5,
	0xd5, 0xd6, 0xd7, 0xd7, 0xd8, 0xd8, 0xd9, 0xda, 0xda, 0xdb, 0xdb, 0xdc, 0xdc, 0xdd, 0xde, 0xde,
	0xdf, 0xdf, 0xe0, 0xe0, 0xe1, 0xe1, 0xe2, 0xe2, 0xe3, 0xe3, 0xe4, 0xe4, 0xe5, 0xe5, 0xe6, 0xe6,
	0xe7, 0xe7, 0xe8, 0xe8, 0xe9, 0xe9, 0xe9, 0xea, 0xea, 0xeb, 0xeb, 0xec, 0xec, 0xec, 0xed, 0xed,
	0xee, 0xee, 0xee, 0xef, 0xef, 0xef, 0xf0, 0xf0, 0xf0, 0xf1, 0xf1, 0xf2, 0xf2, 0xf2, 0xf3, 0xf3,
	0xf3, 0xf3, 0xf4, 0xf4, 0xf4, 0xf5, 0xf5, 0xf5, 0xf6, 0xf6, 0xf6, 0xf6, 0xf7, 0xf7, 0xf7, 0xf7,
	0xf8, 0xf8, 0xf8, 0xf8, 0xf9, 0xf9, 0xf9, 0xf9, 0xfa, 0xfa, 0xfa, 0xfa, 0xfa, 0xfb, 0xfb, 0xfb,
	0xfb, 0xfb, 0xfc, 0xfc, 0xfc, 0xfc, 0xfc, 0xfd, 0xfd, 0xfd, 0xfd, 0xfd, 0xfd, 0xfd, 0xfe, 0xfe,
	0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

} // namespace

namespace {

/** The PCM side of the host's chip interface. */
class SegaPCMPort : public PCMChipPort {
public:
	explicit SegaPCMPort(SegaAudioInterface *sai) : _sai(sai) {}
	void loadPCMData(uint16 addr, const uint8 *data, uint16 len) override { _sai->loadPCMData(addr, data, len); }
	void playPCMChannel(uint8 ch, uint8 startPage, uint16 loopAddr, uint16 rate, uint8 pan, uint8 vol) override {
		_sai->playPCMChannel(ch, startPage, loopAddr, rate, pan, vol);
	}
	void playPCMStream(Common::SharedPtr<Common::SeekableReadStream> stream, uint8 startPage, uint16 window, uint8 ch,
	                   uint16 rate, uint8 pan, uint8 vol) override {
		_sai->playPCMStream(stream, startPage, window, ch, rate, pan, vol);
	}
	void stopPCMChannel(uint8 ch) override { _sai->stopPCMChannel(ch); }
	bool isPCMChannelPlaying(uint8 ch) override { return _sai->isPCMChannelPlaying(ch); }

private:
	SegaAudioInterface *_sai;
};

} // namespace

SoundDevice *SoundDevice::createSegaSoundDevice(FIO *fio) {
	// Without fio every open yields null, so initGameSound() fails with code 3.
	return new SegaSoundDevice(g_system, nullptr, [fio](int no) { return fio ? fio->readStream(no) : nullptr; });
}

uint8 SegaSoundDevice::faderTable(uint8 index) {
	return kFaderTable[index];
}

SegaSoundDevice::SegaSoundDevice(OSystem *system, FMDriver *driver, FileOpener files, PCMChipPort *pcm)
	: _system(system), _driver(driver), _files(std::move(files)), _pcm(pcm),
	  _message(std::make_unique<MessageHandler>()) {}

SegaSoundDevice::~SegaSoundDevice() {
	// The driver's callbacks end with it, before the mailbox they write goes.
	delete _driver;
}

int SegaSoundDevice::init(Audio::Mixer *mixer) {
	// A driver given from outside (tests) plays without the game's sound data.
	if (!_driver) {
		// A failure releases the partly built driver and chip interface, leaving _driver null so a
		// later init() builds them again.
		if (const int result = initGameSound(mixer)) {
			releaseGameSound();
			return result;
		}
	}
	_cd = _system ? _system->getAudioCDManager() : nullptr;
	// The CD manager is opened even with an injected driver; without one, or when opening fails,
	// init() reports code 2.
	return _cd && _cd->open() ? 0 : 2;
}

int SegaSoundDevice::initGameSound(Audio::Mixer *mixer) {
	// Stored in _driver at once, so releaseGameSound() deletes it on any later failure.
	ZorvathMCDAudioDriver *driver = new ZorvathMCDAudioDriver(mixer, _message.get(), _fmPort);
	_driver = driver;
	// An injected PCM port is kept; only without one does the device build its own chip interface
	// and port.
	if (!_pcm) {
		_sai = std::make_unique<SegaAudioInterface>(mixer, nullptr);
		if (!_sai->init())
			return 1;
		_sai->setSoundEffectChanMask(0x1E00);
		_saiPort = std::make_unique<SegaPCMPort>(_sai.get());
		_pcm = _saiPort.get();
	}
	if (!driver->initChip())
		return 1;
	std::unique_ptr<Common::SeekableReadStream> in{_files ? _files(kFileFMDriver) : nullptr};
	// The whole FM driver file is read into memory; an empty file or a short read fails with code
	// 3, as does a driver or PCM table that will not load.
	if (!in || in->size() <= 0)
		return 3;
	std::vector<uint8> data((size_t)in->size());
	if (in->read(data.data(), (uint32)data.size()) != data.size())
		return 3;
	return driver->loadData(data.data(), (uint32)data.size()) && pcmLoadData() ? 0 : 3;
}

void SegaSoundDevice::releaseGameSound() {
	// _pcm is cleared only when it points at the device's own port, which is about to be
	// destroyed; an injected port stays.
	if (_saiPort)
		_pcm = nullptr;
	_saiPort.reset();
	_sai.reset();
	delete _driver;
	_driver = nullptr;
}

void SegaSoundDevice::setMusicVolume(int volume) {
	if (_sai)
		_sai->setMusicVolume(volume);
}

void SegaSoundDevice::setSoundEffectVolume(int volume) {
	if (_sai)
		_sai->setSoundEffectVolume(volume);
}

// ---- CD audio -------------------------------------------------------------------

bool SegaSoundDevice::startTrack(int track, uint32 frame) {
	return _cd && _cd->play(track, 1, (int)frame, 0, false);
}

bool SegaSoundDevice::cdaPlay(int track, uint32 time) {
	assert(track > 0);
	// The BCD time is decoded to milliseconds and cut to 13 ms frames: a decoded 1300 ms starts at
	// frame 100. Time 0 starts from the beginning.
	const uint32 frame = time ? Util::decodeBCDTimeStamp(time, Util::kBCDCDTime) / kCDFrameMs : 0;
	if (!startTrack(track, frame)) {
		// A failed start leaves no current track, so cdaGetCurTrack() reports -1.
		_track = -1;
		return false;
	}
	_track = track;
	_cdStartTime = _system->getMillis();
	return true;
}

void SegaSoundDevice::cdaStop() {
	if (_cd)
		_cd->stop();
	_track = -1;
}

bool SegaSoundDevice::cdaIsPlaying() const {
	return _cd && _cd->isPlaying();
}

int8 SegaSoundDevice::cdaGetCurTrack() const {
	return cdaIsPlaying() ? (int8)_track : (int8)-1;
}

uint32 SegaSoundDevice::cdaGetTime() const {
	uint32 t = 0;
	// While paused the position stays at the pause moment; when neither paused nor playing it is
	// 0.
	if (_pauseTime)
		t = _pauseTime - _cdStartTime;
	else if (cdaIsPlaying())
		t = _system->getMillis() - _cdStartTime;
	return Util::makeBCDTimeStamp(t, Util::kBCDCDTime);
}

void SegaSoundDevice::pause(bool pause) {
	if (pause) {
		// A repeated pause request keeps the first pause time.
		if (!_pauseTime) {
			if (cdaIsPlaying()) {
				_pauseTime = _system->getMillis();
				_cd->stop();
			} else {
				_track = -1;
				_pauseTime = 0;
			}
		}
	} else if (_pauseTime) {
		if (_track != -1)
			startTrack(_track, (_pauseTime - _cdStartTime) / kCDFrameMs);
		_cdStartTime += kCDFrameMs * ((_system->getMillis() - _pauseTime) / kCDFrameMs);
		_pauseTime = 0;
	}
	if (Audio::Mixer *mixer = _system->getMixer())
		mixer->pauseAll(pause);
}

// ---- FM commands and the fader --------------------------------------------------

void SegaSoundDevice::fmSendCommand(int cmd, int arg) {
	if (cmd == 0xFF) {
		// 0xFF is never queued; it only starts the fade-out, which update() then steps.
		_faderFlags |= kFadeOut;
		return;
	}
	// A command with a nonzero argument and a value up to 0xF0 cancels any fade-out and restores
	// full level before it is queued.
	if (arg && cmd <= 0xF0) {
		_fadeLevel = kFull;
		_faderFlags &= ~kFadeOut;
	}
	// A full ring drops the command rather than overwrite the ones waiting.
	const uint8 next = (uint8)((_queueWrite + 1) % kQueueSize);
	// One slot stays empty to tell full from empty, so the 128-slot ring holds at most 127
	// commands; index 127 wraps to 0.
	if (next == _queueRead) {
		warning("%s(): FM command queue full, command 0x%02X dropped", "fmSendCommand", cmd & 0xFF);
		return;
	}
	_fmCmdQueue[_queueWrite] = (uint8)cmd;
	_queueWrite = next;
}

uint8 SegaSoundDevice::fmGetStatus() const {
	return _driver ? _driver->status() : 0;
}

void SegaSoundDevice::updateVolumeFader() {
	_cap = _reducedVolume ? kReducedCap : kFull;
	// Fade-out overrides ducking: it clears both duck flags and drops 3 per update, from 0xFF to 0
	// in 85 updates.
	if (_faderFlags & kFadeOut) {
		_faderFlags &= ~(kDuck | kUnduck);
		if (_fadeLevel > 2)
			_fadeLevel -= 3;
	} else if (_faderFlags & kDuck) {
		// Ducking drops 2 every second update: from 0xFF to 0x99 takes 51 steps, 102 updates.
		if (++_duckCounter >= 2) {
			_duckCounter = 0;
			if (_fadeLevel > kDucked)
				_fadeLevel -= 2;
		}
		if (_fadeLevel <= kDucked)
			_faderFlags &= ~kDuck;
	} else if (_faderFlags & kUnduck) {
		// Unducking rises 2 every third update: from 0x99 back to 0xFF takes 51 steps, 153
		// updates; the flag clears only at exactly full.
		if (++_duckCounter >= 3) {
			_duckCounter = 0;
			if (_fadeLevel < kFull)
				_fadeLevel += 2;
		}
		if (_fadeLevel == kFull)
			_faderFlags &= ~kUnduck;
	}
}

void SegaSoundDevice::update() {
	if (_pcm) {
		pcmCheckPlayStatus();
		pcmHandleDriverMessage();
	}
	updateVolumeFader();
	if (_pcm)
		pcmDelayedStart();
	// One command per update, so a burst spreads over several frames in order.
	if (_queueRead != _queueWrite) {
		const uint8 cmd = _fmCmdQueue[_queueRead];
		_queueRead = (uint8)((_queueRead + 1) % kQueueSize);
		if (_driver)
			_driver->doCommand(cmd, 0);
	}
	// _lastFadeLevel and _lastCap start at 0, so the first update always sends levels; afterwards
	// the driver gets only changes.
	if (_fadeLevel != _lastFadeLevel || _cap != _lastCap) {
		_lastFadeLevel = _fadeLevel;
		_lastCap = _cap;
		if (_driver)
			_driver->setVolumeLevels(kFaderTable[_fadeLevel], kFaderTable[_cap]);
	}
}

} // namespace Glimmark
