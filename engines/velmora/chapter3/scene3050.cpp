/*
 * Runs room 3050, which has a swinging background layer and a speaker layer driven by a mode
 * machine: cycling, resting at frame 2 or 12, or turning back after a talk. On each tick, exactly
 * one of advanceCustomGameplayLoop and advancePrimarySpeechAnimation steps the speaker, chosen by
 * whether primary speech plays. During a conversation the dialogue stepper runs instead, and while
 * the speaker turns toward the player neither stepper runs. A quiet, resting speaker starts idle
 * remarks in turn. The rename action copies one item-name row over another before the hotspot
 * table reloads.
 */
#include "chapter3/scene3050.h"

#include "chapter3/chapter3_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 3050;

enum Layer : uint32 { kSwingLayer = 0, kSpeakerLayer = 1 };

// A swing from image 0 to image 29 and back, holding at both ends.
const uint8 kSwingFrames[] = {0,  0,  0,  0,  1,  1,  1,  2,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 27, 28, 28, 28, 29, 29, 29, 29,
                              29, 29, 29, 29, 28, 28, 28, 27, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                              14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  2,  1,  1,  1,  0,  0,  0,  0};
// 84 map entries at 25 ms each make one full swing 2.1 s long.
const uint32 kSwingFrameMillis = 25;

// 0-19 idle and talking cycle (2 and 12 at rest), 3-23 the turn toward the
// player, 24-28 the conversation, 29-32 the turn back, 33 and 34 single-tick
// variants of the two rests.
const uint8 kSpeakerFrames[] = {11, 11, 11, 12, 13, 14, 15, 0,  1,  2,  3,  3,  3,  4,  5,  6,  7, 8,
                                9,  10, 10, 16, 17, 18, 18, 19, 20, 21, 22, 18, 17, 16, 10, 11, 3};
// The cycle wraps from 19 back to 0.
const uint8 kCycleLastFrame = 19;
const uint8 kRestLow = 2, kRestHigh = 12;
const uint8 kRestLowVariant = 33, kRestHighVariant = 34;
const uint8 kTurnLastFrame = 23;
const uint8 kConversationRest = 24;
const uint8 kConversationBlink = 28;
const uint8 kTurnBackFirst = 29, kTurnBackLast = 32;
const uint32 kSpeakerStepMillis = 100;
const uint32 kConversationStepMillis = 125;
const uint32 kRestVariantChance = 15;
const uint32 kBlinkChance = 15;
// An idle remark fires once the counter passes 9. Starting at 7, the first remark comes on the
// fourth counted rest step; later ones, counting from 0, come on the eleventh, about 1.1 s at 100
// ms a step.
const uint8 kIdleRestSteps = 9;
const uint8 kIdleCounterStart = 7;
const uint8 kIdleRemarkCount = 5;

const uint32 kForegroundChunk = 5;
const uint8 kBlockedRegion = 3;
const uint8 kRenamedItem = 3;
const uint8 kSecondNameRow = 10;
// Rows are 41 bytes long. Row 3 starts at byte 123 and row 10 at byte 410, so the copy needs at
// least 451 bytes.
const uint32 kNameRowBytes = 41;

const uint16 kSpeakerX = 448, kSpeakerY = 145;
const uint8 kSpeakerRed = 63, kSpeakerGreen = 38, kSpeakerBlue = 56;
const uint16 kIdleRemarkText = 11;
const uint8 kIdleGroup = 1;
const uint8 kIdleLineTag = 1;
const uint8 kIdleVolume = 50;
const uint8 kMenuText = 98;
const uint8 kReplyText = 99;
const uint8 kGoodbye = 7;

const int kRightX = 676, kRightY = 414;
const uint8 kRightFacing = 5;
const int kLeftX = 258, kLeftY = 327;
const uint8 kLeftFacing = 2;

const uint16 kEntrySample = 4;
const uint16 kExitSample = 3;
const uint8 kEffectVolume = 100;

const RoomRemark kRemarks[] = {{303, 1}, {306, 3}, {308, 4}, {309, 5}, {310, 6},
                               {311, 7}, {312, 8}, {313, 9}, {314, 10}};

const RoomDialogueRow kDialogueRows[] = {
    {0, 1, 1, 3, 0, 1}, {1, 2, 2, 3, 0, 1}, {2, 3, 3, 3, 0, 1}, {3, 4, 4, 3, 0, 1},
    {4, 5, 5, 3, 0, 1}, {5, 6, 6, 3, 0, 1}, {6, 7, 7, 0, 0, 0},
};

} // namespace

Scene3050::Scene3050(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 7, 30, kSwingFrames, sizeof(kSwingFrames), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 6, 23, kSpeakerFrames, sizeof(kSpeakerFrames), true, 0);
	_backgroundTrackIndex =
	    appendLayerLoopTrack(*this, kSwingLayer, (uint8)(sizeof(kSwingFrames) - 1), kSwingFrameMillis);
}

Scene3050::~Scene3050() {}

AmbientAudioProfile Scene3050::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

void Scene3050::drawCustomForegroundComposite(int actorX, int actorY) {
	drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

void Scene3050::rebuildWalkableMask() {
	rebuildWalkablePaletteMask();
	for (byte &entry : _surfaces.walkableMask)
		if (entry == kBlockedRegion)
			entry = 0;
}

// Only code 1 and 0xFF rebuild. The rename edits only this local array, and the hotspot table is
// reloaded from it after the walkable mask.
bool Scene3050::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (code != 1 && code != 0xFF)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	Common::Array<byte> rows = _textStore.stageSmallRows();
	if (roomFlag(*this, Chapter3::kFlag3050ItemRenamed) != 0 && rows.size() >= (kSecondNameRow + 1) * kNameRowBytes)
		memcpy(&rows[kRenamedItem * kNameRowBytes], &rows[kSecondNameRow * kNameRowBytes], kNameRowBytes);
	rebuildWalkableMask();
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, rows);
	return true;
}

void Scene3050::resetLayersAndTrack() {
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _backgroundTrackIndex);
}

void Scene3050::resetMembers() {
	_speakerStepMillis = kSpeakerStepMillis;
	_conversationFrame = kConversationRest;
	_conversationStepMillis = kConversationStepMillis;
	_speakerFrame = 0;
	_speakerElapsedMillis = 0;
	_conversationElapsedMillis = 0;
	_speakerMode = kCycling;
	_nextIdleLine = 0;
	_speakerTurning = false;
	_conversationActive = false;
	_idleCounter = kIdleCounterStart;
}

void Scene3050::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetLayersAndTrack();
	resetMembers();
	const bool fromLeft = currentRoomState(*this) == Chapter3::kState3050FromLeft;
	const int x = fromLeft ? kLeftX : kRightX, y = fromLeft ? kLeftY : kRightY;
	setActiveActorPose(x, y, fromLeft ? kLeftFacing : kRightFacing, 0);
	_activeActorRegion = paletteRegionAt(x, y);
}

void Scene3050::prepareCustomGameplayLoop() {
	resetLayersAndTrack();
	resetMembers();
	rebuildWalkableMask();
}

// A conversation takes priority; outside one, the idle stepper runs unless the speaker is turning.
void Scene3050::advanceSpeakerLayer(uint32 elapsedMs) {
	if (_conversationActive)
		advanceDialogueActorLayer(elapsedMs);
	else if (!_speakerTurning)
		advanceForegroundActorLayer(elapsedMs);
}

// This runs only without primary speech, and advancePrimarySpeechAnimation covers the other case,
// so the speaker is stepped once per tick.
void Scene3050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	if (!_speech.primaryTalking)
		advanceSpeakerLayer(elapsedMs);
}

void Scene3050::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	if (_speech.primaryTalking)
		advanceSpeakerLayer(elapsedMs);
}

uint8 Scene3050::primarySpeechAnimationBaseFrame(uint8 group) const {
	return group == kIdleGroup ? 0 : kConversationRest;
}

// Idle-group frames are ignored; while idle speech plays, speakerStep cycles the layer instead.
void Scene3050::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == kIdleGroup)
		return;
	_conversationFrame = frame;
	setForegroundActorFrame(frame);
}

void Scene3050::setForegroundActorFrame(uint8 frame) {
	_speakerFrame = frame;
	_layerStack.setLayerFrame(kSpeakerLayer, frame);
}

void Scene3050::advanceForegroundActorLayer(uint32 elapsedMs) {
	if (_speakerStepMillis == 0)
		return;
	_speakerElapsedMillis += elapsedMs;
	while (_speakerElapsedMillis >= _speakerStepMillis) {
		_speakerElapsedMillis -= _speakerStepMillis;
		speakerStep();
	}
}

// Turning back is checked before talking, and primary talking then forces cycling. Turning back
// counts from 29 to 32, then drops to frame 0 in the resting-low mode, whose first rest step moves
// the speaker to frame 2.
void Scene3050::speakerStep() {
	auto cycle = [this]() { setForegroundActorFrame(_speakerFrame >= kCycleLastFrame ? 0 : _speakerFrame + 1); };
	if (_speakerMode == kTurningBack) {
		if (_speakerFrame < kTurnBackLast) {
			setForegroundActorFrame(_speakerFrame + 1);
		} else {
			setForegroundActorFrame(0);
			_speakerMode = kRestingLow;
		}
		return;
	}
	if (_speech.primaryTalking) {
		_speakerMode = kCycling;
		cycle();
		return;
	}
	switch (_speakerMode) {
	case kRestingLow:
		restStep(kRestLow, kRestLowVariant);
		break;
	case kRestingHigh:
		restStep(kRestHigh, kRestHighVariant);
		break;
	default:
		// Cycling switches into a rest mode on landing at 2 or 12. For example, from 0 two steps
		// reach 2, and the third step switches the mode.
		if (_speakerFrame == kRestLow)
			_speakerMode = kRestingLow;
		else if (_speakerFrame == kRestHigh)
			_speakerMode = kRestingHigh;
		else
			cycle();
		break;
	}
}

// When off the rest frame, for example after a variant, the step only returns to the rest frame.
// At the rest frame, chance 15 shows the variant; otherwise the counter counts. Once the counter
// passes 9 it resets, the mode goes back to cycling and an idle remark is tried.
void Scene3050::restStep(uint8 restFrame, uint8 variantFrame) {
	if (_speakerFrame != restFrame) {
		setForegroundActorFrame(restFrame);
		return;
	}
	if (roomChance(*this, kRestVariantChance)) {
		setForegroundActorFrame(variantFrame);
		return;
	}
	if (_idleCounter <= kIdleRestSteps) {
		_idleCounter++;
		return;
	}
	_idleCounter = 0;
	_speakerMode = kCycling;
	startForegroundActorIdleSpeech(_nextIdleLine);
}

// True only with no speech of any kind, no walking, no overlay, no turn and no conversation.
bool Scene3050::roomIsQuiet() const {
	return !_realtimeSpeech.active && !_speech.player.isPlaying() && !_speech.secondaryTalking() &&
	       !_speech.primaryTalking && !_activeActorWalking && !_overlayPlayer.active && !_speakerTurning &&
	       !_conversationActive;
}

void Scene3050::startForegroundActorIdleSpeech(uint8 variant) {
	if (!roomIsQuiet())
		return;
	// The line index advances, modulo 5, only when the line actually started, so a refused start
	// tries the same remark again later.
	if (startRealtimePrimarySpeechLine(kIdleRemarkText, variant, kSpeakerX, kSpeakerY, kSpeakerRed, kSpeakerGreen,
	                                   kSpeakerBlue, kIdleGroup, kIdleLineTag, kIdleVolume))
		_nextIdleLine = (uint8)((variant + 1) % kIdleRemarkCount);
}

void Scene3050::advanceDialogueActorLayer(uint32 elapsedMs) {
	if (_conversationStepMillis == 0)
		return;
	_conversationElapsedMillis += elapsedMs;
	while (_conversationElapsedMillis >= _conversationStepMillis) {
		_conversationElapsedMillis -= _conversationStepMillis;
		uint8 frame;
		// When silent, the rest frame may blink with chance 15, and any other frame returns to
		// rest, so a blink lasts one 125 ms step. When talking, the speech helper picks a frame
		// starting from 24.
		if (!_speech.primaryTalking)
			frame = _conversationFrame == kConversationRest && roomChance(*this, kBlinkChance) ? kConversationBlink
			                                                                                  : kConversationRest;
		else
			frame = _speech.advancePrimaryDialogueSpeechFrame(_random, kConversationRest,
			                                                  primarySpeechAnimationFrameCount(0));
		setPrimarySpeechAnimationFrame(0, frame);
	}
}

void Scene3050::runForegroundActorDialoguePose() {
	setForegroundActorFrame(_speakerMode == kRestingHigh ? kRestHigh : kRestLow);
	_speakerMode = kCycling;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
	_speakerTurning = true;
	while (_speakerFrame < kTurnLastFrame && !roomInterrupted(*this)) {
		setForegroundActorFrame(_speakerFrame + 1);
		if (waitSceneMillis(kSpeakerStepMillis, true))
			break;
	}
	_speakerTurning = false;
}

void Scene3050::initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) {
	fillRoomDialogueRecords(records, kDialogueRows, ARRAYSIZE(kDialogueRows));
}

// Only a realtime line tagged as the idle remark is stopped.
void Scene3050::stopIdleRemark() {
	if (_realtimeSpeech.active && _realtimeSpeech.lineByte == kIdleLineTag)
		stopRealtimeSpeech();
}

void Scene3050::speakerSays(uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(kReplyText, variant, kSpeakerX, kSpeakerY, kSpeakerRed, kSpeakerGreen,
	                                         kSpeakerBlue, 0);
}

// Conversation mode is set before any speech, so the dialogue stepper drives the speaker. Each
// reply first stops any idle remark.
void Scene3050::runDialogueMenuRow98() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDialogueRecords(records);
	_conversationElapsedMillis = 0;
	_conversationActive = true;
	_conversationFrame = kConversationRest;
	_conversationStepMillis = kConversationStepMillis;
	stopIdleRemark();
	speakerSays(0);
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kMenuText, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) {
		stopIdleRemark();
		speakerSays(reply);
	};
	// The effect hook only reports whether the row is marked as used once.
	hooks.runEffect = [](uint8 usedOnce, uint32) { return usedOnce != 0; };
	// The speaker's goodbye is skipped if the player's goodbye line was interrupted.
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kMenuText, kGoodbye);
		if (roomInterrupted(*this))
			return;
		stopIdleRemark();
		speakerSays(kGoodbye);
	};
	runRoomConversation(*this, kMenuText, records, hooks);
	_conversationActive = false;
}

void Scene3050::runDialogueAction(bool withRemark) {
	stopIdleRemark();
	if (withRemark)
		beginSecondarySpeechLine(kMenuText, 0);
	runForegroundActorDialoguePose();
	runDialogueMenuRow98();
	// After the menu the speaker turns back from frame 29, and speakerStep finishes the turn.
	setForegroundActorFrame(kTurnBackFirst);
	_speakerMode = kTurningBack;
}

void Scene3050::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case Chapter3::kState3050:
		playRoomSample(*this, kEntrySample, kEffectVolume);
		runEntryPath(904, 454, kRightFacing, kRightX, kRightY);
		// The actor is posed again, facing 5, wherever the entry walk ended.
		setActiveActorPose(_activeActorX, _activeActorY, kRightFacing, 0);
		if (roomInterrupted(*this) || roomFlag(*this, Chapter3::kFlag3050FirstRemark) != 0)
			return;
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			roomFlag(*this, Chapter3::kFlag3050FirstRemark) = 1;
		break;
	case Chapter3::kState3050FromLeft:
		runEntryPath(100, 286, kLeftFacing, kLeftX, kLeftY);
		break;
	default:
		PlayableScene::runCustomEntrySequence();
		break;
	}
}

bool Scene3050::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		playRoomSample(*this, kExitSample, kEffectVolume);
		setRoomState(*this, Chapter3::kState3010FromLeft);
		return true;
	case 302:
		runDialogueAction(false);
		return true;
	case 304:
		// The rename happens once, after the remark, and only if that remark was not interrupted.
		// Code 1 then rebuilds the hotspots with the new name.
		beginSecondarySpeechLine(2, 0);
		if (roomInterrupted(*this) || roomFlag(*this, Chapter3::kFlag3050ItemRenamed) != 0)
			return true;
		roomFlag(*this, Chapter3::kFlag3050ItemRenamed) = 1;
		applySceneStateToHotspotsAndPatches(1);
		return true;
	case 305:
		setRoomState(*this, Chapter3::kState3060);
		return true;
	case 307:
		runDialogueAction(true);
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
