#ifndef VELMORA_CHAPTER2_SCENE2110_H
#define VELMORA_CHAPTER2_SCENE2110_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The treasure room: the part of the creature it hands out, and the scripted visit the mummy arranges. */
class Scene2110 : public PlayableScene {
public:
	explicit Scene2110(VelmoraEngine *engine);
	~Scene2110() override;

	int32 loopTrackIndex() const { return _loopTrackIndex; }
	bool entryIdleActive() const { return _entryIdleActive; }
	void setEntryIdleActive(bool active) { _entryIdleActive = active; }

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceEntryIdle(elapsedMs); }
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return group == 3 ? 4 : 5; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void advanceEntryIdle(uint32 elapsedMillis);
	void runEntryFromScene2100();
	/** True when the opening ran to its end. */
	bool runScriptedEntryOpening();
	void runScriptedReturnToScene2100();
	void runEntrySecondarySpeechLine(uint8 variant);
	void runTreasureGrantAction();

private:
	/** Shows a layer from its first frame without marking it changed. */
	void showLayerFromStart(uint32 layer);

	RoomIntervalTimer _entryIdle;
	int32 _loopTrackIndex = -1;
	bool _entryIdleActive = false;
};

} // namespace Velmora

#endif
