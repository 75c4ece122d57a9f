#ifndef VELMORA_SCENES_DEMO_ENDING_H
#define VELMORA_SCENES_DEMO_ENDING_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * The Spanish demo's end card: one still picture faded in from black whose
 * lights then flicker to a sound effect until the closing music has been
 * silent for 20 seconds; any fresh key or mouse press cuts it to black.
 */
class DemoEndCard : public PresentationScene {
public:
	static const uint8 kFlickerSample = 43;
	static const uint32 kSilenceLimitMillis = 20000;

	explicit DemoEndCard(VelmoraEngine *engine);
	~DemoEndCard() override;

	/** False only when its archive, picture or palette cannot be read. */
	bool play();
	void stopAudio() override { _soundPlayer.stop(); }
	bool pollEvents(bool skippable) override;

	SoundBank0Player &soundPlayer() { return _soundPlayer; }
	const Common::Array<byte> &targetPalette() const { return _targetPalette; }
	uint8 flickerLevel() const { return _level; }
	uint32 silenceMillis() const { return _silenceMillis; }

	/** One 40-ms cycle of the light (before its present and wait). */
	void flickerCycle();

private:
	/** Raises the palette bytes first..end-1 toward the target in 63 presented steps; false when cut short. */
	bool fadeIn(uint32 first, uint32 end);
	void fadeOut();
	void drawNewRun();
	bool leaving() const { return _stopRequested || hostWantsToLeave(); }

	SoundBank0Player _soundPlayer;
	Common::RandomSource _random;
	Common::Array<byte> _targetPalette;
	uint8 _level;
	bool _upward;
	uint8 _runLength;
	uint32 _silenceMillis;
};

} // namespace Velmora

#endif
