#ifndef VELMORA_CHAPTER5_SCENE5000_H
#define VELMORA_CHAPTER5_SCENE5000_H

#include "common/random.h"

#include "scenes/chapter_intro_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * Chapter 5's title card. Under the chapter's music a 168-frame delta clip
 * runs at 60 ms a frame, a 10-frame strip sprite twitches and sweeps at
 * random, a block-list image is drawn at second 3 and wiped off the top rows
 * at second 8, and three ambient effects follow each other at random. The
 * card ends at the first whole second after the clip's last frame and hands
 * the flow to the mine-transport hub, state 5010.
 */
class Scene5000 : public ChapterIntroScene {
public:
	static constexpr uint16 kClipFrames = 168;
	static constexpr uint8 kStripFrames = 10;
	static constexpr uint8 kLastStripStep = 29;

	enum StripSequence : uint8 { kStripIdle = 0, kStripLongSweep = 1, kStripShortSweep = 2 };

	explicit Scene5000(VelmoraEngine *engine);
	~Scene5000() override;

	const char *resourceArchiveName() const override { return "RESOURCE.E00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M05"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 5010; }
	uint8 activeAudioChapterIndex() const override { return 5; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 4; }
	uint32 sceneViewportXOffset() const override { return 192; }
	void drawInitialFrame() override;
	void runPresentation() override;

	/** Starts the next ambient effect, never the one just heard, when the player is idle. */
	void updateAmbientEffect();
	/** One 75-ms step of the strip's machine. */
	void advanceStrip();

	uint8 lastEffectSample() const { return _lastEffectSample; }
	uint8 stripStep() const { return _stripStep; }
	uint8 stripSequence() const { return _stripSequence; }
	uint8 clipFrame() const { return _clipFrame; }
	SoundBank0Player &effectPlayer() { return _effectPlayer; }
	Common::RandomSource &random() { return _random; }

private:
	void drawStrip(bool erase);
	/** Applies clip frames `from`..`_clipFrame` in order. */
	void applyClipFrames(uint32 from);

	SoundBank0Player _effectPlayer;
	Common::RandomSource _random;
	uint8 _lastEffectSample;
	uint8 _stripStep;
	uint8 _stripSequence;
	uint8 _clipFrame;
};

/** The strip frame shown at strip step `step` (steps past the table show its last entry). */
uint8 scene5000StripFrame(uint8 step);

} // namespace Velmora

#endif
