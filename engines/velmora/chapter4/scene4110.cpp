/*
 * Runs room 4110 of chapter 4 on top of PlayableScene. The constructor sets up three layers.
 * Preview and entry place the actor by the room state. Each gameplay tick drives two ambient sound
 * players and a figure that idles through short random frame sequences. The bridge counts as open
 * when either of two story flags is set. applyCustomSceneStateToHotspotsAndPatches paints the
 * open-bridge patch into the base framebuffer and retunes hotspot records from those flags, and
 * takeStraw and runAlternateStateSequence call it again after changing them.
 * dispatchCustomSceneAction answers the room's actions and returns false for any it does not
 * handle.
 */
#include "chapter4/scene4110.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "velmora.h"

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4110;

const uint32 kFigureLayer = 0;
const uint32 kWindingLayer = 1;
const uint32 kBridgeLayer = 2;

// The opening overlay counts the bridge layer up to frame 28, which matches the 29 entries
// asserted below.
const uint8 kBridgeFrames[] = {0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 5, 6, 7, 8, 9};
static_assert(sizeof(kBridgeFrames) == 29, "29 bridge frames");

// Only the first kSequenceLengths[s] entries of row s are played as steps, plus index 1, which
// advanceBackgroundTick shows when it starts a sequence from idle. For sequence 0, whose length is
// 1, that index-1 read gives frame 1.
const uint8 kSequenceFrames[Scene4110::kBackgroundSequences][12] = {
	{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 2, 1, 0, 0, 0, 0, 0, 0},
	{0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 2, 1}, {0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
const uint8 kSequenceLengths[Scene4110::kBackgroundSequences] = {1, 3, 5, 11, 2};

const uint32 kOpenBridgePatch = 8;
const uint32 kClosedBridgePatch = 7;
const SceneActorPose kRightPose = {595, 242, 4};
const SceneActorPose kLeftPose = {81, 418, 2};

} // namespace

// The third layer, the one with kBridgeFrames, is the one kBridgeLayer (2) names; the figure and
// winding layers are appended before it in index order.
Scene4110::Scene4110(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumInFrontOfActor, 9, 10, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 6, 13, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, 6, 13, kBridgeFrames, sizeof(kBridgeFrames), true, 0);
}

Scene4110::~Scene4110() {}

// Either flag counts. runAlternateStateSequence sets both, so a state with only one of them still
// reads as open.
bool Scene4110::bridgeOpen() {
	return roomFlag(*this, C4::kFlagBridgeOpened) != 0 || roomFlag(*this, C4::kFlagBridgeOpen) != 0;
}

AmbientAudioProfile Scene4110::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// Puts every layer back at rest. The figure is shown only when its sprite parameter is nonzero,
// the winding layer waits at frame 10 (the frame its cycle returns to), and the bridge stays
// hidden until the opening overlay shows it. The tick timer restarts with 75, and the idle machine
// starts over at sequence 0 with no repeats pending.
void Scene4110::resetBackgroundLayer() {
	if (SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kFigureLayer)) {
		figure->sprite.visible = figure->sprite.spriteParameter != 0;
		figure->sprite.setFrame(0);
	}
	for (uint32 layer : {kBridgeLayer, kWindingLayer}) {
		if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer)) {
			state->sprite.visible = false;
			state->sprite.setFrame(layer == kWindingLayer ? 10 : 0);
		}
	}
	_backgroundTickTimer.reset(75);
	_backgroundSequence = _backgroundSequenceStep = _backgroundSequenceRepeatsLeft = 0;
}

void Scene4110::resetAmbient() {
	_ambientSoundElapsedMillis = 0;
	// These are the same 0xFF values the members start with, so re-entering the room gives both
	// players the state they had on first entry.
	_lastLoopSample = _lastAmbientSample = 0xFF;
}

void Scene4110::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetBackgroundLayer();
	resetAmbient();
	applySceneStateToHotspotsAndPatches(0xFF);
	// Any room state other than kState4110FromRight uses the left pose.
	const SceneActorPose &pose = currentRoomState(*this) == C4::kState4110FromRight ? kRightPose : kLeftPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
}

void Scene4110::runCustomEntrySequence() {
	resetBackgroundLayer();
	resetAmbient();
	applySceneStateToHotspotsAndPatches(0xFF);
	const bool right = currentRoomState(*this) == C4::kState4110FromRight;
	const SceneActorPose &pose = right ? kRightPose : kLeftPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	drawPlayableComposite();
	// A true result from the fade ends the entry before the walk-in, leaving the actor at its
	// pose.
	if (fadePaletteFromBlack())
		return;
	if (right)
		walkActiveActorTo(360, 350, 0xFF, 0, false);
	else
		walkActiveActorTo(280, 384, 0xFF, 0, false);
}

void Scene4110::runExitSideEffectsAfterLoop() {
	// Nothing is undone when the loop ended without leaving the room. Otherwise the palette fades
	// out before the ambient cues stop.
	if (!didLeaveSceneAfterLoop())
		return;
	fadePaletteToBlack();
	stopAmbientSoundCues();
}

// --- The gameplay tick ------------------------------------------------------------------

void Scene4110::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceAmbientSounds(elapsedMs);
	// One figure tick runs for each interval the timer reports, so a long frame catches up instead
	// of dropping steps.
	for (uint32 n = _backgroundTickTimer.advance(elapsedMs); n > 0; n--)
		advanceBackgroundTick();
}

void Scene4110::advanceAmbientSounds(uint32 elapsedMs) {
	// Each player keeps its own last-sample member, so the looped background sample and the
	// accents don't interfere.
	RoomSounds::keepBackgroundSample(*this, soundPlayer(2), _lastLoopSample, 20);
	RoomSounds::advanceAccents(*this, soundPlayer(3), _ambientSoundElapsedMillis, elapsedMs, _lastAmbientSample,
	                           {25, 100, 7, 25});
}

void Scene4110::showFigureFrame(uint8 frame) {
	_layerStack.setVisibleLayerFrame(kFigureLayer, frame);
}

// s is the sequence, p the next step and r the repeats left. While r > 0, each tick shows step p
// of s. Past the end, one repeat is used up and the next begins at step 1, either on a sequence
// drawn by roomRandom(*this, 3) or, after the last repeat, on sequence 0.
void Scene4110::advanceBackgroundTick() {
	uint8 &s = _backgroundSequence;
	uint8 &p = _backgroundSequenceStep;
	uint8 &r = _backgroundSequenceRepeatsLeft;
	// Guards against a value from setBackgroundSequence that would index past the tables.
	if (s >= kBackgroundSequences)
		s = 0;
	if (r > 0) {
		if (p < kSequenceLengths[s]) {
			showFigureFrame(kSequenceFrames[s][p]);
			p++;
			return;
		}
		r--;
		// Example: sequence 4 started from idle shows frame 9 and sets p to 2. On the next tick p
		// equals its length 2, so r drops from 1 to 0, s becomes 0 and frame 0 is shown. The
		// following tick is idle again.
		s = r == 0 ? 0 : (uint8)roomRandom(*this, 3);
		showFigureFrame(kSequenceFrames[s][0]);
		p = 1;
		return;
	}
	// From idle, a rare draw starts a random sequence with 1 + roomRandom(*this, 9) repeats.
	// Otherwise most ticks just hold frame 0, and the rest play sequence 4 once with sample 36.
	if (roomRandom(*this, 49) == 0) {
		s = (uint8)roomRandom(*this, 3);
		r = (uint8)(1 + roomRandom(*this, 9));
	} else if (roomRandom(*this, 19) != 0) {
		showFigureFrame(0);
		return;
	} else {
		s = 4;
		r = 1;
		playRoomSample(*this, 36, 25);
	}
	// Step 0 is frame 0, already on screen while idle, so a new sequence starts at step 1.
	showFigureFrame(kSequenceFrames[s][1]);
	p = 2;
}

// --- State and actions ---------------------------------------------------------------------

bool Scene4110::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// When the rebuild can't begin, nothing is patched or retuned, but true still reports the call
	// as handled.
	if (!beginRoomStateRebuild(*this))
		return true;
	const bool open = bridgeOpen();
	// The open-bridge patch is drawn between begin and finish, so it lands in the base framebuffer
	// as part of the rebuild.
	if (open)
		drawArenaBlockList(*this, kOpenBridgePatch, _surfaces.baseFramebuffer);
	finishRoomStateRebuild(*this);
	// Hotspot record 43 gets action 312, which dispatchCustomSceneAction answers through its
	// remark table.
	if (_engine->restoredContentEnabled())
		_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(43, 312);
	// Records 19 and 53 switch to movement mode 0 once the straw is gone or the bridge is open.
	// The code argument is not used.
	if (roomFlag(*this, C4::kFlagStrawTaken) != 0)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(19, 0);
	if (open)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(53, 0);
	return true;
}

void Scene4110::takeStraw() {
	// This is a reference, so setting it at the end writes the story flag itself.
	uint8 &taken = roomFlag(*this, C4::kFlagStrawTaken);
	// If the straw is already taken or held, only the refusal line (3, 1) plays.
	if (taken != 0 || hasInventoryItem(C4::kItemStraw)) {
		beginSecondarySpeechLine(3, 1);
		return;
	}
	beginSecondarySpeechLine(3, 0);
	// An interrupted first line stops before the animation, so nothing is taken.
	if (roomInterrupted(*this))
		return;
	ActionOverlaySpec spec(5, 12, nullptr, 0, 60);
	spec.drawsThroughBackgroundRestore = true;
	runActorReplacement(spec);
	// A skip still takes the straw; a quit or a loaded game takes nothing.
	if (roomInterrupted(*this))
		return;
	addInventoryItem(C4::kItemStraw);
	playRoomSample(*this, 1, 100);
	taken = 1;
	// Rebuilds so that record 19 picks up movement mode 0.
	applySceneStateToHotspotsAndPatches(0);
}

// Plays the opening in place of the actor as a loop of 25 ms waits. Every 60 ms accumulated moves
// the bridge one frame, up to 28. From bridge frame 26 on, the winding layer cycles 10, 12, 11
// forty times. An interrupted wait breaks out early, but either way both layers are hidden and
// replacesActor gets its saved value back.
void Scene4110::runBridgeOpeningOverlay() {
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	SceneLayerStack::LayerState *bridge = _layerStack.activeLayer(kBridgeLayer);
	SceneLayerStack::LayerState *winding = _layerStack.activeLayer(kWindingLayer);
	if (bridge) {
		bridge->sprite.visible = bridge->sprite.hasContent();
		bridge->sprite.setFrame(0);
	}
	if (winding) {
		winding->sprite.visible = winding->sprite.hasContent();
		winding->sprite.setFrame(10);
	}
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	uint32 stepMillis = 25, accumulated = 0, windingLeft = 0;
	uint8 frame = 0, windingFrame = 10;
	bool running = true;
	// The loop lasts until the bridge reaches frame 28 and the winding count runs out.
	while (running || windingLeft != 0) {
		if (waitSceneMillis(stepMillis, true))
			break;
		bool changed = false;
		if (running) {
			// The cap keeps a long step from passing 28. Example: at frame 27 with 130 ms
			// accumulated, only one frame is added and then running ends.
			for (accumulated += stepMillis; accumulated >= 60 && frame <= 27; accumulated -= 60) {
				frame++;
				changed = true;
				_layerStack.setVisibleLayerFrame(kBridgeLayer, frame);
				if (frame == 26)
					windingLeft = 40;
				else if (frame == 28)
					playRoomSample(*this, 49, 100);
			}
			running = frame <= 27;
		}
		if (windingLeft != 0) {
			if (windingFrame == 10) {
				windingFrame = 12;
			} else if (windingFrame == 12) {
				windingFrame = 11;
			} else {
				windingFrame = 10;
				// At count 15, sample 59 plays and the count still drops by one, to 14.
				if (windingLeft == 15) {
					playRoomSample(*this, 59, 100);
					windingLeft = 14;
				} else {
					windingLeft--;
				}
				// Each drop to 6 or below adds 7 ms, so the last six winding cycles step at 32,
				// 39, 46, 53, 60 and 67 ms.
				if (windingLeft <= 6)
					stepMillis += 7;
			}
			_layerStack.setVisibleLayerFrame(kWindingLayer, windingFrame);
		}
		// The bridge redraws only on frames where it moved; while the winding runs, every pass
		// redraws.
		if (changed || windingLeft != 0) {
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
		}
	}
	for (SceneLayerStack::LayerState *layer : {bridge, winding})
		if (layer)
			layer->sprite.visible = false;
	_overlayPlayer.replacesActor = replaced;
}

// Opening shows the closed patch, plays the overlay, then paints the open patch before the actor's
// scripted walk.
void Scene4110::runAlternateStateSequence() {
	if (bridgeOpen()) {
		beginSecondarySpeechLine(7, 0);
		return;
	}
	drawArenaBlockList(*this, kClosedBridgePatch, _surfaces.baseFramebuffer);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	runBridgeOpeningOverlay();
	drawArenaBlockList(*this, kOpenBridgePatch, _surfaces.baseFramebuffer);
	// Copies of the region table and walkable mask are kept while both are filled with 1, so the
	// walk from (545, 284) to (486, 284) isn't stopped by the floor. They are restored before the
	// interrupt check, so every path leaves them intact.
	const Common::Array<byte> regions = _surfaces.regionTable;
	const Common::Array<byte> walkable = _surfaces.walkableMask;
	for (byte &b : _surfaces.regionTable)
		b = 1;
	for (byte &b : _surfaces.walkableMask)
		b = 1;
	setActiveActorPose(545, 284, 4, 0);
	walkActiveActorTo(486, 284, 5, 0, false);
	_surfaces.regionTable = regions;
	_surfaces.walkableMask = walkable;
	// A skip still opens the bridge; a quit or a loaded game leaves it shut.
	if (roomInterrupted(*this))
		return;
	uint8 &hidden = roomFlag(*this, C4::kFlagHiddenObject);
	// A nonzero value is kept; only 0 becomes 1.
	if (hidden == 0)
		hidden = 1;
	roomFlag(*this, C4::kFlagBridgeOpen) = 1;
	roomFlag(*this, C4::kFlagBridgeOpened) = 1;
	applySceneStateToHotspotsAndPatches(0xFF);
}

bool Scene4110::dispatchCustomSceneAction(uint16 actionId) {
	// Actions with a plain remark are answered from this table before the bridge state is read.
	static const RoomRemark kRemarks[] = {{306, 4}, {307, 5}, {308, 6}, {309, 7}, {310, 8}, {312, 9}, {313, 10}};
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const bool open = bridgeOpen();
	switch (actionId) {
	// Leaving right needs the open bridge, and the state changes only if the walk to the right
	// pose wasn't interrupted.
	case 301:
		if (!open) {
			beginSecondarySpeechLine(0, 0);
		} else {
			walkActiveActorTo(kRightPose.x, kRightPose.y, 0xFF, 0, false);
			if (!roomInterrupted(*this))
				setRoomState(*this, C4::kState4010FromRight);
		}
		return true;
	case 302:
		beginSecondarySpeechLine(1, open ? 1 : 0);
		return true;
	case 303:
		beginSecondarySpeechLine(open ? 7 : 2, 0);
		return true;
	case 304:
		beginSecondarySpeechLine(open ? 2 : 10, 0);
		return true;
	case 305:
		takeStraw();
		return true;
	case 311:
		setRoomState(*this, C4::kState4100);
		return true;
	case 314:
		runAlternateStateSequence();
		return true;
	// Unknown actions return false for the default handling.
	default:
		return false;
	}
}

} // namespace Velmora
