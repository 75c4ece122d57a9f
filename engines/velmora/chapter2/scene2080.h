#ifndef VELMORA_CHAPTER2_SCENE2080_H
#define VELMORA_CHAPTER2_SCENE2080_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The sarcophagus room: the figure in the foreground with its three
 * questions and its departure, the search of the sarcophagus, and the clips
 * of the way on to the altar and back.
 */
class Scene2080 : public PlayableScene {
public:
	explicit Scene2080(VelmoraEngine *engine);
	~Scene2080() override;

	enum CompositeMode : uint8 { kNormalComposite = 0, kEntryClip = 1, kExitClip = 2 };

	int32 loopTrackIndex() const { return _loopTrackIndex; }
	uint8 compositeMode() const { return _compositeMode; }
	uint8 clipFrame() const { return _clipFrame; }
	uint8 foregroundIdlePhase() const { return _foregroundIdlePhase; }
	uint8 foregroundIdleHoldSteps() const { return _foregroundIdleHoldSteps; }
	bool foregroundActorTurning() const { return _foregroundActorTurning; }
	void setForegroundIdle(uint8 phase, uint8 holdSteps) {
		_foregroundIdlePhase = phase;
		_foregroundIdleHoldSteps = holdSteps;
	}

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void advanceDialogueMenu(uint32 elapsedMs) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return kSpeakingFrame; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override {
		setPrimarySpeechAnimationFrame(group, frame);
	}

	void resetAnimationLayers();
	/** Shows clip frames startFrame..endFrame; true when it ran to its end. */
	bool playCumulativeDeltaFrames(uint8 startFrame, uint8 endFrame);
	/** True when the walk completed. */
	bool runEntryPathWithFinalFacing(int x0, int y0, uint8 facing0, int x1, int y1, uint8 finalFacing,
	                                 uint8 finalCel, bool fadeIn);
	void runEntryFromScene2090();
	void runForwardExitToScene2090();
	void runCentralSarcophagusHairSearch();

	// The figure in the foreground
	void advanceForegroundActorIdle(uint32 elapsedMillis);
	void advanceForegroundActorDialoguePose(uint32 elapsedMillis);
	void openForegroundActorForSpeech();
	void closeForegroundActorAfterSpeech();
	/** True when interrupted (a skip, a quit or a loaded game). */
	bool waitForegroundDialogueMillis(uint32 ms);
	void beginForegroundDialogueSecondarySpeechLine(uint16 textId, uint8 variant);
	void runForegroundActorPrimarySpeechLine(uint16 textId, uint8 variant);
	void initializeForegroundDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runForegroundDialogue();
	/** Takes the effect of the record chosen; true when the conversation ends here. */
	bool runDialogueEffect(Common::Array<DialogueChoiceRecord> &records, uint32 index, uint8 effect);
	void runForegroundActorExitOverlay();
	void runDepartureShake();

	static const uint8 kSpeakingFrame = 11;

private:
	bool foregroundPresent();
	/** One step of the shared idle and dialogue clock per whole period; 0 while the figure is gone. */
	uint32 foregroundSteps(uint32 elapsedMillis);
	void turnForegroundActor(uint8 toFrame);

	RoomIntervalTimer _foregroundIdle;
	int32 _loopTrackIndex = -1;
	Common::Array<byte> _clipBuffer;
	uint8 _foregroundIdlePhase = 0;
	uint8 _foregroundIdleHoldSteps = 0;
	uint8 _compositeMode = kNormalComposite;
	uint8 _clipFrame = 0;
	bool _foregroundActorTurning = false;
};

} // namespace Velmora

#endif
