#ifndef VELMORA_CHAPTER3_SCENE3050_H
#define VELMORA_CHAPTER3_SCENE3050_H

#include "common/array.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * A room of chapter 3 with a speaker standing in the foreground: he idles on
 * a layer, says one of his five idle remarks when the room has been quiet for
 * a while, and turns to the player for a conversation of six questions. A
 * swinging object loops behind him. Exits to rooms 3010 and 3060.
 */
class Scene3050 : public PlayableScene {
public:
	enum SpeakerMode : uint8 { kCycling = 0, kRestingLow = 1, kRestingHigh = 2, kTurningBack = 3 };

	explicit Scene3050(VelmoraEngine *engine);
	~Scene3050() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void setForegroundActorFrame(uint8 frame);
	void advanceForegroundActorLayer(uint32 elapsedMs);
	void advanceDialogueActorLayer(uint32 elapsedMs);
	void startForegroundActorIdleSpeech(uint8 variant);
	void runForegroundActorDialoguePose();
	static void initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records);
	void runDialogueMenuRow98();
	void runDialogueAction(bool withRemark);

	uint8 speakerFrame() const { return _speakerFrame; }
	uint8 speakerMode() const { return _speakerMode; }
	uint8 idleCounter() const { return _idleCounter; }
	uint8 nextIdleLine() const { return _nextIdleLine; }
	bool conversationActive() const { return _conversationActive; }
	int32 backgroundTrackIndex() const { return _backgroundTrackIndex; }

private:
	void resetLayersAndTrack();
	void resetMembers();
	void rebuildWalkableMask();
	void advanceSpeakerLayer(uint32 elapsedMs);
	void speakerStep();
	/** One resting step at `restFrame`, now and then showing `variantFrame`. */
	void restStep(uint8 restFrame, uint8 variantFrame);
	bool roomIsQuiet() const;
	void stopIdleRemark();
	void speakerSays(uint8 variant);

	uint8 _speakerFrame = 0;
	uint32 _speakerElapsedMillis = 0;
	uint32 _speakerStepMillis = 100;
	uint8 _conversationFrame = 24;
	uint32 _conversationElapsedMillis = 0;
	uint32 _conversationStepMillis = 125;
	int32 _backgroundTrackIndex = -1;
	uint8 _speakerMode = kCycling;
	uint8 _idleCounter = 7;
	uint8 _nextIdleLine = 0;
	bool _speakerTurning = false;
	bool _conversationActive = false;
};

} // namespace Velmora

#endif
