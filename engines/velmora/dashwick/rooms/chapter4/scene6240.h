#ifndef VELMORA_DASHWICK_ROOMS_SCENE6240_H
#define VELMORA_DASHWICK_ROOMS_SCENE6240_H

#include "common/stream.h"

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The wide street: the stairs up to the workshop, items 21 and 16 (the
 * watering can, whose removal patch ships in the engine's data file), the
 * neighbour who hands over items 22 and 27, and a parallax foreground.
 * The chapter-six street builds on it.
 */
class Scene6240 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/** The member of "velmora.dat" that paints the can out of the street. */
	static const char *const kCanPatchMember;
	static const uint32 kCanPatchMaxBytes = 65536;

	/** Reads a whole can patch of 2 to 65,536 bytes; false (and `patch` empty) for anything else. */
	static bool readCanPatch(Common::SeekableReadStream &member, Common::Array<byte> &patch);

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	/**
	 * Once the can is taken, paints it out of the background with the patch
	 * from "velmora.dat" (read once, then kept); false when the patch cannot
	 * be read or does not fit.
	 */
	bool removeWateringCan();
	/** Puts the hero at the foot of the stairs, facing the viewer. */
	void enterFromStairs();

protected:
	DashwickAnimation _streetOverlay;
	Common::Array<byte> _parallaxPatches[3];
	Common::Array<byte> _canPatch;
};

} // namespace Dashwick
} // namespace Velmora

#endif
