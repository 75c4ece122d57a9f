/*
 * A single animation slot per room plus drawing helpers. begin* functions fill a frame list, store
 * the action to run afterward and start the frame clock. updateRoomAnimation() advances frames by
 * elapsed time, waiting for the hero unless flags allow otherwise, and finishRoomAnimation()
 * passes the action on. An action with an empty frame list is a deferred action that
 * runDeferredAction() executes once the hero is idle. Foreground layers are redrawn from
 * background pixels, and a queued exit becomes nextRoom only after speech and walking end.
 */
#include "dashwick/rooms/room_scene.h"

#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

// Frame duration for held and speech-looped animations, in the same time units as _now.
const uint32 kHoldFrameTime = 80;
// Frame period shared by all ambient animations.
const uint32 kAmbientFrameTime = 80;

} // namespace

// --- The animation slot -------------------------------------------------------------

void DashwickRoomScene::beginAnimation(uint16 action, uint frameCount, const uint8 *list, uint listLength,
                                       bool hidesHero, uint frameDuration) {
	// A zero duration would make the catch-up loop in updateRoomAnimation() never end.
	assert(frameDuration);
	_animationFrames.clear();
	_overlayFrames.clear();
	// All speech and hero flags are reset; callers set them again after this returns.
	_heroAnimation = _animationShownDuringSpeech = _animationLoopsDuringSpeech = animationRunsThroughSpeech = false;
	if (list) {
		for (uint i = 0; i < listLength; ++i)
			_animationFrames.push_back(list[i]);
	} else {
		// Without a list the frames 0 to frameCount-1 play in order, capped at 256 because frame
		// numbers are stored as uint8.
		for (uint i = 0; i < frameCount && i < 256; ++i)
			_animationFrames.push_back((uint8)i);
	}
	_animationAction = action;
	_animationIndex = 0;
	_inventoryStage = 0;
	_animationHidesHero = hidesHero;
	_frameDuration = frameDuration;
	// The frame clock starts at the current time, so the first frame shows for a full duration.
	_frameTime = _now;
}

void DashwickRoomScene::beginRoomAnimation(uint16 action, uint chunk, uint frameCount, const uint8 *list,
                                           uint listLength, bool hidesHero, uint frameDuration) {
	if (!_roomAnimation.load(_archive, chunk, frameCount))
		error("Cannot load Dashwick room %u animation %u", _room, chunk);
	beginAnimation(action, frameCount, list, listLength, hidesHero, frameDuration);
}

void DashwickRoomScene::beginRoomAnimationRange(uint16 action, uint chunk, uint frameCount, uint startFrame,
                                                uint endFrame, bool hidesHero, uint frameDuration) {
	assert(startFrame < frameCount && endFrame < frameCount && frameCount <= 256);
	uint8 list[256];
	uint length = 0;
	// Reverse ranges are allowed: start 5 and end 2 give the list 5, 4, 3, 2. Both ends are
	// included.
	const int step = endFrame < startFrame ? -1 : 1;
	for (int frame = (int)startFrame;; frame += step) {
		list[length++] = (uint8)frame;
		if (frame == (int)endFrame)
			break;
	}
	beginRoomAnimation(action, chunk, frameCount, list, length, hidesHero, frameDuration);
}

void DashwickRoomScene::holdRoomAnimation(uint16 action, uint chunk, uint frameCount, uint frame, bool hidesHero) {
	beginRoomAnimationRange(action, chunk, frameCount, frame, frame, hidesHero, kHoldFrameTime);
	// A one-frame list that stays visible while the hero speaks.
	_animationShownDuringSpeech = true;
}

void DashwickRoomScene::loopRoomAnimationDuringSpeech(uint16 action, uint chunk, uint frameCount, uint startFrame,
                                                      uint endFrame, bool hidesHero) {
	beginRoomAnimationRange(action, chunk, frameCount, startFrame, endFrame, hidesHero, kHoldFrameTime);
	_animationShownDuringSpeech = _animationLoopsDuringSpeech = true;
}

void DashwickRoomScene::beginActorAnimation(uint16 action, uint animation, uint frames, uint count,
                                            uint frameDuration) {
	assert(count <= frames);
	if (!_actor.loadAction(animation, frames))
		error("Cannot load Dashwick actor animation %u", animation);
	// A count of 0 plays every loaded frame. Hero animations are drawn by the actor, so
	// roomAnimationShown() reports false for them.
	beginAnimation(action, count ? count : frames, nullptr, 0, false, frameDuration);
	_heroAnimation = true;
	_actor.setActionFrame(0);
}

void DashwickRoomScene::setRoomAnimationOverlay(uint chunk, uint frameCount, const uint8 *list, uint listLength) {
	if (!_overlayAnimation.load(_archive, chunk, frameCount))
		error("Cannot load Dashwick room %u overlay %u", _room, chunk);
	_overlayFrames.clear();
	for (uint i = 0; i < listLength; ++i)
		_overlayFrames.push_back(list[i]);
}

void DashwickRoomScene::deferAction(uint16 action) {
	// An empty frame list means nothing is drawn or advanced; runDeferredAction() executes the
	// action once the hero is idle.
	_animationAction = action;
	_animationFrames.clear();
}

void DashwickRoomScene::playAnimationFootsteps(uint frame, uint8 surface, const AnimationFootstep *table, uint count) {
	// Every table row for this frame plays, with a random bit choosing between two variants.
	for (uint i = 0; i < count; ++i) {
		if (table[i].frame == frame)
			_audio.playFootstep(surface, (uint8)_random.getRandomBit(), table[i].volume, table[i].x);
	}
}

void DashwickRoomScene::updateRoomAnimation() {
	if (!_animationAction || _animationFrames.empty())
		return;
	// Unless the animation runs through speech, walking always pauses it and speaking pauses it
	// unless it loops during speech. Resetting the clock stops it from catching up on the paused
	// time later.
	const bool held = speaking() || walking();
	if (!animationRunsThroughSpeech && ((speaking() && !_animationLoopsDuringSpeech) || walking())) {
		// The animation waits for the hero.
		_frameTime = _now;
		return;
	}
	// Several frames may be advanced in one update if enough time has passed.
	while (_now - _frameTime >= _frameDuration) {
		_frameTime += _frameDuration;
		// Through-speech animations stop on the last frame while the hero speaks or walks, and
		// finish only when both end.
		if (animationRunsThroughSpeech && _animationIndex + 1 >= _animationFrames.size()) {
			if (held) {
				_frameTime = _now;
				return;
			}
			finishRoomAnimation();
			return;
		}
		if (animationRunsThroughSpeech || _animationIndex + 1 < _animationFrames.size()) {
			++_animationIndex;
			// The frame hook runs for every advanced frame but not when a loop restarts at frame
			// 0.
			handleAnimationFrameHook();
			continue;
		}
		if (_animationLoopsDuringSpeech && speaking()) {
			_animationIndex = 0;
			continue;
		}
		finishRoomAnimation();
		return;
	}
}

void DashwickRoomScene::finishRoomAnimation() {
	const uint16 action = _animationAction;
	_animationAction = 0;
	_animationFrames.clear();
	// Full-game rooms 5000 to 8999 and shack-demo rooms 5000 to 5999 run action + 1000 as a
	// follow-up action, so action 120 continues with 1120; other rooms call their custom finish
	// handler.
	const bool followUp = (_gameType == kDashwickFullGame && _room >= 5000 && _room <= 8999) ||
	                      (_gameType == kDashwickShackDemo && _room >= 5000 && _room <= 5999);
	if (!followUp) {
		finishCustomAnimation(action);
		return;
	}
	execute((uint16)(action + 1000));
}

bool DashwickRoomScene::roomAnimationShown() const {
	if (_heroAnimation || !_animationAction || _animationFrames.empty())
		return false;
	return animationRunsThroughSpeech || (!walking() && (_animationShownDuringSpeech || !speaking()));
}

void DashwickRoomScene::drawRoomAnimation(Graphics::ManagedSurface &view) {
	if (_animationFrames.empty())
		return;
	const uint32 last = _animationFrames.size() - 1;
	// The index is clamped to the last frame; a shorter overlay list likewise holds its final
	// frame.
	_roomAnimation.draw(view, _animationFrames[MIN(_animationIndex, last)], _cameraX, -_cameraY);
	if (!_overlayFrames.empty())
		_overlayAnimation.draw(view, _overlayFrames[MIN<uint32>(_animationIndex, _overlayFrames.size() - 1)], _cameraX,
		                       -_cameraY);
}

void DashwickRoomScene::drawAmbientAnimations(Graphics::ManagedSurface &view, const DashwickAnimation *animations,
                                              uint count) {
	for (uint i = 0; i < count; ++i) {
		// Frames come from global time, so all ambient animations stay in step; for example a time
		// of 1000 gives step 12, frame 2 of a five-frame loop. Animations with no frames are
		// skipped to avoid a modulo by zero.
		if (animations[i].frameCount())
			animations[i].draw(view, (_now / kAmbientFrameTime) % animations[i].frameCount(), _cameraX, -_cameraY);
	}
}

// --- Foregrounds and patches --------------------------------------------------------

bool DashwickRoomScene::loadForeground(uint layer, uint chunk, bool withPixels) {
	assert(layer < ARRAYSIZE(_foreground));
	Common::Array<byte> data;
	// Foreground rectangles are read against the room size, so a room record must be loaded.
	return _archive.readVariableChunk(chunk, data) &&
	       readDashwickForeground(data, _record->width, _record->height, withPixels, _foreground[layer]);
}

void DashwickRoomScene::drawForeground(Graphics::ManagedSurface &view, uint layer) {
	assert(layer < ARRAYSIZE(_foreground));
	for (const Common::Rect &r : _foreground[layer]) {
		Common::Rect source = r;
		// Each rectangle is clipped to the background and moved by the camera. Only its top row is
		// tested against the view height.
		source.clip(Common::Rect(_background.w, _background.h));
		const int x = source.left - _cameraX, y = source.top - _cameraY;
		if (source.isEmpty() || y < 0 || y >= view.h)
			continue;
		// Clip to the view on both sides.
		const int left = MAX(0, -x), right = MIN<int>(source.width(), view.w - x);
		if (left >= right)
			continue;
		view.copyRectToSurface(_background, x + left, y,
		                       Common::Rect((int16)(source.left + left), source.top, (int16)(source.left + right),
		                                    source.bottom));
	}
}

bool DashwickRoomScene::applyPatch(uint chunk) {
	Common::Array<byte> patch;
	return _archive.readVariableChunk(chunk, patch) && applyDashwickPatch(patch, _background, 0, 0);
}

bool DashwickRoomScene::rebuildBackground() {
	return loadBackground() && applyCustomBackgroundPatches();
}

// --- The generic room update --------------------------------------------------------

void DashwickRoomScene::updateGameplay(uint32 elapsed) {
	// Order: custom per-frame work, then a custom sequence may take over the whole update. The
	// animation then advances, and nothing else runs while a film, room change or blocking speech
	// is active.
	advanceCustomGameplayLoop(elapsed);
	if (updateCustomSequence())
		return;
	updateRoomAnimation();
	if (filmRunning() || nextRoom || speechBlocking())
		return;
	updateConversation();
	runDeferredAction();
	// A queued room change waits until the hero stands still and nothing is said.
	if (!(_animationAction && _animationFrames.empty()))
		takeQueuedExit();
}

void DashwickRoomScene::runDeferredAction() {
	if (!_animationAction || !_animationFrames.empty() || speaking() || walking())
		return;
	// The slot is cleared before execute() so that the action can start a new animation or
	// deferred action.
	const uint16 action = _animationAction;
	_animationAction = 0;
	execute(action);
}

void DashwickRoomScene::takeQueuedExit() {
	if (_queuedRoom && !speaking() && !speechBlocking() && !walking())
		copyQueuedExit();
}

void DashwickRoomScene::copyQueuedExit() {
	nextRoom = _queuedRoom;
	entryPosition = _queuedPosition;
	entryFacing = _queuedFacing;
	// Queued exits play no exit sound.
	exitSound = 0;
	_queuedRoom = 0;
}

void DashwickRoomScene::queueExit(uint16 room, Common::Point position, uint8 facing) {
	// A later call replaces any exit already queued.
	_queuedRoom = room;
	_queuedPosition = position;
	_queuedFacing = facing;
}

} // namespace Velmora
