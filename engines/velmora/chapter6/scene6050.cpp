/*
 * Runs room 6050: the guard on the top layer with his idle and listening animation, and the
 * blocking sequences for the interior door, the display case and the exit, each chosen by a scene
 * action id. Room flags 245–248 hold what persists (interior open, guard present, exit authorized,
 * case empty), and applyCustomSceneStateToHotspotsAndPatches turns them into hotspot masks, action
 * targets and framebuffer patches. Each frame, advanceCustomGameplayLoop steps the guard's timers
 * and the case animation that frame hook 1 starts. Sequences set _layerOnlyComposite so
 * drawCustomComposite paints only the three scene layers, and endLayeredPiece must follow each one
 * to bring back the normal composite.
 */
#include "chapter6/scene6050.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 6050;
const uint16 kFromPassageState = 6051;
const uint16 kFromInteriorState = 6052;

// These indexes only hold because the constructor calls appendSceneLayer once per row of
// kMuseumGuardLayers, in row order.
const uint32 kGuardLayer = 0;
const uint32 kCaseLayer = 1;
const uint32 kSequenceLayer = 2;

/** The guard's frames: standing, the idle cycle, two talking poses, the stance and the pose change. */
struct GuardFrames {
	// The 63 entries are laid out by index: 0 is standing; 1–38 are the idle cycle (images 20, 21,
	// 20); 39 goes back to 0; 40–44 and 45–49 are the two talking poses (images 7–11 and 15–19);
	// 50–57 are the stance turn; 58–62 are the pose change. advanceGuardIdleLayer,
	// primarySpeechAnimationBaseFrame and runGuardFrameTransition use these positions.
	uint8 images[63];
	GuardFrames() {
		uint32 n = 0;
		images[n++] = 0;
		while (n <= 15)
			images[n++] = 20;
		while (n <= 23)
			images[n++] = 21;
		while (n <= 38)
			images[n++] = 20;
		images[n++] = 0;
		// The 23 values fill indexes 40–62, so n ends at exactly 63. A longer list would need a
		// larger images array.
		for (uint8 i : {7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7, 7, 12, 13, 14, 15})
			images[n++] = i;
	}
};
const GuardFrames kMuseumGuardFrames;

struct GuardLayerRow {
	uint32 chunk;
	uint16 sprite;
	const uint8 *frames;
	uint32 frameCount;
};
// Only row 0 has content. The two empty rows still go through appendSceneLayer, which gives
// kCaseLayer and kSequenceLayer their slots.
const GuardLayerRow kMuseumGuardLayers[] = {
    {7, 22, kMuseumGuardFrames.images, sizeof(kMuseumGuardFrames.images)},
    {0, 0, nullptr, 0},
    {0, 0, nullptr, 0},
};

// 25 entries. The unlock sequence plays positions 0–12 and holds the last one while the guard
// speaks, then plays 13–24.
const uint8 kMuseumUnlockFrames[] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// 37 entries. The exit plays 0–24, then either 25–36 when refused or 25–27 before leaving. The
// wire sequence plays all of 0–36.
const uint8 kMuseumDoorFrames[] = {0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0,
                                   1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// 46 entries, for the reach range 0–45. Position 16 shows the case layer, 30 fires hook 1 and 31
// draws block list 11.
const uint8 kDisplayCaseReachFrames[] = {0,  18, 17, 16, 15, 14, 15, 16, 17, 18, 1,  2,  3,  4,  5,  6,
                                         7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 6,  5,
                                         4,  3,  2,  1,  18, 17, 16, 15, 14, 15, 16, 17, 18, 19};
// 15 entries, each case frame doubled. They are read through frameTableBase 16 only while the case
// layer is visible.
const uint8 kDisplayCaseDoorFrames[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
static_assert(sizeof(kMuseumDoorFrames) == 37 && sizeof(kDisplayCaseReachFrames) == 46, "table lengths");

const uint16 kFlagInteriorOpen = 245;
const uint16 kFlagGuardPresent = 246;
const uint16 kFlagExitAuthorized = 247;
const uint16 kFlagCaseEmpty = 248;
const uint8 kItemCaseObject = 98;
const uint8 kItemWire = 95;
const uint8 kWireSecondFormImage = 64;
const uint8 kItemRelation = 74;

const RoomDialogueRow kGuardDialogue[] = {
    {0, 1, 1, 3, 0, 1}, {1, 3, 3, 3, 0, 1}, {2, 4, 4, 3, 0, 1}, {3, 5, 5, 3, 0, 1}, {4, 2, 0, 0, 0, 1},
};

// Every sequence range in this room runs at 40 ms a frame. holdLast keeps the layer on its last
// image, which the unlock sequence needs while the guard talks over frame 12.
AnimationFrameRange sequenceRange(uint32 first, uint32 last, bool holdLast) {
	AnimationFrameRange range;
	range.firstFrame = first;
	range.lastFrame = last;
	range.frameMillis = 40;
	range.waitsAfterLastFrame = holdLast;
	return range;
}

// Aims an event at kCaseLayer; callers fill in the frame and payload for the kind.
AnimationFrameEvent caseLayerEvent(uint32 kind) {
	AnimationFrameEvent event;
	event.kind = kind;
	event.layerIndex = kCaseLayer;
	return event;
}

} // namespace

// The three layers go to the top stratum hidden, at frame 0. resetGuardLayer later sets the
// guard's visibility from flag 246.
Scene6050::Scene6050(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const GuardLayerRow &row : kMuseumGuardLayers)
		appendSceneLayer(kSceneStratumTop, row.chunk, row.sprite, row.frames, row.frameCount, false, 0);
}

Scene6050::~Scene6050() {}

bool Scene6050::guardPresent() {
	return roomFlag(*this, kFlagGuardPresent) != 0;
}

// Lines start only while playback may continue, so after an interruption the remaining guard lines
// of a sequence are skipped.
void Scene6050::guardSays(uint16 textId, uint8 variant) {
	if (!animationPlaybackShouldStop())
		beginPrimarySpeechLineWithAnimationGroup(textId, variant, 350, 110, 48, 63, 0, 0);
}

// --- The guard's layer ---------------------------------------------------------------------------

void Scene6050::resetGuardLayer() {
	// Each layer's sprite source is restored from the table before resetActiveLayersToDefaults,
	// because runDisplayCasePickup repoints layer 1 to another chunk and sprite.
	for (uint32 i = 0; i < ARRAYSIZE(kMuseumGuardLayers); i++) {
		SceneLayerStack::LayerState *state = _layerStack.activeLayer(i);
		if (!state)
			continue;
		state->sprite.arenaChunk = kMuseumGuardLayers[i].chunk;
		state->sprite.spriteParameter = kMuseumGuardLayers[i].sprite;
		state->sprite.frameMap = kMuseumGuardLayers[i].frames;
		state->sprite.frameMapLength = kMuseumGuardLayers[i].frameCount;
	}
	_layerStack.resetActiveLayersToDefaults();
	if (SceneLayerStack::LayerState *guard = _layerStack.activeLayer(kGuardLayer))
		guard->sprite.visible = guardPresent() && guard->sprite.hasContent();
	// The idle cycle steps every 125 ms and listening glances every 75 ms. The state machine
	// restarts at kStanding and every sequence flag is cleared, so a reset mid-sequence brings
	// back the full composite.
	_guardIdle.reset(125);
	_guardListen.reset(75);
	_guardState = kStanding;
	_guardTransitionRunning = false;
	_guardSecondPose = false;
	_layerOnlyComposite = false;
	_caseAnimationActive = false;
}

void Scene6050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The idle animation pauses while the guard speaks, while a frame transition owns his layer,
	// and while he is absent. The case animation runs regardless of these.
	if (!_speech.primaryTalking && !_guardTransitionRunning && guardPresent())
		advanceGuardIdleLayer(elapsedMs);
	if (_caseAnimationActive)
		advanceDisplayCaseSecondaryLayer(elapsedMs);
}

void Scene6050::advanceGuardIdleLayer(uint32 elapsedMillis) {
	const SceneLayerStack::LayerState *guard = _layerStack.activeLayer(kGuardLayer);
	if (!guard || !guard->sprite.visible)
		return;
	// In the stance the guard glances between base and base+4. Base is 40 or 45 by pose, so the
	// frames are 40↔44 or 45↔49. A tick that finds base+4 returns to base; otherwise a
	// roomRandom(14) of 0 moves to base+4.
	if (_guardState == kTalkingStance) {
		const uint8 base = primarySpeechAnimationBaseFrame(0);
		// advance's count is used one tick at a time, so a long frame replays several ticks in
		// order.
		for (uint32 n = _guardListen.advance(elapsedMillis); n > 0; n--) {
			if (guard->sprite.frame == base + 4)
				_layerStack.setLayerFrame(kGuardLayer, base);
			else if (roomRandom(*this, 14) == 0)
				_layerStack.setLayerFrame(kGuardLayer, base + 4);
		}
		return;
	}
	for (uint32 n = _guardIdle.advance(elapsedMillis); n > 0; n--) {
		// From standing, a roomRandom(14) of 0 starts the cycle at frame 1; otherwise the guard
		// stays on frame 0.
		if (_guardState == kStanding) {
			if (roomRandom(*this, 14) == 0) {
				_layerStack.setLayerFrame(kGuardLayer, 1);
				_guardState = kIdling;
			}
		} else if (guard->sprite.frame < 39) {
			_layerStack.setLayerFrame(kGuardLayer, guard->sprite.frame + 1);
		} else {
			_layerStack.setLayerFrame(kGuardLayer, 0);
			_guardState = kStanding;
		}
	}
}

void Scene6050::advanceDisplayCaseSecondaryLayer(uint32 elapsedMillis) {
	// The loop also stops as soon as the animation ends inside this call, so leftover ticks do not
	// draw the patch again.
	for (uint32 n = _caseAnimation.advance(elapsedMillis); n > 0 && _caseAnimationActive; n--) {
		const SceneLayerStack::LayerState *caseLayer = _layerStack.activeLayer(kCaseLayer);
		// Layer 1 steps up to frame 14. The tick that finds it at 14, or finds no layer, draws
		// block list 11 into the base framebuffer, so later composites keep it, and ends the
		// animation.
		if (caseLayer && caseLayer->sprite.frame < 14) {
			_layerStack.setLayerFrame(kCaseLayer, caseLayer->sprite.frame + 1);
			continue;
		}
		drawArenaBlockList(*this, 11, _surfaces.baseFramebuffer);
		_caseAnimationActive = false;
	}
}

// Only hook 1 matters; it fires at reach frame 30 in runDisplayCasePickup and starts the case
// layer stepping every 60 ms. The frame argument is unused.
void Scene6050::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook != 1)
		return;
	_caseAnimation.reset(60);
	_caseAnimationActive = true;
}

// The speech system's frames go to the guard layer whatever the group.
void Scene6050::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (_layerStack.activeLayer(kGuardLayer))
		_layerStack.setLayerFrame(kGuardLayer, frame);
}

void Scene6050::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	setPrimarySpeechAnimationFrame(group, frame);
	// Clearing the listen timer makes the next glance check wait a full 75 ms after speech
	// restores the pose.
	_guardListen.elapsedMillis = 0;
}

// Plays a blocking transition on the guard layer at 125 ms a frame, with skipping off, and sets
// finalFrame only if transitionInternal reports it finished. The previous _guardTransitionRunning
// value is restored rather than cleared, so a nested call cannot turn idle stepping back on under
// an outer transition. It returns false when the layer is missing or the transition stopped early,
// and every caller abandons its sequence on false.
bool Scene6050::runGuardFrameTransition(uint8 from, uint8 to, uint8 finalFrame) {
	SceneLayerStack::LayerState *guard = _layerStack.activeLayer(kGuardLayer);
	if (!guard)
		return false;
	const bool running = _guardTransitionRunning;
	_guardTransitionRunning = true;
	AnimationTransition turn;
	turn.fromFrame = from;
	turn.toFrame = to;
	turn.finalFrame = finalFrame;
	turn.frameMillis = 125;
	turn.allowSkip = false;
	const bool done = _animationPlayer.transitionInternal(guard->sprite, turn, true);
	if (done)
		_layerStack.setLayerFrame(kGuardLayer, finalFrame);
	// Restarting the listen timer keeps a glance from firing right after the new pose appears.
	_guardListen.elapsedMillis = 0;
	_guardTransitionRunning = running;
	return done;
}

// Turns through frames 50–57 into the stance. When the stance is already held, the method only
// reports whether playback may continue, so callers can call it unconditionally. _guardState
// changes only after a finished turn.
bool Scene6050::takeTalkingStance() {
	if (!guardPresent())
		return false;
	if (_guardState == kTalkingStance)
		return !animationPlaybackShouldStop();
	if (!runGuardFrameTransition(50, 57, 57))
		return false;
	_guardState = kTalkingStance;
	return true;
}

// Reverses the turn (57 back to 50) and ends on frame 0. The pose flag is cleared too, since frame
// 0 belongs to neither talking pose.
bool Scene6050::leaveTalkingStance() {
	if (!guardPresent())
		return false;
	if (_guardState == kStanding)
		return !animationPlaybackShouldStop();
	if (!runGuardFrameTransition(57, 50, 0))
		return false;
	_guardState = kStanding;
	_guardSecondPose = false;
	return true;
}

// Switches between talking bases 40 and 45 through frames 58–62. _guardSecondPose, which
// primarySpeechAnimationBaseFrame reads, changes only after a finished transition, so speech
// frames match the pose on screen.
bool Scene6050::changeGuardPose(bool second) {
	if (!guardPresent())
		return false;
	if (_guardSecondPose == second)
		return !animationPlaybackShouldStop();
	if (!(second ? runGuardFrameTransition(58, 62, 62) : runGuardFrameTransition(62, 58, 58)))
		return false;
	_guardSecondPose = second;
	return true;
}

// --- Entries and drawing -------------------------------------------------------------------------

void Scene6050::initializeCustomPreviewState() {
	// The pose for each arrival state is where the entry walk in prepareCustomGameplayLoop ends.
	// For example, the passage state shows (234, 351), the end of the walk from (80, 332), and the
	// default pose (775, 374) is the end of the walk from (944, 400).
	initializeDefaultPreviewState();
	resetGuardLayer();
	switch (currentRoomState(*this)) {
	case kFromPassageState:
		setActiveActorPose(234, 351, 2, 0);
		break;
	case kFromInteriorState:
		setActiveActorPose(754, 310, 4, 0);
		break;
	default:
		setActiveActorPose(775, 374, 4, 0);
		break;
	}
}

// Places the actor at the scene edge and flags the walk that prepareCustomGameplayLoop starts.
// Arriving from the interior needs no walk and plays sample 4 instead. State kRoom also starts
// music cue 14 and stores it as the ambient cue.
void Scene6050::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case kFromPassageState:
		setActiveActorPose(80, 332, 2, 0);
		_entryWalkPending = true;
		break;
	case kFromInteriorState:
		playRoomSample(*this, 4, 100);
		setActiveActorPose(754, 310, 4, 0);
		break;
	case kRoom:
		_engine->gameplayState().ambientMusicCue = 14;
		_engine->gameplayMusic().playMusicCue(14, 100, false);
		setActiveActorPose(944, 400, 4, 0);
		_entryWalkPending = true;
		break;
	default:
		break;
	}
	// Viewport, composite and fade run for every state; an unknown state keeps its preview pose.
	centerViewportOnActor(_activeActorX);
	drawPlayableComposite();
	fadePaletteFromBlack();
}

void Scene6050::prepareCustomGameplayLoop() {
	resetGuardLayer();
	if (!_entryWalkPending)
		return;
	// The walk is started once; later loop preparations only reset the guard.
	_entryWalkPending = false;
	if (currentRoomState(*this) == kRoom)
		startPlayerDirectedActorPath(775, 374, kKeepFacing, 0, 0);
	else
		startPlayerDirectedActorPath(234, 351, kKeepFacing, 0, 0);
}

// Runs only when the scene was actually left. If fadePaletteToBlack returns true, the wait is
// skipped; otherwise it waits in 20 ms steps until speech ends or playback should stop.
void Scene6050::runExitSideEffectsAfterLoop() {
	if (!didLeaveSceneAfterLoop())
		return;
	clearSpeechOverlay();
	drawPlayableComposite();
	if (fadePaletteToBlack())
		return;
	while (speechPlayer().isPlaying() && !animationPlaybackShouldStop())
		waitDeltaClipFrameMillis(20);
}

void Scene6050::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	// Each frame starts from the base framebuffer, which carries the lasting patches from block
	// lists 11 and 12.
	copyBaseFramebufferToSceneFramebuffer();
	// During sequences only the three scene layers are drawn, with no actor or action overlay.
	if (_layerOnlyComposite) {
		for (uint32 layer = 0; layer < 3; layer++)
			drawSceneLayer(layer);
		return;
	}
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	auto drawActorAndOverlay = [&]() {
		if (_overlayPlayer.active)
			drawActionOverlayLayer();
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
	};
	// Draw order depends on the actor's y. Below 338 the actor is drawn first, and the guard and
	// block lists 5 and 6 cover him. From 338 on the guard is behind him, and list 6 still covers
	// him until y reaches 374. For example, y = 350 draws guard, actor, list 6; y = 400 draws
	// guard and actor only.
	if (y < 338) {
		drawActorAndOverlay();
		drawSceneLayer(kGuardLayer);
		drawArenaBlockList(*this, 5, composite);
		drawArenaBlockList(*this, 6, composite);
		return;
	}
	drawSceneLayer(kGuardLayer);
	drawActorAndOverlay();
	if (y < 374)
		drawArenaBlockList(*this, 6, composite);
}

// --- The room's state ----------------------------------------------------------------------------

bool Scene6050::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Clamps the target to x 276–1023 and y 0–479, then takes the first walkable row below y.
	// Failing that, it scans up from 479; if nothing is walkable, y ends at 1. Every path returns
	// true. For example, (100, 200) becomes x 276 at the first walkable row under 200.
	x = CLIP(x, 276, 1023);
	y = CLIP(y, 0, 479);
	for (int row = y + 1; row <= 479; row++) {
		if (walkableMaskAt(x, row)) {
			y = row;
			return true;
		}
	}
	for (y = 479; y > 1; y--)
		if (walkableMaskAt(x, y))
			return true;
	return true;
}

// The code picks what to rebuild: 0xFF rebuilds everything, 1 the guard-dependent hotspots, 0 the
// interior door target, 3 the emptied case. Nothing happens until the loaded mask has both
// 256-byte halves.
bool Scene6050::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	if (loaded.size() < 512)
		return true;
	const bool guard = guardPresent();
	// A full rebuild starts from the unpatched framebuffer and the loaded mask, so every patch
	// below is drawn again from the flags.
	if (code == 0xFF) {
		restoreBaseFramebufferFromOriginal();
		_surfaces.workingPaletteMask = loaded;
		rebuildWalkablePaletteMask();
	}
	if (code == 1 || code == 0xFF) {
		Common::Array<byte> &working = _surfaces.workingPaletteMask;
		// Upper-half bytes loaded as 7 stay 7 with the guard present and become 1 without him.
		// Bytes loaded as 9 become 7 with him and 0 without. The hotspot table is then reloaded
		// from the edited mask.
		for (uint32 c = 0; c < 256 && 256 + c < working.size(); c++) {
			if (loaded[256 + c] == 7)
				working[256 + c] = guard ? 7 : 1;
			else if (loaded[256 + c] == 9)
				working[256 + c] = guard ? 7 : 0;
		}
		_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
		if (SceneLayerStack::LayerState *guardLayer = _layerStack.activeLayer(kGuardLayer))
			guardLayer->sprite.visible = guard && guardLayer->sprite.hasContent();
		if (guard)
			_hotspotTable.setRelationMovementMode(kItemRelation, 2, 1, 0);
	}
	if (code == 0 || code == 1 || code == 0xFF) {
		const bool open = roomFlag(*this, kFlagInteriorOpen) != 0;
		// Action 1's approach point follows flag 245: (276, 310) when open, (276, 357) when
		// closed. The closed point is also where runInteriorBlockedByGuard walks the actor.
		_hotspotTable.setActionInteraction(1, ScenePoint(276, open ? 310 : 357), open ? 1 : 0);
	}
	if (roomFlag(*this, kFlagCaseEmpty) != 0) {
		if (code == 3 || code == 0xFF)
			drawArenaBlockList(*this, 12, _surfaces.baseFramebuffer);
		if (code == 1 || code == 3 || code == 0xFF) {
			_hotspotTable.setRelationActionHandler(kItemRelation, 2, 1, 226);
			_hotspotTable.setRelationMovementMode(kItemRelation, 2, 1, 0);
		}
	}
	return true;
}

AmbientAudioProfile Scene6050::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- The guard's conversation and the sequences ----------------------------------------------------

void Scene6050::runGuardDialogue() {
	if (!guardPresent()) {
		beginSecondarySpeechLine(7, 0);
		return;
	}
	Common::Array<DialogueChoiceRecord> records;
	fillRoomDialogueRecords(records, kGuardDialogue, ARRAYSIZE(kGuardDialogue));
	beginSecondarySpeechLine(98, 0);
	// The stance comes before the first guard line; if it fails, no conversation starts.
	if (!takeTalkingStance())
		return;
	_guardSecondPose = false;
	guardSays(99, 0);
	bool failed = false;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(98, textId); };
	hooks.otherSays = [this, &failed](uint8 reply, uint8) {
		// Each reply is spoken in a randomly chosen pose, after which the guard returns to the
		// first pose. Any failed pose change sets failed, which endsConversation reports to stop
		// the talk.
		const bool pose = roomRandom(*this, 1) == 1;
		if (!changeGuardPose(pose)) {
			failed = true;
			return;
		}
		guardSays(99, reply);
		if (_guardSecondPose && !changeGuardPose(false))
			failed = true;
	};
	hooks.runEffect = [](uint8 effect, uint32) { return effect != 0; };
	hooks.endsConversation = [&failed](uint8) { return failed; };
	hooks.goodbye = [this]() { beginSecondarySpeechLine(98, 2); };
	runRoomConversation(*this, 98, records, hooks);
	// The stance is left only after a clean finish. After a failure or interruption the guard
	// keeps it until resetGuardLayer runs.
	if (!failed && !roomInterrupted(*this))
		leaveTalkingStance();
}

void Scene6050::runInteriorBlockedByGuard() {
	if (!guardPresent()) {
		beginSecondarySpeechLine(9, 0);
		return;
	}
	if (!takeTalkingStance())
		return;
	_guardSecondPose = false;
	guardSays(8, 0);
	BlockingSequence sequence(*this);
	sequence.actorPath(SceneActorPose{276, 357, 1}, 0, false);
	if (sequence.canRun())
		runGuardDialogue();
}

void Scene6050::endLayeredPiece() {
	_caseAnimationActive = false;
	clearSceneLayer(kCaseLayer);
	clearSceneLayer(kSequenceLayer);
	_layerOnlyComposite = false;
}

// Already open: only line (11, 4) plays. Otherwise the guard takes his stance and layer 2 plays
// unlock frames 0–12, holding frame 12 while he speaks, then 13–24. An exchange with one pose
// change follows, and flag 245 is set only if the sequence can finalize after the stance is left.
void Scene6050::runMuseumInteriorUnlockSequence() {
	if (roomFlag(*this, kFlagInteriorOpen) != 0) {
		beginSecondarySpeechLine(11, 4);
		return;
	}
	beginSecondarySpeechLine(11, 5);
	if (!takeTalkingStance())
		return;
	_guardSecondPose = false;
	// Set before the layered frames; endLayeredPiece clears it below even when the second range is
	// cut short.
	_layerOnlyComposite = true;
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kSequenceLayer, 10, 13, kMuseumUnlockFrames, sizeof(kMuseumUnlockFrames),
	                             sequenceRange(0, 12, true), false);
	if (sequence.canRun())
		guardSays(11, 0);
	sequence.resourceLayerFrames(kSequenceLayer, 10, 13, kMuseumUnlockFrames, sizeof(kMuseumUnlockFrames),
	                             sequenceRange(13, 24, false), true);
	endLayeredPiece();
	// refresh and running() decide whether the exchange goes on. Only the layer cleanup above runs
	// in every case.
	sequence.refresh();
	if (!sequence.running())
		return;
	sequence.secondarySpeech(11, 1);
	if (!changeGuardPose(true))
		return;
	guardSays(11, 2);
	if (!changeGuardPose(false))
		return;
	sequence.secondarySpeech(11, 3);
	if (!leaveTalkingStance())
		return;
	if (sequence.canFinalize())
		roomFlag(*this, kFlagInteriorOpen) = 1;
	sequence.framebufferPatch(0);
}

// The case can be taken only while the guard is away. Once flag 248 is set, a random static reply
// plays instead.
void Scene6050::runDisplayCasePickup() {
	if (guardPresent()) {
		beginSecondarySpeechLine(12, 2);
		return;
	}
	if (roomFlag(*this, kFlagCaseEmpty) != 0) {
		beginStaticSecondarySpeechLine(213, (uint8)roomRandom(*this, 1));
		return;
	}
	_layerOnlyComposite = true;
	// Layer 1 is repointed to chunk 13, sprite 15, with no frame map and hidden. resetGuardLayer
	// restores the table source later.
	if (SceneLayerStack::LayerState *caseLayer = _layerStack.activeLayer(kCaseLayer)) {
		caseLayer->sprite.arenaChunk = 13;
		caseLayer->sprite.spriteParameter = 15;
		caseLayer->sprite.frameMap = nullptr;
		caseLayer->sprite.frameMapLength = 0;
		caseLayer->sprite.frame = 0;
		caseLayer->sprite.previousImage = 0;
		caseLayer->sprite.visible = false;
	}
	// Reach range 0–45. Layer 1 appears at frame 16 and from then on follows
	// kDisplayCaseDoorFrames while visible. Frame 30 fires hook 1, which starts the case layer
	// stepping, and frame 31 draws block list 11.
	AnimationFrameRange reach = sequenceRange(0, 45, false);
	AnimationFrameEvent show = caseLayerEvent(AnimationFrameEvent::kLayerVisibility);
	show.frame = 16;
	show.layerVisible = true;
	AnimationFrameEvent door = caseLayerEvent(AnimationFrameEvent::kLayerFrameTable);
	door.everyFrame = true;
	door.frameTable = kDisplayCaseDoorFrames;
	door.frameTableLength = sizeof(kDisplayCaseDoorFrames);
	door.frameTableBase = 16;
	door.onlyIfVisible = true;
	reach.events.push_back(show);
	reach.events.push_back(door);
	reach.events.push_back(hookFrameEvent(30, 1));
	reach.events.push_back(blockListFrameEvent(31, 11));
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kSequenceLayer, 14, 20, kDisplayCaseReachFrames, sizeof(kDisplayCaseReachFrames),
	                             reach, true);
	// The layers are cleared whether or not the reach played in full; canRun then decides whether
	// the walk and the take follow.
	endLayeredPiece();
	if (!sequence.canRun())
		return;
	sequence.actorPath(SceneActorPose{422, 350, 3}, 0, false).secondarySpeech(12, 0);
	sequence.actorPath(SceneActorPose{464, 323, 1}, 0, false);
	if (!sequence.canRun())
		return;
	_layerOnlyComposite = true;
	// Take range 0–13 with repeatsImage and repeatFrame 0, and no frame map. Frame 6 draws block
	// list 12, the same patch that code 3 redraws for an empty case.
	AnimationFrameRange take = sequenceRange(0, 13, false);
	take.repeatsImage = true;
	take.repeatFrame = 0;
	take.events.push_back(blockListFrameEvent(6, 12));
	sequence.resourceLayerFrames(kSequenceLayer, 15, 13, nullptr, 0, take, true);
	endLayeredPiece();
	if (!sequence.canRun())
		return;
	// The case is marked empty together with the item it gives, so a quit in between loses neither.
	roomFlag(*this, kFlagCaseEmpty) = 1;
	// Code 3 patches the framebuffer and reroutes the case relation to action 226 before the item
	// is added.
	applySceneStateToHotspotsAndPatches(3);
	addInventoryItem(kItemCaseObject);
	sequence.sound(1, 100).actorPath(SceneActorPose{422, 350, 3}, 0, false).secondarySpeech(12, 1);
}

// Door frames 0–24 play and hold. If inventoryItemCodes[0] holds 64 for item 95 and the exit is
// not yet authorized, a realtime line plays and flag 247 is set. Without that code and without the
// flag, frames 25–36 play, the piece closes and refusal line (13, 0) follows. An authorized exit
// plays 25–27, waits for realtime speech and, if it can finalize, moves to state 6070.
void Scene6050::runExitAuthorizationSequence() {
	_layerOnlyComposite = true;
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kSequenceLayer, 8, 11, kMuseumDoorFrames, sizeof(kMuseumDoorFrames),
	                             sequenceRange(0, 24, true), false);
	// A failed start still needs endLayeredPiece to bring back the normal composite.
	if (!sequence.canRun()) {
		endLayeredPiece();
		return;
	}
	const GameplayState &state = _engine->gameplayState();
	const bool secondForm = state.inventoryItemCodes[0][kItemWire] == kWireSecondFormImage;
	if (secondForm) {
		if (roomFlag(*this, kFlagExitAuthorized) == 0) {
			startRealtimeSecondarySpeechLine(13, 1, 0);
			roomFlag(*this, kFlagExitAuthorized) = 1;
		}
	} else if (roomFlag(*this, kFlagExitAuthorized) == 0) {
		sequence.resourceLayerFrames(kSequenceLayer, 8, 11, kMuseumDoorFrames, sizeof(kMuseumDoorFrames),
		                             sequenceRange(25, 36, false), true);
		endLayeredPiece();
		sequence.secondarySpeech(13, 0);
		return;
	}
	sequence.resourceLayerFrames(kSequenceLayer, 8, 11, kMuseumDoorFrames, sizeof(kMuseumDoorFrames),
	                             sequenceRange(25, 27, true), false);
	waitForRealtimeSpeech(true);
	sequence.refresh();
	// Only the interrupted path clears the layers; the success path goes to the room change
	// without calling endLayeredPiece.
	if (!sequence.running()) {
		endLayeredPiece();
		return;
	}
	sequence.sound(3, 100);
	if (sequence.canFinalize())
		setRoomState(*this, 6070);
}

// Plays the whole 37-entry door table once from chunk 9, not 8, then the same line (13, 0) as a
// refused exit.
void Scene6050::runInteriorDoorWireSequence() {
	_layerOnlyComposite = true;
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kSequenceLayer, 9, 11, kMuseumDoorFrames, sizeof(kMuseumDoorFrames),
	                             sequenceRange(0, 36, false), true);
	endLayeredPiece();
	sequence.secondarySpeech(13, 0);
}

// Sequence actions run here and return true. Other ids fall to the remark table, and its result is
// returned. Action 311 sends the actor to state 6060 once flag 245 is set and otherwise triggers
// the guard's block.
bool Scene6050::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 226:
	case 227:
		beginStaticSecondarySpeechLine(actionId == 226 ? 213 : 214, (uint8)roomRandom(*this, 1));
		return true;
	case 304:
		setRoomState(*this, 6013);
		return true;
	case 305:
		// The door remarks for 305 and 307 change once flag 247 is set.
		if (roomFlag(*this, kFlagExitAuthorized) != 0)
			beginSecondarySpeechLine(6, 0);
		else
			beginSecondarySpeechLine(4, 0);
		return true;
	case 306:
	case 308:
		beginSecondarySpeechLine(5, 0);
		return true;
	case 307:
		beginSecondarySpeechLine(4, roomFlag(*this, kFlagExitAuthorized) != 0 ? 1 : 0);
		return true;
	case 309:
		runGuardDialogue();
		return true;
	case 311:
		if (roomFlag(*this, kFlagInteriorOpen) == 0)
			runInteriorBlockedByGuard();
		else
			setRoomState(*this, 6060);
		return true;
	case 314:
		runMuseumInteriorUnlockSequence();
		return true;
	case 315:
		runDisplayCasePickup();
		return true;
	case 316:
		runExitAuthorizationSequence();
		return true;
	case 317:
		runInteriorDoorWireSequence();
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{301, 1}, {302, 2}, {303, 3}, {310, 7}, {312, 9}, {313, 10}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
