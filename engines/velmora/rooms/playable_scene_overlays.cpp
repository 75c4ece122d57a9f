/*
 * Runs the scene's timed visual sequences: overlay animations stepped from a spec, delta clip
 * frames patched into the framebuffer, transition renderer frames, palette fades, and full-screen
 * delta animations. Each sequence waits in short slices while polling events. An interruption with
 * _stepAdvanceRequested set finishes the rest at once instead of dropping it, and clears both skip
 * flags. The full-screen animation saves the room's frame, palette and viewport first and restores
 * them behind a black palette. The overlay player's begin and finish calls bracket each overlay
 * run, with the state returned by begin handed back to finish.
 */
#include "rooms/playable_scene.h"

#include "backend/system.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "delta_clip.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint32 kWaitSliceMillis = 10;
// 22 passes of 3 cover the whole 0..63 range: 22 × 3 = 66.
const uint32 kFadePasses = 22;
const uint8 kFadeStep = 3;
const uint32 kPaletteBytes = 768;
// Frame indices are cast to uint8, so 256 frames (0..255) is the most a full-screen animation can
// address.
const uint32 kMaxFullscreenFrames = 256;

} // namespace

// --- Action overlays -------------------------------------------------------------------

void PlayableScene::runActionOverlay(const ActionOverlaySpec &spec, SceneAnimationStratum stratum,
                                     bool replacesActor) {
	// begin returns the player's earlier state, which finish restores when the run ends.
	const bool previous = _overlayPlayer.begin(spec.arenaChunk, spec.stripFrameCount, spec.frameTable,
	                                           spec.frameTableLength, stratum, replacesActor,
	                                           spec.drawsThroughBackgroundRestore);
	const uint32 steps = spec.stepCount();
	// Sets the image for a step and fires every frame event whose firesAt accepts that step.
	auto showStep = [&](uint32 step) {
		_overlayPlayer.setFrame(spec.imageOfStep(step));
		for (const AnimationFrameEvent &event : spec.frameEvents) {
			if (event.firesAt(step))
				handleAnimationFrameEvent(event, step);
		}
	};
	// startFrame is clamped to the step count, so a start at or past the end runs no step at all.
	for (uint32 step = MIN(spec.startFrame, steps); step < steps && !_engine->shouldQuit(); ++step) {
		showStep(step);
		// The last step is drawn and presented here unless the spec skips the final redraw;
		// otherwise it only waits like the others.
		if (step + 1 == steps && !spec.skipsFinalRedraw) {
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
			break;
		}
		// With frameMillis 0 the steps run back to back with no wait, stopping only if playback
		// should stop.
		if (spec.frameMillis == 0) {
			if (animationPlaybackShouldStop())
				break;
			continue;
		}
		// A wait that runs its full length returns false, and the loop moves to the next step.
		if (!waitSceneMillis(spec.frameMillis, spec.allowSkip))
			continue;
		// An interruption without a step advance request stops here, and the remaining steps are
		// never shown.
		if (animationPlaybackShouldStop() || !_stepAdvanceRequested)
			break;
		// Enter or Space: the rest of the steps at once, without waits or drawing.
		_stepAdvanceRequested = false;
		_skipRequested = false;
		for (uint32 rest = step + 1; rest < steps; ++rest)
			showStep(rest);
		break;
	}
	_overlayPlayer.finish(previous);
}

void PlayableScene::runSceneOverlay(const ActionOverlaySpec &spec) {
	// Without an explicit stratum, a scene overlay draws in front of the actor and doesn't replace
	// it.
	runActionOverlay(spec, spec.hasStratum ? spec.stratum : kSceneStratumInFrontOfActor, false);
}

void PlayableScene::runSceneOverlay(uint32 arenaChunk, uint32 stripFrameCount, const uint8 *frameTable,
                                    uint32 frameTableLength, uint32 frameMillis) {
	runSceneOverlay(ActionOverlaySpec(arenaChunk, stripFrameCount, frameTable, frameTableLength, frameMillis));
}

void PlayableScene::runActorReplacement(const ActionOverlaySpec &spec) {
	// Without an explicit stratum, the replacement draws in the actor-replacement stratum with
	// replacesActor set.
	runActionOverlay(spec, spec.hasStratum ? spec.stratum : kSceneStratumActorReplacement, true);
}

void PlayableScene::runActorReplacement(uint32 arenaChunk, uint32 stripFrameCount, const uint8 *frameTable,
                                        uint32 frameTableLength, uint32 frameMillis) {
	runActorReplacement(ActionOverlaySpec(arenaChunk, stripFrameCount, frameTable, frameTableLength, frameMillis));
}

// --- Delta clips ----------------------------------------------------------------------------

bool PlayableScene::drawClipFrameDeltaFromResource(const Common::Array<uint8> &clip, uint32 offset, uint32 size,
                                                   uint32 frameCount, uint8 frame) {
	Graphics::ManagedSurface &target = _surfaces.sceneFramebuffer;
	// The decoder may write no more than the smaller of the framebuffer's byte count and height ×
	// pitch. The surface is marked dirty whether or not the frame decoded.
	const bool drawn = drawResourceDeltaClipFrame(clip, offset, size, frameCount, frame, framebufferPixels(target),
	                                              MIN<uint32>(framebufferByteCount(), (uint32)target.h * (uint32)target.pitch));
	target.markAllDirty();
	return drawn;
}

bool PlayableScene::drawClipFrameDelta(uint32 chunk, uint32 frameCount, uint8 frame) {
	// An invalid chunk draws nothing and returns false.
	if (!_resources.chunkTable.isValidChunk(chunk))
		return false;
	return drawClipFrameDeltaFromResource(_resources.arena, _resources.slotOffset(chunk), _resources.slotSize(chunk),
	                                      frameCount, frame);
}

// Returns false when the full time passed, and true when pollEvents reported input or the flow is
// being left. Each sleep is at most 10 ms or the time left.
bool PlayableScene::waitDeltaClipFrameMillis(uint32 ms) {
	const uint32 start = g_system->getMillis();
	while (!_engine->shouldLeaveCurrentFlow()) {
		const uint32 passed = g_system->getMillis() - start;
		if (passed >= ms)
			return false;
		if (pollEvents(true))
			return true;
		g_system->delayMillis(MIN(ms - passed, kWaitSliceMillis));
	}
	return true;
}

void PlayableScene::playDeltaClip(uint32 chunk, uint32 frameCount, uint32 endFrame, uint32 frameMillis,
                                  uint32 startFrame) {
	// The end is clamped to frameCount; a startFrame at or past it plays nothing.
	const uint32 end = MIN(endFrame, frameCount);
	for (uint32 f = startFrame; f < end; ++f) {
		if (_engine->shouldLeaveCurrentFlow())
			return;
		drawClipFrameDelta(chunk, frameCount, (uint8)f);
		presentFrame(nullptr, nullptr, true);
		if (!waitDeltaClipFrameMillis(frameMillis))
			continue;
		if (_engine->shouldLeaveCurrentFlow())
			return;
		// A skip: the frames left are patched in at once and shown together.
		if (_stepAdvanceRequested) {
			_stepAdvanceRequested = false;
			_skipRequested = false;
		}
		// Every remaining delta is applied in order, then shown with one present. This happens for
		// any interruption other than leaving, with or without an advance request.
		for (uint32 rest = f + 1; rest < end; ++rest)
			drawClipFrameDelta(chunk, frameCount, (uint8)rest);
		presentFrame(nullptr, nullptr, true);
		return;
	}
}

// --- Transition frames ----------------------------------------------------------------------

bool PlayableScene::playTransitionFrames(TransitionFrameRenderer &renderer, uint8 firstFrame, uint8 lastFrame,
                                         uint32 frameMillis, TransitionFrameMode mode, bool allowSkip) {
	// Zero frame time or a reversed range returns false without drawing.
	if (frameMillis == 0 || firstFrame > lastFrame)
		return false;
	renderer.drawFrame(firstFrame);
	presentFrame(nullptr, nullptr, true);
	uint8 frame = firstFrame;
	uint32 accumulated = 0;
	uint32 last = g_system->getMillis();
	// In every-frame mode each frame in between is drawn, so cumulative renderers stay consistent.
	// Other modes jump straight to the target.
	auto drawUpTo = [&](uint8 target) {
		if (mode == kTransitionFrameEveryFrame) {
			while (frame < target)
				renderer.drawFrame(++frame);
		} else {
			frame = target;
			renderer.drawFrame(frame);
		}
		presentFrame(nullptr, nullptr, true);
	};
	while (frame < lastFrame) {
		if (animationPlaybackShouldStop())
			break;
		// On input, leaving returns false. Otherwise the last frame is drawn, and the result is
		// true only for an Enter or Space advance.
		if (pollEvents(allowSkip)) {
			if (_engine->shouldLeaveCurrentFlow())
				return false;
			drawUpTo(lastFrame);
			const bool advanced = _stepAdvanceRequested;
			if (advanced) {
				_stepAdvanceRequested = false;
				_skipRequested = false;
			}
			return advanced;
		}
		// A slow pass counts as at most one capped tick, for the room and for the frames alike.
		const uint32 now = g_system->getMillis();
		const uint32 elapsed = MIN(now - last, GameplayLoop::kMaxElapsedMillis);
		last = now;
		if (elapsed) {
			advanceTransitionAnimation(elapsed);
			accumulated += elapsed;
		}
		// Frames are counted off in whole periods. With frameMillis 50 and 130 ms accumulated, the
		// target moves two frames on and 30 ms carries over.
		if (accumulated >= frameMillis) {
			uint8 target = frame;
			while (accumulated >= frameMillis && target < lastFrame) {
				accumulated -= frameMillis;
				++target;
			}
			drawUpTo(target);
		}
		// Sleeps until the next frame is due, but never more than 10 ms.
		if (frame < lastFrame)
			g_system->delayMillis(MIN(kWaitSliceMillis, frameMillis - MIN(accumulated, frameMillis)));
	}
	// True only when the last frame was reached and nothing asked playback to stop.
	return frame >= lastFrame && !animationPlaybackShouldStop();
}

// --- Palette fades ----------------------------------------------------------------------------

namespace {

/** Moves every byte whose reference value is at least `threshold` one fade step toward `toward`. */
void fadePass(Common::Array<byte> &palette, const Common::Array<byte> &reference, uint8 threshold, bool rising) {
	// Only as many bytes as both arrays hold are touched.
	for (uint32 i = 0; i < palette.size() && i < reference.size(); ++i) {
		if (reference[i] < threshold)
			continue;
		if (rising)
			palette[i] = (byte)MIN<uint32>(palette[i] + kFadeStep, reference[i]);
		else
			palette[i] = palette[i] > kFadeStep ? (byte)(palette[i] - kFadeStep) : 0;
	}
}

} // namespace

bool PlayableScene::runPaletteFade(const Common::Array<byte> &reference, bool rising) {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	for (uint32 pass = 0; pass < kFadePasses; ++pass) {
		if (_engine->shouldLeaveCurrentFlow())
			return true;
		// Rising, the bytes with the highest targets start first; falling, every byte starts at once.
		const uint8 threshold = (uint8)(rising ? 63 - pass * kFadeStep : MIN<uint32>(pass * kFadeStep, 63));
		fadePass(palette, reference, threshold, rising);
		presentFrame(nullptr, nullptr, false);
		// The last pass is shown and counts as a full fade, without a final poll.
		if (pass + 1 == kFadePasses)
			return false;
		// Returns true when input interrupted the fade or the flow is being left. False means it
		// ran all passes.
		if (pollEvents(false))
			return true;
		g_system->delayMillis(kWaitSliceMillis);
	}
	return false;
}

bool PlayableScene::fadePaletteFromBlack() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// The caption colours are written into the palette first, so the fade rises to them too.
	if (!_captionText.empty())
		applySceneCaptionPalette(palette, _captionColours[1]);
	// The target is copied before the bytes are zeroed, because the fade reads its reference while
	// the working palette changes.
	const Common::Array<byte> target = palette;
	for (byte &b : palette)
		b = 0;
	return runPaletteFade(target, true);
}

bool PlayableScene::fadePaletteToBlack() {
	const Common::Array<byte> source = _surfaces.workingPalette;
	return runPaletteFade(source, false);
}

// --- Fullscreen delta animations --------------------------------------------------------------

bool PlayableScene::waitFullscreenAnimationFrame(uint32 ms, bool allowSkip) {
	const uint32 start = g_system->getMillis();
	uint32 last = start;
	// Room animation advances by capped elapsed time while the wait lasts. Returns true when
	// playback should stop, including after input.
	while (!animationPlaybackShouldStop()) {
		if (pollEvents(allowSkip))
			return true;
		const uint32 now = g_system->getMillis();
		if (now != last)
			advanceFullscreenAnimation(MIN(now - last, GameplayLoop::kMaxElapsedMillis));
		last = now;
		const uint32 passed = now - start;
		if (passed >= ms)
			break;
		g_system->delayMillis(MIN(kWaitSliceMillis, ms - passed));
	}
	return animationPlaybackShouldStop();
}

bool PlayableScene::playFullscreenDeltaAnimation(const Common::Array<uint8> &firstFrameBlocks,
                                                 const Common::Array<uint8> &palette,
                                                 const Common::Array<uint8> &deltaClip, uint32 frameCount,
                                                 uint32 frameMillis) {
	// The palette must be exactly 768 bytes, the frame count in 1..256, and the clip must hold at
	// least 4 bytes per frame.
	if (palette.size() != kPaletteBytes || frameCount == 0 || frameCount > kMaxFullscreenFrames ||
	    deltaClip.size() / 4 < frameCount) {
		warning("%s fullscreen delta animation has invalid resources", sceneDebugName());
		return false;
	}
	Graphics::ManagedSurface &framebuffer = _surfaces.sceneFramebuffer;
	Graphics::ManagedSurface savedFrame;
	savedFrame.copyFrom(framebuffer);
	const Common::Array<byte> savedPalette = _surfaces.workingPalette;
	const uint16 savedViewportX = _viewportX;
	auto showPalette = [&](const Common::Array<byte> &bytes) {
		_surfaces.workingPalette = bytes;
		_surfaces.presentationPalette.markAllDirty();
		presentFrame(nullptr, nullptr, false);
	};
	const Common::Array<byte> black(kPaletteBytes, 0);

	// Blacking out first hides the cleared framebuffer and the first frame until the animation's
	// palette goes in.
	showPalette(black);
	_viewportX = 0;
	framebuffer.clear(0);
	drawResourceBlockList(firstFrameBlocks, 0, framebuffer, 0);
	presentFrame(nullptr, nullptr, false);
	showPalette(palette);

	bool complete = true;
	// Stops early on a stop request, a frame that fails to decode, or an interrupted wait.
	for (uint32 f = 0; f < frameCount && complete; ++f) {
		if (animationPlaybackShouldStop()) {
			complete = false;
		} else if (!drawClipFrameDeltaFromResource(deltaClip, 0, deltaClip.size(), frameCount, (uint8)f)) {
			warning("%s failed to decode fullscreen delta frame %u", sceneDebugName(), f);
			complete = false;
		} else {
			presentFrame(nullptr, nullptr, false);
			complete = !waitFullscreenAnimationFrame(frameMillis, false);
		}
	}

	// The room's frame and composite are rebuilt under a black palette, and only then is the saved
	// palette shown, so the restore itself is never visible.
	showPalette(black);
	framebuffer.copyRectToSurface(savedFrame, 0, 0, savedFrame.getBounds());
	_viewportX = savedViewportX;
	presentFrame(nullptr, nullptr, false);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
	showPalette(savedPalette);
	return complete && !animationPlaybackShouldStop();
}

} // namespace Velmora
