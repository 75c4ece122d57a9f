// Actors and their sprites: creating, animating, placing and removing the
// figures of a scene, with their path buffers, alternative animations and
// frame sounds.

#include "brimlock.h"

#include "common/textconsole.h"
#include "resources/animation_resource.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"

namespace Brimlock {

namespace {

// Resource type passed to the resource manager for every actor animation.
const int16 kActorAnimationType = 4;
const char *const kNoFreeSlots = "ObjectStorage::getFreeSlot() No free slots found";

} // namespace

// Unloads only a set slot and always leaves -1 behind, so a second call does nothing.
void BrimlockEngine::releaseResource(int16 &cacheSlot) {
	if (cacheSlot != -1)
		_resourceManager->unload(cacheSlot);
	cacheSlot = -1;
}

bool BrimlockEngine::isValidActor(int16 actor) const {
	return actor >= 0 && actor < kActorCount;
}

// An actor is in use only while it has a loaded animation slot and a sprite; releasing the slot
// ends its use even though the sprite pointer remains.
bool BrimlockEngine::isActorInUse(int16 actor) const {
	return isValidActor(actor) && _actors[actor].resourceCacheSlot != -1 && _actors[actor].sprite;
}

// Scales a frame duration by _animationSpeed percent: 0 gives 0 ticks, 100 keeps the value, and 50
// turns 20 ticks into 10, with the division truncating.
int16 BrimlockEngine::scaleFrameTicks(uint16 ticks) const {
	if (_animationSpeed == 0)
		return 0;
	if (_animationSpeed == 100)
		return (int16)ticks;
	return (int16)((int32)ticks * _animationSpeed / 100);
}

// Returns null when there is no frame list or the index is outside it, so callers may pass -1 or
// stale indexes.
const AnimationFrame *BrimlockEngine::getSpriteFrame(const ActorSprite &sprite, int16 frame) const {
	if (!sprite.frameList || frame < 0 || (uint)frame >= sprite.frameList->_frames.size())
		return nullptr;
	return sprite.frameList->_frames[frame];
}

// The bounds come only from the element's first command, and only if its type is 1 and it has a
// point. The cel number is the low 12 bits of arg1 + 256*arg2, and the box spans the cel's width
// to the right and its height upward from that point. Example: point (10,50) with a 20x30 cel
// gives (10,20)-(30,50). Every other case yields zeros.
void BrimlockEngine::calcAnimationFrameBounds(const AnimationResource *animation, int16 element, int16 &x1,
                                              int16 &y1, int16 &x2, int16 &y2) const {
	x1 = y1 = x2 = y2 = 0;
	if (!animation || element < 0 || (uint)element >= animation->_elements.size())
		return;
	const AnimationElement *e = animation->_elements[element];
	if (e->_commands.empty())
		return;
	const AnimationCommand *cmd = e->_commands[0];
	if (cmd->_cmd != 1 || cmd->_points.empty())
		return;
	const int16 cel = (int16)((cmd->_arg1 + 256 * cmd->_arg2) & 0x0FFF);
	if ((uint)cel >= animation->_cels.size())
		return;
	const Point &p = cmd->_points[0];
	x1 = p.x;
	y1 = (int16)(p.y - animation->_cels[cel]->_height);
	x2 = (int16)(p.x + animation->_cels[cel]->_width);
	y2 = p.y;
}

// The frame bounds are relative to the sprite's origin; the sprite bounds add its position.
void BrimlockEngine::updateSpriteBounds(ActorSprite &sprite) {
	calcAnimationFrameBounds(sprite.animation, sprite.elementIndex, sprite.frameBoundsX1, sprite.frameBoundsY1,
	                         sprite.frameBoundsX2, sprite.frameBoundsY2);
	sprite.boundsX1 = (int16)(sprite.x + sprite.frameBoundsX1);
	sprite.boundsY1 = (int16)(sprite.y + sprite.frameBoundsY1);
	sprite.boundsX2 = (int16)(sprite.x + sprite.frameBoundsX2);
	sprite.boundsY2 = (int16)(sprite.y + sprite.frameBoundsY2);
}

// An invalid or empty list only warns and leaves the sprite unchanged. The frame index is kept
// unless resetFrame is set or it falls outside the new list. Multi-frame lists get shownFrameIndex
// -1, so countDownFrameTicks runs their first countdown; single-frame lists count as already
// shown.
void BrimlockEngine::setActorSpriteFrameListIndex(ActorSprite *sprite, int16 frameList, bool resetFrame) {
	const AnimationResource *anim = sprite->animation;
	if (!anim || frameList < 0 || (uint)frameList >= anim->_frameLists.size() ||
	    anim->_frameLists[frameList]->_frames.empty()) {
		warning("BrimlockEngine::setActorSpriteFrameListIndex() actor %d has no frame list %d", sprite->actorIndex,
		        frameList);
		return;
	}
	sprite->frameListIndex = frameList;
	sprite->frameList = anim->_frameLists[frameList];
	sprite->walkFrameShown = 0;
	sprite->frameCount = (int16)sprite->frameList->_frames.size();
	int16 frame = sprite->frameIndex;
	if (resetFrame || frame < 0 || frame >= sprite->frameCount)
		frame = 0;
	sprite->frameIndex = frame;
	sprite->shownFrameIndex = sprite->frameCount > 1 ? -1 : frame;
	const AnimationFrame *f = sprite->frameList->_frames[frame];
	sprite->frameOffsetX = f->_xOffs;
	sprite->frameOffsetY = f->_yOffs;
	sprite->stepX = sprite->stepY = 0;
	sprite->frameTicks = scaleFrameTicks(f->_ticks);
	sprite->elementIndex = f->_elementIndex;
	updateSpriteBounds(*sprite);
}

int16 BrimlockEngine::loadActorAnimation(const Common::String &pakName, int16 pakSlot) {
	return _resourceManager->load<AnimationResource>(pakName, pakSlot, kActorAnimationType);
}

// Binds the actor to the sprite with the same index. The animation slot must already be loaded,
// because its frame lists are read here. frameList is nulled so that a failed list switch leaves
// no stale list behind.
void BrimlockEngine::placeActorAnimation(int16 actor, int16 x, int16 y, int16 frameList) {
	Actor &a = _actors[actor];
	ActorSprite &s = _actorSprites[actor];
	a.sprite = &s;
	s.used = 1;
	s.actorIndex = actor;
	s.x = x;
	s.y = y;
	s.stepX = s.stepY = s.overshootX = s.overshootY = 0;
	s.animation = _resourceManager->get<AnimationResource>(a.resourceCacheSlot);
	s.frameListCount = (int16)s.animation->_frameLists.size();
	s.frameList = nullptr;
	setActorSpriteFrameListIndex(&s, frameList, true);
}

// Takes the first actor without an animation slot; running out of slots is fatal. A valid node
// overrides x, y and scale, and otherwise the scale is 100. The path buffer comes from a walker
// the actor kept from an earlier actorAssignPathWalker.
int16 BrimlockEngine::addActor(const Common::String &pakName, int16 pakSlot, int16 frameList, int16 node, int16 x,
                               int16 y) {
	int16 index = -1;
	for (int16 i = 0; i < kActorCount && index == -1; i++)
		if (_actors[i].resourceCacheSlot == -1)
			index = i;
	if (index == -1)
		error("%s", kNoFreeSlots);
	Actor &a = _actors[index];
	a.resourceCacheSlot = loadActorAnimation(pakName, pakSlot);
	a.pathPointIndex = a.pathLength = 0;
	a.currentPathPoint = nullptr;
	a.pathPoints = a.pathWalkerIndex != -1 ? _pathWalkers[a.pathWalkerIndex].points : nullptr;
	a.status = kActorPlayOnce;
	a.sprite = &_actorSprites[index];
	if (node != -1 && _pathSystem->isValidNode(node)) {
		const PathNode &n = _pathSystem->_nodes[node];
		x = n.x;
		y = n.y;
		a.sprite->scale = n.scale;
	} else {
		node = -1;
		a.sprite->scale = 100;
	}
	placeActorAnimation(index, x, y, frameList);
	a.pathNodeIndex = node;
	a.pathEdgeIndex = a.pathPolygonIndex = -1;
	a.baseX = a.sprite->x;
	a.baseY = a.sprite->y;
	a.addedX = a.sprite->x;
	// addedY starts 40 pixels above the sprite's y.
	a.addedY = (int16)(a.sprite->y - 40);
	a.fontIndex = _defaultFontIndex;
	// Colours are copied only for font indexes 0–3; for other indexes the actor keeps its previous
	// colours.
	if (_defaultFontIndex >= 0 && _defaultFontIndex < 4) {
		a.inkColor = _fonts[_defaultFontIndex].inkColor;
		a.outlineColor = _fonts[_defaultFontIndex].outlineColor;
	}
	return index;
}

// Empties the queued zone action, so isZoneActionPending becomes false.
void BrimlockEngine::cancelQueuedZoneAction() {
	_queuedZoneAction.state = 0;
	_queuedZoneAction.sourceActionIndex = -1;
	_queuedZoneAction.nodeIndex = -1;
}

void BrimlockEngine::setActorAnimation(int16 actor, const Common::String &pakName, int16 pakSlot, int16 frameList,
                                       int16 node) {
	Actor &a = _actors[actor];
	const Common::String name = pakName;
	releaseResource(a.resourceCacheSlot);
	a.resourceCacheSlot = loadActorAnimation(name, pakSlot);
	ActorSprite &s = _actorSprites[actor];
	int16 x = s.x, y = s.y;
	// With a valid node the actor moves there. Otherwise it stays at the sprite's position and its
	// path indexes are left as they were.
	if (node != -1 && _pathSystem->isValidNode(node)) {
		x = _pathSystem->_nodes[node].x;
		y = _pathSystem->_nodes[node].y;
		a.pathNodeIndex = node;
		a.pathEdgeIndex = a.pathPolygonIndex = -1;
	}
	restartActorAt(actor, frameList, x, y);
}

// Only pathLength is cleared. If pathPointIndex was still 1 or more, the next updateWalkingActor
// sees the short path and ends the walk.
void BrimlockEngine::restartActorAt(int16 actor, int16 frameList, int16 x, int16 y) {
	Actor &a = _actors[actor];
	a.baseX = x;
	a.baseY = y;
	placeActorAnimation(actor, x, y, frameList);
	a.status = kActorPlayOnce;
	a.pathLength = 0;
	if (actor == _mainActorIndex)
		cancelQueuedZoneAction();
}

void BrimlockEngine::setActorAnimationAtPos(int16 actor, const Common::String &pakName, int16 pakSlot,
                                            int16 frameList, int16 x, int16 y) {
	Actor &a = _actors[actor];
	const Common::String name = pakName;
	releaseResource(a.resourceCacheSlot);
	a.resourceCacheSlot = loadActorAnimation(name, pakSlot);
	a.pathNodeIndex = a.pathEdgeIndex = a.pathPolygonIndex = -1;
	restartActorAt(actor, frameList, x, y);
}

// Starts a random list between the bounds with no pause, so updateStandingActor plays it first.
void BrimlockEngine::setActorRandomFrameListIndex(int16 actor) {
	Actor &a = _actors[actor];
	const int16 frameList = (int16)_rnd.getRandomNumberRng(MIN(a.randomFrameListMin, a.randomFrameListMax),
	                                                       MAX(a.randomFrameListMin, a.randomFrameListMax));
	setActorSpriteFrameListIndex(a.sprite, frameList, true);
	a.status = kActorRandom;
	a.randomAnimationPlaying = 1;
	a.randomDelayTicks = 0;
}

// Undoing an earlier random setup first makes the backup hold the non-random animation. The new
// pak then starts on `first`, and a random list between first and last follows.
void BrimlockEngine::actorAnimation218A1(int16 actor, const Common::String &pakName, int16 pakSlot, int16 first,
                                         int16 last, int16 pauseMin, int16 pauseMax) {
	Actor &a = _actors[actor];
	a.randomFrameListMin = first;
	a.randomFrameListMax = last;
	a.randomDelayMin = pauseMin;
	a.randomDelayMax = pauseMax;
	if (a.status == kActorRandom)
		restoreActorAnimation(actor);
	backupActorAnimation(actor);
	setActorAnimation(actor, pakName, pakSlot, first, -1);
	setActorRandomFrameListIndex(actor);
}

// Remembers the loaded pak, slot and frame list for restoreActorAnimation.
void BrimlockEngine::backupActorAnimation(int16 actor) {
	Actor &a = _actors[actor];
	a.backupPakName = _resourceManager->getPakName(a.resourceCacheSlot);
	a.backupPakSlot = _resourceManager->getPakSlot(a.resourceCacheSlot);
	a.backupFrameListIndex = _actorSprites[actor].frameListIndex;
}

// Acts only while the status is random. setActorAnimation ends with status PlayOnce through
// restartActorAt.
void BrimlockEngine::restoreActorAnimation(int16 actor) {
	Actor &a = _actors[actor];
	if (a.status == kActorRandom)
		setActorAnimation(actor, a.backupPakName, a.backupPakSlot, a.backupFrameListIndex, -1);
}

// Only an idle actor returns to its base and starts the list; in every case the status ends as
// Loop.
void BrimlockEngine::setActorSpriteFrameListIndexIfIdle(int16 actor, int16 frameList) {
	Actor &a = _actors[actor];
	if (a.status == kActorIdle) {
		a.sprite->x = a.baseX;
		a.sprite->y = a.baseY;
		setActorSpriteFrameListIndex(a.sprite, frameList, true);
	}
	a.status = kActorLoop;
}

// The node is not checked, and the frame index is kept.
void BrimlockEngine::actorPutAtPathNode(int16 actor, int16 node) {
	Actor &a = _actors[actor];
	const PathNode &n = _pathSystem->_nodes[node];
	a.sprite->x = n.x;
	a.sprite->y = n.y;
	a.sprite->scale = n.scale;
	a.pathNodeIndex = node;
	setActorSpriteFrameListIndex(a.sprite, a.sprite->frameListIndex, false);
}

void BrimlockEngine::actorPutAtPos(int16 actor, int16 x, int16 y) {
	Actor &a = _actors[actor];
	a.sprite->x = x;
	a.sprite->y = y;
	a.pathNodeIndex = -1;
	setActorSpriteFrameListIndex(a.sprite, a.sprite->frameListIndex, false);
}

int16 BrimlockEngine::getActorX(int16 actor) const {
	return _actorSprites[actor].x;
}

int16 BrimlockEngine::getActorY(int16 actor) const {
	return _actorSprites[actor].y;
}

void BrimlockEngine::setActorFontColors(int16 actor, int16 inkColor, int16 outlineColor) {
	_actors[actor].inkColor = inkColor;
	_actors[actor].outlineColor = outlineColor;
}

// Takes the first free walker and points the actor's buffer and current point at its points;
// running out is fatal.
void BrimlockEngine::actorAssignPathWalker(int16 actor) {
	for (int16 i = 0; i < kPathWalkerCount; i++) {
		if (_pathWalkers[i].used)
			continue;
		_pathWalkers[i].used = 1;
		Actor &a = _actors[actor];
		a.pathWalkerIndex = i;
		a.pathPoints = a.currentPathPoint = _pathWalkers[i].points;
		return;
	}
	error("%s", kNoFreeSlots);
}

// The camera follows this actor only if no actor was followed before.
void BrimlockEngine::setMainActor(int16 actor) {
	_mainActorIndex = actor;
	_mainActorValid = 1;
	actorAssignPathWalker(actor);
	if (_cameraFollowActorIndex == -1)
		_cameraFollowActorIndex = actor;
}

int16 BrimlockEngine::addActorAltAnimation(const Common::String &pakName, int16 pakSlot) {
	for (int16 i = 0; i < kAltActorAnimationCount; i++) {
		AltActorAnimation &alt = _altActorAnimations[i];
		if (alt.resourceCacheSlot != -1)
			continue;
		// alt.flag is cleared on each load.
		alt.resourceCacheSlot = loadActorAnimation(pakName, pakSlot);
		alt.flag = 0;
		return i;
	}
	error("%s", kNoFreeSlots);
}

// Frame sound entries whose actor index equals this slot number are removed before the slot is
// reset.
void BrimlockEngine::unloadActorAltAnimation(int16 slot) {
	for (int16 i = 0; i < kActorFrameSoundCount; i++)
		if (_actorFrameSounds[i].actorIndex == slot)
			removeActorFrameSound(i);
	releaseResource(_altActorAnimations[slot].resourceCacheSlot);
	_altActorAnimations[slot] = AltActorAnimation();
}

void BrimlockEngine::setActorAltAnimationAtPos(int16 actor, int16 slot, int16 frameList, int16 x, int16 y) {
	Actor &a = _actors[actor];
	AltActorAnimation &alt = _altActorAnimations[slot];
	if (alt.resourceCacheSlot == -1) {
		warning("BrimlockEngine::setActorAltAnimationAtPos() alternative animation %d is not loaded", slot);
		return;
	}
	a.altAnimationIndex = slot;
	// The actor takes the alternative animation, and the slot receives the actor's previous
	// animation, so that animation stays loaded and a later call can swap it back.
	SWAP(a.resourceCacheSlot, alt.resourceCacheSlot);
	a.pathNodeIndex = a.pathEdgeIndex = a.pathPolygonIndex = -1;
	restartActorAt(actor, frameList, x, y);
}

void BrimlockEngine::setActorAltAnimationAtNode(int16 actor, int16 slot, int16 frameList, int16 node) {
	Actor &a = _actors[actor];
	const int16 oldNode = a.pathNodeIndex, oldEdge = a.pathEdgeIndex, oldPolygon = a.pathPolygonIndex;
	int16 x = a.sprite->x, y = a.sprite->y;
	// Without a node, the path position that setActorAltAnimationAtPos clears is put back
	// afterwards.
	if (node != -1) {
		x = _pathSystem->_nodes[node].x;
		y = _pathSystem->_nodes[node].y;
	}
	setActorAltAnimationAtPos(actor, slot, frameList, x, y);
	if (node != -1) {
		a.pathNodeIndex = node;
		a.pathEdgeIndex = a.pathPolygonIndex = -1;
	} else {
		a.pathNodeIndex = oldNode;
		a.pathEdgeIndex = oldEdge;
		a.pathPolygonIndex = oldPolygon;
	}
}

// Takes the first entry with actor index -1 and counts it; a full table is fatal.
int16 BrimlockEngine::addActorFrameSound(int16 actor, int16 sound, int16 volume, int16 frameList, int16 frame) {
	for (int16 i = 0; i < kActorFrameSoundCount; i++) {
		ActorFrameSound &fs = _actorFrameSounds[i];
		if (fs.actorIndex != -1)
			continue;
		fs.actorIndex = actor;
		fs.soundIndex = sound;
		fs.volume = volume;
		fs.frameListIndex = frameList;
		fs.frameIndex = frame;
		fs.played = 0;
		_actorFrameSoundCount++;
		return i;
	}
	error("%s", kNoFreeSlots);
}

// Resets the entry and lowers the count by one.
void BrimlockEngine::removeActorFrameSound(int16 slot) {
	_actorFrameSounds[slot] = ActorFrameSound();
	_actorFrameSoundCount--;
}

// A value of -1 keeps the current sound or volume.
void BrimlockEngine::setActorFrameSound(int16 slot, int16 sound, int16 volume) {
	if (sound != -1)
		_actorFrameSounds[slot].soundIndex = sound;
	if (volume != -1)
		_actorFrameSounds[slot].volume = volume;
}

void BrimlockEngine::clearActorFrameSounds() {
	for (ActorFrameSound &fs : _actorFrameSounds)
		fs = ActorFrameSound();
	_actorFrameSoundCount = 0;
}

void BrimlockEngine::clearActorFrameSoundsBySoundIndex(int16 sound) {
	for (ActorFrameSound &fs : _actorFrameSounds)
		if (fs.actorIndex != -1 && fs.soundIndex == sound)
			fs = ActorFrameSound();
}

/** Frees the frame sounds of `actor`, leaving the count as the bulk removals do. */
void BrimlockEngine::clearActorFrameSoundsOf(int16 actor) {
	for (ActorFrameSound &fs : _actorFrameSounds)
		if (fs.actorIndex == actor)
			fs = ActorFrameSound();
}

// Each sound plays once, when its actor's pending frame index matches (and its list too, if one is
// given); negative volumes are clamped to 0. Once that frame is shown and the index has moved on,
// played is cleared so the next pass plays it again.
void BrimlockEngine::updateActorFrameSounds() {
	for (ActorFrameSound &fs : _actorFrameSounds) {
		if (!isActorInUse(fs.actorIndex))
			continue;
		const ActorSprite &s = _actorSprites[fs.actorIndex];
		if (s.frameIndex == fs.frameIndex && !fs.played) {
			if (fs.frameListIndex != -1 && fs.frameListIndex != s.frameListIndex)
				continue;
			if (_soundSlots && fs.soundIndex >= 0 && fs.soundIndex < kSoundSlotCount) {
				_soundSlots->setSoundVolume(fs.soundIndex, (uint32)MAX<int16>(fs.volume, 0));
				_soundSlots->playSound(fs.soundIndex);
			}
			fs.played = 1;
		} else if (s.shownFrameIndex == fs.frameIndex) {
			fs.played = 0;
		}
	}
}

// The walker is freed only when the actor has a buffer and a walker index in range. The actor's
// pointers and index are cleared in every case.
void BrimlockEngine::releasePathWalker(Actor &a) {
	if (a.pathPoints && a.pathWalkerIndex >= 0 && a.pathWalkerIndex < kPathWalkerCount)
		_pathWalkers[a.pathWalkerIndex].used = 0;
	a.pathPoints = a.currentPathPoint = nullptr;
	a.pathWalkerIndex = -1;
}

void BrimlockEngine::clearActor(int16 actor) {
	Actor &a = _actors[actor];
	_actorSprites[actor].used = 0;
	buildActorSpriteDrawQueue();
	clearActorFrameSoundsOf(actor);
	releaseResource(a.resourceCacheSlot);
	clearActorZone(actor);
	releasePathWalker(a);
	a.pathLength = a.pathPointIndex = 0;
	// Clearing the main actor leaves no main actor until setMainActor is called.
	if (actor == _mainActorIndex) {
		_mainActorIndex = -1;
		_mainActorValid = 0;
	}
}

// Marks every actor, alternative animation and walker free without unloading any resource;
// unloadActors releases the resources.
void BrimlockEngine::clearActors() {
	_cameraFollowOffsetX = _cameraFollowOffsetY = 0;
	_mainActorIndex = -1;
	_mainActorValid = 0;
	_actorsInitialized = 1;
	for (Actor &a : _actors) {
		a.resourceCacheSlot = a.altAnimationIndex = a.pathWalkerIndex = -1;
		a.pathPoints = a.currentPathPoint = nullptr;
		a.pathLength = a.pathPointIndex = 0;
	}
	for (AltActorAnimation &alt : _altActorAnimations)
		alt = AltActorAnimation();
	for (PathWalker &w : _pathWalkers)
		w.used = 0;
}

// Sprites are always marked unused. Resources are released only after clearActors has run once.
void BrimlockEngine::unloadActors() {
	for (int16 i = 0; i < kActorCount; i++) {
		_actorSprites[i].used = 0;
		_actorSprites[i].actorIndex = i;
	}
	_actorSpriteDrawQueue.clear();
	if (!_actorsInitialized)
		return;
	for (int16 i = 0; i < kActorCount; i++) {
		Actor &a = _actors[i];
		if (a.resourceCacheSlot == -1)
			continue;
		clearActorFrameSoundsOf(i);
		releaseResource(a.resourceCacheSlot);
		releasePathWalker(a);
		a.pathLength = a.pathPointIndex = 0;
	}
	for (AltActorAnimation &alt : _altActorAnimations) {
		releaseResource(alt.resourceCacheSlot);
		alt = AltActorAnimation();
	}
}

// Rebinds each loaded actor's sprite to its animation. It fails on a frame list that is invalid or
// empty, and a frame index beyond the list restarts at 0.
bool BrimlockEngine::restoreActorSprites() {
	if (!_actorsInitialized)
		return true;
	for (int16 i = 0; i < kActorCount; i++) {
		Actor &a = _actors[i];
		if (a.resourceCacheSlot == -1)
			continue;
		ActorSprite &s = _actorSprites[i];
		a.sprite = &s;
		s.actorIndex = i;
		s.animation = _resourceManager->get<AnimationResource>(a.resourceCacheSlot);
		if (s.frameListIndex < 0 || (uint)s.frameListIndex >= s.animation->_frameLists.size() ||
		    s.animation->_frameLists[s.frameListIndex]->_frames.empty())
			return false;
		s.frameList = s.animation->_frameLists[s.frameListIndex];
		s.frameCount = (int16)s.frameList->_frames.size();
		s.frameListCount = (int16)s.animation->_frameLists.size();
		if (s.frameIndex >= s.frameCount)
			s.frameIndex = 0;
	}
	return true;
}

} // namespace Brimlock
