/*
 * Runs room 5030: the timed mine-cart arrival, two scouts who walk on looping layers, and talks in
 * which they stop, hold conversation poses beside the Ron layer, then walk on. Each tick
 * advanceCustomGameplayLoop picks the scouts' animation from four flag-held states: walking,
 * stopping, halted (resting with blinks or speaking) and resuming. The start functions enter these
 * states, and advanceScoutTransitions finishes one a tick after both layers reach their end
 * frames. Concurrent speech lets a line play while the loop keeps animating, timed by elapsed
 * milliseconds until finishConcurrentPrimarySpeech ends it. The deck hotspot is patched away once
 * its flag reaches 2 or the deck is held.
 */
#include "chapter5/scene5030.h"

#include "chapter5/chapter5_state.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 5030;

const uint32 kCartChunk = 5;
const uint16 kCartImages = 62;
// These foreground chunks are drawn over the actor only in the plain play mode of
// drawCustomComposite.
const uint32 kForegroundChunks[] = {6, 7};
const uint32 kIdleChunk = 8;
const uint16 kIdleImages = 26;
const uint32 kVanessaChunk = 9;
const uint16 kVanessaImages = 23;
const uint32 kGladysChunk = 10;
const uint16 kGladysImages = 13;
const uint32 kDeckPatchChunk = 12;
const uint32 kRonVanessaChunk = 13;
const uint32 kRonGladysChunk = 14;
const uint16 kRonImages = 11;

// The idle loop runs frames 0 to 25 at 75 ms each.
const uint32 kIdleFrameMillis = 75;
const uint8 kIdleLastFrame = 25;
const uint32 kWalkPeriod = 100;
const uint32 kTalkPeriod = 125;
const uint32 kRonPeriod = 150;
// Walking wraps after frame 7 back to 0.
const uint8 kWalkFrames = 8;
// A stop runs the walk frames up to 11 and 14. A resume starts at those frames and runs up to 14
// and 20.
const uint8 kVanessaStopFrame = 11, kGladysStopFrame = 14;
const uint8 kVanessaResumeEnd = 14, kGladysResumeEnd = 20;
const uint8 kVanessaRest = 15, kVanessaBlink = 19;
const uint8 kGladysRest = 21, kGladysBlink = 25;
// Ron's blink frame is his current base frame plus 4.
const uint8 kRonBlinkOffset = 4;
// At a rest frame, each step blinks only when the random draw returns 0.
const uint32 kBlinkChance = 14;

const uint16 kFlagArrivalRemark = 336;
const uint16 kFlagDeck = 337;
const uint16 kFlagIntroduced = 338;
const uint8 kItemDeck = 72;
const uint8 kDeckHotspot = 6;
// A deck flag of 2 or more means taken, and the rebuild then patches the deck away.
const uint8 kDeckTaken = 2;
const uint8 kDeckHook = 1;

const uint8 kRenamedHotspots[][2] = {{7, 9}, {8, 10}}; ///< hotspot item, source row
const uint32 kItemNameRowBytes = 41;

const int kCartX = 97, kCartY = 411;
const int kStandX = 338, kStandY = 363;
const uint8 kStandFacing = 2;
const int kMaxTargetX = 532;

const uint16 kStopSample = 22;
// The stop sample plays on frame 40, and frame 61 ends the arrival loop.
const uint8 kStopFrame = 40;
const uint8 kLastCartFrame = 61;
// Each cart frame waits 200 / (13 - pace) ms. Pace 2 waits 200 / 11 = 18 ms and pace 12 waits 200
// ms.
const uint32 kCartStepBase = 200;
const uint8 kCartPaceLimit = 13;
const uint8 kFullVolume = 100;
const uint16 kPickupSample = 1;
const uint8 kFireChannel = 1;
const uint16 kFireSample = 25;
const uint8 kFireVolume = 75;

const uint32 kWaitSliceMillis = 10;
const uint32 kPoseFrameMillis = 75;
// toGladys picks the row. Each row's last frame equals the pose shown afterwards: 0 toward
// Vanessa, 6 toward Gladys.
const uint8 kRonPoseTransitionFrames[2][3] = {{5, 5, 0}, {5, 5, 6}};
const uint8 kRonTowardVanessa = 0, kRonTowardGladys = 6;

const uint32 kMinSampleMillis = 750;
const uint32 kMillisPerSubtitleLine = 1100;
const uint32 kMinSubtitleMillis = 1200;
// This palette entry is recoloured to each speaker's colour before the subtitle shows.
const uint8 kSubtitleColour = 251;

/** Layer frame to strip image of the two scouts. */
const uint8 kVanessaLayerFrameMap[32] = {0,  1,  2,  3,  4,  5,  2,  6,  0,  7,  8,  9,  9,  8,  7,  9,
                                         10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0,  0,  0};
const uint8 kGladysLayerFrameMap[26] = {0, 1, 2, 3, 4, 5, 2, 1, 0, 1, 2, 3, 4, 6, 7, 7, 6, 4, 3, 2, 1, 8, 9, 10, 11, 12};

/** The pace of the cart's arrival: frame f waits 200 / (13 - value) ms. */
const uint8 kMineCartArrivalSpeedTable[kLastCartFrame + 1] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 9, 9, 10, 11, 12};

// A speaker's subtitle anchor, its 6-bit palette colour, and the layer whose frame its speech
// animation sets.
struct Speaker {
	uint16 x, y;
	uint8 red, green, blue;
	uint32 layer;
};

// Indexed by SpeakerGroup, so the order must stay Gladys, Vanessa, Ron talking, Ron holding out.
// Colour parts stay within 0 to 63 for the 6-bit palette call.
const Speaker kSpeakers[] = {
	{628, 283, 63, 32, 0, Scene5030::kGladysLayer},
	{441, 292, 0, 32, 63, Scene5030::kVanessaLayer},
	{535, 153, 63, 63, 63, Scene5030::kRonLayer},
	{506, 174, 63, 63, 63, Scene5030::kRonLayer},
};

} // namespace

Scene5030::Scene5030(VelmoraEngine *engine)
    : MineStation(engine, kRoom), _idleTrackIndex(-1), _scoutsStopping(false), _scoutsResuming(false),
      _scoutTransitionDone(false), _scoutsHalted(false), _sceneMusicStopped(false), _concurrentSpeechActive(false),
      _concurrentSpeechElapsedMillis(0), _concurrentSpeechDurationMillis(0), _ronTalkBaseFrame(0),
      _ronConversationChunk(kRonVanessaChunk) {
	// Layers are appended in the Layer enum's order: cart, idle, the two scouts, then two
	// actor-replacement layers for Ron and the second sequence.
	appendSceneLayer(kSceneStratumTop, kCartChunk, kCartImages, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumTop, kIdleChunk, kIdleImages, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumTop, kVanessaChunk, kVanessaImages, kVanessaLayerFrameMap,
	                 sizeof(kVanessaLayerFrameMap), true, 0);
	appendSceneLayer(kSceneStratumTop, kGladysChunk, kGladysImages, kGladysLayerFrameMap,
	                 sizeof(kGladysLayerFrameMap), true, 0);
	appendSceneLayer(kSceneStratumActorReplacement, 0, 0, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumActorReplacement, 0, 0, nullptr, 0, false, 0);
	_layerStack.setLayerFrame(kIdleLayer, 0);
	// The idle layer loops up to frame 25 at 75 ms. The track index is kept so
	// resetAnimationLayers can restart it.
	_idleTrackIndex = appendLayerLoopTrack(*this, kIdleLayer, kIdleLastFrame, kIdleFrameMillis);
}

void Scene5030::runExitSideEffectsAfterLoop() {
	fadePaletteToBlack();
	_engine->gameplayMusic().stop();
}

AmbientAudioProfile Scene5030::ambientAudioProfile() const {
	AmbientAudioProfile profile = createMineAmbientAudioProfile(16, 1, 1);
	// While the music is stopped by stopSceneMusic, the profile asks for no music, so it is not
	// restarted.
	if (_sceneMusicStopped)
		profile.musicMode = AmbientAudioProfile::kNoMusic;
	return profile;
}

void Scene5030::resetAnimationLayers() {
	// Puts everything back to the walking state. The Ron and second-sequence layers are cleared
	// rather than reset to defaults.
	restartLayerLoopTrack(*this, _idleTrackIndex);
	for (uint32 layer : {kCartLayer, kIdleLayer, kVanessaLayer, kGladysLayer})
		_layerStack.resetLayerToDefaults(layer);
	clearSceneLayer(kRonLayer);
	clearSceneLayer(kSecondSequenceLayer);
	_vanessaChannel.reset(kWalkPeriod);
	_gladysChannel.reset(kWalkPeriod);
	_ronChannel.reset(kRonPeriod);
	_scoutsStopping = _scoutsResuming = _scoutTransitionDone = _scoutsHalted = false;
	_sceneMusicStopped = false;
	_concurrentSpeechActive = false;
	_concurrentSpeechElapsedMillis = _concurrentSpeechDurationMillis = 0;
	_ronTalkBaseFrame = 0;
	_ronConversationChunk = kRonVanessaChunk;
}

void Scene5030::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	// The rebuild runs with code 0xFF before the actor is placed at the standing spot.
	applySceneStateToHotspotsAndPatches(0xFF);
	setActiveActorPose(kStandX, kStandY, kStandFacing, 0);
}

bool Scene5030::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	// Either way of holding the deck, by flag or by inventory, patches the deck away and removes
	// its hotspot.
	if (roomFlag(*this, kFlagDeck) >= kDeckTaken || hasInventoryItem(kItemDeck)) {
		RoomHotspotEdits edits(*this);
		edits.patch(kDeckPatchChunk);
		edits.remove(kDeckHotspot);
	}
	finishRoomStateRebuild(*this, itemNameRows());
	return true;
}

Common::Array<byte> Scene5030::itemNameRows() const {
	Common::Array<byte> names = _textStore.stageSmallRows();
	// Before the introduction flag is set, the names come back untouched.
	if (!_engine->gameplayState().sceneFlags[kFlagIntroduced])
		return names;
	for (const auto &renamed : kRenamedHotspots) {
		// Rows 9 and 10 are copied over rows 7 and 8; for example, row 9 starts at byte 369 and
		// row 7 at byte 287. A source row past the buffer's end is skipped.
		const uint32 from = renamed[1] * kItemNameRowBytes, to = renamed[0] * kItemNameRowBytes;
		if (names.size() < from + kItemNameRowBytes)
			continue;
		// Only 40 bytes are copied, and the last byte of the row is set to 0, so each renamed row
		// stays terminated.
		memcpy(&names[to], &names[from], kItemNameRowBytes - 1);
		names[to + kItemNameRowBytes - 1] = 0;
	}
	return names;
}

// Edits directly, without beginRoomStateRebuild, and maps the deck hotspot to 0 instead of
// removing it, then finishes with the current names.
void Scene5030::removeDeckHotspot() {
	RoomHotspotEdits edits(*this);
	edits.patch(kDeckPatchChunk);
	edits.map(kDeckHotspot, 0);
	finishRoomStateRebuild(*this, itemNameRows());
}

void Scene5030::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	const SceneLayerStack::LayerState *cart = _layerStack.activeLayer(kCartLayer);
	const SceneLayerStack::LayerState *ron = _layerStack.activeLayer(kRonLayer);
	const SceneLayerStack::LayerState *second = _layerStack.activeLayer(kSecondSequenceLayer);
	// There are three drawing modes. While the cart is visible, only the cart, the scouts and the
	// idle layer are drawn, without the actor. While Ron is visible, the second sequence takes
	// Vanessa's place if it is shown. Otherwise the actor, the scouts, the idle layer and the
	// foreground chunks are drawn.
	if (cart && cart->sprite.visible) {
		for (uint32 layer : {kCartLayer, kGladysLayer, kVanessaLayer, kIdleLayer})
			drawSceneLayer(layer);
	} else if (ron && ron->sprite.visible) {
		drawSceneLayer(kRonLayer);
		drawSceneLayer(kGladysLayer);
		drawSceneLayer(second && second->sprite.visible ? kSecondSequenceLayer : kVanessaLayer);
		drawSceneLayer(kIdleLayer);
	} else {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
		for (uint32 layer : {kVanessaLayer, kGladysLayer, kIdleLayer})
			drawSceneLayer(layer);
		for (uint32 chunk : kForegroundChunks)
			drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
	}
	// The action overlay is drawn last in every mode.
	drawActionOverlayLayer();
}

uint8 Scene5030::layerFrame(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	// A missing layer reads as frame 0.
	return state ? state->sprite.frame : 0;
}

bool Scene5030::primaryGroupTalking(uint8 group) const {
	return _speech.primaryTalking && _speech.primaryGroup == group;
}

void Scene5030::advanceLayer(TimedAnimationChannel &channel, uint32 layer, uint8 frameCount, uint32 elapsedMs) {
	// Each elapsed channel step moves one frame and wraps at frameCount; with 8 frames, frame 7
	// goes to 0.
	for (uint32 steps = channel.advance(elapsedMs); steps > 0; steps--) {
		const uint8 next = (uint8)(layerFrame(layer) + 1);
		_layerStack.setVisibleLayerFrame(layer, next >= frameCount ? 0 : next);
	}
}

void Scene5030::advanceDialogueIdleLayer(TimedAnimationChannel &channel, uint32 layer, uint8 restFrame,
                                         uint8 blinkFrame, uint32 elapsedMs) {
	// Any frame other than the rest frame returns to rest on the next step, so a blink lasts a
	// single step.
	for (uint32 steps = channel.advance(elapsedMs); steps > 0; steps--) {
		if (layerFrame(layer) != restFrame)
			_layerStack.setVisibleLayerFrame(layer, restFrame);
		else if (_random.getRandomNumber(kBlinkChance) == 0)
			_layerStack.setVisibleLayerFrame(layer, blinkFrame);
	}
}

void Scene5030::advanceRonDialogueIdle(uint32 elapsedMs) {
	// Steps are taken from the channel even when Ron does not animate, so none pile up for later.
	const uint32 steps = _ronChannel.advance(elapsedMs);
	const SceneLayerStack::LayerState *ron = _layerStack.activeLayer(kRonLayer);
	// Ron idles only while his layer shows the current conversation chunk without a frame map, and
	// while he is not speaking as the talking group.
	const bool animates = ron && ron->sprite.visible &&
	                      (_ronConversationChunk == kRonVanessaChunk || _ronConversationChunk == kRonGladysChunk) &&
	                      ron->sprite.arenaChunk == _ronConversationChunk && !ron->sprite.frameMap &&
	                      !primaryGroupTalking(kRonTalking);
	if (!animates)
		return;
	for (uint32 step = 0; step < steps; step++) {
		if (layerFrame(kRonLayer) != _ronTalkBaseFrame)
			_layerStack.setVisibleLayerFrame(kRonLayer, _ronTalkBaseFrame);
		else if (_random.getRandomNumber(kBlinkChance) == 0)
			_layerStack.setVisibleLayerFrame(kRonLayer, (uint8)(_ronTalkBaseFrame + kRonBlinkOffset));
	}
}

void Scene5030::advanceCustomGameplayLoop(uint32 elapsedMs) {
	if (_concurrentSpeechActive) {
		_concurrentSpeechElapsedMillis += elapsedMs;
		// A concurrent line ends only when the player has stopped and its timed duration has also
		// passed.
		if (!_speech.player.isPlaying() && _concurrentSpeechElapsedMillis >= _concurrentSpeechDurationMillis)
			finishConcurrentPrimarySpeech();
	}
	// Transitions come before the other states. While one runs, Ron's idle keeps going but the
	// scouts' walk cycle does not.
	if (_scoutsStopping || _scoutsResuming) {
		advanceScoutTransitions(elapsedMs);
		advanceRonDialogueIdle(elapsedMs);
	} else if (!_scoutsHalted) {
		advanceLayer(_vanessaChannel, kVanessaLayer, kWalkFrames, elapsedMs);
		advanceLayer(_gladysChannel, kGladysLayer, kWalkFrames, elapsedMs);
	} else {
		// A speaking scout's channel is drained without touching its frame, so the speech
		// animation alone drives that layer.
		if (primaryGroupTalking(kVanessa))
			_vanessaChannel.advance(elapsedMs);
		else
			advanceDialogueIdleLayer(_vanessaChannel, kVanessaLayer, kVanessaRest, kVanessaBlink, elapsedMs);
		if (primaryGroupTalking(kGladys))
			_gladysChannel.advance(elapsedMs);
		else
			advanceDialogueIdleLayer(_gladysChannel, kGladysLayer, kGladysRest, kGladysBlink, elapsedMs);
		advanceRonDialogueIdle(elapsedMs);
	}
	ensureAmbientSoundCuePlaying(kFireChannel, kFireSample, kFireVolume);
}

// --- The scouts' transitions ------------------------------------------------------

void Scene5030::startScoutStopTransition() {
	// Stopping starts from whatever walk frame is showing. The timers restart so steps count from
	// now.
	_scoutsStopping = true;
	_scoutsResuming = _scoutTransitionDone = _scoutsHalted = false;
	_vanessaChannel.reset(kWalkPeriod);
	_gladysChannel.reset(kWalkPeriod);
}

void Scene5030::startScoutResumeTransition() {
	_scoutsResuming = true;
	// The halted flag is already set, but the loop checks the transition flags first, so it
	// matters only until finishScoutResumeTransition clears it.
	_scoutsHalted = true;
	_scoutsStopping = _scoutTransitionDone = false;
	_layerStack.setLayerFrame(kVanessaLayer, kVanessaStopFrame);
	_layerStack.setLayerFrame(kGladysLayer, kGladysStopFrame);
	_vanessaChannel.reset(kWalkPeriod);
	_gladysChannel.reset(kWalkPeriod);
}

void Scene5030::advanceScoutTransitions(uint32 elapsedMs) {
	// A finished transition is completed one call after both layers reached their end frames.
	if (_scoutTransitionDone) {
		_scoutTransitionDone = false;
		if (_scoutsStopping)
			finishScoutStopTransition();
		else if (_scoutsResuming)
			finishScoutResumeTransition();
		return;
	}
	// Example: while stopping with Vanessa at frame 9, two steps take her to 11, and a frame below
	// its end only ever moves up.
	const uint8 vanessaEnd = _scoutsStopping ? kVanessaStopFrame : kVanessaResumeEnd;
	const uint8 gladysEnd = _scoutsStopping ? kGladysStopFrame : kGladysResumeEnd;
	for (uint32 steps = _vanessaChannel.advance(elapsedMs); steps > 0; steps--)
		if (layerFrame(kVanessaLayer) < vanessaEnd)
			_layerStack.setVisibleLayerFrame(kVanessaLayer, (uint8)(layerFrame(kVanessaLayer) + 1));
	for (uint32 steps = _gladysChannel.advance(elapsedMs); steps > 0; steps--)
		if (layerFrame(kGladysLayer) < gladysEnd)
			_layerStack.setVisibleLayerFrame(kGladysLayer, (uint8)(layerFrame(kGladysLayer) + 1));
	if (layerFrame(kVanessaLayer) == vanessaEnd && layerFrame(kGladysLayer) == gladysEnd)
		_scoutTransitionDone = true;
}

void Scene5030::finishScoutStopTransition() {
	_scoutsStopping = _scoutTransitionDone = false;
	_scoutsHalted = true;
	// Halted scouts rest on their rest frames and step at the 125 ms talk period.
	_layerStack.setLayerFrame(kVanessaLayer, kVanessaRest);
	_layerStack.setLayerFrame(kGladysLayer, kGladysRest);
	_vanessaChannel.reset(kTalkPeriod);
	_gladysChannel.reset(kTalkPeriod);
	_ronChannel.reset(kRonPeriod);
}

void Scene5030::finishScoutResumeTransition() {
	_scoutsResuming = _scoutTransitionDone = _scoutsHalted = false;
	_layerStack.setLayerFrame(kVanessaLayer, 0);
	_layerStack.setLayerFrame(kGladysLayer, 0);
	_vanessaChannel.reset(kWalkPeriod);
	_gladysChannel.reset(kWalkPeriod);
	_ronChannel.reset(kRonPeriod);
	// Resuming lets the scene music play again.
	_sceneMusicStopped = false;
}

void Scene5030::waitForScoutTransition() {
	// Waits in 10 ms slices and returns at once when a slice wait returns true.
	while ((_scoutsStopping || _scoutsResuming) && !roomInterrupted(*this))
		if (waitSceneMillis(kWaitSliceMillis, false))
			return;
}

void Scene5030::finishScoutConversation() {
	// Ron and the second sequence are cleared first, so the resuming scouts are drawn in the plain
	// play mode.
	clearSceneLayer(kRonLayer);
	clearSceneLayer(kSecondSequenceLayer);
	startScoutResumeTransition();
	waitForScoutTransition();
}

void Scene5030::stopSceneMusic() {
	_sceneMusicStopped = true;
	_engine->gameplayMusic().stop();
}

// --- Vuv's layer and the room's speech ------------------------------------------------

void Scene5030::showLayer(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *frameMap, uint32 mapLength,
                          uint8 frame) {
	// Does nothing when the layer does not exist.
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	ResourceSpriteLayer &s = state->sprite;
	s.arenaChunk = chunk;
	s.spriteParameter = sprite;
	s.frameMap = frameMap;
	s.frameMapLength = mapLength;
	s.frame = frame;
	s.previousImage = s.image();
	s.imageChanged = false;
	// The layer is shown only when its chunk exists in the room.
	s.visible = _resources.chunkTable.isValidChunk(chunk);
}

void Scene5030::showRonConversationLayer(uint32 chunk, uint8 frame) {
	// Clearing the second sequence makes drawCustomComposite draw Vanessa's layer again. The base
	// frame and chunk stored here are what advanceRonDialogueIdle checks.
	clearSceneLayer(kSecondSequenceLayer);
	showLayer(kRonLayer, chunk, kRonImages, nullptr, 0, frame);
	_ronChannel.reset(kRonPeriod);
	_ronTalkBaseFrame = frame;
	_ronConversationChunk = chunk;
}

void Scene5030::runRonPoseTransition(bool toGladys) {
	AnimationFrameRange range;
	range.firstFrame = 0;
	range.lastFrame = 2;
	range.frameMillis = kPoseFrameMillis;
	range.allowSkip = false;
	// Plays the three-frame row at 75 ms per frame, which cannot be skipped, before the final pose
	// is held.
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kRonLayer, _ronConversationChunk, kRonImages, kRonPoseTransitionFrames[toGladys], 3,
	                             range, false);
	const uint8 pose = toGladys ? kRonTowardGladys : kRonTowardVanessa;
	showLayer(kRonLayer, _ronConversationChunk, kRonImages, nullptr, 0, pose);
	_ronChannel.reset(kRonPeriod);
	_ronTalkBaseFrame = pose;
}

void Scene5030::speakerLine(uint8 group, uint16 textId, uint8 variant) {
	// group must be below 4, the size of kSpeakers.
	const Speaker &s = kSpeakers[group];
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, s.x, s.y, s.red, s.green, s.blue, group);
}

bool Scene5030::startConcurrentPrimarySpeechCue(uint16 textRecord, uint16 sampleId, uint16 x, uint16 y, uint8 red,
                                                uint8 green, uint8 blue, uint8 group) {
	const Common::String text = getResource003LargeTextRecord(textRecord);
	// An empty text record returns false with no state changed, and callers then fall back to a
	// blocking line.
	if (text.empty())
		return false;
	setPaletteEntry6Bit(kSubtitleColour, red, green, blue);
	SpeechOverlay &overlay = _speech.primaryOverlay;
	overlay.colour = kSubtitleColour;
	overlay.visible = true;
	wrapActorSpeechText(text, x, overlay.lines);
	calculateSpeechOverlayBounds(overlay, x, y, true, _activeActorY);
	uint32 duration;
	if (sampleId != 0 && _speech.player.playSampleAt(sampleId, x, viewportXOffset(), primarySpeechVolumePercent(group)))
		duration = MAX(_speech.player.lastSampleDurationMillis(), kMinSampleMillis);
	else
		duration = MAX<uint32>(kMillisPerSubtitleLine * overlay.lines.size(), kMinSubtitleMillis);
	_concurrentSpeechDurationMillis = duration;
	_concurrentSpeechElapsedMillis = 0;
	_concurrentSpeechActive = true;
	// The animation starts at the group's base frame and the call returns without waiting.
	// advanceCustomGameplayLoop ends the line later.
	const uint8 base = primarySpeechAnimationBaseFrame(group);
	_speech.startPrimaryDialogueSpeech(group, base);
	primarySpeechAnimationStarted(group, base);
	setPrimarySpeechAnimationFrame(group, base);
	return true;
}

void Scene5030::finishConcurrentPrimarySpeech() {
	const uint8 group = _speech.primaryGroup;
	const uint8 base = primarySpeechAnimationBaseFrame(group);
	// The speaker's layer goes back to its base frame before the speech state is stopped and the
	// overlay cleared.
	setPrimarySpeechAnimationFrame(group, base);
	_speech.stopPrimaryDialogueSpeech(SpeechController::kNoGroup, 7);
	_speech.player.stop();
	_speech.clearPrimaryOverlay();
	_concurrentSpeechActive = false;
	_concurrentSpeechElapsedMillis = _concurrentSpeechDurationMillis = 0;
	primarySpeechAnimationRestored(group, base);
}

void Scene5030::waitForConcurrentCue() {
	while (_concurrentSpeechActive && !roomInterrupted(*this)) {
		// A step-advance request is consumed and the wait ends. Any line still active is then
		// ended at once.
		if (waitSceneMillis(kWaitSliceMillis, true)) {
			consumeStepAdvanceRequest();
			break;
		}
	}
	if (_concurrentSpeechActive)
		finishConcurrentPrimarySpeech();
}

void Scene5030::runScoutSpeechLineDuringRonTurn(bool gladysSpeaks, uint16 textId, uint8 variant) {
	const uint8 group = gladysSpeaks ? kGladys : kVanessa;
	const Speaker &s = kSpeakers[group];
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	// Without a cue Ron only turns. When a concurrent start is impossible, he turns and then a
	// blocking line follows.
	if (!getStage003Cue(textId, variant, record, parts, sample)) {
		runRonPoseTransition(gladysSpeaks);
		return;
	}
	if (_concurrentSpeechActive ||
	    !startConcurrentPrimarySpeechCue(record, sample, s.x, s.y, s.red, s.green, s.blue, group)) {
		runRonPoseTransition(gladysSpeaks);
		speakerLine(group, textId, variant);
		return;
	}
	runRonPoseTransition(gladysSpeaks);
	bool skipped = false;
	while (_concurrentSpeechActive && !roomInterrupted(*this)) {
		if (waitSceneMillis(kWaitSliceMillis, true)) {
			// The wait counts as skipped when it ends without a step-advance request to consume.
			skipped = !consumeStepAdvanceRequest();
			break;
		}
	}
	if (_concurrentSpeechActive)
		finishConcurrentPrimarySpeech();
	// The cue's later parts follow as a blocking cue. For example, parts 3, record 40 and sample
	// 12 continue with record 41 for 2 parts and sample 13. A skip or interruption drops them.
	if (parts >= 2 && !skipped && !roomInterrupted(*this))
		runSpeechCue(_speech.primaryOverlay, (uint16)(record + 1), (uint8)(parts - 1),
		             sample ? (uint16)(sample + 1) : 0, s.x, s.y, kSubtitleColour, true, false, true, group);
}

void Scene5030::scoutLineWhile(uint8 group, uint16 textId, uint8 variant, bool waitForIt,
                               const std::function<void()> &during) {
	const Speaker &s = kSpeakers[group];
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	// Only single-part cues run concurrently. `during` runs in every case, and a non-concurrent
	// line follows it as a blocking speakerLine.
	const bool concurrent = getStage003Cue(textId, variant, record, parts, sample) && parts <= 1 &&
	                        !_concurrentSpeechActive &&
	                        startConcurrentPrimarySpeechCue(record, sample, s.x, s.y, s.red, s.green, s.blue, group);
	during();
	if (!concurrent)
		speakerLine(group, textId, variant);
	else if (waitForIt)
		waitForConcurrentCue();
}

// --- Speech animation hooks --------------------------------------------------------------

uint8 Scene5030::primarySpeechAnimationBaseFrame(uint8 group) const {
	switch (group) {
	case kGladys:
		return kGladysRest;
	case kVanessa:
		return kVanessaRest;
	case kRonTalking:
	case kRonHoldingOut:
		// Both Ron groups speak from whichever pose he last turned to.
		return _ronTalkBaseFrame;
	default:
		return 0;
	}
}

uint8 Scene5030::primarySpeechAnimationFrameCount(uint8 group) const {
	// Holding out animates 4 frames; every other group animates 5.
	return group == kRonHoldingOut ? 4 : 5;
}

uint32 Scene5030::primarySpeechAnimationFrameMillis(uint8 group) const {
	// Scouts step at 125 ms; Ron and any other group at 150 ms.
	return group == kGladys || group == kVanessa ? 125 : 150;
}

void Scene5030::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Groups outside the speaker table are ignored.
	if (group < ARRAYSIZE(kSpeakers))
		_layerStack.setVisibleLayerFrame(kSpeakers[group].layer, frame);
}

void Scene5030::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Only hook 1 reacts. The deck is added only if it is not already held, so the hook never
	// duplicates it.
	if (hook != kDeckHook)
		return;
	if (!hasInventoryItem(kItemDeck))
		addInventoryItem(kItemDeck);
	playRoomSample(*this, kPickupSample, kFullVolume);
	roomFlag(*this, kFlagDeck) = kDeckTaken;
	applySceneStateToHotspotsAndPatches(1);
}

// --- Entry, walking and actions -------------------------------------------------------

void Scene5030::runCustomEntrySequence() {
	// The actor is posed at the cart and drawn before the fade-in, so the first visible frame is
	// complete.
	setActiveActorPose(kCartX, kCartY, kStandFacing, 0);
	drawPlayableComposite();
	fadePaletteFromBlack();
	runMineCartEntryAnimation();
	runEntryPath(kCartX, kCartY, kStandFacing, kStandX, kStandY);
	setActiveActorPose(_activeActorX, _activeActorY, kStandFacing, 0);
	// The arrival remark is tied to its own flag, which is passed in here.
	sayArrivalRemarkOnce(kFlagArrivalRemark);
}

void Scene5030::runMineCartEntryAnimation() {
	// The animation is skipped when the cart chunk is missing.
	if (!_resources.chunkTable.isValidChunk(kCartChunk))
		return;
	const bool replacedActor = _overlayPlayer.replacesActor;
	// The overlay player's replacement setting is saved, set for the animation, and restored
	// afterwards.
	_overlayPlayer.replacesActor = true;
	showLayer(kCartLayer, kCartChunk, kCartImages, nullptr, 0, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	for (uint8 frame = 0; !_engine->shouldQuit(); frame++) {
		_layerStack.setLayerFrame(kCartLayer, frame);
		if (frame == kStopFrame)
			playRoomSample(*this, kStopSample, kFullVolume);
		if (frame == kLastCartFrame) {
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
			break;
		}
		// The divisor never drops below 1. Frame 0 (pace 2) waits 200 / 11 = 18 ms, and frame 61
		// presents its frame and leaves without waiting.
		const uint8 divisor = (uint8)MAX(kCartPaceLimit - kMineCartArrivalSpeedTable[frame], 1);
		if (waitSceneMillis(kCartStepBase / divisor, false))
			break;
	}
	// The cart is hidden afterwards, so drawCustomComposite falls back to its other modes.
	if (SceneLayerStack::LayerState *cart = _layerStack.activeLayer(kCartLayer))
		cart->sprite.visible = false;
	_overlayPlayer.replacesActor = replacedActor;
}

bool Scene5030::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets right of x 532 are pulled back to 532 before the floor scan sets y.
	x = MIN(x, kMaxTargetX);
	scanStationFloorColumn(*this, x, y);
	return true;
}

bool Scene5030::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		rideBackToHub(kCartX, kCartY);
		return true;
	case 302:
	case 303:
	case 304:
	case 305:
		beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	case 306:
		runDeckOfCardsAction(false);
		return true;
	case 307:
		beginSecondarySpeechLine(6, 0);
		return true;
	case 308:
		runVanessaConversation();
		return true;
	case 309:
	case 310:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	case 311:
		runSpecialInventorySequence();
		return true;
	case 312:
		runGladysConversation();
		return true;
	default:
		// Unknown ids return false so the caller can handle them.
		return false;
	}
}

} // namespace Velmora
