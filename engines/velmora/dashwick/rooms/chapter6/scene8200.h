#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8200_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8200_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The jail of the last chapter: while Vivev is out two gangsters are held
 * at its left, each on his own state machine, taunting the hero with lines
 * of their own; the first talk with them, the item-16 scene, and item 13
 * once the car has come.
 */
class Scene8200 : public DashwickRoomScene {
public:
	/** One gangster: his state (0..9), his place in his frame table, his last random taunt and an owed answer. */
	struct GangsterState {
		uint32 state = 0;
		uint16 position = 0;
		uint8 lastTaunt = 0xFF;
		uint8 answerPending = 0;
	};

	static const uint kGangsterStates = 10;
	static const uint32 kStepTime = 80;

	Scene8200(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	/** The frame of gangster `gangster` (0 or 1) at `position`; positions past his table show its last. */
	static uint8 gangsterFrame(uint gangster, uint position);
	/** The first and the last position of `state` for `gangster`. */
	static uint16 firstPosition(uint gangster, uint32 state);
	static uint16 lastPosition(uint gangster, uint32 state);

	uint8 actionCursor(uint8 hotspot) const override;
	const Common::U32String &subtitle() const override;
	uint8 subtitleColor() const override;
	void sayInventory(const DashwickInventory::Reply &reply) override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleJailAudio(restart); }
	void stopAmbientSpeech() override;
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;
	Common::Point customizeSceneActionPosition(uint8 hotspot, uint8 item, Common::Point p) const override;
	uint8 customizeSceneActionFacing(uint8 hotspot, uint8 facing) const override;

	/** Gangster `gangster` (0 or 1) says his taunt text's line `variant` on the room's own speech. */
	void startTaunt(uint gangster, uint8 variant);

	// The room's own state, for the tests.
	const GangsterState &gangster(uint index) const { return _gangsters[index & 1]; }
	uint32 gangsterMode() const { return _gangsterMode; }
	uint8 tauntSpeaker() const { return _tauntSpeaker; }

protected:
	bool vivevOutside() const;
	bool doorOpen() const { return !vivevOutside(); }
	/** One 80-ms step of gangster `gangster`. */
	void updateGangster(uint gangster);
	void setGangsterState(uint gangster, uint32 state);
	void setGangsterPosition(uint gangster, uint16 position);
	void startTauntLine();
	/** Holds frame 29 of the scene's animation until the lines are said, then runs `action` + 1000. */
	void holdScene(uint16 action);

	DashwickAnimation _backdropAnimation;
	DashwickAnimation _gangsterAnimations[2];
	GangsterState _gangsters[2];
	uint32 _gangsterMode = 0;
	bool _gangstersPlaced = false;
	uint32 _gangsterClock = 0;
	DashwickSpeech _tauntSpeech;
	SceneSpeechCue _tauntCue;
	uint8 _tauntLine = 0;
	uint8 _tauntSpeaker = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
