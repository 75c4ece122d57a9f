#ifndef VELMORA_CHAPTER7_SCENE7080_H
#define VELMORA_CHAPTER7_SCENE7080_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The small room behind room 7070's door: Raz's remarks, item 19 and the way back. */
class Scene7080 : public PlayableScene {
public:
	explicit Scene7080(VelmoraEngine *engine);
	~Scene7080() override;

	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void handleBackToG07();
	void handlePickupItem13();
};

} // namespace Velmora

#endif
