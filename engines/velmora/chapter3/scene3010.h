#ifndef VELMORA_CHAPTER3_SCENE3010_H
#define VELMORA_CHAPTER3_SCENE3010_H

#include "common/array.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The first room of chapter 3, below the windmill: the windmill turns once
 * the machine has set it going, a forest figure idles at random, leaving on
 * foot plays departure clips over the room, and the windmill can be climbed
 * at one of its grip frames. Exits to rooms 3020, 3040, 3050, 3080 and the
 * travel map.
 */
class Scene3010 : public PlayableScene {
public:
	enum ForestIdleState : uint8 { kForestIdle = 0, kForestLongRun = 1, kForestShortRun = 2, kForestHeld = 3 };

	explicit Scene3010(VelmoraEngine *engine);
	~Scene3010() override;

	bool shouldLoadArenaChunk(uint32 chunk) const override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;

	void resetAnimationLayers();
	void advanceForestIdleLayer(uint32 elapsedMs);
	/** The departure clip over a snapshot of the room; the argument adds the second clip. */
	void runDepartureTransition(bool withSecondClip);
	/** Climbs the windmill, holding on until the sails reach a grip frame. */
	void runWindmillClimbOverlay();

	uint8 forestIdleFrame() const { return _forestIdleFrame; }
	uint8 forestIdleState() const { return _forestIdleState; }
	uint32 windmillTrackIndex() const { return _windmillTrackIndex; }
	bool climbOverlayActive() const { return _climbOverlayActive; }
	/** The frame the windmill layer shows; 0 without the layer. */
	uint8 windmillFrame() const;

private:
	/** A departure clip held for the transition, and the surface it accumulates on. */
	struct DepartureClip {
		const Common::Array<byte> &data;
		uint32 frameCount;
		Common::Array<byte> &work;
	};

	void drawForeground(int actorY);
	bool playDepartureClip(const DepartureClip &clip, bool skipped, uint32 initialWait);
	void drawDepartureFrame(const DepartureClip &clip, uint8 frame, bool accumulate);
	void composeDepartureFrame(const DepartureClip &clip, uint8 frame);
	bool waitDepartureFrame(uint32 ms, const DepartureClip &clip, uint8 frame);

	uint8 _forestIdleFrame = 0;
	uint32 _forestIdleElapsed = 0;
	uint32 _forestIdlePeriod = 0;
	uint32 _windmillTrackIndex = 0xFFFFFFFFu;
	uint8 _forestIdleState = kForestIdle;
	bool _climbOverlayActive = false;
};

} // namespace Velmora

#endif
