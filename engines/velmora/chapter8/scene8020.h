#ifndef VELMORA_CHAPTER8_SCENE8020_H
#define VELMORA_CHAPTER8_SCENE8020_H

#include "common/array.h"

#include "chapter8/shore_sounds.h"
#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The last room of chapter 8. An animated object (layer 0) rests and
 * fidgets; the player can carry it off as item 108 and put it back, and
 * with items 108 and 79 transform it, which uncovers item 93. The way back
 * to room 8010 is closed while the object is carried.
 */
class Scene8020 : public PlayableScene {
public:
	enum ForegroundMode : uint8 {
		kResting = 0,
		kShortFidget = 1,
		kLongFidget = 2,
		kTransformedResting = 3,
		kBlink = 4,
		kMove = 5
	};

	static const uint8 kForegroundFrameMap[34];
	static const uint8 kPutBackFrameTable[9];

	explicit Scene8020(VelmoraEngine *engine);
	~Scene8020() override;

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomBackgroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advanceAmbientAudio(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	void resetForegroundLayer();
	/** The object's idle machine. */
	void advanceForegroundLayer(uint32 elapsedMs);
	void runPickupInventoryItem6cSequence();
	void runPickupInventoryItem5dSequence();
	void runRemoveInventoryItem6cSequence();
	void runForegroundTransformationSequence();

	uint8 foregroundMode() const { return _foregroundMode; }
	uint8 foregroundRepeats() const { return _foregroundRepeats; }
	bool foregroundSequenceActive() const { return _foregroundSequenceActive; }

private:
	uint8 foregroundFrame() const;
	void showForegroundFrame(uint8 frame) { _layerStack.setLayerFrame(0, frame); }
	/** One fidget step through frames 0..lastFrame with its sample. */
	void stepFidget(uint8 lastFrame, uint16 sample, uint8 volume);
	/** Plays one of the room's overlays of the player; false when the game was quit or left meanwhile. */
	bool runOverlay(const ActionOverlaySpec &spec);
	bool walkable(int x, int y) const;

	RoomIntervalTimer _foregroundClock;
	ShoreSounds _shoreSounds;
	Common::Array<uint8> _loadedHotspotItems;
	uint8 _foregroundMode = kResting;
	uint8 _foregroundRepeats = 0;
	bool _foregroundSequenceActive = false;
};

} // namespace Velmora

#endif
