#ifndef VELMORA_CHAPTER3_SCENE3100_H
#define VELMORA_CHAPTER3_SCENE3100_H

#include "common/array.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The cabin of chapter 3: its dweller answers one question again and again;
 * the tenth answer changes him and shows an object that can be taken. Item 8
 * is exchanged for item 56. Colours 144 to 159 cycle all the time. One exit,
 * back to room 3080.
 */
class Scene3100 : public PlayableScene {
public:
	enum Layer : uint32 { kCharacterLayer = 0, kChangedCharacterLayer = 1 };

	explicit Scene3100(VelmoraEngine *engine);
	~Scene3100() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 0; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;

	void resetAnimationLayers();
	void advanceCabinLayers(uint32 elapsedMs);
	void advanceDialogueCabinLayer(uint32 elapsedMs);
	void rotatePaletteCycle();
	static void initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records);
	void runCabinConversation();
	/** The repeated question asked once more: the next answer, or the resolution after the tenth. */
	void answerRepeatedQuestion(DialogueChoiceRecord &record);
	void runConversationResolutionSequence();
	void runObjectPickup();
	void runExchangePickup();

	uint8 characterFrame() const { return _characterFrame; }
	uint8 changedCharacterFrame() const { return _changedCharacterFrame; }
	bool conversationActive() const { return _conversationActive; }
	bool resolutionRunning() const { return _resolutionRunning; }

private:
	void characterSays(uint8 variant);

	uint8 _characterFrame = 0;
	uint32 _characterElapsedMillis = 0;
	uint32 _characterPeriodMillis = 0;
	uint8 _changedCharacterFrame = 0;
	uint32 _changedCharacterElapsedMillis = 0;
	uint32 _changedCharacterPeriodMillis = 0;
	uint8 _speakerFrame = 0;
	uint32 _speakerElapsedMillis = 0;
	uint32 _speakerPeriodMillis = 0;
	uint32 _paletteCycleElapsedMillis = 0;
	uint32 _paletteCyclePeriodMillis = 0;
	bool _changedCharacterRunning = false;
	bool _conversationActive = false;
	bool _resolutionRunning = false;
};

} // namespace Velmora

#endif
