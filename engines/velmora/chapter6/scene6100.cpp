/*
 * Runs Charlie's room: a layer table, a frame table and a dialogue table set it up, and scene
 * flags 253-255 record the first visit, whether Charlie is here or already greeted, and whether
 * the briefcase still lies in the room. applyCustomSceneStateToHotspotsAndPatches turns those
 * flags into regions, hotspots, picture patches and Charlie's visibility. The gameplay loop drives
 * Charlie's layer 0 with a plain idle animation or a conversation blink, and speech hooks take
 * over while he talks. Blocking actions (the conversation, the briefcase, the envelope hand-over)
 * set _poseTransitionActive around their own playback so the loop leaves layer 0 alone, and they
 * change flags only when their sequence may finalize.
 */
#include "chapter6/scene6100.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 6100;
const uint16 kFlagVisited = 253;
const uint16 kFlagCharlie = 254;   ///< 0 away, 1 here, 2 here and greeted
const uint16 kFlagBriefcase = 255; ///< 1 while the briefcase lies in the room

const uint32 kCharlieLayer = 0;
const uint32 kHandOverLayer = 1;
const uint32 kLeavingLayer = 2;
// Frame period for Charlie's pose changes, idle ticks and the hand-over; only the leaving clip
// uses 40 ms.
const uint32 kPoseStepMillis = 75;

// Text groups: 98 holds the player's lines and 99 Charlie's, with variant 6 of each forming the
// goodbye pair.
const uint8 kPlayerText = 98;
const uint8 kCharlieText = 99;
const uint8 kGoodbye = 6;
// Speech colour for every charlieSays line, spoken at text position 250,305.
const uint8 kCharlieColour[3] = {6, 63, 45};

// Where hotspots 2 and 7 send the player once Charlie has left, in place of their own walk
// targets.
const ScenePoint kAwayWalkTo(228, 479);
// The entry walk uses only its x and y, with facing 5; the hand-over's closing actorPath uses the
// whole pose.
const SceneActorPose kDeskPoint = {335, 479, 1};

/** Charlie's images: rest and idle gesture, the poses, the envelope and the letter. */
struct CharlieFrames {
	// Maps each of the layer's 83 frame numbers to one of its 49 images; the six runs below fill
	// entries 0-7, 8-28, 29-32, 33-48, 49-73 and 74-82 in turn.
	uint8 frames[83];
	CharlieFrames() {
		// Frame 0 rests on image 3, frame 1 is the one-tick gesture on image 48, and frames 2-7
		// cycle images 2, 1, 0, 1, 2, 3, ending on the rest image again.
		static const uint8 kFirst[] = {3, 48, 2, 1, 0, 1, 2, 3};
		uint32 n = 0;
		for (uint8 image : kFirst)
			frames[n++] = image;
		for (uint8 image = 4; image <= 24; image++)
			frames[n++] = image;
		// Entries 29-32 run back to image 12, the same image frame 16 shows, so
		// returnCharlieToDialoguePose (frames 28 to 32) lands on what pose 0 rests on.
		for (uint8 image : {19, 18, 17, 12})
			frames[n++] = image;
		for (uint8 image = 25; image <= 40; image++)
			frames[n++] = image;
		// Here n equals entry, so frames 49-73 alternate images 38 and 40, beginning with 38 on
		// odd frame 49.
		for (uint32 entry = 49; entry <= 73; entry++)
			frames[n++] = entry % 2 == 1 ? 38 : 40;
		for (uint8 image = 39; image <= 47; image++)
			frames[n++] = image;
	}
};
const CharlieFrames kCharlieFrames;
// Thirteen hand-over frames: image 0, then images 11 down to 0.
const uint8 kHandOverFrames[] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

struct LayerRow {
	SceneAnimationStratum stratum;
	uint32 chunk;
	uint16 images;
	const uint8 *frames;
	uint32 frameCount;
	uint8 initialFrame;
};
// Rows follow the layer constants 0, 1, 2; Charlie's layer starts on frame 2, the first step of
// idle mode 2, which is the mode _charlieIdleMode starts in.
const LayerRow kLayers[] = {
    {kSceneStratumInFrontOfActor, 5, 49, kCharlieFrames.frames, sizeof(kCharlieFrames.frames), 2},
    {kSceneStratumInFrontOfActor, 8, 12, kHandOverFrames, sizeof(kHandOverFrames), 0},
    {kSceneStratumBehindActor, 6, 23, nullptr, 0, 0},
};

// Index = choice + 7 x (10 x level + menu); text, reply, navigation, next menu, effect.
const RoomDialogueRow kCharlieDialogue[] = {
    {0, 2, 2, 3, 0, 1},    {1, 3, 3, 1, 0, 1},    {2, 4, 4, 1, 1, 1},    {3, 5, 5, 3, 0, 1},
    {4, 6, 6, 0, 0, 1},    {70, 7, 7, 3, 0, 1},   {71, 8, 8, 3, 0, 1},   {72, 9, 9, 3, 0, 1},
    {73, 10, 10, 2, 0, 1}, {77, 11, 11, 3, 1, 1}, {78, 12, 12, 3, 1, 1}, {79, 13, 13, 3, 1, 1},
    {80, 14, 14, 2, 0, 1},
};

// Same range as unskippableFrameRange builds, except that a skip is allowed.
AnimationFrameRange skippableFrameRange(uint32 first, uint32 last, uint32 frameMillis) {
	AnimationFrameRange range = unskippableFrameRange(first, last, frameMillis);
	range.allowSkip = true;
	return range;
}

} // namespace

Scene6100::Scene6100(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const LayerRow &row : kLayers)
		appendSceneLayer(row.stratum, row.chunk, row.images, row.frames, row.frameCount, false, row.initialFrame);
}

Scene6100::~Scene6100() {}

// A missing layer reads as hidden here and as frame 0 in charlieFrame().
bool Scene6100::charlieShown() const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(kCharlieLayer);
	return state && state->sprite.visible;
}

uint8 Scene6100::charlieFrame() const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(kCharlieLayer);
	return state ? state->sprite.frame : 0;
}

void Scene6100::showLayerFromStart(uint32 layer) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer)) {
		state->sprite.frame = 0;
		// Setting previousImage to the current image with imageChanged false keeps the jump to
		// frame 0 from being reported as an image change.
		state->sprite.previousImage = state->sprite.image();
		state->sprite.imageChanged = false;
		state->sprite.visible = state->sprite.hasContent();
	}
}

void Scene6100::hideLayer(uint32 layer) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = false;
}

// Group 1 makes advancePrimarySpeechAnimation use the letter-reading flicker instead of the base
// talking animation.
void Scene6100::charlieSays(uint16 textId, uint8 variant, uint8 group) {
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, 250, 305, kCharlieColour[0], kCharlieColour[1],
	                                         kCharlieColour[2], group);
}

// --- Entry, loop and exit -------------------------------------------------------------------

void Scene6100::initializeCustomPreviewState() {
	// Puts the room in the same rest state a fresh scene starts in: idle mode 2, pose 0, no
	// transition and no conversation.
	const SceneActorPose &pose = _config.defaultActorPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_viewportX = (uint16)_config.viewport.initialX;
	_layerStack.resetActiveLayersToDefaults();
	_idleAnimation.reset(kPoseStepMillis);
	_conversationIdle.reset(125);
	_charlieIdleMode = 2;
	_charliePose = 0;
	_poseTransitionActive = false;
	_conversationActive = false;
	initializeDefaultPreviewState();
}

void Scene6100::runCustomEntrySequence() {
	// Every entry walks in; the rest runs only on the first visit and stops at any interruption.
	runEntryPath(776, 479, 4, 620, 375);
	if (roomFlag(*this, kFlagVisited) != 0 || roomInterrupted(*this))
		return;
	// Set before the first line, so an interrupted first visit is not replayed.
	roomFlag(*this, kFlagVisited) = 1;
	beginSecondarySpeechLine(0, 0);
	if (roomInterrupted(*this))
		return;
	walkActiveActorTo(kDeskPoint.x, kDeskPoint.y, 5, 0, false);
	// The conversation starts by itself only when flag 254 says Charlie is here.
	if (!roomInterrupted(*this) && roomFlag(*this, kFlagCharlie) != 0)
		runCharlieDialogue();
}

void Scene6100::prepareCustomGameplayLoop() {
	// Hides the hand-over and leaving layers so a sequence cut short leaves neither on screen, and
	// clears both modes so the loop starts on the plain idle.
	_idleAnimation.reset(kPoseStepMillis);
	_conversationIdle.reset(125);
	hideLayer(kHandOverLayer);
	hideLayer(kLeavingLayer);
	_poseTransitionActive = false;
	_conversationActive = false;
}

void Scene6100::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

AmbientAudioProfile Scene6100::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Depth and routes ------------------------------------------------------------------------------

bool Scene6100::shouldUseActorDepthTest(int x, int y) const {
	// Depth is tested in region 3 and left of x 276 or right of x 611; in between the actor is
	// drawn without the test.
	return _activeActorRegion == 3 || x < 276 || x > 611;
}

void Scene6100::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 region) {
	Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	// Copied from the base thresholds on every call, so the region-3 override never carries into
	// the next frame.
	thresholds = _surfaces.baseDepthThresholds;
	// Depth class 3 covers the actor anywhere while it stands in region 3, never elsewhere.
	if (thresholds.size() >= 4)
		thresholds[3] = region == 3 ? 999 : 0;
}

bool Scene6100::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only the step from region 3 into region 1 is customised; false keeps the default route.
	if (currentRegion != 3 || nextRegion != 1)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 0, 4);
	// Forces facing 4 for that segment and asks for the step deltas to be put back afterwards.
	requestedFacing = 4;
	restoreStepDeltas = true;
	return true;
}

bool Scene6100::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Only a route ending at 776,479, the first point handed to runEntryPath, gets facing 1 for
	// its last leg.
	if (targetX != 776 || targetY != 479)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 3, 1);
	requestedFacing = 1;
	restoreStepDeltas = true;
	return true;
}

// --- The room's state ---------------------------------------------------------------------------------

bool Scene6100::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	SceneSurfaceState &s = _surfaces;
	const Common::Array<byte> &loaded = s.loadedPaletteMask;
	Common::Array<byte> &working = s.workingPaletteMask;
	// Each mask holds 256 region bytes followed by 256 item bytes; anything shorter leaves the
	// room unchanged but still reports true.
	if (loaded.size() < 512 || working.size() < 512 || s.regionTable.size() < 256 || s.walkableMask.size() < 256)
		return true;
	// Starting from the original picture and the loaded masks every time keeps patches and
	// removals from piling up over repeated calls.
	restoreBaseFramebufferFromOriginal();
	for (uint32 i = 0; i < working.size() && i < loaded.size(); i++)
		working[i] = loaded[i];
	const bool charlieAway = roomFlag(*this, kFlagCharlie) == 0;
	const bool briefcaseTaken = roomFlag(*this, kFlagBriefcase) == 0;
	for (uint32 c = 0; c < 256; c++) {
		uint8 region = loaded[c];
		uint8 item = loaded[256 + c];
		// Region 4 is floor only once Charlie has gone; region 3 stays out of the walkable mask.
		if (region == 4)
			region = charlieAway ? 1 : 0;
		// Example: a colour with region 4 reads 0 in the region table while Charlie is here and 1
		// once he is away; region 3 stays 3 in the table but becomes 0 in both masks.
		s.regionTable[c] = region;
		s.walkableMask[c] = working[c] = region == 3 ? 0 : region;
		// Item 3 drops out while Charlie is away and item 7 once flag 255 is 0, so neither can be
		// clicked then.
		if ((item == 3 && charlieAway) || (item == 7 && briefcaseTaken))
			item = 0;
		working[256 + c] = item;
	}
	// Block list 7 is redrawn whenever the briefcase is gone, because the restore above removed
	// any earlier patch.
	if (briefcaseTaken)
		drawArenaBlockList(*this, 7, s.baseFramebuffer);
	_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
	// Items 2 and 7 then walk to kAwayWalkTo but keep their own face points.
	if (charlieAway)
		for (uint8 item : {2, 7})
			_hotspotTable.setActionTarget(item, kAwayWalkTo, _hotspotTable.actionTarget(item).facePoint);
	if (SceneLayerStack::LayerState *charlie = _layerStack.activeLayer(kCharlieLayer))
		charlie->sprite.visible = !charlieAway && charlie->sprite.hasContent();
	return true;
}

// --- Charlie's animation ------------------------------------------------------------------------------

void Scene6100::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// While Charlie speaks or a pose transition plays, other code sets layer 0's frame, so both
	// idle animations stay still.
	if (_speech.primaryTalking || _poseTransitionActive)
		return;
	if (_conversationActive)
		advanceCharlieConversationIdle(elapsedMs);
	else
		advanceCharlieIdle(elapsedMs);
}

void Scene6100::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	if (!_speech.primaryTalking)
		return;
	// Group 1, used only for the letter reading, flickers between frames 41 and 42; every other
	// group uses the base talking animation.
	if (_speech.primaryGroup == 1)
		advanceLetterReadingSpeech(elapsedMs);
	else
		PlayableScene::advancePrimarySpeechAnimation(elapsedMs);
}

void Scene6100::advanceCharlieIdle(uint32 elapsedMillis) {
	if (!charlieShown())
		return;
	// One switch step runs for each interval the timer reports, so a long frame time catches up
	// several 75 ms ticks.
	for (uint32 n = _idleAnimation.advance(elapsedMillis); n > 0; n--) {
		switch (_charlieIdleMode) {
		case 0:
			// Mode 0 rests; a 0 from roomRandom(14) shows the gesture for one tick (mode 1),
			// otherwise a 0 from roomRandom(19) starts the cycle (mode 2).
			if (roomRandom(*this, 14) == 0) {
				setPrimarySpeechAnimationFrame(0, 1);
				_charlieIdleMode = 1;
			} else if (roomRandom(*this, 19) == 0) {
				setPrimarySpeechAnimationFrame(0, 2);
				_charlieIdleMode = 2;
			}
			break;
		case 1:
			setPrimarySpeechAnimationFrame(0, 0);
			_charlieIdleMode = 0;
			break;
		case 2:
			// Mode 2 steps up to frame 7, then either rests on frame 0 or restarts at 2; frames 7
			// and 0 both show image 3, so the rest looks continuous.
			if (charlieFrame() != 7) {
				setPrimarySpeechAnimationFrame(0, (uint8)(charlieFrame() + 1));
			} else if (roomRandom(*this, 19) == 0) {
				setPrimarySpeechAnimationFrame(0, 0);
				_charlieIdleMode = 0;
			} else {
				setPrimarySpeechAnimationFrame(0, 2);
			}
			break;
		default:
			// Any other mode value falls back to resting.
			_charlieIdleMode = 0;
			break;
		}
	}
}

void Scene6100::advanceCharlieConversationIdle(uint32 elapsedMillis) {
	if (!charlieShown())
		return;
	// Poses 0, 1 and 2 rest on frames 16, 24 and 78, and blink on 20, 28 and 82, four frames on.
	const uint8 base = _charliePose == 0 ? 16 : _charliePose == 1 ? 24 : 78;
	const uint8 blink = base + 4;
	for (uint32 n = _conversationIdle.advance(elapsedMillis); n > 0; n--) {
		// A blink lasts one 125 ms tick; a 0 from roomRandom(14) starts the next one.
		if (charlieFrame() == blink)
			setPrimarySpeechAnimationFrame(0, base);
		else if (roomRandom(*this, 14) == 0)
			setPrimarySpeechAnimationFrame(0, blink);
	}
}

void Scene6100::advanceLetterReadingSpeech(uint32 elapsedMillis) {
	// The leftover below 125 ms stays in primaryElapsedMs; for example 300 ms gives two steps and
	// keeps 50.
	uint32 &elapsed = _speech.primaryElapsedMs;
	for (elapsed += elapsedMillis; elapsed >= 125; elapsed -= 125) {
		if (charlieFrame() == 42)
			setPrimarySpeechAnimationFrame(1, 41);
		else if (roomRandom(*this, 2) == 0)
			setPrimarySpeechAnimationFrame(1, 42);
	}
}

uint8 Scene6100::primarySpeechAnimationBaseFrame(uint8 group) const {
	if (group == 1)
		return 41;
	return _charliePose == 0 ? 16 : _charliePose == 1 ? 24 : 78;
}

void Scene6100::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// The group is ignored: every speech group draws on layer 0, and nothing changes while Charlie
	// is hidden.
	if (charlieShown())
		_layerStack.setLayerFrame(kCharlieLayer, frame);
}

void Scene6100::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	setPrimarySpeechAnimationFrame(group, frame);
	// Restarting the conversation timer gives the restored frame a full 125 ms before a blink can
	// follow.
	_conversationIdle.elapsedMillis = 0;
}

void Scene6100::playCharlieFrames(uint8 first, uint8 last) {
	playRoomLayerRange(*this, kCharlieLayer, skippableFrameRange(first, last, kPoseStepMillis), false);
}

void Scene6100::enterCharlieDialoguePose() {
	// The flag holds the gameplay loop off layer 0 while the blocking playback runs.
	_poseTransitionActive = true;
	const uint8 frame = charlieFrame();
	// From an idle frame it plays up to 16; on frame 16 or above it plays nothing and only resets
	// the pose number.
	if (frame < 16)
		playCharlieFrames(frame + 1, 16);
	_charliePose = 0;
	_poseTransitionActive = false;
}

void Scene6100::switchCharlieToAlternatePose() {
	_poseTransitionActive = true;
	// Frame 20 is pose 0's blink and frame 24 pose 1's rest.
	playCharlieFrames(20, 24);
	_charliePose = 1;
	_poseTransitionActive = false;
}

void Scene6100::returnCharlieToDialoguePose() {
	_poseTransitionActive = true;
	// Ends on frame 32, whose image is also frame 16's, so pose 0 continues without a jump.
	playCharlieFrames(28, 32);
	_charliePose = 0;
	_poseTransitionActive = false;
}

void Scene6100::finishCharlieDialoguePose() {
	_conversationActive = false;
	_poseTransitionActive = true;
	// Snapping to 16 first gives the run down to frame 7 a known start even from pose 1 or 2;
	// frame 7 shows the same image as idle rest frame 0.
	_layerStack.setLayerFrame(kCharlieLayer, 16);
	playCharlieFrames(15, 7);
	_charlieIdleMode = 0;
	_idleAnimation.reset(kPoseStepMillis);
	_poseTransitionActive = false;
}

// --- The conversation ------------------------------------------------------------------------------------

void Scene6100::initializeCharlieDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	// Index example: row 77 = 0 + 7 x (10 x 1 + 1), choice 0 of menu 1 on level 1. Every row's
	// effect is 1, so each choice disappears once taken.
	fillRoomDialogueRecords(records, kCharlieDialogue, ARRAYSIZE(kCharlieDialogue));
}

void Scene6100::runCharlieDialogue() {
	uint8 &charlie = roomFlag(*this, kFlagCharlie);
	if (charlie == 0)
		return;
	Common::Array<DialogueChoiceRecord> records;
	initializeCharlieDialogueRecords(records);
	// Variant 1 of both greeting lines once Charlie has been greeted (flag 2), variant 0 the first
	// time.
	const uint8 greeting = charlie == 2 ? 1 : 0;
	beginSecondarySpeechLine(kPlayerText, greeting);
	enterCharlieDialoguePose();
	_conversationActive = true;
	charlieSays(kCharlieText, greeting);
	// Flag 2 is set only after an uninterrupted greeting, so a greeting cut short is repeated next
	// time.
	if (!roomInterrupted(*this))
		charlie = 2;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kPlayerText, textId); };
	// Before a reply Charlie moves to pose 1 when roomRandom(*this, 1) returns 1 and back to pose
	// 0 otherwise; after the reply he is always returned to pose 0.
	hooks.otherSays = [this](uint8 reply, uint8) {
		if (roomRandom(*this, 1) == 1) {
			if (_charliePose == 0)
				switchCharlieToAlternatePose();
		} else if (_charliePose != 0) {
			returnCharlieToDialoguePose();
		}
		charlieSays(kCharlieText, reply);
		if (_charliePose != 0)
			returnCharlieToDialoguePose();
	};
	hooks.runEffect = [&records](uint8 effect, uint32 index) {
		// A choice once taken is gone for the rest of this conversation.
		if (effect == 1)
			records[index].isSelectable = 0;
		return effect == 1;
	};
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kPlayerText, kGoodbye);
		charlieSays(kCharlieText, kGoodbye);
	};
	runRoomConversation(*this, kPlayerText, records, hooks);
	// Returns Charlie to the idle animation however the conversation ended.
	finishCharlieDialoguePose();
}

// --- The briefcase and the envelope ---------------------------------------------------------------------

void Scene6100::takeCharlieBriefcase() {
	if (roomFlag(*this, kFlagCharlie) != 0) {
		beginSecondarySpeechLine(7, 0);
		return;
	}
	uint8 &briefcase = roomFlag(*this, kFlagBriefcase);
	if (briefcase == 0)
		return;
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(7, 1);
	if (sequence.canFinalize())
		_poseTransitionActive = true;
	ActionOverlaySpec take(9, 13, nullptr, 0, kPoseStepMillis);
	take.repeatedFrame = 0;
	take.hasStratum = true;
	take.stratum = kSceneStratumInFrontOfActor;
	// At overlay frame 7 flag 255 becomes 0 and scene state 2 is applied, so the briefcase leaves
	// the room during the animation.
	take.frameEvents.push_back(commitByteFrameEvent(7, &briefcase, 0));
	take.frameEvents.push_back(sceneStateFrameEvent(7, 2));
	sequence.actorReplacement(take);
	if (sequence.canFinalize())
		_poseTransitionActive = false;
	if (briefcase != 0) {
		// Skipped before the briefcase was lifted: the room still loses it.
		if (sequence.canFinalize())
			briefcase = 0;
		// Patch 2 is drawn only in this branch, after a run that did not reach the frame event.
		sequence.framebufferPatch(2);
	}
	if (sequence.canFinalize())
		addInventoryItem(101);
	sequence.sound(1, 100);
}

void Scene6100::giveBillyFordEnvelopeToCharlie() {
	uint8 &charlie = roomFlag(*this, kFlagCharlie);
	// Needs Charlie here and item 105 in the inventory; otherwise nothing happens.
	if (charlie == 0 || !hasInventoryItem(105))
		return;
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(9, 0);
	if (sequence.canFinalize())
		_poseTransitionActive = true;
	enterCharlieDialoguePose();
	// enterCharlieDialoguePose clears _poseTransitionActive when it finishes, so it is set again
	// for the rest of the sequence.
	if (sequence.canFinalize())
		_poseTransitionActive = true;
	charlieSays(9, 1);

	// The hand-over is drawn in place of the player.
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	showLayerFromStart(kHandOverLayer);
	// The hand-over layer plays frames 0-7, Charlie frames 32-41, then the hand-over layer frames
	// 7-12, each at 75 ms.
	sequence.layerFrames(kHandOverLayer, skippableFrameRange(0, 7, kPoseStepMillis))
	    .layerFrames(kCharlieLayer, skippableFrameRange(32, 41, kPoseStepMillis))
	    .layerFrames(kHandOverLayer, skippableFrameRange(7, 12, kPoseStepMillis));
	hideLayer(kHandOverLayer);
	// The earlier replacesActor value is put back, so the player is drawn as before the hand-over.
	_overlayPlayer.replacesActor = replaced;
	if (sequence.canFinalize())
		removeInventoryItem(105);
	sequence.sound(1, 100);

	// Charlie reads the letter and leaves.
	charlieSays(9, 2, 1);
	sequence.layerFrames(kCharlieLayer, skippableFrameRange(42, 78, kPoseStepMillis));
	// Pose 2 moves his rest and blink to frames 78 and 82 for the line that follows.
	if (sequence.canFinalize())
		_charliePose = 2;
	charlieSays(9, 3);
	hideLayer(kCharlieLayer);
	showLayerFromStart(kLeavingLayer);
	// The leaving clip covers all 23 images of layer 2 at 40 ms a frame.
	sequence.layerFrames(kLeavingLayer, skippableFrameRange(0, 22, 40));
	hideLayer(kLeavingLayer);
	if (sequence.canFinalize())
		charlie = 0;
	sequence.framebufferPatch(1);
	if (sequence.canFinalize())
		_poseTransitionActive = false;
	sequence.actorPath(kDeskPoint, 0, false);
	sequence.secondarySpeech(9, 4);
}

// --- Actions -----------------------------------------------------------------------------------------------

bool Scene6100::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 303:
		runCharlieDialogue();
		return true;
	case 307:
		// Action 307 only sets room state 6061.
		setRoomState(*this, 6061);
		return true;
	case 309:
		takeCharlieBriefcase();
		return true;
	case 311:
		giveBillyFordEnvelopeToCharlie();
		return true;
	default:
		break;
	}
	// Actions without a handler of their own play the remark variant paired with them, for example
	// 310 plays 8; playRoomRemark's result is returned.
	static const RoomRemark kRemarks[] = {{301, 1}, {302, 2}, {304, 3}, {305, 4}, {306, 5}, {308, 6}, {310, 8}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
