/*
 * Runs the kitchen scene. Interval timers animate Vovezodi and a foreground piece, and the
 * hotspots and walkable floor are rebuilt from room flag 125. The same scene runs his conversation
 * and the distraction that sends him away. Flag 125 is the shared state: 0 before he is met, 1
 * after his greeting and 2 once he is distracted; vovezodiGone() tests for at least 2. Once he is
 * gone, his layer is hidden, hotspot items are remapped, the floor he blocked opens and action 303
 * leads to room state 1090. While he talks or acts, his idle animation pauses, but the foreground
 * keeps running.
 */
#include "chapter1/scene1080.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 1080;
const uint16 kArrivalState = 1080;

// The Vovezodi layer code below sets frames 0 to 20, matching this table's 21 entries; the
// foreground code sets frames 0 to 8, matching its 9 entries.
const uint8 kVovezodiFrameMap[] = {0, 1, 2, 3, 16, 4, 17, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};
const uint8 kForegroundFrameMap[] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
// These values match the order of the three appendSceneLayer calls in the constructor.
enum Layer : uint32 { kVovezodi = 0, kForeground = 1, kVovezodiActing = 2 };

// 55 steps at 75 ms each last about 4.1 s; the sound starts on step 8 and is stopped on step 47.
// The static_assert fails the build if an edit changes the count.
const uint8 kDistractionFrames[] = {0, 0, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                    1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 0};
static_assert(sizeof(kDistractionFrames) == 55, "distraction steps");

const RoomDialogueRow kVovezodiDialogue[] = {
	{0, 2, 2, 3, 0, 1},   {1, 3, 3, 1, 0, 1},   {2, 4, 4, 3, 0, 1},   {3, 5, 5, 1, 1, 1},   {4, 6, 6, 0, 0, 1},
	{70, 7, 7, 3, 0, 1},  {71, 8, 8, 3, 0, 1},  {72, 9, 9, 2, 0, 0},  {77, 10, 10, 3, 1, 1}, {78, 11, 11, 3, 1, 1},
	{79, 12, 12, 3, 1, 1}, {80, 13, 13, 3, 1, 1}, {81, 9, 9, 2, 0, 1},
};
// Record 71 starts unavailable and opens only when record 70's effect runs with restored content
// enabled.
const uint16 kRestoredRecord = 71;
const uint16 kRestoredRecordOpener = 70;

const uint16 kFlagFirstVisitRemark = 124;
// Holds 0 before Vovezodi is met, 1 once he is greeted and 2 once he is gone. The header's
// vovezodiGone() reads flag 125 by its number.
const uint16 kFlagVovezodi = 125;
const uint8 kVovezodiColour[3] = {13, 50, 58};
const uint8 kDialogueGroup = 98;
const uint8 kVovezodiGroup = 99;

} // namespace

Scene1080::Scene1080(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 8, 19, kVovezodiFrameMap, sizeof(kVovezodiFrameMap), true, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, 11, 5, kForegroundFrameMap, sizeof(kForegroundFrameMap), true, 0);
	// The third layer has no frame map and is only made visible while an acting speech line plays.
	appendSceneLayer(kSceneStratumInFrontOfActor, 9, 28, nullptr, 0, false, 0);
}

Scene1080::~Scene1080() {}

// A missing layer is ignored, and a sprite with no content stays hidden even when asked to show.
void Scene1080::setLayerShown(uint32 layer, bool shown) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = shown && state->sprite.hasContent();
}

void Scene1080::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	_foregroundTriggerTimer.reset(75);
	_vovezodiPhaseTimer.reset(75);
	_vovezodiWorkTimer.reset(60);
	// The hide comes after resetting the layers to their defaults, so the reset cannot show him
	// again.
	if (vovezodiGone())
		setLayerShown(kVovezodi, false);
	_foregroundAnimationRunning = false;
	_vovezodiPhase = 0;
	_vovezodiBusy = false;
}

void Scene1080::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	// Arriving in state 1080 puts the actor at one pose; any other entry puts the actor at
	// 509,333.
	if (currentRoomState(*this) == kArrivalState)
		setActiveActorPose(467, 348, 2, 0);
	else
		setActiveActorPose(509, 333, 4, 0);
}

void Scene1080::runCustomEntrySequence() {
	if (currentRoomState(*this) == kArrivalState) {
		runEntryPath(343, 180, 2, 467, 348);
		if (!roomInterrupted(*this) && roomFlag(*this, kFlagFirstVisitRemark) == 0) {
			beginSecondarySpeechLine(0, 0);
			// The flag is set only when the remark finished uninterrupted, so an interrupted first
			// remark plays again on the next arrival.
			if (!roomInterrupted(*this))
				roomFlag(*this, kFlagFirstVisitRemark) = 1;
		}
	} else {
		runEntryPath(509, 333, 4, 509, 333);
	}
	if (roomInterrupted(*this))
		return;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene1080::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceForegroundLayer(elapsedMs);
	// The foreground always animates; Vovezodi idles only when he is present, not speaking and not
	// inside an acting line.
	if (!_speech.primaryTalking && !vovezodiGone() && !_vovezodiBusy)
		advanceVovezodiLayer(elapsedMs);
}

void Scene1080::advanceForegroundLayer(uint32 ms) {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kForeground);
	if (!layer)
		return;
	// Each elapsed timer step does one thing. When idle, roomChance(30) may start the run at frame
	// 0. While running, the frame climbs to 8, and the step after frame 8 resets it to 0 and stops
	// the run. A run therefore spans ten 75-ms steps.
	for (uint32 steps = _foregroundTriggerTimer.advance(ms); steps > 0; steps--) {
		if (!_foregroundAnimationRunning) {
			if (roomChance(*this, 30)) {
				_foregroundAnimationRunning = true;
				_layerStack.setLayerFrame(kForeground, 0);
			}
		} else if (layer->sprite.frame < 8) {
			_layerStack.setLayerFrame(kForeground, layer->sprite.frame + 1);
		} else {
			_layerStack.setLayerFrame(kForeground, 0);
			_foregroundAnimationRunning = false;
		}
	}
}

void Scene1080::advanceVovezodiLayer(uint32 ms) {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kVovezodi);
	if (!layer)
		return;
	// Both lambdas work through the live layer pointer, so each test sees the frame set by the
	// previous step.
	auto frame = [&]() { return layer->sprite.frame; };
	auto show = [&](uint8 f) { _layerStack.setLayerFrame(kVovezodi, f); };
	for (uint32 steps = _vovezodiPhaseTimer.advance(ms); steps > 0; steps--) {
		switch (_vovezodiPhase) {
		case 0:
			// Phase 0 first settles on frame 19. Then it may flash frame 20, which the next step
			// turns back to 19, or it may start work at frame 8 in phase 2.
			if (frame() != 19) {
				show(19);
			} else if (roomChance(*this, 15)) {
				show(20);
			} else if (roomChance(*this, 50)) {
				show(8);
				_vovezodiPhase = 2;
			}
			break;
		case 1:
			// A step that finds a frame above 5 goes back to idle frame 19 and phase 0.
			if (frame() <= 5) {
				show(frame() + 1);
			} else {
				show(19);
				_vovezodiPhase = 0;
			}
			break;
		case 2:
			// Once the frame passes 7, phase 3 begins, and only the work timer moves it from
			// there.
			if (frame() <= 7)
				show(frame() + 1);
			else
				_vovezodiPhase = 3;
			break;
		case 5:
			// Phase 5 is set while he faces the player. From frame 0 he sometimes shows frame 4,
			// and any other frame drops back to 0.
			if (frame() == 0) {
				if (roomChance(*this, 15))
					show(4);
			} else {
				show(0);
			}
			break;
		default:
			break;
		}
	}
	// The work timer acts only in phase 3. Entered at frame 8, it steps up to 18 and starts sample
	// 52 plus roomRandom(*this, 2) on frame 9. At frame 18 it stops the sound, then either takes a
	// break via frame 6 and phase 1 (roomChance 10) or loops from 9.
	for (uint32 steps = _vovezodiWorkTimer.advance(ms); steps > 0; steps--) {
		if (_vovezodiPhase != 3)
			continue;
		if (frame() <= 17) {
			if (frame() == 9)
				soundPlayer(2).playSample((uint16)(52 + roomRandom(*this, 2)), 15, false);
			show(frame() + 1);
		} else {
			soundPlayer(2).stop();
			if (roomChance(*this, 10)) {
				show(6);
				_vovezodiPhase = 1;
			} else {
				show(9);
			}
		}
	}
}

void Scene1080::drawForegroundBlocks(int actorX, int actorY) {
	Graphics::ManagedSurface &target = _surfaces.sceneFramebuffer;
	// Block lists 6 and 7 are drawn only while the actor is in the matching upper corner; list 5
	// is always drawn, and drawn last.
	if (actorX <= 454 && actorY < 308)
		drawArenaBlockList(*this, 6, target);
	if (actorX > 573 && actorY <= 306)
		drawArenaBlockList(*this, 7, target);
	drawArenaBlockList(*this, 5, target);
}

void Scene1080::applyKitchenItemMap() {
	const bool gone = vovezodiGone();
	// While he is present: 8 becomes 3, 3 stays 3 and 2 becomes 0. Once he is gone: 8 becomes 0, 3
	// becomes 2 and 2 stays 2. Other values pass unchanged.
	remapRoomHotspotItems(*this, [gone](uint8 v) -> uint8 {
		switch (v) {
		case 8:
			return gone ? 0 : 3;
		case 3:
			return gone ? 2 : 3;
		case 2:
			return gone ? 2 : 0;
		default:
			return v;
		}
	});
}

void Scene1080::rebuildKitchenWalkableMask() {
	Common::Array<byte> &walkable = _surfaces.walkableMask;
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	const bool gone = vovezodiGone();
	for (uint32 i = 0; i < walkable.size(); i++) {
		// Positions beyond the loaded mask count as region 0.
		const uint8 v = i < loaded.size() ? loaded[i] : 0;
		const uint8 region = v == 6 && gone ? 1 : v;
		if (i < _surfaces.regionTable.size())
			_surfaces.regionTable[i] = region;
		// Regions above the walkable maximum, regions 2 and 4, and region 6 while he is present
		// are blocked. For example, a byte 6 becomes walkable region 1 once he is gone, but is
		// written as 0 while he stays.
		const bool blocked = region > walkablePaletteMaxRegion() || region == 2 || region == 4 || (v == 6 && !gone);
		walkable[i] = blocked ? 0 : region;
	}
}

bool Scene1080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// When no rebuild begins, the hotspots are left as they are and the hook still reports
	// success.
	if (!beginRoomStateRebuild(*this))
		return true;
	applyKitchenItemMap();
	rebuildKitchenWalkableMask();
	// The item remap and the mask rebuild run before the hotspot table loads from the working
	// mask.
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	if (vovezodiGone()) {
		// Once he is gone, hotspot 2's action target moves to 697,291.
		_hotspotTable.setActionTarget(2, ScenePoint(697, 291), ScenePoint(697, 291));
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(17, 1);
	}
	return true;
}

void Scene1080::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Only animation group 1, which vovezodiSays passes as its last argument, drives the Vovezodi
	// layer.
	if (group == 1)
		_layerStack.setLayerFrame(kVovezodi, frame);
}

void Scene1080::turnVovezodiToPlayer() {
	// Stops his work sound and puts him in phase 5, so the idle loop then alternates frames 0 and
	// 4 while he is not busy.
	soundPlayer(2).stop();
	_vovezodiPhase = 5;
	_layerStack.setLayerFrame(kVovezodi, 0);
}

void Scene1080::runVovezodiActionSpeechLine(uint8 variant, uint8 firstFrame, uint8 lastFrame, uint16 x, uint16 y) {
	if (animationPlaybackShouldStop())
		return;
	// Busy stops the idle animation from moving his ordinary layer while the acting layer plays.
	// An interrupted return leaves busy set and the acting layer shown; handleVovezodiDistraction
	// clears both afterwards.
	_vovezodiBusy = true;
	setLayerShown(kVovezodi, false);
	_layerStack.setLayerFrame(kVovezodiActing, firstFrame);
	setLayerShown(kVovezodiActing, true);
	const uint8 *c = kVovezodiColour;
	startRealtimePrimarySpeechLine(12, variant, x, y, c[0], c[1], c[2], 0xFF, 0, 100);
	uint8 frame = firstFrame;
	// One frame advances per 60-ms wait. A step-advance request jumps to the last frame. For
	// example, frames 0 to 15 take 15 waits.
	while (frame != lastFrame) {
		if (waitForAnimationFrame(60, false)) {
			if (roomInterrupted(*this))
				return;
			if (consumeStepAdvanceRequest()) {
				_layerStack.setLayerFrame(kVovezodiActing, lastFrame);
				break;
			}
		}
		// Works in either direction, so a descending frame range also plays.
		frame = frame < lastFrame ? frame + 1 : frame - 1;
		_layerStack.setLayerFrame(kVovezodiActing, frame);
	}
	waitForRealtimeSpeech(true);
}

void Scene1080::handleVovezodiDistraction() {
	if (vovezodiGone()) {
		// If he is already gone, a static line from group 19 plays and nothing else happens.
		beginStaticSecondarySpeechLine(19, (uint8)roomRandom(*this, 1));
		return;
	}
	ActionOverlaySpec spec(10, 8, kDistractionFrames, sizeof(kDistractionFrames), 75);
	spec.hasStratum = true;
	spec.stratum = kSceneStratumBehindActor;
	spec.frameEvents.push_back(sampleFrameEvent(8, 51, 30, true));
	spec.frameEvents.push_back(stopSoundFrameEvent(47));
	BlockingSequence sequence(*this);
	sequence.actorPath(SceneActorPose{791, 435, 1}, 0, false).actorReplacement(spec).stopSound();
	sequence.refresh();
	// A walk or overlay that stopped early returns before any inventory change, so the trick can
	// be retried.
	if (!sequence.running() || sequence.aborted())
		return;
	// Item 77 is swapped for item 28, and neither item is duplicated.
	if (hasInventoryItem(77))
		removeInventoryItem(77);
	if (!hasInventoryItem(28))
		addInventoryItem(28);
	sequence.sound(1, 100).actorPose(SceneActorPose{_activeActorX, _activeActorY, 5}, 0);
	turnVovezodiToPlayer();
	runVovezodiActionSpeechLine(0, 0, 15, 558, 132);
	runVovezodiActionSpeechLine(2, 16, 27, 445, 102);
	if (!roomInterrupted(*this)) {
		const uint8 *c = kVovezodiColour;
		beginPrimarySpeechLine(12, 3, 340, 72, c[0], c[1], c[2]);
	}
	// Both his layers are hidden and busy is cleared whether or not the lines were interrupted.
	_vovezodiBusy = false;
	setLayerShown(kVovezodiActing, false);
	setLayerShown(kVovezodi, false);
	if (!sequence.canFinalize())
		return;
	// Only a finalizable sequence marks him gone and applies framebuffer patch 1.
	roomFlag(*this, kFlagVovezodi) = 2;
	sequence.framebufferPatch(1).secondarySpeech(12, 1);
}

void Scene1080::initializeVovezodiDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kVovezodiDialogue, ARRAYSIZE(kVovezodiDialogue));
	records[kRestoredRecord].isAvailable = 0;
}

void Scene1080::runVovezodiConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeVovezodiDialogueRecords(records);
	turnVovezodiToPlayer();
	const uint8 *c = kVovezodiColour;
	auto vovezodiSays = [this, c](uint8 reply) {
		beginPrimarySpeechLineWithAnimationGroup(kVovezodiGroup, reply, 558, 132, c[0], c[1], c[2], 1);
	};
	// He greets with variant 1 once flag 125 is non-zero, otherwise with variant 0.
	const uint8 greeting = roomFlag(*this, kFlagVovezodi) != 0 ? 1 : 0;
	beginSecondarySpeechLine(kDialogueGroup, greeting);
	vovezodiSays(greeting);
	// A game loaded during the greeting keeps its own flags.
	if (roomInterrupted(*this))
		return;
	// Raises the flag only from 0, so a later greeting cannot lower a gone state of 2.
	if (roomFlag(*this, kFlagVovezodi) == 0)
		roomFlag(*this, kFlagVovezodi) = 1;

	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kDialogueGroup, textId); };
	hooks.otherSays = [vovezodiSays](uint8 reply, uint8) { vovezodiSays(reply); };
	const bool restored = _engine->restoredContentEnabled();
	// The callback returns true only for effect 1.
	hooks.runEffect = [&records, restored](uint8 effect, uint32 index) {
		if (index == kRestoredRecordOpener && restored)
			records[kRestoredRecord].isAvailable = 1;
		return effect == 1;
	};
	hooks.goodbye = [this, vovezodiSays]() {
		beginSecondarySpeechLine(kDialogueGroup, 6);
		vovezodiSays(6);
	};
	runRoomConversation(*this, kDialogueGroup, records, hooks);
}

bool Scene1080::dispatchCustomSceneAction(uint16 actionId) {
	// Actions 306 to 313 map to speech groups 4 to 11 (306 − 302 = 4).
	if (actionId >= 306 && actionId <= 313) {
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	}
	switch (actionId) {
	// Actions 178 and 314 both start the distraction.
	case 178:
	case 314:
		handleVovezodiDistraction();
		return true;
	case 301:
		setRoomState(*this, 1071);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 303:
		// This exit leads to room state 1090 only once he is gone; before that, only a speech line
		// plays.
		if (vovezodiGone())
			setRoomState(*this, 1090);
		else
			beginSecondarySpeechLine(2, 0);
		return true;
	case 304:
		beginSecondarySpeechLine(3, 0);
		return true;
	case 305:
		runVovezodiConversation();
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1080::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
