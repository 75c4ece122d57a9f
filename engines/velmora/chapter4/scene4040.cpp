/*
 * Runs room 4040 of chapter 4, which connects to room 4030 by stairs and holds a candle that can
 * be taken. Two layers animate behind the actor: one loops and one wanders at random. Foreground
 * blocks are drawn over the actor. Arriving and leaving by the stairs plays a delta clip frame by
 * frame, with footstep sounds, a palette span swap at a set step, and ambient sound and background
 * ticks kept running between frames. The room state picks the start pose and entry, and the candle
 * flag removes its hotspot and patches the background whenever the scene state is rebuilt.
 */
#include "chapter4/scene4040.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "common/language.h"
#include "common/textconsole.h"
#include "delta_clip.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4040;
const uint32 kFrameMillis = 75;

// Layer indices follow the order of the two appendSceneLayer calls in the constructor, so
// reordering those calls swaps the layers.
const uint32 kRandomLayer = 0;
const uint32 kLoopLayer = 1;
const uint8 kLayerFrames = 26;

const uint32 kUpperForeground = 6;
const uint32 kForegroundA = 5;
const uint32 kForegroundB = 7;
const int32 kUpperForegroundMaxY = 392;

const uint32 kDownClip = 9;
const uint32 kUpClip = 10;
const uint32 kDownPalette = 11;
const uint32 kUpPalette = 12;
const uint32 kCandleChunk = 14;
const uint32 kNoCandlePatch = 15;
const uint8 kCandleItemHotspot = 8;

// Clip steps at which a footstep sound plays; step 0 is the first clip frame. Each table has 10
// entries, and because the elements are uint8, sizeof gives that count.
const uint8 kStairArriveFootsteps[] = {3, 9, 15, 21, 27, 33, 39, 46, 52, 58};
const uint8 kStairLeaveFootsteps[] = {3, 9, 15, 23, 29, 35, 41, 47, 53, 59};
// Clip steps at which applyActorPaletteSpan switches to the clip's second palette chunk.
const int32 kArrivePaletteStep = 53;
const int32 kLeavePaletteStep = 8;

// The span covers bytes 624 to 698 of a palette. kPaletteSpanEnd is exclusive and is the minimum
// size every source and target must have.
const uint32 kPaletteSpanStart = 624;
const uint32 kPaletteSpanBytes = 75;
const uint32 kPaletteSpanEnd = kPaletteSpanStart + kPaletteSpanBytes; // 699

const uint8 kSubtitleColour[3] = {0, 17, 0};

const SceneActorPose kSidePose = {650, 296, 1};
const SceneActorPose kStairsPose = {402, 369, 2};

// The wandering layer only comes to rest on frames not listed here. A tick that ends its run on
// one of these frames takes one more frame in the same direction.
bool isInBetweenFrame(uint8 f) {
	return f == 1 || f == 3 || f == 6 || f == 8 || f == 11 || f == 13;
}

bool inTable(const uint8 *table, uint32 count, uint32 value) {
	for (uint32 i = 0; i < count; i++)
		if (table[i] == value)
			return true;
	return false;
}

} // namespace

// Both layers are 26 frames long. The loop track runs layer 1 from frame 0 to 25 at 75 ms a frame,
// and only when that layer is active, so _loopTrackIndex may stay unset.
Scene4040::Scene4040(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 13, kLayerFrames, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 8, kLayerFrames, nullptr, 0, true, 0);
	if (_layerStack.activeLayer(kLoopLayer)) {
		_layerStack.setLayerFrame(kLoopLayer, 0);
		_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, kLayerFrames - 1, kFrameMillis);
	}
}

Scene4040::~Scene4040() {}

bool Scene4040::isSpanishDemo() const {
	return _engine->isDemo() && _engine->getLanguage() == Common::ES_ESP;
}

AmbientAudioProfile Scene4040::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

void Scene4040::prepareCustomGameplayLoop() {
	setPaletteEntry6Bit(kPrimarySpeechColour, kSubtitleColour[0], kSubtitleColour[1], kSubtitleColour[2]);
}

void Scene4040::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	prepareCustomGameplayLoop();
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	_backgroundFrame = 0;
	_backgroundPhase = 0;
	_backgroundStepsLeft = 0;
	_backgroundTimer.reset(kFrameMillis);
	// Arriving from the ledge starts the actor at the side pose (650,296); every other state
	// starts at the stairs pose (402,369).
	const SceneActorPose &pose = currentRoomState(*this) == C4::kState4040FromLedge ? kSidePose : kStairsPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
}

bool Scene4040::applyActorPaletteSpan(uint32 chunk) {
	const uint32 size = _resources.slotSize(chunk);
	const uint32 offset = _resources.slotOffset(chunk);
	// Checks both palettes, the chunk size and the arena bounds before copying. Offset is compared
	// with the arena size first so that the unsigned subtraction cannot wrap.
	if (_surfaces.loadedPalette.size() < kPaletteSpanEnd || _surfaces.workingPalette.size() < kPaletteSpanEnd ||
	    size < kPaletteSpanEnd || offset > _resources.arena.size() ||
	    _resources.arena.size() - offset < kPaletteSpanEnd) {
		warning("%s actor palette chunk %u is truncated", sceneDebugName(), chunk);
		return false;
	}
	const byte *span = &_resources.arena[offset + kPaletteSpanStart];
	// The same 75 bytes go into the loaded and working palettes, so later fades start from the new
	// colours.
	memcpy(&_surfaces.loadedPalette[kPaletteSpanStart], span, kPaletteSpanBytes);
	memcpy(&_surfaces.workingPalette[kPaletteSpanStart], span, kPaletteSpanBytes);
	invalidatePresentationPalette();
	return true;
}

// --- The gameplay tick ------------------------------------------------------------------

void Scene4040::advanceCustomGameplayLoop(uint32 elapsedMs) {
	updateAmbientSounds(elapsedMs);
	advanceBackgroundTicks(elapsedMs);
}

void Scene4040::advanceBackgroundTicks(uint32 elapsedMs) {
	// The timer yields the number of whole 75 ms periods elapsed, and each one runs one random
	// tick, so a 160 ms gap runs two.
	for (uint32 n = _backgroundTimer.advance(elapsedMs); n > 0; n--)
		advanceRandomBackgroundTick();
}

// A small state machine. Phase 0 idles, 1 steps forward, 2 steps backward, 3 runs on to frame 24,
// and 4 holds there. For example, from f=2 in phase 1 with one step left, f becomes 3; since 3 is
// in-between it moves on to 4; the next tick finds 4 at rest and returns to phase 0.
void Scene4040::advanceRandomBackgroundTick() {
	uint8 f = _backgroundFrame;
	switch (_backgroundPhase) {
	case 0:
		if (roomRandom(*this, 14) == 0) {
			_backgroundPhase = roomRandom(*this, 1) == 0 ? 1 : 2;
			_backgroundStepsLeft = (uint8)roomRandom(*this, 9);
		}
		break;
	case 1:
		// Frame 25 is only set when leaving phase 4; the next forward tick wraps it to 0.
		if (f == 25) {
			f = 0;
			break;
		}
		if (_backgroundStepsLeft > 0) {
			if (f <= 13) {
				f++;
			} else if (roomRandom(*this, 1) == 1) {
				_backgroundPhase = 3;
				f++;
				_backgroundStepsLeft = 0;
				break;
			} else {
				_backgroundPhase = 2;
				f = 13;
			}
			if (--_backgroundStepsLeft > 0)
				break;
		}
		if (isInBetweenFrame(f))
			f++;
		else
			_backgroundPhase = 0;
		break;
	case 2:
		if (_backgroundStepsLeft > 0) {
			// Stepping back from frame 0 bounces forward to frame 1.
			if (f == 0) {
				f = 1;
				_backgroundPhase = 1;
			} else {
				f--;
			}
			if (--_backgroundStepsLeft > 0)
				break;
		}
		if (isInBetweenFrame(f))
			f--;
		else
			_backgroundPhase = 0;
		break;
	case 3:
		if (f <= 23)
			f++;
		else
			_backgroundPhase = 4;
		break;
	case 4:
		if (roomRandom(*this, 19) == 0) {
			_backgroundPhase = 1;
			_backgroundStepsLeft = (uint8)roomRandom(*this, 14);
			f = 25;
		}
		break;
	default:
		_backgroundPhase = 0;
		break;
	}
	_backgroundFrame = f;
	_layerStack.setLayerFrame(kRandomLayer, f);
}

void Scene4040::updateAmbientSounds(uint32 elapsedMs) {
	RoomSounds::keepBackgroundSample(*this, soundPlayer(1), _lastAmbientSample, 10);
	RoomSounds::advanceAccents(*this, soundPlayer(2), _ambientSampleElapsedMillis, elapsedMs, _lastAccentSample,
	                           {25, 50, 4, 5});
}

// --- Drawing and walking ------------------------------------------------------------------

void Scene4040::drawForegroundBlocks(int32 actorY) {
	// The upper foreground block is drawn only while the actor's y is 392 or less.
	if (actorY <= kUpperForegroundMaxY)
		drawArenaBlockList(*this, kUpperForeground, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, kForegroundA, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, kForegroundB, _surfaces.sceneFramebuffer);
}

void Scene4040::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	// An action overlay that replaces the actor draws its own picture, so the foreground blocks
	// are skipped.
	if (_overlayPlayer.active && _overlayPlayer.replacesActor)
		return;
	drawForegroundBlocks(actorY);
}

bool Scene4040::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Clamps x to 282..1023 and y to 0..479. The downward search starts one row below y, so y=300
	// with rows 301 to 339 blocked becomes 340. If nothing below is walkable, the search scans up
	// from 479, ending at 0 when the column has no walkable row. The result is true in every case.
	x = CLIP(x, 282, 1023);
	if (y < 0)
		y = 0;
	if (y > 479)
		y = 479;
	if (y < 479) {
		for (int row = y + 1; row <= 478; row++) {
			if (walkableMaskAt(x, row)) {
				y = row;
				return true;
			}
		}
		y = 479;
	}
	for (; y > 0; y--)
		if (walkableMaskAt(x, y))
			return true;
	return true;
}

bool Scene4040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	prepareCustomGameplayLoop();
	// Runs on every rebuild, so a taken candle stays removed after reloads and room re-entry.
	if (roomFlag(*this, C4::kFlagCandleTaken) != 0) {
		RoomHotspotEdits edits(*this);
		edits.remove(kCandleItemHotspot);
		edits.patch(kNoCandlePatch);
	}
	finishRoomStateRebuild(*this);
	return true;
}

// --- The stair clips ----------------------------------------------------------------------

bool Scene4040::drawStairClipStep(uint32 chunk, uint32 step, bool warn) {
	copyBaseFramebufferToSceneFramebuffer();
	drawLayerStack(kSceneStratumBehindActor);
	byte *pixels = framebufferPixels(_surfaces.sceneFramebuffer);
	const uint32 offset = _resources.slotOffset(chunk);
	const uint32 size = _resources.slotSize(chunk);
	// Delta frames build on one another, so frames 0 to step are decoded again over a fresh
	// background each time. The warning reports the requested step, not the frame that failed.
	for (uint32 f = 0; f <= step && f < kStairClipFrames; f++) {
		if (!drawResourceDeltaClipFrame(_resources.arena, offset, size, kStairClipFrames, (uint8)f, pixels,
		                                framebufferByteCount())) {
			if (warn)
				warning("%s failed to decode stair clip chunk %u frame %u", sceneDebugName(), chunk, step);
			return false;
		}
	}
	return true;
}

bool Scene4040::runStairDeltaClip(uint32 chunk, const uint8 *footstepSteps, uint32 footstepCount, int32 paletteStep,
                                  uint32 paletteChunk, bool fadeIn) {
	if (_resources.slotSize(chunk) == 0) {
		warning("%s stair clip chunk %u is unavailable", sceneDebugName(), chunk);
		return false;
	}
	uint32 step = 0;
	for (;; step++) {
		// Each pass draws and presents one step and then advances audio, animation tracks and the
		// wandering layer by 75 ms. A true result from waitDeltaClipFrameMillis ends the loop
		// early.
		if (roomInterrupted(*this))
			break;
		if ((int32)step == paletteStep && _resources.slotSize(paletteChunk) != 0)
			applyActorPaletteSpan(paletteChunk);
		if (inTable(footstepSteps, footstepCount, step))
			playResidentSoundEffect(1, 100);
		if (!drawStairClipStep(chunk, step, true))
			return false;
		// Step 0 either fades in from black or simply presents. The ambient update with 0 ms sets
		// up the samples before the first 75 ms advance.
		if (step == 0) {
			if (fadeIn) {
				if (fadePaletteFromBlack())
					return false;
			} else {
				presentFrame(nullptr, nullptr, true);
			}
			updateAmbientSounds(0);
			updateAmbientSounds(kFrameMillis);
		} else {
			presentFrame(nullptr, nullptr, true);
			if (step == kStairClipFrames - 1)
				break;
			if (waitDeltaClipFrameMillis(kFrameMillis))
				break;
			updateAmbientSounds(kFrameMillis);
		}
		updateAmbientAudioAndMusicCues(kFrameMillis);
		_animationTracks.advance(kFrameMillis, _random);
		advanceBackgroundTicks(kFrameMillis);
	}
	// After a skip, the remaining frames are drawn and presented without waiting so the clip still
	// ends on its last picture. The result is then true unless the room was interrupted.
	if (_skipRequested && !roomInterrupted(*this)) {
		for (uint32 rest = step + 1; rest < kStairClipFrames; rest++) {
			if (!drawStairClipStep(chunk, rest, false))
				break;
			presentFrame(nullptr, nullptr, true);
		}
		consumeStepAdvanceRequest();
		_skipRequested = false;
	}
	return !roomInterrupted(*this);
}

// --- Entry and actions -----------------------------------------------------------------------

void Scene4040::runCustomEntrySequence() {
	const uint16 state = currentRoomState(*this);
	if (state == C4::kState4040FromLedge) {
		setActiveActorPose(kSidePose.x, kSidePose.y, kSidePose.facing, 0);
		drawPlayableComposite();
		if (!fadePaletteFromBlack())
			runEntryPath(kSidePose.x, kSidePose.y, kSidePose.facing, 587, 330);
		return;
	}
	if (state != C4::kState4040)
		return;
	// The down palette is applied before the arriving clip starts; the clip swaps to the up
	// palette at step 53.
	if (_resources.slotSize(kDownPalette) != 0)
		applyActorPaletteSpan(kDownPalette);
	// A missing or undecodable clip, without an interruption, falls back to the normal composite
	// with a fade-in.
	if (!runStairDeltaClip(kUpClip, kStairArriveFootsteps, sizeof(kStairArriveFootsteps), kArrivePaletteStep,
	                       kUpPalette, true) &&
	    !roomInterrupted(*this)) {
		drawPlayableComposite();
		fadePaletteFromBlack();
	}
	uint8 &remarked = roomFlag(*this, C4::kFlag4040StairsRemark);
	if (roomInterrupted(*this) || remarked != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	// The flag is set only when the line finished uninterrupted, so an interrupted remark plays
	// again on the next entry.
	if (!roomInterrupted(*this))
		remarked = 1;
}

bool Scene4040::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{302, 1}, {304, 2}, {305, 3}, {306, 4}, {307, 5},
	                                      {308, 6}, {309, 7}, {311, 9}};
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		setRoomState(*this, C4::kState4050);
		return true;
	case 303:
		// The room changes only when the down clip ran to its end or was skipped. After an
		// interruption or a missing clip the player stays here, though the action still counts as
		// handled.
		if (runStairDeltaClip(kDownClip, kStairLeaveFootsteps, sizeof(kStairLeaveFootsteps), kLeavePaletteStep,
		                      kDownPalette, false))
			setRoomState(*this, C4::kState4030FromTower);
		return true;
	case 310:
		takeCandil();
		return true;
	default:
		return false;
	}
}

void Scene4040::takeCandil() {
	uint8 &taken = roomFlag(*this, C4::kFlagCandleTaken);
	// The line plays on every use; the animation and item follow only the first time.
	beginSecondarySpeechLine(8, 0);
	if (taken != 0 || roomInterrupted(*this))
		return;
	taken = 1;
	const bool spanishDemo = isSpanishDemo();
	ActionOverlaySpec spec(kCandleChunk, 9, nullptr, 0, kFrameMillis);
	spec.skipsFinalRedraw = false;
	// The Spanish demo differs in repeatedFrame, event frame and item id.
	spec.repeatedFrame = spanishDemo ? 0 : -1;
	spec.frameEvents.push_back(sceneStateFrameEvent(spanishDemo ? 4 : 3, 1));
	runActorReplacement(spec);
	// A quit or a loaded game gives nothing; a skip still gives the candle.
	if (roomInterrupted(*this))
		return;
	addInventoryItem(spanishDemo ? C4::kItemSpanishDemoCandle : C4::kItemCandle);
	playRoomSample(*this, 1, 100);
}

} // namespace Velmora
