/*
 * Plays four short clips in turn, each loaded from its own chunk into _clip and drawn frame by
 * frame over a cleared buffer. Each clip is followed by a pair of static speech cues and a fade
 * out. play opens the archive, palette and static speech table once, then runs runClip for each
 * kClips entry in order. runClip animates, then calls playStaticSpeechPair before fading. A stop
 * or leave request ends the chain early.
 */
#include "scenes/scene9150.h"

#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I15";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStaticRowSection = 0;
const uint32 kStaticCueTable = 4405;

struct Clip {
	uint32 chunk;
	uint16 speechId;
};
// Played in this order: the clip chunk and the static speech id heard after it.
const Clip kClips[] = {{3, 224}, {1, 225}, {4, 223}, {2, 226}};

const uint32 kFrameMillis = 30;
const uint8 kSubtitleEntry = 251;
const byte kSubtitleColour[3] = {63, 63, 63};
const int kSubtitleX = 320;
const int kSubtitleY = 456;
const uint8 kVolume = 100;
const uint16 kNextState = 9090;

} // namespace

Scene9150::Scene9150(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9150", kPresentationBufferBytes, kPresentationBufferBytes),
      _speech(engine->getLanguage(), true, engine->positionalAudioEnabled()), _text(&engine->textTranslation()),
      _clipFrame(0) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
}

void Scene9150::stopAudio() {
	_speech.stop();
	clearSubtitle();
}

void Scene9150::presentAnimationFrame() {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	// The frame's box is restored from the saved framebuffer first, so the previous frame leaves
	// no trace.
	restoreSpriteBackground(_clip, 0, 0, kClipFrames, _clipFrame, _savedFramebuffer.surface.rawSurface(), target, 0);
	drawStripSpriteFrame(_clip, 0, 0, kClipFrames, _clipFrame, target, 0);
	presentFrame();
}

void Scene9150::playStaticSpeechPair(uint16 id) {
	for (uint8 variant = 0; variant < 2; variant++) {
		if (_stopRequested || hostWantsToLeave())
			return;
		uint16 record, sampleBase;
		uint8 lineCount;
		// A missing cue variant is skipped; the other one may still play.
		if (!_text.getStaticSpeechCue(id, variant, record, lineCount, sampleBase))
			continue;
		const uint32 lines = MAX<uint32>(lineCount, 1);
		for (uint32 line = 0; line < lines && !hostWantsToLeave(); line++) {
			// Subtitles appear only with restored content on; the speech plays either way.
			if (_engine->restoredContentEnabled()) {
				memcpy(&_palette[kSubtitleEntry * 3], kSubtitleColour, 3);
				showAnchoredSubtitle(_text.largeTextRecord((uint16)(record + line)), kSubtitleEntry, kSubtitleX,
				                     kSubtitleY, kSpeechWrapFixed);
				presentFrame();
			}
			const uint16 sample = (uint16)(sampleBase + line);
			const bool started = sampleBase != 0 && sample != 0 && _speech.playSample(sample, kVolume, false, nullptr, 0);
			// An interrupted delay only cuts this line short; the next line still plays unless a
			// stop or leave was requested.
			delay(spokenLineMillis(started, _speech.lastSampleDurationMillis()), true);
			_speech.stop();
			clearSubtitle();
			if (_stopRequested || hostWantsToLeave())
				return;
		}
	}
}

void Scene9150::runClip(uint16 id) {
	_sceneBuffer.clear(0);
	_palette = _loadedPalette;
	_clipFrame = 0;
	for (uint8 frame = 0; frame < kClipFrames; frame++) {
		bool interrupted = animationPlaybackShouldStop();
		if (!interrupted) {
			_clipFrame = frame;
			presentAnimationFrame();
			if (frame == kClipFrames - 1)
				break;
			interrupted = waitForAnimationFrame(kFrameMillis, true);
		}
		// A skip that is not a stop jumps to the last frame, shows it and still plays the speech;
		// a stop returns with no speech and no fade.
		if (interrupted) {
			if (animationPlaybackShouldStop())
				return;
			_clipFrame = kClipFrames - 1;
			presentAnimationFrame();
			break;
		}
	}
	playStaticSpeechPair(id);
	fadeOutPalette();
}

bool Scene9150::play() {
	if (!openArchive(kArchive) || !validateChunkRange(0, 4) ||
	    !loadFixedChunk(0, _loadedPalette, kPresentationPaletteBytes) ||
	    !_text.loadStaticSpeech(kStageTextFile, _sceneName, kStaticRowSection, kStaticCueTable))
		return false;
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	for (const Clip &clip : kClips) {
		if (_stopRequested || hostWantsToLeave())
			break;
		// Each clip replaces the previous one in _clip; a missing chunk aborts with false even
		// partway through.
		if (!loadVariableChunk(clip.chunk, _clip))
			return false;
		runClip(clip.speechId);
	}
	_speech.stop();
	_sceneBuffer.clear(0);
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	if (!_engine->shouldLeaveCurrentFlow())
		_engine->gameplayState().gameplayState = kNextState;
	return true;
}

} // namespace Velmora
