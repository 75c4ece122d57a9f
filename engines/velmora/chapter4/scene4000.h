#ifndef VELMORA_CHAPTER4_SCENE4000_H
#define VELMORA_CHAPTER4_SCENE4000_H

#include "common/random.h"

#include "scenes/chapter_intro_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * Chapter 4's title card, and the demo's first scene. Three effect players
 * of its own sound under the music: a continuous loop, a varying murmur and,
 * from second 5, a rare accent. A block-list image is drawn at second 3, a
 * 173-frame delta clip runs from second 6 at 55 ms a step, and the card ends
 * at the first whole second after the clip's last step, handing the flow to
 * state 4010.
 */
class Scene4000 : public ChapterIntroScene {
public:
	static constexpr uint8 kLastClipStep = 197;
	static constexpr uint32 kClipFrames = 173;

	explicit Scene4000(VelmoraEngine *engine);
	~Scene4000() override;

	const char *resourceArchiveName() const override { return "RESOURCE.D00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M04"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 4010; }
	uint8 activeAudioChapterIndex() const override { return 4; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 4; }
	uint32 sceneViewportXOffset() const override { return 104; }
	void drawInitialFrame() override { presentFrame(); }
	void runPresentation() override;

	/** Once a frame: keeps the loop sounding and starts the next murmur or accent when idle. */
	void updateSoundCues();

	uint8 clipStep() const { return _clipStep; }
	bool clipRunning() const { return _clipRunning; }
	bool accentsEnabled() const { return _accentsEnabled; }
	uint8 lastVariationSample() const { return _lastVariationSample; }
	uint8 lastAccentSample() const { return _lastAccentSample; }
	SoundBank0Player &loopPlayer() { return _loopPlayer; }
	SoundBank0Player &variationPlayer() { return _variationPlayer; }
	SoundBank0Player &accentPlayer() { return _accentPlayer; }

private:
	/** Acts on the card's whole second `second`. */
	void reachSecond(uint8 second);
	void restoreTopRows();
	/** `first` + a draw in 0..`spread`, drawn again until it differs from `last`. */
	uint8 drawFreshSample(uint8 first, uint8 spread, uint8 last);

	Common::RandomSource _random;
	SoundBank0Player _loopPlayer;
	SoundBank0Player _variationPlayer;
	SoundBank0Player _accentPlayer;
	uint8 _lastVariationSample;
	uint8 _lastAccentSample;
	uint8 _clipStep;
	bool _clipRunning;
	bool _accentsEnabled;
};

/** The clip frame shown at clip step 0..197 (later steps show the last frame). */
uint8 scene4000ClipFrame(uint8 step);

} // namespace Velmora

#endif
