#ifndef VELMORA_CHAPTER6_SCENE6030_H
#define VELMORA_CHAPTER6_SCENE6030_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

#include <initializer_list>

namespace Velmora {

/**
 * Hannover at his desk: the scripted visits with Taffy's coffee, the
 * conversation and the walk back to her desk, Hannover's way to the
 * bathroom once item 57 did its work, and the saxophone.
 */
class Scene6030 : public PlayableScene {
public:
	explicit Scene6030(VelmoraEngine *engine);
	~Scene6030() override;

	bool hannoverIdlePaused() const { return _hannoverIdlePaused; }

	void initializeCustomPreviewState() override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetAnimationLayers(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return group == 2 ? 11 : 0; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void resetAnimationLayers();
	void advanceHannoverLayer(uint32 elapsedMillis);
	void initializeHannoverDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runHannoverDialogueMenu();
	/** Starts Hannover's line without waiting; how long it lasts. */
	uint32 beginStaticHannoverSpeechLine(uint8 variant, uint16 x, uint16 y);
	void runHannoverCoffeeSequence();
	void runTaffyCoffeeServiceSequence();
	void runHannoverBathroomExitSequence();
	void runEntryConversation();
	void runSaxophonePickupSequence();

private:
	void hannoverSays(uint8 variant, uint8 group = 0);
	/** Frames first..last - 1 with 75-ms waits, then `last` and at once `then`. */
	void runShortMovement(uint8 first, uint8 last, uint8 then);
	/** A frame range of a layer with its events; true when it was played. */
	bool playLayerRange(uint32 layer, uint32 first, uint32 last, uint32 frameMillis,
	                    std::initializer_list<AnimationFrameEvent> events);
	void pointTaffyLayer(uint32 chunk, uint16 sprite);
	void leaveForTaffysDesk();

	RoomIntervalTimer _hannoverIdle;
	bool _hannoverIdlePaused = false;
};

} // namespace Velmora

#endif
