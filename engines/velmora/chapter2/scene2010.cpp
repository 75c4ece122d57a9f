/*
 * Runs the gatekeeper's room: the two entry walks, the patched return from the tomb, a random
 * blink while the gatekeeper idles, the long talk that ends in room state 2100, per-region route
 * facings, and the hotspot rebuild that can rename an item. The constructor adds two layers: an
 * empty animation layer 0, which the sequences fill from resource slots, and the gatekeeper layer
 * 1. The gameplay tick and the blocking sequences share _gatekeeperIdleSuspended. A sequence sets
 * it while it plays gatekeeper frames, so the idle blink does not overwrite them.
 */
#include "chapter2/scene2010.h"

#include "backend/system.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 2010;
// Two entry walks chosen by room state. State 2011 takes the first and any other non-return state
// takes the second. Only the second walk can lead to the first-visit remark.
const RoomEntryWalk kEntryWalks[] = {
	{2011, 570, 479, 1, 650, 410},
	{2010, 868, 479, 5, 745, 416},
};
const uint16 kReturnState = 2012;
const SceneActorPose kReturnPose = {540, 294, 2};
const ScenePoint kTombDoor(304, 261);

// Maps each of the 32 gatekeeper frames to one of the 28 loaded images. Frames 14 to 18 all show
// image 14, so the figure holds for five frames. The highest image, 27, stays below
// kGatekeeperImages.
const uint8 kGatekeeperFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 14,
                                   14, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
static_assert(sizeof(kGatekeeperFrames) == 32, "one image per gatekeeper frame");
// Nineteen frames that run images 0 to 9 and back to 0. runLongSequenceToScene2100 plays frames 0
// to 18, so the whole list is used once.
const uint8 kFirstAnimationFrames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

const uint32 kAnimationLayer = 0;
const uint32 kGatekeeperLayer = 1;
const uint32 kGatekeeperChunk = 7;
const uint16 kGatekeeperImages = 28;
// kGatekeeperRest is the last frame of the gatekeeper's opening run and also the speech base frame
// that primarySpeechAnimationBaseFrame returns. The idle blink switches between it and
// kGatekeeperBlink.
const uint8 kGatekeeperRest = 21;
const uint8 kGatekeeperBlink = 25;
const uint32 kIdleStepMillis = 75;
const uint32 kFrameMillis = 75;

const uint16 kFlagLine212Variant = 9;
const uint16 kFlagFirstVisitRemark = 129;
const uint16 kFlagSpokeToGatekeeper = 130;
const uint16 kFlagLeftForPrincess = 131;
const uint16 kFlagLateReturn = 132;
const uint16 kFlagPrincessFreed = 225;

const uint16 kGatekeeperText = 3;
const uint16 kSpeechX = 450;
const uint16 kSpeechY = 120;

// Staged item names are fixed rows of 41 bytes. Row 2 starts at byte 82 and row 6 at byte 246, so
// the copy needs at least 287 bytes, which is why the size is checked against 286.
const uint32 kRowSize = 41;
const uint32 kRenamedItemRow = 2;
const uint32 kNewNameRow = 6;

/** A range of a layer, not skippable, waiting its frame time after the last frame. */
AnimationFrameRange sequenceRange(uint32 first, uint32 last) {
	AnimationFrameRange range;
	range.firstFrame = first;
	range.lastFrame = last;
	range.frameMillis = kFrameMillis;
	range.allowSkip = false;
	range.waitsAfterLastFrame = true;
	return range;
}

// One route override. Segment cases match both the current and next region, while final cases
// match only the target region against current and ignore next. liveFacing is the facing
// requested, and copiedFacing is the other facing passed to copyFacingStepDeltas.
struct RouteCase {
	bool final;
	uint8 current; ///< the target's region for the route's last segment
	uint8 next;
	uint8 liveFacing;
	uint8 copiedFacing;
};

// No two segment cases share a region pair and no two final cases share a region, so the first
// match is the only one. Regions 5 and 6 are the ones paletteRegionAt gives to points on row 579.
const RouteCase kRouteCases[] = {
	{false, 6, 4, 5, 0}, {false, 3, 2, 5, 0}, {false, 5, 4, 1, 0}, {false, 3, 4, 2, 3},
	{true, 5, 0, 4, 3},  {true, 6, 0, 2, 3},
};

} // namespace

Scene2010::Scene2010(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// Layer 0 starts empty; the sequences load it from resource slots 5, 6 and 10 when they run.
	appendSceneLayer(kSceneStratumBehindActor, 0, 0, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumBehindActor, kGatekeeperChunk, kGatekeeperImages, kGatekeeperFrames,
	                 sizeof(kGatekeeperFrames), false, 0);
}

Scene2010::~Scene2010() {}

void Scene2010::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	_gatekeeperIdleElapsed = 0;
	_gatekeeperIdleSuspended = false;
	// 0xFF applies every section of the room state before the actor is placed.
	applySceneStateToHotspotsAndPatches(0xFF);
	// The return state puts the actor at the return pose and state 2011 uses the entry-walk
	// placement. Any other state stands him at the second walk's end point, facing 4.
	if (currentRoomState(*this) == kReturnState)
		setActiveActorPose(kReturnPose.x, kReturnPose.y, kReturnPose.facing, 0);
	else if (currentRoomState(*this) == kEntryWalks[0].state)
		placeActorForRoomEntry(*this, kEntryWalks, ARRAYSIZE(kEntryWalks));
	else
		setActiveActorPose(kEntryWalks[1].toX, kEntryWalks[1].toY, 4, 0);
}

void Scene2010::runCustomEntrySequence() {
	const uint16 state = currentRoomState(*this);
	if (state == kReturnState) {
		runPatchedEntrySequence();
		return;
	}
	// Any state other than 2011 takes the second walk, including the room's own state 2010.
	const RoomEntryWalk &walk = state == kEntryWalks[0].state ? kEntryWalks[0] : kEntryWalks[1];
	runEntryPath(walk.fromX, walk.fromY, walk.facing, walk.toX, walk.toY);
	// The remark plays only after the second walk, only if the walk was not interrupted, and only
	// until it has once finished. An interrupted line leaves the flag clear, so the remark plays
	// again next time.
	if (walk.state == kEntryWalks[0].state || roomInterrupted(*this) || roomFlag(*this, kFlagFirstVisitRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
}

void Scene2010::runPatchedEntrySequence() {
	// Block list 8 goes into the base picture and the actor stands at the tomb door before the
	// first present, so the first frame already shows the return.
	drawArenaBlockList(*this, 8, _surfaces.baseFramebuffer);
	setActiveActorPose(kTombDoor.x, kTombDoor.y, 2, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);

	BlockingSequence sequence(*this);
	// Each later step is guarded by canRun, so a quit or a loaded game during the walk skips the
	// rest.
	sequence.sound(12, 100).actorPath(SceneActorPose{kReturnPose.x, kReturnPose.y, 0xFF}, 0, false);
	if (!sequence.canRun())
		return;
	_layerStack.activeLayer(kAnimationLayer)->stratum = kSceneStratumBehindActor;
	// A slot of size 0 is skipped, which leaves the layer empty while the sequence goes on.
	if (_resources.slotSize(10) != 0)
		sequence.resourceLayerFrames(kAnimationLayer, 10, 16, nullptr, 0, sequenceRange(0, 15), true);
	if (!sequence.canRun())
		return;
	if (_resources.slotSize(9) != 0) {
		drawArenaBlockList(*this, 9, _surfaces.baseFramebuffer);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
	// The late-return line plays once. Flag 132 must be exactly 1, and it becomes 2 only after the
	// line finishes uninterrupted.
	if (roomFlag(*this, kFlagLateReturn) != 1)
		return;
	uint8 &variant = roomFlag(*this, kFlagLine212Variant);
	beginStaticSecondarySpeechLine(212, variant);
	if (roomInterrupted(*this))
		return;
	// The variant counter stops at 255 instead of wrapping to 0.
	if (variant != 255)
		variant++;
	roomFlag(*this, kFlagLateReturn) = 2;
}

void Scene2010::advanceCustomGameplayLoop(uint32 elapsedMs) {
	const SceneLayerStack::LayerState *gatekeeper = _layerStack.activeLayer(kGatekeeperLayer);
	// The idle blink stops while the gatekeeper is hidden, while a sequence drives his frames, and
	// while he speaks, because speech sets his frames through setPrimarySpeechAnimationFrame.
	if (!gatekeeper || !gatekeeper->sprite.visible || _gatekeeperIdleSuspended || _speech.primaryTalking)
		return;
	advanceGatekeeperIdle(elapsedMs);
}

void Scene2010::advanceGatekeeperIdle(uint32 elapsedMillis) {
	// Time builds up across ticks and is spent in 75 ms steps, keeping the remainder: 160 ms gives
	// two steps and leaves 10 ms.
	_gatekeeperIdleElapsed += elapsedMillis;
	for (; _gatekeeperIdleElapsed >= kIdleStepMillis; _gatekeeperIdleElapsed -= kIdleStepMillis) {
		const SceneLayerStack::LayerState *gatekeeper = _layerStack.activeLayer(kGatekeeperLayer);
		if (!gatekeeper)
			return;
		// A blink lasts one step. Frame 25 returns to rest frame 21 on the next step, and from any
		// other frame a step blinks only when roomRandom(*this, 14) returns 0.
		if (gatekeeper->sprite.frame == kGatekeeperBlink)
			_layerStack.setLayerFrame(kGatekeeperLayer, kGatekeeperRest);
		else if (roomRandom(*this, 14) == 0)
			_layerStack.setLayerFrame(kGatekeeperLayer, kGatekeeperBlink);
	}
}

void Scene2010::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// The group is ignored; the given frame goes straight to the gatekeeper layer.
	_layerStack.setLayerFrame(kGatekeeperLayer, frame);
}

bool Scene2010::waitForSoundOrTimeout(uint32 millis) {
	const uint32 start = g_system->getMillis();
	// Polls in slices of at most 10 ms so the wait cannot run past the limit. The unsigned
	// difference of getMillis readings stays correct across a counter wrap. Returns true when the
	// sound ends or the time runs out.
	while (soundPlayer(0).isPlaying() && !roomInterrupted(*this)) {
		const uint32 passed = g_system->getMillis() - start;
		if (passed >= millis)
			break;
		if (waitSceneMillis(MIN<uint32>(10, millis - passed), false))
			return false;
	}
	return !roomInterrupted(*this);
}

void Scene2010::runLongSequenceToScene2100() {
	BlockingSequence sequence(*this);
	SceneLayerStack::LayerState *animation = _layerStack.activeLayer(kAnimationLayer);
	// The first clip replaces the actor; the second plays behind him.
	animation->stratum = kSceneStratumActorReplacement;
	if (_resources.slotSize(5) != 0) {
		AnimationFrameRange range = sequenceRange(0, 18);
		range.events.push_back(sampleFrameEvent(9, 11, 100, false));
		sequence.resourceLayerFrames(kAnimationLayer, 5, 10, kFirstAnimationFrames, sizeof(kFirstAnimationFrames),
		                             range, false);
	}
	// After each clip the code waits up to 2 s for its sound to end before going on.
	if (!sequence.canRun() || !waitForSoundOrTimeout(2000))
		return;
	animation->stratum = kSceneStratumBehindActor;
	if (_resources.slotSize(6) != 0) {
		AnimationFrameRange range = sequenceRange(0, 15);
		range.events.push_back(sampleFrameEvent(0, 12, 100, false));
		sequence.resourceLayerFrames(kAnimationLayer, 6, 16, nullptr, 0, range, false);
	}
	if (!sequence.canRun() || !waitForSoundOrTimeout(2000))
		return;
	// Clearing layer 0 and drawing block list 8 into the base picture leaves the room as it looks
	// after the return sequence.
	clearSceneLayer(kAnimationLayer);
	drawArenaBlockList(*this, 8, _surfaces.baseFramebuffer);

	// The flag is set around the blocking run of frames 0 to 21, so the idle tick does not change
	// the gatekeeper's frame while it plays.
	_gatekeeperIdleSuspended = true;
	if (_resources.slotSize(kGatekeeperChunk) != 0)
		sequence.resourceLayerFrames(kGatekeeperLayer, kGatekeeperChunk, kGatekeeperImages, kGatekeeperFrames,
		                             sizeof(kGatekeeperFrames), sequenceRange(0, kGatekeeperRest), false);
	_gatekeeperIdleSuspended = false;
	if (!sequence.canRun())
		return;
	sequence.primarySpeech(kGatekeeperText, 0, kSpeechX, kSpeechY, 0, 63, 63);
	if (!sequence.canRun())
		return;
	// The player's line uses variant 1 on the first talk and 2 afterwards. The flag is set before
	// the line, so the choice holds even if the talk is cut short.
	uint8 &spoken = roomFlag(*this, kFlagSpokeToGatekeeper);
	const uint8 playerVariant = spoken == 0 ? 1 : 2;
	spoken = 1;
	sequence.secondarySpeech(3, playerVariant)
	    .primarySpeech(kGatekeeperText, roomFlag(*this, kFlagPrincessFreed) == 1 ? 4 : 3, kSpeechX, kSpeechY, 0, 63,
	                   63);
	if (!sequence.canRun())
		return;
	if (sequence.canFinalize()) {
		_gatekeeperIdleSuspended = true;
		// Frames 26 to 31 play while the player walks to the tomb door. The idle tick resumes only
		// if the sequence can still finalize.
		AnimationFrameRange aside = sequenceRange(26, 31);
		sequence.presentedLayerFrames(kGatekeeperLayer, aside)
		    .actorPath(SceneActorPose{kTombDoor.x, kTombDoor.y, 0xFF}, 0, false);
		if (sequence.canFinalize())
			_gatekeeperIdleSuspended = false;
	}
	if (!sequence.canRun())
		return;
	// State 2100 is set only when every step has run.
	if (sequence.canFinalize())
		setRoomState(*this, 2100);
}

bool Scene2010::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		setRoomState(*this, 2031);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 303:
		roomFlag(*this, kFlagLeftForPrincess) = 1;
		setRoomState(*this, 2020);
		return true;
	case 304:
		beginSecondarySpeechLine(2, 0);
		return true;
	case 305:
		runLongSequenceToScene2100();
		return true;
	case 306:
	case 307:
	case 308:
	case 309:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	default:
		return false;
	}
}

bool Scene2010::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	for (const RouteCase &c : kRouteCases) {
		if (c.final || c.current != currentRegion || c.next != nextRegion)
			continue;
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, c.copiedFacing, c.liveFacing);
		requestedFacing = c.liveFacing;
		restoreStepDeltas = true;
		return true;
	}
	return false;
}

bool Scene2010::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	for (const RouteCase &c : kRouteCases) {
		if (!c.final || c.current != targetRegion)
			continue;
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, c.copiedFacing, c.liveFacing);
		requestedFacing = c.liveFacing;
		restoreStepDeltas = true;
		return true;
	}
	return false;
}

uint8 Scene2010::paletteRegionAt(int x, int y) const {
	// The tomb door point is region 1. Points on row 579 are region 5 at x 510 and region 6
	// elsewhere, which are the targets of the final cases in kRouteCases.
	if (x == kTombDoor.x && y == kTombDoor.y)
		return 1;
	if (y == 579)
		return x == 510 ? 5 : 6;
	return PlayableScene::paletteRegionAt(x, y);
}

bool Scene2010::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// With no loaded palette mask nothing is rebuilt, yet the request still counts as handled.
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	if (code == 0 || code == 0xFF)
		beginRoomStateRebuild(*this);
	Common::Array<byte> names = _textStore.stageSmallRows();
	// On code 2 or 0xFF, once the player has left for the princess, name row 6 is copied over row
	// 2 in this local array only. The hotspot table below loads the edited names.
	if ((code == 2 || code == 0xFF) && roomFlag(*this, kFlagLeftForPrincess) != 0 && names.size() > 286)
		memmove(&names[kRenamedItemRow * kRowSize], &names[kNewNameRow * kRowSize], kRowSize);
	// The walkable mask is rebuilt from the region table each time, keeping regions 1 and 4 and
	// zeroing every other region.
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region != 1 && region != 4)
			region = 0;
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, names);
	return true;
}

AmbientAudioProfile Scene2010::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
