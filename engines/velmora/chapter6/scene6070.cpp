/*
 * Runs room 6070 under several arrival states. Ordinary entries walk the actor in; 6072 plays the
 * arrival cutscene; 6073 loads stage 609 with the alternate palette and the group chunks for the
 * gathering cutscene; 6074 and 6075 reveal from black. Five scene layers hold the Ziv figure, the
 * arrival animation and three speakers, and resetSceneLayers sets their visibility from flag 249
 * and the state. Outside the gathering, advanceZivIdle drives blinks, random chatter and, after
 * every fifth counted line, a player reply. Actions run discovery, dialogue and an item exchange
 * through kZivTransfers.
 */
#include "chapter6/scene6070.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"

#include <initializer_list>
#include <utility>

namespace Velmora {

namespace {

const uint16 kRoom = 6070;
const uint16 kFromParlourState = 6071;
const uint16 kArrivalState = 6072;
const uint16 kGatheringState = 6073;
// Replaces the room's stage index when the state is 6073; see roomConfig.
const uint16 kGatheringStage = 609;

// Indexes follow the row order of kLayerSpecs, which the constructor appends one by one.
const uint32 kZivLayer = 0;
const uint32 kArrivalLayer = 1;
const uint32 kGroupThreeLayer = 2;
const uint32 kGroupOneLayer = 3;
const uint32 kGroupTwoLayer = 4;
const uint8 kZivRestFrame = 14;
const uint8 kZivBlinkFrame = 18;

/** 0, 0, 1-12, 12 six more times, 13-51, 51 twice. */
struct ArrivalFrames {
	uint8 frames[61];
	ArrivalFrames() {
		uint32 n = 0;
		frames[n++] = 0;
		for (uint8 f = 0; f <= 12; f++)
			frames[n++] = f;
		while (n < 20)
			frames[n++] = 12;
		for (uint8 f = 13; f <= 51; f++)
			frames[n++] = f;
		while (n < 61)
			frames[n++] = 51;
	}
};
const ArrivalFrames kArrivalFrameMap;
const uint8 kSpeakerTwoFrameMap[] = {0, 5, 6, 7, 8, 9, 10, 11, 12, 7, 6, 5, 0};
// The map for kGroupOneLayer. Raised-pose speech uses base 8, and the loop track cycles positions
// 17–24.
const uint8 kDualPoseSpeakerFrames[] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                        7, 6, 5, 4, 13, 14, 15, 16, 17, 18, 19, 13};

struct LayerSpec {
	SceneAnimationStratum stratum;
	uint32 chunk;
	uint16 sprite;
	const uint8 *frames;
	uint32 frameCount;
	uint8 frame;
};
// Chunks 11–13 belong to the three group layers and load only in the gathering state; see
// shouldLoadArenaChunk.
const LayerSpec kLayerSpecs[] = {
    {kSceneStratumBehindActor, 8, 25, nullptr, 0, kZivRestFrame},
    {kSceneStratumBehindActor, 9, 52, kArrivalFrameMap.frames, sizeof(kArrivalFrameMap.frames), 0},
    {kSceneStratumInFrontOfActor, 13, 5, nullptr, 0, 0},
    {kSceneStratumInFrontOfActor, 12, 20, kDualPoseSpeakerFrames, sizeof(kDualPoseSpeakerFrames), 0},
    {kSceneStratumInFrontOfActor, 11, 13, kSpeakerTwoFrameMap, sizeof(kSpeakerTwoFrameMap), 0},
};

// Both give tables have 15 entries, one per overlay frame. Ziv holds frame 14 for eight frames,
// runs 19–24, then returns to 14.
const uint8 kGiveOverlayFrames[] = {0, 11, 10, 9, 8, 7, 6, 5, 5, 5, 4, 3, 2, 1, 0};
const uint8 kGiveZivFrames[] = {14, 14, 14, 14, 14, 14, 14, 14, 19, 20, 21, 22, 23, 24, 14};

// Maps the given item to the item added for kOwnerRaz; for example, giving 45 adds 26.
const std::pair<uint8, uint8> kZivTransfers[] = {{3, 23},  {16, 24}, {40, 25}, {45, 26}, {55, 27},
                                                 {65, 28}, {72, 29}, {86, 30}, {90, 31}, {96, 32},
                                                 {97, 20}, {99, 21}, {100, 22}, {101, 33}};

const uint16 kFlagZivFound = 249;
const uint16 kFlagRescued = 250;
const uint8 kItemLetter = 33;
// Index 33 * 8 + 8 = 272 into inventoryFixedActions, written by setGiveItemVerbAction.
const uint32 kGiveLetterAction = kItemLetter * 8 + 8;

const RoomDialogueRow kZivDialogue[] = {
    {0, 8, 8, 0, 0, 1}, {1, 4, 4, 3, 0, 1}, {2, 5, 5, 3, 0, 1}, {3, 6, 6, 3, 0, 1}, {4, 7, 7, 3, 0, 1},
    {5, 9, 9, 0, 0, 1},
};

uint16 currentState(const VelmoraEngine *engine) {
	return engine->gameplayState().gameplayState;
}

// Same chapter config, except that state 6073 swaps the stage to 609 before it reaches
// PlayableScene.
PlayableSceneConfig roomConfig(VelmoraEngine *engine) {
	PlayableSceneConfig config = chapterRoomConfig(kRoom);
	if (currentState(engine) == kGatheringState)
		config.stageIndex = kGatheringStage;
	return config;
}

// The viewport x per state before initializeCustomPreviewState clamps it: 256 for 6070, 104 for
// 6071 and 6073, 168 otherwise.
uint16 initialViewportX(uint16 state) {
	switch (state) {
	case kRoom:
		return 256;
	case kFromParlourState:
	case kGatheringState:
		return 104;
	default:
		return 168;
	}
}

} // namespace

// Linear search; 0 means the item has no exchange.
uint8 Scene6070::zivCounterpart(uint8 given) {
	for (const auto &[item, counterpart] : kZivTransfers)
		if (item == given)
			return counterpart;
	return 0;
}

// The five layers are appended hidden, at their start frames. Group one gets a looping track over
// frames 17–24 at 125 ms, created disabled; the stored index guards every later access to it.
Scene6070::Scene6070(VelmoraEngine *engine) : PlayableScene(engine, roomConfig(engine)) {
	for (const LayerSpec &spec : kLayerSpecs)
		appendSceneLayer(spec.stratum, spec.chunk, spec.sprite, spec.frames, spec.frameCount, false, spec.frame);
	if (_layerStack.activeLayer(kGroupOneLayer)) {
		_layerStack.setLayerFrame(kGroupOneLayer, 17);
		RealtimeAnimationTracks::Track loop;
		loop.mode = RealtimeAnimationTracks::kLoop;
		loop.layerIndex = kGroupOneLayer;
		loop.firstFrame = 17;
		loop.lastFrame = 24;
		loop.currentFrame = 17;
		loop.frameMillis = 125;
		loop.enabled = false;
		_speakerLoopTrackIndex = (int32)_animationTracks.appendTrack(loop);
	}
}

Scene6070::~Scene6070() {}

bool Scene6070::isAlternatePaletteResourceActive() const {
	return currentState(_engine) == kGatheringState;
}

// Chunks up to 10 always load; 11–13 load only for the gathering.
bool Scene6070::shouldLoadArenaChunk(uint32 chunk) const {
	return chunk <= 10 || currentState(_engine) == kGatheringState;
}

// States 6072–6075 run their own presentation (cutscene or curtain reveal), so the preview is not
// shown first for them.
bool Scene6070::shouldPresentPreviewBeforeEntrySequence() const {
	const uint16 state = currentState(_engine);
	return state < kArrivalState || state > 6075;
}

void Scene6070::setGiveItemVerbAction(uint16 action) {
	_engine->gameplayState().inventoryFixedActions[kGiveLetterAction] = action;
}

// On leaving, the give verb on the letter goes back to action 121. Only exits to 6052 and 6080
// fade to black.
void Scene6070::runExitSideEffectsAfterLoop() {
	if (!didLeaveSceneAfterLoop())
		return;
	setGiveItemVerbAction(121);
	const uint16 state = currentRoomState(*this);
	if (state == 6052 || state == 6080)
		fadePaletteToBlack();
}

// --- Layers and Raz's idle logic ---------------------------------------------------------------

void Scene6070::resetSceneLayers() {
	for (uint32 i = 0; i < ARRAYSIZE(kLayerSpecs); i++) {
		SceneLayerStack::LayerState *state = _layerStack.activeLayer(i);
		if (!state)
			continue;
		state->sprite.arenaChunk = kLayerSpecs[i].chunk;
		state->sprite.spriteParameter = kLayerSpecs[i].sprite;
		state->sprite.frameMap = kLayerSpecs[i].frames;
		state->sprite.frameMapLength = kLayerSpecs[i].frameCount;
	}
	_layerStack.resetActiveLayersToDefaults();
	const bool gathering = currentRoomState(*this) == kGatheringState;
	for (uint32 i = 0; i < ARRAYSIZE(kLayerSpecs); i++) {
		SceneLayerStack::LayerState *state = _layerStack.activeLayer(i);
		if (!state)
			continue;
		// Ziv shows when found and not gathering. The arrival layer is always hidden here; only
		// runArrivalCutscene shows it. The group layers show only in the gathering. A sprite
		// without content stays hidden in every case.
		const bool shown = i == kZivLayer ? roomFlag(*this, kFlagZivFound) != 0 && !gathering
		                                  : i != kArrivalLayer && gathering;
		state->sprite.visible = shown && state->sprite.hasContent();
	}
	// The speaker loop is stopped and rewound; runState609Cutscene turns it on.
	if (_speakerLoopTrackIndex >= 0) {
		RealtimeAnimationTracks::Track &loop = _animationTracks.tracks()[_speakerLoopTrackIndex];
		loop.enabled = false;
		loop.elapsedMillis = 0;
	}
	_idleAnimation.reset(125);
	_chatter.reset(40);
	// Talk mode 2 marks the gathering: it blocks advanceZivIdle, gives group 0 base frame 0 and
	// stops chatter counting. A _lastChatterVariant of 255 lets any first variant through.
	_zivTalkMode = gathering ? 2 : 0;
	_zivLinesSinceReply = 0;
	_lastChatterVariant = 255;
	_zivBusy = false;
	_playerReplyPending = false;
	_speakerOneRaisedPose = false;
}

void Scene6070::prepareCustomGameplayLoop() {
	// Timers restart on each loop entry, so the first tick waits a full interval.
	_idleAnimation.reset(125);
	_chatter.reset(40);
	if (_speakerLoopTrackIndex >= 0)
		_animationTracks.tracks()[_speakerLoopTrackIndex].elapsedMillis = 0;
}

void Scene6070::advanceCustomGameplayLoop(uint32 elapsedMs) {
	if (currentRoomState(*this) != kGatheringState)
		advanceZivIdle(elapsedMs);
}

void Scene6070::advanceZivIdle(uint32 elapsedMillis) {
	const SceneLayerStack::LayerState *ziv = _layerStack.activeLayer(kZivLayer);
	// Idle runs only while the layer is visible, no talk mode is active and no blocking action
	// holds _zivBusy.
	if (!ziv || !ziv->sprite.visible || _zivTalkMode != 0 || _zivBusy)
		return;
	auto quiet = [&]() {
		return !_speech.primaryTalking && !_speech.secondaryOverlay.visible && !_activeActorWalking;
	};
	// Each 40 ms tick starts a chatter line only when no one speaks, no overlay shows and the
	// actor stands still, and then only on a roomRandom(99) of 0. The do-loop rejects the previous
	// variant, so two lines in a row always differ.
	for (uint32 n = _chatter.advance(elapsedMillis); n > 0; n--) {
		if (!quiet() || roomRandom(*this, 99) != 0)
			continue;
		uint8 variant;
		do {
			variant = (uint8)roomRandom(*this, 4);
		} while (variant == _lastChatterVariant);
		_lastChatterVariant = variant;
		startRealtimePrimarySpeechLine(9, variant, 226, 140, 63, 40, 50, 4, 1, 255);
	}
	// Each 125 ms tick ends a blink, or, when Ziv is not talking, starts one on a roomRandom(14)
	// of 0.
	for (uint32 n = _idleAnimation.advance(elapsedMillis); n > 0; n--) {
		if (ziv->sprite.frame == kZivBlinkFrame)
			_layerStack.setLayerFrame(kZivLayer, kZivRestFrame);
		else if (!_speech.primaryTalking && roomRandom(*this, 14) == 0)
			_layerStack.setLayerFrame(kZivLayer, kZivBlinkFrame);
		// A reply queued by primarySpeechAnimationRestored waits for a quiet tick, turns the actor
		// toward action target 4's face point and plays line (9, 5).
		if (_playerReplyPending && quiet()) {
			_playerReplyPending = false;
			const ScenePoint face = _hotspotTable.actionTarget(4).facePoint;
			setActiveActorPose(_activeActorX, _activeActorY,
			                   calculateFacingTowardPoint(_activeActorX, _activeActorY, face.x, face.y), 0);
			startRealtimeSecondarySpeechLine(9, 5, 2);
		}
	}
}

// Group 1 talks from 8 in the raised pose and from 0 otherwise; group 2 from 4; group 3 from 0.
// Any other group talks from 0 in the gathering and from rest frame 14 otherwise.
uint8 Scene6070::primarySpeechAnimationBaseFrame(uint8 group) const {
	switch (group) {
	case 1:
		return _speakerOneRaisedPose ? 8 : 0;
	case 2:
		return 4;
	case 3:
		return 0;
	default:
		return _zivTalkMode == 2 ? 0 : kZivRestFrame;
	}
}

void Scene6070::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	static const uint32 kGroupLayers[] = {kZivLayer, kGroupOneLayer, kGroupTwoLayer, kGroupThreeLayer};
	// Groups 0–3 map to their layers. Any higher group, 4 included, drives the Ziv layer.
	const uint32 layer = group < ARRAYSIZE(kGroupLayers) ? kGroupLayers[group] : kZivLayer;
	if (_layerStack.activeLayer(layer))
		_layerStack.setLayerFrame(layer, frame);
}

void Scene6070::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	setPrimarySpeechAnimationFrame(group, frame);
	// Only group 0 and 4 lines in talk mode 0 are counted. The fifth one resets the count and
	// queues the player's reply; counts 1–4 do nothing.
	if ((group != 0 && group != 4) || _zivTalkMode != 0)
		return;
	if (++_zivLinesSinceReply >= 5) {
		_zivLinesSinceReply = 0;
		_playerReplyPending = true;
	}
}

// Plays one layer range, blocking, at the given frame time, and returns playRoomLayerRange's
// result.
bool Scene6070::playLayerFrames(uint32 layer, uint32 first, uint32 last, uint32 frameMillis) {
	AnimationFrameRange range;
	range.firstFrame = first;
	range.lastFrame = last;
	range.frameMillis = frameMillis;
	return playRoomLayerRange(*this, layer, range, true);
}

// --- Preview, entries and drawing ---------------------------------------------------------------

void Scene6070::initializeCustomPreviewState() {
	// The pose is set before initializeDefaultPreviewState, and the viewport is clamped to the
	// limits that call leaves. Arrival clears flag 249, so the Ziv layer starts hidden. The 6074
	// pose (648, 410) is where the arrival walk ends.
	switch (currentRoomState(*this)) {
	case kRoom:
		setActiveActorPose(944, 174, 4, 0);
		break;
	case kFromParlourState:
		setActiveActorPose(197, 313, 2, 0);
		break;
	case kArrivalState:
		roomFlag(*this, kFlagZivFound) = 0;
		setActiveActorPose(252, 342, 5, 0);
		break;
	case kGatheringState:
		setActiveActorPose(290, 336, 2, 0);
		break;
	case 6074:
		setActiveActorPose(648, 410, 5, 0);
		break;
	default:
		setActiveActorPose(252, 342, 5, 0);
		break;
	}
	initializeDefaultPreviewState();
	_viewportX = CLIP<uint16>(initialViewportX(currentRoomState(*this)), _viewportMinX, _viewportMaxX);
	resetSceneLayers();
}

void Scene6070::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	// 6070 plays sample 4 and walks from (944, 174) to (739, 346). 6071 walks from (197, 313) to
	// (290, 354).
	case kRoom:
		playRoomSample(*this, 4, 100);
		runEntryPath(944, 174, 4, 739, 346);
		break;
	case kFromParlourState:
		runEntryPath(197, 313, 2, 290, 354);
		break;
	case kArrivalState:
		runArrivalCutscene();
		break;
	case kGatheringState:
		runState609Cutscene();
		break;
	// 6074 and 6075 reveal the drawn composite through the curtain. Unknown states present the
	// frame directly.
	case 6074:
	case 6075:
		drawPlayableComposite();
		runCurtainRevealFromBlack();
		break;
	default:
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		break;
	}
}

// The gathering has no foreground. Region 8 gets block list 7. Elsewhere list 5 covers the actor
// when y is at most 377 left of x 578, or at most 384 from 578 on. For example, (600, 380) gets
// list 5 and (500, 380) gets nothing.
void Scene6070::drawCustomForegroundComposite(int actorX, int actorY) {
	if (currentRoomState(*this) == kGatheringState)
		return;
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	if (_activeActorRegion == 8)
		drawArenaBlockList(*this, 7, composite);
	else if ((actorX <= 577 && actorY <= 377) || (actorX > 577 && actorY <= 384))
		drawArenaBlockList(*this, 5, composite);
}

// --- Routes -------------------------------------------------------------------------------------

void Scene6070::prepareCustomActorPathRoute(int x, int y) {
	// Overwrites three route-table entries by target. x below 600 writes 817–819 ((2*21+1)*19);
	// otherwise 437–439 ((1*21+2)*19). The region list depends on whether y is past 399 or 359.
	// The size checks skip tables too short for the last entry, and each write is bounds-checked
	// again.
	Common::Array<uint8> &routes = _pathController.routeTable();
	auto write = [&](uint32 at, std::initializer_list<uint8> regions) {
		for (uint8 region : regions) {
			if (at < routes.size())
				routes[at] = region;
			at++;
		}
	};
	if (x < 600 && routes.size() > 819) {
		if (y > 399)
			write((2 * 21 + 1) * 19, {4, 3, 1});
		else
			write((2 * 21 + 1) * 19, {6, 5, 1});
	} else if (x >= 600 && routes.size() > 439) {
		if (y > 359)
			write((1 * 21 + 2) * 19, {3, 4, 2});
		else
			write((1 * 21 + 2) * 19, {5, 6, 2});
	}
}

bool Scene6070::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only the step from region 7 into region 1 is changed: facing 4, with deltas from set 87.
	if (currentRegion != 7 || nextRegion != 1)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 4);
	requestedFacing = 4;
	restoreStepDeltas = true;
	return true;
}

bool Scene6070::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Only routes ending at x 944, the 6070 entry x, are changed, to facing 1.
	if (targetX != 944)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 1);
	requestedFacing = 1;
	restoreStepDeltas = true;
	return true;
}

// --- The room's state ----------------------------------------------------------------------------

bool Scene6070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	if (loaded.empty())
		return true;
	// The loaded upper half is copied once, on the first call with a full 512-byte mask, and kept
	// as the unmodified item reference.
	if (_initialHotspotItems.empty() && loaded.size() >= 512)
		_initialHotspotItems = Common::Array<uint8>(loaded.data() + 256, 256);
	beginRoomStateRebuild(*this);
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	Common::Array<byte> &regions = _surfaces.regionTable;
	const bool found = roomFlag(*this, kFlagZivFound) != 0;
	const bool rescued = roomFlag(*this, kFlagRescued) != 0;
	// Until Ziv is found, every byte whose original item value is 4 becomes 1 in the working mask.
	if (!found && _initialHotspotItems.size() == 256 && working.size() >= 512)
		for (uint32 c = 0; c < 256; c++)
			if (_initialHotspotItems[c] == 4)
				working[256 + c] = 1;
	// Region bytes 9 and 10 become 2 before the rescue; after it, 9 becomes 0 and 10 becomes 8.
	// The result goes into both the working mask and the region table.
	for (uint32 c = 0; c < 256 && c < loaded.size(); c++) {
		uint8 region = loaded[c];
		if (region == 9)
			region = rescued ? 0 : 2;
		else if (region == 10)
			region = rescued ? 8 : 2;
		if (c < working.size())
			working[c] = region;
		if (c < regions.size())
			regions[c] = region;
	}
	// After the rescue, block list 6 is drawn into the base framebuffer, so the patch persists.
	if (rescued)
		drawArenaBlockList(*this, 6, _surfaces.baseFramebuffer);
	// The walkable mask is the region table with every region above 6 zeroed, so region 8 is never
	// walkable, while drawCustomForegroundComposite still tests the actor's region for 8.
	_surfaces.walkableMask = regions;
	for (byte &region : _surfaces.walkableMask)
		if (region > 6)
			region = 0;
	_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
	if (found)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(12, 0);
	if (rescued) {
		// After the rescue, action target 1 moves to (197, 313), the 6071 entry pose, and keeps
		// its face point.
		const SceneActionTarget target = _hotspotTable.actionTarget(1);
		_hotspotTable.setActionTarget(1, ScenePoint(197, 313), target.facePoint);
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(9, 3);
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(12, 0);
	}
	if (SceneLayerStack::LayerState *ziv = _layerStack.activeLayer(kZivLayer))
		ziv->sprite.visible = found && currentRoomState(*this) != kGatheringState && ziv->sprite.hasContent();
	// In state 6070 the give verb on the letter becomes action 1; runExitSideEffectsAfterLoop puts
	// 121 back.
	if (currentRoomState(*this) == kRoom)
		setGiveItemVerbAction(1);
	return true;
}

AmbientAudioProfile Scene6070::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Raz -----------------------------------------------------------------------------------------

void Scene6070::zivSays(uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(99, variant, 226, 140, 63, 40, 50, 0);
}

void Scene6070::runZivDiscovery() {
	// Discovery runs once: once Ziv is found or after the rescue, only line (5, 0) plays.
	if (roomFlag(*this, kFlagZivFound) != 0 || roomFlag(*this, kFlagRescued) != 0) {
		beginSecondarySpeechLine(5, 0);
		return;
	}
	// _zivBusy keeps idle blinking and chatter off during the discovery.
	_zivBusy = true;
	if (_engine->restoredContentEnabled() && roomRandom(*this, 1) == 1)
		beginSecondarySpeechLine(3, 0);
	else
		beginSecondarySpeechLine(98, 0);
	// Raz is found only when play goes on after the line.
	if (roomInterrupted(*this)) {
		_zivBusy = false;
		return;
	}
	roomFlag(*this, kFlagZivFound) = 1;
	applySceneStateToHotspotsAndPatches(0);
	// Ziv appears through frames 0–14, ending on the rest frame. Talk mode 1 then keeps the idle
	// logic and chatter counting off while four Ziv lines alternate with three player lines,
	// stopping at any interruption.
	playLayerFrames(kZivLayer, 0, 14, 40);
	_zivTalkMode = 1;
	for (uint8 line = 0; line <= 3 && !roomInterrupted(*this); line++) {
		zivSays(line);
		if (line < 3)
			beginSecondarySpeechLine(98, line + 1);
	}
	_zivTalkMode = 0;
	_layerStack.setLayerFrame(kZivLayer, kZivRestFrame);
	_zivBusy = false;
}

void Scene6070::initializeZivDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kZivDialogue, ARRAYSIZE(kZivDialogue));
}

void Scene6070::runZivDialogue() {
	// Realtime chatter is stopped first. runEffect records the chosen record's index, and farewell
	// closes the curtain only when that record's reply text id is 8. It then moves to 7100 unless
	// interrupted.
	stopRealtimeSpeech();
	Common::Array<DialogueChoiceRecord> records;
	initializeZivDialogueRecords(records);
	_zivTalkMode = 1;
	_layerStack.setLayerFrame(kZivLayer, kZivRestFrame);
	uint32 chosen = 0;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(98, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { zivSays(reply); };
	hooks.runEffect = [&chosen](uint8 effect, uint32 index) {
		chosen = index;
		return effect == 1;
	};
	hooks.farewell = [&]() {
		if (dialogueReplyTextId(records[chosen]) != 8)
			return;
		runCurtainClearToBlack();
		if (!roomInterrupted(*this))
			setRoomState(*this, 7100);
	};
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(98, 9);
		zivSays(9);
	};
	runRoomConversation(*this, 98, records, hooks);
	_zivTalkMode = 0;
	_layerStack.setLayerFrame(kZivLayer, kZivRestFrame);
}

void Scene6070::handleGiveItemToZiv() {
	// The item the player gives Raz is the one the relation click on her carries.
	const uint8 given = heldItem();
	if (given == kItemLetter) {
		beginSecondarySpeechLine(8, 0);
		return;
	}
	const uint8 counterpart = zivCounterpart(given);
	if (counterpart == 0) {
		beginSecondarySpeechLine(7, (uint8)roomRandom(*this, 1));
		return;
	}
	// The give overlay plays its 15 frames at 75 ms, and on every frame the Ziv layer follows
	// kGiveZivFrames.
	AnimationFrameEvent ziv;
	ziv.everyFrame = true;
	ziv.kind = AnimationFrameEvent::kLayerFrameTable;
	ziv.layerIndex = kZivLayer;
	ziv.frameTable = kGiveZivFrames;
	ziv.frameTableLength = sizeof(kGiveZivFrames);
	ActionOverlaySpec give(10, 12, kGiveOverlayFrames, sizeof(kGiveOverlayFrames), 75);
	give.frameEvents.push_back(ziv);
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(6, 0);
	// _zivBusy is raised and lowered only when the sequence can finalize, around the overlay.
	if (sequence.canFinalize())
		_zivBusy = true;
	sequence.actorReplacement(give);
	if (sequence.canFinalize())
		_zivBusy = false;
	_layerStack.setLayerFrame(kZivLayer, kZivRestFrame);
	// The item changes hands only when play goes on after the hand-over.
	if (roomInterrupted(*this))
		return;
	// If held, the given item leaves kOwnerVuv. The counterpart joins kOwnerRaz only if not
	// already held and while the count is below 120. Each change sets kFlagInventoryChanged; for
	// example, giving 3 adds 23.
	GameplayState &state = _engine->gameplayState();
	if (state.holdsInventoryItem(kOwnerVuv, given)) {
		state.removeInventoryItem(kOwnerVuv, given);
		roomFlag(*this, kFlagInventoryChanged) = 1;
	}
	if (!state.holdsInventoryItem(kOwnerRaz, counterpart) && state.inventoryCounts[kOwnerRaz] < 120) {
		state.addInventoryItem(kOwnerRaz, counterpart);
		roomFlag(*this, kFlagInventoryChanged) = 1;
	}
	sequence.sound(1, 100);
}

// --- Curtains and cut-scenes ----------------------------------------------------------------------

void Scene6070::runCurtainClearToBlack() {
	runCurtainCloseToBlack(*this);
	blackOutRoomPalette(*this);
}

bool Scene6070::runCurtainRevealFromBlack() {
	return Velmora::runCurtainRevealFromBlack(*this);
}

// Returns at once if the reveal reports true. Otherwise it caps the viewport at 136, walks the
// actor to (648, 410), waits 2 s, then plays all 61 arrival map positions at 75 ms. The curtain
// closes, flag 249 is set and the state moves to 7101. A stop at any step leaves the flag and
// state unchanged.
void Scene6070::runArrivalCutscene() {
	drawPlayableComposite();
	if (runCurtainRevealFromBlack())
		return;
	_viewportMaxX = 136;
	_viewportX = MIN<uint16>(_viewportX, 136);
	if (!walkActiveActorTo(648, 410, 5, 0, false) || roomInterrupted(*this) || waitSceneMillis(2000, false))
		return;
	if (SceneLayerStack::LayerState *arrival = _layerStack.activeLayer(kArrivalLayer))
		arrival->sprite.visible = arrival->sprite.hasContent();
	playLayerFrames(kArrivalLayer, 0, 60, 75);
	if (animationPlaybackShouldStop())
		return;
	runCurtainClearToBlack();
	if (animationPlaybackShouldStop())
		return;
	roomFlag(*this, kFlagZivFound) = 1;
	setRoomState(*this, 7101);
}

// Group one raises (frames 4–8), speaks from base 8 and lowers (12–16), then loops on 17–24 while
// group two plays 1–4, speaks and plays 9–12. After the player's line group three speaks; the loop
// then stops and group one speaks again from 0. _zivBusy is held throughout.
void Scene6070::runState609Cutscene() {
	_zivBusy = true;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	playLayerFrames(kGroupOneLayer, 4, 8, 125);
	_speakerOneRaisedPose = true;
	beginPrimarySpeechLineWithAnimationGroup(15, 0, 380, 168, 32, 50, 0, 1);
	playLayerFrames(kGroupOneLayer, 12, 16, 125);
	_layerStack.setLayerFrame(kGroupOneLayer, 0);
	_speakerOneRaisedPose = false;
	if (_speakerLoopTrackIndex >= 0) {
		RealtimeAnimationTracks::Track &loop = _animationTracks.tracks()[_speakerLoopTrackIndex];
		loop.currentFrame = 17;
		loop.ascending = true;
		loop.elapsedMillis = 0;
		loop.enabled = true;
		_layerStack.setLayerFrame(kGroupOneLayer, 17);
	}
	playLayerFrames(kGroupTwoLayer, 1, 4, 60);
	beginPrimarySpeechLineWithAnimationGroup(15, 1, 456, 150, 40, 22, 11, 2);
	playLayerFrames(kGroupTwoLayer, 9, 12, 60);
	_layerStack.setLayerFrame(kGroupTwoLayer, 0);
	beginSecondarySpeechLine(15, 2);
	beginPrimarySpeechLineWithAnimationGroup(15, 3, 258, 150, 63, 40, 50, 3);
	if (_speakerLoopTrackIndex >= 0)
		_animationTracks.tracks()[_speakerLoopTrackIndex].enabled = false;
	_layerStack.setLayerFrame(kGroupOneLayer, 0);
	beginPrimarySpeechLineWithAnimationGroup(15, 4, 390, 150, 32, 50, 0, 1);
	runCurtainClearToBlack();
	_zivBusy = false;
	// The gathering hands over only when play goes on after it.
	if (!roomInterrupted(*this))
		setRoomState(*this, 6090);
}

// --- Actions -------------------------------------------------------------------------------------

bool Scene6070::dispatchCustomSceneAction(uint16 actionId) {
	// Flag 250 switches the replies for 309 and 310 and enables 311, which moves to 6080; without
	// the flag, 311 does nothing but still returns true.
	const bool rescued = roomFlag(*this, kFlagRescued) != 0;
	switch (actionId) {
	case 303:
		runZivDiscovery();
		return true;
	case 304:
		playRoomSample(*this, 3, 100);
		// 304 plays sample 3 and returns to state 6052, where scene6050 plays sample 4 on arrival.
		setRoomState(*this, 6052);
		return true;
	case 306:
		runZivDialogue();
		return true;
	case 308:
		handleGiveItemToZiv();
		return true;
	case 309:
		if (rescued)
			beginStaticSecondarySpeechLine(8, 0);
		else
			beginSecondarySpeechLine(2, 0);
		return true;
	case 310:
		if (rescued)
			beginStaticSecondarySpeechLine(19, (uint8)roomRandom(*this, 1));
		else
			beginStaticSecondarySpeechLine(11, 0);
		return true;
	case 311:
		if (rescued)
			setRoomState(*this, 6080);
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{301, 1}, {302, 2}, {305, 4}, {307, 5}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
