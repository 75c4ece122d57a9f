/*
 * Runs room 8010, a shore where a fisherman sits on an animated layer beside a looping layer. A
 * clip leaves for state 8020 and another arrives in state 8011. Outside speech,
 * advanceFishermanIdle steps the fisherman through blinks and random gestures on a 75-ms clock, or
 * through blinks only on a 125-ms clock once he is in his talking pose; the waits inside
 * transition clips drive the same animation. Action 301 ends his gesture, turns him to the pose,
 * runs the scripted talk and, until room flag 257 holds kQuizWon, a quiz of up to three rounds.
 * Each round generates random prompt lines from text fragments and offers their endings as a menu,
 * and a wrong or missing answer ends the quiz.
 */
#include "chapter8/scene8010.h"

#include "chapter7/chapter7_rooms.h"
#include "chapter8/shore_sounds.h"
#include "common/events.h"
#include "backend/system.h"
#include "cursor.h"
#include "rooms/actor_path.h"
#include "sound/audio_players.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 8010;
const uint16 kReturnState = 8011;
const uint16 kNextRoomState = 8020;
const SceneActorPose kPose{752, 381, 4};

// Flag 256 is set once the arrival remark has begun. Flag 257 is 0 before the first talk,
// kFishermanMet after it and kQuizWon once the quiz is won.
const uint16 kFlagFirstVisitRemark = 256;
const uint16 kFlagFisherman = 257;
const uint8 kFishermanMet = 1;
const uint8 kQuizWon = 2;

const uint32 kFishermanLayer = 0;
const uint32 kLoopLayer = 1;
const uint32 kFishermanChunk = 5;
const uint32 kLoopChunk = 6;
const uint32 kForegroundChunk = 7;
const uint32 kDepartureClipChunk = 8;
const uint32 kArrivalClipChunk = 9;
// 135 frames at 40 ms each take about 5.4 s when not skipped.
const uint32 kClipFrames = 135;
const uint32 kClipFrameMillis = 40;
// Waits run in 10-ms slices so animation, sound and input stay current.
const uint32 kWaitSliceMillis = 10;

const uint8 kIdleFrame = 0;
const uint8 kBlinkFrame = 1;
const uint8 kFirstGestureStart = 2;
const uint8 kFirstGestureEnd = 8;
const uint8 kThirdGestureStart = 9;
const uint8 kThirdGestureEnd = 15;
const uint8 kTurnStart = 16;
const uint8 kPoseFrame = 23;
const uint8 kPoseBlinkFrame = 27;
const uint16 kGestureSample = 11;

// Hotspot names are fixed 41-byte rows. Once the fisherman is met, row 7 replaces the fisherman
// hotspot's row 1.
const uint8 kNameRowBytes = 41;
const uint8 kFishermanNameRow = 7;
const uint8 kFishermanHotspot = 1;

const int kMinWalkX = 365;
const int kLastRow = 479;

const uint8 kQuizAnswerTextId = 254;
const uint16 kSubtitleX = 250;
const uint16 kSubtitleY = 260;
const uint8 kSubtitleColour = 251;
const uint8 kFishermanRgb[3] = {63, 13, 13};

const RoomLayerRow kLayerSpecs[] = {
    {kSceneStratumBehindActor, kFishermanChunk, 24, Scene8010::kFishermanFrameMap, 28, true, 0},
    {kSceneStratumBehindActor, kLoopChunk, 8, nullptr, 0, true, 0},
};

/** Actions that only make the player say a line of the room's stage. */
const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {304, 3}, {305, 5}, {307, 6}, {308, 7}, {309, 4}, {310, 8}};

/** A value of base..base + count - 1 not yet used in `used`: a few random tries, then the smallest free one. */
uint8 pickFreeVariant(Common::RandomSource &random, bool *used, uint8 base, uint8 count) {
	// Values index used directly, so the array must hold base + count entries. Example: base 8 and
	// count 8 tries 16 random values in 8..15, then scans 8..15; with all of them taken it returns
	// 8 without marking it.
	for (uint32 i = 0; i < 2u * count; i++) {
		const uint8 v = (uint8)(base + random.getRandomNumber(count - 1u));
		if (!used[v]) {
			used[v] = true;
			return v;
		}
	}
	for (uint8 v = base; v < base + count; v++)
		if (!used[v]) {
			used[v] = true;
			return v;
		}
	return base;
}

} // namespace

// Frames 0 and 16 both show image 0, so the turn to the pose starts from the idle picture.
const uint8 Scene8010::kFishermanFrameMap[28] = {0, 23, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 10,
                                                 9, 8,  0,  12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

// Row q gives, for each menu row, the prompt line whose ending that row shows when question q is
// asked. Every row has q at position q, so the right answer is always menu row q.
const uint8 Scene8010::kQuizAnswerOrder[8][8] = {
    {0, 4, 7, 1, 3, 2, 5, 6}, {6, 1, 0, 7, 2, 4, 3, 5}, {3, 5, 2, 6, 0, 7, 1, 4}, {5, 7, 1, 3, 6, 0, 4, 2},
    {2, 3, 0, 6, 4, 1, 7, 5}, {4, 2, 7, 0, 6, 5, 1, 3}, {5, 3, 4, 2, 7, 0, 6, 1}, {6, 5, 1, 4, 3, 2, 0, 7},
};

static PlayableSceneConfig scene8010Config() {
	PlayableSceneConfig config(kRoom, SceneResourceLayout{5, 5, 9}, SceneViewport{0, 0, 208}, kPose);
	config.setActorResources(0, 204);
	config.setTextResources(0, 4405);
	config.actorPathStepDeltaTable = kActorPathStepDeltaTableSet00;
	config.skipsPreviewBeforeEntry = true;
	config.usesActorDepthTables = false;
	return config;
}

Scene8010::Scene8010(VelmoraEngine *engine) : PlayableScene(engine, scene8010Config()) {
	buildRoomLayers(*this, kLayerSpecs, ARRAYSIZE(kLayerSpecs));
	if (_layerStack.size() >= 2 && _layerStack.activeLayer(kLoopLayer)) {
		_layerStack.setLayerFrame(kLoopLayer, 0);
		_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, 7, 60);
	}
	// Picks which of two fragment sets the first question uses; initializeFishermanQuizData flips
	// it after each question.
	_quizStyleToggle = _random.getRandomBit();
}

Scene8010::~Scene8010() {}

void Scene8010::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene8010::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	// Idle steps come every 75 ms and pose blinks every 125 ms.
	_idleClock.reset(75);
	_poseClock.reset(125);
	_shoreSounds.reset();
	_fishermanMode = kIdle;
	_fishermanRepeats = 0;
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
}

void Scene8010::drawCustomActorForegroundComposite(int, int, uint8) {
	drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

void Scene8010::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case kRoom:
		_engine->gameplayMusic().playMusicCue(11, 100, false);
		runEntryPath(944, 383, 4, kPose.x, kPose.y);
		// A loaded game or quit during the walk-in skips the remark, and so does a return visit.
		if (roomInterrupted(*this) || roomFlag(*this, kFlagFirstVisitRemark) != 0)
			return;
		// Set before the line: an interrupted remark is not said again.
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
		beginSecondarySpeechLine(0, 0);
		return;
	case kReturnState:
		setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
		drawTransitionClip(kArrivalClipChunk, true);
		return;
	default:
		PlayableScene::runCustomEntrySequence();
		return;
	}
}

void Scene8010::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// While the fisherman speaks, his frames come from setPrimarySpeechAnimationFrame, so the idle
	// cycle stands still.
	if (!_speech.primaryTalking)
		advanceFishermanIdle(elapsedMs);
}

// --- The fisherman ----------------------------------------------------------------------------

uint8 Scene8010::fishermanFrame() const {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kFishermanLayer);
	return layer ? layer->sprite.frame : 0;
}

void Scene8010::startGesture(uint8 frame, FishermanMode mode) {
	showFishermanFrame(frame);
	_fishermanMode = mode;
	_fishermanRepeats = (uint8)_random.getRandomNumber(5);
	soundPlayer(0).playSample(kGestureSample, 100, true);
}

void Scene8010::advanceFishermanIdle(uint32 elapsedMs) {
	// In the pose, each 125-ms step either ends a blink or starts one with a 1-in-15 chance; no
	// gestures start here.
	if (_fishermanMode == kInPose) {
		for (uint32 steps = _poseClock.advance(elapsedMs); steps > 0; steps--) {
			if (fishermanFrame() == kPoseBlinkFrame)
				showFishermanFrame(kPoseFrame);
			else if (_random.getRandomNumber(14) == 0)
				showFishermanFrame(kPoseBlinkFrame);
		}
		return;
	}
	// Several steps can fall due in one call. Each step reads the frame the previous one set.
	for (uint32 steps = _idleClock.advance(elapsedMs); steps > 0; steps--) {
		const uint8 f = fishermanFrame();
		switch (_fishermanMode) {
		// The checks run in order with chances of 1 in 15 for a blink and 1 in 50 for each
		// gesture, so at most one thing starts per step.
		case kIdle:
			if (f == kBlinkFrame)
				showFishermanFrame(kIdleFrame);
			else if (_random.getRandomNumber(14) == 0)
				showFishermanFrame(kBlinkFrame);
			else if (_random.getRandomNumber(49) == 0) {
				showFishermanFrame(kThirdGestureStart);
				_fishermanMode = kThirdGesture;
			} else if (_random.getRandomNumber(49) == 0)
				startGesture(kFirstGestureStart, kFirstGesture);
			else if (_random.getRandomNumber(49) == 0)
				startGesture(kFirstGestureEnd, kSecondGesture);
			break;
		// Plays frames 2 to 8 forward, then returns to 2 for each remaining repeat. With 2 repeats
		// that makes three passes before the looped sample stops.
		case kFirstGesture:
			if (f != kFirstGestureEnd) {
				showFishermanFrame(f + 1);
			} else if (_fishermanRepeats == 0) {
				showFishermanFrame(kIdleFrame);
				_fishermanMode = kIdle;
				soundPlayer(0).stop();
			} else {
				showFishermanFrame(kFirstGestureStart);
				_fishermanRepeats--;
			}
			break;
		// Uses the same frames backward from 8 to 2, with the same repeats and sample.
		case kSecondGesture:
			if (f != kFirstGestureStart) {
				showFishermanFrame(f - 1);
			} else if (_fishermanRepeats != 0) {
				showFishermanFrame(kFirstGestureEnd);
				_fishermanRepeats--;
			} else {
				showFishermanFrame(kIdleFrame);
				_fishermanMode = kIdle;
				soundPlayer(0).stop();
			}
			break;
		case kThirdGesture:
			if (f != kThirdGestureEnd) {
				showFishermanFrame(f + 1);
			} else {
				showFishermanFrame(kIdleFrame);
				_fishermanMode = kIdle;
			}
			break;
		// Frames 16 to 23 turn him. Resetting the pose clock gives the first blink check a full
		// 125 ms.
		case kTurningToPose:
			if (f != kPoseFrame) {
				showFishermanFrame(f + 1);
			} else {
				_fishermanMode = kInPose;
				_poseClock.elapsedMillis = 0;
			}
			break;
		// Steps from 23 back down to 16, then snaps to idle frame 0, which shows the same image.
		case kTurningBack:
			if (f != kTurnStart) {
				showFishermanFrame(f - 1);
			} else {
				showFishermanFrame(kIdleFrame);
				_fishermanMode = kIdle;
			}
			break;
		default:
			break;
		}
	}
}

void Scene8010::setPrimarySpeechAnimationFrame(uint8, uint8 frame) {
	// Forcing pose mode keeps the idle cycle from starting a gesture over the speech frames.
	_fishermanMode = kInPose;
	_fishermanRepeats = 0;
	showFishermanFrame(frame);
}

void Scene8010::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	setPrimarySpeechAnimationFrame(group, frame);
	// Restarting the pose clock holds off a blink right after the line.
	_poseClock.elapsedMillis = 0;
}

bool Scene8010::waitForFishermanMode(uint8 mode) {
	while (_fishermanMode != mode) {
		// Each pass waits 75 ms, about one idle step, while the scene keeps updating. A loaded
		// game, a quit or an early end of the wait gives false.
		if (roomInterrupted(*this) || waitSceneMillis(75, false))
			return false;
	}
	return !roomInterrupted(*this);
}

bool Scene8010::enterFishermanConversationPose() {
	showFishermanFrame(kTurnStart);
	_fishermanMode = kTurningToPose;
	// Resetting the idle clock makes the turn advance one frame per full 75 ms from now on.
	_idleClock.elapsedMillis = 0;
	return waitForFishermanMode(kInPose);
}

void Scene8010::fishermanSays(uint8 variant) {
	beginPrimarySpeechLine(99, variant, kSubtitleX, kSubtitleY, kFishermanRgb[0], kFishermanRgb[1], kFishermanRgb[2]);
}

void Scene8010::runFishermanConversation() {
	const bool firstTalk = roomFlag(*this, kFlagFisherman) == 0;
	if (firstTalk) {
		// Counts as met from the first word on, also when the talk is cut short.
		roomFlag(*this, kFlagFisherman) = kFishermanMet;
		// Code 1 reloads the hotspots, so the fisherman's hotspot takes its met name at once.
		applySceneStateToHotspotsAndPatches(1);
		playerSays(0);
	} else {
		playerSays(1);
	}
	// Zero repeats makes a running gesture end after its current pass, so the wait for idle is
	// short.
	_fishermanRepeats = 0;
	if (!waitForFishermanMode(kIdle) || !enterFishermanConversationPose())
		return;
	// Each pair is a fisherman variant followed by the player's reply variant.
	static const uint8 kFirstTalk[][2] = {{0, 2}, {2, 3}, {3, 4}, {4, 5}};
	if (firstTalk) {
		for (const uint8 *exchange : kFirstTalk) {
			fishermanSays(exchange[0]);
			playerSays(exchange[1]);
		}
	} else {
		fishermanSays(1);
		playerSays(7);
	}
	// A player who has already won hears only the closing lines; anyone else goes on to the quiz.
	if (roomFlag(*this, kFlagFisherman) == kQuizWon) {
		fishermanSays(10);
		playerSays(8);
	} else {
		fishermanSays(5);
		playerSays(6);
		runFishermanQuiz();
	}
	if (roomInterrupted(*this))
		return;
	_fishermanMode = kTurningBack;
	_fishermanRepeats = 0;
	_idleClock.elapsedMillis = 0;
	waitForFishermanMode(kIdle);
}

// --- The clips --------------------------------------------------------------------------------

void Scene8010::drawTransitionClip(uint32 arenaChunk, bool showFirstFrameAtOnce) {
	drawPlayableComposite();
	uint32 next = 0;
	if (showFirstFrameAtOnce) {
		// When asked, frame 0 is drawn before the first present. Otherwise the first present shows
		// the plain composite and frame 0 follows the first wait.
		drawClipFrameDelta(arenaChunk, kClipFrames, 0);
		next = 1;
	}
	presentFrame(nullptr, nullptr, true);
	bool fast = false;
	for (; next < kClipFrames; next++) {
		if (_engine->shouldLeaveCurrentFlow())
			return;
		// A skip during a wait switches to fast mode, where the remaining frames are still drawn
		// one by one but with no waits. Clearing the skip and step requests keeps that input from
		// also skipping what follows.
		if (!fast && waitTransitionFrameMillis(kClipFrameMillis)) {
			if (roomInterrupted(*this))
				return;
			consumeStepAdvanceRequest();
			_skipRequested = false;
			fast = true;
		}
		drawClipFrameDelta(arenaChunk, kClipFrames, (uint8)next);
		presentFrame(nullptr, nullptr, true);
	}
}

bool Scene8010::redrawChangedLayer(uint32 layer, uint16 imageBefore) {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	// The layer's box is restored from the base frame before drawing, so the old image leaves no
	// trace.
	if (!state || state->sprite.image() == imageBefore)
		return false;
	restoreSceneLayerBackground(layer, _surfaces.baseFramebuffer.rawSurface());
	drawSceneLayer(layer);
	return true;
}

bool Scene8010::waitTransitionFrameMillis(uint32 ms) {
	// A zero wait only reports whether the flow should be left.
	if (ms == 0)
		return _engine->shouldLeaveCurrentFlow();
	auto imageOf = [this](uint32 layer) -> uint16 {
		const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
		return state ? state->sprite.image() : 0;
	};
	while (ms > 0 && !roomInterrupted(*this)) {
		// An event that ends the wait returns at once, before the slice is spent.
		if (pollEvents(true))
			return true;
		const uint32 slice = MIN(ms, kWaitSliceMillis);
		g_system->delayMillis(slice);
		ms -= slice;
		// Images are noted before advancing, so only layers that changed in this slice are
		// redrawn, and the frame is presented at most once per slice.
		const uint16 fisherman = imageOf(kFishermanLayer), loop = imageOf(kLoopLayer);
		advanceFishermanIdle(slice);
		_animationTracks.advance(slice, _random);
		advanceAmbientAudio(slice);
		const bool fishermanChanged = redrawChangedLayer(kFishermanLayer, fisherman);
		if (redrawChangedLayer(kLoopLayer, loop) || fishermanChanged)
			presentFrame(nullptr, nullptr, true);
	}
	return roomInterrupted(*this);
}

// --- Sound, walking, scene state and actions --------------------------------------------------

void Scene8010::advanceAmbientAudio(uint32 elapsedMs) {
	_shoreSounds.advance(*this, elapsedMs, 100);
	updateAmbientAudioAndMusicCues(elapsedMs);
}

AmbientAudioProfile Scene8010::ambientAudioProfile() const {
	return shoreMusicProfile();
}

bool Scene8010::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets left of x 365 are pulled right, and y is kept within rows 0 to 479.
	x = MAX(x, kMinWalkX);
	y = CLIP(y, 0, kLastRow);
	// Down from the row below the click; at the bottom, back up to the nearest floor.
	while (y < kLastRow) {
		y++;
		if (y == kLastRow)
			break;
		if (walkableMaskAt(x, y) != 0)
			return true;
	}
	while (walkableMaskAt(x, y) == 0) {
		if (--y < 1) {
			y = 0;
			break;
		}
	}
	return true;
}

void Scene8010::reloadHotspots() {
	Common::Array<byte> names = _textStore.stageSmallRows();
	// The size check keeps the copy inside the name rows. Only the local copy handed to the table
	// changes.
	if (roomFlag(*this, kFlagFisherman) != 0 && names.size() >= (kFishermanNameRow + 1u) * kNameRowBytes)
		memcpy(&names[kFishermanHotspot * kNameRowBytes], &names[kFishermanNameRow * kNameRowBytes], kNameRowBytes);
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, names);
}

bool Scene8010::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// The room draws nothing onto its base picture, so the rebuild's restore of it changes nothing.
	if ((code == 0 || code == 255) && beginRoomStateRebuild(*this)) {
		rebuildWalkablePaletteMask();
		reloadHotspots();
	}
	// Code 3 puts the untouched base picture back; code 255 runs every step.
	if (code == 3 || code == 255)
		restoreBaseFramebufferFromOriginal();
	if (code == 1 || code == 255)
		reloadHotspots();
	// Only these codes are handled here; others report false.
	return code == 0 || code == 1 || code == 3 || code == 255;
}

bool Scene8010::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		runFishermanConversation();
		return true;
	case 306:
		// The departure clip starts from the plain composite rather than from its first frame.
		drawTransitionClip(kDepartureClipChunk, false);
		// A game loaded or quit during the clip keeps its own state.
		if (roomInterrupted(*this))
			return true;
		setRoomState(*this, kNextRoomState);
		_engine->gameplayState().hasSavedActorPose = false;
		return true;
	case 311:
		// The travel map takes the chapter the trip starts from.
		requestTravelScreenSelection(8);
		return true;
	default:
		// Any other action goes to the remark table.
		return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
	}
}

// --- The quiz ---------------------------------------------------------------------------------

Common::String Scene8010::dialogueMenuText(uint8 textGroup, uint8 textId) const {
	// Group 254 with an id below kAnswers resolves to this round's menu texts; everything else
	// takes the normal lookup.
	if (textGroup == kQuizAnswerTextId && textId < kAnswers)
		return _quizAnswerTexts[textId];
	return PlayableScene::dialogueMenuText(textGroup, textId);
}

bool Scene8010::runFishermanQuiz() {
	bool asked[8] = {};
	uint8 verdict = 7;
	while (verdict < 10) {
		// A game loaded meanwhile is not quizzed on.
		if (roomInterrupted(*this))
			break;
		uint8 question = 0xFF;
		// Makes up to 16 random draws from 0..7 for an unasked question, then falls back to the
		// smallest unasked one.
		for (uint32 i = 0; i < 16 && question == 0xFF; i++) {
			const uint8 q = (uint8)_random.getRandomNumber(7);
			if (!asked[q])
				question = q;
		}
		for (uint8 q = 0; q < 8 && question == 0xFF; q++)
			if (!asked[q])
				question = q;
		if (question == 0xFF)
			question = 0;
		asked[question] = true;
		initializeFishermanQuizData(question);
		// The prompt lines play in order. A skipped line ends the speaking and goes straight to
		// the menu.
		for (uint8 line = 0; line < kPromptLines && !roomInterrupted(*this); line++)
			if (runFishermanGeneratedPrimarySpeechLine(line))
				break;
		// A loaded game or quit is tested again after the menu, since either can happen while it
		// is open.
		const uint8 answer = roomInterrupted(*this) ? kNoAnswer : chooseFishermanQuizLine();
		if (roomInterrupted(*this))
			break;
		if (answer == kNoAnswer) {
			playerSays(9);
			return false;
		}
		runFishermanSelectedAnswerSpeech(answer);
		// The chosen row index is compared with the question number. By kQuizAnswerOrder's layout,
		// row question carries the ending of prompt line question.
		if (answer != question) {
			fishermanSays(6);
			return false;
		}
		fishermanSays(verdict++);
	}
	// A game loaded meanwhile keeps its own flags.
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagFisherman) = kQuizWon;
		fishermanSays(10);
		playerSays(8);
	}
	// Reads the flag, so an interrupted quiz reports whatever the loaded state holds.
	return roomFlag(*this, kFlagFisherman) == kQuizWon;
}

void Scene8010::initializeFishermanQuizData(uint8 question) {
	bool poolA[6] = {}, poolB[12] = {}, poolC[16] = {}, poolD[16] = {}, poolE[12] = {}, poolF[6] = {},
	     poolG[12] = {};
	const bool style1 = _quizStyleToggle;
	Common::RandomSource &r = _random;
	for (uint8 line = 0; line < kPromptLines; line++) {
		FishermanQuizEntry::Fragment *f = _quizPromptEntries[line].fragments;
		if (line == 8) {
			f[0] = {85, pickFreeVariant(r, poolF, 0, 6)};
			f[1] = {(uint8)(style1 ? 80 : 82), pickFreeVariant(r, poolG, 0, 12)};
			f[2] = {86, pickFreeVariant(r, poolC, style1 ? 8 : 0, 8)};
		} else {
			if (line == 0)
				f[0] = {84, pickFreeVariant(r, poolA, 0, 6)};
			else
				f[0] = {(uint8)(style1 ? 81 : 83), pickFreeVariant(r, poolE, 0, 12)};
			f[1] = {(uint8)(style1 ? 82 : 80), pickFreeVariant(r, poolB, 0, 12)};
			f[2] = {86, pickFreeVariant(r, poolC, style1 ? 0 : 8, 8)};
		}
		f[3] = {87, pickFreeVariant(r, poolD, 0, 16)};
	}
	// After the flip, the next question swaps text ids 80 and 82, 81 and 83, and the two halves of
	// pool C.
	_quizStyleToggle = !_quizStyleToggle;
	const uint8 q = question & 7;
	// Menu row i shows fragments 2 and 3 of prompt line kQuizAnswerOrder[q][i], joined by a space
	// unless fragment 2 is empty.
	for (uint8 i = 0; i < kAnswers; i++) {
		const uint8 k = kQuizAnswerOrder[q][i];
		_quizAnswerEntries[i] = k;
		const FishermanQuizEntry::Fragment *f = _quizPromptEntries[k].fragments;
		Common::String text = PlayableScene::dialogueMenuText(f[2].textId, f[2].variant);
		if (!text.empty())
			text += ' ';
		text += PlayableScene::dialogueMenuText(f[3].textId, f[3].variant);
		_quizAnswerTexts[i] = text;
	}
}

void Scene8010::composeFishermanGeneratedPromptLines(uint8 line, Common::Array<Common::String> &lines) const {
	lines.clear();
	// An out-of-range line number reads the last prompt line.
	const uint8 n = MIN<uint8>(line, kPromptLines - 1);
	const FishermanQuizEntry::Fragment *f = _quizPromptEntries[n].fragments;
	Common::String t[4];
	for (uint32 i = 0; i < 4; i++)
		t[i] = PlayableScene::dialogueMenuText(f[i].textId, f[i].variant);
	const bool middle = n >= 1 && n <= 7;
	Common::String first = Common::String(middle ? "..." : "") + t[0];
	auto join = [](Common::String &to, const Common::String &part) {
		if (part.empty())
			return;
		if (!to.empty())
			to += ' ';
		to += part;
	};
	// Example: an opening and middle of 30 and 25 characters total 55, over 50, so they go on
	// separate rows; 30 and 15 would share one row.
	if (t[0].size() + t[1].size() <= 50) {
		join(first, t[1]);
		if (!first.empty())
			lines.push_back(first);
	} else {
		if (!first.empty())
			lines.push_back(first);
		if (!t[1].empty())
			lines.push_back(t[1]);
	}
	Common::String second = t[2];
	join(second, t[3]);
	if (!second.empty()) {
		second += n <= 6 ? "..." : ".";
		lines.push_back(second);
	}
}

bool Scene8010::runFishermanGeneratedPrimarySpeechLine(uint8 line) {
	Common::Array<Common::String> lines;
	composeFishermanGeneratedPromptLines(line, lines);
	// A line with no text is neither shown nor voiced and counts as not interrupted.
	if (lines.empty())
		return false;
	setPaletteEntry6Bit(kSubtitleColour, kFishermanRgb[0], kFishermanRgb[1], kFishermanRgb[2]);
	SpeechOverlay &overlay = _speech.primaryOverlay;
	overlay.colour = kSubtitleColour;
	overlay.visible = true;
	overlay.lines = lines;
	calculateSpeechOverlayBounds(overlay, kSubtitleX, kSubtitleY, true, _activeActorY);
	const uint8 frame = primarySpeechAnimationBaseFrame(0);
	_speech.startPrimaryDialogueSpeech(0, frame);
	primarySpeechAnimationStarted(0, frame);
	setPrimarySpeechAnimationFrame(0, frame);
	// The silent fallback lasts 1100 ms per row and at least 1200 ms, so two rows give 2200 ms.
	const bool interrupted = waitFishermanQuizFragmentVoices(_quizPromptEntries[MIN<uint8>(line, kPromptLines - 1)], 0,
	                                                         kSubtitleX, MAX<uint32>(1200, 1100 * lines.size()));
	// Teardown runs even after a skip, so the overlay, the speech state and the pose clock are
	// reset before the quiz continues.
	speechPlayer().stop();
	setPrimarySpeechAnimationFrame(0, frame);
	_speech.stopPrimaryDialogueSpeech(255, 7);
	overlay.visible = false;
	overlay.lines.clear();
	primarySpeechAnimationRestored(0, frame);
	return interrupted;
}

bool Scene8010::waitFishermanQuizFragmentVoices(const FishermanQuizEntry &entry, uint8 firstFragment, uint16 x,
                                                uint32 minMillis) {
	bool voiced = false;
	for (uint8 i = firstFragment; i < 4 && !_engine->shouldQuit(); i++) {
		uint16 record = 0, sample = 0;
		uint8 parts = 0;
		// A fragment with no cue, with sample 0, or whose sample fails to play is passed over
		// silently.
		if (!getStage003Cue(entry.fragments[i].textId, entry.fragments[i].variant, record, parts, sample) ||
		    sample == 0)
			continue;
		SpeechPlayer &player = speechPlayer();
		if (!player.playSampleAt(sample, x, viewportXOffset(), 100))
			continue;
		voiced = true;
		// Each voiced fragment waits for its sample's length, at least 250 ms. An early end stops
		// the voice and reports the interruption.
		if (waitForSpeechOrDelay(MAX<uint32>(250, player.lastSampleDurationMillis()), false)) {
			player.stop();
			return true;
		}
	}
	// After any voice, only a quit counts as an interruption. With no voice at all, the subtitle
	// is held for minMillis instead.
	if (voiced)
		return _engine->shouldQuit();
	return waitForSpeechOrDelay(minMillis, false);
}

DialogueMenuState Scene8010::quizAnswerMenu() const {
	DialogueMenuState state;
	for (uint8 i = 0; i < kAnswers; i++) {
		DialogueMenuLine line;
		line.text = _quizAnswerTexts[i];
		// Choice ids equal row indices, so the choice returned is the row number that
		// runFishermanQuiz compares with the question.
		line.choiceId = i;
		line.firstRowOfChoice = true;
		line.enabled = true;
		state.lines.push_back(line);
	}
	state.rowCount = kAnswers;
	state.highlightedLine = DialogueMenuState::kNone;
	return state;
}

uint8 Scene8010::quizMenuRowAt(int y) {
	// Rows stack upward to end just above y 467. Positions outside the rows give kNone.
	const int top = 467 - DialogueMenuState::kRowHeight * (int)kAnswers;
	if (y < top || y > 468)
		return DialogueMenuState::kNone;
	const uint32 row = (uint32)(y - top) / DialogueMenuState::kRowHeight;
	return row < kAnswers ? (uint8)row : DialogueMenuState::kNone;
}

uint8 Scene8010::chooseFishermanQuizLine() {
	DialogueMenuState state = quizAnswerMenu();
	VelmoraCursor &cursor = _engine->cursor();
	// Every exit goes through leave, so the cursor always leaves interactive mode.
	auto leave = [&cursor](uint8 result) {
		cursor.leaveInteractiveMode();
		return result;
	};
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	// The highlight follows the cursor's row from the first frame, before any mouse move.
	state.highlightedLine = quizMenuRowAt(cursor.position().y);
	drawDialogueMenuFrame();
	presentDialogueMenuFrame(state);
	uint32 last = g_system->getMillis();
	while (!_engine->shouldQuit()) {
		Common::Event event;
		while (g_system->getEventManager()->pollEvent(event)) {
			switch (event.type) {
			case Common::EVENT_KEYDOWN:
				if (event.kbd.keycode == Common::KEYCODE_ESCAPE)
					return leave(kNoAnswer);
				// Enter, keypad Enter or Space picks the highlighted row. Held-key repeats are
				// ignored so one press cannot answer twice.
				if (!event.kbdRepeat && state.highlightedLine != DialogueMenuState::kNone &&
				    (event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER ||
				     event.kbd.keycode == Common::KEYCODE_SPACE))
					return leave(state.choiceForLine(state.highlightedLine));
				break;
			case Common::EVENT_MOUSEMOVE:
				cursor.updatePosition(event.mouse);
				state.highlightedLine = quizMenuRowAt(cursor.position().y);
				break;
			case Common::EVENT_LBUTTONDOWN:
				if (state.highlightedLine != DialogueMenuState::kNone)
					return leave(state.choiceForLine(state.highlightedLine));
				break;
			case Common::EVENT_QUIT:
			case Common::EVENT_RETURN_TO_LAUNCHER:
				// A quit or return-to-launcher request is passed to the engine, and the menu
				// closes unanswered.
				_engine->quitGame();
				return leave(kNoAnswer);
			default:
				break;
			}
		}
		g_system->delayMillis(kWaitSliceMillis);
		const uint32 now = g_system->getMillis();
		// Elapsed time per pass is capped at 250 ms so a stall does not jump the menu and cursor
		// animations.
		const uint32 elapsed = MIN<uint32>(now - last, 250);
		advanceDialogueMenu(elapsed);
		cursor.advance(elapsed);
		state.highlightedLine = quizMenuRowAt(cursor.position().y);
		drawDialogueMenuFrame();
		presentDialogueMenuFrame(state);
		last = now;
	}
	return leave(kNoAnswer);
}

void Scene8010::runFishermanSelectedAnswerSpeech(uint8 answer) {
	if (answer >= kAnswers || _quizAnswerTexts[answer].empty())
		return;
	SpeechOverlay &overlay = _speech.secondaryOverlay;
	overlay.colour = 253;
	overlay.visible = true;
	overlay.lines.clear();
	overlay.lines.push_back(_quizAnswerTexts[answer] + ".");
	calculateSecondarySpeechBounds(_activeActorX, _activeActorY);
	_speech.prepareSecondaryActorSpeech();
	// The answer is voiced with the variants of the chosen line's fragments 2 and 3, looked up
	// under text ids 70 and 71 in place of 86 and 87. The modulo keeps the index inside the prompt
	// lines.
	FishermanQuizEntry voice = _quizPromptEntries[_quizAnswerEntries[answer] % kPromptLines];
	voice.fragments[2].textId = 70;
	voice.fragments[3].textId = 71;
	// Voicing starts at fragment 2. Without a voice, the answer stays up for 900 ms per row, at
	// least 900 ms.
	waitFishermanQuizFragmentVoices(voice, 2, (uint16)_activeActorX, MAX<uint32>(900, 900 * overlay.lines.size()));
	speechPlayer().stop();
	overlay.visible = false;
	overlay.lines.clear();
}

} // namespace Velmora
