#ifndef VELMORA_CHAPTER4_SCENE4080_H
#define VELMORA_CHAPTER4_SCENE4080_H

#include "chapter4/coffin_close_up.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * Gwendolyn's room of chapter 4: she is a layer of the room, awake with her
 * idle loop and sounds, drugged once the pills were put in the food bags, or
 * gone after the stake. The room also holds three pickups and a coffin that
 * opens in the shared close-up.
 */
class Scene4080 : public PlayableScene {
public:
	static const CoffinCloseUpParams kCoffinCloseUp;

	explicit Scene4080(VelmoraEngine *engine);
	~Scene4080() override;

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void runExitSideEffectsAfterLoop() override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void advanceFullscreenAnimation(uint32 elapsedMs) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 25; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	void configurePalettePatchLayerForState();
	void resetAnimationLayers();
	void rememberOriginalColorMap();
	void advancePalettePatchLayer(uint32 elapsedMs);
	void advanceAmbientSound(uint32 elapsedMs);
	void runCorridorExit();
	void runBottlePickupSequence();
	void runGominolaPickupSequence();
	void runSteakPickupSequence();
	void runUseMabusePillsOnFoodBags();

	bool settleGwendolynForSpeech();
	void runGwendolynDialogue();
	static void initializeGwendolynDialogueRecords(Common::Array<DialogueChoiceRecord> &records);
	void runGwendolynScriptedReply(uint16 textId);
	void runUseStakeOnGwendolyn();
	bool runCoffinInsertSequence();

	uint8 gwendolynSpeechMode() const { return _gwendolynSpeechMode; }
	bool enteredAfterDrugging() const { return _enteredAfterDrugging; }

private:
	void gwendolynSays(uint16 textId, uint8 variant);
	/** A clip on the action layer as a step of `sequence`. */
	void playClip(BlockingSequence &sequence, uint32 chunk, uint16 sprite, const uint8 *map, uint32 mapLength,
	              AnimationFrameRange &range);
	void showGwendolynFrame(uint8 frame);

	uint8 _gwendolynIdleFrame = 0;
	RoomIntervalTimer _gwendolynIdleTimer;
	uint8 _gwendolynTalkFrame = 25;
	RoomIntervalTimer _gwendolynTalkTimer;
	int32 _flickerTrackIndex = -1;
	Common::Array<byte> _originalColorItemMap;
	uint32 _ambientElapsedMillis = 0;
	uint32 _paletteCycleElapsedMillis = 0;
	uint8 _lastAmbientSample = 0;
	uint8 _gwendolynSpeechMode = 0;
	bool _enteredAfterDrugging = false;
};

} // namespace Velmora

#endif
