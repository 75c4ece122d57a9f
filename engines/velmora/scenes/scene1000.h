#ifndef VELMORA_SCENES_SCENE1000_H
#define VELMORA_SCENES_SCENE1000_H

#include "common/random.h"

#include "rooms/room_skeleton.h"
#include "scenes/chapter_intro_scene.h"

namespace Velmora {

/**
 * The title front end: chapter 1's title card. Under the chapter's music it
 * blinks a sprite, cycles palette entries 240 to 251, draws an overlay at
 * second 3, starts the 71-frame title animation at second 5, restores the
 * picture's top 64 rows at second 7 and ends at the first whole second after
 * the animation's last frame. It always hands the flow to state 1012.
 */
class Scene1000 : public ChapterIntroScene {
public:
	explicit Scene1000(VelmoraEngine *engine);

	const char *resourceArchiveName() const override { return "RESOURCE.A00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M01"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 1012; }
	uint8 activeAudioChapterIndex() const override { return 1; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 4; }
	/** Only the chapter, owner and music cue: inventories are left as they are. */
	void initializeChapterState() override;
	void drawInitialFrame() override { renderOverlayFrame(true); }
	void runPresentation() override;

	/** Redraws the blink and title sprites when they changed (all when forced) and presents. */
	void renderOverlayFrame(bool force);
	/** One 75-ms tick of the blink. */
	void advanceBlinkFrame();

	uint8 blinkStep() const { return _blinkStep; }
	uint8 titleAnimationFrame() const { return _titleAnimationFrame; }
	bool titleAnimationActive() const { return _titleAnimationActive; }

private:
	Common::RandomSource _random;
	uint8 _blinkMode;
	uint8 _blinkStep;
	uint8 _titleAnimationFrame;
	bool _blinkDirty;
	bool _titleAnimationDirty;
	bool _titleAnimationActive;
};

} // namespace Velmora

#endif
