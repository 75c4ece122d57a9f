/*
 * Moves the active actor along queued paths and keeps the viewport and footstep sounds in step
 * with it. Walkability is read from the saved framebuffer: each pixel's colour indexes a palette
 * mask, so floor searches and footsteps both depend on the room picture. A path is queued into
 * _pathController from the actor's current pose. It is then played either blocking, frame by frame
 * with waits, or concurrently, advanced by elapsed time in advanceConcurrentActorPath until it
 * finishes, is cancelled or is forced to its end. Both playback modes start at frame 1 and copy
 * each frame into the actor's position, facing, cel and draw order.
 */
#include "rooms/playable_scene.h"

#include "common/debug.h"

#include "debug_channels.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Walk targets further right than this are pulled back before the floor search, and 478 is the
// last row of the downward scan, one above the bottom row 479.
const int kWalkTargetMaxX = 783;
const int kLastFloorScanRow = 478;
// The footstep sample table sits at entries 1280..1535 of the working palette mask, one entry per
// framebuffer colour 0..255.
const uint32 kMaskFootstepTable = 1280;
const uint32 kMaskFootstepTableEnd = 1536;
const uint8 kFootstepVolume = 100;
const uint16 kViewportLimit = 384;
// Poll interval while finishConcurrentActorPath waits for a concurrent walk to end.
const uint32 kFinishWaitMillis = 10;

// Cels 4 and 10 are the frames on which a step sounds during a walk.
bool isFootstepCel(uint8 cel) {
	return cel == 4 || cel == 10;
}

} // namespace

// Returns the mask entry for the saved framebuffer colour at (x, y) in a 1024 by 480 picture. It
// returns 0 off the picture, with no mask, or when the colour lies beyond the mask; for example,
// (10, 2) reads offset 10 + 1024 * 2 = 2058.
uint8 PlayableScene::walkableMaskAt(int x, int y) const {
	if (x < 0 || y < 0 || x >= 1024 || y >= 480 || _surfaces.walkableMask.empty())
		return 0;
	const uint32 offset = (uint32)x + 1024u * (uint32)y;
	if (!_surfaces.isFramebufferOffsetValid(offset))
		return 0;
	const uint8 colour = _surfaces.savedFramebufferPixelAt(offset);
	return colour < _surfaces.walkableMask.size() ? _surfaces.walkableMask[colour] : 0;
}

// Copies the region table and zeroes every entry above the configured maximum region, so only
// colours of regions up to that bound count as walkable in walkableMaskAt.
void PlayableScene::rebuildWalkablePaletteMask() {
	_surfaces.walkableMask = _surfaces.regionTable;
	for (uint32 i = 0; i < _surfaces.walkableMask.size(); i++)
		if (_surfaces.walkableMask[i] > _config.walkablePaletteMaxRegion)
			_surfaces.walkableMask[i] = 0;
}

// Moves (x, y) onto walkable floor and returns whether the result is walkable. A room's custom
// adjustment wins if it reports handling the point. Otherwise x is clamped to 783, rows are
// scanned downward from y to 478, then upward from 479 (or from y when it is past 478) to 1, and
// finally row 0 is tried with y left at 0.
bool PlayableScene::adjustWalkTargetToFloorMask(int &x, int &y) const {
	if (adjustCustomWalkTargetToFloorMask(x, y))
		return walkableMaskAt(x, y) != 0;
	if (x > kWalkTargetMaxX)
		x = kWalkTargetMaxX;
	// A negative y starts the downward scan at row 0, and a y above 478 skips it.
	for (int row = MAX(y, 0); row <= kLastFloorScanRow; row++) {
		if (walkableMaskAt(x, row)) {
			y = row;
			return true;
		}
	}
	// Rows from 480 on read as 0 in walkableMaskAt, so a start below the picture in effect begins
	// at 479.
	for (int row = y > kLastFloorScanRow ? y : 479; row >= 1; row--) {
		if (walkableMaskAt(x, row)) {
			y = row;
			return true;
		}
	}
	y = 0;
	return walkableMaskAt(x, 0) != 0;
}

void PlayableScene::resetActorPathStepDeltas() {
	_pathController.resetStepDeltas(actorPathStepDeltaTable(), actorPathStepDeltaTableSize());
}

// Lets the room prepare its route first, then queues a path from the start to the target,
// beginning in the actor's current draw order, facing and cel. The frames stay in _pathController
// for the playback methods; the debug lines only report them.
void PlayableScene::queueActorPathWithPaletteRegionRouting(int startX, int startY, int targetX, int targetY,
                                                           uint8 finalFacing, uint8 finalCel) {
	prepareCustomActorPathRoute(startX, startY);
	debugC(1, kDebugWalking,
	       "%s queue path: start=(%d,%d) startRegion=%u initialDrawOrder=%u facing=%u cel=%u target=(%d,%d) "
	       "targetRegion=%u finalFacing=%u finalCel=%u",
	       sceneDebugName(), startX, startY, paletteRegionAt(startX, startY), _activeActorRegion, _activeActorFacing,
	       _activeActorCel, targetX, targetY, paletteRegionAt(targetX, targetY), finalFacing, finalCel);
	_pathController.queueWithPaletteRegionRouting(*this, startX, startY, targetX, targetY, _activeActorRegion,
	                                              _activeActorFacing, _activeActorCel, finalFacing, finalCel,
	                                              kKeepFacing, kKeepCel, actorPathStepDeltaTable(),
	                                              actorPathStepDeltaTableSize());
	const Common::Array<ActorPathFrame> &frames = _pathController.frames();
	if (frames.empty()) {
		debugC(1, kDebugWalking, "%s queued empty path", sceneDebugName());
		return;
	}
	const ActorPathFrame &f = frames.front();
	const ActorPathFrame &l = frames.back();
	debugC(1, kDebugWalking,
	       "%s queued path frames=%u first=(%d,%d f=%u c=%u d=%u) last=(%d,%d f=%u c=%u d=%u)", sceneDebugName(),
	       (uint32)frames.size(), f.x, f.y, f.facing, f.cel, f.drawOrder, l.x, l.y, l.facing, l.cel, l.drawOrder);
}

void PlayableScene::applyPathFrame(const ActorPathFrame &frame) {
	_activeActorX = frame.x;
	_activeActorY = frame.y;
	_activeActorFacing = frame.facing;
	_activeActorCel = frame.cel;
	// The frame's drawOrder becomes the actor's region value, which the next queued path uses as
	// its starting draw order.
	_activeActorRegion = frame.drawOrder;
}

// Sounds a footstep on cels 4 and 10, and also on the last frame when no step has sounded yet, so
// even a walk without those cels ends on one step. playBlockingWalkFrames resets the flag before
// and after its walk.
void PlayableScene::applyFootstepRule(uint32 frameIndex) {
	const ActorPathFrame &frame = _pathController.frames()[frameIndex];
	const bool last = frameIndex + 1 == _pathController.frames().size();
	if (isFootstepCel(frame.cel) || (last && !_concurrentPathFootstepSounded)) {
		playActiveActorFootstep();
		_concurrentPathFootstepSounded = true;
	}
}

// Queues a path from the actor's position and arms concurrent playback from frame 1, so frame 0 is
// never played. Only a path of two or more frames marks the actor as walking; true means playback
// has started.
bool PlayableScene::queueConcurrentPath(int targetX, int targetY, uint8 finalFacing, uint8 finalCel,
                                        uint32 frameMillis) {
	clearConcurrentPathState();
	queueActorPathWithPaletteRegionRouting(_activeActorX, _activeActorY, targetX, targetY, finalFacing, finalCel);
	_concurrentPathNextFrame = 1;
	_concurrentPathFrameMillis = frameMillis;
	// Starting the follow point at the actor keeps advanceViewportScroll from seeing movement
	// before the first step.
	_viewportFollowX = _activeActorX;
	const bool walks = _pathController.frames().size() > 1;
	_concurrentPathActive = walks;
	_activeActorWalking = walks;
	return walks;
}

// When no walk started, a single-frame path is applied at once. An empty one places the actor
// straight at the target pose only if placeWhenEmpty is set; otherwise the actor stays where it
// stands.
void PlayableScene::startConcurrentActorPath(int targetX, int targetY, uint8 finalFacing, uint8 finalCel,
                                             uint32 frameMillis, bool placeWhenEmpty) {
	if (queueConcurrentPath(targetX, targetY, finalFacing, finalCel, frameMillis))
		return;
	if (_pathController.frames().size() == 1)
		applyPathFrame(_pathController.frames()[0]);
	else if (placeWhenEmpty)
		setActiveActorPose(targetX, targetY, finalFacing, finalCel);
}

// Like startConcurrentActorPath, but at the player walk pace, with footsteps and an action run on
// arrival. It returns false, with no action queued, when the path has fewer than two frames.
bool PlayableScene::startPlayerDirectedActorPath(int targetX, int targetY, uint8 finalFacing, uint8 finalCel,
                                                 uint16 actionId) {
	if (queueConcurrentPath(targetX, targetY, finalFacing, finalCel, kPlayerWalkFrameMillis)) {
		_concurrentPathPlayerDirected = true;
		_concurrentPathPendingAction = actionId;
		return true;
	}
	if (_pathController.frames().size() == 1)
		applyPathFrame(_pathController.frames()[0]);
	return false;
}

// Applies as many frames as whole frame periods have built up and keeps the remainder: with 60 ms
// frames and 130 ms built up, two frames are applied and 10 ms carry over. Once the next frame
// passes the end, the state is cleared, and a player-directed walk with a non-zero action runs
// that action.
void PlayableScene::advanceConcurrentActorPath(uint32 elapsedMillis) {
	if (!_concurrentPathActive)
		return;
	_concurrentPathElapsedMillis += elapsedMillis;
	const uint32 frameCount = _pathController.frames().size();
	// A frame period of 0 advances no frames.
	if (_concurrentPathFrameMillis != 0 && _concurrentPathElapsedMillis >= _concurrentPathFrameMillis) {
		uint32 n = _concurrentPathElapsedMillis / _concurrentPathFrameMillis;
		_concurrentPathElapsedMillis %= _concurrentPathFrameMillis;
		for (; n > 0 && _concurrentPathNextFrame < frameCount; n--) {
			applyPathFrame(_pathController.frames()[_concurrentPathNextFrame]);
			if (_concurrentPathPlayerDirected)
				applyFootstepRule(_concurrentPathNextFrame);
			_concurrentPathNextFrame++;
		}
	}
	if (_concurrentPathNextFrame < frameCount)
		return;
	// Both values are read before clearConcurrentPathState, so the arrival action comes from the
	// path that just ended.
	const bool directed = _concurrentPathPlayerDirected;
	const uint16 action = _concurrentPathPendingAction;
	clearConcurrentPathState();
	if (directed && action != 0)
		runGameplayAction(action);
}

void PlayableScene::cancelConcurrentActorPath() {
	clearConcurrentPathState();
}

// Blocks in 10 ms waits until the concurrent path ends; a stop request or a skipped wait breaks
// out and snaps the actor to the path's last frame. After an interruption that does not leave the
// current flow, a pending step-advance request is used up together with the skip request.
void PlayableScene::finishConcurrentActorPath(bool allowSkip) {
	bool interrupted = false;
	while (_concurrentPathActive) {
		if (animationPlaybackShouldStop() || waitSceneMillis(kFinishWaitMillis, allowSkip)) {
			interrupted = true;
			break;
		}
	}
	if (_concurrentPathActive && !_pathController.frames().empty())
		applyPathFrame(_pathController.frames().back());
	clearConcurrentPathState();
	if (interrupted && !_engine->shouldLeaveCurrentFlow() && _stepAdvanceRequested) {
		_stepAdvanceRequested = false;
		_skipRequested = false;
	}
}

// Plays the queued path frame by frame from frame 1, sounding footsteps and waiting the player
// walk pace after each frame. It returns true only when a wait reports an interruption. A quit, or
// an already pending skip when endOnPendingSkip is set, ends the loop with false, and the actor
// stays on the last applied frame.
bool PlayableScene::playBlockingWalkFrames(bool endOnPendingSkip) {
	const Common::Array<ActorPathFrame> &frames = _pathController.frames();
	_activeActorWalking = true;
	_viewportFollowX = _activeActorX;
	_concurrentPathFootstepSounded = false;
	bool interrupted = false;
	for (uint32 i = 1; i < frames.size() && !(endOnPendingSkip && _skipRequested); i++) {
		if (_engine->shouldQuit())
			break;
		applyPathFrame(frames[i]);
		applyFootstepRule(i);
		if (waitSceneMillis(kPlayerWalkFrameMillis, true)) {
			interrupted = true;
			break;
		}
	}
	_activeActorWalking = false;
	_concurrentPathFootstepSounded = false;
	return interrupted;
}

// Uses up a step-advance request along with any skip request. It returns false, leaving a lone
// skip pending, when no step advance was asked for.
bool PlayableScene::consumeStepAdvanceRequest() {
	if (!_stepAdvanceRequested)
		return false;
	_stepAdvanceRequested = false;
	_skipRequested = false;
	return true;
}

// Walks the actor to (x, y) and blocks until done. True means the actor reached the end of the
// path or no walk was needed. False means the flow is being left, or, with stopOnSkip, the walk
// was cut short and the actor stays where it stopped with both requests cleared.
bool PlayableScene::walkActiveActorTo(int x, int y, uint8 finalFacing, uint8 finalCel, bool stopOnSkip) {
	queueActorPathWithPaletteRegionRouting(_activeActorX, _activeActorY, x, y, finalFacing, finalCel);
	const Common::Array<ActorPathFrame> &frames = _pathController.frames();
	if (frames.size() <= 1) {
		drawAndPresent();
		return true;
	}
	if (!playBlockingWalkFrames(false)) {
		drawAndPresent();
		return !_engine->shouldLeaveCurrentFlow();
	}
	if (_engine->shouldLeaveCurrentFlow())
		return false;
	if (stopOnSkip) {
		_stepAdvanceRequested = false;
		_skipRequested = false;
		drawAndPresent();
		return false;
	}
	// A skip without stopOnSkip finishes the walk at once: the actor jumps to the last frame and
	// the viewport follow point moves with it.
	applyPathFrame(frames.back());
	_viewportFollowX = frames.back().x;
	consumeStepAdvanceRequest();
	drawAndPresent();
	return true;
}

// Shows the actor standing at the start with the viewport centred on it, then walks it to (x1, y1)
// keeping its facing, with cel 0. It then sets the final pose at (x1, y1) with the last frame's
// facing, whether or not the walk was cut short; leaving the current flow returns before that
// final pose.
void PlayableScene::runEntryPath(int x0, int y0, uint8 facing, int x1, int y1) {
	setActiveActorPose(x0, y0, facing, 0);
	centerViewportOnActor(x0);
	drawAndPresent();
	queueActorPathWithPaletteRegionRouting(x0, y0, x1, y1, kKeepFacing, 0);
	const Common::Array<ActorPathFrame> &frames = _pathController.frames();
	// Escape alone stays pending for the caller; Enter and Space are used up.
	if (playBlockingWalkFrames(true) && !_engine->shouldLeaveCurrentFlow())
		consumeStepAdvanceRequest();
	if (_engine->shouldLeaveCurrentFlow())
		return;
	// An empty path keeps the starting facing.
	const uint8 endFacing = frames.empty() ? facing : frames.back().facing;
	setActiveActorPose(x1, y1, endFacing, 0);
	_viewportFollowX = x1;
	drawAndPresent();
}

// Plays the footstep sample chosen by the floor colour under the actor's feet, read from the saved
// framebuffer. Colour c selects mask entry 1280 + c, so nothing plays when the mask is shorter
// than 1536 entries or the actor is off the 1024 by 480 picture.
void PlayableScene::playActiveActorFootstep() {
	const Common::Array<byte> &mask = _surfaces.workingPaletteMask;
	if (_activeActorX < 0 || _activeActorX > 1023 || _activeActorY < 0 || _activeActorY > 479 ||
	    mask.size() < kMaskFootstepTableEnd)
		return;
	const uint8 colour = _surfaces.savedFramebufferPixelAt((uint32)_activeActorX + 1024u * (uint32)_activeActorY);
	_residentEffects.playSampleAt(mask[kMaskFootstepTable + colour], _activeActorX, viewportXOffset(),
	                              kFootstepVolume);
}

void PlayableScene::playResidentSoundEffect(uint8 sample, uint8 volume) {
	_residentEffects.playSample(sample, volume, nullptr, 0);
}

// Sets the scroll range and starting position from the scene config. A maximum below the minimum
// is raised to it, and the start is pulled into the range: min 100, max 50 and initial 20 give a
// range of 100..100 and a viewport of 100.
void PlayableScene::resetViewportFromScene() {
	// Every configured value is held to the screen's range on both sides.
	const int16 configuredMin = CLIP<int16>(_config.viewport.minX, 0, kViewportLimit);
	const int16 configuredMax = CLIP<int16>(_config.viewport.maxX, 0, kViewportLimit);
	const int16 initial = CLIP<int16>(_config.viewport.initialX, 0, kViewportLimit);
	_viewportMinX = configuredMin;
	// A clipped maximum above 383 can only be 384.
	_viewportMaxX = configuredMax > 383 ? kViewportLimit : MAX(configuredMax, configuredMin);
	_viewportX = initial < (int16)_viewportMinX ? _viewportMinX : MIN<uint16>(initial, _viewportMaxX);
	_viewportFollowX = _activeActorX;
}

// Aims to put x 320 pixels right of the viewport's left edge, pinning to the range ends. Inside
// the range the position is rounded down to a multiple of 4 from x - 318, so x = 500 gives 180 and
// x = 502 gives 184.
void PlayableScene::centerViewportOnActor(int x) {
	if (x - 320 <= _viewportMinX)
		_viewportX = _viewportMinX;
	else if (x - 320 >= _viewportMaxX)
		_viewportX = _viewportMaxX;
	else
		_viewportX = CLIP<int>((x - 318) & ~3, _viewportMinX, _viewportMaxX);
}

// Scrolls by 2 pixels per call when the actor is more than 324 or less than 316 pixels right of
// the viewport's left edge, leaving a dead zone of 316..324. While walking, the view may scroll
// only in the direction the actor moved since the last call. With no scroll range, it only updates
// the follow point.
void PlayableScene::advanceViewportScroll(uint32 elapsedMillis) {
	if (_viewportMinX >= _viewportMaxX) {
		_viewportFollowX = _activeActorX;
		return;
	}
	const int d = _activeActorX - _viewportX;
	bool right = true, left = true;
	if (_activeActorWalking) {
		right = _activeActorX > _viewportFollowX;
		left = _activeActorX < _viewportFollowX;
	}
	if (right && d > 324 && _viewportX < _viewportMaxX)
		_viewportX = MIN<uint16>(_viewportX + 2, _viewportMaxX);
	else if (left && d < 316 && _viewportX > _viewportMinX)
		_viewportX = MAX<int>(_viewportX - 2, _viewportMinX);
	_viewportFollowX = _activeActorX;
}

} // namespace Velmora
