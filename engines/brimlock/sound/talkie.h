#ifndef BRIMLOCK_SOUND_TALKIE_H
#define BRIMLOCK_SOUND_TALKIE_H

#include "audio/mixer.h"
#include "common/array.h"
#include "common/str.h"

#include <functional>

namespace Audio {
class AudioStream;
} // namespace Audio

namespace Brimlock {

class AnimationResource;
class ResourceManager;
class Screen;

struct LipSyncChannelStatus {
	int16 ticksLeft = -1;
	int16 itemNumber = 0;
};

/**
 * Spoken texts and the lip-synced face: each page of a spoken text plays the
 * next speech sample on the speech channel, and while a lip sync runs the
 * face's channels pick the pictures drawn over the base face.
 */
class TalkieSpeech {
public:
	TalkieSpeech(ResourceManager *resourceManager, Audio::Mixer *mixer, Screen *screen, char languageLetter);
	~TalkieSpeech();
	TalkieSpeech(const TalkieSpeech &) = delete;
	TalkieSpeech &operator=(const TalkieSpeech &) = delete;

	void startTalkieSpeech(int16 pakSlot, uint32 &endTicks, int16 textCacheSlot);
	void stopTalkieSpeech();
	void setVoicesMuted(bool muted);
	void startLipSync(const Common::String &pakName, int16 pakSlot, int16 scriptIndex, int16 actorIndex, int16 x,
	                  int16 y);
	void stopLipSync();
	void drawLipSyncFrame(int16 frameListIndex);
	void updateTalkieSpeech(int16 &speechSample, uint32 &endTicks, int16 textCacheSlot);

	/** Engine ticks now (host milliseconds / 10). */
	std::function<uint32()> _getTicks;
	/** True for the one frame after a saved game was loaded. */
	bool _gameJustLoaded = false;

	bool _speechStarted = false;
	Audio::SoundHandle _speechSoundHandle;
	int16 _speechCacheSlot = -1;
	bool _speechReady = false;
	Audio::AudioStream *_speechStream = nullptr;
	int16 _lipSyncScriptIndex = -1;
	int16 _lipSyncAnimationCacheSlot = -1;
	int16 _lipSyncX = 0;
	int16 _lipSyncY = 0;
	int16 _lipSyncActorIndex = -1;
	uint32 _lipSyncLastTicks = 0;
	int16 _lipSyncElapsedTicks = 0;
	AnimationResource *_lipSyncAnimation = nullptr;
	Common::Array<LipSyncChannelStatus> _lipSyncChannelStatus;
	bool _lipSyncStatusRestored = false;

private:
	ResourceManager *_resourceManager;
	Audio::Mixer *_mixer;
	Screen *_screen;
	char _languageLetter;
	/** The sample was loaded with its lip-sync channels. */
	bool _speechHasLipSync = false;

	uint32 ticks() const { return _getTicks ? _getTicks() : 0; }
	void updateLipSync();
};

} // namespace Brimlock

#endif
