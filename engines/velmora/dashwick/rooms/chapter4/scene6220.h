#ifndef VELMORA_DASHWICK_ROOMS_SCENE6220_H
#define VELMORA_DASHWICK_ROOMS_SCENE6220_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The town square, the hub of chapter four: six ways in and out, item 11
 * freed from its strap with item 22, and on the first visit the encounter
 * in three layers that sends the hero on to the meeting room.
 */
class Scene6220 : public DashwickRoomScene {
public:
	Scene6220(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	enum EncounterState : uint32 { kIdle = 0, kApproach = 1, kConversation = 2, kDeparture = 3 };
	/** The frames of the encounter's three layers: the pair, the second layer and the third. */
	struct EncounterFrames {
		uint32 pair;
		uint32 layerC;
		uint32 layerB;
	};
	/** The layers' frames in `state` at count `frame`; `talkFrame` the speaker's mouth, negative when he is silent. */
	static EncounterFrames encounterFrames(uint32 state, uint32 frame, int talkFrame);

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool shouldDrawActor() const override { return _encounterState == kIdle; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return _position.y * 0.19483567774295807f - 11.706572532653809f; }
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	void updateEncounter();
	uint32 encounterState() const { return _encounterState; }
	uint32 encounterFrame() const { return _encounterFrame; }

private:
	DashwickAnimation _encounterFrames;
	DashwickAnimation _encounterLayerB;
	DashwickAnimation _encounterLayerC;
	uint32 _encounterState = kIdle;
	uint32 _encounterStart = 0;
	uint32 _encounterFrame = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
