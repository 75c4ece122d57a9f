/*
 * Declares a PlayableScene subclass that fills the base scene's hooks for entry, preview, the
 * per-tick loop, actions, walk targets, hotspot patches, ambient audio and speech animation, and
 * adds public run and advance methods for its own sequences. Each animated sequence has its own
 * RoomIntervalTimer. The bool fields record which sequences are active or have reached a point,
 * and const accessors expose the track index and three of those flags read-only. Private helpers
 * read, hide and show layers, look up the second speaker's track and block on a flag.
 */
#ifndef VELMORA_CHAPTER6_SCENE6080_H
#define VELMORA_CHAPTER6_SCENE6080_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The tableau with Raz and the second figure: her idle, their exchange on a return, and the wax-ball escape. */
class Scene6080 : public PlayableScene {
public:
	explicit Scene6080(VelmoraEngine *engine);
	~Scene6080() override;

	int32 secondSpeakerTrackIndex() const { return _secondSpeakerTrackIndex; }
	bool zivGestureActive() const { return _zivGestureActive; }
	bool waxBallAnimationActive() const { return _waxBallAnimationActive; }
	bool waxBallImpactReached() const { return _waxBallImpactReached; }
	void startWaxBallAnimation();

	void runExitSideEffectsAfterLoop() override { fadePaletteToBlack(); }
	void initializeCustomPreviewState() override;
	bool shouldDrawSecondaryActorInPlayableComposite() const override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	// Every speech animation group advances its frame once per 125 ms, whatever the group.
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	// A restored frame goes through the same setter as a live one, so the layer ends up identical
	// either way.
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override {
		setPrimarySpeechAnimationFrame(group, frame);
	}

	void resetSceneLayers();
	void advanceZivIdle(uint32 elapsedMillis);
	void runReturnConversation();
	void runWaxBallEscapeSequence();
	void advanceWaxBallAnimation(uint32 elapsedMillis);
	void runFinalZivAnimation();
	void advanceFinalZivAnimation(uint32 elapsedMillis);

private:
	bool layerShown(uint32 layer) const;
	void hideLayer(uint32 layer);
	void showLayerAt(uint32 layer, bool shown, uint8 frame);
	RealtimeAnimationTracks::Track *secondSpeakerTrack();
	/** Blocks in 10-ms steps while `running` holds; false when the wait was cut short. */
	bool waitWhile(const bool &running);
	void speakerLine(uint8 variant, uint8 group);

	RoomIntervalTimer _zivIdle;
	RoomIntervalTimer _waxBall;
	RoomIntervalTimer _zivEscape;
	RoomIntervalTimer _secondSpeakerEscape;
	RoomIntervalTimer _finalZiv;
	// Starts at -1, a value no array index can take.
	int32 _secondSpeakerTrackIndex = -1;
	bool _zivGestureActive = false;
	bool _secondSpeakerTrackSuspended = false;
	bool _escapeSequenceStarted = false;
	bool _waxBallAnimationActive = false;
	bool _waxBallImpactReached = false;
	bool _finalZivAnimationActive = false;
};

} // namespace Velmora

#endif
