#ifndef VELMORA_DASHWICK_ROOMS_SCENE6190_H
#define VELMORA_DASHWICK_ROOMS_SCENE6190_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The broad street: items 20 and 32, and the basement door down to room
 * 6250 once the workshop has opened it, with its own walk map and patches.
 */
class Scene6190 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/**
	 * Builds the street's state for the town bytes `town` from `archive`:
	 * the walk map of the closed or opened door (mask and walk chunks 1 and
	 * 3, or 10 and 12) and the patches of the door, item 32 and item 20 on
	 * `background`. False when a chunk is missing or does not fit.
	 */
	static bool loadBackgroundState(ChunkArchive &archive, const uint8 *town, Graphics::ManagedSurface &background,
	                                Common::Array<byte> &mask, Common::Array<byte> &regionTable,
	                                Common::Array<byte> &zones);

	uint8 actionCursor(uint8 hotspot) const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;
};

} // namespace Dashwick
} // namespace Velmora

#endif
