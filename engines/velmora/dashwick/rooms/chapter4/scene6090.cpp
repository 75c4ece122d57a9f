// The street where Vivev works: the opening talk, conversation six, items
// 27, 28 and 31, and after item 28 the way on to the meeting in room 6080.

#include "dashwick/rooms/chapter4/scene6090.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the street.
const uint kItem27Wanted = 18;
// Town bytes. Item 27 wanted is 0, 1 or 2, with 2 set once item 28 is given. Corner patch is 0, 1
// after a look, 2 once item 31 is taken.
const uint kMeetingDone = 33;
const uint kCornerPatch = 36;
const uint kVivevMet = 37;
const uint kVivevChoice3Taken = 38;
const uint kItem27Shown = 39;
const uint kKevinChoice11Taken = 83;

const uint8 kVivevSpeaker = 1;
const uint8 kTownArea = 4;
// Hero y at or below which Vivev is drawn behind the hero; above it Vivev is drawn in front.
const int kInFrontOfVivev = 460;

} // namespace

Scene6090::Scene6090(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Vivev's lines use colour 32, and his animation uses variant 1 in town area 4.
	_speechColors[kVivevSpeaker] = 32;
	_vivev.variant = 1;
	_vivev.area = kTownArea;
}

Common::U32String Scene6090::hotspotName(uint8 hotspot) const {
	if (hotspot == 4 && _story.town[kItem27Wanted])
		return _strings.hotspotName(6090, 8);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene6090::loadCustomResources() {
	return _vivevFrames.load(_archive, 6, 113) && loadForeground(0, 4, false);
}

bool Scene6090::applyCustomBackgroundPatches() {
	return _story.town[kCornerPatch] != 2 || applyPatch(5);
}

// Only after item 31 is taken is hotspot 6 removed from the table's second half.
void Scene6090::applyCustomHotspotState() {
	if (_story.town[kCornerPatch] != 2)
		return;
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 6)
			_table[i] = 0;
	}
}

// Every entry walks in facing 7; only the first visit queues Vivev's opening talk as action 400.
void Scene6090::runCustomEntrySequence() {
	_facing = 7;
	_walk.reset(_position, 5);
	_actor.setFrame(7, 5, -1);
	if (_story.town[kVivevMet]) {
		walkTo(Common::Point(837, 550), 7, false, false, true);
		return;
	}
	walkTo(Common::Point(676, 510), 7, false, false, true);
	deferTownAction(400);
}

void Scene6090::advanceCustomGameplayLoop(uint32) {
	_vivev.update(_now, _random, _audio, true);
}

// Vivev's frame comes from whether the partner speaks and the current mouth frame; he is hidden
// during a room animation.
void Scene6090::drawVivev(Graphics::ManagedSurface &surface) {
	if (roomAnimationShown())
		return;
	_vivevFrames.draw(surface, _vivev.frame(partnerSpeaking(), (byte)speechFrame()), _cameraX, -_cameraY);
}

// The background pass draws Vivev only when the hero stands in front of him; the foreground pass
// covers the other case.
void Scene6090::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_position.y >= kInFrontOfVivev)
		drawVivev(surface);
}

void Scene6090::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (_position.y < kInFrontOfVivev)
		drawVivev(surface);
	drawForeground(surface, 0);
}

void Scene6090::vivevTalks() {
	_vivev.talking = true;
	_audio.stopEffect(1);
}

// Follow-up 401 returns Vivev to idle when the talk ends. Topic 1 is offered until item 28 is
// given. Topic 3 is offered only with Kevin's choice 11 taken and the meeting not done.
void Scene6090::startVivevConversation() {
	const uint8 *town = _story.town;
	startConversation(6);
	dialogueFollowUpAction = 401;
	vivevTalks();
	say(81, town[kItem27Wanted] == 1 ? 0 : 8, false);
	say(91, 0, false, kVivevSpeaker);

	const bool given = town[kItem27Wanted] == 2;
	dialogueTopic(0, 0) = {1, 0, 3, 1, 1, 1, 255, 0};
	dialogueTopic(0, 1) = {town[kItem27Wanted] < 2, 0, 3, 2, 2, 1, 255, 0};
	dialogueTopic(0, 2) = {1, 0, 3, 3, 3, 1, 255, 0};
	dialogueTopic(0, 3) = {town[kKevinChoice11Taken] && !town[kMeetingDone], 0, 1, 5, 5, 2, 255, 0};
	dialogueTopic(0, 4) = {1, 0, 0, 4, 4, 1, 0, 0};
	// For example, the reply is 8 after item 28, 7 after choice 3, and otherwise 6.
	const uint8 reply = given ? 8 : town[kVivevChoice3Taken] ? 7 : 6;
	dialogueTopic(10, 0) = {1, 0, (uint8)(given ? 0 : 2), 6, reply, (uint8)(given ? 5 : 3), 255, 0};
}

void Scene6090::handleCustomDialogueChoice(uint8 id) {
	if (id == 3) {
		_story.town[kVivevChoice3Taken] = 1;
	} else if (id == 5) {
		say(81, 7, false);
		dialogueFollowUpAction = 402;
	}
}

int Scene6090::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	// Only stage 1 counts; after item 28 the other lines play.
	const bool wanted = town[kItem27Wanted] == 1;
	switch (action) {
	case 302:
		leaveTownRoom(6131);
		return 1;
	case 304:
		_facing = 4;
		if (wanted)
			say(3, (uint8)_random.getRandomBit(), false);
		else
			say(11, 0);
		return 1;
	case 306:
	case 310:
		if (wanted)
			say(action == 306 ? 5 : 8, 0, false);
		else
			say(14, (uint8)_random.getRandomNumber(2));
		return 1;
	case 307: {
		// A random value from 0 to 2; only 2 turns the hero to face 4.
		const uint8 r = (uint8)_random.getRandomNumber(2);
		if (r == 2)
			_facing = 4;
		say(6, r, false);
		return 1;
	}
	case 308:
		startVivevConversation();
		return 1;
	case 311:
		vivevTalks();
		say(9, 0, false);
		say(9, 1, false, kVivevSpeaker);
		say(9, 2, false);
		deferTownAction(411);
		return 1;
	case 411: {
		// Animation 411 uses chunk 7 for the main order, with chunk 8 frames as an overlay list.
		Common::Array<uint8> order, overlay;
		appendFrameRange(order, 0, 0, 6);
		appendFrameRange(order, 1, 28);
		appendFrameRange(order, 0, 0);
		appendFrameRange(overlay, 0, 0);
		appendFrameRange(overlay, 0, 22);
		appendFrameRange(overlay, 23, 23, 11);
		beginRoomAnimation(411, 7, 29, order.data(), order.size(), true, 80);
		setRoomAnimationOverlay(8, 24, overlay.data(), overlay.size());
		return 1;
	}
	case 1411:
		// Giving item 28 sets stage 2, which drops topic 1 and makes reply 8.
		_inventory.remove(28);
		_inventory.clearHeldItem();
		town[kItem27Wanted] = 2;
		say(9, 3, false, kVivevSpeaker);
		say(9, 4, false);
		say(9, 5, false, kVivevSpeaker);
		deferTownAction(412);
		return 1;
	case 412:
		_vivev.talking = false;
		walkTo(Common::Point(718, 543), 4, false, false, true);
		deferTownAction(414);
		return 1;
	case 414:
		say(9, 6, false);
		return 1;
	case 312:
		say(10, 0, false);
		town[kCornerPatch] = 1;
		return 1;
	case 313:
		if (!town[kCornerPatch])
			dispatchCustomSceneAction(312);
		if (wanted)
			say(11, 0, false);
		else
			say(18, 0);
		deferTownAction(413);
		return 1;
	case 413:
		town[kCornerPatch] = 2;
		pickUp(31, 11, 1, false, 0xFF, 0);
		return 2;
	case 314:
		vivevTalks();
		say(12, 0, false);
		say(12, 1, false, kVivevSpeaker);
		town[kItem27Shown] = 1;
		deferTownAction(401);
		return 1;
	case 316:
		leaveTownRoom(6350);
		return 1;
	case 400:
		vivevTalks();
		// Fifteen lines alternate, with the even ones spoken by Vivev.
		for (uint8 v = 0; v <= 14; ++v)
			say(0, v, false, v % 2 == 0 ? kVivevSpeaker : 0);
		town[kVivevMet] = 1;
		deferTownAction(401);
		return 1;
	case 401:
		_vivev.startIdle();
		return 1;
	case 402:
		leaveTownRoom(6082);
		return 1;
	default:
		return 0;
	}
}

// The split is at y 509. For example, y 510 gives about 390.0 and y 509 gives about 389.2.
float Scene6090::actorHeight() const {
	const float y = _position.y;
	return _position.y > 509 ? 0.730337f * y + 17.52809f : 0.840708f * y - 38.761063f;
}

} // namespace Dashwick
} // namespace Velmora
