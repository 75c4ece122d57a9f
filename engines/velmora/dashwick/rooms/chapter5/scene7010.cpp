// The first room of chapter 5: the opening film, the bones, the finds at
// hotspots 8 and 9, hotspot 6 with items 15, 16 and 6, and the way into
// the climbing room.

#include "dashwick/rooms/chapter5/scene7010.h"

#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;

// The chapter-5 bytes of the room.
const uint kOpeningSeen = 0;
const uint kBonesExamined = 1;
// 0 untouched, 1 from action 415 with item 16 given, 2 from 1416 once item 16 is used;
// hotspot6Moved() tests for 2.
const uint kHotspot6Stage = 2;
// 0 nothing found, 1 after item 10 (419), 2 after action 320, 3 after item 15 (421); it drives
// patches, hotspot remapping and captions.
const uint kFindStage = 3;
const uint kBoneTaken = 4;
// Picks the line for actions 307 and 322 and the approach for item 6 on hotspot 4; action 322 sets
// it.
const uint kHotspot4Tried = 5;

// Frame period of every room animation started here.
const uint kPeriod = 80;
// Chunk of the long exit animation shared by actions 417, 420 and 418.
const uint kExitChunk = 9;

// Played only while kOpeningSeen is clear; finishCustomFilm then queues action 400, which sets it.
const Seq::Command kOpeningFilm[] = {
    {Seq::kLoadFilm, 1, 0, 0, 0, 11, nullptr},
    {Seq::kPlayMusic, 18, 100, 1, 0, 11, nullptr},
    {Seq::kShowStill, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 0, 1, 0, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 0, 2, 0, 0, 11, nullptr},
    {Seq::kPlayMusic, 19, 100, 0, 0, 11, nullptr},
    {Seq::kPlayEffect, 31, 100, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 3, 3, 0, 11, nullptr},
    {Seq::kPlayFrames, 1, 110, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 4, 4, 0, 11, nullptr},
    {Seq::kPlayFrames, 111, 249, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 5, 5, 0, 11, nullptr},
    {Seq::kPlayFrames, 250, 316, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

} // namespace

bool Scene7010::hotspot6Moved() const {
	return _story.chapter5[kHotspot6Stage] == 2;
}

Common::U32String Scene7010::hotspotName(uint8 hotspot) const {
	// At find stage 2 hotspot 9 takes name 15 of the room.
	if (hotspot == 9 && _story.chapter5[kFindStage] == 2)
		return _strings.hotspotName(_room, 15);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene7010::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Only a plain use of hotspot 2 has a variant caption; a taken bone wins over find stage 3.
	if (hotspot != 2 || look || item)
		return nullptr;
	if (_story.chapter5[kBoneTaken])
		return "more_bones";
	return _story.chapter5[kFindStage] == 3 ? "bone" : nullptr;
}

int8 Scene7010::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	const uint8 *hopi = _story.chapter5;
	// These cases return 1 or 0 in place of the approach passed in, chosen by the story bytes.
	if (hotspot == 2 && use && !item)
		return hopi[kFindStage] == 3 ? 1 : 0;
	if (hotspot == 4 && item == 6)
		return hopi[kHotspot4Tried] ? 0 : 1;
	if (hotspot == 6 && item == 6)
		return hotspot6Moved() ? 1 : 0;
	return approach;
}

Common::Point Scene7010::customizeSceneActionPosition(uint8 hotspot, uint8, Common::Point p) const {
	// Once hotspot 6 has moved, actions on it use a fixed spot, a fixed look point and facing 1.
	return hotspot == 6 && hotspot6Moved() ? Common::Point(1180, 308) : p;
}

uint8 Scene7010::customizeSceneActionFacing(uint8 hotspot, uint8 facing) const {
	return hotspot == 6 && hotspot6Moved() ? 1 : facing;
}

Common::Point Scene7010::sceneActionLookPosition(uint8 hotspot) const {
	if (hotspot == 6 && hotspot6Moved())
		return Common::Point(1193, 299);
	return DashwickRoomScene::sceneActionLookPosition(hotspot);
}

float Scene7010::actorHeight() const {
	// Averages a term falling with x and one rising with y: x 600, y 400 gives (217.26 + 300.57) /
	// 2 = 258.9.
	return 0.5f * ((_position.x * -0.19255456f + 332.79205f) + _position.y * 1.4204545f - 267.61365f);
}

bool Scene7010::onFloor(int x, int y) const {
	// Row-major index in 64 bits so y * width cannot overflow; points past the mask are not floor,
	// and mask values index only the table's first 256 (floor) entries.
	const uint64 at = (uint64)y * _record->width + (uint64)x;
	return at < _mask.size() && _table.size() >= 256 && _table[_mask[(uint32)at]] != 0;
}

bool Scene7010::adjustCustomWalkTargetToFloorMask(Common::Point &p) const {
	// X is clamped to 189 to 1180 and y to 0 to 599 before any search.
	p.x = CLIP<int16>(p.x, 189, 1180);
	if (p.y > 598)
		p.y = 599;
	if (p.y < 0)
		p.y = 0;
	if (onFloor(p.x, p.y))
		return true;
	// Searches downward to 599 first, then upward to 0; true is returned whatever the search
	// finds.
	while (!onFloor(p.x, p.y) && p.y < 599)
		++p.y;
	while (!onFloor(p.x, p.y) && p.y > 0)
		--p.y;
	return true;
}

bool Scene7010::loadCustomResources() {
	return _ambientAnimation.load(_archive, 4, 50) && _hotspot6Animation.load(_archive, 5, 2) &&
	       _hotspot6DoneAnimation.load(_archive, 8, 1) && _exitAnimation.load(_archive, 10, 56) &&
	       loadForeground(0, 11, false);
}

bool Scene7010::applyCustomBackgroundPatches() {
	const uint8 *hopi = _story.chapter5;
	// Stage 3 takes patch 13, stages 1 and 2 patch 12, and a taken bone adds patch 14; any failed
	// patch fails the whole load.
	if (hopi[kFindStage] == 3 && !applyPatch(13))
		return false;
	if ((hopi[kFindStage] == 1 || hopi[kFindStage] == 2) && !applyPatch(12))
		return false;
	return !hopi[kBoneTaken] || applyPatch(14);
}

void Scene7010::applyCustomHotspotState() {
	const uint8 *hopi = _story.chapter5;
	const uint32 end = MIN<uint32>(512, _table.size());
	// Only the hotspot half (256 to 511) is remapped, so a table under 257 entries changes
	// nothing.
	for (uint32 i = 256; i < end; ++i) {
		byte &h = _table[i];
		switch (h) {
		case 6:
			if (hopi[kHotspot6Stage])
				h = 0;
			break;
		case 7:
			h = 0;
			break;
		case 8:
			if (hopi[kFindStage])
				h = 0;
			break;
		case 9:
			// Before the first find area 9 acts as hotspot 8; after item 15 it is gone; between,
			// it is hotspot 9.
			h = hopi[kFindStage] == 0 ? 8 : hopi[kFindStage] == 3 ? 0 : 9;
			break;
		case 11:
			// Area 11 belongs to hotspot 6 once that has moved, otherwise to hotspot 4.
			h = hotspot6Moved() ? 6 : 4;
			break;
		default:
			break;
		}
	}
}

void Scene7010::runCustomEntrySequence() {
	// The film plays only on the first entry; finishCustomFilm carries on from it.
	if (!_story.chapter5[kOpeningSeen])
		playFilm(kOpeningFilm, 'G', false, false);
}

void Scene7010::finishCustomFilm() {
	_audio.playMusic(11, false, false);
	resumeAmbientAudio(false);
	say(0, 6, false);
	deferAction(400);
}

void Scene7010::resumeAmbientAudio(bool) {
	_audio.playEffect(12, 80, 1, true);
}

void Scene7010::advanceCustomGameplayLoop(uint32) {
	updateOutdoorMusic(3);
	// While action 420 holds the exit animation, its frame follows the speech: 80 plus
	// speechFrame().
	if (_animationAction == 420 && !_animationFrames.empty())
		_animationFrames[0] = (uint8)(80 + speechFrame());
}

void Scene7010::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	drawAmbientAnimations(surface, &_ambientAnimation, 1);
	// Frame 0 of the exit animation stays drawn from index 54 of action 417 through 418 and 420.
	if ((_animationAction == 417 && _animationIndex >= 54) || _animationAction == 418 || _animationAction == 420)
		_exitAnimation.draw(surface, 0, _cameraX, -_cameraY);
	const uint8 stage = _story.chapter5[kHotspot6Stage];
	// Stage 1 draws neither layer of hotspot 6.
	if (stage == 0)
		_hotspot6Animation.draw(surface, 1, _cameraX, -_cameraY);
	else if (stage == 2)
		_hotspot6DoneAnimation.draw(surface, 0, _cameraX, -_cameraY);
}

void Scene7010::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	const auto effect = [this](uint16 cue, uint8 volume) { _audio.playEffect(cue, volume, 0, false); };
	switch (_animationAction) {
	case 415:
		if (step == 25)
			effect(15, 100);
		break;
	case 416:
		if (step == 24)
			effect(16, 100);
		break;
	case 417:
		if (step == 16)
			effect(17, 85);
		break;
	case 418:
		if (step == 25)
			effect(18, 80);
		break;
	case 423:
		// Camera pans 4 pixels a step: step 30 gives 120, and from step 40 it stays at 160.
		_cameraY = (int)MIN<uint32>(step * 4, 160);
		break;
	default:
		break;
	}
}

int Scene7010::dispatchCustomSceneAction(uint16 action) {
	uint8 *hopi = _story.chapter5;
	switch (action) {
	case 303:
		if (hopi[kBonesExamined]) {
			say(3, hopi[kBoneTaken] ? 3 : 2, false);
		} else {
			say(3, 0, false);
			deferAction(403);
		}
		return 1;
	case 403:
		walkTo(Common::Point(249, 411), 1, false, false, true);
		deferAction(404);
		return 1;
	case 404:
		say(3, 1, false);
		hopi[kBonesExamined] = 1;
		return 1;
	case 304:
		// The bones are taken with item 15 in the bag: a click on them is a
		// plain use, since the interface puts a held item down first.
		if (!_inventory.contains(15)) {
			say(4, 0, false);
		} else if (hopi[kBoneTaken]) {
			say(4, 3, false);
		} else {
			say(4, 1, false);
			deferAction(405);
		}
		return 1;
	case 405:
		hopi[kBoneTaken] = 1;
		pickUp(14, 4, 2, false, 255, 0);
		_audio.playEffect(13, 90, 0, false);
		return 2;
	case 307:
		say(7, hopi[kHotspot4Tried], false);
		return 1;
	case 309:
		_facing = 4;
		say(9, 0, false);
		return 1;
	case 311:
		say(11, hopi[kHotspot6Stage] ? 1 : 0, false);
		return 1;
	case 312:
		// After the move, using hotspot 6 hands over to action 15.
		if (hotspot6Moved())
			execute(15, true);
		else
			say(12, 0, false);
		return 1;
	case 315:
		if (!_inventory.chapter5State) {
			say(13, 0, false);
		} else if (hotspot6Moved()) {
			execute(15, true);
		} else {
			say(13, 1, false);
			deferAction(415);
		}
		return 1;
	case 415:
		// Stage 1 is set before the animation, so hotspot 6's still frame is no longer drawn
		// during it.
		hopi[kHotspot6Stage] = 1;
		beginRoomAnimation(415, 6, 45, nullptr, 0, true, kPeriod);
		return 2;
	case 1415:
		pickUp(16, 13, 2, false, 255, 0);
		return 1;
	case 316:
		say(14, 0, false);
		deferAction(416);
		return 1;
	case 416:
		// Item 16 is used up as the animation starts; its end (1416) sets stage 2.
		_inventory.remove(16);
		beginRoomAnimation(416, 7, 54, nullptr, 0, true, kPeriod);
		return 1;
	case 1416:
		hopi[kHotspot6Stage] = 2;
		say(14, 1, false);
		return 2;
	case 317:
		// The exit needs hotspot 6 at stage 1 or more.
		if (!hopi[kHotspot6Stage]) {
			say(1, 2);
		} else {
			say(15, 0, false);
			deferAction(417);
		}
		return 1;
	case 417:
		// Exit chain: 417 plays frames 0 to 80, 1417 holds 420 on frame 80 during a line, 1420
		// plays 93 to 199 as 418, 1418 pans the camera in 423, and 1423 enters room 7020.
		_inventory.remove(6);
		_audio.stopMusic();
		beginRoomAnimationRange(417, kExitChunk, 200, 0, 80, true, kPeriod);
		return 1;
	case 1417:
		say(15, 1, false);
		holdRoomAnimation(420, kExitChunk, 200, 80, true);
		return 1;
	case 1420:
		beginRoomAnimationRange(418, kExitChunk, 200, 93, 199, true, kPeriod);
		return 1;
	case 1418:
		beginRoomAnimation(423, 10, 56, nullptr, 0, true, kPeriod);
		return 1;
	case 1423:
		leaveRoom(7020);
		return 1;
	case 318:
		_facing = 4;
		say(16, 0, false);
		return 1;
	case 319:
		say(17, 0, false);
		deferAction(419);
		return 1;
	case 419:
		hopi[kFindStage] = 1;
		pickUp(10, 17, 1, false, 255, 0);
		_audio.playEffect(11, 100, 0, false);
		return 2;
	case 320:
		_facing = 4;
		say(18, hopi[kFindStage] == 1 ? 0 : 1, false);
		hopi[kFindStage] = 2;
		return 2;
	case 321:
		if (hopi[kFindStage] == 1)
			execute(320, true);
		say(19, 0, false);
		deferAction(421);
		return 1;
	case 421:
		hopi[kFindStage] = 3;
		pickUp(15, 19, 1, false, 255, 0);
		return 2;
	case 322:
		// The line depends on whether hotspot 4 was tried; the flag is then set.
		say(20, hopi[kHotspot4Tried], false);
		hopi[kHotspot4Tried] = 1;
		return 1;
	case 400:
		_facing = 4;
		say(0, 7, false);
		// Ends the opening: the film is not played again.
		hopi[kOpeningSeen] = 1;
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
