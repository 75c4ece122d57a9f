/*
 * Scripts room 6010 on top of PlayableScene. The state the room was entered with picks the preview
 * pose and the entry sequence. Floor regions override depth thresholds and route facings.
 * dispatchCustomSceneAction turns action ids 301..314 into speech, overlays, item pickups, state
 * changes and flag writes. Most changes write a flag first and then call
 * applySceneStateToHotspotsAndPatches, which rebuilds the hotspot masks, the walkable mask and the
 * drawn patches from those flags. The studio-closed flag decides between playing the studio clip
 * and a refusal line.
 */
#include "chapter6/scene6010.h"

#include "rooms/room_skeleton.h"
#include "sound/audio_players.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Room states the room can be entered with; any other state falls to the default branches.
const uint16 kRoom = 6010;
const uint16 kFromDeskState = 6011;
const uint16 kFromPaintRoomState = 6012;
const uint16 kFromMuseumState = 6013;

const uint16 kFlagChapterOpened = 63;
const uint16 kFlagStudioClosed = 143;
const uint16 kFlagObjectShown = 144;
const uint16 kFlagExchange = 145;
const uint16 kFlagAction306Used = 146;
const uint16 kFlagTravelRefused = 147;
const uint16 kFlagPendingPickup = 148;
const uint16 kFlagAction313Taken = 149;

const uint8 kItemFromAction313 = 88;
const uint8 kItemObject = 89;
const uint8 kItemPending = 105;

// The clip runs steps 0..274, waiting 50 ms per step until a wait turns it fast.
const uint32 kClipSteps = 275;
const uint32 kClipFrameMillis = 50;

// The front table's 21 entries after its 12 initialisers are zero, and sizeof hands all 33 entries
// to runLayeredOverlay.
const uint8 kStudioRevealFrontFrames[33] = {0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 1, 1};
const uint8 kStudioRevealBackFrames[33] = {12, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12, 12, 12,
                                           12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 16, 17, 18};
const uint8 kStudioAction313Frames[27] = {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0,
                                          1, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

const SceneActorPose kSpeakerWalkTo = {738, 442, 1};

/** The depth thresholds 1 to 3 by the actor's floor region; 0xFFFF keeps the value as read. */
struct DepthRule {
	uint8 region;
	uint16 thresholds[3];
};
const uint16 kKeep = 0xFFFF;
const DepthRule kDepthRules[] = {
    {3, {999, 0, 999}}, {8, {999, 0, 999}}, {5, {999, 0, 0}}, {6, {999, 0, 0}}, {7, {999, 0, 0}},
};

/** Segments of a walk whose facing the room forces, with the step widths it takes for them. */
struct RouteRule {
	uint8 from, to, facing;
	bool copiesSteps;
};
const RouteRule kRouteRules[] = {
    {9, 3, 4, true}, {3, 4, 4, true}, {6, 5, 4, true}, {6, 7, 1, true}, {3, 9, 1, true}, {9, 1, 1, true},
    {7, 8, 1, false},
};

} // namespace

Scene6010::Scene6010(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {}

Scene6010::~Scene6010() {}

int32 Scene6010::studioClipFrame(bool toMuseum, uint32 step) {
	if (toMuseum) {
		if (step >= 16 && step <= 112)
			return (int32)step - 16;
		if (step >= 155 && step < kClipSteps)
			return (int32)step - 58;
		return -1;
	}
	if (step <= 119)
		return (int32)step;
	if (step >= 160 && step <= 258)
		return (int32)step - 40;
	return -1;
}

void Scene6010::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

// --- Depth ------------------------------------------------------------------------------------

bool Scene6010::shouldUseActorDepthTest(int x, int y) const {
	// No depth test in region 1 right of x 541 or in region 2 left of x 880.
	if ((_activeActorRegion == 1 && _activeActorX > 541) || (_activeActorRegion == 2 && _activeActorX < 880))
		return false;
	return PlayableScene::shouldUseActorDepthTest(x, y);
}

void Scene6010::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 region) {
	updateSceneDepthThresholds(region, x, y);
}

void Scene6010::updateSceneDepthThresholds(uint8 region, int x, int y) {
	Common::Array<uint16> &working = _surfaces.workingDepthThresholds;
	// The working copy is reset from the base each time, so one region's overrides never carry
	// into another. At least four entries are needed, since rules write indices 1..3.
	working = _surfaces.baseDepthThresholds;
	if (working.size() < 4)
		return;
	const uint16 *thresholds = nullptr;
	static const uint16 kHidden[3] = {999, 999, 999};
	// Region 1 left of x 576 is hidden behind everything; a later matching rule would replace
	// this, and the last match wins.
	if (region == 1 && x < 576)
		thresholds = kHidden;
	for (const DepthRule &rule : kDepthRules)
		if (rule.region == region)
			thresholds = rule.thresholds;
	if (!thresholds)
		return;
	for (uint32 i = 0; i < 3; i++)
		if (thresholds[i] != kKeep)
			working[i + 1] = thresholds[i];
}

// --- Entries ----------------------------------------------------------------------------------

void Scene6010::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	// Each preview pose is the end point of that state's entry path, so the preview matches where
	// the entry leaves the actor.
	switch (currentRoomState(*this)) {
	case kFromDeskState:
		setActiveActorPose(327, 237, 2, 0);
		break;
	case kFromPaintRoomState:
		setActiveActorPose(738, 442, 4, 0);
		break;
	case kFromMuseumState:
		setActiveActorPose(385, 369, 2, 0);
		break;
	default:
		setActiveActorPose(807, 453, 5, 0);
		break;
	}
}

void Scene6010::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	// Re-entering the room itself: once the chapter flag is set and travel has not been refused, a
	// line is spoken and kFlagTravelRefused is set only if nothing interrupted. Action 314 then
	// speaks instead of opening the travel screen.
	case kRoom:
		runEntryPath(944, 479, 5, 807, 453);
		if (roomInterrupted(*this) || roomFlag(*this, kFlagChapterOpened) == 0 ||
		    roomFlag(*this, kFlagTravelRefused) != 0)
			return;
		beginSecondarySpeechLine(0, 0);
		if (roomInterrupted(*this))
			return;
		roomFlag(*this, kFlagTravelRefused) = 1;
		applySceneStateToHotspotsAndPatches(4);
		break;
	case kFromDeskState:
		playRoomSample(*this, 4, 100);
		runEntryPath(327, 237, 2, 327, 237);
		if (!roomInterrupted(*this) && roomFlag(*this, kFlagPendingPickup) != 0)
			runPendingItem69PickupOverlay();
		break;
	case kFromPaintRoomState:
		runEntryPath(944, 385, 4, 738, 442);
		break;
	case kFromMuseumState:
		// Entering from the museum restarts music cue 11 and records it as the ambient cue.
		_engine->gameplayState().ambientMusicCue = 11;
		_engine->gameplayMusic().playMusicCue(11, 100, false);
		runEntryPath(385, 369, 2, 385, 369);
		if (roomInterrupted(*this))
			return;
		if (roomFlag(*this, kFlagStudioClosed) == 0)
			runStudioClipSequence(false);
		else
			beginSecondarySpeechLine(4, 0);
		break;
	default:
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		break;
	}
}

// --- The studio clip and the overlays -----------------------------------------------------------

void Scene6010::runStudioClipSequence(bool toMuseum) {
	const uint32 chunk = toMuseum ? 7 : 8;
	const uint32 frames = toMuseum ? 218 : 219;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	uint32 step = 0;
	// From the museum, frame 0 is drawn at once and the loop starts at step 1.
	if (!toMuseum) {
		drawClipFrameDelta(chunk, frames, 0);
		presentFrame(nullptr, nullptr, true);
		step = 1;
	}
	bool fast = false;
	for (; step < kClipSteps; step++) {
		if (roomInterrupted(*this))
			return;
		const int32 frame = studioClipFrame(toMuseum, step);
		if (frame >= 0) {
			drawClipFrameDelta(chunk, frames, (uint8)frame);
			presentFrame(nullptr, nullptr, true);
		}
		// Once a wait returns true, the step request and _skipRequested are cleared, and the rest
		// of the clip is drawn without waits rather than aborted.
		if (fast || !waitDeltaClipFrameMillis(kClipFrameMillis))
			continue;
		if (roomInterrupted(*this))
			return;
		consumeStepAdvanceRequest();
		_skipRequested = false;
		fast = true;
	}
	if (roomInterrupted(*this))
		return;
	// Toward the museum the room state becomes 6050; the other direction ends with a walk to 551,
	// 411.
	if (toMuseum)
		setRoomState(*this, 6050);
	else
		walkActiveActorTo(551, 411, kKeepFacing, 0, false);
}

// Appends layer B first and then layer A, and runs as many steps as the longest visible layer.
// Each layer holds its last frame once its count runs out. The sample plays at soundStep, and -1
// disables it. replacesActor is forced on and restored afterwards. For example, the reveal runs 33
// steps of 40 ms with sample 12 at step 13.
void Scene6010::runLayeredOverlay(uint32 chunkA, uint16 spriteA, const uint8 *framesA, uint32 lengthA, uint32 chunkB,
                                  uint16 spriteB, const uint8 *framesB, uint32 lengthB, uint32 frameMillis,
                                  int32 soundStep, uint16 soundSample) {
	_layerStack.layers().clear();
	if (framesB && lengthB)
		_layerStack.appendLayer(kSceneStratumBehindActor, chunkB, spriteB, framesB, lengthB, true, 0);
	if (framesA && lengthA)
		_layerStack.appendLayer(kSceneStratumBehindActor, chunkA, spriteA, framesA, lengthA, true, 0);
	uint32 steps = 0;
	for (const SceneLayerStack::LayerState &layer : _layerStack.layers()) {
		if (!layer.sprite.visible)
			continue;
		const uint32 count = layer.sprite.frameMap ? layer.sprite.frameMapLength : layer.sprite.spriteParameter;
		steps = MAX(steps, count);
	}
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	for (uint32 i = 0; i < steps && !roomInterrupted(*this); i++) {
		for (uint32 l = 0; l < _layerStack.size(); l++) {
			const ResourceSpriteLayer &sprite = _layerStack.layers()[l].sprite;
			const uint32 count = sprite.frameMap ? sprite.frameMapLength : sprite.spriteParameter;
			if (count)
				_layerStack.setLayerFrame(l, (uint8)MIN(i, count - 1));
		}
		if (soundStep >= 0 && (uint32)soundStep == i)
			soundPlayer(0).playSample(soundSample, 80, false);
		if (waitSceneMillis(frameMillis, true))
			break;
	}
	_overlayPlayer.replacesActor = replaced;
	_layerStack.layers().clear();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// The object is added, and kFlagObjectShown cleared, only if the overlay was not interrupted. The
// rebuild with code 1 then drops the object's patch and hotspot.
void Scene6010::runPickupItem59Overlay() {
	dispatchGenericSceneAction(21);
	ActionOverlaySpec pickup(18, 13, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.hasStratum = true;
	pickup.stratum = kSceneStratumBehindActor;
	runActorReplacement(pickup);
	if (roomInterrupted(*this))
		return;
	addInventoryItem(kItemObject);
	roomFlag(*this, kFlagObjectShown) = 0;
	applySceneStateToHotspotsAndPatches(1);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	playRoomSample(*this, 1, 100);
	beginStaticSecondarySpeechLine(182, 0);
}

void Scene6010::runPendingItem69PickupOverlay() {
	beginSecondarySpeechLine(12, 1);
	walkActiveActorTo(349, 237, 1, 0, false);
	if (roomInterrupted(*this))
		return;
	// The pending flag is cleared before the overlay runs, but item 105 is added only after it
	// completes.
	roomFlag(*this, kFlagPendingPickup) = 0;
	ActionOverlaySpec pickup(12, 14, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.frameEvents.push_back(sceneStateFrameEvent(7, 5));
	runActorReplacement(pickup);
	if (roomInterrupted(*this))
		return;
	addInventoryItem(kItemPending);
	playRoomSample(*this, 1, 100);
	beginSecondarySpeechLine(12, 0);
}

// --- Actions ----------------------------------------------------------------------------------

void Scene6010::speakerLine(uint8 variant) {
	beginPrimarySpeechLine(1, variant, 950, 150, 63, 32, 0);
}

// kFlagExchange advances 0 → 1 → 2 → 3. With the studio open, stage 2 speaks, walks off and sets
// 3, and every stage goes to state 6040. With it closed, stage 0 sets 1; stage 1 runs the reveal,
// shows the object and sets 2; stage 2 only speaks.
void Scene6010::runSpeakerExchange() {
	const uint8 exchange = roomFlag(*this, kFlagExchange);
	if (roomFlag(*this, kFlagStudioClosed) == 0) {
		if (exchange == 2) {
			beginSecondarySpeechLine(1, 7);
			walkActiveActorTo(944, 385, kKeepFacing, 0, false);
			if (roomInterrupted(*this))
				return;
			roomFlag(*this, kFlagExchange) = 3;
		}
		setRoomState(*this, 6040);
		return;
	}
	if (exchange == 2) {
		beginSecondarySpeechLine(1, 6);
		return;
	}
	const bool first = exchange == 0;
	speakerLine(first ? 0 : 3);
	if (first)
		beginSecondarySpeechLine(1, 1);
	// The first walk reaches the spot keeping its facing, and the second turns to facing 1 there.
	walkActiveActorTo(kSpeakerWalkTo.x, kSpeakerWalkTo.y, kKeepFacing, 0, false);
	walkActiveActorTo(kSpeakerWalkTo.x, kSpeakerWalkTo.y, kSpeakerWalkTo.facing, 0, false);
	if (first) {
		beginSecondarySpeechLine(1, 2);
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagExchange) = 1;
		return;
	}
	speakerLine(4);
	runLayeredOverlay(17, 4, kStudioRevealFrontFrames, sizeof(kStudioRevealFrontFrames), 16, 19,
	                  kStudioRevealBackFrames, sizeof(kStudioRevealBackFrames), 40, 13, 12);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagObjectShown) = 1;
	applySceneStateToHotspotsAndPatches(1);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	beginSecondarySpeechLine(1, 5);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagExchange) = 2;
	applySceneStateToHotspotsAndPatches(1);
}

bool Scene6010::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		runSpeakerExchange();
		return true;
	case 303:
		beginSecondarySpeechLine(3, 1);
		return true;
	case 304:
		if (roomFlag(*this, kFlagStudioClosed) == 0)
			runStudioClipSequence(true);
		else
			beginSecondarySpeechLine(4, 0);
		return true;
	case 305:
		// The variant is kFlagAction306Used, so the line changes once action 306 has been used.
		beginSecondarySpeechLine(5, roomFlag(*this, kFlagAction306Used));
		return true;
	case 306:
		runActorReplacement(ActionOverlaySpec(9, 6, nullptr, 0, 75));
		if (roomInterrupted(*this))
			return true;
		playRoomSample(*this, 3, 100);
		roomFlag(*this, kFlagAction306Used) = 1;
		setRoomState(*this, 6020);
		return true;
	case 309:
		if (roomFlag(*this, kFlagAction313Taken) != 0)
			beginSecondarySpeechLine(80, 1);
		else
			beginSecondarySpeechLine(8, 0);
		return true;
	case 311:
		runPickupItem59Overlay();
		return true;
	case 313:
		if (roomFlag(*this, kFlagAction313Taken) != 0) {
			beginSecondarySpeechLine(11, 2);
			return true;
		}
		beginSecondarySpeechLine(11, 0);
		runLayeredOverlay(13, 10, kStudioAction313Frames, sizeof(kStudioAction313Frames), 0, 0, nullptr, 0, 75, -1,
		                  0);
		if (roomInterrupted(*this))
			return true;
		addInventoryItem(kItemFromAction313);
		roomFlag(*this, kFlagAction313Taken) = 1;
		playRoomSample(*this, 1, 100);
		beginSecondarySpeechLine(11, 1);
		return true;
	case 314:
		if (roomFlag(*this, kFlagTravelRefused) == 0)
			requestTravelScreenSelection(6);
		else
			beginSecondarySpeechLine(0, 1);
		return true;
	default:
		break;
	}
	// Ids without a case fall back to these remarks, and the result of playRoomRemark is returned.
	static const RoomRemark kRemarks[] = {{302, 2}, {307, 6}, {308, 7}, {310, 9}, {312, 10}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

// --- Routes and the room's state --------------------------------------------------------------

bool Scene6010::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// The first rule matching both regions applies, and restoreStepDeltas asks for the copied step
	// widths to be undone.
	for (const RouteRule &rule : kRouteRules) {
		if (rule.from != currentRegion || rule.to != nextRegion)
			continue;
		if (rule.copiesSteps) {
			copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, rule.facing);
			restoreStepDeltas = true;
		}
		requestedFacing = rule.facing;
		return true;
	}
	return false;
}

bool Scene6010::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Within region 8, a walk that ends left of the actor's current x faces 5.
	if (currentRegion != 8 || targetRegion != 8 || state.x <= targetX)
		return false;
	requestedFacing = 5;
	return true;
}

bool Scene6010::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	if (loaded.empty())
		return true;
	// The upper half of the loaded mask is saved on the first rebuild. Later rebuilds compare
	// against those original codes instead of values already patched.
	if (_savedHotspotColorMap.empty() && loaded.size() >= 512)
		_savedHotspotColorMap = Common::Array<byte>(loaded.data() + 256, 256);
	beginRoomStateRebuild(*this);
	Common::Array<byte> &hotspots = _surfaces.workingPaletteMask;
	Common::Array<byte> &regions = _surfaces.regionTable;
	const bool closed = roomFlag(*this, kFlagStudioClosed) != 0;
	Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
	if (!closed) {
		drawArenaBlockList(*this, 5, base);
		drawArenaBlockList(*this, 6, base);
	}
	// Code 9 in the first 256 entries of both the hotspot and region masks becomes 0 when closed
	// and 1 when open.
	for (Common::Array<byte> *mask : {&hotspots, &regions})
		for (uint32 c = 0; c < 256 && c < mask->size(); c++)
			if ((*mask)[c] == 9)
				(*mask)[c] = closed ? 0 : 1;
	if (_savedHotspotColorMap.size() == 256 && hotspots.size() >= 512) {
		const bool objectShown = roomFlag(*this, kFlagObjectShown) != 0;
		// While open, colours whose saved code is 4 lose their hotspot. Colours saved as 6 keep it
		// only while the object is shown.
		for (uint32 c = 0; c < 256; c++) {
			if (!closed && _savedHotspotColorMap[c] == 4)
				hotspots[256 + c] = 0;
			if (_savedHotspotColorMap[c] == 6)
				hotspots[256 + c] = objectShown ? 6 : 0;
		}
	}
	drawArenaBlockList(*this, roomFlag(*this, kFlagObjectShown) != 0 ? 14 : 15, base);
	drawArenaBlockList(*this, roomFlag(*this, kFlagPendingPickup) != 0 ? 10 : 11, base);
	_surfaces.walkableMask = regions;
	// The walkable mask is the region table with regions 2..7 zeroed.
	for (byte &region : _surfaces.walkableMask)
		if (region >= 2 && region <= 7)
			region = 0;
	_hotspotTable.load(hotspots, _resources.metadata, _textStore.stageSmallRows());
	// The verb overrides are applied after _hotspotTable.load, since loading would replace them.
	if (closed && _engine->restoredContentEnabled()) {
		for (uint32 record : {21, 22}) {
			_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(record, 310);
			_hotspotTable.setVerbMovementModeByGlobalRecordIndex(record, 0);
		}
	}
	if (closed)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(17, 0);
	if (roomFlag(*this, kFlagExchange) == 2)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(9, 0);
	if (roomFlag(*this, kFlagTravelRefused) != 0)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(57, 0);
	return true;
}

AmbientAudioProfile Scene6010::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
