#ifndef VELMORA_CHAPTER6_SCENE6040_H
#define VELMORA_CHAPTER6_SCENE6040_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The paint-can room: the can, the wire cut with the tool in the right mode, and the lid of the restored content. */
class Scene6040 : public PlayableScene {
public:
	explicit Scene6040(VelmoraEngine *engine);
	~Scene6040() override;

	int32 layer0TrackIndex() const { return _layer0TrackIndex; }
	int32 layer1TrackIndex() const { return _layer1TrackIndex; }

	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetLayersAndTracks(); }
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void runPaintCanPickup();
	void runCutWireWithTool();
	void runLidRemoval();

private:
	void resetLayersAndTracks();
	/** Entries whose loaded item is `from` answer as `to`. */
	void remap(uint8 from, uint8 to);

	Common::Array<uint8> _loadedItemColours;
	int32 _layer0TrackIndex = -1;
	int32 _layer1TrackIndex = -1;
};

} // namespace Velmora

#endif
