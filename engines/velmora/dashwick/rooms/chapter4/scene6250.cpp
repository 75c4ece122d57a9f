// The animated room below the broad street: the hero's arrival and exits,
// and the scene around hotspot 1 that gives item 17 once the dial is open,
// all drawn on the room's big scene layer, with a picture film in between.

#include "dashwick/rooms/chapter4/scene6250.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// The town bytes of the animated room.
const uint kRoom6250Visited = 17;
// Set alongside the first arrival's remark in 1400, so that remark is said only once.
const uint kRoom6250Remark = 84;
const uint kItem17Taken = 86;
const uint kHotspot3Tried = 87;
// Action 1401 starts the scene only when kDialProgress equals kDialOpen. Action 1407 puts both
// dial bytes back.
const uint kDialPosition = 89;
const uint kDialProgress = 90;

const uint8 kDialOpen = 3;
// All scene animations use chunk 10, with 112 frames. Frame 44 is the base talking frame; while
// talking, the speech frame is added to it.
const uint kSceneChunk = 10;
const uint kSceneFrames = 112;
const uint8 kTalkFrame = 44;

// Played by 1408 while frame 64 is held. When it ends, finishCustomFilm runs.
const Seq::Command kPictureFilm[] = {
    {Seq::kShowImage, 146, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 9, 10, 10, 0, 11, nullptr},
    {Seq::kWaitForClick, 0, 0, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

/** The sounds of the room's animations: (follow-up action, frame index, effect, volume, room point or none). */
const struct {
	// Entries with placed true are played with playEffectAt at point. The others play without a
	// position.
	uint16 action;
	uint32 step;
	uint16 effect;
	uint8 volume;
	bool placed;
	Common::Point point;
} kFrameSounds[] = {
    {400, 7, 45, 60, false, {}},        {402, 24, 63, 100, false, {}},     {404, 20, 47, 100, true, {439, 200}},
    {406, 7, 51, 60, true, {512, 200}}, {407, 23, 66, 100, false, {}},
};

} // namespace

uint Scene6250::currentFrame() const {
	if (_animationFrames.empty())
		return 0;
	// An index past the end clamps to the last frame, so a finished animation still reports its
	// final frame.
	return _animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)];
}

void Scene6250::runCustomEntrySequence() {
	// Both entries start at the same spot but play different chunks (8 for 6251, 9 for 6252), each
	// with follow-up 401.
	if (loadedRoom == 6251 || loadedRoom == 6252) {
		_position = Common::Point(462, 312);
		_walk.reset(_position, 0);
		_facing = 7;
		if (loadedRoom == 6251)
			beginRoomAnimationRange(401, 8, 24, 23, 0, true, 80);
		else
			beginRoomAnimationRange(401, 9, 36, 35, 0, true, 80);
		return;
	}
	_facing = 5;
	// Any other entry plays arrival animation 400, whose follow-up 1400 marks the room visited.
	beginRoomAnimation(400, 6, 79, nullptr, 0, true, 80);
}

void Scene6250::advanceCustomGameplayLoop(uint32) {
	// While the layer follows, each tick copies the animation frame. When the animation stops,
	// _sceneFrame keeps the last frame shown.
	if (_sceneFollows && roomAnimationShown())
		_sceneFrame = (uint8)currentFrame();
	// The single held frame of 405 is rewritten every tick as 44 plus the speech frame. For
	// example, a speech frame of 2 shows layer frame 46.
	if (_animationAction == 405 && _animationFrames.size() == 1) {
		_animationFrames[0] = (uint8)(kTalkFrame + speechFrame());
		_sceneFrame = _animationFrames[0];
	}
}

uint Scene6250::sceneLayerFrame() const {
	if (!roomAnimationShown())
		return _sceneFrame;
	// Animation 404 has 33 frames, which map to layer frames 112 to 144, the tail of the 145-frame
	// layer.
	if (_animationAction == 404)
		return currentFrame() + 112;
	return _sceneFollows ? currentFrame() : _sceneFrame;
}

void Scene6250::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	_sceneLayer.draw(surface, sceneLayerFrame(), 0, 0);
}

int Scene6250::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 1400:
		town[kRoom6250Visited] = 1;
		if (!town[kRoom6250Remark]) {
			town[kRoom6250Remark] = 1;
			say(0, 0, false);
		}
		return 1;
	case 1401:
		// An open dial plays the scene from frame 0 to 44 with the layer following. Otherwise
		// there is only a remark, and none at all outside 6252 once item 17 is taken.
		if (town[kDialProgress] == kDialOpen) {
			_sceneFollows = true;
			beginRoomAnimationRange(402, kSceneChunk, kSceneFrames, 0, kTalkFrame, true, 80);
		} else if (loadedRoom == 6252) {
			say(9, 7, false);
		} else if (!town[kItem17Taken]) {
			say(8, 4, false);
		}
		return 1;
	case 1402:
		// The layer freezes on the talk frame while 405 holds it. Action 1405 then continues the
		// scene.
		_sceneFollows = false;
		_sceneFrame = kTalkFrame;
		if (town[kItem17Taken])
			say(8, 5, false);
		else
			say(9, 8, false);
		holdRoomAnimation(405, kSceneChunk, kSceneFrames, kTalkFrame, true);
		return 1;
	case 1405:
		_sceneFollows = true;
		// Without item 17 the scene runs frames 56 to 64 and leads into 1403. With it, the scene
		// runs 65 to 111 and leads into 1407.
		if (!town[kItem17Taken])
			beginRoomAnimationRange(403, kSceneChunk, kSceneFrames, 56, 64, true, 80);
		else
			beginRoomAnimationRange(407, kSceneChunk, kSceneFrames, 65, 111, true, 80);
		return 1;
	case 1403:
		_sceneFollows = false;
		// After the item is given, frame 64 is held under 408, whose follow-up 1408 shows the
		// picture film.
		town[kItem17Taken] = 1;
		pickUp(17, 9, 9, false, 0xFF, 0);
		_audio.playMusicEffect(39, 100, 0, false);
		holdRoomAnimation(408, kSceneChunk, kSceneFrames, 64, true);
		return 1;
	case 1408:
		playFilm(kPictureFilm, 'F', false, false);
		return 1;
	case 1407:
		// The scene layer and the dial are reset, so the dial must be opened again before the
		// scene can repeat.
		_sceneFrame = 0;
		_sceneFollows = false;
		town[kDialPosition] = 69;
		town[kDialProgress] = 0;
		say(9, 12, false);
		return 1;
	case 304: {
		// The opening frame shows twice: 65 steps, effect 47 on the twenty-first.
		Common::Array<uint8> order;
		appendFrameRange(order, 0, 0, 2);
		appendFrameRange(order, 1, 31);
		appendFrameRange(order, 20, 31);
		appendFrameRange(order, 19, 0);
		// Its frames appear on the scene layer through sceneLayerFrame, at layer frames 112 and
		// up.
		beginRoomAnimation(404, 7, 33, order.data(), order.size(), true, 60);
		return 1;
	}
	case 1404:
		say(4, 0, false);
		return 1;
	case 306:
		if (_skippingExit)
			leaveTownRoom(6191);
		else
			beginRoomAnimation(406, 5, 61, nullptr, 0, true, 60);
		return 1;
	case 1406:
		leaveTownRoom(6191);
		return 1;
	case 309:
		beginRoomAnimation(409, 8, 24, nullptr, 0, true, 80);
		return 1;
	case 1409:
		leaveTownRoom(6390);
		return 1;
	case 310:
		if (town[kItem17Taken]) {
			say(9, 11, false);
			return 1;
		}
		if (!town[kHotspot3Tried]) {
			town[kHotspot3Tried] = 1;
			say(9, 0, false);
		}
		// The held item is dropped before the animation that leads to exit 6391.
		_inventory.clearHeldItem();
		beginRoomAnimation(410, 9, 36, nullptr, 0, true, 80);
		return 1;
	case 1410:
		leaveTownRoom(6391);
		return 1;
	default:
		return 0;
	}
}

void Scene6250::resumeAmbientAudio(bool) {
	// Music 21 restarts only when another cue is playing or nothing is. The force flag is ignored.
	if (_audio.musicCue() == 21 && _audio.musicPlaying())
		return;
	_audio.playMusic(21, true, false);
}

bool Scene6250::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	target.x = CLIP<int16>(target.x, 462, 516);
	return false;
}

void Scene6250::handleAnimationFrameHook() {
	// Every entry that matches the current action and frame index plays, so more than one can fire
	// on the same frame.
	for (const auto &s : kFrameSounds) {
		if (s.action != _animationAction || s.step != _animationIndex)
			continue;
		if (s.placed)
			_audio.playEffectAt(s.effect, s.point, s.volume, 0, false);
		else
			_audio.playEffect(s.effect, s.volume, 0, false);
	}
}

void Scene6250::finishCustomFilm() {
	// After the film, the scene carries on as in 1405 with the item taken: frames 65 to 111, then
	// 1407.
	_sceneFollows = true;
	beginRoomAnimationRange(407, kSceneChunk, kSceneFrames, 65, 111, true, 80);
}

} // namespace Dashwick
} // namespace Velmora
