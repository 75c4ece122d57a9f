#ifndef VELMORA_CHAPTER2_SCENE2070_H
#define VELMORA_CHAPTER2_SCENE2070_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The seal memory: the effect that opens the right passage, and the item room 2080 leaves here. */
class Scene2070 : public PlayableScene {
public:
	explicit Scene2070(VelmoraEngine *engine);
	~Scene2070() override;

	int32 loopTrackIndex() const { return _loopTrackIndex; }
	bool sealMemoryActive() const { return _sealMemoryActive; }
	void setSealMemory(bool active, uint8 frame) {
		_sealMemoryActive = active;
		_sealMemoryFrame = frame;
	}

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void runEntryFromRightPassage();
	void runEntryFromLabyrinth();
	/** True when the effect ran to its end. */
	bool runSealMemoryEffect();
	void runAnimatedInventoryStateChange();

private:
	int32 _loopTrackIndex = -1;
	bool _sealMemoryActive = false;
	uint8 _sealMemoryFrame = 0;
};

} // namespace Velmora

#endif
