#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8180_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8180_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The street before the saloon in the last chapter: the swinging doors, and Vivev while he is out. */
class Scene8180 : public DashwickRoomScene {
public:
	Scene8180(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override { return applyPatch(11); }
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleOutdoorAudio(restart, 36, 10); }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	float actorHeight() const override;

	const SaloonDoors &doors() const { return _doors; }

protected:
	bool farSide() const { return _position.x > 726; }
	/** Walks out through the doors (at once when the exit is skipped) and leaves for `room`. */
	void leaveThroughDoors(uint16 room);

	SaloonDoors _doors;
	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
};

} // namespace Dashwick
} // namespace Velmora

#endif
