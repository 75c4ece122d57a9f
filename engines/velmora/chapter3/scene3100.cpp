/*
 * Runs the chapter 3 cabin room, where the dweller answers one repeated question until the tenth
 * ask triggers a resolution that changes him and reveals an object. The conversation stage flag
 * decides what the room does. Below stage 2 the character layer loops an idle cycle. At stage 2 or
 * more that layer is hidden and the changed layer plays random runs. During a conversation the
 * character layer only blinks between spoken lines. The palette cycle runs on every gameplay tick,
 * including during the resolution. The hotspot rebuild reads the same flags that the pickups
 * write, so each pickup rebuilds hotspots after changing its flag.
 */
#include "chapter3/scene3100.h"

#include "chapter3/chapter3_rooms.h"
#include "chapter3/chapter3_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 3100;

const uint8 kIdleFirst = 6, kIdleLast = 15;
const uint8 kAfterTalkFrame = 5;
const uint8 kChangedRest = 15;
const uint8 kBlinkFrame = 4;
const uint8 kResolutionFrames[] = {17, 18, 19, 20, 21};
const uint8 kResolutionFirstStep = 6;
const uint8 kExchangeFrames[] = {6, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};

const uint8 kCycleFirst = 144, kCycleLast = 159;

enum Chunk : uint32 {
	kForeground = 5,
	kExchangeStrip = 7,
	kResolutionStrip = 8,
	kObjectPatch = 9,
	kNoObjectPatch = 10,
	kObjectStrip = 11,
};
enum Item : uint8 { kCharacterItem = 2, kObjectItem = 3, kExchangeItem = 8 };
enum Hook : uint8 { kHookResolutionFrame = 1 };

const uint16 kSpeakerX = 511, kSpeakerY = 182;
const uint8 kSpeakerRed = 63, kSpeakerGreen = 32, kSpeakerBlue = 63;
const uint8 kMenuText = 98, kReplyText = 99;
const uint8 kGoodbye = 6;
const uint8 kQuestionCount = 9;
const uint8 kFirstLaterAnswer = 11;
const uint16 kQuestionRecord = 2;

const uint16 kPickupSample = 1;
const uint8 kEffectVolume = 100;

// Effects: 1 asked once, 2 the repeated question.
const RoomDialogueRow kDialogueRows[] = {
    {0, 3, 3, 1, 0, 1},   {1, 4, 4, 3, 0, 1},   {2, 5, 5, 3, 0, 2},   {3, 6, 6, 0, 0, 0},
    {70, 7, 7, 3, 0, 1},  {71, 8, 8, 3, 0, 1},  {72, 9, 9, 3, 0, 1},  {73, 10, 10, 2, 0, 0},
};

const RoomRemark kRemarks[] = {{302, 0}, {306, 2}, {307, 4}, {308, 5}, {309, 6}};

} // namespace

Scene3100::Scene3100(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 6, 22, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 12, 16, nullptr, 0, true, 0);
}

Scene3100::~Scene3100() {}

AmbientAudioProfile Scene3100::ambientAudioProfile() const {
	// Starts from the chapter's profile for this room and overrides only the looping sample and
	// its volume.
	AmbientAudioProfile profile = chapterRoomAmbientProfile(kRoom);
	profile.soundMode = AmbientAudioProfile::kLoopingSound;
	profile.loopingSample = 24;
	profile.soundVolume = 120;
	return profile;
}

void Scene3100::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	// Stage 2 or more means the resolution has already run, so the changed character is shown and
	// the original hidden.
	const bool changed = roomFlag(*this, Chapter3::kFlagCabinConversation) >= 2;
	_characterFrame = changed ? kIdleLast : kIdleFirst;
	_characterElapsedMillis = 0;
	_characterPeriodMillis = 75;
	_changedCharacterFrame = kChangedRest;
	_changedCharacterElapsedMillis = 0;
	_changedCharacterPeriodMillis = 60;
	// The blink animation starts from whatever frame the character layer shows.
	_speakerFrame = _characterFrame;
	_speakerElapsedMillis = 0;
	_speakerPeriodMillis = 125;
	_paletteCycleElapsedMillis = 0;
	_paletteCyclePeriodMillis = 300;
	Chapter3Rooms::showLayerSilently(*this, kCharacterLayer, _characterFrame);
	Chapter3Rooms::showLayerSilently(*this, kChangedCharacterLayer, kChangedRest);
	Chapter3Rooms::setLayerShown(*this, kCharacterLayer, !changed);
	Chapter3Rooms::setLayerShown(*this, kChangedCharacterLayer, changed);
	_changedCharacterRunning = _conversationActive = _resolutionRunning = false;
}

void Scene3100::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	setActiveActorPose(630, 450, 5, 0);
}

void Scene3100::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene3100::runCustomEntrySequence() {
	// The entry walk runs on the first visit or when there is no saved pose to restore.
	if (roomFlag(*this, Chapter3::kFlag3100Entered) == 0 || !hasSavedActiveActorPoseForCurrentState()) {
		runEntryPath(800, 470, 5, 630, 450);
		setActiveActorPose(_activeActorX, _activeActorY, 5, _activeActorCel);
		// The entered flag is set only when the walk was not cut short, so a quit or a loaded game
		// replays the walk next time.
		if (!roomInterrupted(*this))
			roomFlag(*this, Chapter3::kFlag3100Entered) = 1;
		return;
	}
	restoreActiveActorPoseFromGameState();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
}

void Scene3100::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// A zero period disables the cycle; the loop subtracts one period per rotation, so 700 ms
	// elapsed at 300 ms per step gives two rotations with 100 ms carried over.
	if (_paletteCyclePeriodMillis != 0) {
		_paletteCycleElapsedMillis += elapsedMs;
		for (; _paletteCycleElapsedMillis >= _paletteCyclePeriodMillis;
		     _paletteCycleElapsedMillis -= _paletteCyclePeriodMillis)
			rotatePaletteCycle();
	}
	// While the resolution runs, its frame hook sets the character frames, so the layer timers
	// must not overwrite them.
	if (_resolutionRunning)
		return;
	// Outside talk the cabin layers run; in talk the blink layer advances only while the character
	// is silent, since speech frames come through setPrimarySpeechAnimationFrame.
	if (!_conversationActive)
		advanceCabinLayers(elapsedMs);
	else if (!_speech.primaryTalking)
		advanceDialogueCabinLayer(elapsedMs);
}

void Scene3100::rotatePaletteCycle() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Needs 160 entries of RGB (480 bytes) before touching entries 144 to 159.
	if (palette.size() < (kCycleLast + 1) * 3u)
		return;
	byte last[3];
	memcpy(last, &palette[kCycleLast * 3], 3);
	// Rotates the 16 entries up by one: entry 159 is saved, 144 to 158 move to 145 to 159 with
	// memmove because the ranges overlap, then the saved colour goes into 144.
	memmove(&palette[(kCycleFirst + 1) * 3], &palette[kCycleFirst * 3], (kCycleLast - kCycleFirst) * 3);
	memcpy(&palette[kCycleFirst * 3], last, 3);
	invalidatePresentationPalette();
}

void Scene3100::advanceCabinLayers(uint32 elapsedMs) {
	if (roomFlag(*this, Chapter3::kFlagCabinConversation) < 2) {
		if (_characterPeriodMillis == 0)
			return;
		_characterElapsedMillis += elapsedMs;
		for (; _characterElapsedMillis >= _characterPeriodMillis; _characterElapsedMillis -= _characterPeriodMillis) {
			// Frames 6 to 14 step forward; 15 or any frame outside the idle range (such as the
			// after-talk frame 5) restarts at 6.
			_characterFrame = _characterFrame >= kIdleFirst && _characterFrame < kIdleLast ? _characterFrame + 1
			                                                                               : kIdleFirst;
			_layerStack.setLayerFrame(kCharacterLayer, _characterFrame);
		}
		return;
	}
	if (_changedCharacterPeriodMillis == 0)
		return;
	_changedCharacterElapsedMillis += elapsedMs;
	for (; _changedCharacterElapsedMillis >= _changedCharacterPeriodMillis;
	     _changedCharacterElapsedMillis -= _changedCharacterPeriodMillis) {
		// At rest, each 60 ms tick has a 50 percent chance to start a run at frame 0; a run climbs
		// to 15, then the next tick marks it stopped, leaving frame 15 shown until the next start.
		if (!_changedCharacterRunning) {
			if (roomChance(*this, 50)) {
				_changedCharacterRunning = true;
				_changedCharacterFrame = 0;
			}
		} else if (_changedCharacterFrame >= kChangedRest) {
			_changedCharacterRunning = false;
		} else {
			_changedCharacterFrame++;
		}
		_layerStack.setLayerFrame(kChangedCharacterLayer, _changedCharacterFrame);
	}
}

void Scene3100::advanceDialogueCabinLayer(uint32 elapsedMs) {
	if (_speakerPeriodMillis == 0)
		return;
	_speakerElapsedMillis += elapsedMs;
	for (; _speakerElapsedMillis >= _speakerPeriodMillis; _speakerElapsedMillis -= _speakerPeriodMillis) {
		const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kCharacterLayer);
		// Only a character at frame 0 may blink (15 percent per 125 ms tick); any other frame
		// returns to 0, so a blink lasts one tick.
		if (!layer || layer->sprite.frame == 0)
			_speakerFrame = roomChance(*this, 15) ? kBlinkFrame : 0;
		else
			_speakerFrame = 0;
		_layerStack.setLayerFrame(kCharacterLayer, _speakerFrame);
	}
}

void Scene3100::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	_layerStack.setLayerFrame(kCharacterLayer, frame);
}

void Scene3100::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	_speakerFrame = frame;
	_layerStack.setLayerFrame(kCharacterLayer, frame);
}

bool Scene3100::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only codes 0, 1, 8 and the full rebuild 0xFF touch this room's hotspots; other codes are
	// ignored but still reported as handled.
	if (code != 0 && code != 1 && code != 8 && code != 0xFF)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	// Tests for exactly 2, while resetAnimationLayers tests for 2 or more.
	if (roomFlag(*this, Chapter3::kFlagCabinConversation) == 2)
		edits.take(kCharacterItem, 0);
	// The object patch is shown only between the resolution (which sets it available) and its
	// pickup.
	if (roomFlag(*this, Chapter3::kFlag3100ObjectAvailable) == 0 ||
	    roomFlag(*this, Chapter3::kFlag3100ObjectTaken) != 0) {
		edits.patch(kNoObjectPatch);
		edits.take(kObjectItem, 0);
	} else {
		edits.patch(kObjectPatch);
	}
	if (roomFlag(*this, Chapter3::kFlagExchangeMade) != 0)
		edits.take(kExchangeItem, 0);
	finishRoomStateRebuild(*this);
	return true;
}

void Scene3100::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	// The foreground is drawn over the actor unless an overlay that replaces the actor is playing.
	if (_overlayPlayer.active && _overlayPlayer.replacesActor)
		return;
	drawArenaBlockList(*this, kForeground, _surfaces.sceneFramebuffer);
}

bool Scene3100::dispatchCustomSceneAction(uint16 actionId) {
	// Remarks from kRemarks are matched first; only unmatched actions reach the switch.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		setRoomState(*this, Chapter3::kState3080FromBack);
		return true;
	case 303:
		runCabinConversation();
		// Frame 5 lies outside the idle range, so the next idle tick moves the character to frame
		// 6.
		_characterFrame = kAfterTalkFrame;
		_layerStack.setLayerFrame(kCharacterLayer, kAfterTalkFrame);
		return true;
	case 304:
		// Variant 1 once any conversation stage has been reached, else variant 0.
		beginSecondarySpeechLine(1, roomFlag(*this, Chapter3::kFlagCabinConversation) != 0 ? 1 : 0);
		return true;
	case 305:
		runObjectPickup();
		return true;
	case 310:
		runExchangePickup();
		return true;
	default:
		return false;
	}
}

// --- Sequences ---------------------------------------------------------------------------------------

void Scene3100::initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) {
	fillRoomDialogueRecords(records, kDialogueRows, ARRAYSIZE(kDialogueRows));
}

void Scene3100::characterSays(uint8 variant) {
	_engine->gameplayMusic().stop();
	beginPrimarySpeechLine(kReplyText, variant, kSpeakerX, kSpeakerY, kSpeakerRed, kSpeakerGreen, kSpeakerBlue);
}

void Scene3100::runCabinConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDialogueRecords(records);
	// Music stops before the first line; characterSays also stops it before each reply.
	_engine->gameplayMusic().stop();
	_conversationActive = true;
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kCharacterLayer);
	_speakerFrame = layer ? layer->sprite.frame : 0;
	_speakerElapsedMillis = 0;
	uint8 &stage = roomFlag(*this, Chapter3::kFlagCabinConversation);
	// Stage 0 plays the two-exchange opening; later visits get the shorter greeting 2.
	if (stage == 0) {
		beginSecondarySpeechLine(kMenuText, 0);
		characterSays(0);
		beginSecondarySpeechLine(kMenuText, 1);
		characterSays(1);
		// Written only when the opening was heard to its end in this game.
		if (!roomInterrupted(*this))
			stage = 1;
	} else {
		beginSecondarySpeechLine(kMenuText, 2);
		characterSays(2);
	}
	const uint8 asked = roomFlag(*this, Chapter3::kFlagQuestionAnswers);
	// Restores the answer last set by answerRepeatedQuestion: after three asks the count is 3, and
	// 3 + 10 = 13 equals the value written on the third ask (2 + 11).
	if (asked != 0)
		records[kQuestionRecord].reserved4 = (uint8)(asked + 10);
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(kMenuText, line); };
	hooks.otherSays = [this](uint8 reply, uint8) { characterSays(reply); };
	// Effect 2 handles the repeated question and returns false; other effects return whether they
	// are non-zero, and runRoomConversation reads that result.
	hooks.runEffect = [this, &records](uint8 effect, uint32 index) {
		if (effect != 2)
			return effect != 0;
		answerRepeatedQuestion(records[index]);
		return false;
	};
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kMenuText, kGoodbye);
		// The reply is skipped when the player's goodbye line was cut short.
		if (!roomInterrupted(*this))
			characterSays(kGoodbye);
	};
	runRoomConversation(*this, kMenuText, records, hooks);
	_conversationActive = false;
}

void Scene3100::answerRepeatedQuestion(DialogueChoiceRecord &record) {
	uint8 &count = roomFlag(*this, Chapter3::kFlagQuestionAnswers);
	// Each ask below nine sets the next answer line: count 0 gives 11, count 8 gives 19, and the
	// count stops at 9.
	if (count < kQuestionCount) {
		record.reserved4 = (uint8)(count + kFirstLaterAnswer);
		count++;
		return;
	}
	// The tenth answer: the talk ends with the resolution.
	record.reserved2 = 0;
	runConversationResolutionSequence();
}

void Scene3100::runConversationResolutionSequence() {
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(kMenuText, 11);
	// The flag is set only if the opening line completed, so an interrupted sequence leaves the
	// layer timers running.
	if (sequence.canFinalize())
		_resolutionRunning = true;
	// Strip 8 plays through the actor overlay at 75 ms per frame; samples fire at frames 5 and 10,
	// and a hook fires on every frame.
	ActionOverlaySpec gesture(kResolutionStrip, 11, nullptr, 0, 75);
	gesture.repeatedFrame = 0;
	gesture.frameEvents.push_back(sampleFrameEvent(5, 25, kEffectVolume, false));
	AnimationFrameEvent everyStep = hookFrameEvent(0, kHookResolutionFrame);
	everyStep.everyFrame = true;
	gesture.frameEvents.push_back(everyStep);
	gesture.frameEvents.push_back(sampleFrameEvent(10, 26, kEffectVolume, false));
	sequence.actorReplacement(gesture);
	// The story flags are written only when the gesture was not cut short by a quit or a loaded
	// game.
	if (sequence.canFinalize()) {
		_resolutionRunning = false;
		roomFlag(*this, Chapter3::kFlagCabinConversation) = 2;
		roomFlag(*this, Chapter3::kFlag3100ObjectAvailable) = 1;
		_changedCharacterFrame = kChangedRest;
	}
	// Swaps to the changed character at its rest frame, matching what resetAnimationLayers shows
	// for stage 2.
	Chapter3Rooms::setLayerShown(*this, kCharacterLayer, false);
	Chapter3Rooms::setLayerShown(*this, kChangedCharacterLayer, true);
	_layerStack.setLayerFrame(kChangedCharacterLayer, kChangedRest);
	sequence.framebufferPatch(0xFF).secondarySpeech(kMenuText, 12);
}

void Scene3100::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Gesture frames 6 to 10 map to character frames 17 to 21; frame 8 gives index 2, so frame 19.
	// Earlier frames and frames past 10 leave the layer unchanged.
	if (hook != kHookResolutionFrame || frame < kResolutionFirstStep)
		return;
	const uint32 index = frame - kResolutionFirstStep;
	if (index < ARRAYSIZE(kResolutionFrames))
		_layerStack.setLayerFrame(kCharacterLayer, kResolutionFrames[index]);
}

void Scene3100::runObjectPickup() {
	if (roomFlag(*this, Chapter3::kFlag3100ObjectAvailable) == 0 ||
	    roomFlag(*this, Chapter3::kFlag3100ObjectTaken) != 0) {
		beginSecondarySpeechLine(2, 0);
		return;
	}
	// A skip still takes the object; a quit or a loaded game takes nothing.
	if (!Chapter3Rooms::playPickupOverlay(*this, kObjectStrip, 14, kNoObjectPatch))
		return;
	roomFlag(*this, Chapter3::kFlag3100ObjectTaken) = 1;
	// Code 1 reruns the rebuild, which now sees the taken flag and swaps to the no-object patch.
	applySceneStateToHotspotsAndPatches(1);
	addInventoryItem(Chapter3::kItem3100Object);
	playRoomSample(*this, kPickupSample, kEffectVolume);
	beginSecondarySpeechLine(3, 0);
}

void Scene3100::runExchangePickup() {
	// Once the exchange is made, only the line plays again.
	if (roomFlag(*this, Chapter3::kFlagExchangeMade) != 0) {
		beginSecondarySpeechLine(7, 0);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(7, 0);
	// The 48-entry frame table plays strip 7 at 75 ms per frame; its long run of frame 0 holds the
	// pose in the middle.
	sequence.actorReplacement(kExchangeStrip, 8, kExchangeFrames, sizeof(kExchangeFrames), 75);
	// A quit or a loaded game leaves both the flag and the inventory unchanged.
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, Chapter3::kFlagExchangeMade) = 1;
	sequence.framebufferPatch(8);
	addInventoryItem(Chapter3::kItemExchanged);
	// Gives one item and removes the other in the same step, so the trade cannot half-complete
	// once the sequence finishes.
	removeInventoryItem(Chapter3::kItemSerum8);
	sequence.sound(kPickupSample, kEffectVolume);
}

} // namespace Velmora
