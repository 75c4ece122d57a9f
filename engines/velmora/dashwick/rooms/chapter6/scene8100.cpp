// Dorita's seance room: her talks, the three short seances, the close-up
// talk after the third and the big seance film that sends the hero on.

#include "dashwick/rooms/chapter6/scene8100.h"

#include "common/file.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/topic_table.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/presentation.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;
using Seq = DashwickSequence;

namespace {

const uint8 kDoritaColour = 34;
// Text ids of the hero's and Dorita's lines; sayPair queues one of each.
const uint16 kHeroText = 80;
const uint16 kDoritaText = 90;
// Dorita moves one position every 80 ms. The ambient effect roll happens every 250 ms.
const uint32 kDoritaStep = 80;
const uint32 kAmbientPeriod = 250;
// The fade-in and fade-out last 500 ms and 250 ms.
const uint32 kFadeInTime = 500;
const uint32 kFadeOutTime = 250;
// Positions added to Dorita's rest position for a blink.
const uint8 kDoritaBlinkOffset = 6;
// Base frame of the close-up; mouth frames 0..5 are added while someone other than Dorita speaks.
const uint16 kCloseUpFrame = 15;

enum FadeState : uint8 { kNoFade = 0, kFadeIn = 1, kFadeOut = 2 };

// Maps Dorita's position to an animation frame, and runs of 15, 58 and 97 hold her still. For
// example, rest position 20 shows 15, 26 (a blink) shows 21, and position 118 shows 8.
const uint8 kDoritaFrames[Scene8100::kDoritaPositions] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
    10, 11, 12, 13, 14, 15, 15, 15, 15, 15,
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 15, 15, 15, 15, 15, 15, 15, 15,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
    38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    58, 58, 58, 58, 58, 58, 58, 58, 58, 58,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67,
    68, 69, 58, 58, 58, 58, 58, 58, 58, 58,
    71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84, 85, 86, 87, 88, 8, 9,
    10, 11, 12, 13, 14, 15, 15, 15, 15, 15,
    14, 13, 12, 11, 10, 9, 8, 88, 89, 90,
    91, 92, 93, 94, 95, 96, 97, 97, 97, 97,
    97, 98, 99, 100, 101, 102, 103, 104, 105, 106,
    107, 108, 97, 97, 97, 97, 97, 97, 97, 97,
    96, 95, 94, 93, 92, 91, 90, 89, 88, 8,
    9, 10, 11, 12, 13, 14, 15,
};

/** The last frame the film of seance 1..3 plays before Dorita's line. */
const uint16 kShortSeanceEnd[] = {32, 55, 40};

// The big seance film as one command list. kPlayFrames ranges are given in the single film's frame
// numbers, and buildSeanceFilm remaps them when the films come split.
const Seq::Command kSeanceFilm[] = {
    {Seq::kLoadFilm, 4, 0, 0, 0, 11, nullptr},        {Seq::kPlayMusic, 30, 100, 1, 0, 11, nullptr},
    {Seq::kPlayFrames, 0, 9, 0, 0, 11, nullptr},      {Seq::kSpeak, 20, 0, 0, 0, 34, nullptr},
    {Seq::kPlayFrames, 10, 58, 0, 0, 11, nullptr},    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 20, 1, 1, 0, 34, nullptr}, {Seq::kSpeak, 20, 2, 2, 0, 11, nullptr},
    {Seq::kPlayFrames, 1128, 1253, 1, 0, 11, nullptr}, {Seq::kSpeak, 20, 3, 3, 0, 34, nullptr},
    {Seq::kPlayFrames, 59, 299, 1, 0, 11, nullptr},   {Seq::kPlayFrames, 300, 344, 0, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 20, 4, 1, 0, 34, nullptr}, {Seq::kSpeak, 21, 4, 4, 0, 34, nullptr},
    {Seq::kPlayFrames, 345, 583, 1, 0, 11, nullptr},  {Seq::kSpeak, 20, 5, 5, 0, 14, nullptr},
    {Seq::kPlayFrames, 589, 708, 1, 0, 11, nullptr},  {Seq::kSpeakWithPortrait, 20, 6, 5, 0, 14, nullptr},
    {Seq::kSpeak, 20, 7, 7, 0, 14, nullptr},          {Seq::kPlayFrames, 589, 708, 1, 0, 11, nullptr},
    {Seq::kPlayMusic, 31, 100, 0, 0, 11, nullptr},    {Seq::kPlayFrames, 709, 749, 0, 0, 11, nullptr},
    {Seq::kSpeak, 20, 8, 8, 0, 38, nullptr},          {Seq::kPlayFrames, 750, 1107, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},     {Seq::kPlayMusic, 30, 100, 1, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 20, 9, 5, 0, 14, nullptr}, {Seq::kSpeakWithPortrait, 20, 10, 3, 0, 38, nullptr},
    {Seq::kSpeakWithPortrait, 20, 11, 5, 0, 14, nullptr}, {Seq::kSpeak, 20, 12, 12, 0, 38, nullptr},
    {Seq::kPlayFrames, 1266, 1516, 1, 0, 11, nullptr}, {Seq::kSpeak, 20, 13, 13, 0, 14, nullptr},
    {Seq::kPlayFrames, 1517, 1557, 0, 0, 11, nullptr}, {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 20, 14, 14, 0, 38, nullptr},        {Seq::kPlayFrames, 1266, 1516, 1, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 20, 15, 5, 0, 14, nullptr}, {Seq::kSpeakWithPortrait, 20, 16, 3, 0, 38, nullptr},
    {Seq::kSpeak, 20, 17, 17, 0, 14, nullptr},        {Seq::kPlayFrames, 1517, 1557, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},     {Seq::kSpeak, 20, 18, 18, 0, 38, nullptr},
    {Seq::kPlayFrames, 1266, 1516, 1, 0, 11, nullptr}, {Seq::kSpeakWithPortrait, 20, 19, 5, 0, 14, nullptr},
    {Seq::kSpeakWithPortrait, 20, 20, 3, 0, 38, nullptr}, {Seq::kSpeak, 20, 21, 21, 0, 14, nullptr},
    {Seq::kPlayFrames, 1517, 1557, 0, 0, 11, nullptr}, {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 20, 22, 22, 0, 38, nullptr},        {Seq::kPlayFrames, 1266, 1516, 1, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 20, 23, 5, 0, 14, nullptr}, {Seq::kSpeakWithPortrait, 20, 24, 1, 0, 34, nullptr},
    {Seq::kSpeak, 20, 25, 25, 0, 34, nullptr},        {Seq::kPlayFrames, 345, 583, 1, 0, 11, nullptr},
    {Seq::kSpeakWithPortrait, 20, 26, 1, 0, 34, nullptr}, {Seq::kPlayFrames, 1558, 1615, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

/** Where the frames of the big seance film lie when the films come in several files. */
struct SeanceFilmRange {
	// First and last frame of the range in the single film's numbering.
	uint16 first;
	uint16 last;
	// File holding the range when split, and the range's first frame inside it.
	uint8 file;
	uint16 newFirst;
};

// Ranges are searched in order, and the first that holds a whole kPlayFrames range is used. For
// example, 709..749 lies in file 1 and becomes 103..143.
const SeanceFilmRange kSeanceFilmRanges[] = {
    {0, 58, 1, 0},       {59, 299, 3, 0},    {300, 344, 1, 58},  {345, 583, 4, 0},   {589, 708, 5, 0},
    {709, 1107, 1, 103}, {1128, 1253, 6, 0}, {1266, 1516, 7, 0}, {1517, 1557, 8, 0}, {1558, 1615, 1, 502},
};

// Film number given to the kLoadFilm commands inserted when the films are split.
const uint8 kSeanceFilmNumber = 4;

// Conversation 1: the talk with Dorita, by menu (level * 10 + branch) and choice.
const DashwickTopicRow kDoritaTalk[] = {
    {0, 0, {0, 0, 1, 4, 5, 10, 255, 0}},   {0, 1, {0, 0, 1, 5, 5, 10, 255, 0}},
    {0, 2, {0, 0, 1, 6, 6, 10, 255, 0}},   {0, 3, {0, 0, 0, 7, 7, 2, 255, 0}},
    {0, 4, {1, 0, 3, 8, 8, 1, 255, 0}},    {0, 5, {0, 0, 3, 9, 9, 1, 255, 0}},
    {0, 6, {1, 0, 0, 10, 10, 0, 0, 0}},    {10, 0, {1, 0, 1, 11, 11, 1, 255, 0}},
    {20, 0, {1, 0, 3, 12, 12, 1, 255, 0}}, {20, 1, {1, 0, 3, 13, 13, 1, 255, 0}},
    {20, 2, {1, 0, 3, 14, 14, 1, 255, 0}}, {20, 3, {0, 0, 3, 15, 15, 3, 255, 0}},
    {20, 4, {0, 0, 3, 18, 18, 4, 255, 0}}, {20, 5, {0, 0, 0, 21, 21, 5, 0, 0}},
    {20, 6, {1, 0, 4, 24, 24, 0, 0, 0}},
};

// Conversation 2: the questions in the close-up.
const DashwickDialogueChoice kCloseUpTalk[] = {
    {1, 0, 3, 31, 31, 1, 0, 0},
    {1, 0, 3, 32, 33, 2, 0, 0},
    {0, 0, 3, 33, 34, 3, 0, 0},
    {0, 0, 0, 34, 35, 4, 0, 0},
};

// Choice ids handled in handleCustomDialogueChoice; ids 3, 4 and 5 stand for seances 1, 2 and 3.
enum DoritaTalkId : uint8 { kRepeatQuestion = 1, kGoodbye = 2, kSeance1 = 3, kSeance3 = 5, kAskForSeance = 10 };

} // namespace

Scene8100::Scene8100(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = kDoritaColour;
}

uint8 Scene8100::doritaFrame(uint position) {
	// Positions past the end of the table show its last entry.
	return kDoritaFrames[MIN<uint>(position, kDoritaPositions - 1)];
}

// --- Resources and drawing ------------------------------------------------------------

bool Scene8100::loadCustomResources() {
	_closeUpPicture.create(kViewWidth, kViewHeight, _screen.format);
	_closeUpPicture.clear(0);
	Common::Array<byte> patch;
	// Every load must succeed, in this order; the close-up picture is patched into the surface
	// made above.
	return _doritaAnimation.load(_archive, 4, 110) && _closeUpAnimation.load(_archive, 8, 22) &&
	       _archive.readVariableChunk(7, patch) && applyDashwickPatch(patch, _closeUpPicture, 0, 0);
}

int Scene8100::shownSpeaker() const {
	if (!_speech.shown() || _speechIndex >= _speechQueue.size())
		return -1;
	return _speechQueue[_speechIndex].speaker;
}

void Scene8100::draw() {
	DashwickRoomScene::draw();
	// No dimming is drawn over a running film.
	if (filmRunning())
		return;
	const uint32 elapsed = _now - _fadeStart;
	// The fade-in passes elapsed rising to 500 ms; the fade-out passes 250 ms minus elapsed.
	if (_fadeState == kFadeIn)
		dimDashwickViewport(_screen, MIN(elapsed, kFadeInTime), kFadeInTime);
	else if (_fadeState == kFadeOut)
		dimDashwickViewport(_screen, kFadeOutTime - MIN(elapsed, kFadeOutTime), kFadeOutTime);
}

void Scene8100::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	// A moving Dorita is drawn at her plain position. At rest her speech frame is added while she
	// speaks, and 6 is added while she blinks.
	uint position = _doritaIndex;
	if (!_doritaMoving) {
		if (shownSpeaker() == 1)
			position += speechFrame();
		else if (_doritaBlink)
			position += kDoritaBlinkOffset;
	}
	_doritaAnimation.draw(view, doritaFrame(position), _cameraX, -_cameraY);
}

bool Scene8100::drawCustomComposite(Graphics::ManagedSurface &view) {
	if (!_closeUp)
		return false;
	// The close-up covers the whole view, and a running room animation is drawn over it in place
	// of the talking frames.
	view.copyRectToSurface(_closeUpPicture, 0, 0, Common::Rect(0, 0, _closeUpPicture.w, _closeUpPicture.h));
	if (roomAnimationShown()) {
		drawRoomAnimation(view);
		return true;
	}
	// Frame 15 plus mouth % 6 while another speaker talks; frame 15 otherwise.
	const bool othersSpeak = speaking() && shownSpeaker() != 1;
	_closeUpAnimation.draw(view, othersSpeak ? kCloseUpFrame + speechFrame() % 6 : kCloseUpFrame, 0, 0);
	return true;
}

// --- The frame --------------------------------------------------------------------------

void Scene8100::prepareCustomGameplayLoop() {
	_ambientClock = _doritaClock = _now;
}

void Scene8100::advanceCustomGameplayLoop(uint32) {
	// Every 250 ms there is a 1 in 50 chance of an ambient effect, unless a fade-out runs or
	// effect 2 still plays. The cue is drawn from 74..78 and never repeats the last one.
	if (_now - _ambientClock >= kAmbientPeriod) {
		_ambientClock = _now;
		if (_fadeState != kFadeOut && !_audio.effectPlaying(2) && _random.getRandomNumber(49) == 0) {
			uint8 cue;
			do
				cue = (uint8)(74 + _random.getRandomNumber(4));
			while (cue == _lastAmbientEffect);
			_lastAmbientEffect = cue;
			_audio.playEffect(cue, 1, 2, false);
		}
	}
	if (_now - _doritaClock < kDoritaStep)
		return;
	_doritaClock = _now;
	// A move advances one position per 80 ms up to _doritaTarget, then jumps to _doritaRest. For
	// example, moveDorita(0, 15, 20) takes 16 steps, about 1280 ms, before resting at 20.
	if (_doritaMoving) {
		if (_doritaIndex < _doritaTarget) {
			++_doritaIndex;
		} else {
			_doritaMoving = false;
			_doritaIndex = _doritaRest;
		}
	} else if (shownSpeaker() == 1 || _doritaBlink) {
		_doritaBlink = false;
	} else {
		_doritaBlink = _random.getRandomNumber(14) == 0;
	}
}

bool Scene8100::updateCustomSequence() {
	// The sequence is held for the 500 ms fade-in, then for as long as Dorita is moving.
	if (_fadeState == kFadeIn) {
		if (_now - _fadeStart < kFadeInTime)
			return true;
		_fadeState = kNoFade;
	}
	return _doritaMoving;
}

void Scene8100::moveDorita(uint first, uint last, uint rest) {
	// Every move needs first <= last, with last inside kDoritaFrames.
	assert(first <= last && last < ARRAYSIZE(kDoritaFrames));
	_doritaIndex = first;
	_doritaTarget = last;
	_doritaRest = rest;
	_doritaClock = _now;
	_doritaMoving = true;
	_doritaBlink = false;
}

void Scene8100::handleAnimationFrameHook() {
	if (_animationAction == 429 && _animationIndex == 3)
		_audio.playEffect(43, 100, 0, false);
}

void Scene8100::resumeAmbientAudio(bool restart) {
	_audio.stopEffect();
	// Music 22 starts on a restart or when no music plays, but not while cue 22 is already
	// playing.
	if ((restart || !_audio.musicPlaying()) && !(_audio.musicPlaying() && _audio.musicCue() == 22))
		_audio.playMusic(22, true, false);
}

// --- Entering and leaving -------------------------------------------------------------

void Scene8100::runCustomEntrySequence() {
	_facing = 1;
	switch (loadedRoom) {
	// Entered as 8101, the hero walks in from the left door while Dorita moves to rest 20, then
	// the talk starts with action 402.
	case 8101:
		_position = Common::Point(0, 428);
		_walk.reset(_position, 0);
		walkTo(_record->start, 1);
		moveDorita(100, 125, 20);
		deferAction(402);
		break;
	case 8102:
	case 8103:
		// Entries 8102 and 8103 fade in for seance 2 or 3, and action 409 then asks for it.
		_fadeStart = _now;
		_seance = loadedRoom == 8102 ? 2 : 3;
		_fadeState = kFadeIn;
		deferAction(409);
		break;
	default:
		// Only a returning hero walks in from below. The first visit starts at the record's start,
		// and action 401 picks the greeting by the same byte.
		if (_story.finale[kLeftSeanceHouse]) {
			_position = Common::Point(0, 599);
			_walk.reset(_position, 0);
			walkTo(_record->start, 1);
			moveDorita(0, 15, 20);
		}
		deferAction(401);
		break;
	}
}

void Scene8100::leaveHouse() {
	uint8 *story = _story.finale;
	uint16 target = 8091;
	// After a goodbye the target can change from 8091: to 8420 before the third seance or with
	// restored content and no news, or to 8422 after the recorder scene unless the nightmare is
	// over.
	if (_leaveAfterTalk) {
		if (story[kSeanceStage] < 3)
			target = 8420;
		else if (restoredContent && !story[kHouseOutcome] && pendingGinaUpdate() == 0)
			target = 8420;
		else if (story[kHouseOutcome] && !(story[kHouseOutcomeMarks] & kNightmareOver))
			target = 8422;
	}
	// If the target room cannot be found, the room is still left but the talk is restarted, and no
	// story byte is written.
	if (!findDashwickRoom(target)) {
		leaveRoom(target);
		startDoritaConversation();
		return;
	}
	story[kLeftSeanceHouse] = 1;
	if (!_leaveAfterTalk) {
		// Leaving without a goodbye walks out at the bottom, with no remark owed on the street.
		story[kReturnRemarkPending] = 0;
		walkTo(Common::Point(0, 599), 5);
	} else {
		if (target == 8091) {
			// Only a return to the street (8091) leaves a remark pending, which Scene8090 reads on
			// entry. With restored content and the nightmare over it also records leaving with the
			// outcome known, which hides topic 3 here.
			story[kReturnRemarkPending] = 1;
			if (restoredContent && (story[kHouseOutcomeMarks] & kNightmareOver))
				story[kNewsHeard] |= kLeftKnowingOutcome;
		} else {
			story[kReturnRemarkPending] = 0;
		}
		walkTo(Common::Point(0, 428), 5);
		// Dorita walks positions 40 to 70 and rests at 80 while the hero leaves by the left door.
		moveDorita(40, 70, 80);
	}
	leaveRoom(target);
}

// --- Conversations ----------------------------------------------------------------------

void Scene8100::startDoritaConversation() {
	const uint8 *story = _story.finale;
	startConversation(1);
	dialogueFollowUpAction = 403;
	// A goodbye chosen in this talk sets this again, and leaveHouse reads it after action 403.
	_leaveAfterTalk = false;
	setDialogueTopics(*this, kDoritaTalk);
	const bool seancesLeft = story[kSeanceStage] < 3;
	// Topic 1 asks for a seance and topic 2 asks again; both are hidden once all three seances are
	// held.
	dialogueTopic(0, 1).available = seancesLeft && !story[kSeanceAsked];
	dialogueTopic(0, 2).available = seancesLeft && story[kSeanceAsked];
	dialogueTopic(0, 3).available = !(restoredContent && (story[kNewsHeard] & kLeftKnowingOutcome));
	dialogueTopic(0, 5).available = !seancesLeft && story[kSaturnHint] == 0;
	dialogueTopic(20, 3).available = story[kSeanceStage] < 2;
}

void Scene8100::handleCustomDialogueChoice(uint8 id) {
	// In the close-up, a repeated question reopens topic 0 and Dorita answers with variant 32 plus
	// the count. Every other choice counts up, and the first two open topics 2 and 3 in turn.
	if (_conversation == 2) {
		if (id == kRepeatQuestion) {
			dialogueTopic(0, 0).available = 1;
			sayPair(30, (uint8)(32 + _questionsAsked));
		} else if (id) {
			++_questionsAsked;
			if (_questionsAsked <= 2)
				dialogueTopic(0, 1 + _questionsAsked).available = 1;
		}
		return;
	}
	if (id == kAskForSeance) {
		_story.finale[kSeanceAsked] = 1;
	} else if (id == kGoodbye) {
		_leaveAfterTalk = true;
	} else if (id >= kSeance1 && id <= kSeance3) {
		// Ids 3..5 become seances 1..3; for example, id 4 runs seance 2 through action 410.
		_seance = (uint8)(id - kSeance1 + 1);
		_story.finale[kSeanceAsked] = 1;
		deferAction(410);
	}
}

void Scene8100::sayPair(uint8 heroVariant, uint8 doritaVariant) {
	say(kHeroText, heroVariant, false, 0);
	say(kDoritaText, doritaVariant, false, 1);
}

// --- Films ------------------------------------------------------------------------------

void Scene8100::buildShortSeanceFilm(Common::Array<Seq::Command> &out, uint8 seance) {
	assert(seance >= 1 && seance <= 3);
	const uint16 last = kShortSeanceEnd[seance - 1];
	// Dorita's line after seance s is 3s + 13: 16, 19 or 22. The film stops at frames 32, 55 or
	// 40.
	const uint8 line = (uint8)(3 * seance + 13);
	out.clear();
	out.push_back({Seq::kLoadFilm, seance, 1, 0, 0, 11, nullptr});
	out.push_back({Seq::kPlayFrames, 0, last, 0, 0, 11, nullptr});
	out.push_back({Seq::kShowStill, last, 0, 0, 0, 11, nullptr});
	out.push_back({Seq::kSpeak, kDoritaText, line, line, 0, kDoritaColour, nullptr});
	out.push_back({Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr});
	out.push_back({Seq::kEnd, 0, 0, 0, 0, 11, nullptr});
}

void Scene8100::buildSeanceFilm(Common::Array<Seq::Command> &out, bool splitFilms) {
	out.clear();
	uint8 file = 1;
	for (Seq::Command command : kSeanceFilm) {
		// When split, each kSpeakWithPortrait is preceded by a still from file 1 at (c - 1) / 2.
		// For example, c 1, 3 and 5 give stills 0, 1 and 2.
		if (splitFilms && command.op == Seq::kSpeakWithPortrait)
			out.push_back({Seq::kShowStill, (uint16)((command.c - 1) / 2), 1, 0, 0, 11, nullptr});
		if (splitFilms && command.op == Seq::kPlayFrames) {
			for (const SeanceFilmRange &range : kSeanceFilmRanges) {
				if (command.a < range.first || command.b > range.last)
					continue;
				// The current file starts at 1, and a kLoadFilm is inserted only when a range's
				// file differs.
				if (range.file != file) {
					file = range.file;
					out.push_back({Seq::kLoadFilm, kSeanceFilmNumber, file, 0, 0, 11, nullptr});
				}
				// For example, 1266..1516 in file 7 becomes 0..250. A command that lies in no
				// range keeps its frames.
				command.a = (uint16)(command.a - range.first + range.newFirst);
				command.b = (uint16)(command.b - range.first + range.newFirst);
				break;
			}
		}
		out.push_back(command);
	}
}

void Scene8100::startSeance() {
	_seanceFilmRunning = true;
	// The split layout is chosen when the file DATAVC00.000 exists.
	buildSeanceFilm(_filmCommands, Common::File::exists(Common::Path("DATAVC00.000")));
	playFilm(_filmCommands.data(), 'H', false, false);
}

void Scene8100::finishCustomFilm() {
	// A short seance film ending leads to action 411. The big film marks the seance film seen and
	// the workshop stage 1, then leaves through action 440.
	if (!_seanceFilmRunning) {
		execute(411);
		return;
	}
	_seanceFilmRunning = false;
	_story.finale[kSeanceFilmSeen] = 1;
	_story.finale[kWorkshopStage] = 1;
	_audio.stopMusic();
	deferAction(440);
}

// --- Actions ----------------------------------------------------------------------------

int Scene8100::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	switch (action) {
	case 401:
		if (!story[kLeftSeanceHouse]) {
			say(kDoritaText, 0, false, 1);
			sayPair(1, 1);
			sayPair(2, 2);
			say(kHeroText, 4, false, 0);
		} else {
			sayPair(3, 3);
		}
		startDoritaConversation();
		return 1;
	case 402:
		startDoritaConversation();
		return 1;
	case 403:
		leaveHouse();
		return 1;
	case 409:
		// Seance 2 queues pair 18 and seance 3 pair 21; this entry also counts as having asked.
		sayPair((uint8)(3 * _seance + 12), (uint8)(3 * _seance + 12));
		story[kSeanceAsked] = 1;
		deferAction(410);
		return 1;
	case 410:
		// Action 410 plays Dorita's frames 0 to 12 of chunk 5, and 1410 then builds and plays the
		// short film.
		beginRoomAnimationRange(410, 5, 23, 0, 12, true, 80);
		return 1;
	case 1410:
		if (_seance < 1 || _seance > 3)
			return 1;
		buildShortSeanceFilm(_filmCommands, _seance);
		playFilm(_filmCommands.data(), 'H', false, false);
		return 1;
	case 411:
		// Action 411 plays the same chunk back from 22 to 0, and 1411 then records the seance.
		beginRoomAnimationRange(411, 5, 23, 22, 0, true, 80);
		return 1;
	case 1411:
		// The stage only rises, so a repeated earlier seance keeps a higher stage.
		story[kSeanceStage] = MAX(story[kSeanceStage], _seance);
		say(kDoritaText, (uint8)(3 * _seance + 14), false, 1);
		// After the third seance the talk is closed and three line pairs are queued. Action 420
		// then begins the walk to the close-up.
		if (_seance == 3) {
			_conversation = 0;
			_dialogueChoices.clear();
			dialogueFollowUpAction = 0;
			for (uint8 variant = 25; variant <= 27; ++variant)
				sayPair(variant, variant);
			deferAction(420);
		} else if (!_conversation) {
			startDoritaConversation();
		}
		return 1;
	case 420:
		walkTo(Common::Point(518, 492), 1);
		moveDorita(130, 146, 150);
		deferAction(421);
		return 1;
	case 421:
		sayPair(28, 28);
		deferAction(433);
		return 1;
	case 433:
		// Animation 421 leads to 1421, which shows the close-up and plays the close-up animation
		// 424.
		beginRoomAnimationRange(421, 6, 21, 0, 20, true, 80);
		return 1;
	case 1421:
		_closeUp = true;
		beginRoomAnimationRange(424, 8, 22, 0, 15, true, 80);
		return 1;
	case 1424:
		say(kDoritaText, 30, false, 1);
		sayPair(30, 32);
		startConversation(2);
		dialogueFollowUpAction = 422;
		// The question count starts from 0 for each close-up, which the choice handler uses to
		// open topics.
		_questionsAsked = 0;
		for (uint c = 0; c < ARRAYSIZE(kCloseUpTalk); ++c)
			dialogueTopic(0, c) = kCloseUpTalk[c];
		return 1;
	case 422:
		// Leaving the close-up plays both animations backwards, 422 and then 423, before the
		// closing lines.
		beginRoomAnimationRange(422, 8, 22, 15, 0, true, 80);
		return 1;
	case 1422:
		_closeUp = false;
		beginRoomAnimationRange(423, 6, 21, 20, 0, true, 80);
		return 1;
	case 1423:
		_facing = 7;
		sayPair(40, 40);
		sayPair(41, 41);
		deferAction(425);
		return 1;
	case 425:
		walkTo(Common::Point(143, 435), 0);
		moveDorita(170, 186, 20);
		deferAction(426);
		return 1;
	case 426:
		moveDorita(40, 70, 80);
		deferAction(427);
		return 1;
	case 427:
		sayPair(42, 42);
		deferAction(428);
		return 1;
	case 428:
		_facing = 3;
		say(kHeroText, 43, false, 0);
		deferAction(429);
		return 1;
	case 429:
		_facing = 0;
		beginRoomAnimationRange(429, 9, 26, 0, 25, true, 80);
		return 1;
	case 1429:
		_fadeStart = _now;
		_fadeState = kFadeOut;
		// Frame 25 is held for one 250 ms step while the 250 ms fade-out runs.
		beginRoomAnimationRange(430, 9, 26, 25, 25, true, 250);
		return 1;
	case 1430:
		_fadeState = kNoFade;
		startSeance();
		return 1;
	case 440:
		// Marked as left, so a later visit takes the returning branch.
		story[kLeftSeanceHouse] = 1;
		leaveRoom(8421);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
