/*
 * Runs the captive tableau of room 6090: the constructor builds fifteen layers from kLayers and
 * two ambient loop tracks, and each tick blinks the bound player, plays Ziv's idle or escape
 * frames, dims the palette and drives the mechanism state machine in which the speaker and
 * Hannover layers trade realtime lines. After the eighth exchange, or on a debug solve request,
 * runDelayedInterruption plays two full-screen delta clips and then restores the room. Action 303
 * during a later exchange starts the blocking rope rescue, drop, escape and closing dialogue,
 * which ends by setting kClosingState. _compositeMode picks the layers drawn, while
 * _scriptedSequenceRunning and _interruptionRunning keep the tick from moving the mechanism during
 * a blocking sequence.
 */
#include "chapter6/scene6090.h"

#include "backend/system.h"

#include "rooms/room_effects.h"
#include "gameplay_state.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 6090;
const uint16 kClosingState = 9150;
const uint16 kFlagEntered = 252;
const uint16 kText = 15;

const uint32 kCaptivePlayerLayer = 2;
const uint32 kHannoverLayer = 3;
const uint32 kSpeakerLayer = 4;
const uint32 kZivLayer = 5;
const uint32 kFirstRescueLayer = 7;
const uint32 kLastRescueLayer = 11;
const uint32 kZivEscapeLayer = 13;
const uint32 kDropLayer = 14;

const uint8 kHannoverFrames[] = {
    0, 1, 2, 3, 4, 4, 5, 6, 7, 4, 3, 2, 1, 0, 8, 9, 10, 11, 11, 12, 13, 14, 11, 10, 9, 8, 0, 0, 0, 0, 0, 0,
};
static_assert(sizeof(kHannoverFrames) == 32, "32 frames");

// Frames 54 and 55 are never shown.
const uint8 kSpeakerFrames[] = {
    0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 18, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 13, 14, 15, 16, 29,
    12, 11, 10, 6, 5, 4, 3, 2, 1, 0, 19, 20, 21, 22, 23, 24, 25, 24, 23, 24, 25, 255, 255, 24, 23, 22, 21, 20,
    19, 0, 17,
};
static_assert(sizeof(kSpeakerFrames) == 64, "64 frames");

const uint8 kZivRestFrames[] = {0, 1, 0, 2, 3, 4, 3, 2};

const uint8 kRescuePlayerFrames[] = {
    0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 28, 28, 28,
    28, 28, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 41, 41, 41, 0,
};
static_assert(sizeof(kRescuePlayerFrames) == 48, "48 frames");

const uint8 kRescueHannoverFrames[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 0,
};
static_assert(sizeof(kRescueHannoverFrames) == 48, "48 frames");

const uint8 kRescueSpeakerFrames[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 31, 32, 33, 34, 34, 34, 34, 34, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 48, 48, 0,
};
static_assert(sizeof(kRescueSpeakerFrames) == 48, "48 frames");

const uint8 kRescueStripFrames[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
    14, 15, 16, 17, 18, 19, 20, 21, 22, 22, 22, 22, 22, 0,
};
static_assert(sizeof(kRescueStripFrames) == 48, "48 frames");

const uint8 kRescueRopeFrames[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
    4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0,
};
static_assert(sizeof(kRescueRopeFrames) == 48, "48 frames");

const uint8 kZivEscapeFrames[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
    26, 30, 28, 30, 27, 26, 30, 27, 26, 28, 28, 30, 27, 26, 30, 27, 26, 28, 27, 28, 26, 30, 26, 36, 35, 34, 35,
    36, 26, 36, 35, 34, 35, 36, 26, 36, 35, 34, 35, 36, 26, 36, 35, 34, 35, 36, 26, 37, 38, 30, 30, 31, 32, 33,
    30, 0, 0, 0, 0,
};
static_assert(sizeof(kZivEscapeFrames) == 88, "88 frames");

const uint8 kDropFrames[] = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0};

struct LayerRow {
	uint32 chunk;
	uint16 images;
	const uint8 *frames;
	uint32 frameCount;
	uint8 initialFrame;
};

// Rows are appended in this order, so the layer constants above are row positions; rows 7 to 10
// reuse the chunks of rows 2, 3, 4 and 6 with the rescue tables, and row 11 shares chunk 14 with
// row 12, which stays on frame 14.
const LayerRow kLayers[Scene6090::kLayerCount] = {
    {5, 26, nullptr, 0, 0},
    {6, 26, nullptr, 0, 12},
    {7, 42, nullptr, 0, 0},
    {8, 26, kHannoverFrames, sizeof(kHannoverFrames), 0},
    {9, 49, kSpeakerFrames, sizeof(kSpeakerFrames), 0},
    {10, 5, kZivRestFrames, sizeof(kZivRestFrames), 0},
    {15, 23, nullptr, 0, 0},
    {7, 42, kRescuePlayerFrames, sizeof(kRescuePlayerFrames), 0},
    {8, 26, kRescueHannoverFrames, sizeof(kRescueHannoverFrames), 0},
    {9, 49, kRescueSpeakerFrames, sizeof(kRescueSpeakerFrames), 0},
    {15, 23, kRescueStripFrames, sizeof(kRescueStripFrames), 0},
    {14, 15, kRescueRopeFrames, sizeof(kRescueRopeFrames), 0},
    {14, 15, nullptr, 0, 14},
    {18, 39, kZivEscapeFrames, sizeof(kZivEscapeFrames), 0},
    {16, 5, kDropFrames, sizeof(kDropFrames), 0},
};

struct Colour {
	uint8 r, g, b;
};
const Colour kHannoverColour = {40, 22, 11};
const Colour kSpeakerColour = {32, 50, 0};
const Colour kZivColour = {63, 40, 50};

const uint8 kNoTalkingGroup = 0xFF;
const uint8 kRealtimeLineTag = 1;
const uint8 kRoomVolume = 255;
const uint32 kAmbientTrackLastFrame = 25;
const uint32 kStepMillis = 75;
const uint32 kPlayerBlinkMillis = 150;
// 699 bytes, the first 233 palette entries at three bytes each; only these are restored on entry
// and dimmed during the escape.
const uint32 kFadedColourBytes = 233 * 3;
// A clip palette chunk must be exactly 768 bytes and a picture chunk exactly 1024 * 480 bytes, or
// runInterruptionClips gives up on both clips.
const uint32 kClipPaletteBytes = 768;
const uint32 kClipPictureBytes = 1024 * 480;

/** Shows a layer's frame as it stands, without marking it changed. */
void placeLayerAt(SceneLayerStack &stack, uint32 layer, uint8 frame) {
	// Setting previousImage to the current image and clearing imageChanged makes the new frame
	// count as already drawn, so it is not reported as a change; an inactive layer is left alone.
	if (SceneLayerStack::LayerState *state = stack.activeLayer(layer)) {
		state->sprite.frame = frame;
		state->sprite.previousImage = state->sprite.image();
		state->sprite.imageChanged = false;
	}
}

/** Puts a loop track and its layer back on `frame`. */
void restartTrackAt(SceneLayerStack &stack, RealtimeAnimationTracks::Track &track, uint8 frame) {
	// Direction, frame and accumulated time are reset together so the loop restarts cleanly from
	// `frame` instead of resuming mid-step.
	track.ascending = true;
	track.currentFrame = frame;
	track.elapsedMillis = 0;
	placeLayerAt(stack, track.layerIndex, frame);
}

} // namespace

Scene6090::Scene6090(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const LayerRow &row : kLayers)
		appendSceneLayer(kSceneStratumTop, row.chunk, row.images, row.frames, row.frameCount, true, row.initialFrame);
	// Both ambient layers start on frame 0 and get a loop track up to frame 25 stepping every 75
	// ms; the returned indices are kept and later looked up through track(), which rejects any
	// index outside the array.
	for (uint32 layer : {0u, 1u}) {
		placeLayerAt(_layerStack, layer, 0);
		const int32 index = appendLayerLoopTrack(*this, layer, kAmbientTrackLastFrame, kStepMillis);
		(layer == 0 ? _layer0TrackIndex : _layer1TrackIndex) = index;
	}
	restartClocks();
	// The effects player reads its samples from this room's sound archive;
	// prepareCustomGameplayLoop sets it again before each loop.
	_roomEffects.setArchive(Common::Path(_config.soundArchiveName));
}

Scene6090::~Scene6090() {}

uint8 Scene6090::layerFrame(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	// 0xFF stands for an inactive layer; callers that add one to it wrap to 0 through their uint8
	// cast.
	return state ? state->sprite.frame : 0xFF;
}

RealtimeAnimationTracks::Track *Scene6090::track(int32 index) {
	Common::Array<RealtimeAnimationTracks::Track> &tracks = _animationTracks.tracks();
	// Returns null for a negative or too large index, so a track that was never added is skipped
	// rather than read.
	return index >= 0 && (uint32)index < tracks.size() ? &tracks[index] : nullptr;
}

void Scene6090::patchChunk(uint32 chunk) {
	// Drawing into both buffers keeps the patch alive after drawCustomComposite copies the base
	// framebuffer over the scene framebuffer on every frame.
	drawArenaBlockList(*this, chunk, _surfaces.baseFramebuffer);
	drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

void Scene6090::restoreLoadedRoomColours() {
	const Common::Array<byte> &loaded = _surfaces.loadedPalette;
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Copies at most 699 bytes, fewer when either palette is shorter, then rebuilds the remap
	// table and invalidates the presented palette so the restored colours show on the next frame.
	const uint32 n = MIN<uint32>(kFadedColourBytes, MIN<uint32>(loaded.size(), palette.size()));
	for (uint32 i = 0; i < n; i++)
		palette[i] = loaded[i];
	_surfaces.rebuildPresentationPaletteRemapTable();
	invalidatePresentationPalette();
}

bool Scene6090::anySpeechRunning() {
	// True while a realtime line, a primary speaker or any sample on the speech player runs; Ziv's
	// calls start only when this is false, so they never overlap another line.
	return _realtimeSpeech.active || _speech.primaryTalking || _speech.player.isPlaying();
}

void Scene6090::restartClocks() {
	// The player's idle clock ticks every 150 ms, the four others every 75 ms.
	_playerIdleClock.reset(kPlayerBlinkMillis);
	for (RoomIntervalTimer *clock : {&_zivIdleClock, &_mechanismClock, &_zivEscapeClock, &_paletteDimClock})
		clock->reset(kStepMillis);
}

void Scene6090::resetSceneLayers() {
	// Rebuilding every layer from kLayers discards frames left by an earlier visit or by the
	// rescue; the ambient tracks keep their indices and are moved back to frames 0 and 12 only
	// when those frames lie in their range.
	_layerStack.layers().clear();
	for (const LayerRow &row : kLayers)
		appendSceneLayer(kSceneStratumTop, row.chunk, row.images, row.frames, row.frameCount, true, row.initialFrame);
	if (RealtimeAnimationTracks::Track *t = track(_layer0TrackIndex))
		if (t->firstFrame == 0)
			restartTrackAt(_layerStack, *t, 0);
	if (RealtimeAnimationTracks::Track *t = track(_layer1TrackIndex))
		if (t->firstFrame <= 12 && 12 <= t->lastFrame)
			restartTrackAt(_layerStack, *t, 12);
	restartClocks();
	_compositeMode = kCaptivity;
	_playerIdleFrame = _zivIdleState = _zivGestureRepeats = 0;
	_mechanismState = _exchangeStep = _hannoverPoseState = 0;
	// Counting starts at 1, so the eighth completed exchange finds the count at 8 and triggers the
	// interruption in advanceMechanism.
	_exchangeCount = 1;
	_dimThreshold = 1;
	// This also clears _scriptedSequenceRunning, which is why runCustomEntrySequence sets it again
	// after calling this method.
	_interruptionDone = _zivCallsForHelp = _interruptionRunning = _scriptedSequenceRunning = false;
	_zivEscapeLayerShown = _zivEscapeAnimating = _paletteDimming = _actorPaletteFrozen = false;
	_zivEscapeLineStarted = false;
	_savedRoomPalette.clear();
}

void Scene6090::initializeCustomPreviewState() {
	// Taken before anything below changes state; it decides the resumed branch at the end.
	const bool resumed = hasSavedActiveActorPoseForCurrentState();
	const SceneActorPose &pose = _config.defaultActorPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	GameplayState &state = _engine->gameplayState();
	// Empties every slot of inventory 0 and its item lookup, sets its count to 0 and its first
	// page to 1, and raises the inventory-changed flag.
	for (uint32 i = 0; i < kInventoryTableSize; i++) {
		state.inventorySlots[0][i] = 0;
		state.inventorySlotOfItem[0][i] = 0;
	}
	state.inventoryCounts[0] = 0;
	state.inventoryPageStart[0] = 1;
	roomFlag(*this, kFlagInventoryChanged) = 1;
	restoreLoadedRoomColours();
	resetSceneLayers();
	initializeDefaultPreviewState();
	if (resumed) {
		// The opening is not replayed: the second speaker waits in its end pose.
		setLayerFrame(kSpeakerLayer, 49);
		// State 3 steps the speaker through frames 50 to 53 from here, the same frame and state
		// the last opening step leaves, so a resumed room continues exactly as it would after a
		// full opening.
		_mechanismState = 3;
	}
}

void Scene6090::runExitSideEffectsAfterLoop() {
	// Speech, the first sound player and the room effects are stopped before the blackout, so
	// nothing keeps playing over the black palette.
	stopRealtimeSpeech();
	soundPlayer(0).stop();
	_roomEffects.stop();
	blackOutRoomPalette(*this);
}

void Scene6090::prepareCustomGameplayLoop() {
	// Zeroing each ambient track's accumulated time makes the first tick start a fresh 75-ms step.
	restartClocks();
	for (int32 index : {_layer0TrackIndex, _layer1TrackIndex})
		if (RealtimeAnimationTracks::Track *t = track(index))
			t->elapsedMillis = 0;
	_roomEffects.setArchive(Common::Path(_config.soundArchiveName));
	// This is what releases the flag when the entry sequence returned early after an interrupted
	// reveal.
	_scriptedSequenceRunning = false;
}

AmbientAudioProfile Scene6090::ambientAudioProfile() const {
	AmbientAudioProfile profile;
	profile.periodMs = kAmbientPeriodMs;
	profile.soundMode = AmbientAudioProfile::kLoopingSound;
	profile.loopingSample = 20;
	profile.soundVolume = 60;
	profile.musicMode = AmbientAudioProfile::kRandomMusic;
	profile.firstRandomMusicCue = 14;
	profile.randomMusicCueCount = 3;
	profile.randomMusicChance = 50;
	profile.musicCueVolume = 100;
	return profile;
}

// --- The composite ----------------------------------------------------------------------------

void Scene6090::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	// Starting from the base framebuffer wipes the previous composite; the layers of each mode are
	// then drawn in the order listed.
	copyBaseFramebufferToSceneFramebuffer();
	auto drawLayers = [this](std::initializer_list<uint32> layers) {
		for (uint32 layer : layers)
			drawSceneLayer(layer);
	};
	// Once the escape animation has started, its layer replaces the resting Ziv layer in the drop
	// and free composites.
	const uint32 raz = _zivEscapeLayerShown ? kZivEscapeLayer : kZivLayer;
	switch (_compositeMode) {
	case kCaptivity:
		// The player's face frames drive the bound figure while it talks.
		setLayerFrame(kCaptivePlayerLayer, drawFace ? faceFrame : _playerIdleFrame);
		drawLayers({0, 1, kCaptivePlayerLayer, kSpeakerLayer, 6, kHannoverLayer, kZivLayer});
		break;
	case kRopeRescue:
		// The rope rescue draws the rescue copies 7 to 11 instead of the captivity layers, with
		// the Ziv layer placed between the rope and the strip.
		drawLayers({0, 1, 7, 9, 11, kZivLayer, 10, 8});
		break;
	case kDrop:
		// Layer 12 holds chunk 14 on its last rescue frame, so it stays visible after the rescue.
		drawLayers({0, 1, 12, kDropLayer, raz});
		break;
	case kFree:
		drawLayers({0, 1, 12});
		// With the palette unfrozen the shared helper draws both actors; the frozen branch draws
		// the secondary frame first and passes its result as the limit for the active actor.
		if (!_actorPaletteFrozen) {
			drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
			                                  faceY, -1);
		} else {
			// The actor colours stay as they are while the room fades.
			const int limit = drawFace ? drawSecondaryActorFrame(faceFacing, faceFrame, faceX, faceY) : -1;
			if (drawActor)
				drawActiveActorFrame(facing, cel, x, y, limit);
		}
		drawSceneLayer(raz);
		break;
	default:
		break;
	}
}

// --- The tick -----------------------------------------------------------------------------------

void Scene6090::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// A debug solve request jumps straight to the interruption, and only once; after the
	// interruption has run, the request is still consumed but ignored.
	if (_engine->consumeDebugSceneSolveRequest(kRoom) && !_interruptionDone) {
		runDelayedInterruption();
		return;
	}
	if (_compositeMode == kCaptivity) {
		// While the player's subtitle is up, the bound figure holds frame 0 and its clock
		// restarts, so a blink never starts mid-line.
		if (_speech.secondaryOverlay.visible) {
			_playerIdleFrame = 0;
			_playerIdleClock.elapsedMillis = 0;
		} else {
			// Each 150-ms step either ends a blink by returning from frame 4 to 0, or starts one
			// when roomRandom returns 0, so a blink lasts exactly one step.
			for (uint32 n = _playerIdleClock.advance(elapsedMs); n > 0; n--) {
				if (_playerIdleFrame == 4)
					_playerIdleFrame = 0;
				else if (roomRandom(*this, 14) == 0)
					_playerIdleFrame = 4;
			}
		}
	}
	// Once the escape layer is shown, the idle gestures stop for good and only the escape frames
	// advance.
	if (!_zivEscapeLayerShown)
		advanceZivIdle(elapsedMs);
	else if (_zivEscapeAnimating)
		advanceEscapeAnimation(elapsedMs);
	// The loop re-checks the flag because dimEscapePaletteStep clears it on its last step or on a
	// short palette, and that must end the catch-up at once.
	if (_paletteDimming)
		for (uint32 n = _paletteDimClock.advance(elapsedMs); n > 0 && _paletteDimming; n--)
			dimEscapePaletteStep();
	// The mechanism moves only in captivity and only while no blocking sequence or interruption
	// owns the layers.
	if (!_scriptedSequenceRunning && !_interruptionRunning && _compositeMode == kCaptivity)
		advanceMechanism(elapsedMs);
}

void Scene6090::advanceZivIdle(uint32 elapsedMillis) {
	// State 0 is rest, state 1 shows frame 1 for one 75-ms step, and state 2 plays frames 2 to 7
	// in repeated passes; once _zivCallsForHelp is set, a gesture starts when roomRandom(19)
	// returns 0 instead of roomRandom(99).
	for (uint32 n = _zivIdleClock.advance(elapsedMillis); n > 0; n--) {
		switch (_zivIdleState) {
		case 0:
			if (roomRandom(*this, _zivCallsForHelp ? 19 : 99) == 0) {
				setLayerFrame(kZivLayer, 2);
				_zivIdleState = 2;
				// For example, roomRandom returning 3 gives 5 passes over frames 2 to 7 before the
				// layer returns to frame 0.
				_zivGestureRepeats = (uint8)(2 + roomRandom(*this, 5));
			} else if (roomRandom(*this, 39) == 0) {
				setLayerFrame(kZivLayer, 1);
				_zivIdleState = 1;
			}
			break;
		case 1:
			setLayerFrame(kZivLayer, 0);
			_zivIdleState = 0;
			break;
		case 2: {
			const uint8 frame = layerFrame(kZivLayer);
			if (frame == 7) {
				_zivGestureRepeats = _zivGestureRepeats > 0 ? _zivGestureRepeats - 1 : 0;
				setLayerFrame(kZivLayer, _zivGestureRepeats == 0 ? 0 : 2);
				if (_zivGestureRepeats == 0)
					_zivIdleState = 0;
				break;
			}
			setLayerFrame(kZivLayer, (uint8)(frame + 1));
			// This is checked on every gesture step, so a call that could not start because speech
			// was running starts on a later step.
			if (_zivCallsForHelp && !anySpeechRunning())
				startRealtimePrimarySpeechLine(kText, 33, 50, 120, kZivColour.r, kZivColour.g, kZivColour.b,
				                               kNoTalkingGroup, kRealtimeLineTag, kRoomVolume);
			break;
		}
		default:
			break;
		}
	}
}

void Scene6090::advanceMechanism(uint32 elapsedMillis) {
	if (_interruptionRunning)
		return;
	// Each 75-ms step moves the speaker layer by one state and then advances Hannover's pose, so
	// both move at the same pace; the loop stops as soon as an interruption starts.
	for (uint32 n = _mechanismClock.advance(elapsedMillis); n > 0 && !_interruptionRunning; n--) {
		const uint8 frame = layerFrame(kSpeakerLayer);
		const uint8 next = (uint8)(frame + 1);
		// An exchange runs like this: in state 3 the speaker idles; in state 4 it turns while
		// advanceHannoverPose turns Hannover, starts his line and sets _exchangeStep to 1; state 0
		// sees that and enters 5, which turns to frame 6; state 1 waits out Hannover's line,
		// answers and sets step 2 so Hannover turns away; after the answer the speaker turns back
		// through states 6 and 7 into 3.
		switch (_mechanismState) {
		case 0:
			if (_exchangeStep == 1) {
				setLayerFrame(kSpeakerLayer, 1);
				_mechanismState = 5;
			}
			break;
		case 5:
			if (frame == 6)
				_mechanismState = 1;
			else
				setLayerFrame(kSpeakerLayer, next);
			break;
		case 1:
			if (_realtimeSpeech.active)
				break;
			if (_exchangeStep == 1) {
				_exchangeStep = 2;
				// Group 1 drives this line's mouth frames on the speaker layer, and
				// _mechanismState 1 selects base frame 7 in primarySpeechAnimationBaseFrame.
				startRealtimePrimarySpeechLine(kText, 27, 210, 130, kSpeakerColour.r, kSpeakerColour.g,
				                               kSpeakerColour.b, 1, kRealtimeLineTag, 50);
				break;
			}
			// The answer has ended: turn back, and after the eighth exchange the interruption.
			_exchangeStep = 0;
			setLayerFrame(kSpeakerLayer, 12);
			_mechanismState = 6;
			// The count reaches 8 only after seven increments, so the interruption follows the
			// eighth answer; the count stops at 255 instead of wrapping to 0.
			if (_exchangeCount == 8 && !_interruptionDone)
				runDelayedInterruption();
			else if (_exchangeCount < 0xFF)
				_exchangeCount++;
			break;
		case 6:
			if (frame == 17) {
				setLayerFrame(kSpeakerLayer, 43);
				_mechanismState = 7;
			} else {
				setLayerFrame(kSpeakerLayer, next);
			}
			break;
		case 7:
			if (frame == 49)
				_mechanismState = 3;
			else
				setLayerFrame(kSpeakerLayer, next);
			break;
		case 3:
			// At frame 53 the loop restarts at 50, or, when roomRandom returns 0, jumps to 56 and
			// starts Hannover turning from frame 1, which begins the next exchange.
			if (frame != 53) {
				setLayerFrame(kSpeakerLayer, next);
			} else if (roomRandom(*this, 49) == 0) {
				setLayerFrame(kSpeakerLayer, 56);
				_mechanismState = 4;
				setLayerFrame(kHannoverLayer, 1);
				_hannoverPoseState = 3;
			} else {
				setLayerFrame(kSpeakerLayer, 50);
			}
			break;
		case 4:
			if (frame == 62) {
				setLayerFrame(kSpeakerLayer, 0);
				_mechanismState = 0;
			} else {
				setLayerFrame(kSpeakerLayer, next);
			}
			break;
		default:
			break;
		}
		// Called on every step, even when the speaker state did not change, so Hannover's turns
		// advance at the same 75-ms pace.
		advanceHannoverPose();
	}
}

void Scene6090::advanceHannoverPose() {
	const uint8 frame = layerFrame(kHannoverLayer);
	// Pose 3 turns Hannover through frames 1 to 4 and then starts his line; pose 1 holds until the
	// answer begins; pose 4 steps through frames 10 to 13 and then rests at frame 0.
	switch (_hannoverPoseState) {
	case 3:
		if (frame != 4) {
			setLayerFrame(kHannoverLayer, (uint8)(frame + 1));
			break;
		}
		_hannoverPoseState = 1;
		// Setting step 1 here is what releases speaker state 0 on the next step.
		_exchangeStep = 1;
		startRealtimePrimarySpeechLine(kText, 26, 180, 124, kHannoverColour.r, kHannoverColour.g, kHannoverColour.b,
		                               0, kRealtimeLineTag, 50);
		break;
	case 1:
		if (_exchangeStep == 2) {
			setLayerFrame(kHannoverLayer, 10);
			_hannoverPoseState = 4;
		}
		break;
	case 4:
		if (frame == 13) {
			setLayerFrame(kHannoverLayer, 0);
			_hannoverPoseState = 0;
		} else {
			setLayerFrame(kHannoverLayer, (uint8)(frame + 1));
		}
		break;
	default:
		break;
	}
}

uint8 Scene6090::primarySpeechAnimationBaseFrame(uint8 group) const {
	// The base frame depends on the pose the last transition left: the facing states (Hannover
	// pose 1, speaker state 1) use 5 and 7, any other state uses 18 and 28. For example, an
	// opening speaker turn with pose 2 makes the following speaker line start its mouth frames at
	// 28.
	switch (group) {
	case 0:
		return _hannoverPoseState == 1 ? 5 : 18;
	case 1:
		return _mechanismState == 1 ? 7 : 28;
	case 2:
		return 79;
	default:
		return 0;
	}
}

void Scene6090::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Group numbers index this table, matching the groups passed with each line; any other group
	// is ignored.
	static const uint32 kGroupLayers[] = {kHannoverLayer, kSpeakerLayer, kZivEscapeLayer};
	if (group < ARRAYSIZE(kGroupLayers))
		setLayerFrame(kGroupLayers[group], frame);
}

// --- Actions --------------------------------------------------------------------------------------

bool Scene6090::dispatchCustomSceneAction(uint16 actionId) {
	// Only actions 301 to 313 belong to this room; returning false leaves every other action to
	// the caller.
	if (actionId < 301 || actionId > 313)
		return false;
	switch (actionId) {
	case 301:
		beginSecondarySpeechLine(1, (uint8)roomRandom(*this, 1));
		break;
	case 303:
		if (!_interruptionDone) {
			beginSecondarySpeechLine(1, (uint8)roomRandom(*this, 1));
		} else if (_exchangeStep == 0) {
			beginSecondarySpeechLine(3, 0);
		} else {
			stopRealtimeSpeech();
			runRopeRescueSequence();
		}
		break;
	case 313:
		// The choice depends on whether the speaker is in its idle loop, state 3.
		beginSecondarySpeechLine(_mechanismState == 3 ? 14 : 13, 0);
		break;
	default:
		// Every other action passes its number minus 300 with variant 0; for example, action 305
		// calls beginSecondarySpeechLine(5, 0).
		beginSecondarySpeechLine(actionId - 300, 0);
		break;
	}
	return true;
}

// --- The interruption -------------------------------------------------------------------------------

/** The subtitle of the line said over the first clip, kept up across the change of clip. */
struct Scene6090::ClipSubtitle {
	// restored comes from restoredContentEnabled and decides whether the interruption line gets a
	// subtitle; pending stays true until the voice has stopped and the duration has run out.
	bool restored = false;
	bool pending = false;
	uint32 startMillis = 0;
	uint32 durationMillis = 0;
};

void Scene6090::runDelayedInterruption() {
	// Puts the speaker into the same turn-back as the end of an exchange, so after the clips the
	// mechanism resumes from state 6.
	stopRealtimeSpeech();
	_exchangeStep = 0;
	setLayerFrame(kSpeakerLayer, 12);
	_mechanismState = 6;
	// Set before the clips so that advanceMechanism stays idle if the tick runs during them; it is
	// cleared only after the follow-up line.
	_interruptionRunning = true;
	runInterruptionClips();
	// Clips that failed to load still count: the interruption is not offered again.
	_interruptionDone = true;
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(kText, 25);
	_interruptionRunning = false;
}

void Scene6090::startInterruptionLine(ClipSubtitle &subtitle) {
	// Without restored content, only the voice sample of text 15, variant 24, plays, with no
	// subtitle and no duration tracking.
	if (!subtitle.restored) {
		uint16 record = 0, sample = 0;
		uint8 parts = 0;
		if (getStage003Cue(kText, 24, record, parts, sample) && sample != 0)
			_speech.player.playSample(sample, 100, false, nullptr, 0);
		return;
	}
	subtitle.startMillis = g_system->getMillis();
	const bool voiced = startSecondarySpeechLine(kText, 24, false);
	SpeechOverlay &overlay = _speech.secondaryOverlay;
	calculateSpeechOverlayBounds(overlay, 320, 100, true, _activeActorY);
	// A voiced line lasts as long as its sample, but at least 750 ms; a silent one lasts 1100 ms
	// per subtitle line, but at least 1200 ms, so a two-line subtitle stays up for 2200 ms and a
	// one-line one for 1200 ms.
	subtitle.durationMillis = voiced ? MAX<uint32>(_speech.player.lastSampleDurationMillis(), 750)
	                                 : MAX<uint32>(overlay.lines.size() * 1100, 1200);
	subtitle.pending = true;
	// The clip's palette replaced the room's: the subtitle colour is set again.
	setPaletteEntry6Bit(overlay.colour, 63, 63, 63);
}

bool Scene6090::playInterruptionClip(const Common::Array<byte> &clip, uint32 frameCount, uint32 lastFrame,
                                     bool firstClip, ClipSubtitle &subtitle) {
	for (uint32 f = 0;; f++) {
		if (roomInterrupted(*this))
			return false;
		// The line starts on frame 4 of the first clip only.
		if (firstClip && f == 4)
			startInterruptionLine(subtitle);
		// Checked once per frame: the subtitle clears only when the voice has ended and its
		// duration has passed since startMillis.
		if (subtitle.pending && !_speech.player.isPlaying() &&
		    g_system->getMillis() - subtitle.startMillis >= subtitle.durationMillis) {
			clearSpeechOverlay();
			subtitle.pending = false;
		}
		drawClipFrameDeltaFromResource(clip, 0, clip.size(), frameCount, (uint8)f);
		presentFrame(nullptr, nullptr, true);
		// lastFrame is inclusive, so the first clip shows frames 0 to 45: 46 frames about 75 ms
		// apart, roughly 3.4 s.
		if (f >= lastFrame)
			return true;
		// A true result from the wait ends the clip early and reports it as skipped.
		if (waitDeltaClipFrameMillis(kStepMillis))
			return false;
	}
}

bool Scene6090::runInterruptionClips() {
	struct Clip {
		uint32 firstChunk;
		uint32 frameCount;
		uint32 lastFrame;
		Common::Array<byte> palette;
		Graphics::ManagedSurface picture;
		Common::Array<byte> delta;
	};
	// Each clip's three chunks follow its first one in this order: palette, full picture, then
	// frame deltas. The first clip therefore uses chunks 19 to 21 and the second 22 to 24.
	Clip clips[2] = {{19, 47, 45, {}, {}, {}}, {22, 56, 54, {}, {}, {}}};
	// After the first failure, && skips loading the rest, and one bad chunk in either clip cancels
	// both clips.
	bool loaded = true;
	for (Clip &clip : clips) {
		clip.palette.resize(kClipPaletteBytes);
		clip.picture.create(kRoomWidth, kRoomHeight);
		const ChunkArchive &archive = _resources.archive;
		// A palette or picture shorter than its fixed size is as unusable as a missing one.
		loaded = loaded && loadFixedChunk(clip.firstChunk, clip.palette, kClipPaletteBytes) &&
		         archive.chunkSize(clip.firstChunk) == kClipPaletteBytes &&
		         loadFixedChunk(clip.firstChunk + 1, clip.picture, kClipPictureBytes) &&
		         archive.chunkSize(clip.firstChunk + 1) == kClipPictureBytes &&
		         loadVariableChunk(clip.firstChunk + 2, clip.delta) && !clip.delta.empty();
	}
	// Nothing has been drawn on this path yet, so the room stays as it was.
	if (!loaded) {
		warning("Scene 6090 failed to load an interruption clip resource");
		return false;
	}
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// The current composite and palette are copied so the room can be put back exactly once the
	// clips have replaced both.
	Graphics::ManagedSurface keptFrame(composite.w, composite.h);
	keptFrame.blitFrom(composite);
	const Common::Array<byte> keptPalette = _surfaces.workingPalette;
	ClipSubtitle subtitle;
	subtitle.restored = _engine->restoredContentEnabled();
	for (uint32 i = 0; i < 2; i++) {
		Clip &clip = clips[i];
		// Each clip starts from a blacked-out palette and then takes the clip's 768 bytes, or
		// fewer if the working palette is shorter.
		blackOutRoomPalette(*this);
		Common::Array<byte> &palette = _surfaces.workingPalette;
		for (uint32 b = 0; b < kClipPaletteBytes && b < palette.size(); b++)
			palette[b] = clip.palette[b];
		invalidatePresentationPalette();
		// The second clip's palette also overwrites the subtitle colour entry, so a subtitle still
		// on screen is set back to white.
		if (i == 1 && subtitle.restored && _speech.secondaryOverlay.visible)
			setPaletteEntry6Bit(_speech.secondaryOverlay.colour, 63, 63, 63);
		composite.blitFrom(clip.picture);
		// A skip in the first clip moves on to the second.
		playInterruptionClip(clip.delta, clip.frameCount, clip.lastFrame, i == 0, subtitle);
	}
	// A subtitle still pending at the end is removed before the room returns.
	if (subtitle.restored)
		clearSpeechOverlay();
	blackOutRoomPalette(*this);
	composite.blitFrom(keptFrame);
	// Putting back the saved palette, rebuilding the remap and presenting a frame restores the
	// room view without waiting for the next tick.
	_surfaces.workingPalette = keptPalette;
	_surfaces.rebuildPresentationPaletteRemapTable();
	invalidatePresentationPalette();
	presentFrame(nullptr, nullptr, true);
	return true;
}

// --- The rope rescue --------------------------------------------------------------------------------

void Scene6090::setRescueFrame(uint8 frame) {
	// All five rescue tables have 48 entries, so one frame index keeps the player, Hannover,
	// speaker, strip and rope layers in step.
	for (uint32 layer = kFirstRescueLayer; layer <= kLastRescueLayer; layer++)
		setLayerFrame(layer, frame);
}

void Scene6090::startEscapeAnimation() {
	// The escape starts from frame 0, and the line flag is cleared so advanceEscapeAnimation can
	// start Ziv's call once.
	setLayerFrame(kZivEscapeLayer, 0);
	_zivEscapeLayerShown = true;
	_zivEscapeAnimating = true;
	_zivEscapeClock.reset(kStepMillis);
	_zivEscapeLineStarted = false;
}

void Scene6090::startPaletteDimming() {
	// The palette at this moment becomes the reference that every dimming step compares against.
	_savedRoomPalette = _surfaces.workingPalette;
	_paletteDimClock.reset(kStepMillis);
	_dimThreshold = 1;
	_paletteDimming = true;
}

void Scene6090::runRopeRescueSequence() {
	const bool restored = _engine->restoredContentEnabled();
	auto zivSays = [this](uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(kText, variant, 228, 120, kZivColour.r, kZivColour.g, kZivColour.b,
		                                         2);
	};
	// This keeps the mechanism stopped for the rest of the scene; no exit from this method clears
	// it.
	_scriptedSequenceRunning = true;
	_engine->gameplayState().ambientMusicCue = 17;
	_engine->gameplayMusic().playMusicCue(17, 100, false);
	_compositeMode = kRopeRescue;
	// 46 steps of 75 ms, about 3.45 s, with a patch or a sound added at steps 8, 25, 33 and 36. An
	// interruption only breaks the loop, so the final frame and everything after it still run; a
	// true wait result abandons the sequence.
	for (uint8 i = 0; i < 46; i++) {
		if (roomInterrupted(*this))
			break;
		if (i == 8) {
			patchChunk(11);
		} else if (i == 25) {
			_speech.player.stop();
			soundPlayer(0).playSample(22, 100, false);
		} else if (i == 33) {
			soundPlayer(0).playSample(31, 100, false);
		} else if (i == 36) {
			_roomEffects.playSample(25, 75, false);
		}
		setRescueFrame(i);
		if (waitSceneMillis(kStepMillis, false))
			return;
	}
	// Frame 46 is drawn and presented directly because the loop ends without another wait.
	setRescueFrame(46);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	soundPlayer(0).stop();
	// From here advanceZivIdle makes Ziv's gestures more likely and lets them call out.
	_zivCallsForHelp = true;
	patchChunk(12);

	// Free: the second speaker's remark, the player's answer and the walk to the edge.
	setActiveActorPose(383, 247, 5, 0);
	_compositeMode = kFree;
	startRealtimePrimarySpeechLine(kText, 30, 318, 80, kSpeakerColour.r, kSpeakerColour.g, kSpeakerColour.b,
	                               kNoTalkingGroup, kRealtimeLineTag, kRoomVolume);
	if (waitForRealtimeSpeech(false))
		return;
	beginSecondarySpeechLine(kText, 31);
	// The sequence stops if the line is cut or the walk does not reach its target.
	if (stopAfterLine() || !walkActiveActorTo(170, 280, 5, 0, false))
		return;

	// The drop.
	_compositeMode = kDrop;
	// Frames 0 to 8 play at 75 ms each, with chunk 13 patched and a sample played at frame 4;
	// frame 9 is then drawn and presented to finish.
	for (uint8 j = 0; j <= 8; j++) {
		if (roomInterrupted(*this))
			break;
		if (j == 4) {
			patchChunk(13);
			_roomEffects.playSample(23, 50, false);
		}
		setLayerFrame(kDropLayer, j);
		if (waitSceneMillis(kStepMillis, false))
			return;
	}
	setLayerFrame(kDropLayer, 9);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);

	// Raz breaks free while the room goes dark.
	stopRealtimeSpeech();
	setActiveActorPose(_activeActorX, _activeActorY, 2, 0);
	_compositeMode = kFree;
	startEscapeAnimation();
	beginSecondarySpeechLine(kText, 34);
	if (stopAfterLine() || !walkActiveActorTo(240, 277, 4, 0, false))
		return;
	startPaletteDimming();
	_paletteDimming = !restored;
	_actorPaletteFrozen = true;
	// Only advanceEscapeAnimation clears _zivEscapeAnimating, so this loop depends on the waits
	// running the tick; it ends once frame 78 is passed or on an interruption.
	while (_zivEscapeAnimating && !roomInterrupted(*this))
		if (waitSceneMillis(25, false))
			return;
	stopRealtimeSpeech();
	// Frame 79 is the base of animation group 2, which zivSays uses for Ziv's lines.
	setLayerFrame(kZivEscapeLayer, 79);
	zivSays(35);
	if (stopAfterLine())
		return;
	if (restored) {
		beginSecondarySpeechLine(kText, 32);
		if (stopAfterLine())
			return;
		// The clock restarts so the delayed dimming begins with a full 75-ms step.
		_paletteDimClock.reset(kStepMillis);
		_paletteDimming = true;
	}
	static const struct {
		bool ziv;
		uint8 variant;
	} kClosingLines[] = {{true, 36}, {false, 37}, {true, 38}, {false, 39}, {true, 40}};
	// Ziv and the player alternate, with Ziv first and last.
	for (const auto &line : kClosingLines) {
		if (line.ziv)
			zivSays(line.variant);
		else
			beginSecondarySpeechLine(kText, line.variant);
		if (stopAfterLine())
			return;
	}
	soundPlayer(0).playSample(21, 100, false);
	if (waitSceneMillis(2000, false))
		return;
	beginSecondarySpeechLine(kText, 41);
	if (stopAfterLine())
		return;
	// Reached only when no line was cut and no wait returned true.
	setRoomState(*this, kClosingState);
}

void Scene6090::advanceEscapeAnimation(uint32 elapsedMillis) {
	// Each 75-ms step adds one frame, and a step that finds frame 78 or more ends the animation,
	// so from frame 0 it runs 78 steps, about 5.9 s.
	for (uint32 n = _zivEscapeClock.advance(elapsedMillis); n > 0 && _zivEscapeAnimating; n--) {
		const uint8 frame = layerFrame(kZivEscapeLayer);
		if (frame > 77) {
			_zivEscapeAnimating = false;
			break;
		}
		setLayerFrame(kZivEscapeLayer, (uint8)(frame + 1));
		// Ziv's call starts once, on the first step past frame 26 when no speech is running.
		if (frame + 1 > 26 && !_zivEscapeLineStarted && !anySpeechRunning()) {
			_zivEscapeLineStarted = true;
			startRealtimePrimarySpeechLine(kText, 33, 228, 120, kZivColour.r, kZivColour.g, kZivColour.b,
			                               kNoTalkingGroup, kRealtimeLineTag, kRoomVolume);
		}
	}
}

void Scene6090::dimEscapePaletteStep() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// A short palette ends the dimming at once and leaves the palette untouched.
	if (_savedRoomPalette.size() < kFadedColourBytes || palette.size() < kFadedColourBytes) {
		_paletteDimming = false;
		return;
	}
	// Step t lowers each nonzero component whose saved value is at least t; a component saved at
	// 10 is lowered ten times, on steps 1 to 10, while brighter ones keep fading longer.
	for (uint32 i = 0; i < kFadedColourBytes; i++)
		if (_savedRoomPalette[i] >= _dimThreshold && palette[i] != 0)
			palette[i]--;
	invalidatePresentationPalette();
	// The threshold stops at 63, the largest 6-bit value, so dimming lasts 63 steps, about 4.7 s
	// at 75 ms each.
	if (_dimThreshold >= 63)
		_paletteDimming = false;
	else
		_dimThreshold++;
}

// --- The opening --------------------------------------------------------------------------------------

namespace {

/** One step of the opening conversation. */
struct OpeningStep {
	// A turn plays a transition on the speaker or Hannover layer and then sets that layer's state;
	// each line kind speaks variant `first` of text 15 at a fixed position, and kHannoverLowLine
	// places Hannover's subtitle at 188, 122 instead of 180, 124.
	enum Kind : uint8 { kSpeakerTurn, kHannoverTurn, kSpeakerLine, kHannoverLine, kHannoverLowLine, kPlayerLine };
	Kind kind;
	uint8 first;      ///< turns: the first frame; lines: the variant of text 15
	uint8 last;       ///< turns: the last frame, where the layer rests
	uint8 frameMillis;
	uint8 pose;       ///< turns: the speaker's state or Hannover's pose afterwards
	bool backToRest;  ///< turns: the layer goes to frame 0 afterwards
};

using S = OpeningStep;
// The last step leaves the speaker at frame 49 in state 3, the same place the resumed preview puts
// it, so the mechanism continues from there.
const OpeningStep kOpening[] = {
    {S::kSpeakerTurn, 17, 27, 40, 2, false},  {S::kSpeakerLine, 6, 0, 0, 0, false},
    {S::kHannoverTurn, 0, 4, 40, 1, false},   {S::kHannoverLine, 7, 0, 0, 0, false},
    {S::kSpeakerTurn, 32, 42, 40, 0, false},  {S::kHannoverTurn, 9, 13, 40, 0, true},
    {S::kSpeakerTurn, 17, 27, 40, 2, false},  {S::kSpeakerLine, 8, 0, 0, 0, false},
    {S::kPlayerLine, 9, 0, 0, 0, false},      {S::kHannoverTurn, 13, 17, 75, 2, false},
    {S::kHannoverLowLine, 10, 0, 0, 0, false}, {S::kSpeakerTurn, 32, 42, 40, 0, false},
    {S::kHannoverTurn, 22, 26, 75, 0, true},  {S::kPlayerLine, 11, 0, 0, 0, false},
    {S::kSpeakerTurn, 17, 27, 40, 2, false},  {S::kHannoverTurn, 13, 17, 75, 2, false},
    {S::kHannoverLowLine, 12, 0, 0, 0, false}, {S::kSpeakerTurn, 32, 42, 40, 0, false},
    {S::kHannoverTurn, 22, 26, 75, 0, true},  {S::kSpeakerTurn, 17, 27, 40, 2, false},
    {S::kSpeakerLine, 13, 0, 0, 0, false},    {S::kPlayerLine, 14, 0, 0, 0, false},
    {S::kSpeakerLine, 15, 0, 0, 0, false},    {S::kHannoverTurn, 0, 4, 40, 1, false},
    {S::kHannoverLine, 16, 0, 0, 0, false},   {S::kSpeakerTurn, 32, 42, 40, 0, false},
    {S::kHannoverTurn, 9, 13, 40, 0, true},   {S::kPlayerLine, 17, 0, 0, 0, false},
    {S::kSpeakerTurn, 17, 27, 40, 2, false},  {S::kSpeakerTurn, 32, 42, 40, 0, false},
    {S::kSpeakerTurn, 0, 6, 10, 1, false},    {S::kSpeakerLine, 18, 0, 0, 0, false},
    {S::kSpeakerTurn, 11, 17, 40, 0, true},   {S::kPlayerLine, 19, 0, 0, 0, false},
    {S::kSpeakerTurn, 17, 27, 40, 2, false},  {S::kHannoverTurn, 13, 17, 75, 2, false},
    {S::kHannoverLowLine, 20, 0, 0, 0, false}, {S::kSpeakerTurn, 32, 42, 40, 0, false},
    {S::kHannoverTurn, 22, 26, 75, 0, true},  {S::kSpeakerTurn, 0, 6, 10, 1, false},
    {S::kSpeakerLine, 21, 0, 0, 0, false},    {S::kSpeakerLine, 22, 0, 0, 0, false},
    {S::kSpeakerTurn, 11, 17, 40, 0, true},   {S::kSpeakerTurn, 17, 27, 40, 2, false},
    {S::kSpeakerLine, 23, 0, 0, 0, false},    {S::kSpeakerTurn, 32, 42, 40, 0, false},
    {S::kSpeakerTurn, 42, 49, 40, 3, false},
};
static_assert(sizeof(kOpening) / sizeof(kOpening[0]) == 47, "47 steps");

} // namespace

void Scene6090::runCustomEntrySequence() {
	// The entered flag is set first, so it holds even if the reveal is interrupted.
	roomFlag(*this, kFlagEntered) = 1;
	_scriptedSequenceRunning = true;
	const SceneActorPose &pose = _config.defaultActorPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	restoreLoadedRoomColours();
	resetSceneLayers();
	// resetSceneLayers cleared the flag, so it is set again before the first frame is drawn.
	_scriptedSequenceRunning = true;
	drawPlayableComposite();
	// Interrupted: the loop start clears the running flag.
	if (runCurtainRevealFromBlack())
		return;
	if (_engine->restoredContentEnabled())
		beginSecondarySpeechLine(kText, 5);
	runOpeningConversation();
	// Released only after all 47 steps; until then the tick leaves the mechanism alone.
	_scriptedSequenceRunning = false;
}

bool Scene6090::runCurtainRevealFromBlack() {
	return Velmora::runCurtainRevealFromBlack(*this, false);
}

void Scene6090::runOpeningConversation() {
	// Every step runs: after a quit the transitions and lines return at once, the poses are still set.
	for (const OpeningStep &step : kOpening) {
		switch (step.kind) {
		case S::kSpeakerTurn:
		case S::kHannoverTurn: {
			const bool speaker = step.kind == S::kSpeakerTurn;
			const uint32 layer = speaker ? kSpeakerLayer : kHannoverLayer;
			// The transition runs from `first` to `last` at frameMillis per frame before the next
			// step; an inactive layer skips it but still gets its state.
			if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
				_animationPlayer.transitionInternal(
				    state->sprite, unskippableTransition(step.first, step.last, step.frameMillis), true);
			// A turn with backToRest returns the layer to frame 0; the state set after it then
			// picks the base frame for the next line through primarySpeechAnimationBaseFrame.
			if (step.backToRest)
				setLayerFrame(layer, 0);
			(speaker ? _mechanismState : _hannoverPoseState) = step.pose;
			break;
		}
		case S::kSpeakerLine:
			beginPrimarySpeechLineWithAnimationGroup(kText, step.first, 210, 130, kSpeakerColour.r, kSpeakerColour.g,
			                                         kSpeakerColour.b, 1);
			break;
		case S::kHannoverLine:
			beginPrimarySpeechLineWithAnimationGroup(kText, step.first, 180, 124, kHannoverColour.r,
			                                         kHannoverColour.g, kHannoverColour.b, 0);
			break;
		case S::kHannoverLowLine:
			beginPrimarySpeechLineWithAnimationGroup(kText, step.first, 188, 122, kHannoverColour.r,
			                                         kHannoverColour.g, kHannoverColour.b, 0);
			break;
		case S::kPlayerLine:
			beginSecondarySpeechLine(kText, step.first);
			break;
		}
	}
}

} // namespace Velmora
