// The street before the seance house: Vivev at the door, the way into the
// house by story, his talks and the item-11 chain, and the closing scene of
// the chapter before.

#include "dashwick/rooms/chapter6/scene8090.h"

#include "common/textconsole.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/presentation.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// Speech colour of speaker 1, Vivev, set in the constructor.
const uint8 kVivevColour = 32;
// The hero stands at kHouseDoor after coming out of the house, and beside Vivev on entries 8093
// and 8094.
const Common::Point kHouseDoor(696, 510);
const Common::Point kBesideVivev(676, 510);
// The closing scene dims over 500 ms at both ends, and its two lines start 2500 ms after entry.
const uint32 kClosingFade = 500;
const uint32 kClosingLinesAt = 2500;
const uint kVivevTalkFrame = 107;

// Steps of the closing scene in _sequenceState. kClosingGoingIn is set once the door animation
// starts, and action 1440 moves it on to kClosingFadeOut.
enum ClosingStep : uint32 { kClosingNone = 0, kClosingFadeIn = 1, kClosingLines = 2, kClosingGoingIn = 3, kClosingFadeOut = 4 };

/** Hotspots of the street: the door with Vivev there, Vivev, the door while he is away, and the place of either. */
enum Hotspot8090 : uint8 { kDoorWithVivev = 2, kVivevSpot = 4, kDoorAlone = 6, kVivevOrDoor = 7 };

// The hero's conversation with Vivev, level 0, branch 0.
const DashwickDialogueChoice kVivevTalk[] = {
    {1, 0, 0, 1, 1, 2, 255, 0}, {1, 0, 0, 2, 2, 3, 255, 0}, {1, 0, 3, 3, 3, 5, 255, 0},
    {0, 0, 3, 3, 3, 1, 255, 0}, {1, 0, 0, 4, 4, 4, 0, 0},
};

} // namespace

Scene8090::Scene8090(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = kVivevColour;
	_vivev.variant = 1;
	_vivev.area = 6;
}

// --- Resources ----------------------------------------------------------------------------

bool Scene8090::loadCustomResources() {
	// The hero's talking frames are needed only in the closing scene, where drawCustomComposite
	// draws them.
	if (closingScene() && !_heroTalkAnimation.load(_archive, 10, 7))
		return false;
	return _vivevFrames.load(_archive, 7, 113) && loadForeground(0, 4, false);
}

void Scene8090::applyCustomHotspotState() {
	// Entries 256..511 of _table hold each region's hotspot; a shorter table is left unchanged.
	// With Vivev away, 7 becomes 2 and 4 becomes 0. With him present, 7 becomes 4 and 6 becomes 2.
	const uint regions = 256;
	if (_table.size() < 2 * regions)
		return;
	const bool away = _story.finale[kVivevOutside] != 0;
	for (uint r = 0; r < regions; ++r) {
		byte &spot = _table[regions + r];
		if (spot == kVivevOrDoor)
			spot = away ? kDoorWithVivev : kVivevSpot;
		else if (spot == kVivevSpot && away)
			spot = 0;
		else if (spot == kDoorAlone && !away)
			spot = kDoorWithVivev;
	}
}

void Scene8090::pose(uint chunk, uint frames, uint8 frame, uint8 talkFrame) {
	if (!_vivevPose.load(_archive, chunk, frames))
		error("Cannot load Dashwick Vivev pose %u", chunk);
	// The frame is stored plus one, so _vivevPoseFrame 0 means no pose is held; drawVivev
	// subtracts the one again.
	_vivevPoseFrame = (uint8)(frame + 1);
	_vivevPoseTalkFrame = talkFrame;
}

void Scene8090::restoreEntrance() {
	if (!rebuildBackground())
		error("Cannot restore Dashwick house entrance");
}

void Scene8090::vivevTalks() {
	_vivev.talking = true;
	_audio.stopEffect(1);
}

// --- Entering -----------------------------------------------------------------------------

void Scene8090::prepareCustomGameplayLoop() {
	_vivev.setClock(_now);
	// On entry while Vivev waits for item 11, he is held at frame 94 of pose chunk 13.
	if (_story.finale[kVivevWaiting])
		pose(13, 100, 94, 94);
}

void Scene8090::runCustomEntrySequence() {
	switch (loadedRoom) {
	case 8091:
		// Back out of the house: the pending remark flag is moved into _remarkOnReturn and cleared
		// in the story, so the remark comes at most once.
		_position = kHouseDoor;
		_walk.reset(_position, 0);
		_remarkOnReturn = _story.finale[kReturnRemarkPending] != 0;
		_story.finale[kReturnRemarkPending] = 0;
		returnFromHouse();
		break;
	case 8092:
		_sequenceState = kClosingFadeIn;
		_sequenceStart = _now;
		break;
	case 8093:
		_position = kBesideVivev;
		_walk.reset(_position, 0);
		_story.finale[kVivevWaiting] = 0;
		_facing = 7;
		// If the hero has item 11, the held item is dropped, Vivev is posed, and the hero's
		// animation runs. Otherwise action 430 starts Vivev's taking animation at once.
		if (_inventory.contains(11)) {
			_inventory.clearHeldItem();
			pose(13, 100, 94, 94);
			beginActorAnimation(424, 214, 11, 0, 60);
			// Appends frames 9 down to 0, in that order, to _animationFrames.
			for (int frame = 9; frame >= 0; --frame)
				_animationFrames.push_back((uint8)frame);
		} else {
			deferAction(430);
		}
		break;
	case 8094:
		_position = kBesideVivev;
		_walk.reset(_position, 0);
		_facing = 3;
		line(20, 23, 0);
		deferAction(434);
		break;
	default:
		_facing = 7;
		_walk.reset(_position, 5);
		_actor.setFrame(7, 5, -1);
		walkTo(Common::Point(837, 550), 7);
		break;
	}
}

void Scene8090::enterHouse(bool byStory) {
	const uint8 *story = _story.finale;
	_vivev.startIdle();
	_remarkOnReturn = byStory;
	// Entering by choice always targets 8100. Entering by story picks 8420 up to seance stage 2,
	// or 8422 after the recorder scene unless the nightmare is over. It also picks 8420 with
	// restored content and no pending news, and 0 otherwise.
	_houseTarget = 8100;
	if (byStory) {
		if (story[kSeanceStage] <= 2) {
			_houseTarget = 8420;
		} else if (story[kHouseOutcome]) {
			const uint8 marks = story[kHouseOutcomeMarks];
			// With the nightmare over the hero does not go in; he only remarks, using variant 1
			// when both outcome bits are set (marks 3).
			if (marks & kNightmareOver) {
				_facing = 4;
				line(41, marks == 3 ? 1 : 0, 0);
				return;
			}
			_houseTarget = 8422;
		} else if (restoredContent && pendingGinaUpdate() == 0) {
			_houseTarget = 8420;
		} else {
			// Nothing new inside: the hero goes in and comes straight back out with his news.
			_houseTarget = 0;
		}
	}
	// A target that findDashwickRoom cannot find is left to at once, with no walk to the door.
	if (_houseTarget && !findDashwickRoom(_houseTarget)) {
		leaveRoom(_houseTarget);
		return;
	}
	if (skippingExit()) {
		if (_houseTarget)
			leaveRoom(_houseTarget);
		else
			returnFromHouse();
		return;
	}
	walkTo(kHouseDoor, 0);
	// Action 401 plays the door opening with Vivev, and 402 plays the animation used when he is
	// out in the town.
	deferAction(story[kVivevOutside] ? 402 : 401);
}

void Scene8090::returnFromHouse() {
	const bool away = _story.finale[kVivevOutside] != 0;
	// The door is drawn open only while Vivev stands there, which chooses background patch 5 or 6
	// in restoreEntrance.
	_doorOpen = !away;
	restoreEntrance();
	_vivevPoseFrame = 0;
	_audio.stopEffect(1);
	_vivevInAnimation = !away;
	if (away) {
		// With Vivev away only chunk 9 plays, frames 0 to 15.
		beginRoomAnimationRange(403, 9, 16, 0, 15, true, 80);
		return;
	}
	// overlay[i] is i capped at 15, so the 33 entries run 0..15 and then repeat 15. Chunk 9 stays
	// on its last frame while chunk 11 plays frames 32 down to 0.
	uint8 overlay[33];
	for (uint i = 0; i < ARRAYSIZE(overlay); ++i)
		overlay[i] = (uint8)MIN<uint>(i, 15);
	beginRoomAnimationRange(403, 11, 33, 32, 0, true, 80);
	setRoomAnimationOverlay(9, 16, overlay, ARRAYSIZE(overlay));
}

void Scene8090::sayNewsRemark() {
	uint8 *story = _story.finale;
	if (story[kHouseOutcome]) {
		// After the recorder scene, variant 5 is used once the gangster bit is set (marks above
		// 1), and variant 4 otherwise.
		line(40, story[kHouseOutcomeMarks] > 1 ? 5 : 4, 0);
		return;
	}
	const uint8 update = pendingGinaUpdate();
	// News update u maps to bit 1 << (u - 1); for example, update 2 gives bit value 2. No update
	// uses kNewsRemarkMade (8). A remark whose bit is already set is skipped, so each is said
	// once.
	const uint8 bit = update ? (uint8)(1 << (update - 1)) : (uint8)kNewsRemarkMade;
	if (story[kNewsHeard] & bit)
		return;
	story[kNewsHeard] |= bit;
	line(40, update, 0);
}

// --- Sound --------------------------------------------------------------------------------

void Scene8090::resumeAmbientAudio(bool restart) {
	if (!closingScene()) {
		resumeFinaleOutdoorAudio(restart, 40, 10);
		return;
	}
	// The closing scene silences music and effects under chapter 5 audio instead of the street
	// ambience.
	_audio.setChapter(5);
	_audio.stopMusic();
	_audio.stopEffect();
}

// --- The frame ----------------------------------------------------------------------------

void Scene8090::advanceCustomGameplayLoop(uint32) {
	if (closingScene())
		return;
	updateFinaleOutdoorAudio(40);
	// Vivev's idle animation runs only while he is at the door and neither a room animation nor a
	// held pose owns him.
	if (!_story.finale[kVivevOutside] && !_vivevInAnimation && !_vivevPoseFrame)
		_vivev.update(_now, _random, _audio, true);
}

bool Scene8090::updateCustomSequence() {
	if (!closingScene())
		return false;
	const uint32 elapsed = _now - _sequenceStart;
	switch (_sequenceState) {
	case kClosingFadeIn:
		// After 2500 ms the two closing lines are queued: variant 20 by the hero and 21 by Vivev.
		if (elapsed >= kClosingLinesAt) {
			line(0, 20, 0);
			line(0, 21, 1);
			_sequenceState = kClosingLines;
		}
		return true;
	case kClosingLines: {
		// The door animation waits until both lines have finished.
		if (speaking() || speechBlocking())
			return true;
		_doorOpen = true;
		restoreEntrance();
		// frames is 0, 0, 1, 2 ... 32: 34 entries, with frame 0 shown for two steps before the
		// door opens.
		uint8 frames[34];
		frames[0] = 0;
		for (uint i = 1; i < ARRAYSIZE(frames); ++i)
			frames[i] = (uint8)(i - 1);
		beginRoomAnimation(440, 11, 33, frames, ARRAYSIZE(frames), true, 80);
		_sequenceState = kClosingGoingIn;
		return false;
	}
	case kClosingFadeOut:
		// The fade-out runs 500 ms after action 1440, then the room leaves for 8100.
		if (elapsed < kClosingFade)
			return true;
		_sequenceState = kClosingNone;
		leaveRoom(8100);
		copyQueuedExit();
		return false;
	default:
		return false;
	}
}

void Scene8090::skipVideo() {
	if (!closingScene()) {
		DashwickRoomScene::skipVideo();
		return;
	}
	// Skipping the closing scene stops speech and effects, drops the running animation, and goes
	// straight to 8100 without the fade.
	_speech.stop();
	_audio.stopEffect();
	_animationAction = 0;
	_animationFrames.clear();
	_sequenceState = kClosingNone;
	leaveRoom(8100);
	copyQueuedExit();
}

void Scene8090::handleAnimationFrameHook() {
	const uint32 index = _animationIndex;
	switch (_animationAction) {
	// Frame hooks: footsteps at the door in animations 402 and 403, a pose switch at frame 24 of
	// 420, and Vivev's two lines at frame 22 of 421. At frame 22 the animation keeps running
	// through that speech.
	case 402:
		if (index == 9)
			_audio.playFootstep(1, (uint8)_random.getRandomBit(), 90, kHouseDoor.x);
		break;
	case 403:
		if (index == 5 || index == 9)
			_audio.playFootstep(2, (uint8)_random.getRandomBit(), 90, kHouseDoor.x);
		break;
	case 420:
		if (index == 24)
			pose(13, 100, 0, 0);
		break;
	case 421:
		if (index == 22) {
			line(20, 5, 1);
			line(20, 6, 0);
			animationRunsThroughSpeech = true;
		}
		break;
	case 440:
		if (index == 14)
			_audio.playEffect(27, 90, 0, false);
		break;
	default:
		break;
	}
}

// --- Drawing ------------------------------------------------------------------------------

int Scene8090::shownSpeaker() const {
	// -1 when no line is on screen or _speechIndex has run past the queue.
	if (!_speech.shown() || _speechIndex >= _speechQueue.size())
		return -1;
	return _speechQueue[_speechIndex].speaker;
}

void Scene8090::drawVivev(Graphics::ManagedSurface &view) {
	// Vivev is not drawn while he is out in the town, or while a room animation that includes him
	// is on screen.
	if (_story.finale[kVivevOutside] || (_vivevInAnimation && roomAnimationShown()))
		return;
	const bool vivevSpeaks = shownSpeaker() > 0;
	const uint mouth = speechFrame();
	if (!_vivevPoseFrame) {
		_vivevFrames.draw(view, _vivev.frame(vivevSpeaks, (byte)mouth), _cameraX, -_cameraY);
		return;
	}
	// While Vivev speaks with an open mouth, the talk frame plus mouth % 6 is drawn; otherwise the
	// held frame is. For example, pose(13, 100, 94, 94) shows 94 when silent and 97 at mouth 3.
	const uint frame = vivevSpeaks && mouth ? _vivevPoseTalkFrame + mouth % 6 : _vivevPoseFrame - 1u;
	_vivevPose.draw(view, frame, _cameraX, -_cameraY);
}

void Scene8090::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	// Vivev is drawn behind the hero when the hero stands at y 460 or lower on screen. Otherwise
	// drawCustomForegroundComposite draws him in front; roomAnimationInForeground uses the same
	// split.
	if (_position.y >= 460)
		drawVivev(view);
}

void Scene8090::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	if (_position.y < 460)
		drawVivev(view);
	drawForeground(view, 0);
}

bool Scene8090::drawCustomComposite(Graphics::ManagedSurface &view) {
	if (!closingScene())
		return false;
	const int speaker = shownSpeaker();
	const uint mouth = speechFrame() % 6;
	// The animation frame index is capped at the last queued frame. During the fade-out the
	// open-door frame 32 stays up.
	if (roomAnimationShown())
		_roomAnimation.draw(view, _animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)], 0, 0);
	else if (_sequenceState == kClosingFadeOut)
		_roomAnimation.draw(view, 32, 0, 0);
	else
		_vivevFrames.draw(view, speaker > 0 ? kVivevTalkFrame + mouth : kVivevTalkFrame, 0, 0);
	_heroTalkAnimation.draw(view, speaker == 0 ? mouth : 0, 0, 0);
	// elapsed is capped at 500 ms: the fade-in passes it rising from 0, and the fade-out passes
	// 500 minus it.
	const uint32 elapsed = MIN(_now - _sequenceStart, kClosingFade);
	if (_sequenceState == kClosingFadeIn)
		dimDashwickViewport(_screen, elapsed, kClosingFade);
	else if (_sequenceState == kClosingFadeOut)
		dimDashwickViewport(_screen, kClosingFade - elapsed, kClosingFade);
	return true;
}

// --- Talks and captions -------------------------------------------------------------------

int8 Scene8090::customizeSceneActionApproach(uint8 hotspot, bool useAction, uint8 item, int8 approach) const {
	// With Vivev away, using the door with no item returns approach 1.
	if (hotspot == kDoorWithVivev && useAction && !item && _story.finale[kVivevOutside])
		return 1;
	return approach;
}

const char *Scene8090::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Non-look, no-item actions on either door hotspot get the "vivev_away" caption while Vivev is
	// out; every other case returns nullptr.
	if (!look && !item && (hotspot == kDoorWithVivev || hotspot == kDoorAlone) && _story.finale[kVivevOutside])
		return "vivev_away";
	return nullptr;
}

uint16 Scene8090::dialogueCue(uint8 choice, bool response) const {
	// Choice 2 cues texts 81 and 91; every other choice cues 82 and 92.
	if (choice == 2)
		return response ? 91 : 81;
	return response ? 92 : 82;
}

float Scene8090::actorHeight() const {
	const float y = _position.y;
	// Height is split into two lines at y 509. For example, y 509 gives about 389.2 and y 510
	// about 390.0.
	if (_position.y > 509)
		return y * (65.0f / 89.0f) + 1560.0f / 89.0f;
	return y * (95.0f / 113.0f) - 4380.0f / 113.0f;
}

void Scene8090::startVivevConversation() {
	startConversation(1);
	dialogueFollowUpAction = 400;
	vivevTalks();
	if (!_story.finale[kVivevWaiting]) {
		DashwickRoomScene::say(82, 0, false, 0);
		DashwickRoomScene::say(92, 0, false, 1);
	} else {
		line(20, 14, 1);
		if (!_inventory.contains(11))
			line(20, 19, 0);
	}
	for (uint c = 0; c < ARRAYSIZE(kVivevTalk); ++c)
		dialogueTopic(0, c) = kVivevTalk[c];
	// Topic 3 is offered only after the third seance and before any Saturn hint.
	dialogueTopic(0, 3).available = _story.finale[kSeanceStage] >= 3 && _story.finale[kSaturnHint] == 0;
}

void Scene8090::handleCustomDialogueChoice(uint8 id) {
	// Choice 2 enters the house by choice (action 313); choice 3 enters by story (action 320).
	if (id == 2)
		dialogueFollowUpAction = 313;
	else if (id == 3)
		dialogueFollowUpAction = 320;
}

// --- Actions ------------------------------------------------------------------------------

int Scene8090::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	switch (action) {
	case 302:
		leaveRoom(8131);
		return 1;
	case 304:
		if (story[kVivevOutside]) {
			enterHouse(true);
		} else {
			_facing = 4;
			line(3, 1, 0);
		}
		return 1;
	case 306:
		// The variant is Vivev's outside byte, so 0 while he is at the door and 1 once he has
		// left.
		line(5, story[kVivevOutside], 0);
		return 1;
	case 307: {
		// Variant 2 also turns the hero to facing 4 before the line.
		const uint8 variant = (uint8)_random.getRandomNumber(2);
		if (variant == 2)
			_facing = 4;
		line(6, variant, 0);
		return 1;
	}
	case 308:
		startVivevConversation();
		return 1;
	case 310:
		line(8, story[kVivevOutside], 0);
		return 1;
	case 312:
		return 1;
	case 313:
		enterHouse(false);
		return 1;
	case 314:
		// Without restored content the item falls back to the generic item action 1.
		if (!restoredContent) {
			executeItemAction(1);
			return 1;
		}
		vivevTalks();
		line(12, 0, 0);
		line(12, 1, 1);
		_story.town[kVivevHasItem22] = 1;
		deferAction(400);
		return 1;
	case 320:
		enterHouse(true);
		return 1;
	case 325:
		if (story[kRoom8410Progress] < 2) {
			_facing = 4;
			line(20, 24, 0);
			return 1;
		}
		_inventory.remove(12);
		_inventory.clearHeldItem();
		vivevTalks();
		// Variants 0 to 4 alternate between hero and Vivev, starting with the hero.
		for (uint8 variant = 0; variant <= 4; ++variant)
			line(20, variant, variant % 2);
		deferAction(420);
		return 1;
	case 327:
		leaveRoom(8350);
		return 1;
	case 328:
		// Item 11 used on Vivev while he waits re-enters the room as 8093 for the handover.
		if (story[kVivevWaiting] && _inventory.contains(11))
			leaveRoom(8093);
		else
			executeItemAction(defaultItemAction(11, kVivevSpot));
		return 1;
	case 400:
		_vivev.startIdle();
		return 1;
	case 401:
		_doorOpen = _vivevInAnimation = true;
		_audio.stopEffect(1);
		beginRoomAnimationRange(401, 11, 33, 0, 32, false, 80);
		return 2;
	case 402:
		beginRoomAnimationRange(402, 8, 15, 0, 14, true, 80);
		return 1;
	case 420:
		beginRoomAnimationRange(420, 12, 36, 0, 35, true, 80);
		return 1;
	case 422:
		_vivevInAnimation = true;
		beginRoomAnimationRange(422, 13, 100, 67, 94, false, 80);
		return 1;
	case 423:
		// With restored content Vivev just starts waiting at the door. Otherwise the room is left
		// for 8093 if the hero has item 11, and for 8373 if he has not.
		if (restoredContent) {
			story[kVivevWaiting] = 1;
			return 1;
		}
		_vivevPoseFrame = 0;
		_vivev.startIdle();
		leaveRoom(_inventory.contains(11) ? 8093 : 8373);
		return 1;
	case 430:
	// Both actions remove item 11 and play frames 0 to 13 of chunk 14; 1430 then holds frame 13.
	case 1424:
		_inventory.remove(11);
		_vivevInAnimation = true;
		beginRoomAnimationRange(430, 14, 53, 0, 13, false, 80);
		return 1;
	case 431:
		_vivevInAnimation = true;
		beginRoomAnimationRange(431, 14, 53, 20, 52, false, 80);
		return 1;
	case 434:
		leaveRoom(8374);
		return 1;
	case 1401:
		// Vivev is held at the last door frame, 32, while the hero walks in through action 402.
		pose(11, 33, 32, 32);
		_vivevInAnimation = false;
		deferAction(402);
		return 1;
	case 1402:
		// A target of 0 means the hero comes straight back out without leaving the room.
		if (_houseTarget)
			leaveRoom(_houseTarget);
		else
			returnFromHouse();
		return 1;
	case 1403:
		// Coming back out resets Vivev and closes the door. The hero is placed at the door facing
		// 4, and the news remark is given at most once.
		_vivevPoseFrame = 0;
		_doorOpen = _vivevInAnimation = false;
		_vivev.startIdle();
		if (story[kVivevWaiting])
			pose(13, 100, 94, 94);
		_position = kHouseDoor;
		_walk.reset(_position, 0);
		_facing = 4;
		if (_remarkOnReturn) {
			sayNewsRemark();
			_remarkOnReturn = false;
		}
		return 2;
	case 1420:
		_vivevInAnimation = true;
		// Frames 0 to 60 of chunk 13 play as animation 421, whose hook queues two lines at frame
		// 22.
		beginRoomAnimationRange(421, 13, 100, 0, 60, false, 80);
		return 1;
	case 1421:
		_vivevInAnimation = false;
		pose(13, 100, 60, 60);
		for (uint8 variant = 7; variant <= 11; ++variant)
			line(20, variant, variant % 2 == 0 ? 1 : 0);
		deferAction(422);
		return 1;
	case 1422:
		_vivevInAnimation = false;
		// Vivev is held silent at frame 0 and talks from frame 94.
		pose(13, 100, 0, 94);
		for (uint8 variant = 12; variant <= 16; ++variant)
			line(20, variant, variant % 2 == 0 ? 1 : 0);
		line(20, 17, 0);
		line(20, 18, 0);
		if (!_inventory.contains(11))
			line(20, 19, 0);
		deferAction(423);
		return 1;
	case 1430:
		_vivevInAnimation = false;
		pose(14, 53, 13, 13);
		line(20, 20, 1);
		line(20, 21, 0);
		line(20, 22, 1);
		deferAction(431);
		return 1;
	case 1431:
		_vivevPoseFrame = 0;
		// Stage 2 of the workshop is recorded once Vivev has taken item 11.
		story[kWorkshopStage] = 2;
		_vivevInAnimation = false;
		leaveRoom(8132);
		return 1;
	case 1440:
		// Starts the 500 ms fade-out that updateCustomSequence counts down.
		_sequenceState = kClosingFadeOut;
		_sequenceStart = _now;
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
