/*
 * Runs room 2090: two entries chosen by the room state, the altar ceremony that needs items 44 and
 * 46, an exit clip, and the room's walk rules. One replacement layer, kCeremonyLayer, carries
 * every ceremony animation through the kCeremonyFrames map, and placeCeremonyLayer puts it on a
 * chosen frame. A palette band rotation is switched on only around the frame runs that need it;
 * while it is on, advanceCustomGameplayLoop rotates the band once per timer step. The return
 * entry, the ceremony and the exit clip write a new room state only when the run was not
 * interrupted or can finalize.
 */
#include "chapter2/scene2090.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Also the ordinary-visit state written after the return entry.
const uint16 kRoom = 2090;
// Routes the entry to the return from 2020; any other state takes the way in from 2080.
const uint16 kReturnState = 2091;
// Written when the ceremony completes; runExitSideEffectsAfterLoop skips its fade for this state
// because the ceremony ends with runCurtainClearToBlack.
const uint16 kCeremonyState = 2021;
const SceneActorPose kArrivalPose = {278, 427, 4};
const SceneActorPose kAltarPose = {337, 223, 1};
const ScenePoint kClipEnd(338, 404);

const uint32 kCeremonyLayer = 0;
// Frame 53 maps to image 52, the last image of the forward run. The layer holds this pose between
// the ceremony and the return.
const uint8 kHeldFrame = 53;
// The rotation covers palette entries 160 through 175.
const uint32 kCycleFirstEntry = 160;
const uint32 kCycleEntries = 16;
const uint32 kCycleMillis = 75;

const uint32 kArrivalClipChunk = 5;
const uint32 kArrivalClipFrames = 10;
const uint32 kExitClipChunk = 6;
const uint32 kExitClipFrames = 9;

const uint16 kFlagArrivalRemark = 222;
const uint8 kItemCeremonyFirst = 44;
const uint8 kItemCeremonySecond = 46;
const uint8 kItemsTaken[] = {42, 44, 46};

/** Frame f shows image f - 1 up to 53, then the return 51 down to 35, then 53 to 58. */
struct CeremonyFrames {
	// 77 entries: 1 leading entry, 53 for images 0..52, 17 for 51 down to 35, and 6 for 53..58.
	// For example, frame 54 shows image 51, frame 70 shows 35, frame 71 shows 53 and frame 76
	// shows 58.
	uint8 images[77];
	CeremonyFrames() {
		uint32 n = 0;
		// The leading entry repeats image 0, so that from frame 1 onward frame f lines up with
		// image f - 1.
		images[n++] = 0;
		for (uint8 i = 0; i <= 52; i++)
			images[n++] = i;
		for (int i = 51; i >= 35; i--)
			images[n++] = (uint8)i;
		for (uint8 i = 53; i <= 58; i++)
			images[n++] = i;
	}
};
const CeremonyFrames kCeremonyFrames;



} // namespace

Scene2090::Scene2090(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// The room's only layer is appended hidden, so its index is kCeremonyLayer.
	appendSceneLayer(kSceneStratumActorReplacement, 7, 59, kCeremonyFrames.images, sizeof(kCeremonyFrames.images),
	                 false, 0);
	_paletteCycle.reset(kCycleMillis);
}

Scene2090::~Scene2090() {}

void Scene2090::placeCeremonyLayer(uint8 frame, bool shown) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kCeremonyLayer);
	if (!layer)
		return;
	layer->sprite.frame = frame;
	// previousImage is set to the new image, so the jump to `frame` is not recorded as an image
	// change.
	layer->sprite.previousImage = layer->sprite.image();
	layer->sprite.imageChanged = false;
	layer->sprite.visible = shown;
}

void Scene2090::rotatePaletteCycle() {
	// The presentation palette is invalidated only when rotatePaletteBand reports a change.
	if (rotatePaletteBand(_surfaces.workingPalette, kCycleFirstEntry, kCycleEntries))
		invalidatePresentationPalette();
}

void Scene2090::setPaletteCycleEnabled(bool enabled) {
	_paletteCycleEnabled = enabled;
	// Resetting on both switches makes the first timed rotation come a full 75 ms after the
	// switch.
	_paletteCycle.reset(kCycleMillis);
	if (enabled)
		rotatePaletteCycle();
}

void Scene2090::advanceCustomGameplayLoop(uint32 elapsedMs) {
	if (!_paletteCycleEnabled)
		return;
	// Each whole period that advance reports rotates the band one step. If two periods are
	// reported, the band rotates twice.
	for (uint32 n = _paletteCycle.advance(elapsedMs); n > 0; n--)
		rotatePaletteCycle();
}

void Scene2090::runExitSideEffectsAfterLoop() {
	// Fades only on leaving the room, and never after the ceremony state was written.
	if (didLeaveSceneAfterLoop() && currentRoomState(*this) != kCeremonyState)
		fadePaletteToBlack();
}

void Scene2090::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	applySceneStateToHotspotsAndPatches(0xFF);
	// The preview mirrors the two entries: at the altar with the layer held, or at the arrival
	// pose with the layer hidden.
	if (currentRoomState(*this) == kReturnState) {
		setActiveActorPose(kAltarPose.x, kAltarPose.y, kAltarPose.facing, 0);
		placeCeremonyLayer(kHeldFrame, true);
	} else {
		setActiveActorPose(kArrivalPose.x, kArrivalPose.y, kArrivalPose.facing, 0);
		placeCeremonyLayer(0, false);
	}
}

// --- Entries -----------------------------------------------------------------------------------

void Scene2090::runCustomEntrySequence() {
	if (currentRoomState(*this) != kReturnState) {
		runEntryFromScene2080();
		return;
	}
	runEntryFromScene2020();
	// Whatever happened on the way back, the room is an ordinary visit now; after a quit or a
	// loaded game nothing is written.
	if (!roomInterrupted(*this))
		setRoomState(*this, kRoom);
}

void Scene2090::runEntryFromScene2080() {
	placeCeremonyLayer(0, false);
	setActiveActorPose(kClipEnd.x, kClipEnd.y, kArrivalPose.facing, 0);
	copyBaseFramebufferToSceneFramebuffer();
	// The first delta frame is drawn onto the base before the fade, so the screen fades in on the
	// clip's opening image.
	drawClipFrameDelta(kArrivalClipChunk, kArrivalClipFrames, 0);
	// A true result ends the entry before the clip plays.
	if (fadePaletteFromBlack())
		return;
	playDeltaClip(kArrivalClipChunk, kArrivalClipFrames, kArrivalClipFrames, 75, 1);
	soundPlayer(0).stop();
	// The actor is re-posed at the clip's end point so it is drawn where the clip left it before
	// the walk to kArrivalPose.
	setActiveActorPose(kClipEnd.x, kClipEnd.y, kArrivalPose.facing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	walkActiveActorTo(kArrivalPose.x, kArrivalPose.y, kKeepFacing, 0, false);
	// Keeps the position and facing the walk ended on and resets only the last argument to 0.
	setActiveActorPose(_activeActorX, _activeActorY, _activeActorFacing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// The arrival remark plays once. Flag 222 is set only after an uninterrupted line, so an
	// interrupted remark plays again on the next visit.
	if (roomInterrupted(*this) || roomFlag(*this, kFlagArrivalRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagArrivalRemark) = 1;
}

void Scene2090::runEntryFromScene2020() {
	setActiveActorPose(kAltarPose.x, kAltarPose.y, kAltarPose.facing, 0);
	placeCeremonyLayer(kHeldFrame, true);
	playRoomSample(*this, 15, 100);
	drawPlayableComposite();
	if (runCurtainRevealFromBlack())
		return;
	// Rotation runs only across frames 54..71 (images 51 down to 35, then 53) at 125 ms each. It
	// is switched off before the result is checked, so it never stays on after an interruption.
	setPaletteCycleEnabled(true);
	BlockingSequence sequence(*this);
	sequence.presentedLayerFrames(kCeremonyLayer, unskippableFrameRange(54, 71, 125));
	setPaletteCycleEnabled(false);
	sequence.refresh();
	if (!sequence.running())
		return;
	// Frames 72..76 show images 54..58.
	sequence.presentedLayerTransition(kCeremonyLayer, unskippableTransition(72, 76, 125));
	sequence.refresh();
	if (!sequence.running())
		return;
	// Each of items 42, 44 and 46 is removed only if it is held.
	for (uint8 item : kItemsTaken)
		if (hasInventoryItem(item))
			removeInventoryItem(item);
	placeCeremonyLayer(0, false);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	sequence.secondarySpeech(4, 9);
}

// --- The ceremony --------------------------------------------------------------------------

void Scene2090::runAltarCeremony() {
	// Both items are required. If 46 is missing, the line is variant 0 when 44 is held and variant
	// 2 when neither is held. If only 44 is missing, the line is variant 1.
	const bool first = hasInventoryItem(kItemCeremonyFirst);
	const bool second = hasInventoryItem(kItemCeremonySecond);
	if (!second) {
		beginSecondarySpeechLine(4, first ? 0 : 2);
		return;
	}
	if (!first) {
		beginSecondarySpeechLine(4, 1);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorPath(kAltarPose, 0, false);
	for (uint8 line = 3; line <= 6; line++)
		sequence.secondarySpeech(4, line);
	// The layer is shown at frame 0, which is image 0 through the leading entry, before the first
	// transition.
	placeCeremonyLayer(0, true);
	sequence.presentedLayerTransition(kCeremonyLayer, unskippableTransition(1, 36, 75));
	sequence.refresh();
	if (!sequence.running())
		return;
	sequence.secondarySpeech(4, 7).sound(14, 100);
	setPaletteCycleEnabled(true);
	AnimationFrameRange secondPart = unskippableFrameRange(37, 52, 125);
	AnimationFrameEvent line;
	line.frame = 38;
	line.kind = AnimationFrameEvent::kRealtimeSpeech;
	line.speechTextId = 4;
	line.speechVariant = 8;
	secondPart.events.push_back(line);
	sequence.presentedLayerFrames(kCeremonyLayer, secondPart);
	sequence.refresh();
	if (sequence.running()) {
		// Only a completed run holds the layer at kHeldFrame.
		placeCeremonyLayer(kHeldFrame, true);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
	// Rotation is switched off on every path past this point, including an interrupted run.
	setPaletteCycleEnabled(false);
	if (!sequence.running())
		return;
	waitForRealtimeSpeech(true);
	if (roomInterrupted(*this))
		return;
	runCurtainClearToBlack();
	sequence.stopSound();
	// State 2021 is written only when the sequence can finalize.
	if (sequence.canFinalize())
		setRoomState(*this, kCeremonyState);
}

void Scene2090::runCurtainClearToBlack() {
	if (runCurtainCloseToBlack(*this))
		blackOutRoomPalette(*this);
}

bool Scene2090::runCurtainRevealFromBlack() {
	return Velmora::runCurtainRevealFromBlack(*this);
}

// --- Actions and the room's state --------------------------------------------------------------

bool Scene2090::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	// Actions 136 and 306 both start the ceremony. Action 301 is consumed without effect.
	case 136:
	case 306:
		runAltarCeremony();
		return true;
	case 301:
		return true;
	case 304:
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		playRoomSample(*this, 30, 100);
		// The exit clip plays 9 frames from chunk 6 at 75 ms each.
		playDeltaClip(kExitClipChunk, kExitClipFrames, kExitClipFrames, 75, 0);
		// The clip may have ended on a quit or a loaded game: the way back is taken only when play goes on.
		if (!roomInterrupted(*this))
			setRoomState(*this, 2081);
		return true;
	default:
		break;
	}
	// Each pair maps an action to a remark variant. Unlisted actions return whatever
	// playRoomRemark reports.
	static const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {305, 3}, {307, 5}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

bool Scene2090::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only codes 0 and 0xFF rebuild the room state, but every code reports handled.
	if ((code != 0 && code != 0xFF) || !beginRoomStateRebuild(*this))
		return true;
	// The walk mask is rebuilt from the region table, with regions 3 and 6 made unwalkable.
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region == 3 || region == 6)
			region = 0;
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

bool Scene2090::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// After clamping x, the first walkable row at or below y, up to 478, is taken. For example,
	// with y = 300 and row 310 the first walkable row, y becomes 310. If no row qualifies, or if y
	// starts above 478, the search climbs from 479 (or from y) toward 0.
	x = CLIP(x, 57, 596);
	if (y <= 478) {
		for (int row = y; row <= 478; row++) {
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
	y = 0;
	return walkableMaskAt(x, 0) != 0;
}

bool Scene2090::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	struct Crossing {
		uint8 from, to, facing;
	};
	// Each row gives a facing for a crossing from one region to the next: 4 to 5 faces 2, while 4
	// to 3 and 5 to 4 face 5. restoreStepDeltas is left untouched.
	static const Crossing kCrossings[] = {{4, 5, 2}, {4, 3, 5}, {5, 4, 5}};
	for (const Crossing &c : kCrossings) {
		if (c.from == currentRegion && c.to == nextRegion) {
			requestedFacing = c.facing;
			return true;
		}
	}
	return false;
}

bool Scene2090::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Facing 5 is forced only when a route finishes in region 5 with the actor to the right of the
	// target.
	if (currentRegion != 5 || state.x <= targetX)
		return false;
	requestedFacing = 5;
	return true;
}

AmbientAudioProfile Scene2090::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
