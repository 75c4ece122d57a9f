// Gina's room: her conversation, the confession with its film, and the
// nightmare with the two whispering figures.

#include "dashwick/rooms/chapter6/scene8420.h"

#include "common/file.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/topic_table.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;
using Seq = DashwickSequence;

namespace {

// The background cycle and jitter advance one step per 80 units of _now; advanceCustomGameplayLoop
// catches up any missed steps in a loop.
const uint32 kBackgroundStep = 80;
// Gina's idle frames step at this period outside the nightmare; the nightmare figures use
// kFigureStep instead, chosen by _nightmareMode.
const uint32 kGinaStep = 80;
const uint32 kFigureStep = 60;
// While _animationAction is 432 or 434 and no frames are queued, updateCustomSequence stays busy
// until this much time has passed since _frameTime, which actions 431 and 433 stamp just before
// deferring 432 and 434.
const uint32 kHeldLinePause = 100;
// End of Gina's idle loop (frames 0..60) and first of her talking frames, which drawing offsets by
// speechFrame(); setting _ginaFrame here stops idle advance, since the loop only steps frames
// below it.
const uint8 kGinaTalking = 61;
// Shared by speaker 1 through _speechColors and by every confession line of text 51.
const uint8 kGinaColour = 14;
const uint8 kHeroColour = 11;
const uint8 kWhisperColour = 38;
// Once the nightmare film is past this frame, updateNightmareAudio stops the whispers and clears
// _voicesOn.
const uint kVoicesEndFrame = 144;
// Start of the walk in for room 8420 and target of the walk out in action 430.
const Common::Point kDoorway(1123, 450);
const Common::Point kBeforeGina(462, 505);

// Set when a film starts so finishCustomFilm knows what follows it; finishCustomFilm resets it to
// kNoFilm.
enum FilmStep : uint32 { kNoFilm = 0, kArrivalFilm = 1, kConfessionFilm = 2, kNightmareFilm = 3 };

// Played on entering 8421 with the hero hidden and Gina held on her talking frame.
const Seq::Command kArrivalFilmCommands[] = {
    {Seq::kLoadFilm, 5, 0, 0, 0, 11, nullptr},
    {Seq::kPlayFrames, 0, 163, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

// Film 6 under music 26, opening with two whispered lines of text 44, the first in the whisper
// colour; after the frames it clears the portrait and switches to music 16.
const Seq::Command kNightmareFilmCommands[] = {
    {Seq::kLoadFilm, 6, 0, 0, 0, 11, nullptr},
    {Seq::kPlayMusic, 26, 100, 0, 0, 11, nullptr},
    {Seq::kSpeak, 44, 2, 4, 0, kWhisperColour, nullptr},
    {Seq::kSpeak, 44, 5, 6, 0, 11, nullptr},
    {Seq::kPlayFrames, 0, 163, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kPlayMusic, 16, 100, 1, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

/** One portrait line of the confession: text/variant over portrait 0 (Gina) or 1 (the hero), maybe still. */
struct ConfessionLine {
	uint16 text;
	uint8 variant;
	uint8 portrait;
	bool still;
};

// Gina (51) and the hero (41) alternate through variants 4..7; the entry {41, 6, 0, true} keeps
// Gina's portrait, held still, while the hero speaks.
const ConfessionLine kConfessionOpening[] = {
    {51, 4, 0, false}, {41, 4, 1, false}, {51, 5, 0, false}, {41, 5, 1, false},
    {51, 6, 0, false}, {41, 6, 0, true},  {51, 7, 0, false},
};

// Runs after the confession film and its portrait change, through variants 9..21.
const ConfessionLine kConfessionClosing[] = {
    {41, 9, 1, false}, {51, 10, 1, true}, {51, 11, 0, false}, {51, 12, 1, true}, {41, 12, 1, false},
    {51, 13, 0, false}, {41, 13, 1, false}, {51, 14, 0, false}, {41, 14, 1, false}, {51, 15, 0, false},
    {41, 15, 1, false}, {51, 16, 0, false}, {41, 16, 1, false}, {51, 17, 0, false}, {41, 17, 1, false},
    {51, 18, 0, false}, {41, 18, 1, false}, {51, 19, 0, false}, {41, 19, 1, false}, {51, 20, 0, false},
    {41, 20, 1, false}, {51, 21, 1, true},
};

// Each line becomes a kSpeakWithPortrait with slot 2 * portrait + 1, so Gina maps to 1 and the
// hero to 3, coloured by speaker text; {41, 6, 0, true} gives slot 1, still set, hero colour. With
// the stills file, a kShowStill of that portrait comes first.
void appendLines(Common::Array<Seq::Command> &out, const ConfessionLine *lines, uint count, bool stillsFile) {
	for (uint i = 0; i < count; ++i) {
		const ConfessionLine &l = lines[i];
		if (stillsFile)
			out.push_back({Seq::kShowStill, l.portrait, 1, 0, 0, 11, nullptr});
		out.push_back({Seq::kSpeakWithPortrait, l.text, l.variant, (uint8)(2 * l.portrait + 1), l.still,
		               l.text == 51 ? kGinaColour : kHeroColour, nullptr});
	}
}

// Gina's conversation: rows by menu (level * 10 + stage) and entry.
const DashwickTopicRow kGinaTopics[] = {
    {0, 0, {1, 0, 3, 14, 15, 1, 0, 0}},   {0, 1, {0, 0, 1, 17, 17, 0, 0, 0}},
    {0, 2, {0, 1, 1, 18, 18, 0, 0, 0}},   {0, 3, {0, 2, 1, 21, 21, 0, 0, 0}},
    {10, 0, {1, 0, 0, 19, 19, 2, 255, 0}}, {11, 0, {1, 0, 0, 20, 20, 3, 255, 0}},
    {12, 0, {1, 0, 0, 20, 20, 2, 255, 0}},
};

} // namespace

// Speaker 1 (Gina) and speaker 2 (the whisperer) get their colours here; drawing uses the same
// indices to choose talking frames.
Scene8420::Scene8420(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[1] = kGinaColour;
	_speechColors[2] = kWhisperColour;
}

// Any failed load fails the room; the two nightmare figures are loaded only for 8422.
bool Scene8420::loadCustomResources() {
	if (!_cycleAnimation.load(_archive, 4, 30) || !_jitterAnimation.load(_archive, 5, 30) ||
	    !_ginaAnimation.load(_archive, 7, 74))
		return false;
	// Short-circuits for rooms other than 8422, so the figure animations stay unloaded there.
	return loadedRoom != 8422 || (_nightmareFigureA.load(_archive, 15, 56) && _nightmareFigureB.load(_archive, 16, 56));
}

// Marks the first 256 table entries 1 and the next 256 entries 0, never going past the table's
// size.
void Scene8420::applyCustomHotspotState() {
	for (uint i = 0; i < 512 && i < _table.size(); ++i)
		_table[i] = i < 256 ? 1 : 0;
}

// Linear up to x = 689 and flat beyond, so the two parts meet: x = 462 gives 521.5789 - 121.58 =
// 400.0, and x = 689 gives about 340.3.
float Scene8420::actorHeight() const {
	return _position.x <= 689 ? 521.5789f - _position.x * 0.2631579f : 340.0f;
}

void Scene8420::resumeAmbientAudio(bool started) {
	// Unless the caller has just started, music that is already playing is left alone.
	if (!started && _audio.musicPlaying())
		return;
	// Cue 25 belongs to the nightmare room and cue 16 to the other two; the cue restarts only if
	// it is not already the one playing.
	const uint16 cue = loadedRoom == 8422 ? 25 : 16;
	if (!(_audio.musicPlaying() && _audio.musicCue() == cue))
		_audio.playMusic(cue, true, false);
	_audio.setMusicVolume(100, 0);
}

// --- Entering -----------------------------------------------------------------------------

void Scene8420::prepareCustomGameplayLoop() {
	// Restarting both clocks at entry keeps the catch-up loops from running a burst of steps for
	// time that passed before it.
	_ginaClock = _backgroundClock = _now;
	// Starts the jitter at a random frame from 0 to 29.
	_jitterFrame = (uint8)_random.getRandomNumber(29);
}

void Scene8420::runCustomEntrySequence() {
	_facing = 5;
	switch (loadedRoom) {
	case 8421:
		_heroVisible = false;
		_ginaFrame = kGinaTalking;
		// Recorded so finishCustomFilm follows the arrival film with the room animation that
		// reveals the hero.
		_filmStep = kArrivalFilm;
		playFilm(kArrivalFilmCommands, 'H', false, false);
		break;
	case 8422:
		_figureBFrame = 0;
		// Both figures count up from 0 to 37, and updateCustomSequence stays busy until they
		// arrive, so action 420 waits for them.
		_figureTarget = 37;
		_ginaClock = _now;
		_heroVisible = false;
		_nightmareMode = true;
		_ginaFrame = 0;
		_figuresCounting = true;
		deferAction(420);
		break;
	default:
		// Room 8420 itself: the hero walks in from the doorway, and action 400 starts the
		// greeting.
		_position = kDoorway;
		_walk.reset(_position, 0);
		walkStraight(Common::Point(851, 480), 5);
		deferAction(400);
		break;
	}
}

// --- The frame ----------------------------------------------------------------------------

void Scene8420::update(uint32 now, int pan, bool inventoryOpen) {
	DashwickRoomScene::update(now, pan, inventoryOpen);
	// Runs on every frame after the base update, so the whispers keep going while the nightmare
	// film plays.
	updateNightmareAudio();
}

void Scene8420::updateNightmareAudio() {
	if (!_voicesOn)
		return;
	// Only the nightmare film ends the voices; while they are on, any other state keeps refilling
	// effect channel 1.
	if (_filmStep == kNightmareFilm && filmRunning() && film().currentFrame() > kVoicesEndFrame) {
		_voicesOn = false;
		_audio.stopEffect(1);
		return;
	}
	if (_audio.effectPlaying(1))
		return;
	uint8 variant;
	// Draws 1..3 until the value differs from the last, so the same whisper never plays twice in a
	// row; with three choices the loop always ends.
	do
		variant = (uint8)(1 + _random.getRandomNumber(2));
	while (variant == _lastVoiceVariant);
	_lastVoiceVariant = variant;
	_audio.playBackgroundSpeech(_texts.stageCue(54, variant).speechSample, 1);
}

void Scene8420::advanceCustomGameplayLoop(uint32) {
	while (_now - _backgroundClock >= kBackgroundStep) {
		_backgroundClock += kBackgroundStep;
		_cycleFrame = (uint8)((_cycleFrame + 1) % 30);
		// A random walk: a step of 1..5 up or down, clipped to 0..29, so 27 + 4 = 31 becomes 29.
		const int step = 1 + (int)_random.getRandomNumber(4);
		const int jitter = _random.getRandomBit() ? _jitterFrame + step : _jitterFrame - step;
		_jitterFrame = (uint8)CLIP(jitter, 0, 29);
	}
	const uint32 period = _nightmareMode ? kFigureStep : kGinaStep;
	while (_now - _ginaClock >= period) {
		_ginaClock += period;
		if (!_nightmareMode) {
			// Frames at or above kGinaTalking are held; only the idle loop advances.
			if (_ginaFrame < kGinaTalking) {
				++_ginaFrame;
				if (_ginaFrame == 53)
					_audio.playEffect(56, 40, 0, false);
				// Wraps to 0, unless _ginaStopAtEnd is set; then she stays on her talking frame
				// for the line that is waiting.
				if (_ginaFrame == kGinaTalking && !_ginaStopAtEnd)
					_ginaFrame = 0;
			}
		} else if (_figuresCounting) {
			// The two figures count independently toward the shared target, and counting ends only
			// when both have arrived; in action 421, A needs 18 steps (37 to 55) and B only 12 (43
			// to 55).
			if (_ginaFrame < _figureTarget)
				++_ginaFrame;
			if (_figureBFrame < _figureTarget)
				++_figureBFrame;
			_figuresCounting = _ginaFrame < _figureTarget || _figureBFrame < _figureTarget;
		}
	}
}

// Returns true to keep the scripted sequence waiting: during the held pause, while the figures
// count, or until Gina's idle loop reaches its end.
bool Scene8420::updateCustomSequence() {
	if ((_animationAction == 432 || _animationAction == 434) && _animationFrames.empty() &&
	    _now - _frameTime < kHeldLinePause)
		return true;
	if (_figuresCounting)
		return true;
	if (_ginaStopAtEnd) {
		// Waits for Gina's loop to reach kGinaTalking, where advance stops; clearing the flag
		// afterwards lets the next wait pass at once.
		if (_ginaFrame <= 60)
			return true;
		_ginaStopAtEnd = false;
	}
	return false;
}

// --- Drawing ------------------------------------------------------------------------------

int Scene8420::shownSpeaker() const {
	// Returns -1 when no line is shown or the index is past the queue, so no speaker is read out
	// of range.
	if (!_speech.shown() || _speechIndex >= _speechQueue.size())
		return -1;
	return _speechQueue[_speechIndex].speaker;
}

void Scene8420::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	const int speaker = shownSpeaker();
	if (!_nightmareMode) {
		// Drawn before the jitter and cycle layers, which overlay it.
		_ginaAnimation.draw(view, speaker == 1 ? kGinaTalking + speechFrame() : _ginaFrame, 0, 0);
	} else {
		// While the whisperer speaks, figure B loops frames 37..42 by speechFrame(); figure A
		// always shows _ginaFrame.
		_nightmareFigureB.draw(view, speaker == 2 ? 37 + speechFrame() % 6 : _figureBFrame, 0, 0);
		_nightmareFigureA.draw(view, _ginaFrame, 0, 0);
	}
	_jitterAnimation.draw(view, _jitterFrame, 0, 0);
	_cycleAnimation.draw(view, _cycleFrame, 0, 0);
}

// --- Films --------------------------------------------------------------------------------

void Scene8420::buildConfession(Common::Array<Seq::Command> &out, bool stillsFile) {
	// The edition with the stills file uses per-line stills and shifted frame ranges, such as
	// 0..237 in place of 25..261; otherwise still 0 is shown once at the start.
	out.clear();
	out.push_back({Seq::kLoadFilm, 8, 0, 0, 0, 11, nullptr});
	if (!stillsFile)
		out.push_back({Seq::kShowStill, 0, 0, 0, 0, 11, nullptr});
	appendLines(out, kConfessionOpening, ARRAYSIZE(kConfessionOpening), stillsFile);
	out.push_back({Seq::kPlayMusic, 33, 100, 0, 0, 11, nullptr});
	if (!stillsFile)
		out.push_back({Seq::kPlayFrames, 24, 24, 0, 0, 11, nullptr});
	out.push_back({Seq::kSpeak, 51, 8, 8, 0, kGinaColour, nullptr});
	out.push_back({Seq::kPlayFrames, (uint16)(stillsFile ? 0 : 25), (uint16)(stillsFile ? 237 : 261), 0, 0, 11, nullptr});
	out.push_back({Seq::kPlayMusic, 34, 100, 1, 0, 11, nullptr});
	out.push_back({Seq::kSetPortrait, 0, 0, 5, 0, 11, nullptr});
	out.push_back({Seq::kPlayEffect, 57, 10, 0, 0, 11, nullptr});
	out.push_back({Seq::kPlayFrames, (uint16)(stillsFile ? 238 : 282), (uint16)(stillsFile ? 244 : 289), 0, 0, 11, nullptr});
	out.push_back({Seq::kSpeak, 51, 9, 9, 0, kGinaColour, nullptr});
	out.push_back({Seq::kPlayFrames, (uint16)(stillsFile ? 245 : 290), (uint16)(stillsFile ? 1057 : 1101), 0, 0, 11, nullptr});
	out.push_back({Seq::kSetPortrait, 0, 0, 3, 1, 11, nullptr});
	out.push_back({Seq::kPlayMusic, 16, 100, 1, 0, 11, nullptr});
	appendLines(out, kConfessionClosing, ARRAYSIZE(kConfessionClosing), stillsFile);
	out.push_back({Seq::kEnd, 0, 0, 0, 0, 11, nullptr});
}

void Scene8420::startConfession() {
	// Kept in the member _filmCommands, so the pointer passed to playFilm remains valid after this
	// returns.
	buildConfession(_filmCommands, Common::File::exists(Common::Path("DATAVC00.000")));
	playFilm(_filmCommands.data(), 'H', false, false);
	_filmStep = kConfessionFilm;
}

void Scene8420::finishCustomFilm() {
	// Resets both clocks so that time spent in the film is not caught up in a burst.
	_ginaClock = _backgroundClock = _now;
	switch (_filmStep) {
	case kArrivalFilm:
		// Cases 1410, 1425, 1426 and 1427 of dispatchCustomSceneAction sit 1000 above the actions
		// passed to beginRoomAnimationRange and holdRoomAnimation.
		beginRoomAnimationRange(410, 6, 18, 0, 17, true, 80);
		break;
	case kConfessionFilm:
		deferAction(415);
		break;
	case kNightmareFilm:
		// Returns the room to normal: hero visible before Gina, Gina held on her talking frame,
		// voices and channel 1 stopped, then the post-nightmare talk in 423.
		_heroVisible = true;
		_nightmareMode = _voicesOn = false;
		_audio.stopEffect(1);
		_ginaFrame = kGinaTalking;
		_position = kBeforeGina;
		_walk.reset(_position, 0);
		_facing = 5;
		deferAction(423);
		break;
	default:
		break;
	}
	_filmStep = kNoFilm;
}

// --- Conversation -------------------------------------------------------------------------

void Scene8420::startGinaConversation() {
	const uint8 *story = _story.finale;
	startConversation(1);
	// The default exit depends on whether the séance was asked; dialogue events 2 and 3 can
	// override it.
	_exitRoom = story[kSeanceAsked] ? 8091 : 8101;
	setDialogueTopics(*this, kGinaTopics);
	// Reply 16 for restored content after the séance film, 14 for restored content with no séance
	// stage, otherwise 15.
	uint8 reply = 15;
	if (restoredContent && story[kSeanceFilmSeen])
		reply = 16;
	else if (restoredContent && !story[kSeanceStage])
		reply = 14;
	dialogueTopic(0, 0).replyVariant = reply;
	// Exactly one of topics 1..3 is available: 1 or 2 while seances remain, chosen by
	// kSeanceAsked, and 3 once the stage reaches 3.
	const bool seancesLeft = story[kSeanceStage] < 3;
	dialogueTopic(0, 1).available = story[kSeanceAsked] && seancesLeft;
	dialogueTopic(0, 2).available = !story[kSeanceAsked] && seancesLeft;
	dialogueTopic(0, 3).available = !seancesLeft;
	buildDialogueChoices();
}

void Scene8420::handleCustomDialogueChoice(uint8 event) {
	if (event == 2)
		_exitRoom = 8091;
	else if (event == 3)
		_exitRoom = 8101;
}

void Scene8420::finishCustomConversation() {
	// Sets the return-remark flag only after the séance film; the hero then always leaves through
	// action 430.
	if (_story.finale[kSeanceFilmSeen])
		_story.finale[kReturnRemarkPending] = 1;
	deferAction(430);
}

// --- Actions ------------------------------------------------------------------------------

void Scene8420::exchange(uint16 heroText, uint8 first, uint8 last) {
	// Inclusive; exchange(40, 1, 8) queues 16 lines, hero 40/n followed by Gina 50/n.
	for (uint n = first; n <= last; ++n) {
		line(heroText, (uint8)n, 0);
		line((uint16)(heroText + 10), (uint8)n, 1);
	}
}

// Actions chain through deferAction; a return of 1 means handled and 0 passes the action on.
int Scene8420::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	const bool metBefore = story[kGinaMet] || story[kSeanceFilmSeen];
	switch (action) {
	case 400:
		// Makes the greeting wait, through updateCustomSequence, until Gina's idle loop ends.
		_ginaStopAtEnd = true;
		line(40, metBefore ? 11 : 0, 0);
		deferAction(402);
		return 1;
	case 402:
		line(50, metBefore ? 11 : 0, 1);
		walkStraight(kBeforeGina, 5);
		deferAction(404);
		return 1;
	case 404:
		if (!story[kSeanceFilmSeen] && !story[kGinaMet]) {
			exchange(40, 1, 8);
			line(40, story[kSeanceAsked] ? 10 : 9, 0);
			line(50, 10, 1);
		} else if (!story[kSeanceFilmSeen] && story[kSeanceAsked]) {
			const uint8 variant = story[kGinaSeanceLineSaid] ? 13 : 12;
			line(50, variant, 1);
			line(40, variant, 0);
			story[kGinaSeanceLineSaid] = 1;
		}
		story[kGinaMet] = 1;
		deferAction(405);
		return 1;
	case 405:
		startGinaConversation();
		return 1;
	// Gina restarts her idle loop as the hero walks out to _exitRoom.
	case 430:
		_ginaFrame = 0;
		walkStraight(kDoorway, 3);
		leaveRoom(_exitRoom);
		return 1;
	case 1410:
		_heroVisible = true;
		_position = Common::Point(690, 475);
		_walk.reset(_position, 0);
		_facing = 4;
		line(41, 0, 0);
		deferAction(411);
		return 1;
	case 411:
		_facing = 5;
		line(41, 1, 0);
		line(51, 1, 1);
		deferAction(412);
		return 1;
	case 412:
		walkStraight(kBeforeGina, 5);
		deferAction(413);
		return 1;
	case 413:
		exchange(41, 2, 3);
		deferAction(414);
		return 1;
	case 414:
		startConfession();
		return 1;
	case 415:
		// After the confession the exit is always 8091.
		exchange(42, 0, 8);
		_exitRoom = 8091;
		deferAction(430);
		return 1;
	case 420:
		// Text 44 is whispered by speaker 2, and text 54 is Gina's reply.
		line(44, 0, 2);
		line(54, 0, 1);
		line(44, 1, 2);
		deferAction(421);
		return 1;
	case 421:
		// Starts the whispers and a second count: A from 37 and B from 43, both up to 55.
		_voicesOn = true;
		_ginaFrame = 37;
		_figureBFrame = 43;
		_ginaClock = _now;
		_figureTarget = 55;
		_figuresCounting = true;
		deferAction(422);
		return 1;
	case 422:
		_filmStep = kNightmareFilm;
		playFilm(kNightmareFilmCommands, 'H', true, false);
		return 1;
	case 423:
		exchange(43, 0, 1);
		line(43, 2, 0);
		deferAction(431);
		return 1;
	case 431:
	// Both stamp _frameTime and defer the next action, which then meets kHeldLinePause in
	// updateCustomSequence.
	case 433:
		_frameTime = _now;
		deferAction((uint16)(action + 1));
		return 1;
	case 432:
		line(43, 3, 0);
		line(53, 2, 1);
		line(43, 4, 0);
		deferAction(433);
		return 1;
	case 434: {
		static const uint8 kLines[][3] = {{43, 3, 0}, {53, 3, 1}, {43, 5, 0}, {53, 4, 1},
		                                  {43, 6, 0}, {53, 5, 1}, {43, 7, 0}};
		for (const auto &l : kLines)
			line(l[0], l[1], l[2]);
		deferAction(424);
		return 1;
	}
	case 424:
		walkStraight(Common::Point(462, 527), 7);
		deferAction(425);
		return 1;
	case 425:
		beginRoomAnimationRange(425, 17, 53, 0, 22, true, 60);
		return 1;
	case 1425:
		line(53, 5, 1);
		holdRoomAnimation(426, 17, 53, 22, true);
		return 1;
	case 1426:
		beginRoomAnimationRange(427, 17, 53, 28, 52, true, 60);
		return 1;
	case 1427:
		// Sets the kNightmareOver bit without clearing the others in kHouseOutcomeMarks.
		story[kHouseOutcomeMarks] |= kNightmareOver;
		walkStraight(kBeforeGina, 5);
		deferAction(428);
		return 1;
	case 428: {
		static const uint8 kLines[][3] = {{43, 8, 0}, {53, 6, 1}, {43, 9, 0}, {53, 7, 1}, {43, 10, 0}, {53, 8, 1}};
		for (const auto &l : kLines)
			line(l[0], l[1], l[2]);
		_exitRoom = 8091;
		// The final talk exits to 8091 with the return remark pending.
		story[kReturnRemarkPending] = 1;
		deferAction(430);
		return 1;
	}
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
