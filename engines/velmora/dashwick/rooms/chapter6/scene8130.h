/*
 * Declares the street room where Vivev stands small at the far door with a shrunken waiting sign
 * above him, and where he later departs. Loading resources cuts the sign from the departure's
 * first frame. Entry as 8132 sets _departureRunning. From then on, updateCustomSequence steps
 * _departureFrame against _departureClock, the background draw leaves Vivev out, and the
 * foreground draw shows the departure frame instead.
 */
#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8130_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8130_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The street between the seance house and the town map, with Vivev small at
 * the far door until he leaves it; entered as 8132 it plays his departure.
 */
class Scene8130 : public DashwickRoomScene {
public:
	Scene8130(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	// Frames 0 to 39; the departure stops on frame 39 and holds it until speech ends.
	static const uint8 kDepartureFrames = 40;

	bool loadCustomResources() override;
	// Both patches must succeed; a failure of patch 4 skips patch 5.
	bool applyCustomBackgroundPatches() override { return applyPatch(4) && applyPatch(5); }
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleOutdoorAudio(restart, 40, 30); }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	// Height grows linearly with y: at y 253 it is 260 less about 160.57, which is about 99.4.
	float actorHeight() const override { return _position.y * (260.0f / 253.0f) - 40625.0f / 253.0f; }

	bool departureRunning() const { return _departureRunning; }
	uint8 departureFrame() const { return _departureFrame; }
	const Graphics::ManagedSurface &waitingPicture() const { return _waitingPicture; }

protected:
	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
	DashwickAnimation _departureAnimation;
	Graphics::ManagedSurface _waitingPicture;
	// While true, the small Vivev and the sign are hidden and the departure animation is drawn in
	// front.
	bool _departureRunning = false;
	uint8 _departureFrame = 0;
	uint32 _departureClock = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
