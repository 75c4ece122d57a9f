// The workshop in the last chapter: Saturn's idle gestures and turn to the
// hero, his conversation and hint, and the workshop's layers around the hero.

#include "dashwick/rooms/chapter6/scene8300.h"

#include "common/textconsole.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// Speaker indices passed to line(): 0 for the hero's cues, 1 for Saturn's.
const uint8 kHero = 0;
const uint8 kSaturn = 1;
const uint32 kSaturnStep = 80;
const int kSaturnDepth = 526;

// The states walk _saturnPosition through saturnFrame's table: a short gesture runs 1..36, a long
// gesture 40..59, holds, then ends at 73; turning runs 80..87; talking rests at 90; closing runs
// 90..117. Each ends back in kIdle at position 0.
enum SaturnState : uint32 {
	kIdle = 0,
	kGesture = 1,
	kHolding = 2,
	kGestureEnd = 3,
	kShortGesture = 4,
	kTurning = 5,
	kTalking = 6,
	kClosing = 7,
};

/** One entry of the conversation's topic table (its availability is set apart). */
struct Topic {
	uint8 menu, entry, next, navigation, variant, event, marker;
};

const Topic kSaturnTopics[] = {
    {0, 0, 0, 3, 4, 1, 255}, {0, 1, 0, 3, 5, 1, 255}, {0, 2, 0, 1, 6, 3, 255},
    {0, 3, 0, 0, 10, 1, 0},  {10, 0, 0, 2, 7, 2, 255},
};

} // namespace

// Position ranges map to frames with gaps for pauses. For example, p=50 gives frame 47, p=92 gives
// kRise[1]=79, and p=112 gives 76-2=74.
uint8 Scene8300::saturnFrame(uint p) {
	static const uint8 kRise[] = {78, 79, 80, 81};
	static const uint8 kWave[] = {76, 77, 78, 79, 80, 81, 82};
	if (p <= 36)
		return (uint8)p;
	if (p <= 39)
		return 0;
	if (p <= 72)
		return (uint8)(p - 3);
	if (p <= 79)
		return 0;
	if (p <= 87)
		return (uint8)(p - 10);
	if (p <= 90)
		return 77;
	if (p <= 94)
		return kRise[p - 91];
	if (p <= 101)
		return kWave[p - 95];
	if (p <= 109)
		return 77;
	if (p <= 116)
		return (uint8)(76 - (p - 110));
	return 0;
}

bool Scene8300::loadCustomResources() {
	return loadWorkshopForeground() && loadForeground(0, 8, false) && loadForeground(1, 9, false) &&
	       loadForeground(2, 10, false);
}

bool Scene8300::applyCustomBackgroundPatches() {
	const uint8 *finale = _story.finale;
	bool patched = true;
	if (finale[kWorkshopStage] == 2) {
		_workshopVariant = 2;
		patched = applyPatch(7);
	} else if (finale[kSeanceFilmSeen]) {
		_workshopVariant = 1;
		patched = applyPatch(6);
	} else {
		_workshopVariant = 0;
	}
	if (!patched)
		return false;
	// Without Saturn's figure the workshop stays playable: he is simply not drawn.
	if (!_saturnAnimation.load(_archive, 11 + _workshopVariant, kSaturnFrames))
		warning("Cannot load Dashwick Saturn animation %u", 11u + _workshopVariant);
	return true;
}

// Clears hotspot ids 7, 8 and 9 from the first 256 table entries, so those areas answer to nothing
// here.
void Scene8300::applyCustomHotspotState() {
	for (uint r = 0; r < 256 && r < _table.size(); ++r) {
		if (_table[r] == 7 || _table[r] == 8 || _table[r] == 9)
			_table[r] = 0;
	}
}

void Scene8300::runCustomEntrySequence() {
	static const Common::Point kEntries[4] = {{1397, 456}, {158, 522}, {492, 425}, {719, 359}};
	// Rooms 8301..8303 pick their own entry point. Room 8300 and any other room use entry 0, the
	// right edge, and walk in from there.
	const uint entry = loadedRoom >= 8300 && loadedRoom <= 8303 ? loadedRoom - 8300 : 0;
	_position = kEntries[entry];
	_walk.reset(_position, 0);
	_facing = entry ? 3 : 5;
	updateCamera();
	if (!entry)
		walkTo(Common::Point(1369, 459), 5, true, false, true);
}

void Scene8300::advanceCustomGameplayLoop(uint32) {
	// Catches up in fixed 80 ms steps. The clock moves by whole steps, so a 250 ms gap runs three
	// steps and keeps the 10 ms left over for the next call.
	while (_now - _saturnClock >= kSaturnStep) {
		_saturnClock += kSaturnStep;
		advanceSaturn();
	}
}

void Scene8300::advanceSaturn() {
	uint8 &p = _saturnPosition;
	switch (_saturnState) {
	// While idle, each step has a 1-in-20 chance of starting a gesture, split evenly between the
	// short and the long one. A summons overrides this at once.
	case kIdle:
		if (_saturnSummoned) {
			_saturnState = kTurning;
			p = 80;
		} else if (_random.getRandomNumber(19) == 0) {
			if (_random.getRandomBit()) {
				_saturnState = kShortGesture;
				p = 1;
			} else {
				_saturnState = kGesture;
				p = 40;
			}
		}
		break;
	// Counts up to 59 and then either holds the pose or, if summoned meanwhile, goes straight to
	// lowering.
	case kGesture:
		if (p <= 58)
			++p;
		else
			_saturnState = _saturnSummoned ? kGestureEnd : kHolding;
		break;
	case kHolding:
		// A held pose ends on a summons, or by a 1-in-60 chance per step (about 4.8 s on average).
		if (_saturnSummoned || _random.getRandomNumber(59) == 0) {
			_saturnState = kGestureEnd;
			++p;
		}
		break;
	case kGestureEnd:
	case kShortGesture:
	case kClosing: {
		const uint8 end = _saturnState == kGestureEnd ? 73 : _saturnState == kShortGesture ? 36 : 117;
		if (p >= end) {
			_saturnState = kIdle;
			p = 0;
			break;
		}
		++p;
		// The short gesture's sound plays at step 20, and only when the camera is past x=580.
		if (_saturnState == kShortGesture && p == 20 && _cameraX > 580)
			_audio.playEffect(65, 80, 0, false);
		break;
	}
	case kTurning:
		if (p <= 86) {
			++p;
		} else {
			_saturnState = kTalking;
			p = 90;
			// Clearing the summons here ends updateCustomSequence's busy state, once the turn is
			// complete.
			_saturnSummoned = false;
		}
		break;
	default:
		break;
	}
}

void Scene8300::drawSaturn(Graphics::ManagedSurface &surface) {
	uint position = _saturnPosition;
	// While Saturn talks and the partner's speech is playing, the speech frame offsets position 90
	// to animate his mouth.
	if (_saturnState == kTalking && partnerSpeaking())
		position += speechFrame();
	_saturnAnimation.draw(surface, saturnFrame(position), _cameraX, 0);
}

void Scene8300::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// Saturn is drawn behind the hero when the hero stands below y=525, and over him otherwise.
	// Since kSaturnDepth is 526, exactly one of these two calls draws him each frame.
	if (_position.y > 525)
		drawSaturn(surface);
}

void Scene8300::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (_position.y <= 512)
		drawForeground(surface, _workshopVariant);
	if (_position.y < kSaturnDepth)
		drawSaturn(surface);
	drawWorkshopForeground(surface);
}

int Scene8300::dispatchCustomSceneAction(uint16 action) {
	uint8 *finale = _story.finale;
	switch (action) {
	case 302:
		leaveRoom(8241);
		return 1;
	case 304:
		leaveRoom(8228);
		return 1;
	case 305:
		leaveRoom(8227);
		return 1;
	case 306:
		leaveRoom(8226);
		return 1;
	case 307:
		_story.town[kWorkshopHotspot5Looked] = 1;
		line(kHero, 3, 0);
		return 1;
	case 321:
	case 322:
		line(kHero, action == 321 ? 17 : 18, (uint8)_random.getRandomBit());
		return 1;
	case 323:
		if (_random.getRandomBit()) {
			line(kHero, 19, 0);
		} else {
			_facing = 4;
			line(kHero, 19, 2);
		}
		return 1;
	case 324:
		line(kHero, finale[kSaturnMet] ? 80 : 81, 0);
		deferAction(400);
		return 1;
	case 400:
		_saturnSummoned = true;
		deferAction(401);
		return 1;
	case 401:
		startSaturnConversation();
		return 1;
	default:
		return 0;
	}
}

void Scene8300::startSaturnConversation() {
	uint8 *finale = _story.finale;
	startConversation(1);
	for (const Topic &t : kSaturnTopics)
		dialogueTopic(t.menu, t.entry) =
		    DashwickDialogueChoice{1, t.next, t.navigation, t.variant, t.variant, t.event, t.marker, 0};
	// The hint topic is offered only once the seance stage reaches 3, and only until choice 3 has
	// recorded the hint.
	dialogueTopic(0, 2).available = finale[kSeanceStage] >= 3 && !finale[kSaturnHint];
	if (finale[kSaturnMet]) {
		line(kSaturn, 90, 0);
		return;
	}
	line(kSaturn, 91, 0);
	for (uint8 v = 1; v <= 3; ++v) {
		line(kHero, 81, v);
		line(kSaturn, 91, v);
	}
	finale[kSaturnMet] = 1;
}

void Scene8300::handleCustomDialogueChoice(uint8 id) {
	if (id == 2) {
		line(kHero, 81, 8);
		line(kSaturn, 91, 8);
		line(kHero, 81, 9);
		line(kSaturn, 91, 9);
	} else if (id == 3) {
		_story.finale[kSaturnHint] = 1;
	}
}

void Scene8300::finishCustomConversation() {
	// Restarting the clock makes the closing animation count steps from now, rather than from the
	// last step taken before the conversation.
	_saturnState = kClosing;
	_saturnPosition = 90;
	_saturnClock = _now;
}

void Scene8300::resumeAmbientAudio(bool started) {
	_audio.stopEffect(2);
	// Music 24 restarts only on a fresh start or if nothing is playing, so a resume does not cut
	// off the running track.
	if (started || !_audio.musicPlaying())
		_audio.playMusic(24, true, false);
}

} // namespace Dashwick
} // namespace Velmora
