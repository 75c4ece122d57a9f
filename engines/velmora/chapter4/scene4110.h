#ifndef VELMORA_CHAPTER4_SCENE4110_H
#define VELMORA_CHAPTER4_SCENE4110_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The bridge room of chapter 4: a figure idles through short random
 * sequences, the straw can be taken once, and the bridge is opened once with
 * its winding animation, after which it leads back to room 4010.
 */
class Scene4110 : public PlayableScene {
public:
	static const uint8 kBackgroundSequences = 5;

	explicit Scene4110(VelmoraEngine *engine);
	~Scene4110() override;

	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override { applySceneStateToHotspotsAndPatches(0xFF); }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void runExitSideEffectsAfterLoop() override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	bool bridgeOpen();
	void resetBackgroundLayer();
	void advanceBackgroundTick();
	void advanceAmbientSounds(uint32 elapsedMs);
	void takeStraw();
	void runBridgeOpeningOverlay();
	void runAlternateStateSequence();

	uint8 backgroundSequence() const { return _backgroundSequence; }
	uint8 backgroundSequenceStep() const { return _backgroundSequenceStep; }
	uint8 backgroundSequenceRepeatsLeft() const { return _backgroundSequenceRepeatsLeft; }
	void setBackgroundSequence(uint8 sequence, uint8 step, uint8 repeatsLeft) {
		_backgroundSequence = sequence;
		_backgroundSequenceStep = step;
		_backgroundSequenceRepeatsLeft = repeatsLeft;
	}

private:
	void showFigureFrame(uint8 frame);
	void resetAmbient();

	RoomIntervalTimer _backgroundTickTimer;
	uint8 _backgroundSequence = 0;
	uint8 _backgroundSequenceStep = 0;
	uint8 _backgroundSequenceRepeatsLeft = 0;
	uint32 _ambientSoundElapsedMillis = 0;
	uint8 _lastLoopSample = 0xFF;
	uint8 _lastAmbientSample = 0xFF;
};

} // namespace Velmora

#endif
