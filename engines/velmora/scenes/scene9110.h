#ifndef VELMORA_SCENES_SCENE9110_H
#define VELMORA_SCENES_SCENE9110_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * The last intro scene of the full game: one picture with four animated
 * layers (talking, blinking, wandering, flickering), five lines alternating
 * between the pictured speaker and a second one, an opening reveal and a
 * closing clear without waits, while the intro music fades by 1 dB a second.
 */
class Scene9110 : public PresentationScene {
public:
	enum SpeechWaitMode : uint32 { kSpeechWaitTalking = 0, kSpeechWaitSilent = 1 };


	struct SpeechStep {
		uint16 textId;
		uint8 variant;
		SpeechTextStyle style;
		SpeechWaitMode waitMode;
	};

	explicit Scene9110(VelmoraEngine *engine);

	/** False when the archive or the stage text cannot be loaded. */
	bool play();
	/** Clears the subtitle and stops the speech and the intro music. */
	void stopAudio() override;

	bool loadResourceI11Assets();
	void initializeCompositeState();
	/** True when a layer changed. */
	bool advanceAnimationTimers(uint32 ms, SpeechWaitMode mode);
	void waitForSpeechOrDelay(uint32 holdMs, SpeechWaitMode mode);
	void beginSubtitle(const SceneSpeechCue &cue, uint32 line, const SpeechTextStyle &style);
	void runSpeechStep(const SpeechStep &step);
	void runSpeechSequence();

	int32 musicFadeOffset() const { return _musicFadeOffset; }
	uint8 layerFrame(uint32 layer) const { return _layers.layers()[layer].sprite.frame; }

private:
	void redraw();
	bool stopping() const { return _stopRequested || hostWantsToLeave(); }

	MusicPlayer *_musicPlayer;
	SpeechPlayer _speechPlayer;
	SceneTextStore _textStore;
	Common::RandomSource _random;
	Common::Array<byte> _loadedPalette;
	IndexedSurfaceBuffer _compositeBase;
	uint32 _talkMillis;
	uint32 _blinkMillis;
	uint32 _swingMillis;
	uint32 _fadeMillis;
	uint32 _flickerMillis;
	int32 _musicFadeOffset;
	int32 _trackIndex;
	uint8 _swingDirection;
	uint8 _lastTalkValue;
};

} // namespace Velmora

#endif
