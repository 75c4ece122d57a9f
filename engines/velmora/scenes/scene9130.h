#ifndef VELMORA_SCENES_SCENE9130_H
#define VELMORA_SCENES_SCENE9130_H

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * A still picture with a 243-frame delta clip at 120 ms a frame while up to
 * five speech cues run beside it, their speech sinking a little every 12
 * frames. Curtains open and close it; the flow goes on to 9170.
 */
class Scene9130 : public PresentationScene {
public:
	static const uint32 kClipChunk = 5;
	static const uint32 kClipFrames = 243;

	explicit Scene9130(VelmoraEngine *engine);

	bool load();
	/** False only when loading fails. */
	bool play();
	/** Stops the speech, zeroes the text timer and stops the intro music. */
	void stopAudio() override;
	void presentAnimationFrame() override;
	bool waitForAnimationFrame(uint32 ms, bool skippable) override;

	void startCurrentSpeechSegment();
	void runClipAndDialogue();

	int32 speechLevelOffset() const { return _levelOffset; }
	uint8 nextCueIndex() const { return _nextCue; }

private:
	/** The next line or cue when nothing speaks and no text timer runs. */
	void advanceDialogue();
	/** A step key: the running line ends; false when no line was running. */
	bool skipLine();
	void applyClipFrame(uint8 frame);

	MusicPlayer *_music;
	SpeechPlayer _speech;
	SceneTextStore _text;
	Common::Array<byte> _loadedPalette;
	uint16 _cueRecord;
	uint16 _cueSampleBase;
	uint8 _cueLines;
	uint8 _cueNextSegment;
	uint8 _cueIndex;
	bool _cueActive;
	uint32 _textTimer;
	uint8 _nextCue;
	uint8 _clipFrame;
	int32 _levelOffset;
};

} // namespace Velmora

#endif
