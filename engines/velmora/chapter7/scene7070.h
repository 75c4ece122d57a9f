#ifndef VELMORA_CHAPTER7_SCENE7070_H
#define VELMORA_CHAPTER7_SCENE7070_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The switch room: its door leads to room 7080 or room 7090 by the position
 * of a switch that item 19 first has to be fitted to; the room also swaps
 * item 16 for item 8.
 */
class Scene7070 : public PlayableScene {
public:
	explicit Scene7070(VelmoraEngine *engine);
	~Scene7070() override;

	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void handleExitDoorAction();
	void handleChunk12ItemAction();
	void handleUseItem13OnSceneObject();

private:
	void openDoorOrPass();
	void swapItems();
	void addRestoredHotspots();
};

} // namespace Velmora

#endif
