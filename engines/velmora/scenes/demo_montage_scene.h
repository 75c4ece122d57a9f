#ifndef VELMORA_SCENES_DEMO_MONTAGE_SCENE_H
#define VELMORA_SCENES_DEMO_MONTAGE_SCENE_H

#include "common/array.h"
#include "common/types.h"

#include "chunk_image.h"
#include "rooms/playable_scene.h"

namespace Velmora {

/** The segments of the Spanish demo's closing montage, in the order they play. */
static const uint32 kDemoMontageSegmentCount = 10;
extern const uint16 kDemoMontageSegments[kDemoMontageSegmentCount];

/** The room configuration of a montage segment (viewport 0 and pose 0, 0, 0 for an unknown one). */
PlayableSceneConfig demoMontageConfig(uint16 segment);

/**
 * Copies 28-byte frame records (seven little-endian words, the last four
 * narrowed to 16 bits) over the bank's frame descriptors: as many as the
 * bank holds or the data gives whole, whichever is fewer. Returns how many.
 */
uint32 readMazeActorFrameRecords(const byte *data, uint32 size, ActorSpriteBank &bank);

/**
 * The darkening steps the maze lantern gives a pixel from its light-mask
 * value and whether the scenery there lies behind the actor; 0 leaves the
 * pixel as it is.
 */
uint8 mazeLightSteps(uint8 maskValue, bool sceneryBehindActor);

/**
 * One short scripted scene of the Spanish demo's closing montage, played in
 * a room of the full game: the room loads and idles as a playable room, but
 * instead of the gameplay loop the scene opens the picture with a curtain,
 * runs its steps and closes the curtain again. Any skip key ends the whole
 * montage.
 */
class DemoMontageScene : public PlayableScene {
public:
	DemoMontageScene(VelmoraEngine *engine, uint16 segment);
	~DemoMontageScene() override;

	/** False only when the room cannot be loaded. */
	bool play();
	/** The segment's layers, tracks, patches, looping sounds and table changes. */
	void setup();
	/** The segment's scripted steps. */
	void runSequence();
	/** The opening (from black) or closing (to black) curtain. */
	void curtain(bool opening);
	/** Plays a frame range on one layer, either way. */
	void frames(uint32 layer, uint8 first, uint8 last, uint32 frameMillis);

	// The lantern-lit maze of segment 2060.
	void setupMaze();
	void drawMazeLight(int x, int y);
	/** Copies the lit square around (x, y) from the undarkened picture into the composite. */
	void drawMazeLitSquare(int x, int y);
	/** Puts depth region 1 behind or in front of the actor by its floor region and point. */
	void switchMazeDepthRegion(int x, int y, uint8 region);

	uint16 segment() const { return _segment; }
	int32 speechLayer() const { return _speechLayer; }
	int32 clipFrame() const { return _clipFrame; }
	bool loopActive() const { return _loopActive; }
	bool blinking() const { return _blinking; }
	uint8 fireDim() const { return _fireDim; }
	const Common::Array<byte> &basePalette() const { return _basePalette; }
	const Common::Array<byte> &litPicture() const { return _litPicture; }

	// Hooks of the playable room.
	/** The maze walks every facing with its own step widths once it is set up. */
	const uint8 *actorPathStepDeltaTable() const override;
	int alternatePaletteResourceChunkIndex() const override { return _segment == 6073 ? 14 : -1; }
	bool isAlternatePaletteResourceActive() const override { return _segment == 6073; }
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) override;
	void drawCustomBackgroundComposite(int actorX, int actorY) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void drawCustomForegroundComposite(int actorX, int actorY) override { applyFirePalette(); }
	bool shouldApplyGameplayPanelObjectPalette() const override { return false; }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advanceAmbientAudio(uint32 elapsedMs) override {}
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	uint8 paletteRegionAt(int x, int y) const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return _speechBaseFrame; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 5; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 100; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override {
		setPrimarySpeechAnimationFrame(group, frame);
	}
	bool animationPlaybackShouldStop() const override;
	bool pollEvents(bool allowSkip) override;

private:
	// Segment content (demo_montage_segments.cpp).
	void defineLayer(uint32 layer, uint32 chunk, uint16 spriteParameter, const uint8 *frameMap, uint32 mapLength,
	                 uint8 startFrame, SceneAnimationStratum stratum = kSceneStratumBehindActor,
	                 SceneAnimationStratum currentStratum = kSceneStratumBehindActor);
	void addTrack(uint32 mode, uint32 layer, uint8 first, uint8 last, uint32 frameMillis);
	void showLayer(uint32 layer, bool shown);
	bool layerShown(uint32 layer) const;
	void patch(uint32 chunk);
	void keepBasePalette() { _basePalette = _surfaces.workingPalette; }
	bool stopping() const { return animationPlaybackShouldStop(); }
	void walk(int x, int y, uint8 facing);
	void primaryLine(uint32 layer, uint8 base, uint16 text, uint8 variant, uint16 x, uint16 y, const uint8 *rgb);
	void secondaryLine(uint16 text, uint8 variant);
	/** Steps k frames of a layer at t ms each; `sound(i)` plays what frame i sounds. */
	template<class Sound>
	void loopFrames(uint32 layer, uint8 first, uint8 last, uint32 frameMillis, Sound sound);
	bool wait(uint32 ms) { return waitSceneMillis(ms, true); }
	void waitWhileEffectPlays();
	void setMusicVolume(uint8 volume);

	void runSegment3090();
	void runSegment2080();
	void runSegment3100();
	void runSegment2060();
	void runSegment1080();
	void runSegment2010();
	void runSegment5030();
	void runSegment7010();
	void runSegment6073();
	void runSegment4070();

	// Idle effects and drawing (demo_montage_scene.cpp).
	void stepLayerLoop();
	void stepBlink();
	void stepFidget(bool &turn, uint8 &steps, uint32 restLayer, uint8 restFrame, uint32 otherLayer,
	                uint8 otherRestFrame);
	void rotatePaletteColours();
	void applyFirePalette();
	void drawPatch(uint32 chunk);
	void drawComposite2080(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                       uint8 faceFrame, int faceX, int faceY);
	void drawComposite5030(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                       uint8 faceFrame, int faceX, int faceY);
	/** The patch of chunk 11 left of x 589, else of chunk 12. */
	void drawDoorPatch2080(int x);

	uint16 _segment;
	int32 _speechLayer;
	uint8 _speechBaseFrame;
	int32 _clipFrame;
	uint32 _paletteRotationMillis;
	uint32 _idleMillis;
	uint32 _loopMillis;
	bool _loopActive;
	bool _blinking;
	bool _fidgetTurnA;
	bool _fidgetTurnB;
	uint8 _fidgetStepsA;
	uint8 _fidgetStepsB;
	uint8 _fireDim;
	Common::Array<byte> _basePalette;
	Common::Array<byte> _litPicture;
};

} // namespace Velmora

#endif
