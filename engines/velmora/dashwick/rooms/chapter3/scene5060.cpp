// Desert spot 3, the camp: speaker 1 at hotspot 6, speaker 2 pacing on its
// walk loop, the hand-over of item 15 that leads to the long talk, and the
// final gathering of sub-room 5062 with the third companion.

#include "dashwick/rooms/chapter3/scene5060.h"

#include "dashwick/rooms/animation_set.h"
#include "dashwick/rooms/chapter3/desert_patch.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Four ambient animations, loaded together in loadCustomResources and drawn first on every
// background pass.
const DashwickAnimationChunk kCampAnimations[Scene5060::kAmbientAnimations] = {
    {15, 543}, {16, 411}, {17, 791}, {18, 769},
};

// The desert bytes of the camp.
const uint8 kCampSpot = 3;
// Besides gating dialogue, this byte chooses speaker 1's animation chunk: 20 when set, 7 when not.
const uint kItem20Used = 8;
const uint kItem15Taken = 9;
// 0 at first, 1 after action 311, and 2 after action 422 once item 20 has been used. Stage 2
// applies patch 9 and clears hotspot 6 from the table.
const uint kHotspot6Stage = 10;
const uint kFirstTalkDone = 11;
const uint kHotspot7Examined = 12;
const uint kSpot6TalkDone = 13;
const uint kItem9TalkDone = 14;
const uint kHangarStage = 29;
const uint kItem9Tried = 36;

// The chapter's item flags the camp reads and sets.
const uint kItem15Flag = 5;
const uint kItem20Flag = 6;

// All ambient timing divides _now by this value, so the walk-loop phase is (_now / 80) % 75.
const uint kFrameTime = 80;
const uint kWalkLoopFrames = 75;
// The walk loop runs from frame 120 through 194, which is kSpeaker2Frames - 1, giving 75 frames.
const uint kWalkLoopFirst = 120;
const uint kSpeaker1Frames = 201;
const uint kSpeaker2Frames = 195;
const uint kSpeaker1Talking = 83;
const uint kSpeaker1IdleFrames = 13;
const uint kSpeaker2Chunk = 12;
const uint kTalkChunk = 13;
const uint kTalkFrames = 62;
const uint kLeaveChunk = 21;
const uint kLeaveFrames = 102;
const uint kLeaveTalking = 96;
const uint kGatheringTalking = 45;

// Maps the speech frame, taken modulo 12, to a talk frame: speech frame 13 gives index 1, which is
// frame 0.
const uint8 kTalkTable[12] = {5, 0, 1, 2, 3, 4, 11, 6, 7, 8, 9, 10};

using Steps = DashwickRoomScene::AnimationFootstep;

// Speaker 2's steps are matched against frame numbers, while the gathering and leave steps are
// matched against step indices (see handleAnimationFrameHook).
const Steps kSpeaker2Steps[] = {{124, 160, 60}, {128, 160, 60}, {159, 160, 60}, {181, 160, 60}, {191, 160, 60}};
const Steps kGatheringSteps[] = {{3, -1, 60}, {12, -1, 60}, {17, -1, 60}, {25, -1, 60}, {29, -1, 60}, {39, -1, 90}};
const Steps kLeaveSteps[] = {{6, -1, 60}, {11, -1, 60}, {51, -1, 60}, {57, -1, 100}};

bool isOneOf(uint16 value, std::initializer_list<uint16> values) {
	for (uint16 v : values) {
		if (v == value)
			return true;
	}
	return false;
}

} // namespace

Scene5060::Scene5060(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Speech colours for speakers 1 to 3, who are passed as the last argument of say().
	_speechColors[1] = 25;
	_speechColors[2] = 28;
	_speechColors[3] = 24;
}

uint8 Scene5060::talkFrame(uint speechFrame) {
	return kTalkTable[speechFrame % ARRAYSIZE(kTalkTable)];
}

Common::Array<uint8> Scene5060::walkLoopFrom(uint phase) {
	Common::Array<uint8> list;
	// Starts at the current phase, so phase 10 begins at frame 130. It runs to 194, then appends
	// 86 to 94 and 94 to 119.
	appendFrameRange(list, (int)(kWalkLoopFirst + phase % kWalkLoopFrames), kSpeaker2Frames - 1);
	appendFrameRange(list, 86, 94);
	appendFrameRange(list, 94, 119);
	return list;
}

Common::U32String Scene5060::hotspotName(uint8 hotspot) const {
	if (hotspot == 6 && _story.desert[kHotspot6Stage])
		return DashwickRoomScene::hotspotName(10);
	if (hotspot == 7 && _story.desert[kHotspot7Examined])
		return DashwickRoomScene::hotspotName(11);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene5060::loadCustomResources() {
	// Reset because speaker 1 is loaded from chunk 7 below; the first background pass switches to
	// chunk 20 if item 20 has been used.
	_speaker1Variant = false;
	return readCheckedPatch(_archive, 4, _parallaxPatch) &&
	       loadDashwickAnimations(_archive, _ambientAnimations, kCampAnimations, kAmbientAnimations) &&
	       loadForeground(0, 8, false) && _speaker1Animation.load(_archive, 7, kSpeaker1Frames) &&
	       _speaker2Animation.load(_archive, kSpeaker2Chunk, kSpeaker2Frames) && _propAnimation.load(_archive, 14, 6);
}

bool Scene5060::applyCustomBackgroundPatches() {
	// Reloads only when the wanted variant differs from the loaded one, so repeated rebuilds do
	// not reload the animation.
	const bool variant = _story.desert[kItem20Used] != 0;
	if (variant != _speaker1Variant) {
		if (!_speaker1Animation.load(_archive, variant ? 20 : 7, kSpeaker1Frames))
			return false;
		_speaker1Variant = variant;
	}
	return _story.desert[kHotspot6Stage] == 2 ? applyPatch(9) : true;
}

// Only at stage 2: table slots 256 to 511 that hold 6 are zeroed.
void Scene5060::applyCustomHotspotState() {
	if (_story.desert[kHotspot6Stage] != 2)
		return;
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 6)
			_table[i] = 0;
	}
}

// Arriving from 5062 places the actor at (870, 525) with camera x 132 and runs 480 at once.
// Arriving from 5061 places the actor at (679, 448) and starts animation 400. A first plain visit
// marks the camp visited and queues 500.
void Scene5060::runCustomEntrySequence() {
	if (loadedRoom == 5062) {
		_position = Common::Point(870, 525);
		_walk.reset(_position, 0);
		_facing = 7;
		setCameraX(132);
		execute(480, true);
	} else if (loadedRoom == 5061) {
		_position = Common::Point(679, 448);
		_walk.reset(_position, 0);
		_facing = 3;
		updateCamera();
		beginRoomAnimationRange(400, 6, 26, 9, 25, true, kFrameTime);
	} else if (!_story.desertSpots[kCampSpot]) {
		visitDesertRoom(kCampSpot, 1);
		deferDesertAction(500);
	}
}

void Scene5060::playWalkLoop(uint16 action, bool hidesHero) {
	// Uses the same phase as the idle drawing of speaker 2 in drawCustomBackgroundComposite, so
	// the animation picks up the pacing where it stands.
	const Common::Array<uint8> list = walkLoopFrom((_now / kFrameTime) % kWalkLoopFrames);
	beginRoomAnimation(action, kSpeaker2Chunk, kSpeaker2Frames, list.data(), list.size(), hidesHero, kFrameTime);
}

int Scene5060::dispatchCustomSceneAction(uint16 action) {
	uint8 *desert = _story.desert;
	uint8 *flags = _inventory.desertStates;
	const bool item20Used = desert[kItem20Used] != 0;
	const uint speaker1Chunk = item20Used ? 20 : 7;
	Common::Array<uint8> list;
	switch (action) {
	case 302:
		leaveDesertRoom(5010);
		return 1;
	case 303:
		// A random bit, doubled after the first talk: variants 0 or 1 before it, 0 or 2 after.
		say(2, (uint8)(_random.getRandomBit() * (desert[kFirstTalkDone] ? 2 : 1)), false);
		return 1;
	case 304:
		if (desert[kHangarStage] == 2) {
			say(20, 12, false);
		} else {
			say(20, 0, false);
			deferDesertAction(404);
		}
		return 1;
	case 305:
		say(3, item20Used, false);
		return 1;
	case 306:
		_facing = 4;
		say(19, (uint8)_random.getRandomNumber(2), false);
		return 1;
	case 307:
		say(4, _story.desertSpots[9] ? 1 : 0, false);
		return 1;
	case 308:
		// When skipping the exit, the room is left at once. Otherwise animation 308 runs, and its
		// follow-up 1308 leaves for the same room.
		if (_skippingExit)
			leaveDesertRoom(5170);
		else
			beginRoomAnimationRange(308, 5, 22, 0, 21, true, kFrameTime);
		return 1;
	case 310:
		// Once item 15 has been taken, variant 2 is said and a last range from 14 to 0 is
		// appended.
		say(6, desert[kItem15Taken] ? 2 : 0, false);
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 27);
		appendFrameRange(list, 14, 27);
		appendFrameRange(list, 14, 27);
		if (desert[kItem15Taken])
			appendFrameRange(list, 14, 0);
		beginRoomAnimation(310, 10, 28, list.data(), list.size(), true, kFrameTime);
		return 1;
	case 311:
		if (desert[kHotspot6Stage]) {
			say(163, 0);
		} else {
			say(7, 0, false);
			desert[kHotspot6Stage] = 1;
		}
		return 1;
	case 312:
		// Runs 311 first if needed, so the stage is at least 1 before the talk that queues 412.
		if (!desert[kHotspot6Stage])
			dispatchCustomSceneAction(311);
		say(8, 0, false);
		deferDesertAction(412);
		return 1;
	case 313:
		say(10, desert[kHotspot7Examined] ? 1 : 0, false);
		desert[kHotspot7Examined] = 1;
		return 1;
	case 317:
		say(14, item20Used, false);
		return 1;
	case 318:
		// Variant 0 without item 20, 1 while it is held and unused, and 2 once it has been used.
		if (!_inventory.contains(20))
			say(15, 0, false);
		else
			say(15, item20Used ? 2 : 1, false);
		return 1;
	case 319:
		// Needs item 9 tried and an item 15 flag of at least 2. Only then is the held item cleared
		// and the actor walked to (490, 457); 409 and then 419 follow.
		if (!desert[kItem9Tried]) {
			say(17, 7, false);
		} else if (flags[kItem15Flag] < 2) {
			say(17, 8, false);
		} else {
			_inventory.clearHeldItem();
			walkTo(Common::Point(490, 457), 7);
			deferDesertAction(409);
		}
		return 1;
	case 320:
		// Item 20 flag 0 gives a remark. Flag 1 gives a line plus animation 320. Any higher value
		// repeats 318's variant 2.
		if (flags[kItem20Flag] == 0) {
			say(16, 0, false);
		} else if (flags[kItem20Flag] == 1) {
			say(16, 1, false);
			appendFrameRange(list, 0, 0);
			appendFrameRange(list, 0, 20);
			beginRoomAnimation(320, 11, 21, list.data(), list.size(), true, kFrameTime);
		} else {
			say(15, 2, false);
		}
		return 1;
	case 404:
		playWalkLoop(404, false);
		return 1;
	case 409:
		say(17, 0, false);
		deferDesertAction(419);
		return 1;
	case 412:
		appendFrameRange(list, 13, 77);
		appendFrameRange(list, 101, 160);
		appendFrameRange(list, 77, 83);
		beginRoomAnimation(412, speaker1Chunk, kSpeaker1Frames, list.data(), list.size(), false, kFrameTime);
		return 1;
	case 414:
		appendFrameRange(list, 95, 119);
		appendFrameRange(list, 12, 84);
		beginRoomAnimation(414, kSpeaker2Chunk, kSpeaker2Frames, list.data(), list.size(), false, kFrameTime);
		// The animation always starts. If spot 6 has been visited or item 9 tried, the actor also
		// walks and stage 1 is set, and advanceCustomGameplayLoop says the next line once the walk
		// ends.
		if (_story.desertSpots[6] || desert[kItem9Tried]) {
			walkTo(_position, 4);
			animationRunsThroughSpeech = true;
			_roomAnimationStage = 1;
		}
		return 1;
	case 419: {
		playWalkLoop(419, true);
		Common::Array<uint8> overlay;
		appendFrameRange(overlay, 0, 0);
		appendFrameRange(overlay, 0, 41);
		// The overlay is padded with repeats of 28 to 41 until it is at least as long as the
		// walk-loop list, then cut to exactly that length so both lists advance step for step.
		while (overlay.size() < _animationFrames.size())
			appendFrameRange(overlay, 28, 41);
		overlay.resize(_animationFrames.size());
		setRoomAnimationOverlay(kTalkChunk, kTalkFrames, overlay.data(), overlay.size());
		return 1;
	}
	case 422:
		appendFrameRange(list, 95, 101);
		appendFrameRange(list, 161, 200);
		// Runs under id 432, so the drawing code checks 432 alongside 422.
		beginRoomAnimation(432, speaker1Chunk, kSpeaker1Frames, list.data(), list.size(), false, kFrameTime);
		if (item20Used) {
			// Only after item 20 has been used: stage 2 is reached and item 12 is picked up.
			desert[kHotspot6Stage] = 2;
			pickUp(12, 8, 2, false, 255, 0);
		}
		return 2;
	case 459:
		for (uint8 v = 1; v <= 5; ++v) {
			say(17, v, false);
			say(18, (uint8)(v - 1), false, 2);
		}
		say(17, 6, false);
		deferDesertAction(479);
		return 1;
	case 469:
		leaveDesertRoom(5101);
		return 1;
	case 479:
		// Sets the first-talk byte, unlike 469, which leaves for the same room without it.
		desert[kFirstTalkDone] = 1;
		leaveDesertRoom(5101);
		return 1;
	case 480: {
		// kSpeakers[v - 2] is the speaker of line v for v from 2 to 9.
		static const uint8 kSpeakers[] = {0, 1, 0, 2, 0, 2, 1, 3};
		for (uint8 v = 2; v <= 9; ++v)
			say(0, v, false, kSpeakers[v - 2]);
		deferDesertAction(481);
		return 1;
	}
	case 481:
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 45);
		beginRoomAnimation(481, 19, 58, list.data(), list.size(), false, kFrameTime);
		return 1;
	case 491:
		_audio.stopMusic();
		leaveDesertRoom(5130);
		return 1;
	case 500:
		reviewDesertPlan(0);
		deferDesertAction(501);
		return 1;
	case 501:
		say(0, 1, false);
		return 1;
	case 1308:
		leaveDesertRoom(5170);
		return 1;
	case 1310:
		// The first time, item 15 is picked up and animation 410 is held; after that, variant 3 is
		// said.
		if (desert[kItem15Taken]) {
			say(6, 3, false);
		} else {
			pickUp(15, 6, 1, false, 255, 0);
			desert[kItem15Taken] = 1;
			holdRoomAnimation(410, 10, 28, 14, true);
		}
		return 1;
	case 1320:
		// Marks item 20 used and sets its flag to 2; the next background pass reloads speaker 1
		// from chunk 20.
		desert[kItem20Used] = 1;
		_inventory.remove(20);
		flags[kItem20Flag] = 2;
		pickUp(20, 16, 2, false, 255, 0);
		return 2;
	case 1400:
		visitDesertRoom(kCampSpot, 2);
		return 1;
	case 1404:
		// After the first talk, a fixed five-line exchange is said and the room is left through
		// 469.
		if (desert[kFirstTalkDone]) {
			say(20, 9, false);
			say(21, 6, false, 2);
			say(20, 10, false);
			say(21, 7, false, 2);
			say(20, 11, false);
			deferDesertAction(469);
			return 1;
		}
		if (!desert[kItem9Tried]) {
			// first is 3 after spot 6, otherwise 1. After spot 6 the lines are 20/3, 21/2, 20/4,
			// 21/3.
			const uint8 first = _story.desertSpots[6] ? 3 : 1;
			say(20, first, false);
			say(21, (uint8)(first - 1), false, 2);
			say(20, (uint8)(first + 1), false);
			say(21, first, false, 2);
			if (_story.desertSpots[6])
				desert[kSpot6TalkDone] = 1;
		} else {
			say(20, 6, false);
			say(21, 4, false, 2);
			say(20, 7, false);
			// The longer exchange plays only if neither earlier talk has happened; setting
			// kItem9TalkDone below stops it repeating.
			if (!desert[kSpot6TalkDone] && !desert[kItem9TalkDone]) {
				say(21, 8, false, 2);
				say(20, 13, false);
				say(21, 9, false, 2);
			} else {
				say(21, 5, false, 2);
			}
			desert[kItem9TalkDone] = 1;
		}
		deferDesertAction(414);
		return 1;
	case 1410:
		beginRoomAnimationRange(420, 10, 28, 14, 0, true, kFrameTime);
		return 1;
	case 1412:
		say(9, item20Used, false, 1);
		if (item20Used)
			say(8, 1, false);
		deferDesertAction(422);
		return 1;
	case 1414:
	// Handled with nothing to do.
	case 1420:
	case 1432:
		return 1;
	case 1419:
		say(18, 5, false, 2);
		loopRoomAnimationDuringSpeech(429, kTalkChunk, kTalkFrames, 28, 41, true);
		return 1;
	case 1429: {
		_audio.stopEffect();
		beginRoomAnimationRange(439, kTalkChunk, kTalkFrames, 42, 61, true, 60);
		Common::Array<uint8> overlay;
		appendFrameRange(overlay, 0, 3);
		appendFrameRange(overlay, 4, 4, 15);
		appendFrameRange(overlay, 5, 5);
		setRoomAnimationOverlay(kLeaveChunk, kLeaveFrames, overlay.data(), overlay.size());
		return 1;
	}
	case 1439:
		beginRoomAnimationRange(449, kLeaveChunk, kLeaveFrames, 6, 96, true, kFrameTime);
		return 1;
	case 1449:
		// Item 15 leaves the inventory when the leave animation ends, before the walk to (349,
		// 442) and the long talk in 459.
		_inventory.remove(15);
		say(18, 6, false, 2);
		walkTo(Common::Point(349, 442), 7);
		deferDesertAction(459);
		return 1;
	case 1481:
		say(0, 10, false, 3);
		say(0, 11, false);
		deferDesertAction(491);
		return 1;
	default:
		return 0;
	}
}

void Scene5060::resumeAmbientAudio(bool restart) {
	// Music always stops. Unless restart is set, a running channel 2 effect is left alone;
	// otherwise effect 21 is started there.
	_audio.stopMusic();
	if (!restart && _audio.effectPlaying(2))
		return;
	_audio.playMusicEffect(21, 100, 2, true);
}

bool Scene5060::canWalkDuringSpeech() const {
	// The actor may walk only while speaker 2 talks during the 459 and 479 talks.
	return (_animationAction == 459 || _animationAction == 479) && lineSpeaker() == 2;
}

void Scene5060::advanceCustomGameplayLoop(uint32 elapsed) {
	// Says the follow-up line once the walk started by 414 has ended, and moves the stage to 2 so
	// it is said only once.
	if (_animationAction == 414 && _roomAnimationStage == 1 && !walking()) {
		_roomAnimationStage = 2;
		say(20, _story.desert[kItem9Tried] ? 8 : 5, false);
	}
	// No pacing footsteps during the gathering or while these talks run.
	if (loadedRoom == 5062 || isOneOf(_animationAction, {414, 429, 459, 469, 479}))
		return;
	if (anyAnimationRuns() && isOneOf(_animationAction, {404, 419, 439, 449}))
		return;
	// Checks every tick crossed since the last call, so a long frame skips no step; MIN keeps the
	// subtraction from wrapping. Example: _now 800 and elapsed 200 check ticks 8, 9 and 10, and
	// only phase 8 plays.
	const uint32 from = (_now - MIN(elapsed, _now)) / kFrameTime, to = _now / kFrameTime;
	for (uint32 t = from + 1; t <= to; ++t) {
		const uint32 phase = t % kWalkLoopFrames;
		if (phase == 4 || phase == 8 || phase == 39 || phase == 61 || phase == 71)
			_audio.playFootstep(2, (uint8)_random.getRandomBit(), 60, 160);
	}
}

void Scene5060::drawFrame(Graphics::ManagedSurface &surface, const DashwickAnimation &animation, uint frame) {
	// Skips empty animations, clamps the frame to the last one and offsets it by the camera.
	if (animation.frameCount())
		animation.draw(surface, MIN<uint>(frame, animation.frameCount() - 1), _cameraX, -_cameraY);
}

void Scene5060::drawSpeaker2Talking(Graphics::ManagedSurface &surface) {
	// Speaker 2 animates only while saying a line; otherwise it shows talkFrame(0), which is frame
	// 5.
	drawFrame(surface, _speaker2Animation, lineSpeaker() == 2 ? talkFrame(speechFrame()) : talkFrame(0));
}

void Scene5060::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	drawAmbientAnimations(surface, _ambientAnimations, kAmbientAnimations);
	const int speaker = lineSpeaker();
	// In the gathering, the third companion, speaker 1 and speaker 2 are drawn at their talk
	// frames; each one moves only while its own line plays.
	if (loadedRoom == 5062) {
		if (_animationAction == 491)
			drawFrame(surface, _roomAnimation, kGatheringTalking + (speaker == 3 ? speechFrame() : 0));
		drawFrame(surface, _speaker1Animation, kSpeaker1Talking + (speaker == 1 ? speechFrame() : 0));
		drawSpeaker2Talking(surface);
		return;
	}
	// Speaker 1 is drawn here only when no animation of its own (412 or 432) is running.
	if (animationRuns(320)) {
		drawFrame(surface, _speaker1Animation, 0);
	} else if (!animationRuns(412) && !animationRuns(432)) {
		if ((_animationAction == 422 || _animationAction == 432) && !anyAnimationRuns())
			drawFrame(surface, _speaker1Animation, kSpeaker1Talking + (speaker == 1 ? speechFrame() : 0));
		else
			drawFrame(surface, _speaker1Animation, (_now / kFrameTime) % kSpeaker1IdleFrames);
	}
	if (_animationAction == 459 || _animationAction == 479) {
		// Uses leave frames 96 to 101, cycling with speechFrame % 6 while speaker 2 talks.
		drawFrame(surface, _roomAnimation, kLeaveTalking + (speaker == 2 ? speechFrame() % 6 : 0));
		return;
	}
	// While speaker 2's own animation runs, the idle figure is not drawn.
	if (anyAnimationRuns() && isOneOf(_animationAction, {404, 414, 419, 439, 449}))
		return;
	if (isOneOf(_animationAction, {414, 429, 469}))
		drawSpeaker2Talking(surface);
	else
		drawFrame(surface, _speaker2Animation, kWalkLoopFirst + (_now / kFrameTime) % kWalkLoopFrames);
}

void Scene5060::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	// Steps 15 to 18 of animation 439 draw prop frames 1 to 4.
	if (animationRuns(439) && _animationIndex >= 15 && _animationIndex <= 18)
		drawFrame(surface, _propAnimation, _animationIndex - 14);
	if (_position.x <= 669)
		drawForeground(surface, 0);
	// The parallax layer is drawn only once the camera has moved past x 100.
	if (_cameraX > 100)
		drawParallaxPatch(_parallaxPatch, surface, 1200, _cameraX, 0);
}

void Scene5060::handleAnimationFrameHook() {
	// Guards the lookup below when the step index has run past the frame list.
	if (_animationIndex >= _animationFrames.size())
		return;
	const uint step = _animationIndex, frame = _animationFrames[step];
	switch (_animationAction) {
	case 308:
		if (frame == 8 || frame == 15 || frame == 21)
			_audio.playFootstep(4, (uint8)_random.getRandomBit(), 70, _position.x);
		break;
	case 400:
		if (frame == 14 || frame == 21 || frame == 25)
			_audio.playFootstep(frame == 14 ? 4 : 2, (uint8)_random.getRandomBit(), 70, 679);
		break;
	case 404:
	case 414:
	case 419:
		// 414 plays no footsteps but still gets the frame 109 effect; pauseMusic is given false
		// for 414 only.
		if (_animationAction != 414)
			playAnimationFootsteps(frame, 2, kSpeaker2Steps, ARRAYSIZE(kSpeaker2Steps));
		if (frame == 109) {
			_audio.playEffectAt(11, Common::Point(158, 200), 100, 0, false);
			_audio.pauseMusic(_animationAction != 414);
		}
		if (_animationAction == 419 && step == 28)
			_audio.playEffect(56, 85, 1, true);
		break;
	case 481:
		playAnimationFootsteps(step, 4, kGatheringSteps, ARRAYSIZE(kGatheringSteps));
		break;
	case 449:
		playAnimationFootsteps(step, 1, kLeaveSteps, ARRAYSIZE(kLeaveSteps));
		break;
	default:
		break;
	}
}

float Scene5060::actorHeight() const {
	// At (679, 448): 0.5 × ((73.33 + 207.21) + 457.14 − 173.06) ≈ 282.31.
	return 0.5f * ((0.10799136f * _position.x + 207.21382f) + 1.0204082f * _position.y - 173.06122f);
}

} // namespace Dashwick
} // namespace Velmora
