#ifndef VELMORA_SCENES_SCENE9150_H
#define VELMORA_SCENES_SCENE9150_H

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * Four short 31-frame clips on black at 30 ms a frame, each followed by a
 * pair of lines of the static speech (subtitled only with the restored
 * content on) and a fade to black; the flow then goes on to 9090.
 */
class Scene9150 : public PresentationScene {
public:
	static const uint16 kClipFrames = 31;

	explicit Scene9150(VelmoraEngine *engine);

	/** False when a resource is missing. */
	bool play();
	void stopAudio() override;
	/** Restores the frame's box from the black saved frame, draws it and presents. */
	void presentAnimationFrame() override;

	void runClip(uint16 staticSpeechId);
	void playStaticSpeechPair(uint16 staticSpeechId);
	void fadeOutPalette() { fadeOutByLevels(_loadedPalette); }

private:
	SpeechPlayer _speech;
	SceneTextStore _text;
	Common::Array<byte> _loadedPalette;
	Common::Array<byte> _clip;
	uint8 _clipFrame;
};

} // namespace Velmora

#endif
