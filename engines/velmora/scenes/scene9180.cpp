/*
 * Runs the last scene as one script: a still background from chunk 0, a figure drawn from the
 * chunk 2 strip through the kAnimationFrames table, and palette flicker. A curtain reveals the
 * picture. runAnimation then steps through table indexes at 75 ms each, and speakStageCue speaks
 * three stage lines while cycling talking frames. Every wait shares one 75-ms beat, on which
 * flickerStep may swap in a brightened palette for one beat while keeping the subtitle colour. At
 * the end every palette value brightens to white and fades down to a grey version of the palette,
 * which holds until a stop.
 */
#include "scenes/scene9180.h"

#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I18";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 920;
const uint32 kFigureChunk = 2;
const uint16 kFigureFrames = 29;

// Maps each animation index to a frame of the 29-frame strip: indexes 0-52 and 58-88 move the
// figure, and 53-57 are the talking mouths. Any index from kNoFigure (89) up draws no figure.
const uint8 kAnimationFrames[Scene9180::kNoFigure] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,  // 0-23
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24,                                                         // 24-33
    23, 22, 21, 20, 19,                                                                             // 34-38
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18,                                                     // 39-49
    19, 20, 21,                                                                                     // 50-52
    26, 25, 21, 27, 28,                                                                             // 53-57 talking
    21, 20, 19,                                                                                     // 58-60
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18,                                                         // 61-70
    19, 20, 21, 22, 23,                                                                             // 71-75
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24,                                                         // 76-85
    23, 22, 21};                                                                                    // 86-88

const uint8 kTalkFirst = 53;
const uint8 kTalkCount = 5;
// Animation index the figure rests on after the last line; it maps to frame 21.
const uint8 kRestIndex = 21;

const uint8 kSubtitleEntry = 251;
const byte kSubtitleColour[3] = {6, 63, 45};
const int kSubtitleX = 345;
const int kSubtitleTop = 296;
const uint8 kVolume = 100;
const uint8 kAmbientVolume = 50;
const uint16 kFlickerEffect = 28;
const uint16 kAmbientEffect = 29;

const uint32 kFrameMillis = 10;
const uint32 kBeatMillis = 75;
const uint32 kTalkMillis = 125;
const uint32 kPauseMillis = 3000;
const uint32 kFadeStepMillis = 20;
// Largest rise per channel in the bright palette, in 6-bit units.
const uint8 kBrightStep = 16;

} // namespace

Scene9180::Scene9180(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9180", kPresentationBufferBytes, kPresentationBufferBytes),
      _speech(engine->getLanguage(), engine->hasSpeechData(), engine->positionalAudioEnabled()),
      _text(&engine->textTranslation()), _random("velmora_scene9180"), _animationIndex(0), _flickerChance(10),
      _bright(false) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	_normalPalette.resize(kPresentationPaletteBytes, 0);
	_brightPalette.resize(kPresentationPaletteBytes, 0);
	_background.resize(kPresentationBufferBytes);
}

void Scene9180::stopAudio() {
	_speech.stop();
	_ambientPlayer.stop();
	_flickerPlayer.stop();
}

bool Scene9180::load() {
	if (!openArchive(kArchive) || !validateChunkRange(0, kFigureChunk))
		return false;
	if (!loadFixedChunk(0, _background, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _loadedPalette, kPresentationPaletteBytes) ||
	    !loadArenaChunkRange(kFigureChunk, kFigureChunk) || !_text.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	// The picture is not faded in: runSequence keeps the screen black with a cleared buffer and
	// reveals the picture with a curtain.
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	_normalPalette = _loadedPalette;
	_palette = _loadedPalette;
	buildBrightPalette();
	return true;
}

// Raises entries 1 to 250 equally on all three channels by up to kBrightStep, capped so no channel
// passes 63, which keeps each colour's hue. (10, 20, 55) rises by min(16, 53, 43, 8) = 8 to (18,
// 28, 63). An entry with any channel at 63 stays as it is, and entries 0 and 251 upward keep their
// loaded values.
void Scene9180::buildBrightPalette() {
	_brightPalette = _normalPalette;
	for (uint32 entry = 1; entry <= 250; entry++) {
		byte *rgb = &_brightPalette[entry * 3];
		const int raise = std::min({(int)kBrightStep, 63 - rgb[0], 63 - rgb[1], 63 - rgb[2]});
		if (raise <= 0)
			continue;
		for (int c = 0; c < 3; c++)
			rgb[c] = (byte)(rgb[c] + raise);
	}
}

void Scene9180::updateFlickerPalette() {
	// Toggles between the two palettes, saving and restoring the subtitle entry so the colour set
	// by speakStageCue survives the swap. The flicker sound plays only on the switch to bright.
	byte subtitle[3];
	memcpy(subtitle, &_palette[kSubtitleEntry * 3], 3);
	if (!_bright) {
		_palette = _brightPalette;
		_flickerPlayer.playSample(kFlickerEffect, kVolume, false);
		_bright = true;
	} else {
		_palette = _normalPalette;
		_bright = false;
	}
	memcpy(&_palette[kSubtitleEntry * 3], subtitle, 3);
}

void Scene9180::flickerStep() {
	// A bright palette always returns to normal on the next step, so a flash lasts one beat.
	// Otherwise the chance is 1 in `_flickerChance`, since getRandomNumber(n - 1) gives 0 once in
	// n. A chance of 0 gives a flash every time the palette is dark.
	if (_bright || _random.getRandomNumber(_flickerChance ? _flickerChance - 1 : 0) == 0)
		updateFlickerPalette();
}

void Scene9180::compose() {
	// Rebuilt from the background each time, so no sprite restore is needed.
	memcpy(_sceneBuffer.data(), _background.data(), kPresentationBufferBytes);
	if (_animationIndex < kNoFigure)
		drawStripSpriteFrame(_resources.arena, _resources.slotOffset(kFigureChunk), 0, kFigureFrames,
		                     kAnimationFrames[_animationIndex], _sceneBuffer.surface.rawSurface(), 0);
}

void Scene9180::presentAnimationFrame() {
	flickerStep();
	compose();
	presentFrame();
}

void Scene9180::waitWithEffects(uint32 ms) {
	TimedPresentationLoop loop(*this, ms, kFrameMillis, true);
	uint32 beat = 0, last = 0;
	while (loop.beginFrame()) {
		// A frame is presented on every pass, but the flicker steps only on each 75-ms beat.
		for (beat += last; beat >= kBeatMillis; beat -= kBeatMillis)
			flickerStep();
		compose();
		presentFrame();
		last = loop.finishFrame();
	}
	consumeStepAdvanceRequest();
}

void Scene9180::runAnimation(int first, int last) {
	// Plays every index from `first` to `last` inclusive, up or down; equal ends give one frame. A
	// stop or an interrupted frame wait ends it early.
	const int direction = first <= last ? 1 : -1;
	for (int index = first;; index += direction) {
		if (animationPlaybackShouldStop())
			return;
		_animationIndex = (uint8)index;
		presentAnimationFrame();
		if (waitForAnimationFrame(kBeatMillis, true) || index == last)
			return;
	}
}

void Scene9180::runSpeechCue(uint16 textRecord, uint8 lineCount, uint16 sampleBase) {
	if (_stopRequested)
		return;
	const uint32 lines = MAX<uint32>(lineCount, 1);
	for (uint32 line = 0; line < lines && !hostWantsToLeave(); line++) {
		showPositionedSubtitle(_text.largeTextRecord((uint16)(textRecord + line)), kSubtitleEntry, kSubtitleX,
		                       kSubtitleTop, kSpeechWrapFixed);
		const bool started =
		    sampleBase != 0 && _speech.playSampleAt((uint16)(sampleBase + line), kSubtitleX, 0, kVolume);
		const uint32 duration = spokenLineMillis(started, _speech.lastSampleDurationMillis());

		TimedPresentationLoop loop(*this, duration, kFrameMillis, true);
		uint32 beat = 0, talk = 0, last = 0;
		// The mouth changes every 125 ms through indexes 53-57 while the flicker keeps its 75-ms
		// beat. Until the first 125 ms pass, the pose set before the call stays.
		uint8 talkStep = 0;
		while (loop.beginFrame()) {
			beat += last;
			talk += last;
			for (; talk >= kTalkMillis; talk -= kTalkMillis) {
				_animationIndex = (uint8)(kTalkFirst + talkStep);
				talkStep = (uint8)((talkStep + 1) % kTalkCount);
			}
			for (; beat >= kBeatMillis; beat -= kBeatMillis)
				flickerStep();
			compose();
			presentFrame();
			last = loop.finishFrame();
		}
		_speech.stop();
		consumeStepAdvanceRequest();
		// Even when stopping, the figure goes back to the first talking index and the subtitle is
		// cleared before returning.
		const bool ended = stopping();
		_animationIndex = kTalkFirst;
		clearSubtitle();
		compose();
		presentFrame();
		if (ended)
			return;
	}
}

void Scene9180::speakStageCue(uint8 variant) {
	uint16 record, sample;
	uint8 lines;
	// Stage text 1; runSequence asks for variants 0 to 2, and a missing cue is skipped.
	if (!_text.getStageCue(1, variant, record, lines, sample))
		return;
	memcpy(&_palette[kSubtitleEntry * 3], kSubtitleColour, 3);
	runSpeechCue(record, lines, sample);
}

void Scene9180::brightenToWhite() {
	// Starts from the normal palette so a pending flash does not carry in. The threshold climbs 0,
	// 3, ... 63 (22 steps), and each value loaded at or below it gains 3, capped at 63, so dark
	// values rise first. A value of 30 gains 3 on 12 steps, 30 to 63. When the loop runs to the
	// end, every value reaches 63.
	_palette = _normalPalette;
	for (int threshold = 0; threshold <= 63; threshold += 3) {
		if (stopping())
			return;
		for (uint32 i = 0; i < kPresentationPaletteBytes; i++) {
			if (_loadedPalette[i] <= threshold)
				_palette[i] = (byte)std::min(_palette[i] + 3, 63);
		}
		presentFrame();
		if (delay(kFadeStepMillis, true))
			return;
	}
}

void Scene9180::fadeFromWhiteToGrayscale() {
	// Fades toward `_loadedPalette`, which runSequence has turned grey. The threshold falls from
	// 63 by 3, and each value whose target is at or below it drops by 3, snapping to the target
	// once within 2. A stop breaks out and still sets the exact grey palette, but an interrupted
	// delay returns without it.
	for (int threshold = 63; threshold >= 0; threshold -= 3) {
		if (stopping())
			break;
		for (uint32 i = 0; i < kPresentationPaletteBytes; i++) {
			if (_loadedPalette[i] > threshold)
				continue;
			_palette[i] = _palette[i] <= _loadedPalette[i] + 2 ? _loadedPalette[i] : (byte)(_palette[i] - 3);
		}
		presentFrame();
		if (delay(kFadeStepMillis, true))
			return;
	}
	_palette = _loadedPalette;
	presentFrame();
}

void Scene9180::runSequence() {
	_animationIndex = 0;
	compose();
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	presentFrame();

	_ambientPlayer.playSample(kAmbientEffect, kAmbientVolume, true);
	revealSavedFramebufferWithCurtain(20);
	memcpy(_sceneBuffer.data(), _savedFramebuffer.data(), kPresentationBufferBytes);
	presentFrame();

	_flickerChance = 10;
	waitWithEffects(kPauseMillis);
	_flickerChance = 3;
	runAnimation(0, 52);
	speakStageCue(0);
	runAnimation(88, 58);
	_animationIndex = kTalkFirst;
	speakStageCue(1);
	runAnimation(58, 88);
	_animationIndex = kTalkFirst;
	speakStageCue(2);
	_animationIndex = kRestIndex;
	compose();
	presentFrame();
	waitWithEffects(kPauseMillis);

	// Colour 0 in the frame becomes colour 1, and the frame, figure included, is kept as the new
	// background.
	std::replace(_sceneBuffer.data(), _sceneBuffer.data() + kPresentationBufferBytes, (byte)0, (byte)1);
	memcpy(_background.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	presentFrame();
	brightenToWhite();
	_ambientPlayer.stop();
	// Each entry becomes the integer mean of its channels on all three, so (10, 20, 33) becomes
	// 21.
	for (uint32 entry = 0; entry < Palette6Bit::kEntryCount; entry++) {
		byte *rgb = &_loadedPalette[entry * 3];
		memset(rgb, (rgb[0] + rgb[1] + rgb[2]) / 3, 3);
	}
	fadeFromWhiteToGrayscale();
	// Holds the grey picture until a stop or an interrupted delay.
	while (!stopping()) {
		presentFrame();
		if (delay(kFrameMillis, true))
			break;
	}
}

bool Scene9180::play() {
	if (!load())
		return false;
	runSequence();
	// Sounds stop and the screen goes black however the script ended; state 255 is set only when
	// the engine is not leaving the current flow.
	stopAudio();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	if (!_engine->shouldLeaveCurrentFlow())
		_engine->gameplayState().gameplayState = 255;
	return true;
}

} // namespace Velmora
