// The town square of the last chapter: the car's arrival with Vivev, his
// talks at the car, the hero's returns into the hotel and the ending.

#include "dashwick/rooms/chapter6/scene8220.h"

#include "common/file.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"
#include "stage_text.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;
using Seq = DashwickSequence;

namespace {

// Vivev speaks as speaker 1 in this colour; the closing line after the film uses `kClosingColour`.
const uint8 kVivevColour = 32;
const uint8 kClosingColour = 35;
const uint16 kVivevText = 14;
// The arrival waits 2000 ms before Vivev's first line and before the car starts to move.
const uint32 kCarWait = 2000;
const uint32 kCarStep = 80;
const uint32 kArrivalStep = 60;
// The car frames count up to 58, where it stands parked; the arrival animation then runs 21 steps.
const uint32 kParkedCar = 58;
const uint32 kArrivalSteps = 21;
// While Vivev is not outside, his hotspot and the car's answer as the hotel door.
const uint8 kVivevHotspot = 9;
const uint8 kCarHotspot = 10;
const uint8 kDoorHotspot = 4;
const Common::Point kBesideCar(209, 527);
const Common::Point kAtVivev(450, 345);
const Common::Point kHotelDoor(125, 441);

/** Where an entry puts the hero, where he walks and how he stands. */
struct Entry8220 {
	Common::Point start;
	Common::Point target;
	uint8 facing;
};

// The table is indexed by `loadedRoom - 8220` for rooms 8220..8225, and any other room uses entry
// 0; for example, 8223 starts at (420,297) and walks to (470,330).
const Entry8220 kEntries[] = {
    {{188, 599}, {275, 530}, 1}, {{778, 512}, {686, 474}, 7}, {{147, 460}, {209, 527}, 3},
    {{420, 297}, {470, 330}, 3}, {{647, 197}, {652, 209}, 3}, {{718, 194}, {718, 194}, 5},
};

// Copied into depth slots 1..9.
const int16 kDepthThresholds[] = {263, 195, 490, 396, 296, 247, 599, 322, 599};

const uint kDepartureLength = 174;

/** The departure's car frames: parked, driving off with the hero (59..160), then gone. */
struct DepartureLists {
	uint8 car[kDepartureLength] = {};
	uint8 overlay[kDepartureLength] = {};

	constexpr DepartureLists() {
		for (uint i = 0; i < kDepartureLength; ++i) {
			car[i] = (uint8)(i < 30 ? kParkedCar : i < 132 ? i + 29 : 0);
			overlay[i] = (uint8)(i < 69 ? 0 : i - 68);
		}
	}
};

constexpr DepartureLists kDeparture;

// These are the colours of the ending's three portrait lines, in order.
const uint8 kEndingLineColours[] = {30, 31, 35};

} // namespace

Scene8220::Scene8220(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = kVivevColour;
	_vivev.variant = 0;
	_vivev.area = 6;
}

bool Scene8220::loadCustomResources() {
	return _vivevFrames.load(_archive, 7, 107) && _arrivalAnimation.load(_archive, 8, 33) &&
	       _carAnimation.load(_archive, 9, 161);
}

// Only zones 2..4 are kept.
void Scene8220::applyCustomHotspotState() {
	const uint regions = 256;
	if (_table.size() < 2 * regions)
		return;
	const bool vivevOutside = _story.finale[kVivevOutside] != 0;
	for (uint r = 0; r < regions; ++r) {
		byte &zone = _table[r];
		if (zone < 2 || zone > 4)
			zone = 0;
		byte &spot = _table[regions + r];
		if (!vivevOutside && (spot == kVivevHotspot || spot == kCarHotspot))
			spot = kDoorHotspot;
	}
}

void Scene8220::setupActorDepth(DashwickActor::RenderParams &params) const {
	for (uint i = 0; i < ARRAYSIZE(kDepthThresholds); ++i)
		params.depthThresholds[i + 1] = kDepthThresholds[i];
}

bool Scene8220::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	target.x = (int16)CLIP<int>(target.x, 114, 722);
	return false;
}

// --- Entering -----------------------------------------------------------------------------

void Scene8220::prepareCustomGameplayLoop() {
	_vivev.setClock(_now);
	_carClock = _arrivalClock = _now;
}

void Scene8220::runCustomEntrySequence() {
	// Coming from 8229 clears Vivev's flag, starts the car's arrival at state 1, and queues 420
	// (leave for 8375).
	if (loadedRoom == 8229) {
		_story.finale[kVivevOutside] = 0;
		updateMaps();
		deferAction(420);
		_carState = 1;
		_carClock = _now;
		_audio.playMusic(38, false, false);
		_audio.setMusicVolume(100, 0);
		_audio.playEffect(67, 70, 0, false);
		return;
	}
	const uint index = loadedRoom >= 8220 && loadedRoom <= 8225 ? loadedRoom - 8220 : 0;
	const Entry8220 &entry = kEntries[index];
	_position = entry.start;
	_walk.reset(_position, 0);
	_facing = entry.facing;
	// Entry from the hotel (8222) takes its own path.
	if (loadedRoom == 8222) {
		enterFromHotel();
		return;
	}
	walkTo(entry.target, entry.facing, true);
	// Room 8220 queues the walk into the hotel (403) only after the seance film has been seen and
	// before the meeting has happened.
	if (loadedRoom == 8220 && _story.finale[kSeanceFilmSeen] && !_story.finale[kSushiMet])
		deferAction(403);
}

void Scene8220::enterFromHotel() {
	uint8 *story = _story.finale;
	// Phone-call state 1 starts the ending: if room 9020 exists, the state becomes 2, ambient
	// audio stops, and the hero walks to Vivev for action 410. Otherwise he leaves straight for
	// 9020.
	if (story[kPhoneCallDone] == 1) {
		if (findDashwickRoom(9020)) {
			story[kPhoneCallDone] = 2;
			_endingAudio = true;
			_audio.stopMusic();
			_audio.stopEffect();
			_position = kBesideCar;
			_walk.reset(_position, 0);
			walkTo(kAtVivev, 7, false, true);
			deferAction(410);
			return;
		}
		leaveRoom(9020);
	} else {
		// Room 8383 wins when the recordings state is 1; otherwise 8382 is used when the final
		// topic is done. Each flag is consumed only when its room exists.
		const uint16 target = story[kRecordingsDelivered] == 1 ? 8383 : story[kSushiFinalTopicDone] ? 8382 : 0;
		if (target && findDashwickRoom(target)) {
			if (target == 8383)
				story[kRecordingsDelivered] = 2;
			else
				story[kSushiFinalTopicDone] = 0;
			_position = kBesideCar;
			_walk.reset(_position, 0);
			say(0, 20, false);
			walkTo(kHotelDoor, 7, false, true);
			leaveRoom(target);
			return;
		}
		if (target)
			leaveRoom(target);
	}
	// Vivev's first street talk is triggered on arrival from the hotel.
	if (story[kVivevOutside] && !story[kVivevStreetTalkDone]) {
		walkTo(kAtVivev, 7, false, true);
		deferAction(319);
	} else {
		walkTo(kBesideCar, 3, true);
	}
}

// --- Sound --------------------------------------------------------------------------------

void Scene8220::resumeAmbientAudio(bool started) {
	// Music 20 plays on the first start in 8220 and afterwards with a chance of 1 in 6. Starting
	// in 8223 picks a random track from 12..16.
	resumeFinaleOutdoorAudio(false, 36, 20);
	if (started && loadedRoom == 8220) {
		if (!_story.finale[kRoom8220MusicPlayed] || _random.getRandomNumber(5) == 0) {
			_audio.playMusic(20, false, false);
			_story.finale[kRoom8220MusicPlayed] = 1;
		}
	} else if (started && loadedRoom == 8223) {
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
	}
	_audio.setMusicVolume(100, 0);
}

// --- The frame ----------------------------------------------------------------------------

void Scene8220::advanceCustomGameplayLoop(uint32) {
	// Once the ending has begun, the outdoor ambient update stops, so it cannot restart the
	// stopped audio.
	if (!_endingAudio) {
		updateFinaleOutdoorAudio(0);
		_audio.setMusicVolume(100, 0);
	}
	if (_story.finale[kVivevOutside])
		_vivev.update(_now, _random, _audio, true);
}

// While the car arrives, play stays blocked. After that, a pending pose request blocks until
// Vivev's idle animation reaches the talk frame, and then freezes him on it.
bool Scene8220::updateCustomSequence() {
	if (_carState) {
		updateCarArrival();
		return _carState != 0;
	}
	if (!_waitForVivevPose)
		return false;
	if (_vivev.frame(false, 0) != kVivevTalkFrame)
		return true;
	_waitForVivevPose = false;
	_vivevHeld = true;
	_vivev.talking = true;
	return false;
}

void Scene8220::updateCarArrival() {
	if (_carState == 1) {
		if (_now - _carClock < kCarWait)
			return;
		_carClock = _now;
		_carState = 2;
		say(12, 0, false);
	}
	// The car frames catch up by whole steps: for example, 200 ms since the clock gives two frames
	// and carries 40 ms. The catch-up runs in every state from 2 on.
	while (_carFrame < kParkedCar && _now - _carClock >= kCarStep) {
		++_carFrame;
		_carClock += kCarStep;
	}
	if (_carState == 2) {
		if (speaking())
			return;
		_carState = 3;
		_arrivalClock = _now;
	}
	if (_carState == 3) {
		while (_arrivalFrame < kArrivalSteps && _now - _arrivalClock >= kArrivalStep) {
			++_arrivalFrame;
			_arrivalClock += kArrivalStep;
		}
		if (_arrivalFrame < kArrivalSteps)
			return;
		_carState = 4;
		say(12, 1, false);
	}
	if (_carFrame < kParkedCar || speaking())
		return;
	_carState = 0;
	_position = kBesideCar;
	_walk.reset(_position, 0);
	_facing = 3;
	// Setting these flags makes Vivev, the car and item 13's object appear through `updateMaps`.
	_story.finale[kVivevOutside] = 1;
	_story.finale[kItem13State] = 1;
	updateMaps();
	_vivev.startIdle();
}

// --- Drawing ------------------------------------------------------------------------------

bool Scene8220::drawCustomComposite(Graphics::ManagedSurface &view) {
	// After the ending film, only black is drawn.
	if (!_screenBlack)
		return false;
	view.clear(0);
	return true;
}

void Scene8220::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	if (_carState) {
		_carAnimation.draw(view, _carFrame, _cameraX, -_cameraY);
		uint frame;
		// In states 1 and 2 the arrival animation shows mouth frames. Afterwards it shows frame
		// 12, then arrival step + 11; step 21 gives frame 32, the last of 33.
		if (_carState <= 2)
			frame = speaking() ? speechFrame() : 0;
		else
			frame = _arrivalFrame ? _arrivalFrame + 11 : 12;
		_arrivalAnimation.draw(view, frame, _cameraX, -_cameraY);
		return;
	}
	if (!_story.finale[kVivevOutside])
		return;
	_vivevFrames.draw(view, _vivevHeld ? kVivevTalkFrame : _vivev.frame(false, 0), _cameraX, -_cameraY);
	// The parked car is skipped while a room animation shows, because the departure animation
	// draws the car itself.
	if (!roomAnimationShown())
		_carAnimation.draw(view, kParkedCar, _cameraX, -_cameraY);
}

// --- The ending film ----------------------------------------------------------------------

void Scene8220::buildEndingFilm(Common::Array<Seq::Command> &out, bool portraitFilms) {
	out.clear();
	out.push_back({Seq::kLoadFilm, 9, 0, 0, 0, 11, nullptr});
	out.push_back({Seq::kPlayFrames, 0, 45, 0, 0, 11, nullptr});
	// The three portrait stills (45..47) are inserted only for portrait films; both closing spans
	// are 58 frames long.
	for (uint8 i = 0; i < 3; ++i) {
		if (portraitFilms)
			out.push_back({Seq::kShowStill, (uint16)(45 + i), 0, 0, 0, 11, nullptr});
		out.push_back({Seq::kSpeakWithPortrait, 40, i, (uint8)(2 * i + 1), 0, kEndingLineColours[i], nullptr});
	}
	out.push_back({Seq::kPlayFrames, (uint16)(portraitFilms ? 48 : 63), (uint16)(portraitFilms ? 105 : 120), 0, 0,
	               11, nullptr});
	out.push_back({Seq::kEnd, 0, 0, 0, 0, 11, nullptr});
}

void Scene8220::startEndingFilm() {
	// Portrait films are used when the file DATAVC00.000 exists.
	buildEndingFilm(_filmCommands, Common::File::exists(Common::Path("DATAVC00.000")));
	playFilm(_filmCommands.data(), 'H', false, false);
}

void Scene8220::finishCustomFilm() {
	// After the film, the screen stays black for the closing line, then 415 stops the audio and
	// leaves for 9020.
	_screenBlack = true;
	say(40, 3, false, 1, kClosingColour);
	deferAction(415);
}

// --- Actions ------------------------------------------------------------------------------

void Scene8220::leaveAfterSushi(uint16 room) {
	// Progress moves from 1 to 2 only when the target room exists.
	if (findDashwickRoom(room) && _story.finale[kRoom8380Progress] == 1)
		_story.finale[kRoom8380Progress] = 2;
	leaveRoom(room);
}

void Scene8220::releaseVivev() {
	_vivevHeld = false;
	_vivev.startIdle();
}

int Scene8220::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	switch (action) {
	case 302:
	case 323:
		// When leaving for 8350 while music 20 plays, it is replaced by a random track from
		// 12..16.
		if (findDashwickRoom(8350) && _audio.musicPlaying() && _audio.musicCue() == 20) {
			_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
			_audio.setMusicVolume(100, 0);
		}
		leaveRoom(8350);
		return 1;
	case 304:
		leaveAfterSushi(8180);
		return 1;
	case 306:
		leaveRoom(8370);
		return 1;
	case 308:
		leaveAfterSushi(8200);
		return 1;
	case 312:
		leaveAfterSushi(8190);
		return 1;
	case 314:
		leaveAfterSushi(8260);
		return 1;
	case 319:
		// A repeat visit opens with variant 7 and then says only variant 8.
		say(kVivevText, story[kVivevStreetTalkDone] ? 7 : 0, false);
		deferAction(400);
		return 1;
	case 324:
		_waitForVivevPose = true;
		deferAction(430);
		return 1;
	case 400:
		_waitForVivevPose = true;
		deferAction(401);
		return 1;
	case 401:
		if (!story[kVivevStreetTalkDone]) {
			// Odd variants are Vivev (speaker 1) and even ones the hero.
			for (uint8 variant = 1; variant <= 6; ++variant)
				say(kVivevText, variant, false, variant % 2);
		} else {
			say(kVivevText, 8, false, 1);
		}
		deferAction(402);
		return 1;
	case 402:
		story[kVivevStreetTalkDone] = 1;
		releaseVivev();
		return 1;
	case 403:
		if (!findDashwickRoom(8380)) {
			leaveRoom(8380);
			return 1;
		}
		say(0, 10, false);
		deferAction(404);
		return 1;
	case 404:
		walkTo(kHotelDoor, 7, false, true);
		leaveRoom(8380);
		return 1;
	case 410:
		_audio.playMusic(29, false, false);
		_audio.setMusicVolume(100, 0);
		say(kVivevText, 9, false);
		deferAction(411);
		return 1;
	case 411:
		_waitForVivevPose = true;
		deferAction(412);
		return 1;
	case 412:
		// Here even variants are Vivev: 10, 12 and 14.
		for (uint8 variant = 10; variant <= 14; ++variant)
			say(kVivevText, variant, false, variant % 2 == 0 ? 1 : 0);
		deferAction(413);
		return 1;
	case 413:
		releaseVivev();
		walkTo(Common::Point(456, 271), 1, false, true);
		deferAction(414);
		return 1;
	case 414:
		_audio.playEffect(69, 70, 0, false);
		// The departure plays chunk 9 (161 frames) with the chunk-10 overlay, one list step every
		// 80 ms; 1414 follows with the film.
		beginRoomAnimation(414, 9, 161, kDeparture.car, kDepartureLength, true, 80);
		setRoomAnimationOverlay(10, 106, kDeparture.overlay, kDepartureLength);
		return 1;
	case 1414:
		startEndingFilm();
		return 1;
	case 415:
		_audio.stopMusic();
		_audio.stopEffect();
		leaveRoom(9020);
		return 1;
	case 420:
		leaveRoom(8375);
		return 1;
	case 430: {
		SceneTextStore tobacco;
		// If this text store loads, Vivev's two tobacco lines are said and the flag is set;
		// otherwise item action 1 runs in their place.
		if (tobacco.loadStage("RESOURCE.003", "Dashwick Vivev tobacco", 609)) {
			say(tobacco, tobacco.stageCue(12, 0), false, 0, 0);
			say(tobacco, tobacco.stageCue(12, 1), false, 1, 0);
			_story.town[kVivevHasItem22] = 1;
		} else {
			executeItemAction(1);
		}
		deferAction(431);
		return 1;
	}
	case 431:
		releaseVivev();
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
