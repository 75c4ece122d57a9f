#ifndef VELMORA_CHAPTER6_SCENE6090_H
#define VELMORA_CHAPTER6_SCENE6090_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The captivity: the player bound among Hannover, the second speaker and
 * Raz. The opening conversation, the ambient exchanges, the two full-screen
 * interruption clips after the eighth, and the rope rescue that ends the
 * chapter's events here.
 */
class Scene6090 : public PlayableScene {
public:
	static constexpr uint32 kLayerCount = 15;

	/** Which layers the room's own composite draws. */
	enum CompositeMode : uint32 { kCaptivity = 0, kRopeRescue = 1, kDrop = 2, kFree = 3 };

	explicit Scene6090(VelmoraEngine *engine);
	~Scene6090() override;

	// What the tests and the benchmark look at.
	int32 layer0TrackIndex() const { return _layer0TrackIndex; }
	int32 layer1TrackIndex() const { return _layer1TrackIndex; }
	uint32 compositeMode() const { return _compositeMode; }
	uint8 playerIdleFrame() const { return _playerIdleFrame; }
	uint8 zivIdleState() const { return _zivIdleState; }
	uint8 mechanismState() const { return _mechanismState; }
	uint8 exchangeStep() const { return _exchangeStep; }
	uint8 hannoverPoseState() const { return _hannoverPoseState; }
	uint8 exchangeCount() const { return _exchangeCount; }
	uint8 dimThreshold() const { return _dimThreshold; }
	bool interruptionDone() const { return _interruptionDone; }
	bool zivCallsForHelp() const { return _zivCallsForHelp; }
	bool scriptedSequenceRunning() const { return _scriptedSequenceRunning; }
	bool zivEscapeLayerShown() const { return _zivEscapeLayerShown; }
	bool zivEscapeAnimating() const { return _zivEscapeAnimating; }
	bool zivEscapeLineStarted() const { return _zivEscapeLineStarted; }
	bool paletteDimming() const { return _paletteDimming; }
	const Common::Array<byte> &savedRoomPalette() const { return _savedRoomPalette; }
	SoundBank0Player &roomEffectsPlayer() { return _roomEffects; }
	void setMechanismState(uint8 state) { _mechanismState = state; }
	void setExchange(uint8 step, uint8 count) {
		_exchangeStep = step;
		_exchangeCount = count;
	}
	void setInterruptionDone(bool done) { _interruptionDone = done; }
	void setZivCallsForHelp(bool calls) { _zivCallsForHelp = calls; }
	void setCompositeMode(uint32 mode) { _compositeMode = mode; }
	/** Starts the fade of colours 0-232 from the room palette as it is now. */
	void startPaletteDimming();
	/** Starts Raz's escape on layer 13 as the rescue does. */
	void startEscapeAnimation();

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	bool shouldApplyGameplayPanelObjectPalette() const override { return false; }
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool shouldPlayGameplayClickPath() const override { return false; }
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override {
		setPrimarySpeechAnimationFrame(group, frame);
	}

	void resetSceneLayers();
	void advanceZivIdle(uint32 elapsedMillis);
	void advanceHannoverPose();
	void advanceMechanism(uint32 elapsedMillis);
	void runDelayedInterruption();
	/** Plays both clips; false (after a warning, nothing shown) when a clip's data could not be loaded. */
	bool runInterruptionClips();
	void setRescueFrame(uint8 frame);
	void runRopeRescueSequence();
	void advanceEscapeAnimation(uint32 elapsedMillis);
	void dimEscapePaletteStep();
	/** True when interrupted. */
	bool runCurtainRevealFromBlack();
	void runOpeningConversation();

private:
	/** The frame setter on an active layer (nothing for a missing one). */
	void setLayerFrame(uint32 layer, uint8 frame) { _layerStack.setLayerFrame(layer, frame); }
	uint8 layerFrame(uint32 layer) const;
	RealtimeAnimationTracks::Track *track(int32 index);
	/** Draws an arena chunk's block list onto the room picture and the composite. */
	void patchChunk(uint32 chunk);
	/** Colours 0-232 of the room palette as loaded, undoing a fade. */
	void restoreLoadedRoomColours();
	bool anySpeechRunning();
	void restartClocks();
	/** A sequence's check after a blocking line: true when it must stop. */
	bool stopAfterLine() { return animationPlaybackShouldStop(); }

	struct ClipSubtitle;
	bool playInterruptionClip(const Common::Array<byte> &clip, uint32 frameCount, uint32 lastFrame, bool firstClip,
	                          ClipSubtitle &subtitle);
	void startInterruptionLine(ClipSubtitle &subtitle);
	void showBlackFrame();

	int32 _layer0TrackIndex = -1;
	int32 _layer1TrackIndex = -1;
	RoomIntervalTimer _playerIdleClock;
	RoomIntervalTimer _zivIdleClock;
	RoomIntervalTimer _mechanismClock;
	RoomIntervalTimer _zivEscapeClock;
	RoomIntervalTimer _paletteDimClock;
	SoundBank0Player _roomEffects;
	Common::Array<byte> _savedRoomPalette;
	uint32 _compositeMode = kCaptivity;
	uint8 _playerIdleFrame = 0;
	uint8 _zivIdleState = 0;
	uint8 _zivGestureRepeats = 0;
	uint8 _mechanismState = 0;
	uint8 _exchangeStep = 0;
	uint8 _hannoverPoseState = 0;
	uint8 _exchangeCount = 1;
	uint8 _dimThreshold = 1;
	bool _interruptionDone = false;
	bool _zivCallsForHelp = false;
	bool _interruptionRunning = false;
	bool _scriptedSequenceRunning = false;
	bool _zivEscapeLayerShown = false;
	bool _zivEscapeAnimating = false;
	bool _paletteDimming = false;
	bool _actorPaletteFrozen = false;
	bool _zivEscapeLineStarted = false;
};

} // namespace Velmora

#endif
