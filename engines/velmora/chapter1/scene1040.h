/*
 * Declares a playable scene that overrides the preview, foreground composite, entry,
 * gameplay-loop, action, hotspot-rebuild and ambient-audio hooks; each gameplay tick's elapsed
 * time goes straight to advanceGorillaAnimation, which works with the private millisecond
 * accumulator and mode byte.
 */
#ifndef VELMORA_CHAPTER1_SCENE1040_H
#define VELMORA_CHAPTER1_SCENE1040_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The gorilla room: the cord, the balloon and the door to the cloakroom. */
class Scene1040 : public PlayableScene {
public:
	explicit Scene1040(VelmoraEngine *engine);
	~Scene1040() override;

	uint8 gorillaMode() const { return _gorillaMode; }

	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceGorillaAnimation(elapsedMs); }
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void advanceGorillaAnimation(uint32 elapsedMillis);

private:
	void runDoorToCloakroomAction();
	void handleCordPickup();
	void handleBalloonPickup();
	void handleGorillaCordSetup();

	uint32 _gorillaElapsedMillis = 0;
	// Readable from outside through gorillaMode(), but written only inside the class.
	uint8 _gorillaMode = 0;
};

} // namespace Velmora

#endif
