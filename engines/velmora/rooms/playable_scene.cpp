/*
 * Runs one playable room: the constructor wires the scene's subsystems to the engine and records
 * the gameplay state it was entered with, and that entry state is what later decides whether the
 * engine's current state still belongs to this room. The pose helpers copy the active actor's
 * position between the scene and the engine's GameplayState, so a saved pose is restored when the
 * loop starts and rewritten every tick. The light-zone code relights the actor's palette entries
 * from the room mask and metadata. prepareGameplayLoop is called before the loop; each tick then
 * calls advanceGameplayLoop and presentGameplayFrame, while animation frames are dispatched
 * through handleAnimationFrameEvent.
 */
#include "rooms/playable_scene.h"

#include "common/events.h"
#include "backend/system.h"

#include "gameplay_state.h"
#include "scene_table.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

// A gameplay state that didLeaveSceneAfterLoop never treats as leaving the room.
const uint16 kDemoEndState = 255;
// Sizes the constructor passes to the path controller, together with the default step-delta table.
const uint32 kBoundaryCandidates = 1323;
const uint32 kRouteBytes = 8379;
const uint32 kRegionCount = 21;
const uint32 kCandidatesPerRegionPair = 3;
const uint32 kRouteLength = 19;

// Light zones: the brightness and lit-colour tables of the palette mask, the
// offsets of the metadata, and the actor colours they relight.
const uint32 kMaskBrightnessZones = 768;
// The mask holds one byte per palette colour p in each table: mask[768 + p] is the brightness zone
// and mask[1024 + p] is the lit-colour zone, so the mask must hold 1280 bytes.
const uint32 kMaskLitColourZones = 1024;
const uint32 kMaskLightTablesEnd = 1280;
// Metadata layout: signed brightness offsets for zones 0..20 fill bytes 42..62. Lit-colour zones
// 0..30 take two bytes each at 63..124, which is why 125 bytes are needed.
const uint32 kMetadataBrightnessOffsets = 42;
const uint32 kMetadataLitColourZones = 63;
const uint32 kMetadataLightTablesEnd = 125;
const uint8 kMaxBrightnessZone = 20;
const uint8 kMaxLitColourZone = 30;
// The actor colours start at palette entry 208, which is byte 624. The 75 base bytes cover 25
// entries, 208..232.
const uint32 kActorColoursStart = 208 * 3;
const uint32 kActorBaseColourBytes = 75;
// Lit-colour mode 1 writes the first row of palette entries and mode 2 writes the second.
const uint8 kZoneLitColours[2][5] = {{224, 225, 226, 227, 214}, {228, 229, 230, 231, 232}};
// After relighting, the first four lit colours (12 bytes) are copied to entries 220..223.
const uint8 kZoneCopyTarget = 220;

// Palette channels here are 6-bit, so each result is held to 0..63; for example 70 becomes 63 and
// -3 becomes 0.
uint8 clamp6(int v) {
	return (uint8)CLIP(v, 0, 63);
}

} // namespace

// _entryState keeps the gameplay state at construction time; every later "still in this room" test
// compares against it. The random source is named after the scene number.
PlayableScene::PlayableScene(VelmoraEngine *engine, const PlayableSceneConfig &config)
    : _engine(engine), _config(config), _entryState(engine->gameplayState().gameplayState),
      _panelArt(engine->gameStrings()),
      _textStore(&engine->textTranslation()),
      _residentEffects(engine->isDemo() && engine->getPlatform() == Common::kPlatformWindows,
                       engine->positionalAudioEnabled()),
      _random(Common::String::format("scene%u", config.sceneNumber)), _animationTracks(&_layerStack),
      _animationPlayer(this),
      _speech(engine->getLanguage(), engine->hasSpeechData(), engine->positionalAudioEnabled()),
      _realtimeSpeechPlayer(engine->getLanguage(), engine->hasSpeechData(), engine->positionalAudioEnabled()) {
	// The actor starts at the config's default pose, and the viewport starts by following that X.
	_viewportFollowX = config.defaultActorPose.x;
	_activeActorX = config.defaultActorPose.x;
	_activeActorY = config.defaultActorPose.y;
	_activeActorFacing = config.defaultActorPose.facing;
	memset(_captionColours, 0, sizeof(_captionColours));

	_surfaces.initialize(768, 1792, 256, 256, 21, kActorBaseColourBytes);
	_speech.initialize(kSecondarySpeechColour, kPrimarySpeechColour);
	// These are the same reset values that prepareGameplayLoop and initializeDefaultPreviewState
	// use.
	_speech.resetRuntimeState(0xFF, 7);

	// The actor banks are sized to their full fixed capacity up front.
	_actorBanks.body.pixels.resize(SceneActorBanks::kAnimationCount * SceneActorBanks::kBodyBlockSize);
	_actorBanks.body.descriptors.resize(SceneActorBanks::kBodyDescriptorCount);
	_actorBanks.facePixels.resize(SceneActorBanks::kAnimationCount * SceneActorBanks::kFaceBlockSize);
	_actorBanks.faceDescriptors.resize(SceneActorBanks::kFaceDescriptorCount);

	_pathController.initialize(kBoundaryCandidates, kRouteBytes, kRegionCount, kCandidatesPerRegionPair,
	                           kRouteLength, defaultActorPathStepDeltaTable(), defaultActorPathStepDeltaTableSize());
	// Room scratch memory starts zeroed; initializeDefaultPreviewState zeroes it again.
	memset(_roomScratch, 0, sizeof(_roomScratch));
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));
}

PlayableScene::~PlayableScene() {}

// --- Pose and state ---------------------------------------------------------------

bool PlayableScene::hasSavedActiveActorPoseForCurrentState() const {
	// A saved pose counts only when it was recorded for exactly the current gameplay state and
	// that state belongs to this room.
	const GameplayState &state = _engine->gameplayState();
	return state.hasSavedActorPose && state.savedActorPoseState == state.gameplayState &&
	       isGameplayStateInScene(_entryState, state.gameplayState);
}

void PlayableScene::setActiveActorPose(int x, int y, uint8 facing, uint8 cel) {
	_activeActorX = x;
	_activeActorY = y;
	_activeActorFacing = facing;
	_activeActorCel = cel;
	// The region is recomputed so that it always matches the new position.
	_activeActorRegion = paletteRegionAt(x, y);
}

void PlayableScene::restoreActiveActorPoseFromGameState() {
	if (!hasSavedActiveActorPoseForCurrentState())
		return;
	const GameplayState &state = _engine->gameplayState();
	setActiveActorPose(state.savedActorX, state.savedActorY, state.savedActorFacing, state.savedActorCel);
	// The upper bound is MAX(min, max), so inverted bounds collapse to the minimum. For example,
	// with min 0, max 384 and a saved value of 500, the viewport becomes 384.
	_viewportX = CLIP<uint16>(state.savedViewportX, _viewportMinX, MAX(_viewportMinX, _viewportMaxX));
}

void PlayableScene::syncActiveActorPoseToGameState() {
	GameplayState &state = _engine->gameplayState();
	// Once the state has left the room, the saved pose is dropped so that nothing restores it
	// later.
	if (!isGameplayStateInScene(_entryState, state.gameplayState)) {
		state.hasSavedActorPose = false;
		return;
	}
	state.hasSavedActorPose = true;
	state.savedActorPoseState = state.gameplayState;
	// Coordinates are clamped to the 1024 x 480 room picture; for example, X -5 is saved as 0 and
	// Y 600 as 479.
	state.savedActorX = (uint16)CLIP<int32>(_activeActorX, 0, 1023);
	state.savedActorY = (uint16)CLIP<int32>(_activeActorY, 0, 479);
	state.savedActorFacing = _activeActorFacing;
	state.savedActorCel = _activeActorCel;
	state.savedViewportX = _viewportX;
}

bool PlayableScene::didLeaveSceneAfterLoop() const {
	const uint16 state = _engine->gameplayState().gameplayState;
	// A quit or the demo-end state is not reported as leaving the room.
	if (_engine->shouldQuit() || state == kDemoEndState)
		return false;
	return !isGameplayStateInScene(_entryState, state);
}

bool PlayableScene::shouldExitGameplayLoop() const {
	// Unlike didLeaveSceneAfterLoop, any request to leave the current flow also ends the loop.
	return _engine->leaveCurrentFlowRequested() ||
	       !isGameplayStateInScene(_entryState, _engine->gameplayState().gameplayState);
}

bool PlayableScene::animationPlaybackShouldStop() const {
	return _engine->shouldLeaveCurrentFlow();
}

void PlayableScene::clearConcurrentPathState() {
	_concurrentPathActive = false;
	_activeActorWalking = false;
	_concurrentPathPlayerDirected = false;
	_concurrentPathFootstepSounded = false;
	_concurrentPathPendingAction = 0;
	_concurrentPathElapsedMillis = 0;
	_concurrentPathFrameMillis = 0;
	_concurrentPathNextFrame = 0;
}

void PlayableScene::resetAmbientState() {
	_ambientElapsedMs = 0;
	_ambientPreviousMusicCue = 0;
	_ambientSoundCue = 0;
	_ambientPreviousSoundCue = 0;
}

void PlayableScene::clearActionState() {
	_actionHotspotItem = 0;
	_actionInventoryItem = 0;
	_actionRelationItem = 0;
}

void PlayableScene::prepareGameplayLoop() {
	_skipRequested = false;
	_stepAdvanceRequested = false;
	_captionText.clear();
	clearConcurrentPathState();
	_actionRunning = false;

	// The player is stopped before finishRealtimeSpeech(false), so the line ends without
	// notification callbacks.
	_realtimeSpeechPlayer.stop();
	finishRealtimeSpeech(false);
	_speech.resetRuntimeState(0xFF, 7);

	_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
	_overlayPlayer.reset();
	resetAmbientState();

	// The room's own preparation runs first; then the saved pose is restored, the viewport follows
	// it, and the pose is written back at once.
	prepareCustomGameplayLoop();
	restoreActiveActorPoseFromGameState();
	_viewportFollowX = _activeActorX;
	syncActiveActorPoseToGameState();
}

void PlayableScene::initializeDefaultPreviewState() {
	_speech.resetRuntimeState(0xFF, 7);
	_overlayPlayer.reset();
	_layerStack.resetActiveLayersToDefaults();
	clearConcurrentPathState();
	resetAmbientState();
	_activeActorCel = 0;
	_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
	clearActionState();
	memset(_roomScratch, 0, sizeof(_roomScratch));
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));
	// Code 255 takes both default branches: the mask and hotspots are reloaded, and the
	// framebuffer is restored.
	applySceneStateToHotspotsAndPatches(255);
}

void PlayableScene::applySceneStateToHotspotsAndPatches(uint8 code) {
	// The room hook may take any code. Otherwise 0 reloads the mask and hotspots, 3 restores the
	// framebuffer, 255 does both, and other codes do nothing.
	if (applyCustomSceneStateToHotspotsAndPatches(code))
		return;
	if (code == 0 || code == 255) {
		_surfaces.workingPaletteMask = _surfaces.loadedPaletteMask;
		for (uint32 i = 0; i < _surfaces.regionTable.size(); i++)
			_surfaces.regionTable[i] = i < _surfaces.loadedPaletteMask.size() ? _surfaces.loadedPaletteMask[i] : 0;
		rebuildWalkablePaletteMask();
		_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	}
	if (code == 3 || code == 255)
		_surfaces.restoreBaseFramebufferFromOriginal();
}

// The region is read from the saved framebuffer's colour at (x, y) mapped through the region
// table; for example, (10, 2) reads pixel 10 + 2048 = 2058. Points outside the picture, or colours
// beyond the table, give region 0.
uint8 PlayableScene::paletteRegionAt(int x, int y) const {
	if (x < 0 || y < 0 || x >= 1024 || y >= 480 || _surfaces.regionTable.empty())
		return 0;
	const uint8 colour = _surfaces.savedFramebufferPixelAt((uint32)x + 1024u * (uint32)y);
	return colour < _surfaces.regionTable.size() ? _surfaces.regionTable[colour] : 0;
}

bool PlayableScene::shouldLoadArenaChunk(uint32 chunk) const {
	// The full game loads every chunk; the demo loads only chunks that its chunk table accepts.
	return !_engine->isDemo() || _resources.chunkTable.isValidChunk(chunk);
}

// --- Speech and audio that the runtime stops -----------------------------------------

bool PlayableScene::isPlayerActorSpeakingRealtime() const {
	// Speaker side 0 is the side treated as the player actor.
	return _realtimeSpeech.active && _realtimeSpeech.speakerSide == 0;
}

void PlayableScene::finishRealtimeSpeech(bool notify) {
	if (!_realtimeSpeech.active)
		return;
	// The line byte and group are taken before the reset because the steps below still need them.
	const uint8 lineByte = _realtimeSpeech.lineByte;
	const uint8 group = _realtimeSpeech.primaryGroup;
	_realtimeSpeech.active = false;
	_realtimeSpeech.elapsedMs = 0;
	_realtimeSpeech.partMs = 0;
	_realtimeSpeech.partIndex = 0;
	_realtimeSpeech.partCount = 0;
	_realtimeSpeech.lineByte = 0;
	// Side 0 clears the secondary overlay. Any other side clears the primary overlay and, when a
	// group is set, puts its animation back on its base frame.
	if (_realtimeSpeech.speakerSide == 0) {
		_speech.clearSecondaryOverlay();
		_speech.prepareSecondaryActorSpeech();
	} else {
		_speech.clearPrimaryOverlay();
	}
	if (_realtimeSpeech.speakerSide != 0 && group != 0xFF) {
		const uint8 base = primarySpeechAnimationBaseFrame(group);
		setPrimarySpeechAnimationFrame(group, base);
		_speech.stopPrimaryDialogueSpeech(0xFF, 7);
		if (notify)
			primarySpeechAnimationRestored(group, base);
	}
	// realtimeSpeechEnded receives the notify flag itself, even when notify is false.
	realtimeSpeechEnded(lineByte, notify);
}

bool PlayableScene::optionsMenuSpeechPreviewSampleId(uint16 &sampleId) const {
	uint16 record = 0;
	uint8 lines = 0;
	// This asks for static cue 0 of text 0; only the sample id is kept.
	return _textStore.getStaticSpeechCue(0, 0, record, lines, sampleId);
}

void PlayableScene::suspendAudioForOptionsMenu() {
	_realtimeSpeechPlayer.stop();
	finishRealtimeSpeech(false);
	// Every audio source the scene owns is stopped: realtime speech, the speech player, the
	// sound-bank players and the resident effects.
	_speech.player.stop();
	for (SoundBank0Player &player : _soundPlayers)
		player.stop();
	_residentEffects.stop();
}

Common::String PlayableScene::inventoryItemName(uint8 owner, uint8 item) const {
	if (owner != _config.inventoryOwnerIndex)
		return Common::String();
	const GameplayState &state = _engine->gameplayState();
	// Owner 0's item 95 takes name 114 when its item code is 64. An empty name falls through to
	// the default.
	if (owner == 0 && item == 95 && state.inventoryItemCodes[0][95] == 64) {
		const Common::String name = _textStore.inventoryItemName(114);
		if (!name.empty())
			return name;
	}
	if ((owner == 0 && item == 45) || (owner == 1 && item == 26)) {
		const uint8 f = state.sceneFlags[kFlagChangingItemState];
		// An odd flag value below 10 picks a name from base + f / 2. For example, owner 0 with f =
		// 3 gives 110, and owner 1 with f = 7 gives 38. Even values, or values of 10 and above,
		// use the plain name.
		if (f < 10 && (f & 1)) {
			const Common::String name = _textStore.inventoryItemName((uint8)((owner == 0 ? 109 : 35) + f / 2));
			if (!name.empty())
				return name;
		}
	}
	return _textStore.inventoryItemName(item);
}

// --- Light zones ---------------------------------------------------------------

void PlayableScene::updateActorPaletteForWorldPoint(int x, int y) {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	const Common::Array<byte> &base = _surfaces.actorBaseColours;
	const Common::Array<byte> &mask = _surfaces.workingPaletteMask;
	const Common::Array<byte> &metadata = _resources.metadata;
	// The palette must reach byte 698 (624 + 75 - 1); on any short table nothing is written.
	if (base.size() != kActorBaseColourBytes || palette.size() <= kActorColoursStart + kActorBaseColourBytes - 1 ||
	    mask.size() < kMaskLightTablesEnd || metadata.size() < kMetadataLightTablesEnd)
		return;
	// The base colours are written first, so a point outside the picture leaves the actor unlit.
	for (uint32 i = 0; i < kActorBaseColourBytes; i++)
		palette[kActorColoursStart + i] = base[i];
	// Only points of the room picture are relit.
	if (x < 0 || x >= 1024 || y < 0 || y >= 480)
		return;

	const uint8 p = _surfaces.savedFramebufferPixelAt((uint32)x + 1024u * (uint32)y);
	const uint8 zone = mask[kMaskBrightnessZones + p];
	// Zones above 20 get no offset; the metadata byte is signed. For example, base 60 with an
	// offset of +5 gives 63.
	const int d = zone <= kMaxBrightnessZone ? (int8)metadata[kMetadataBrightnessOffsets + zone] : 0;
	for (uint32 i = 0; i < kActorBaseColourBytes; i++)
		palette[kActorColoursStart + i] = clamp6(base[i] + d);

	const uint8 litZone = mask[kMaskLitColourZones + p];
	if (litZone > kMaxLitColourZone)
		return;
	// Each lit-colour zone has a mode byte followed by a signed offset that is added to the
	// brightness offset d.
	const uint8 mode = metadata[kMetadataLitColourZones + 2 * litZone];
	if (mode != 1 && mode != 2)
		return;
	const int d2 = d + (int8)metadata[kMetadataLitColourZones + 2 * litZone + 1];
	const uint8 *colours = kZoneLitColours[mode - 1];
	for (uint k = 0; k < 5; k++)
		for (uint j = 0; j < 3; j++)
			palette[colours[k] * 3 + j] = clamp6(base[3 + 3 * k + j] + d2);
	memmove(&palette[kZoneCopyTarget * 3], &palette[colours[0] * 3], 12);
}

// --- Blocking-step events ------------------------------------------------------------

bool PlayableScene::pollEvents(bool allowSkip) {
	// Each poll clears the step request. Escape only skips, while a fresh Return, keypad Enter or
	// Space press both skips and advances a step. Key repeats never advance, and keys are ignored
	// entirely when allowSkip is false.
	_stepAdvanceRequested = false;
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN:
			if (!allowSkip)
				break;
			if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
				_skipRequested = true;
				return true;
			}
			if (!event.kbdRepeat &&
			    (event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER ||
			     event.kbd.keycode == Common::KEYCODE_SPACE)) {
				_skipRequested = true;
				_stepAdvanceRequested = true;
				return true;
			}
			break;
		default:
			// Here the frame is not redrawn after the main menu.
			if (handleHostFlowEvent(event, false))
				return true;
			break;
		}
	}
	return false;
}

bool PlayableScene::handleHostFlowEvent(const Common::Event &event, bool presentAfterMenu) {
	switch (event.type) {
	// Mouse moves only update the cursor. Quit and return-to-launcher end the step. After the main
	// menu the step ends only when the flow must be left; otherwise the palette is invalidated so
	// the next frame resends it.
	case Common::EVENT_MOUSEMOVE:
		_engine->cursor().updatePosition(event.mouse);
		return false;
	case Common::EVENT_QUIT:
	case Common::EVENT_RETURN_TO_LAUNCHER:
		_engine->quitGame();
		return true;
	case Common::EVENT_MAINMENU:
		_engine->openMainMenuDialog();
		if (_engine->leaveCurrentFlowRequested())
			return true;
		invalidatePresentationPalette();
		if (presentAfterMenu)
			presentFrame(nullptr, nullptr, false);
		return false;
	default:
		return false;
	}
}

bool PlayableScene::consumeAnimationFastForwardRequest() {
	// A fast-forward request is honoured once and clears the skip request with it.
	if (!_stepAdvanceRequested)
		return false;
	_stepAdvanceRequested = false;
	_skipRequested = false;
	return true;
}

bool PlayableScene::waitForAnimationFrame(uint32 ms, bool allowSkip) {
	// A zero wait polls no events and only reports whether the flow must be left.
	if (ms == 0)
		return _engine->shouldLeaveCurrentFlow();
	return waitSceneMillis(ms, allowSkip);
}

void PlayableScene::presentAnimationFrame() {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void PlayableScene::handleAnimationFrameEvent(const AnimationFrameEvent &event, uint32 frame) {
	// After a quit or a game loaded meanwhile (during a blocking event of an
	// earlier frame, or before the frames were applied at once) an event
	// writes nothing more; only a sound is still stopped.
	if (animationPlaybackShouldStop() && event.kind != AnimationFrameEvent::kStopMainSound)
		return;
	switch (event.kind) {
	case AnimationFrameEvent::kSceneState:
		// The patch code runs through the room hook once; the default
		// handling applies when the room does not take it.
		applySceneStateToHotspotsAndPatches(event.sceneStateCode);
		break;
	case AnimationFrameEvent::kBlockList:
		if (_resources.chunkTable.isValidChunk(event.blockListChunk))
			drawResourceBlockList(_resources.arena, _resources.slotOffset(event.blockListChunk),
			                      _surfaces.baseFramebuffer, 0);
		break;
	case AnimationFrameEvent::kPlaySample:
	case AnimationFrameEvent::kPlaySampleLooping: {
		// Player 0xFF maps to sound player 0 and players 0..2 map to 1..3; any other value is
		// ignored.
		SoundBank0Player *player = nullptr;
		if (event.soundPlayer == 0xFF)
			player = &_soundPlayers[0];
		else if (event.soundPlayer <= 2)
			player = &_soundPlayers[event.soundPlayer + 1];
		if (!player)
			break;
		if (event.kind == AnimationFrameEvent::kPlaySample)
			player->playSample(event.sampleId, event.volume, false);
		else
			player->playSampleLooping(event.sampleId, event.volume);
		break;
	}
	case AnimationFrameEvent::kResidentEffect:
		playResidentSoundEffect((uint8)event.sampleId, event.volume);
		break;
	case AnimationFrameEvent::kStopMainSound:
		_soundPlayers[0].stop();
		break;
	case AnimationFrameEvent::kConcurrentPath:
		startConcurrentActorPath(event.pathTargetX, event.pathTargetY, event.pathFinalFacing, event.pathFinalCel,
		                         event.pathFrameMillis, false);
		break;
	case AnimationFrameEvent::kLayerFrame:
		_layerStack.setLayerFrame(event.layerIndex, event.layerFrame);
		break;
	case AnimationFrameEvent::kLayerFrameTable: {
		// The table index is the frame relative to the table's base; for example, frame 12 with
		// base 10 reads entry 2. Indices outside the table are ignored.
		const int64 i = (int64)frame - event.frameTableBase;
		if (!event.frameTable || i < 0 || i >= event.frameTableLength)
			break;
		if (event.onlyIfVisible)
			_layerStack.setVisibleLayerFrame(event.layerIndex, event.frameTable[i]);
		else
			_layerStack.setLayerFrame(event.layerIndex, event.frameTable[i]);
		break;
	}
	case AnimationFrameEvent::kLayerJump:
		if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(event.layerIndex)) {
			// The current image is recorded as the previous one and imageChanged is cleared, so
			// the jump is not treated as an image change.
			layer->sprite.frame = event.layerFrame;
			layer->sprite.previousImage = layer->sprite.image();
			layer->sprite.imageChanged = false;
		}
		break;
	case AnimationFrameEvent::kLayerVisibility:
		if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(event.layerIndex))
			layer->sprite.visible = event.layerVisible && layer->sprite.hasContent();
		break;
	case AnimationFrameEvent::kCommit:
		if (event.commit)
			event.commit(event.commitTarget, event.commitValue);
		break;
	case AnimationFrameEvent::kInvalidatePalette:
		invalidatePresentationPalette();
		break;
	case AnimationFrameEvent::kRealtimeSpeech:
		startRealtimeSecondarySpeechLine(event.speechTextId, event.speechVariant, event.speechOption);
		break;
	case AnimationFrameEvent::kPrimarySpeech:
		beginPrimarySpeechLine(event.speechTextId, event.speechVariant, event.subtitleX, event.subtitleY,
		                       event.textRed, event.textGreen, event.textBlue);
		break;
	case AnimationFrameEvent::kFadeFromBlack:
		// The composite is drawn first, so the fade reveals the current picture.
		drawPlayableComposite();
		fadePaletteFromBlack();
		break;
	case AnimationFrameEvent::kHook:
		handleAnimationFrameHook(event.hookId, frame);
		break;
	default:
		break;
	}
}

void PlayableScene::advanceTransitionAnimation(uint32 elapsedMs) {
	// During a transition only the room hook, the tracks and the ambient audio advance; the actor
	// path, speech and scrolling stand still.
	advanceCustomGameplayLoop(elapsedMs);
	_animationTracks.advance(elapsedMs, _random);
	advanceAmbientAudio(elapsedMs);
}

// --- The room's tick --------------------------------------------------------------

void PlayableScene::advanceGameplayLoop(uint32 elapsedMs) {
	advanceSecondaryActorFacialAnimation(elapsedMs);
	advanceConcurrentActorPath(elapsedMs);
	advanceCustomGameplayLoop(elapsedMs);
	advanceRealtimeSpeech(elapsedMs);
	_animationTracks.advance(elapsedMs, _random);
	advancePrimarySpeechAnimation(elapsedMs);
	advanceAmbientAudio(elapsedMs);
	advanceViewportScroll(elapsedMs);
	// The caption is cleared only when no action, pending path action or player realtime line
	// still needs it.
	if (!_actionRunning && _concurrentPathPendingAction == 0 && !isPlayerActorSpeakingRealtime())
		_captionText.clear();
	syncActiveActorPoseToGameState();
}

void PlayableScene::presentGameplayFrame(const SceneHoverCaption &caption, const GameplayPanelState &panel) {
	// The pose is written back before the frame is shown, so GameplayState matches what is on
	// screen.
	syncActiveActorPoseToGameState();
	presentFrame(&caption, &panel, true);
}

void PlayableScene::runCustomEntrySequence() {
	// By default the entry sequence only draws and shows one frame.
	drawAndPresent();
}

void PlayableScene::drawAndPresent() {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

} // namespace Velmora
