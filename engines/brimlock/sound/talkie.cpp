/*
 * Plays spoken lines and animates a lip-sync face with them. updateTalkieSpeech, called each
 * update while a sample is pending, first loads the sample and builds its stream through
 * startTalkieSpeech, then hands the stream to the mixer once no game load is in progress.
 * _speechReady marks a stream built but not yet handed over, which this class must delete itself.
 * startLipSync must come before the speech starts for the sample to be read with its mouth
 * channels; updateLipSync then draws the base face and one picture per channel from the channels'
 * timing state.
 */
#include "sound/talkie.h"

#include "audio/audiostream.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"
#include "sound/sound_resources.h"

namespace Brimlock {

namespace {

const int16 kSpeechResourceType = 16;
const int16 kLipSyncAnimationType = 14;

} // namespace

TalkieSpeech::TalkieSpeech(ResourceManager *resourceManager, Audio::Mixer *mixer, Screen *screen, char languageLetter)
    : _resourceManager(resourceManager), _mixer(mixer), _screen(screen), _languageLetter(languageLetter) {}

TalkieSpeech::~TalkieSpeech() {
	// A stream never handed to the mixer is still ours.
	if (_speechReady)
		delete _speechStream;
}

void TalkieSpeech::startTalkieSpeech(int16 pakSlot, uint32 &endTicks, int16 textCacheSlot) {
	Common::String pakName = _resourceManager->get<TextResource>(textCacheSlot)->_soundPakName;
	// The first letter of the pak name is replaced by the language letter.
	if (!pakName.empty())
		pakName.setChar(_languageLetter, 0);
	// A stream built for an earlier line and never played is freed before the new one.
	if (_speechReady)
		delete _speechStream;
	_speechStream = nullptr;
	_speechCacheSlot = -1;
	_speechReady = false;
	const BaseSoundResource *sample;
	// Whether the sample is read with mouth channels is fixed here, by whether a face was started
	// beforehand.
	_speechHasLipSync = _lipSyncScriptIndex != -1;
	if (_speechHasLipSync) {
		_speechCacheSlot = _resourceManager->load<LipSyncSoundResource>(pakName, pakSlot, kSpeechResourceType);
		const LipSyncSoundResource *lipSync = _resourceManager->get<LipSyncSoundResource>(_speechCacheSlot);
		sample = lipSync;
		// Restored statuses survive the restart only when they fit this sample's channels.
		if (!_lipSyncStatusRestored || _lipSyncChannelStatus.size() != lipSync->_channels.size())
			_lipSyncChannelStatus = Common::Array<LipSyncChannelStatus>(lipSync->_channels.size());
		_lipSyncStatusRestored = false;
	} else {
		_speechCacheSlot = _resourceManager->load<SoundResource>(pakName, pakSlot, kSpeechResourceType);
		sample = _resourceManager->get<SoundResource>(_speechCacheSlot);
	}
	_speechStream = sample->createAudioStream();
	// endTicks becomes now plus the sample's length, e.g. 199 ticks later for a 22050-byte sound
	// resource.
	endTicks = ticks() + sample->_lengthInTicks;
	_speechReady = true;
}

void TalkieSpeech::stopTalkieSpeech() {
	_speechStarted = false;
	// Once handed over, the stream belongs to the mixer, so stopping the handle is what frees it.
	if (_mixer && _mixer->isSoundHandleActive(_speechSoundHandle))
		_mixer->stopHandle(_speechSoundHandle);
	if (_speechReady) {
		delete _speechStream;
		_speechStream = nullptr;
		_speechReady = false;
	}
	if (_speechCacheSlot != -1) {
		_resourceManager->unload(_speechCacheSlot);
		_speechCacheSlot = -1;
	}
	_lipSyncChannelStatus.clear();
}

void TalkieSpeech::setVoicesMuted(bool muted) {
	if (_mixer && _mixer->isSoundHandleActive(_speechSoundHandle))
		_mixer->setChannelVolume(_speechSoundHandle, muted ? 0 : 255);
}

void TalkieSpeech::startLipSync(const Common::String &pakName, int16 pakSlot, int16 scriptIndex, int16 actorIndex,
                                int16 x, int16 y) {
	_lipSyncScriptIndex = scriptIndex;
	_lipSyncActorIndex = actorIndex;
	_lipSyncX = x;
	_lipSyncY = y;
	_lipSyncAnimationCacheSlot = _resourceManager->load<AnimationResource>(pakName, pakSlot, kLipSyncAnimationType);
	_lipSyncLastTicks = ticks();
}

void TalkieSpeech::stopLipSync() {
	_lipSyncScriptIndex = -1;
	// Released even when a stopped program already cleared the script, so no reference is lost.
	if (_lipSyncAnimationCacheSlot != -1) {
		_resourceManager->unload(_lipSyncAnimationCacheSlot);
		_lipSyncAnimationCacheSlot = -1;
	}
	_lipSyncActorIndex = -1;
}

void TalkieSpeech::drawLipSyncFrame(int16 frameListIndex) {
	if (!_lipSyncAnimation)
		return;
	const Common::Array<AnimationFrameList *> &lists = _lipSyncAnimation->_frameLists;
	if (frameListIndex < 0 || (uint)frameListIndex >= lists.size() || lists[frameListIndex]->_frames.empty()) {
		warning("TalkieSpeech::drawLipSyncFrame() face picture %d is not in the animation", frameListIndex);
		return;
	}
	// Face pictures are clipped to rows 82 to 397 of the 640 by 480 screen, and the full-screen
	// clip is restored afterwards.
	_screen->setClipRect(0, 82, 639, 397);
	_screen->drawAnimationElement(_lipSyncAnimation, lists[frameListIndex]->_frames[0]->_elementIndex, _lipSyncX,
	                              _lipSyncY, 0);
	_screen->setClipRect(0, 0, 639, 479);
}

void TalkieSpeech::updateLipSync() {
	// The animation is looked up again on each update rather than kept between updates.
	_lipSyncAnimation = _lipSyncAnimationCacheSlot != -1
	                        ? _resourceManager->get<AnimationResource>(_lipSyncAnimationCacheSlot)
	                        : nullptr;
	drawLipSyncFrame(0);
	if (!_gameJustLoaded) {
		const uint32 now = ticks();
		// The unsigned subtraction gives the right difference even when the tick count wraps.
		_lipSyncElapsedTicks = (int16)(now - _lipSyncLastTicks);
		_lipSyncLastTicks = now;
	}
	// A sample loaded before the face started has no channels: the base face is all there is.
	if (!_speechHasLipSync || _speechCacheSlot == -1)
		return;
	const LipSyncSoundResource *sample = _resourceManager->get<LipSyncSoundResource>(_speechCacheSlot);
	const uint channelCount = MIN<uint>(sample->_channels.size(), _lipSyncChannelStatus.size());
	const uint16 timeScale = (uint16)sample->_timeScale;
	for (uint c = 0; c < channelCount; c++) {
		const LipSyncChannel &channel = sample->_channels[c];
		LipSyncChannelStatus &status = _lipSyncChannelStatus[c];
		// One step per update: the time passes once, and at most one item begins.
		if (!_gameJustLoaded && status.itemNumber < (int)channel.items.size()) {
			status.ticksLeft -= _lipSyncElapsedTicks;
			if (status.ticksLeft <= 0) {
				status.itemNumber++;
				// The new item's duration is scaled by the time scale: duration 5 with time scale
				// 3 holds it for 15 ticks. Past the last item the channel stops stepping and keeps
				// showing the last one.
				status.ticksLeft = (int16)(timeScale * channel.items[status.itemNumber - 1].duration);
			}
		}
		// Channels whose parent is -1 and channels that have not begun an item draw nothing.
		if (channel.parentChannel == -1 || status.itemNumber <= 0)
			continue;
		int picture = channel.items[status.itemNumber - 1].index;
		// Channels without the flag offset their picture by the parent's current picture: index 2,
		// multiplier 4 and parent index 1 give picture 6.
		if (!channel.flag) {
			if (channel.parentChannel < 0 || (uint)channel.parentChannel >= channelCount) {
				warning("TalkieSpeech::updateTalkieSpeech() channel %u has no parent channel %d", c,
				        channel.parentChannel);
				continue;
			}
			const LipSyncChannel &parent = sample->_channels[channel.parentChannel];
			const LipSyncChannelStatus &parentStatus = _lipSyncChannelStatus[channel.parentChannel];
			if (parentStatus.itemNumber > 0)
				picture += channel.parentFrameMultiplier * parent.items[parentStatus.itemNumber - 1].index;
		}
		drawLipSyncFrame((int16)picture);
	}
}

void TalkieSpeech::updateTalkieSpeech(int16 &speechSample, uint32 &endTicks, int16 textCacheSlot) {
	if (speechSample == -1)
		return;
	if (!_speechStarted) {
		_speechStarted = true;
		startTalkieSpeech(speechSample, endTicks, textCacheSlot);
		speechSample++;
	}
	if (_lipSyncScriptIndex != -1)
		updateLipSync();
	// The stream is handed over on the same update as the start, unless a game was just loaded, in
	// which case it waits.
	if (!_gameJustLoaded && _speechReady) {
		// The mixer owns the stream from here, so clearing _speechReady keeps stopTalkieSpeech and
		// the destructor from deleting it.
		_speechReady = false;
		if (_mixer)
			_mixer->playStream(Audio::Mixer::kSpeechSoundType, &_speechSoundHandle, _speechStream, -1, 255, 0,
			                   Common::DisposeAfterUse::YES);
		else
			delete _speechStream;
		_speechStream = nullptr;
	}
}

} // namespace Brimlock
