#ifndef VELMORA_CHAPTER4_SCENE4060_H
#define VELMORA_CHAPTER4_SCENE4060_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The card room of chapter 4: Darizuzi is the room's foreground layer, who
 * idles, turns to the player and talks. Two cards can be taken, the mirror
 * installed, and from the conversation a poker game starts that plays as a
 * close-up in two layers; with the mirror in place the game is won. The
 * Spanish demo ends here after the first arrival.
 */
class Scene4060 : public PlayableScene {
public:
	static const uint8 kForegroundFrames = 45;

	explicit Scene4060(VelmoraEngine *engine);
	~Scene4060() override;

	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runExitSideEffectsAfterLoop() override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return group == 1 ? 1 : 5; }
	uint8 primarySpeechVolumePercent(uint8 group) const override { return group == 1 ? 50 : 100; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;
	uint8 redirectDialogueMenuChoice(uint8 level, uint8 menu, uint8 choice) const override;

	void configureForegroundLayerForState();
	void advanceForegroundLayer(uint32 elapsedMs);
	void updateAmbientSounds(uint32 elapsedMs);
	void openDarizuziSpeechPose(bool mayTurn);
	void closeDarizuziSpeechPose();
	void beginDarizuziSpeechLine(uint16 textId, uint8 variant, bool mayTurn);
	void runFirstEntrySequence();
	void runExitToNextRoom();
	void applyCardPatchStateColorMap(uint8 state);

	void runFirstCardStage();
	void runSecondCardStage();
	void runInstallMirrorStage();
	void runDarizuziCardDialogue();
	void initializeDarizuziCardDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runDarizuziDialogueTransition();
	void runDarizuziPokerTransitionAnimation(bool won);
	/** Shows one close-up frame; true when the game must stop at once (a skip, a quit or a loaded game). */
	bool presentPokerTransitionFrame(uint8 layer0Frame, uint32 layer1Chunk, uint32 layer1FrameCount,
	                                 uint8 layer1Frame, bool wait);

	uint8 foregroundFrame() const { return _foregroundFrame; }
	void setForegroundFrame(uint8 frame) { _foregroundFrame = frame; }
	bool idleSequenceRunning() const { return _idleSequenceRunning; }
	uint8 speechPose() const { return _speechPose; }
	bool inCardDialogue() const { return _inCardDialogue; }
	void setInCardDialogue(bool on) { _inCardDialogue = on; }
	bool exitImageShown() const { return _exitImageShown; }

private:
	bool isSpanishDemo() const;
	void resetForeground();
	void copyItemNameRow(uint8 to, uint8 from);
	void reloadHotspots(bool walkToCards);
	void showForegroundFrame(uint8 frame);
	/** Shows Darizuzi's frames in turn with a skippable wait after each but the last; false when cut short. */
	bool playForegroundFrames(uint8 first, uint8 last);
	bool closeUpShown();
	void setCloseUpLayer(uint32 layer, uint32 chunk, uint16 frames, uint8 frame);
	void cardPickup(uint32 chunk, bool startsWithLast, bool reversed, int32 repeated, int32 eventStep,
	                uint32 patchChunk);

	Common::Array<byte> _itemNames;
	uint8 _foregroundFrame = 0;
	RoomIntervalTimer _foregroundIdleTimer;
	bool _idleSequenceRunning = false;
	uint8 _speechPose = 0;
	uint32 _ambientAccumulatorMs = 0;
	uint8 _lastAccentSample = 0;
	bool _closeUpPatchVisible = false;
	bool _inCardDialogue = false;
	bool _exitImageShown = false;
};

} // namespace Velmora

#endif
