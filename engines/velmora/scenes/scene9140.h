#ifndef VELMORA_SCENES_SCENE9140_H
#define VELMORA_SCENES_SCENE9140_H

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/** Right figure pose index to frame of its 20-frame strip. */
extern const uint8 kDualPoseSpeakerFrames[25];

/**
 * A dialogue of two figures over a still picture in four variants; each
 * visit plays the next one (counted in the gameplay state), from the fifth
 * on only the picture. It returns the flow to the state its caller stored.
 */
class Scene9140 : public PresentationScene {
public:
	enum StepKind : uint32 {
		kLeftSpeaks = 0,
		kRightSpeaks = 1,
		kRightSpeaksLow = 2,
		kRightTurns = 3,
		kRightTurnsBack = 4,
		kAlternatePoseOn = 5,
		kAlternatePoseOff = 6
	};
	struct SequenceStep {
		StepKind kind;
		uint8 textId;
		uint8 variant;
	};

	explicit Scene9140(VelmoraEngine *engine);

	bool load();
	/** False only when loading fails. */
	bool play();
	/** Composes the background and both figures and presents. */
	void presentAnimationFrame() override;

	void runStep(const SequenceStep &step);
	void runSpeechCue(uint16 textRecord, uint8 lineCount, uint16 sampleBase, int centreX, int topY, bool leftSpeaker);
	void animateRightPose(uint8 from, uint8 to);
	void fadeOutPalette() { fadeOutByLevels(_loadedPalette); }

	uint8 poseIndex() const { return _poseIndex; }
	uint8 leftFrame() const { return _leftFrame; }

private:
	void compose();

	SpeechPlayer _speech;
	SceneTextStore _text;
	Common::Array<byte> _loadedPalette;
	IndexedSurfaceBuffer _background;
	uint8 _poseIndex;
	uint8 _leftFrame;
	bool _alternatePose;
	uint32 _talkCounter;
};

} // namespace Velmora

#endif
