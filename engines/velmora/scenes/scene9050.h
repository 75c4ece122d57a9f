#ifndef VELMORA_SCENES_SCENE9050_H
#define VELMORA_SCENES_SCENE9050_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * The longest scene of the intro chain: an animated opening composed in
 * real time from the layers of RESOURCE.I06, seven picture-and-clip
 * segments of RESOURCE.I05 each followed by small sprite animations, a
 * blinking picture shown twice (RESOURCE.I08), two interludes of the
 * opening's composition and a final animation (RESOURCE.I07). A complete
 * run sets the gameplay state to 9120.
 */
class Scene9050 : public PresentationScene {
public:
	enum class BlockingAnimationMode : uint8 {
		None = 0,
		SegmentClip = 1,
		InterClipSpriteReveal = 2,
		InterClipSpriteHide = 3,
		Blink = 4,
		FinalAnimation = 5
	};

	explicit Scene9050(VelmoraEngine *engine);
	~Scene9050() override;

	/** False when an archive or chunk is missing or broken. */
	bool play();

	bool loadResourceI05ClipSegment(uint8 segment);
	bool loadResourceI08BlinkAssets();
	bool loadResourceI07FinalAssets();
	void runResourceI05Clip(uint8 segment, uint8 frameCount, bool closeFirst);
	void runStage9050InterClipSpriteReveal();
	bool runResourceI08BlinkSequence();
	bool runResourceI07FinalAnimation();
	/** True when the animation reached its last frame (also by a skip); false on Escape or quit. */
	bool playBlockingAnimation(BlockingAnimationMode mode, uint8 first, uint8 last, uint32 frameMillis, uint8 slot,
	                           bool holdLast);

	// The composed opening and interludes.
	bool loadResourceI06Assets();
	void initializeResourceI06AnimatedPresentation();
	void initializeResourceI06Interlude();
	/** True when Escape or quit ended it; false at its end cue or after a skip to it. */
	bool runResourceI06AnimationLoop(bool interlude, bool withGesture);
	void advanceResourceI06Timers(uint32 elapsedMillis);
	void advanceResourceI06InterludeTimers(uint32 elapsedMillis, bool withGesture);
	void advanceResourceI06Scroll();
	void advanceResourceI06InterludeScroll(bool withGesture);
	void advanceResourceI06PrimarySprite();
	void presentResourceI06AnimatedFrame();
	void finishResourceI06AnimationLoop(bool interlude);

	// SceneAnimationPlayerDelegate / PresentationScene
	void presentAnimationFrame() override;
	bool waitForAnimationFrame(uint32 ms, bool skippable) override;
	void stopAudio() override;

	uint16 position() const { return _position; }
	uint16 scroll() const { return _scroll; }
	uint8 positionFrame() const { return _positionFrame; }
	uint8 gesturePhase() const { return _gesturePhase; }
	uint8 musicCue() const { return _musicCue; }
	bool overlayVisible() const { return _overlayVisible; }
	bool animationDone() const { return _animationDone; }
	uint8 chunksPerSegment() const { return _chunksPerSegment; }
	const Common::Array<byte> &basePalette() const { return _basePalette; }
	MusicPlayer &music() { return _music; }
	SoundBank0Player &loopBank() { return _loopBank; }
	SoundBank0Player &effectBank() { return _effectBank; }

	/** The edition's position cues: end of opening, interlude start and end, wrap, overlay on/off, gesture. */
	enum PositionCue { kOpeningEnd, kInterludeStart, kInterludeEnd, kWrap, kOverlayOn, kOverlayOff, kGestureStart };
	uint16 positionCue(PositionCue cue) const;
	/** The background's sideways step at position `position`. */
	static int panDelta(uint32 position);
	static uint8 positionStripFrame(uint32 position);

private:
	bool alive() const { return !_stopRequested && !hostWantsToLeave(); }
	void keepSampleRunning(uint8 sample, uint8 volume);
	void forgetLoopSample();
	/** A skippable wait of `totalMillis` in 10-ms frames that keeps the ambience going. */
	void ambientPause(uint32 totalMillis);
	/** Black, the picture into the saved frame, a cleared scene, then the picture's palette. */
	void stagePicture();
	/** Picture, palette and one strip (chunks 0 to 2) of the blink or the final archive. */
	bool loadPictureAssets(const char *archive);
	/** Resets the composition at `position` and stages its first frame for a curtain. */
	void resetComposition(uint16 position);
	void panAndJitter();
	void restoreAndDrawStripFrame(uint8 slot, uint16 frameCount, uint16 frame);
	void drawSegmentClipFrame(uint8 frame);
	void advancePositionFrame();
	void advanceGesture(bool interlude);
	void advanceDrift();
	void advanceFlash();
	bool playCue(uint8 cue);
	void setChangeFlags();
	template<class Step>
	static void tickTimer(uint32 &timer, uint32 elapsed, uint32 period, Step step);

	MusicPlayer _music;
	SoundBank0Player _loopBank;
	SoundBank0Player _effectBank;
	Common::RandomSource _random;
	Common::Array<byte> _basePalette;
	IndexedSurfaceBuffer _picture;
	uint32 _clipChunkSize;
	uint8 _clipFrameCount;
	uint32 _scrollTimer, _poseTimer, _positionFrameTimer, _driftTimer, _flashTimer;
	uint16 _position, _scroll, _drawnScroll;
	uint8 _pose, _gesturePhase, _gestureStep, _positionFrame, _drawnPositionFrame, _jitter, _previousJitter, _drift,
	    _driftStepsLeft;
	int32 _driftDirection;
	uint8 _flashStep;
	uint8 _musicCue;
	uint8 _loopSample;
	uint8 _chunksPerSegment;
	BlockingAnimationMode _animationMode;
	uint8 _animationFrame;
	uint8 _animationSlot;
	bool _overlayVisible, _backgroundDirty, _poseDirty, _positionFrameDirty, _jitterDirty, _paletteDirty,
	    _animationDone;
};

} // namespace Velmora

#endif
