#ifndef VELMORA_SCENES_SCENE2000_H
#define VELMORA_SCENES_SCENE2000_H

#include "common/random.h"

#include "scenes/chapter_intro_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * Chapter 2's title card. Palette entries 240 to 248 cycle and six twinkles
 * light up at random every 75 ms, an overlay is drawn in at second 3, and
 * from second 5 a 160-step delta clip plays; the card ends at the first whole
 * second after the clip's last step and hands the flow to state 2030.
 */
class Scene2000 : public ChapterIntroScene {
public:
	static constexpr uint8 kTwinkleCount = 6;
	static constexpr uint8 kLastClipStep = 160;

	explicit Scene2000(VelmoraEngine *engine);
	~Scene2000() override;

	const char *resourceArchiveName() const override { return "RESOURCE.B00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M02"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 2030; }
	uint8 activeAudioChapterIndex() const override { return 2; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 4; }
	/** Colour 255 of the picture's palette is black. */
	void adjustPaletteAfterLoad() override;
	void drawInitialFrame() override { presentFrame(); }
	void runPresentation() override;

	/** One 75-ms step of the six twinkles. */
	void stepTwinkles();
	/** Redraws the twinkles, applies the clip steps after `fromScheduleIndex` and presents. */
	void drawPresentationFrame(uint8 fromScheduleIndex);

	uint8 twinklePhase(uint8 twinkle) const { return _twinklePhase[twinkle]; }
	uint8 clipScheduleIndex() const { return _clipScheduleIndex; }
	SoundBank0Player &soundPlayer() { return _soundPlayer; }

private:
	void restoreTopRows();

	Common::RandomSource _random;
	SoundBank0Player _soundPlayer;
	uint8 _twinklePhase[kTwinkleCount];
	int8 _twinkleStep[kTwinkleCount];
	uint8 _clipScheduleIndex;
};

/** The clip frame shown at each schedule step 0..160. */
uint8 scene2000ClipFrame(uint8 scheduleStep);

} // namespace Velmora

#endif
