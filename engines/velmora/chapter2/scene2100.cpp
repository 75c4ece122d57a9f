/*
 * Runs room 2100: three entries chosen by the room state, a conversation with the figure on
 * kMummyLayer, the princess's arrival, the stone door to the treasure room and the pickup of item
 * 47. Three layers from kLayers are reused for many animations. pointLayer rebinds a layer to
 * another chunk, sprite and frame map, and resetAnimationLayers restores the kLayers bindings. On
 * each tick, advanceCustomGameplayLoop runs exactly one of four animators, picked by
 * _returnLayersAnimating, _doorCeremonyActive and _specialSpeechAnimating, with the idle blink as
 * the fallback. Blocking sequences set one of those flags and call waitWhile until the tick clears
 * it. Room flags 224 to 229 carry the door, the princess, the greeting and the conversation's
 * taken mask between visits.
 */
#include "chapter2/scene2100.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Also the ordinary-visit state; entries compare against it before walking the actor out.
const uint16 kRoom = 2100;
const uint16 kReturnFromTreasureState = 2101;
const uint16 kLeftPassageState = 2102;
// Written on every way out through the doorway.
const uint16 kBackTo2010State = 2012;
const SceneActorPose kDoorwayPose = {944, 442, 4};
const SceneActorPose kMummyPose = {631, 360, 1};
const SceneActorPose kStoneDoorPose = {586, 355, 4};

const uint32 kMummyLayer = 0;
const uint32 kPassageLayer = 1;
// This layer carries, in turn, the stone door, the princess, the treasure reveal and the talk
// frames.
const uint32 kDoorLayer = 2;

// 18 entries. Indices 0..8 show images 0..8. Index 9 is the turned rest (image 8) and index 13 the
// turned blink (image 12). Indices 14..17 turn back through images 7, 6, 5 to 0.
const uint8 kMummyFrames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 7, 6, 5, 0};
const uint8 kReturnFrames[] = {0, 0, 1, 2, 3, 4, 5};
// Entry 0 repeats image 22 so that advanceSpecialSpeechAnimation can restart at frame 1. Frame 8
// is the last.
const uint8 kShortTalkFrames[] = {22, 22, 23, 24, 25, 26, 27, 28, 29};

/** Builds a frame map from runs of images: each run (first, last) counts up or down. */
template <uint32 N>
struct FrameRuns {
	uint8 frames[N];
	// Each run is inclusive at both ends, and entries beyond N are dropped. For example,
	// kLongTalkFrames gives frame 0 image 24, frames 1..4 images 24..27, and frames 5..19 images
	// 30..44.
	FrameRuns(std::initializer_list<std::pair<uint8, uint8>> runs) {
		uint32 n = 0;
		for (const auto &[first, last] : runs) {
			const int step = last >= first ? 1 : -1;
			for (int f = first;; f += step) {
				if (n < N)
					frames[n++] = (uint8)f;
				if (f == last)
					break;
			}
		}
	}
};
// 1 + 12 + 14 + 1 + 3 + 22 = 53 entries. Frames 31..51, shown while the door opens, map to images
// 25..45.
const FrameRuns<53> kStoneDoorFrames({{0, 0}, {0, 11}, {11, 24}, {11, 11}, {8, 10}, {25, 46}});
// 9 + 5 + 4 + 1 + 14 = 33 entries. Frames 19..31 are the walk-on, and frame 32 (image 26) is the
// last. Frames 14..18 turn back through images 8, 7, 6, 5 to 0.
const FrameRuns<33> kPrincessFrames({{0, 8}, {8, 12}, {8, 5}, {0, 0}, {13, 26}});
const FrameRuns<23> kTreasureRevealFrames({{19, 19}, {0, 21}});
const FrameRuns<27> kTreasureDoorFrames({{1, 1}, {1, 26}});
const FrameRuns<20> kLongTalkFrames({{24, 24}, {24, 27}, {30, 44}});

struct LayerRow {
	uint32 chunk;
	uint16 sprite;
	const uint8 *frames;
	uint32 frameCount;
	SceneAnimationStratum stratum;
	bool shown;
};
// One row per layer index, in order. Only the kMummyLayer row starts shown.
const LayerRow kLayers[] = {
    {5, 13, kMummyFrames, sizeof(kMummyFrames), kSceneStratumBehindActor, true},
    {12, 9, kHoldFirstNineFrames, sizeof(kHoldFirstNineFrames), kSceneStratumBehindActor, false},
    {16, 47, kStoneDoorFrames.frames, sizeof(kStoneDoorFrames.frames), kSceneStratumInFrontOfActor, false},
};

const uint16 kFlagPrincessLeft2020 = 134;
const uint16 kFlagPrincessIntroduced = 139;
const uint16 kFlagOffer1 = 141;
const uint16 kFlagOffer2 = 142;
const uint16 kFlagSphinxAccess = 153;
const uint16 kFlagStaffTaken = 223;
const uint16 kFlagDoorOpen = 224;
// The values 0, 1 and 2 choose the path in runEntryFromScene2010. While the value is 1,
// kMummyLayer stays hidden.
const uint16 kFlagPrincessHere = 225;
const uint16 kFlagGreeted = 226;
const uint16 kFlagRecord86 = 227;
// Together with kFlagTakenMaskHigh, forms a 16-bit taken mask: this byte holds bits 0..7 and the
// high byte holds bits 8..15.
const uint16 kFlagTakenMaskLow = 228;
const uint16 kFlagTakenMaskHigh = 229;
const uint8 kItemRaStaff = 47;

const uint8 kDialogueGroup = 98;
const uint16 kMummyText = 99;
const uint16 kPrincessText = 7;

/** A record of the conversation and the bit that marks it taken (-1: offered again and again). */
struct MummyRecord {
	RoomDialogueRow row;
	int8 maskBit;
};
// The first field of each row is the record index that maskBitOf matches. Record 5 has no bit, so
// taking it never withdraws it.
const MummyRecord kMummyRecords[] = {
    {{0, 2, 3, 3, 0, 1}, 0},    {{1, 3, 4, 1, 2, 1}, 1},    {{2, 4, 5, 1, 1, 1}, 2},
    {{3, 5, 6, 1, 3, 4}, 3},    {{4, 7, 8, 0, 0, 5}, 4},    {{5, 8, 9, 0, 0, 0}, -1},
    {{70, 9, 10, 2, 0, 1}, 5},  {{77, 10, 11, 2, 0, 1}, 6}, {{84, 11, 12, 3, 2, 2}, 7},
    {{85, 12, 13, 3, 2, 1}, 8}, {{86, 13, 14, 1, 0, 3}, 9}, {{87, 15, 16, 2, 0, 1}, 10},
    {{91, 6, 7, 2, 0, 1}, 11},  {{140, 14, 15, 1, 0, 1}, 12}, {{210, 16, 17, 1, 0, 1}, 13},
    {{280, 17, 18, 5, 0, 1}, 14},
};

// Also returns -1 for an index that is not in the table.
int8 maskBitOf(uint32 index) {
	for (const MummyRecord &record : kMummyRecords)
		if (record.row.index == index)
			return record.maskBit;
	return -1;
}

} // namespace

Scene2100::Scene2100(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const LayerRow &row : kLayers)
		appendSceneLayer(row.stratum, row.chunk, row.sprite, row.frames, row.frameCount, row.shown, 0);
}

Scene2100::~Scene2100() {}

// --- Layers ----------------------------------------------------------------------------------

void Scene2100::pointLayer(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *frameMap, uint32 frameMapLength) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	ResourceSpriteLayer &s = state->sprite;
	s.arenaChunk = chunk;
	s.spriteParameter = sprite;
	s.frameMap = frameMap;
	s.frameMapLength = frameMapLength;
	s.frame = 0;
	// previousImage is matched so the rebinding is not marked as a change. An empty map leaves the
	// layer hidden.
	s.previousImage = s.image();
	s.imageChanged = false;
	s.visible = frameMapLength != 0;
}

void Scene2100::hideLayer(uint32 layer) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = false;
}

void Scene2100::resetAnimationLayers() {
	for (uint32 i = 0; i < ARRAYSIZE(kLayers); i++) {
		SceneLayerStack::LayerState *state = _layerStack.activeLayer(i);
		if (!state)
			continue;
		const LayerRow &row = kLayers[i];
		// Restores each layer's chunk, sprite, map and stratum before resetActiveLayersToDefaults,
		// undoing every pointLayer rebinding and stratum change made by the sequences.
		state->sprite.arenaChunk = row.chunk;
		state->sprite.spriteParameter = row.sprite;
		state->sprite.frameMap = row.frames;
		state->sprite.frameMapLength = row.frameCount;
		state->defaultStratum = row.stratum;
	}
	_layerStack.resetActiveLayersToDefaults();
	// The figure stays hidden while the princess is present.
	if (roomFlag(*this, kFlagPrincessHere) == 1)
		hideLayer(kMummyLayer);
	_speakerTimer.reset(125);
	_doorTimer.reset(75);
	_speakerTurned = false;
	_princessIsSpeaker = false;
	_specialSpeechActive = false;
	_returnLayersAnimating = false;
	// The idle blink runs only in the window after the princess has left 2020 and before she is
	// here.
	_idleBlinkEnabled = roomFlag(*this, kFlagPrincessLeft2020) != 0 && roomFlag(*this, kFlagPrincessHere) == 0;
	_doorCeremonyActive = false;
	_doorCeremonyStopRequested = false;
	_doorCeremonyPhase = 0;
	_specialSpeechAnimating = false;
	_specialSpeechStopRequested = false;
	_specialSpeechLongVariant = false;
}

void Scene2100::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	switch (currentRoomState(*this)) {
	case kReturnFromTreasureState:
		setActiveActorPose(464, 332, 2, 5);
		break;
	case kLeftPassageState:
		setActiveActorPose(263, 288, 2, 0);
		break;
	default:
		setActiveActorPose(kDoorwayPose.x, kDoorwayPose.y, kDoorwayPose.facing, 0);
		break;
	}
}

void Scene2100::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
}

bool Scene2100::shouldDrawSecondaryActorInPlayableComposite() const {
	// The secondary actor is not drawn while the overlay replaces the actor, which
	// runStoneDoorToTreasureRoom sets for the door opening.
	return !_overlayPlayer.replacesActor && PlayableScene::shouldDrawSecondaryActorInPlayableComposite();
}

void Scene2100::runExitSideEffectsAfterLoop() {
	fadePaletteToBlack();
}

// --- The room tick ---------------------------------------------------------------------------

void Scene2100::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Checked in priority order; only one animator advances per tick.
	if (_returnLayersAnimating)
		advanceReturnLayers(elapsedMs);
	else if (_doorCeremonyActive)
		advanceDoorCeremony(elapsedMs);
	else if (_specialSpeechAnimating)
		advanceSpecialSpeechAnimation(elapsedMs);
	else
		advanceMummyIdle(elapsedMs);
}

void Scene2100::advanceReturnLayers(uint32 elapsedMillis) {
	// _speakerTimer steps the door layer up to frame 6, the last of kReturnFrames, and _doorTimer
	// steps the passage up to frame 9. With the 85 ms and 75 ms periods set by
	// runEntryFromScene2110, the two layers finish at different times.
	for (uint32 n = _speakerTimer.advance(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer);
		if (door && door->sprite.frame < 6)
			_layerStack.setLayerFrame(kDoorLayer, door->sprite.frame + 1);
	}
	for (uint32 n = _doorTimer.advance(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *passage = _layerStack.activeLayer(kPassageLayer);
		if (passage && passage->sprite.frame < 9)
			_layerStack.setLayerFrame(kPassageLayer, passage->sprite.frame + 1);
	}
	const SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer);
	const SceneLayerStack::LayerState *passage = _layerStack.activeLayer(kPassageLayer);
	// The animation ends only when both layers are done (a missing layer counts as done) and the
	// concurrent walk has finished. waitWhile in runEntryFromScene2110 waits on this.
	if ((!door || door->sprite.frame >= 6) && (!passage || passage->sprite.frame >= 9) && !_concurrentPathActive)
		_returnLayersAnimating = false;
}

void Scene2100::advanceMummyIdle(uint32 elapsedMillis) {
	const uint32 layer = _princessIsSpeaker ? kDoorLayer : kMummyLayer;
	const SceneLayerStack::LayerState *speaker = _layerStack.activeLayer(layer);
	// Does nothing while the blink is disabled, while primary speech drives the layer, or while
	// the layer is missing, hidden or empty.
	if (!_idleBlinkEnabled || _speech.primaryTalking || !speaker || !speaker->sprite.visible ||
	    !speaker->sprite.hasContent())
		return;
	// A turned speaker rests on frame 9 and blinks on 13; otherwise it rests on 0 and blinks on 4.
	// A blink frame lasts one step, then the layer returns to rest.
	const uint8 rest = _speakerTurned ? 9 : 0;
	const uint8 blink = _speakerTurned ? 13 : 4;
	for (uint32 n = _speakerTimer.advance(elapsedMillis); n > 0; n--) {
		if (_layerStack.activeLayer(layer)->sprite.frame == blink)
			_layerStack.setLayerFrame(layer, rest);
		else if (roomRandom(*this, 14) == 0)
			_layerStack.setLayerFrame(layer, blink);
	}
}

void Scene2100::startDoorCeremony(uint8 phase, bool stop) {
	// Resetting the timer makes the first step come a full 75 ms after the start.
	_doorTimer.reset(75);
	_doorCeremonyStopRequested = stop;
	_doorCeremonyPhase = phase;
	_doorCeremonyActive = true;
}

void Scene2100::advanceDoorCeremony(uint32 elapsedMillis) {
	// The loop also stops within the same call once a stop deactivates the ceremony.
	for (uint32 n = _doorTimer.advance(elapsedMillis); n > 0 && _doorCeremonyActive; n--) {
		const SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer);
		if (!door)
			return;
		const uint8 f = door->sprite.frame;
		// Per phase: the frame it runs up to, and where it goes from there.
		struct Phase {
			uint8 end;
			bool mayStop;
			uint8 nextPhase, nextFrame; ///< on to the next phase (a random pick in the stopping phases)
			uint8 loopFrame;            ///< the other pick of a stopping phase
		};
		// Each phase runs up to its end frame. Phase 0 then goes to phase 2 at frame 4, and phase
		// 1 to phase 3 at frame 12. Phases 2 and 3 pick at random: either the next phase (1 from
		// frame 9, or 0 from frame 26), or a loop back to frame 4 or 12.
		static const Phase kPhases[] = {{29, false, 2, 4, 0}, {11, false, 3, 12, 0}, {8, true, 1, 9, 4},
		                                {25, true, 0, 26, 12}};
		if (_doorCeremonyPhase >= ARRAYSIZE(kPhases)) {
			// A phase outside the table restarts at phase 2, frame 4.
			_doorCeremonyPhase = 2;
			_layerStack.setLayerFrame(kDoorLayer, 4);
			continue;
		}
		const Phase &phase = kPhases[_doorCeremonyPhase];
		if (f < phase.end) {
			_layerStack.setLayerFrame(kDoorLayer, f + 1);
		} else if (phase.mayStop && _doorCeremonyStopRequested) {
			_doorCeremonyActive = false;
		} else if (!phase.mayStop || roomRandom(*this, 1) == 1) {
			_doorCeremonyPhase = phase.nextPhase;
			_layerStack.setLayerFrame(kDoorLayer, phase.nextFrame);
		} else {
			_layerStack.setLayerFrame(kDoorLayer, phase.loopFrame);
		}
	}
}

void Scene2100::advanceSpecialSpeechAnimation(uint32 elapsedMillis) {
	for (uint32 n = _speakerTimer.advance(elapsedMillis); n > 0 && _specialSpeechAnimating; n--) {
		const SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer);
		if (!door)
			return;
		// This is the last index of the current map: 19 for the 20-entry long map and 8 for the
		// 9-entry short map.
		const uint8 last = _specialSpeechLongVariant ? 19 : 8;
		const uint8 f = door->sprite.frame;
		if (f < last) {
			_layerStack.setLayerFrame(kDoorLayer, f + 1);
			// When a stop is pending, the animation ends on the step that reaches the last frame.
			if (f + 1 >= last && _specialSpeechStopRequested)
				_specialSpeechAnimating = false;
		} else if (_specialSpeechStopRequested) {
			_specialSpeechAnimating = false;
		} else {
			// Picks the next map at random and restarts at frame 1, which skips the repeated entry
			// 0.
			_specialSpeechLongVariant = roomRandom(*this, 1) == 1;
			SceneLayerStack::LayerState *state = _layerStack.activeLayer(kDoorLayer);
			state->sprite.frameMap = _specialSpeechLongVariant ? kLongTalkFrames.frames : kShortTalkFrames;
			state->sprite.frameMapLength =
			    _specialSpeechLongVariant ? sizeof(kLongTalkFrames.frames) : sizeof(kShortTalkFrames);
			_layerStack.setLayerFrame(kDoorLayer, 1);
		}
	}
}

// --- Speakers ------------------------------------------------------------------------------

void Scene2100::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// During the special speech, advanceSpecialSpeechAnimation owns the door layer, so primary
	// speech frames are ignored.
	if (_specialSpeechActive)
		return;
	const uint32 layer = _princessIsSpeaker ? kDoorLayer : kMummyLayer;
	SceneLayerStack::LayerState *speaker = _layerStack.activeLayer(layer);
	if (!speaker)
		return;
	// The figure stays hidden while kFlagPrincessHere is 1, even while it speaks.
	const bool hidden = !_princessIsSpeaker && roomFlag(*this, kFlagPrincessHere) == 1;
	speaker->sprite.visible = !hidden && speaker->sprite.hasContent();
	_layerStack.setLayerFrame(layer, frame);
}

void Scene2100::runMummyFrameSetTransition(uint32 layer, bool toTurned, uint8 restFrame) {
	BlockingSequence sequence(*this);
	// The blink is disabled during the transition so advanceMummyIdle cannot overwrite its frames.
	// The saved value comes back only when the sequence can finalize.
	const bool blink = _idleBlinkEnabled;
	if (sequence.canFinalize())
		_idleBlinkEnabled = false;
	// Turning runs frames 5..8. Turning back runs from 14 to restFrame, which ends on image 0 in
	// both kMummyFrames (17) and kPrincessFrames (18).
	sequence.presentedLayerTransition(layer, toTurned ? unskippableTransition(5, 8, 85)
	                                                  : unskippableTransition(14, restFrame, 85));
	if (sequence.canFinalize())
		_speakerTurned = toTurned;
	// The reset makes the next blink step come a full 125 ms after the transition.
	_speakerTimer.reset(125);
	if (sequence.canFinalize())
		_idleBlinkEnabled = blink;
}

void Scene2100::runSpeakerLine(bool princess, uint16 textId, uint8 variant, uint16 x, uint16 y) {
	_princessIsSpeaker = princess;
	const uint32 layer = princess ? kDoorLayer : kMummyLayer;
	const uint8 rest = princess ? 18 : 17;
	// Whether the speaker turns is chosen at random. It turns back only if it turned and the line
	// was not interrupted.
	const bool turn = roomRandom(*this, 1) == 1;
	if (turn)
		runMummyFrameSetTransition(layer, true, rest);
	if (roomInterrupted(*this))
		return;
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, x, y, 50, 50, 63, 0);
	if (turn && !roomInterrupted(*this))
		runMummyFrameSetTransition(layer, false, rest);
}

void Scene2100::runMummyPrimarySpeechLine(uint8 variant) {
	runSpeakerLine(false, kMummyText, variant, 743, 131);
}

void Scene2100::runPrincessArrivalPrimarySpeechLine(uint8 variant) {
	runSpeakerLine(true, kPrincessText, variant, 755, 161);
}

// Polls in 10 ms waits. `running` is read through a reference each time, so the change made by the
// tick animators is seen. Returns false on an interruption or when a wait reports true.
bool Scene2100::waitWhile(const bool &running) {
	while (running) {
		if (roomInterrupted(*this) || waitSceneMillis(10, false))
			return false;
	}
	return !roomInterrupted(*this);
}

void Scene2100::walkOutTo(int x, int y, uint16 state) {
	if (roomInterrupted(*this))
		return;
	walkActiveActorTo(x, y, kKeepFacing, 0, false);
	if (!roomInterrupted(*this))
		setRoomState(*this, state);
}

// --- Entries -------------------------------------------------------------------------------

void Scene2100::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case kReturnFromTreasureState:
		runEntryFromScene2110();
		break;
	case kLeftPassageState:
		runEntryFromLeftPassage();
		break;
	default:
		runEntryFromScene2010();
		break;
	}
}

void Scene2100::runEntryFromScene2010() {
	const uint8 princessHere = roomFlag(*this, kFlagPrincessHere);
	// An arrival happens when the princess has left 2020 but is not here yet.
	const bool arrival = roomFlag(*this, kFlagPrincessLeft2020) != 0 && princessHere == 0;
	if (arrival) {
		hideLayer(kMummyLayer);
		// The door layer shows the princess from chunk 7, sprite 27, through kPrincessFrames.
		pointLayer(kDoorLayer, 7, 27, kPrincessFrames.frames, sizeof(kPrincessFrames.frames));
		_princessIsSpeaker = true;
	}
	setActiveActorPose(kDoorwayPose.x, kDoorwayPose.y, kDoorwayPose.facing, 0);
	drawPlayableComposite();
	fadePaletteFromBlack();
	if (roomInterrupted(*this))
		return;
	// Walks to the arrival spot, to the spot used while the princess is present, or to the figure.
	const SceneActorPose to = arrival ? SceneActorPose{862, 401, 5}
	                          : princessHere == 1 ? SceneActorPose{730, 410, 5} : kMummyPose;
	walkActiveActorTo(to.x, to.y, kKeepFacing, 0, false);
	setActiveActorPose(_activeActorX, _activeActorY, to.facing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (roomInterrupted(*this))
		return;
	if (arrival) {
		runPrincessArrivalSequence();
	} else if (princessHere == 0) {
		const bool treasure = runMummyDialogue(true);
		if (roomInterrupted(*this))
			return;
		// A treasure result from effect 5 opens the door and writes state 2111. Otherwise the
		// actor walks out only if the conversation left the state at kRoom.
		if (treasure) {
			roomFlag(*this, kFlagDoorOpen) = 1;
			setRoomState(*this, 2111);
		} else if (currentRoomState(*this) == kRoom) {
			walkOutTo(kDoorwayPose.x, kDoorwayPose.y, kBackTo2010State);
		}
	} else if (princessHere == 2) {
		runLateReturnSequence();
	}
}

void Scene2100::runEntryFromScene2110() {
	setActiveActorPose(464, 332, 2, 5);
	hideLayer(kMummyLayer);
	// The door layer runs kReturnFrames and the passage runs kHoldFirstNineFrames behind the
	// actor. advanceReturnLayers steps both while the actor walks to kMummyPose.
	pointLayer(kDoorLayer, 6, 6, kReturnFrames, sizeof(kReturnFrames));
	pointLayer(kPassageLayer, 12, 9, kHoldFirstNineFrames, sizeof(kHoldFirstNineFrames));
	if (SceneLayerStack::LayerState *passage = _layerStack.activeLayer(kPassageLayer))
		passage->stratum = kSceneStratumBehindActor;
	_speakerTimer.reset(85);
	_doorTimer.reset(75);
	startConcurrentActorPath(kMummyPose.x, kMummyPose.y, kMummyPose.facing, 0, 75, false);
	_returnLayersAnimating = true;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (!waitWhile(_returnLayersAnimating))
		return;
	finishConcurrentActorPath(false);
	hideLayer(kDoorLayer);
	hideLayer(kPassageLayer);
	// The figure returns to frame 0 without a change mark and is shown if it has content.
	if (SceneLayerStack::LayerState *mummy = _layerStack.activeLayer(kMummyLayer)) {
		mummy->sprite.frame = 0;
		mummy->sprite.previousImage = mummy->sprite.image();
		mummy->sprite.imageChanged = false;
		mummy->sprite.visible = mummy->sprite.hasContent();
	}
	if (roomInterrupted(*this))
		return;
	// The door is closed and the patches are rebuilt with code 4 before the conversation. There is
	// no greeting, so the taken mask from this visit is kept.
	roomFlag(*this, kFlagDoorOpen) = 0;
	applySceneStateToHotspotsAndPatches(4);
	runMummyDialogue(false);
	// Walks out only if the conversation left the state unchanged.
	if (currentRoomState(*this) == kReturnFromTreasureState)
		walkOutTo(953, 443, kBackTo2010State);
}

void Scene2100::runEntryFromLeftPassage() {
	setActiveActorPose(263, 288, 2, 0);
	drawPlayableComposite();
	fadePaletteFromBlack();
	if (roomInterrupted(*this))
		return;
	walkActiveActorTo(496, 380, kKeepFacing, 0, false);
	setActiveActorPose(_activeActorX, _activeActorY, _activeActorFacing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (roomInterrupted(*this))
		return;
	// The passage is drawn in front of the actor while it runs frames 0..9, then put back behind.
	pointLayer(kPassageLayer, 12, 9, kHoldFirstNineFrames, sizeof(kHoldFirstNineFrames));
	SceneLayerStack::LayerState *passage = _layerStack.activeLayer(kPassageLayer);
	if (passage)
		passage->stratum = kSceneStratumInFrontOfActor;
	BlockingSequence sequence(*this);
	sequence.presentedLayerTransition(kPassageLayer, unskippableTransition(0, 9, 75));
	hideLayer(kPassageLayer);
	if (passage)
		passage->stratum = kSceneStratumBehindActor;
	if (!sequence.canRun())
		return;
	// The closed door is written only when the sequence can finalize, but the patch is applied
	// whenever it can run.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagDoorOpen) = 0;
	sequence.framebufferPatch(4);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// --- Room state and actions --------------------------------------------------------------------

bool Scene2100::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	// Patch 10 applies only while the staff is still available and slot 10 holds data; otherwise
	// patch 9 and take(5, 0) apply.
	if (roomFlag(*this, kFlagPrincessLeft2020) != 0 && roomFlag(*this, kFlagStaffTaken) == 0 &&
	    _resources.slotSize(10) != 0) {
		edits.patch(10);
	} else {
		edits.patch(9);
		edits.take(5, 0);
	}
	const bool open = roomFlag(*this, kFlagDoorOpen) != 0;
	// Threshold 2 in both the base and working lists becomes 325 with the door open and 10 with it
	// closed. Lists shorter than three entries are left alone.
	for (Common::Array<uint16> *thresholds : {&_surfaces.baseDepthThresholds, &_surfaces.workingDepthThresholds})
		if (thresholds->size() > 2)
			(*thresholds)[2] = open ? 325 : 10;
	edits.patch(open ? 13 : 8);
	finishRoomStateRebuild(*this);
	return true;
}

bool Scene2100::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is held at 280 or more before searchWalkableRows settles y.
	x = MAX(x, 280);
	return searchWalkableRows(*this, x, y);
}

AmbientAudioProfile Scene2100::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

bool Scene2100::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 141:
		// Action 141 speaks one static line. Actions 142 and 307 both open the stone door. Action
		// 303 leaves at once through kBackTo2010State.
		beginStaticSecondarySpeechLine(130, 0);
		return true;
	case 142:
	case 307:
		runStoneDoorToTreasureRoom();
		return true;
	case 303:
		setRoomState(*this, kBackTo2010State);
		return true;
	case 308:
		runRaStaffPickup();
		return true;
	default:
		break;
	}
	// Each pair maps an action to a remark variant. Unlisted actions return whatever
	// playRoomRemark reports.
	static const RoomRemark kRemarks[] = {{301, 0}, {302, 1}, {304, 2}, {305, 3}, {306, 4}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

// --- The conversation ---------------------------------------------------------------------------

void Scene2100::initializeMummyDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	RoomDialogueRow rows[ARRAYSIZE(kMummyRecords)];
	for (uint32 i = 0; i < ARRAYSIZE(kMummyRecords); i++)
		rows[i] = kMummyRecords[i].row;
	fillRoomDialogueRecords(records, rows, ARRAYSIZE(rows));
	const GameplayState &state = _engine->gameplayState();
	const uint8 *flags = state.sceneFlags;
	// Sets availability and selectability to the same value.
	auto offer = [&](uint32 index, uint8 value) {
		records[index].isAvailable = value;
		records[index].isSelectable = value;
	};
	// Record 1 follows flag 139 as stored. Record 3 opens once sphinx access is set. Record 4
	// opens only on an ordinary visit with the princess absent. Record 86 follows flag 227.
	offer(1, flags[kFlagPrincessIntroduced]);
	offer(3, flags[kFlagSphinxAccess] != 0 ? 1 : 0);
	offer(4, state.gameplayState == kRoom && flags[kFlagPrincessHere] == 0 ? 1 : 0);
	offer(86, flags[kFlagRecord86]);
	// Any record whose bit is set is withdrawn. For example, a mask of 0x0201 sets bits 0 and 9,
	// which withdraws records 0 and 86.
	const uint16 taken = (uint16)(flags[kFlagTakenMaskLow] | flags[kFlagTakenMaskHigh] << 8);
	for (const MummyRecord &record : kMummyRecords)
		if (record.maskBit >= 0 && (taken >> record.maskBit) & 1)
			offer(record.row.index, 0);
}

bool Scene2100::runMummyDialogueEffect(Common::Array<DialogueChoiceRecord> &records, uint32 index, uint8 effect) {
	// Effect 0, or an index past the records, changes nothing.
	if (effect == 0 || index >= records.size())
		return false;
	records[index].isAvailable = 0;
	records[index].isSelectable = 0;
	const int8 bit = maskBitOf(index);
	if (bit >= 0)
		roomFlag(*this, bit < 8 ? kFlagTakenMaskLow : kFlagTakenMaskHigh) |= (uint8)(1 << (bit & 7));
	switch (effect) {
	case 2:
		// Effect 2 opens record 86 the first time only.
		if (roomFlag(*this, kFlagRecord86) == 0) {
			records[86].isAvailable = records[86].isSelectable = 1;
			roomFlag(*this, kFlagRecord86) = 1;
		}
		return false;
	case 3:
		// The first effect 3 opens record 3 and sets sphinx access and both offer flags; later
		// ones change nothing.
		if (roomFlag(*this, kFlagSphinxAccess) == 0) {
			records[3].isAvailable = records[3].isSelectable = 1;
			roomFlag(*this, kFlagSphinxAccess) = 1;
			roomFlag(*this, kFlagOffer1) = 1;
			roomFlag(*this, kFlagOffer2) = 1;
		}
		return false;
	case 4:
		// Effect 4 moves sphinx access from 1 to 2 only.
		if (roomFlag(*this, kFlagSphinxAccess) == 1)
			roomFlag(*this, kFlagSphinxAccess) = 2;
		return false;
	case 5:
		// Effect 5 runs the treasure sequence and is the only effect that ends the conversation.
		runTreasureIntroductionSequence();
		return true;
	default:
		return false;
	}
}

bool Scene2100::runMummyDialogue(bool greet) {
	if (greet) {
		// A greeting visit clears the taken mask so every record can be offered again. The return
		// from 2110 keeps it.
		roomFlag(*this, kFlagTakenMaskLow) = 0;
		roomFlag(*this, kFlagTakenMaskHigh) = 0;
	}
	Common::Array<DialogueChoiceRecord> records;
	initializeMummyDialogueRecords(records);
	if (greet) {
		// The first greeting is three lines. kFlagGreeted is set only if none of them was
		// interrupted.
		if (roomFlag(*this, kFlagGreeted) == 0) {
			runMummyPrimarySpeechLine(0);
			beginSecondarySpeechLine(kDialogueGroup, 0);
			runMummyPrimarySpeechLine(1);
			if (roomInterrupted(*this))
				return false;
			roomFlag(*this, kFlagGreeted) = 1;
		} else {
			beginSecondarySpeechLine(kDialogueGroup, 1);
			runMummyPrimarySpeechLine(2);
		}
	}
	bool treasure = false;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kDialogueGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { runMummyPrimarySpeechLine(reply); };
	// runEffect always returns false and stores the effect's result. endsConversation then reports
	// it, so the conversation ends right after effect 5.
	hooks.runEffect = [&](uint8 effect, uint32 index) {
		treasure = runMummyDialogueEffect(records, index, effect);
		return false;
	};
	hooks.endsConversation = [&](uint8) { return treasure; };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kDialogueGroup, 8);
		runMummyPrimarySpeechLine(9);
	};
	hooks.levelsStopAtTop = true;
	return runRoomConversation(*this, kDialogueGroup, records, hooks);
}

// --- Sequences ------------------------------------------------------------------------------

void Scene2100::runPrincessArrivalSequence() {
	hideLayer(kMummyLayer);
	if (SceneLayerStack::LayerState *princess = _layerStack.activeLayer(kDoorLayer))
		princess->sprite.visible = princess->sprite.hasContent();
	_princessIsSpeaker = true;
	runPrincessArrivalPrimarySpeechLine(0);
	// The walk-on runs frames 19..31 at 85 ms each. At frame 25 the actor starts walking to (641,
	// 401).
	AnimationFrameRange walkOn = unskippableFrameRange(19, 31, 85);
	walkOn.events.push_back(concurrentWalkEvent(25, 641, 401, 2, 0, 75));
	BlockingSequence sequence(*this);
	sequence.layerFrames(kDoorLayer, walkOn);
	if (!sequence.canRun())
		return;
	// Frame 32 is the last entry of kPrincessFrames.
	_layerStack.setLayerFrame(kDoorLayer, 32);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagPrincessHere) = 1;
	hideLayer(kDoorLayer);
	_princessIsSpeaker = false;
	finishConcurrentActorPath(false);
	sequence.secondarySpeech(kPrincessText, 1);
	// The blink is disabled and the figure is reset to a hidden frame 0 without a change mark.
	_idleBlinkEnabled = false;
	if (SceneLayerStack::LayerState *mummy = _layerStack.activeLayer(kMummyLayer)) {
		mummy->sprite.visible = false;
		mummy->sprite.frame = 0;
		mummy->sprite.previousImage = mummy->sprite.image();
		mummy->sprite.imageChanged = false;
	}
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene2100::runTreasureIntroductionSequence() {
	_idleBlinkEnabled = false;
	hideLayer(kMummyLayer);
	pointLayer(kDoorLayer, 14, 45, kTreasureRevealFrames.frames, sizeof(kTreasureRevealFrames.frames));
	// The actor walks to kMummyPose while the reveal runs frames 0..22, the last of its 23-entry
	// map.
	startConcurrentActorPath(kMummyPose.x, kMummyPose.y, 2, 0, 75, false);
	BlockingSequence sequence(*this);
	sequence.presentedLayerTransition(kDoorLayer, unskippableTransition(0, 22, 85));
	if (sequence.canRun())
		finishConcurrentActorPath(false);
	if (sequence.canRun())
		runSpecialTransitionSpeech();
	// The door layer is rebound to chunk 15 with kTreasureDoorFrames. Frames 0..25 run, sample 16
	// starts at frame 3 and stops at frame 14, and a walk to (437, 337) starts at frame 14. Frame
	// 26 is then held.
	pointLayer(kDoorLayer, 15, 27, kTreasureDoorFrames.frames, sizeof(kTreasureDoorFrames.frames));
	AnimationFrameRange opening = unskippableFrameRange(0, 25, 85);
	opening.events.push_back(sampleFrameEvent(3, 16, 100, false));
	opening.events.push_back(stopSoundFrameEvent(14));
	opening.events.push_back(concurrentWalkEvent(14, 437, 337, kKeepFacing, 0xFF, 75));
	sequence.layerFrames(kDoorLayer, opening);
	if (!sequence.canRun()) {
		// An interrupted run stops channel 0 here itself.
		soundPlayer(0).stop();
		return;
	}
	_layerStack.setLayerFrame(kDoorLayer, 26);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	finishConcurrentActorPath(false);
	hideLayer(kDoorLayer);
}

void Scene2100::runSpecialTransitionSpeech() {
	_specialSpeechLongVariant = roomRandom(*this, 1) == 1;
	if (SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer)) {
		// A copy of the sprite is taken first. The rebinding then keeps its chunk and sprite, and
		// its visibility is restored afterward, since pointLayer shows any non-empty map.
		const ResourceSpriteLayer s = door->sprite;
		if (_specialSpeechLongVariant)
			pointLayer(kDoorLayer, s.arenaChunk, s.spriteParameter, kLongTalkFrames.frames,
			           sizeof(kLongTalkFrames.frames));
		else
			pointLayer(kDoorLayer, s.arenaChunk, s.spriteParameter, kShortTalkFrames, sizeof(kShortTalkFrames));
		door->sprite.visible = s.visible;
	}
	_speakerTimer.reset(85);
	_specialSpeechAnimating = true;
	_specialSpeechStopRequested = false;
	_specialSpeechActive = true;
	for (uint8 line = 19; line <= 22 && !roomInterrupted(*this); line++)
		beginPrimarySpeechLineWithAnimationGroup(kMummyText, line, 700, 175, 50, 50, 63, 0);
	// The stop request lets the talk animation run to its last frame; waitWhile waits for that
	// before the flags are cleared.
	_specialSpeechStopRequested = true;
	waitWhile(_specialSpeechAnimating);
	_specialSpeechAnimating = false;
	_specialSpeechStopRequested = false;
	_specialSpeechActive = false;
}

void Scene2100::runStoneDoorToTreasureRoom() {
	if (!hasInventoryItem(kItemRaStaff)) {
		beginSecondarySpeechLine(1, 0);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorPath(kStoneDoorPose, 0, false);
	if (!sequence.canRun())
		return;
	// replacesActor is saved, set for the door opening, and restored on every path that gets past
	// the walk.
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	pointLayer(kDoorLayer, 16, 47, kStoneDoorFrames.frames, sizeof(kStoneDoorFrames.frames));
	sequence.presentedLayerTransition(kDoorLayer, unskippableTransition(0, 3, 75));
	bool opened = false;
	if (sequence.canRun()) {
		startDoorCeremony(2, false);
		for (uint8 line = 0; line <= 3 && !roomInterrupted(*this); line++)
			beginSecondarySpeechLine(5, line);
		_doorCeremonyStopRequested = true;
		opened = waitWhile(_doorCeremonyActive);
		_doorCeremonyActive = false;
	}
	if (opened) {
		// Frame 31 shows image 25. Sample 16 starts after one 75 ms wait, then frames 32..50
		// follow at 75 ms each. Any wait that reports true ends the opening.
		_layerStack.setLayerFrame(kDoorLayer, 31);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		opened = !waitSceneMillis(75, false);
		if (opened) {
			soundPlayer(0).playSample(16, 100, false);
			opened = !waitSceneMillis(75, false);
		}
		for (uint8 f = 32; f <= 50 && opened; f++) {
			_layerStack.setLayerFrame(kDoorLayer, f);
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
			opened = !waitSceneMillis(75, false);
		}
		soundPlayer(0).stop();
	}
	if (opened) {
		_layerStack.setLayerFrame(kDoorLayer, 51);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
	_overlayPlayer.replacesActor = replaced;
	// The open door and state 2110 are written only after a complete opening that can finalize.
	if (opened && sequence.canFinalize()) {
		roomFlag(*this, kFlagDoorOpen) = 1;
		setRoomState(*this, 2110);
	}
}

void Scene2100::runRaStaffPickup() {
	// Without the princess having left 2020, or once the staff is taken, the generic action 6 runs
	// instead.
	if (roomFlag(*this, kFlagPrincessLeft2020) == 0 || roomFlag(*this, kFlagStaffTaken) != 0) {
		dispatchGenericSceneAction(6);
		return;
	}
	BlockingSequence sequence(*this);
	// The staff flag is written before the overlay plays.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagStaffTaken) = 1;
	ActionOverlaySpec pickup(11, 14, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.skipsFinalRedraw = false;
	pickup.frameEvents.push_back(sceneStateFrameEvent(5, 1));
	sequence.actorReplacement(pickup).framebufferPatch(1);
	if (sequence.canFinalize() && !hasInventoryItem(kItemRaStaff))
		addInventoryItem(kItemRaStaff);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(21);
}

void Scene2100::runLateReturnSequence() {
	static const uint8 kLines[] = {0, 1, 2, 3, 4};
	for (uint8 line : kLines) {
		if (roomInterrupted(*this))
			return;
		// Even lines are the player's (group 6) and odd lines the figure's, alternating 0 through
		// 4. An interruption stops before the walk out.
		if (line % 2 == 0)
			beginSecondarySpeechLine(6, line);
		else
			runMummyPrimarySpeechLine(line);
	}
	walkOutTo(kDoorwayPose.x, kDoorwayPose.y, kBackTo2010State);
}

} // namespace Velmora
