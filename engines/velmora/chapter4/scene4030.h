#ifndef VELMORA_CHAPTER4_SCENE4030_H
#define VELMORA_CHAPTER4_SCENE4030_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The iron-maiden room of chapter 4, below the grate of room 4020 and at
 * the foot of the tower stairs: blinking lights, a twitching prop, a rope
 * and a bone to take, and a lever fitted from a found object that moves the
 * mechanism between its two positions. The tower stairs are shown by a
 * delta clip in each direction.
 */
class Scene4030 : public PlayableScene {
public:
	static const uint32 kLightPairs = 6;

	explicit Scene4030(VelmoraEngine *engine);
	~Scene4030() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	void runExitSideEffectsAfterLoop() override { fadePaletteToBlack(); }
	void drawCustomBackgroundComposite(int actorX, int actorY) override;
	void initializeCustomPreviewState() override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceBackgroundAnimations(elapsedMs); }
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void refreshTranslatedText() override;

	void advanceBackgroundAnimations(uint32 elapsedMs);
	void advanceRightPropLayer(uint32 steps);
	void takeRope();
	void takeBone();

	/** The clip frame shown at `step` of a clip holding frame `held` for 40 steps. */
	static uint8 towerClipFrame(uint32 step, uint8 held);
	/** Plays the tower clip; true when it ran to its end or was skipped. */
	bool runTowerTransitionClip(bool arriving);
	void drawTowerTransitionFrame(const Graphics::ManagedSurface &clipSurface);
	void playBoneRevealAnimation();
	void installImprovisedLever();
	void playIronMaidenMechanismAnimation(uint8 variant);

	int32 backgroundTrackIndex() const { return _backgroundTrackIndex; }
	uint8 rightPropPhase() const { return _rightPropPhase; }
	void setRightPropPhase(uint8 phase) { _rightPropPhase = phase; }
	bool lightBlinking(uint32 pair) const { return pair < kLightPairs && _lightBlinking[pair]; }

private:
	void rebuildLayers();
	void drawLights(Graphics::ManagedSurface &target);
	void copyMetadataNameRow();
	/** Points layer `layer` at a strip of the arena for a sequence. */
	void setUpSequenceLayer(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *map, uint32 mapLength,
	                        bool visible);
	void showSequenceLayerFrame(uint32 layer, uint8 frame);
	void pullLever();

	int32 _backgroundTrackIndex = -1;
	RoomIntervalTimer _rightPropTimer;
	RoomIntervalTimer _lightBlinkTimer;
	bool _lightBlinking[kLightPairs] = {};
	uint8 _rightPropPhase = 0;
	Common::Array<byte> _savedSceneMetadata;
};

} // namespace Velmora

#endif
