/*
 * Routes the game's sound calls to a SoundDevice and keeps the FM and PCM status blocks that
 * callers poll through fmGetStatus() and pcmGetStatus(). Each device call is skipped when there is
 * no device, so the engine then runs silent. update() must run each frame: it drives the device
 * and copies its PCM status and FM end events into the blocks. saveState() and loadState() write
 * and read one tagged section; loadState() only records the CD track and time, and cdaRestore()
 * later restarts it.
 */
#include "sound/sound.h"

#include "audio/mididrv.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/ustr.h"
#include "gui/message.h"

#include <cstring>

namespace Glimmark {

namespace {

// Tag that opens the sound section; loadState() rejects a stream that does not start with it.
const uint32 kSectionMagic = MKTAG('G', 'L', 'M', 'K');

const char *const kInitMessages[] = {"Sound driver initialization failed.", "Audio CD initialization failed.",
                                     "Failed to load sound data."};

// True when neither of the two low flag bits is set; only then does the section hold a CD track
// byte.
bool carriesCDTrack(uint16 flags) {
	return !(flags & 3);
}

} // namespace

// An injected device is always wanted. Otherwise sound is wanted only on the Sega CD platform with
// a usable music device, and only then is the console device built.
SoundEngine::SoundEngine(FIO *fio, Common::Platform platform, int musicDevices, SoundDevice *device) : _dev(device) {
	if (_dev) {
		_deviceWanted = true;
		return;
	}
	const MidiDriver::DeviceHandle handle = MidiDriver::detectDevice(musicDevices);
	_deviceWanted = MidiDriver::getMusicType(handle) != kMusicTypeInvalid && platform == Common::kPlatformSegaCD;
	if (_deviceWanted)
		_dev = SoundDevice::createSegaSoundDevice(fio);
}

SoundEngine::~SoundEngine() {
	delete _dev;
}

// False when no sound is wanted; true when it is wanted but no device was made. Device codes 1 to
// 3 show their message from kInitMessages; any other nonzero code fails without a dialog.
bool SoundEngine::init(Audio::Mixer *mixer) {
	if (!_deviceWanted)
		return false;
	if (!_dev)
		return true;
	const int result = _dev->init(mixer);
	if (!result)
		return true;
	if (result >= 1 && result <= 3)
		GUI::displayErrorDialog(Common::U32String(kInitMessages[result - 1]));
	return false;
}

void SoundEngine::update() {
	if (!_dev)
		return;
	_dev->update();
	_pcmStatus[kPCMDevice] = _dev->pcmGetStatus();
	setPCMResourceId(kPCMResource, _dev->pcmGetResourceId());
	const uint8 s = _dev->fmGetStatus();
	// The low nibble counts driver end events, so the end bits are acted on only when the count
	// has moved. Example: stored count 2 and status 0x83 clear the music id and store 3; a second
	// 0x83 changes nothing.
	if ((s & 0x0F) == _fmStatus[kFMCounter])
		return;
	if (s & 0x80)
		_fmStatus[kFMMusic] = 0;
	if (s & 0x40)
		_fmStatus[kFMEffect] = 0;
	_fmStatus[kFMCounter] = s & 0x0F;
}

void SoundEngine::pause(bool pause) {
	if (_dev)
		_dev->pause(pause);
}

void SoundEngine::cdaPlay(int track) {
	// Callers pass 1-based track numbers and the device counts from 0, hence track - 1.
	if (!_dev || _dev->cdaPlay(track - 1, 0))
		return;
	const Common::String message = Common::String::format(
	    "Failed to start Audio CD track no. %d. Please check the documentation on how to use Audio CD tracks in Quarnel.",
	    track - 1);
	GUI::displayErrorDialog(Common::U32String(message));
	error("%s", message.c_str());
}

void SoundEngine::cdaStop() {
	if (_dev)
		_dev->cdaStop();
}

bool SoundEngine::cdaIsPlaying() const {
	return _dev && _dev->cdaIsPlaying();
}

uint32 SoundEngine::cdaGetTime() const {
	return _dev ? _dev->cdaGetTime() : 0;
}

void SoundEngine::cdaRestore() {
	if (_pendingTrack == -1)
		return;
	if (_dev) {
		_dev->cdaStop();
		_dev->cdaPlay(_pendingTrack, _pendingTime);
	}
	_pendingTrack = -1;
}

void SoundEngine::fmSendCommand(int cmd, int arg, int kind) {
	if (_dev)
		_dev->fmSendCommand(cmd, arg);
	if (kind == 1) {
		// A command of 0xFF for music or 0x3D for effects records id 0; 0xFF with any other kind
		// clears both ids.
		_fmStatus[kFMMusic] = cmd == 0xFF ? 0 : (uint8)cmd;
	} else if (kind == 2) {
		_fmStatus[kFMEffect] = cmd == 0x3D ? 0 : (uint8)cmd;
	} else if (cmd == 0xFF) {
		_fmStatus[kFMMusic] = 0;
		_fmStatus[kFMEffect] = 0;
	}
}

void SoundEngine::pcmSendCommand(int cmd, int arg) {
	if (_dev)
		_dev->pcmSendCommand(cmd, arg);
}

void SoundEngine::pcmInitSound(int resource) {
	if (_dev)
		_dev->pcmInitSound(resource);
}

int16 SoundEngine::pcmResourceId(int which) const {
	int16 id;
	// The id sits in two status bytes in host byte order; memcpy avoids an unaligned int16 access.
	// The initial 0xFF 0xFF bytes read as -1.
	memcpy(&id, &_pcmStatus[which], sizeof(id));
	return id;
}

void SoundEngine::setPCMResourceId(int which, int16 id) {
	memcpy(&_pcmStatus[which], &id, sizeof(id));
}

void SoundEngine::reduceVolume2(bool reduce) {
	if (_dev)
		_dev->reduceVolume2(reduce);
	_fmStatus[kFMReducedVolume] = reduce ? 1 : 0;
}

void SoundEngine::setMusicVolume(int volume) {
	if (_dev)
		_dev->setMusicVolume(volume);
}

void SoundEngine::setSoundEffectVolume(int volume) {
	if (_dev)
		_dev->setSoundEffectVolume(volume);
}

void SoundEngine::saveState(Common::WriteStream &out, uint16 flags) const {
	// Layout: tag, big-endian PCM resource id, PCM block byte, music id, reduced-volume byte, then
	// optionally a signed track byte, followed by a big-endian time only when the track is not -1.
	out.writeUint32BE(kSectionMagic);
	out.writeUint16BE((uint16)pcmResourceId(kPCMResource));
	out.writeByte(_pcmStatus[kPCMBlock]);
	out.writeByte(_fmStatus[kFMMusic]);
	out.writeByte(_fmStatus[kFMReducedVolume]);
	if (!carriesCDTrack(flags))
		return;
	const int8 track = _dev ? _dev->cdaGetCurTrack() : (int8)-1;
	out.writeSByte(track);
	if (track != -1)
		out.writeUint32BE(_dev->cdaGetTime());
}

bool SoundEngine::loadState(Common::SeekableReadStream &in, uint16 flags) {
	if (in.readUint32BE() != kSectionMagic)
		return false;
	// Without flag bit 0, the playing PCM sound and FM music get command 0xFF before the saved
	// state replaces theirs.
	if (!(flags & 1) && _dev) {
		_dev->pcmSendCommand(0xFF, 0);
		_dev->fmSendCommand(0xFF, 0);
	}
	const int16 id = (int16)in.readUint16BE();
	setPCMResourceId(kPCMResource, id);
	setPCMResourceId(kPCMSavedResource, id);
	_pcmStatus[kPCMBlock] = in.readByte();
	_fmStatus[kFMMusic] = in.readByte();
	_fmStatus[kFMReducedVolume] = in.readByte();
	_pendingTrack = -1;
	_pendingTime = 0;
	// Mirrors saveState(): the time is read whenever the track byte is not -1, even if the track
	// is then ignored, so the stream stays aligned.
	if (carriesCDTrack(flags)) {
		const int8 track = in.readSByte();
		if (track != -1) {
			const uint32 time = in.readUint32BE();
			// Track numbers start at 1: a saved 0 or a negative number is no track.
			if (track > 0) {
				_pendingTrack = track;
				_pendingTime = time;
			}
		}
	}
	// A wrong tag has already returned false after its four bytes were consumed.
	return !in.eos() && !in.err();
}

} // namespace Glimmark
