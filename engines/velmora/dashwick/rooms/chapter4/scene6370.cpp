// The meeting with Sushi: her arrival, conversation 5 and her leaving.

#include "dashwick/rooms/chapter4/scene6370.h"

#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes the meeting reads and writes.
const uint kVisited = 1;
// Set only by action 403 as Sushi leaves; it picks the opening in action 1401 and which of menu
// 0's entries 0 and 1 is offered.
const uint kTalkDone = 3;
// Set by dialogue choice 3; together with kBroadStreetVisit and a clear kItem17Taken it enables
// entry 4 of menu 0.
const uint kChoice3Taken = 4;
const uint kBroadStreetVisit = 5;
const uint kChoice4Taken = 8;
const uint kGateStreetSeen = 9;
const uint kChoice10Taken = 10;
const uint kRoom6250Visited = 17;
const uint kItem17Taken = 86;

const uint8 kHero = 0;
const uint8 kSushi = 1;

// Written into each choice's navigation slot; kTwoUp appears only in the restored rows.
enum Step : uint8 { kEnd = 0, kDown = 1, kUp = 2, kStay = 3, kTwoUp = 4 };

/** One entry of conversation 5's table; availability apart. */
struct Topic {
	// `menu` and `entry` address the dialogue slot; `variant` fills both variant slots of the
	// choice, the rest are copied in order by the fill lambda.
	uint8 menu, entry, next, step, variant, event, marker;
};

// Written in order on every main start, so a later row for the same menu and entry would win; no
// pair repeats here or in kRestoredTopics.
const Topic kTopics[] = {
    {0, 0, 0, kDown, 13, 1, 255}, {0, 1, 0, kDown, 14, 1, 255}, {0, 2, 0, kStay, 15, 2, 255},
    {0, 3, 1, kDown, 17, 1, 255}, {0, 4, 2, kDown, 18, 1, 255}, {0, 5, 3, kDown, 19, 10, 255},
    {0, 6, 0, kEnd, 20, 0, 0},    {10, 0, 0, kStay, 21, 1, 255}, {10, 1, 0, kStay, 22, 3, 255},
    {10, 2, 0, kStay, 23, 1, 255}, {10, 3, 0, kUp, 24, 0, 0},   {11, 0, 0, kUp, 25, 1, 255},
    {12, 0, 0, kUp, 26, 4, 0},    {12, 1, 0, kUp, 27, 1, 0},    {13, 0, 0, kStay, 28, 1, 255},
    {13, 1, 0, kStay, 29, 1, 255}, {13, 2, 0, kStay, 30, 1, 255}, {13, 3, 0, kUp, 31, 0, 0},
};

// The restored conversation's extra rows.
const Topic kRestoredTopics[] = {
    {14, 0, 0, kUp, 16, 0, 0}, {14, 1, 0, kDown, 7, 0, 0}, {20, 0, 0, kTwoUp, 16, 0, 0}, {20, 1, 0, kTwoUp, 8, 0, 0},
};

} // namespace

Scene6370::Scene6370(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Speaker 1's lines are shown in colour 30; the hero keeps the base colour.
	_speechColors[kSushi] = 30;
}

bool Scene6370::loadCustomResources() {
	// Short-circuits: if Sushi's 88 frames fail, the background strip is never loaded.
	return _sushiAnimation.load(_archive, 4, 88) && _backgroundAnimation.load(_archive, 5, 20);
}

float Scene6370::actorHeight() const {
	// Height is constant above y 624 and linear below it, and the two meet there: 624 * 0.63492066
	// - 221.19048 is 175.0.
	return _position.y < 624 ? 175.0f : _position.y * 0.63492066f - 221.19048f;
}

void Scene6370::setupActorDepth(DashwickActor::RenderParams &params) const {
	// Copied into slots 1 to 6; slot 0 keeps whatever the caller set.
	const int16 thresholds[6] = {800, 646, 400, 800, 645, 684};
	for (uint i = 0; i < 6; ++i)
		params.depthThresholds[i + 1] = thresholds[i];
}

void Scene6370::runCustomEntrySequence() {
	// Frame 0 starts the arrival; action 401 then plays frames 0 to 63, and 63 is also kTalking,
	// the frame 1401 sets.
	_sushiFrame = 0;
	_story.town[kVisited] = 1;
	walkTo(Common::Point(1292, 689), 7, true, false, true);
	deferTownAction(401);
}

void Scene6370::exchange(uint8 first, uint8 last) {
	// Each variant is said by the hero and then by Sushi: exchange(11, 12) queues hero 11, Sushi
	// 11, hero 12, Sushi 12.
	for (uint8 v = first; v <= last; ++v) {
		talk(kHero, v);
		talk(kSushi, v);
	}
}

int Scene6370::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 401:
		beginRoomAnimationRange(401, 4, 88, 0, 63, false, 80);
		return 1;
	case 1401:
		_sushiFrame = kTalking;
		if (!_story.town[kTalkDone]) {
			talk(kSushi, 0);
			talk(kHero, 1);
			talk(kSushi, 1);
			startSushiConversation(true);
		} else {
			exchange(11, 12);
			startSushiConversation(false);
		}
		return 1;
	case 402:
		exchange(5, 10);
		startSushiConversation(false);
		return 1;
	case 403:
		// Set before leaving, so any later arrival takes the repeat branch of 1401.
		_story.town[kTalkDone] = 1;
		_audio.playMusic(20, false, false);
		// sushiDrawnFrame measures the walk-off animation from this time.
		_sushiLeaveStart = _now;
		_sushiFrame = kLeaving;
		walkTo(Common::Point(1443, 648), 1, true, false, true);
		leaveTownRoom(6222);
		return 1;
	default:
		return 0;
	}
}

void Scene6370::startSushiConversation(bool opening) {
	startConversation(5);
	if (opening) {
		dialogueFollowUpAction = 402;
		for (uint8 e = 0; e < 3; ++e)
			dialogueTopic(0, e) = DashwickDialogueChoice{1, 0, kEnd, (uint8)(2 + e), (uint8)(2 + e), 0, 255, 0};
		return;
	}
	// Ending the main talk runs 403, which sends Sushi off and leaves for room 6222.
	dialogueFollowUpAction = 403;
	const auto fill = [this](const Topic &t) {
		dialogueTopic(t.menu, t.entry) = DashwickDialogueChoice{1, t.next, t.step, t.variant, t.variant, t.event, t.marker, 0};
	};
	for (const Topic &t : kTopics)
		fill(t);
	const uint8 *town = _story.town;
	// Exactly one of entries 0 and 1 is offered, depending on kTalkDone.
	dialogueTopic(0, 0).available = !town[kTalkDone];
	dialogueTopic(0, 1).available = town[kTalkDone] != 0;
	dialogueTopic(0, 4).available = town[kChoice3Taken] && town[kBroadStreetVisit] && !town[kItem17Taken];
	dialogueTopic(0, 5).available = town[kGateStreetSeen] != 0;
	dialogueTopic(10, 1).available = !town[kItem17Taken];
	dialogueTopic(12, 0).available = !town[kRoom6250Visited];
	dialogueTopic(12, 1).available = town[kRoom6250Visited] != 0;
	if (!restoredContent)
		return;
	// Restored content turns entry 2 into a way down to menu 4 and adds the rows that carry
	// variants 7 and 8.
	dialogueTopic(0, 2).nextMenu = 4;
	dialogueTopic(0, 2).navigation = kDown;
	for (const Topic &t : kRestoredTopics)
		fill(t);
}

void Scene6370::handleCustomDialogueChoice(uint8 id) {
	switch (id) {
	case 2:
		talk(kSushi, 6);
		if (!restoredContent) {
			talk(kHero, 7);
			talk(kSushi, 7);
			talk(kHero, 8);
			talk(kSushi, 8);
		}
		break;
	case 3:
		_story.town[kChoice3Taken] = 1;
		break;
	case 4:
		_story.town[kChoice4Taken] = 1;
		break;
	case 10:
		_story.town[kChoice10Taken] = 1;
		break;
	default:
		break;
	}
}

void Scene6370::handleAnimationFrameHook() {
	// Frame index 24 of the arrival animation carries its sound.
	if (_animationAction == 401 && _animationIndex == 24)
		_audio.playEffect(12, 100, 0, false);
}

uint Scene6370::sushiDrawnFrame() const {
	if (_sushiFrame == kLeaving)
		return kLeaving + MIN<uint32>((_now - _sushiLeaveStart) / 100, 8);
	// The talking range 63 to 68 cycles only while speaking() and partnerSpeaking() both hold;
	// otherwise the stored frame is shown.
	if (_sushiFrame == kTalking && speaking() && partnerSpeaking())
		return kTalking + speechFrame() % 6;
	return _sushiFrame;
}

void Scene6370::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// The 20-frame background loops at 100 ms a frame: at _now 2350 it shows frame 3.
	_backgroundAnimation.draw(surface, (_now / 100) % 20, _cameraX, -_cameraY);
	// Sushi is not drawn while a room animation is shown.
	if (!roomAnimationShown())
		_sushiAnimation.draw(surface, sushiDrawnFrame(), _cameraX, -_cameraY);
}

} // namespace Dashwick
} // namespace Velmora
