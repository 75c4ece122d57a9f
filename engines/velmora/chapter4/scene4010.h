#ifndef VELMORA_CHAPTER4_SCENE4010_H
#define VELMORA_CHAPTER4_SCENE4010_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The first room of chapter 4, where the player meets Hecker: his layer
 * fidgets on its own, turns to the player and talks. Once the bridge of room
 * 4110 is open the room shows its alternate look: another picture, no
 * Hecker, other hotspot names and merges. A hidden object and a thrown one
 * can be taken, travel destination 4 can be unlocked, and the room is left
 * on the third try of its exit remark, by the right side in the alternate
 * look, or by the travel map.
 */
class Scene4010 : public PlayableScene {
public:
	/** The values that differ between editions. */
	struct EditionProfile {
		uint16 leaveState;
		uint16 exitState;
		uint8 thrownItem;
		uint8 heckerLoopEndFrame;
		uint8 heckerLoopRestartFrame;
		uint8 accentChance;
		uint32 accentPeriodMillis;
		uint32 paletteCyclePeriodMillis;
		uint8 pictureChunk;
		bool shortFirstEntry;
		bool simpleRightEntry;
		bool demoPatches;
	};
	/** A: the demo in language 20; B: any other demo; C: the full game's first edition; D: every other full game. */
	static const EditionProfile kEditionProfiles[4];

	explicit Scene4010(VelmoraEngine *engine);
	~Scene4010() override;

	uint32 framebufferResourceChunkIndex() const override;
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return _heckerAltPose ? 20 : 31; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return _heckerAltPose ? 4 : 5; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override { setHeckerFrame(frame); }
	bool dispatchCustomSceneAction(uint16 actionId) override;

	const EditionProfile &editionProfile() const { return *_editionProfile; }
	bool alternateLook();
	uint8 heckerFrame() const { return _heckerFrame; }
	uint8 heckerIdlePhase() const { return _heckerIdlePhase; }
	uint8 heckerLoopRepeats() const { return _heckerLoopRepeats; }
	bool heckerAltPose() const { return _heckerAltPose; }
	bool paletteCycleSuspended() const { return _paletteCycleSuspended; }
	void setHeckerIdlePhase(uint8 phase) { _heckerIdlePhase = phase; }
	void setHeckerSingleLoop(bool single) { _heckerSingleLoop = single; }

	void initializeRoomIdleLayer();
	void rotatePaletteCycle();
	void updateRoomAmbientAudio(uint32 elapsedMs);
	void setHeckerFrame(uint8 frame);
	void advanceHeckerIdleTick();
	/** Plays Hecker frames at 75 ms each; false when a wait was cut short or the game quit. */
	bool runHeckerFrameSequence(const uint8 *frames, uint32 count);
	void runFirstEntrySequence();
	void runEntryFromRightSide();
	void takeAnimatedItem3A();
	void takeThrownItem();
	void unlockDestinationFromRoomAction();

	/** Hecker says text `textId` (97 in the first meeting, 99 in the conversation) in `variant`. */
	void beginHeckerSpeechLine(uint8 variant, uint16 textId);
	static void initializeHeckerDialogueRecords(Common::Array<DialogueChoiceRecord> &records);
	void runHeckerDialogue();
	void runProgressiveExitSpeech();
	void runDestinationUnlockAnimation();
	/** The unlock animation's frames for the room's next draws; `stopAt` is the position where the sound stops. */
	static void buildUnlockFrames(Common::RandomSource &random, Common::Array<uint8> &frames, uint32 &stopAt);

private:
	void waitForHeckerRest();
	void turnHeckerToPlayer();
	void returnHeckerToRest();
	void chooseHeckerPose();
	/** Phase 6, and in the alternate pose Hecker turns back to the player. */
	void faceHeckerToPlayer();
	/** Row `to` of the item names takes row `from` when the rows hold more than `minBytes`. */
	void copyItemNameRow(uint8 to, uint8 from, uint32 minBytes);
	void patchAlternateLookMetadata();
	bool heckerLayerShown();

	const EditionProfile *_editionProfile;
	Common::Array<byte> _itemNames;
	uint8 _heckerFrame = 0;
	RoomIntervalTimer _heckerIdleTimer;
	RoomIntervalTimer _paletteCycleTimer;
	RoomIntervalTimer _accentTimer;
	uint8 _heckerIdlePhase = 0;
	uint8 _heckerLoopRepeats = 0;
	uint8 _lastAccentSample = 0;
	bool _heckerAltPose = false;
	bool _heckerSequenceRunning = false;
	bool _heckerSingleLoop = false;
	bool _paletteCycleSuspended = false;
};

} // namespace Velmora

#endif
