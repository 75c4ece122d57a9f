#ifndef VELMORA_ROOMS_SCENE_LAYERS_H
#define VELMORA_ROOMS_SCENE_LAYERS_H

#include "common/array.h"
#include "common/random.h"
#include "common/types.h"

namespace Velmora {

/** The depth at which a layer or overlay is drawn in a room frame. */
enum SceneAnimationStratum : uint32 {
	kSceneStratumBehindActor = 0,
	kSceneStratumInFrontOfActor = 1,
	kSceneStratumActorReplacement = 2, ///< a visible layer of this stratum hides the player actor
	kSceneStratumTop = 3
};

/** Strip-sprite chunks are drawn only from the 40 local slots of the arena. */
static const uint32 kSceneArenaChunkLimit = 40;
static const uint32 kNoLayer = 0xFFFFFFFF;

/** One sprite drawn from a strip-sprite chunk of the room's arena. */
struct ResourceSpriteLayer {
	bool visible = false;
	uint32 arenaChunk = 0;
	uint16 spriteParameter = 0; ///< the strip's frame count
	const uint8 *frameMap = nullptr;
	uint32 frameMapLength = 0;
	uint8 frame = 0;
	uint16 previousImage = 0;
	bool imageChanged = false;

	/** The image a frame shows: the frame map's entry when it has one, else the frame itself. */
	uint16 imageOf(uint8 f) const { return frameMap && f < frameMapLength ? frameMap[f] : f; }
	uint16 image() const { return imageOf(frame); }
	/** Sets the frame, remembering the old image when the shown image changes. */
	void setFrame(uint8 f);
	bool hasContent() const { return frameMap ? frameMapLength != 0 : spriteParameter != 0; }
	/** Invisible and empty. */
	void clear();
};

/** The room's layers, indexed by layer number. */
class SceneLayerStack {
public:
	struct LayerState {
		bool active = false;
		SceneAnimationStratum defaultStratum = kSceneStratumBehindActor;
		SceneAnimationStratum stratum = kSceneStratumBehindActor;
		bool defaultVisible = false;
		uint8 defaultFrame = 0;
		ResourceSpriteLayer sprite;
	};

	/** Appends an active layer reset to its defaults; returns its number. */
	uint32 appendLayer(SceneAnimationStratum stratum, uint32 arenaChunk, uint16 spriteParameter,
	                   const uint8 *frameMap, uint32 frameMapLength, bool defaultVisible, uint8 defaultFrame);
	void resetLayerToDefaults(uint32 layer);
	void resetActiveLayersToDefaults();
	void setLayerFrame(uint32 layer, uint8 frame);
	void setVisibleLayerFrame(uint32 layer, uint8 frame);
	/** The active layer `layer`, or null. */
	LayerState *activeLayer(uint32 layer);
	const LayerState *activeLayer(uint32 layer) const;
	bool hasVisibleLayerOfStratum(SceneAnimationStratum stratum) const;

	Common::Array<LayerState> &layers() { return _layers; }
	const Common::Array<LayerState> &layers() const { return _layers; }
	uint32 size() const { return _layers.size(); }

private:
	Common::Array<LayerState> _layers;
};

/** Timed background animations of layers, advanced by the gameplay tick. */
class RealtimeAnimationTracks {
public:
	enum Mode : uint32 { kLoop = 0, kPingPong = 1, kRandom = 2 };

	struct Track {
		uint32 mode = kLoop;
		ResourceSpriteLayer *sprite = nullptr; ///< animated when layerIndex is kNoLayer
		uint32 layerIndex = kNoLayer;
		uint8 currentFrame = 0;
		uint32 elapsedMillis = 0;
		uint32 frameMillis = 0; ///< 0: never advances
		uint8 firstFrame = 0;
		uint8 lastFrame = 0;
		bool ascending = true;
		bool avoidRepeat = false;
		bool enabled = true;
	};

	explicit RealtimeAnimationTracks(SceneLayerStack *layers = nullptr) : _layers(layers) {}
	void bind(SceneLayerStack *layers) { _layers = layers; }

	/** Appends a track; returns its number. */
	uint32 appendTrack(const Track &track);
	/** True when any track showed a new frame. */
	bool advance(uint32 elapsedMillis, Common::RandomSource &rng);

	Common::Array<Track> &tracks() { return _tracks; }

private:
	static uint8 nextFrame(Track &track, uint8 current, Common::RandomSource &rng);

	SceneLayerStack *_layers;
	Common::Array<Track> _tracks;
};

class SceneAnimationPlayerDelegate;

/** Something that happens at a chosen frame of an animation. */
struct AnimationFrameEvent {
	enum Kind : uint32 {
		kSceneState = 0,
		kBlockList = 1,
		kPlaySample = 2,
		kPlaySampleLooping = 3,
		kResidentEffect = 4,
		kStopMainSound = 5,
		kRealtimeSpeech = 6,
		kPrimarySpeech = 7,
		kConcurrentPath = 8,
		kLayerFrame = 9,
		kLayerFrameTable = 10,
		kLayerJump = 11,
		kLayerVisibility = 12,
		kCommit = 13,
		kInvalidatePalette = 14,
		kFadeFromBlack = 15,
		kHook = 16
	};

	int32 frame = -1;
	bool everyFrame = false;
	uint32 kind = kHook;
	uint8 sceneStateCode = 0;
	uint32 blockListChunk = 0;
	uint16 sampleId = 0;
	uint8 volume = 0;
	uint8 soundPlayer = 0;
	uint16 speechTextId = 0;
	uint8 speechVariant = 0;
	uint8 speechOption = 0;
	uint16 subtitleX = 0;
	uint16 subtitleY = 0;
	uint8 textRed = 0;
	uint8 textGreen = 0;
	uint8 textBlue = 0;
	int32 pathTargetX = 0;
	int32 pathTargetY = 0;
	uint8 pathFinalFacing = 0;
	uint8 pathFinalCel = 0;
	uint32 pathFrameMillis = 0;
	uint32 layerIndex = 0;
	uint8 layerFrame = 0;
	const uint8 *frameTable = nullptr;
	uint32 frameTableLength = 0;
	uint32 frameTableBase = 0;
	bool onlyIfVisible = false;
	bool layerVisible = false;
	void *commitTarget = nullptr;
	uint32 commitValue = 0;
	void (*commit)(void *, uint32) = nullptr;
	uint8 hookId = 0;

	bool firesAt(uint32 f) const { return everyFrame || (frame >= 0 && (uint32)frame == f); }
};

/** A frame range played on a sprite layer as a blocking step. */
struct AnimationFrameRange {
	Common::Array<AnimationFrameEvent> events;
	uint32 firstFrame = 0;
	uint32 lastFrame = 0; ///< below firstFrame: the range plays backward
	uint32 frameMillis = 0;
	bool allowSkip = true;
	bool waitsAfterLastFrame = false;
	const uint8 *frameMap = nullptr;
	uint32 frameMapLength = 0; ///< frames at or past it are not looked up in the map
	int32 fixedImage = -1;
	bool repeatsImage = false;
	uint32 repeatFrame = 0;
	bool hasOverrideFrame = false;
	uint32 overrideFrame = 0;
	uint8 overrideImage = 0;

	/** The value the range writes as the layer's frame for frame f. */
	uint8 frameValue(uint32 f) const;
};

/** A jump between two frames of a layer, shown step by step, ending on finalFrame. */
struct AnimationTransition {
	uint32 fromFrame = 0;
	uint32 toFrame = 0;
	uint8 finalFrame = 0;
	uint32 frameMillis = 0;
	bool allowSkip = true;
};

/** How the frame player talks to the scene that owns it. */
class SceneAnimationPlayerDelegate {
public:
	virtual ~SceneAnimationPlayerDelegate() {}
	virtual bool animationPlaybackShouldStop() const = 0;
	virtual void presentAnimationFrame() = 0;
	/** True when the wait was interrupted. */
	virtual bool waitForAnimationFrame(uint32 ms, bool allowSkip) = 0;
	virtual bool consumeAnimationFastForwardRequest() { return false; }
	virtual void handleAnimationFrameEvent(const AnimationFrameEvent &event, uint32 frame) {
		if (event.kind == AnimationFrameEvent::kHook)
			handleAnimationFrameHook(event.hookId, frame);
	}
	virtual void handleAnimationFrameHook(uint8 hookId, uint32 frame) {}
};

/** Plays frame ranges and transitions on a sprite layer, frame by frame with its events. */
class SceneAnimationPlayer {
public:
	explicit SceneAnimationPlayer(SceneAnimationPlayerDelegate *delegate = nullptr) : _delegate(delegate) {}
	void bind(SceneAnimationPlayerDelegate *delegate) { _delegate = delegate; }

	/** True when the range ran to its end. */
	bool playInternal(ResourceSpriteLayer &layer, const AnimationFrameRange &range, bool present);
	bool transitionInternal(ResourceSpriteLayer &layer, const AnimationTransition &transition, bool present);

private:
	void applyFrame(ResourceSpriteLayer &layer, const AnimationFrameRange &range, uint32 f);

	SceneAnimationPlayerDelegate *_delegate;
};

} // namespace Velmora

#endif
