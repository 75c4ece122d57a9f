/*
 * Runs the close-up at Willy's desk. The entry animation (step 400) leads to a gift scene when
 * entered as 4071 or 4072, and otherwise to conversation 2. Steps chain through
 * finishCustomAnimation, where each room animation names the step that runs when it ends; the
 * paths shown end in step 409, which leaves for room 4064. The museum bytes set here (kWillyAway,
 * kCallStage, kItem15Stage, kCoffeeOffered, kWillyIntroduced) decide what scene 4060 does on the
 * hero's return. Willy is drawn from the desk animation with a mouth offset while he speaks, and
 * is hidden while a room animation is shown.
 */
#include "dashwick/rooms/chapter2/scene4070.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/rooms/topic_table.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Bytes of the museum's story this room reads and writes.
const uint kRoom4100Visited = 6;
// Holds 1 during the first talk and 2 after the errand; hotspotName and action 307 in scene 4060
// read it.
const uint kWillyIntroduced = 12;
const uint kWillyChoice5Taken = 13;
const uint kItem15Stage = 14;
const uint kItem15Examined = 15;
const uint kCoffeeOffered = 17;
const uint kItem14Refused = 18;
const uint kWillyAway = 19;
const uint kCallStage = 21;

// Willy speaks as speaker 1 in colour 19.
const uint8 kWillyColour = 19;
const uint8 kWilly = 1;
const uint8 kCoffee = 19;

const uint kDeskChunk = 4;
const uint kDeskFrames = 188;
const uint kGiftChunk = 5;
const uint kGiftFrames = 53;
const uint kTurnChunk = 6;
const uint kTurnFrames = 72;
// Frame 54 is Willy at rest, and frame 105 ends the errand frames 75–105 of steps 408 and 428.
const uint8 kRestFrame = 54;
const uint8 kErrandFrame = 105;

/** Conversation 2, by menu (level * 10 + branch) and choice. */
const DashwickTopicRow kWillyTopics[] = {
    {0, 0, {0, 0, 1, 6, 5, 1, 255, 0}},    {0, 1, {0, 1, 1, 7, 6, 5, 255, 0}},
    {0, 2, {0, 2, 1, 8, 7, 1, 255, 0}},    {0, 3, {0, 0, 3, 9, 8, 1, 255, 0}},
    {0, 4, {0, 0, 3, 10, 9, 1, 255, 0}},   {0, 5, {0, 3, 1, 11, 10, 1, 255, 0}},
    {0, 6, {1, 0, 0, 12, 11, 0, 0, 0}},    {10, 0, {1, 0, 3, 13, 12, 10, 255, 0}},
    {10, 1, {1, 0, 3, 14, 13, 10, 255, 0}}, {10, 2, {1, 0, 3, 15, 14, 10, 255, 0}},
    {10, 3, {1, 0, 2, 16, 15, 0, 0, 0}},   {11, 0, {1, 0, 3, 17, 16, 1, 255, 0}},
    {11, 1, {1, 0, 1, 18, 17, 1, 255, 0}}, {11, 2, {1, 0, 2, 19, 18, 0, 0, 0}},
    {12, 0, {1, 0, 3, 20, 19, 1, 255, 0}}, {12, 1, {1, 0, 3, 21, 20, 1, 255, 0}},
    {12, 2, {1, 0, 2, 22, 21, 0, 0, 0}},   {13, 0, {1, 0, 3, 23, 22, 2, 0, 0}},
    {13, 1, {1, 0, 3, 24, 23, 2, 0, 0}},   {20, 0, {1, 1, 2, 25, 24, 1, 255, 0}},
};

// These are the choice ids that handleCustomDialogueChoice acts on.
enum WillyTalkId : uint8 { kCoffeeAsked = 5, kRowTenAsked = 10 };

/** The hero's steps as he turns away: frame of the list, pan, volume. */
const DashwickRoomScene::AnimationFootstep kTurnSteps[] = {
    {10, 512, 100}, {14, 512, 100}, {38, 512, 100}, {44, 412, 100},
    {51, 312, 100}, {56, 212, 100}, {62, 112, 100}, {68, 12, 100},
};

/** The desk's ambience fading as the hero walks off: frame of the list, volume. */
const struct {
	uint8 frame;
	uint8 volume;
} kTurnFades[] = {{44, 70}, {51, 50}, {56, 30}, {62, 10}};

// Frames for the approach of step 400; step 489 plays the same list reversed.
Common::Array<uint8> entryFrames() {
	Common::Array<uint8> list;
	list.push_back(0);
	appendFrameRange(list, 0, 23);
	appendFrameRange(list, 45, 54);
	return list;
}

} // namespace

Scene4070::Scene4070(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[kWilly] = kWillyColour;
}

bool Scene4070::loadCustomResources() {
	_willyAnimation.load(_archive, kDeskChunk, kDeskFrames);
	return true;
}

void Scene4070::play(uint16 step, uint chunk, uint frames, const Common::Array<uint8> &list, bool hidesHero,
                     uint duration) {
	beginRoomAnimation(step, chunk, frames, list.data(), list.size(), hidesHero, duration);
}

void Scene4070::runCustomEntrySequence() {
	_facing = 7;
	// Starts the desk ambience, which setEffectVolume(1, …) fades later and stopEffect(1) ends in
	// step 409.
	_audio.playEffect(57, 40, 1, true);
	play(400, kDeskChunk, kDeskFrames, entryFrames(), false, 60);
}

void Scene4070::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	if (roomAnimationShown())
		return;
	// While Willy speaks, the lip-sync frame is added to his base frame.
	const uint mouth = partnerSpeaking() ? speechFrame() : 0;
	_willyAnimation.draw(view, _willyFrame + mouth, 0, 0);
}

void Scene4070::updateActor(uint32, int, bool) {
	// The hero only turns and lip-syncs here, so elapsed time and pan are unused.
	_actor.setFrame(_facing, 0, lineSpeaker() == 0 ? (int)speechFrame() : -1);
}

void Scene4070::startWillyConversation() {
	uint8 *m = _story.museum;
	const uint8 *states = _inventory.museumStates;
	startConversation(2);
	setDialogueTopics(*this, kWillyTopics);
	// There are three optional topics: coffee, item 15 (examined but no stage yet) and the
	// laboratory (after the errand, before room 4100). Rows 3 and 4 fill the menu: with two
	// options open (open 3) row 3 shows and row 4 hides.
	const bool coffee = states[2] && _inventory.contains(6) && !states[4];
	const bool item15 = m[kItem15Examined] && !m[kItem15Stage];
	const bool laboratory = m[kWillyIntroduced] == 2 && !m[kRoom4100Visited];
	const uint open = 1 + coffee + item15 + laboratory;
	dialogueTopic(0, 0).available = 1;
	dialogueTopic(0, 1).available = coffee;
	dialogueTopic(0, 2).available = item15;
	dialogueTopic(0, 3).available = open < 4;
	dialogueTopic(0, 4).available = open < 3;
	dialogueTopic(0, 5).available = laboratory;
	// Later visits greet once. The first visit marks Willy as introduced, plays four exchanges and
	// sets the intro that gives item 13.
	if (m[kWillyIntroduced]) {
		say(80, 5, false);
		willySays(90, 4);
		return;
	}
	m[kWillyIntroduced] = 1;
	for (uint8 v = 0; v < 4; ++v) {
		say(80, v, false);
		willySays(90, v);
	}
	dialogueIntroPending = true;
}

void Scene4070::runCustomDialogueIntro() {
	// Item 13 is the item the telephone in scene 4060 requires.
	pickUp(13, 50, 0, false, 255, 0);
	_inventory.museumStates[0] = 1;
	say(80, 4, false);
}

bool Scene4070::handleCustomDialogueReply() {
	// Only while the value is 1 does a reply end the conversation; once step 438 sets 2, replies
	// go back to the normal handling.
	if (_story.museum[kWillyIntroduced] != 1)
		return false;
	// The first choice of the first talk is cut short by Willy's errand.
	_dialogueFinishing = true;
	dialogueFollowUpAction = 408;
	return true;
}

void Scene4070::handleCustomDialogueChoice(uint8 id) {
	if (id == kCoffeeAsked) {
		_story.museum[kWillyChoice5Taken] = 1;
	} else if (id == kRowTenAsked) {
		DashwickDialogueChoice &back = dialogueTopic(10, 3);
		back.lineVariant = 22;
		back.replyVariant = 21;
	}
}

void Scene4070::finishCustomConversation() {
	deferMuseumAction(489);
}

void Scene4070::finishCustomAnimation(uint16 step) {
	uint8 *m = _story.museum;
	// Entry as 4071, which action 345 in scene 4060 leads to, makes the gift the coffee; entry as
	// 4072 makes it the other item.
	const bool coffee = loadedRoom == 4071;
	Common::Array<uint8> list;
	switch (step) {
	case 400:
		if (loadedRoom == 4071 || loadedRoom == 4072) {
			say(32, 0, false);
			deferMuseumAction(417);
		} else {
			startWillyConversation();
		}
		break;
	case 417:
		// Coffee plays gift frames 19–33; otherwise 19–27 then 43–52 play, ending on the frame
		// step 437 holds.
		appendFrameRange(list, 19, coffee ? 33 : 27);
		if (!coffee)
			appendFrameRange(list, 43, 52);
		play(437, kGiftChunk, kGiftFrames, list, true, 60);
		break;
	case 437:
		if (coffee) {
			holdRoomAnimation(427, kGiftChunk, kGiftFrames, 33, true);
			willySays(33, 3);
		} else {
			holdRoomAnimation(467, kGiftChunk, kGiftFrames, 52, true);
			willySays(33, _inventory.museumStates[3] ? 1 : 0);
		}
		break;
	case 427: {
		appendFrameRange(list, 33, 33, 10);
		appendFrameRange(list, 34, 42);
		appendFrameRange(list, 18, 18, 12);
		play(407, kGiftChunk, kGiftFrames, list, true, 60);
		Common::Array<uint8> overlay;
		overlay.push_back(kRestFrame);
		// Willy's desk overlay plays 159–187 between rest frames alongside the gift animation.
		appendFrameRange(overlay, 159, 187);
		overlay.push_back(kRestFrame);
		setRoomAnimationOverlay(kDeskChunk, kDeskFrames, overlay.data(), overlay.size());
		break;
	}
	case 407:
		_inventory.remove(kCoffee);
		willySays(33, 4);
		if (_gameType == kDashwickMuseumDemo) {
			say(36, 1, false);
			willySays(33, 5);
		} else if (m[kWillyChoice5Taken]) {
			willySays(33, 5);
			say(36, 1, false);
			willySays(33, 6);
		}
		willySays(33, 7);
		// Stage 1 lets scene 4060 play the item-15 pickup, and kWillyAway 2 sends the return
		// through step 462.
		m[kItem15Stage] = 1;
		m[kWillyAway] = 2;
		deferMuseumAction(448);
		break;
	case 467:
		list.push_back(51);
		appendFrameRange(list, 51, 43);
		appendFrameRange(list, 27, 19);
		play(477, kGiftChunk, kGiftFrames, list, true, 60);
		break;
	case 477:
		// Without museum state 3 the item is refused; with it Willy offers coffee, which enables
		// action 314 in scene 4060.
		if (!_inventory.museumStates[3]) {
			m[kItem14Refused] = 1;
		} else {
			say(32, 1, false);
			willySays(33, 2);
			m[kCoffeeOffered] = 1;
		}
		deferMuseumAction(489);
		break;
	case 408:
		_audio.playEffect(15, 100, 0, false);
		list.push_back(kRestFrame);
		appendFrameRange(list, 75, kErrandFrame);
		play(418, kDeskChunk, kDeskFrames, list, false, 80);
		break;
	case 418:
		// Willy holds frame 105 while his six errand lines play.
		_willyFrame = kErrandFrame;
		for (uint8 v = 0; v <= 5; ++v)
			willySays(91, v);
		deferMuseumAction(428);
		break;
	case 428:
		appendFrameRange(list, kErrandFrame, 75);
		list.push_back(kRestFrame);
		play(438, kDeskChunk, kDeskFrames, list, false, 80);
		break;
	case 438:
		_willyFrame = kRestFrame;
		willySays(91, 6);
		say(81, 0, false);
		// kWillyAway 1 routes the return through step 490 in scene 4060, and kCallStage 1 lets the
		// keypad there respond.
		m[kWillyIntroduced] = 2;
		m[kWillyAway] = 1;
		m[kCallStage] = 1;
		deferMuseumAction(448);
		break;
	case 448:
		// The whole 72-frame turn plays, then step 458 holds its last frame as 409 while the hero
		// speaks.
		beginRoomAnimationRange(458, kTurnChunk, kTurnFrames, 0, kTurnFrames - 1, false, 60);
		break;
	case 458:
		holdRoomAnimation(409, kTurnChunk, kTurnFrames, kTurnFrames - 1, false);
		if (m[kWillyAway] == 1)
			say(38, 0, false);
		else
			say(36, 2, false);
		break;
	case 489: {
		const Common::Array<uint8> entry = entryFrames();
		// Walks the entry list backwards, from its last frame to its first.
		for (uint i = entry.size(); i-- > 0;)
			list.push_back(entry[i]);
		play(409, kDeskChunk, kDeskFrames, list, false, 60);
		break;
	}
	case 409:
		_audio.stopEffect(1);
		// The hero returns off _floor, at the point scene 4060's entry for 4064 uses.
		_floor = false;
		leaveMuseumRoom(4064, Common::Point(921, 813), 7, false);
		break;
	default:
		break;
	}
}

void Scene4070::handleAnimationFrameHook() {
	const uint32 index = _animationIndex;
	switch (_animationAction) {
	case 400:
		if (index == 17)
			_audio.setEffectVolume(1, 80);
		break;
	case 409:
		if (index == 14)
			_audio.setEffectVolume(1, 40);
		break;
	case 458:
		playAnimationFootsteps(index, 1, kTurnSteps, ARRAYSIZE(kTurnSteps));
		// The hero turns to facing 6 at list frame 36, and from frame 44 the ambience fades down
		// to 10 by frame 62.
		if (index == 36)
			_facing = 6;
		for (const auto &f : kTurnFades) {
			if (f.frame == index)
				_audio.setEffectVolume(1, f.volume);
		}
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
