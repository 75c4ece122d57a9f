#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8226_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8226_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/chapter4/scene6226.h"

namespace Velmora {
namespace Dashwick {

/**
 * The back room of the last chapter: the chapter-4 room's three doorways
 * into the workshop, walk map, depths and clicks, without its item and its
 * hotspot 5, and Vivev standing there while he is out.
 */
class Scene8226 : public Scene6226 {
public:
	Scene8226(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	Common::U32String hotspotName(uint8 hotspot) const override { return DashwickRoomScene::hotspotName(hotspot); }
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override { return true; }
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _vivev.setClock(_now); }
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override { resumeFinaleOutdoorAudio(restart, 36, 20); }

	const VivevAnimation &vivev() const { return _vivev; }

protected:
	bool vivevOutside() const;

	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
	DashwickAnimation _vivevOverlay;
};

} // namespace Dashwick
} // namespace Velmora

#endif
