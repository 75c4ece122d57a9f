/*
 * Plays room 7020 as a scene without player control. The constructor builds the room config and
 * appends the speaker and reveal layers. play() stops the music, loads the room and the owner-0
 * text, shows the first frame and runs the scripted sequence. It then silences speech and both
 * sound players, and records the presentation state only when the run was not interrupted. During
 * the sequence, _talkMode chooses how the speaker layer follows primary speech, _holdLoopActive
 * lets the gameplay tick cycle the reveal layer, and _owner0CueRunning redirects blocking speech
 * text to the owner-0 rows.
 */
#include "chapter7/scene7020.h"

#include "common/file.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 7020;
const uint16 kPresentationState = 9101;
const char *const kTextFile = "RESOURCE.003";

const uint32 kSpeakerLayer = 0;
const uint32 kRevealLayer = 1;
const uint32 kForegroundChunk = 5;
// One pace for the layer frames and for each step of the reveal hold loop.
const uint32 kFrameMillis = 75;
// The hold loop cycles the reveal layer through frames 7, 8, 9, then back to 7.
const uint8 kHoldFirstFrame = 7;
const uint8 kHoldLastFrame = 9;
// Last index of the 41-entry kSpeakerLayerFrameMap; speech frames are capped here.
const uint8 kLastSpeakerFrame = 40;

// Raz's mark; the walk-in starts at kEntryPose and ends here.
const SceneActorPose kPose{319, 339, 1};
const SceneActorPose kEntryPose{80, 264, 2};
const uint8 kWaitingFacing = 4;
const uint32 kIdleWaitMillis = 2000;

/** Chunk-4 bytes of the actor's light offsets in palette light zones 1-3, darkened by this many levels. */
const uint32 kDarkenedLightOffsets[] = {43, 44, 45};
const uint8 kDarkening = 8;

// Only the first 750 palette bytes are zeroed, or fewer when the palette is shorter.
const uint32 kDarkenedPaletteBytes = 750;
const uint8 kAmbientSample = 12;

// 6-bit components, as passed to setPaletteEntry6Bit.
const uint8 kSpeakerColour[3] = {32, 0, 63};
// Text id shared by all four closing owner-0 cues.
const uint16 kOwner0Line = 81;

/** The figure's talking frames begin at these frames in talk modes 1 and 2. */
const uint8 kTalkBaseFrames[] = {0, 19, 32, 0};

} // namespace

const uint8 Scene7020::kSpeakerLayerFrameMap[41] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                                   25, 24, 23, 18, 26, 27, 28, 29, 30, 31, 18, 32, 18};
// Frame 0 is shown twice; afterwards frame 8 is set and the hold loop takes over.
const uint8 Scene7020::kRevealFrameSequence[9] = {0, 0, 1, 2, 3, 4, 5, 6, 7};

Scene7020::Scene7020(VelmoraEngine *engine)
    : PlayableScene(engine, [] {
	      PlayableSceneConfig config(kRoom, SceneResourceLayout{8, 5, 7}, SceneViewport{0, 0, 0}, kPose);
	      config.loadsInventoryActionTables = false;
	      config.usesActorDepthTest = true;
	      return config;
      }()) {
	// Appended in this order, so the speaker layer and the reveal layer match kSpeakerLayer 0 and
	// kRevealLayer 1.
	appendSceneLayer(kSceneStratumBehindActor, 6, 33, kSpeakerLayerFrameMap, sizeof(kSpeakerLayerFrameMap), false, 0);
	appendSceneLayer(kSceneStratumActorReplacement, 7, 10, nullptr, 0, false, 0);
}

Scene7020::~Scene7020() {}

bool Scene7020::play() {
	_engine->gameplayMusic().stop();
	// Either load failing returns false before anything is drawn.
	if (!load() || !loadOwner0StaticSpeechTables())
		return false;
	initializePreviewState();
	drawPreviewComposite();
	presentFrame(nullptr, nullptr, true);
	runScriptedSequence();
	// All audio is stopped so none of it carries into the next room.
	speechPlayer().stop();
	soundPlayer(0).stop();
	soundPlayer(1).stop();
	// A quit or loaded game skips the state change, so it is not overwritten.
	if (!interrupted())
		setRoomState(*this, kPresentationState);
	return true;
}

bool Scene7020::loadOwner0StaticSpeechTables() {
	Common::File file;
	if (!file.open(Common::Path(kTextFile))) {
		warning("Failed to open %s owner 0 text", kTextFile);
		return false;
	}
	// Decodes with the text store key and the engine translation into _owner0.
	return readOwner0StaticSpeech(file, kTextFile, _textStore.decodeKey(), &_engine->textTranslation(), _owner0);
}

bool Scene7020::interrupted() const {
	return _engine->shouldLeaveCurrentFlow();
}

// --- Hooks ------------------------------------------------------------------------------

void Scene7020::initializeCustomPreviewState() {
	// A short chunk 4 is darkened only as far as it goes.
	Common::Array<byte> &metadata = _resources.metadata;
	// A chunk 4 shorter than an offset leaves that offset untouched.
	for (uint32 offset : kDarkenedLightOffsets)
		if (offset < metadata.size())
			metadata[offset] = (byte)(metadata[offset] - kDarkening);
	_talkMode = 0;
	_layerStack.resetActiveLayersToDefaults();
	_holdLoopActive = false;
	_holdLoopElapsedMillis = 0;
	_speech.primaryElapsedMs = 0;
	setActiveActorPose(kEntryPose.x, kEntryPose.y, kEntryPose.facing, 0);
	_speech.faceFrame = 0;
	clearAllSpeechOverlays();
}

void Scene7020::drawCustomActorForegroundComposite(int, int, uint8 region) {
	// Region 2 gets no chunk-5 foreground drawn over the actor.
	if (region != 2)
		drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

void Scene7020::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Resetting while idle stops a backlog of steps when the hold loop starts.
	if (!_holdLoopActive) {
		_holdLoopElapsedMillis = 0;
		return;
	}
	// Accumulates time and takes one step per 75 ms: 160 ms from 0 gives two steps with 10 ms
	// left; starting on frame 8, the reveal shows 9 and then 7.
	for (_holdLoopElapsedMillis += elapsedMs; _holdLoopElapsedMillis >= kFrameMillis;
	     _holdLoopElapsedMillis -= kFrameMillis) {
		if (SceneLayerStack::LayerState *reveal = _layerStack.activeLayer(kRevealLayer)) {
			const uint8 frame = reveal->sprite.frame;
			reveal->sprite.setFrame(frame == kHoldLastFrame ? kHoldFirstFrame : (uint8)(frame + 1));
		}
	}
}

void Scene7020::advanceAmbientAudio(uint32) {
	SoundBank0Player &channel = soundPlayer(1);
	if (!channel.isPlaying())
		channel.playSampleLooping(kAmbientSample, 100);
}

// Outside modes 1 and 2 the speaker's current frame is used, or 0 without the layer.
uint8 Scene7020::primarySpeechAnimationBaseFrame(uint8) const {
	if (_talkMode == 1 || _talkMode == 2)
		return kTalkBaseFrames[_talkMode];
	const SceneLayerStack::LayerState *speaker = _layerStack.activeLayer(kSpeakerLayer);
	return speaker ? speaker->sprite.frame : 0;
}

void Scene7020::setPrimarySpeechAnimationFrame(uint8, uint8 frame) {
	// Only modes 1 and 2 move the speaker; e.g. frame 45 is shown as 40.
	if (_talkMode == 1 || _talkMode == 2)
		_layerStack.setLayerFrame(kSpeakerLayer, MIN(frame, kLastSpeakerFrame));
}

Common::String Scene7020::blockingSpeechText(uint16 record) const {
	// Only while an owner-0 cue runs, and only for records below the stage range.
	if (_owner0CueRunning && record < Owner0StaticSpeech::kFirstStageRecord)
		return _owner0.largeRow(record);
	return PlayableScene::blockingSpeechText(record);
}

// --- The scene --------------------------------------------------------------------------

void Scene7020::runScriptedSequence() {
	// Both layers stay hidden through the walk-in.
	for (uint32 layer : {kSpeakerLayer, kRevealLayer})
		if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
			state->sprite.visible = false;
	_talkMode = 0;
	_holdLoopActive = false;
	runOpeningZivEntryAndIdleWaits();
	if (interrupted())
		return;
	const uint8 *c = kSpeakerColour;
	// After a quit or a loaded game every step below returns at once.
	beginSecondarySpeechLine(1, 0);
	setActiveActorPose(_activeActorX, _activeActorY, 1, _activeActorCel);
	beginPrimarySpeechLine(2, 0, 639, 120, c[0], c[1], c[2]);
	runChunk6FrameRange(0, 19, 1);
	beginPrimarySpeechLine(2, 1, 405, 100, c[0], c[1], c[2]);
	beginSecondarySpeechLine(1, 1);
	runChunk6FrameRange(23, 27, 2);
	beginPrimarySpeechLine(2, 2, 395, 100, c[0], c[1], c[2]);
	runChunk6FrameRange(27, 31, 1);
	beginSecondarySpeechLine(1, 2);
	runChunk7RevealFramesThenHold();
	runChunk6FrameRange(23, 27, 2);
	beginPrimarySpeechLine(2, 3, 395, 100, c[0], c[1], c[2]);
	// Checked before the palette is blacked out, so a quit leaves the palette as it was.
	if (interrupted())
		return;
	blackOutScenePalette();
	beginOwner0SecondarySpeechLine(kOwner0Line, 1);
	// Mode 3 keeps the speaker on its current frame while the red line plays.
	_talkMode = 3;
	beginOwner0PrimarySpeechLine(kOwner0Line, 2, 0, 160, 63, 0, 0);
	beginOwner0SecondarySpeechLine(kOwner0Line, 3);
	_talkMode = 2;
	beginOwner0PrimarySpeechLine(kOwner0Line, 4, 395, 100, c[0], c[1], c[2]);
}

void Scene7020::finishEntry() {
	// Drops any pending advance and skip request so they do not carry into the wait that follows.
	consumeStepAdvanceRequest();
	_skipRequested = false;
	setActiveActorPose(kPose.x, kPose.y, kWaitingFacing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene7020::runOpeningZivEntryAndIdleWaits() {
	// Escape anywhere in the entry puts Raz on her mark at once.
	const auto skipped = [this]() {
		// Only a skip request outside an interruption finishes the entry.
		if (interrupted() || !_skipRequested)
			return false;
		finishEntry();
		return true;
	};
	runEntryPath(kEntryPose.x, kEntryPose.y, kEntryPose.facing, kPose.x, kPose.y);
	if (interrupted() || skipped())
		return;
	// A cut-short wait ends the entry, after placing Raz if Escape caused it.
	if (waitSceneMillis(kIdleWaitMillis, true)) {
		skipped();
		return;
	}
	// Walks to the same mark, turning Raz to facing 4.
	if (!walkActiveActorTo(kPose.x, kPose.y, kWaitingFacing, 0, false) || interrupted() || skipped())
		return;
	if (waitSceneMillis(kIdleWaitMillis, true))
		skipped();
}

void Scene7020::runLayerFrames(uint32 layer, const uint8 *frames, uint32 count) {
	for (uint32 k = 0; k < count; k++) {
		if (animationPlaybackShouldStop())
			return;
		_layerStack.setLayerFrame(layer, frames[k]);
		if (!waitForAnimationFrame(kFrameMillis, true))
			continue;
		// On fast-forward the remaining frames are set in order, so the layer ends on the last
		// one; otherwise it keeps the frame it is on.
		if (consumeAnimationFastForwardRequest())
			for (k++; k < count; k++)
				_layerStack.setLayerFrame(layer, frames[k]);
		return;
	}
}

void Scene7020::runChunk6FrameRange(uint8 firstFrame, uint8 lastFrame, uint8 talkModeAfter) {
	if (SceneLayerStack::LayerState *speaker = _layerStack.activeLayer(kSpeakerLayer)) {
		// Shown only when the layer has content.
		speaker->sprite.visible = speaker->sprite.hasContent();
		Common::Array<uint8> frames;
		// Builds an inclusive run in either direction: 23..27 gives 23, 24, 25, 26, 27.
		const int step = firstFrame <= lastFrame ? 1 : -1;
		for (int f = firstFrame;; f += step) {
			frames.push_back((uint8)f);
			if (f == lastFrame)
				break;
		}
		runLayerFrames(kSpeakerLayer, frames.data(), frames.size());
	}
	// Set even when the speaker layer is missing.
	_talkMode = talkModeAfter;
}

void Scene7020::runChunk7RevealFramesThenHold() {
	if (SceneLayerStack::LayerState *reveal = _layerStack.activeLayer(kRevealLayer)) {
		reveal->sprite.visible = reveal->sprite.hasContent();
		runLayerFrames(kRevealLayer, kRevealFrameSequence, sizeof(kRevealFrameSequence));
		_layerStack.setLayerFrame(kRevealLayer, 8);
	}
	_holdLoopActive = true;
}

void Scene7020::blackOutScenePalette() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Palette and actor colours are zeroed before invalidation, so the next present uses the dark
	// palette.
	for (uint32 i = 0; i < kDarkenedPaletteBytes && i < palette.size(); i++)
		palette[i] = 0;
	for (byte &b : _surfaces.actorBaseColours)
		b = 0;
	invalidatePresentationPalette();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene7020::beginOwner0SecondarySpeechLine(uint16 textId, uint8 variant) {
	uint16 record = 0, sample = 0;
	uint8 lines = 0;
	// A text id and variant with no cue plays nothing.
	if (_owner0.cue(textId, variant, record, lines, sample))
		runOwner0SpeechCue(_speech.secondaryOverlay, record, lines, sample, (uint16)_activeActorX, 0,
		                   kSecondarySpeechColour, false, false);
}

void Scene7020::beginOwner0PrimarySpeechLine(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 red,
                                             uint8 green, uint8 blue) {
	// Set before the cue so its text is drawn in the given colour.
	setPaletteEntry6Bit(kPrimarySpeechColour, red, green, blue);
	uint16 record = 0, sample = 0;
	uint8 lines = 0;
	if (_owner0.cue(textId, variant, record, lines, sample))
		runOwner0SpeechCue(_speech.primaryOverlay, record, lines, sample, x, y, kPrimarySpeechColour, true, true);
}

void Scene7020::runOwner0SpeechCue(SpeechOverlay &overlay, uint16 textRecord, uint8 lineCount, uint16 speechSample,
                                   uint16 x, uint16 y, uint8 colour, bool useGivenY, bool animatePrimarySpeaker) {
	// The flag brackets the cue so blockingSpeechText reads owner-0 rows only during it.
	_owner0CueRunning = true;
	runSpeechCue(overlay, textRecord, lineCount, speechSample, x, y, colour, useGivenY, false, animatePrimarySpeaker,
	             0);
	_owner0CueRunning = false;
}

} // namespace Velmora
