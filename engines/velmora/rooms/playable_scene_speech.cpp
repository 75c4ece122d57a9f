// Spoken lines of a room: blocking lines that own the screen until heard or
// skipped, and non-blocking lines that run on inside the gameplay loop.

#include "rooms/playable_scene.h"

#include "common/textconsole.h"

#include "backend/system.h"

#include "velmora.h"

namespace Velmora {

namespace {

const uint32 kFaceFrameMillis = 150;
const uint8 kFaceFrameCount = 5;
const uint32 kMinimumVoicedPartMillis = 750;
const uint32 kMillisPerSubtitleLine = 1100;
const uint32 kMinimumSilentPartMillis = 1200;
const uint32 kSpeechWaitSliceMillis = 50;
const uint16 kLeftVariantX = 250;
const uint16 kLeftVariantY = 310;
const uint8 kLeftVariantColour[3] = {51, 34, 57};
const uint8 kRestingGroup = 0xFF;
const uint8 kRestingFrame = 7;

// Silent parts last 1100 ms per wrapped line, with at least 1200 ms: two lines give 2200 ms.
uint32 silentPartMillis(const SpeechOverlay &overlay) {
	return MAX<uint32>(kMillisPerSubtitleLine * overlay.lines.size(), kMinimumSilentPartMillis);
}

/** Starts voice sample first + part; the part's length, or 0 when nothing plays. */
uint32 playVoicedPart(SpeechPlayer &player, uint16 firstSample, uint8 part, int x, int viewportX, uint8 volume) {
	const uint16 sample = (uint16)(firstSample + part);
	// A base id of 0 means the cue has no voice. A per-part id that wraps to 0 is rejected too.
	if (firstSample == 0 || sample == 0 || !player.playSampleAt(sample, x, viewportX, volume))
		return 0;
	return MAX<uint32>(player.lastSampleDurationMillis(), kMinimumVoicedPartMillis);
}

} // namespace

// --- Layout ------------------------------------------------------------------------

void PlayableScene::wrapActorSpeechText(const Common::String &text, uint16 anchorX,
                                        Common::Array<Common::String> &lines) const {
	// Anchors at or left of the viewport wrap from column 10, and anchors 640 or more right of it
	// are pulled in to 630. Anchor 900 with viewport 200 gives 700, which becomes 630.
	int screenX = (int)anchorX - (int)_viewportX;
	if (anchorX <= _viewportX)
		screenX = 10;
	else if (screenX >= 640)
		screenX = 630;
	wrapSpeechOverlayText(text, screenX, lines, kSpeechOverlayWrapEdgeScaled);
}

void PlayableScene::calculateSpeechOverlayBounds(SpeechOverlay &overlay, int x, int y, bool explicitY, int actorY) {
	// Without an explicit y, the box is anchored kSpeechAnchorRise above the given actor y.
	layoutSpeechOverlay(overlay, _engine->font(), x, explicitY ? y : actorY - kSpeechAnchorRise, _viewportX);
}

void PlayableScene::calculateSecondarySpeechBounds(int x, int y) {
	layoutSpeechOverlay(_speech.secondaryOverlay, _engine->font(), x, y - kSpeechAnchorRise, _viewportX);
}

void PlayableScene::showSpeechText(SpeechOverlay &overlay, const Common::String &text, uint16 x, int y,
                                   uint8 colour) {
	overlay.colour = colour;
	overlay.visible = true;
	wrapActorSpeechText(text, x, overlay.lines);
	layoutSpeechOverlay(overlay, _engine->font(), x, y, _viewportX);
}

// --- Talking animation ----------------------------------------------------------------

bool PlayableScene::secondaryActorIdleFaceAllowed() const {
	// The idle face runs only while the active actor is shown as itself: not replaced by an
	// overlay or a visible replacement layer, not walking, on cel 0, and with the secondary actor
	// drawn in the composite.
	return _config.showsActiveActor && !_overlayPlayer.replacesActor && !_activeActorWalking &&
	       _activeActorCel == 0 && !_layerStack.hasVisibleLayerOfStratum(kSceneStratumActorReplacement) &&
	       shouldDrawSecondaryActorInPlayableComposite();
}

void PlayableScene::advanceSecondaryActorFacialAnimation(uint32 elapsedMs) {
	_speech.advanceSecondaryActorFacialAnimation(elapsedMs, _random, kFaceFrameMillis, kFaceFrameCount,
	                                             secondaryActorIdleFaceAllowed());
}

void PlayableScene::advancePrimaryDialogueSpeechFrame(uint32 elapsedMs) {
	_speech.primaryElapsedMs += elapsedMs;
	const uint8 group = _speech.primaryGroup;
	// A group whose frame length is 0 has no talking animation, and no frame changes.
	const uint32 ms = primarySpeechAnimationFrameMillis(group);
	if (ms == 0)
		return;
	// Catches up every whole frame period, so a long tick can step several frames at once.
	while (_speech.primaryElapsedMs >= ms) {
		_speech.primaryElapsedMs -= ms;
		const uint8 f = _speech.advancePrimaryDialogueSpeechFrame(_random, primarySpeechAnimationBaseFrame(group),
		                                                          primarySpeechAnimationFrameCount(group));
		setPrimarySpeechAnimationFrame(group, f);
	}
}

void PlayableScene::startPrimarySpeechAnimation(uint8 group) {
	const uint8 base = primarySpeechAnimationBaseFrame(group);
	// The speech state is set before primarySpeechAnimationStarted is told of the base frame, and
	// the first frame is drawn last.
	const uint8 first = primarySpeechAnimationInitialFrame(group, base);
	_speech.startPrimaryDialogueSpeech(group, first);
	primarySpeechAnimationStarted(group, base);
	setPrimarySpeechAnimationFrame(group, first);
}

// --- Blocking lines -----------------------------------------------------------------------

void PlayableScene::beginSecondarySpeechLine(uint16 textId, uint8 variant) {
	// The secondary line sits above the active actor, without animation, in the resting group.
	runSpeechLine(_speech.secondaryOverlay, textId, variant, (uint16)_activeActorX,
	              (uint16)(_activeActorY - kSpeechAnchorRise), kSecondarySpeechColour, false, false, false,
	              kRestingGroup);
}

void PlayableScene::beginStaticSecondarySpeechLine(uint16 textId, uint8 variant) {
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	if (!_textStore.getStaticSpeechCue(textId, variant, record, parts, sample))
		return;
	runSpeechCue(_speech.secondaryOverlay, record, parts, sample, (uint16)_activeActorX,
	             (uint16)(_activeActorY - kSpeechAnchorRise), kSecondarySpeechColour, false, false, false,
	             kRestingGroup);
}

void PlayableScene::beginSharedInventorySpeechLine(uint16 textId, uint8 variant) {
	beginStaticSecondarySpeechLine(textId, variant);
}

void PlayableScene::beginPrimarySpeechLine(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r, uint8 g,
                                           uint8 b) {
	// When the line animates, group 0 is used; otherwise the resting group.
	const bool animate = shouldAnimatePrimarySpeechLine();
	setPaletteEntry6Bit(kPrimarySpeechColour, r, g, b);
	runSpeechLine(_speech.primaryOverlay, textId, variant, x, y, kPrimarySpeechColour, true, false, animate,
	              animate ? 0 : kRestingGroup);
}

void PlayableScene::beginPrimarySpeechLineWithAnimationGroup(uint16 textId, uint8 variant, uint16 x, uint16 y,
                                                             uint8 r, uint8 g, uint8 b, uint8 group) {
	setPaletteEntry6Bit(kPrimarySpeechColour, r, g, b);
	runSpeechLine(_speech.primaryOverlay, textId, variant, x, y, kPrimarySpeechColour, true, false, true, group);
}

void PlayableScene::beginPrimaryLeftSpeechLine(uint16 textId, uint8 variant) {
	setPaletteEntry6Bit(kPrimarySpeechColour, kLeftVariantColour[0], kLeftVariantColour[1], kLeftVariantColour[2]);
	runSpeechLine(_speech.primaryOverlay, textId, variant, kLeftVariantX, kLeftVariantY, kPrimarySpeechColour, true,
	              true, false, kRestingGroup);
}

void PlayableScene::runSpeechLine(SpeechOverlay &overlay, uint16 textId, uint8 variant, uint16 x, uint16 y,
                                  uint8 colour, bool explicitY, bool leftVariant, bool animate, uint8 group) {
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	// A cue that can't be found shows and plays nothing.
	if (!getStage003Cue(textId, variant, record, parts, sample))
		return;
	runSpeechCue(overlay, record, parts, sample, x, y, colour, explicitY, leftVariant, animate, group);
}

void PlayableScene::runSpeechCue(SpeechOverlay &overlay, uint16 firstRecord, uint8 partCount, uint16 firstSample,
                                 uint16 x, uint16 y, uint8 colour, bool explicitY, bool leftVariant, bool animate,
                                 uint8 group) {
	// A primary line, or any line while the player actor speaks in realtime, ends the running
	// realtime line first so the two don't overlap.
	if (&overlay == &_speech.primaryOverlay || isPlayerActorSpeakingRealtime()) {
		_realtimeSpeechPlayer.stop();
		finishRealtimeSpeech(false);
	}
	const uint8 parts = MAX<uint8>(partCount, 1);
	// The resting group counts as group 0 for volume and animation.
	const uint8 g = group == kRestingGroup ? 0 : group;
	for (uint8 k = 0; k < parts; k++) {
		if (_engine->shouldQuit())
			return;
		// Empty parts are skipped with no delay.
		const Common::String text = blockingSpeechText((uint16)(firstRecord + k));
		if (text.empty())
			continue;
		showSpeechText(overlay, text, x, explicitY ? (int)y : _activeActorY - kSpeechAnchorRise, colour);
		const uint8 volume = animate ? primarySpeechVolumePercent(g) : 100;
		uint32 partMs = playVoicedPart(_speech.player, firstSample, k, x, _viewportX, volume);
		if (partMs == 0)
			partMs = silentPartMillis(overlay);
		if (leftVariant) {
			_speech.startPrimaryLeftSpeech();
			setPrimaryLeftSpeechFrame(0);
		}
		if (animate)
			startPrimarySpeechAnimation(g);

		// finishSpeechPart always runs before an interruption returns, so the overlay and the
		// sample never outlive the part.
		const bool interrupted = waitForSpeechOrDelay(partMs, leftVariant);
		finishSpeechPart(overlay, leftVariant);
		if (interrupted)
			return;
	}
}

void PlayableScene::finishSpeechPart(SpeechOverlay &overlay, bool leftVariant) {
	if (leftVariant) {
		_speech.stopPrimaryLeftSpeech();
		setPrimaryLeftSpeechFrame(0);
	}
	// The talking pose goes back to rest only when the primary speaker is talking and that talking
	// doesn't belong to an active realtime primary line.
	const bool restore = _speech.primaryTalking && !(_realtimeSpeech.active && _realtimeSpeech.speakerSide == 1);
	const uint8 group = _speech.primaryGroup;
	uint8 base = 0;
	if (restore) {
		base = primarySpeechAnimationBaseFrame(group);
		setPrimarySpeechAnimationFrame(group, base);
		_speech.stopPrimaryDialogueSpeech(kRestingGroup, kRestingFrame);
	}
	_speech.player.stop();
	SpeechController::clearOverlay(overlay);
	if (restore)
		primarySpeechAnimationRestored(group, base);
}

// Returns true on quit, on leaving the flow, or on input that wasn't an advance. Returns false
// when the sample is done and the time passed, after a consumed advance (so the caller plays its
// next part), or when untilPrimaryHidden is set and the primary overlay has gone.
bool PlayableScene::waitForSpeechOrDelay(uint32 ms, bool untilPrimaryHidden) {
	const uint32 start = g_system->getMillis();
	for (;;) {
		if (_engine->shouldQuit())
			return true;
		const uint32 elapsed = g_system->getMillis() - start;
		const bool playing = _speech.player.isPlaying();
		if (!playing && elapsed >= ms)
			return false;
		// While a sample plays, the wait uses full 50 ms slices, because only the sample's end
		// matters then.
		const uint32 step = playing ? kSpeechWaitSliceMillis : MIN<uint32>(ms - elapsed, kSpeechWaitSliceMillis);
		if (waitSceneMillis(step, true)) {
			if (_engine->shouldQuit() || _engine->shouldLeaveCurrentFlow())
				return true;
			return !consumeStepAdvanceRequest();
		}
		if (untilPrimaryHidden && !_speech.primaryOverlay.visible)
			return false;
	}
}

// Shows only the first part's text. The text stays up even when no sample plays, and the result
// says only whether a sample started.
bool PlayableScene::startSecondarySpeechLine(uint16 textId, uint8 variant, bool positional) {
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	if (!getStage003Cue(textId, variant, record, parts, sample))
		return false;
	const Common::String text = getResource003LargeTextRecord(record);
	if (text.empty())
		return false;
	showSpeechText(_speech.secondaryOverlay, text, (uint16)_activeActorX, _activeActorY - kSpeechAnchorRise,
	               kSecondarySpeechColour);
	_speech.prepareSecondaryActorSpeech();
	if (sample == 0)
		return false;
	if (positional)
		return _speech.player.playSampleAt(sample, _activeActorX, _viewportX, 100);
	return _speech.player.playSample(sample, 100, false, nullptr, 0);
}

// --- Non-blocking lines --------------------------------------------------------------------

bool PlayableScene::startRealtimeSecondarySpeechLine(uint16 textId, uint8 variant, uint8 lineByte) {
	// Any running line is stopped before its shared state is overwritten.
	stopRealtimeSpeech();
	RealtimeSpeechLine &line = _realtimeSpeech;
	if (!getStage003Cue(textId, variant, line.firstRecord, line.partCount, line.firstSample))
		return false;
	line.anchorX = (uint16)_activeActorX;
	line.anchorY = 0;
	line.primaryGroup = kRestingGroup;
	line.volumePercent = 100;
	line.partCount = MAX<uint8>(line.partCount, 1);
	line.partIndex = 0;
	// speakerSide 0 means the secondary overlay anchored on the actor, and 1 means the primary
	// overlay at a fixed anchor.
	line.speakerSide = 0;
	line.lineByte = lineByte;
	line.active = true;
	_speech.secondaryOverlay.colour = kSecondarySpeechColour;
	_speech.prepareSecondaryActorSpeech();
	startRealtimeSpeechPart();
	// Reports whether the line is still active after its first part was tried.
	return line.active;
}

bool PlayableScene::startRealtimePrimarySpeechLine(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r,
                                                   uint8 g, uint8 b, uint8 group, uint8 lineByte, uint8 volume) {
	stopRealtimeSpeech();
	RealtimeSpeechLine &line = _realtimeSpeech;
	if (!getStage003Cue(textId, variant, line.firstRecord, line.partCount, line.firstSample))
		return false;
	line.partIndex = 0;
	line.partCount = MAX<uint8>(line.partCount, 1);
	line.anchorX = x;
	line.anchorY = y;
	line.primaryGroup = group;
	line.lineByte = lineByte;
	// A volume of 0xFF means the group's own speech volume.
	line.volumePercent = volume == 0xFF ? primarySpeechVolumePercent(group) : volume;
	line.speakerSide = 1;
	line.active = true;
	setPaletteEntry6Bit(kPrimarySpeechColour, r, g, b);
	_speech.primaryOverlay.colour = kPrimarySpeechColour;
	if (group != kRestingGroup)
		startPrimarySpeechAnimation(group);
	startRealtimeSpeechPart();
	return line.active;
}

void PlayableScene::startRealtimeSpeechPart() {
	RealtimeSpeechLine &line = _realtimeSpeech;
	// Records whether this is the line's first part, because an empty line must not report a
	// normal end.
	const bool starting = line.partIndex == 0;
	while (line.partIndex < line.partCount) {
		const Common::String text = getResource003LargeTextRecord((uint16)(line.firstRecord + line.partIndex));
		if (text.empty()) {
			line.partIndex++;
			continue;
		}
		SpeechOverlay &overlay = line.speakerSide == 0 ? _speech.secondaryOverlay : _speech.primaryOverlay;
		// Secondary parts follow the actor's current height each time; primary parts keep the
		// fixed anchorY.
		const int y = line.speakerSide == 0 ? _activeActorY - kSpeechAnchorRise : line.anchorY;
		showSpeechText(overlay, text, (uint16)line.anchorX, y, overlay.colour);
		line.elapsedMs = 0;
		line.partMs = playVoicedPart(_realtimeSpeechPlayer, line.firstSample, line.partIndex, line.anchorX,
		                             _viewportX, line.volumePercent);
		if (line.partMs == 0)
			line.partMs = silentPartMillis(overlay);
		return;
	}
	_realtimeSpeechPlayer.stop();
	// A line none of whose parts could be shown never ran: the room is not told it ended normally.
	finishRealtimeSpeech(!starting);
}

void PlayableScene::stopRealtimeSpeech() {
	_realtimeSpeechPlayer.stop();
	finishRealtimeSpeech(false);
}

// Called per gameplay tick. The next part starts only once the sample has ended and the part's
// minimum time has passed.
void PlayableScene::advanceRealtimeSpeech(uint32 elapsedMs) {
	RealtimeSpeechLine &line = _realtimeSpeech;
	if (!line.active)
		return;
	line.elapsedMs += elapsedMs;
	if (!_realtimeSpeechPlayer.isPlaying() && line.elapsedMs >= line.partMs) {
		line.partIndex++;
		startRealtimeSpeechPart();
	}
}

// Blocks until the line ends. Returns true when stopped or interrupted without an advance. An
// advance cuts the current part and starts the next one.
bool PlayableScene::waitForRealtimeSpeech(bool allowSkip) {
	for (;;) {
		if (!_realtimeSpeech.active)
			return animationPlaybackShouldStop();
		if (animationPlaybackShouldStop()) {
			stopRealtimeSpeech();
			return true;
		}
		if (!waitSceneMillis(kSpeechWaitSliceMillis, allowSkip))
			continue;
		if (!consumeStepAdvanceRequest() || animationPlaybackShouldStop()) {
			stopRealtimeSpeech();
			return true;
		}
		_realtimeSpeechPlayer.stop();
		_realtimeSpeech.partIndex++;
		startRealtimeSpeechPart();
	}
}

// --- A change of subtitle language ------------------------------------------------------

void PlayableScene::refreshTranslatedText() {
	// The old text store is kept, so a failed reload leaves the earlier language in place.
	const SceneTextStore previous = _textStore;
	if (!loadStage003SceneRows()) {
		_textStore = previous;
		warning("Unable to refresh %s text after changing language", sceneDebugName());
		return;
	}
	// After a good reload, the hotspot state is re-applied and the item names are read again from
	// the new rows.
	applySceneStateToHotspotsAndPatches(255);
	_hotspotTable.setItemNames(_textStore.stageSmallRows());
}

} // namespace Velmora
