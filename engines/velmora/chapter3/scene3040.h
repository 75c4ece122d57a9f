#ifndef VELMORA_CHAPTER3_SCENE3040_H
#define VELMORA_CHAPTER3_SCENE3040_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The close-up at the top of the windmill. The player is not the walking
 * actor here but layer 0, which idles, blinks and moves its mouth while the
 * player speaks; clicks act in place. One exit back down to room 3010 and one
 * puzzle step: patching the machinery with the item in hand.
 */
class Scene3040 : public PlayableScene {
public:
	explicit Scene3040(VelmoraEngine *engine);
	~Scene3040() override;

	bool shouldDrawSecondaryActorInPlayableComposite() const override { return false; }
	bool shouldPlayGameplayClickPath() const override { return false; }
	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceForegroundActorLayer(elapsedMs); }
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	/** The idle, blink and talk steps of the player's layer. */
	void advanceForegroundActorLayer(uint32 elapsedMs);
	void runExitToScene3010();
	void runInventoryPatchAction();

	int32 layerTrackIndex() const { return _layerTrackIndex; }
	bool blinkShown() const { return _blinkShown; }
	bool sequenceActive() const { return _sequenceActive; }
	/** The frame of the player's layer (0 without it). */
	uint8 playerFrame() const;

private:
	void resetLayersAndMembers();

	int32 _layerTrackIndex = -1;
	uint32 _idleElapsed = 0;
	uint32 _idlePeriod = 0;
	bool _blinkShown = false;
	bool _sequenceActive = false;
};

} // namespace Velmora

#endif
