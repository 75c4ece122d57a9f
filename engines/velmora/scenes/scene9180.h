#ifndef VELMORA_SCENES_SCENE9180_H
#define VELMORA_SCENES_SCENE9180_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * The first game's last scene: a figure animates and speaks three lines over
 * a still picture while the light flickers; the picture then brightens to
 * white and fades to grey, and stays until a key. The main flow ends after it.
 */
class Scene9180 : public PresentationScene {
public:
	static const uint8 kNoFigure = 89;

	explicit Scene9180(VelmoraEngine *engine);

	bool load();
	/** False when loading fails. */
	bool play();
	void stopAudio() override;
	/** A flicker step, then compose and present. */
	void presentAnimationFrame() override;

	void buildBrightPalette();
	void updateFlickerPalette();
	void flickerStep();
	void compose();
	void waitWithEffects(uint32 ms);
	void runSpeechCue(uint16 textRecord, uint8 lineCount, uint16 sampleBase);
	void brightenToWhite();
	void fadeFromWhiteToGrayscale();
	void runSequence();

	const Common::Array<byte> &brightPalette() const { return _brightPalette; }
	const Common::Array<byte> &loadedPalette() const { return _loadedPalette; }
	bool bright() const { return _bright; }
	SoundBank0Player &flickerPlayer() { return _flickerPlayer; }
	SoundBank0Player &ambientPlayer() { return _ambientPlayer; }

private:
	/** Plays the animation indexes from `first` to `last` (either way), one per 75 ms. */
	void runAnimation(int first, int last);
	void speakStageCue(uint8 variant);
	bool stopping() const { return _stopRequested || hostWantsToLeave(); }

	SpeechPlayer _speech;
	SoundBank0Player _ambientPlayer;
	SoundBank0Player _flickerPlayer;
	SceneTextStore _text;
	Common::RandomSource _random;
	Common::Array<byte> _loadedPalette;
	Common::Array<byte> _normalPalette;
	Common::Array<byte> _brightPalette;
	IndexedSurfaceBuffer _background;
	uint8 _animationIndex;
	uint8 _flickerChance;
	bool _bright;
};

} // namespace Velmora

#endif
