#ifndef VELMORA_CHAPTER5_SCENE5110_H
#define VELMORA_CHAPTER5_SCENE5110_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * Room 5110, the salon the elevator serves. Ten layers animate it: small
 * idle figures on their own ticks, the werewolf with his poses and talking
 * frames, and the elevator door. The werewolf talks, the jacuzzi can be
 * inspected, and the underwear, the bottle and the mirror can be taken (the
 * last two only once room 5120's film has transformed the salon, which
 * brings its own mask picture and hotspots).
 */
class Scene5110 : public PlayableScene {
public:
	static constexpr uint32 kSalonLayerCount = 10;
	static constexpr uint32 kWerewolfLayer = 2;
	static constexpr uint32 kElevatorLayer = 9;

	explicit Scene5110(VelmoraEngine *engine);

	void handleLeftClick(const GameplayLoopCursorState &state) override;
	int replacementFillRunsResourceChunkIndex() const override;
	int replacementPaletteMaskResourceChunkIndex() const override;
	bool shouldConvertSavedFramebufferFF() const override { return true; }
	void runExitSideEffectsAfterLoop() override { fadePaletteToBlack(); }
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceSalonAnimations(elapsedMs); }
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 6; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 5; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationStarted(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	// The salon's animation
	void initializeSalonLayers();
	void initializeSceneItemLabels();
	void advanceSalonAnimations(uint32 elapsedMs);
	void settleWerewolfForSpeech();
	void advanceWerewolfTick(bool mayLeaveSpeakingPose);
	void advanceWerewolfDialogueTick();

	// The room's sequences
	bool runEntryElevatorSequence(bool alternate);
	bool playElevatorSequence(const uint8 *frames, uint32 count, bool actorVisible);
	/** Plays the door sample and reopens the car, then holds it a second; false when cut short. */
	bool openElevatorForASecond(bool door, bool heroInside);
	void closeElevatorLayer();
	void runButtonExitToState(uint16 state);
	void runButtonReturnSequence();
	void runPickup(uint16 actionId);
	void runJacuzziInspection();
	void initializeWerewolfDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runWerewolfDialogue();

	uint8 werewolfPhase() const { return _werewolfPhase; }
	void setWerewolfPhase(uint8 phase) { _werewolfPhase = phase; }
	bool inWerewolfConversation() const { return _inWerewolfConversation; }
	uint32 salonElapsedMillis() const { return _salonElapsedMillis; }
	const Common::Array<byte> &itemNameRows() const { return _itemNameRows; }

private:
	bool transformed() const;
	void werewolfLine(uint16 textId, uint8 variant);
	void setLayerFrame(uint32 layer, uint8 frame) { _layerStack.setLayerFrame(layer, frame); }
	uint8 layerFrame(uint32 layer) const;
	void setSalonLayer(uint32 layer);
	void setElevatorApproach(uint8 strip);
	void drawSalonFigures(std::initializer_list<uint32> layers);
	void removeHotspot(uint8 item);
	void copyNameRow(uint32 to, uint32 from);
	void hideElevatorLayer();
	void stopEffects() { soundPlayer(0).stop(); }
	void advanceUpperRightSalonTick();
	void advanceRightSalonDetailTick();
	void advanceLeftSalonTick();
	void advanceLowerSalonDetailTick();
	void advanceCenterSalonTick();
	void advanceCenterSalonDetailTick();
	void drawNormalRoomLayers(int actorY);

	int32 _salonTrackIndex;
	uint32 _salonElapsedMillis;
	uint32 _salonTickMillis;
	uint8 _upperRightPhase;
	uint8 _rightDetailDirection;
	uint8 _rightDetailStepsLeft;
	uint8 _leftCyclesLeft;
	uint8 _lowerDetailPhase;
	bool _centerBlinkA;
	bool _centerBlinkB;
	uint8 _werewolfPhase;
	bool _centerDetailRunning;
	uint8 _centerDetailCyclesLeft;
	bool _inWerewolfConversation;
	Common::Array<byte> _itemNameRows;
};

} // namespace Velmora

#endif
