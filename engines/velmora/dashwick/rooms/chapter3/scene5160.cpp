// Desert spot 8, Carla's camp: her idle and gesture loop, her conversation,
// items 4, 9 and 16, and the patches room 5170's changes call for.

#include "dashwick/rooms/chapter3/scene5160.h"

#include "dashwick/rooms/animation_set.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Three ambient layers as chunk and frame count, drawn each frame by
// drawCustomBackgroundComposite.
const DashwickAnimationChunk kCampLayers[Scene5160::kAmbientAnimations] = {{4, 16}, {5, 24}, {6, 24}};

// The desert bytes of the camp and those room 5170 writes.
const uint8 kCarlaSpot = 8;
// These are indices into _story.desert, while kCarlaSpot indexes _story.desertSpots.
const uint kDoorState = 37;
const uint kLipstickStage = 38;
const uint kItem20Taken = 40;
const uint kItem4Obtained = 45;
const uint kItem9Obtained = 46;
const uint kChoice2Taken = 47;
const uint kItem16Stage = 48;
const uint kHotspot2Examined = 49;
const uint kGestureSeen = 51;

const uint kItem9Flag = 7;
const uint8 kCarlaConversation = 4;
const uint kFastFrame = 60;
// The hotspot 2 animation is chunk 15 with 73 frames and is held at frame 54 between its two
// halves.
const uint kHotspot2Chunk = 15, kHotspot2Frames = 73, kHotspot2Held = 54;
const uint8 kCarlaGesture = 2;

using Topic = DashwickDialogueChoice;
const uint8 kDown = 1, kUp = 2, kStay = 3, kEnd = 0;

} // namespace

Scene5160::Scene5160(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = 24;
}

bool Scene5160::loadCustomResources() {
	return loadDashwickAnimations(_archive, _ambientLayers, kCampLayers, kAmbientAnimations) &&
	       _carlaLayer.load(_archive, 7, 93) && _hotspot2Layer.load(_archive, 12, 1);
}

bool Scene5160::applyCustomBackgroundPatches() {
	const uint8 *desert = _story.desert;
	// Patch 8 applies after item 16 is taken (stage 2) and patch 9 once item 20 is taken. Patch 10
	// applies while the lipstick stage is 1 or less. Door state 1 takes patches 11 and 13, and
	// state 2 takes patch 14. Any failed patch fails the whole load.
	if (desert[kItem16Stage] == 2 && !applyPatch(8))
		return false;
	if (desert[kItem20Taken] && !applyPatch(9))
		return false;
	if (desert[kLipstickStage] <= 1 && !applyPatch(10))
		return false;
	if (desert[kDoorState] == 1 && !(applyPatch(11) && applyPatch(13)))
		return false;
	return desert[kDoorState] == 2 ? applyPatch(14) : true;
}

void Scene5160::applyCustomHotspotState() {
	if (_story.desert[kItem16Stage] != 2)
		return;
	// Once item 16 is taken, hotspot 9 is cleared from entries 256 to 511, bounded by the table
	// size.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 9)
			_table[i] = 0;
	}
}

void Scene5160::runCustomEntrySequence() {
	_story.desertSpots[kCarlaSpot] = 1;
}

bool Scene5160::otherVoiceSpeaks() const {
	// lineSpeaker above 0 leaves out the hero, and the line must have a sample.
	return lineSpeaker() > 0 && _speechQueue[_speechIndex].sample;
}

void Scene5160::advanceCustomGameplayLoop(uint32) {
	// Carla animates as talking while conversation 4 is open or another voice speaks.
	_carla.update(_now, _conversation == kCarlaConversation || otherVoiceSpeaks(), _random);
	if (_carla.gestureDone) {
		// The flag is consumed once. Recording the gesture widens action 305's random variant from
		// 0–1 to 0–2.
		_carla.gestureDone = false;
		_story.desert[kGestureSeen] = 1;
	}
	// Carla's gesture covers hotspot 4 for a while.
	const bool covered = _carla.state() == kCarlaGesture && _carla.counter() >= 15 && _carla.counter() <= 43;
	if (_baseTable.size() < 512 || _table.size() < 512)
		return;
	// Hotspot 4 is restored from _baseTable on every tick, so it comes back as soon as the
	// gesture's counter leaves 15 to 43.
	for (uint i = 256; i < 512; ++i) {
		if (_baseTable[i] == 4)
			_table[i] = covered ? 0 : 4;
	}
}

void Scene5160::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// The static hotspot 2 layer is hidden while the room animations of actions 319, 419 and 420
	// show that spot.
	const bool covered = roomAnimationShown() &&
	                     (_animationAction == 319 || _animationAction == 419 || _animationAction == 420);
	if (!covered && _hotspot2Layer.frameCount())
		_hotspot2Layer.draw(surface, 0, _cameraX, -_cameraY);
	drawAmbientAnimations(surface, _ambientLayers, kAmbientAnimations);
}

void Scene5160::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (!_carlaLayer.frameCount())
		return;
	// The speech frame is passed only while another voice speaks, and the result is clamped to the
	// last frame.
	const uint frame = _carla.frame(otherVoiceSpeaks() ? (byte)speechFrame() : 0);
	_carlaLayer.draw(surface, MIN<uint>(frame, _carlaLayer.frameCount() - 1), _cameraX, -_cameraY);
}

void Scene5160::resumeAmbientAudio(bool) {
	// Music 16 restarts only when another cue is set or the music has stopped.
	if (_audio.musicCue() != 16 || !_audio.musicPlaying())
		_audio.playMusic(16, true, false);
	_audio.setMusicVolume(100, 0);
}

void Scene5160::handleCustomDialogueChoice(uint8 id) {
	if (id == 2)
		_story.desert[kChoice2Taken] = 1;
}

void Scene5160::startCarlaConversation() {
	const uint8 *desert = _story.desert;
	startConversation(kCarlaConversation);
	const struct {
		uint8 row, entry;
		Topic topic;
	} kTopics[] = {
	    {0, 0, {1, 0, kDown, 1, 1, 1, 255, 0}},
	    {0, 1, {1, 0, kStay, 2, 2, 1, 255, 0}},
	    {0, 2, {(uint8)(desert[kHotspot2Examined] && !desert[kItem4Obtained]), 1, kDown, 3, 3, 1, 255, 0}},
	    {0, 3, {1, 0, kStay, 4, 4, 1, 255, 0}},
	    {0, 4, {1, 0, kEnd, 5, 5, 0, 0, 0}},
	    {10, 0, {1, 0, kStay, 6, 6, 1, 255, 0}},
	    {10, 1, {(uint8)!desert[kItem9Obtained], 0, kStay, 7, 7, 2, 255, 0}},
	    {10, 2, {1, 0, kStay, 8, 8, 1, 255, 0}},
	    {10, 3, {1, 0, kStay, 14, 14, 1, 255, 0}},
	    {10, 4, {1, 0, kUp, 9, 9, 0, 0, 0}},
	    {11, 0, {1, 0, kStay, 10, 10, 1, 255, 0}},
	    {11, 1, {1, 0, kStay, 11, 11, 1, 255, 0}},
	    {11, 2, {1, 0, kStay, 12, 12, 1, 255, 0}},
	    {11, 3, {1, 0, kUp, 13, 13, 0, 0, 0}},
	};
	for (const auto &t : kTopics)
		dialogueTopic(t.row, t.entry) = t.topic;
	// The hero opens the conversation and Carla, speaker 1, answers.
	say(80, 0, false);
	say(90, 0, false, 1);
}

int Scene5160::dispatchCustomSceneAction(uint16 action) {
	uint8 *desert = _story.desert;
	const bool item4 = desert[kItem4Obtained] != 0;
	Common::Array<uint8> list;
	switch (action) {
	case 302:
		leaveDesertRoom(5171);
		return 1;
	case 303:
		// The variant is 1 once item 4 is obtained. Examining sets the byte that topic (0, 2)
		// needs.
		say(2, item4, false);
		desert[kHotspot2Examined] = 1;
		return 1;
	case 304:
		say(3, _inventory.contains(26) ? 1 : 0, false);
		return 1;
	case 305:
		say(4, (uint8)_random.getRandomNumber(desert[kGestureSeen] ? 2 : 1), false);
		return 1;
	case 306:
		startCarlaConversation();
		return 1;
	case 307:
		say(5, (uint8)_random.getRandomBit(), false);
		return 1;
	case 309:
		// The variant is 0 before choice 2, 1 before item 9 is obtained and 2 afterwards.
		say(7, !desert[kChoice2Taken] ? 0 : !desert[kItem9Obtained] ? 1 : 2, false);
		return 1;
	case 313:
		// The first inspection says variant 0 and moves stage 0 to 1; later inspections say
		// variant 1.
		say(11, desert[kItem16Stage] ? 1 : 0, false);
		if (!desert[kItem16Stage])
			desert[kItem16Stage] = 1;
		return 1;
	case 314:
		// Taking item 16 directly runs the inspection first, so its line and stage 1 come before
		// the pickup. Stage 2 then drives patch 8 and the hotspot 9 clearing.
		if (!desert[kItem16Stage])
			dispatchCustomSceneAction(313);
		pickUp(16, 12, 1, false, 0, 0);
		desert[kItem16Stage] = 2;
		return 2;
	case 315:
		say(13, (uint8)_random.getRandomBit(), false);
		return 1;
	case 319:
		if (!item4)
			say(17, 0, false);
		// The frame list is built from ranges 0–0 and 0–54 and played at 60 ms per frame.
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 54);
		beginRoomAnimation(319, kHotspot2Chunk, kHotspot2Frames, list.data(), list.size(), true, kFastFrame);
		return 1;
	case 1319:
		if (item4)
			say(17, 4, false);
		else
			pickUp(4, 17, 2, false, 1, 0);
		// Item 4 is given, or its empty line is said, while the animation is held at frame 54.
		holdRoomAnimation(419, kHotspot2Chunk, kHotspot2Frames, kHotspot2Held, true);
		return 1;
	case 1419:
		// The frame list is built from ranges 54–54, 54–72 and 26–1.
		appendFrameRange(list, 54, 54);
		appendFrameRange(list, 54, 72);
		appendFrameRange(list, 26, 1);
		beginRoomAnimation(420, kHotspot2Chunk, kHotspot2Frames, list.data(), list.size(), true, kFastFrame);
		return 1;
	case 1420:
		if (!item4) {
			// The obtained byte is set only here, so until this step topic (0, 2) and the item 4
			// variants of actions 303 and 322 stay as before.
			desert[kItem4Obtained] = 1;
			say(17, 3, false);
		}
		return 1;
	case 320:
		if (!desert[kChoice2Taken]) {
			say(18, 0, false);
		} else if (desert[kItem9Obtained]) {
			say(18, 4, false);
		} else {
			say(18, 1, false);
			// The animation runs through chunk 16 (40 frames) along ranges 0–39, then 39–20 and
			// 21–39 twice, and finally 39–0.
			appendFrameRange(list, 0, 0);
			appendFrameRange(list, 0, 39);
			for (int i = 0; i < 2; ++i) {
				appendFrameRange(list, 39, 20);
				appendFrameRange(list, 21, 39);
			}
			appendFrameRange(list, 39, 0);
			beginRoomAnimation(320, 16, 40, list.data(), list.size(), true, kFastFrame);
		}
		return 1;
	case 1320:
		pickUp(9, 18, 3, false, 2, 33);
		// Item 9 is recorded in both the inventory's desert states and the desert bytes.
		_inventory.desertStates[kItem9Flag] = 1;
		desert[kItem9Obtained] = 1;
		return 1;
	case 322:
		say(20, item4, false);
		return 1;
	default:
		// Returns 0 for actions this room does not handle.
		return 0;
	}
}

void Scene5160::handleAnimationFrameHook() {
	// The index is checked against the frame list before it is read.
	if (_animationIndex >= _animationFrames.size())
		return;
	const uint frame = _animationFrames[_animationIndex];
	// Sound effects are tied to frames: action 319 at frame 19 and action 420 at frame 12 play at
	// (729, 200), and action 320 at frame 20 plays at (512, 200) with volume 80.
	if (_animationAction == 319 && frame == 19)
		_audio.playEffectAt(66, Common::Point(729, 200), 100, 1, false);
	else if (_animationAction == 420 && frame == 12)
		_audio.playEffectAt(67, Common::Point(729, 200), 100, 1, false);
	else if (_animationAction == 320 && frame == 20)
		_audio.playEffectAt(32, Common::Point(512, 200), 80, 0, false);
}

} // namespace Dashwick
} // namespace Velmora
