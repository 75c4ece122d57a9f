#ifndef VELMORA_CHAPTER7_SCENE7060_H
#define VELMORA_CHAPTER7_SCENE7060_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The machine room: a figure and its machine share one strip that the room
 * draws itself. Item 13 handed over starts the machine, which can then be
 * ridden to room 7070 once its exit was used; the room also gives the key
 * (item 17) and a conversation with the figure.
 */
class Scene7060 : public PlayableScene {
public:
	/** Steps of the figure's and the machine's strip. */
	enum Chunk6State : uint8 {
		kIdle = 0,
		kBlink = 1,
		kGesture = 2,
		kMachineStart = 3,
		kMachineRun = 4,
		kMachineStop = 5,
		kAfterRun = 6
	};
	static const uint32 kChunk6FrameCount = 80;
	static const uint8 kChunk6BaseFrameMap[kChunk6FrameCount];

	explicit Scene7060(VelmoraEngine *engine);
	~Scene7060() override;

	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 23; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	/** One gathered stretch of time of the figure and the machine: as many steps as whole periods. */
	void advanceChunk6IdleAndMachineFrame(uint32 elapsedMillis);
	/** Machine frames 33, 37, 41 and 45 take the images shown once the key is gone. */
	void applyChunk6KeyTakenFrameMap();
	void initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runDialogueMenuRow98();
	void handleChunk9Or10MachineAction();
	void handleChunk7PickupItem11();
	void handleChunk9ExitToG07();
	void handleChunk10SpeechAction();
	void handleUseItem0DOnMachine();

	uint8 chunk6State() const { return _chunk6State; }
	uint8 chunk6Frame() const { return _chunk6Frame; }
	uint32 chunk6FrameMillis() const { return _chunk6FrameMillis; }
	uint8 chunk8Frame() const { return _chunk8Frame; }
	bool machineRunning() const { return _machineRunning; }
	bool idleAnimationHeld() const { return _idleAnimationHeld; }
	/** The image of arena chunk 6 the current frame shows (0 beyond the map). */
	uint8 chunk6Image() const;
	const Common::Array<uint8> &chunk6FrameMap() const { return _chunk6FrameMap; }

private:
	void rebuildChunk6FrameMap();
	void startMachine();
	void restChunk6();
	void setMachineRunning(bool running);
	/** Waits in 100 ms steps until the figure is idle or blinking; false when play was left. */
	bool waitForMachineToRest();
	void figureSays(uint8 variant);

	Common::Array<uint8> _chunk6FrameMap;
	uint8 _chunk8Frame = 3;
	bool _idleAnimationHeld = false;
	bool _machineRunning = false;
	uint8 _chunk6Frame = 1;
	uint32 _chunk6ElapsedMillis = 0;
	uint32 _chunk6FrameMillis = 100;
	uint8 _chunk6State = kIdle;
};

} // namespace Velmora

#endif
