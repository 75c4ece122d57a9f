#ifndef VELMORA_SCENES_SCENE9010_H
#define VELMORA_SCENES_SCENE9010_H

#include "scenes/i02_frames.h"
#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

struct ResourceChunkTable;

/** Pose step to frame of the character's 17-frame sprite; a step above 30 reads as step 0. */
extern const uint8 kScene9010PoseFrames[31];

/**
 * The second intro scene: a character in a still picture switches between
 * two poses and speaks eight exchanges while the picture fades in slowly
 * from black (one step every 150 ms of waiting, 63 steps); then the short
 * I02 animation is shown. Its last frame and palette stay in its buffers for
 * scene 9030, which continues the picture without a cut.
 */
class Scene9010 : public PresentationScene {
public:
	static const uint32 kSceneBufferBytes = 1024 * 1024;

	explicit Scene9010(VelmoraEngine *engine);

	/** False only for a missing or malformed resource. */
	bool play();
	/** Clears the subtitle and stops speech and music. */
	void stopAudio() override;

	bool loadScene9010Resources();
	bool loadI02StillFrameResource();
	/** Frames of RESOURCE.I02 read as a chunk archive; 0 when it is not one. */
	uint32 detectI02ChunkedFrameCount(ResourceChunkTable &table) const;
	bool loadI02ChunkedFrame(uint32 index);
	void drawI02FramePayload(const Common::Array<byte> &payload);

	/** Each false result means the scene must end. */
	bool runPoseTransition(bool toPose1);
	bool playSpeechExchange(uint8 variant);
	void beginSubtitle(const SceneSpeechCue &cue, uint32 line);
	void updateScene9010PaletteFade();
	bool playI02Animation();

	uint8 pose() const { return _pose; }
	bool fadeDone() const { return _fadeDone; }
	I02PayloadFormat payloadFormat() const { return _i02PayloadFormat; }
	MusicPlayer &music() { return _music; }
	SpeechPlayer &speech() { return _speech; }

private:
	/** Waits `ms` in 10-ms frames with the slow fade; true when it ended early. */
	bool waitWithFade(uint32 ms);
	void drawPoseFrame(uint8 frame);
	void showPaletteFrame(uint32 frame);
	uint32 paletteFrameCount() const { return _i02PaletteFrames.size() / kPresentationPaletteBytes; }
	/** After an animation frame: Escape gives false (the scene ends), a step key true (the animation is skipped). */
	bool animationInterrupted(bool &result);
	bool playRawI02Stream();

	MusicPlayer _music;
	SpeechPlayer _speech;
	SceneTextStore _text;
	Common::Array<byte> _stillPalette;
	Common::Array<byte> _poseSprite;
	Common::Array<byte> _i02PaletteFrames;
	Common::Array<byte> _i02FramePayload;
	I02PayloadFormat _i02PayloadFormat;
	bool _i02IsStillFrame;
	IndexedSurfaceBuffer _stillFrame;
	uint8 _pose;
	uint8 _poseStep;
	uint8 _talkPhase;
	uint8 _fadeThreshold;
	bool _fadeDone;
	uint32 _fadeTimer;
};

} // namespace Velmora

#endif
