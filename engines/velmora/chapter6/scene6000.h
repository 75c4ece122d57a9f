#ifndef VELMORA_CHAPTER6_SCENE6000_H
#define VELMORA_CHAPTER6_SCENE6000_H

#include "scenes/chapter_intro_scene.h"

namespace Velmora {

/**
 * Chapter 6's title card: colour 255 fades in white, a block-list image is
 * drawn at second 3, a 43-frame strip sprite steps every 75 ms from second 5
 * (holding its eleventh frame for 17 steps), the top rows come back at
 * second 8, and the card ends at the first whole second after the last
 * step, handing the flow to the studio.
 */
class Scene6000 : public ChapterIntroScene {
public:
	static constexpr uint8 kLastStep = 58;
	static constexpr uint16 kStripFrames = 43;

	explicit Scene6000(VelmoraEngine *engine);
	~Scene6000() override;

	const char *resourceArchiveName() const override { return "RESOURCE.F00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M06"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 6010; }
	uint8 activeAudioChapterIndex() const override { return 6; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 3; }
	void adjustPaletteAfterLoad() override;
	void runPresentation() override;

	uint8 titleAnimationStep() const { return _titleAnimationStep; }

private:
	/** Acts on the card's whole second `second`. */
	void reachSecond(uint8 second);
	/** Erases the strip's frame and draws the one of the current step. */
	void drawStep(bool animating);

	uint8 _titleAnimationStep;
};

/** The strip frame shown at animation step 0..58: 0-9, 10 held for 17 steps, then 11-42. */
uint8 scene6000StripFrame(uint8 step);

} // namespace Velmora

#endif
