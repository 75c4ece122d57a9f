// Sushi's room: her state machine, the antenna, the backdrop and the
// ambient loops, and the scenes played with her: the arrivals, the
// hand-overs, the recorder, the recordings, the conversation and the phone
// call in its film window.

#include "dashwick/rooms/chapter6/scene8380.h"

#include "common/file.h"
#include "common/textconsole.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/topic_table.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// Sushi's state machine steps once per 80 units of _now and catches up after long frames.
const uint32 kSushiStep = 80;
// Scenes with Sushi are played from here. Entries 8382, 8383 and 8385 also start the hero here.
const Common::Point kBeforeSushi(520, 410);
const Common::Point kDesk(553, 363);

/** A run of Sushi's frame table: positions first..last show frames from `frame` on, stepping by `step`. */
struct SushiFrames {
	uint16 first;
	uint16 last;
	uint16 frame;
	int8 step;
};

// The runs cover positions 0 to 279 without gaps. For example, position 45 falls in {40, 49, 9,
// -1}, giving 9 - 5 = 4. Position 245 gives 171, the highest frame, which is inside the 173 frames
// loaded for Sushi.
const SushiFrames kSushiFrames[] = {
    {0, 35, 0, 1},      {36, 39, 10, 0},    {40, 49, 9, -1},    {50, 59, 0, 0},     {60, 82, 36, 1},
    {83, 90, 58, 0},    {91, 95, 59, 1},    {96, 101, 58, 1},   {102, 109, 58, 0},  {110, 124, 65, 1},
    {125, 129, 10, 0},  {130, 195, 81, 1},  {196, 211, 96, -1}, {212, 219, 10, 0},  {220, 239, 147, 1},
    {240, 245, 166, 1}, {246, 251, 166, 1}, {252, 259, 166, 0}, {260, 278, 165, -1}, {279, 279, 10, 0},
};

// These are the frame counts of the ambient animations, which are loaded from resources 9 upward.
const uint16 kAmbientFrames[Scene8380::kAmbientAnimations] = {48, 48, 6, 4, 11, 48, 11, 11, 11, 4, 4, 4, 6, 6, 6, 6};

/** The phone film's stretches: first and last frame in the plain and the other layout. */
const uint16 kPhoneStretches[4][2][2] = {
    {{0, 27}, {0, 27}}, {{39, 85}, {28, 74}}, {{97, 125}, {75, 102}}, {{137, 160}, {103, 126}},
};

/** Where each entry puts the hero and which way he faces. */
struct Entry8380 {
	uint16 room;
	Common::Point position;
	uint8 facing;
};

// A room not listed here starts like 8380, at the first entry.
const Entry8380 kEntries[] = {
    {8380, {866, 268}, 3}, {8381, {975, 291}, 5}, {8382, {520, 410}, 7},
    {8383, {520, 410}, 7}, {8384, {866, 268}, 3}, {8385, {520, 410}, 7},
};

// Sushi's conversation: rows by menu (level * 10 + stage) and entry.
const DashwickTopicRow kSushiTopics[] = {
    {0, 0, {0, 0, 3, 1, 1, 2, 255, 0}},    {0, 1, {0, 0, 3, 2, 2, 1, 255, 0}},
    {0, 2, {1, 0, 3, 3, 3, 1, 255, 0}},    {0, 3, {0, 0, 1, 4, 4, 4, 255, 0}},
    {0, 4, {0, 0, 3, 27, 27, 3, 255, 0}},  {0, 5, {0, 0, 3, 29, 29, 1, 255, 0}},
    {0, 6, {0, 0, 1, 30, 30, 0, 255, 0}},  {0, 7, {1, 0, 0, 5, 5, 0, 0, 0}},
    {10, 0, {1, 0, 2, 13, 13, 0, 0, 0}},   {10, 1, {1, 0, 2, 14, 14, 0, 0, 0}},
    {10, 2, {1, 0, 2, 15, 15, 0, 0, 0}},   {10, 3, {1, 0, 2, 16, 16, 0, 0, 0}},
    {10, 4, {1, 0, 1, 17, 17, 0, 0, 0}},   {10, 5, {1, 0, 2, 18, 18, 0, 0, 0}},
    {20, 0, {1, 0, 4, 19, 19, 0, 0, 0}},   {20, 1, {1, 0, 4, 20, 20, 0, 0, 0}},
    {20, 2, {1, 0, 3, 21, 21, 10, 0, 0}},  {20, 3, {1, 0, 4, 22, 22, 0, 0, 0}},
    {20, 4, {1, 0, 4, 23, 23, 0, 0, 0}},   {20, 5, {1, 0, 4, 24, 24, 0, 0, 0}},
    {21, 0, {1, 0, 0, 25, 25, 11, 255, 0}},
};

// These are the events handleCustomDialogueChoice acts on, taken from the sixth number of a topic
// row. Row (0, 4) carries 3, kTopic27, and row (21, 0) carries 11.
enum SushiEvent : uint8 { kTopic1 = 2, kTopic27 = 3, kTopic4 = 4, kToFinalTopic = 10, kFinalTopic = 11 };

} // namespace

Scene8380::Scene8380(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = 30;
	_speechColors[2] = 36;
	_speechColors[3] = 14;
}

uint Scene8380::sushiFrame(uint position) {
	// Out-of-range positions clamp to the last one, so mouth offsets added in the draw cannot run
	// off the table.
	position = MIN(position, kSushiPositions - 1);
	for (const SushiFrames &run : kSushiFrames) {
		if (position >= run.first && position <= run.last)
			return (uint)((int)run.frame + run.step * (int)(position - run.first));
	}
	return 10;
}

uint Scene8380::backdropFrame(uint32 now, uint32 state) {
	// Turning and facing play a ping-pong. p runs 0 to 355, which shows frames 774 up to 952 and
	// back down to 775: p 178 gives 952, and p 355 gives 775. Stretching plays 426 to 773 at half
	// speed. Every other state loops frames 0 to 145.
	if (state == kSushiTurning || state == kSushiFacing) {
		const uint p = (now / 80) % 356;
		return p < 178 ? 774 + p : 1130 - p;
	}
	if (state == kSushiStretching)
		return (now / 160) % 348 + 426;
	return (now / 80) % 146;
}

void Scene8380::phoneStretch(uint stretch, bool altLayout, uint &first, uint &last) {
	assert(stretch < ARRAYSIZE(kPhoneStretches));
	first = kPhoneStretches[stretch][altLayout][0];
	last = kPhoneStretches[stretch][altLayout][1];
}

// --- Resources ----------------------------------------------------------------------------

bool Scene8380::loadCustomResources() {
	for (uint i = 0; i < kAmbientAnimations; ++i) {
		if (!_ambientAnimations[i].load(_archive, 9 + i, kAmbientFrames[i]))
			return false;
	}
	// The presence of this file switches both the phone film's frame ranges and its window size.
	_altFilmLayout = Common::File::exists(Common::Path("DATAVC00.000"));
	return _sushiAnimation.load(_archive, 4, 173) && _antennaAnimation.load(_archive, 5, 97) &&
	       _backdropAnimation.load(_archive, 25, 953) && loadForeground(0, 6, false) && loadForeground(1, 7, false);
}

bool Scene8380::applyCustomBackgroundPatches() {
	const uint8 *story = _story.finale;
	// Patches are chosen by priority: the recorder on the desk or delivered recordings come first,
	// then progress 1, then the item-13 stage.
	if (_recorderOnDesk || story[kRecordingsDelivered] == 1)
		return applyPatch(29);
	if (story[kRoom8380Progress] == 1)
		return applyPatch(28);
	return applyPatch(story[kSushiItem13Stage] == 1 ? 27 : 26);
}

void Scene8380::applyCustomHotspotState() {
	// Walk zone 6 is always removed in this room.
	for (uint r = 0; r < 256 && r < _table.size(); ++r) {
		if (_table[r] == 6)
			_table[r] = 0;
	}
}

bool Scene8380::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	target.x = (int16)CLIP<int>(target.x, 403, 929);
	return false;
}

float Scene8380::actorHeight() const {
	// The height grows with both coordinates. At (500, 400) it is (9.78 + 230 + 590.60 - 311.28) *
	// 0.5, about 259.6.
	return (_position.x * 0.019550342f + 230.0f + _position.y * 1.4765100f - 311.27518f) * 0.5f;
}

void Scene8380::resumeAmbientAudio(bool started) {
	_audio.stopEffect(2);
	_antenna.resumeAudio(_audio);
	if (started || !_audio.musicPlaying())
		_audio.playMusic(21, true, false);
	_audio.setMusicVolume(100, 0);
}

// --- Sushi --------------------------------------------------------------------------------

void Scene8380::summonToFace() {
	// Sushi is not moved here. stepSushi walks her toward the target state, and
	// updateCustomSequence holds the deferred action until she reaches it. From the phone she
	// first plays the return run at 260.
	_sushiTargetState = kSushiFacing;
	_sushiSummoned = true;
	if (_sushiState == kSushiOnPhone)
		setSushi(kSushiFromPhone, 260);
}

void Scene8380::summonToPhone() {
	_sushiTargetState = kSushiOnPhone;
	_sushiSummoned = true;
	if (_sushiState == kSushiFacing)
		closingGesture();
}

void Scene8380::advanceSushi() {
	// Each stepSushi call consumes 80 units, so missed steps are replayed in order.
	while (_now - _sushiClock >= kSushiStep) {
		_sushiClock += kSushiStep;
		stepSushi();
	}
}

void Scene8380::stepSushi() {
	uint32 &p = _sushiPosition;
	// Each state runs its position to an end point and then hands over. Facing and on-phone hold
	// still.
	switch (_sushiState) {
	case kSushiBackToIdle:
		if (p < 10)
			++p;
		else
			_sushiState = kSushiIdle;
		break;
	case kSushiIdle:
		if (p <= 35) {
			// Effect 44 sounds at position 12. A restart at 11 plays it again.
			if (++p == 12)
				_audio.playEffect(44, 70, 0, false);
		} else if (_sushiSummoned) {
			if (_sushiTargetState == kSushiFacing)
				setSushi(kSushiTurning, 60);
			else
				setSushi(kSushiToPhone, 220);
		} else if (_random.getRandomNumber(4) == 0) {
			switch (_random.getRandomNumber(2)) {
			case 0:
				setSushi(kSushiLookingAway, 40);
				break;
			case 1:
				setSushi(kSushiIdle, 11);
				break;
			default:
				setSushi(kSushiStretching, 130);
				break;
			}
		}
		break;
	case kSushiLookingAway:
		if (p < 49)
			++p;
		else
			_sushiState = kSushiAway;
		break;
	case kSushiAway:
		// She stays away until summoned, or with a one-in-fifty chance each step, and then replays
		// 0 to 10 back to idle.
		if (_sushiSummoned || _random.getRandomNumber(49) == 0)
			setSushi(kSushiBackToIdle, 0);
		break;
	case kSushiTurning:
		if (p < 82)
			++p;
		else
			setSushi(kSushiFacing, 90);
		break;
	case kSushiClosing:
		if (p < 124)
			++p;
		else
			setSushi(kSushiIdle, 10);
		break;
	case kSushiStretching:
		if (p < 213)
			++p;
		else
			setSushi(kSushiIdle, 10);
		break;
	case kSushiToPhone:
		if (p < 239)
			++p;
		else
			setSushi(kSushiOnPhone, 240);
		break;
	case kSushiFromPhone:
		if (p < 278)
			++p;
		else
			setSushi(kSushiTurning, 60);
		break;
	default:
		break;
	}
}

// --- The frame ----------------------------------------------------------------------------

void Scene8380::prepareCustomGameplayLoop() {
	_sushiClock = _now;
	_antenna.setClock(_now);
}

void Scene8380::advanceCustomGameplayLoop(uint32) {
	// The music only starts again here after it has stopped.
	if (!_audio.musicPlaying())
		resumeAmbientAudio(false);
	_antenna.update(_now, _random, _audio);
	advanceSushi();
	if (!_phoneFilmPlaying)
		return;
	// The film's frame comes from the time since the stretch began and is clamped to the stretch.
	// With stretch 1 plain (39 to 85, a span of 46), elapsed frame 50 decodes 85 and ends
	// playback, leaving that frame shown.
	const uint span = _phoneLastFrame - _phoneFirstFrame;
	const uint frame = _phoneFilm.frameAtTime(_now - _phoneStart);
	if (!_phoneFilm.decodeToFrame(_phoneFirstFrame + MIN(frame, span)))
		error("Cannot decode Dashwick's phone call");
	if (frame > span)
		_phoneFilmPlaying = false;
}

bool Scene8380::updateCustomSequence() {
	// The sequence is held while Sushi has not reached the summoned state. It is then released,
	// unless the phone film still plays.
	if (_sushiSummoned) {
		if (_sushiState != _sushiTargetState)
			return true;
		_sushiSummoned = false;
	}
	return _phoneFilmPlaying;
}

// --- Drawing ------------------------------------------------------------------------------

int Scene8380::shownSpeaker() const {
	// Returns -1 when no speech is shown or the index has run past the queue.
	if (!_speech.shown() || _speechIndex >= _speechQueue.size())
		return -1;
	return _speechQueue[_speechIndex].speaker;
}

void Scene8380::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	_backdropAnimation.draw(view, backdropFrame(_now, _sushiState), 0, 0);
	drawAmbientAnimations(view, _ambientAnimations, kAmbientAnimations);
	_antennaAnimation.draw(view, _antenna.position(), 0, 0);
	uint position = _sushiPosition;
	// Sushi's talking frames sit right after her facing and phone poses. Facing at 90 with speech
	// frame 2 gives position 92, which is frame 60.
	if ((_sushiState == kSushiFacing || _sushiState == kSushiOnPhone) && shownSpeaker() == 1)
		position += speechFrame();
	_sushiAnimation.draw(view, sushiFrame(position), 0, 0);
}

Common::Rect Scene8380::phoneWindow() const {
	return _altFilmLayout ? Common::Rect(312, 0, 592, 280) : Common::Rect(312, 0, 600, 288);
}

void Scene8380::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	// The two foreground layers cover the hero only while his y is above their thresholds, 283 and
	// 376.
	if (_position.y < 283)
		drawForeground(view, 0);
	if (_position.y < 376)
		drawForeground(view, 1);
	if (!_phoneShown)
		return;
	const Common::Rect window = phoneWindow();
	if (_phoneFilm.loaded())
		_phoneFilm.draw(view, window);
	if (_phoneFilmPlaying)
		return;
	// Between film stretches the caller's portrait shows, with a moving mouth only while speaker 2
	// talks.
	const uint mouth = shownSpeaker() == 2 ? speechFrame() : 0;
	if (!_callerPortrait.draw(view, window, _phonePart, mouth))
		error("Cannot draw Dashwick's phone portrait");
}

// --- Entering -----------------------------------------------------------------------------

void Scene8380::runCustomEntrySequence() {
	uint8 *story = _story.finale;
	const Entry8380 *entry = &kEntries[0];
	for (const Entry8380 &e : kEntries) {
		if (e.room == loadedRoom)
			entry = &e;
	}
	_position = entry->position;
	_facing = entry->facing;
	// The walk state and the camera are reset to the entry point before any scripted walk starts.
	_walk.reset(_position, 0);
	updateCamera();
	switch (loadedRoom) {
	case 8381:
		break;
	case 8382:
		// The flag is set before the rebuild so that patch 29 shows the recorder.
		_recorderOnDesk = true;
		if (!rebuildBackground())
			error("Cannot show Dashwick's recorder on Sushi's desk");
		summonToFace();
		deferAction(410);
		break;
	case 8383:
		summonToFace();
		deferAction(420);
		break;
	case 8384:
		// Sushi starts already facing, so she does not turn. Progress 3 opens the talk branch of
		// action 450.
		setSushi(kSushiFacing, 90);
		story[kRoom8380Progress] = 3;
		walkTo(kBeforeSushi, 7, false, true);
		summonToFace();
		deferAction(406);
		break;
	case 8385:
		summonToFace();
		deferAction(408);
		break;
	default:
		// The first meeting has priority. The séance talk plays once after the film has been seen.
		// Any other visit just walks in.
		if (!story[kSushiMet]) {
			setSushi(kSushiFacing, 90);
			walkTo(kBeforeSushi, 7, false, true);
			summonToFace();
			deferAction(400);
		} else if (story[kSeanceFilmSeen] && !story[kSushiSeanceTalkDone]) {
			walkTo(kBeforeSushi, 7, false, true);
			summonToFace();
			deferAction(404);
		} else {
			walkTo(Common::Point(877, 271), 3, false, true);
		}
		break;
	}
}

// --- Scenes -------------------------------------------------------------------------------

void Scene8380::pairs(uint16 heroText, uint16 sushiText, uint8 first, uint8 last) {
	// Both bounds are inclusive, and each variant queues a hero line (speaker 0) and then Sushi's
	// line (speaker 1). For example, pairs(80, 90, 6, 10) queues ten lines.
	for (uint v = first; v <= last; ++v) {
		line(heroText, (uint8)v, 0);
		line(sushiText, (uint8)v, 1);
	}
}

void Scene8380::exchange(uint16 text, uint8 first, uint8 last) {
	// Sushi's text is always the hero's plus 10, so exchange(82, 2, 7) is pairs(82, 92, 2, 7).
	pairs(text, (uint16)(text + 10), first, last);
}

void Scene8380::handOver(uint16 action) {
	closingGesture();
	walkTo(kDesk, 0, false, true);
	// The actions passed here return with 1000 added: 1412, 1445, 1447 and 1448 below.
	beginRoomAnimation(action, 8, 26, nullptr, 0, true, 80);
}

void Scene8380::receiveRecordings() {
	const uint8 marks = _story.finale[kHouseOutcomeMarks];
	// More than two marks plays music 38 and the long exchange, which ends in the hand-over 442.
	// Otherwise the short one ends with action 402, and item 16 stays with the hero.
	if (marks > 2) {
		_audio.playMusic(38, false, false);
		_audio.setMusicVolume(100, 0);
	}
	line(83, 0, 0);
	line(93, 0, 1);
	if (marks < 3) {
		line(83, 1, 0);
		line(93, 1, 1);
		line(83, 2, 0);
		deferAction(402);
		return;
	}
	line(83, 3, 0);
	line(93, 3, 1);
	line(83, 4, 0);
	line(93, 4, 1);
	deferAction(442);
}

void Scene8380::startPhoneStretch(uint stretch) {
	uint first, last;
	phoneStretch(stretch, _altFilmLayout, first, last);
	// A seek that fails is fatal. On success, the fields are set for advanceCustomGameplayLoop to
	// play the stretch.
	if (!_phoneFilm.seekToFrame(first))
		error("Cannot seek to Dashwick phone frame %u", first);
	_phoneFirstFrame = first;
	_phoneLastFrame = last;
	_phoneStart = _now;
	_phoneFilmPlaying = true;
}

void Scene8380::startSushiConversation() {
	const uint8 *story = _story.finale;
	startConversation(5);
	line(80, 0, 0);
	line(90, 0, 1);
	setDialogueTopics(*this, kSushiTopics);
	dialogueTopic(0, 0).available = story[kSushiTopic1Done] == 0;
	dialogueTopic(0, 1).available = story[kSushiTopic1Done];
	dialogueTopic(0, 3).available = story[kSushiItem13Stage] && !story[kSushiTopic4Done];
	// With item 13 at stage 1, topic (0, 3) gets event 1. handleCustomDialogueChoice leaves event
	// 1 to its default case.
	if (story[kSushiItem13Stage] == 1) {
		DashwickDialogueChoice &topic = dialogueTopic(0, 3);
		topic.navigation = 3;
		topic.replyVariant = 29;
		topic.event = 1;
	}
	dialogueTopic(0, 4).available = !story[kSushiTopic27Done] && story[kSaturnHint] == 2;
	dialogueTopic(0, 5).available = story[kRoom8380Progress] == 1;
	dialogueTopic(0, 6).available = story[kSushiTopic4Done] && !story[kHouseOutcome];
}

void Scene8380::handleCustomDialogueChoice(uint8 event) {
	uint8 *story = _story.finale;
	switch (event) {
	case kTopic1:
		pairs(80, 90, 6, 10);
		story[kSushiTopic1Done] = 1;
		break;
	case kTopic27:
		pairs(80, 90, 28, 28);
		story[kSushiTopic27Done] = 1;
		break;
	case kTopic4:
		pairs(80, 90, 11, 12);
		story[kSushiTopic4Done] = 1;
		dialogueTopic(0, 6).available = 1;
		break;
	case kToFinalTopic:
		// Level 2, menu 1 selects row 21 (level * 10 + stage), whose only entry carries
		// kFinalTopic.
		_dialogueLevel = 2;
		_dialogueMenu = 1;
		break;
	case kFinalTopic:
		pairs(80, 90, 26, 26);
		// Follow-up action 430 walks the hero back and leaves for 8222.
		dialogueFollowUpAction = 430;
		story[kSushiFinalTopicDone] = 1;
		break;
	default:
		break;
	}
}

int Scene8380::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	switch (action) {
	case 302:
		leaveRoom(8371);
		return 1;
	case 304:
		leaveRoom(8372);
		return 1;
	case 305:
		line(3, (uint8)_random.getRandomBit(), 0);
		return 1;
	case 306:
		summonToFace();
		deferAction(450);
		return 1;
	case 309:
	case 311:
	case 313:
	case 315:
		// 309, 311, 313 and 315 say texts 6, 8, 10 and 12.
		line((uint16)(6 + (action - 309)), (uint8)_random.getRandomBit(), 0);
		return 1;
	case 322:
		line(19, (uint8)_random.getRandomNumber(2), 0);
		return 1;
	case 324:
	case 325:
	case 326:
		summonToFace();
		deferAction(action == 324 ? 440 : action == 325 ? 441 : 443);
		return 1;
	case 400: {
		// Speaker 0 is the hero and speaker 1 is Sushi, one for each of the ten variants of text
		// 0.
		static const uint8 kSpeakers[] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 0};
		for (uint v = 0; v < ARRAYSIZE(kSpeakers); ++v)
			line(0, (uint8)v, kSpeakers[v]);
		story[kSushiMet] = 1;
		deferAction(402);
		return 1;
	}
	case 402:
		closingGesture();
		return 1;
	case 404:
		pairs(81, 91, 0, 8);
		story[kSushiSeanceTalkDone] = 1;
		deferAction(402);
		return 1;
	case 406:
		pairs(40, 50, 3, 13);
		deferAction(402);
		return 1;
	case 408:
		pairs(82, 92, 12, 18);
		deferAction(402);
		return 1;
	case 410:
		pairs(80, 90, 31, 37);
		deferAction(411);
		return 1;
	case 411:
		handOver(412);
		return 1;
	case 1412:
		_recorderOnDesk = false;
		story[kHouseOutcome] = 1;
		pickUp(16, 80, 38, false, 255, 0);
		return 2;
	// The phone call runs as a chain. 420 goes to 451 (to the phone), then 421, then 422 (back to
	// facing), then 423, then 452 (to the phone again). 424 opens the film, and stretches 0 to 3
	// then alternate with the lines of 425, 427 and 429. 432 closes the film, and 433 and 434 end
	// it.
	case 420:
		pairs(83, 93, 5, 5);
		deferAction(451);
		return 1;
	case 451:
	case 452:
		summonToPhone();
		deferAction(action == 451 ? 421 : 424);
		return 1;
	case 421:
		line(93, 6, 1);
		deferAction(422);
		return 1;
	case 422:
		summonToFace();
		deferAction(423);
		return 1;
	case 423:
		line(93, 7, 1);
		line(83, 8, 0);
		line(93, 8, 1);
		line(83, 9, 0);
		deferAction(452);
		return 1;
	case 424:
		if (!_phoneFilm.load("DATAVH07.001") || !_callerPortrait.load('H', 7))
			error("Cannot load Dashwick's Dududerov phone call");
		_phonePart = 0;
		_phoneShown = true;
		startPhoneStretch(0);
		deferAction(425);
		return 1;
	case 425:
	case 427:
		// 425 queues variants 10 to 12 and 427 queues 13 to 15. Each pairs the caller (speaker 2)
		// with Sushi.
		for (uint8 v = (uint8)(action == 425 ? 10 : 13); v < (action == 425 ? 13 : 16); ++v) {
			line(83, v, 2);
			line(93, v, 1);
		}
		deferAction((uint16)(action + 1));
		return 1;
	case 426:
	case 428:
		// _phonePart also chooses the caller portrait's part in the draw.
		_phonePart = action == 426 ? 1 : 2;
		startPhoneStretch(_phonePart);
		deferAction((uint16)(action + 1));
		return 1;
	case 429:
		line(83, 16, 2);
		line(93, 16, 1);
		line(83, 17, 3);
		line(93, 17, 2);
		deferAction(431);
		return 1;
	case 431:
		startPhoneStretch(3);
		deferAction(432);
		return 1;
	case 432:
		_phoneShown = false;
		_phoneFilm.close();
		summonToFace();
		deferAction(433);
		return 1;
	case 433:
		line(93, 18, 1);
		pairs(83, 93, 19, 25);
		deferAction(434);
		return 1;
	case 434:
		closingGesture();
		story[kPhoneCallDone] = 1;
		leaveRoom(8222);
		return 1;
	case 430:
		walkTo(kBeforeSushi, 7, false, true);
		leaveRoom(8222);
		return 1;
	case 440:
		line(40, 0, 0);
		line(50, 0, 1);
		if (!story[kSushiTopic27Done]) {
			line(80, 27, 0);
			line(90, 27, 1);
			story[kSushiTopic27Done] = 1;
		}
		pairs(40, 50, 1, 2);
		deferAction(444);
		return 1;
	case 441:
		receiveRecordings();
		return 1;
	case 442:
		handOver(445);
		return 1;
	case 443:
		pairs(60, 70, 0, 2);
		deferAction(446);
		return 1;
	case 444:
		handOver(447);
		return 1;
	case 446:
		handOver(448);
		return 1;
	case 1445:
		_inventory.remove(16);
		story[kRecordingsDelivered] = 1;
		walkTo(Common::Point(564, 415), 7, false, true);
		leaveRoom(8222);
		return 2;
	case 1447:
		_inventory.remove(14);
		story[kRoom8380Progress] = 1;
		return 2;
	case 1448:
		_inventory.remove(13);
		story[kSushiItem13Stage] = 1;
		return 2;
	case 450:
		// The talk about progress 3 grows with the story. Before room 8410 reaches 2 there is a
		// short exchange. The long talk comes once. After that there is a closing exchange. Item
		// 16 leads to receiving the recordings, and otherwise the menu opens.
		if (story[kRoom8380Progress] == 3 && story[kWorkshopStage] < 2) {
			if (story[kRoom8410Progress] < 2) {
				exchange(82, 0, 1);
			} else if (!story[kSushiLongTalkDone]) {
				exchange(82, 0, 0);
				exchange(82, 2, 7);
				story[kSushiLongTalkDone] = 1;
			} else {
				exchange(82, 8, 10);
				line(82, 11, 0);
			}
			deferAction(402);
		} else if (_inventory.contains(16)) {
			receiveRecordings();
		} else {
			startSushiConversation();
		}
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
