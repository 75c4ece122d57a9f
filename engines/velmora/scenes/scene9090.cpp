/*
 * Plays a scripted dialogue scene: it loads a picture, palette and sprite strips from RESOURCE.I09
 * and the secondary actor's tables, then builds each frame by layering overlays, a desk figure, a
 * third figure, the secondary actor and three clock hands over the picture. play() saves a first
 * composed frame, starts music and ambience and reveals that frame with a curtain. It then runs
 * runDialogueSequence, which turns figures between poses with playClockedCompositeRange and speaks
 * rows of kSteps through runSpeechSteps. While a line is waiting, advanceDialogueAnimations drives
 * talk and idle frames on fixed beats, and tickClock moves the hands once per accumulated second.
 */
#include "scenes/scene9090.h"

#include "common/file.h"
#include "common/textconsole.h"

#include "chunk_image.h"
#include "font.h"
#include "palette.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

// Maps _quillIndex (0 to 40) to a frame of the 36-frame desk strip: index 23 gives frame 16,
// indices 27 to 31 give 29, 20, 21, 22, 23, and indices 36 to 40 give 30, 22, 21, 20, 16.
const uint8 kQuillDeskFrames[41] = {0,  31, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 13, 32, 33, 34, 35, 14,
                                    15, 16, 16, 17, 18, 19, 29, 20, 21, 22, 23, 23, 24, 25, 26, 30, 22, 21, 20, 16};

namespace {

const char *const kArchive = "RESOURCE.I09";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 910;
const uint16 kCueTextId = 4;

// Chunk indices in the archive; load() checks chunks 0 to 12 and loads 5 to 12 into the arena that
// these offsets address.
enum Slot : uint32 {
	kDeskSlot = 5,
	kBackOverlaySlot = 6,
	kThirdSlot = 7,
	kFrontOverlaySlot = 8,
	kHourSlot = 10,
	kMinuteSlot = 11,
	kSecondSlot = 12
};
const uint16 kDeskFrames = 36;
const uint16 kThirdFrames = 9;
const uint16 kClockFrames = 60;
const uint8 kDeskIndexLimit = 41;

// Maps _thirdFigureIndex to one of the nine strip frames. Indices 0 to 4 are rest and talk in the
// first state, and 7 to 11 in the second. Indices 4 to 6 and 11 to 13 are the moves between
// states. An index of 14 or more draws no third figure.
const uint8 kThirdFigureFrames[] = {0, 1, 2, 3, 0, 4, 5, 5, 6, 7, 8, 5, 4, 0};
// Indexed by the new facing (0 to 5); shown for a single frame while the secondary actor turns,
// before frame 0 is shown.
const uint8 kSecondaryTurnFrames[] = {12, 12, 12, 1, 12, 2};

const uint8 kPoseForward = 5;
const uint8 kPoseTurned = 7;
// Rest indices are also bases for talking: a talk frame adds 0 to 4, so turned talk reaches 32 + 4
// = 36, still below kDeskIndexLimit.
const uint8 kRestForward = 23;
const uint8 kRestTurned = 32;
const uint8 kIdleForward = 27;

const int kActorX = 304;
const int kActorY = 370;

// Per-step data as read by runSpeechSteps: text variant, speaker, subtitle anchor, subtitle colour
// with an optional RGB override, facing for the secondary actor (255 leaves it unchanged) and a
// third-figure cue (0 means none).
const Scene9090::SpeechStep kSteps[8] = {
    {0, Scene9090::kDeskFigure, 120, 170, 251, 0, 38, 63, true, 255, 0},
    {1, Scene9090::kSecondaryActor, 304, 370, 253, 0, 0, 0, false, 255, 0},
    {2, Scene9090::kThirdSpeaker, 192, 200, 251, 63, 63, 63, true, 4, 0},
    {3, Scene9090::kSecondaryActor, 304, 370, 253, 0, 0, 0, false, 255, 0},
    {4, Scene9090::kDeskFigure, 120, 170, 251, 0, 38, 63, true, 5, 1},
    {5, Scene9090::kSecondaryActor, 304, 370, 253, 0, 0, 0, false, 255, 0},
    {6, Scene9090::kThirdSpeaker, 192, 200, 251, 63, 63, 63, true, 255, 0},
    {7, Scene9090::kDeskFigure, 120, 170, 251, 0, 38, 63, true, 255, 0},
};

const uint32 kTurnMillis = 125;
const uint32 kDeskBeat = 125;
const uint32 kSecondaryBeat = 150;
const uint32 kSliceMillis = 10;
const uint8 kVolume = 100;
const uint16 kTickSample = 11;
const uint16 kAmbienceSample = 17;
const uint16 kMusicCue = 15;
const uint8 kMusicVolume = 30;
const uint8 kAmbienceVolume = 25;
const uint16 kNextState = 9130;

} // namespace

Scene9090::Scene9090(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9090", kPresentationBufferBytes, kPresentationBufferBytes),
      _introMusic(&engine->presentationMusic()),
      _speech(engine->getLanguage(), true, engine->positionalAudioEnabled()),
      _secondarySpeech(engine->getLanguage(), true, engine->positionalAudioEnabled()),
      _texts(&engine->textTranslation()), _random("velmora_scene9090") {
	_basePalette.resize(kPresentationPaletteBytes, 0);
	_remapTable.resize(256, 0);
	_picture.resize(kPresentationBufferBytes);
	// Puts the state in order before play(), which resets it again after loading.
	resetPlayState();
}

void Scene9090::resetPlayState() {
	_quillIndex = kRestForward;
	_deskPose = kPoseForward;
	_thirdFigureIndex = 0;
	_thirdFigureState = 1;
	_secondaryFacing = 5;
	_secondaryFrame = 0;
	_secondarySpeechFrame = 0;
	_hourHand = 10;
	_minuteHand = 7;
	_secondHand = 3;
	// 255 is outside 0 to 4, so the first randomUnlike call may pick any talk frame.
	_lastDeskTalkFrame = 255;
	_lastThirdTalkFrame = 255;
	_deskTalkTimer = _thirdTalkTimer = _secondaryTalkTimer = _clockMillis = 0;
	_secondaryTalking = false;
	_clockRunning = false;
}

void Scene9090::stopAudio() {
	clearSubtitle(_deskSubtitle);
	clearSubtitle(_secondarySubtitle);
	_speech.stop();
	_secondarySpeech.stop();
	_clockEffects.stop();
	_ambience.stop();
	_introMusic->stop();
}

bool Scene9090::loadActorResources() {
	Common::File file;
	if (!file.open(Resource000ChunkTables::kFileName)) {
		warning("Failed to open %s for %s actors", Resource000ChunkTables::kFileName, _sceneName);
		return false;
	}
	return loadSecondaryActorTables(file, _actor, _basePalette);
}

bool Scene9090::load() {
	// The loads are chained with ||, so the first failing load returns false and skips the rest.
	if (!openArchive(kArchive) || !validateChunkRange(0, kSecondSlot) ||
	    !loadFixedChunk(0, _picture, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _basePalette, kPresentationPaletteBytes) || !loadArenaChunkRange(kDeskSlot, kSecondSlot) ||
	    !_texts.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	_basePalette.resize(kPresentationPaletteBytes, 0);
	if (!loadActorResources())
		return false;
	// Entry 253 is the subtitle colour of the kSteps secondary rows, which have no RGB override.
	// It must be written before the remap table is built from the palette.
	const byte actorColour[3] = {63, 40, 50};
	memcpy(&_basePalette[253 * 3], actorColour, 3);
	buildPresentationPaletteRemapTable(_basePalette, _remapTable);
	return true;
}

// --- Drawing ---------------------------------------------------------------------------

void Scene9090::composeFrame() {
	const Common::Array<byte> &arena = _resources.arena;
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	// Each frame starts again from the clean picture, so nothing from the last frame survives.
	memcpy(_sceneBuffer.data(), _picture.data(), kPresentationBufferBytes);
	// Back-to-front order: back overlay, a restore of the picture under the third figure, desk
	// figure, secondary face, body, third figure, front overlay, clock hands.
	drawResourceBlockList(arena, _resources.slotOffset(kBackOverlaySlot), target, 0);
	// Indices past the table (14 and up) hide the third figure, and its restore is skipped too.
	const bool third = _thirdFigureIndex < ARRAYSIZE(kThirdFigureFrames);
	const uint16 thirdFrame = third ? kThirdFigureFrames[_thirdFigureIndex] : 0;
	if (third)
		restoreSpriteBackground(arena, _resources.slotOffset(kThirdSlot), 0, kThirdFrames, thirdFrame,
		                        _picture.surface.rawSurface(), target, 0);
	if (_quillIndex < kDeskIndexLimit)
		drawStripSpriteFrame(arena, _resources.slotOffset(kDeskSlot), 0, kDeskFrames, kQuillDeskFrames[_quillIndex],
		                     target, 0);
	// One record per facing and speech frame. The facing < 6 and frame < 5 checks and the size
	// check keep it inside speechFrames.
	const uint32 record = _secondaryFacing * SecondaryActorTables::kSpeechFramesPerFacing + _secondarySpeechFrame;
	if (_secondaryTalking && _secondaryFacing < 6 && _secondarySpeechFrame < 5 && record < _actor.speechFrames.size()) {
		const SecondaryActorSpriteDescriptor &face = _actor.speechFrames[record];
		// Computed in 64 bits so that adding streamOffset cannot wrap before the bounds check.
		const uint64 base = (uint64)_secondaryFacing * SecondaryActorTables::kSpeechBlockSize;
		if (base + face.streamOffset < _actor.speechPixels.size())
			drawActorRunStream(_actor.speechPixels, face.streamOffset, (uint32)base, face.runCount, kActorX - face.hotX,
			                   kActorY - face.hotY, -1, target, nullptr, nullptr);
	}
	drawActorSpriteFrame(_actor.body, _secondaryFacing, _secondaryFrame, kActorX, kActorY, -1, target, _remapTable,
	                     nullptr);
	if (third)
		drawStripSpriteFrame(arena, _resources.slotOffset(kThirdSlot), 0, kThirdFrames, thirdFrame, target, 0);
	drawResourceBlockList(arena, _resources.slotOffset(kFrontOverlaySlot), target, 0);
	drawStripSpriteFrame(arena, _resources.slotOffset(kHourSlot), 0, kClockFrames, _hourHand, target, 0);
	drawStripSpriteFrame(arena, _resources.slotOffset(kMinuteSlot), 0, kClockFrames, _minuteHand, target, 0);
	drawStripSpriteFrame(arena, _resources.slotOffset(kSecondSlot), 0, kClockFrames, _secondHand, target, 0);
}

void Scene9090::presentAnimationFrame() {
	composeFrame();
	presentFrame();
}

void Scene9090::drawFrameOverlays() {
	VelmoraFont *font = _engine->font();
	// Without a loaded font no subtitles are drawn, and the frame still shows.
	if (!font || !font->isLoaded())
		return;
	drawSpeechOverlayText(_deskSubtitle, font, _screen.rawSurface(), 0, 0);
	drawSpeechOverlayText(_secondarySubtitle, font, _screen.rawSurface(), 0, 0);
}

// --- Time ----------------------------------------------------------------------------------

bool Scene9090::tickClock(uint32 ms) {
	bool moved = false;
	// Consumes whole seconds and keeps the remainder. With 2300 ms and the second hand at 59, the
	// first pass wraps it to 0 and moves the minute hand 7 to 8. The second pass sets the second
	// hand to 1, and 300 ms carry over. The hour hand steps each time the minute hand reaches a
	// multiple of 5.
	for (_clockMillis += ms; _clockMillis >= 1000; _clockMillis -= 1000) {
		_secondHand = (uint8)((_secondHand + 1) % 60);
		if (_secondHand == 0) {
			_minuteHand = (uint8)((_minuteHand + 1) % 60);
			if (_minuteHand % 5 == 0)
				_hourHand = (uint8)((_hourHand + 1) % 60);
		}
		_clockEffects.playSample(kTickSample, kVolume, false);
		moved = true;
	}
	return moved;
}

bool Scene9090::waitForAnimationFrame(uint32 ms, bool skippable) {
	const bool interrupted = delay(ms, skippable);
	// The clock runs only during playClockedCompositeRange and only over waits that ran to their
	// end.
	if (!interrupted && _clockRunning)
		tickClock(ms);
	return interrupted;
}

// Steps `frame`, a field that composeFrame reads, from first to last inclusive in either
// direction. It returns true only when the last frame was shown and its wait was not skipped.
bool Scene9090::playClockedCompositeRange(uint8 &frame, uint8 first, uint8 last, uint32 frameMillis) {
	_clockRunning = true;
	const int step = first <= last ? 1 : -1;
	bool finished = false;
	for (int value = first;; value += step) {
		if (animationPlaybackShouldStop())
			break;
		frame = (uint8)value;
		presentAnimationFrame();
		if (animationPlaybackShouldStop() || waitForAnimationFrame(frameMillis, true))
			break;
		if (value == last) {
			finished = true;
			break;
		}
	}
	_clockRunning = false;
	return finished;
}

void Scene9090::returnDeskActorToForward() {
	// The pose is committed even if the turn was cut short, leaving the figure at rest (desk frame
	// 16, the same frame the turn ends on).
	playClockedCompositeRange(_quillIndex, 36, 40, kTurnMillis);
	_deskPose = kPoseForward;
	_quillIndex = kRestForward;
}

void Scene9090::turnDeskAway() {
	// Ends on index 31, which is desk frame 23; index 32 (kRestTurned) shows the same frame.
	playClockedCompositeRange(_quillIndex, 27, 31, kTurnMillis);
	_deskPose = kPoseTurned;
	_quillIndex = 31;
}

void Scene9090::moveThirdFigure(uint8 cue) {
	const bool toSecond = cue == 2;
	// Cue 2 plays indices 4 to 6 and rests at 7; any other cue plays 11 to 13 and rests at 0. The
	// state changes only when the move finished.
	if (playClockedCompositeRange(_thirdFigureIndex, toSecond ? 4 : 11, toSecond ? 6 : 13, kTurnMillis)) {
		_thirdFigureState = cue;
		_thirdFigureIndex = toSecond ? 7 : 0;
	}
}

uint8 Scene9090::randomUnlike(uint8 previous) {
	uint8 r;
	do {
		// getRandomNumber(4) yields 0 to 4, so there is always a value unlike `previous` and the
		// loop ends.
		r = (uint8)_random.getRandomNumber(4);
	} while (r == previous);
	return r;
}

void Scene9090::advanceDialogueAnimations(uint32 elapsed, bool deskTalks, bool secondaryTalks, bool thirdTalks) {
	bool changed = false;
	// The desk and third timers fire every 125 ms and the secondary one every 150 ms. With 10 ms
	// slices the desk beat comes after 13 slices, and 5 ms carries over. Talking picks a new talk
	// frame each beat. A forward, silent desk goes to idle with a 1-in-15 chance, and the next
	// beat brings it back.
	for (_deskTalkTimer += elapsed; _deskTalkTimer >= kDeskBeat; _deskTalkTimer -= kDeskBeat) {
		const uint8 before = _quillIndex;
		if (deskTalks) {
			_lastDeskTalkFrame = randomUnlike(_lastDeskTalkFrame);
			_quillIndex = (uint8)((_deskPose == kPoseForward ? kRestForward : kRestTurned) + _lastDeskTalkFrame);
		} else if (_deskPose == kPoseForward) {
			if (_quillIndex == kIdleForward)
				_quillIndex = kRestForward;
			else if (_random.getRandomNumber(14) == 0)
				_quillIndex = kIdleForward;
		}
		changed |= before != _quillIndex;
	}
	const bool second = _thirdFigureState == 2;
	const uint8 thirdRest = second ? 7 : 0, thirdIdle = second ? 11 : 4;
	for (_thirdTalkTimer += elapsed; _thirdTalkTimer >= kDeskBeat; _thirdTalkTimer -= kDeskBeat) {
		const uint8 before = _thirdFigureIndex;
		if (thirdTalks) {
			_lastThirdTalkFrame = randomUnlike(_lastThirdTalkFrame);
			_thirdFigureIndex = (uint8)(thirdRest + _lastThirdTalkFrame);
		} else if (!deskTalks) {
			if (_thirdFigureIndex == thirdIdle)
				_thirdFigureIndex = thirdRest;
			else if (_random.getRandomNumber(14) == 0)
				_thirdFigureIndex = thirdIdle;
		}
		changed |= before != _thirdFigureIndex;
	}
	for (_secondaryTalkTimer += elapsed; _secondaryTalkTimer >= kSecondaryBeat; _secondaryTalkTimer -= kSecondaryBeat) {
		if (secondaryTalks) {
			_secondaryTalking = true;
			_secondarySpeechFrame = randomUnlike(_secondarySpeechFrame);
		} else if (_secondaryTalking) {
			_secondarySpeechFrame = 0;
			_secondaryTalking = false;
		} else if (_random.getRandomNumber(14) == 0) {
			_secondarySpeechFrame = 4;
			_secondaryTalking = true;
		}
		// Every secondary beat counts as a change, so the frame is redrawn at least every 150 ms.
		changed = true;
	}
	changed |= tickClock(elapsed);
	if (changed)
		presentAnimationFrame();
}

// --- The script --------------------------------------------------------------------------------

void Scene9090::runSpeechSteps(const uint8 *steps, uint32 count) {
	// One step or two steps spoken at once; step indices above 7 are skipped, and a step whose
	// text lookup fails gets zero lines.
	if (count < 1 || count > 2)
		return;
	struct Active {
		const SpeechStep *step;
		uint16 text, sample;
		uint32 lines;
		uint32 length;
	};
	Active active[2] = {};
	uint32 lines = 0;
	for (uint32 i = 0; i < count; i++) {
		if (steps[i] > 7)
			continue;
		active[i].step = &kSteps[steps[i]];
		uint8 lineCount = 0;
		if (_texts.getStageCue(kCueTextId, active[i].step->variant, active[i].text, lineCount, active[i].sample))
			active[i].lines = MAX<uint32>(lineCount, 1);
		lines = MAX(lines, active[i].lines);
	}
	if (lines == 0 || !alive())
		return;

	for (uint32 n = 0; n < lines && !hostWantsToLeave(); n++) {
		for (Active &a : active) {
			if (!a.step || a.lines <= n)
				continue;
			const SpeechStep &s = *a.step;
			const bool secondary = s.speaker == kSecondaryActor;
			if (s.setsColour) {
				_palette[s.colour * 3] = s.red;
				_palette[s.colour * 3 + 1] = s.green;
				_palette[s.colour * 3 + 2] = s.blue;
			}
			SpeechOverlay &overlay = secondary ? _secondarySubtitle : _deskSubtitle;
			showAnchoredSubtitle(overlay, _texts.largeTextRecord((uint16)(a.text + n)), s.colour, s.anchorX,
			                     secondary ? s.anchorY - 190 : s.anchorY, kSpeechWrapFixed);
			SpeechPlayer &player = secondary ? _secondarySpeech : _speech;
			const uint16 sample = (uint16)(a.sample + n);
			const bool started = a.sample != 0 && sample != 0 && player.playSampleAt(sample, s.anchorX, 0, kVolume);
			// Without audio, the time on screen is 1100 ms per wrapped line and at least 1200 ms.
			// A two-line subtitle stays 2200 ms.
			a.length = started ? MAX<uint32>(player.lastSampleDurationMillis(), 750)
			                   : MAX<uint32>(1100 * overlay.lines.size(), 1200);
			if (secondary) {
				_secondarySpeechFrame = 0;
				_secondaryTalkTimer = 0;
				_secondaryTalking = true;
			}
		}
		composeFrame();
		presentFrame();

		// Turns and third-figure moves happen only once, after the first line is on screen.
		if (n == 0) {
			for (Active &a : active) {
				if (!a.step || !alive())
					continue;
				const SpeechStep &s = *a.step;
				if (s.facing < 6 && s.facing != _secondaryFacing) {
					_secondaryFacing = s.facing;
					_secondarySpeechFrame = 0;
					_secondaryTalking = false;
					_secondaryFrame = kSecondaryTurnFrames[s.facing];
					presentAnimationFrame();
					_secondaryFrame = 0;
					presentAnimationFrame();
				}
				if (s.thirdFigureCue != 0 && s.thirdFigureCue != _thirdFigureState)
					moveThirdFigure(s.thirdFigureCue);
			}
		}

		// Waits in 10-ms slices while any speaker's sample plays or its minimum time has not
		// passed. busy is indexed by speaker, so the speaker values must be 0 to 2. A skip ends
		// only this line, and a leave request ends the whole call.
		for (uint32 elapsed = 0; alive();) {
			bool busy[3] = {};
			for (const Active &a : active) {
				if (!a.step || a.lines <= n)
					continue;
				const bool secondary = a.step->speaker == kSecondaryActor;
				busy[a.step->speaker] |= (secondary ? _secondarySpeech : _speech).isPlaying() || elapsed < a.length;
			}
			if (!busy[0] && !busy[1] && !busy[2])
				break;
			if (delay(kSliceMillis, true)) {
				if (!alive())
					return;
				break;
			}
			advanceDialogueAnimations(kSliceMillis, busy[kDeskFigure], busy[kSecondaryActor], busy[kThirdSpeaker]);
			elapsed += kSliceMillis;
		}

		// After each line the speakers are returned to their rest frames; the third speaker uses
		// the desk subtitle.
		_speech.stop();
		_secondarySpeech.stop();
		for (const Active &a : active) {
			if (!a.step || a.lines <= n)
				continue;
			switch (a.step->speaker) {
			case kSecondaryActor:
				clearSubtitle(_secondarySubtitle);
				_secondarySpeechFrame = 0;
				_secondaryTalking = false;
				break;
			case kThirdSpeaker:
				clearSubtitle(_deskSubtitle);
				_thirdFigureIndex = _thirdFigureState == 2 ? 7 : 0;
				break;
			case kDeskFigure:
				clearSubtitle(_deskSubtitle);
				_quillIndex = _deskPose == kPoseForward ? kRestForward : kRestTurned;
				break;
			}
		}
		composeFrame();
		presentFrame();
		if (!alive())
			return;
	}
}

void Scene9090::runDialogueSequence() {
	auto say = [&](uint8 step) { runSpeechSteps(&step, 1); };
	// The desk figure turns away for steps 0 and 7 and faces forward for step 1, after step 4 and
	// at the end.
	if (alive() && _deskPose != kPoseTurned)
		turnDeskAway();
	say(0);
	if (_deskPose == kPoseTurned)
		returnDeskActorToForward();
	say(1);
	if (_thirdFigureState != 2 && alive())
		moveThirdFigure(2);
	say(2);
	say(3);
	if (alive()) {
		// Either kPoseForward (5) or kPoseTurned (7), chosen at random.
		const uint8 pose = (uint8)(kPoseForward + 2 * _random.getRandomNumber(1));
		if (pose != _deskPose) {
			if (pose == kPoseForward)
				returnDeskActorToForward();
			else
				turnDeskAway();
		}
	}
	say(4);
	if (_deskPose == kPoseTurned)
		returnDeskActorToForward();
	const uint8 together[] = {5, 6};
	// Steps 5 and 6 are spoken at the same time.
	runSpeechSteps(together, 2);
	if (alive() && _deskPose != kPoseTurned)
		turnDeskAway();
	say(7);
	if (_deskPose == kPoseTurned)
		returnDeskActorToForward();
}

bool Scene9090::play() {
	if (!load())
		return false;
	resetPlayState();
	clearSubtitle(_deskSubtitle);
	clearSubtitle(_secondarySubtitle);
	composeFrame();
	// The first composed frame is saved for the curtain reveal while the screen is shown black.
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	presentFrame();
	_palette = _basePalette;
	_introMusic->setArchive("RESOURCE.M09");
	_introMusic->playMusicCue(kMusicCue, kMusicVolume, true);
	_ambience.setArchive("RESOURCE.S09");
	_clockEffects.setArchive("RESOURCE.S09");
	_ambience.playSample(kAmbienceSample, kAmbienceVolume, true);
	revealSavedFramebufferWithCurtain(20);
	if (alive())
		runDialogueSequence();
	clearSubtitle(_deskSubtitle);
	clearSubtitle(_secondarySubtitle);
	clearSceneFramebufferWithCurtain(20);
	_speech.stop();
	_secondarySpeech.stop();
	_clockEffects.stop();
	_ambience.stop();
	// Zeroing the palette leaves the last frame fully dark.
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	// The next state is set only when the host is not leaving. The return value is false only when
	// loading failed.
	if (!_engine->shouldLeaveCurrentFlow())
		_engine->gameplayState().gameplayState = kNextState;
	return true;
}

} // namespace Velmora
