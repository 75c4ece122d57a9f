/*
 * Runs one playable room with four idle figures, a counter figure and its companion, a doghouse,
 * and a figure named Hannover. The engine drives it through PlayableScene hooks in order: the
 * constructor builds layers and realtime tracks, preview setup rebuilds them and reads the room's
 * state from persistent scene flags, the entry sequence walks the actor in, loop preparation
 * resets visibility, and every tick advances clocks and ambient cues. Actions 301 to 309 start
 * speech lines or blocking sequences. These are a conversation with Hannover that can hand over
 * item 9, exchange or send the player to room 7020, and a doghouse departure that takes item 11.
 * Per-visit state lives in _roomScratchFlags, and the parts that must survive the visit are
 * written back to game.sceneFlags.
 */
#include "chapter7/scene7010.h"

#include "backend/system.h"
#include "common/textconsole.h"

#include <cstring>

#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

// The return state chooses the start and target points of the entry.
const uint16 kRoom = 7010;
const uint16 kReturnState = 7011;
const uint16 kRoom7020State = 7020;
const uint16 kRoom7030State = 7030;

// Indices into game.sceneFlags, read at preview setup and written by the sequences.
const uint16 kFlagPostItem = 376;
const uint16 kFlagDoghouse = 377;
const uint16 kFlagSwitchSeen = 378;
const uint16 kFlagExchanged = 379;

// Per-visit room state.
const uint8 kStateLoopPrepared = 0;
// Indices into _roomScratchFlags, which is zeroed at each preview setup. Slot 0 gates ambient
// audio until the loop is prepared.
const uint8 kStateDoghouse = 1;
const uint8 kStateRenamed = 2;
const uint8 kStateLinePairSpoken = 3;
const uint8 kStateItem9 = 4;
const uint8 kStateSwitch = 5;
const uint8 kStateExchanged = 6;
// Values of the item 9 slot; preview setup always writes one of these two.
const uint8 kItem9Missing = 1;
const uint8 kItem9Held = 2;

const uint8 kItemNeeded = 6;
const uint8 kItemHandedOver = 9;
const uint8 kItemBone = 11;

// Layers.
const uint32 kDoghouseLayer = 4;
// Indices into kAnimationLayerSetup; layers 0 to 3 are the four idle figures.
const uint32 kChunk14Layer = 5;
const uint32 kHannoverLayer = 6;
const uint32 kChunk8Layer = 7;
const uint32 kCompanionLayer = 8;

// Arena chunks.
const uint32 kForegroundChunk = 5;
// Region 1 draws both chunks over the actor, and other regions draw only the single foreground
// chunk.
const uint32 kRegion1ForegroundChunks[] = {6, 7};
const uint32 kOverlayForegroundChunk = 6;
const uint32 kDoghouseLoopChunk = 12;
const uint32 kPickupOverlayChunk = 13;
const uint32 kDogOverlayChunk = 15;
const uint32 kDoghouseDepartureChunk = 16;
const uint32 kSwitchPatchChunks[] = {17, 18};
const uint32 kCloseupChunks[] = {19, 20, 21};

// While the music cue equals this value, the counter figure cycles frames 20..26 and the companion
// stays hidden.
const uint8 kMusicCueFigureCycle = 15;
const uint8 kHannoverStandingFrame = 14;
const uint8 kHannoverPickupFrame = 56;
const uint8 kDogRestFrame = 10;
const uint8 kChunk8CueFrame = 20;

const SceneActorPose kPose{388, 454, 1};
const ScenePoint kWalkInFrom(363, 479);
const ScenePoint kReturnFrom(120, 331);
const ScenePoint kReturnTo(390, 453);
const ScenePoint kInterceptionPoint(664, 431);
const ScenePoint kPartingPoint(379, 434);
const ScenePoint kDepartureExit(944, 425);
// The interception walk is watched only while the actor's x stays at or below this value.
const int kApproachLimitX = 560;

const uint8 kHannoverTextGroup = 99;
const uint8 kPlayerMenuGroup = 98;
const uint8 kHannoverColour[3] = {40, 22, 11};
const uint8 kDogLine = 6;
const uint8 kDogColour[3] = {63, 40, 50};
const uint16 kDogSubtitleX = 526;
const uint16 kDogSubtitleY = 265;

struct HannoverPose {
	uint8 firstTalkFrame;
	uint16 subtitleX;
	uint16 subtitleY;
};
// Pose 0 talks on frames 14..18 with the subtitle at (770, 227); pose 1 talks on frames 22..26 at
// (750, 232).
const HannoverPose kHannoverPoses[2] = {{14, 770, 227}, {22, 750, 232}};

/** The conversation: text 2 leads on to texts 6 and 7; every other choice ends it. */
const RoomDialogueRow kHannoverDialogue[] = {
	{0, 2, 5, 1, 0, 1}, {1, 3, 0, 0, 0, 1}, {2, 4, 0, 0, 0, 1}, {3, 5, 0, 0, 0, 1},
	{70, 6, 0, 0, 0, 1}, {71, 7, 0, 0, 0, 1},
};

const uint32 kSampleDepartureStrip = 19;
// Strip frames that carry the departure sample during runDialogueOverlayFrames.
const uint32 kDepartureSoundFrames[] = {14, 21, 27};

} // namespace

// A four-entry map that plays the doghouse loop forth and back.
const uint8 Scene7010::kDoghouseLoopFrames[4] = {0, 1, 2, 1};
const uint8 Scene7010::kDoghouseDepartureFrames[28] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
const uint8 Scene7010::kDoghouseOverlayFrames[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 19,
                                                    20, 21, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22};
const uint8 Scene7010::kChunk8Frames[27] = {0, 1,  2,  3,  4,  5,  6,  5,  7,  8,  9,  10, 11, 12,
                                           13, 21, 9, 8, 7, 0, 14, 15, 16, 17, 18, 19, 20};
const uint8 Scene7010::kChunk14Frames[57] = {0, 0, 1, 2, 3, 4, 5, 6, 7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  6,
                                            5, 4, 3, 2, 1, 0, 0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
const uint8 Scene7010::kHannoverFrames[57] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                             14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 20, 19, 18,
                                             13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  35,
                                             13, 26, 27, 28, 29, 30, 31, 32, 33, 34, 13, 36};
// Written over the live step deltas 12..23 when a route goes from region 3 into region 2.
const uint8 Scene7010::kUpRightLegStepDeltas[12] = {4, 8, 10, 6, 3, 5, 5, 5, 5, 6, 2, 3};

// The four idle figures share chunk 10. The doghouse, chunk 14 and Hannover layers start hidden,
// and the counter figure and companion draw in front of the actor.
const RoomLayerRow Scene7010::kAnimationLayerSetup[kLayerCount] = {
	{kSceneStratumBehindActor, 10, 16, nullptr, 0, true, 0},
	{kSceneStratumBehindActor, 10, 16, nullptr, 0, true, 0},
	{kSceneStratumBehindActor, 10, 16, nullptr, 0, true, 0},
	{kSceneStratumBehindActor, 10, 16, nullptr, 0, true, 0},
	{kSceneStratumBehindActor, kDoghouseLoopChunk, 3, kDoghouseLoopFrames, 4, false, 0},
	{kSceneStratumBehindActor, 14, 32, kChunk14Frames, 57, false, 0},
	{kSceneStratumBehindActor, 11, 37, kHannoverFrames, 57, false, 0},
	{kSceneStratumInFrontOfActor, 8, 22, kChunk8Frames, 27, true, 0},
	{kSceneStratumInFrontOfActor, 9, 2, nullptr, 0, true, 0},
};

Scene7010::Scene7010(VelmoraEngine *engine)
    : PlayableScene(engine, [] {
	      // The config is built in a lambda because the base class needs it before the body runs.
	      PlayableSceneConfig config(kRoom, SceneResourceLayout{19, 5, 18}, SceneViewport{0, 0, 208}, kPose);
	      config.loadsInventoryActionTables = false;
	      config.usesActorDepthTables = false;
	      return config;
      }()) {
	// Layers must exist first, because the tracks below look up layer indices.
	buildAnimationLayers();
	// Template for the talk tracks: random frames without repeats, disabled until a speech line
	// enables them.
	RealtimeAnimationTracks::Track talk;
	talk.mode = RealtimeAnimationTracks::kRandom;
	talk.avoidRepeat = true;
	talk.enabled = false;
	// The Hannover track is created only when its layer exists; track() returns nullptr for any
	// index it never received.
	if (_layerStack.activeLayer(kHannoverLayer)) {
		setLayerFrame(kHannoverLayer, kHannoverStandingFrame);
		RealtimeAnimationTracks::Track hannover = talk;
		hannover.layerIndex = kHannoverLayer;
		hannover.firstFrame = hannover.currentFrame = kHannoverStandingFrame;
		hannover.lastFrame = kHannoverStandingFrame + 4;
		hannover.frameMillis = 125;
		_hannoverTalkTrack = (int32)_animationTracks.appendTrack(hannover);
	}
	_overlayPlayer.setFrame(kDogRestFrame);
	RealtimeAnimationTracks::Track dog = talk;
	// The dog track drives the overlay player's own sprite rather than a stack layer.
	dog.sprite = &_overlayPlayer.layer;
	dog.firstFrame = dog.currentFrame = kDogRestFrame;
	dog.lastFrame = kDogRestFrame + 4;
	dog.frameMillis = 150;
	_dogTalkTrack = (int32)_animationTracks.appendTrack(dog);
	const SceneLayerStack::LayerState *doghouse = _layerStack.activeLayer(kDoghouseLayer);
	// The loop track needs a frame map of 1..256 entries so that lastFrame fits a uint8. The
	// four-entry loop map gives lastFrame 3.
	if (doghouse && doghouse->sprite.frameMap && doghouse->sprite.frameMapLength >= 1 &&
	    doghouse->sprite.frameMapLength <= 256) {
		setLayerFrame(kDoghouseLayer, 0);
		RealtimeAnimationTracks::Track loop;
		loop.mode = RealtimeAnimationTracks::kLoop;
		loop.layerIndex = kDoghouseLayer;
		loop.lastFrame = (uint8)(doghouse->sprite.frameMapLength - 1);
		loop.frameMillis = 60;
		loop.enabled = false;
		_doghouseLoopTrack = (int32)_animationTracks.appendTrack(loop);
	}
}

Scene7010::~Scene7010() {}

// --- Layers and tracks ---------------------------------------------------------------

void Scene7010::buildAnimationLayers() {
	buildRoomLayers(*this, kAnimationLayerSetup, kLayerCount);
}

RealtimeAnimationTracks::Track *Scene7010::track(int32 index) {
	Common::Array<RealtimeAnimationTracks::Track> &tracks = _animationTracks.tracks();
	// Negative or out-of-range indices give nullptr, so every helper tolerates tracks that were
	// never appended.
	return index >= 0 && (uint32)index < tracks.size() ? &tracks[index] : nullptr;
}

bool Scene7010::trackRunning(int32 index) {
	const RealtimeAnimationTracks::Track *t = track(index);
	return t && t->enabled;
}

void Scene7010::enableTrack(int32 index, bool enabled) {
	if (RealtimeAnimationTracks::Track *t = track(index)) {
		t->enabled = enabled;
		// Disabling also clears the elapsed time, so the next enable waits a full frame interval.
		if (!enabled)
			t->elapsedMillis = 0;
	}
}

void Scene7010::setLayerVisible(uint32 layer, bool visible) {
	showRoomLayer(*this, layer, visible);
}

void Scene7010::setLayerFrame(uint32 layer, uint8 frame) {
	_layerStack.setLayerFrame(layer, frame);
}

bool Scene7010::runFrames(uint32 layer, uint8 from, uint8 to, uint32 frameMillis, bool allowSkip,
                          const Common::Array<AnimationFrameEvent> &events) {
	// kNoLayer targets the overlay player's sprite. A missing stack layer returns false without
	// playing.
	ResourceSpriteLayer *target = &_overlayPlayer.layer;
	if (layer != kNoLayer) {
		SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
		if (!state)
			return false;
		target = &state->sprite;
	}
	AnimationFrameRange range;
	range.events = events;
	range.firstFrame = from;
	range.lastFrame = to;
	range.frameMillis = frameMillis;
	range.allowSkip = allowSkip;
	// The last frame is held for a full interval before the call returns.
	range.waitsAfterLastFrame = true;
	return _animationPlayer.playInternal(*target, range, false);
}

void Scene7010::showChunk8RestFrame() {
	// The rest frame follows the music cue, and the companion shows only when no counter sequence
	// runs and the cue is not active.
	const bool cycle = _engine->gameplayState().ambientMusicCue == kMusicCueFigureCycle;
	setLayerFrame(kChunk8Layer, cycle ? kChunk8CueFrame : 0);
	setLayerFrame(kCompanionLayer, 0);
	setLayerVisible(kCompanionLayer, !_chunk8SequenceActive && !cycle);
}

void Scene7010::switchDoghouseToDepartureStrip(uint8 frame) {
	SceneLayerStack::LayerState *doghouse = _layerStack.activeLayer(kDoghouseLayer);
	if (!doghouse)
		return;
	ResourceSpriteLayer &sprite = doghouse->sprite;
	// The frame is cleared before the map changes, so setFrame below starts from a known index.
	// The layer is shown only if the new chunk has content.
	sprite.frame = 0;
	sprite.arenaChunk = kDoghouseDepartureChunk;
	sprite.spriteParameter = 27;
	sprite.frameMap = kDoghouseDepartureFrames;
	sprite.frameMapLength = sizeof(kDoghouseDepartureFrames);
	sprite.visible = sprite.hasContent();
	sprite.setFrame(frame);
}

void Scene7010::setDialogueOverlayMode(uint8 mode, uint8 frame) {
	_doghouseMode = mode;
	// Mode 1 restores the loop chunk and map and, if `frame` lies in the loop track's range,
	// restarts the loop there. The loop runs only while the dog is not talking. Mode 2 shows the
	// departure strip at `frame`, and any other mode hides the doghouse.
	if (mode == 1) {
		if (SceneLayerStack::LayerState *doghouse = _layerStack.activeLayer(kDoghouseLayer)) {
			ResourceSpriteLayer &sprite = doghouse->sprite;
			sprite.arenaChunk = kDoghouseLoopChunk;
			sprite.spriteParameter = 3;
			sprite.frameMap = kDoghouseLoopFrames;
			sprite.frameMapLength = sizeof(kDoghouseLoopFrames);
			sprite.frame = 0;
			sprite.visible = true;
		}
		RealtimeAnimationTracks::Track *loop = track(_doghouseLoopTrack);
		if (loop && frame >= loop->firstFrame && frame <= loop->lastFrame) {
			loop->currentFrame = frame;
			loop->ascending = true;
			loop->elapsedMillis = 0;
			setLayerFrame(kDoghouseLayer, frame);
		}
		enableTrack(_doghouseLoopTrack, !trackRunning(_dogTalkTrack));
		return;
	}
	enableTrack(_doghouseLoopTrack, false);
	if (mode == 2)
		switchDoghouseToDepartureStrip(frame);
	else
		setLayerVisible(kDoghouseLayer, false);
}

// --- Preview, entry and the loop -------------------------------------------------------

void Scene7010::initializeCustomPreviewState() {
	// Tracks are disabled before the layer stack is rebuilt, so none advances a layer during the
	// rebuild.
	for (int32 t : {_hannoverTalkTrack, _dogTalkTrack, _doghouseLoopTrack})
		enableTrack(t, false);
	buildAnimationLayers();
	GameplayState &game = _engine->gameplayState();
	setLayerFrame(kChunk8Layer, game.ambientMusicCue == kMusicCueFigureCycle ? kChunk8CueFrame : 0);
	setLayerFrame(kCompanionLayer, 0);

	// First pair rests on 0 and 8, second on 4 and 12; the random toggles below decide which
	// figure of each starts fidgeting.
	_firstPair.setRest(0, 8, false);
	_secondPair.setRest(4, 12, false);
	_doghouseMode = 0;
	_chunk8SequenceActive = false;
	_speech.resetRuntimeState(SpeechController::kNoGroup, 0);
	_pendingEntryWalk = false;
	const bool firstToggle = roomRandom(*this, 1) != 0;
	const bool secondToggle = roomRandom(*this, 1) != 0;
	_firstPair.toggle = firstToggle;
	_firstPair.drawSteps(_random);
	_secondPair.toggle = secondToggle;
	_secondPair.drawSteps(_random);
	showPairs();
	// 75 ms for the counter figure and 125 ms for the pairs, the same intervals the entry walk
	// uses.
	_chunk8Clock.reset(75);
	_pairClock.reset(125);

	// Every track back on its first frame.
	for (int32 t : {_hannoverTalkTrack, _dogTalkTrack, _doghouseLoopTrack}) {
		RealtimeAnimationTracks::Track *tr = track(t);
		if (!tr)
			continue;
		tr->currentFrame = tr->firstFrame;
		tr->ascending = true;
		tr->elapsedMillis = 0;
		// Tracks without a layer index drive their sprite directly; only the dog track is built
		// that way.
		if (tr->layerIndex == kNoLayer)
			tr->sprite->setFrame(tr->firstFrame);
		else
			setLayerFrame(tr->layerIndex, tr->firstFrame);
	}

	const ScenePoint start = game.gameplayState == kReturnState ? kReturnFrom : kWalkInFrom;
	setActiveActorPose(start.x, start.y, 1, 0);
	_overlayPlayer.reset();
	_overlayPlayer.setFrame(kDogRestFrame);
	// Scratch state is cleared, then refilled from persistent flags and inventory.
	memset(_roomScratch, 0, sizeof(_roomScratch));
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));

	const uint8 doghouse = game.sceneFlags[kFlagDoghouse];
	_roomScratchFlags[kStateDoghouse] = doghouse;
	// Held when item 9 belongs to the owner given by kOwnerRaz, otherwise missing.
	_roomScratchFlags[kStateItem9] = game.holdsInventoryItem(kOwnerRaz, kItemHandedOver) ? kItem9Held : kItem9Missing;
	_roomScratchFlags[kStateSwitch] = game.sceneFlags[kFlagSwitchSeen];
	_roomScratchFlags[kStateExchanged] = game.sceneFlags[kFlagExchanged];
	_doghouseMode = doghouse;
	// Doghouse flag 1 restarts the loop, 2 shows the departure strip at frame 0, and anything else
	// hides the layer.
	if (doghouse == 1) {
		setDialogueOverlayMode(1, 0);
	} else {
		enableTrack(_doghouseLoopTrack, false);
		if (doghouse == 2)
			switchDoghouseToDepartureStrip(0);
		else
			setLayerVisible(kDoghouseLayer, false);
	}
	setLayerVisible(kCompanionLayer, !_chunk8SequenceActive && game.ambientMusicCue != kMusicCueFigureCycle);
	// Code 255 asks for the full rebuild of hotspots and patches.
	applySceneStateToHotspotsAndPatches(255);
}

void Scene7010::runCustomEntrySequence() {
	// On return the walk is deferred: prepareCustomGameplayLoop starts a player-directed path from
	// kReturnFrom to kReturnTo.
	if (currentRoomState(*this) == kReturnState) {
		setActiveActorPose(kReturnFrom.x, kReturnFrom.y, 1, 0);
		_pendingEntryWalk = true;
		return;
	}
	runZivEntryPath(kWalkInFrom.x, kWalkInFrom.y, kPose.x, kPose.y);
	// A skip or an interruption leaves out the opening remark.
	if (_skipRequested || roomInterrupted(*this))
		return;
	clearSpeechOverlay();
	_speech.prepareSecondaryActorSpeech();
	_speech.faceElapsedMs = 140;
	beginSecondarySpeechLine(0, 0);
	_speech.faceFrame = 0;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene7010::drawEntryWalkFrame() {
	drawCutsceneComposite(true, _activeActorFacing, _activeActorCel, _activeActorX, _activeActorY, false, 0, 0, 0, 0,
	                      _activeActorRegion);
	presentFrame(nullptr, nullptr, true);
}

void Scene7010::placeOnPathFrame(const ActorPathFrame &frame) {
	setActiveActorPose(frame.x, frame.y, frame.facing, frame.cel);
	_activeActorRegion = frame.drawOrder;
}

// Steps the counter figure as advanceChunk8Cycle does: 20..26 wrapping to 20 under the cue,
// otherwise 0..7 wrapping to 0. Here the companion flips deterministically instead of at random.
void Scene7010::stepEntryWalkFigure() {
	SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kChunk8Layer);
	if (!figure)
		return;
	const uint8 frame = figure->sprite.frame;
	uint8 next;
	if (_engine->gameplayState().ambientMusicCue == kMusicCueFigureCycle)
		next = frame == 26 ? kChunk8CueFrame : (uint8)(frame + 1);
	else
		next = frame == 7 ? 0 : (uint8)(frame + 1);
	figure->sprite.setFrame(next);
	// During the walk-in the companion simply flips on every odd figure frame.
	if ((next & 1) != 0)
		if (SceneLayerStack::LayerState *companion = _layerStack.activeLayer(kCompanionLayer))
			companion->sprite.setFrame(companion->sprite.frame == 1 ? 0 : 1);
}

void Scene7010::runZivEntryPath(int x0, int y0, int x1, int y1) {
	// The room's own blocking walk: it keeps only the counter figure and the
	// pairs going. Enter or Space ends it on the target; Escape does too and
	// stays pending, so that the opening remark is skipped as well.
	setActiveActorPose(x0, y0, 1, 0);
	drawEntryWalkFrame();
	// Too few path frames means there is nothing to animate, so the actor is placed on the target.
	queueActorPathWithPaletteRegionRouting(x0, y0, x1, y1, kKeepFacing, 0);
	const Common::Array<ActorPathFrame> &frames = _pathController.frames();
	if (frames.size() < 2) {
		setActiveActorPose(x1, y1, 1, 0);
		return;
	}
	_activeActorWalking = true;
	uint32 figureMillis = 0, pairMillis = 0;
	// The clocks count from the end of the previous frame, so drawing time also counts towards the
	// figure and pair intervals.
	uint32 previousEnd = g_system->getMillis();
	const auto stoppedByFlow = [this]() {
		if (!roomInterrupted(*this))
			return false;
		_activeActorWalking = false;
		return true;
	};
	// Frame 0 is the start pose already drawn, so stepping starts at frame 1.
	for (uint32 i = 1; i < frames.size() && !_skipRequested; i++) {
		if (_engine->shouldQuit())
			break;
		// A flow interruption such as a quit or a load returns at once and leaves the actor where
		// it stands. Any other event ends the walk, which then places the actor on the target.
		if (pollEvents(true)) {
			if (stoppedByFlow())
				return;
			consumeStepAdvanceRequest();
			break;
		}
		placeOnPathFrame(frames[i]);
		drawEntryWalkFrame();
		const uint32 start = g_system->getMillis();
		bool advanced = false;
		// Each path frame waits about 60 ms in slices of at most 10 ms; at passed=55 the next
		// delay is 5 ms.
		for (uint32 passed = 0; passed <= 59 && !_skipRequested && !_engine->shouldQuit();
		     passed = g_system->getMillis() - start) {
			if (pollEvents(true)) {
				if (stoppedByFlow())
					return;
				advanced = consumeStepAdvanceRequest();
				break;
			}
			g_system->delayMillis(MIN<uint32>(60 - passed, 10));
		}
		const uint32 now = g_system->getMillis();
		figureMillis += now - previousEnd;
		pairMillis += now - previousEnd;
		previousEnd = now;
		// Crossing 74 or 124 ms advances one step and drops the remainder, unlike the gameplay
		// clocks.
		if (figureMillis > 74) {
			stepEntryWalkFigure();
			figureMillis = 0;
		}
		if (pairMillis > 124) {
			advanceChunk10IdleFrames();
			pairMillis = 0;
		}
		// An advance request still lets this frame's clocks run before the walk ends on the
		// target.
		if (advanced)
			break;
	}
	_activeActorWalking = false;
	placeOnPathFrame(frames.back());
}

void Scene7010::prepareCustomGameplayLoop() {
	// Marks the loop as prepared, which lets advanceAmbientAudio start the room's cues.
	_roomScratchFlags[kStateLoopPrepared] = 1;
	ScenePoint pose(kPose.x, kPose.y);
	// A deferred return starts at kReturnFrom, and an entry already on the return state starts at
	// kReturnTo.
	if (_pendingEntryWalk)
		pose = kReturnFrom;
	else if (currentRoomState(*this) == kReturnState)
		pose = kReturnTo;
	setActiveActorPose(pose.x, pose.y, 1, 0);
	_speech.faceFrame = 0;
	_chunk8SequenceActive = false;
	for (int32 t : {_hannoverTalkTrack, _dogTalkTrack, _doghouseLoopTrack})
		enableTrack(t, false);
	_doghouseMode = 0;
	// The doghouse mode is reset above, and the doghouse, chunk 14 and Hannover layers start
	// hidden in the loop.
	for (uint32 layer : {kDoghouseLayer, kChunk14Layer, kHannoverLayer})
		setLayerVisible(layer, false);
	setLayerVisible(kCompanionLayer, _engine->gameplayState().ambientMusicCue != kMusicCueFigureCycle);
	_chunk8Clock.elapsedMillis = 0;
	_pairClock.elapsedMillis = 0;
	if (_pendingEntryWalk) {
		_pendingEntryWalk = false;
		startPlayerDirectedActorPath(kReturnTo.x, kReturnTo.y, kKeepFacing, 0, 0);
	}
}

void Scene7010::showPairs() {
	// The first pair drives layers 0 and 2, the second pair layers 1 and 3.
	setLayerFrame(0, _firstPair.frames[0]);
	setLayerFrame(2, _firstPair.frames[1]);
	setLayerFrame(1, _secondPair.frames[0]);
	setLayerFrame(3, _secondPair.frames[1]);
}

void Scene7010::advanceChunk10IdleFrames() {
	_firstPair.step(_random);
	_secondPair.step(_random);
	showPairs();
}

void Scene7010::advanceChunk8Cycle() {
	SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kChunk8Layer);
	if (!figure)
		return;
	const uint8 frame = figure->sprite.frame;
	if (_engine->gameplayState().ambientMusicCue == kMusicCueFigureCycle) {
		figure->sprite.setFrame(frame == 26 ? kChunk8CueFrame : (uint8)(frame + 1));
		return;
	}
	// On each odd new frame a companion on frame 1 returns to 0; otherwise roomRandom(*this, 4)
	// returning 0 raises it to 1.
	const uint8 next = frame == 7 ? 0 : (uint8)(frame + 1);
	figure->sprite.setFrame(next);
	if ((next & 1) == 0)
		return;
	SceneLayerStack::LayerState *companion = _layerStack.activeLayer(kCompanionLayer);
	if (companion && companion->sprite.frame == 1)
		companion->sprite.setFrame(0);
	else if (roomRandom(*this, 4) == 0)
		setLayerFrame(kCompanionLayer, 1);
}

void Scene7010::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// While the left speaker talks, the counter figure's frames come from speech in 125 ms steps.
	// With 300 ms elapsed and nothing carried, two steps run and 50 ms carry over.
	if (_speech.primaryLeftTalking && _speech.primaryOverlay.visible) {
		_speech.primaryLeftElapsedMs += elapsedMs;
		while (_speech.primaryLeftElapsedMs > 124) {
			advancePrimaryLeftSpeechFrame();
			_speech.primaryLeftElapsedMs -= 125;
		}
	} else {
		_speech.primaryLeftElapsedMs = 0;
		// During a reveal or hide sequence the counter clock is held at zero, so no steps pile up.
		if (_chunk8SequenceActive) {
			_chunk8Clock.elapsedMillis = 0;
		} else {
			for (uint32 n = _chunk8Clock.advance(elapsedMs); n > 0; n--)
				advanceChunk8Cycle();
		}
	}
	for (uint32 n = _pairClock.advance(elapsedMs); n > 0; n--)
		advanceChunk10IdleFrames();
	// The doghouse loop runs only in mode 1 and never while the dog is talking.
	enableTrack(_doghouseLoopTrack, _doghouseMode == 1 && !trackRunning(_dogTalkTrack));
}

void Scene7010::advanceAmbientAudio(uint32 elapsedMs) {
	// Cues stay silent until prepareCustomGameplayLoop has run.
	if (_roomScratchFlags[kStateLoopPrepared] != 0)
		updateG01AmbientAudioAndMusicCues(elapsedMs);
}

void Scene7010::advanceFullscreenAnimation(uint32 elapsedMs) {
	updateG01AmbientAudioAndMusicCues(elapsedMs);
}

void Scene7010::updateG01AmbientAudioAndMusicCues(uint32 elapsedMs) {
	// Cue 0 plays only while the doghouse flag is set; cues 1 and 2 always play.
	if (_roomScratchFlags[kStateDoghouse] != 0)
		ensureAmbientSoundCuePlaying(0, 13, 50);
	ensureAmbientSoundCuePlaying(1, 11, 50);
	ensureAmbientSoundCuePlaying(2, 12, 100);
	const uint8 before = _engine->gameplayState().ambientMusicCue;
	updateAmbientAudioAndMusicCues(elapsedMs);
	// When the music cue changes, the counter figure snaps to the rest frame for the new cue and
	// its clock restarts.
	if (_engine->gameplayState().ambientMusicCue == before)
		return;
	showChunk8RestFrame();
	_chunk8Clock.elapsedMillis = 0;
}

AmbientAudioProfile Scene7010::ambientAudioProfile() const {
	// The shared profile plays no sound; the room plays its own cues in
	// updateG01AmbientAudioAndMusicCues.
	AmbientAudioProfile profile = createLoopingAmbientAudioProfile(50);
	profile.soundMode = AmbientAudioProfile::kNoSound;
	return profile;
}

void Scene7010::setPrimaryLeftSpeechFrame(uint8 frame) {
	// Speech frames map onto counter frames from 11: speech frame 2 shows frame 13.
	setLayerFrame(kChunk8Layer, (uint8)(frame + 11));
}

// --- Drawing, walking and the room's state -------------------------------------------------

void Scene7010::drawCustomActorForegroundComposite(int, int, uint8 region) {
	// While an overlay replaces the actor, drawCustomForegroundComposite draws the foreground
	// instead.
	if (_overlayPlayer.active && _overlayPlayer.replacesActor)
		return;
	if (region == 1) {
		for (uint32 chunk : kRegion1ForegroundChunks)
			drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
	} else {
		drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
	}
}

void Scene7010::drawCustomForegroundComposite(int, int) {
	if (_overlayPlayer.active && _overlayPlayer.replacesActor)
		drawArenaBlockList(*this, kOverlayForegroundChunk, _surfaces.sceneFramebuffer);
}

bool Scene7010::shouldDrawSecondaryActorInPlayableComposite() const {
	return !_overlayPlayer.active || !_overlayPlayer.replacesActor;
}

bool Scene7010::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is clamped to 363..616, so 100 becomes 363 and 700 becomes 616. Then the row is searched
	// in that column. The target is always accepted.
	if (x <= 362)
		x = 363;
	else if (x >= 616)
		x = 616;
	searchWalkableColumn(*this, x, y);
	return true;
}

bool Scene7010::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Going from region 3 into region 2, the live step deltas 12..23 are overwritten and restored
	// afterwards, and the actor faces 1.
	if (currentRegion == 3 && nextRegion == 2) {
		Common::Array<uint8> &live = _pathController.stepDeltas();
		for (uint32 i = 0; i < 12 && 12 + i < live.size(); i++)
			live[12 + i] = kUpRightLegStepDeltas[i];
		requestedFacing = 1;
		restoreStepDeltas = true;
		return true;
	}
	// Going from region 2 into region 1, facing 1 is forced only when the boundary lies right of
	// and not below the current point.
	if (currentRegion == 2 && nextRegion == 1 && state.x < boundary.x && boundary.y <= state.y) {
		requestedFacing = 1;
		return true;
	}
	return false;
}

bool Scene7010::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &) {
	// A final leg inside region 3 always faces 4; a final leg inside region 1 faces 1 only towards
	// a target right of and not below the current point.
	if (currentRegion == 3 && targetRegion == 3) {
		requestedFacing = 4;
		return true;
	}
	if (currentRegion == 1 && targetRegion == 1 && state.x < targetX && targetY <= state.y) {
		requestedFacing = 1;
		return true;
	}
	return false;
}

bool Scene7010::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const bool full = code == 255;
	// When the full rebuild cannot begin, nothing is redrawn, but the code still counts as
	// handled.
	if (full && !beginRoomStateRebuild(*this))
		return true;
	if (full || code == 5) {
		// A partial update restores the base image first, so the previous switch patch is erased
		// before a new one is drawn.
		if (!full)
			restoreBaseFramebufferFromOriginal();
		const uint8 position = _roomScratchFlags[kStateSwitch];
		// Switch position 1 draws chunk 17 and position 2 draws chunk 18; position 0 draws none.
		if (position == 1 || position == 2)
			drawArenaBlockList(*this, kSwitchPatchChunks[position - 1], _surfaces.baseFramebuffer);
	}
	if (full || code == 2) {
		// After remark 4 the third hotspot item bears the fifth item's name.
		Common::Array<byte> names = _textStore.stageSmallRows();
		// Rows are 41 bytes wide, so offset 123 is row 3 and 205 is row 5. A size of 246 (6 rows)
		// guarantees row 5 exists. The copy is local, so the stored rows stay unchanged.
		const bool renamed = _roomScratchFlags[kStateRenamed] == 1 && names.size() >= 246;
		if (renamed)
			memcpy(&names[123], &names[205], 41);
		// The full rebuild always takes the names, and a partial update reloads the hotspot table
		// only when a rename applies.
		if (full)
			finishRoomStateRebuild(*this, names);
		else if (renamed)
			_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, names);
	}
	if (full || code == 2 || code == 4)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(25, 0);
	return true;
}

// --- Actions ---------------------------------------------------------------------------

bool Scene7010::dispatchCustomSceneAction(uint16 actionId) {
	// Each case starts a line or a sequence, and all of them report the action as handled.
	switch (actionId) {
	case 301:
		setRoomState(*this, kRoom7030State);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 303:
		beginSecondarySpeechLine(2, _roomScratchFlags[kStateDoghouse] != 0 ? 1 : 0);
		return true;
	case 304:
		handleActionSlot03DialogueSequence();
		return true;
	case 305:
		// The first use says variant 0 and renames the hotspot; later uses say variant 2 with item
		// 6 held, else variant 1.
		if (_roomScratchFlags[kStateRenamed] == 0) {
			beginSecondarySpeechLine(4, 0);
			_roomScratchFlags[kStateRenamed] = 1;
			applySceneStateToHotspotsAndPatches(2);
		} else {
			beginSecondarySpeechLine(4, hasInventoryItem(kItemNeeded) ? 2 : 1);
		}
		return true;
	case 307:
		handleActionSlot06DoghouseSequence();
		return true;
	case 308:
		handleActionSlot07DialogueAndReturn();
		return true;
	case 309:
		beginSecondarySpeechLine(9, 0);
		return true;
	default:
		break;
	}
	// Only these ids go on to the shared handlers; every other one is the room's own.
	if (actionId <= 34 || actionId == 36 || (actionId >= 38 && actionId <= 40))
		return false;
	// Any other id is consumed with a warning.
	warning("Unhandled %s action handler %u", sceneDebugName(), actionId);
	return true;
}

void Scene7010::runChunk8RevealSequence() {
	_chunk8SequenceActive = true;
	setLayerVisible(kCompanionLayer, false);
	// Frames 7..11 at 75 ms, skippable; the companion is hidden first and stays hidden until the
	// hide sequence.
	runFrames(kChunk8Layer, 7, 11, 75, true);
}

void Scene7010::runChunk8HideSequence() {
	runFrames(kChunk8Layer, 15, 19, 75, true);
	// Back to rest however the run ended; the companion keeps its frame.
	const bool cycle = _engine->gameplayState().ambientMusicCue == kMusicCueFigureCycle;
	setLayerFrame(kChunk8Layer, cycle ? kChunk8CueFrame : 0);
	_chunk8SequenceActive = false;
	setLayerVisible(kCompanionLayer, !cycle);
}

void Scene7010::handleActionSlot07DialogueAndReturn() {
	// The first visit picks one of these variant pairs with roomRandom; later visits always say
	// variants 1 and 2.
	static const uint8 kFirstPairs[3][2] = {{0, 3}, {0, 4}, {3, 4}};
	beginSecondarySpeechLine(7, 0);
	runChunk8RevealSequence();
	if (_roomScratchFlags[kStateLinePairSpoken] == 0) {
		const uint8 *pair = kFirstPairs[roomRandom(*this, 2)];
		beginPrimaryLeftSpeechLine(8, pair[0]);
		beginPrimaryLeftSpeechLine(8, pair[1]);
		_roomScratchFlags[kStateLinePairSpoken] = 1;
	} else {
		beginPrimaryLeftSpeechLine(8, 1);
		beginPrimaryLeftSpeechLine(8, 2);
	}
	beginSecondarySpeechLine(7, 1);
	runChunk8HideSequence();
	if (roomInterrupted(*this))
		return;
	// After the exchange the actor walks back to the walk-in point facing 3, and the last remark
	// plays only if that walk was not interrupted.
	walkActiveActorTo(kWalkInFrom.x, kWalkInFrom.y, 3, 0, false);
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(7, 2);
}

// --- Hannover's interception -------------------------------------------------------------

bool Scene7010::runChunk11FrameRange(uint8 from, uint8 to) {
	// Reports false without playing when the Hannover layer is missing; otherwise it shows the
	// layer and plays the range skippably.
	if (!_layerStack.activeLayer(kHannoverLayer))
		return false;
	setLayerVisible(kHannoverLayer, true);
	return runFrames(kHannoverLayer, from, to, 75, true);
}

void Scene7010::runChunk11ReturnFrames() {
	// Return frames 26..30, then the standing frame whatever the run's outcome.
	runChunk11FrameRange(26, 30);
	setLayerFrame(kHannoverLayer, kHannoverStandingFrame);
}

void Scene7010::beginHannoverPrimarySpeechLine(uint8 variant, uint8 pose) {
	const HannoverPose &p = kHannoverPoses[pose == 0 ? 0 : 1];
	// The talk track is retargeted to the pose's five frames, runs only for the blocking line, and
	// leaves Hannover on the pose's first talk frame.
	if (RealtimeAnimationTracks::Track *talk = track(_hannoverTalkTrack)) {
		talk->firstFrame = p.firstTalkFrame;
		talk->lastFrame = (uint8)(p.firstTalkFrame + 4);
		talk->elapsedMillis = 0;
	}
	setLayerFrame(kHannoverLayer, p.firstTalkFrame);
	enableTrack(_hannoverTalkTrack, true);
	beginPrimarySpeechLine(kHannoverTextGroup, variant, p.subtitleX, p.subtitleY, kHannoverColour[0],
	                       kHannoverColour[1], kHannoverColour[2]);
	enableTrack(_hannoverTalkTrack, false);
	setLayerFrame(kHannoverLayer, p.firstTalkFrame);
}

void Scene7010::initializeHannoverDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kHannoverDialogue, ARRAYSIZE(kHannoverDialogue));
}

void Scene7010::runHannoverDialogueMenuRow98() {
	Common::Array<DialogueChoiceRecord> records;
	initializeHannoverDialogueRecords(records);
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kPlayerMenuGroup, textId); };
	// Each reply turns Hannover (18..22), speaks in pose 1 and turns back (26..30) to stand.
	hooks.otherSays = [this](uint8 reply, uint8) {
		runChunk11FrameRange(18, 22);
		beginHannoverPrimarySpeechLine(reply, 1);
		runChunk11FrameRange(26, 30);
		setLayerFrame(kHannoverLayer, kHannoverStandingFrame);
	};
	// Only effect 1 reports success; every other effect is a no-op.
	hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
	hooks.goodbye = [this]() { beginSecondarySpeechLine(kPlayerMenuGroup, 5); };
	runRoomConversation(*this, kPlayerMenuGroup, records, hooks);
}

bool Scene7010::runHannoverInterception() {
	// The actor walks concurrently while Hannover appears on frame 0.
	startConcurrentActorPath(kInterceptionPoint.x, kInterceptionPoint.y, 1, 0, 60, true);
	setLayerVisible(kHannoverLayer, true);
	setLayerFrame(kHannoverLayer, 0);
	const auto standFacingHannover = [this]() {
		setActiveActorPose(kInterceptionPoint.x, kInterceptionPoint.y, 1, 0);
		setLayerFrame(kHannoverLayer, kHannoverStandingFrame);
	};
	// The walk is watched in 10 ms waits until it ends or passes kApproachLimitX. A true result
	// from waitSceneMillis cancels the walk and snaps the actor to the interception point.
	while (_concurrentPathActive && _activeActorX <= kApproachLimitX && !animationPlaybackShouldStop()) {
		if (!waitSceneMillis(10, true))
			continue;
		cancelConcurrentActorPath();
		if (animationPlaybackShouldStop())
			return false;
		consumeStepAdvanceRequest();
		standFacingHannover();
		return true;
	}
	// Past the limit or at the path's end, Hannover plays frames 0..14 while the walk finishes. A
	// failed run cancels the walk and snaps the actor instead. False is returned only when
	// playback should stop.
	if (runChunk11FrameRange(0, kHannoverStandingFrame)) {
		finishConcurrentActorPath(true);
		return !animationPlaybackShouldStop();
	}
	cancelConcurrentActorPath();
	if (animationPlaybackShouldStop())
		return false;
	standFacingHannover();
	return true;
}

void Scene7010::runChunk13Item09PickupOverlaySequence() {
	// Overlay chunk 13 starts at frame 1 on the top stratum. At frame 5 the Hannover layer jumps
	// to its pickup frame.
	ActionOverlaySpec spec(kPickupOverlayChunk, 13, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.hasStratum = true;
	spec.stratum = kSceneStratumTop;
	spec.startFrame = 1;
	spec.frameEvents.push_back(layerFrameEvent(5, kHannoverLayer, kHannoverPickupFrame));
	runActorReplacement(spec);
	// The overlay may end early; the item is handed over all the same, unless
	// the player quit or a game was loaded meanwhile.
	if (roomInterrupted(*this))
		return;
	// The guard keeps item 9 from being added twice.
	if (!hasInventoryItem(kItemHandedOver))
		addInventoryItem(kItemHandedOver);
	playRoomSample(*this, 1, 100);
}

void Scene7010::runChunk11ExtendedFrames() {
	// The pickup overlay runs only if frames 45..50 played, and frames 51..55 follow unless
	// playback should stop.
	if (runChunk11FrameRange(45, 50)) {
		runChunk13Item09PickupOverlaySequence();
		if (!animationPlaybackShouldStop())
			runChunk11FrameRange(51, 55);
	}
	setLayerFrame(kHannoverLayer, kHannoverStandingFrame);
}

void Scene7010::runChunk14FrameRange(uint8 from, uint8 to, bool restoreHannover) {
	// Chunk 14 is layer index 5, so fewer than six layers means nothing to play.
	if (_layerStack.size() < 6)
		return;
	setLayerVisible(kChunk14Layer, true);
	// Hannover is hidden while chunk 14 plays and shown again only when asked, since the departure
	// branch does not restore him.
	setLayerVisible(kHannoverLayer, false);
	if (_layerStack.activeLayer(kChunk14Layer)) {
		runFrames(kChunk14Layer, from, to, 60, true);
		setLayerVisible(kChunk14Layer, false);
	}
	if (restoreHannover)
		setLayerVisible(kHannoverLayer, true);
}

void Scene7010::handleActionSlot03DialogueSequence() {
	GameplayState &game = _engine->gameplayState();
	uint8 *room = _roomScratchFlags;
	// Switch and exchange state are reread from persistent flags on every use, since other rooms
	// may set them.
	room[kStateSwitch] = game.sceneFlags[kFlagSwitchSeen];
	room[kStateExchanged] = game.sceneFlags[kFlagExchanged];
	// Without item 6 only a remark plays.
	if (!hasInventoryItem(kItemNeeded)) {
		beginSecondarySpeechLine(3, 0);
		return;
	}
	if (room[kStateRenamed] == 0) {
		beginSecondarySpeechLine(4, 0);
		room[kStateRenamed] = 1;
		applySceneStateToHotspotsAndPatches(2);
	}
	// A first conversation is one where item 9 is still missing.
	const bool first = room[kStateItem9] == kItem9Missing;
	if (first)
		beginSecondarySpeechLine(3, 1);
	else
		beginSecondarySpeechLine(4, 2);
	// The conversation continues only if the interception returned true.
	if (!runHannoverInterception())
		return;

	const auto say = [this](uint8 variant) { beginSecondarySpeechLine(kPlayerMenuGroup, variant); };
	const auto hannover = [this](uint8 variant, uint8 pose) { beginHannoverPrimarySpeechLine(variant, pose); };
	const auto turn = [this]() { runChunk11FrameRange(18, 22); };
	// The first meeting runs the menu, then the extended frames that hand over item 9.
	if (first) {
		hannover(0, 0);
		say(0);
		turn();
		hannover(1, 1);
		runChunk11ReturnFrames();
		runHannoverDialogueMenuRow98();
		hannover(7, 0);
		runChunk11ExtendedFrames();
		say(8);
		turn();
		hannover(3, 1);
		runChunk11ReturnFrames();
		say(9);
		turn();
		hannover(8, 1);
	} else {
		hannover(2, 0);
		say(1);
		hannover(3, 0);
		if (room[kStateSwitch] != 0) {
			hannover(10, 0);
			runChunk14FrameRange(0, 24, true);
			// The exchange is recorded once, in both scratch and persistent flags, and only if its
			// lines were not interrupted.
			if (room[kStateExchanged] == 0) {
				say(11);
				hannover(11, 0);
				if (roomInterrupted(*this))
					return;
				room[kStateExchanged] = 1;
				game.sceneFlags[kFlagExchanged] = 1;
			}
			// Switch position 2 ends the scene: Hannover leaves, the actor exits, music stops, and
			// the room moves to state 7020 without the parting walk.
			if (room[kStateSwitch] == 2) {
				hannover(12, 0);
				runChunk14FrameRange(25, 56, false);
				walkActiveActorTo(kInterceptionPoint.x, kInterceptionPoint.y, 4, 0, false);
				say(12);
				walkActiveActorTo(kDepartureExit.x, kDepartureExit.y, kKeepFacing, 0, false);
				if (roomInterrupted(*this))
					return;
				_engine->gameplayMusic().stop();
				setRoomState(*this, kRoom7020State);
				return;
			}
		}
		turn();
		hannover(4, 1);
		runChunk11ReturnFrames();
		runHannoverDialogueMenuRow98();
		hannover(6, 0);
		say(10);
		turn();
		hannover(9, 1);
	}
	if (roomInterrupted(*this))
		return;
	// Common ending: Hannover returns to standing, the actor walks to the parting point, and
	// Hannover is hidden.
	runChunk11FrameRange(26, 30);
	setLayerFrame(kHannoverLayer, kHannoverStandingFrame);
	walkActiveActorTo(kPartingPoint.x, kPartingPoint.y, kKeepFacing, 0, false);
	setLayerVisible(kHannoverLayer, false);
	if (roomInterrupted(*this))
		return;
	// After the first meeting the slot records item 9 as held; later meetings close with remark 5.
	if (room[kStateItem9] == kItem9Missing)
		room[kStateItem9] = kItem9Held;
	else
		beginSecondarySpeechLine(5, 0);
}

// --- The dog's departure ---------------------------------------------------------------

void Scene7010::handleActionSlot06DoghouseSequence() {
	// Without the doghouse flag, action 307 only plays a remark.
	if (_roomScratchFlags[kStateDoghouse] == 0) {
		beginSecondarySpeechLine(6, 0);
		return;
	}
	runDoghouseDepartureSequence();
	if (roomInterrupted(*this))
		return;
	// Item 11 is removed only after the whole departure ran uninterrupted.
	removeInventoryItem(kItemBone);
	playRoomSample(*this, 1, 100);
	// Strip frames 5..27, then final mode 0 hides the doghouse.
	runDialogueOverlayFrames(5, 27, 0);
	if (roomInterrupted(*this))
		return;
	beginSecondarySpeechLine(6, 4);
	// The post-item flag is set only when the last line finished uninterrupted.
	if (!roomInterrupted(*this))
		_engine->gameplayState().sceneFlags[kFlagPostItem] = 1;
}

void Scene7010::runDoghouseSpeechLine(uint8 variant) {
	// The dog track animates overlay frames 10..14 during the line, from a fresh interval.
	if (RealtimeAnimationTracks::Track *talk = track(_dogTalkTrack))
		talk->elapsedMillis = 0;
	_overlayPlayer.setFrame(kDogRestFrame);
	enableTrack(_dogTalkTrack, true);
	beginPrimarySpeechLine(kDogLine, variant, kDogSubtitleX, kDogSubtitleY, kDogColour[0], kDogColour[1],
	                       kDogColour[2]);
	enableTrack(_dogTalkTrack, false);
	// A skip ends only this line and does not carry into the next step.
	_skipRequested = false;
	_overlayPlayer.setFrame(kDogRestFrame);
}

void Scene7010::runDoghouseDepartureSequence() {
	// begin returns the previous overlay state, which finish restores however the steps end.
	const bool previous = _overlayPlayer.begin(kDogOverlayChunk, 23, kDoghouseOverlayFrames,
	                                           sizeof(kDoghouseOverlayFrames), kSceneStratumTop, true, true);
	const auto stopped = [this]() { return animationPlaybackShouldStop(); };
	// Each step runs only while the one before it went through.
	[&] {
		// Overlay frames 1..10 play unskippably at 75 ms.
		if (stopped() || !runFrames(kNoLayer, 1, 10, 75, false) || stopped())
			return;
		for (uint8 variant : {1, 2}) {
			runDoghouseSpeechLine(variant);
			if (stopped())
				return;
		}
		// Strip frames 0..5 play, then final mode 2 keeps the strip on frame 5.
		runDialogueOverlayFrames(0, 5, 2);
		if (stopped())
			return;
		runDoghouseSpeechLine(3);
		// Overlay frames 11..23 play, then the overlay rests on frame 0 before the close-up.
		if (stopped() || !runFrames(kNoLayer, 11, 23, 75, false))
			return;
		_overlayPlayer.setFrame(0);
		runDogCloseupSequence();
	}();
	_overlayPlayer.finish(previous);
}

void Scene7010::runDialogueOverlayFrames(uint8 first, uint8 last, uint8 finalMode) {
	GameplayState &game = _engine->gameplayState();
	// Departure state is stored in both scratch and persistent flags before the run, so an
	// interruption leaves it in place.
	_roomScratchFlags[kStateDoghouse] = 2;
	game.sceneFlags[kFlagDoghouse] = 2;
	_doghouseMode = 2;
	enableTrack(_doghouseLoopTrack, false);
	switchDoghouseToDepartureStrip(first);
	// The strip shows `first` at once and plays first+1..last at 60 ms, with the sample events
	// attached. With first equal to last only the frame is set.
	if (first < last) {
		Common::Array<AnimationFrameEvent> events;
		for (uint32 frame : kDepartureSoundFrames)
			events.push_back(sampleFrameEvent((int32)frame, kSampleDepartureStrip, 80, false));
		runFrames(kDoghouseLayer, (uint8)(first + 1), last, 60, false, events);
	}
	if (roomInterrupted(*this))
		return;
	// A final mode of 0 hides the doghouse; any other mode shows the strip or loop on `last`.
	_roomScratchFlags[kStateDoghouse] = finalMode;
	game.sceneFlags[kFlagDoghouse] = finalMode;
	setDialogueOverlayMode(finalMode, finalMode == 0 ? 0 : last);
}

void Scene7010::runDogCloseupSequence() {
	Common::Array<uint8> parts[3];
	for (uint32 i = 0; i < 3; i++) {
		// All three parts must load, or a warning is given and no animation plays.
		if (!loadVariableChunk(kCloseupChunks[i], parts[i])) {
			warning("Scene 7010 failed to load the dog close-up clip");
			return;
		}
	}
	playFullscreenDeltaAnimation(parts[0], parts[1], parts[2], 12, 60);
}

} // namespace Velmora
