#ifndef VELMORA_CHAPTER8_SCENE8000_H
#define VELMORA_CHAPTER8_SCENE8000_H

#include "common/random.h"

#include "scenes/chapter_intro_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * Chapter 8's title card. A 24-image strip figure gestures at random the
 * whole time, colours 208-231 rotate every 300 ms, a block-list picture is
 * drawn at second 3 with a 42-image sprite that plays once, and the top rows
 * return to the picture at second 8. The card ends about two seconds after
 * the sprite's last image and hands the flow to room 8010.
 */
class Scene8000 : public ChapterIntroScene {
public:
	static constexpr uint8 kMainSpriteSteps = 16;
	static constexpr uint8 kSecondSpriteSteps = 43;

	enum MainSpriteState : uint8 { kResting = 0, kForwardLoop = 1, kBackwardLoop = 2, kSingleRun = 3 };

	explicit Scene8000(VelmoraEngine *engine);
	~Scene8000() override;

	const char *resourceArchiveName() const override { return "RESOURCE.H00"; }
	const char *musicArchiveName() const override { return "RESOURCE.M08"; }
	uint16 musicCueId() const override { return 11; }
	uint16 nextState() const override { return 8010; }
	uint8 activeAudioChapterIndex() const override { return 8; }
	uint32 sceneArenaFirstChunk() const override { return 2; }
	uint32 sceneArenaLastChunk() const override { return 4; }
	void drawInitialFrame() override;
	void runPresentation() override;

	/** One 75-ms step of the gesturing figure; true when its image changed. */
	bool advanceMainSprite();
	void drawPresentationFrame(bool restoreMainBox, bool restoreSecondBox);

	uint8 mainSpriteFrame() const { return _mainSpriteFrame; }
	uint8 mainSpriteState() const { return _mainSpriteState; }
	uint8 mainSpriteRepeats() const { return _mainSpriteRepeats; }
	uint8 secondSpriteFrame() const { return _secondSpriteFrame; }
	bool secondSpriteVisible() const { return _secondSpriteVisible; }
	uint32 elapsedSeconds() const { return _elapsedSeconds; }
	Common::RandomSource &random() { return _random; }
	SoundBank0Player &openingSoundPlayer() { return _openingSoundPlayer; }
	SoundBank0Player &secondSpriteSoundPlayer() { return _secondSpriteSoundPlayer; }

private:
	void restoreBox(uint32 chunk, uint32 imageCount, uint8 image);
	void drawSprite(uint32 chunk, uint32 imageCount, uint8 image);
	uint8 mainImage() const;
	uint8 secondImage() const;

	SoundBank0Player _openingSoundPlayer;
	SoundBank0Player _secondSpriteSoundPlayer;
	Common::RandomSource _random;
	uint8 _mainSpriteFrame = 0;
	uint8 _mainSpriteState = kResting;
	uint8 _mainSpriteRepeats = 0;
	uint8 _secondSpriteFrame = 0;
	uint32 _elapsedSeconds = 0;
	bool _secondSpriteVisible = false;
};

} // namespace Velmora

#endif
