/*
 * Runs room 4070, where Dracula stays hidden until the trophy base is opened and then idles on his
 * own layer with blinks and random spoken lines. Four layers come from kLayerSpecs. The free layer
 * plays the blocking clips, and while one is visible the idle animation pauses. Walking across x
 * 600 redraws the base framebuffer with a different block list and reloads the hotspots. Actions
 * go to sequences that read and write chapter 4 room flags, and most of them stop any idle speech
 * first.
 */
#include "chapter4/scene4070.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/remembered_items.h"
#include "console.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"


namespace Velmora {

namespace C4 = Chapter4;

// Frame map for the free-layer clips of chunk 13, sprite 19. The opening plays positions 0–4 and
// the rise 0–10. The rest plays 13–35 when a part is granted, otherwise 25–35, and both end on
// frame 0.
const uint8 kFrankensteinRewardFrameMap[36] = {0,  1,  2,  3,  4,  8,  9,  10, 9, 8, 4, 5, 6, 7, 8, 9, 10, 11,
                                               12, 13, 14, 15, 16, 17, 18, 4,  8, 9, 10, 9, 8, 4, 3, 2, 1,  0};

namespace {

const uint16 kRoom = 4070;
// Milliseconds per frame for the flicker and loop tracks and for most clips.
const uint32 kFrameMillis = 75;

// Indices into kLayerSpecs and the layer stack, so their order must match that table.
const uint32 kFlickerLayer = 0;
const uint32 kLoopLayer = 1;
const uint32 kDraculaLayer = 2;
const uint32 kFreeLayer = 3;

// Passed as the Dracula layer's frame map. The trailing zeros pad it to 32 entries.
const uint8 kDraculaFrameMap[] = {1,  2,  3,  3,  2,  1,  3,  4,  5,  6, 11, 1, 7, 8, 9, 10,
                                  12, 13, 14, 15, 16, 17, 18, 19, 1, 0, 0,  0, 0, 0, 0, 0};
const uint8 kDraculaRest = 11;
const uint8 kDraculaBlink = 15;

// One animation layer's setup, used both when the scene is built and when resetAnimationLayers
// rebuilds the stack.
struct LayerSpec {
	uint32 chunk;
	uint16 sprite;
	const uint8 *map;
	uint32 mapLength;
	bool visible;
	uint8 frame;
};
// The fourth entry is the free layer: it has no chunk and starts hidden, and playFreeLayerClip
// loads content into it.
const LayerSpec kLayerSpecs[] = {
	{11, 2, nullptr, 0, true, 0},
	{12, 26, nullptr, 0, true, 0},
	{9, 20, kDraculaFrameMap, sizeof(kDraculaFrameMap), false, kDraculaRest},
	{0, 0, nullptr, 0, false, 0},
};

// Both 20-entry tables are stepped together by the treatment clip, whose lastFrame is 19. Dracula
// holds frame 0 for the first eleven steps and then runs 16–24.
const uint8 kSlimmingActorFrames[] = {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 3, 3, 3, 2, 1, 0, 0, 0, 0};
const uint8 kSlimmingDraculaFrames[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24};
// Has 21 entries for the clip's lastFrame of 20.
const uint8 kTreatmentClipFrames[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0};

// An actor x above this counts as the right side; the preview pose at x 750 is right, and x 315 is
// left.
const int kSideX = 600;
const uint16 kCrossingSample = 60;
// Speech anchor and text colour components for Dracula's dialogue lines.
const uint16 kDraculaX = 455, kDraculaY = 167;
const uint8 kDraculaColour[3] = {10, 25, 63};
const uint16 kPartX = 732, kPartY = 173;

// Dialogue rows for conversation 98. Records 3, 77 and 78 are switched off again by
// kWithheldRecords and reopened by story flags.
const RoomDialogueRow kDraculaDialogue[] = {
	{0, 2, 2, 3, 0, 1},    {1, 3, 3, 3, 0, 1},    {2, 4, 4, 1, 0, 1},    {3, 5, 5, 1, 1, 1},
	{4, 6, 6, 1, 2, 1},    {5, 7, 7, 0, 0, 0},    {70, 8, 8, 3, 0, 1},   {71, 9, 9, 3, 0, 1},
	{72, 10, 10, 3, 0, 1}, {73, 11, 11, 2, 0, 0}, {77, 12, 12, 3, 1, 1}, {78, 13, 13, 3, 1, 1},
	{79, 14, 14, 3, 1, 1}, {80, 15, 15, 2, 0, 0}, {84, 16, 16, 3, 2, 1}, {85, 17, 17, 3, 2, 1},
	{86, 18, 18, 3, 2, 1}, {87, 19, 19, 3, 2, 1}, {88, 15, 15, 2, 0, 0},
};
const uint32 kWithheldRecords[] = {3, 77, 78};

} // namespace

// Builds all four layers. The loop layer is set to frame 0 only when the loop track was actually
// added.
Scene4070::Scene4070(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const LayerSpec &spec : kLayerSpecs)
		appendSceneLayer(kSceneStratumBehindActor, spec.chunk, spec.sprite, spec.map, spec.mapLength, spec.visible,
		                 spec.frame);
	_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, 25, kFrameMillis);
	if (_loopTrackIndex >= 0)
		_layerStack.setLayerFrame(kLoopLayer, 0);
	// The flicker track picks random frames 0–1 and exists only if the flicker layer is active.
	if (_layerStack.activeLayer(kFlickerLayer)) {
		RealtimeAnimationTracks::Track track;
		track.mode = RealtimeAnimationTracks::kRandom;
		track.layerIndex = kFlickerLayer;
		track.lastFrame = 1;
		track.frameMillis = kFrameMillis;
		_flickerTrackIndex = (int32)_animationTracks.appendTrack(track);
		_layerStack.setLayerFrame(kFlickerLayer, 0);
	}
	// The ambience archive depends on the demo build; prepareCustomGameplayLoop sets it again.
	_ambiencePlayer.setArchive(Common::Path(engine->isDemo() ? "RESOURCE.S0D" : "RESOURCE.S04"));
}

Scene4070::~Scene4070() {
	// Stops the looping ambience sample that advanceCustomGameplayLoop keeps restarting.
	_ambiencePlayer.stop();
}

// Either flag is enough. runCustomEntrySequence resyncs the out flag from the stage on each entry.
bool Scene4070::draculaOut() {
	return roomFlag(*this, C4::kFlagDraculaOut) != 0 || roomFlag(*this, C4::kFlagDraculaStage) >= 3;
}

AmbientAudioProfile Scene4070::ambientAudioProfile() const {
	return createRandomAmbientAudioProfile(15, 5, 8, 25, 11, 5, 100, 50);
}

// Called whenever Dracula returns to rest, so the blink timer and the 100 ms idle accumulator
// start from zero.
void Scene4070::resetIdleTimers() {
	_draculaBlinkTimer.reset(125);
	_draculaIdleElapsedMillis = 0;
}

// Rebuilds the four layers from kLayerSpecs and restarts both tracks. Dracula is shown only when
// he is out and his sprite has content, and all idle and dialogue state is cleared.
void Scene4070::resetAnimationLayers() {
	Common::Array<SceneLayerStack::LayerState> &layers = _layerStack.layers();
	layers.resize(ARRAYSIZE(kLayerSpecs));
	for (uint32 i = 0; i < ARRAYSIZE(kLayerSpecs); i++) {
		const LayerSpec &spec = kLayerSpecs[i];
		SceneLayerStack::LayerState &layer = layers[i];
		layer.active = true;
		layer.defaultStratum = layer.stratum = kSceneStratumBehindActor;
		layer.defaultVisible = spec.visible;
		layer.defaultFrame = spec.frame;
		layer.sprite.arenaChunk = spec.chunk;
		layer.sprite.spriteParameter = spec.sprite;
		layer.sprite.frameMap = spec.map;
		layer.sprite.frameMapLength = spec.mapLength;
		_layerStack.resetLayerToDefaults(i);
	}
	restartLayerLoopTrack(*this, _flickerTrackIndex);
	restartLayerLoopTrack(*this, _loopTrackIndex);
	SceneLayerStack::LayerState &dracula = layers[kDraculaLayer];
	dracula.sprite.visible = draculaOut() && dracula.sprite.hasContent();
	resetIdleTimers();
	_draculaIdleMode = 0;
	_draculaLayerHidden = false;
	_draculaDialogueActive = false;
}

// Runs before each hotspot rebuild, so that the change made to item 6 below starts from the
// remembered map.
void Scene4070::rememberOriginalColorMap() {
	RememberedItems::remember(*this, _originalColorItemMap);
}

void Scene4070::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	rememberOriginalColorMap();
	setActiveActorPose(750, 360, 4, 0);
	// Side is derived from the pose just set: x 750 > 600 gives the right side.
	_actorOnRightSide = _activeActorX > kSideX;
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene4070::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	_ambiencePlayer.setArchive(Common::Path(_engine->isDemo() ? "RESOURCE.S0D" : "RESOURCE.S04"));
	_actorOnRightSide = _activeActorX > kSideX;
	applySceneStateToHotspotsAndPatches(0xFF);
}

// --- Story state and drawing ------------------------------------------------------------------

bool Scene4070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Without a loaded palette mask nothing is rebuilt. Code 0 only redraws the base, code 1 only
	// reloads hotspots, and 0xFF does both and also rebuilds the region table and walkable mask.
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	rememberOriginalColorMap();
	if (code == 0 || code == 0xFF) {
		restoreBaseFramebufferFromOriginal();
		// Block list 6 is drawn for the right side, 7 for the left.
		drawArenaBlockList(*this, _actorOnRightSide ? 6 : 7, _surfaces.baseFramebuffer);
	}
	if (code != 1 && code != 0xFF)
		return true;
	_surfaces.workingPaletteMask = _surfaces.loadedPaletteMask;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	// With restored content enabled and a mask longer than 333 entries, entry 333 is overwritten
	// before hotspots load.
	if (_engine->restoredContentEnabled() && working.size() > 333)
		working[333] = 4;
	const bool out = draculaOut();
	// While Dracula is still hidden, entry 6 of the remembered item map is set to 0.
	if (!out)
		RememberedItems::set(*this, _originalColorItemMap, 6, 0);
	_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
	// Global record 30 gets movement mode 0 once Dracula is out, 1 before.
	_hotspotTable.setVerbMovementModeByGlobalRecordIndex(30, out ? 0 : 1);
	if (code == 0xFF) {
		const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
		// Copies the loaded mask into the region table and pads with zeros where the mask is
		// shorter.
		for (uint32 i = 0; i < _surfaces.regionTable.size(); i++)
			_surfaces.regionTable[i] = i < loaded.size() ? loaded[i] : 0;
		rebuildWalkablePaletteMask();
	}
	return true;
}

// Acts only on a change of side. For example, an actor moving from x 590 to 610 redraws the base
// with list 6. The crossing sample plays only when called from the gameplay loop.
void Scene4070::followActorSide(int x, bool withSample) {
	const bool right = x > kSideX;
	if (right == _actorOnRightSide)
		return;
	_actorOnRightSide = right;
	applySceneStateToHotspotsAndPatches(0);
	if (withSample)
		playRoomSample(*this, kCrossingSample, 50);
}

void Scene4070::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) {
	if (drawsActor)
		followActorSide(x, false);
	if (SceneLayerStack::LayerState *dracula = _layerStack.activeLayer(kDraculaLayer))
		dracula->sprite.visible = draculaOut() && !_draculaLayerHidden && dracula->sprite.hasContent();
}

void Scene4070::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	// Block 14 covers the actor only on the left side at y 389 or above; block 5 is always drawn
	// over.
	if (actorY <= 389 && !_actorOnRightSide)
		drawArenaBlockList(*this, 14, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, 5, _surfaces.sceneFramebuffer);
}

// --- Dracula's idle -----------------------------------------------------------------------

void Scene4070::setDraculaFrame(uint8 frame) {
	_layerStack.setLayerFrame(kDraculaLayer, frame);
}

// Restarts the looping ambience whenever it has stopped: sample 14 in the demo, 51 otherwise.
void Scene4070::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceDraculaIdle(elapsedMs);
	followActorSide(_activeActorX, true);
	if (!_ambiencePlayer.isPlaying())
		_ambiencePlayer.playSampleLooping(_engine->isDemo() ? 14 : 51, 100);
}

void Scene4070::advanceDraculaIdle(uint32 elapsedMs) {
	const SceneLayerStack::LayerState *free = _layerStack.activeLayer(kFreeLayer);
	const SceneLayerStack::LayerState *dracula = _layerStack.activeLayer(kDraculaLayer);
	// Idle pauses while there is no Dracula layer, he is not out, a free-layer clip is shown, an
	// overlay replaces the actor, or scripted (non-realtime) speech runs.
	if (!dracula || !draculaOut() || (free && free->sprite.visible) || _overlayPlayer.replacesActor ||
	    (_speech.primaryTalking && !_realtimeSpeech.active))
		return;
	_draculaIdleElapsedMillis += elapsedMs;
	// Works in 100 ms steps with the remainder carried: 250 ms gives two steps and keeps 50.
	for (; _draculaIdleElapsedMillis >= 100; _draculaIdleElapsedMillis -= 100) {
		const uint8 frame = dracula->sprite.frame;
		if (_draculaIdleMode == 0) {
			// In mode 0 a step does nothing unless no dialogue or speech is showing, the actor
			// stands still and roomRandom(*this, 49) returns 0.
			if (_draculaDialogueActive || _speech.secondaryOverlay.visible || _speech.primaryOverlay.visible ||
			    _activeActorWalking || roomRandom(*this, 49) != 0)
				continue;
			// Then mode 1 steps frames 0→1→2 before speaking. Otherwise mode 2 speaks at once.
			if (roomRandom(*this, 1) != 0) {
				_draculaIdleMode = 1;
				setDraculaFrame(0);
				continue;
			}
			_draculaIdleMode = 2;
			if (!startRealtimePrimarySpeechLine(18, (uint8)roomRandom(*this, 1), kDraculaX, kDraculaY,
			                                    kDraculaColour[0], kDraculaColour[1], kDraculaColour[2], 2, 1, 100))
				stopDraculaIdleSpeech();
		} else if (_draculaIdleMode == 1) {
			// Mode 2 has no branch: it waits for realtimeSpeechEnded to leave it.
			if (frame <= 1) {
				setDraculaFrame(frame + 1);
				continue;
			}
			_draculaIdleMode = 2;
			// If the line cannot start, idle is reset and the remaining steps are dropped.
			if (!startRealtimePrimarySpeechLine(18, (uint8)roomRandom(*this, 2), 412, 159, kDraculaColour[0],
			                                    kDraculaColour[1], kDraculaColour[2], 3, 2, 100)) {
				stopDraculaIdleSpeech();
				return;
			}
		} else if (_draculaIdleMode == 3) {
			// Mode 3 starts at frame 3 from realtimeSpeechEnded, steps 3→4→5, and on the step
			// after 5 returns to rest in mode 0.
			if (frame <= 4) {
				setDraculaFrame(frame + 1);
			} else {
				_draculaIdleMode = 0;
				setDraculaFrame(kDraculaRest);
				_draculaBlinkTimer.reset(125);
			}
		}
	}
	// Blinking runs only at rest in mode 0 with no one talking. Each timer tick closes an open
	// blink, or opens one from rest when roomRandom(*this, 14) is 0.
	if (_draculaIdleMode != 0 || _speech.primaryTalking)
		return;
	for (uint32 n = _draculaBlinkTimer.advance(elapsedMs); n > 0; n--) {
		const uint8 frame = _layerStack.activeLayer(kDraculaLayer)->sprite.frame;
		if (frame == kDraculaBlink)
			setDraculaFrame(kDraculaRest);
		else if (frame == kDraculaRest && roomRandom(*this, 14) == 0)
			setDraculaFrame(kDraculaBlink);
	}
}

// Cuts the realtime line short and returns Dracula to rest with fresh timers. Actions call it
// first so scripted speech does not overlap idle speech.
void Scene4070::stopDraculaIdleSpeech() {
	stopRealtimeSpeech();
	_draculaIdleMode = 0;
	setDraculaFrame(kDraculaRest);
	resetIdleTimers();
}

void Scene4070::realtimeSpeechEnded(uint8 line, bool notify) {
	if (line != 1 && line != 2)
		return;
	if (line == 2 && notify) {
		setDraculaFrame(3);
		_draculaIdleMode = 3;
	} else {
		setDraculaFrame(kDraculaRest);
		_draculaIdleMode = 0;
	}
	resetIdleTimers();
}

uint8 Scene4070::primarySpeechAnimationBaseFrame(uint8 group) const {
	// Group 1 is the part speech shown on the free layer (see showTalkingFrame). Group 3 starts at
	// 6, and all others at 11.
	return group == 1 ? 10 : group == 3 ? 6 : 11;
}

void Scene4070::showTalkingFrame(uint8 group, uint8 frame) {
	// Group 1 animates the free layer and is shown whenever it has content. Other groups use the
	// Dracula layer, shown only while he is out.
	const uint32 layer = group == 1 ? kFreeLayer : kDraculaLayer;
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	state->sprite.visible = state->sprite.hasContent() && (group == 1 || draculaOut());
	state->sprite.setFrame(frame);
}

void Scene4070::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Hook 1 moves the viewport 8 pixels left, clamped to the minimum. With the viewport 20 past
	// the minimum, three frames move it by 8, 8 and then 4.
	if (hook != 1)
		return;
	const uint16 minX = viewportMinX();
	setViewportX(viewportX() > minX + 8 ? (uint16)(viewportX() - 8) : minX);
}

void Scene4070::draculaSays(uint16 textId, uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, kDraculaX, kDraculaY, kDraculaColour[0],
	                                         kDraculaColour[1], kDraculaColour[2], 0);
}

// --- Entry and actions ------------------------------------------------------------------------

void Scene4070::runCustomEntrySequence() {
	// Keeps the out flag in step with the stage, so stage 3 or more means Dracula is out on
	// arrival.
	roomFlag(*this, C4::kFlagDraculaOut) = roomFlag(*this, C4::kFlagDraculaStage) > 2 ? 1 : 0;
	resetAnimationLayers();
	// The entry path starts at x 935, so the side is set to right before the base is drawn.
	_actorOnRightSide = true;
	applySceneStateToHotspotsAndPatches(0xFF);
	runEntryPath(935, 314, 4, 750, 360);
	uint8 &remarked = roomFlag(*this, C4::kFlag4070EntryRemark);
	// The remark flag is set only if the line finished, so an interrupted remark plays again on
	// the next entry.
	if (roomInterrupted(*this) || remarked != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		remarked = 1;
}

bool Scene4070::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{302, 1},  {303, 2},  {304, 3},  {306, 5},  {307, 6},
	                                      {309, 7},  {310, 8},  {312, 10}, {313, 11}, {314, 12},
	                                      {315, 13}, {316, 14}, {317, 15}};
	// Plain remarks are tried first; only unmatched ids reach the switch.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		setRoomState(*this, C4::kState4100From4070);
		return true;
	case 305:
		runTrophyBaseOpenAction();
		return true;
	case 308:
		runDraculaDialogue();
		return true;
	case 311:
		// Text 8 on the right side, 9 on the left.
		beginSecondarySpeechLine(_actorOnRightSide ? 8 : 9, 0);
		return true;
	case 318:
		runSlimmingTreatmentSequence();
		return true;
	case 319:
		if (_draculaIdleMode != 0)
			stopDraculaIdleSpeech();
		beginSecondarySpeechLine(17, 0);
		// Dracula answers only when the player holds the answer item and the player's line was not
		// interrupted.
		if (hasInventoryItem(C4::kItemDraculaAnswer) && !roomInterrupted(*this))
			draculaSays(17, 1);
		return true;
	default:
		return false;
	}
}

// --- Sequences -------------------------------------------------------------------------------

void Scene4070::playFreeLayerClip(BlockingSequence &sequence, uint32 chunk, uint16 sprite, const uint8 *map,
                                  uint32 mapLength, AnimationFrameRange &range, bool clearWhenDone) {
	// Every free-layer clip is unskippable and waits after its last frame.
	range.allowSkip = false;
	range.waitsAfterLastFrame = true;
	sequence.resourceLayerFrames(kFreeLayer, chunk, sprite, map, mapLength, range, clearWhenDone);
}

void Scene4070::runTrophyBaseOpenAction() {
	// Reaching the stage checks means stage is 0–2, since stage 3 or more counts as out. Stage 1
	// advances to 2, and both then run the part grant.
	if (draculaOut()) {
		beginSecondarySpeechLine(4, 4);
		return;
	}
	uint8 &stage = roomFlag(*this, C4::kFlagDraculaStage);
	if (stage == 0) {
		runTrophyBaseOpening();
		return;
	}
	if (stage == 1)
		stage = 2;
	runFrankiePartGrantSequence();
}

void Scene4070::runTrophyBaseOpening() {
	const bool replaced = _overlayPlayer.replacesActor;
	// Lets the clip replace the actor; the previous value is restored after the clips whether or
	// not they were cut short.
	_overlayPlayer.replacesActor = true;
	BlockingSequence sequence(*this);
	AnimationFrameRange open;
	open.lastFrame = 4;
	open.frameMillis = kFrameMillis;
	playFreeLayerClip(sequence, 13, 19, kFrankensteinRewardFrameMap, sizeof(kFrankensteinRewardFrameMap), open, true);
	if (viewportX() > viewportMinX()) {
		// Scroll frames round up: a 20-pixel offset gives n = 3, and hook 1 runs on each frame.
		const uint32 n = (viewportX() - viewportMinX() + 7) / 8;
		AnimationFrameRange scroll;
		scroll.lastFrame = n - 1;
		scroll.frameMillis = 10;
		scroll.fixedImage = 4;
		AnimationFrameEvent hook = hookFrameEvent(-1, 1);
		hook.everyFrame = true;
		scroll.events.push_back(hook);
		playFreeLayerClip(sequence, 13, 19, kFrankensteinRewardFrameMap, sizeof(kFrankensteinRewardFrameMap), scroll,
		                  true);
	}
	_overlayPlayer.replacesActor = replaced;
	// An aborted sequence returns before any flag changes, so the opening can be tried again.
	if (!sequence.canRun())
		return;
	sequence.sound(48, 100);
	AnimationFrameRange lid;
	lid.lastFrame = 30;
	lid.frameMillis = 100;
	lid.events.push_back(sampleFrameEvent(17, 49, 100, false));
	// The resident effect is copied so the same event also fires at frame 24.
	AnimationFrameEvent effect = sampleFrameEvent(21, 4, 100, false);
	effect.kind = AnimationFrameEvent::kResidentEffect;
	lid.events.push_back(effect);
	effect.frame = 24;
	lid.events.push_back(effect);
	lid.events.push_back(sampleFrameEvent(28, 50, 100, false));
	playFreeLayerClip(sequence, 8, 31, nullptr, 0, lid, true);
	if (!sequence.canRun())
		return;
	// Dracula is out from here on; hotspots reload with code 1 without redrawing the base.
	roomFlag(*this, C4::kFlagDraculaOut) = 1;
	applySceneStateToHotspotsAndPatches(1);
	if (SceneLayerStack::LayerState *dracula = _layerStack.activeLayer(kDraculaLayer)) {
		dracula->sprite.frame = kDraculaRest;
		dracula->sprite.previousImage = dracula->sprite.image();
		dracula->sprite.visible = true;
	}
	draculaSays(4, 1);
	walkActiveActorTo(753, 322, 1, 0, false);
	walkActiveActorTo(315, 366, 1, 0, false);
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(4, 2);
}

void Scene4070::runFrankiePartGrantSequence() {
	uint8 &countA = roomFlag(*this, C4::kFlagPartsGivenA);
	uint8 &countB = roomFlag(*this, C4::kFlagPartsGivenB);
	// The larger of the two counters decides which part comes next. A grant needs no pending part
	// and a count of at most 2, so kFrankensteinPartItems is indexed 0–2.
	const uint8 count = MAX(countA, countB);
	const bool grants = roomFlag(*this, C4::kFlagPartGranted) == 0 && count <= 2;
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	BlockingSequence sequence(*this);
	AnimationFrameRange rise;
	rise.lastFrame = 10;
	rise.frameMillis = kFrameMillis;
	playFreeLayerClip(sequence, 13, 19, kFrankensteinRewardFrameMap, sizeof(kFrankensteinRewardFrameMap), rise,
	                  false);
	if (!sequence.canRun()) {
		// The rise clip keeps its last frame, so an abort must clear the free layer itself.
		clearSceneLayer(kFreeLayer);
		_overlayPlayer.replacesActor = replaced;
		return;
	}
	AnimationFrameRange rest;
	rest.frameMillis = kFrameMillis;
	rest.firstFrame = grants ? 13 : 25;
	rest.lastFrame = 35;
	beginPrimarySpeechLineWithAnimationGroup(grants ? 22 : 102, grants ? (uint8)(2 * count) : 0, kPartX, kPartY, 63,
	                                         63, 63, 1);
	if (grants)
		rest.events.push_back(sampleFrameEvent(24, 1, 100, false));
	playFreeLayerClip(sequence, 13, 19, kFrankensteinRewardFrameMap, sizeof(kFrankensteinRewardFrameMap), rest, true);
	_overlayPlayer.replacesActor = replaced;
	if (!grants) {
		// A refusal only redraws the final frame when the sequence still runs.
		if (sequence.canRun()) {
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
		}
		return;
	}
	if (!sequence.canRun())
		return;
	if (!hasInventoryItem(kFrankensteinPartItems[count]))
		addInventoryItem(kFrankensteinPartItems[count]);
	setActiveActorPose(753, 322, 3, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	beginSecondarySpeechLine(22, (uint8)(2 * count + 1));
	if (roomInterrupted(*this))
		return;
	// Both counters and the granted flag change only after the reply finishes, so an interruption
	// leaves the part to be granted again.
	countA = countB = (uint8)(count + 1);
	roomFlag(*this, C4::kFlagPartGranted) = 1;
}

void Scene4070::runSlimmingTreatmentSequence() {
	if (_draculaIdleMode != 0)
		stopDraculaIdleSpeech();
	if (!hasInventoryItem(C4::kItemSlimming) || !draculaOut()) {
		beginSecondarySpeechLine(16, 0);
		return;
	}
	beginSecondarySpeechLine(16, 0);
	// Value copies of both masks. They are restored on every exit, because both are set to 1 so
	// the scripted walks ignore the floor.
	const Common::Array<byte> regions = _surfaces.regionTable;
	const Common::Array<byte> walkable = _surfaces.walkableMask;
	auto restoreMasks = [&]() {
		_surfaces.regionTable = regions;
		_surfaces.walkableMask = walkable;
	};
	for (byte &b : _surfaces.regionTable)
		b = 1;
	for (byte &b : _surfaces.walkableMask)
		b = 1;
	if (!walkActiveActorTo(315, 366, 1, 0, false) || !walkActiveActorTo(389, 347, 1, 0, false)) {
		restoreMasks();
		return;
	}
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	BlockingSequence sequence(*this);
	AnimationFrameRange treat;
	treat.lastFrame = 19;
	treat.frameMillis = kFrameMillis;
	treat.frameMap = kSlimmingActorFrames;
	treat.frameMapLength = sizeof(kSlimmingActorFrames);
	AnimationFrameEvent dracula;
	dracula.kind = AnimationFrameEvent::kLayerFrameTable;
	dracula.everyFrame = true;
	dracula.layerIndex = kDraculaLayer;
	dracula.frameTable = kSlimmingDraculaFrames;
	dracula.frameTableLength = sizeof(kSlimmingDraculaFrames);
	treat.events.push_back(dracula);
	// The actor clip drives Dracula's frames through the per-frame table event.
	playFreeLayerClip(sequence, 15, 14, nullptr, 0, treat, true);
	_overlayPlayer.replacesActor = replaced;
	if (!sequence.canRun()) {
		restoreMasks();
		return;
	}
	setDraculaFrame(kDraculaRest);
	// The item is used up even if the walk back is interrupted afterwards.
	removeInventoryItem(C4::kItemSlimming);
	playRoomSample(*this, 1, 100);
	const bool walked = walkActiveActorTo(315, 366, 1, 0, false);
	restoreMasks();
	if (!walked)
		return;
	draculaSays(16, 1);
	// Dracula's layer stays hidden during the chunk 10 clip, through prepareCustomComposite.
	_draculaLayerHidden = true;
	AnimationFrameRange clip;
	clip.lastFrame = 20;
	clip.frameMillis = 100;
	clip.frameMap = kTreatmentClipFrames;
	clip.frameMapLength = sizeof(kTreatmentClipFrames);
	playFreeLayerClip(sequence, 10, 19, nullptr, 0, clip, true);
	_draculaLayerHidden = false;
	setDraculaFrame(kDraculaRest);
	// Only a sequence that can finalize marks the thrown object.
	if (sequence.canFinalize())
		roomFlag(*this, C4::kFlagThrownObject) = 1;
}

void Scene4070::initializeDraculaDialogueRecords(Common::Array<DialogueChoiceRecord> &records) {
	fillRoomDialogueRecords(records, kDraculaDialogue, ARRAYSIZE(kDraculaDialogue));
	// Withheld records are reopened by flags: the Gwendolyn talk opens 3 and 78, and the 4060 talk
	// opens 3 and 77.
	for (uint32 index : kWithheldRecords)
		records[index].isAvailable = 0;
	if (roomFlag(*this, C4::kFlagGwendolynTalk) != 0)
		records[3].isAvailable = records[78].isAvailable = 1;
	if (roomFlag(*this, C4::kFlag4060Talked) != 0)
		records[3].isAvailable = records[77].isAvailable = 1;
}

void Scene4070::runDraculaDialogue() {
	if (_draculaIdleMode != 0)
		stopDraculaIdleSpeech();
	const uint8 stage = roomFlag(*this, C4::kFlagDraculaStage);
	// Stage 3 or more goes to the later conversation; stages 1–2, or a Dracula still hidden, do
	// nothing.
	if (stage >= 3) {
		runLaterDraculaConversation();
		return;
	}
	if (stage != 0 || !draculaOut())
		return;
	uint8 &greeted = roomFlag(*this, C4::kFlagDraculaGreeted);
	// Variant 0 the first time, 1 afterwards. The greeted flag is set only after both lines
	// finish.
	const uint8 greeting = greeted == 0 ? 0 : 1;
	beginSecondarySpeechLine(98, greeting);
	if (!roomInterrupted(*this))
		draculaSays(99, greeting);
	if (roomInterrupted(*this))
		return;
	greeted = 1;
	Common::Array<DialogueChoiceRecord> records;
	initializeDraculaDialogueRecords(records);
	// Blocks new idle speech from starting while the menu runs.
	_draculaDialogueActive = true;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(98, line); };
	hooks.otherSays = [this](uint8 reply, uint8) { draculaSays(99, reply); };
	// The effect hook reports true only for effect 1.
	hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(98, 7);
		if (!roomInterrupted(*this))
			draculaSays(99, 7);
	};
	runRoomConversation(*this, 98, records, hooks);
	_draculaDialogueActive = false;
}

void Scene4070::runLaterDraculaConversation() {
	beginSecondarySpeechLine(19, 0);
	if (!roomInterrupted(*this))
		draculaSays(19, 1);
	if (roomInterrupted(*this) || !walkActiveActorTo(200, 470, 3, 0, false))
		return;
	beginSecondarySpeechLine(19, 2);
	uint8 &stage = roomFlag(*this, C4::kFlagDraculaStage);
	// Only stage 3 advances, to 4, after the player's counter line finishes.
	if (roomInterrupted(*this) || stage != 3)
		return;
	uint8 &counter = roomFlag(*this, C4::kFlagSharedCounter);
	beginStaticSecondarySpeechLine(212, counter);
	if (roomInterrupted(*this))
		return;
	// The shared counter saturates: 254 becomes 255 and then stays at 255.
	if (counter != 255)
		counter++;
	stage = 4;
}

} // namespace Velmora
