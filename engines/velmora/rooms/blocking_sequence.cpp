/*
 * Implements the blocking cut-scene chain. Each step first calls refresh, which aborts the chain
 * for good once the scene says animation playback should stop. Two flags steer the chain. _aborted
 * turns every later step into a no-op. _running stops only the later media steps (frames, walks,
 * speech, sounds, fades); it is cleared when a media step ends unfinished without a skip or
 * step-advance request. Pose and framebuffer-patch steps test only _aborted, so they still apply
 * after a media step was cut short.
 */
#include "rooms/blocking_sequence.h"

namespace Velmora {

PlayableScene::BlockingSequence::BlockingSequence(PlayableScene &scene)
    : _scene(scene), _running(true), _aborted(false) {
	// Refreshing here means a sequence built after the stop condition already holds starts out
	// aborted.
	refresh();
}

void PlayableScene::BlockingSequence::abort() {
	_running = false;
	_aborted = true;
}

void PlayableScene::BlockingSequence::refresh() {
	// Abort is one-way: nothing in the sequence ever sets _aborted back to false.
	if (_scene.animationPlaybackShouldStop())
		abort();
}

bool PlayableScene::BlockingSequence::beginStep() {
	refresh();
	return !_aborted;
}

bool PlayableScene::BlockingSequence::canRun() {
	refresh();
	return _running;
}

bool PlayableScene::BlockingSequence::canFinalize() {
	refresh();
	return !_aborted;
}

void PlayableScene::BlockingSequence::finishMediaStep(bool completed) {
	if (!completed) {
		// A step-advance request uses itself up along with any pending skip, so only this step is
		// cut and the chain goes on. A pending skip on its own leaves _running true and the skip
		// flag set. With neither request, _running drops and later media steps are skipped.
		if (_scene._stepAdvanceRequested) {
			_scene._stepAdvanceRequested = false;
			_scene._skipRequested = false;
		} else if (!_scene._skipRequested) {
			_running = false;
		}
	}
	refresh();
}

ResourceSpriteLayer *PlayableScene::BlockingSequence::activeSprite(uint32 layer) {
	SceneLayerStack::LayerState *state = _scene._layerStack.activeLayer(layer);
	return state ? &state->sprite : nullptr;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::layerFrames(uint32 layer,
                                                                              const AnimationFrameRange &range) {
	if (beginMediaStep()) {
		// A missing active layer counts as an unfinished step, just like a false result from the
		// player.
		ResourceSpriteLayer *sprite = activeSprite(layer);
		finishMediaStep(sprite && _scene._animationPlayer.playInternal(*sprite, range, false));
	}
	return *this;
}

PlayableScene::BlockingSequence &
PlayableScene::BlockingSequence::presentedLayerFrames(uint32 layer, const AnimationFrameRange &range) {
	if (beginMediaStep()) {
		ResourceSpriteLayer *sprite = activeSprite(layer);
		finishMediaStep(sprite && _scene._animationPlayer.playInternal(*sprite, range, true));
	}
	return *this;
}

PlayableScene::BlockingSequence &
PlayableScene::BlockingSequence::presentedLayerTransition(uint32 layer, const AnimationTransition &transition) {
	if (beginMediaStep()) {
		ResourceSpriteLayer *sprite = activeSprite(layer);
		finishMediaStep(sprite && _scene._animationPlayer.transitionInternal(*sprite, transition, true));
	}
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::resourceLayerFrames(
    uint32 layer, uint32 chunk, uint16 sprite, const uint8 *frameMap, uint32 frameMapLength,
    const AnimationFrameRange &range, bool clearWhenDone) {
	if (beginMediaStep())
		finishMediaStep(
		    _scene.playResourceLayerSequence(layer, chunk, sprite, frameMap, frameMapLength, range, clearWhenDone));
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::actorReplacement(const ActionOverlaySpec &spec) {
	if (beginMediaStep()) {
		// The replacement's outcome is not checked, so it never clears _running; only the refresh
		// can stop the chain here.
		_scene.runActorReplacement(spec);
		refresh();
	}
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::actorReplacement(uint32 chunk, uint32 sprite,
                                                                                   const uint8 *frameTable,
                                                                                   uint32 tableLength,
                                                                                   uint32 frameMillis) {
	return actorReplacement(ActionOverlaySpec(chunk, sprite, frameTable, tableLength, frameMillis));
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::fadeFromBlack() {
	if (beginMediaStep()) {
		// Here a true result from the fade is what stops the later media steps.
		if (_scene.fadePaletteFromBlack())
			_running = false;
		refresh();
	}
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::actorPath(const SceneActorPose &pose, uint8 cel,
                                                                            bool stopOnSkip) {
	if (beginMediaStep()) {
		// The walk's result replaces _running directly. A false walk skips later media steps
		// without going through the skip handling in finishMediaStep.
		_running = _scene.walkActiveActorTo(pose.x, pose.y, pose.facing, cel, stopOnSkip);
		refresh();
	}
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::primarySpeech(uint16 textId, uint8 variant,
                                                                                uint16 x, uint16 y, uint8 r,
                                                                                uint8 g, uint8 b) {
	if (beginMediaStep()) {
		// Only starts the line; the step does not wait for it to end.
		_scene.beginPrimarySpeechLine(textId, variant, x, y, r, g, b);
		refresh();
	}
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::secondarySpeech(uint16 textId, uint8 variant) {
	if (beginMediaStep()) {
		_scene.beginSecondarySpeechLine(textId, variant);
		refresh();
	}
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::sound(uint16 sample, uint8 volume) {
	if (beginMediaStep())
		_scene._soundPlayers[0].playSample(sample, volume, false);
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::loopingSound(uint16 sample, uint8 volume) {
	if (beginMediaStep())
		_scene._soundPlayers[0].playSampleLooping(sample, volume);
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::stopSound() {
	// Has no step check, so a sound started earlier, looping ones included, can always be
	// silenced, even after an abort.
	_scene._soundPlayers[0].stop();
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::actorPose(const SceneActorPose &pose, uint8 cel) {
	if (beginStep())
		_scene.setActiveActorPose(pose.x, pose.y, pose.facing, cel);
	return *this;
}

PlayableScene::BlockingSequence &PlayableScene::BlockingSequence::framebufferPatch(uint8 code) {
	if (beginStep())
		_scene.applySceneStateToHotspotsAndPatches(code);
	return *this;
}

} // namespace Velmora
