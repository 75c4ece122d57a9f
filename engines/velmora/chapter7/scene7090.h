#ifndef VELMORA_CHAPTER7_SCENE7090_H
#define VELMORA_CHAPTER7_SCENE7090_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The room beyond room 7070's second door: a look around on the first visit
 * and the one-time action, open once Hannover has spoken in room 7010, that
 * changes the room for good and turns the switch to its third position.
 */
class Scene7090 : public PlayableScene {
public:
	explicit Scene7090(VelmoraEngine *engine);
	~Scene7090() override;

	void initializeCustomPreviewState() override;
	void drawCustomBackgroundComposite(int actorX, int actorY) override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void handleBackToG07();
	void handleGatedAction();

	bool transientPatchVisible() const { return _transientPatchVisible; }

private:
	bool _transientPatchVisible = false;
};

} // namespace Velmora

#endif
