/*
 * Plays a single-picture talking scene. It loads a base picture, a palette and a layer arena, then
 * reveals the composed frame from black with a band curtain. It runs five subtitled speech steps
 * while timers animate four layers, then clears the picture band by band and blacks out the
 * palette. Every redraw copies the untouched composite base and stacks the layers on top, so the
 * layer frames are the only per-frame picture state. waitForSpeechOrDelay feeds real elapsed
 * slices to advanceAnimationTimers, the one place that moves the timers, and redraws only when it
 * reports a change.
 */
#include "scenes/scene9110.h"

#include "common/debug.h"

#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I11";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 911;

enum Layer : uint32 { kFlickerLayer = 0, kTalkLayer = 1, kBlinkLayer = 2, kWanderLayer = 3 };
const uint8 kTalkRestFrame = 2;
const uint8 kWanderFirst = 6;
const uint8 kWanderLast = 14;

const uint32 kTalkPeriod = 125;
const uint32 kBlinkPeriod = 100;
const uint32 kSwingPeriod = 90;
const uint32 kFadePeriod = 50;
const uint32 kFlickerPeriod = 75;
const int32 kFadeStep = 5;
const int32 kFadeFloor = -7800;

const uint16 kMusicCue = 12;
const uint8 kVolume = 100;
const uint32 kSilentHoldMillis = 1200;
const uint32 kMinimumLineMillis = 750;
const uint32 kLinePauseMillis = 375;
const uint32 kSliceMillis = 10;
const uint8 kThickness = 20;
const int kCentreInset = 220;

// The pictured speaker and the second speaker get separate subtitle styles; each style's anchorX
// also places its speech sample horizontally.
const Scene9110::SpeechTextStyle kPicturedStyle = {403, 53, 251, 63, 40, 50, true};
const Scene9110::SpeechTextStyle kOtherStyle = {320, 20, 251, 12, 32, 50, true};

} // namespace

Scene9110::Scene9110(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9110", kPresentationBufferBytes, kPresentationBufferBytes),
      _musicPlayer(&engine->presentationMusic()),
      _speechPlayer(engine->getLanguage(), true, engine->positionalAudioEnabled()),
      _textStore(&engine->textTranslation()), _random("velmora_scene9110"), _talkMillis(0), _blinkMillis(0),
      _swingMillis(0), _fadeMillis(0), _flickerMillis(0), _musicFadeOffset(0), _trackIndex(-1), _swingDirection(0),
      _lastTalkValue(255) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	_compositeBase.resize(kPresentationBufferBytes);
	// Layers are appended in the Layer enum's order (flicker, talk, blink, wander), and the last
	// argument gives the starting frames the timers expect: talk at rest frame 2, wander at 6.
	_layers.appendLayer(kSceneStratumTop, 3, 8, nullptr, 0, true, 0);
	_layers.appendLayer(kSceneStratumTop, 2, 15, nullptr, 0, true, kTalkRestFrame);
	_layers.appendLayer(kSceneStratumTop, 2, 15, nullptr, 0, true, 0);
	_layers.appendLayer(kSceneStratumTop, 2, 15, nullptr, 0, true, kWanderFirst);
	// A non-negative track index enables the flicker layer in advanceAnimationTimers.
	_trackIndex = 0;
}

void Scene9110::stopAudio() {
	clearSubtitle();
	_speechPlayer.stop();
	_musicPlayer->stop();
}

bool Scene9110::loadResourceI11Assets() {
	if (!openArchive(kArchive))
		return false;
	for (uint32 chunk = 0; chunk <= 3; chunk++) {
		if (!_resources.validateChunk(kArchive, _sceneName, chunk))
			return false;
	}
	if (!loadFixedChunk(0, _compositeBase, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _loadedPalette, kPresentationPaletteBytes) || !loadArenaChunkRange(2, 3))
		return false;
	// The palette in use and both buffers are blacked out, so nothing shows until play installs
	// the loaded palette.
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	std::fill(_palette.begin(), _palette.end(), 0);
	_sceneBuffer.clear(0);
	_savedFramebuffer.clear(0);
	return true;
}

void Scene9110::redraw() {
	memcpy(_sceneBuffer.data(), _compositeBase.data(), kPresentationBufferBytes);
	drawLayerStack(kSceneStratumTop);
	presentFrame();
}

void Scene9110::initializeCompositeState() {
	// Each timer starts at its full period, so the first advanceAnimationTimers call fires every
	// animation once, even with 0 ms.
	_talkMillis = kTalkPeriod;
	_blinkMillis = kBlinkPeriod;
	_swingMillis = kSwingPeriod;
	_fadeMillis = kFadePeriod;
	_flickerMillis = kFlickerPeriod;
	_musicFadeOffset = 0;
	_layers.resetActiveLayersToDefaults();
	_swingDirection = 0;
	// 255 lies outside the talk range 0 to 3, so the first talk pick is never rejected.
	_lastTalkValue = 255;
	clearSubtitle();
}

bool Scene9110::advanceAnimationTimers(uint32 ms, SpeechWaitMode mode) {
	bool changed = false;
	auto frameOf = [&](uint32 layer) { return _layers.layers()[layer].sprite.frame; };
	auto setFrame = [&](uint32 layer, uint8 frame) {
		changed |= frameOf(layer) != frame;
		_layers.setLayerFrame(layer, frame);
	};

	_fadeMillis += ms;
	if (_fadeMillis >= kFadePeriod) {
		// Every whole period counts here. For example, 120 ms pending gives 2 periods, the offset
		// falls by 10 and 20 ms carries over. The offset never goes below -7800.
		_musicFadeOffset = MAX(_musicFadeOffset - kFadeStep * (int32)(_fadeMillis / kFadePeriod), kFadeFloor);
		_musicPlayer->setVolume(kVolume, _musicFadeOffset);
		_fadeMillis %= kFadePeriod;
	}

	if (_trackIndex >= 0) {
		_flickerMillis += ms;
		// Each elapsed 75 ms period picks a random frame from 0 to 7; only the last pick is seen.
		for (; _flickerMillis >= kFlickerPeriod; _flickerMillis -= kFlickerPeriod) {
			_layers.setLayerFrame(kFlickerLayer, (uint8)_random.getRandomNumber(7));
			changed = true;
		}
	}

	_blinkMillis += ms;
	// This timer and the later ones keep only the remainder, so a long slice fires them at most
	// once. A closed eye (frame 1) reopens on the next tick; an open eye closes with a 1 in 15
	// chance.
	if (_blinkMillis >= kBlinkPeriod) {
		_blinkMillis %= kBlinkPeriod;
		if (frameOf(kBlinkLayer) == 1)
			setFrame(kBlinkLayer, 0);
		else if (_random.getRandomNumber(14) == 0)
			setFrame(kBlinkLayer, 1);
	}

	_swingMillis += ms;
	if (_swingMillis >= kSwingPeriod) {
		_swingMillis %= kSwingPeriod;
		// Steps one frame in the current direction and wraps within 6 to 14: 14 forward becomes 6,
		// and 6 back becomes 14. A new random direction is then chosen for the next step.
		const uint8 frame = frameOf(kWanderLayer);
		if (_swingDirection == 0)
			setFrame(kWanderLayer, frame >= kWanderLast ? kWanderFirst : frame + 1);
		else
			setFrame(kWanderLayer, frame <= kWanderFirst ? kWanderLast : frame - 1);
		_swingDirection = (uint8)_random.getRandomNumber(1);
		changed = true;
	}

	if (mode == kSpeechWaitTalking) {
		_talkMillis += ms;
		if (_talkMillis >= kTalkPeriod) {
			_talkMillis %= kTalkPeriod;
			// The pick r is redrawn until it differs from the last one, giving mouth frames 2 to 5
			// with no frame shown twice in a row.
			uint8 r;
			do {
				r = (uint8)_random.getRandomNumber(3);
			} while (r == _lastTalkValue);
			_lastTalkValue = r;
			setFrame(kTalkLayer, (uint8)(r + kTalkRestFrame));
		}
	}
	return changed;
}

void Scene9110::waitForSpeechOrDelay(uint32 holdMs, SpeechWaitMode mode) {
	if (advanceAnimationTimers(0, mode))
		redraw();
	uint32 waited = 0;
	for (;;) {
		if (stopping())
			return;
		// The wait lasts at least holdMs and then continues in 10 ms slices while speech is still
		// playing.
		if (waited >= holdMs && !_speechPlayer.isPlaying())
			return;
		// Slices shrink to land exactly on holdMs: with 1205 ms, the last slice before the hold
		// ends is 5 ms.
		const uint32 slice = waited < holdMs ? MIN(holdMs - waited, kSliceMillis) : kSliceMillis;
		if (delay(slice, true))
			return;
		waited += slice;
		if (advanceAnimationTimers(slice, mode))
			redraw();
	}
}

void Scene9110::beginSubtitle(const SceneSpeechCue &cue, uint32 line, const SpeechTextStyle &style) {
	showCueLine(_textStore, cue, line, style);
}

void Scene9110::runSpeechStep(const SpeechStep &step) {
	const SceneSpeechCue cue = _textStore.stageCue(step.textId, step.variant);
	// A cue with no lines still shows one subtitle line.
	const uint32 lines = MAX<uint32>(cue.lineCount, 1);
	for (uint32 line = 0; line < lines; line++) {
		if (stopping())
			return;
		beginSubtitle(cue, line, step.style);
		redraw();
		// A line holds 1200 ms when no sample plays. Otherwise line n plays sample speechSample +
		// n and holds for its length, but never less than 750 ms.
		uint32 hold = kSilentHoldMillis;
		if (cue.speechSample != 0) {
			const uint16 sample = (uint16)(cue.speechSample + line);
			if (sample != 0 && _speechPlayer.playSampleAt(sample, step.style.anchorX, 0, kVolume))
				hold = MAX(_speechPlayer.lastSampleDurationMillis(), kMinimumLineMillis);
		}
		waitForSpeechOrDelay(hold, step.waitMode);
		// Speech is cut after the wait so an interrupted line cannot run into the next one.
		_speechPlayer.stop();
		if (step.waitMode == kSpeechWaitTalking)
			_layers.setLayerFrame(kTalkLayer, kTalkRestFrame);
		clearSubtitle();
		if (stopping())
			return;
		redraw();
		if (line + 1 == lines)
			return;
		// Text modes below 2 add a 375 ms silent pause between lines; no pause follows the last
		// line.
		if (_engine->gameplayState().speechTextMode < 2)
			waitForSpeechOrDelay(kLinePauseMillis, kSpeechWaitSilent);
	}
}

void Scene9110::runSpeechSequence() {
	// Text 2 is the pictured speaker and animates the mouth; text 1 uses the other style and
	// leaves the mouth at rest.
	const SpeechStep steps[] = {
	    {2, 0, kPicturedStyle, kSpeechWaitTalking}, {1, 0, kOtherStyle, kSpeechWaitSilent},
	    {2, 1, kPicturedStyle, kSpeechWaitTalking}, {1, 1, kOtherStyle, kSpeechWaitSilent},
	    {2, 2, kPicturedStyle, kSpeechWaitTalking},
	};
	for (const SpeechStep &step : steps) {
		if (stopping())
			return;
		runSpeechStep(step);
	}
}

bool Scene9110::play() {
	if (!loadResourceI11Assets() || !_textStore.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	initializeCompositeState();
	// The composed first frame is stored as the reveal source and the scene buffer is blanked, so
	// the curtain uncovers the picture from black.
	memcpy(_sceneBuffer.data(), _compositeBase.data(), kPresentationBufferBytes);
	drawLayerStack(kSceneStratumTop);
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	presentFrame();
	_palette = _loadedPalette;
	if (!_musicPlayer->isPlaying())
		_musicPlayer->playMusicCue(kMusicCue, kVolume, false);

	bool ended = false;
	// Reveals 12 bands, from inset 220 down to 0 in steps of 20. A stop request ends the whole
	// scene. A host leave or an input event only cuts the reveal short, and the speech still runs
	// unless the scene is stopping.
	for (int inset = kCentreInset; inset >= 0; inset -= kThickness) {
		if (_stopRequested) {
			ended = true;
			break;
		}
		if (hostWantsToLeave() || pollEvents(true))
			break;
		revealSavedFramebufferBand((uint32)inset, kThickness, 0);
		presentFrame();
	}
	if (!ended && !stopping())
		runSpeechSequence();
	if (!ended && !stopping() && !pollEvents(true)) {
		for (int inset = 0; inset <= kCentreInset; inset += kThickness) {
			// The band at inset 0 is cleared without polling; later bands stop early on input or a
			// stop.
			if (inset != 0 && (stopping() || pollEvents(true)))
				break;
			clearSceneFramebufferBand((uint32)inset, kThickness);
			presentFrame();
		}
	}
	// Ends on a black palette with audio stopped, and returns true even when interrupted.
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	stopAudio();
	return true;
}

} // namespace Velmora
