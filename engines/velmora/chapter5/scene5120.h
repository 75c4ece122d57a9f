#ifndef VELMORA_CHAPTER5_SCENE5120_H
#define VELMORA_CHAPTER5_SCENE5120_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * Room 5120, the hotel floor the elevator stops at. The tongs can be taken,
 * a mixed drink poured into a pillbox and the bar's drink mixing started;
 * the film projector, fed the reel, plays a film that transforms the room:
 * the figure at the bar turns, an overlay sweeps over the room and the
 * palette dims. The transformed room flickers, its figure blinks and talks,
 * and three decorations run on their own tracks.
 */
class Scene5120 : public PlayableScene {
public:
	enum Layer : uint32 {
		kFlickerLayer = 0,
		kFigureLayer = 1,
		kPingPongLayer = 2,
		kLoopLayer = 3,
		kRandomLayer = 4,
		kOverlayLayer = 5,
		kDoorLayer = 6,
		kFilmLayer = 7,
		kLayerCount = 8
	};

	explicit Scene5120(VelmoraEngine *engine);

	void handleLeftClick(const GameplayLoopCursorState &state) override;
	bool shouldConvertSavedFramebufferFF() const override { return true; }
	void runExitSideEffectsAfterLoop() override { fadePaletteToBlack(); }
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 floorRegion) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetTransformedRoomLayers(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override { advanceTransformedRoomLayers(elapsedMs); }
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	void advanceAmbientAudio(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 0; }
	uint8 primarySpeechAnimationInitialFrame(uint8 group, uint8 frame) const override;
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 5; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	// The room's own sequences
	void initializeTransformedRoomLayers();
	void runFirstEntrySequence();
	void runElevatorDoorClip(bool opening);
	void runTongsPickup();
	void runCocktailFillPillbox();
	void applyCocktailPalette();

	// The transformation and the transformed room
	void resetTransformedRoomLayers();
	void advanceTransformedRoomLayers(uint32 elapsedMs);
	void advanceRoomTransformation(uint32 elapsedMs);
	void applyTransformationPaletteDelta(int delta);
	/** Puts the room into the transformation's first phase: the figure turns, everything else waits. */
	void beginRoomTransformation();
	bool runRoomTransformationSequence();
	void runFilmProjectorSequence();
	/** The figure has turned, the overlay has swept the room and the palette is fully dimmed. */
	bool transformationComplete() const;

	bool filmShowing() const { return _filmShowing; }
	bool transformationRunning() const { return _transformationRunning; }
	bool transformationSecondPhase() const { return _transformationSecondPhase; }
	int32 transformationPaletteDelta() const { return _transformationPaletteDelta; }
	int32 trackIndex(uint32 layer) const;
	uint8 layerFrame(uint32 layer) const;
	bool layerVisible(uint32 layer) const;

private:
	bool transformed() const;
	void showLayer(uint32 layer, bool visible);
	/** Puts a layer on a frame without marking it for redrawing. */
	void placeLayerFrame(uint32 layer, uint8 frame);
	/** Puts a visible layer on a frame (marked for redrawing when the image changes). */
	void applyVisibleLayerFrame(uint32 layer, uint8 frame);
	void setElevatorApproach(uint8 strip);
	void rideElevatorAway(uint16 state);
	void runDrinkMixing();
	void stopEffects() { soundPlayer(0).stop(); }
	void loopEffect(uint16 sample);

	TimedAnimationChannel _flickerTimer;
	TimedAnimationChannel _figureTimer;
	TimedAnimationChannel _overlayTimer;
	TimedAnimationChannel _paletteStepTimer;
	int32 _layer2TrackIndex;
	int32 _layer3TrackIndex;
	int32 _layer4TrackIndex;
	bool _filmShowing;
	bool _transformationRunning;
	bool _transformationSecondPhase;
	int32 _transformationPaletteDelta;
};

} // namespace Velmora

#endif
