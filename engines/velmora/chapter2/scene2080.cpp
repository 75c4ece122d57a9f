/*
 * Runs room 2080, where a figure in the foreground idles, turns to speak and holds a branching
 * question dialogue. The actor enters by walking in or, from state 2081, behind a cumulative delta
 * clip. Flag 214 holds the figure's presence and progress. When the third question is answered
 * right, an overlay shows the figure leaving, flags 211 and 212 are set for room 2070, and the
 * room is rebuilt without the figure. Composite drawing switches between entry-clip, exit-clip and
 * normal modes; in normal mode, a foreground block list chosen by the actor's x covers the actor.
 * Dialogue records are laid out by recordIndex and unlocked through flags 216 and 218.
 */
#include "chapter2/scene2080.h"

#include "backend/system.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 2080;
const uint16 kReturnState = 2081;
const SceneActorPose kArrivalPose = {100, 304, 2};
const SceneActorPose kReturnPose = {383, 299, 5};
const ScenePoint kArrivalWalkTo(360, 323);
const ScenePoint kReturnWalkTo(500, 340);

const uint32 kLoopLayer = 0;
const uint32 kForegroundLayer = 1;
const uint32 kExitLayer = 2;

// Frame order of the figure layer; the idle and dialogue code steps through it with setLayerFrame.
const uint8 kForegroundFrames[] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The exit sequence rises to 5, swings between 4 and 5, and falls back to 0 at index 12.
const uint8 kExitFrames[] = {0, 1, 2, 3, 4, 5, 4, 5, 4, 3, 2, 1, 0};
const uint8 kRestFrame = 1;
const uint8 kBlinkFrame = 0;
const uint8 kLookAwayFrame = 8;
const uint8 kFlickFrame = 15;
const uint32 kForegroundStepMillis = 75;

const uint32 kEntryClipChunk = 14;
const uint32 kEntryClipFrames = 21;
const uint32 kExitClipChunk = 13;
const uint32 kExitClipFrames = 20;
const uint32 kLeftForegroundChunk = 11;
const uint32 kRightForegroundChunk = 12;
// Actors at x up to 588 are covered by block list 11, and those further right by list 12.
const int kForegroundSplitX = 588;

const uint16 kFlagOtherLayout = 211;
const uint16 kFlagItemInTomb = 212;
const uint16 kFlagGreeted = 213;
const uint16 kFlagFigure = 214;
const uint16 kFlagLeftExitUsed = 215;
const uint16 kFlagSearch = 216;
const uint16 kFlagRemark311 = 217;
const uint16 kFlagThirdChoice = 218;
const uint16 kFlagFirstAnswer = 219;
const uint8 kItemFromSearch = 46;

const uint8 kDialogueGroup = 98;
const uint16 kFigureText = 99;
const uint8 kFigureColour[3] = {32, 48, 63};
const uint16 kFigureSpeechX = 425;
const uint16 kFigureSpeechY = 105;

/** 0-11, eleven held 22 more steps, then 10 down to 0. */
struct SearchFrames {
	// 12 rising frames, 22 holds and 11 falling frames fill the 45 entries exactly.
	uint8 frames[45];
	SearchFrames() {
		uint32 n = 0;
		for (uint8 f = 0; f <= 11; f++)
			frames[n++] = f;
		for (uint32 i = 0; i < 22; i++)
			frames[n++] = 11;
		for (int f = 10; f >= 0; f--)
			frames[n++] = (uint8)f;
	}
};
const SearchFrames kSearchFrames;

// Only the step, kind, sample and volume are set on the event; other fields keep their defaults.
AnimationFrameEvent residentEffectEvent(int32 step, uint8 sample, uint8 volume) {
	AnimationFrameEvent event;
	event.frame = step;
	event.kind = AnimationFrameEvent::kResidentEffect;
	event.sampleId = sample;
	event.volume = volume;
	return event;
}

// Each menu has seven choice slots and each level ten menus. For example, level 1, menu 1, choice
// 0 gives 0 + 7 * (1 + 10) = 77, and level 0, menu 0, choice 2 gives 2.
uint32 recordIndex(uint32 level, uint32 menu, uint32 choice) {
	return choice + 7 * (menu + 10 * level);
}

} // namespace

Scene2080::Scene2080(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// The append order fixes the indices the layer constants name: 0 loop, 1 figure (starting on
	// kRestFrame), 2 exit.
	appendSceneLayer(kSceneStratumBehindActor, 10, 26, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 5, 16, kForegroundFrames, sizeof(kForegroundFrames), true, kRestFrame);
	appendSceneLayer(kSceneStratumActorReplacement, 7, 6, kExitFrames, sizeof(kExitFrames), false, 0);
	_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, 25, 75);
}

Scene2080::~Scene2080() {}

bool Scene2080::foregroundPresent() {
	return roomFlag(*this, kFlagFigure) != 0;
}

void Scene2080::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	_foregroundIdle.reset(kForegroundStepMillis);
	if (SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer))
		figure->sprite.visible = foregroundPresent() && figure->sprite.hasContent();
	_foregroundIdlePhase = 0;
	_foregroundIdleHoldSteps = 0;
	_clipBuffer.clear();
	_compositeMode = kNormalComposite;
	_clipFrame = 0;
	_foregroundActorTurning = false;
}

void Scene2080::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene2080::prepareCustomGameplayLoop() {
	// With the figure gone, flag 211 is forced on so that room 2070 keeps its alternate layout.
	if (!foregroundPresent())
		roomFlag(*this, kFlagOtherLayout) = 1;
}

void Scene2080::initializeCustomPreviewState() {
	prepareCustomGameplayLoop();
	initializeDefaultPreviewState();
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	const SceneActorPose &pose = currentRoomState(*this) == kReturnState ? kReturnPose : kArrivalPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
}

// --- Entries and clips ---------------------------------------------------------------------

void Scene2080::runCustomEntrySequence() {
	prepareCustomGameplayLoop();
	if (currentRoomState(*this) == kReturnState) {
		runEntryFromScene2090();
		return;
	}
	resetAnimationLayers();
	const bool greet = roomFlag(*this, kFlagGreeted) == 0;
	// The walk ends facing 1, toward the figure, only when the greeting is still due; otherwise it
	// keeps the actor's facing. A failed walk or a repeat visit ends the entry here.
	if (!runEntryPathWithFinalFacing(kArrivalPose.x, kArrivalPose.y, kArrivalPose.facing, kArrivalWalkTo.x,
	                                 kArrivalWalkTo.y, greet ? 1 : kKeepFacing, 0, true) ||
	    !greet)
		return;
	openForegroundActorForSpeech();
	runForegroundActorPrimarySpeechLine(0, 0);
	closeForegroundActorAfterSpeech();
	// The greeting counts as given only when uninterrupted, so an interrupted greeting replays on
	// the next arrival.
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagGreeted) = 1;
}

bool Scene2080::runEntryPathWithFinalFacing(int x0, int y0, uint8 facing0, int x1, int y1, uint8 finalFacing,
                                            uint8 finalCel, bool fadeIn) {
	setActiveActorPose(x0, y0, facing0, 0);
	drawPlayableComposite();
	// A true result from the fade aborts the entry; without a fade, the first frame is presented
	// directly.
	if (fadeIn) {
		if (fadePaletteFromBlack())
			return false;
	} else {
		presentFrame(nullptr, nullptr, true);
	}
	walkActiveActorTo(x1, y1, finalFacing, finalCel, false);
	if (roomInterrupted(*this))
		return false;
	// The walk may leave kKeepFacing pending, so the pose is set again here, resolving it to the
	// current facing and applying finalCel.
	setActiveActorPose(_activeActorX, _activeActorY,
	                   finalFacing == kKeepFacing ? _activeActorFacing : finalFacing, finalCel);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return true;
}

void Scene2080::runEntryFromScene2090() {
	resetAnimationLayers();
	// When the entry clip chunk is missing or fails to load, the clip is skipped and only the walk
	// runs.
	if (_resources.chunkTable.isValidChunk(kEntryClipChunk) && loadVariableChunk(kEntryClipChunk, _clipBuffer)) {
		_compositeMode = kEntryClip;
		_clipFrame = 0;
		drawPlayableComposite();
		// An aborted fade still returns to normal drawing and frees the clip buffer.
		if (fadePaletteFromBlack()) {
			_compositeMode = kNormalComposite;
			_clipBuffer.clear();
			return;
		}
		// Frame 0 was drawn before the fade. Frames 1 to 19 follow, and the helper leaves
		// _clipFrame at 20, the last of 21.
		playCumulativeDeltaFrames(1, kEntryClipFrames - 1);
		_compositeMode = kNormalComposite;
		_clipBuffer.clear();
		soundPlayer(0).stop();
	}
	if (!roomInterrupted(*this))
		runEntryPathWithFinalFacing(kReturnPose.x, kReturnPose.y, kReturnPose.facing, kReturnWalkTo.x,
		                            kReturnWalkTo.y, kKeepFacing, 0, false);
}

bool Scene2080::playCumulativeDeltaFrames(uint8 startFrame, uint8 endFrame) {
	// Shows frames start through end-1, one per 75-unit wait; a fast-forward jumps straight to
	// end-1. On success _clipFrame ends at endFrame, which the composite clamps to the last frame.
	// Any stop returns false before the final redraw, so callers reset the mode themselves.
	for (uint32 frame = startFrame; frame < endFrame; frame++) {
		if (animationPlaybackShouldStop())
			return false;
		_clipFrame = (uint8)frame;
		presentAnimationFrame();
		if (animationPlaybackShouldStop())
			return false;
		if (!waitForAnimationFrame(75, true))
			continue;
		if (!consumeAnimationFastForwardRequest())
			return false;
		if (_clipFrame != endFrame - 1) {
			_clipFrame = endFrame - 1;
			presentAnimationFrame();
		}
		if (animationPlaybackShouldStop())
			return false;
		break;
	}
	_clipFrame = endFrame;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return !roomInterrupted(*this);
}

void Scene2080::runForwardExitToScene2090() {
	ActionOverlaySpec exit(7, 6, kExitFrames, sizeof(kExitFrames), 75);
	// Sample 17 fires at overlay step 6, and the overlay starts at frame 1.
	exit.frameEvents.push_back(sampleFrameEvent(6, 17, 100, false));
	exit.startFrame = 1;
	exit.skipsFinalRedraw = false;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(exit);
	sequence.refresh();
	// The clip runs only if the actor overlay is still running and chunk 13 loads. Either way,
	// state 2090 is set whenever the sequence can finalize.
	if (sequence.running() && loadVariableChunk(kExitClipChunk, _clipBuffer)) {
		if (_layerStack.activeLayer(kExitLayer))
			_layerStack.setVisibleLayerFrame(kExitLayer, 12);
		_compositeMode = kExitClip;
		_clipFrame = 0;
		playRoomSample(*this, 18, 100);
		// Plays frames 0 to 18, then settles on 19, the last of 20.
		playCumulativeDeltaFrames(0, kExitClipFrames - 1);
		_compositeMode = kNormalComposite;
		_clipBuffer.clear();
		if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kExitLayer))
			layer->sprite.visible = false;
	}
	if (sequence.canFinalize())
		setRoomState(*this, 2090);
}

void Scene2080::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// In clip modes the actor and figure are not drawn. The order is: the base picture, the right
	// foreground list (exit clip only), the loop and exit layers, then every delta up to
	// _clipFrame, since each delta builds on the one before.
	if (_compositeMode != kNormalComposite) {
		if (_compositeMode == kExitClip)
			drawArenaBlockList(*this, kRightForegroundChunk, composite);
		drawSceneLayer(kLoopLayer);
		drawSceneLayer(kExitLayer);
		if (_clipBuffer.empty())
			return;
		const uint32 frames = _compositeMode == kEntryClip ? kEntryClipFrames : kExitClipFrames;
		const uint8 last = MIN<uint8>(_clipFrame, (uint8)(frames - 1));
		for (uint8 i = 0; i <= last; i++)
			drawClipFrameDeltaFromResource(_clipBuffer, 0, _clipBuffer.size(), frames, i);
		return;
	}
	// Chosen from the actor's x: x = 600 lies past 588 and uses list 12.
	const uint32 foreground = x <= kForegroundSplitX ? kLeftForegroundChunk : kRightForegroundChunk;
	// While an overlay plays, the foreground list goes down first, behind the layers and the
	// overlay. The actor is drawn only when the overlay does not replace it.
	if (_overlayPlayer.active) {
		drawArenaBlockList(*this, foreground, composite);
		drawSceneLayer(kForegroundLayer);
		drawSceneLayer(kLoopLayer);
		drawActionOverlayLayer();
		if (!_overlayPlayer.replacesActor)
			drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
			                                  faceY, -1);
		return;
	}
	drawSceneLayer(kForegroundLayer);
	drawSceneLayer(kLoopLayer);
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, -1);
	// In normal play the list is drawn last so that the scenery covers the actor.
	drawArenaBlockList(*this, foreground, composite);
}

// --- Room state ------------------------------------------------------------------------------

bool Scene2080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	const uint8 figure = roomFlag(*this, kFlagFigure);
	// Codes 1 and 0xFF redo the figure-dependent hotspots and names; any other code only finishes
	// the rebuild.
	if (code == 1 || code == 0xFF) {
		RoomHotspotEdits edits(*this);
		if (figure == 0) {
			edits.take(2, 0);
			edits.take(9, 6);
		} else {
			edits.take(3, 6);
			edits.take(9, 2);
		}
		// names is a local array. Once flag 214 exceeds 1, row 9 (41 bytes at offset 369) replaces
		// row 2, and the size test requires at least 410 bytes.
		Common::Array<byte> names = _textStore.stageSmallRows();
		const uint32 kRow = 41;
		if (figure > 1 && names.size() > 9 * kRow + kRow - 1)
			memcpy(&names[2 * kRow], &names[9 * kRow], kRow);
		finishRoomStateRebuild(*this, names);
		// Hotspots 3 and 6 take walk-to y 305 while the figure is present, and 299 without it.
		for (uint8 item : {3, 6}) {
			SceneActionTarget target = _hotspotTable.actionTarget(item);
			target.walkTo.y = figure != 0 ? 305 : 299;
			_hotspotTable.setActionTarget(item, target.walkTo, target.facePoint);
		}
	} else {
		finishRoomStateRebuild(*this);
	}
	// After the left exit has been used, hotspot 1 walks to x 100, the arrival x, and verb record
	// 9 switches to movement mode 1.
	if ((code == 2 || code == 0xFF) && roomFlag(*this, kFlagLeftExitUsed) != 0) {
		SceneActionTarget target = _hotspotTable.actionTarget(1);
		target.walkTo.x = kArrivalPose.x;
		_hotspotTable.setActionTarget(1, target.walkTo, target.facePoint);
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(9, 1);
	}
	return true;
}

bool Scene2080::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is clamped to 216..759. The downward scan covers y+1 through 479 and then sets y to 479,
	// so the upward scan restarts from the bottom row. The result is false only for an unwalkable
	// column.
	x = CLIP(x, 216, 759);
	if (y <= 478) {
		for (y++; y <= 479; y++)
			if (walkableMaskAt(x, y))
				return true;
		y = 479;
	}
	for (; y > 0; y--)
		if (walkableMaskAt(x, y))
			return true;
	return walkableMaskAt(x, 0) != 0;
}

bool Scene2080::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Crossing from region 1 into region 2 forces facing 5; other crossings keep the default
	// routing, and restoreStepDeltas is left untouched.
	if (currentRegion != 1 || nextRegion != 2)
		return false;
	requestedFacing = 5;
	return true;
}

bool Scene2080::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// A final leg inside region 2 that moves left (start x beyond target x) also ends facing 5.
	if (currentRegion != 2 || targetRegion != 2 || state.x <= targetX)
		return false;
	requestedFacing = 5;
	return true;
}

AmbientAudioProfile Scene2080::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Actions ---------------------------------------------------------------------------------

bool Scene2080::dispatchCustomSceneAction(uint16 actionId) {
	const uint8 figure = roomFlag(*this, kFlagFigure);
	switch (actionId) {
	case 301:
		if (figure != 0) {
			beginSecondarySpeechLine(1, 0);
		} else if (roomFlag(*this, kFlagLeftExitUsed) == 0) {
			beginSecondarySpeechLine(1, 1);
			walkActiveActorTo(kArrivalPose.x, kArrivalPose.y, kKeepFacing, 0, false);
			// The walk may have ended on a quit or a loaded game: nothing is written then.
			if (roomInterrupted(*this))
				return true;
			roomFlag(*this, kFlagLeftExitUsed) = 1;
			applySceneStateToHotspotsAndPatches(2);
			setRoomState(*this, 2071);
		} else {
			setRoomState(*this, 2071);
		}
		return true;
	case 302:
		beginSecondarySpeechLine(2, figure == 0 ? 1 : 0);
		return true;
	case 303:
		runForegroundDialogue();
		return true;
	case 304:
		beginSecondarySpeechLine(3, figure > 1 ? 1 : 0);
		return true;
	case 305:
		runForwardExitToScene2090();
		return true;
	case 307:
		beginSecondarySpeechLine(5, roomFlag(*this, kFlagSearch) != 0 ? 1 : 0);
		return true;
	case 311: {
		// Flag 217 picks the variant: 0 on the first look, 1 after an uninterrupted one.
		beginSecondarySpeechLine(9, roomFlag(*this, kFlagRemark311));
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagRemark311) = 1;
		return true;
	}
	case 313:
		runCentralSarcophagusHairSearch();
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{306, 4}, {308, 6}, {309, 7}, {310, 8}, {312, 10}, {314, 11}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

void Scene2080::runCentralSarcophagusHairSearch() {
	const uint8 search = roomFlag(*this, kFlagSearch);
	// Flag 216 is 0 before the dialogue unlocks the search, 1 once unlocked and 2 after the
	// search. Only state 1 plays the reach and pull animations.
	if (search == 0 || search == 2) {
		beginSecondarySpeechLine(11, search == 0 ? 0 : 4);
		return;
	}
	ActionOverlaySpec reach(8, 12, kSearchFrames.frames, sizeof(kSearchFrames.frames), 75);
	reach.startFrame = 1;
	reach.skipsFinalRedraw = false;
	ActionOverlaySpec pull(9, 13, nullptr, 0, 75);
	pull.startFrame = 1;
	pull.skipsFinalRedraw = false;
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(11, 1).actorReplacement(reach).secondarySpeech(11, 2).actorReplacement(pull);
	// The item is added only when not already held and the sequence can finalize. Flag 216 then
	// becomes 2, so the search cannot repeat.
	if (sequence.canFinalize() && !hasInventoryItem(kItemFromSearch))
		addInventoryItem(kItemFromSearch);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagSearch) = 2;
	sequence.secondarySpeech(11, 3);
}

// --- The figure in the foreground -------------------------------------------------------------

uint32 Scene2080::foregroundSteps(uint32 elapsedMillis) {
	// No steps accrue while the figure is absent, so idle and dialogue poses stay still.
	if (!foregroundPresent())
		return 0;
	return _foregroundIdle.advance(elapsedMillis);
}

void Scene2080::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Idle motion pauses while the figure speaks or turns, so it does not override those
	// animations.
	if (_speech.primaryTalking || _foregroundActorTurning)
		return;
	advanceForegroundActorIdle(elapsedMs);
}

void Scene2080::advanceForegroundActorIdle(uint32 elapsedMillis) {
	for (uint32 n = foregroundSteps(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer);
		const uint8 frame = figure ? figure->sprite.frame : kRestFrame;
		// Phase 0 rests: a 0 from roomRandom(29) starts a look-away at frame 2 with a random hold;
		// otherwise a 0 from roomRandom(14) blinks. Phase 1 ends the blink after one step. Phase 2
		// climbs one frame per step up to 8, then counts down the hold. Phase 3 steps back to
		// kRestFrame. Example: a hold of 3 at frame 8 gives three held steps, one step to switch
		// phase, then seven steps down to frame 1.
		switch (_foregroundIdlePhase) {
		case 0:
			if (roomRandom(*this, 29) == 0) {
				_layerStack.setLayerFrame(kForegroundLayer, 2);
				_foregroundIdlePhase = 2;
				_foregroundIdleHoldSteps = (uint8)roomRandom(*this, 19);
			} else if (roomRandom(*this, 14) == 0) {
				_layerStack.setLayerFrame(kForegroundLayer, kBlinkFrame);
				_foregroundIdlePhase = 1;
			}
			break;
		case 1:
			_layerStack.setLayerFrame(kForegroundLayer, kRestFrame);
			_foregroundIdlePhase = 0;
			break;
		case 2:
			if (frame <= 7)
				_layerStack.setLayerFrame(kForegroundLayer, frame + 1);
			else if (_foregroundIdleHoldSteps == 0)
				_foregroundIdlePhase = 3;
			else
				_foregroundIdleHoldSteps--;
			break;
		case 3:
			if (frame != kRestFrame)
				_layerStack.setLayerFrame(kForegroundLayer, frame - 1);
			else
				_foregroundIdlePhase = 0;
			break;
		// An unknown phase recovers to rest.
		default:
			_foregroundIdlePhase = 0;
			_layerStack.setLayerFrame(kForegroundLayer, kRestFrame);
			break;
		}
	}
}

void Scene2080::advanceForegroundActorDialoguePose(uint32 elapsedMillis) {
	for (uint32 n = foregroundSteps(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer);
		// During dialogue the figure flicks to frame 15 at random and returns to kSpeakingFrame on
		// the next step.
		if (figure && figure->sprite.frame == kFlickFrame)
			_layerStack.setLayerFrame(kForegroundLayer, kSpeakingFrame);
		else if (roomRandom(*this, 14) == 0)
			_layerStack.setLayerFrame(kForegroundLayer, kFlickFrame);
	}
}

void Scene2080::advanceDialogueMenu(uint32 elapsedMs) {
	// Runs once per tick during dialogue waits: face animation, then the figure's speech frames or
	// its dialogue pose, then tracks, audio and scrolling.
	advanceSecondaryActorFacialAnimation(elapsedMs);
	if (_speech.primaryTalking)
		advancePrimaryDialogueSpeechFrame(elapsedMs);
	else
		advanceForegroundActorDialoguePose(elapsedMs);
	_animationTracks.advance(elapsedMs, _random);
	updateAmbientAudioAndMusicCues(elapsedMs);
	advanceViewportScroll(elapsedMs);
}

void Scene2080::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer);
	// Speech frames are routed to the figure layer; nothing happens when the layer is missing or
	// flag 214 is clear.
	if (!figure || !foregroundPresent())
		return;
	figure->sprite.visible = figure->sprite.hasContent();
	_layerStack.setLayerFrame(kForegroundLayer, frame);
}

void Scene2080::turnForegroundActor(uint8 toFrame) {
	const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer);
	BlockingSequence sequence(*this);
	// _foregroundActorTurning keeps the idle loop from moving the figure during the transition.
	if (sequence.canFinalize())
		_foregroundActorTurning = true;
	AnimationTransition turn;
	turn.fromFrame = figure ? figure->sprite.frame : 0;
	turn.toFrame = toFrame;
	turn.finalFrame = toFrame;
	turn.frameMillis = kForegroundStepMillis;
	turn.allowSkip = true;
	sequence.presentedLayerTransition(kForegroundLayer, turn);
	// The flag is cleared, and the idle phase set, only when the sequence can still finalize.
	if (!sequence.canFinalize())
		return;
	_foregroundActorTurning = false;
	// Turning to frame 8 enters idle phase 2 already at its top frame, so the figure holds there
	// before easing back to rest.
	if (toFrame == kLookAwayFrame)
		_foregroundIdlePhase = 2;
}

void Scene2080::openForegroundActorForSpeech() {
	if (SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer))
		figure->sprite.visible = figure->sprite.hasContent();
	turnForegroundActor(kSpeakingFrame);
}

void Scene2080::closeForegroundActorAfterSpeech() {
	turnForegroundActor(kLookAwayFrame);
	// The hold count is drawn after the turn, and phase 2 reads it on its next step.
	_foregroundIdleHoldSteps = (uint8)roomRandom(*this, 19);
}

bool Scene2080::waitForegroundDialogueMillis(uint32 ms) {
	// The wait drives advanceDialogueMenu on each tick, and its result is passed on to the caller.
	return waitSceneMillis(ms, true, [this](uint32 elapsed) { advanceDialogueMenu(elapsed); });
}

void Scene2080::runForegroundActorPrimarySpeechLine(uint16 textId, uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, kFigureSpeechX, kFigureSpeechY, kFigureColour[0],
	                                         kFigureColour[1], kFigureColour[2], 0);
}

void Scene2080::beginForegroundDialogueSecondarySpeechLine(uint16 textId, uint8 variant) {
	const bool voiced = startSecondarySpeechLine(textId, variant, true);
	SpeechPlayer &player = speechPlayer();
	const uint32 lines = _speech.secondaryOverlay.lines.size();
	// With no voice and no text lines there is nothing shown and nothing to wait for.
	if (!voiced && lines == 0)
		return;
	// Voiced lines last at least 750. Unvoiced ones last 1100 per line with a floor of 1200, so
	// two lines give 2200 and one gives 1200.
	const uint32 duration = voiced ? MAX<uint32>(player.lastSampleDurationMillis(), 750)
	                               : MAX<uint32>(1100 * lines, 1200);
	const uint32 start = g_system->getMillis();
	while (!roomInterrupted(*this)) {
		const uint32 spent = g_system->getMillis() - start;
		const bool playing = player.isPlaying();
		if (spent >= duration && !playing)
			break;
		// Waits in slices of at most 50 so that the dialogue animation keeps running. The loop
		// ends once the duration has passed and the voice has stopped, on an interrupt, or on a
		// skip, whose step-advance request is consumed.
		const uint32 slice = playing ? 50 : MIN<uint32>(duration - spent, 50);
		if (waitForegroundDialogueMillis(slice)) {
			consumeStepAdvanceRequest();
			break;
		}
	}
	player.stop();
	clearSpeechOverlay();
}

void Scene2080::initializeForegroundDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	// Reads the flag array directly, indexed by the same flag numbers.
	const uint8 *flags = _engine->gameplayState().sceneFlags;
	const bool searchOpen = flags[kFlagSearch] != 0;
	const bool thirdChoice = flags[kFlagThirdChoice] != 0;
	// Each row ends with its effect. The unlocking rows carry effects 3 and 2 until their flag is
	// set, and 1 afterwards; effect 1 only withdraws the chosen row.
	Common::Array<RoomDialogueRow> rows = {
	    {(uint16)recordIndex(0, 0, 0), 2, 2, 3, 0, (uint8)(thirdChoice ? 1 : 3)},
	    {(uint16)recordIndex(0, 0, 1), 3, 3, 1, 0, (uint8)(searchOpen ? 1 : 2)},
	    {(uint16)recordIndex(0, 0, 2), 4, 4, 1, 2, 1},
	    {(uint16)recordIndex(0, 0, 3), 5, 5, 1, 1, 1},
	    {(uint16)recordIndex(0, 0, 4), 6, 6, 0, 0, 1},
	    {(uint16)recordIndex(1, 0, 0), 7, 7, 2, 0, 1},
	    {(uint16)recordIndex(1, 1, 0), 8, 8, 2, 0, 1},
	};
	static const uint8 kThirdQuestionLines[4] = {17, 19, 20, 21};
	for (uint8 question = 0; question < 3; question++) {
		// Flags 219 to 221 hold the right answer to each question; the first question uses menu 2
		// and the others menu 0. Example: the second question (index 1), choice 2, lands at 2 + 7
		// * (0 + 10 * 2) = 142 with text 15.
		const uint8 right = flags[kFlagFirstAnswer + question];
		const uint32 level = question + 1;
		const uint32 menu = question == 0 ? 2 : 0;
		for (uint8 c = 0; c < 4; c++) {
			const bool isRight = c == right;
			RoomDialogueRow row = {(uint16)recordIndex(level, menu, c), 0, 10, 0, 0, 1};
			// Right answers to the first two questions navigate onward. The third question's right
			// answer carries effect 4, the departure, and its wrong answers effect 1.
			if (question == 0) {
				row.textId = 9 + c;
				row.replyTextId = isRight ? 9 : 10;
				row.navigation = isRight ? 1 : 0;
			} else if (question == 1) {
				row.textId = 13 + c;
				row.replyTextId = isRight ? 11 : 10;
				row.navigation = isRight ? 1 : 0;
			} else {
				row.textId = kThirdQuestionLines[c];
				row.replyTextId = isRight ? 12 : 10;
				row.effect = isRight ? 4 : 1;
			}
			rows.push_back(row);
		}
		// Slot 4 of each question menu is a leave row, like record (0,0,4).
		rows.push_back({(uint16)recordIndex(level, menu, 4), 6, 6, 0, 0, 1});
	}
	fillRoomDialogueRecords(records, rows.data(), rows.size());
	// Records 0 and 2 stay withdrawn until flags 216 and 218 have been set, matching what effects
	// 2 and 3 offer later.
	for (uint32 index : {recordIndex(0, 0, 0), recordIndex(0, 0, 2)}) {
		const bool offered = index == 0 ? searchOpen : thirdChoice;
		records[index].isAvailable = offered ? 1 : 0;
		records[index].isSelectable = records[index].isAvailable;
	}
}

bool Scene2080::runDialogueEffect(Common::Array<DialogueChoiceRecord> &records, uint32 index, uint8 effect) {
	// Effect 0 does nothing; every other effect first withdraws the chosen record. True is
	// returned only for effect 4, after the figure has left.
	if (effect == 0)
		return false;
	auto offer = [&](uint32 i, bool available) {
		records[i].isAvailable = available ? 1 : 0;
		records[i].isSelectable = records[i].isAvailable;
	};
	offer(index, false);
	switch (effect) {
	case 2:
		offer(recordIndex(0, 0, 0), true);
		roomFlag(*this, kFlagSearch) = 1;
		return false;
	case 3:
		offer(recordIndex(0, 0, 2), true);
		roomFlag(*this, kFlagThirdChoice) = 1;
		return false;
	case 4:
		beginForegroundDialogueSecondarySpeechLine(kDialogueGroup, 18);
		runForegroundActorPrimarySpeechLine(kFigureText, 13);
		runForegroundActorExitOverlay();
		return true;
	default:
		return false;
	}
}

void Scene2080::runForegroundDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializeForegroundDialogueRecords(records);
	// Flag 214 below 2 marks the first meeting. Both opening lines use variant 0 then and 1
	// afterwards. The flag is raised to 2 after the exchange, and the code 1 rebuild swaps the
	// name row.
	const bool firstMeeting = roomFlag(*this, kFlagFigure) < 2;
	beginSecondarySpeechLine(kDialogueGroup, firstMeeting ? 0 : 1);
	openForegroundActorForSpeech();
	runForegroundActorPrimarySpeechLine(kFigureText, firstMeeting ? 0 : 1);
	if (roomInterrupted(*this))
		return;
	if (firstMeeting) {
		roomFlag(*this, kFlagFigure) = 2;
		applySceneStateToHotspotsAndPatches(1);
	}
	bool departed = false;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginForegroundDialogueSecondarySpeechLine(kDialogueGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { runForegroundActorPrimarySpeechLine(kFigureText, reply); };
	// runEffect always returns false and instead records whether the figure left; endsConversation
	// reports that, so the conversation stops after effect 4.
	hooks.runEffect = [&](uint8 effect, uint32 index) {
		departed = runDialogueEffect(records, index, effect);
		return false;
	};
	hooks.endsConversation = [&](uint8) { return departed; };
	hooks.goodbye = [this]() {
		beginForegroundDialogueSecondarySpeechLine(kDialogueGroup, 6);
		runForegroundActorPrimarySpeechLine(kFigureText, 6);
		closeForegroundActorAfterSpeech();
	};
	hooks.farewell = [this]() { closeForegroundActorAfterSpeech(); };
	hooks.levelsStopAtTop = true;
	runRoomConversation(*this, kDialogueGroup, records, hooks);
}

void Scene2080::runForegroundActorExitOverlay() {
	if (SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer))
		figure->sprite.visible = false;
	ActionOverlaySpec departure(6, 33, nullptr, 0, 75);
	// Sample 10 plays as a resident effect at five steps of the departure overlay.
	for (int32 step : {6, 12, 19, 24, 30})
		departure.frameEvents.push_back(residentEffectEvent(step, 10, 100));
	departure.skipsFinalRedraw = false;
	runSceneOverlay(departure);
	// An interrupted departure leaves every flag as it was.
	if (roomInterrupted(*this))
		return;
	// Room 2070 reads flags 211 and 212: its alternate layout and its item hotspot follow from
	// them.
	roomFlag(*this, kFlagOtherLayout) = 1;
	roomFlag(*this, kFlagItemInTomb) = 1;
	roomFlag(*this, kFlagFigure) = 0;
	if (SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kForegroundLayer))
		figure->sprite.visible = false;
	applySceneStateToHotspotsAndPatches(0xFF);
	walkActiveActorTo(kArrivalWalkTo.x, kArrivalWalkTo.y, 5, 0, false);
	// A true result from the wait ends the sequence before the shake and the final remark.
	if (waitSceneMillis(2000, false))
		return;
	runDepartureShake();
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(12, 0);
}

void Scene2080::runDepartureShake() {
	playRoomSample(*this, 19, 50);
	const uint16 saved = _viewportX;
	// Runs 75 frames with the viewport offset by (r - 1) * 4 and clamped to 0..384, so r = 0
	// shifts left by 4. The saved x is restored afterwards, whether or not the loop ended early.
	for (uint32 step = 0; step < 75; step++) {
		if (roomInterrupted(*this) || pollEvents(false))
			break;
		const int r = (int)roomRandom(*this, 2);
		_viewportX = (uint16)CLIP((int)saved + (r - 1) * 4, 0, 384);
		presentFrame(nullptr, nullptr, true);
	}
	_viewportX = saved;
	presentFrame(nullptr, nullptr, true);
}

} // namespace Velmora
