/*
 * Keeps a room's sprite layers, advances timed background animations on them, and plays blocking
 * frame ranges and transitions. Every frame write goes through ResourceSpriteLayer::setFrame,
 * which records when the shown image changes. SceneLayerStack stores layers in an array addressed
 * by layer number, and only active layers can be looked up. RealtimeAnimationTracks reaches a
 * sprite either through a bound layer stack by index or through a direct sprite pointer.
 * SceneAnimationPlayer steps frames itself and asks its delegate when to present, wait, stop or
 * fast-forward, firing the range's frame events as it goes.
 */
#include "rooms/scene_layers.h"

namespace Velmora {

// The comparison is between images after the frame map is applied, not between raw frames. With
// map {3,3,5}, going from frame 0 to 1 records nothing, and going from 1 to 2 sets previousImage
// to 3. imageChanged is only ever set here; clear and resetLayerToDefaults lower it.
void ResourceSpriteLayer::setFrame(uint8 f) {
	const uint16 oldImage = image();
	frame = f;
	if (image() != oldImage) {
		previousImage = oldImage;
		imageChanged = true;
	}
}

void ResourceSpriteLayer::clear() {
	visible = false;
	arenaChunk = 0;
	spriteParameter = 0;
	frameMap = nullptr;
	frameMapLength = 0;
	frame = 0;
	previousImage = 0;
	imageChanged = false;
}

// The layer is pushed first and then reset, so its frame, previousImage and visibility come from
// resetLayerToDefaults. The returned number is the new last index.
uint32 SceneLayerStack::appendLayer(SceneAnimationStratum stratum, uint32 arenaChunk, uint16 spriteParameter,
                                    const uint8 *frameMap, uint32 frameMapLength, bool defaultVisible,
                                    uint8 defaultFrame) {
	LayerState layer;
	layer.active = true;
	layer.defaultStratum = stratum;
	layer.stratum = stratum;
	layer.defaultVisible = defaultVisible;
	layer.defaultFrame = defaultFrame;
	layer.sprite.arenaChunk = arenaChunk;
	layer.sprite.spriteParameter = spriteParameter;
	layer.sprite.frameMap = frameMap;
	layer.sprite.frameMapLength = frameMapLength;
	_layers.push_back(layer);
	resetLayerToDefaults(_layers.size() - 1);
	return _layers.size() - 1;
}

// An out-of-range index is ignored. previousImage is set to the current image and imageChanged is
// cleared, so a reset never counts as an image change. A layer with no frame map and
// spriteParameter 0 stays hidden even when defaultVisible is set.
void SceneLayerStack::resetLayerToDefaults(uint32 index) {
	if (index >= _layers.size())
		return;
	LayerState &layer = _layers[index];
	layer.stratum = layer.defaultStratum;
	layer.sprite.frame = layer.defaultFrame;
	layer.sprite.previousImage = layer.sprite.image();
	layer.sprite.imageChanged = false;
	layer.sprite.visible = layer.defaultVisible && layer.sprite.hasContent();
}

// Inactive layers keep whatever state they have.
void SceneLayerStack::resetActiveLayersToDefaults() {
	for (uint32 i = 0; i < _layers.size(); i++)
		if (_layers[i].active)
			resetLayerToDefaults(i);
}

// Returns null both for numbers past the end and for inactive layers, so callers check a single
// pointer.
SceneLayerStack::LayerState *SceneLayerStack::activeLayer(uint32 layer) {
	return layer < _layers.size() && _layers[layer].active ? &_layers[layer] : nullptr;
}

const SceneLayerStack::LayerState *SceneLayerStack::activeLayer(uint32 layer) const {
	return layer < _layers.size() && _layers[layer].active ? &_layers[layer] : nullptr;
}

// Does nothing for a missing or inactive layer.
void SceneLayerStack::setLayerFrame(uint32 layer, uint8 frame) {
	if (LayerState *state = activeLayer(layer))
		state->sprite.setFrame(frame);
}

// The frame changes only while the layer is visible; a hidden layer keeps its old frame.
void SceneLayerStack::setVisibleLayerFrame(uint32 layer, uint8 frame) {
	LayerState *state = activeLayer(layer);
	if (state && state->sprite.visible)
		state->sprite.setFrame(frame);
}

// Tests each layer's current stratum, not its default stratum.
bool SceneLayerStack::hasVisibleLayerOfStratum(SceneAnimationStratum stratum) const {
	for (const LayerState &layer : _layers)
		if (layer.active && layer.sprite.visible && layer.stratum == stratum)
			return true;
	return false;
}

uint32 RealtimeAnimationTracks::appendTrack(const Track &track) {
	_tracks.push_back(track);
	return _tracks.size() - 1;
}

// Loop with first 2 and last 5 goes 4→5, then 5→2; any frame outside 2..4 jumps to 2. PingPong
// with 2..4 goes 2,3,4,3,2,3. When descending from a frame at or below firstFrame it returns
// firstFrame+1. Random draws from getRandomNumber(span), which is inclusive, so frames
// first..last. A mode outside the three keeps the current frame.
uint8 RealtimeAnimationTracks::nextFrame(Track &track, uint8 c, Common::RandomSource &rng) {
	switch (track.mode) {
	case kLoop:
		return track.firstFrame <= c && c < track.lastFrame ? c + 1 : track.firstFrame;
	case kPingPong:
		if (track.firstFrame == track.lastFrame)
			return track.firstFrame;
		if (track.ascending) {
			if (c < track.lastFrame)
				return c + 1;
			track.ascending = false;
			return track.lastFrame - 1;
		}
		if (c > track.firstFrame)
			return c - 1;
		track.ascending = true;
		return track.firstFrame + 1;
	case kRandom: {
		const int span = track.lastFrame - track.firstFrame;
		// firstFrame above lastFrame: the frame is left as it is.
		if (span < 0)
			return c;
		// With avoidRepeat set and at least two frames, up to 8 draws try to differ from the
		// current frame.
		const bool avoid = track.avoidRepeat && span >= 1;
		uint8 result = c;
		for (int attempt = 0; attempt < (avoid ? 8 : 1); attempt++) {
			result = (uint8)(track.firstFrame + rng.getRandomNumber(span));
			if (result != c)
				break;
		}
		// If every draw matched, the next frame wrapping within the range is taken instead: for
		// 2..4 and current 4, 2 + (2+1) % 3 = 2.
		if (avoid && result == c && c >= track.firstFrame && c <= track.lastFrame)
			result = (uint8)(track.firstFrame + (c - track.firstFrame + 1) % (span + 1));
		return result;
	}
	default:
		return c;
	}
}

// A track with layerIndex kNoLayer animates its own sprite pointer; any other track goes through
// the bound stack and needs an active layer. Time carries over: with frameMillis 100, 250 ms
// yields 2 steps and keeps 50. changed is set once steps ran, even if nextFrame returned the same
// frame.
bool RealtimeAnimationTracks::advance(uint32 elapsedMillis, Common::RandomSource &rng) {
	bool changed = false;
	for (Track &track : _tracks) {
		if (!track.enabled)
			continue;
		ResourceSpriteLayer *sprite = nullptr;
		if (track.layerIndex == kNoLayer) {
			sprite = track.sprite;
		} else if (_layers) {
			if (SceneLayerStack::LayerState *layer = _layers->activeLayer(track.layerIndex))
				sprite = &layer->sprite;
		}
		if (!sprite) {
			// Time does not build up while a track has no sprite to draw on.
			track.elapsedMillis = 0;
			continue;
		}
		track.elapsedMillis += elapsedMillis;
		if (track.frameMillis == 0 || track.elapsedMillis < track.frameMillis)
			continue;
		const uint32 steps = track.elapsedMillis / track.frameMillis;
		track.elapsedMillis %= track.frameMillis;
		// Only modes that change frames count as a change.
		if (track.mode > kRandom)
			continue;
		uint8 frame = sprite->frame;
		for (uint32 i = 0; i < steps; i++) {
			frame = nextFrame(track, frame, rng);
			track.currentFrame = frame;
			sprite->setFrame(frame);
		}
		changed = true;
	}
	return changed;
}

// Rules are tried in order: override frame, then the map within its length, then fixedImage when
// it is 0 or more, then repeat, then the frame itself. With repeatsImage and repeatFrame 3, frames
// 3,4,5 give 3,3,4.
uint8 AnimationFrameRange::frameValue(uint32 f) const {
	if (hasOverrideFrame && f == overrideFrame)
		return overrideImage;
	// The map is read only inside its own length; beyond it the later rules apply.
	if (frameMap && f < frameMapLength)
		return frameMap[f];
	if (fixedImage >= 0)
		return (uint8)fixedImage;
	if (repeatsImage && f > repeatFrame)
		return (uint8)(f - 1);
	return (uint8)f;
}

// The frame is written before events fire, so handlers see the new frame; matching events fire in
// array order.
void SceneAnimationPlayer::applyFrame(ResourceSpriteLayer &layer, const AnimationFrameRange &range, uint32 f) {
	layer.setFrame(range.frameValue(f));
	for (const AnimationFrameEvent &event : range.events)
		if (event.firesAt(f))
			_delegate->handleAnimationFrameEvent(event, f);
}

// Frames above 255 are refused because frameValue narrows to a byte. After an interrupted wait, a
// consumed fast-forward applies every remaining frame, firing its events, and presents once. For
// example, interrupted at 3 of 2..6, frames 4,5,6 are applied and then presented. Without
// fast-forward the call returns false and the layer stays on the current frame.
bool SceneAnimationPlayer::playInternal(ResourceSpriteLayer &layer, const AnimationFrameRange &range, bool present) {
	if (!_delegate || range.firstFrame > 255 || range.lastFrame > 255)
		return false;
	const int step = range.lastFrame < range.firstFrame ? -1 : 1;
	uint32 f = range.firstFrame;
	for (;;) {
		if (_delegate->animationPlaybackShouldStop())
			return false;
		applyFrame(layer, range, f);
		if (present) {
			_delegate->presentAnimationFrame();
			if (_delegate->animationPlaybackShouldStop())
				return false;
		}
		const bool last = f == range.lastFrame;
		// The last frame gets a wait only when waitsAfterLastFrame is set.
		if (last && !range.waitsAfterLastFrame)
			return true;
		if (_delegate->waitForAnimationFrame(range.frameMillis, range.allowSkip)) {
			if (!_delegate->consumeAnimationFastForwardRequest())
				return false;
			for (uint32 g = f; g != range.lastFrame;) {
				g += step;
				applyFrame(layer, range, g);
			}
			// When already on the last frame nothing new was applied, so nothing is presented
			// again.
			if (!last && present)
				_delegate->presentAnimationFrame();
			return !_delegate->animationPlaybackShouldStop();
		}
		if (last)
			return true;
		f += step;
	}
}

// Only fromFrame and finalFrame are presented here; the frames between are just set before each
// wait. finalFrame is written after the walk, even when a fast-forward cut it short. An
// interruption that is not a fast-forward returns false and leaves the current intermediate frame
// in place. These frames bypass any AnimationFrameRange map, though the sprite's own frame map
// still applies.
bool SceneAnimationPlayer::transitionInternal(ResourceSpriteLayer &layer, const AnimationTransition &transition,
                                              bool present) {
	if (!_delegate || transition.fromFrame > 255 || transition.toFrame > 255 ||
	    _delegate->animationPlaybackShouldStop())
		return false;
	const int step = transition.toFrame < transition.fromFrame ? -1 : 1;
	uint32 f = transition.fromFrame;
	layer.setFrame((uint8)f);
	if (present) {
		_delegate->presentAnimationFrame();
		if (_delegate->animationPlaybackShouldStop())
			return false;
	}
	while (f != transition.toFrame) {
		if (_delegate->waitForAnimationFrame(transition.frameMillis, transition.allowSkip)) {
			if (!_delegate->consumeAnimationFastForwardRequest())
				return false;
			break;
		}
		f += step;
		layer.setFrame((uint8)f);
	}
	layer.setFrame(transition.finalFrame);
	if (present) {
		_delegate->presentAnimationFrame();
		return !_delegate->animationPlaybackShouldStop();
	}
	return true;
}

} // namespace Velmora
