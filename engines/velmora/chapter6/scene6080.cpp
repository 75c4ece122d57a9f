/*
 * Runs the room where Ziv and a second speaker stand: five sprite layers in front of the actor, a
 * looping track for the second speaker, Ziv's random idle poses, a return-visit conversation and
 * the wax-ball escape. The per-tick advanceCustomGameplayLoop picks one of three modes from the
 * flags _waxBallAnimationActive, _finalZivAnimationActive and _escapeSequenceStarted, and blocking
 * sequences set those flags and then poll them through waitWhile until the advance functions clear
 * them. The escape must run in order: the ball reaches its impact frame, the escape layers replace
 * the resting ones, speech plays, and then the final Ziv animation leads to room state 6073.
 */
#include "chapter6/scene6080.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 6080;
const SceneActorPose kStandPoint = {715, 342, 4};
const SceneActorPose kDoorPoint = {773, 333, 4};

const uint32 kZivLayer = 0;
const uint32 kZivEscapeLayer = 1;
const uint32 kWaxBallLayer = 2;
const uint32 kSecondSpeakerLayer = 3;
const uint32 kSecondSpeakerEscapeLayer = 4;

// Ziv's resting sequence: index 0 is rest, index 4 is a one-tick pose, and indexes 5 to 20 form
// the gesture that advanceZivIdle plays before returning to index 0.
const uint8 kZivFrames[] = {0, 1, 2, 3, 10, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 0};
/** 0, then 0-22, 19, then 23-91. */
struct ZivEscapeFrames {
	uint8 frames[94];
	ZivEscapeFrames() {
		uint32 n = 0;
		frames[n++] = 0;
		for (uint8 f = 0; f <= 22; f++)
			frames[n++] = f;
		frames[n++] = 19;
		for (uint8 f = 23; f <= 91; f++)
			frames[n++] = f;
	}
};
const ZivEscapeFrames kZivEscapeFrames;
// The escape code treats index 120 as the impact and index 128, the last entry, as the end of the
// ball's flight.
const uint8 kWaxBallFrames[] = {
    0, 1, 31, 32, 33, 34, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
    35, 36, 37, 36, 19, 35, 37, 37, 35, 19, 36, 19, 35, 36, 37, 36, 19, 35, 37, 37, 35, 37, 35, 36,
    19, 35, 37, 37, 35, 19, 36, 19, 35, 36, 37, 36, 19, 35, 37, 37, 36, 19, 36, 19, 35, 36, 37, 36,
    19, 35, 37, 37, 35, 37, 35, 36, 19, 35, 37, 37, 35, 19, 36, 19, 35, 36, 37, 36, 19, 35, 37, 37,
    36, 19, 36, 19, 35, 36, 37, 36, 19, 35, 37, 37, 35, 37, 35, 36, 19, 35, 19, 36, 37, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 0,
};
static_assert(sizeof(kWaxBallFrames) == 129, "129 wax-ball frames");
const uint8 kSecondSpeakerFrames[] = {0, 1, 2, 2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 6, 5, 4, 3, 0};

// In each row the sprite value is one more than the largest frame number in that row's sequence,
// e.g. 11 for kZivFrames, whose largest frame is 10.
struct LayerRow {
	uint32 chunk;
	uint16 sprite;
	const uint8 *frames;
	uint32 frameCount;
	bool shown;
};
const LayerRow kLayers[] = {
    {5, 11, kZivFrames, sizeof(kZivFrames), true},
    {9, 92, kZivEscapeFrames.frames, sizeof(kZivEscapeFrames.frames), false},
    {8, 38, kWaxBallFrames, sizeof(kWaxBallFrames), false},
    {6, 10, kSecondSpeakerFrames, sizeof(kSecondSpeakerFrames), true},
    {7, 9, kHoldFirstNineFrames, sizeof(kHoldFirstNineFrames), false},
};

const uint16 kFlagVisited = 251;
const uint8 kZivColour[3] = {63, 40, 50};
const uint8 kSecondSpeakerColour[3] = {48, 63, 0};

// Builds a turn of the second speaker that cannot be skipped, stepping every 75 and ending held on
// the target frame.
AnimationTransition turnTransition(uint32 from, uint32 to) {
	AnimationTransition t;
	t.fromFrame = from;
	t.toFrame = to;
	t.finalFrame = (uint8)to;
	t.frameMillis = 75;
	t.allowSkip = false;
	return t;
}

} // namespace

// The layers are appended in table order, so their positions must match the layer constants above.
Scene6080::Scene6080(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const LayerRow &row : kLayers)
		appendSceneLayer(kSceneStratumInFrontOfActor, row.chunk, row.sprite, row.frames, row.frameCount, row.shown, 0);
	// The index is kept so secondSpeakerTrack can look the track up later; it may be left
	// unusable, which that accessor checks.
	_secondSpeakerTrackIndex = appendLayerLoopTrack(*this, kSecondSpeakerLayer, 5, 75);
}

Scene6080::~Scene6080() {}

bool Scene6080::layerShown(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state && state->sprite.visible;
}

void Scene6080::hideLayer(uint32 layer) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = false;
}

// The frame is set even when the layer stays hidden, and a layer with no sprite content is never
// made visible.
void Scene6080::showLayerAt(uint32 layer, bool shown, uint8 frame) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	state->sprite.visible = shown && state->sprite.hasContent();
	_layerStack.setLayerFrame(layer, frame);
}

// Returns null when the stored index is negative or past the current track list, so every caller
// must check it.
RealtimeAnimationTracks::Track *Scene6080::secondSpeakerTrack() {
	Common::Array<RealtimeAnimationTracks::Track> &tracks = _animationTracks.tracks();
	if (_secondSpeakerTrackIndex < 0 || (uint32)_secondSpeakerTrackIndex >= tracks.size())
		return nullptr;
	return &tracks[_secondSpeakerTrackIndex];
}

// Puts every layer back to its default and resets every timer to the interval its start function
// uses, so a preview or re-entry never resumes mid-escape.
void Scene6080::resetSceneLayers() {
	_layerStack.resetActiveLayersToDefaults();
	_zivIdle.reset(60);
	restartLayerLoopTrack(*this, _secondSpeakerTrackIndex);
	if (RealtimeAnimationTracks::Track *track = secondSpeakerTrack()) {
		track->frameMillis = 75;
		track->elapsedMillis = 0;
		track->enabled = true;
	}
	_waxBall.reset(90);
	_zivEscape.reset(60);
	_secondSpeakerEscape.reset(45);
	_finalZiv.reset(60);
	_zivGestureActive = false;
	_secondSpeakerTrackSuspended = false;
	_escapeSequenceStarted = false;
	_waxBallAnimationActive = false;
	_waxBallImpactReached = false;
	_finalZivAnimationActive = false;
}

void Scene6080::initializeCustomPreviewState() {
	// The preview shows the actor at the door, where the entry walk starts.
	setActiveActorPose(kDoorPoint.x, kDoorPoint.y, kDoorPoint.facing, 0);
	resetSceneLayers();
	initializeDefaultPreviewState();
}

bool Scene6080::shouldDrawSecondaryActorInPlayableComposite() const {
	// While the escape overlay replaces the actor, the secondary actor is left out of the
	// composite.
	return !_overlayPlayer.replacesActor && PlayableScene::shouldDrawSecondaryActorInPlayableComposite();
}

void Scene6080::prepareCustomGameplayLoop() {
	_zivIdle.reset(60);
	if (RealtimeAnimationTracks::Track *track = secondSpeakerTrack()) {
		track->frameMillis = 75;
		track->elapsedMillis = 0;
		// The second speaker loops only when its layer is shown, e.g. not after the escape has
		// hidden it.
		track->enabled = layerShown(kSecondSpeakerLayer);
	}
	_escapeSequenceStarted = false;
}

// --- Entry and the return conversation ---------------------------------------------------------

void Scene6080::runCustomEntrySequence() {
	drawPlayableComposite();
	// A true result from the fade ends the entry at once, without the walk or the conversation.
	if (fadePaletteFromBlack())
		return;
	runEntryPath(kDoorPoint.x, kDoorPoint.y, kDoorPoint.facing, kStandPoint.x, kStandPoint.y);
	if (roomInterrupted(*this))
		return;
	// The first entry only sets the visited flag; every later entry plays the return conversation.
	if (roomFlag(*this, kFlagVisited) == 0)
		roomFlag(*this, kFlagVisited) = 1;
	else
		runReturnConversation();
}

// Group 1 is the second speaker, speaking at 436,250 in its own colour; any other group is Ziv at
// 340,235.
void Scene6080::speakerLine(uint8 variant, uint8 group) {
	if (group == 1)
		beginPrimarySpeechLineWithAnimationGroup(7, variant, 436, 250, kSecondSpeakerColour[0],
		                                         kSecondSpeakerColour[1], kSecondSpeakerColour[2], 1);
	else
		beginPrimarySpeechLineWithAnimationGroup(7, variant, 340, 235, kZivColour[0], kZivColour[1], kZivColour[2],
		                                         0);
}

// Polls in steps of 10 until the flag is cleared by one of the advance functions; false means the
// room was interrupted or the wait was cut short.
bool Scene6080::waitWhile(const bool &running) {
	while (running) {
		if (roomInterrupted(*this) || waitSceneMillis(10, false))
			return false;
	}
	return !roomInterrupted(*this);
}

void Scene6080::runReturnConversation() {
	// The track is suspended around each turn so its loop does not fight the transition over the
	// same layer's frames.
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		_secondSpeakerTrackSuspended = true;
	sequence.presentedLayerTransition(kSecondSpeakerLayer, turnTransition(5, 9));
	if (sequence.canFinalize())
		_secondSpeakerTrackSuspended = false;
	sequence.refresh();
	if (!sequence.running())
		return;
	speakerLine(0, 1);
	// Waits for any gesture Ziv has under way to finish before the next lines.
	waitWhile(_zivGestureActive);
	// Variants 1 to 4 alternate speakers: odd ones go to group 0 (Ziv), even ones to group 1, e.g.
	// 3 gives Ziv and 4 the second speaker.
	for (uint8 variant = 1; variant <= 4 && !roomInterrupted(*this); variant++)
		speakerLine(variant, variant % 2 == 1 ? 0 : 1);
	if (sequence.canFinalize())
		_secondSpeakerTrackSuspended = true;
	sequence.presentedLayerTransition(kSecondSpeakerLayer, turnTransition(13, 17));
	// After turning back through 13 to 17, the layer is returned to rest at frame 0.
	_layerStack.setLayerFrame(kSecondSpeakerLayer, 0);
	if (sequence.canFinalize())
		_secondSpeakerTrackSuspended = false;
}

// --- The tick ------------------------------------------------------------------------------------

void Scene6080::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The track stays disabled unless the active mode enables it: it runs during the ball's flight
	// until impact, never during the final Ziv animation, and otherwise only while no primary
	// speech plays and the escape has not begun.
	RealtimeAnimationTracks::Track *track = secondSpeakerTrack();
	bool enabled = false;
	if (_waxBallAnimationActive) {
		advanceWaxBallAnimation(elapsedMs);
		enabled = !_waxBallImpactReached && layerShown(kSecondSpeakerLayer) && !_secondSpeakerTrackSuspended;
	} else if (_finalZivAnimationActive) {
		advanceFinalZivAnimation(elapsedMs);
	} else if (!_speech.primaryTalking && !_escapeSequenceStarted) {
		if (layerShown(kZivLayer))
			advanceZivIdle(elapsedMs);
		enabled = layerShown(kSecondSpeakerLayer) && !_secondSpeakerTrackSuspended;
	}
	if (track)
		track->enabled = enabled;
}

void Scene6080::advanceZivIdle(uint32 elapsedMillis) {
	const SceneLayerStack::LayerState *ziv = _layerStack.activeLayer(kZivLayer);
	if (!ziv)
		return;
	// Each elapsed interval takes one step. A gesture runs indexes 5 to 20 and then returns to 0.
	// Otherwise a zero from roomRandom with 199 starts a gesture, index 4 always returns to 0 on
	// the next step, and a zero from roomRandom with 19 shows index 4.
	for (uint32 n = _zivIdle.advance(elapsedMillis); n > 0; n--) {
		const uint8 f = ziv->sprite.frame;
		if (_zivGestureActive) {
			if (f <= 19) {
				_layerStack.setLayerFrame(kZivLayer, f + 1);
			} else {
				_layerStack.setLayerFrame(kZivLayer, 0);
				_zivGestureActive = false;
			}
		} else if (roomRandom(*this, 199) == 0) {
			_layerStack.setLayerFrame(kZivLayer, 5);
			_zivGestureActive = true;
		} else if (f == 4) {
			_layerStack.setLayerFrame(kZivLayer, 0);
		} else if (roomRandom(*this, 19) == 0) {
			_layerStack.setLayerFrame(kZivLayer, 4);
		}
	}
}

// Once Ziv's escape layer is shown, his speech frames start at 20, the last frame of the escape
// step.
uint8 Scene6080::primarySpeechAnimationBaseFrame(uint8 group) const {
	if (group == 1)
		return 9;
	return layerShown(kZivEscapeLayer) ? 20 : 0;
}

// Speech frames go to whichever of the speaker's two layers is showing, preferring the escape
// layer.
void Scene6080::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	uint32 layer;
	if (group == 1)
		layer = layerShown(kSecondSpeakerEscapeLayer) ? kSecondSpeakerEscapeLayer : kSecondSpeakerLayer;
	else
		layer = layerShown(kZivEscapeLayer) ? kZivEscapeLayer : kZivLayer;
	if (_layerStack.activeLayer(layer))
		_layerStack.setLayerFrame(layer, frame);
}

// --- The wax-ball escape ---------------------------------------------------------------------------

void Scene6080::startWaxBallAnimation() {
	showLayerAt(kWaxBallLayer, true, 0);
	_waxBall.reset(90);
	_zivEscape.reset(60);
	_secondSpeakerEscape.reset(45);
	if (RealtimeAnimationTracks::Track *track = secondSpeakerTrack()) {
		// The second speaker loops faster during the flight, 45 instead of 75;
		// runWaxBallEscapeSequence restores 75 afterwards.
		track->frameMillis = 45;
		track->elapsedMillis = 0;
		track->enabled = true;
	}
	_waxBallImpactReached = false;
	_waxBallAnimationActive = true;
}

void Scene6080::runWaxBallEscapeSequence() {
	// Setting this first stops the idle mode in the tick, so only the wax-ball mode drives the
	// layers.
	_escapeSequenceStarted = true;
	_overlayPlayer.replacesActor = true;
	startWaxBallAnimation();
	beginSecondarySpeechLine(6, 0);
	// On interruption the overlay flag is restored so the actor is drawn again, and the rest of
	// the sequence is skipped.
	if (!waitWhile(_waxBallAnimationActive)) {
		_overlayPlayer.replacesActor = false;
		return;
	}
	_waxBallAnimationActive = false;
	if (RealtimeAnimationTracks::Track *track = secondSpeakerTrack()) {
		track->frameMillis = 75;
		track->elapsedMillis = 0;
		track->enabled = false;
	}
	hideLayer(kWaxBallLayer);
	_overlayPlayer.replacesActor = false;
	// The frame is redrawn and presented once the ball is hidden, before the lines that follow.
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	beginSecondarySpeechLine(6, 1);
	// The actor walks to 630,348 while the four lines play, and the walk is finished before the
	// final animation.
	startConcurrentActorPath(630, 348, 4, 0, 60, false);
	beginPrimarySpeechLineWithAnimationGroup(6, 2, 366, 190, kZivColour[0], kZivColour[1], kZivColour[2], 0);
	beginSecondarySpeechLine(6, 3);
	beginPrimarySpeechLineWithAnimationGroup(6, 4, 366, 190, kZivColour[0], kZivColour[1], kZivColour[2], 0);
	finishConcurrentActorPath(false);
	if (animationPlaybackShouldStop())
		return;
	runFinalZivAnimation();
	if (!roomInterrupted(*this))
		setRoomState(*this, 6073);
}

void Scene6080::advanceWaxBallAnimation(uint32 elapsedMillis) {
	// Before impact, a pose Ziv already has under way may play out, but once his layer rests at
	// index 0 it is no longer advanced.
	if (!_waxBallImpactReached && layerShown(kZivLayer) && _layerStack.activeLayer(kZivLayer)->sprite.frame != 0)
		advanceZivIdle(elapsedMillis);
	const SceneLayerStack::LayerState *ball = _layerStack.activeLayer(kWaxBallLayer);
	const SceneLayerStack::LayerState *ziv = _layerStack.activeLayer(kZivEscapeLayer);
	const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kSecondSpeakerEscapeLayer);
	for (uint32 n = _waxBall.advance(elapsedMillis); n > 0 && ball; n--) {
		// At index 120 Ziv's and the second speaker's resting layers are swapped for their escape
		// layers, and sample 18 plays, once.
		if (ball->sprite.frame == 120 && !_waxBallImpactReached) {
			hideLayer(kZivLayer);
			showLayerAt(kZivEscapeLayer, true, 0);
			showLayerAt(kSecondSpeakerLayer, false, 0);
			showLayerAt(kSecondSpeakerEscapeLayer, true, 0);
			playRoomSample(*this, 18, 100);
			_waxBallImpactReached = true;
		}
		if (ball->sprite.frame < 128)
			_layerStack.setLayerFrame(kWaxBallLayer, ball->sprite.frame + 1);
	}
	if (!_waxBallImpactReached)
		return;
	// The escape layers move only after impact. Ziv's stops at index 20 and the figure's at index
	// 9, when sample 19 plays.
	for (uint32 n = _zivEscape.advance(elapsedMillis); n > 0 && ziv; n--)
		if (ziv->sprite.frame <= 19)
			_layerStack.setLayerFrame(kZivEscapeLayer, ziv->sprite.frame + 1);
	for (uint32 n = _secondSpeakerEscape.advance(elapsedMillis); n > 0 && figure; n--) {
		if (figure->sprite.frame > 8)
			continue;
		_layerStack.setLayerFrame(kSecondSpeakerEscapeLayer, figure->sprite.frame + 1);
		if (figure->sprite.frame == 9)
			playRoomSample(*this, 19, 100);
	}
	// The flight ends when all three layers have reached their last steps (128, 20 and 9); a
	// missing layer counts as finished.
	if ((!ball || ball->sprite.frame >= 128) && (!ziv || ziv->sprite.frame >= 20) &&
	    (!figure || figure->sprite.frame >= 9))
		_waxBallAnimationActive = false;
}

void Scene6080::runFinalZivAnimation() {
	// Starts at index 24 of the escape table.
	_layerStack.setLayerFrame(kZivEscapeLayer, 24);
	_finalZiv.reset(60);
	_finalZivAnimationActive = true;
	waitWhile(_finalZivAnimationActive);
	_finalZivAnimationActive = false;
	// Any walk started at index 86 and still running is cancelled once the animation ends or is
	// interrupted.
	cancelConcurrentActorPath();
}

void Scene6080::advanceFinalZivAnimation(uint32 elapsedMillis) {
	const SceneLayerStack::LayerState *ziv = _layerStack.activeLayer(kZivEscapeLayer);
	if (!ziv) {
		_finalZivAnimationActive = false;
		return;
	}
	// Steps through indexes up to 93, the last of the 94 escape entries.
	for (uint32 n = _finalZiv.advance(elapsedMillis); n > 0 && ziv->sprite.frame <= 92; n--) {
		const uint8 f = ziv->sprite.frame;
		if (f == 60 || f == 80) {
			Common::Array<byte> &palette = _surfaces.workingPalette;
			// At indexes 60 and 80, palette entries 160 to 165 are darkened by 8 per component,
			// with values below 9 going to 0, e.g. 40 becomes 32 and 5 becomes 0.
			for (uint32 i = 160 * 3; i < 166 * 3 && i < palette.size(); i++)
				palette[i] = palette[i] < 9 ? 0 : (byte)(palette[i] - 8);
			invalidatePresentationPalette();
		} else if (f == 86) {
			// At index 86 the actor starts walking to the door with facing 1.
			startConcurrentActorPath(kDoorPoint.x, kDoorPoint.y, 1, 0, 60, false);
		}
		_layerStack.setLayerFrame(kZivEscapeLayer, f + 1);
	}
	if (ziv->sprite.frame > 92)
		_finalZivAnimationActive = false;
}

// --- The room's state and actions --------------------------------------------------------------------

bool Scene6080::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Every walk target is moved to the stand point, so the actor can only walk there.
	x = kStandPoint.x;
	y = kStandPoint.y;
	return true;
}

bool Scene6080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	// The code value is not used, and true is returned even when the rebuild is skipped.
	if (loaded.size() < 256 || !beginRoomStateRebuild(*this))
		return true;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	Common::Array<byte> &regions = _surfaces.regionTable;
	for (uint32 c = 0; c < 256; c++) {
		// Only colours marked 2 in the loaded mask change: their working mask is cleared to 0 and
		// their region is set to 1.
		if (loaded[c] != 2)
			continue;
		if (c < working.size())
			working[c] = 0;
		if (c < regions.size())
			regions[c] = 1;
	}
	finishRoomStateRebuild(*this);
	return true;
}

AmbientAudioProfile Scene6080::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

bool Scene6080::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 305:
		setRoomState(*this, 6071);
		return true;
	case 307:
		runWaxBallEscapeSequence();
		return true;
	default:
		break;
	}
	// Any other action is looked up here, e.g. 306 plays remark 5; the result of playRoomRemark is
	// returned.
	static const RoomRemark kRemarks[] = {{301, 1}, {302, 2}, {303, 3}, {304, 4}, {306, 5}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
