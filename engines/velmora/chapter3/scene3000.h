#ifndef VELMORA_CHAPTER3_SCENE3000_H
#define VELMORA_CHAPTER3_SCENE3000_H

#include "scenes/chapter_intro_scene.h"

namespace Velmora {

/**
 * Chapter 3's title card: the windmill picture with two looping sprites and
 * two palette cycles, a 12-s pause (a block-list image drawn in at 6 s), then
 * a 110-frame delta clip at 60 ms a frame; the flow goes on to state 3010.
 * The windmill sprite turns only once the machine has set it turning, and
 * the second sprite's strip shows whether the window was opened.
 */
class Scene3000 : public ChapterIntroScene {
public:
	static constexpr uint8 kFirstSpriteFrames = 30;
	static constexpr uint8 kSecondSpriteFrames = 8;
	static constexpr uint8 kClipFrames = 110;

	explicit Scene3000(VelmoraEngine *engine);
	~Scene3000() override;

	const char *resourceArchiveName() const override { return "RESOURCE.C00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M03"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 3010; }
	uint8 activeAudioChapterIndex() const override { return 3; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 6; }
	uint32 sceneViewportXOffset() const override { return 192; }
	void drawInitialFrame() override { drawPresentationFrame(true, true, -1); }
	void runPresentation() override;

	/** Erases the sprites asked for, draws both, applies the clip frames after `previousClipFrame` and presents. */
	void drawPresentationFrame(bool restoreFirst, bool restoreSecond, int previousClipFrame);

	uint8 firstSpriteFrame() const { return _firstSpriteFrame; }
	uint8 secondSpriteFrame() const { return _secondSpriteFrame; }
	uint8 clipFrame() const { return _clipFrame; }

private:
	uint32 secondSpriteChunk() const;

	uint8 _firstSpriteFrame;
	uint8 _secondSpriteFrame;
	uint8 _clipFrame;
};

} // namespace Velmora

#endif
