/*
 * Runs room 7060, where a figure and its machine share one strip that the room draws itself
 * through an 80-entry frame map from frame to image. The gameplay loop feeds elapsed time to a
 * small state machine (idle, blink, gesture, machine start, run, stop, after-run) while the figure
 * is not talking; speech sets frames directly instead. Actions run blocking overlay sequences, and
 * frame hooks from those overlays call back into handleAnimationFrameHook to swap the key-taken
 * images or start the machine. Each change of the machine's running state rebuilds hotspots, which
 * also renames the figure once the talked-before flag is set. _idleAnimationHeld stops the random
 * idle gestures during the conversation and the hand-over.
 */
#include "chapter7/scene7060.h"

#include "chapter7/chapter7_rooms.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 7060;
// Room state that marks an arrival from room 7070; it picks the pose and the entry walk.
const uint16 kFromRoom7070State = 7061;
const SceneActorPose kPose{774, 378, 4};
const SceneActorPose kFromRoom7070Pose{459, 370, 2};

const uint16 kFlagTalkedBefore = 386;
const uint16 kFlagExitUsed = 390;
const uint16 kFlagMachineDelay = 391;
// The flag grows by 8 per hand-over made without the key while it is at most 91, so it never
// passes 99. The run's later frames then last (flag + 50) x 4 ms: 12 gives 248 ms, 99 gives 596
// ms.
const uint8 kMachineDelayStep = 8;
const uint8 kMachineDelayLimit = 91;
// Only this flag value picks variant 0 of the hand-over line; every other value picks variant 1.
const uint8 kFirstHandoverDelay = 12;

const uint8 kItemMachinePart = 13;
const uint8 kItemKey = 17;

const uint32 kForegroundChunk = 5;
const uint32 kFigureChunk = 6;
const uint16 kFigureImages = 54;
const uint32 kHandsChunk = 7;
const uint32 kBehindFigureChunk = 8;
const uint16 kBehindFigureImages = 4;
const uint32 kLeftMachineChunk = 9;
const uint32 kRightMachineChunk = 10;
// The actor standing left of x 600 works the left machine part (chunk 9); from 600 on, the right
// one (chunk 10).
const int kRightPartX = 600;
const int kWalkTargetMaxX = 884;

// Frames of the figure's strip (indices into the frame map).
const uint8 kRestFrame = 1;
// Frames 53..56 of the stop run also step the behind-figure strip through images 0..3, which
// leaves it on its resting image 3.
const uint8 kBlinkFrame = 2;
const uint8 kGestureFirstFrame = 3;
const uint8 kGestureLastFrame = 22;
const uint8 kMachineStartFrame = 28;
const uint8 kMachineStartLastFrame = 32;
const uint8 kMachineRunFrame = 33;
const uint8 kMachineSlowFrame = 35;
const uint8 kMachineRunLastFrame = 44;
const uint8 kMachineStopFrame = 45;
const uint8 kChunk8FirstFrame = 53;
const uint8 kChunk8LastFrame = 56;
const uint8 kMachineStopLastFrame = 57;
const uint8 kAfterRunFrame = 71;
const uint8 kAfterRunFirstSoundFrame = 72;
const uint8 kAfterRunSecondSoundFrame = 73;
const uint8 kAfterRunLastFrame = 77;
const uint8 kRestingChunk8Frame = 3;
/** Frames whose images change once the key is taken, and the frames whose images they take. */
const uint8 kKeyTakenFrames[][2] = {{33, 58}, {37, 62}, {41, 66}, {45, 70}};

const uint32 kStepMillis = 100;
const uint32 kMachineRunStepMillis = 200;

const uint8 kMachineHotspot = 8;
const uint8 kMachineIdleHotspot = 2;
const uint8 kFigureRow = 2;
const uint8 kRenamedFigureRow = 9;
// Rows of the item name table are 41 bytes, so row 9 ends at byte 410 and the rename needs at
// least that many bytes.
const uint32 kItemNameRowBytes = 41;
const uint32 kRenameRowsNeeded = 410;
const uint8 kUnwalkableRegion = 3;

// Hook ids raised at step 4 of the hands overlay: one for the key pickup, one for the hand-over.
const uint8 kHookKeyTaken = 1;
const uint8 kHookStartMachine = 2;
const int32 kHandsHookStep = 4;

const uint8 kPlayerMenuGroup = 98;
const uint8 kFigureTextGroup = 99;
const uint8 kGoodbye = 6;
const uint16 kFigureSubtitleX = 210;
const uint16 kFigureSubtitleY = 164;
const uint8 kFigureColour[3] = {44, 63, 44};

// Image lists of the actor-replacement overlays, shown in order one entry per 100 ms step.
const uint8 kMachineRideFrames[] = {0, 9, 8, 7};
const uint8 kMachineTryFrames[] = {0, 9, 8, 7, 8, 9, 8, 7, 8, 9, 8, 7, 8, 9, 8, 7, 8, 9, 0};
const uint8 kKeyPickupFrames[] = {0, 9, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 0};
const uint8 kItem13HandoverFrames[] = {0, 8, 7, 6, 5, 4, 3, 2, 1, 1, 8, 0};
const uint8 kExitFrames[] = {0, 1, 2, 3, 4, 5, 6, 9, 8, 7, 9, 8, 7};
const uint8 kChunk10Frames[] = {0, 1, 2, 3, 4, 5, 6, 9, 8, 7, 9, 8, 7, 8, 9, 8,
                                7, 8, 9, 8, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// Index = choice + 7 x (10 x level + menu); text, reply, navigation, next menu, effect.
const RoomDialogueRow kDialogue[] = {
    {0, 2, 2, 3, 0, 1}, {1, 3, 3, 3, 0, 1}, {2, 4, 4, 3, 0, 1}, {3, 5, 5, 3, 0, 1}, {4, 6, 6, 0, 0, 0},
};

// Actions that only get a remark; dispatch hands every id its switch does not take to this table.
const RoomRemark kRemarks[] = {{301, 1}, {302, 2}, {304, 3}, {309, 7}, {310, 8}, {311, 9}, {313, 10}};

// Every overlay of this room steps at 100 ms.
ActionOverlaySpec overlay(uint32 chunk, uint32 images, const uint8 *frames, uint32 count) {
	return ActionOverlaySpec(chunk, images, frames, count, kStepMillis);
}

} // namespace

// Index is the strip frame, value the image of chunk 6 (0..53, matching its 54 images); the
// key-taken entries are copied over at run time.
const uint8 Scene7060::kChunk6BaseFrameMap[kChunk6FrameCount] = {
    0,  0,  51, 1,  2,  3,  4,  5,  6,  7,  7,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 0,  18, 19, 20, 21,
    52, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 38, 28, 26, 25, 24, 25, 26, 28, 26,
    25, 24, 23, 22, 28, 53, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 49, 0,  18, 21, 21, 21, 21, 18, 0,  0};

// The frame map starts as a copy of the base map, which rebuildChunk6FrameMap may later adjust for
// the key.
Scene7060::Scene7060(VelmoraEngine *engine)
    : PlayableScene(engine, PlayableSceneConfig(kRoom, SceneResourceLayout{11, 5, 10}, SceneViewport{80, 80, 256},
                                                kPose)),
      _chunk6FrameMap(kChunk6BaseFrameMap, kChunk6FrameCount) {}

Scene7060::~Scene7060() {}

// --- The figure and the machine ---------------------------------------------------------

void Scene7060::rebuildChunk6FrameMap() {
	// Starting again from the base map drops the key-taken images when the key is not held;
	// copying them in again is harmless because no target entry is also a source.
	_chunk6FrameMap = Common::Array<uint8>(kChunk6BaseFrameMap, kChunk6FrameCount);
	if (hasInventoryItem(kItemKey))
		applyChunk6KeyTakenFrameMap();
}

void Scene7060::applyChunk6KeyTakenFrameMap() {
	// The highest entry read is 70, so a shorter map is left as it is.
	if (_chunk6FrameMap.size() <= 70)
		return;
	for (const auto &frames : kKeyTakenFrames)
		_chunk6FrameMap[frames[0]] = _chunk6FrameMap[frames[1]];
}

uint8 Scene7060::chunk6Image() const {
	return _chunk6Frame < _chunk6FrameMap.size() ? _chunk6FrameMap[_chunk6Frame] : 0;
}

void Scene7060::setMachineRunning(bool running) {
	// Only a real change triggers the hotspot rebuild with code 0.
	if (_machineRunning == running)
		return;
	_machineRunning = running;
	applyCustomSceneStateToHotspotsAndPatches(0);
}

void Scene7060::restChunk6() {
	_chunk6Frame = kRestFrame;
	_chunk6State = kIdle;
	_chunk6ElapsedMillis = 0;
}

void Scene7060::startMachine() {
	_chunk6State = kMachineStart;
	_chunk6Frame = kMachineStartFrame;
}

// Whole periods are consumed one step each: with a 100 ms period, 250 ms gives two steps and keeps
// 50 ms. A period of 0 makes no steps and only gathers time.
void Scene7060::advanceChunk6IdleAndMachineFrame(uint32 elapsedMillis) {
	_chunk6ElapsedMillis += elapsedMillis;
	while (_chunk6FrameMillis != 0 && _chunk6ElapsedMillis >= _chunk6FrameMillis) {
		_chunk6ElapsedMillis -= _chunk6FrameMillis;
		// The frame is read before the step so each case tests the frame it started on, even after
		// earlier cases moved it.
		const uint8 frame = _chunk6Frame;
		switch (_chunk6State) {
		case kIdle:
			// While held, the figure stays on its current frame and draws no gesture or blink.
			if (_idleAnimationHeld)
				break;
			// A gesture is drawn for first; a blink is tried only when that draw fails. A blink
			// shows frame 2 for one step, and the default case then returns to rest.
			if (roomRandom(*this, 49) == 0) {
				_chunk6State = kGesture;
				_chunk6Frame = kGestureFirstFrame;
			} else if (roomRandom(*this, 14) == 0) {
				_chunk6State = kBlink;
				_chunk6Frame = kBlinkFrame;
			}
			break;
		case kGesture:
			if (frame == kGestureLastFrame)
				restChunk6();
			else
				_chunk6Frame++;
			break;
		// Frames 28..32 lead up to the run, which starts at frame 33 with 200 ms steps and marks
		// the machine as running.
		case kMachineStart:
			if (frame != kMachineStartLastFrame) {
				_chunk6Frame++;
				break;
			}
			_chunk6FrameMillis = kMachineRunStepMillis;
			_chunk6State = kMachineRun;
			_chunk6Frame = kMachineRunFrame;
			setMachineRunning(true);
			break;
		// The run goes 33..44; frame 35 sets the slower period for the frames after it, and frame
		// 44 hands over to the stop at frame 45 at 100 ms with the machine marked as stopped.
		case kMachineRun:
			if (frame == kMachineSlowFrame) {
				// Each hand-over made without the key slows the rest of the run.
				_chunk6FrameMillis = ((uint32)roomFlag(*this, kFlagMachineDelay) + 50) * 4;
				_chunk6Frame++;
			} else if (frame == kMachineRunLastFrame) {
				_chunk6State = kMachineStop;
				_chunk6Frame = kMachineStopFrame;
				_chunk6FrameMillis = kStepMillis;
				setMachineRunning(false);
			} else {
				_chunk6Frame++;
			}
			break;
		// The stop run goes 45..57 and then jumps to the after-run frames 71..77.
		case kMachineStop:
			if (frame >= kChunk8FirstFrame && frame <= kChunk8LastFrame) {
				_chunk8Frame = (uint8)(frame - kChunk8FirstFrame);
				_chunk6Frame++;
			} else if (frame == kMachineStopLastFrame) {
				_chunk6State = kAfterRun;
				_chunk6Frame = kAfterRunFrame;
			} else {
				_chunk6Frame++;
			}
			break;
		case kAfterRun:
			// Two samples mark frames 72 and 73, the first on player 1 through soundPlayer, the
			// second through the room sample helper.
			if (frame == kAfterRunFirstSoundFrame)
				soundPlayer(1).playSample(14, 100, false);
			else if (frame == kAfterRunSecondSoundFrame)
				playRoomSample(*this, 15, 100);
			if (frame == kAfterRunLastFrame) {
				restChunk6();
				_chunk6FrameMillis = kStepMillis;
			} else {
				_chunk6Frame++;
			}
			break;
		default: // the blink and any unknown state end at rest
			restChunk6();
			break;
		}
		// Keeps any frame reached beyond the map from being drawn as image 0 by falling back to
		// rest.
		if (_chunk6Frame >= _chunk6FrameMap.size())
			_chunk6Frame = kRestFrame;
	}
}

bool Scene7060::waitForMachineToRest() {
	// Waits only while the figure gestures or the machine is busy; an idle or blinking figure
	// returns at once. A true result from the wait also ends it early.
	while (_chunk6State > kBlink && !roomInterrupted(*this))
		if (waitSceneMillis(kStepMillis, true))
			break;
	return !roomInterrupted(*this);
}

void Scene7060::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Once the key is taken, the key-taken images are used and the machine is marked as stopped.
	if (hook == kHookKeyTaken) {
		applyChunk6KeyTakenFrameMap();
		setMachineRunning(false);
	} else if (hook == kHookStartMachine) {
		startMachine();
	}
}

void Scene7060::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Speech drives the strip frame by frame from base frame 23, so the state machine is put to
	// idle to keep it from advancing a machine run under the speech frames.
	_chunk6State = kIdle;
	_chunk6Frame = frame;
}

// --- Preview, entry and the loop ----------------------------------------------------------

void Scene7060::initializeCustomPreviewState() {
	// The map is rebuilt first so a held key shows the key-taken images from the first frame.
	rebuildChunk6FrameMap();
	_chunk6Frame = kRestFrame;
	_chunk6ElapsedMillis = 0;
	_chunk6State = kIdle;
	_idleAnimationHeld = false;
	_machineRunning = false;
	_chunk6FrameMillis = kStepMillis;
	_chunk8Frame = kRestingChunk8Frame;
	_speech.primaryLeftTalking = false;
	_speech.primaryTalking = false;
	_speech.primaryGroup = SpeechController::kNoGroup;
	_speech.primaryElapsedMs = 0;
	_overlayPlayer.reset();
	const SceneActorPose &pose = currentRoomState(*this) == kFromRoom7070State ? kFromRoom7070Pose : kPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	// The room's scratch flags start cleared on every preview setup, before the full rebuild with
	// code 255.
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));
	applySceneStateToHotspotsAndPatches(255);
}

void Scene7060::runCustomEntrySequence() {
	// Arriving from room 7070 plays sample 4 and starts and ends the walk on the same point; any
	// other arrival walks in from (944, 397) to the default pose.
	if (currentRoomState(*this) == kFromRoom7070State) {
		playRoomSample(*this, 4, 100);
		runEntryPath(kFromRoom7070Pose.x, kFromRoom7070Pose.y, kFromRoom7070Pose.facing, kFromRoom7070Pose.x,
		             kFromRoom7070Pose.y);
	} else {
		runEntryPath(944, 397, 4, kPose.x, kPose.y);
	}
	// After the entry walk the strip is reset to rest, so a machine run left from the preview does
	// not carry into play.
	restChunk6();
	_chunk6FrameMillis = kStepMillis;
	_chunk8Frame = kRestingChunk8Frame;
	_idleAnimationHeld = false;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene7060::prepareCustomGameplayLoop() {
	_chunk6ElapsedMillis = 0;
	_chunk6FrameMillis = kStepMillis;
	// The map is rebuilt here only if it is still empty.
	if (_chunk6FrameMap.empty())
		rebuildChunk6FrameMap();
	setMachineRunning(false);
}

void Scene7060::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The figure's own animation pauses while it speaks, because speech sets its frames.
	if (!_speech.primaryTalking)
		advanceChunk6IdleAndMachineFrame(elapsedMs);
	// The machine's hum restarts whenever the effects channel falls silent.
	if (_chunk6State == kMachineRun && !soundPlayer(0).isPlaying())
		playRoomSample(*this, 24, 50);
}

AmbientAudioProfile Scene7060::ambientAudioProfile() const {
	return createLoopingAmbientAudioProfile(50);
}

void Scene7060::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8) {
	// While an overlay stands in for the actor, only the figure and the overlay are drawn, without
	// the behind-figure strip; otherwise the strip goes under the figure and the actors go on top.
	// The foreground block list is drawn last in both cases.
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	copyBaseFramebufferToSceneFramebuffer();
	if (_overlayPlayer.active && _overlayPlayer.replacesActor) {
		drawArenaStripFrame(*this, kFigureChunk, kFigureImages, chunk6Image(), composite);
		drawActionOverlayLayer();
	} else {
		drawArenaStripFrame(*this, kBehindFigureChunk, kBehindFigureImages, _chunk8Frame, composite);
		drawArenaStripFrame(*this, kFigureChunk, kFigureImages, chunk6Image(), composite);
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
	}
	drawArenaBlockList(*this, kForegroundChunk, composite);
}

// --- Floor, routes and the room's state ----------------------------------------------------

bool Scene7060::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets are clamped to x 884 before the walkable column search.
	x = MIN(x, kWalkTargetMaxX);
	searchWalkableColumn(*this, x, y);
	return true;
}

bool Scene7060::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &,
                                      const ScenePoint &, int &requestedFacing, bool &) {
	// Crossing from region 3 into region 1 asks for facing 4; the opposite crossing asks for
	// facing 1. Every other crossing keeps the default.
	if (currentRegion == 3 && nextRegion == 1) {
		requestedFacing = 4;
		return true;
	}
	if (currentRegion == 1 && nextRegion == 3) {
		requestedFacing = 1;
		return true;
	}
	return false;
}

bool Scene7060::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int, int &requestedFacing, bool &) {
	if (currentRegion != targetRegion)
		return false;
	// Within one region the last leg faces 1 always in region 3, and in region 1 only when the
	// target lies right of the actor.
	if (currentRegion == 3 || (currentRegion == 1 && targetX > state.x)) {
		requestedFacing = 1;
		return true;
	}
	return false;
}

bool Scene7060::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Codes other than 0 and 255 are reported as handled without any rebuild.
	if (code != 0 && code != 255)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	// Every floor region but the third is walkable here.
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region == kUnwalkableRegion)
			region = 0;
	// RoomHotspotEdits::take is passed entry 8 for the machine hotspot while the machine runs and
	// entry 2 while it is idle.
	RoomHotspotEdits(*this).take(kMachineHotspot, _machineRunning ? kMachineHotspot : kMachineIdleHotspot);

	Common::Array<byte> names = _textStore.stageSmallRows();
	// Once the figure was talked to, row 9's 41 bytes (369..409) are copied over row 2's (82..122)
	// before the table loads the names.
	if (roomFlag(*this, kFlagTalkedBefore) != 0 && names.size() >= kRenameRowsNeeded)
		memcpy(&names[kFigureRow * kItemNameRowBytes], &names[kRenamedFigureRow * kItemNameRowBytes],
		       kItemNameRowBytes);
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, names);
	return true;
}

// --- Actions --------------------------------------------------------------------------------

bool Scene7060::dispatchCustomSceneAction(uint16 actionId) {
	// Read once, before any action could change it.
	const uint8 exitUsed = roomFlag(*this, kFlagExitUsed);
	switch (actionId) {
	case 303:
		runDialogueMenuRow98();
		return true;
	case 305:
		// Action 305's line variant is the raw exit flag value.
		beginSecondarySpeechLine(4, exitUsed);
		return true;
	case 306:
		beginSecondarySpeechLine(exitUsed != 0 ? 6 : 4, 0);
		return true;
	case 307:
		handleChunk9Or10MachineAction();
		return true;
	case 308:
		setRoomState(*this, 7042);
		return true;
	case 312:
		handleChunk7PickupItem11();
		return true;
	case 314:
		handleChunk9ExitToG07();
		return true;
	case 315:
		handleChunk10SpeechAction();
		return true;
	case 316:
		handleUseItem0DOnMachine();
		return true;
	default:
		return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
	}
}

void Scene7060::handleChunk9Or10MachineAction() {
	BlockingSequence sequence(*this);
	const bool leftPart = _activeActorX < kRightPartX;
	if (leftPart && roomFlag(*this, kFlagExitUsed) != 0) {
		sequence.actorReplacement(overlay(kLeftMachineChunk, 10, kMachineRideFrames, sizeof(kMachineRideFrames)))
		    .sound(3, 100);
		if (sequence.canFinalize())
			setRoomState(*this, 7071);
		return;
	}
	ActionOverlaySpec spec = overlay(leftPart ? kLeftMachineChunk : kRightMachineChunk, 10, kMachineTryFrames,
	                                 sizeof(kMachineTryFrames));
	spec.frameEvents.push_back(sampleFrameEvent(3, 16, 100, false));
	sequence.actorReplacement(spec).secondarySpeech(5, 0);
}

void Scene7060::handleChunk7PickupItem11() {
	ActionOverlaySpec spec = overlay(kHandsChunk, 14, kKeyPickupFrames, sizeof(kKeyPickupFrames));
	// Hook 1 at step 4 swaps the figure's images while the hands overlay plays.
	spec.frameEvents.push_back(hookFrameEvent(kHandsHookStep, kHookKeyTaken));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	// The key is taken only when play goes on after the pickup.
	if (roomInterrupted(*this))
		return;
	addInventoryItem(kItemKey);
	// Escape may have ended the overlay before its hook: the key is gone from the picture all the same.
	handleAnimationFrameHook(kHookKeyTaken, kHandsHookStep);
	sequence.sound(1, 100);
}

void Scene7060::handleChunk9ExitToG07() {
	if (roomFlag(*this, kFlagExitUsed) != 0) {
		beginSecondarySpeechLine(8, 0);
		return;
	}
	ActionOverlaySpec spec = overlay(kLeftMachineChunk, 10, kExitFrames, sizeof(kExitFrames));
	spec.frameEvents.push_back(sampleFrameEvent(8, 17, 100, false));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	// The flag is set only when the sequence can finalize, right before the room change.
	roomFlag(*this, kFlagExitUsed) = 1;
	setRoomState(*this, 7070);
}

void Scene7060::handleChunk10SpeechAction() {
	ActionOverlaySpec spec = overlay(kRightMachineChunk, 10, kChunk10Frames, sizeof(kChunk10Frames));
	spec.frameEvents.push_back(sampleFrameEvent(8, 18, 100, false));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec).stopSound().secondarySpeech(11, 0);
}

void Scene7060::figureSays(uint8 variant) {
	beginPrimarySpeechLine(kFigureTextGroup, variant, kFigureSubtitleX, kFigureSubtitleY, kFigureColour[0],
	                       kFigureColour[1], kFigureColour[2]);
}

void Scene7060::handleUseItem0DOnMachine() {
	_idleAnimationHeld = true;
	uint8 &delay = roomFlag(*this, kFlagMachineDelay);
	// The delay grows only without the key, before any speech, so a later interruption does not
	// undo it.
	if (!hasInventoryItem(kItemKey) && delay <= kMachineDelayLimit)
		delay += kMachineDelayStep;
	beginSecondarySpeechLine(12, delay == kFirstHandoverDelay ? 0 : 1);
	if (waitForMachineToRest()) {
		beginPrimarySpeechLine(12, 2, kFigureSubtitleX, kFigureSubtitleY, kFigureColour[0], kFigureColour[1],
		                       kFigureColour[2]);
		beginSecondarySpeechLine(12, 3);
	}
	if (!roomInterrupted(*this)) {
		ActionOverlaySpec spec = overlay(kHandsChunk, 14, kItem13HandoverFrames, sizeof(kItem13HandoverFrames));
		spec.frameEvents.push_back(hookFrameEvent(kHandsHookStep, kHookStartMachine));
		runActorReplacement(spec);
	}
	// The hold is released before the interruption check so it never stays set after leaving play.
	_idleAnimationHeld = false;
	// The item changes hands only when play goes on after the hand-over.
	if (roomInterrupted(*this))
		return;
	// Escape may have ended the overlay before its hook: the machine starts all the same.
	if (_chunk6State <= kBlink)
		startMachine();
	removeInventoryItem(kItemMachinePart);
	playRoomSample(*this, 1, 100);
}

void Scene7060::initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kDialogue, ARRAYSIZE(kDialogue));
}

void Scene7060::runDialogueMenuRow98() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDialogueRecords(records);
	_idleAnimationHeld = true;
	const bool first = roomFlag(*this, kFlagTalkedBefore) == 0;
	// Variant 0 opens the first talk and variant 1 every later one; the figure gives the same
	// variant only if the machine reaches rest.
	const uint8 opening = first ? 0 : 1;
	beginSecondarySpeechLine(kPlayerMenuGroup, opening);
	if (waitForMachineToRest())
		figureSays(opening);
	if (roomInterrupted(*this)) {
		_idleAnimationHeld = false;
		return;
	}
	// The first talk sets the flag and rebuilds hotspots at once, so the figure's renamed entry is
	// used from then on.
	if (first) {
		roomFlag(*this, kFlagTalkedBefore) = 1;
		applySceneStateToHotspotsAndPatches(0);
	}
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kPlayerMenuGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { figureSays(reply); };
	// Only effect 1 is reported as true to the conversation runner.
	hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kPlayerMenuGroup, kGoodbye);
		figureSays(kGoodbye);
	};
	runRoomConversation(*this, kPlayerMenuGroup, records, hooks);
	_idleAnimationHeld = false;
}

} // namespace Velmora
